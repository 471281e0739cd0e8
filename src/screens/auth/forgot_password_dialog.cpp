/*
 * Resets the password of an account through a dialog with two tabs, one for an emailed code and
 * one for a saved recovery code. A tab checks its fields on the GUI thread, gives the service call
 * to run_in_background, and goes on in a callback that first puts its button back and then shows
 * the outcome. Success ends in finish, which stores the email in the tab and calls on_done_; the
 * dialog copies that email and accepts. Checks stop at the first field that fails. The dialog also
 * keeps the default button on the current tab and grows when messages wrap.
 */
#include "screens/auth/forgot_password_dialog.h"

#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/feedback.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz::forgot_password_dialog {

using namespace auth_widgets;

// Zero or a negative count gives the text that asks for a new code. One is split off for the
// singular noun: 1 gives "1 attempt left", 3 gives "3 attempts left".
QString wrong_code_message(int AttemptsLeft) {
  if (AttemptsLeft <= 0) return QString::fromUtf8(MESSAGE_TOO_MANY_ATTEMPTS);
  if (AttemptsLeft == 1)
    return QStringLiteral("That code isn't right. You have 1 attempt left. Check the newest email from Quillora.");
  return QStringLiteral("That code isn't right. You have ") + QString::number(AttemptsLeft) +
         QStringLiteral(" attempts left. Check the newest email from Quillora.");
}

// Email goes in as passed, so the caller must give the address the request was made for. The 15
// minutes are literal text, not read from the service's answer.
QString code_sent_message(const QString& Email) {
  return QStringLiteral("We sent a code to ") + Email + QStringLiteral(". It expires in 15 minutes.");
}

namespace {

QPushButton* make_primary(const QString& Text) {
  QPushButton* Button = widgets_common::make_button(Text, QStringLiteral("primary"));
  Button->setMinimumHeight(PRIMARY_BUTTON_HEIGHT_PX);
  return Button;
}

// Hidden while empty, since a layout gives no room to a hidden widget; set_status shows it once
// there is text.
QLabel* make_status_label() {
  QLabel* Label = make_muted_label(QString());
  Label->hide();
  return Label;
}

}  // namespace

// Constructing the layout with Owner installs it there, so Owner must not have a layout yet.
// Widgets added to it later become children of Owner, which is how fields made without a parent
// get one.
QVBoxLayout* tab_layout(QWidget* Owner, const QString& Intro) {
  auto* Layout = new QVBoxLayout(Owner);
  Layout->setContentsMargins(TAB_CONTENT_MARGIN_PX, TAB_CONTENT_MARGIN_PX, TAB_CONTENT_MARGIN_PX,
                             TAB_CONTENT_MARGIN_PX);
  Layout->setSpacing(GROUP_SPACING_PX);
  Layout->addWidget(make_muted_label(Intro));
  return Layout;
}

// Makes the shared widgets but places none of them: the derived constructor does that, because its
// own code field goes between email and password. reset_button_ stays null until add_footer runs.
ResetTab::ResetTab(const QString& Email, AuthService& Service, std::function<void()> OnDone, QWidget* Parent)
    : QWidget(Parent), service_(Service), on_done_(std::move(OnDone)) {
  email_input_ = make_line_edit(QStringLiteral("Email"), QString::fromLatin1(EMAIL_PLACEHOLDER));
  email_input_->setText(Email);
  email_error_ = new FieldError(email_input_);
  new_password_input_ = make_line_edit(QStringLiteral("New password"), QString(), true);
  new_password_error_ = new FieldError(new_password_input_);
  status_label_ = make_status_label();
  // Built without a field, for messages about the attempt as a whole, such as being offline.
  form_error_ = new FieldError(nullptr);
}

QWidget* ResetTab::password_field() {
  return labelled_field(QStringLiteral("New password"), new_password_input_,
                        {make_muted_label(QString::fromLatin1(PASSWORD_HINT)), new_password_error_});
}

// Call this last when filling the layout, but before anything uses reset_button_, which is created
// here. The click handler calls the virtual on_reset_clicked, so this one connection serves both
// tabs; clicks arrive only after the derived object is complete.
void ResetTab::add_footer(QVBoxLayout* Layout, const QString& ButtonText) {
  Layout->addWidget(status_label_);
  Layout->addWidget(form_error_);
  reset_button_ = make_primary(ButtonText);
  qz::connect(reset_button_, &QPushButton::clicked, this, [this] { on_reset_clicked(); },
              QStringLiteral("reset_tab_reset"));
  Layout->addWidget(reset_button_);
  // Takes up the spare height, so the fields stay together at the top when the dialog is taller
  // than they need.
  Layout->addStretch(1);
}

