// Keeping an imported proposal tidy while its sections are written: the work after each written
// section, the section visuals appended below the imported layout, the page numbers of the
// rebuilt Contents and one body text size.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "core/crash_logger.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "services/document/body_typography.h"
#include "services/import/plan/section_map.h"
#include "services/templates/section_visuals.h"
#include "utils/text.h"
#include "screens/proposal_maker/generation/ai_writing.h"

namespace qz {

namespace {

const QString COVER_LETTER_KEY = QStringLiteral("cover letter");

// One undo step over the document, begun only before the first change (an empty block still
// counts as an edit of the document) and ended however the work ends, so a failure leaves no
// open undo step.
class LazyEditBlock {
 public:
  explicit LazyEditBlock(QTextDocument& Document) : cursor_(&Document) {}
  ~LazyEditBlock() {
    if (is_open_) cursor_.endEditBlock();
  }
  LazyEditBlock(const LazyEditBlock&) = delete;
  LazyEditBlock& operator=(const LazyEditBlock&) = delete;
  void open() {
    if (is_open_) return;
    cursor_.beginEditBlock();
    is_open_ = true;
  }

 private:
  QTextCursor cursor_;
  bool is_open_ = false;
};

}  // namespace

void ImportWorkflow::on_import_section_written() {
  if (open_.is_ending()) return;
  refresh_import_contents();
  save_import_plan();
  open_.save();
  if (!review_markers_.isNull()) review_markers_->schedule_repaint();
}

void ImportWorkflow::queue_import_section_visuals(const QString& SourceId) {
  if (!pending_import_visuals_.contains(SourceId)) pending_import_visuals_ << SourceId;
  // A running timer starts again: every section queued before it fires is handled in one run.
  import_visuals_timer_->start(0);
}

QString ImportWorkflow::import_visuals_name(const PlanItem& Item) const {
  if (Item.OrgKey && *Item.OrgKey == COVER_LETTER_KEY) return {};
  if (SectionVisualPlanFactory::create(Item.Heading) != nullptr) return Item.Heading;
  if (Item.OrgKey && !Item.OrgKey->isEmpty() && *Item.OrgKey != QLatin1String(import_section_map::UNMATCHED_KEY) &&
      SectionVisualPlanFactory::create(*Item.OrgKey) != nullptr)
    return *Item.OrgKey;
  return {};
}

void ImportWorkflow::insert_pending_import_visuals() {
  if (open_.is_ending()) return;
  if (!open_.import_plan() || !open_.record()) {
    pending_import_visuals_.clear();
    return;
  }
  // Sections queued while this run works wait for the next one.
  const QStringList Pending = std::exchange(pending_import_visuals_, {});
  QTextDocument& Document = *widgets_.editor->document();
  bool IsInserted = false;
  for (const QString& SourceId : Pending) {
    const PlanItem* Item = open_.import_plan()->item(SourceId);
    if (Item == nullptr || Item->Marker == QLatin1String(import_plan::MARKER_EMPTY)) continue;
    const QString Name = import_visuals_name(*Item);
    if (Name.isEmpty()) continue;
    try {
      const QString Html = screen_.ai_writing().build_generated_section_extras(Name);
      if (import_flow::insert_section_visuals(Document, SourceId, Html)) IsInserted = true;
    } catch (const std::exception& Error) {
      log_exception(QStringLiteral("import section visuals"), Error);
    } catch (...) {
      log_exception(QStringLiteral("import section visuals"), QStringLiteral("unknown error"));
    }
  }
  if (!IsInserted) return;
  refresh_import_contents();
  open_.save();
  if (!review_markers_.isNull()) review_markers_->schedule_repaint();
}

int ImportWorkflow::refresh_import_contents() {
  QTextDocument& Document = *widgets_.editor->document();
  const QString Prefix = QString::fromLatin1(import_document_builder::TOC_ANCHOR_PREFIX);
  std::vector<std::pair<QString, QTextBlock>> Rows;
  const QHash<QString, QTextBlock> Anchors = import_flow::anchor_map(Document);
  for (auto It = Anchors.constBegin(); It != Anchors.constEnd(); ++It)
    if (It.key().startsWith(Prefix)) Rows.emplace_back(It.key(), It.value());
  if (Rows.empty()) return 0;
  // The hash keeps no order: the rows go in the document order of their blocks.
  std::sort(Rows.begin(), Rows.end(), [](const auto& A, const auto& B) {
    return std::pair(A.second.blockNumber(), A.first) < std::pair(B.second.blockNumber(), B.first);
  });
  const auto Ranges = import_flow::section_ranges(Document);
  const int Cover = widgets_.editor->cover_page_count();
  // Every page is read from the layout before the first cell changes: inside the edit block the
  // layout would not follow the edits yet.
  std::vector<std::pair<QTextBlock, QString>> Numbers;
  for (const auto& [Name, Block] : Rows) {
    const QString SourceId = Name.mid(Prefix.size());
    const import_flow::SectionRange* Range = import_flow::find_entry(Ranges, SourceId);
    if (Range == nullptr) continue;  // its heading is gone: the row keeps its number
    const int Page = std::max(1, widgets_.editor->page_of_block(Document.findBlockByNumber(Range->Start)) - Cover);
    Numbers.emplace_back(Block, QString::number(Page));
  }
  int Changed = 0;
  LazyEditBlock Step(Document);
  for (const auto& [Block, PageText] : Numbers) {
    const QTextCursor At(Block);
    QTextTable* Table = At.currentTable();
    if (Table == nullptr) continue;
    const QTextTableCell Cell = Table->cellAt(At);
    if (!Cell.isValid() || Table->columns() < 2) continue;
    const QTextTableCell Target = Table->cellAt(Cell.row(), Table->columns() - 1);
    if (!Target.isValid()) continue;
    QTextCursor Selection = Target.firstCursorPosition();
    Selection.setPosition(Target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    if (text::strip(Selection.selectedText().remove(QChar(import_document_builder::ZERO_WIDTH))) == PageText) continue;
    Step.open();
    Selection.insertText(PageText);
    ++Changed;
  }
  return Changed;
}

double ImportWorkflow::unify_import_body_size(std::optional<double> SizePt) {
  try {
    QTextDocument& Document = *widgets_.editor->document();
    const auto Ranges = import_flow::section_ranges(Document);
    const int BodyStart = Document.findBlock(body_typography::body_start_position(Document)).blockNumber();
    std::optional<int> Start;
    for (const auto& [SourceId, Range] : Ranges)
      if (Range.Start >= BodyStart && (!Start || Range.Start < *Start)) Start = Range.Start;
    const std::optional<double> Size = SizePt && *SizePt != 0.0 ? SizePt : std::nullopt;
    return body_typography::unify_body_font_size(Document, Size, Start.value_or(BodyStart));
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("unify body size"), Error);
  } catch (...) {
    log_exception(QStringLiteral("unify body size"), QStringLiteral("unknown error"));
  }
  return 0.0;
}

}  // namespace qz
