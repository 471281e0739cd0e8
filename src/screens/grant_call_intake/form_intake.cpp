// Bringing a funder's call into the form: import, paste, re-extract and the currency banner.
#include "screens/grant_call_intake/form.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/import/overlay.h"
#include "services/import/readers/file_types.h"
#include "services/import/readers/text_extractor.h"
#include "services/calls/extractor.h"
#include "utils/text.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/chip_field.h"
#include "widgets/currency_input.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz::grant_call_form {

// Brings a call's text into the form from a file, the paste box or the text taken last. All three
// go through start_intake(), which reads the text and extracts its fields on a worker thread, then
// returns to on_intake_read() or on_import_read_failed() to fill the form or report the failure.
// import_reader_ marks a reading in progress, and status_before_import_ holds the status line to
// restore if it fails. apply_extraction() does the same extraction at once on the calling thread.
// The currency banner compares the call's own currency with the app's.
QString autofill_indicator_style(const QWidget* Widget) {
  QString Selector = QString::fromLatin1(Widget->metaObject()->className());
  // A Qt type selector also matches subclasses, so a widget derived from QTextEdit gets the rule
  // "QTextEdit{...}". A widget with none of these bases keeps its own class name as the selector.
  for (const char* Base : {"QLineEdit", "QComboBox", "QDateEdit", "QTextEdit"}) {
    if (Widget->inherits(Base)) {
      Selector = QString::fromLatin1(Base);
      break;
    }
  }
  // The type selector keeps the border off child widgets of other classes, which a bare
  // declaration would also reach. The focus rule is repeated here so that the focused field still
  // looks different from a merely filled one.
  return Selector + QStringLiteral("{border:1px solid ") + ThemeManager::color(QStringLiteral("success")) +
         QStringLiteral(";}") + Selector + QStringLiteral(":focus{border:2px solid ") +
         ThemeManager::color(QStringLiteral("focus_ring")) + QStringLiteral(";}");
}

}  // namespace qz::grant_call_form

namespace qz::grant_call_form {
namespace {

// Built on first use and shared by the whole process. It is returned by reference, so the setter
// writes through it.
TextReader& reader_override() {
  static TextReader Reader;
  return Reader;
}

FieldExtractor& extractor_override() {
  static FieldExtractor Extractor;
  return Extractor;
}

// Always grouped the English way, such as 12,345, to match the English sentences it goes into,
// whatever the app's number format is.
QString english_count(qsizetype Count) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(Count)); }

}  // namespace

// Returns a copy, so replacing the reader later does not affect a reading already started. An
// empty function counts as no override, which is how nullptr restores the extractor.
TextReader text_reader() {
  if (reader_override()) return reader_override();
  return [](const QString& Path) { return document_text_extractor::extract_text(Path); };
}

void set_text_reader(TextReader Reader) { reader_override() = std::move(Reader); }

// Works as text_reader() does: the override if one is set, otherwise the real extractor, handed
// out as a copy.
FieldExtractor field_extractor() {
  if (extractor_override()) return extractor_override();
  return [](const QString& Text, const QString& NumberFormatKey) {
    return grant_call_extractor::extract_grant_call_fields(Text, NumberFormatKey);
  };
}

void set_field_extractor(FieldExtractor Extractor) { extractor_override() = std::move(Extractor); }

// Reading.Characters holds the length of the whole text even when Reading.Text is cut, so callers
// detect a cut by comparing it with the limit. A failed extraction is returned as a value and not
// thrown, which lets the caller keep the text.
CallReading take_call_text(const QString& Text, const FieldExtractor& Extract, const QString& NumberFormatKey) {
  CallReading Reading;
  // Counted in code points and not in QString's UTF-16 units: an emoji stored as two units counts
  // as one character.
  Reading.Characters = text::code_point_length(Text);
  Reading.Text = Reading.Characters > grant_call_extractor::MAX_CALL_TEXT_CHARS
                     ? text::cut(Text, grant_call_extractor::MAX_CALL_TEXT_CHARS)
                     : Text;
  try {
    Reading.Fields = Extract(Reading.Text, NumberFormatKey);
  } catch (const background::CancelledError&) {
    // Must be caught ahead of the general handler, or a cancelled job would be reported as a
    // failed extraction.
    throw;
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("Grant call extraction failed"), Error);
    Reading.ExtractionError = QString::fromUtf8(Error.what());
  }
  return Reading;
}

