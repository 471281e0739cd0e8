/*
 * Builds a sign-up form, checks its input and creates the account in the background. The table
 * from field_rules() drives the check on leaving a field, the full check on submit and the
 * clearing of errors in reset(). A valid submit copies the input, marks the page busy and starts
 * the call; its answer reaches on_created(), which returns to the form with a message or shows the
 * recovery code and then emits SignedUp. Two flags let the calling code follow the country until
 * the user picks a code.
 */
#include "screens/auth/signup_screen.h"

#include "core/crash_logger.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/theme.h"
#include "screens/auth/country_data.h"
#include "screens/auth/recovery_code_dialog.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/field_pair_row.h"
#include "widgets/searchable_combo_box.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringView>
#include <QVBoxLayout>

namespace qz::signup_screen {

// Scores outside 0 to 3 are clamped, so -1 reads "Too weak" and 7 reads "Strong". The array needs
// an entry for each step of the strength bar.
QString strength_label(int Score) {
  static const char* const Labels[] = {"Too weak", "Weak", "Medium", "Strong"};
  return QString::fromLatin1(Labels[std::clamp(Score, 0, 3)]);
}

QString strength_color(int Score) {
  // Scores 0 and 1 share a colour, so the label and the length of the bar tell them apart.
  static const char* const Tokens[] = {"danger", "danger", "warning", "success"};
  return theme::COLORS().at(QString::fromLatin1(Tokens[std::clamp(Score, 0, 3)]));
}

QString digits_of(const QString& Text) {
  QString Digits;
  // Going by code points also finds digits outside the Basic Multilingual Plane. digitValue()
  // accepts digits of other scripts too, and they are kept as typed: "98765 43210" gives
  // "9876543210", and text without digits gives an empty string.
  for (const char32_t C : QStringView(Text).toUcs4()) {
    if (QChar::digitValue(C) != -1) Digits += QString::fromUcs4(&C, 1);
  }
  return Digits;
}

void register_screen() { registries::register_screen<SignUpScreen>(QStringLiteral("SignUp")); }

}  // namespace qz::signup_screen

