/*
 * Drives the permission wizard through its real buttons and checks what it stores, then calls the
 * request functions behind its pages directly. The platform is a constructor argument, so the
 * macOS and Windows dialogs can be built on another system. Accepting the dialog, by Skip or by
 * Finish, records completion in the configuration, while rejecting it records nothing. The tests
 * share files on disk and the replaceable network probes, so the fixture clears the files before
 * each test and the probes after it.
 */
#include "widgets/permission_wizard.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "core/font_manager.h"
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace qz {
namespace {

using permission_wizard::WizardPlatform;

class PermissionWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders are really deleted, so the tests need a data folder and a home path of their
    // own. Without the data folder, completed() starts out false.
    QDir(app_paths::data_dir_path()).removeRecursively();
    QDir(documents()).removeRecursively();
    // removeRecursively() leaves a plain file alone, and RequestOperations ends with one at this
    // path; left there, it would block the folder in a later test.
    QFile::remove(documents());
  }
  // Empty functions drop the replaced probes, so no later test gets their fixed answers.
  void TearDown() override { permission_wizard::set_network_probes({}, {}); }

  static QString documents() { return QDir(QDir::homePath()).filePath(QStringLiteral("Documents")); }
  // Loads the configuration anew at each call, so it sees what the dialog saved.
  static bool completed() { return AppConfig::load().has_completed_permission_setup; }
  // findChildren() returns the labels in the order of the widget tree, which lets tests address
  // them by position.
  static QStringList label_texts(QWidget* Page) {
    QStringList Texts;
    for (auto* Label : Page->findChildren<QLabel*>()) Texts << Label->text();
    return Texts;
  }
};

TEST_F(PermissionWizardTest, NothingToSetUpHere) {
  EXPECT_FALSE(permission_wizard::is_wizard_applicable());
  bool WasShown = false;
  // A modal dialog would run its own event loop, which fires this timer while the dialog is
  // active. With no dialog, the timer fires in processEvents() below, before WasShown goes out of
  // scope.
  QTimer::singleShot(0, [&] { WasShown = QApplication::activeModalWidget() != nullptr; });
  permission_wizard::maybe_run_permission_wizard();
  QApplication::processEvents();
  EXPECT_FALSE(WasShown);
  // Finding nothing to set up is not the same as completing the setup, so the flag stays unset.
  EXPECT_FALSE(completed());

  // Built here all the same (as the settings screen may): no pages, and either button completes.
  for (const char* Which : {"skip", "finish"}) {
    // Clears the flag stored by the first round, which would otherwise let the second pass without
    // storing anything.
    QDir(app_paths::data_dir_path()).removeRecursively();
    PermissionWizardDialog Dialog(WizardPlatform::Other);
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Quillora Setup"));
    EXPECT_EQ(Dialog.stack()->count(), 0);
    EXPECT_EQ(Dialog.skip_button()->text(), QStringLiteral("Skip Setup"));
    // With no pages there is nothing to go on to, so the button reads Finish from the start.
    EXPECT_EQ(Dialog.next_button()->text(), QStringLiteral("Finish"));
    (std::string(Which) == "skip" ? Dialog.skip_button() : Dialog.next_button())->click();
    EXPECT_EQ(Dialog.result(), QDialog::Accepted) << Which;
    EXPECT_TRUE(completed()) << Which;
  }
}

TEST_F(PermissionWizardTest, MacPagesWalkToFinishWithoutRequests) {
  PermissionWizardDialog Dialog(WizardPlatform::MacOS);
  ASSERT_EQ(Dialog.stack()->count(), 3);
  EXPECT_GE(Dialog.minimumWidth(), 480);
  const QStringList Titles{QStringLiteral("Files & Folders"), QStringLiteral("Notifications"), QStringLiteral("Network")};
  // In button text "&&" shows a single ampersand, since a lone one marks a shortcut letter. The
  // titles are label texts and keep the plain form.
  const QStringList Buttons{QStringLiteral("Allow Files && Folders Access"),
                            QStringLiteral("Enable Deadline Notifications"), QStringLiteral("Check Network")};
  const QStringList Captions{QStringLiteral("Next"), QStringLiteral("Next"), QStringLiteral("Finish")};
  const QString TitleStyle = QStringLiteral("font-size:") +
                             QString::number(font_manager::FONTS().at(QStringLiteral("large"))) +
                             QStringLiteral("px; font-weight:700;");
  for (int Page = 0; Page < 3; ++Page) {
    // The cast is unchecked and relies on the macOS pages being PermissionPage objects.
    auto* Current = static_cast<PermissionPage*>(Dialog.stack()->currentWidget());
    EXPECT_EQ(Dialog.stack()->currentIndex(), Page);
    const auto Labels = Current->findChildren<QLabel*>();
    // The title has to stay the first label of its page, or this finds another text.
    EXPECT_EQ(Labels.front()->text(), Titles[Page]);
    EXPECT_EQ(Labels.front()->styleSheet(), TitleStyle);
    EXPECT_EQ(Current->request_button()->text(), Buttons[Page]);
    // No request has been made on any page, and Next moves on all the same.
    EXPECT_TRUE(Current->result_label()->text().isEmpty());
    EXPECT_EQ(Dialog.next_button()->text(), Captions[Page]);
    // The first two clicks turn the page; the third, on the last page, accepts the dialog.
    Dialog.next_button()->click();
  }
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(completed());
}

