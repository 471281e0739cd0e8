#include "screens/auth/forgot_password_dialog.h"

#include "screens/auth/auth_screens_fixture.h"
#include "core/font_manager.h"
#include "core/stylesheet.h"
#include "support/screenshots.h"
#include "widgets/feedback.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <atomic>
#include <utility>
#include <vector>

namespace qz {
namespace {

using namespace forgot_password_dialog;
using test::StandInReply;

QString text(const char* Message) { return QString::fromUtf8(Message); }

class ForgotPasswordTest : public test::AuthScreensTest {
 protected:
  void SetUp() override {
    AuthScreensTest::SetUp();
    const auto Created = sign_up(QStringLiteral("ana@example.org"));
    // The recovery code is optional and is dereferenced on the next line, so a failed sign-up has
    // to stop here.
    ASSERT_TRUE(Created.Success);
    Code = *Created.RecoveryCode;
  }
  // Uses isHidden() and not isVisible(): a dialog that was never shown has no visible children,
  // yet an error that was not hidden explicitly should still be read.
  static QString shown(FieldError* Error) { return Error->isHidden() ? QString() : Error->text(); }
  QString Code;
  // The outer blanks are deliberate: the same text, blanks included, is later given to sign_in.
  const QString NEW_PASSWORD = QStringLiteral(" new pass 99 ");
};

// Both tabs take over the address exactly as passed, with its blank and capitals. Only the visible
// tab's reset button may be the default, or Return could start the reset of the tab nobody sees.
TEST_F(ForgotPasswordTest, DefaultButtonFollowsTheVisibleTab) {
  ForgotPasswordDialog Dialog(QStringLiteral(" Ana@Example.org"));
  EXPECT_EQ(Dialog.online_tab()->email_input_->text(), QStringLiteral(" Ana@Example.org"));
  EXPECT_EQ(Dialog.recovery_tab()->email_input_->text(), QStringLiteral(" Ana@Example.org"));
  // Going back to 0 shows that the default also returns, not just that it moves away once.
  for (const int Index : {0, 1, 0}) {
    Dialog.tabs()->setCurrentIndex(Index);
    EXPECT_EQ(Dialog.online_tab()->reset_button_->isDefault(), Index == 0);
    EXPECT_EQ(Dialog.online_tab()->reset_button_->autoDefault(), Index == 0);
    EXPECT_EQ(Dialog.recovery_tab()->reset_button_->isDefault(), Index == 1);
    EXPECT_EQ(Dialog.recovery_tab()->reset_button_->autoDefault(), Index == 1);
  }
  // A dialog that is given up names no account, even though an address was filled in.
  Dialog.reject();
  EXPECT_EQ(Dialog.reset_email(), QString());
}

TEST_F(ForgotPasswordTest, RecoveryCodeInAnyWrittenFormResets) {
  const QString Grouped = [this] {
    QString G;
    // Puts a dash before each group of four except the first, so ABCDEFGH becomes ABCD-EFGH.
    for (int I = 0; I < Code.size(); I += 4) G += (I ? QStringLiteral("-") : QString()) + Code.mid(I, 4);
    return G;
  }();
  // The forms are lower case, groups joined by dashes, and groups joined by blanks with more
  // blanks around them. The same code is used in all three rounds, so the test also expects it to
  // stay valid after a reset.
  for (const QString& Typed : QStringList{Code.toLower(), Grouped, QStringLiteral("  ") + Grouped.split(u'-').join(u' ') + u' '}) {
    ForgotPasswordDialog Dialog(QStringLiteral(" ANA@example.org "));
    Dialog.tabs()->setCurrentIndex(1);
    RecoveryCodeResetTab* Tab = Dialog.recovery_tab();
    Tab->recovery_code_input_->setText(Typed);
    Tab->new_password_input_->setText(NEW_PASSWORD);
    Tab->reset_button_->click();
    EXPECT_FALSE(Tab->reset_button_->isEnabled());  // busy while it hashes
    // click() on a disabled button does nothing, so no second reset starts.
    Tab->reset_button_->click();                    // ignored
    ASSERT_TRUE(wait_until([&] { return Dialog.result() == QDialog::Accepted; })) << Typed.toStdString();
    // The dialog reports the address trimmed and in lower case, not as it was typed.
    EXPECT_EQ(Dialog.reset_email(), QStringLiteral("ana@example.org"));
  }
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), NEW_PASSWORD).Status, QStringLiteral("ok"));
}

