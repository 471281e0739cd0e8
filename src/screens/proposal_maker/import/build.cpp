// Building the proposal a finished reading gives: kind, title, cover and date order decided
// without asking, the untouched import first in History, the built document installed, the
// plan stored, the writer told, and the sections' writing started.
#include <QDate>
#include <QTextDocument>
#include <QTimer>
#include <QPointer>
#include <QFileInfo>
#include <QUrl>

#include <utility>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/flag_guard.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/locale_service.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/read_hand_over.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/import/context.h"
#include "screens/proposal_maker/import/imported_file.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/pipeline.h"
#include "services/import/plan/template.h"
#include "services/document/body_typography.h"
#include "widgets/feedback.h"

namespace qz {

namespace {

using import_template::scenario_short_label;

const QString IMPORT_STOPPED = QStringLiteral(u"The import stopped; the untouched import is in 🕒 History.");
const QString NO_GRANT_CALL_WARNING = QStringLiteral(
    u"No grant call selected — donor name, amount asked and donor alignment are left as ⚠ blanks.");

// The profile's logo as a file URI when the file is there; empty otherwise.
QString logo_uri(const NGOProfile& Profile) {
  if (Profile.LogoPath.isEmpty()) return {};
  const QFileInfo Logo(Profile.LogoPath);
  if (!Logo.exists()) return {};
  return QUrl::fromLocalFile(Logo.canonicalFilePath()).toString(QUrl::FullyEncoded);
}

// The body text of a built document brought to one size, as unify_import_body_size does on the
// editor's: the size of the text from the first section of the body on (the body's start without
// sections). 0 when that failed; any thread.
double unify_body_size_of(QTextDocument& Document) {
  try {
    const auto Ranges = import_flow::section_ranges(Document);
    const int BodyStart = Document.findBlock(body_typography::body_start_position(Document)).blockNumber();
    std::optional<int> Start;
    for (const auto& [SourceId, Range] : Ranges)
      if (Range.Start >= BodyStart && (!Start || Range.Start < *Start)) Start = Range.Start;
    return body_typography::unify_body_font_size(Document, std::nullopt, Start.value_or(BodyStart));
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("unify body size"), Error);
  } catch (...) {
    log_exception(QStringLiteral("unify body size"), QStringLiteral("unknown error"));
  }
  return 0.0;
}

}  // namespace

// The steps that store the plan after the hand-over: the import, the open proposal's adoptions
// when its document went in, and the batch that holds the plan's row for the save that ends them.
struct ImportWorkflow::StoringPlan {
  StoringPlan(OpenProposal& Open, std::shared_ptr<BuiltImport> Import, std::uint64_t AdoptedThen)
      : Built(std::move(Import)), Adopted(AdoptedThen) {
    Batch.emplace(Open);
  }
  std::shared_ptr<BuiltImport> Built;
  std::uint64_t Adopted = 0;
  std::optional<OpenProposal::PlanBatch> Batch;
};

bool ImportWorkflow::is_reread_dropped(bool IsReread, std::optional<std::int64_t> RereadProposalId) const {
  // A re-read rebuilds the proposal it was asked for; another one opened meanwhile keeps its text.
  if (!IsReread || !RereadProposalId || (open_.record() && open_.record()->Id.value_or(0) == *RereadProposalId))
    return false;
  log_exception(QStringLiteral("import re-read"),
                QStringLiteral("the proposal read again is no longer open; the result was dropped"));
  return true;
}