// Source opens the sentence, so it must be capitalised or quoted, as in "The pasted text holds
// 1,234 characters of text...".
QString text_limit_note(const QString& Source, qsizetype Characters) {
  const QString Limit = english_count(grant_call_extractor::MAX_CALL_TEXT_CHARS);
  return Source + QStringLiteral(" holds ") + english_count(Characters) +
         QStringLiteral(" characters of text, more than the ") + Limit +
         QStringLiteral(" a grant call's text may hold. Only its first ") + Limit +
         QStringLiteral(" characters were read; the rest was left out, and the file itself is unchanged.\n\nIf the "
                        "call's requirements come later, copy that part and use Paste text\u2026 instead.");
}

}  // namespace qz::grant_call_form

namespace qz {
using namespace grant_call_form;

// Replaces any style sheet set on the widget itself, so it suits only fields that carry none of
// their own.
void GrantCallForm::mark_autofilled(QWidget* Widget) {
  Widget->setStyleSheet(autofill_indicator_style(Widget));
  Widget->setToolTip(QString::fromUtf16(AUTOFILL_TOOLTIP));
}

void GrantCallForm::on_import_clicked() {
  if (is_reading_import()) return;
  // The file dialog runs its own event loop, in which the form can be closed and deleted. Self
  // tells whether the members may still be touched.
  QPointer<GrantCallForm> Self(this);
  const QString Path = file_dialog_folder::get_open_file_name(this, QStringLiteral("Import Grant Call Document"),
                                                              QStringLiteral("Documents (*.docx *.pdf *.doc)"));
  // Self is tested before is_destroyed_, because reading a member of a deleted form would be
  // undefined behaviour.
  if (Path.isEmpty() || !Self || is_destroyed_) return;
  const QString FileName = QFileInfo(Path).fileName();
  // Lower-cased first, so "CALL.DOC" is refused too. The dialog's filter lists .doc, so choosing
  // one leads to this explanation.
  if (QFileInfo(Path).suffix().toLower() == u"doc") {
    // The reader's own refusal names a command this screen does not have.
    prompter::current().warning(this, QStringLiteral("Unsupported File"),
                                QStringLiteral("Legacy .doc files are not supported. Please save the file as .docx or "
                                               ".pdf, or use Paste text\u2026 instead."));
    return;
  }
  // The proposal import's limit, told from the size on disk before a byte is read.
  if (const std::optional<QString> TooLarge = import_file_types::size_refusal(Path)) {
    prompter::current().warning(this, QStringLiteral("Import"), *TooLarge);
    return;
  }
  start_import_reading(Path, FileName);
}

void GrantCallForm::start_import_reading(const QString& Path, const QString& FileName) {
  // text_reader() is called here, on the calling thread, and its copy travels with the path, so
  // the worker never touches the shared override.
  start_intake(IntakeSource::File, FileName, [Path, Read = text_reader()] { return Read(Path); });
}

// Does not check for a reading already under way; callers must test is_reading_import() first.
// Label names the source in the reading layer and in the failure message, while Read runs on the
// worker and so must own what it uses.
void GrantCallForm::start_intake(IntakeSource Source, const QString& Label, std::function<QString()> Read) {
  const QString Status = Source == IntakeSource::File    ? QStringLiteral("Importing ") + Label + QStringLiteral("\u2026")
                         : Source == IntakeSource::Paste ? QStringLiteral("Reading the pasted text\u2026")
                                                         : QStringLiteral("Extracting the requirements again\u2026");
  // Comes before the worker starts, so the old status line is saved and the buttons are disabled
  // before any result can arrive.
  set_import_reading(true, Label, Status);
  // Off the interface thread: reading a long document and taking its fields never freeze the
  // window, and closing the form stops the work and drops it.
  import_reader_ = background::run<CallReading>(
      this, QStringLiteral("GrantCallForm::on_import_clicked"),
      [Read = std::move(Read), Extract = field_extractor(), Format = locale_.number_format_key()] {
        const QString Text = Read();
        // Checked between the two long steps, so a form closed during the reading does not also
        // wait for the extraction.
        background::throw_if_cancel_requested();
        return take_call_text(Text, Extract, Format);
      },
      [this, Source, Label](CallReading Reading) { on_intake_read(Source, Label, Reading); },
      [this, Label](std::exception_ptr Error) { on_import_read_failed(Label, Error); });
}

ImportProgressOverlay* GrantCallForm::import_progress() const { return import_progress_.data(); }

// Until its outcome is handled, which comes after the worker has ended.
bool GrantCallForm::is_reading_import() const { return !import_reader_.isNull(); }

// Switches the form into and out of its reading state. Leaving that state does not restore the
// status line: each outcome handler sets the text that fits its result.
void GrantCallForm::set_import_reading(bool IsReading, const QString& FileName, const QString& Status) {
  for (QPushButton* Button : {import_file_button, paste_button, reextract_button}) Button->setEnabled(!IsReading);
  if (IsReading) {
    // Saved before it is overwritten below; both failure paths put this text back, and a
    // re-extraction builds its own status from it.
    status_before_import_ = import_status_label->text();
    // What the proposal import shows while it reads: the status line and the reading layer.
    import_status_label->setText(Status);
    // Created on the first reading and reused afterwards. The QPointer turns null if the layer is
    // deleted along with the text box it covers, so a dead layer is never used.
    if (import_progress_.isNull()) import_progress_ = new ImportProgressOverlay(description_text_edit);
    import_progress_->show_reading(FileName);
    return;
  }
  // Only forgets the worker, it does not stop it. From here is_reading_import() is false and a new
  // reading may start.
  import_reader_.clear();
  if (!import_progress_.isNull()) import_progress_->finish();
}

// Runs when the worker delivered a text, even if no fields could be taken from it. The reading
// state ends first, so the buttons work again before a message box opens.
void GrantCallForm::on_intake_read(IntakeSource Source, const QString& FileName, const CallReading& Reading) {
  if (is_destroyed_) return;
  QPointer<GrantCallForm> Self(this);
  set_import_reading(false);
  // Kept before the error check, so after a failed extraction Re-extract can try the same text
  // again. It is the text already cut to the limit, not the full original.
  last_raw_text_ = Reading.Text;
  // A file sets the name and a paste clears it; a re-extraction leaves it, since its text still
  // comes from the same source.
  if (Source == IntakeSource::File) imported_file_name_ = FileName;
  if (Source == IntakeSource::Paste) imported_file_name_.reset();
  if (Reading.ExtractionError) {
    // The fields have not been touched at this point, so the old status line still describes what
    // the form holds.
    import_status_label->setText(status_before_import_);
    show_extraction_failure(*Reading.ExtractionError);
    return;
  }
  apply_fields(Reading.Fields);
  // Setting the fields fires their change signals, and code run by them may end the form, so it is
  // checked again before more members are used.
  if (!Self || is_destroyed_) return;
  const bool IsCut = Reading.Characters > grant_call_extractor::MAX_CALL_TEXT_CHARS;
  const QString First = QStringLiteral("the first ") + english_count(grant_call_extractor::MAX_CALL_TEXT_CHARS) +
                        QStringLiteral(" characters of ");
  if (Source == IntakeSource::File)
    import_status_label->setText(QStringLiteral("Imported ") + (IsCut ? First : QString()) + FileName +
                                 QStringLiteral(" \u2014 requirements extracted offline."));
  else if (Source == IntakeSource::Paste)
    import_status_label->setText((IsCut ? QStringLiteral("Pasted ") + First + QStringLiteral("the text")
                                        : QStringLiteral("Pasted text")) +
                                 QStringLiteral(" \u2014 requirements extracted offline."));
  else
    import_status_label->setText(status_before_import_ + QStringLiteral(" (re-extracted)"));
  // Shown last, when the fields and the status line are already final, because the box holds up
  // this method until it is closed.
  if (IsCut)
    prompter::current().warning(
        this, QStringLiteral("Long Call Text"),
        text_limit_note(Source == IntakeSource::File ? QStringLiteral("\u201C") + FileName + QStringLiteral("\u201D")
                                                     : QStringLiteral("The pasted text"),
                        Reading.Characters));
}

// Handles a worker that ended without a text. last_raw_text_ and imported_file_name_ stay as they
// were, so Re-extract still works on the earlier text.
void GrantCallForm::on_import_read_failed(const QString& FileName, const std::exception_ptr& Error) {
  if (is_destroyed_) return;
  set_import_reading(false);
  // A failed reading changes nothing: the status line says again what it said before.
  import_status_label->setText(status_before_import_);
  try {
    // Rethrown so that the handlers can sort the error by type. The refusal comes first because
    // its own message is fit for the user, while other errors get a general explanation with the
    // technical text under details.
    std::rethrow_exception(Error);
  } catch (const UnsupportedDocumentError& Refusal) {
    prompter::current().warning(this, QStringLiteral("Unsupported File"), QString::fromUtf8(Refusal.what()));
  } catch (const std::exception& Failure) {
    // Has to run inside the handler, where the exception is still the current one.
    log_current_exception(QStringLiteral("GrantCallForm::on_import_clicked"));
    QMessageBox Box(QMessageBox::Warning, QStringLiteral("Import"),
                    feedback::build_error_details(
                        QStringLiteral("Couldn't read \u201C") + FileName + QStringLiteral("\u201D."),
                        QStringLiteral("The file may be password-protected, or saved in a format this reader can't open."),
                        QStringLiteral("Try exporting it as a PDF or Word file and importing that, or paste the call text "
                                       "in directly.")),
                    QMessageBox::Ok, this);
    // The message contains a file name, and Qt would otherwise guess the format: a name with tags
    // in it could be drawn as rich text.
    Box.setTextFormat(Qt::PlainText);
    Box.setDetailedText(QString::fromUtf8(Failure.what()));
    prompter::style_message_box(Box);
    prompter::current().exec_dialog(Box);
  } catch (...) {
    log_current_exception(QStringLiteral("GrantCallForm::on_import_clicked"));
  }
}

void GrantCallForm::on_paste_clicked() {
  // As in on_import_clicked(), the dialog's event loop can outlive the form, so Self is checked
  // once it returns.
  QPointer<GrantCallForm> Self(this);
  QDialog Dialog(this);
  Dialog.setWindowTitle(QStringLiteral("Paste Grant Call Text"));
  Dialog.resize(600, 480);
  auto* Layout = new QVBoxLayout(&Dialog);
  auto* Box = new QTextEdit;
  Box->setObjectName(QStringLiteral("pasteTextBox"));
  Box->setAccessibleName(QStringLiteral("Grant call text"));
  // Tab moves on to the buttons instead of typing a tab character, so the dialog can be worked
  // from the keyboard.
  Box->setTabChangesFocus(true);
  Box->setPlaceholderText(QStringLiteral("Paste the grant call description here\u2026"));
  Box->setMinimumHeight(widgets_common::PARAGRAPH_MIN_HEIGHT);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  qz::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, [&Dialog] { Dialog.accept(); });
  qz::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, [&Dialog] { Dialog.reject(); });
  Layout->addWidget(Box);
  Layout->addWidget(Buttons);
  const int Result = prompter::current().exec_dialog(Dialog);
  if (Result != QDialog::Accepted || !Self || is_destroyed_) return;
  const QString Text = text::strip(Box->toPlainText());
  // The text is stripped first, so one of only spaces and line breaks counts as empty and is
  // ignored without a message. The reading check comes after the dialog because the state may have
  // changed while it was open.
  if (Text.isEmpty() || is_reading_import()) return;
  // Nothing needs reading here, so Read just returns the copy; the worker is used for the
  // extraction.
  start_intake(IntakeSource::Paste, QStringLiteral("the pasted text"), [Text] { return Text; });
}

