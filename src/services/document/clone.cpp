#include "services/document/clone.h"

#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace qz::document_clone {

namespace {

// What Qt's clone takes over besides the text and the resources: the root frame's format and the
// settings, not the document margin.
void copy_clone_settings(const QTextDocument& Source, QTextDocument& Copy) {
  Copy.rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
  for (const QTextDocument::MetaInformation Info :
       {QTextDocument::DocumentTitle, QTextDocument::DocumentUrl, QTextDocument::CssMedia})
    Copy.setMetaInformation(Info, Source.metaInformation(Info));
  Copy.setDefaultFont(Source.defaultFont());
  Copy.setDefaultStyleSheet(Source.defaultStyleSheet());
  Copy.setDefaultTextOption(Source.defaultTextOption());
  Copy.setIndentWidth(Source.indentWidth());
  Copy.setPageSize(Source.pageSize());
}

// What a copy takes over besides the text and the resources: the same and the document margin.
void copy_settings(const QTextDocument& Source, QTextDocument& Copy) {
  copy_clone_settings(Source, Copy);
  Copy.setDocumentMargin(Source.documentMargin());
}

// The only line of an empty document, copied by hand: its block format without the index of the
// list it belongs to, and that list made anew.
void copy_empty_line(const QTextDocument& Source, QTextDocument& Copy) {
  const QTextBlock First = Source.begin();
  QTextCursor Cursor(&Copy);
  QTextBlockFormat Block = First.blockFormat();
  Block.clearProperty(QTextFormat::ObjectIndex);
  Cursor.setBlockFormat(Block);
  Cursor.setBlockCharFormat(First.charFormat());
  if (const QTextList* List = First.textList()) Cursor.createList(List->format());
}

// The name a picture is looked up by, as the layout resolves it.
QUrl picture_name(const QTextImageFormat& Format) {
  QString Name = Format.name();
  if (Name.startsWith(QStringLiteral(":/"))) Name.prepend(QStringLiteral("qrc"));
  return QUrl(Name);
}

// Whether Text goes into a block as it stands: an inserted line feed, carriage return or frame
// mark would start a block of its own.
bool is_plain_in_a_block(const QString& Text) {
  return std::none_of(Text.begin(), Text.end(), [](QChar Character) {
    return Character == u'\n' || Character == u'\r' || Character == QChar::ParagraphSeparator ||
           Character == QChar(0xfdd0) || Character == QChar(0xfdd1);
  });
}

// Where a picture of Source stands that Qt's insertImage tied to a frame of its own (in the line or
// floating beside it) with nothing else in that frame's format: the picture is put into a copy
// the same way. Nothing for a run whose object is anything else.
std::optional<QTextFrameFormat::Position> picture_place(const QTextDocument& Source, const QTextCharFormat& Format) {
  const auto* Frame = Format.isImageFormat() ? qobject_cast<const QTextFrame*>(Source.objectForFormat(Format)) : nullptr;
  if (Frame == nullptr) return std::nullopt;
  QTextFormat Own = Frame->format();
  Own.clearProperty(QTextFormat::ObjectIndex);
  QTextFrameFormat Plain;
  Plain.setPosition(Frame->frameFormat().position());
  if (Own != Plain) return std::nullopt;
  return Plain.position();
}

// Source's text from From (0, or a paragraph end) to its end in a copy, without a cursor of Source
// on its last block: everything from From to that block as a fragment, whose last paragraph mark
// carries the block's own formats (its list included), then the block's text run by run. Null
// where the block holds what a run cannot carry over (an object other than one picture's frame, a
// mark that would start a block) or starts at From.
QTextDocument* copy_text_before_the_last_block(const QTextDocument& Source, int From) {
  const QTextBlock Last = Source.lastBlock();
  if (Last.position() <= From) return nullptr;
  for (QTextBlock::iterator It = Last.begin(); !It.atEnd(); ++It) {
    const QTextFragment Run = It.fragment();
    const QTextCharFormat Format = Run.charFormat();
    if (!is_plain_in_a_block(Run.text())) return nullptr;
    if (Format.objectIndex() != -1 && (Run.length() != 1 || !picture_place(Source, Format))) return nullptr;
  }
  // A cursor made on a block asks nothing of the layout; one moved does, about the block it
  // moves to: here From's, which a layout lays out before the last.
  QTextCursor Before(Last);
  Before.setPosition(From, QTextCursor::KeepAnchor);
  auto* Copy = new QTextDocument();
  Copy->setUndoRedoEnabled(false);
  QTextCursor Into(Copy);
  Into.insertFragment(QTextDocumentFragment(Before));
  Into.movePosition(QTextCursor::End);
  for (QTextBlock::iterator It = Last.begin(); !It.atEnd(); ++It) {
    const QTextFragment Run = It.fragment();
    const QTextCharFormat Format = Run.charFormat();
    if (Format.objectIndex() == -1) {
      Into.insertText(Run.text(), Format);
      continue;
    }
    Into.insertImage(Format.toImageFormat(), *picture_place(Source, Format));
  }
  return Copy;
}

// The text of a Source that is not empty in a new document without a parent and without undo
// steps, asking Source's layout about its first block at most where the last block allows it. A
// last block only a cursor can copy (or Source's only block) comes with the whole text as one
// fragment, whose cursor lays the text out up to that block.
QTextDocument* copy_text(const QTextDocument& Source) {
  if (QTextDocument* Copy = copy_text_before_the_last_block(Source, 0)) return Copy;
  auto* Copy = new QTextDocument();
  Copy->setUndoRedoEnabled(false);
  QTextCursor(Copy).insertFragment(QTextDocumentFragment(&Source));
  return Copy;
}

}  // namespace

