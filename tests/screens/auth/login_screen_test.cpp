/*
 * Tests the sign-in page: its field checks, the lockout after repeated wrong passwords, the length
 * of a session and the return from a password reset. A sign-in runs in the background, so the
 * tests press the button and wait until the page is no longer busy before they look at messages or
 * at the service's gate. Time comes from the fixture's clock, and the countdown is driven by
 * calling its tick directly, so no test waits for real seconds.
 */
#include "screens/auth/login_screen.h"

#include "screens/auth/auth_screens_fixture.h"
#include "screens/auth/forgot_password_dialog.h"
#include "widgets/feedback.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace qz {
namespace {

using namespace login_screen;

// Starts each test with an existing account that is signed out, and keeps its recovery code for
// the reset test.
class LoginScreenTest : public test::AuthScreensTest {
 protected:
  void SetUp() override {
    AuthScreensTest::SetUp();
    const auto Created = sign_up(QStringLiteral("ana@example.org"));
    ASSERT_TRUE(Created.Success);
    Code = *Created.RecoveryCode;
    service().sign_out();
  }
  // One attempt through the button, waited for.
  void attempt(LoginScreen& Page, const QString& Password) {
    Page.password_input_->setText(Password);
    // During a lockout the button is disabled and click() does nothing, so the wait then ends at
    // once without an attempt.
    Page.sign_in_button_->click();
    ASSERT_TRUE(wait_until([&] { return !Page.is_busy(); }));
  }
  static QString shown(FieldError* Error) { return Error->isHidden() ? QString() : Error->text(); }
  QString Code;
};

// Longer times stay in seconds too: 900 is shown as 900 s, not as minutes.
TEST(LockoutMessageTest, WholeSeconds) {
  for (const int Seconds : {1, 60, 900})
    EXPECT_EQ(lockout_message(Seconds),
              QStringLiteral("Too many wrong passwords. For your security, try again in %1 s.").arg(Seconds));
}

// Follows one page from the first wrong password through the lockout to its end. The first attempt
// and the four in the loop make five.
TEST_F(LoginScreenTest, ResetFillsTheLastAddressAndWrongPasswordsEndInACountdown) {
  LoginScreen Page;
  Page.reset();
  EXPECT_EQ(Page.email_input_->text(), QStringLiteral("ana@example.org"));

  attempt(Page, QStringLiteral("wrong one 1"));
  EXPECT_TRUE(shown(Page.password_error_).contains(QString::fromUtf8(MESSAGE_WRONG_PASSWORD)));
  EXPECT_EQ(Page.password_input_->selectedText(), QStringLiteral("wrong one 1"));
  for (int I = 0; I < 4; ++I) attempt(Page, QStringLiteral("wrong one 1"));
  // The fifth starts the lockout: the countdown, and no wrong-password message.
  EXPECT_EQ(Page.lockout_seconds_left(), 60);  // the test clock stands still
  EXPECT_TRUE(shown(Page.password_error_).isEmpty());
  EXPECT_TRUE(shown(Page.form_error_).contains(lockout_message(60)));
  EXPECT_EQ(Page.sign_in_button_->toolTip(), lockout_message(60));
  EXPECT_FALSE(Page.sign_in_button_->isEnabled());
  EXPECT_TRUE(Page.lockout_timer_->isActive());

  // Each tick takes one second off, from 60 to 59 here, whether or not real time has passed.
  Page.on_lockout_tick();
  EXPECT_TRUE(shown(Page.form_error_).contains(lockout_message(59)));
  Page.email_input_->setText(QStringLiteral("x"));
  // setText() does not emit textEdited, which stands for typing by the user, so the signal is sent
  // by hand.
  Q_EMIT Page.email_input_->textEdited(QStringLiteral("x"));
  EXPECT_FALSE(shown(Page.form_error_).isEmpty());  // typing keeps the countdown message
  Page.reset();                                   // leaving and coming back keeps it too
  EXPECT_TRUE(shown(Page.form_error_).contains(lockout_message(59)));
  while (Page.lockout_seconds_left() > 0) Page.on_lockout_tick();
  EXPECT_TRUE(Page.sign_in_button_->isEnabled());
  EXPECT_TRUE(Page.sign_in_button_->toolTip().isEmpty());
  EXPECT_TRUE(Page.form_error_->isHidden());
  EXPECT_FALSE(Page.lockout_timer_->isActive());
}

// An empty or incomplete address is reported before the password is looked at. The third row shows
// that blanks and capitals around a known address are accepted, as the complaint moves on to the
// password.
TEST_F(LoginScreenTest, FieldChecksBeforeAnyAttempt) {
  const struct {
    const char* Email;
    const char* Password;
    bool IsEmailError;
    const char* Message;
  } Cases[] = {
      {"", "", true, MESSAGE_EMAIL},
      {"ana@", "x", true, MESSAGE_EMAIL},
      {" ANA@example.org ", "", false, MESSAGE_PASSWORD},
      {"bo@example.org", "abc", true, MESSAGE_NOT_FOUND},
  };
  for (const auto& Case : Cases) {
    LoginScreen Page;
    Page.email_input_->setText(QString::fromUtf8(Case.Email));
    attempt(Page, QString::fromUtf8(Case.Password));
    EXPECT_TRUE(shown(Case.IsEmailError ? Page.email_error_ : Page.password_error_).contains(QString::fromUtf8(Case.Message)))
        << Case.Email;
  }
}

// Return in the password field could act twice, through the field itself and through the window's
// default button. Two attempts per key would reach the limit of five by the third Return, so no
// lockout after four proves there is only one.
TEST_F(LoginScreenTest, OneReturnMakesOneAttempt) {
  QDialog Window;  // a default button, as in the sign-in window
  auto* Page = new LoginScreen(&Window);
  Page->reset();
  Window.show();
  Page->password_input_->setFocus();
  Page->password_input_->setText(QStringLiteral("wrong one 1"));
  for (int I = 0; I < 4; ++I) {
    QKeyEvent Return(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the attempt has begun when the wait
    // starts.
    QApplication::sendEvent(Page->password_input_, &Return);
    ASSERT_TRUE(wait_until([&] { return !Page->is_busy(); }));
  }
  EXPECT_EQ(Page->lockout_seconds_left(), 0);  // four Returns are four wrong passwords, not eight
  QKeyEvent Return(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Page->password_input_, &Return);
  ASSERT_TRUE(wait_until([&] { return !Page->is_busy(); }));
  EXPECT_GT(Page->lockout_seconds_left(), 0);
}

// With the box unchecked the session is short: the gate is open right after signing in and asks
// for a login 25 hours later.
TEST_F(LoginScreenTest, RightPasswordSignsInForTheChosenLength) {
  LoginScreen Page;
  bool IsSignedIn = false;
  qz::connect(&Page, &LoginScreen::SignedIn, &Page, [&] { IsSignedIn = true; }, QStringLiteral("test_signed_in"));
  Page.reset();
  Page.keep_signed_in_checkbox_->setChecked(false);
  attempt(Page, QString::fromLatin1(PASSWORD));
  EXPECT_TRUE(IsSignedIn);
  EXPECT_EQ(service().resolve_gate(), QLatin1String(auth_service::GATE_SIGNED_IN));
  Now += std::chrono::hours(25);
  EXPECT_EQ(service().resolve_gate(), QLatin1String(auth_service::GATE_LOGIN));
}

TEST_F(LoginScreenTest, APasswordResetShowsTheNoticeAndFillsTheAddress) {
  LoginScreen Page;
  Page.email_input_->setText(QStringLiteral("typo@example.org"));
  // Stands in for the person at the modal dialog. It runs the reset to its end, because the page
  // reads the result as soon as this returns.
  OnModal = [this](QDialog& Dialog) {
    auto& Reset = static_cast<ForgotPasswordDialog&>(Dialog);
    // The dialog opens with the address typed on the page. It is then changed, so the page can
    // only get the right one back from the dialog.
    EXPECT_EQ(Reset.recovery_tab()->email_input_->text(), QStringLiteral("typo@example.org"));
    Reset.tabs()->setCurrentIndex(1);
    Reset.recovery_tab()->email_input_->setText(QStringLiteral("ana@example.org"));
    Reset.recovery_tab()->recovery_code_input_->setText(Code);
    Reset.recovery_tab()->new_password_input_->setText(QStringLiteral("fresh pass 7"));
    Reset.recovery_tab()->reset_button_->click();
    wait_until([&] { return Reset.result() == QDialog::Accepted; });
    return Reset.result();
  };
  Page.forgot_password_link_->click();
  EXPECT_EQ(ModalRuns, 1);
  EXPECT_EQ(Page.email_input_->text(), QStringLiteral("ana@example.org"));
  EXPECT_FALSE(Page.notice_label_->isHidden());
  EXPECT_EQ(Page.notice_label_->text(), QString::fromUtf8(MESSAGE_PASSWORD_RESET));
  EXPECT_EQ(Page.notice_label_->accessibleName(), QStringLiteral("Password changed. Sign in with your new password."));
  // The new password works, and the attempt takes the notice away.
  attempt(Page, QStringLiteral("fresh pass 7"));
  EXPECT_TRUE(Page.notice_label_->isHidden());
  EXPECT_EQ(service().resolve_gate(), QLatin1String(auth_service::GATE_SIGNED_IN));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// The wait cursor belongs to the whole application, not to the page, so a page destroyed while
// busy must still see it removed.
TEST_F(LoginScreenTest, APageClosedMidSignInLeavesNoWaitCursor) {
  {
    LoginScreen Page;
    Page.reset();
    Page.password_input_->setText(QStringLiteral("wrong one 1"));
    Page.on_sign_in_clicked();
    ASSERT_TRUE(Page.is_busy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
  }
  // Lets the abandoned call finish and its result be processed, so the cursor is checked after
  // both.
  settle();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace qz
