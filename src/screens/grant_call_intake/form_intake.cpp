// Bringing a funder's call into the form: import, paste, re-extract and the currency banner.
#include "screens/grant_call_intake/form.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/import/overlay.h"
#include "services/import/file_types.h"
#include "services/document/text_extractor.h"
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
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz::grant_call_form {

QString autofill_indicator_style(const QWidget* Widget) {
  QString Selector = QString::fromLatin1(Widget->metaObject()->className());
  for (const char* Base : {"QLineEdit", "QComboBox", "QDateEdit", "QTextEdit"}) {
    if (Widget->inherits(Base)) {
      Selector = QString::fromLatin1(Base);
      break;
    }
  }
  return Selector + QStringLiteral("{border:1px solid ") + ThemeManager::color(QStringLiteral("success")) +
         QStringLiteral(";}") + Selector + QStringLiteral(":focus{border:2px solid ") +
         ThemeManager::color(QStringLiteral("focus_ring")) + QStringLiteral(";}");
}

}  // namespace qz::grant_call_form

namespace qz::grant_call_form {
namespace {

TextReader& reader_override() {
  static TextReader Reader;
  return Reader;
}

}  // namespace

TextReader text_reader() {
  if (reader_override()) return reader_override();
  return [](const QString& Path) { return document_text_extractor::extract_text(Path); };
}

void set_text_reader(TextReader Reader) { reader_override() = std::move(Reader); }

}  // namespace qz::grant_call_form

