#include "services/document/section_page_break.h"

#include "core/crash_logger.h"
#include "services/document/clone.h"
#include "services/document/contents_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

bool should_start_new_page(const QTextDocument& Document, int Position, const std::optional<QSizeF>& ContentSize) {
  if (!ContentSize || Position <= 0) return false;
  try {
    return page_fill_ratio_at(Document, Position, *ContentSize) >= NEW_PAGE_FILL_RATIO;
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("section page break"), Error);
  } catch (...) {
    log_exception(QStringLiteral("section page break"), QStringLiteral("unknown error"));
  }
  return false;
}

double page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize) {
  const double PageHeight = ContentSize.height();
  if (PageHeight <= 0 || ContentSize.width() <= 0) return 0.0;
  const auto Clone = paginating_clone(Document, ContentSize);
  if (measurement_hook()) measurement_hook()(*Clone);
  const std::optional<QTextBlock> Previous = last_printed_block_before(*Clone, Position);
  if (!Previous) return 0.0;
  QAbstractTextDocumentLayout* Layout = Clone->documentLayout();
  QRectF Rect = Layout->blockBoundingRect(*Previous);
  // For a cell, the bottom of the whole table counts.
  if (QTextTable* Table = QTextCursor(*Previous).currentTable()) Rect = Rect.united(Layout->frameBoundingRect(Table));
  // Pages lie one below the other without gaps, so the floored remainder is the fill of the page
  // on which the printed content ends.
  double Used = std::fmod(Rect.bottom(), PageHeight);
  if (Used < 0) Used += PageHeight;
  return std::clamp(Used / PageHeight, 0.0, 1.0);
}

void set_measurement_hook(std::function<void(QTextDocument&)> Hook) { measurement_hook() = std::move(Hook); }

}  // namespace qz::section_page_break
