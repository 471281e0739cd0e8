// The end of an import's writing: the written document is checked within a time limit, failing
// sections are written again in automatic rounds, and what still fails is marked for review with
// its reason; then the proposal is scored, saved and the writer told the outcome.
#include <algorithm>
#include <utility>

#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "core/crash_logger.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/rules/grantsmanship.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/plan/fact_check.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/generation.h"
#include "services/import/checks/output_check.h"
#include "services/import/plan/section_map.h"
#include "utils/numbers.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {

namespace {

namespace oc = import_output_check;

const QString CHECK_CONTEXT = QStringLiteral("import output check");
const QString CHECK_FAILED_NOTE =
    QStringLiteral(u"The automatic check could not run — the sections are kept as written.");
const QString CHECK_OVERDUE_NOTE =
    QStringLiteral(u"The automatic check took too long and was stopped — the sections are kept as written.");
const QString REWRITE_VERSION_LABEL = QStringLiteral("Before automatic rewrite");

QString deadline_note() {
  return QStringLiteral("The automatic check stopped after ") + QString::number(int(oc::CHECK_TIME_LIMIT_S)) +
         QStringLiteral(u" seconds — sections it did not reach are kept as written.");
}

// Whether some section is marked for a cross-check or was left empty.
bool has_sections_to_check(const ImportPlan& Plan) {
  return std::any_of(Plan.Items.begin(), Plan.Items.end(), [](const PlanItem& Item) {
    return Item.Marker == QLatin1String(import_plan::MARKER_REVIEW) ||
           Item.Marker == QLatin1String(import_plan::MARKER_EMPTY);
  });
}

// The text of every block after the heading up to the section's last block, placeholders dropped.
QString scored_section_text(const QTextDocument& Document, const import_flow::SectionRange& Range) {
  QStringList Parts;
  QTextBlock Block = Document.findBlockByNumber(Range.Start);
  for (Block = Block.next(); Block.isValid() && Block.blockNumber() <= Range.End; Block = Block.next())
    Parts << Block.text().remove(QChar(import_document_builder::ZERO_WIDTH));
  return text::strip(Parts.join(QLatin1Char(' ')));
}

}  // namespace

void ImportWorkflow::finish_import_generation() {
  check_finished_pass();
  // The pass has ended: the sections may be moved again, unless a rewrite round started or until
  // the tidy that follows the check has run.
  say_writing();
}

void ImportWorkflow::check_finished_pass() {
  if (open_.is_ending()) return;
  if (!open_.import_plan()) return;
  const std::shared_ptr<const ImportPlan> Plan = open_.import_plan();
  import_progress_overlay()->show_checking();
  import_check_watchdog_->start(int(oc::CHECK_TIME_LIMIT_S * 1000));
  bool IsRoundStarted = false;
  const auto NoteCheckFailed = [this] {
    open_.add_plan_note(CHECK_FAILED_NOTE);
  };
  try {
    IsRoundStarted = recheck_import_output();
  } catch (const std::exception& Error) {
    log_exception(CHECK_CONTEXT, Error);
    NoteCheckFailed();
  } catch (...) {
    log_exception(CHECK_CONTEXT, QStringLiteral("unknown error"));
    NoteCheckFailed();
  }
  import_check_watchdog_->stop();
  if (IsRoundStarted) return;
  // The body size, the Contents numbers, the score and the save follow on a turn of their own:
  // what the writer typed or clicked meanwhile is taken in between.
  finishing_ = Finishing{Plan, open_.adopted_count()};
  import_tidy_timer_->start(proposal_maker_screen::INPUT_FIRST_MS);
}

