/*
 * Checks the sign-in dialog from outside: the geometry it picks for a screen area, the page it
 * opens on, how Escape leads to a quit prompt, and what it returns. The fixture supplies the
 * account service and a scripted prompter. A test first puts the service in the wanted state, with
 * no account or signed up and then signed out, and only then builds the window, because the
 * starting page is read straight after construction.
 */
#include "screens/auth/auth_window.h"

#include "screens/auth/auth_screens_fixture.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/signup_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace qz {
namespace {

class AuthWindowTest : public test::AuthScreensTest {
 protected:
  void escape(AuthWindow& Window) {
    QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(&Window, &Escape);
  }
};

// The expected origin is the area's centre less half the size, in QRect's whole-number arithmetic:
// for 1920 by 1040 the centre is (959, 519), giving 479 and 169. The height of 700 shrinks to 680
// in the third area, while the last result stays at 720 by 520 although that is larger than its
// area, so the origin goes negative.
TEST(AuthWindowFitTest, FitsBetweenTheMinimumAndTheArea) {
  const struct {
    QRect Area;
    QRect Expected;
  } Cases[] = {
      {{0, 0, 1920, 1040}, {479, 169, 960, 700}},
      {{0, 0, 1366, 728}, {202, 13, 960, 700}},
      {{0, 0, 1280, 680}, {159, -1, 960, 680}},
      {{0, 0, 640, 480}, {-41, -21, 720, 520}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(auth_window::fitted_geometry({960, 700}, Case.Area), Case.Expected);
}

TEST_F(AuthWindowTest, OpensOnTheGatesPageAndSwitchesWithResets) {
  {
    AuthWindow Window;
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Quillora"));
    EXPECT_EQ(Window.stack()->currentWidget(), Window.signup_screen());
  }
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  service().sign_out();
  AuthWindow Window;
  ASSERT_EQ(Window.stack()->currentWidget(), Window.login_screen());
  EXPECT_EQ(Window.login_screen()->email_input_->text(), QStringLiteral("ana@example.org"));
  Window.login_screen()->password_input_->setText(QStringLiteral("typed"));
  Window.login_screen()->create_account_link_->click();
  EXPECT_EQ(Window.stack()->currentWidget(), Window.signup_screen());
  Window.signup_screen()->sign_in_link_->click();
  EXPECT_EQ(Window.stack()->currentWidget(), Window.login_screen());
  // Leaving the page drops a half-typed password.
  EXPECT_TRUE(Window.login_screen()->password_input_->text().isEmpty());
}

TEST_F(AuthWindowTest, EscapeAsksWithThePagesConsequence) {
  AuthWindow Window;
  Window.show();
  escape(Window);  // the box's escape button: Cancel
  escape(Window);
  Window.signup_screen()->full_name_input_->setText(QStringLiteral("A"));
  Prompts->Answers = {1};  // Cancel
  escape(Window);
  // Text typed on the sign-up page no longer counts once the sign-in page is shown, so the fourth
  // prompt has that page's own wording.
  Window.signup_screen()->sign_in_link_->click();
  Prompts->Answers = {0};  // Quit
  escape(Window);
  ASSERT_EQ(Prompts->Asked.size(), 4u);
  EXPECT_EQ(Prompts->Asked[0].Title, QStringLiteral("Quit Quillora?"));
  EXPECT_EQ(Prompts->Asked[0].InformativeText, QStringLiteral("You can create your account the next time you open it."));
  EXPECT_EQ(Prompts->Asked[0].Buttons.at(0).Label, QStringLiteral("Quit"));
  EXPECT_EQ(Prompts->Asked[0].DefaultIndex, 0);
  EXPECT_EQ(Prompts->Asked[2].InformativeText, QStringLiteral("What you've typed on this page won't be kept."));
  EXPECT_EQ(Prompts->Asked[3].InformativeText, QStringLiteral("You can sign in again the next time you open it."));
  EXPECT_EQ(Window.result(), QDialog::Rejected);
  EXPECT_FALSE(Window.isVisible());
  EXPECT_TRUE(Window.current_session().isEmpty());
}

TEST_F(AuthWindowTest, SignInAcceptsWithTheSession) {
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  service().sign_out();
  AuthWindow Window;
  Window.show();
  Window.login_screen()->password_input_->setText(QString::fromLatin1(PASSWORD));
  Window.login_screen()->sign_in_button_->click();
  // The result may arrive after click() returns, so the test waits for it instead of reading it at
  // once.
  ASSERT_TRUE(wait_until([&] { return Window.result() == QDialog::Accepted; }));
  EXPECT_EQ(Window.current_session().value(QStringLiteral("email")).toString(), QStringLiteral("ana@example.org"));
  EXPECT_EQ(Window.current_session().value(QStringLiteral("role")).toString(), QStringLiteral("Owner"));
  EXPECT_EQ(Window.current_session().size(), 5);
}

}  // namespace
}  // namespace qz