std::shared_ptr<ImportWorkflow::ReadyImport> ImportWorkflow::make_ready_import(
    std::shared_ptr<ImportAnalysis> Analysis, std::shared_ptr<ImportContext> Frozen, const QString& SourcePath,
    const QString& ForcedKind, const std::optional<RereadOf>& Reread) {
  const ImportedProposal& Imported = Analysis->Imported;
  const std::optional<GrantCall>& Call = Frozen->Context.GrantCall;
  QString Kind = Analysis->Classification.Kind;
  if (scenario_short_label(Kind).isEmpty()) Kind = QString::fromLatin1(import_template::KIND_PROPOSAL);
  if (!scenario_short_label(ForcedKind).isEmpty()) Kind = ForcedKind;
  const QString ShortLabel = scenario_short_label(Kind);
  const bool IsReread = Reread.has_value();
  const QString FileName =
      IsReread && !Reread->ImportedFrom.isEmpty() ? Reread->ImportedFrom : QFileInfo(SourcePath).fileName();
  const NGOProfile Profile = Frozen->Context.NgoProfile.value_or(NGOProfile{});
  const QString Title = imported_file::imported_title(Kind, IsReread, IsReread ? Reread->Title : QString(), Imported.Title,
                                                      SourcePath, Call, Profile.NGOName);
  const QString DonorName = Call ? Call->DonorName : QString();
  QString Cover;
  if (Kind == QLatin1String(import_template::KIND_OUTLINE)) {
    Cover = insert_page::build_ngo_cover_page_html(Profile, Title, DonorName);
    const QString Break = QString::fromLatin1(insert_page::PAGE_BREAK_HTML);
    if (Cover.startsWith(Break)) Cover = Cover.mid(Break.size());
  }
  const bool IsDayFirst =
      imported_file::is_day_first_format(LocaleService::instance().format_configured_date(QDate(2026, 3, 4)));

  PreparedImport Prepared = import_pipeline::prepare_import(*Analysis, Kind, Frozen->Outline, Profile, Call, std::nullopt,
                                                            Title, QDate::currentDate(), IsDayFirst, logo_uri(Profile), Cover);

  ImportPlan& Plan = Prepared.Plan;
  json_text::Json OutlineJson = Analysis->Outline.to_json();
  json_text::Json RequirementsJson = json_text::Json::object();
  for (const auto& [SourceId, Requirement] : Prepared.Requirements)
    RequirementsJson[SourceId.toStdString()] = Requirement.to_json();
  if (!Imported.ReadablePath.isEmpty()) {
    try {
      Plan.set_extra(QStringLiteral("source_copy"),
                                  donor_template_exporter::save_source_copy(Imported.ReadablePath).toStdString());
    } catch (const OsError& E) {
      log_exception(QStringLiteral("import source copy"), E);
      if (Kind == QLatin1String(import_template::KIND_TEMPLATE))
        Plan.Notes << QStringLiteral(u"The donor's original file could not be kept — export as DOCX or PDF.");
    }
  }
  QString KindNote = QStringLiteral("Read as ") + ShortLabel;
  if (!scenario_short_label(ForcedKind).isEmpty())
    KindNote += QStringLiteral(" (chosen from the right-click menu).");
  else
    KindNote += (Analysis->Classification.Description.isEmpty()
                     ? QString()
                     : QStringLiteral(" (") + Analysis->Classification.Description + QStringLiteral(")")) +
                QStringLiteral(".");
  Plan.Notes.insert(0, KindNote);
  import_flow::store_plan_extras(Plan, std::move(OutlineJson), std::move(RequirementsJson), Prepared.Build.Slots);
  json_text::Json Foreign = json_text::Json::array();
  for (const QString& Name : Analysis->Outline.ForeignNames) Foreign.push_back(Name.toStdString());
  Plan.set_extra(QStringLiteral("foreign_names"), std::move(Foreign));

  auto Ready = std::make_shared<ReadyImport>();
  // A new proposal is stored with its plan as it now stands: its JSON, which takes a share of a
  // second for a large source, is written here too. A re-read's plan changes before it is stored.
  if (!IsReread) Ready->PlanJson = Plan.to_json();
  Ready->Analysis = std::move(Analysis);
  Ready->Prepared = std::make_shared<PreparedImport>(std::move(Prepared));
  Ready->Frozen = std::move(Frozen);
  Ready->Kind = Kind;
  Ready->ShortLabel = ShortLabel;
  Ready->FileName = FileName;
  Ready->Title = Title;
  Ready->DonorName = DonorName;
  Ready->IsReread = IsReread;
  return Ready;
}