void ResetTab::wire_clearing(const QList<std::pair<QLineEdit*, FieldError*>>& Pairs) {
  for (const auto& [Field, Error] : Pairs) {
    // textEdited reports typing but not setText, so filling a field from code leaves its error
    // alone. Error = Error makes a copy of the pointer, as a structured binding can't be captured
    // by its plain name before C++20.
    qz::connect(Field, &QLineEdit::textEdited, this, [this, Error = Error] {
          Error->clear_error();
          form_error_->clear_error();
        },
        QStringLiteral("reset_tab_clear"));
  }
}

// An empty message hides the line again, which is how the callbacks end the "in progress" text.
void ResetTab::set_status(const QString& Message) {
  status_label_->setText(Message);
  status_label_->setAccessibleName(Message);
  status_label_->setVisible(!Message.isEmpty());
}

QList<FieldError*> ResetTab::errors() const { return {email_error_, new_password_error_}; }

// Goes through the virtual errors(), so a field error that an override leaves out would keep its
// old message into the next attempt. form_error_ is not in those lists and is cleared on its own.
void ResetTab::clear_all_errors() {
  for (FieldError* Error : errors()) Error->clear_error();
  form_error_->clear_error();
}

// Returns the address stripped and in lower case, so stray spaces and capitals don't matter; the
// text in the field is left as typed. On failure the error is already on screen and the caller
// only has to return.
std::optional<QString> ResetTab::checked_email() {
  const QString Email = text::strip(email_input_->text()).toLower();
  if (is_valid_email(Email)) return Email;
  email_error_->show_for(QString::fromUtf8(MESSAGE_EMAIL));
  return std::nullopt;
}

// The password is taken exactly as typed, without trimming, so spaces at its ends count. A
// strength of 0 is refused and anything above it passes.
std::optional<QString> ResetTab::checked_password() {
  const QString Password = new_password_input_->text();
  if (password_strength(Password) > 0) return Password;
  new_password_error_->show_for(QString::fromUtf8(MESSAGE_PASSWORD));
  return std::nullopt;
}

// The order matters: on_done_ leads to on_tab_done, which reads reset_email at once.
void ResetTab::finish(const QString& Email) {
  reset_email = Email;
  on_done_();
}

// ---- by e-mailed code ----

OnlineResetTab::OnlineResetTab(const QString& Email, AuthService& Service, std::function<void()> OnDone,
                               QWidget* Parent)
    : ResetTab(Email, Service, std::move(OnDone), Parent) {
  QVBoxLayout* Layout = tab_layout(this, QStringLiteral("We'll email you a verification code. This needs the internet."));
  send_button_ = widgets_common::make_button(QStringLiteral("Send code"), QStringLiteral("secondary"));
  send_button_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  // Return belongs to the primary button of the tab on screen, even after a click here.
  send_button_->setAutoDefault(false);
  send_button_->setAccessibleName(QStringLiteral("Send code to this email"));
  qz::connect(send_button_, &QPushButton::clicked, this, [this] { on_send_clicked(); }, QStringLiteral("online_send"));
  Layout->addWidget(labelled_field(QStringLiteral("Email"), field_with_trailing(email_input_, send_button_), {email_error_}));
  code_input_ = make_line_edit(QStringLiteral("Verification code"), QStringLiteral("123456"));
  code_error_ = new FieldError(code_input_);
  Layout->addWidget(labelled_field(QStringLiteral("Verification code"), code_input_, {code_error_}));
  Layout->addWidget(password_field());
  add_footer(Layout);
  wire_clearing({{email_input_, email_error_}, {code_input_, code_error_}, {new_password_input_, new_password_error_}});
  // Tab follows the steps of the form: email, Send code, code, new password, reset. Qt needs both
  // widgets of a pair in the same window, so this comes after they are all in the layout.
  setTabOrder(email_input_, send_button_);
  setTabOrder(send_button_, code_input_);
  setTabOrder(code_input_, new_password_input_);
  setTabOrder(new_password_input_, reset_button_);
}

QList<FieldError*> OnlineResetTab::errors() const { return {email_error_, code_error_, new_password_error_}; }

