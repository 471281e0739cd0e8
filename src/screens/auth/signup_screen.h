/*
 * Declares the page on which a person creates an account, together with its message texts and a
 * few helper functions. Each input has a matching error line, and a FieldRule ties the two to the
 * check that belongs to them, so field_rules can hand the whole set to other code. The page
 * reports outwards through two signals, one carrying the new account's email and one asking for
 * the login page. Background account calls are kept as handles in threads_.
 */
#pragma once

#include "screens/auth/widgets_common.h"

#include <QWidget>

#include <functional>
#include <vector>

// Pointers are all this header needs of these classes, so a source file that calls into a control
// includes that control's own header.
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qz {
class FieldError;
class SearchableComboBox;
}

namespace qz::signup_screen {

inline constexpr char EMAIL_PLACEHOLDER[] = "you@yourngo.org";
inline constexpr char MESSAGE_FULL_NAME[] = "Enter your full name (2\u201380 characters).";
inline constexpr char MESSAGE_EMAIL[] = "Enter an email address like you@yourngo.org.";
inline constexpr char MESSAGE_ORGANIZATION[] = "Enter your organization's name.";
inline constexpr char MESSAGE_COUNTRY[] = "Choose your country.";
inline constexpr char MESSAGE_PHONE[] = "Enter your phone number, digits only.";
// States in words when password_strength gives 0. PASSWORD_HINT says the same, so a change to the
// rule touches all three.
inline constexpr char MESSAGE_PASSWORD[] = "Use at least 8 characters, with a letter and a number.";
inline constexpr char MESSAGE_CONFIRM[] = "The passwords don't match. Type the same password again.";
inline constexpr char MESSAGE_CREATE_FAILED[] =
    "Couldn\u2019t create your account just now. Try again, and if it keeps happening, restart Quillora.";
inline constexpr char REQUIRED_LEGEND[] = "Fields marked * are required.";
inline constexpr char DEFAULT_DIAL_CODE[] = "+91";
inline constexpr int DIAL_CODE_WIDTH_PX = 96;

// Score is on the scale of password_strength, 0 to 3.
QString strength_label(int Score);
QString strength_color(int Score);
// The digits of Text (any script, superscripts included; "½" is no digit), in order.
QString digits_of(const QString& Text);
void register_screen();

}  // namespace qz::signup_screen

namespace qz {

// The page that creates a local account; creation runs off the GUI thread.
class SignUpScreen : public QWidget {
  Q_OBJECT
 public:
  // The plain pointers own nothing, so a list of rules must not be used after the page is gone.
  struct FieldRule {
    QWidget* Widget;
    FieldError* Error;
    std::function<QString()> Check;
  };

  explicit SignUpScreen(QWidget* Parent = nullptr);
  ~SignUpScreen() override;

  void reset();
  bool has_typed_anything() const;
  std::vector<FieldRule> field_rules() const;
  bool validate_all();
  void on_submit_clicked();
  bool is_busy() const { return is_busy_; }
  // Static, so it works on the edit and error line it is given and needs no page.
  static void validate_on_leave(QLineEdit* Edit, FieldError* Error, const std::function<QString()>& Check);

  // The control pointers start null, so nothing may use one before it has been built.
  QLineEdit* full_name_input_ = nullptr;
  FieldError* full_name_error_ = nullptr;
  QLineEdit* email_input_ = nullptr;
  FieldError* email_error_ = nullptr;
  QLineEdit* organization_input_ = nullptr;
  FieldError* organization_error_ = nullptr;
  SearchableComboBox* country_combo_ = nullptr;
  FieldError* country_error_ = nullptr;
  SearchableComboBox* dial_code_combo_ = nullptr;
  QLineEdit* phone_number_input_ = nullptr;
  FieldError* phone_error_ = nullptr;
  QLineEdit* password_input_ = nullptr;
  QPushButton* password_toggle_button_ = nullptr;
  QProgressBar* strength_bar_ = nullptr;
  QLabel* password_hint_ = nullptr;
  FieldError* password_error_ = nullptr;
  QLineEdit* confirm_password_input_ = nullptr;
  FieldError* confirm_error_ = nullptr;
  FieldError* form_error_ = nullptr;
  QPushButton* submit_button_ = nullptr;
  QPushButton* sign_in_link_ = nullptr;

 Q_SIGNALS:
  void SignedUp(const QString& Email);
  void SwitchToLoginRequested();

 private:
  void build_header(QVBoxLayout* Layout);
  void build_fields(QVBoxLayout* Layout);
  void build_actions(QVBoxLayout* Layout);
  void wire_validation();
  void name_required_fields();
  void set_tab_order();
  void sync_password_hint();
  QString phone_digits() const;
  void apply_dial_code_for_country();
  void on_country_changed();
  void on_dial_code_changed();
  void on_password_changed(const QString& Text);
  void on_toggle_password_visibility(bool IsChecked);
  void set_busy(bool Busy, const QString& Text = QStringLiteral("Create account"));
  // Result is optional because run_in_background hands over none when the account call threw.
  void on_created(const QString& Email, const std::optional<AuthService::SignUpResult>& Result);

  // A reference is bound once, in the constructor, so a service put in place later by
  // set_account_service does not reach a page that already exists.
  AuthService& service_;
  bool is_setting_dial_code_ = false;
  bool is_dial_code_user_chosen_ = false;
  bool is_busy_ = false;
  bool is_creating_ = false;  // the account call runs, under the wait cursor
  // Each entry holds a QPointer that turns null once the finished thread has been deleted, so test
  // it before use.
  QList<auth_widgets::BackgroundCall> threads_;
};

}  // namespace qz
