/*
 * Checks the Help menu and its About and Contact dialogs by what a user would notice: texts,
 * layout, opened addresses, the clipboard and dialog results. While the fixture lives, its
 * recorder receives web and mail addresses in place of the desktop. Menu actions that run a modal
 * dialog block until it closes, so a timer queued beforehand rejects the dialog from inside its
 * own event loop. The other tests build the dialogs directly and show them without blocking.
 */
#include "widgets/help_menu.h"

#include "constants.h"
#include "core/theme.h"
#include "event_wait.h"
#include "widgets/feedback.h"
#include "widgets/motion.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace qz {
namespace {

using namespace help_menu;

// Expected style sheets are built from the theme's own values, so a changed colour needs no edit
// in the tests.
QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// Receives the addresses the desktop would open. QDesktopServices calls a slot by name with
// one QUrl; QTextBrowser's setSource slot is such a slot and routes to the virtual
// doSetSource, so the recorder needs no meta-object of its own.
class UrlRecorder : public QTextBrowser {
 public:
  UrlRecorder() {
    // Handlers are registered per scheme for the whole process; openUrl() then calls the slot
    // instead of starting a browser or mail program.
    for (const char* Scheme : {"https", "http", "mailto"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), this, "setSource");
    }
  }
  ~UrlRecorder() override {
    // Without this the registrations would outlast the recorder and reach into later tests.
    for (const char* Scheme : {"https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));
  }
  std::vector<QString> Urls;

 protected:
  void doSetSource(const QUrl& Url, QTextDocument::ResourceType) override {
    // FullyEncoded keeps escapes such as %20 and %0A, so a test can compare the address literally.
    // The base method is not called, so nothing is loaded.
    Urls.push_back(Url.toString(QUrl::FullyEncoded));
  }
};

// Closes the modal dialog exec() is about to run and notes its title.
void close_next_modal(std::vector<QString>& Titles) {
  // A zero timer fires once an event loop runs, which here is the one inside exec(). It must
  // therefore be queued before the action is triggered, and Titles must outlive it. If no modal
  // dialog is active, no title is noted and the caller's comparison fails.
  QTimer::singleShot(0, [&Titles] {
    if (QWidget* Modal = QApplication::activeModalWidget()) {
      Titles.push_back(Modal->windowTitle());
      if (auto* Dialog = qobject_cast<QDialog*>(Modal)) Dialog->reject();
    }
  });
}

class HelpMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { MotionFactory::set_reduced_motion(true); }
  // An empty optional withdraws the override, so that it does not carry over into other tests.
  void TearDown() override { MotionFactory::set_reduced_motion(std::nullopt); }
  UrlRecorder Recorder;
};

TEST_F(HelpMenuTest, MenuHoldsItsFourItemsInOrder) {
  QMainWindow Window;
  // With another menu already there, the check on the last action shows that Help is appended.
  Window.menuBar()->addMenu(QStringLiteral("&File"));
  QMenu* Menu = install_help_menu(&Window);
  EXPECT_EQ(Window.menuBar()->actions().last(), Menu->menuAction());
  EXPECT_EQ(Menu->title(), QStringLiteral("&Help"));

  const QList<QAction*> Items = Menu->actions();
  // The separator counts as an item. The check is fatal because the lines below index up to 3.
  ASSERT_EQ(Items.size(), 4);
  EXPECT_EQ(Items[0]->text(), QStringLiteral("How to\u2026"));
  EXPECT_TRUE(Items[1]->isSeparator());
  EXPECT_EQ(Items[2]->text(), QStringLiteral("About Quillora"));
  EXPECT_EQ(Items[3]->text(), QStringLiteral("Contact us\u2026"));
  EXPECT_EQ(Items[0]->toolTip(), QStringLiteral("Videos and articles on using Quillora, in your browser"));
  for (int I : {0, 2, 3}) {
    // NoRole stops macOS from moving an entry into the application menu because of a text such as
    // "About".
    EXPECT_EQ(Items[I]->menuRole(), QAction::NoRole) << I;
    // The window owns the actions, not the menu that lists them.
    EXPECT_EQ(Items[I]->parent(), &Window) << I;
    EXPECT_TRUE(Items[I]->isEnabled());
    EXPECT_FALSE(Items[I]->isCheckable());
  }
  // Without a tooltip of its own an action reports its text (without the mnemonic).
  EXPECT_EQ(Items[2]->toolTip(), QStringLiteral("About Quillora"));
  // Qt drops three full stops from a default tooltip, but this ellipsis is a single character and
  // stays.
  EXPECT_EQ(Items[3]->toolTip(), QStringLiteral("Contact us\u2026"));

  install_help_menu(&Window);  // a second call appends a second menu
  // File plus two Help menus make three.
  EXPECT_EQ(Window.menuBar()->actions().size(), 3);
}

TEST_F(HelpMenuTest, HowToOpensTheHowToPage) {
  QMainWindow Window;
  install_help_menu(&Window)->actions()[0]->trigger();
  EXPECT_EQ(Recorder.Urls, (std::vector<QString>{QString::fromUtf8(constants::HOW_TO_URL)}));
}

TEST_F(HelpMenuTest, EachTriggerRunsAFreshModalDialog) {
  QMainWindow Window;
  QMenu* Menu = install_help_menu(&Window);
  std::vector<QString> Titles;
  // The second round shows that the action works again after its first dialog is gone. Each round
  // queues its own closer, because one timer closes one dialog.
  for (int Round = 0; Round < 2; ++Round) {
    close_next_modal(Titles);
    Menu->actions()[2]->trigger();
    EXPECT_TRUE(Window.findChildren<AboutDialog*>().isEmpty());  // gone after exec()
  }
  close_next_modal(Titles);
  Menu->actions()[3]->trigger();
  EXPECT_TRUE(Window.findChildren<ContactDialog*>().isEmpty());
  EXPECT_EQ(Titles, (std::vector<QString>{QStringLiteral("About Quillora"), QStringLiteral("About Quillora"),
                                          QStringLiteral("Contact us")}));
}

TEST_F(HelpMenuTest, AboutDialogShowsNameTaglineVersionAndNotices) {
  AboutDialog Dialog;
  EXPECT_EQ(Dialog.windowTitle(), ABOUT_ACTION_TEXT());
  EXPECT_EQ(Dialog.minimumWidth(), 380);
  QLayout* Layout = Dialog.layout();
  // From the top: name, tagline, version, an 8 px gap, two notices and the button box. The count
  // is fatal because the checks below go by position.
  ASSERT_EQ(Layout->count(), 7);
  // Gives null when the item holds no label, as for the gap at index 3.
  const auto label_at = [&](int I) { return qobject_cast<QLabel*>(Layout->itemAt(I)->widget()); };

  ASSERT_NE(label_at(0), nullptr);
  EXPECT_EQ(label_at(0)->text(), QStringLiteral("Quillora"));
  EXPECT_EQ(label_at(0)->styleSheet(),
            QStringLiteral("font-weight:600; font-size:18px; color:") + color("text") + QStringLiteral(";"));
  EXPECT_FALSE(label_at(0)->wordWrap());
  EXPECT_EQ(label_at(1)->text(), QStringLiteral("Offline-first grant proposals"));
  EXPECT_TRUE(label_at(1)->styleSheet().isEmpty());
  EXPECT_EQ(label_at(2), Dialog.version_label);
  EXPECT_EQ(label_at(2)->text(), QStringLiteral("Version 1.0.0"));
  ASSERT_NE(Layout->itemAt(3)->spacerItem(), nullptr);
  EXPECT_EQ(Layout->itemAt(3)->sizeHint().height(), 8);
  EXPECT_EQ(label_at(4)->text(), QString::fromUtf8(constants::APP_COPYRIGHT));
  EXPECT_EQ(label_at(5)->text(),
            QStringLiteral("Quillora Verbanel writes on this computer through the Ollama runtime (MIT License)."));
  const QString Muted = QStringLiteral("color:") + color("text_muted") + QStringLiteral("; font-size:12px;");
  for (int I : {4, 5}) {
    EXPECT_EQ(label_at(I)->styleSheet(), Muted);
    EXPECT_TRUE(label_at(I)->wordWrap());
  }
  auto* Buttons = qobject_cast<QDialogButtonBox*>(Layout->itemAt(6)->widget());
  ASSERT_NE(Buttons, nullptr);
  EXPECT_EQ(Buttons->standardButtons(), QDialogButtonBox::Close);
  Dialog.show();
  Buttons->button(QDialogButtonBox::Close)->click();
  // Rejected is 0, which is also the result of a dialog still open, so the visibility check below
  // is what shows that it closed.
  EXPECT_EQ(Dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(Dialog.isVisible());
}

TEST_F(HelpMenuTest, ContactDialogLayout) {
  ContactDialog Dialog;
  EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Contact us"));
  EXPECT_EQ(Dialog.minimumWidth(), 380);
  const QString Email = QString::fromUtf8(constants::SUPPORT_EMAIL);
  EXPECT_EQ(Dialog.email_label->textFormat(), Qt::RichText);
  EXPECT_EQ(Dialog.email_label->text(),
            QStringLiteral("<a href=\"mailto:") + Email + QStringLiteral("\">") + Email + QStringLiteral("</a>"));
  // With this off, the label emits linkActivated instead of opening the link, which lets the
  // dialog send its prepared mail.
  EXPECT_FALSE(Dialog.email_label->openExternalLinks());
  EXPECT_EQ(Dialog.email_label->textInteractionFlags(), Qt::TextBrowserInteraction);
  auto* Buttons = Dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(Buttons, nullptr);
  // A button with ActionRole makes the box emit neither accepted() nor rejected(), while one with
  // AcceptRole makes it emit accepted().
  EXPECT_EQ(Buttons->buttonRole(Dialog.copy_button), QDialogButtonBox::ActionRole);
  EXPECT_EQ(Buttons->buttonRole(Dialog.write_button), QDialogButtonBox::AcceptRole);
  EXPECT_NE(Buttons->button(QDialogButtonBox::Close), nullptr);
  EXPECT_EQ(Dialog.copy_button->text(), QStringLiteral("Copy email"));
  EXPECT_EQ(Dialog.write_button->text(), QStringLiteral("Write email"));
  EXPECT_TRUE(Dialog.write_button->isDefault());

  QStringList Texts;
  // These labels are found by searching the children, so their order and place in the layout do
  // not matter.
  for (QLabel* Label : Dialog.findChildren<QLabel*>()) Texts << Label->text();
  EXPECT_TRUE(Texts.contains(QStringLiteral("Version 1.0.0")));
  EXPECT_TRUE(Texts.contains(QStringLiteral("Contact us")));
}

TEST_F(HelpMenuTest, WriteEmailOpensAPreparedMailAndKeepsTheDialogOpen) {
  ContactDialog Dialog;
  Dialog.show();
  // The subject is "Quillora support", with %20 for the space. The body starts with two line
  // breaks (%0A each), leaving room to write above the "--" line and the version.
  const QString Expected = QStringLiteral("mailto:") + QString::fromUtf8(constants::SUPPORT_EMAIL) +
                           QStringLiteral("?subject=Quillora%20support&body=%0A%0A--%0AQuillora%20Version%201.0.0");
  Dialog.write_button->click();
  // Enter presses the default button.
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent straight to the dialog, so the test does not depend on keyboard focus.
  QApplication::sendEvent(&Dialog, &Enter);
  // Activating the address link writes the same mail; the link's bare target is never opened.
  Q_EMIT Dialog.email_label->linkActivated(QStringLiteral("mailto:") + QString::fromUtf8(constants::SUPPORT_EMAIL));
  // One address for each way of writing: the button, Enter and the link.
  EXPECT_EQ(Recorder.Urls, (std::vector<QString>{Expected, Expected, Expected}));
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Dialog.result(), 0);
}

TEST_F(HelpMenuTest, CopyEmailPutsTheBareAddressOnTheClipboardAndConfirms) {
  ContactDialog Dialog;
  Dialog.show();
  // Puts another text there first, so an address left over from earlier cannot satisfy the check.
  QApplication::clipboard()->setText(QStringLiteral("something else"));
  Dialog.copy_button->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(constants::SUPPORT_EMAIL));
  // click() runs its slots before it returns, so the toast must already exist as a child of the
  // dialog.
  auto* Confirmation = Dialog.findChild<Toast*>();
  ASSERT_NE(Confirmation, nullptr);
  QStringList Texts;
  for (QLabel* Label : Confirmation->findChildren<QLabel*>()) Texts << Label->text();
  EXPECT_EQ(Texts, (QStringList{QStringLiteral("i"), QStringLiteral("Email address copied.")}));
  // Reading the timer's interval checks the duration without waiting for it to pass.
  EXPECT_EQ(Confirmation->findChild<QTimer*>()->interval(), feedback::TOAST_DURATION_MS);
  EXPECT_TRUE(Dialog.isVisible());
}

// Run with --gtest_also_run_disabled_tests; writes about.png and contact.png into QZ_SCREENSHOT_DIR.
TEST_F(HelpMenuTest, DISABLED_Screenshots) {
  // The temporary folder is used only when the variable is unset, not when it is set but empty.
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  AboutDialog About;
  About.show();
  ContactDialog Contact;
  Contact.show();
  // Brings up the toast so that it is in the picture; the event loop then runs before the widgets
  // are grabbed.
  Contact.copy_button->click();
  test::spin(30);
  ASSERT_TRUE(About.grab().save(Folder.filePath(QStringLiteral("about.png"))));
  ASSERT_TRUE(Contact.grab().save(Folder.filePath(QStringLiteral("contact.png"))));
  std::printf("screenshots: %s\n", Folder.absolutePath().toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
