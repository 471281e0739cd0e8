// Starting an import: the Import command, the frozen organisation context, the import buttons
// while a file is read, the reading worker and the warning a failed reading ends in; reading a
// kept copy again as another kind.
#include <QComboBox>
#include <QPushButton>
#include <QFileInfo>
#include <QThread>

#include <optional>

#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/background_task.h"
#include "core/qt_connect.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/proposal_maker/import/context.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/grant_call_choice.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/import/readers/file_types.h"
#include "services/import/readers/proposal_import.h"
#include "services/import/writing/pipeline.h"
#include "services/import/plan/template.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/prompter.h"

namespace qz {

namespace {

// What one reading ended with: the analysis, or the text for the user when there is none.
struct ImportRead {
  std::shared_ptr<ImportAnalysis> Analysis;
  QString Message;
};

QString could_not_import(const QString& What) {
  return QStringLiteral("That file could not be imported (") + What +
         QStringLiteral(").\n\nOpen it in Word and re-save it as .docx, or export it as a PDF, then try again.");
}

// Runs Step off the GUI thread, letting nothing escape but a stop (the screen closing or the quit:
// nobody waits for its outcome then): every failure ends in a text for the user, nothing when it
// went through. A refusal of a document too long for the editor names the file as the writer
// chose it (FileName).
template <typename Step>
std::optional<QString> failure_of(const QString& FileName, Step&& Run) {
  try {
    Run();
    return std::nullopt;
  } catch (const background::CancelledError&) {
    throw;
  } catch (const ImportTooLargeError& E) {
    return E.message_for(FileName);
  } catch (const ProposalImportError& E) {
    return E.message();
  } catch (const ImportGateError& E) {
    return E.message();
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("import reading"), E);
    return could_not_import(QString::fromUtf8(E.what()));
  } catch (...) {
    log_exception(QStringLiteral("import reading"), QStringLiteral("unknown error"));
    return could_not_import(QStringLiteral("unknown error"));
  }
}

// Reads and analyses one file off the GUI thread. It touches no widget, repository or model. A
// document too long for the editor is refused by its reader, which stops at the limit, before the
// window would have to take it in.
ImportRead read_import(const QString& FilePath, const QString& FileName) {
  std::shared_ptr<ImportAnalysis> Result;
  std::optional<QString> Message = failure_of(FileName, [&] {
    Result = std::make_shared<ImportAnalysis>(import_pipeline::analyse_import(FilePath));
  });
  return {std::move(Result), Message.value_or(QString())};
}

}  // namespace

struct ImportWorkflow::ImportReading {
  std::shared_ptr<ImportAnalysis> Analysis;
  std::shared_ptr<ReadyImport> Ready;
  QString Message;
};

void ImportWorkflow::prepare_new_import(ImportReading& Reading, std::shared_ptr<ImportContext> Frozen,
                                        const QString& FilePath) {
  // Every failure ends in a text for the user, as the reading's own do; a stop goes through.
  std::optional<QString> Failure = failure_of(QFileInfo(FilePath).fileName(), [&] {
    Reading.Ready = make_ready_import(std::move(Reading.Analysis), std::move(Frozen), FilePath, QString(), std::nullopt);
  });
  if (!Failure) return;
  Reading.Message = std::move(*Failure);
  Reading.Analysis.reset();
}

std::shared_ptr<ImportWorkflow::ImportContext> ImportWorkflow::ImportContext::frozen(
    const NGOProfile& Profile, std::optional<GrantCall> Call, std::optional<std::int64_t> GrantCallId) {
  auto Frozen = std::make_shared<ImportContext>();
  Frozen->Context = OrgContext{Profile, std::move(Call), std::nullopt};
  Frozen->Outline = build_org_outline(Frozen->Context);
  Frozen->GrantCallId = GrantCallId;
  return Frozen;
}

bool ImportWorkflow::is_import_worker_running() const {
  return !import_worker_.isNull() && import_worker_->isRunning();
}

bool ImportWorkflow::import_existing_proposal() {
  if (is_importing()) return false;
  open_.reload_profile();
  if (!require_ngo_profile(window_, open_)) return false;
  const QString Path =
      file_dialog_folder::get_open_file_name(window_, QStringLiteral("Import Existing Proposal"),
                                             import_file_types::IMPORT_FILE_DIALOG_FILTER.toString());
  if (Path.isEmpty()) return false;
  const std::optional<std::int64_t> CallId =
      widgets_.grant_call_combo != nullptr ? grant_call_id(*widgets_.grant_call_combo) : std::nullopt;
  std::optional<GrantCall> Call = CallId ? open_.grant_calls().get_by_id(*CallId) : std::nullopt;
  import_context_ = ImportContext::frozen(open_.profile(), std::move(Call), CallId);
  start_import_reading(Path, QFileInfo(Path).fileName(), QString(), std::nullopt);
  return true;
}

