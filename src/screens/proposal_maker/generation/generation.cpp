// Generate Section Text: the Sections panel's request, the regenerate question, the version taken
// first, the generation queue tied to the screen, and the progress it reports and the saves it
// drives.
#include <QCheckBox>
#include <QMessageBox>
#include <QTextDocument>

#include <utility>

#include "core/config.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/generation/ai_writing_widgets.h"
#include "screens/proposal_maker/template_guidance.h"
#include "services/ai/skills.h"
#include "services/document/proposal_sections.h"
#include "services/import/plan/plan.h"
#include "services/import/writing/flow.h"
#include "services/templates/section_visuals.h"
#include "services/visuals/store.h"
#include "widgets/prompter.h"

namespace qz {

using namespace proposal_maker_screen;

void AiWriting::forget_open_proposal() {
  // The queue first: what its end reports about the old proposal is forgotten with the rest.
  cancel_generation_queue();
  drop_selection_rewrite();
  open_.forget_section_marks();
}

AiWriting::AiWriting(OpenProposal& Open, const AiWritingWidgets& Widgets, QWidget* Window, ActionLine& Line,
                     AiModelManager* Ai, AppConfig& Config, ProviderSource& Provider,
                     const ProposalTemplateRepository& Templates)
    : open_(Open),
      widgets_(Widgets),
      window_(Window),
      line_(Line),
      ai_manager_(Ai),
      config_(Config),
      provider_source_(Provider),
      templates_(Templates) {}

AiWriting::~AiWriting() = default;

bool AiWriting::is_queue_running() const { return generation_queue_ && generation_queue_->is_running(); }

void AiWriting::say_queue_running() {
  const bool IsRunning = is_queue_running();
  if (IsRunning == is_said_queue_running_) return;
  is_said_queue_running_ = IsRunning;
  Q_EMIT QueueRunningChanged(IsRunning);
}

QString AiWriting::section_guidance(const QString& SectionName) const {
  return template_guidance::for_section(templates_, open_.record() ? open_.record()->TemplateId : QString(),
                                        SectionName);
}

void AiWriting::on_generate_requested(const QStringList& SectionNames) {
  if (open_.is_ending()) return;
  if (!require_open_proposal(window_, open_)) return;
  if (!require_text_shown(window_, open_, QStringLiteral(u"⚡ Generate"))) return;
  open_.reload_context();
  if (!require_ngo_profile(window_, open_)) return;
  if (generation_queue_ && generation_queue_->is_running()) return;
  if (refuses_beside_import_writing(QStringLiteral(u"⚡ Generate"))) return;
  const std::vector<SectionStatus> Rows = open_.sections();
  bool HasExistingText = false;
  for (const QString& Name : SectionNames) {
    const std::optional<SectionStatus> Row = proposal_sections::find_status_by_key(Rows, Name);
    if (Row && Row->HasBodyContent) {
      HasExistingText = true;
      break;
    }
  }
  if (!confirm_regenerate_if_needed(HasExistingText)) return;
  // The version holds the text as it is now; its write goes before the batch's own saves, on
  // their worker, so the click never waits for the disk.
  if (HasExistingText)
    open_.create_version_in_background(QStringLiteral("Before regenerating section text"),
                                       QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_REGENERATE));
  else
    open_.create_version_in_background(QStringLiteral("Before batch section generation"),
                                       QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_BATCH_GEN));
  start_generation_queue(SectionNames);
}

bool AiWriting::confirm_regenerate_if_needed(bool HasExistingText) {
  if (!HasExistingText) return true;
  if (config_.proposal_regenerate_warning_dismissed) return true;
  const std::int64_t ProposalId = open_.record() && open_.record()->Id ? *open_.record()->Id : 0;
  if (regenerate_warned_ids_.contains(ProposalId)) return true;
  const auto [Answer, IsDismissed] = prompter::current().ask_with_check_box(
      window_, QMessageBox::Warning, QStringLiteral("Regenerate Section"),
      QStringLiteral("Regenerate replaces the current text of this section. (Ctrl+Z undoes it.)"),
      QMessageBox::Ok | QMessageBox::Cancel, QStringLiteral("Don't ask again"));
  note_regenerate_warned(ProposalId);
  if (IsDismissed) {
    config_.proposal_regenerate_warning_dismissed = true;
    config_.save();
  }
  return Answer == QMessageBox::Ok;
}

