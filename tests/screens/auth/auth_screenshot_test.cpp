/*
 * Puts the sign-up, login, recovery code and reset screens into chosen states and saves a picture
 * of each. One test walks through them in blocks that build their own window or dialog, while the
 * account and the scripted prompter carry over from block to block. The order matters: the account
 * is created after the sign-up pictures and before the login ones, and the wrong passwords add up
 * to the countdown picture.
 */
#include "screens/auth/auth_window.h"
#include "screens/auth/forgot_password_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/recovery_code_dialog.h"
#include "screens/auth/signup_screen.h"

#include "screens/auth/auth_screens_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace qz {
namespace {

// Run with --gtest_also_run_disabled_tests; writes the sign-in screens into QZ_SCREENSHOT_DIR.
class AuthScreenshotTest : public test::AuthScreensTest {
 protected:
  static void save(QWidget& Widget, const char* Name) {
    Widget.show();
    // Layout and painting depend on the event loop, so the widget is shown and the events are
    // processed before grab() takes the picture.
    QApplication::processEvents();
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
    // A failed assertion returns from save only; the test goes on to the next picture.
    ASSERT_TRUE(Widget.grab().save(QDir(Folder).filePath(QString::fromLatin1(Name))));
  }
};

TEST_F(AuthScreenshotTest, DISABLED_Screens) {
  {
    AuthWindow Window;
    save(Window, "signup_empty.png");
    SignUpScreen* Page = Window.signup_screen();
    Page->full_name_input_->setText(QStringLiteral("A"));
    Page->email_input_->setText(QStringLiteral("ana@example"));
    Page->password_input_->setText(QStringLiteral("abcD1234"));
    Page->confirm_password_input_->setText(QStringLiteral("abcd"));
    Page->on_submit_clicked();
    save(Window, "signup_errors.png");
    Page->reset();
    Page->password_input_->setText(QStringLiteral("abcD1234efgh"));
    save(Window, "signup_strength.png");
  }
  {
    RecoveryCodeDialog Dialog(auth_service::generate_recovery_code());
    save(Dialog, "recovery_code_dialog.png");
    // The scripted prompter hands out this path when asked for a file name, so the click saves
    // without a file picker.
    Prompts->SavePath = path(QStringLiteral("Quillora-recovery-code.txt"));
    Dialog.save_button()->click();
    save(Dialog, "recovery_code_saved.png");
  }
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  // The login pictures need an account that exists but is not signed in.
  service().sign_out();
  {
    AuthWindow Window;
    LoginScreen* Page = Window.login_screen();
    Page->password_input_->setText(QStringLiteral("wrong one 1"));
    Page->on_sign_in_clicked();
    wait_until([&] { return !Page->is_busy(); });
    save(Window, "login_wrong_password.png");
    // With the attempt above these make five wrong passwords, the number that starts the lockout.
    // Each one is waited for so that it counts on its own.
    for (int I = 0; I < 4; ++I) {
      Page->password_input_->setText(QStringLiteral("wrong one 1"));
      Page->on_sign_in_clicked();
      wait_until([&] { return !Page->is_busy(); });
    }
    save(Window, "login_countdown.png");
  }
  {
    AuthWindow Window;
    LoginScreen* Page = Window.login_screen();
    // Reports success without resetting anything, which is enough to bring up the notice.
    OnModal = [](QDialog&) { return int(QDialog::Accepted); };
    Page->forgot_password_link_->click();
    save(Window, "login_reset_notice.png");
  }
  {
    ForgotPasswordDialog Dialog(QStringLiteral("ana@example.org"));
    Dialog.online_tab()->on_send_clicked();
    wait_until([&] { return Dialog.online_tab()->send_button_->isEnabled(); });
    save(Dialog, "reset_email_tab.png");
    Dialog.tabs()->setCurrentIndex(1);
    Dialog.recovery_tab()->recovery_code_input_->setText(QStringLiteral("WRONG-CODE"));
    Dialog.recovery_tab()->new_password_input_->setText(QStringLiteral("abcd1234"));
    Dialog.recovery_tab()->on_reset_clicked();
    wait_until([&] { return !Dialog.recovery_tab()->is_busy(); });
    save(Dialog, "reset_recovery_tab.png");
  }
  {
    AuthWindow Window;
    // Box is a child of Window but lives on the stack. Declared later, it is destroyed first and
    // leaves its parent's list, so Window does not delete it again.
    QMessageBox Box(QMessageBox::Question, QStringLiteral("Quit Quillora?"), QStringLiteral("Quit Quillora?"),
                    QMessageBox::NoButton, &Window);
    Prompts->Answers = {};
    Window.show();
    // The quit question as the prompter builds it, shown without a modal loop.
    Box.setInformativeText(QStringLiteral("You can sign in again the next time you open it."));
    Box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    Box.addButton(QMessageBox::Cancel);
    save(Box, "quit_question.png");
  }
}

}  // namespace
}  // namespace qz