// The rows follow the order of the checks: address, blank code, password, and only then the
// comparison of the code. In the third row ABCD is wrong too, but the password without a digit is
// reported first. Dashes alone are not blank, so they count as a wrong code, and an unknown
// address gets that same message.
TEST_F(ForgotPasswordTest, RecoveryTabChecksOneFieldAtATime) {
  const struct {
    const char* Email;
    const char* Code;
    const char* Password;
    int ErrorField;  // 0 e-mail, 1 code, 2 password
    const char* Message;
  } Cases[] = {
      {"not an address", "", "", 0, MESSAGE_EMAIL},
      {"ana@example.org", "   ", "x", 1, MESSAGE_RECOVERY_CODE},
      {"ana@example.org", "ABCD", "abcdefgh", 2, MESSAGE_PASSWORD},
      {"ana@example.org", "----", "abcd1234", 1, MESSAGE_RECOVERY_MISMATCH},
      {"bo@example.org", "ABCD", "abcd1234", 1, MESSAGE_RECOVERY_MISMATCH},
  };
  for (const auto& Case : Cases) {
    ForgotPasswordDialog Dialog;
    RecoveryCodeResetTab* Tab = Dialog.recovery_tab();
    Tab->email_input_->setText(QString::fromUtf8(Case.Email));
    Tab->recovery_code_input_->setText(QString::fromUtf8(Case.Code));
    Tab->new_password_input_->setText(QString::fromUtf8(Case.Password));
    Tab->reset_button_->click();
    // Some rows stop at a field check and others may start a background call; settle() covers
    // both, as it returns quickly when nothing is running.
    settle();
    const QString Shown[] = {shown(Tab->email_error_), shown(Tab->recovery_code_error_), shown(Tab->new_password_error_)};
    // The message must appear in the expected field and be absent from the other two.
    for (int I = 0; I < 3; ++I)
      EXPECT_EQ(Shown[I].contains(text(Case.Message)), I == Case.ErrorField) << Case.Email << " " << Case.Code;
    EXPECT_NE(Dialog.result(), QDialog::Accepted);
  }
}

TEST_F(ForgotPasswordTest, EmailedCodeResetsThroughTheAccountServer) {
  ForgotPasswordDialog Dialog(QStringLiteral("  ANA@example.org"));
  OnlineResetTab* Tab = Dialog.online_tab();
  Tab->send_button_->click();
  EXPECT_FALSE(Tab->send_button_->isEnabled());
  EXPECT_EQ(Tab->status_label_->text(), QStringLiteral("Sending a code\u2026"));
  // The send button is disabled while the request runs, so its return marks the arrival of the
  // answer.
  ASSERT_TRUE(wait_until([&] { return Tab->send_button_->isEnabled(); }));
  EXPECT_EQ(Tab->send_button_->text(), QStringLiteral("Send new code"));
  EXPECT_EQ(Tab->status_label_->text(), code_sent_message(QStringLiteral("ana@example.org")));

  Tab->code_input_->setText(QStringLiteral("000000"));
  Tab->new_password_input_->setText(NEW_PASSWORD);
  Tab->reset_button_->click();
  ASSERT_TRUE(wait_until([&] { return Tab->reset_button_->isEnabled(); }));
  EXPECT_TRUE(shown(Tab->code_error_).contains(wrong_code_message(2)));
  // The rejected code stays in the field and is selected, so typing the next one replaces it.
  EXPECT_EQ(Tab->code_input_->selectedText(), QStringLiteral("000000"));

  Tab->code_input_->setText(QString::fromStdString(Server.sent_code("ana@example.org")));
  // Finished while the other tab is on screen: the dialog still names the account.
  Dialog.tabs()->setCurrentIndex(1);
  Tab->on_reset_clicked();
  ASSERT_TRUE(wait_until([&] { return Dialog.result() == QDialog::Accepted; }))
      << shown(Tab->code_error_).toStdString() << shown(Tab->form_error_).toStdString();
  EXPECT_EQ(Dialog.reset_email(), QStringLiteral("ana@example.org"));
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), NEW_PASSWORD).Status, QStringLiteral("ok"));
}