void AiWriting::start_generation_queue(const QStringList& SectionNames) {
  offline_drafted_sections_.clear();
  Q_EMIT QueueStarted(SectionNames);
  const QString SkillText = ai_skills::skill_text_for_proposal(open_.record());
  // Parented to this object: its callbacks reach this object and never outlive it.
  auto* Queue =
      new GenerationQueueController(widgets_.editor, open_.profile(), open_.grant_call(), SkillText, this);
  Queue->provider_source_ = provider_source_;
  Queue->get_sections = [this] { return open_.sections(); };
  Queue->get_section_hint = [this](const QString& Name) { return section_guidance(Name); };
  Queue->build_section_extras = [this](const QString& Name) { return open_.section_visuals_html(Name); };
  // The same visuals drawn on a worker from copies of what they show; placement takes them only
  // while those copies still match the screen.
  const auto VisualsInput = [this](const QString& Name) -> std::optional<SectionVisualsInput> {
    const std::optional<Proposal>& Open = open_.record();
    const VisualReads& Charts = open_.visuals();
    if (!Open || !Charts.fixed_directory()) return std::nullopt;
    return SectionVisualsInput{Name,
                               open_.profile(),
                               open_.grant_call(),
                               proposal::lookup_theme(Open->ThemeName),
                               *Charts.fixed_directory(),
                               open_.budget()};
  };
  Queue->prepare_section_extras_ = [this, VisualsInput](const QString& Name) -> std::optional<SectionExtrasJob> {
    try {
      open_.visuals().directory();
    } catch (const std::exception&) {
      // no-log: placement draws the pictures itself and reports the folder it cannot make.
      return std::nullopt;
    }
    const std::optional<SectionVisualsInput> Input = VisualsInput(Name);
    if (!Input) return std::nullopt;
    return SectionExtrasJob{[Input = *Input] { return section_visuals::build_section_visuals_html(Input); },
                            [VisualsInput, Input = *Input] { return VisualsInput(Input.SectionName) == Input; }};
  };
  Queue->on_section_inserted = [this](const QString& Name) { on_queue_section_inserted(Name); };
  Queue->decide_page_break_before = [this](int Position) {
    return page_setup::new_section_starts_page(*widgets_.editor, open_, Position);
  };
  // The page rules' pass is the last change the document takes while the queue pauses before its
  // next draft: the print clone that the draft's page-break question reads is brought up to the
  // document then, on its own thread, so that the question only reads its layout.
  qz::connect(widgets_.editor, &ProposalEditor::PagesChanged, Queue, [this, Queue] {
    if (Queue->is_running()) page_setup::prepare_new_section_page_break(*widgets_.editor, open_);
  });
  Queue->get_open_proposal_id_ = [this]() -> std::optional<std::int64_t> {
    if (!open_.record()) return std::nullopt;
    return open_.record()->Id.value_or(0);
  };
  qz::connect(Queue, &GenerationQueueController::WarmingUp, this, &AiWriting::on_queue_warming_up);
  qz::connect(Queue, &GenerationQueueController::ProgressChanged, this, &AiWriting::on_queue_progress_changed);
  qz::connect(Queue, &GenerationQueueController::SectionCompleted, this, &AiWriting::on_queue_section_completed);
  qz::connect(Queue, &GenerationQueueController::SectionRegenerated, this, &AiWriting::on_queue_section_regenerated);
  qz::connect(Queue, &GenerationQueueController::SectionFailed, this, &AiWriting::on_queue_section_failed);
  qz::connect(Queue, &GenerationQueueController::SectionWrittenOffline, this,
              &AiWriting::on_queue_section_written_offline);
  qz::connect(Queue, &GenerationQueueController::QueueFinished, this, &AiWriting::on_queue_finished);
  // The queue says a change of whether it runs before its other signals: the parts that keep it
  // know it before any handler above asks them.
  qz::connect(Queue, &GenerationQueueController::RunningChanged, this, &AiWriting::say_queue_running);
  generation_queue_ = Queue;
  Queue->start(SectionNames);
  say_queue_running();
}

void AiWriting::on_queue_section_inserted(const QString& SectionName) {
  open_.set_origin_hint(SectionName, QString::fromLatin1(proposal_sections::ORIGIN_GENERATED));
  // The draft is placed by now: a fault in marking it is no failed draft, which would be written
  // again.
  guarded(QStringLiteral("imported section drafted"), [&] { note_drafted_import_section(SectionName); });
}

