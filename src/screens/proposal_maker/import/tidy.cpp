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
#include "screens/proposal_maker/editor/contents_numbers.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/document/body_typography.h"
#include "services/import/plan/section_map.h"
#include "services/templates/section_visuals.h"
#include "utils/text.h"

namespace qz {

namespace {

const QString COVER_LETTER_KEY = QStringLiteral("cover letter");


}  // namespace

void ImportWorkflow::on_import_section_written() {
  if (open_.is_ending()) return;
  // The queue stored the plan with the section's answer; the text follows it, written on the
  // save's worker: a proposal near the size limit takes a while to write out after each section.
  refresh_import_contents();
  open_.save_in_background();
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
      const QString Html = open_.section_visuals_html(Name);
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

int ImportWorkflow::refresh_import_contents() { return contents_numbers::refresh_import_contents(*widgets_.editor); }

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