void ImportWorkflow::on_import_ready(std::shared_ptr<ImportAnalysis> Analysis, std::shared_ptr<ReadyImport> Ready,
                                     const QString& SourcePath, const QString& ForcedKind, bool IsReread,
                                     std::optional<std::int64_t> RereadProposalId) {
  if (open_.is_ending()) return;
  import_worker_ = nullptr;
  if (!import_context_ || (!Analysis && !Ready)) {
    set_import_busy(false);
    import_context_.reset();
    return;
  }
  std::shared_ptr<ImportContext> Frozen = std::move(import_context_);
  import_context_.reset();
  if (is_reread_dropped(IsReread, RereadProposalId)) {
    set_import_busy(false);
    return;
  }
  if (!Ready) {
    // A re-read is made here, not on its worker: the built document carries the open proposal's
    // title, which the writer may have changed while the kept copy was read.
    std::optional<RereadOf> Reread;
    if (IsReread && open_.record()) Reread = RereadOf{open_.record()->Title, open_.record()->ImportedFrom};
    try {
      Ready = make_ready_import(std::move(Analysis), std::move(Frozen), SourcePath, ForcedKind, Reread);
    } catch (const ImportGateError& E) {
      on_import_failed(E.message());
      return;
    }
  }
  // The fonts an imported file embeds are registered by the interface thread.
  const ImportedProposal& Imported = Ready->Analysis->Imported;
  Ready->UntouchedHtml = imported_file::resolve_imported_fonts(Imported);
  Ready->BuiltHtml = imported_file::resolve_fonts_in(Ready->Prepared->Build.Html, Imported);
  Ready->RereadProposalId = RereadProposalId;

  // The proposal is opened on the next turn: on a large import, storing the proposal takes a
  // noticeable share of a second. No other import starts meanwhile.
  is_opening_import_ = true;
  QTimer::singleShot(0, this, [this, Ready] {
    guarded(QStringLiteral("import open"), [&] {
      is_opening_import_ = false;
      open_imported_proposal(*Ready);
    });
  });
}

void ImportWorkflow::open_imported_proposal(ReadyImport& Ready) {
  if (open_.is_ending()) return;
  set_import_busy(false);
  // Checked again: another proposal may have opened in the turn between.
  if (is_reread_dropped(Ready.IsReread, Ready.RereadProposalId)) return;
  Q_EMIT ImportStarted();
  const std::shared_ptr<ImportAnalysis> Analysis = Ready.Analysis;
  const std::optional<GrantCall>& Call = Ready.Frozen->Context.GrantCall;
  const ImportedProposal& Imported = Analysis->Imported;
  const QString& Kind = Ready.Kind;
  const QString& ShortLabel = Ready.ShortLabel;
  const QString& FileName = Ready.FileName;
  const bool IsReread = Ready.IsReread;
  ImportPlan& Plan = Ready.Prepared->Plan;

  if (IsReread) {
    // Without the version first, the proposal is not read again: the banner says why.
    if (!open_.save_version(QStringLiteral("Before reading as ") + ShortLabel,
                            QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_POLISH))) {
      on_import_failed(IMPORT_STOPPED);
      return;
    }
    // The new plan reaches the record when the document it goes with is installed.
    open_.set_import_kind(Kind);
  } else {
    Proposal Record;
    Record.GrantCallId = Ready.Frozen->GrantCallId;
    Record.Title = Ready.Title;
    Record.DonorName = Ready.DonorName;
    Record.ContentHtml = Ready.UntouchedHtml;
    Record.ThemeName = QString::fromLatin1(proposal::DEFAULT_THEME_NAME);
    Record.ImportedFrom = FileName;
    Record.PreserveSourceFormatting = Imported.PreserveSourceFormatting;
    Record.ImportKind = Kind;
    // The plan's JSON, made with the plan on the reading's worker.
    Record.ImportPlanJson = Ready.PlanJson;
    // The source's header, footer, page numbers and margins where it gave them.
    apply_source_page_setup(Record, Imported);
    // An open refused (the open proposal's pending save failed) adopts nothing, and one that failed
    // on the way (it was reported) leaves the record unstored: either way the import stops.
    const std::uint64_t Adopted = open_.adopted_count();
    // The built document is read next and replaces the untouched import at once: the editor
    // shows none of it meanwhile, under the reading layer, and lays out only the built one.
    Q_EMIT OpenWanted(Record, Call, true, std::make_shared<ImportPlan>(std::move(Plan)), true);
    if (open_.adopted_count() == Adopted) return;
    if (!open_.id()) {
      // Its text shows, and waits in the editor for the save that stores it.
      Q_EMIT StoredTextWanted();
      return;
    }
    // The untouched import's text is taken now and written on the save's worker while the built
    // document is read; the hand-over's own save waits for it.
    open_.create_version_in_background(QStringLiteral("Imported original · ") + FileName,
                                       QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_POLISH));
  }

  // What follows works on the stored proposal: a failure is told, and what was stored stays.
  BuiltImport Built{Analysis, Ready.Prepared, FileName, ShortLabel, Call.has_value(), open_.record()->Id, !IsReread};
  try {
    start_document_reading(std::move(Built), Ready.BuiltHtml);
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("import build"), E);
    stop_before_install();
  }
}

void ImportWorkflow::stop_before_install() {
  // The editor shows the text that was stored, the untouched import, as when it is opened again:
  // what shows is what the next save stores.
  if (open_.is_text_in_record()) Q_EMIT StoredTextWanted();
  on_import_failed(IMPORT_STOPPED);
}