TEST_F(ForgotPasswordTest, EachServerAnswerHasItsMessage) {
  const struct {
    const char* Status;
    bool IsFormLevel;
    const char* Message;
  } Cases[] = {
      {"rate_limited", true, MESSAGE_RATE_LIMITED},
      {"unavailable", true, MESSAGE_UNAVAILABLE},
      {"invalid_email", false, MESSAGE_SEND_FAILED},
      {"odd", false, MESSAGE_SEND_FAILED},
  };
  // The first two answers concern the service as a whole and go to the form error; the others go
  // under the address. A status the dialog does not know, such as "odd", gets the general message.
  for (const auto& Case : Cases) {
    Server.set_request_status(Case.Status);
    ForgotPasswordDialog Dialog(QStringLiteral("ana@example.org"));
    OnlineResetTab* Tab = Dialog.online_tab();
    Tab->on_send_clicked();
    ASSERT_TRUE(wait_until([&] { return Tab->send_button_->isEnabled(); }));
    EXPECT_EQ(shown(Case.IsFormLevel ? Tab->form_error_ : Tab->email_error_).contains(text(Case.Message)), true)
        << Case.Status;
  }
  ForgotPasswordDialog Dialog(QStringLiteral("nobody@example.org"));
  Dialog.online_tab()->on_send_clicked();
  ASSERT_TRUE(wait_until([&] { return Dialog.online_tab()->send_button_->isEnabled(); }));
  EXPECT_TRUE(shown(Dialog.online_tab()->email_error_).contains(text(MESSAGE_NOT_FOUND)));
  // Four requests are the four rows above. The server is new for each test, so a fifth would have
  // come from the unknown address.
  EXPECT_EQ(Server.count("/auth/otp/request"), 4u);  // nothing sent for an unknown address
}

TEST_F(ForgotPasswordTest, OfflineAndFailedConfirmationMessages) {
  // Nothing is expected to listen on port 1 of the local machine, so the connection fails without
  // real network trouble.
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:1");
  ForgotPasswordDialog Dialog(QStringLiteral("ana@example.org"));
  OnlineResetTab* Tab = Dialog.online_tab();
  Tab->on_send_clicked();
  ASSERT_TRUE(wait_until([&] { return Tab->send_button_->isEnabled(); }));
  EXPECT_TRUE(shown(Tab->form_error_).contains(text(MESSAGE_SEND_OFFLINE)));
  Tab->code_input_->setText(QStringLiteral("123456"));
  Tab->new_password_input_->setText(NEW_PASSWORD);
  Tab->on_reset_clicked();
  ASSERT_TRUE(wait_until([&] { return Tab->reset_button_->isEnabled(); }));
  EXPECT_TRUE(shown(Tab->form_error_).contains(text(MESSAGE_RESET_OFFLINE)));
  // Being offline says nothing about the code, so it is not selected for replacement as a wrong
  // one is.
  EXPECT_EQ(Tab->code_input_->selectedText(), QString());
  test::grab_for_review(Dialog, QStringLiteral("forgot_password_"), QStringLiteral("offline"));

  // A "verified" without a valid receipt replaces nothing.
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
  // The same dialog goes on with the real address restored, which relies on the address being
  // looked up for each request. The code is now right and the server says so, but the receipt's
  // signature is bad.
  Server.set_receipt_fault(test::AccountServerStandIn::ReceiptFault::BadSignature);
  Tab->on_send_clicked();
  ASSERT_TRUE(wait_until([&] { return Tab->send_button_->isEnabled(); }));
  Tab->code_input_->setText(QString::fromStdString(Server.sent_code("ana@example.org")));
  Tab->on_reset_clicked();
  ASSERT_TRUE(wait_until([&] { return Tab->reset_button_->isEnabled(); }));
  EXPECT_TRUE(shown(Tab->code_error_).contains(text(MESSAGE_RESET_FAILED)));
  // Zero is the result a dialog starts with, so it has not been accepted.
  EXPECT_EQ(Dialog.result(), 0);
}

// The widgets of Tab's column that are on screen, top to bottom, each with its place in Tab.
std::vector<std::pair<QWidget*, QRect>> shown_column(QWidget* Tab) {
  std::vector<std::pair<QWidget*, QRect>> Column;
  for (QWidget* W : Tab->findChildren<QWidget*>()) {
    // isVisible() also takes the parents into account, so the dialog must be on screen or the
    // column comes out empty. Plain containers are left out because they enclose the controls by
    // design.
    if (!W->isVisible() || (qobject_cast<QLabel*>(W) == nullptr && qobject_cast<QLineEdit*>(W) == nullptr &&
                            qobject_cast<QPushButton*>(W) == nullptr))
      continue;
    // Positions are mapped into Tab, since widgets with different parents could not be compared by
    // their own geometry.
    Column.emplace_back(W, QRect(W->mapTo(Tab, QPoint(0, 0)), W->size()));
  }
  return Column;
}

