// Building the proposal a finished reading gives: kind, title, cover and date order decided
// without asking, the untouched import first in History, the built document installed, the
// plan stored, the writer told, and the sections' writing started.
#include <QDate>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QFileInfo>
#include <QUrl>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/flag_guard.h"
#include "core/locale_service.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/opening_tidy.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/import/context.h"
#include "screens/proposal_maker/import/imported_file.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/pipeline.h"
#include "services/import/plan/template.h"
#include "services/document/anchor_keys.h"
#include "services/document/body_typography.h"
#include "services/document/print_layout.h"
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

void ImportWorkflow::on_import_ready(std::shared_ptr<ImportAnalysis> Analysis, const QString& SourcePath,
                                     const QString& ForcedKind, bool IsReread,
                                     std::optional<std::int64_t> RereadProposalId) {
  if (open_.is_ending()) return;
  import_worker_ = nullptr;
  set_import_busy(false);
  if (!import_context_) return;
  const std::shared_ptr<ImportContext> Frozen = std::move(import_context_);
  import_context_.reset();
  if (!Analysis) return;
  // A re-read rebuilds the proposal it was asked for; another one opened meanwhile keeps its text.
  if (IsReread && RereadProposalId && (!open_.record() || open_.record()->Id.value_or(0) != *RereadProposalId)) {
    log_exception(QStringLiteral("import re-read"),
                  QStringLiteral("the proposal read again is no longer open; the result was dropped"));
    return;
  }

  const ImportedProposal& Imported = Analysis->Imported;
  const std::optional<GrantCall>& Call = Frozen->Context.GrantCall;
  QString Kind = Analysis->Classification.Kind;
  if (scenario_short_label(Kind).isEmpty()) Kind = QString::fromLatin1(import_template::KIND_PROPOSAL);
  if (!scenario_short_label(ForcedKind).isEmpty()) Kind = ForcedKind;
  const QString ShortLabel = scenario_short_label(Kind);
  IsReread = IsReread && open_.record().has_value();
  const QString FileName = IsReread && !open_.record()->ImportedFrom.isEmpty() ? open_.record()->ImportedFrom
                                                                                  : QFileInfo(SourcePath).fileName();
  const NGOProfile Profile = Frozen->Context.NgoProfile.value_or(NGOProfile{});
  const QString Title = imported_file::imported_title(Kind, IsReread, IsReread ? open_.record()->Title : QString(), Imported.Title,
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

  PreparedImport Prepared;
  try {
    Prepared = import_pipeline::prepare_import(*Analysis, Kind, Frozen->Outline, Profile, Call, std::nullopt, Title,
                                               QDate::currentDate(), IsDayFirst, logo_uri(Profile), Cover);
  } catch (const ImportGateError& E) {
    on_import_failed(E.message());
    return;
  }
  Q_EMIT ImportStarted();

  ImportPlan& Plan = Prepared.Plan;
  const json_text::Json OutlineJson = Analysis->Outline.to_json();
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
  import_flow::store_plan_extras(Plan, OutlineJson, RequirementsJson, Prepared.Build.Slots);
  json_text::Json Foreign = json_text::Json::array();
  for (const QString& Name : Analysis->Outline.ForeignNames) Foreign.push_back(Name.toStdString());
  Plan.set_extra(QStringLiteral("foreign_names"), std::move(Foreign));
  const QString UntouchedHtml = imported_file::resolve_imported_fonts(Imported);
  const QString BuiltHtml = imported_file::resolve_fonts_in(Prepared.Build.Html, Imported);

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
    Record.GrantCallId = Frozen->GrantCallId;
    Record.Title = Title;
    Record.DonorName = DonorName;
    Record.ContentHtml = UntouchedHtml;
    Record.ThemeName = QString::fromLatin1(proposal::DEFAULT_THEME_NAME);
    Record.ImportedFrom = FileName;
    Record.PreserveSourceFormatting = Imported.PreserveSourceFormatting;
    Record.ImportKind = Kind;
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
  BuiltImport Built{std::move(Analysis), std::make_shared<PreparedImport>(std::move(Prepared)), FileName, ShortLabel,
                    Call.has_value(), open_.record()->Id, widgets_.editor->is_write_locked(), !IsReread};
  try {
    start_document_reading(std::move(Built), BuiltHtml);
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
  // and copying the read document into the editor then takes time in step with its text. Until
  // it is in, the editor takes no typing, which the built document would replace.
  const anchor_keys::ReadingSettings Settings = anchor_keys::reading_settings(*widgets_.editor->document());
  const bool IsCleaned = open_.record()->PreserveSourceFormatting;
  QThread* const Receiver = thread();
  set_import_busy(true, Built.FileName);
  widgets_.editor->hold_write_lock();
  const auto Kept = std::make_shared<BuiltImport>(std::move(Built));
  // The body text is brought to one size on the read document too: on the editor's, whose pages
  // are laid out, that change alone would lay out the whole body once more.
  const auto BodySize = std::make_shared<double>(0.0);
  QThread* Worker = background::run<std::shared_ptr<QTextDocument>>(
      this, QStringLiteral("import document"),
      [BuiltHtml, Settings, Receiver, IsCleaned, BodySize] {
        const auto Clean = [IsCleaned, BodySize](QTextDocument& Read) {
          if (IsCleaned) print_layout::clear_heading_size_adjustments(Read);
          *BodySize = unify_body_size_of(Read);
          // The headings' sizes and the blocks' spacing the editor shows, for the same reason.
          print_layout::size_headings_as_printed(Read);
          if (!IsCleaned) print_layout::space_blocks_as_printed(Read);
        };
        return std::shared_ptr<QTextDocument>(anchor_keys::read_keyed(BuiltHtml, Settings, Receiver, Clean));
      },
      [this, Kept, BodySize](std::shared_ptr<QTextDocument> Document) {
        Kept->BodySizePt = *BodySize;
        on_document_read(*Kept, Document.get());
      },
      [this, Kept](std::exception_ptr Error) {
        log_exception(QStringLiteral("import document"), Error);
        on_document_read(*Kept, nullptr);
      });
  open_.keep_worker(Worker);
  import_worker_ = Worker;
}

void ImportWorkflow::on_document_read(BuiltImport& Kept, const QTextDocument* Document) {
  // The import's result, a legacy file's converted copy among it, ends with this turn, not when
  // the worker that read the document is deleted later.
  BuiltImport Built = std::move(Kept);
  if (open_.is_ending()) return;
  import_worker_ = nullptr;
  set_import_busy(false);
  widgets_.editor->release_write_lock(Built.WasReadOnly);
  if (Document == nullptr) {
    stop_before_install();
    return;
  }
  // Another proposal opened meanwhile keeps its text; the import stays as it was stored.
  if (!open_.record() || open_.record()->Id != Built.ProposalId) {
    log_exception(QStringLiteral("import build"),
                  QStringLiteral("the imported proposal is no longer open; its rebuilt document was dropped"));
    return;
  }
  try {
    build_imported_document(Built, *Document);
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("import build"), E);
    stop_before_install();
  } catch (...) {
    log_exception(QStringLiteral("import build"), QStringLiteral("unknown error"));
    stop_before_install();
  }
}

void ImportWorkflow::build_imported_document(BuiltImport& Built, const QTextDocument& Document) {
  ImportAnalysis& Analysis = *Built.Analysis;
  PreparedImport& Prepared = *Built.Prepared;
  const QString& FileName = Built.FileName;
  const QString& ShortLabel = Built.ShortLabel;
  const bool HasGrantCall = Built.HasGrantCall;
  double BodySize = 0.0;
  {
    OpenProposal::Loading Loading(open_);
    // As the editor takes HTML in: emptied, the content put in with no undo step, not modified,
    // the caret at the start; the sheets keep the page set up when the proposal opened. Every
    // heading of the built document carries an anchor, keyed apart, so the format changes that
    // follow and every copy take time in step with its headings.
    ProposalEditor& Editor = *widgets_.editor;
    Editor.take_in_read_document(Document);
    // From here the editor holds the proposal's text, whatever fails next.
    open_.take_text_from_document();
    BodySize = Built.BodySizePt;
    opening_tidy::tidy_first_pages(*widgets_.editor, open_);
    open_.adopt_document_sections();
    // The pages of the document as it now stands, at once: the status band, the Contents numbers
    // and the markers read them straight after the import, not after the pause that follows an
    // edit.
    Editor.recompute_page_breaks();
    // The import is not undone step by step: History holds the untouched import.
    widgets_.editor->document()->clearUndoRedoStacks();
  }
  // The plan, body size included, is stored once, as the section writing leaves it; the save of
  // the built content follows it on the save's worker.
  {
    OpenProposal::PlanBatch Batch(open_);
    if (Built.IsPlanOpen)
      close_import_report();
    else
      set_import_plan(std::move(Prepared.Plan));
    open_.set_plan_extra(QStringLiteral("body_size_pt"), BodySize);
    refresh_import_contents();
    ensure_review_markers();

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
    import_meaning_.reset();
    pending_import_visuals_.clear();
    import_source_hashes_ = std::make_shared<const QSet<quint64>>(Analysis.Outline.SourceShingleHashes);
    const json_text::Json* Requirements = open_.import_plan()->extra(QStringLiteral("requirements"));
    const json_text::Json* Outline = open_.import_plan()->extra(QStringLiteral("outline"));
    start_import_generation(Prepared.Build.Slots, Requirements, Outline, Analysis.Outline.ForeignNames,
                            import_source_hashes_);
  }
  open_.save_in_background();
}

}  // namespace qz