void ImportWorkflow::start_document_reading(BuiltImport Built, const QString& BuiltHtml) {
  // The document is read from its HTML on a worker: reading it takes the square of its anchors,
  // and copying the read document into the editor then takes time in step with its text. It is
  // laid out there with the page rules, pictures and all: the editor takes its pages over and
  // lays its own lines out in turns, so the interface thread never lays it out whole. Until it is
  // in, and until the hand-over ends, the editor takes no typing, which it would replace.
  const auto Kept = std::make_shared<BuiltImport>(std::move(Built));
  import_worker_ = document_reading_.start([this, Kept, BuiltHtml] {
    // The body text is brought to one size on the read document too: on the editor's, whose
    // pages are laid out, that change alone would lay out the whole body once more.
    const auto BodySizePt = std::make_shared<double>(0.0);
    ReadHandOver::HtmlReading Reading;
    Reading.Html = BuiltHtml;
    Reading.IsCleaned = open_.record() && open_.record()->PreserveSourceFormatting;
    Reading.Prepare = [BodySizePt](QTextDocument& Document) { *BodySizePt = unify_body_size_of(Document); };
    // Sections the tidy merged leave the blocks it moved with formats of their own: the size goes
    // back on them once the pages are laid out, which moves no line, so that the end of the import
    // finds the body at one size and leaves the editor's text as it is.
    Reading.AfterLayout = [](QTextDocument& Document) { unify_body_size_of(Document); };
    // A document that could not be read leaves the untouched import as it was stored.
    Reading.IsReadHereOnFailure = false;
    ReadHandOver::Steps Steps = ReadHandOver::reading_of(*widgets_.editor, open_, std::move(Reading));
    Steps.Context = QStringLiteral("import document");
    Steps.IsNewText = true;
    Steps.TakenIn = [this, Kept, BodySizePt] {
      Kept->BodySizePt = *BodySizePt;
      hand_over_.Built = Kept;
      hand_over_.Adopted = open_.adopted_count();
    };
    Steps.LaidOut = [this] { continue_hand_over(document_reading_.generation(), HandOverStep::Pages); };
    Steps.Failed = [this] { stop_before_install(); };
    // The import's result, a legacy file's converted copy among it, ends with the hand-over.
    Steps.Ended = [this] {
      import_worker_ = nullptr;
      hand_over_ = {};
      set_import_busy(false);
    };
    return Steps;
  });
  if (!document_reading_.is_active()) {
    stop_before_install();
    return;
  }
  set_import_busy(true, Kept->FileName);
}

void ImportWorkflow::drop_document_reading() {
  // The plan stored after the hand-over: the save made before the text is replaced held it.
  storing_.reset();
  if (!document_reading_.is_active()) return;
  if (!document_reading_.is_in_editor())
    log_exception(QStringLiteral("import build"),
                  QStringLiteral("the imported proposal is no longer open; its rebuilt document was dropped"));
  // Its worker ends at its next step, joined with the screen's other workers; another import may
  // start meanwhile.
  document_reading_.end();
}

void ImportWorkflow::schedule_hand_over(HandOverStep Step) {
  // The input that came during the step before is read first: queued with no wait, the next step
  // would run straight after it, and the two freeze the window as one.
  QTimer::singleShot(proposal_maker_screen::INPUT_FIRST_MS, this, [this, Generation = document_reading_.generation(), Step] {
    guarded(QStringLiteral("import hand-over"), [&] { continue_hand_over(Generation, Step); });
  });
}

void ImportWorkflow::continue_hand_over(std::uint64_t Generation, HandOverStep Step) {
  if (!document_reading_.is_current(Generation)) return;
  // The proposal was closed, or another one opened, since the document went in: what it holds
  // is its own, and it was saved as such.
  if (open_.is_ending() || !open_.record() || !hand_over_.Built || open_.adopted_count() != hand_over_.Adopted ||
      open_.record()->Id != hand_over_.Built->ProposalId) {
    document_reading_.end();
    return;
  }
  try {
    if (Step == HandOverStep::Pages) {
      lay_out_built_pages();
      schedule_hand_over(HandOverStep::Plan);
      return;
    }
    const std::shared_ptr<BuiltImport> Built = hand_over_.Built;
    const std::uint64_t Adopted = hand_over_.Adopted;
    // The sections' writing changes the document: the editor takes its changes from here.
    document_reading_.end();
    storing_ = std::make_shared<StoringPlan>(open_, Built, Adopted);
    store_built_plan(*Built);
    schedule_storing(StoringStep::Save);
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("import build"), E);
    storing_.reset();
    document_reading_.end();
    stop_before_install();
  }
}