// A message that appears while the dialog is on screen makes the dialog as tall as its lines
// need: every label gets the height its wrapped text takes and no control is drawn over another
// (the password hint over the field's border, a message over the button).
TEST_F(ForgotPasswordTest, AMessageInTheShownDialogGrowsItWithNothingDrawnOverAnother) {
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:1");
  // The program's own look, whose field frames and padding make the rows tall enough to touch.
  struct ProgramLook {
    // The style sheet applies to the whole application, so the destructor clears it, also when an
    // assertion ends the test early. Look is declared before the dialog and therefore outlives it.
    ProgramLook() {
      qApp->setStyleSheet(stylesheet::app_stylesheet());
      QApplication::setFont(FontManager::create_default_font());
    }
    ~ProgramLook() { qApp->setStyleSheet(QString()); }
  } Look;
  ForgotPasswordDialog Dialog(QStringLiteral("ana@example.org"));
  Dialog.show();
  QCoreApplication::processEvents();
  const int HeightBefore = Dialog.height();
  OnlineResetTab* Tab = Dialog.online_tab();
  Tab->on_send_clicked();
  ASSERT_TRUE(wait_until([&] { return Tab->send_button_->isEnabled(); }));
  Tab->code_input_->setText(QStringLiteral("123456"));
  Tab->new_password_input_->setText(NEW_PASSWORD);
  Tab->on_reset_clicked();
  ASSERT_TRUE(wait_until([&] { return Tab->reset_button_->isEnabled(); }));
  ASSERT_TRUE(shown(Tab->form_error_).contains(text(MESSAGE_RESET_OFFLINE)));
  // A wrapped label's height depends on its width, so one layout pass can ask for another. Several
  // rounds let the sizes settle before they are measured.
  for (int Round = 0; Round < 3; ++Round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
  EXPECT_GT(Dialog.height(), HeightBefore);
  const auto Column = shown_column(Tab);
  // Without a minimum the checks below would pass on an empty column.
  ASSERT_GE(Column.size(), 8u);
  for (const auto& [W, Place] : Column) {
    // A wrapping label needs the height its text takes at its actual width; for the other widgets
    // the minimum size hint is the measure.
    if (auto* Label = qobject_cast<QLabel*>(W); Label != nullptr && Label->wordWrap()) {
      EXPECT_GE(Place.height(), Label->heightForWidth(Place.width())) << Label->text().toStdString();
    } else {
      EXPECT_GE(Place.height(), W->minimumSizeHint().height()) << W->metaObject()->className();
    }
    for (const auto& [Other, OtherPlace] : Column) {
      // A widget naturally overlaps its own parents and children, so only unrelated pairs are
      // compared.
      if (Other != W && !W->isAncestorOf(Other) && !Other->isAncestorOf(W)) {
        EXPECT_FALSE(Place.intersects(OtherPlace)) << W->metaObject()->className() << " over "
                                                   << Other->metaObject()->className();
      }
    }
  }
  test::grab_for_review(Dialog, QStringLiteral("forgot_password_"), QStringLiteral("offline_shown"));
}

// Zero and negative counts both mean no attempts are left, and a count of one takes the singular.
TEST(WrongCodeMessageTest, OneSentencePerCount) {
  EXPECT_EQ(wrong_code_message(0), text(MESSAGE_TOO_MANY_ATTEMPTS));
  EXPECT_EQ(wrong_code_message(-2), text(MESSAGE_TOO_MANY_ATTEMPTS));
  EXPECT_EQ(wrong_code_message(1),
            QStringLiteral("That code isn't right. You have 1 attempt left. Check the newest email from Quillora."));
  EXPECT_EQ(wrong_code_message(3),
            QStringLiteral("That code isn't right. You have 3 attempts left. Check the newest email from Quillora."));
}

TEST_F(ForgotPasswordTest, ADialogClosedDuringAHangingRequestEndsCleanly) {
  StandInReply Hang = StandInReply::json(R"({"status": "sent"})");
  // The delay keeps the request open well past the deletion of the dialog below.
  Hang.DelayMs = 1500;
  Server.override_reply("/auth/otp/request", Hang);
  {
    auto* Dialog = new ForgotPasswordDialog(QStringLiteral("ana@example.org"));
    Dialog->online_tab()->on_send_clicked();
    Dialog->reject();
    delete Dialog;  // the request is still waiting on the server
  }
  // Deleting the dialog neither waits for the call nor ends it. When the result comes in, the
  // dialog is gone, so handling it must not touch the dialog's widgets.
  EXPECT_EQ(auth_widgets::running_calls(), 1);
  EXPECT_TRUE(auth_widgets::wait_for_running_calls(15000));
}

}  // namespace
}  // namespace qz