void ImportWorkflow::tidy_finished_import() {
  const std::optional<Finishing> Finished = std::exchange(finishing_, std::nullopt);
  say_writing();
  if (open_.is_ending() || !Finished) return;
  // Another proposal opened since the check: its text and plan are not this import's to tidy. A
  // pass started meanwhile (a section written again) tidies at its own end.
  if (!open_.import_plan() || open_.adopted_count() != Finished->Adopted || is_import_writing()) return;
  const std::shared_ptr<const ImportPlan>& Plan = Finished->Plan;
  stop_import_progress();
  const json_text::Json* BodySize = Plan->extra(QStringLiteral("body_size_pt"));
  unify_import_body_size(BodySize != nullptr && BodySize->is_number() ? std::optional<double>(BodySize->get<double>())
                                                                      : std::nullopt);
  refresh_import_contents();
  if (const std::shared_ptr<const ImportPlan> Current = open_.import_plan())
    open_.set_plan_score_line(score_line_of(*Current));
  // Written on the save's worker: the text of a proposal near the size limit takes a while to
  // write out, and the database may be busy.
  open_.save_in_background();
  line_.show(QString());
  if (!review_markers_.isNull()) review_markers_->schedule_repaint();
  if (!has_sections_to_check(*Plan)) return;
  feedback::show_toast(
      window_,
      QStringLiteral(u"Import written — ") + Plan->summary_text() +
          QStringLiteral(u". Check the ⚠ sections before you send it."),
      QStringLiteral("info"), QStringLiteral("View report"),
      [Self = QPointer<ImportWorkflow>(this)] {
        if (Self) Self->open_import_report();
      },
      9000);
}

QString ImportWorkflow::score_line_of(const ImportPlan& Plan) const {
  const QTextDocument& Document = *widgets_.editor->document();
  const auto Ranges = import_flow::section_ranges(Document);
  const OrgOutline Outline = build_org_outline(OrgContext{open_.profile(), open_.grant_call(), std::nullopt});
  grantsmanship::FactMap Facts;
  for (const auto& [Field, Fact] : Outline.AllFacts) Facts.insert(Field, Fact);
  const QStringList Terms = grantsmanship::grant_call_terms(open_.grant_call() ? &*open_.grant_call() : nullptr);
  QList<grantsmanship::SectionScore> Scores;
  for (const PlanItem& Item : Plan.Items) {
    const import_flow::SectionRange* Range = import_flow::find_entry(Ranges, Item.SourceId);
    if (Range == nullptr) continue;
    const QString Text = scored_section_text(Document, *Range);
    if (Text.isEmpty()) continue;
    const QString Key = Item.OrgKey.value_or(QString());
    const QList<grantsmanship::LintIssue> Issues =
        grantsmanship::grantsmanship_lint(Text, Key, &open_.profile().AIPreferences, Terms, Facts);
    Scores << grantsmanship::score_section(Item.SourceId, Item.Heading, Key, Text, Facts, Issues, Terms);
  }
  const auto [Average, Raise] = grantsmanship::score_proposal(Scores);
  if (Average == 0.0) return QString();
  QString Line = QStringLiteral("Proposal strength ") + numbers::format_fixed(Average, 1) + QStringLiteral(" / 5");
  if (!Raise.isEmpty()) Line += QStringLiteral(u" — raise it by: ") + Raise.join(QStringLiteral("; "));
  return Line;
}

oc::DocumentCheck ImportWorkflow::check_import_output() {
  if (!open_.import_plan()) return {};
  const ImportPlan& Plan = *open_.import_plan();
  // The deadline covers the reading of the written paragraphs too.
  const double Deadline = oc::monotonic_s() + import_check_limit_s_;
  const import_flow::SlotLists Slots = import_flow::slots_from_plan(Plan);
  const QTextDocument& Document = *widgets_.editor->document();
  const OrgOutline Outline = build_org_outline(OrgContext{open_.profile(), open_.grant_call(), std::nullopt});
  QStringList FactTexts;
  for (const auto& [Field, Fact] : Outline.AllFacts) FactTexts << Fact;
  const AllowedFacts Allowed = import_fact_check::build_allowed_facts(FactTexts);
  std::vector<std::pair<QString, oc::RequirementJson>> Requirements;
  if (const json_text::Json* Stored = Plan.extra(QStringLiteral("requirements")); Stored && Stored->is_object())
    for (const auto& [Id, Requirement] : Stored->items()) Requirements.emplace_back(QString::fromStdString(Id), Requirement);
  oc::DocumentInputs Inputs;
  Inputs.ForeignNames = Plan.extra_texts(QStringLiteral("foreign_names"));
  if (import_source_hashes_) Inputs.SourceHashes = *import_source_hashes_;
  Inputs.Allowed = &Allowed;
  Inputs.Deadline = Deadline;
  Inputs.OrgName = open_.profile().NGOName;
  Inputs.Meaning = import_meaning_;
  oc::DocumentCheck Result = oc::check_written_document(
      import_flow::written_slot_texts(Document, Slots, Deadline),
      oc::expectations_from_plan(Plan, Requirements, oc::slotted_ids(Slots)), import_flow::section_heading_order(Document),
      Inputs);
  if (Result.IsTimedOut || oc::monotonic_s() > Deadline) {
    Result.IsTimedOut = true;
    open_.add_plan_note(deadline_note());
  }
  return Result;
}

