/*
 * Declares a sign-in form as a widget whose child controls are public members. A sign-in attempt
 * ends in on_answer(), which takes an optional result, and a lockout is tracked as a number of
 * seconds held next to its timer. The two signals carry no data, so a listener learns only that
 * the event happened.
 */
#pragma once

#include "screens/auth/widgets_common.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qz {
class FieldError;
}

namespace qz::login_screen {

inline constexpr char EMAIL_PLACEHOLDER[] = "you@yourngo.org";
inline constexpr char MESSAGE_EMAIL[] = "Enter the email address you signed up with.";
inline constexpr char MESSAGE_PASSWORD[] = "Enter your password.";
inline constexpr char MESSAGE_NOT_FOUND[] = "No account on this computer uses that email. Check it, or create an account.";
// The curly quotes are multi-byte characters in a UTF-8 build, so this text has to be read with
// QString::fromUtf8; fromLatin1 would show several wrong characters for each quote.
inline constexpr char MESSAGE_WRONG_PASSWORD[] = "That password isn't right. Try again, or use \u201cForgot password?\u201d.";
inline constexpr char MESSAGE_PASSWORD_RESET[] = "\u2713 Password changed. Sign in with your new password.";
inline constexpr char MESSAGE_UNKNOWN[] =
    "Couldn\u2019t sign you in just now. Try again, and if it keeps happening, restart Quillora.";

QString lockout_message(int SecondsLeft);
void register_screen();

}  // namespace qz::login_screen

namespace qz {

// The sign-in page of the sign-in window; the password is checked off the GUI thread.
class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoginScreen(QWidget* Parent = nullptr);
  ~LoginScreen() override;

  void reset();
  void on_sign_in_clicked();
  bool is_busy() const { return is_busy_; }
  int lockout_seconds_left() const { return lockout_seconds_left_; }
  void on_lockout_tick();

  QLabel* notice_label_ = nullptr;
  QLineEdit* email_input_ = nullptr;
  FieldError* email_error_ = nullptr;
  QLineEdit* password_input_ = nullptr;
  QPushButton* password_toggle_button_ = nullptr;
  FieldError* password_error_ = nullptr;
  QPushButton* forgot_password_link_ = nullptr;
  QCheckBox* keep_signed_in_checkbox_ = nullptr;
  FieldError* form_error_ = nullptr;
  QPushButton* sign_in_button_ = nullptr;
  QPushButton* create_account_link_ = nullptr;
  QTimer* lockout_timer_ = nullptr;

 Q_SIGNALS:
  void SignedIn();
  void CreateAccountRequested();

 private:
  // The optional may be empty, which is a different case from a result that reports a refusal, so
  // it has to be tested before it is read.
  void on_answer(const std::optional<AuthService::SignInResult>& Answer);
  void on_toggle_password_visibility(bool IsChecked);
  void on_forgot_password_clicked();
  void clear_errors();
  void show_notice(const QString& Message);
  void begin_lockout(int SecondsRemaining);
  void apply_lockout_state();

  // Held by reference, so the service has to outlive the page.
  AuthService& service_;
  int lockout_seconds_left_ = 0;
  bool is_busy_ = false;
  QList<auth_widgets::BackgroundCall> threads_;
};

}  // namespace qz