void ImportWorkflow::lay_out_built_pages() {
  OpenProposal::Loading Loading(open_);
  ProposalEditor& Editor = *widgets_.editor;
  open_.adopt_document_sections();
  // The pages of the document as it now stands: the status band, the Contents numbers and the
  // markers read them straight after the import, not after the pause that follows an edit.
  // Taken over from the worker's pass, only what the tidy changed is looked at again.
  Editor.recompute_page_breaks();
  Editor.document()->clearUndoRedoStacks();
}

void ImportWorkflow::store_built_plan(BuiltImport& Built) {
  ImportAnalysis& Analysis = *Built.Analysis;
  PreparedImport& Prepared = *Built.Prepared;
  const QString& FileName = Built.FileName;
  const QString& ShortLabel = Built.ShortLabel;
  const bool HasGrantCall = Built.HasGrantCall;
  // Every change of the plan is made in this one turn, the sections' writing started with them:
  // the steps that follow only store it, so a proposal opened or closed in between saves the plan
  // whole, its sections written or waiting.
  if (Built.IsPlanOpen)
    close_import_report();
  else
    set_import_plan(std::move(Prepared.Plan));
  open_.set_plan_extra(QStringLiteral("body_size_pt"), Built.BodySizePt);
  refresh_import_contents();

  const QString Toast = import_pipeline::plan_summary_toast(*open_.import_plan(), FileName, ShortLabel);
  QStringList Warnings = Analysis.Warnings + Analysis.Imported.Warnings;
  if (!HasGrantCall) Warnings << NO_GRANT_CALL_WARNING;
  if (!Warnings.isEmpty()) show_import_warnings(Warnings.join(u' '));
  feedback::show_toast(
      window_, Toast, QStringLiteral("success"), QStringLiteral("View report"),
      [Self = QPointer<ImportWorkflow>(this)] {
        if (Self) Self->open_import_report();
      },
      9000);

  forget_import_retries();
  checked_ids_.reset();
  import_meaning_.reset();
  pending_import_visuals_.clear();
  import_source_hashes_ = std::make_shared<const QSet<quint64>>(Analysis.Outline.SourceShingleHashes);
  const json_text::Json* Requirements = open_.import_plan()->extra(QStringLiteral("requirements"));
  const json_text::Json* Outline = open_.import_plan()->extra(QStringLiteral("outline"));
  start_import_generation(Prepared.Build.Slots, Requirements, Outline, Analysis.Outline.ForeignNames,
                          import_source_hashes_);
}

void ImportWorkflow::schedule_storing(StoringStep Step) {
  // As the hand-over's steps: the input that came meanwhile is read first.
  QTimer::singleShot(proposal_maker_screen::INPUT_FIRST_MS, this,
                     [this, Storing = std::weak_ptr<StoringPlan>(storing_), Step] {
                       guarded(QStringLiteral("import plan store"), [&] { continue_storing(Storing.lock(), Step); });
                     });
}

void ImportWorkflow::continue_storing(const std::shared_ptr<StoringPlan>& Storing, StoringStep Step) {
  if (!Storing || Storing != storing_) return;
  // Another proposal opened, or this one closed, since the plan was changed: that open or close
  // saved it with the plan (a save stores the plan as it then is), and nothing is left to do.
  if (open_.is_ending() || !open_.record() || open_.adopted_count() != Storing->Adopted ||
      open_.record()->Id != Storing->Built->ProposalId) {
    storing_.reset();
    return;
  }
  try {
    switch (Step) {
      case StoringStep::Save:
        // The plan, body size included, is stored once, as the section writing leaves it: by the
        // save of the built content, whose worker writes the row with it, started before the
        // batch ends.
        open_.queue_background_save();
        // That save holds every change of the hand-over: the one after a pause would store it again.
        open_.cancel_pending_save();
        Storing->Batch.reset();
        schedule_storing(StoringStep::Sections);
        return;
      case StoringStep::Sections:
        // The Sections list follows the save, as after every save asked for at once.
        open_.say_sections_if_changed();
        schedule_storing(StoringStep::Markers);
        return;
      case StoringStep::Markers:
        storing_.reset();
        // Last: the markers are painted after their pause from here, on a turn of their own.
        ensure_review_markers();
        return;
    }
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("import plan store"), E);
    storing_.reset();
  }
}

}  // namespace qz