TEST_F(PermissionWizardTest, WindowsRecapIsAlsoTheLastPage) {
  PermissionWizardDialog Dialog(WizardPlatform::Windows);
  ASSERT_EQ(Dialog.stack()->count(), 1);
  EXPECT_EQ(Dialog.next_button()->text(), QStringLiteral("Finish"));
  const QStringList Texts = label_texts(Dialog.stack()->widget(0));
  ASSERT_EQ(Texts.size(), 7);
  EXPECT_EQ(Texts.front(), QStringLiteral("Permissions & Access"));
  EXPECT_EQ(Texts[1], QStringLiteral("\u2022 Read/write your Quillora_Data folder (your organization profiles, "
                                     "proposals, and settings)."));
  EXPECT_EQ(Texts.back(), QStringLiteral("\u2022 Local notifications for grant deadline reminders."));
  // Skip Setup differs from this: it accepts the dialog and stores completion.
  Dialog.reject();  // the close control: nothing is stored
  EXPECT_FALSE(completed());
}

TEST_F(PermissionWizardTest, RequestRunsOnceAndShowsTickOrCross) {
  struct Case {
    permission_wizard::RequestResult Result;
    QString ExpectedText;
    const char* ExpectedToken;
  };
  // The bool of the result picks both the mark and the colour token: true gives a tick in
  // "success", false a cross in "danger".
  const Case Cases[] = {
      {{true, QStringLiteral("Access confirmed.")}, QStringLiteral("\u2713 Access confirmed."), "success"},
      {{false, QStringLiteral("Nope.")}, QStringLiteral("\u2717 Nope."), "danger"},
  };
  for (const Case& C : Cases) {
    int Calls = 0;
    // The callback holds Calls and C by reference; both outlive Page, which is destroyed at the
    // end of the round.
    PermissionPage Page(QStringLiteral("T"), QStringLiteral("E"), [&] { ++Calls; return C.Result; },
                        QStringLiteral("Ask"));
    Page.request_button()->click();
    // The first click leaves the button disabled and click() does nothing on a disabled button, so
    // Calls stays at 1. This holds after a failed request too, so a page offers no second try.
    Page.request_button()->click();
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Page.request_button()->isEnabled());
    EXPECT_EQ(Page.result_label()->text(), C.ExpectedText);
    EXPECT_EQ(Page.result_label()->styleSheet(),
              QStringLiteral("color:") + theme::COLORS().at(QString::fromLatin1(C.ExpectedToken)) + QLatin1Char(';'));
  }
}

TEST_F(PermissionWizardTest, RequestOperations) {
  // No Documents folder yet: the probe makes it and leaves no file behind.
  EXPECT_EQ(permission_wizard::request_files_and_folders_access(),
            (permission_wizard::RequestResult{true, QStringLiteral("Access confirmed.")}));
  // The folder made for the probe stays; only the probe file is removed again.
  EXPECT_TRUE(QDir(documents()).exists());
  EXPECT_FALSE(QFile::exists(QDir(documents()).filePath(QString::fromLatin1(permission_wizard::PROBE_FILE_NAME))));
  // A file where the folder should be: access denied.
  QDir(documents()).removeRecursively();
  // A file in the folder's place makes the probe fail without relying on access rights, which a
  // privileged user would bypass.
  QFile Blocker(documents());
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  const auto Denied = permission_wizard::request_files_and_folders_access();
  EXPECT_FALSE(Denied.first);
  // Only the start of the message is pinned, so its closing words may change freely.
  EXPECT_TRUE(Denied.second.startsWith(QStringLiteral("Access denied. You can fix this later in System Settings")));

  // Expects a machine where Notification Center can't be reached; the request then reports failure
  // and names the in-app banner.
  EXPECT_EQ(permission_wizard::request_notification_authorization(),
            (permission_wizard::RequestResult{false, QStringLiteral("Couldn't reach macOS Notification Center \u2014 "
                                                                    "deadline reminders will use an in-app banner instead.")}));

  // Fixed answers keep the real network out of the test. The result is still true with both probes
  // failing, because being offline is no failure here, so a page would show the tick.
  permission_wizard::set_network_probes([] { return false; }, [] { return false; });
  EXPECT_EQ(permission_wizard::check_network_reachability(),
            (permission_wizard::RequestResult{
                true, QStringLiteral("Internet: not reachable right now (fine \u2014 the app works fully offline) \u00B7 "
                                     "Local AI engine: not running yet (fine \u2014 AI features fall back to offline "
                                     "drafting)")}));
  // The wording is built from two flags alone, so this case needs no probes.
  EXPECT_EQ(permission_wizard::network_reachability_message(true, true),
            QStringLiteral("Internet: reachable \u00B7 Local AI engine: detected"));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Run with --gtest_also_run_disabled_tests; writes wizard_mac.png, wizard_mac_network.png and
// wizard_windows.png into QZ_SCREENSHOT_DIR.
TEST_F(PermissionWizardTest, DISABLED_Screenshots) {
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  // Fixed probe answers make the network picture the same on every machine.
  permission_wizard::set_network_probes([] { return false; }, [] { return true; });
  PermissionWizardDialog Mac(WizardPlatform::MacOS);
  // The dialog is never shown, so it gets its size here before it is grabbed.
  Mac.resize(Mac.minimumSize());
  // Runs the real folder request, so that the picture includes a result line.
  static_cast<PermissionPage*>(Mac.stack()->widget(0))->request_button()->click();
  ASSERT_TRUE(Mac.grab().save(Folder.filePath(QStringLiteral("wizard_mac.png"))));
  Mac.stack()->setCurrentIndex(2);
  static_cast<PermissionPage*>(Mac.stack()->widget(2))->request_button()->click();
  ASSERT_TRUE(Mac.grab().save(Folder.filePath(QStringLiteral("wizard_mac_network.png"))));
  PermissionWizardDialog Windows(WizardPlatform::Windows);
  Windows.resize(Windows.minimumSize());
  ASSERT_TRUE(Windows.grab().save(Folder.filePath(QStringLiteral("wizard_windows.png"))));
}

}  // namespace
}  // namespace qz