namespace qz {

using namespace auth_widgets;
using namespace signup_screen;

// The order of the calls is a dependency: wiring, tab order and naming use control pointers that
// build_fields() and build_actions() assign.
SignUpScreen::SignUpScreen(QWidget* Parent) : QWidget(Parent), service_(account_service()) {
  QVBoxLayout* Layout = build_auth_page(this, QStringLiteral("SignUpCanvas"), WIDE_FORM_MAX_WIDTH_PX);
  build_header(Layout);
  build_fields(Layout);
  build_actions(Layout);
  Layout->addStretch(1);
  wire_validation();
  set_tab_order();
  name_required_fields();
}

// A page that goes while its call runs gets no result: the wait cursor goes with it.
SignUpScreen::~SignUpScreen() {
  // Override cursors form one stack for the whole application. The flag is set only while this
  // page's own entry is on it, so an entry pushed elsewhere is not popped by mistake.
  if (is_creating_) QApplication::restoreOverrideCursor();
}

void SignUpScreen::build_header(QVBoxLayout* Layout) {
  auto* Header = new QVBoxLayout;
  Header->setSpacing(4);
  Header->addWidget(make_heading(QStringLiteral("Create your account")));
  Header->addWidget(make_muted_label(QString::fromLatin1(REQUIRED_LEGEND)));
  Layout->addLayout(Header);
}

void SignUpScreen::build_fields(QVBoxLayout* Layout) {
  auto* Fields = new QVBoxLayout;
  Fields->setSpacing(12);
  full_name_input_ = make_line_edit(QStringLiteral("Full name"));
  // This limit counts UTF-16 units while the name rule counts code points, so the input cannot
  // exceed the rule's upper bound of 80.
  full_name_input_->setMaxLength(80);
  full_name_error_ = new FieldError(full_name_input_);
  email_input_ = make_line_edit(QStringLiteral("Email"), QString::fromLatin1(EMAIL_PLACEHOLDER));
  email_error_ = new FieldError(email_input_);
  Fields->addWidget(new FieldPairRow({make_field_label(QStringLiteral("Full name *")), full_name_input_, {full_name_error_}},
                                     {make_field_label(QStringLiteral("Email *")), email_input_, {email_error_}}));

  organization_input_ = make_line_edit(QStringLiteral("Organization name"));
  organization_error_ = new FieldError(organization_input_);
  Fields->addWidget(labelled_field(QStringLiteral("Organization name *"), organization_input_,
                                   {make_muted_label(QStringLiteral("Starts your organization profile. You can change it later.")),
                                    organization_error_}));

  country_combo_ = new SearchableComboBox;
  country_combo_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  country_combo_->setAccessibleName(QStringLiteral("Country"));
  // The name serves as both caption and value, so the calling code lookup and the sign-up call
  // both receive the country by name.
  for (const QString& Name : country_data::country_names()) country_combo_->add_item(Name, Name);
  country_error_ = new FieldError(country_combo_);
  dial_code_combo_ = new SearchableComboBox;
  dial_code_combo_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  dial_code_combo_->setAccessibleName(QStringLiteral("Country calling code"));
  dial_code_combo_->setFixedWidth(DIAL_CODE_WIDTH_PX);
  for (const country_data::Country& Row : country_data::COUNTRIES) {
    const QString Code = QString::fromLatin1(Row.DialCode);
    // Countries without a calling code stay in the country list but add no entry here.
    if (Code.isEmpty()) continue;
    dial_code_combo_->add_item(Code, Code, QString::fromLatin1(Row.Name), QString::fromLatin1(Row.Name));
  }
  phone_number_input_ = make_line_edit(QStringLiteral("Phone number"), QStringLiteral("98765 43210"));
  // The limit covers everything typed, spaces and signs included, although only digits are used
  // later: the 11 characters of the placeholder hold 10 digits.
  phone_number_input_->setMaxLength(20);
  phone_error_ = new FieldError(phone_number_input_);
  // The holder lets two controls stand as one field in the pair row, with spare width going to the
  // number.
  auto* PhoneHolder = new QWidget;
  auto* PhoneRow = new QHBoxLayout(PhoneHolder);
  PhoneRow->setContentsMargins(0, 0, 0, 0);
  PhoneRow->setSpacing(RELATED_SPACING_PX);
  PhoneRow->addWidget(dial_code_combo_);
  PhoneRow->addWidget(phone_number_input_, 1);
  Fields->addWidget(new FieldPairRow({make_field_label(QStringLiteral("Country *")), country_combo_, {country_error_}},
                                     {make_field_label(QStringLiteral("Phone *")), PhoneHolder, {phone_error_}}));

  password_input_ = make_line_edit(QStringLiteral("Password"), QString(), true);
  password_toggle_button_ = widgets_common::make_button(QStringLiteral("Show"), QStringLiteral("ghost"));
  password_toggle_button_->setCheckable(true);
  // Only the primary button answers Return: a small button that had the focus never takes it.
  password_toggle_button_->setAutoDefault(false);
  password_toggle_button_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  password_toggle_button_->setAccessibleName(QStringLiteral("Show passwords"));
  password_toggle_button_->setToolTip(QStringLiteral("Show or hide what you typed"));
  strength_bar_ = new QProgressBar;
  // The maximum equals the highest score that strength_label() tells apart, so a score of 2 fills
  // two thirds of the bar.
  strength_bar_->setRange(0, 3);
  strength_bar_->setTextVisible(false);
  strength_bar_->setFixedHeight(4);
  strength_bar_->setAccessibleName(QStringLiteral("Password strength"));
  strength_bar_->hide();
  password_hint_ = make_muted_label(QString::fromLatin1(PASSWORD_HINT));
  password_error_ = new FieldError(password_input_);
  confirm_password_input_ = make_line_edit(QStringLiteral("Confirm password"), QString(), true);
  confirm_error_ = new FieldError(confirm_password_input_);
  Fields->addWidget(new FieldPairRow({make_field_label(QStringLiteral("Password *")), field_with_trailing(password_input_, password_toggle_button_),
                                      {strength_bar_, password_hint_, password_error_}},
                                     {make_field_label(QStringLiteral("Confirm password *")), confirm_password_input_, {confirm_error_}}));
  // Both combo boxes must be filled by now. With no country value or no code for it, the default
  // calling code is selected.
  apply_dial_code_for_country();
  Layout->addLayout(Fields);
}

void SignUpScreen::build_actions(QVBoxLayout* Layout) {
  auto* Actions = new QVBoxLayout;
  Actions->setSpacing(12);
  // Tied to no input, because it shows messages about the whole attempt, such as a refusal by the
  // account service.
  form_error_ = new FieldError(nullptr);
  Actions->addWidget(form_error_);
  submit_button_ = widgets_common::make_button(QStringLiteral("Create account"), QStringLiteral("primary"));
  submit_button_->setDefault(true);
  submit_button_->setAutoDefault(true);
  submit_button_->setMinimumHeight(PRIMARY_BUTTON_HEIGHT_PX);
  qz::connect(submit_button_, &QPushButton::clicked, this, [this] { on_submit_clicked(); },
              QStringLiteral("signup_submit"));
  Actions->addWidget(submit_button_);
  sign_in_link_ = widgets_common::make_button(QStringLiteral("Sign in"), QStringLiteral("link"));
  sign_in_link_->setAccessibleName(QStringLiteral("Sign in to an existing account"));
  sign_in_link_->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  sign_in_link_->setAutoDefault(false);
  qz::connect(sign_in_link_, &QPushButton::clicked, this, [this] { Q_EMIT SwitchToLoginRequested(); },
              QStringLiteral("signup_sign_in"));
  Actions->addLayout(make_link_row(QStringLiteral("Already have an account?"), sign_in_link_));
  Layout->addLayout(Actions);
}

// Each rule joins a control, its error label and a check that returns an empty string for good
// input. The checks read the controls when called, so a rule kept by a signal handler stays
// current, but they capture this and must not outlive the page. The order of the rules decides
// which invalid field validate_all() focuses.
std::vector<SignUpScreen::FieldRule> SignUpScreen::field_rules() const {
  const auto Message = [](const char* Text) { return QString::fromUtf8(Text); };
  return {
      {full_name_input_, full_name_error_,
       [this, Message] {
         // Outer spaces do not count: " A " has length 1 and fails, while "Al" passes.
         const qsizetype Length = text::code_point_length(text::strip(full_name_input_->text()));
         return Length >= 2 && Length <= 80 ? QString() : Message(MESSAGE_FULL_NAME);
       }},
      {email_input_, email_error_,
       [this, Message] {
         // Trimmed and lowered exactly as in on_submit_clicked(), so the address checked is the
         // address sent.
         return is_valid_email(text::strip(email_input_->text()).toLower()) ? QString() : Message(MESSAGE_EMAIL);
       }},
      {organization_input_, organization_error_,
       [this, Message] {
         return text::strip(organization_input_->text()).isEmpty() ? Message(MESSAGE_ORGANIZATION) : QString();
       }},
      {country_combo_, country_error_,
       [this, Message] {
         const QVariant Value = country_combo_->current_value();
         return Value.isNull() || Value.toString().isEmpty() ? Message(MESSAGE_COUNTRY) : QString();
       }},
      {phone_number_input_, phone_error_,
       [this, Message] { return phone_digits().isEmpty() ? Message(MESSAGE_PHONE) : QString(); }},
      {password_input_, password_error_,
       [this, Message] { return password_strength(password_input_->text()) > 0 ? QString() : Message(MESSAGE_PASSWORD); }},
      {confirm_password_input_, confirm_error_,
       [this, Message] {
         // Compared without trimming, so a trailing space in only one of the fields is a mismatch.
         return confirm_password_input_->text() == password_input_->text() ? QString() : Message(MESSAGE_CONFIRM);
       }},
  };
}

void SignUpScreen::validate_on_leave(QLineEdit* Edit, FieldError* Error, const std::function<QString()>& Check) {
  // An empty field is left alone, so tabbing through the form raises no errors; validate_all()
  // covers empty fields on submit.
  if (Edit->text().isEmpty()) return;
  const QString Message = Check();
  if (!Message.isEmpty()) {
    Error->show_for(Message, false);
  } else {
    Error->clear_error();
  }
}

void SignUpScreen::wire_validation() {
  std::map<QWidget*, std::pair<FieldError*, std::function<QString()>>> ByControl;
  // Keyed by control so the loop below can look up the rule of each edit. at() throws if an edit
  // is listed there without having a rule.
  for (const FieldRule& Rule : field_rules()) ByControl[Rule.Widget] = {Rule.Error, Rule.Check};
  for (QLineEdit* Edit : {full_name_input_, email_input_, organization_input_, phone_number_input_, password_input_,
                          confirm_password_input_}) {
    auto [Error, Check] = ByControl.at(Edit);
    // The init-captures copy the error pointer and the check into the handler, since the
    // structured bindings end with each pass of the loop.
    qz::connect(Edit, &QLineEdit::editingFinished, this, [Edit, Error = Error, Check = Check] {
          validate_on_leave(Edit, Error, Check);
        },
        QStringLiteral("signup_leave"));
    // textEdited fires for the user's edits but not for clear() or setText(), which is why reset()
    // clears the errors itself.
    qz::connect(Edit, &QLineEdit::textEdited, this, [Error = Error] { Error->clear_error(); },
                QStringLiteral("signup_edited"));
    // Connected after the handlers that change the error, because Qt calls slots in connection
    // order and the hint has to see the error's new state.
    qz::connect(Edit, &QLineEdit::editingFinished, this, [this] { sync_password_hint(); },
                QStringLiteral("signup_leave_hint"));
    qz::connect(Edit, &QLineEdit::textEdited, this, [this] { sync_password_hint(); },
                QStringLiteral("signup_edited_hint"));
  }
  // textChanged also fires when code changes the text, so clearing the field in reset() hides the
  // strength bar as well.
  qz::connect(password_input_, &QLineEdit::textChanged, this, [this](const QString& Text) { on_password_changed(Text); },
              QStringLiteral("signup_password_changed"));
  qz::connect(password_toggle_button_, &QPushButton::toggled, this,
              [this](bool IsChecked) { on_toggle_password_visibility(IsChecked); }, QStringLiteral("signup_show"));
  qz::connect(country_combo_, &SearchableComboBox::CurrentValueChanged, this, [this] { on_country_changed(); },
              QStringLiteral("signup_country"));
  qz::connect(dial_code_combo_, &SearchableComboBox::CurrentValueChanged, this, [this] { on_dial_code_changed(); },
              QStringLiteral("signup_dial_code"));
}

// The suffix is appended to the current name, so this has to run once per page; a second run would
// give "Email, required, required".
void SignUpScreen::name_required_fields() {
  for (QWidget* Control : std::initializer_list<QWidget*>{full_name_input_, email_input_, organization_input_, country_combo_,
                                                          phone_number_input_, password_input_, confirm_password_input_})
    Control->setAccessibleName(Control->accessibleName() + QStringLiteral(", required"));
}

void SignUpScreen::set_tab_order() {
  const QWidget* Order[] = {full_name_input_, email_input_,          organization_input_, country_combo_,
                            dial_code_combo_, phone_number_input_,   password_input_,     password_toggle_button_,
                            confirm_password_input_, submit_button_, sign_in_link_};
  // Each call links one neighbouring pair, so 11 controls take 10 calls, and the I + 1 bound keeps
  // the last read inside the array.
  for (std::size_t I = 0; I + 1 < std::size(Order); ++I)
    setTabOrder(const_cast<QWidget*>(Order[I]), const_cast<QWidget*>(Order[I + 1]));
}

// The hint and the password error take turns in the same place. isHidden() reports the label's own
// state, whereas isVisible() would also be false whenever the page itself is not on screen.
void SignUpScreen::sync_password_hint() { password_hint_->setVisible(password_error_->isHidden()); }

QString SignUpScreen::phone_digits() const { return digits_of(phone_number_input_->text()); }

void SignUpScreen::apply_dial_code_for_country() {
  const QVariant Country = country_combo_->current_value();
  QString DialCode = country_data::dial_code_for(Country.isNull() ? QString() : Country.toString());
  if (DialCode.isEmpty()) DialCode = QString::fromLatin1(DEFAULT_DIAL_CODE);
  // Selecting a value can trigger on_dial_code_changed(), which would take it for the user's own
  // choice. The flag marks the change as the page's, and it is also reset when the call throws, or
  // later choices by the user would go unnoticed.
  is_setting_dial_code_ = true;
  try {
    dial_code_combo_->set_current_value(DialCode);
  } catch (...) {
    is_setting_dial_code_ = false;
    throw;
  }
  is_setting_dial_code_ = false;
}

void SignUpScreen::on_country_changed() {
  country_error_->clear_error();
  const QVariant Country = country_combo_->current_value();
  // Once the user has picked a calling code, a new country no longer replaces it. A country
  // without a code keeps the current selection instead of falling back to the default.
  if (!is_dial_code_user_chosen_ && !country_data::dial_code_for(Country.isNull() ? QString() : Country.toString()).isEmpty())
    apply_dial_code_for_country();
}

void SignUpScreen::on_dial_code_changed() {
  // Stays set until reset(), even if the user goes back to the country's own code.
  if (!is_setting_dial_code_) is_dial_code_user_chosen_ = true;
}

void SignUpScreen::on_password_changed(const QString& Text) {
  const int Score = password_strength(Text);
  const bool IsTyping = !Text.isEmpty();
  strength_bar_->setVisible(IsTyping);
  strength_bar_->setValue(Score);
  strength_bar_->setStyleSheet(QStringLiteral("QProgressBar { background:") +
                              theme::COLORS().at(QStringLiteral("surface_sunken")) +
                              QStringLiteral("; border:none; border-radius:2px; } QProgressBar::chunk { background:") +
                              strength_color(Score) + QStringLiteral("; border-radius:2px; }"));
  // A score of 2 gives "Strength: Medium. " followed by the standing hint, and an empty field
  // gives the hint alone.
  password_hint_->setText(IsTyping ? QStringLiteral("Strength: ") + strength_label(Score) + QStringLiteral(". ") +
                                        QString::fromLatin1(PASSWORD_HINT)
                                  : QString::fromLatin1(PASSWORD_HINT));
  // A mismatch shown earlier was judged against the old password, so it is withdrawn; the two are
  // compared again on leaving the confirm field or on submit.
  if (!confirm_password_input_->text().isEmpty()) confirm_error_->clear_error();
}

void SignUpScreen::on_toggle_password_visibility(bool IsChecked) {
  const QLineEdit::EchoMode Mode = IsChecked ? QLineEdit::Normal : QLineEdit::Password;
  password_input_->setEchoMode(Mode);
  confirm_password_input_->setEchoMode(Mode);
  password_toggle_button_->setText(IsChecked ? QStringLiteral("Hide") : QStringLiteral("Show"));
  // An accessible name takes precedence over the caption for screen readers, so it has to change
  // along with the text.
  password_toggle_button_->setAccessibleName(IsChecked ? QStringLiteral("Hide passwords") : QStringLiteral("Show passwords"));
}

// is_busy_ is what on_submit_clicked() tests, so it has to change together with the button's
// state.
void SignUpScreen::set_busy(bool Busy, const QString& Text) {
  is_busy_ = Busy;
  submit_button_->setEnabled(!Busy);
  submit_button_->setText(Text);
  submit_button_->setToolTip(Busy ? QStringLiteral("Creating your account. This takes a moment") : QString());
}

bool SignUpScreen::validate_all() {
  QWidget* FirstInvalid = nullptr;
  // Every rule runs even after a failure, so all errors appear at once, while focus goes to the
  // first invalid field.
  for (const FieldRule& Rule : field_rules()) {
    const QString Message = Rule.Check();
    if (!Message.isEmpty()) {
      Rule.Error->show_for(Message, false);
      if (FirstInvalid == nullptr) FirstInvalid = Rule.Widget;
    } else {
      Rule.Error->clear_error();
    }
  }
  sync_password_hint();
  if (FirstInvalid != nullptr) FirstInvalid->setFocus(Qt::OtherFocusReason);
  return FirstInvalid == nullptr;
}

// The combo boxes are left out because the calling code is preselected and would count as input on
// an untouched form. Fields holding only spaces count as empty.
bool SignUpScreen::has_typed_anything() const {
  for (const QLineEdit* Edit : {full_name_input_, email_input_, organization_input_, phone_number_input_, password_input_,
                                confirm_password_input_}) {
    if (!text::strip(Edit->text()).isEmpty()) return true;
  }
  return false;
}

void SignUpScreen::on_submit_clicked() {
  if (is_busy_) return;
  form_error_->clear_error();
  if (!validate_all()) return;
  // The values are copied here on the GUI thread. The background call then touches no widget, and
  // edits made while it runs do not change what is sent.
  const QString FullName = text::strip(full_name_input_->text());
  const QString Email = text::strip(email_input_->text()).toLower();
  const QVariant DialCode = dial_code_combo_->current_value();
  // With a code value of "+91" and the number "98765 43210" this gives "+919876543210".
  const QString Phone = (DialCode.isNull() ? QString() : DialCode.toString()) + phone_digits();
  const QString OrganizationName = text::strip(organization_input_->text());
  const QVariant CountryValue = country_combo_->current_value();
  const QString Country = CountryValue.isNull() ? QString() : CountryValue.toString();
  // Not trimmed, unlike the other texts, so spaces stay part of the password.
  const QString Password = password_input_->text();
  set_busy(true, QStringLiteral("Creating account\u2026"));
  // This push needs exactly one matching restore, done by the result handler or, if the page goes
  // first, by the destructor; is_creating_ records that it is still due.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  is_creating_ = true;
  // A separate pointer lets the background function work without capturing the page. The service
  // has to live until the call ends.
  AuthService* Account = &service_;
  threads_ << run_in_background<AuthService::SignUpResult>(
      this,
      [Account, FullName, Email, Phone, Country, OrganizationName, Password] {
        try {
          return Account->sign_up(FullName, Email, Phone, Country, OrganizationName, Password);
        } catch (const std::exception& Failure) {
          // Logged here because on_created() receives only an optional, which carries no reason
          // for the failure.
          log_exception(QStringLiteral("Creating an account"), Failure);
          throw;
        }
      },
      [this, Email](std::optional<AuthService::SignUpResult> Result) {
        // The cursor is restored before on_created(), which may open a modal dialog that should
        // not sit under a wait cursor. Clearing the flag keeps the destructor from restoring a
        // second time.
        QApplication::restoreOverrideCursor();
        is_creating_ = false;
        on_created(Email, Result);
      });
}

void SignUpScreen::on_created(const QString& Email, const std::optional<AuthService::SignUpResult>& Result) {
  // No result, or a refusal without a message, gets the general text; a refusal that has a message
  // shows that message below. On success the page stays busy, so the button remains disabled until
  // reset().
  if (!Result || (!Result->Success && Result->Message.isEmpty())) {
    // The account could not be stored: back to the form, every field kept.
    set_busy(false);
    form_error_->show_for(QString::fromUtf8(MESSAGE_CREATE_FAILED), false);
    return;
  }
  if (!Result->Success) {
    set_busy(false);
    form_error_->show_for(Result->Message, false);
    return;
  }
  {
    // The enclosing block destroys the dialog before SignedUp is emitted, so listeners do not run
    // while it still exists.
    RecoveryCodeDialog Dialog(Result->RecoveryCode.value_or(QString()), this);
    run_modal(Dialog);
  }
  // The account service started the kept session with the account.
  Q_EMIT SignedUp(Email);
}

}  // namespace qz

namespace qz {

void SignUpScreen::reset() {
  // Clearing the password also runs on_password_changed() through textChanged, which hides the
  // strength bar and restores the plain hint.
  for (QLineEdit* Edit : {full_name_input_, email_input_, phone_number_input_, organization_input_, password_input_,
                          confirm_password_input_})
    Edit->clear();
  // Emits toggled only if the button was checked, and that handler masks both password fields
  // again.
  password_toggle_button_->setChecked(false);
  for (const FieldRule& Rule : field_rules()) Rule.Error->clear_error();
  form_error_->clear_error();
  // Has to follow the clearing of the errors, because the hint's visibility is taken from the
  // password error.
  sync_password_hint();
  is_dial_code_user_chosen_ = false;
  // The country selection is not cleared, so the calling code goes back to that country's code, or
  // to the default if it has none.
  apply_dial_code_for_country();
  set_busy(false);
  full_name_input_->setFocus();
}

}  // namespace qz