void AiWriting::note_drafted_import_section(const QString& SectionName) {
  const std::shared_ptr<const ImportPlan> Plan = open_.import_plan();
  if (!Plan) return;
  std::optional<SectionStatus> Drafted;
  for (const SectionStatus& Row : proposal_sections::flatten_sections(open_.sections()))
    if (Row.Name == SectionName) {
      Drafted = Row;
      break;
    }
  if (!Drafted || !Drafted->HeadingBlock) return;
  // The imported section is the one whose anchored heading the draft was written under; a heading
  // the draft brought along belongs to no imported section.
  const QTextDocument& Document = *widgets_.editor->document();
  const int HeadingNumber = Document.findBlock(Drafted->HeadingBlock->StartPosition).blockNumber();
  for (const auto& [SourceId, Range] : import_flow::section_ranges(Document)) {
    if (Range.Start != HeadingNumber) continue;
    const PlanItem* Item = Plan->item(SourceId);
    // A section with text is no longer empty, nor waiting for the model: the import's writer
    // leaves it alone, and it is there to be checked like any section written from the Profile.
    // An item already marked keeps what the import decided for it.
    if (Item == nullptr || Item->Marker != QLatin1String(import_plan::MARKER_EMPTY)) return;
    open_.mark_plan_items({SourceId}, QString::fromLatin1(import_plan::MARKER_REVIEW),
                          QString::fromUtf8(DRAFTED_IMPORT_SECTION_REASON));
    if (ai_manager_ != nullptr) refresh_ai_status_chip();
    return;
  }
}

void AiWriting::on_queue_warming_up() {
  if (open_.is_ending()) return;
  Q_EMIT QueueWarmingUp();
}

void AiWriting::on_queue_progress_changed(int CurrentIndex, int Total, const QString& SectionName) {
  if (open_.is_ending()) return;
  Q_EMIT QueueProgress(CurrentIndex, Total, SectionName);
}

void AiWriting::on_queue_section_completed(const QString& SectionName) {
  if (open_.is_ending()) return;
  open_.save_in_background();
  Q_EMIT QueueSectionWritten(SectionName, false);
}

void AiWriting::on_queue_section_regenerated(const QString& SectionName) {
  if (open_.is_ending()) return;
  open_.save_in_background();
  Q_EMIT QueueSectionWritten(SectionName, true);
}

void AiWriting::on_queue_section_failed(const QString& SectionName) {
  if (open_.is_ending()) return;
  Q_EMIT QueueSectionFailed(SectionName);
}

void AiWriting::on_queue_section_written_offline(const QString& SectionName) {
  if (open_.is_ending()) return;
  if (!offline_drafted_sections_.contains(SectionName)) offline_drafted_sections_ << SectionName;
  // Quietly, in the status band, and until something else is said there: the draft looks like
  // any other, so this line is the only sign that the model did not write it.
  const bool IsOne = offline_drafted_sections_.size() == 1;
  line_.show(QStringLiteral("Offline draft used for \u201C") +
                                     offline_drafted_sections_.join(QStringLiteral("\u201D, \u201C")) +
                                     (IsOne ? QStringLiteral("\u201D: the AI model's reply could not be used.")
                                            : QStringLiteral("\u201D: the AI model's replies could not be used.")),
                                 0);
}

void AiWriting::on_queue_finished() {
  if (open_.is_ending()) return;
  page_setup::settle_first_pages(open_);
  open_.save_in_background();
  Q_EMIT QueueFinished();
  Q_EMIT PagesMoved();
}

void AiWriting::on_pause_requested() {
  if (generation_queue_) generation_queue_->pause();
}

void AiWriting::on_resume_requested() {
  if (generation_queue_) generation_queue_->resume();
}

void AiWriting::on_cancel_requested() {
  if (generation_queue_) generation_queue_->cancel();
}

void AiWriting::cancel_generation_queue() {
  if (generation_queue_ && generation_queue_->is_running()) generation_queue_->cancel();
  generation_queue_.clear();
  say_queue_running();
}

GenerationQueueController* AiWriting::generation_queue() const { return generation_queue_.data(); }

}  // namespace qz
