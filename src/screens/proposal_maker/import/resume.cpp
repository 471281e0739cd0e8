// After an import: the kept copy of its file, "✨ AI Polish All" on an imported proposal without
// an outline (the ordinary section queue writes every recognised section again), and the sections
// that waited for the model, written once it is ready (or the model manager says it is) without
// the writer doing anything, also once a restored version has left them empty again.
#include <QTextDocument>
#include <QTimer>

#include "core/ai_model_manager.h"
#include "core/crash_logger.h"
#include "core/flag_guard.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/writing/flow.h"
#include "services/import/plan/plan.h"
#include "services/document/proposal_sections.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {

namespace {

constexpr int WAITING_MESSAGE_MS = 15000;

const QString& waiting_in_settings_message() {
  static const QString Text = QStringLiteral(
      u"The sections are waiting for the AI model — set it up in Settings → AI. They will be written "
      u"automatically once it is ready.");
  return Text;
}

// The box's text is shown as written: it quotes the imported file's name.
int ask_plain(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
              std::vector<Prompter::BoxButton> Buttons) {
  Prompter::Box Box;
  Box.Icon = Icon;
  Box.Title = Title;
  Box.Text = Text;
  Box.EscapeIndex = int(Buttons.size()) - 1;
  Box.Buttons = std::move(Buttons);
  Box.IsPlainText = true;
  return prompter::current().ask(Parent, Box);
}

}  // namespace

std::optional<QString> ImportWorkflow::import_source_copy() const {
  if (!open_.import_plan()) return std::nullopt;
  return donor_template_exporter::detail::kept_copy_of(*open_.import_plan());
}

// ---- Regenerating an imported proposal -------------------------------------------------------

QStringList ImportWorkflow::recognised_imported_section_names() const {
  QStringList Names;
  for (const SectionStatus& Row : proposal_sections::flatten_sections(open_.sections()))
    if (Row.IsPresent && Row.HeadingBlock) Names << Row.Name;
  return Names;
}

void ImportWorkflow::run_imported_regenerate(const QStringList& SectionNames) {
  if (!open_.record()) return;
  if (!open_.save_version(QStringLiteral(u"Before AI regenerate · imported ") + open_.record()->ImportedFrom,
                          QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_POLISH)))
    return;
  if (open_.record()->Id) Q_EMIT RegenerateWarned(*open_.record()->Id);
  Q_EMIT GenerationWanted(SectionNames);
}

void ImportWorkflow::regenerate_whole_import() {
  if (!require_text_shown(window_, open_, QStringLiteral(u"✨ AI Polish All"))) return;
  bool HasOutline = false;
  if (const std::shared_ptr<const ImportPlan> Plan = open_.import_plan()) {
    const json_text::Json* Outline = Plan->extra(QStringLiteral("outline"));
    HasOutline = Outline != nullptr && !Outline->is_null() && !Outline->empty();
  }
  if (HasOutline)
    regenerate_all_import_sections();
  else
    regenerate_imported_proposal();
}

void ImportWorkflow::regenerate_imported_proposal() {
  if (!open_.record()) return;
  const QStringList Names = recognised_imported_section_names();
  const QString& From = open_.record()->ImportedFrom;
  if (Names.isEmpty()) {
    ask_plain(window_, QMessageBox::Information, QStringLiteral("AI Polish All"),
              feedback::build_error_details(
                  QStringLiteral("There are no recognised sections to regenerate yet."),
                  QStringLiteral("Nothing in ") + From +
                      QStringLiteral(" was detected as a proposal section heading, so there is nothing to rewrite "
                                     "section by section."),
                  QStringLiteral(u"Tick the sections you want in the 📋 Sections tab (or select a heading and apply "
                                 u"H1), then click ✨ AI Polish All again.")),
              {Prompter::BoxButton{{}, QMessageBox::AcceptRole, QMessageBox::Ok}});
    return;
  }
  if (is_section_queue_running_) return;
  const QString Source =
      QStringLiteral("Every section of ") + From + QStringLiteral(" will be rewritten from \"") +
      open_.profile().NGOName + QStringLiteral("\"") +
      (open_.grant_call()
           ? QStringLiteral(" and the linked grant call \"") + open_.grant_call()->Title + QStringLiteral("\".")
           : QStringLiteral(". No grant call is linked, so donor-specific detail will be generic."));
  const QString Text = feedback::build_error_details(
      QStringLiteral("Rewrite all %1 section(s) of this imported proposal?").arg(Names.size()), Source,
      QStringLiteral(u"A version is saved first — 🕒 History restores the imported text, and Ctrl+Z undoes one "
                     u"section at a time."));
  const int Answer = ask_plain(window_, QMessageBox::Warning, QStringLiteral("Regenerate Imported Proposal"), Text,
                               {Prompter::BoxButton{{}, QMessageBox::YesRole, QMessageBox::Yes},
                                Prompter::BoxButton{{}, QMessageBox::RejectRole, QMessageBox::Cancel}});
  if (Answer != 0) return;
  run_imported_regenerate(Names);
}

