// The import report over the open proposal's plan: at most one is shown, and its actions reach
// the screen's plan only while that is still the plan it shows.
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/report.h"
#include "screens/proposal_maker/import/workflow.h"

namespace qz {

void ImportWorkflow::open_import_report() {
  if (open_.is_ending() || !open_.import_plan()) return;
  close_import_report();
  QString ScoreLine;
  if (const json_text::Json* Stored = open_.import_plan()->extra(QStringLiteral("score_line")); Stored && !Stored->is_null())
    ScoreLine = Stored->is_string() ? QString::fromStdString(Stored->get<std::string>())
                                    : QString::fromStdString(Stored->dump());
  const std::weak_ptr<const ImportPlan> Shown = open_.import_plan();
  const QPointer<ImportWorkflow> Self(this);
  // The flow, while it is alive and still holds the plan the report shows; else null.
  const auto owner = [Self, Shown]() -> ImportWorkflow* {
    const std::shared_ptr<const ImportPlan> Plan = Shown.lock();
    return Self && Plan && Self->import_plan() == Plan ? Self.data() : nullptr;
  };
  auto* Dialog = new ImportReportDialog(
      open_.import_plan(), ScoreLine,
      [owner](const QString& SourceId) {
        if (ImportWorkflow* Flow = owner()) Flow->mark_import_section_checked(SourceId);
      },
      [owner](const QString& SourceId, const QString& Key) {
        if (ImportWorkflow* Flow = owner()) Flow->change_import_match(SourceId, Key);
      },
      [owner](const QString& SourceId) {
        if (ImportWorkflow* Flow = owner()) Flow->regenerate_import_section(SourceId);
      },
      [owner](const QString& SourceId) {
        if (ImportWorkflow* Flow = owner()) Flow->jump_to_import_section(SourceId);
      },
      window_);
  // A closed report is never shown again, so it goes at once.
  Dialog->setAttribute(Qt::WA_DeleteOnClose);
  import_report_dialog_ = Dialog;
  Dialog->show();
}

void ImportWorkflow::close_import_report() {
  if (!import_report_dialog_.isNull()) import_report_dialog_->close();
}

void ImportWorkflow::mark_import_section_checked(const QString& SourceId) {
  if (!open_.import_plan() || open_.import_plan()->item(SourceId) == nullptr) return;
  open_.set_plan_item_checked(SourceId, true);
  if (!review_markers_.isNull()) review_markers_->schedule_repaint();
}

}  // namespace qz