// The disabled button is what keeps a second request from starting. The reset button stays usable
// meanwhile, so a code that is already at hand can be submitted.
void OnlineResetTab::on_send_clicked() {
  clear_all_errors();
  const std::optional<QString> Email = checked_email();
  if (!Email) return;
  // The field can be edited while the request runs, so the address is kept for the message that
  // says where the code went.
  sending_to_ = *Email;
  send_button_->setEnabled(false);
  set_status(QStringLiteral("Sending a code\u2026"));
  // The worker gets a plain pointer to the service and copies of the strings, and touches no
  // widget. The service must outlive the call.
  AuthService* Account = &service_;
  threads_ << run_in_background<std::optional<AuthService::Json>>(
      this, [Account, Email = *Email] { return Account->request_password_reset_otp(Email); },
      [this](std::optional<std::optional<AuthService::Json>> Response) {
        on_send_response(Response ? *Response : std::nullopt);
      });
}

void OnlineResetTab::on_send_response(const std::optional<AuthService::Json>& Response) {
  send_button_->setEnabled(true);
  set_status(QString());
  if (!Response) {
    form_error_->show_for(QString::fromUtf8(MESSAGE_SEND_OFFLINE), false);
    return;
  }
  // Stays empty when the answer is not an object or has no string under "status". Such an answer
  // then reaches the last branch below, where reading it unchecked would throw a type error.
  QString Status;
  if (Response->is_object()) {
    const auto It = Response->find("status");
    if (It != Response->end() && It->is_string()) Status = QString::fromStdString(It->get<std::string>());
  }
  if (Status == QLatin1String("sent")) {
    send_button_->setText(QStringLiteral("Send new code"));
    set_status(code_sent_message(sending_to_));
    // The code is the next thing to type.
    code_input_->setFocus();
  } else if (Status == QLatin1String("not_found")) {
    email_error_->show_for(QString::fromUtf8(MESSAGE_NOT_FOUND));
  } else if (Status == QLatin1String("rate_limited")) {
    form_error_->show_for(QString::fromUtf8(MESSAGE_RATE_LIMITED), false);
  } else if (Status == QLatin1String("unavailable")) {
    form_error_->show_for(QString::fromUtf8(MESSAGE_UNAVAILABLE), false);
  } else {
    // An empty or unknown status ends here too, and is shown at the email field.
    email_error_->show_for(QString::fromUtf8(MESSAGE_SEND_FAILED));
  }
}

// The method is public and can be called without a click, so it looks at the button state itself.
// Email, code and password are checked in that order, and one error is shown at a time.
void OnlineResetTab::on_reset_clicked() {
  if (!reset_button_->isEnabled()) return;
  clear_all_errors();
  const std::optional<QString> Email = checked_email();
  if (!Email) return;
  const QString Code = text::strip(code_input_->text());
  // Only an empty code is stopped here; its length and digits are left to the service.
  if (Code.isEmpty()) {
    code_error_->show_for(QString::fromUtf8(MESSAGE_CODE));
    return;
  }
  const std::optional<QString> Password = checked_password();
  if (!Password) return;
  // Kept because the email field may change before the answer arrives, and finish must name the
  // account that was really reset.
  resetting_email_ = *Email;
  reset_button_->setEnabled(false);
  set_status(QStringLiteral("Checking the code\u2026"));
  AuthService* Account = &service_;
  threads_ << run_in_background<AuthService::OtpResetResult>(
      this,
      [Account, Email = *Email, Code, Password = *Password] {
        return Account->submit_password_reset_otp(Email, Code, Password);
      },
      [this](std::optional<AuthService::OtpResetResult> Result) { on_reset_response(Result); });
}

void OnlineResetTab::on_reset_response(const std::optional<AuthService::OtpResetResult>& Result) {
  reset_button_->setEnabled(true);
  set_status(QString());
  // No result counts as offline. The 0 attempts are never shown, as the offline branch returns
  // before the count is read.
  const AuthService::OtpResetResult Answer = Result.value_or(AuthService::OtpResetResult{false, QStringLiteral("offline"), 0});
  if (Answer.Reset) {
    // finish leads to the dialog being accepted, so nothing more is done to the fields after it.
    finish(resetting_email_);
    return;
  }
  if (Answer.Status == QLatin1String("offline")) {
    form_error_->show_for(QString::fromUtf8(MESSAGE_RESET_OFFLINE), false);
    return;
  }
  // The next key typed replaces the refused code.
  code_input_->selectAll();
  // The text for a status not listed below. For "wrong_code" the count picks the words: 2 gives
  // "You have 2 attempts left", 0 gives the same text as "too_many_attempts".
  QString Message = QString::fromUtf8(MESSAGE_RESET_FAILED);
  if (Answer.Status == QLatin1String("wrong_code")) Message = wrong_code_message(Answer.AttemptsLeft);
  else if (Answer.Status == QLatin1String("expired")) Message = QString::fromUtf8(MESSAGE_EXPIRED);
  else if (Answer.Status == QLatin1String("too_many_attempts")) Message = QString::fromUtf8(MESSAGE_TOO_MANY_ATTEMPTS);
  code_error_->show_for(Message);
}