// ---- Resuming the sections that wait for the model ----------------------------------------------

QStringList ImportWorkflow::waiting_import_sections() const {
  return open_.import_plan() ? import_flow::waiting_section_ids(*open_.import_plan()) : QStringList();
}

void ImportWorkflow::note_section_queue_running(bool IsRunning) {
  const bool HasEnded = is_section_queue_running_ && !IsRunning;
  is_section_queue_running_ = IsRunning;
  if (HasEnded && !open_.is_ending() && !waiting_import_sections().isEmpty()) schedule_resume();
}

bool ImportWorkflow::resume_import_if_model_ready(bool IsAfterCheck) {
  if (is_resuming_import_) return false;
  // While the section queue writes, a section it drafts may be among the waiting ones: written
  // here too, the model's text would go under the draft, or the draft's section be marked empty
  // again. The queue's end resumes what is still waiting then.
  if (is_section_queue_running_) return false;
  // The stored text is still being read in: written now, the sections would go into the empty
  // editor and under the text read. The reading's end resumes them.
  if (open_.is_text_in_record()) return false;
  const QStringList Waiting = waiting_import_sections();
  if (Waiting.isEmpty()) return false;
  if (is_import_writing()) return false;
  if (ai_manager_ == nullptr || ai_manager_->state() != AiModelState::READY) {
    if (IsAfterCheck) {
      stop_import_progress();
      line_.show(waiting_in_settings_message(), WAITING_MESSAGE_MS);
    }
    return false;
  }
  import_recheck_round_ = 0;
  checked_ids_ = QSet<QString>(Waiting.begin(), Waiting.end());
  const FlagGuard Resuming(is_resuming_import_);
  // No version first: only sections that were never written are written now.
  rewrite_import_sections(QSet<QString>(Waiting.begin(), Waiting.end()));
  return true;
}

void ImportWorkflow::note_text_before_restore() {
  text_before_restore_.reset();
  if (open_.import_plan() && !open_.is_text_in_record())
    text_before_restore_ = import_flow::held_section_texts(*open_.import_plan(), *widgets_.editor->document());
}

void ImportWorkflow::follow_restored_text() {
  std::optional<import_flow::SectionTexts> Before = std::move(text_before_restore_);
  text_before_restore_.reset();
  if (!open_.import_plan()) return;
  ImportPlan Plan = *open_.import_plan();
  const QTextDocument& Document = *widgets_.editor->document();
  // Without the text replaced, none of the text there now counts as new.
  if (!Before) Before = import_flow::held_section_texts(Plan, Document);
  const QStringList Changed = import_flow::follow_slot_texts(
      Plan, Document, *Before, QString::fromUtf8(proposal_maker_screen::WAITING_FOR_MODEL_REASON),
      QString::fromUtf8(proposal_maker_screen::RESTORED_SECTION_REASON));
  if (!Changed.isEmpty()) {
    const OpenProposal::PlanBatch Batch(open_);
    for (const QString& SourceId : Changed) open_.replace_plan_item(*Plan.item(SourceId));
  }
  ensure_review_markers();
  // As at an opening: a model that is ready writes what waits now.
  if (!waiting_import_sections().isEmpty()) schedule_resume();
}

void ImportWorkflow::on_ai_state_changed_for_import(const QString& State) {
  if (open_.is_ending()) return;
  if (State == ai_model_manager::state_value(AiModelState::READY)) import_resume_timer_->start(0);
}

bool ImportWorkflow::rest_import_until_state_changes() {
  if (ai_manager_ == nullptr || ai_manager_->state() != AiModelState::READY) return false;
  line_.show(waiting_in_settings_message(), WAITING_MESSAGE_MS);
  return true;
}

}  // namespace qz