void GrantCallForm::on_reextract_clicked() {
  // Covers both no text taken yet and an empty one, so the dereference further down always has a
  // value.
  if (!last_raw_text_ || last_raw_text_->isEmpty()) {
    prompter::current().information(this, QStringLiteral("Nothing to Re-extract"),
                                    QStringLiteral("Import a document or paste text first."));
    return;
  }
  if (is_reading_import()) return;
  // Captured as a copy, because the worker must not read the member while the form's own thread
  // may replace it.
  start_intake(IntakeSource::Reextract, QStringLiteral("the call text"), [Text = *last_raw_text_] { return Text; });
}

// Cuts and extracts exactly as the worker does, but blocks until done. It changes only what
// apply_fields() changes: last_raw_text_, the file name and the status line stay as they are, and
// no note is shown for a cut text.
void GrantCallForm::apply_extraction(const QString& RawText) {
  if (is_destroyed_) return;
  const CallReading Reading = take_call_text(RawText, field_extractor(), locale_.number_format_key());
  if (Reading.ExtractionError)
    show_extraction_failure(*Reading.ExtractionError);
  else
    apply_fields(Reading.Fields);
}

void GrantCallForm::show_extraction_failure(const QString& Why) {
  prompter::current().critical(this, QStringLiteral("Extraction Failed"),
                               QStringLiteral("Could not extract fields from this document:\n") + Why +
                                   QStringLiteral("\n\nYou can still fill in the form manually."));
}