namespace qz {
using namespace grant_call_form;

void GrantCallForm::mark_autofilled(QWidget* Widget) {
  Widget->setStyleSheet(autofill_indicator_style(Widget));
  Widget->setToolTip(QString::fromUtf16(AUTOFILL_TOOLTIP));
}

void GrantCallForm::on_import_clicked() {
  if (is_reading_import()) return;
  QPointer<GrantCallForm> Self(this);
  const QString Path = file_dialog_folder::get_open_file_name(this, QStringLiteral("Import Grant Call Document"),
                                                              QStringLiteral("Documents (*.docx *.pdf *.doc)"));
  if (Path.isEmpty() || !Self || is_destroyed_) return;
  const QString FileName = QFileInfo(Path).fileName();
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
  set_import_reading(true, FileName);
  // Off the interface thread: a long document never freezes the window, and closing the form
  // stops the reading between two pages and drops it.
  import_reader_ = background::run<QString>(
      this, QStringLiteral("GrantCallForm::on_import_clicked"), [Path, Read = text_reader()] { return Read(Path); },
      [this, FileName](QString Text) { on_import_read(FileName, Text); },
      [this, FileName](std::exception_ptr Error) { on_import_read_failed(FileName, Error); });
}

ImportProgressOverlay* GrantCallForm::import_progress() const { return import_progress_.data(); }

// Until its outcome is handled, which comes after the worker has ended.
bool GrantCallForm::is_reading_import() const { return !import_reader_.isNull(); }

void GrantCallForm::set_import_reading(bool IsReading, const QString& FileName) {
  for (QPushButton* Button : {import_file_button, paste_button, reextract_button}) Button->setEnabled(!IsReading);
  if (IsReading) {
    status_before_import_ = import_status_label->text();
    // What the proposal import shows while it reads: the status line and the reading layer.
    import_status_label->setText(QStringLiteral("Importing ") + FileName + QStringLiteral("\u2026"));
    if (import_progress_.isNull()) import_progress_ = new ImportProgressOverlay(description_text_edit);
    import_progress_->show_reading(FileName);
    return;
  }
  import_reader_.clear();
  if (!import_progress_.isNull()) import_progress_->finish();
}

void GrantCallForm::on_import_read(const QString& FileName, const QString& Text) {
  if (is_destroyed_) return;
  QPointer<GrantCallForm> Self(this);
  set_import_reading(false);
  last_raw_text_ = Text;
  imported_file_name_ = FileName;
  apply_extraction(Text);
  if (!Self || is_destroyed_) return;
  import_status_label->setText(QStringLiteral("Imported ") + *imported_file_name_ +
                               QStringLiteral(" \u2014 requirements extracted offline."));
}

void GrantCallForm::on_import_read_failed(const QString& FileName, const std::exception_ptr& Error) {
  if (is_destroyed_) return;
  set_import_reading(false);
  // A failed reading changes nothing: the status line says again what it said before.
  import_status_label->setText(status_before_import_);
  try {
    std::rethrow_exception(Error);
  } catch (const UnsupportedDocumentError& Refusal) {
    prompter::current().warning(this, QStringLiteral("Unsupported File"), QString::fromUtf8(Refusal.what()));
  } catch (const std::exception& Failure) {
    log_current_exception(QStringLiteral("GrantCallForm::on_import_clicked"));
    QMessageBox Box(QMessageBox::Warning, QStringLiteral("Import"),
                    feedback::build_error_details(
                        QStringLiteral("Couldn't read \u201C") + FileName + QStringLiteral("\u201D."),
                        QStringLiteral("The file may be password-protected, or saved in a format this reader can't open."),
                        QStringLiteral("Try exporting it as a PDF or Word file and importing that, or paste the call text "
                                       "in directly.")),
                    QMessageBox::Ok, this);
    Box.setTextFormat(Qt::PlainText);
    Box.setDetailedText(QString::fromUtf8(Failure.what()));
    prompter::style_message_box(Box);
    prompter::current().exec_dialog(Box);
  } catch (...) {
    log_current_exception(QStringLiteral("GrantCallForm::on_import_clicked"));
  }
}

void GrantCallForm::on_paste_clicked() {
  QPointer<GrantCallForm> Self(this);
  QDialog Dialog(this);
  Dialog.setWindowTitle(QStringLiteral("Paste Grant Call Text"));
  Dialog.resize(600, 480);
  auto* Layout = new QVBoxLayout(&Dialog);
  auto* Box = new QTextEdit;
  Box->setObjectName(QStringLiteral("pasteTextBox"));
  Box->setAccessibleName(QStringLiteral("Grant call text"));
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
  if (Text.isEmpty()) return;
  last_raw_text_ = Text;
  imported_file_name_.reset();
  apply_extraction(Text);
  if (!Self || is_destroyed_) return;
  import_status_label->setText(QStringLiteral("Pasted text \u2014 requirements extracted offline."));
}

void GrantCallForm::on_reextract_clicked() {
  if (!last_raw_text_ || last_raw_text_->isEmpty()) {
    prompter::current().information(this, QStringLiteral("Nothing to Re-extract"),
                                    QStringLiteral("Import a document or paste text first."));
    return;
  }
  QPointer<GrantCallForm> Self(this);
  apply_extraction(*last_raw_text_);
  if (!Self || is_destroyed_) return;
  import_status_label->setText(import_status_label->text() + QStringLiteral(" (re-extracted)"));
}

void GrantCallForm::apply_extraction(const QString& RawText) {
  if (is_destroyed_) return;
  QPointer<GrantCallForm> Self(this);
  try {
    apply_extraction_unsafe(RawText);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("Grant call extraction failed"), Error);
    if (!Self || is_destroyed_) return;
    prompter::current().critical(this, QStringLiteral("Extraction Failed"),
                                 QStringLiteral("Could not extract fields from this document:\n") +
                                     QString::fromUtf8(Error.what()) +
                                     QStringLiteral("\n\nYou can still fill in the form manually."));
  }
}

void GrantCallForm::apply_extraction_unsafe(const QString& RawText) {
  const GrantCallFields Fields = grant_call_extractor::extract_grant_call_fields(RawText, locale_.number_format_key());
  if (!Fields.Title.isEmpty()) {
    title_input->setText(Fields.Title);
    title_input->setCursorPosition(0);
    mark_autofilled(title_input);
  }
  if (!Fields.DonorName.isEmpty()) {
    donor_combo->setCurrentText(Fields.DonorName);
    mark_autofilled(donor_combo);
  }
  if (!Fields.FocusAreas.isEmpty()) focus_areas_chip_field->set_values(Fields.FocusAreas);
  if (!Fields.MaxFunding.isEmpty()) {
    if (Fields.MaxFundingAmount)
      max_funding_input->set_amount(Fields.MaxFundingAmount);
    else
      max_funding_input->set_text_value(Fields.MaxFunding);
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
  is_sdg_selection_manual_ = false;
  refresh_sdg_suggestion();
  recompute_dirty();
}

void GrantCallForm::on_currency_changed() {
  if (is_destroyed_) return;
  apply_currency_label();
  refresh_currency_banner();
}

void GrantCallForm::refresh_currency_banner() {
  const QString Configured = locale_.currency_code();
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