void ImportWorkflow::start_import_reading(const QString& Path, const QString& FileName, const QString& ForcedKind,
                                          std::optional<std::int64_t> RereadProposalId) {
  set_import_busy(true, FileName);
  // The open proposal keeps it too: the screen's end and the quit cancel and join it.
  const bool IsReread = RereadProposalId.has_value();
  QThread* Worker = background::run<ImportWorkflow::ImportReading>(
      this, QStringLiteral("import reading"),
      [Path, FileName, Frozen = import_context_, IsReread] {
        ImportRead Read = read_import(Path, FileName);
        ImportWorkflow::ImportReading Reading{std::move(Read.Analysis), nullptr, std::move(Read.Message)};
        // A new import is made into its proposal here, its plan's JSON and the source's outline in
        // it: plain data that would hold the window for a share of a second on a large source.
        if (Reading.Analysis && !IsReread && Frozen) prepare_new_import(Reading, Frozen, Path);
        return Reading;
      },
      [this, Path, ForcedKind, IsReread, RereadProposalId](ImportReading Read) {
        if (Read.Analysis || Read.Ready)
          on_import_ready(std::move(Read.Analysis), std::move(Read.Ready), Path, ForcedKind, IsReread,
                          RereadProposalId);
        else
          on_import_failed(Read.Message);
      });
  open_.keep_worker(Worker);
  import_worker_ = Worker;
}

void ImportWorkflow::set_import_busy(bool IsBusy, const QString& FileName) {
  for (const QPointer<QPushButton>& Button :
       {QPointer<QPushButton>(widgets_.import_button), QPointer<QPushButton>(widgets_.empty_state_import_button)}) {
    if (!Button.isNull()) Button->setEnabled(!IsBusy);
  }
  if (IsBusy) {
    line_.show(QStringLiteral("Importing ") + FileName + QStringLiteral("…"), 0);
    import_progress_overlay()->show_reading(FileName);
    return;
  }
  line_.show(QString());
  // A writing or checking phase that is under way keeps running.
  if (!import_progress_.isNull() && import_progress_->phase() == ImportProgressOverlay::PHASE_READING)
    import_progress_->finish();
}

void ImportWorkflow::on_import_failed(const QString& Message) {
  if (open_.is_ending()) return;
  import_worker_ = nullptr;
  set_import_busy(false);
  Prompter::Box Warning;
  Warning.Icon = QMessageBox::Warning;
  Warning.Title = QStringLiteral("Import Proposal");
  Warning.Text = Message;
  Warning.Buttons = {Prompter::BoxButton{QStringLiteral("OK"), QMessageBox::AcceptRole, QMessageBox::Ok}};
  // The message may quote the file's own words or its name: never read as markup.
  Warning.IsPlainText = true;
  prompter::current().ask(window_, Warning);
}

bool ImportWorkflow::reread_import_as(const QString& Kind) {
  if (!open_.record() || import_template::scenario_short_label(Kind).isEmpty()) return false;
  if (is_importing()) return false;
  const std::optional<QString> Copy = import_source_copy();
  if (!Copy) {
    line_.show(
        QStringLiteral(u"The original file is no longer kept — import it again with 📥 Import."), 8000);
    return false;
  }
  retire_import_generation();
  stop_import_progress();
  open_.reload_profile();
  // The grant call of a re-read is the one linked to the proposal, not the selector's.
  const std::optional<std::int64_t> CallId = open_.record()->GrantCallId && *open_.record()->GrantCallId != 0
                                                 ? open_.record()->GrantCallId
                                                 : std::nullopt;
  std::optional<GrantCall> Call = CallId ? open_.grant_calls().get_by_id(*CallId) : std::nullopt;
  import_context_ = ImportContext::frozen(open_.profile(), std::move(Call), CallId);
  const QString Shown =
      open_.record()->ImportedFrom.isEmpty() ? QFileInfo(*Copy).fileName() : open_.record()->ImportedFrom;
  // The id is bound now: a proposal opened while the copy is read is never rebuilt from it.
  start_import_reading(*Copy, Shown, Kind, open_.record()->Id.value_or(0));
  return true;
}

}  // namespace qz