void copy_pictures(const QTextDocument& Source, QTextDocument& Copy, int From, int Through, bool AsImages) {
  QTextBlock Block = Source.findBlock(std::clamp(From, 0, std::max(Source.characterCount() - 1, 0)));
  for (; Block.isValid() && Block.position() < Through; Block = Block.next()) {
    for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Format = It.fragment().charFormat();
      if (!Format.isImageFormat()) continue;
      const QUrl Name = picture_name(Format.toImageFormat());
      const QVariant Picture = Source.resource(QTextDocument::ImageResource, Name);
      if (!AsImages) {
        if (Picture.isValid()) Copy.addResource(QTextDocument::ImageResource, Name, Picture);
      } else if (Picture.userType() == QMetaType::QPixmap) {
        Copy.addResource(QTextDocument::ImageResource, Name, qvariant_cast<QPixmap>(Picture).toImage());
      } else if (Picture.userType() == QMetaType::QImage) {
        Copy.addResource(QTextDocument::ImageResource, Name, Picture);
      }
    }
  }
}

std::unique_ptr<QTextDocument> copy_from(const QTextDocument& Source, int From) {
  // A cursor moved to a block that has no lines lays the text out up to it first.
  const QTextBlock At = Source.findBlock(From);
  if (From <= 0 || !At.isValid() || At.layout()->lineCount() == 0) return nullptr;
  return std::unique_ptr<QTextDocument>(copy_text_before_the_last_block(Source, From));
}

QTextDocument* clone_for_html(const QTextDocument& Source) {
  if (Source.isEmpty()) return clone_document(Source);
  QTextDocument* Copy = copy_text(Source);
  copy_clone_settings(Source, *Copy);
  return Copy;
}

QTextDocument* clone_document(const QTextDocument& Source, QObject* Parent) {
  if (Source.isEmpty()) {
    if (!Source.begin().blockFormat().hasProperty(QTextFormat::ObjectIndex)) return Source.clone(Parent);
    auto* Copy = new QTextDocument(Parent);
    copy_settings(Source, *Copy);
    Copy->setResourceProvider(Source.resourceProvider());
    copy_empty_line(Source, *Copy);
    Copy->rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
    Copy->clearUndoRedoStacks();
    return Copy;
  }
  QTextDocument* Copy = copy_text(Source);
  Copy->setParent(Parent);
  copy_clone_settings(Source, *Copy);
  Copy->setResourceProvider(Source.resourceProvider());
  copy_pictures(Source, *Copy, 0, Source.characterCount(), false);
  Copy->setUndoRedoEnabled(true);
  return Copy;
}

std::unique_ptr<QTextDocument> clone_up_to(const QTextDocument& Source, int End) {
  auto Copy = std::make_unique<QTextDocument>();
  copy_settings(Source, *Copy);
  Copy->setResourceProvider(Source.resourceProvider());
  QTextCursor Selection(const_cast<QTextDocument*>(&Source));
  Selection.setPosition(std::clamp(End, 0, std::max(Source.characterCount() - 1, 0)), QTextCursor::KeepAnchor);
  // Out of every table End falls in, the outermost last.
  while (const QTextTable* Table = Selection.currentTable()) {
    const int After = Table->lastPosition() + 1;
    if (After <= Selection.position()) break;
    Selection.setPosition(After, QTextCursor::KeepAnchor);
  }
  const int Through = Selection.position();
  if (Through > 0) QTextCursor(Copy.get()).insertFragment(QTextDocumentFragment(Selection));
  Copy->rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
  copy_pictures(Source, *Copy, 0, Through, false);
  Copy->clearUndoRedoStacks();
  return Copy;
}

QTextDocument* clone_for_worker(const QTextDocument& Source) {
  QTextDocument* Copy = nullptr;
  if (Source.isEmpty()) {
    Copy = new QTextDocument();
    copy_settings(Source, *Copy);
    copy_empty_line(Source, *Copy);
    Copy->clearUndoRedoStacks();
  } else {
    Copy = copy_text(Source);
    copy_settings(Source, *Copy);
    Copy->setUndoRedoEnabled(true);
  }
  Copy->rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
  copy_pictures(Source, *Copy, 0, Source.characterCount(), true);
  return Copy;
}

void lay_out_as_text_area(QTextDocument& Copy, const QSizeF& PageSize) {
  Copy.setDocumentMargin(0);
  QTextFrameFormat Root = Copy.rootFrame()->frameFormat();
  Root.setLeftMargin(0);
  Root.setRightMargin(0);
  Root.setTopMargin(0);
  Root.setBottomMargin(0);
  Copy.rootFrame()->setFrameFormat(Root);
  Copy.setPageSize(PageSize);
}

}  // namespace qz::document_clone
