#include "services/print_layout.h"

#include "models/proposal.h"
#include "utils/dates.h"
#include "utils/text.h"

#include <QDate>

#include <algorithm>

#include <QTextBlock>
#include <QTextCursor>

#include <vector>

#include "models/proposal.h"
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

// (left, right) of a strip text: without a tab all of it on the left; with one, the part before
// the first tab on the left and the rest on the right, its further tabs turned into spaces.
std::pair<QString, QString> split_strip_text(const QString& Text) {
  const qsizetype Tab = Text.indexOf(QLatin1Char('\t'));
  if (Tab < 0) return {Text, QString()};
  return {text::strip(Text.left(Tab)), text::strip(Text.mid(Tab + 1).replace(QLatin1Char('\t'), QLatin1Char(' ')))};
}

}  // namespace

std::optional<std::pair<int, int>> page_number_label(int PageIndex, int PageCount, int CoverPages) {
  if (PageIndex < CoverPages) return std::nullopt;
  return std::pair{PageIndex + 1 - CoverPages, std::max(PageCount - CoverPages, 1)};
}

QString resolve_header_footer_text(const QString& Template, const Proposal& Record, int PageNumber, int PageCount) {
  const std::pair<QString, QString> Tokens[] = {
      {QStringLiteral("{title}"), Record.Title},
      {QStringLiteral("{donor}"), Record.DonorName},
      {QStringLiteral("{date}"), dates::strftime(QDate::currentDate(), QStringLiteral("%d %B %Y"))},
      {QStringLiteral("{page}"), QString::number(PageNumber)},
      {QStringLiteral("{pages}"), QString::number(PageCount)},
  };
  QString Text = Template;
  for (const auto& [Token, Value] : Tokens) Text.replace(Token, Value);
  return text::strip(Text);
}

std::pair<QString, QString> header_strip_text(const Proposal* Record, int PageNumber, int PageCount) {
  if (Record == nullptr) return {};
  return split_strip_text(resolve_header_footer_text(Record->HeaderText, *Record, PageNumber, PageCount));
}

FooterStripText footer_strip_text(const Proposal* Record, int PageNumber, int PageCount) {
  const QString Footer =
      Record == nullptr ? QString() : resolve_header_footer_text(Record->FooterText, *Record, PageNumber, PageCount);
  const bool IsNumbered = Record == nullptr || Record->ShowPageNumbers;
  const QString PageText = IsNumbered ? QString::fromLatin1(PAGE_NUMBER_TEMPLATE)
                                            .replace(QStringLiteral("{pages}"), QString::number(PageCount))
                                            .replace(QStringLiteral("{page}"), QString::number(PageNumber))
                                      : QString();
  if (Footer.isEmpty()) return {QString(), PageText, QString()};
  const auto [Left, Right] = split_strip_text(Footer);
  return {Left, QString(), PageText.isEmpty() ? Right : PageText};
}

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

std::pair<double, double> header_footer_heights_pt(const Proposal& Record) {
  const double Header = text::strip(Record.HeaderText).isEmpty() ? 0.0 : HEADER_HEIGHT_PT;
  const double Footer =
      (!text::strip(Record.FooterText).isEmpty() || Record.ShowPageNumbers) ? FOOTER_HEIGHT_PT : 0.0;
  return {Header, Footer};
}

double header_footer_height_cm(const Proposal& Record) {
  const auto [Header, Footer] = header_footer_heights_pt(Record);
  return (Header + Footer) / POINTS_PER_INCH * CM_PER_INCH;
}

double header_height_cm(const Proposal& Record) {
  return header_footer_heights_pt(Record).first / POINTS_PER_INCH * CM_PER_INCH;
}

void clear_heading_size_adjustments(QTextDocument& Document) {
  // Ranges are gathered first: changing a format while walking the fragments would merge them
  // under the walk.
  std::vector<std::pair<int, int>> Fragments;
  std::vector<int> Blocks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.charFormat().hasProperty(QTextFormat::FontSizeAdjustment)) Blocks.push_back(Block.position());
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(QTextFormat::FontSizeAdjustment))
        Fragments.emplace_back(Fragment.position(), Fragment.length());
    }
  }
  QTextCursor Cursor(&Document);
  for (const int Position : Blocks) {
    Cursor.setPosition(Position);
    QTextCharFormat Format = Cursor.block().charFormat();
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Cursor.setBlockCharFormat(Format);
  }
  for (const auto& [Position, Length] : Fragments) {
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat Format = Cursor.charFormat();
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + Length, QTextCursor::KeepAnchor);
    // setCharFormat replaces the whole format, so the cleared property stays gone.
    Cursor.setCharFormat(Format);
  }
}

}  // namespace qz::print_layout
