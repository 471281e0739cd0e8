#include "screens/auth/auth_window.h"

#include "core/auth_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace qz {
namespace {

class ScriptedAuthWindow : public AuthWindow {
 public:
  bool Answer = false;
  int Questions = 0;

 protected:
  bool is_quit_confirmed() override {
    ++Questions;
    return Answer;
  }
};

TEST(AuthWindowTest, ContinueLetsStartUpThrough) {
  EXPECT_NE(AuthService::instance().resolve_gate(), QLatin1String(auth_service::GATE_SIGNED_IN));
  AuthWindow Window;
  EXPECT_EQ(Window.windowTitle(), QStringLiteral("Quillora"));
  EXPECT_FALSE(Window.isVisible());
  QTimer::singleShot(0, &Window, [&Window] { Window.continue_button()->click(); });
  EXPECT_EQ(Window.exec(), QDialog::Accepted);
  EXPECT_TRUE(Window.current_session().isEmpty());
}

TEST(AuthWindowTest, EscapeAsksBeforeRejecting) {
  ScriptedAuthWindow Window;
  Window.show();
  QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&Window, &Escape);
  EXPECT_EQ(Window.Questions, 1);
  EXPECT_TRUE(Window.isVisible());  // "Cancel": the window stays

  Window.Answer = true;
  QApplication::sendEvent(&Window, &Escape);
  EXPECT_EQ(Window.Questions, 2);
  EXPECT_FALSE(Window.isVisible());
  EXPECT_EQ(Window.result(), QDialog::Rejected);
}

TEST(AuthServiceTest, SignOutWithoutSessionIsHarmless) {
  AuthService::instance().sign_out();
  EXPECT_EQ(&AuthService::instance(), &AuthService::instance());
  EXPECT_EQ(AuthService::instance().resolve_gate(), QLatin1String(auth_service::GATE_SIGNUP));
}

// Run with --gtest_also_run_disabled_tests; writes auth_window.png into QZ_SCREENSHOT_DIR.
TEST(AuthWindowTest, DISABLED_Screenshot) {
  AuthWindow Window;
  Window.show();
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  ASSERT_TRUE(Window.grab().save(QDir(Folder).filePath(QStringLiteral("auth_window.png"))));
}

}  // namespace
}  // namespace qz
