/*
 * Shows the sign-in page and runs the sign-in call off the GUI thread. A click or Return checks
 * the fields, marks the page busy and starts the call; the callback undoes the busy state and then
 * acts on the status by emitting SignedIn, marking a field or starting a lockout. A lockout is a
 * count of seconds lowered by a timer, and the sign-in button is enabled only while neither a
 * lockout nor a call is active. The forgotten-password link opens the reset dialog and takes over
 * the email of the account that was reset.
 */
#include "screens/auth/login_screen.h"

#include "core/crash_logger.h"
#include "widgets/font_manager_widgets.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "screens/auth/forgot_password_dialog.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/regex.h"
#include "utils/text.h"
#include "widgets/feedback.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qz::login_screen {

QString lockout_message(int SecondsLeft) {
  return QStringLiteral("Too many wrong passwords. For your security, try again in ") + QString::number(SecondsLeft) +
         QStringLiteral(" s.");
}

void register_screen() { registries::register_screen<LoginScreen>(QStringLiteral("Login")); }

}  // namespace qz::login_screen

namespace qz {

using namespace auth_widgets;
using namespace login_screen;

LoginScreen::LoginScreen(QWidget* Parent) : QWidget(Parent), service_(account_service()) {
  lockout_timer_ = new QTimer(this);
  // One tick a second, because lockout_seconds_left_ counts seconds. The timer is only started by
  // begin_lockout.
  lockout_timer_->setInterval(1000);
  qz::connect(lockout_timer_, &QTimer::timeout, this, [this] { on_lockout_tick(); }, QStringLiteral("login_tick"));

  QVBoxLayout* Column = build_auth_page(this, QStringLiteral("LoginCanvas"), NARROW_FORM_MAX_WIDTH_PX);
  Column->addSpacing(24);
  auto* Header = new QVBoxLayout;
  Header->setSpacing(4);
  Header->addWidget(make_heading(QStringLiteral("Welcome back")));
  Header->addWidget(make_muted_label(QStringLiteral("Sign in to continue to Quillora."), QStringLiteral("medium")));
  Column->addLayout(Header);
  notice_label_ = make_muted_label(QString());
  notice_label_->hide();
  Column->addWidget(notice_label_);

  email_input_ = make_line_edit(QStringLiteral("Email"), QString::fromLatin1(EMAIL_PLACEHOLDER));
  email_error_ = new FieldError(email_input_);
  Column->addWidget(labelled_field(QStringLiteral("Email"), email_input_, {email_error_}));

  password_input_ = make_line_edit(QStringLiteral("Password"), QString(), true);
  qz::connect(password_input_, &QLineEdit::returnPressed, this, [this] { on_sign_in_clicked(); },
              QStringLiteral("login_return"));
  password_toggle_button_ = widgets_common::make_button(QStringLiteral("Show"), QStringLiteral("ghost"));
  password_toggle_button_->setCheckable(true);
  // Only the primary button answers Return: a small button that had the focus never takes it.
  password_toggle_button_->setAutoDefault(false);
  password_toggle_button_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  password_toggle_button_->setAccessibleName(QStringLiteral("Show password"));
  qz::connect(password_toggle_button_, &QPushButton::toggled, this,
              [this](bool IsChecked) { on_toggle_password_visibility(IsChecked); }, QStringLiteral("login_show"));
  password_error_ = new FieldError(password_input_);
  forgot_password_link_ = widgets_common::make_button(QStringLiteral("Forgot password?"), QStringLiteral("link"));
  forgot_password_link_->setAccessibleName(QStringLiteral("Forgot password"));
  forgot_password_link_->setAutoDefault(false);
  qz::connect(forgot_password_link_, &QPushButton::clicked, this, [this] { on_forgot_password_clicked(); },
              QStringLiteral("login_forgot"));
  Column->addWidget(labelled_field(QStringLiteral("Password"), field_with_trailing(password_input_, password_toggle_button_),
                                   {password_error_}, forgot_password_link_));

  keep_signed_in_checkbox_ = new QCheckBox(QStringLiteral("Keep me signed in on this computer"));
  keep_signed_in_checkbox_->setChecked(true);
  keep_signed_in_checkbox_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  Column->addWidget(keep_signed_in_checkbox_);

  auto* Actions = new QVBoxLayout;
  Actions->setSpacing(12);
  form_error_ = new FieldError(nullptr);
  // Digits of equal width keep the lockout text from shifting as its seconds count down.
  font_manager::apply_tabular_figures(form_error_);
  Actions->addWidget(form_error_);
  sign_in_button_ = widgets_common::make_button(QStringLiteral("Sign in"), QStringLiteral("primary"));
  sign_in_button_->setDefault(true);
  sign_in_button_->setAutoDefault(true);
  sign_in_button_->setMinimumHeight(PRIMARY_BUTTON_HEIGHT_PX);
  qz::connect(sign_in_button_, &QPushButton::clicked, this, [this] { on_sign_in_clicked(); },
              QStringLiteral("login_sign_in"));
  Actions->addWidget(sign_in_button_);
  auto* CreateRow = new QWidget;
  create_account_link_ = widgets_common::make_button(QStringLiteral("Create an account"), QStringLiteral("link"));
  create_account_link_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  create_account_link_->setAutoDefault(false);
  // The page only announces the wish; whoever listens to the signal does the switching.
  qz::connect(create_account_link_, &QPushButton::clicked, this, [this] { Q_EMIT CreateAccountRequested(); },
              QStringLiteral("login_create"));
  QHBoxLayout* LinkRow = make_link_row(QStringLiteral("New here?"), create_account_link_);
  CreateRow->setLayout(LinkRow);
  Actions->addWidget(CreateRow);
  Column->addLayout(Actions);
  Column->addStretch(1);

  // Typing in either field clears the errors of both. Text set from code doesn't emit textEdited,
  // so reset and the forgotten-password path call clear_errors themselves.
  for (QLineEdit* Edit : {email_input_, password_input_})
    qz::connect(Edit, &QLineEdit::textEdited, this, [this] { clear_errors(); }, QStringLiteral("login_edited"));

  // The forgotten-password link is built into the password row but comes after Sign in here, so
  // tabbing on from the password reaches the button before the link.
  setTabOrder(email_input_, password_input_);
  setTabOrder(password_input_, password_toggle_button_);
  setTabOrder(password_toggle_button_, keep_signed_in_checkbox_);
  setTabOrder(keep_signed_in_checkbox_, sign_in_button_);
  setTabOrder(sign_in_button_, forgot_password_link_);
  setTabOrder(forgot_password_link_, create_account_link_);
}

// A page that goes while its call runs gets no result: the wait cursor goes with it.
LoginScreen::~LoginScreen() {
  // The override cursor belongs to the whole application, so leaving it pushed would outlast this
  // page.
  if (is_busy_) QApplication::restoreOverrideCursor();
}

// Readies the page for another sign-in. An email already in the field is kept, and the service's
// suggestion is used only when it is empty. A running lockout is not ended by this.
void LoginScreen::reset() {
  show_notice(QString());
  password_input_->clear();
  // If the password was visible, this emits toggled, and the handler hides the text and restores
  // the button's label.
  password_toggle_button_->setChecked(false);
  clear_errors();
  if (email_input_->text().isEmpty()) email_input_->setText(service_.suggested_login_email());
  // Comes after clear_errors, so a lockout that still runs has its message and disabled button set
  // afresh.
  apply_lockout_state();
  if (!email_input_->text().isEmpty()) {
    password_input_->setFocus();
  } else {
    email_input_->setFocus();
  }
}

void LoginScreen::on_sign_in_clicked() {
  // One attempt at a time: the Return of the password field and the window's default button
  // both arrive here for one key press, and a wrong password must be counted once.
  if (lockout_seconds_left_ > 0 || is_busy_) return;
  clear_errors();
  show_notice(QString());
  // The email is stripped and put in lower case, as in the reset dialog. The password is passed on
  // exactly as typed.
  const QString Email = text::strip(email_input_->text()).toLower();
  const QString Password = password_input_->text();
  if (!is_valid_email(Email)) {
    email_error_->show_for(QString::fromUtf8(MESSAGE_EMAIL));
    return;
  }
  // Only an empty password is stopped here; whether it is right is for the service to say.
  if (Password.isEmpty()) {
    password_error_->show_for(QString::fromUtf8(MESSAGE_PASSWORD));
    return;
  }
  // Set before the call starts, so the second signal of the same key press meets the guard at the
  // top.
  is_busy_ = true;
  sign_in_button_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  AuthService* Account = &service_;
  // Read now, on the GUI thread, because the worker must not touch widgets.
  const bool KeepSignedIn = keep_signed_in_checkbox_->isChecked();
  threads_ << run_in_background<AuthService::SignInResult>(
      this,
      [Account, Email, Password, KeepSignedIn] {
        // Logged in the worker and thrown on, so a failure is not turned into one of the service's
        // statuses.
        try {
          return Account->sign_in(Email, Password, KeepSignedIn);
        } catch (const std::exception& Failure) {
          log_exception(QStringLiteral("Signing in"), Failure);
          throw;
        }
      },
      [this](std::optional<AuthService::SignInResult> Answer) {
        QApplication::restoreOverrideCursor();
        // Must come before apply_lockout_state, which keeps the button disabled while is_busy_ is
        // true. on_answer comes last, since it may start a lockout and disable the button again.
        is_busy_ = false;
        apply_lockout_state();
        on_answer(Answer);
      });
}

void LoginScreen::on_answer(const std::optional<AuthService::SignInResult>& Answer) {
  // A missing answer becomes an empty status and ends in the general error below. A status that
  // matches a branch therefore proves that Answer holds a value, which the "locked" branch relies
  // on.
  const QString Status = Answer ? Answer->Status : QString();
  if (Status == QLatin1String("ok")) {
    Q_EMIT SignedIn();
  } else if (Status == QLatin1String("not_found")) {
    email_error_->show_for(QString::fromUtf8(MESSAGE_NOT_FOUND));
  } else if (Status == QLatin1String("wrong_password")) {
    // The next key typed replaces the wrong password.
    password_input_->selectAll();
    password_error_->show_for(QString::fromUtf8(MESSAGE_WRONG_PASSWORD));
  } else if (Status == QLatin1String("locked")) {
    const auto It = Answer->Info.find(QStringLiteral("seconds_remaining"));
    // Without a "seconds_remaining" entry the lockout lasts 60 seconds.
    begin_lockout(It != Answer->Info.end() ? It->second : 60);
  } else {
    form_error_->show_for(QString::fromUtf8(MESSAGE_UNKNOWN), false);
  }
}

void LoginScreen::begin_lockout(int SecondsRemaining) {
  // At least one second, so 0 or a negative value still locks the page until the next tick.
  // Starting a timer that already runs begins its interval anew.
  lockout_seconds_left_ = std::max(1, SecondsRemaining);
  apply_lockout_state();
  lockout_timer_->start();
}

// Sets the button from both conditions together, so that the end of a call can't enable it during
// a lockout, nor the end of a lockout during a call. It shows the lockout message but never clears
// it; on_lockout_tick does that.
void LoginScreen::apply_lockout_state() {
  const bool IsLocked = lockout_seconds_left_ > 0;
  sign_in_button_->setEnabled(!IsLocked && !is_busy_);
  sign_in_button_->setToolTip(IsLocked ? lockout_message(lockout_seconds_left_) : QString());
  if (IsLocked) form_error_->show_for(lockout_message(lockout_seconds_left_), false);
}

// From 2 the count goes to 1 and the message is renewed; from 1 it goes to 0, the timer stops, the
// message goes and the button is enabled again.
void LoginScreen::on_lockout_tick() {
  --lockout_seconds_left_;
  if (lockout_seconds_left_ <= 0) {
    lockout_seconds_left_ = 0;
    lockout_timer_->stop();
    form_error_->clear_error();
  }
  apply_lockout_state();
}

void LoginScreen::clear_errors() {
  email_error_->clear_error();
  password_error_->clear_error();
  // During a lockout the form error holds the countdown, so typing must not remove it.
  if (lockout_seconds_left_ <= 0) form_error_->clear_error();
}

// The label and the accessible name tell what the next click will do, not the present state.
void LoginScreen::on_toggle_password_visibility(bool IsChecked) {
  password_input_->setEchoMode(IsChecked ? QLineEdit::Normal : QLineEdit::Password);
  password_toggle_button_->setText(IsChecked ? QStringLiteral("Hide") : QStringLiteral("Show"));
  password_toggle_button_->setAccessibleName(IsChecked ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

void LoginScreen::show_notice(const QString& Message) {
  notice_label_->setText(Message);
  // The leading tick mark and space are left out of the accessible name, so a screen reader starts
  // with the words.
  notice_label_->setAccessibleName(text::lstrip(Message, QStringLiteral("\u2713 ")));
  notice_label_->setVisible(!Message.isEmpty());
}

void LoginScreen::on_forgot_password_clicked() {
  // A child of the page, so a request still running when it closes completes into nothing.
  auto* Dialog = new ForgotPasswordDialog(text::strip(email_input_->text()), this);
  const int Result = run_modal(*Dialog);
  // Read while the dialog still exists; deleteLater destroys it only once control is back in the
  // event loop.
  const QString ResetEmail = Dialog->reset_email();
  Dialog->hide();
  Dialog->deleteLater();
  // Closing the dialog without a reset leaves the page as it was, typed password included.
  if (Result != QDialog::Accepted) return;
  // The account that was reset may differ from the one typed here, so its email replaces the
  // field's text. The password typed earlier is cleared below, as it was entered before the reset.
  if (!ResetEmail.isEmpty()) email_input_->setText(ResetEmail);
  password_input_->clear();
  clear_errors();
  show_notice(QString::fromUtf8(MESSAGE_PASSWORD_RESET));
  password_input_->setFocus();
}

}  // namespace qz
