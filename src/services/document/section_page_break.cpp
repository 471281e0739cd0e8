#include "services/document/section_page_break.h"

#include "core/crash_logger.h"
#include "services/document/clone.h"
#include "services/document/contents_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace qz::section_page_break {

std::unique_ptr<QTextDocument> text_area_clone(const QTextDocument& Document, const QSizeF& PageSize) {
  std::unique_ptr<QTextDocument> Clone(document_clone::clone_document(Document));
  Clone->setDocumentMargin(0);
  QTextFrameFormat Root = Clone->rootFrame()->frameFormat();
  Root.setLeftMargin(0);
  Root.setRightMargin(0);
  Root.setTopMargin(0);
  Root.setBottomMargin(0);
  Clone->rootFrame()->setFrameFormat(Root);
  Clone->setPageSize(PageSize);
  return Clone;
}

namespace {

constexpr QTextFormat::PageBreakFlag BREAK_AFTER = QTextFormat::PageBreak_AlwaysAfter;

std::function<void(QTextDocument&)>& measurement_hook() {
  static std::function<void(QTextDocument&)> Hook;
  return Hook;
}

// Hands the clone to the event loop for deletion when the measurement ends, on every path.
struct DeferredDelete {
  void operator()(QTextDocument* Document) const { Document->deleteLater(); }
};

std::unique_ptr<QTextDocument, DeferredDelete> paginating_clone(const QTextDocument& Document,
                                                                const QSizeF& ContentSize) {
  return std::unique_ptr<QTextDocument, DeferredDelete>(text_area_clone(Document, ContentSize).release());
}

// The block whose content ends just before Position: the block Position splits (or ends), or the
// block before the one Position starts.
QTextBlock block_before(const QTextDocument& Document, int Position) {
  const int Clamped = std::clamp(Position, 0, std::max(Document.characterCount() - 1, 0));
  const QTextBlock Block = Document.findBlock(Clamped);
  if (Block.isValid() && Block.position() < Clamped) return Block;
  return Block.isValid() ? Block.previous() : Document.lastBlock();
}

// The last block before Position that prints something, or nothing when a section inserted at
// Position would open a page anyway.
std::optional<QTextBlock> last_printed_block_before(const QTextDocument& Document, int Position) {
  for (QTextBlock Block = block_before(Document, Position); Block.isValid(); Block = Block.previous()) {
    if (!contents_fit::is_blank(Block)) {
      if (Block.blockFormat().pageBreakPolicy() & BREAK_AFTER) return std::nullopt;
      const QTextTable* Table = QTextCursor(Block).currentTable();
      if (Table != nullptr && (Table->format().pageBreakPolicy() & BREAK_AFTER)) return std::nullopt;
      return Block;
    }
    if (contents_fit::has_break_before(Block)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The decision from the fill Measure gives: a failed measurement is logged and starts no page.
template <typename Measure>
bool starts_new_page(int Position, const std::optional<QSizeF>& ContentSize, Measure&& Fill) {
  if (!ContentSize || Position <= 0) return false;
  try {
    return Fill(*ContentSize) >= NEW_PAGE_FILL_RATIO;
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("section page break"), Error);
  } catch (...) {
    log_exception(QStringLiteral("section page break"), QStringLiteral("unknown error"));
  }
  return false;
}

}  // namespace

bool should_start_new_page(const QTextDocument& Document, int Position, const std::optional<QSizeF>& ContentSize) {
  return starts_new_page(Position, ContentSize,
                         [&](const QSizeF& Size) { return page_fill_ratio_at(Document, Position, Size); });
}

namespace {

// The fill measured on a paginating clone whose pages are PageHeight tall.
double fill_of(QTextDocument& Clone, int Position, double PageHeight) {
  const std::optional<QTextBlock> Previous = last_printed_block_before(Clone, Position);
  if (!Previous) return 0.0;
  QAbstractTextDocumentLayout* Layout = Clone.documentLayout();
  QRectF Rect = Layout->blockBoundingRect(*Previous);
  // For a cell, the bottom of the whole table counts.
  if (QTextTable* Table = QTextCursor(*Previous).currentTable()) Rect = Rect.united(Layout->frameBoundingRect(Table));
  // Pages lie one below the other without gaps, so the floored remainder is the fill of the page
  // on which the printed content ends.
  double Used = std::fmod(Rect.bottom(), PageHeight);
  if (Used < 0) Used += PageHeight;
  return std::clamp(Used / PageHeight, 0.0, 1.0);
}

bool has_text_area(const QSizeF& ContentSize) { return ContentSize.height() > 0 && ContentSize.width() > 0; }

bool is_in_root_frame(const QTextDocument& Document, const QTextBlock& Block) {
  return QTextCursor(Block).currentFrame() == Document.rootFrame();
}

// Whether everything from Block on can be copied over by itself: Block and the one before it lie
// in the root frame, outside every table, and a plain paragraph end parts them.
bool is_top_level_boundary(const QTextDocument& Document, const QTextBlock& Block) {
  const QTextBlock Before = Block.previous();
  return Before.isValid() && Document.characterAt(Block.position() - 1) == QChar::ParagraphSeparator &&
         is_in_root_frame(Document, Block) && is_in_root_frame(Document, Before);
}

// The earliest first item of a list with an item at or after From, when it lies before From.
QTextBlock list_start_before(const QTextBlock& From) {
  QTextBlock Earliest;
  for (QTextBlock Block = From; Block.isValid(); Block = Block.next()) {
    const QTextList* List = Block.textList();
    if (List == nullptr || List->count() == 0) continue;
    const QTextBlock First = List->item(0);
    if (First.position() < From.position() && (!Earliest.isValid() || First.position() < Earliest.position()))
      Earliest = First;
  }
  return Earliest;
}

// Ends the kept clone with one plain empty paragraph of its own after the document's last. Qt lays
// the last paragraph of a document out with its bottom margin taken as the space above the next
// one once text is added after it, a few pixels lower than a fresh layout of the same text does;
// with a paragraph that is never measured always at the end, every paragraph of the document
// lies where a fresh clone puts it.
void append_closing_block(QTextDocument& Clone) {
  QTextCursor End(&Clone);
  End.movePosition(QTextCursor::End);
  End.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

}  // namespace

double page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize) {
  if (!has_text_area(ContentSize)) return 0.0;
  const auto Clone = paginating_clone(Document, ContentSize);
  if (measurement_hook()) measurement_hook()(*Clone);
  return fill_of(*Clone, Position, ContentSize.height());
}

// ---- The kept clone -------------------------------------------------------------------------

bool KeptClone::should_start_new_page(const QTextDocument& Document, int Position,
                                      const std::optional<QSizeF>& ContentSize) {
  return starts_new_page(Position, ContentSize,
                         [&](const QSizeF& Size) { return page_fill_ratio_at(Document, Position, Size); });
}

double KeptClone::page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize) {
  if (!has_text_area(ContentSize)) return 0.0;
  try {
    QTextDocument& Clone = ready_clone(Document, ContentSize);
    if (measurement_hook()) measurement_hook()(Clone);
    return fill_of(Clone, Position, ContentSize.height());
  } catch (...) {
    forget();
    throw;
  }
}

KeptClone::Settings KeptClone::settings_of(const QTextDocument& Document, const QSizeF& ContentSize) {
  Settings Now;
  Now.PageSize = ContentSize;
  Now.Text = TextLayoutOptions::of(Document);
  Now.BaseUrl = Document.baseUrl();
  Now.DocumentUrl = Document.metaInformation(QTextDocument::DocumentUrl);
  return Now;
}

void KeptClone::forget() {
  clone_.reset();
  settings_.reset();
}

QTextDocument& KeptClone::ready_clone(const QTextDocument& Document, const QSizeF& ContentSize) {
  if (changes_.follow(Document)) forget();
  const Settings Now = settings_of(Document, ContentSize);
  if (clone_ && settings_ && *settings_ == Now) {
    if (changes_.first_change() == FirstChangeWatch::NO_CHANGE) {
      last_update_ = Update::Unchanged;
      return *clone_;
    }
    if (take_over_from(Document, changes_.first_change())) {
      changes_.mark_seen();
      last_update_ = Update::Tail;
      return *clone_;
    }
  }
  forget();
  clone_ = text_area_clone(Document, ContentSize);
  clone_->setUndoRedoEnabled(false);
  append_closing_block(*clone_);
  settings_ = Now;
  changes_.mark_seen();
  last_update_ = Update::Fresh;
  return *clone_;
}

bool KeptClone::take_over_from(const QTextDocument& Document, int From) {
  QTextDocument& Clone = *clone_;
  QTextBlock Start = Document.findBlock(std::clamp(From, 0, std::max(Document.characterCount() - 1, 0)));
  while (Start.isValid()) {
    if (!is_top_level_boundary(Document, Start)) {
      Start = Start.previous();
      continue;
    }
    const QTextBlock ListStart = list_start_before(Start);
    if (!ListStart.isValid()) break;
    Start = ListStart;
  }
  // The clone's front up to the boundary is the document's: positions agree up to there.
  if (!Start.isValid() || Clone.characterCount() <= Start.position()) return false;
  const int Cut = Start.position() - 1;
  QTextCursor Source(Document.findBlock(Cut));
  Source.setPosition(Cut);
  Source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  // From the paragraph end before Start: the copy carries Start's own block and character formats.
  const QTextDocumentFragment Tail(Source);
  QTextCursor Target(&Clone);
  Target.beginEditBlock();
  Target.setPosition(Cut);
  Target.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  Target.removeSelectedText();
  Target.insertFragment(Tail);
  append_closing_block(Clone);
  Target.endEditBlock();
  // The pictures the document holds itself, as a fresh clone would take them over.
  for (QTextBlock Block = Start; Block.isValid(); Block = Block.next()) {
    for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Format = It.fragment().charFormat();
      if (!Format.isImageFormat()) continue;
      const QUrl Name(Format.toImageFormat().name());
      const QVariant Picture = Document.resource(QTextDocument::ImageResource, Name);
      if (Picture.isValid()) Clone.addResource(QTextDocument::ImageResource, Name, Picture);
    }
  }
  // The closing paragraph is the one block the clone has beyond the document.
  return Clone.characterCount() == Document.characterCount() + 1 && Clone.blockCount() == Document.blockCount() + 1;
}

void set_measurement_hook(std::function<void(QTextDocument&)> Hook) { measurement_hook() = std::move(Hook); }

}  // namespace qz::section_page_break
