/*
 * Declares the password reset dialog, its two tabs, and the sizes and messages they use. A common
 * base holds the fields and steps that both ways share; a derived tab adds its code field and
 * overrides on_reset_clicked and errors. Tabs refer to one account service and report success
 * through a callback from the dialog. The widget members are plain pointers, owned by Qt's parent
 * tree once the widgets are in a layout.
 */
#pragma once

#include "screens/auth/widgets_common.h"

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace qz {
class FieldError;
}

namespace qz::forgot_password_dialog {

inline constexpr int DIALOG_MIN_WIDTH_PX = 440;
inline constexpr int TAB_CONTENT_MARGIN_PX = 16;
// Only a hint in the empty field; the tab does not compare the entered code with this shape.
inline constexpr char RECOVERY_CODE_PLACEHOLDER[] = "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ";
inline constexpr char TAB_EMAIL_CODE[] = "Email a code";
inline constexpr char TAB_RECOVERY_CODE[] = "Use recovery code";
inline constexpr char EMAIL_PLACEHOLDER[] = "you@yourngo.org";
inline constexpr char MESSAGE_EMAIL[] = "Enter the email address you signed up with.";
inline constexpr char MESSAGE_NOT_FOUND[] =
    "No account on this computer uses that email. Check it, or use the email you signed up with.";
inline constexpr char MESSAGE_CODE[] = "Enter the 6-digit code from the email. Click Send code if you don't have one yet.";
inline constexpr char MESSAGE_RECOVERY_CODE[] = "Enter the recovery code you saved when you created your account.";
// Shown when password_strength gives 0, so the wording has to follow the rule of that function.
inline constexpr char MESSAGE_PASSWORD[] = "Use at least 8 characters, with a letter and a number.";
// The two offline messages differ in the button they send the user back to.
inline constexpr char MESSAGE_SEND_OFFLINE[] =
    "You're offline. Connect to the internet and click Send code again, or use your recovery code instead.";
inline constexpr char MESSAGE_RESET_OFFLINE[] =
    "You're offline. Connect to the internet and click Reset password again, or use your recovery code instead.";
inline constexpr char MESSAGE_RATE_LIMITED[] =
    "You've asked for several codes in a short time. Wait a few minutes, then click Send code again.";
inline constexpr char MESSAGE_UNAVAILABLE[] = "We can't send codes right now. Try again later, or use your recovery code instead.";
inline constexpr char MESSAGE_SEND_FAILED[] = "We couldn't send a code to this address. Check it, then click Send code again.";
inline constexpr char MESSAGE_EXPIRED[] = "This code has expired. Click Send code to get a new one.";
// Also the text of wrong_code_message when no attempts are left.
inline constexpr char MESSAGE_TOO_MANY_ATTEMPTS[] = "Too many wrong attempts for this code. Click Send code to get a new one.";
inline constexpr char MESSAGE_RESET_FAILED[] = "We couldn't confirm this code on this computer. Click Send code to get a new one.";
// Names both fields, because the false from the service doesn't tell which of them was wrong.
inline constexpr char MESSAGE_RECOVERY_MISMATCH[] = "That recovery code doesn't match this email. Check both.";

QString wrong_code_message(int AttemptsLeft);
QString code_sent_message(const QString& Email);

// The frame both reset tabs share: e-mail and new-password fields, status line, form error,
// primary button, the two checks and the hand-over of a finished reset.
class ResetTab : public QWidget {
  Q_OBJECT
 public:
  // Email only fills the field. Service is kept by reference and must outlive the tab; OnDone is
  // called after a successful reset, when reset_email is already set.
  ResetTab(const QString& Email, AuthService& Service, std::function<void()> OnDone, QWidget* Parent = nullptr);

  // Empty until finish sets it, then the stripped, lower-case address the reset was made with.
  QString reset_email;

  QLineEdit* email_input_ = nullptr;
  FieldError* email_error_ = nullptr;
  QLineEdit* new_password_input_ = nullptr;
  FieldError* new_password_error_ = nullptr;
  QLabel* status_label_ = nullptr;
  FieldError* form_error_ = nullptr;
  // Null until the derived constructor has called add_footer.
  QPushButton* reset_button_ = nullptr;

