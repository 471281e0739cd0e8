// Version snapshots, the version history and the export of the proposal maker screen.
#include <QFileInfo>
#include <QThread>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/store_failure.h"
#include "errors.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/background_save.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/opening_tidy.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "services/visuals/document_visuals.h"
#include "services/export/exporter.h"
#include "services/document/proposal_sections.h"
#include "services/visuals/store.h"
#include "core/reveal.h"
#include "utils/text.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/editor/sheet_controls.h"

namespace qz {

using namespace proposal_maker_screen;

// ---- Version snapshots ----------------------------------------------------------------------

void ZozozuviVazazScreen::on_save_version_clicked() {
  if (!require_open_proposal(this, open_)) return;
  const std::optional<QString> Entered = prompter::current().get_text(
      this, QStringLiteral("Save Version"), QStringLiteral("Short label (e.g. \"Draft for board review\"):"));
  if (!Entered) return;
  QString Label = text::strip(*Entered);
  if (Label.isEmpty()) Label = QStringLiteral("Manual save");
  if (!open_.save_version(Label, QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL), true, true)) return;
  feedback::show_toast(this, QStringLiteral("Version pinned — it won't be auto-pruned."), QStringLiteral("success"));
}

void ZozozuviVazazScreen::on_history_clicked() {
  if (!require_open_proposal(this, open_)) return;
  // The list shows what is stored: what is not stored yet is stored first. A save that fails
  // (another program holds the database) says so on the banner; the list still opens with what
  // it can read, and a restore stores the text before it acts.
  if (open_.has_unsaved_changes()) open_.save();
  // The history renames, pins and deletes versions through the open proposal's version edits; a
  // restore changes the open record, so the open proposal makes it.
  // The restore writes on the open proposal's worker, and the dialog waits for its end (it closes
  // only then). Meanwhile the editor takes no change: one made then would be lost under the
  // restored text, or kept in neither the text nor its "Before restore" version.
  ProposalEditor::WriteHold Restoring;
  VersionHistoryDialog Dialog(open_.version_edits(), *open_.record(), QString::fromUtf8(CREATED_BY), this,
                              [this, &Restoring](std::int64_t VersionId) {
                                if (!open_.restore_version(VersionId)) return false;
                                Restoring = editor->hold_write_lock();
                                return true;
                              });
  qz::connect(&open_, &OpenProposal::RestoreEnded, &Dialog,
              [&Dialog, &Restoring](const std::optional<Proposal>& Restored, const QString& Failure) {
                Restoring.end();
                Dialog.restore_ended(Restored, Failure);
              });
  // The restored text went in as the restore ended (on_proposal_restored), just before the history
  // is told.
  qz::connect(&Dialog, &VersionHistoryDialog::ProposalRestored, this, [this, &Dialog] {
    // A large text is still being read: the box that says it is restored waits until it shows.
    if (!is_reading_text()) return;
    Dialog.hold_restored_notice();
    restored_notice_.emplace(&Dialog);
  });
  prompter::current().exec_dialog(Dialog);
}

void ZozozuviVazazScreen::on_proposal_restored(const Proposal& RestoredProposal) {
  import_workflow_->note_text_before_restore();
  {
    // Whatever still reads or writes for the text the restore replaces (its reading, a draft, a
    // rewrite, the import's writing) stops as at an opening, so that none of it lands in the
    // restored text; the box that waited for a reading goes, and so do the badges of what this
    // session generated or added: who wrote the restored text is not known. Within the load, a
    // batch ended here stores nothing of the replaced text over the restored row.
    const OpenProposal::Loading Loading(open_);
    let_go_of_shown_text();
  }
  const bool IsReadApart = is_read_apart(RestoredProposal.ContentHtml);
  {
    const OpenProposal::Loading Loading(open_);
    open_.take_restored(RestoredProposal);
    if (IsReadApart) {
      // A large text is read on a worker, as an opening reads it; the record holds it meanwhile.
      hold_text_in_record();
    } else {
      editor->setHtml(open_.record()->ContentHtml);
      opening_tidy::tidy_first_pages(*editor, open_, sheet_->contents_dedupe());
      editor->document()->clearUndoRedoStacks();
    }
    // The page metrics change formats, which the editor reports as a text change of the load.
    sheet_->apply_document_margins_from_proposal();
  }
  // The band says the restore's own save, and that the text is being opened until it is in.
  refresh_autosave_label();
  if (IsReadApart) {
    start_text_reading(false);
    refresh_status_bar();
    return;
  }
  side_panels_->refresh_sections_panel();
  refresh_status_bar();
  // The plan kept the markers of the text replaced; they follow the restored text.
  import_workflow_->follow_restored_text();
}

void ZozozuviVazazScreen::show_waiting_restored_notice() {
  if (!restored_notice_) return;
  const QPointer<QWidget> Over = *std::exchange(restored_notice_, std::nullopt);
  // From a turn of its own: the box runs an event loop, which the layout's last step that called
  // here is not to wait in.
  QTimer::singleShot(0, this, [this, Over] {
    guarded(QStringLiteral("showing that the version is restored"), [&] {
      if (is_alive()) VersionHistoryDialog::show_restored_notice(Over.isNull() ? this : Over.data());
    });
  });
}