// An empty value means the text gave nothing for that field, so the form keeps what it already
// had. A value that was found replaces the field's content, including anything typed by hand.
void GrantCallForm::apply_fields(const GrantCallFields& Fields) {
  if (!Fields.Title.isEmpty()) {
    title_input->setText(Fields.Title);
    // setText() leaves the cursor at the end, which would show only the tail of a title longer
    // than the field.
    title_input->setCursorPosition(0);
    mark_autofilled(title_input);
  }
  if (!Fields.DonorName.isEmpty()) {
    donor_combo->setCurrentText(Fields.DonorName);
    mark_autofilled(donor_combo);
  }
  if (!Fields.FocusAreas.isEmpty()) focus_areas_chip_field->set_values(Fields.FocusAreas);
  if (!Fields.MaxFunding.isEmpty()) {
    // The parsed number is preferred; without one the wording found in the text is put in as it
    // stands, so the information is not lost.
    if (Fields.MaxFundingAmount)
      max_funding_input->set_amount(Fields.MaxFundingAmount);
    else
      max_funding_input->set_text_value(Fields.MaxFunding);
    // A sum found without a currency leaves the earlier authored code in place, and the banner
    // with it.
    if (!Fields.MaxFundingCurrency.isEmpty()) {
      authored_currency_code_ = Fields.MaxFundingCurrency;
      refresh_currency_banner();
    }
    mark_autofilled(max_funding_input);
  }
  if (Fields.Deadline) {
    set_deadline(Fields.Deadline);
    mark_autofilled(deadline_date_edit);
  }
  if (!Fields.RequiredDocuments.isEmpty()) required_documents_chip_field->set_values(Fields.RequiredDocuments);
  if (!Fields.Description.isEmpty()) {
    description_text_edit->setPlainText(Fields.Description);
    mark_autofilled(description_text_edit);
  }
  if (!Fields.KeyPoints.isEmpty()) {
    key_points_text_edit->setPlainText(Fields.KeyPoints);
    mark_autofilled(key_points_text_edit);
  }
  // Cleared before the next call, so that the refresh no longer sees a selection made by hand.
  // Both come after the text boxes are filled, so they work with the new text.
  is_sdg_selection_manual_ = false;
  refresh_sdg_suggestion();
  // Last, so that the comparison with the saved state sees every field in its final value.
  recompute_dirty();
}

// Only the label and the banner follow the app's currency; the amount and authored_currency_code_
// are left alone, as nothing is converted.
void GrantCallForm::on_currency_changed() {
  if (is_destroyed_) return;
  apply_currency_label();
  refresh_currency_banner();
}

void GrantCallForm::refresh_currency_banner() {
  const QString Configured = locale_.currency_code();
  // With a call in USD and the app set to EUR the banner shows; with both in EUR, or with no code
  // known for the call, it is hidden.
  if (!authored_currency_code_.isEmpty() && authored_currency_code_ != Configured) {
    currency_banner->set_message(QStringLiteral("This call's funding ceiling was entered in ") + authored_currency_code_ +
                                 QStringLiteral("; the app is set to ") + Configured +
                                 QStringLiteral(". Amounts are shown, not converted."));
    currency_banner->show();
  } else {
    currency_banner->hide();
  }
}

}  // namespace qz