  // Makes one attempt: clears errors, checks the fields, starts the background call and, on
  // success, ends in finish. An override must itself turn away a call that comes while one is
  // running.
  virtual void on_reset_clicked() = 0;

 protected:
  QWidget* password_field();
  void add_footer(QVBoxLayout* Layout, const QString& ButtonText = QStringLiteral("Reset password"));
  void wire_clearing(const QList<std::pair<QLineEdit*, FieldError*>>& Pairs);
  void set_status(const QString& Message);
  void clear_all_errors();
  // An override lists each field error of its tab, the inherited ones included, but not
  // form_error_.
  virtual QList<FieldError*> errors() const;
  std::optional<QString> checked_email();
  std::optional<QString> checked_password();
  void finish(const QString& Email);

  AuthService& service_;
  std::function<void()> on_done_;
};

QVBoxLayout* tab_layout(QWidget* Owner, const QString& Intro);

// Has two separate calls, sending a code and submitting it, each held to one at a time by its own
// disabled button.
class OnlineResetTab : public ResetTab {
  Q_OBJECT
 public:
  OnlineResetTab(const QString& Email, AuthService& Service, std::function<void()> OnDone, QWidget* Parent = nullptr);

  QPushButton* send_button_ = nullptr;
  QLineEdit* code_input_ = nullptr;
  FieldError* code_error_ = nullptr;

  void on_send_clicked();
  void on_reset_clicked() override;

 protected:
  QList<FieldError*> errors() const override;

 private:
  void on_send_response(const std::optional<AuthService::Json>& Response);
  void on_reset_response(const std::optional<AuthService::OtpResetResult>& Result);

  // Handles of the calls started here; sends and resets share the list.
  QList<auth_widgets::BackgroundCall> threads_;
  // Two addresses are kept, because a send and a reset may run at the same time and the email
  // field may change between them.
  QString sending_to_;
  QString resetting_email_;
};

// Has a single call, which holds the application's wait cursor while it runs; that is why this tab
// needs a destructor and the other does not.
class RecoveryCodeResetTab : public ResetTab {
  Q_OBJECT
 public:
  RecoveryCodeResetTab(const QString& Email, AuthService& Service, std::function<void()> OnDone,
                       QWidget* Parent = nullptr);
  ~RecoveryCodeResetTab() override;

  QLineEdit* recovery_code_input_ = nullptr;
  FieldError* recovery_code_error_ = nullptr;

  void on_reset_clicked() override;
  bool is_busy() const { return is_busy_; }

 protected:
  QList<FieldError*> errors() const override;

 private:
  QList<auth_widgets::BackgroundCall> threads_;
  // True from just before the wait cursor is set until just after it is restored. Read and written
  // on the GUI thread only.
  bool is_busy_ = false;
};

}  // namespace qz::forgot_password_dialog

namespace qz {

// Two ways back into a local account: an e-mailed code (online) or the recovery code
// (offline). Ends Accepted only when a password was reset.
class ForgotPasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ForgotPasswordDialog(const QString& Email = {}, QWidget* Parent = nullptr);

  // The account the finished tab reset (whichever tab is on screen), "" before.
  QString reset_email() const;
  QTabWidget* tabs() const { return tabs_; }
  forgot_password_dialog::OnlineResetTab* online_tab() const { return online_tab_; }
  forgot_password_dialog::RecoveryCodeResetTab* recovery_tab() const { return recovery_tab_; }

 protected:
  bool event(QEvent* Event) override;

 private:
  void on_tab_changed(int Index);
  void on_tab_done(forgot_password_dialog::ResetTab* Tab);
  void grow_to_wrapped_lines();

  QTabWidget* tabs_ = nullptr;
  forgot_password_dialog::OnlineResetTab* online_tab_ = nullptr;
  forgot_password_dialog::RecoveryCodeResetTab* recovery_tab_ = nullptr;
  // Set by on_tab_done and used by reset_email() when the tab on screen is not the one that
  // finished.
  QString finished_email_;
};

}  // namespace qz