// ---- Export ---------------------------------------------------------------------------------

void ZozozuviVazazScreen::on_export_menu() {
  // One export of the screen at a time: its shortcut waits for the file being written, as its
  // disabled button does.
  if (is_exporting_) return;
  if (!require_open_proposal(this, open_)) return;
  if (!require_ngo_profile(this, open_)) return;
  QMenu Menu(this);
  for (const QString& FormatKey : ExportFactory::available_formats()) {
    const std::unique_ptr<BaseExporter> Format = ExportFactory::create(FormatKey);
    if (exporters::DONOR_TEMPLATE_FORMATS().contains(FormatKey) && !Format->is_available_for(*open_.record()))
      continue;
    QAction* Entry = Menu.addAction(Format->Label() + QStringLiteral(" — ") + Format->Purpose());
    Entry->setData(FormatKey);
  }
  QPushButton* Button = export_button;
  QAction* Chosen = prompter::current().exec_menu(&Menu, Button->mapToGlobal(Button->rect().bottomLeft()));
  // The entry's action runs after the menu has closed, as its triggered signal would.
  if (Chosen != nullptr) on_export_format_selected(Chosen->data().toString());
}

void ZozozuviVazazScreen::on_export_format_selected(const QString& FormatKey) {
  if (!open_.record() || is_exporting_) return;
  Prompter& Ask = prompter::current();
  // The Contents numbers changed are stored whether or not the export goes on; when it does, its
  // own save follows this one.
  if (import_workflow_->refresh_import_contents() + templates_->refresh_template_contents() != 0)
    open_.save_in_background();

  const int WordCount = editor->word_count();
  if (WordCount < proposal::MINIMUM_EXPORT_WORD_COUNT) {
    Ask.warning(this, QStringLiteral("Proposal Too Short"),
                QStringLiteral("Proposal too short: ") + QString::number(WordCount) + QStringLiteral("/") +
                    QString::number(proposal::MINIMUM_EXPORT_WORD_COUNT) + QStringLiteral(" words"));
    return;
  }
  // Shared with the worker that writes the file; exporters hold no state.
  const std::shared_ptr<const BaseExporter> Format = ExportFactory::create(FormatKey);
  const QString Path = file_dialog_folder::get_save_file_name(
      this, QStringLiteral("Export as ") + Format->Label(),
      export_file_name(open_.record()->Title, Format->FileExtension()), Format->FileFilter());
  if (Path.isEmpty()) return;

  if (open_.grant_call()) {
    const auto Compliance =
        proposal_sections::compute_requirement_compliance(editor->toPlainText(),
                                                          open_.grant_call()->Checklist);
    int Pending = 0;
    for (const auto& Entry : Compliance) {
      const auto Met = Entry.find("IsMet");
      if (Met == Entry.end() || !Met->is_boolean() || !Met->get<bool>()) ++Pending;
    }
    if (Pending != 0 &&
        Ask.warning(this, QStringLiteral("Pending Donor Requirements"),
                    QString::number(Pending) + QStringLiteral(" donor requirement(s) are not yet met. Export anyway?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }

  if (open_.import_plan()) {
    int Review = 0;
    int Empty = 0;
    bool HasPending = false;
    for (const PlanItem& Item : open_.import_plan()->Items) {
      if (Item.IsChecked) continue;
      if (Item.Marker == QLatin1String(import_plan::MARKER_REVIEW)) {
        ++Review;
        HasPending = true;
      } else if (Item.Marker == QLatin1String(import_plan::MARKER_EMPTY)) {
        ++Empty;
        HasPending = true;
      }
    }
    const int Frames = int(editor->toHtml().count(QStringLiteral("qz-frame:")));
    if (HasPending || Frames != 0) {
      QStringList Parts;
      if (HasPending) Parts << QString::number(Review) + QStringLiteral(" section(s) to cross-check");
      if (Empty != 0) Parts << QString::number(Empty) + QStringLiteral(" empty section(s)");
      if (Frames != 0) Parts << QString::number(Frames) + QStringLiteral(" empty image frame(s)");
      const int Clicked = Ask.choose(
          this, QMessageBox::Warning, QStringLiteral("Imported proposal not fully checked"),
          Parts.join(QStringLiteral(" · ")) + QStringLiteral(". Export anyway? Markers and frames never print."),
          {{QStringLiteral("Review"), QMessageBox::RejectRole}, {QStringLiteral("Export anyway"), QMessageBox::AcceptRole}});
      if (Clicked == 0) {
        import_workflow_->open_import_report();
        return;
      }
    }
  }

  const int Samples =
      document_visuals::count_sample_visuals(*editor->document(), &open_.visuals());
  if (Samples != 0 &&
      Ask.warning(this, QStringLiteral("Sample Figures in Charts"),
                  QString::number(Samples) +
                      QStringLiteral(" chart(s) still show the template's SAMPLE figures (marked “Sample data”). "
                                     "Double-click a chart to enter your own. Export anyway?"),
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;

  const int Placeholders = editor->placeholder_count();
  if (Placeholders != 0 &&
      Ask.warning(this, QStringLiteral("Unfilled Placeholders"),
                  QString::number(Placeholders) +
                      QStringLiteral(" placeholder(s) like [Your Name] are still unfilled (shown in red in the "
                                     "editor). Export anyway?"),
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;

  // The record is stored and kept as the version, then the file is written, in that order and on
  // one worker, from a copy of the document taken now: the version and the file hold the same
  // text, and the window answers while the row is written and a long proposal is typeset. What
  // the export says is said once the file is written, in the order it always was. The screen's
  // end and the quit let the worker finish the file it writes (each exporter replaces a file
  // only once it is complete) and join it; nothing is said then. That join has no bound: the
  // exporters do not hear a stop, so the screen's end and the quit wait as long as the typesetting
  // and the write take, and a write that never returns holds them for good.
  const QString VersionLabel = QStringLiteral("As exported to ") + Format->Label();
  std::optional<BackgroundSave::Lent> Version =
      open_.version_on_worker(VersionLabel, QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_EXPORT));
  if (!Version) return;
  const QString Label = Format->Label();
  const QString DbPath = open_.proposals().DbPath;
  set_exporting(true);
  // The band says what is being written until it is, as it says what is being imported.
  const QString Writing = QStringLiteral("Writing ") + QFileInfo(Path).fileName() + QStringLiteral("…");
  action_line_->show(Writing, 0);
  const auto EndWriting = [this, Writing] {
    set_exporting(false);
    if (action_line_->is_showing(Writing)) action_line_->clear();
  };
  QThread* Worker = background::run<std::exception_ptr>(
      this, QStringLiteral("writing the export"),
      [Format, Record = *open_.record(), Path, Version = std::move(*Version)]() mutable {
        const BackgroundSaveResult Stored = Version.write();
        // The file is written even when the store cannot take the version (a full or read-only
        // data disk says nothing about the export's disk): it holds the text as it is in the
        // editor, which the save made before it failed.
        if (Stored.ContentHtml.isNull() && Stored.Error) std::rethrow_exception(Stored.Error);
        Record.ContentHtml = Stored.ContentHtml;
        Format->export_(Record, Path);
        return Stored.Error ? Stored.Error : Stored.VersionError;
      },
      [this, Path, VersionLabel, DbPath, EndWriting](std::exception_ptr VersionFailure) {
        EndWriting();
        if (!is_alive()) return;
        feedback::show_toast(this, QStringLiteral("Exported \"") + QFileInfo(Path).fileName() + QStringLiteral("\""),
                             QStringLiteral("success"), reveal::REVEAL_ACTION_LABEL(),
                             [Path] { reveal::reveal_in_file_manager(Path); });
        if (!VersionFailure) return;
        QString Said;
        try {
          std::rethrow_exception(VersionFailure);
        } catch (const std::exception& E) {
          log_exception(QStringLiteral("proposal export version"), E);
          Said = store_failure::message(QStringLiteral("The proposal was exported, but its version \"") + VersionLabel +
                                            QStringLiteral("\" could not be recorded in"),
                                        E, QStringLiteral("The exported file holds your text as it is in the editor."),
                                        DbPath);
        }
        if (!Said.isEmpty()) prompter::current().warning(this, QStringLiteral("Version Not Recorded"), Said);
      },
      [this, Label, Path, EndWriting](std::exception_ptr Failure) {
        EndWriting();
        QString Detail;
        try {
          std::rethrow_exception(Failure);
        } catch (const std::exception& E) {
          log_current_exception(QStringLiteral("ZozozuviVazazScreen::on_export_format_selected"));
          Detail = QString::fromUtf8(E.what());
        } catch (...) {
          log_current_exception(QStringLiteral("ZozozuviVazazScreen::on_export_format_selected"));
        }
        if (!is_alive()) return;
        prompter::current().critical(
            this, QStringLiteral("Export"),
            feedback::build_error_details(
                QStringLiteral("Couldn't export this proposal as ") + Label + QStringLiteral("."),
                QStringLiteral("\u201C") + QFileInfo(Path).fileName() + QStringLiteral("\u201D could not be written in ") +
                    shown_path(QFileInfo(Path).absolutePath()) + QStringLiteral("."),
                QStringLiteral("Check that the folder still exists and you can write to it, then try again.")),
            Detail);
      });
  open_.keep_worker(Worker);
}

void ZozozuviVazazScreen::set_exporting(bool IsExporting) {
  if (is_exporting_ == IsExporting) return;
  is_exporting_ = IsExporting;
  if (export_button != nullptr) export_button->setEnabled(!IsExporting);
  if (IsExporting)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

// ---- The screen's face ---------------------------------------------------------------------

}  // namespace qz
