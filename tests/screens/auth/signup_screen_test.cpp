/*
 * Tests the page that creates an account: the checks on leaving a field and on submitting, the
 * dialling code that follows the country, the password strength bar and the sign-up itself.
 * Submitting runs in the background; on success the recovery code is shown in a modal dialog,
 * which the fixture hands to OnModal, and then SignedUp is emitted. After a refusal or a failure
 * the form comes back with a message and what was typed. The tests read the page's widgets and,
 * for the finished account, the repository and the service.
 */
#include "screens/auth/signup_screen.h"

#include "repositories/user_repository.h"
#include "screens/auth/auth_screens_fixture.h"
#include "screens/auth/recovery_code_dialog.h"
#include "widgets/feedback.h"
#include "widgets/searchable_combo_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <sqlite3.h>

namespace qz {
namespace {

using namespace signup_screen;

QString msg(const char* Text) { return QString::fromUtf8(Text); }
// An error counts as shown unless it was hidden explicitly, so this also works on a page that is
// not on screen.
QString shown(FieldError* Error) { return Error->isHidden() ? QString() : Error->text(); }

// Types Text as the user would and leaves the field.
void type_and_leave(QLineEdit* Edit, const QString& Text) {
  Edit->setText(Text);
  // setText() only emits textChanged. The signals for typing and for leaving the field come from
  // real input, so they are sent by hand.
  Q_EMIT Edit->textEdited(Text);
  Q_EMIT Edit->editingFinished();
}

class SignUpScreenTest : public test::AuthScreensTest {
 protected:
  // The outer blanks, the capitals and the gap in the phone number are deliberate; the sign-up
  // test checks what becomes of them.
  void fill(SignUpScreen& Page) {
    Page.full_name_input_->setText(QStringLiteral(" Ana Lopez "));
    Page.email_input_->setText(QStringLiteral(" Ana@Example.ORG "));
    Page.organization_input_->setText(QStringLiteral("Helping Hands"));
    Page.phone_number_input_->setText(QStringLiteral("98765 43210"));
    Page.password_input_->setText(QStringLiteral(" pass word 1 "));
    Page.confirm_password_input_->setText(QStringLiteral(" pass word 1 "));
  }
};

TEST_F(SignUpScreenTest, FieldRulesOnLeave) {
  SignUpScreen Page;
  const struct {
    // Pointers to members let each row name the field it types into and the error that belongs to
    // it.
    QLineEdit* SignUpScreen::*Field;
    FieldError* SignUpScreen::*Error;
    const char* Text;
    const char* Message;  // "" when fine
  } Cases[] = {
      {&SignUpScreen::full_name_input_, &SignUpScreen::full_name_error_, "   ", MESSAGE_FULL_NAME},
      {&SignUpScreen::full_name_input_, &SignUpScreen::full_name_error_, " A ", MESSAGE_FULL_NAME},
      {&SignUpScreen::full_name_input_, &SignUpScreen::full_name_error_, "Al", ""},
      {&SignUpScreen::email_input_, &SignUpScreen::email_error_, " ANA@EXAMPLE.ORG ", ""},
      {&SignUpScreen::email_input_, &SignUpScreen::email_error_, "ana@example", MESSAGE_EMAIL},
      {&SignUpScreen::email_input_, &SignUpScreen::email_error_, "a b@example.org", MESSAGE_EMAIL},
      {&SignUpScreen::email_input_, &SignUpScreen::email_error_, "a@b@example.org", MESSAGE_EMAIL},
      {&SignUpScreen::organization_input_, &SignUpScreen::organization_error_, "  ", MESSAGE_ORGANIZATION},
      {&SignUpScreen::phone_number_input_, &SignUpScreen::phone_error_, "(0) 98-76", ""},
      {&SignUpScreen::phone_number_input_, &SignUpScreen::phone_error_, "\u00b2", ""},
      {&SignUpScreen::phone_number_input_, &SignUpScreen::phone_error_, "\u00bd ext", MESSAGE_PHONE},
      {&SignUpScreen::password_input_, &SignUpScreen::password_error_, "abc1234", MESSAGE_PASSWORD},
      {&SignUpScreen::password_input_, &SignUpScreen::password_error_, "abcd1234", ""},
  };
  for (const auto& Case : Cases) {
    type_and_leave(Page.*Case.Field, QString::fromUtf8(Case.Text));
    EXPECT_EQ(shown(Page.*Case.Error).contains(msg(Case.Message)) && *Case.Message != 0, *Case.Message != 0)
        << Case.Text;
    if (*Case.Message != 0) {
      EXPECT_TRUE(shown(Page.*Case.Error).contains(msg(Case.Message))) << Case.Text;
    }
  }
  // The confirmation differs by one trailing blank; typing clears; leaving empty shows nothing.
  type_and_leave(Page.confirm_password_input_, QStringLiteral("abcd1234 "));
  // The last row left abcd1234 in the password field. The confirmation is compared without
  // trimming, so one extra blank is a difference.
  EXPECT_TRUE(shown(Page.confirm_error_).contains(msg(MESSAGE_CONFIRM)));
  Page.password_input_->setText(QStringLiteral("abcd12345"));  // a change of the password clears it
  EXPECT_TRUE(Page.confirm_error_->isHidden());
  type_and_leave(Page.full_name_input_, QStringLiteral("A"));
  // clear() changes the text without emitting textEdited, so the message from the short name is
  // still there when the field is left.
  Page.full_name_input_->clear();
  Q_EMIT Page.full_name_input_->editingFinished();
  EXPECT_FALSE(Page.full_name_error_->isHidden());  // leaving an empty field leaves the message
  // Only the signal for typing removes the message, even when the text is empty.
  Q_EMIT Page.full_name_input_->textEdited(QString());
  EXPECT_TRUE(Page.full_name_error_->isHidden());
}

// The five are name, address, organization, phone and password. Country already has a choice, and
// an empty confirmation equals the empty password, so neither complains.
TEST_F(SignUpScreenTest, SubmittingAnUntouchedPageShowsFiveMessages) {
  SignUpScreen Page;
  Page.show();
  Page.reset();
  Page.on_submit_clicked();
  EXPECT_FALSE(Page.full_name_error_->isHidden());
  EXPECT_FALSE(Page.email_error_->isHidden());
  EXPECT_FALSE(Page.organization_error_->isHidden());
  EXPECT_TRUE(Page.country_error_->isHidden());
  EXPECT_FALSE(Page.phone_error_->isHidden());
  EXPECT_FALSE(Page.password_error_->isHidden());
  EXPECT_TRUE(Page.confirm_error_->isHidden());
  // The hint gives way to the password error.
  EXPECT_TRUE(Page.password_hint_->isHidden());
  EXPECT_TRUE(Page.form_error_->isHidden());
  // The focus goes to the first field that failed, where the user has to start.
  EXPECT_EQ(Page.focusWidget(), Page.full_name_input_);
  // Failed checks end the submit before any background call starts.
  EXPECT_FALSE(Page.is_busy());
}

// The code follows the country only until the user picks one. "Other" has no code of its own, so
// after Kenya it keeps +254.
TEST_F(SignUpScreenTest, DiallingCodeFollowsTheCountryUntilChosen) {
  SignUpScreen Page;
  const auto Dial = [&] { return Page.dial_code_combo_->current_value().toString(); };
  EXPECT_EQ(Page.country_combo_->current_value().toString(), QStringLiteral("India"));
  EXPECT_EQ(Dial(), QStringLiteral("+91"));
  EXPECT_EQ(Page.dial_code_combo_->count(), 48);
  const struct {
    const char* Country;
    const char* Dial;
  } Following[] = {{"Kenya", "+254"}, {"Other", "+254"}, {"Canada", "+1"}};
  for (const auto& Step : Following) {
    Page.country_combo_->set_current_value(QString::fromUtf8(Step.Country));
    EXPECT_EQ(Dial(), QString::fromUtf8(Step.Dial)) << Step.Country;
  }
  // Several countries can share a code, so selecting by value has to settle on one entry.
  EXPECT_EQ(Page.dial_code_combo_->currentIndex(), 1);  // the first "+1", of United States
  Page.country_combo_->set_current_value(QStringLiteral("Other"));
  // Before the reset the code was still +1 from Canada. A reset works the code out again, and with
  // "Other" there is none to follow, so the default comes back.
  Page.reset();
  EXPECT_EQ(Dial(), QStringLiteral("+91"));  // "Other" stays, the code is the default
  EXPECT_EQ(Page.country_combo_->current_value().toString(), QStringLiteral("Other"));
  Page.dial_code_combo_->set_current_value(QStringLiteral("+44"));  // the user's own pick
  Page.country_combo_->set_current_value(QStringLiteral("Kenya"));
  EXPECT_EQ(Dial(), QStringLiteral("+44"));
  // The reset also forgets the user's pick, so the code follows Kenya again.
  Page.reset();
  EXPECT_EQ(Dial(), QStringLiteral("+254"));
}

// The bar appears once a password is entered. From abcd1234 a capital raises the score from 1 to
// 2, and four more characters raise it to 3.
TEST_F(SignUpScreenTest, StrengthBarAndHint) {
  SignUpScreen Page;
  Page.show();
  EXPECT_TRUE(Page.strength_bar_->isHidden());
  EXPECT_EQ(Page.password_hint_->text(), QString::fromLatin1(auth_widgets::PASSWORD_HINT));
  const struct {
    const char* Password;
    int Score;
  } Cases[] = {{"abc", 0}, {"abcd1234", 1}, {"abcD1234", 2}, {"abcD1234efgh", 3}};
  for (const auto& Case : Cases) {
    Page.password_input_->setText(QString::fromUtf8(Case.Password));
    EXPECT_FALSE(Page.strength_bar_->isHidden());
    EXPECT_EQ(Page.strength_bar_->value(), Case.Score);
    EXPECT_EQ(Page.password_hint_->text(), QStringLiteral("Strength: ") + strength_label(Case.Score) +
                                              QStringLiteral(". ") + QString::fromLatin1(auth_widgets::PASSWORD_HINT));
    // The colour is set through the bar's style sheet, so that is where it is looked for.
    EXPECT_TRUE(Page.strength_bar_->styleSheet().contains(strength_color(Case.Score)));
  }
}

// Takes the filled form through to a signed-in account, with the recovery dialog closed unsaved on
// the way.
TEST_F(SignUpScreenTest, CreatesTheAccountShowsTheCodeOnceAndSignsIn) {
  SignUpScreen Page;
  QStringList SignedUp;
  qz::connect(&Page, &SignUpScreen::SignedUp, &Page, [&](const QString& Email) { SignedUp << Email; },
              QStringLiteral("test_signed_up"));
  QString ShownCode;
  OnModal = [&](QDialog& Dialog) {
    // The dialog exists only while the modal runner is active, so its text is copied now. The cast
    // relies on this being the one modal dialog the page opens here.
    ShownCode = static_cast<RecoveryCodeDialog&>(Dialog).code_label()->text();
    return int(QDialog::Rejected);  // closed without saving: the same road on
  };
  fill(Page);
  EXPECT_TRUE(Page.has_typed_anything());
  Page.on_submit_clicked();
  // The text changes within the call to submit, before any event is processed.
  EXPECT_EQ(Page.submit_button_->text(), QStringLiteral("Creating account\u2026"));
  Page.on_submit_clicked();  // ignored while it runs
  ASSERT_TRUE(wait_until([&] { return !SignedUp.isEmpty(); }));
  // Waits for anything still running, so a second account call from the ignored submit would show
  // up in the checks below.
  settle();
  // The address comes out trimmed and in lower case, and exactly once.
  EXPECT_EQ(SignedUp, QStringList{QStringLiteral("ana@example.org")});
  EXPECT_EQ(ModalRuns, 1);
  // Six groups of four characters make 24, and the five separators between them bring it to 29.
  EXPECT_EQ(ShownCode.size(), 29);  // two rows of three groups
  const UserAccount Ana = *repo().get_by_email(QStringLiteral("ana@example.org"));
  EXPECT_EQ(Ana.Role, QStringLiteral("Owner"));
  // The blank is dropped and the dialling code put in front: 98765 43210 with +91 becomes
  // +919876543210.
  EXPECT_EQ(Ana.Phone, QStringLiteral("+919876543210"));
  EXPECT_EQ(Ana.Country, QStringLiteral("India"));
  EXPECT_EQ(service().resolve_gate(), QLatin1String(auth_service::GATE_SIGNED_IN));
  // Signs in with the password exactly as typed, outer blanks included.
  EXPECT_TRUE(service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral(" pass word 1 ")).Status ==
              QStringLiteral("ok"));
}

// Covers two ways to fail: the service refuses a known address, and then the database itself gives
// an error. Both must leave the page usable.
TEST_F(SignUpScreenTest, ARefusalOrAFailureReturnsToTheForm) {
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  SignUpScreen Page;
  fill(Page);
  Page.on_submit_clicked();
  ASSERT_TRUE(wait_until([&] { return !Page.is_busy(); }));
  // The form's address has other capitals and blanks than the stored one, and still counts as the
  // same account.
  EXPECT_EQ(shown(Page.form_error_).contains(QStringLiteral("An account with this email already exists.")), true);
  EXPECT_EQ(Page.submit_button_->text(), QStringLiteral("Create account"));

  // The account table is gone: the account call itself fails.
  sqlite3* Db = nullptr;
  // A separate connection removes the table behind the service's back and is closed again before
  // the next submit.
  ASSERT_EQ(sqlite3_open(db_path().toUtf8().constData(), &Db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(Db, "DROP TABLE users", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(Db);
  // With a new address the message cannot come from the refusal of a duplicate.
  Page.email_input_->setText(QStringLiteral("bo@example.org"));
  Page.on_submit_clicked();
  ASSERT_TRUE(wait_until([&] { return !Page.is_busy(); }));
  EXPECT_TRUE(shown(Page.form_error_).contains(msg(MESSAGE_CREATE_FAILED)));
  EXPECT_TRUE(Page.submit_button_->isEnabled());
  // The form keeps what was typed, blanks included, so the user can try again.
  EXPECT_EQ(Page.full_name_input_->text(), QStringLiteral(" Ana Lopez "));
  // No account was created by the page, so no recovery code was shown either time.
  EXPECT_EQ(ModalRuns, 0);
}

// Blanks alone and a changed country do not count as typing. One real character does, even after a
// blank and even in the confirmation field.
TEST_F(SignUpScreenTest, TypedAnythingIgnoresBlanksAndChoices) {
  SignUpScreen Page;
  EXPECT_FALSE(Page.has_typed_anything());
  Page.country_combo_->set_current_value(QStringLiteral("Kenya"));
  Page.phone_number_input_->setText(QStringLiteral("   "));
  EXPECT_FALSE(Page.has_typed_anything());
  Page.confirm_password_input_->setText(QStringLiteral(" x"));
  EXPECT_TRUE(Page.has_typed_anything());
}

}  // namespace
}  // namespace qz