// ---- by recovery code ----

RecoveryCodeResetTab::RecoveryCodeResetTab(const QString& Email, AuthService& Service, std::function<void()> OnDone,
                                           QWidget* Parent)
    : ResetTab(Email, Service, std::move(OnDone), Parent) {
  QVBoxLayout* Layout = tab_layout(
      this, QStringLiteral("Use the recovery code you saved when you created your account. No internet needed."));
  Layout->addWidget(labelled_field(QStringLiteral("Email"), email_input_, {email_error_}));
  recovery_code_input_ =
      make_line_edit(QStringLiteral("Recovery code"), QString::fromLatin1(RECOVERY_CODE_PLACEHOLDER));
  recovery_code_error_ = new FieldError(recovery_code_input_);
  Layout->addWidget(labelled_field(QStringLiteral("Recovery code"), recovery_code_input_, {recovery_code_error_}));
  Layout->addWidget(password_field());
  add_footer(Layout);
  // The buttons of both tabs read "Reset password"; this name tells a screen reader which one it
  // is.
  reset_button_->setAccessibleName(QStringLiteral("Reset password with the recovery code"));
  wire_clearing({{email_input_, email_error_},
                 {recovery_code_input_, recovery_code_error_},
                 {new_password_input_, new_password_error_}});
  setTabOrder(email_input_, recovery_code_input_);
  setTabOrder(recovery_code_input_, new_password_input_);
  setTabOrder(new_password_input_, reset_button_);
}

// A tab that goes while its call runs gets no result: the wait cursor goes with it.
RecoveryCodeResetTab::~RecoveryCodeResetTab() {
  // Override cursors form a stack for the whole application, so a push without its pop would leave
  // the wait cursor on every window. is_busy_ tells whether this tab still has one to take off.
  if (is_busy_) QApplication::restoreOverrideCursor();
}

QList<FieldError*> RecoveryCodeResetTab::errors() const {
  return {email_error_, recovery_code_error_, new_password_error_};
}

// is_busy_ is the guard here, so a second call does nothing while one is running, and the cursor
// is never pushed twice.
void RecoveryCodeResetTab::on_reset_clicked() {
  if (is_busy_) return;
  clear_all_errors();
  const std::optional<QString> Email = checked_email();
  if (!Email) return;
  const QString Code = text::strip(recovery_code_input_->text());
  if (Code.isEmpty()) {
    recovery_code_error_->show_for(QString::fromUtf8(MESSAGE_RECOVERY_CODE));
    return;
  }
  const std::optional<QString> Password = checked_password();
  if (!Password) return;
  // Two bcrypt hashes: off the GUI thread, under the wait cursor, one at a time.
  is_busy_ = true;
  reset_button_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  AuthService* Account = &service_;
  threads_ << run_in_background<bool>(
      this,
      [Account, Email = *Email, Code, Password = *Password] {
        // The failure is logged here, where its text is at hand, and thrown on. Returning false
        // instead would read as a recovery code that doesn't match.
        try {
          return Account->reset_password_with_recovery_code(Email, Code, Password);
        } catch (const std::exception& Failure) {
          log_exception(QStringLiteral("Resetting a password with the recovery code"), Failure);
          throw;
        }
      },
      [this, Email = *Email](std::optional<bool> IsReset) {
        // This runs before the outcomes are told apart, so each of them leaves the tab usable.
        // Clearing is_busy_ after the pop keeps the destructor from popping a second time.
        QApplication::restoreOverrideCursor();
        is_busy_ = false;
        reset_button_->setEnabled(true);
        // Three outcomes: empty means the call failed, true means the password was reset, and
        // false means the email and the code don't belong together.
        if (!IsReset) {
          report_unexpected_error(QStringLiteral("Resetting a password with the recovery code"),
                                  QStringLiteral("The new password could not be stored on this computer."));
          return;
        }
        if (*IsReset) {
          finish(Email);
          return;
        }
        recovery_code_error_->show_for(QString::fromUtf8(MESSAGE_RECOVERY_MISMATCH));
      });
}

}  // namespace qz::forgot_password_dialog