bool ImportWorkflow::recheck_import_output() {
  if (!open_.import_plan()) return false;
  oc::DocumentCheck Check = check_import_output();
  // A run that wrote some sections only is judged on those: the others are read, so that a
  // section of the run that repeats one of them fails, but what they hold themselves is the
  // writer's, and neither noted nor written again.
  if (checked_ids_)
    std::erase_if(Check.Problems, [this](const std::pair<QString, QStringList>& Entry) {
      return Entry.first != oc::DOCUMENT_KEY && !checked_ids_->contains(Entry.first);
    });
  if (Check.IsPassed()) return false;
  const QSet<QString> Slotted = oc::slotted_ids(import_flow::slots_from_plan(*open_.import_plan()));
  QStringList Failing;
  {
    std::lock_guard<std::mutex> Lock(import_retries_->Lock);
    for (const QString& Id : Check.failing_sections())
      if (Slotted.contains(Id) && oc::retries_left(import_retries_->Used, Id) > 0) Failing << Id;
  }
  // Emptying the sections replaces whatever the writer typed into them meanwhile: it is kept as a
  // version first, and without one the sections stay as written, marked for review below.
  if (!Failing.isEmpty() && import_recheck_round_ < oc::MAX_RECHECK_ROUNDS && can_rewrite_automatically() &&
      (!open_.record() ||
       open_.save_version(REWRITE_VERSION_LABEL, QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_REGENERATE)))) {
    ++import_recheck_round_;
    {
      std::lock_guard<std::mutex> Lock(import_retries_->Lock);
      for (const QString& Id : Failing) ++import_retries_->Used[Id];
    }
    for (const QString& Id : Failing) reset_import_section(Id);
    line_.show(QStringLiteral(u"Checking the result — ") + QString::number(Failing.size()) +
                                       QStringLiteral(u" section(s) did not pass; writing them again…"),
                                   0);
    oc::SectionLines Feedback;
    for (const QString& Id : Failing)
      if (const QStringList* Problems = oc::find_lines(Check.Problems, Id))
        oc::put_lines(Feedback, Id, oc::feedback_lines(*Problems));
    rewrite_import_sections(QSet<QString>(Failing.begin(), Failing.end()), Feedback);
    return true;
  }
  QStringList PlanLines;
  std::vector<std::pair<QString, QString>> ItemLines;
  for (const auto& [Id, Problems] : Check.Problems) {
    const QString Line = QStringLiteral("Automatic check: ") + Problems.join(QStringLiteral("; "));
    if (Id == oc::DOCUMENT_KEY)
      PlanLines << Line;
    else
      ItemLines.emplace_back(Id, Line);
  }
  open_.note_check_problems(PlanLines, ItemLines);
  return false;
}

void ImportWorkflow::on_import_check_overdue() {
  if (open_.is_ending()) return;
  if (import_progress_.isNull() || import_progress_->phase() != QLatin1String(ImportProgressOverlay::PHASE_CHECKING))
    return;
  import_progress_->finish();
  line_.show(QString());
  open_.add_plan_note(CHECK_OVERDUE_NOTE);
}

}  // namespace qz
