#include "services/print_layout.h"

#include "utils/text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

namespace qz::print_layout {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);

// Block and frame formats keep their page-break policy in the same property.
QTextFormat::PageBreakFlags page_break_policy(const QTextFormat& Format) {
  return QTextFormat::PageBreakFlags(Format.intProperty(QTextFormat::PageBreakPolicy));
}

bool page_break_before(const QTextFormat& Format) {
  return (page_break_policy(Format) & QTextFormat::PageBreak_AlwaysBefore) != 0;
}

bool page_break_after(const QTextFormat& Format) {
  return (page_break_policy(Format) & QTextFormat::PageBreak_AlwaysAfter) != 0;
}

// A zero-width space separates words like a space; a picture (U+FFFC) is one word.
int words_of(const QString& Text) {
  return int(text::split(QString(Text).replace(ZERO_WIDTH, QLatin1Char(' '))).size());
}

// The words of a child frame, counted paragraph by paragraph. A selection over a table gives its
// cells' texts with nothing between them, so counting the frame's blocks one by one is what keeps
// the words of neighbouring cells from running together.
int frame_words(const QTextDocument& Document, const QTextFrame& Frame) {
  int Words = 0;
  for (QTextBlock Block = Document.findBlock(Frame.firstPosition());
       Block.isValid() && Block.position() <= Frame.lastPosition(); Block = Block.next()) {
    Words += words_of(Block.text());
  }
  return Words;
}

// Whether anything prints at or after the item: any child frame (an empty table too), or a block
// with text once zero-width spaces are removed and white space trimmed.
bool has_text_from(QTextFrame::iterator It) {
  for (; !It.atEnd(); ++It) {
    if (It.currentFrame() != nullptr) return true;
    if (!text::strip(QString(It.currentBlock().text()).remove(ZERO_WIDTH)).isEmpty()) return true;
  }
  return false;
}

}  // namespace

int cover_page_count(const QTextDocument& Document) {
  int Words = 0;
  bool IsFirst = true;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextFrame* Frame = It.currentFrame();
    const QTextFormat Format =
        Frame != nullptr ? QTextFormat(Frame->frameFormat()) : QTextFormat(It.currentBlock().blockFormat());
    const int ItemWords = Frame != nullptr ? frame_words(Document, *Frame) : words_of(It.currentBlock().text());
    // A break before an item that only empty paragraphs precede does not end a cover.
    if (!IsFirst && page_break_before(Format)) {
      return Words > 0 && Words <= COVER_MAX_WORDS && has_text_from(It) ? 1 : 0;
    }
    Words += ItemWords;
    if (Words > COVER_MAX_WORDS) return 0;
    if (page_break_after(Format)) {
      QTextFrame::iterator Next = It;
      ++Next;
      return Words > 0 && has_text_from(Next) ? 1 : 0;
    }
    IsFirst = IsFirst && ItemWords == 0 && Frame == nullptr;
  }
  return 0;
}

int cover_end_position(const QTextDocument& Document) {
  if (cover_page_count(Document) == 0) return 0;
  for (QTextBlock Block = Document.firstBlock().next(); Block.isValid(); Block = Block.next()) {
    const QTextBlock Previous = Block.previous();
    const bool IsAfterBreak = Previous.isValid() && page_break_after(Previous.blockFormat());
    if (page_break_before(Block.blockFormat()) || IsAfterBreak) return Block.position();
  }
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextFrame* Frame = It.currentFrame();
    if (Frame != nullptr && page_break_before(Frame->frameFormat())) return Frame->firstPosition();
  }
  return 0;
}

}  // namespace qz::print_layout