namespace qz {

using namespace forgot_password_dialog;

ForgotPasswordDialog::ForgotPasswordDialog(const QString& Email, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Reset your password"));
  setMinimumWidth(DIALOG_MIN_WIDTH_PX);
  AuthService& Service = auth_widgets::account_service();
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(auth_widgets::GROUP_SPACING_PX, auth_widgets::GROUP_SPACING_PX,
                             auth_widgets::GROUP_SPACING_PX, auth_widgets::GROUP_SPACING_PX);
  Layout->setSpacing(16);
  tabs_ = new QTabWidget(this);
  // The callback reads online_tab_ when it runs, not now, so it does no harm that the member is
  // still null while the tab is being built.
  online_tab_ = new OnlineResetTab(Email, Service, [this] { on_tab_done(online_tab_); }, this);
  tabs_->addTab(online_tab_, QString::fromUtf8(TAB_EMAIL_CODE));
  recovery_tab_ = new RecoveryCodeResetTab(Email, Service, [this] { on_tab_done(recovery_tab_); }, this);
  tabs_->addTab(recovery_tab_, QString::fromUtf8(TAB_RECOVERY_CODE));
  // Connected after both tabs are in, because adding the first one already changes the current
  // index. The call at the end of the constructor sets the first default button instead.
  qz::connect(tabs_, &QTabWidget::currentChanged, this, [this](int Index) { on_tab_changed(Index); },
              QStringLiteral("forgot_tab_changed"));
  Layout->addWidget(tabs_);
  auto* Box = new QDialogButtonBox(QDialogButtonBox::NoButton, this);
  // The reject role makes the box emit rejected, so Close ends the dialog without Accepted.
  Box->addButton(widgets_common::make_button(QStringLiteral("Close"), QStringLiteral("ghost")),
                 QDialogButtonBox::RejectRole);
  qz::connect(Box, &QDialogButtonBox::rejected, this, [this] { reject(); }, QStringLiteral("forgot_close"));
  Layout->addWidget(Box);
  on_tab_changed(tabs_->currentIndex());
}

// The base class handles the event first and its answer is returned unchanged; the growing is an
// addition.
bool ForgotPasswordDialog::event(QEvent* Event) {
  const bool IsHandled = QDialog::event(Event);
  // The layout has just been activated for the new contents (a status line, a message).
  if (Event->type() == QEvent::LayoutRequest)
    guarded(QStringLiteral("fitting the reset dialog to its messages"), [this] { grow_to_wrapped_lines(); });
  return IsHandled;
}

// A window's minimum height counts a wrapped message as one long line, so a message that wraps
// would take its second line from the fields above it (the hint drawn over the password field's
// border): the dialog grows to the height its lines take at its width. It never shrinks here, so
// a message that goes leaves the room to the stretch below the button.
void ForgotPasswordDialog::grow_to_wrapped_lines() {
  QLayout* Layout = layout();
  if (Layout == nullptr || !Layout->hasHeightForWidth()) return;
  // With a width of 440, a height of 480 and lines that need 520, the window becomes 440 by 520.
  // If they need 450 it stays as it is.
  const int Needed = Layout->totalHeightForWidth(width());
  if (Needed > height()) resize(width(), Needed);
}

// The cast holds because each page added in the constructor is a ResetTab; a new page must derive
// from it too and have its reset_button_ made. The other tab loses both flags, so Return can't
// press a button that is not on screen.
void ForgotPasswordDialog::on_tab_changed(int Index) {
  for (int I = 0; I < tabs_->count(); ++I) {
    auto* Tab = static_cast<ResetTab*>(tabs_->widget(I));
    const bool IsCurrent = I == Index;
    Tab->reset_button_->setDefault(IsCurrent);
    Tab->reset_button_->setAutoDefault(IsCurrent);
  }
}

// The email is stored before accept, since the caller reads reset_email() as soon as the dialog
// has ended.
void ForgotPasswordDialog::on_tab_done(ResetTab* Tab) {
  // A reset may finish on the tab that is not on screen (the e-mailed code is checked in the
  // background): the dialog names the account of the tab that finished.
  finished_email_ = Tab->reset_email;
  accept();
}

// If the emailed code is confirmed while the recovery tab is on screen, that tab's own email is
// empty and finished_email_ answers. Before a reset both are empty.
QString ForgotPasswordDialog::reset_email() const {
  auto* Current = static_cast<ResetTab*>(tabs_->currentWidget());
  if (Current != nullptr && !Current->reset_email.isEmpty()) return Current->reset_email;
  return finished_email_;
}

}  // namespace qz
