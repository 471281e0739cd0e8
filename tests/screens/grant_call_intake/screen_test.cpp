/*
 * Checks the Call Intake tab strip against a real repository: which calls get tabs, when their
 * forms are built, and what happens to edits on closing, saving or switching organization. The
 * tests drive the screen through its public widgets and signals, then compare the strip with what
 * the repository returns. Scripted dialog answers have to be in place before the close request,
 * since the question is answered while that signal is being handled.
 */
#include "screens/grant_call_intake/screen.h"

#include "core/db.h"
#include "core/unsaved_work.h"
#include "screens/grant_call_intake/intake_fixture.h"
#include "widgets/close_tab_button.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/tooltip_text.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>
#include <QPushButton>
#include <QTabBar>

namespace qz {
namespace {

using test::IntakeTest;

class IntakeScreenTest : public IntakeTest {
 protected:
  // Screens share the fixture's repository, so calls have to be stored before the screen is made
  // to appear in its strip at once.
  std::unique_ptr<GrantCallIntakeScreen> make_screen(const QString& Organization = QString()) {
    return std::make_unique<GrantCallIntakeScreen>(nullptr, Organization, Calls);
  }
  // Answers the close question with the button of that label.
  void answer_close(const QString& Label) {
    // Label is captured by value because the handler runs after answer_close has returned. The
    // choice reaches the screen through the click, not the result, which is 0 for every label. The
    // cast requires that the dialog really is a QMessageBox, and a label that matches no button
    // clicks nothing.
    Answers->OnDialog = [Label](QDialog& Dialog) {
      for (QAbstractButton* Button : static_cast<QMessageBox&>(Dialog).buttons())
        if (Button->text() == Label) Button->click();
      return 0;
    };
  }
};

TEST_F(IntakeScreenTest, StripHoldsOneTabPerSavedCallBuiltLazily) {
  auto Empty = make_screen();
  EXPECT_EQ(Empty->tab_titles(), QStringList{QStringLiteral("Untitled call")});
  EXPECT_TRUE(Empty->pages().at(0)->Form);

  stored_call(QStringLiteral("Livelihoods & Skills"));
  stored_call(QStringLiteral("   "));
  stored_call(QStringLiteral("Third"));
  stored_call(QStringLiteral("Elsewhere"), QStringLiteral("org-2"));
  auto Screen = make_screen();
  // Of the four stored calls, the org-2 one is left out and the title made of blanks shows as
  // untitled. The ampersand is doubled because a tab text would take a single one as a shortcut
  // marker; the tooltip is built from the plain title.
  EXPECT_EQ(Screen->tab_titles(),
            (QStringList{QStringLiteral("Livelihoods && Skills"), QStringLiteral("Untitled call"), QStringLiteral("Third")}));
  EXPECT_EQ(Screen->tab_widget->tabToolTip(0), tooltip_text::from_plain(QStringLiteral("Livelihoods & Skills")));
  EXPECT_TRUE(Screen->pages().at(0)->Form);
  // Only the current tab starts with a form. Tab 2 gets its form when first selected, and going
  // away and back must return the same object, or text typed there would be lost.
  EXPECT_FALSE(Screen->pages().at(2)->Form);
  Screen->tab_widget->setCurrentIndex(2);
  GrantCallForm* Built = Screen->pages().at(2)->Form;
  ASSERT_TRUE(Built);
  Screen->tab_widget->setCurrentIndex(0);
  Screen->tab_widget->setCurrentIndex(2);
  EXPECT_EQ(Screen->pages().at(2)->Form, Built);
}

TEST_F(IntakeScreenTest, DirtyPrefixAndCloseQuestion) {
  struct Case {
    const char* Answer;
    bool Closed;
    bool Stored;
  };
  const Case Cases[] = {
      {"Keep editing", false, false},
      {"Save and close", true, true},
      {"Close without saving", true, false},
  };
  for (const Case& C : Cases) {
    const GrantCall Call = stored_call(QStringLiteral("Call"));
    auto Screen = make_screen();
    // Each turn stores one call and deletes it at the end, so the strip holds one tab and Index is
    // 0.
    const int Index = Screen->tab_widget->count() - 1;
    Screen->open_grant_call(int(*Call.Id));
    GrantCallForm* Form = Screen->current_form();
    Form->title_input->setText(QStringLiteral("Edited"));
    EXPECT_EQ(Screen->tab_widget->tabText(Index), QStringLiteral("\u2022 Edited"));
    answer_close(QString::fromUtf8(C.Answer));
    // Attached after the opening and the edit, so only emissions caused by the close request are
    // counted.
    test::SignalLog Count(Screen.get(), &GrantCallIntakeScreen::TabCountChanged);
    const int Before = Screen->tab_widget->count();
    Q_EMIT Screen->tab_widget->tabCloseRequested(Index);
    // Closing the only tab brings in a blank one, so the count goes from 1 to 1 and never reaches
    // Before - 1, which is 0. The second term accepts that case.
    EXPECT_EQ(Screen->tab_widget->count() == Before - 1 || (Before == 1 && C.Closed), C.Closed) << C.Answer;
    // Read back from the repository rather than the form. The call must still exist after closing
    // without saving: that answer drops the edit, not the stored row.
    EXPECT_EQ(Calls->get_by_id(*Call.Id)->Title == u"Edited", C.Stored) << C.Answer;
    EXPECT_EQ(Count.count() > 0, C.Closed);
    if (C.Closed) {
      EXPECT_EQ(Count.last().at(0).toInt(), Screen->tab_widget->count());
    }
    Calls->delete_(*Call.Id);
  }
}

TEST_F(IntakeScreenTest, ClosingTheLastTabLeavesABlankOne) {
  auto Screen = make_screen();
  test::SignalLog Count(Screen.get(), &GrantCallIntakeScreen::TabCountChanged);
  Q_EMIT Screen->tab_widget->tabCloseRequested(0);
  EXPECT_EQ(Screen->tab_widget->count(), 1);
  // The count is announced even though it is 1 before and after, since the tab behind it was
  // replaced.
  EXPECT_EQ(Count.last().at(0).toInt(), 1);
}

TEST_F(IntakeScreenTest, SavePendingChangesStoresUntitledTabsAndSkipsClean) {
  auto Screen = make_screen();
  GrantCallForm* Blank = Screen->current_form();
  // Key points alone make the tab count as changed. Its title stays empty, so the call is stored
  // under the placeholder title.
  Blank->key_points_text_edit->setPlainText(QStringLiteral("Registered for three years"));
  Screen->add_blank_call();
  // The returned list names the calls that could not be saved, so empty means success.
  EXPECT_TRUE(Screen->save_pending_changes().isEmpty());
  ASSERT_TRUE(Blank->grant_call_id());
  EXPECT_EQ(Calls->get_by_id(*Blank->grant_call_id())->Title, QStringLiteral("Untitled call"));
  EXPECT_EQ(Calls->list_by_organization(QStringLiteral("default")).size(), 1u) << "the clean tab stored nothing";
  // A saved blank tab is found by its new id; opening it adds no second tab.
  const int Tabs = Screen->tab_widget->count();
  EXPECT_TRUE(Screen->open_grant_call(int(*Blank->grant_call_id())));
  EXPECT_EQ(Screen->tab_widget->count(), Tabs);
  EXPECT_FALSE(Screen->ensure_grant_call(9999));
}

TEST_F(IntakeScreenTest, SwitchingOrganisationStoresEditsFirst) {
  stored_call(QStringLiteral("Other org call"), QStringLiteral("org-2"));
  auto Screen = make_screen();
  Screen->current_form()->title_input->setText(QStringLiteral("Typed before switching"));
  // A screen made without an organization already works on the default one, so this is no switch
  // and the typed text must survive.
  Screen->set_organization(QStringLiteral("default"));
  EXPECT_EQ(Screen->current_form()->title_input->text(), QStringLiteral("Typed before switching"));
  Screen->set_organization(QStringLiteral("org-2"));
  EXPECT_EQ(Screen->organization_id(), QStringLiteral("org-2"));
  EXPECT_EQ(Screen->tab_titles(), QStringList{QStringLiteral("Other org call")});
  // The edit belongs to the organization that was left, so it is looked up there and not under
  // org-2.
  const auto Kept = Calls->list_by_organization(QStringLiteral("default"));
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_EQ(Kept.front().Title, QStringLiteral("Typed before switching"));
}

TEST_F(IntakeScreenTest, AFailingStoreNamesEveryUnsavedCallAndKeepsTheStrip) {
  stored_call(QStringLiteral("Other org call"), QStringLiteral("org-2"));
  auto Screen = make_screen();
  Screen->current_form()->title_input->setText(QStringLiteral("First"));
  Screen->add_blank_call();
  Screen->current_form()->title_input->setText(QStringLiteral("Second"));
  // Renaming the table through a separate connection makes the saves fail while the forms keep
  // their edits.
  db::Connection(Db).exec(QStringLiteral("ALTER TABLE grant_calls RENAME TO grant_calls_gone"));
  EXPECT_EQ(Screen->save_pending_changes(),
            (QStringList{QStringLiteral("grant call \u201CFirst\u201D"), QStringLiteral("grant call \u201CSecond\u201D")}));
  // Cleared so that the size check below counts only the box raised by the switch.
  Answers->Asked.clear();
  Screen->set_organization(QStringLiteral("org-2"));
  EXPECT_EQ(Screen->organization_id(), QStringLiteral("default"));
  EXPECT_EQ(Screen->tab_widget->count(), 2);
  ASSERT_EQ(Answers->Asked.size(), 1);
  // Asked holds the title and text joined by a bar, so matching the end pins the text without the
  // box title.
  EXPECT_TRUE(Answers->Asked.at(0).endsWith(QStringLiteral("Some Call Intake tabs could not be saved (grant call \u201CFirst\u201D, "
                                                           "grant call \u201CSecond\u201D). Fix them or close them, then try again.")));
}

// The save before close or sign-out that fails lists the calls whose tabs hold changes, by
// their titles, in the screen the navigation calls Call Intake: never the screen's class.
TEST_F(IntakeScreenTest, AFailedSaveBeforeLeavingNamesTheChangedCallsAndTheScreen) {
  struct Case {
    const char* What;
    QStringList Typed;  // a title typed into a tab of its own each; "" types only key points
    QString Listed;
  };
  for (const Case& C : {
           Case{"one call", {QStringLiteral("Water & sanitation")}, QStringLiteral("grant call \u201CWater & sanitation\u201D in Call Intake")},
           Case{"two calls", {QStringLiteral("First"), QStringLiteral("Second")},
                QStringLiteral("grant calls \u201CFirst\u201D, \u201CSecond\u201D in Call Intake")},
           Case{"an untitled call", {QString()}, QStringLiteral("grant call \u201CUntitled call\u201D in Call Intake")},
       }) {
    SCOPED_TRACE(C.What);
    const GrantCall Clean = stored_call(QStringLiteral("Untouched"));
    auto Screen = make_screen();
    Screen->open_grant_call(int(*Clean.Id));  // a built form without changes is not named
    // With nothing changed, the name falls back to a general phrase instead of listing calls.
    EXPECT_EQ(Screen->unsaved_work_name(), QStringLiteral("changes in Call Intake"));
    for (const QString& Title : C.Typed) {
      // A new blank call becomes the current tab, which is how its form is reached here.
      GrantCallForm* Form = Screen->add_blank_call() ? Screen->current_form() : nullptr;
      ASSERT_NE(Form, nullptr);
      if (Title.isEmpty()) Form->key_points_text_edit->setPlainText(QStringLiteral("Registered for three years"));
      else Form->title_input->setText(Title);
    }
    EXPECT_EQ(Screen->unsaved_work_name(), C.Listed);
    Calls->delete_(*Clean.Id);
  }
}

TEST_F(IntakeScreenTest, NewCallButtonFollowsTheLastTabOrTheCorner) {
  auto Screen = make_screen();
  Screen->resize(900, 400);
  Screen->show();
  QCoreApplication::processEvents();
  QTabBar* Bar = Screen->tab_widget->tabBar();
  // The position is mapped into the tab widget's coordinates, the ones the button's x is compared
  // in, with a gap of 8 pixels.
  const int AfterLast = Bar->mapTo(Screen->tab_widget, Bar->tabRect(Bar->count() - 1).topRight()).x() + 8;
  EXPECT_EQ(Screen->new_call_button->x(), AfterLast);
  for (int I = 0; I < 30; ++I) Screen->add_blank_call();
  QCoreApplication::processEvents();
  // With 31 tabs the button follows the bar's edge but stays 8 pixels inside the widget. For a
  // widget 900 wide and a button 30 wide, x can be at most 862. QRect::right() is the last pixel
  // inside, hence the extra 1.
  EXPECT_EQ(Screen->new_call_button->x(),
            std::min(Bar->geometry().right() + 1 + 8, Screen->tab_widget->width() - Screen->new_call_button->width() - 8));
  EXPECT_GE(Screen->new_call_button->y(), 0);
  // With no tab at all the button starts the strip.
  Screen->tab_widget->clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(Screen->new_call_button->x(), Bar->geometry().left() + 8);
}

}  // namespace
}  // namespace qz
