// The real main window right after it shows, before it has made its later screens: a switch to
// one of them at once shows it whole, as a switch after every screen was made does.
#include "widgets/hover_bold_tab_widget.h"
#include "core/font_manager.h"
#include "migrations/upgrade.h"
#include "core/stylesheet.h"
#include "repositories/db_location.h"
#include "repositories/proposal_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/settings_screen/settings_screen.h"
#include "support/offline_window.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "views/main_window.h"
#include "widgets/accessibility.h"
#include "widgets/event_wait.h"
#include "widgets/interaction_polish.h"
#include "widgets/motion.h"
#include "widgets/wheel_focus.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <vector>

namespace qz {
namespace {

using test::probe;

using namespace main_window;

const char* const PROPOSAL_TITLE = "Lakeside Livelihoods 2027";

class StartupScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    test::dress_as_the_program_starts();
    Proposal Record;
    Record.Title = QString::fromUtf8(PROPOSAL_TITLE);
    Record.ContentHtml = QStringLiteral("<h1>Executive Summary</h1><p>Village savings groups plan every activity.</p>");
    ProposalRepository().save(Record);
    main_window::register_main_window();
  }
  static void TearDownTestSuite() { test::end_offline_window_suite(Env); }
  static inline test::ScopedEnv* Env = nullptr;
};

// Each later screen, reached by its rail row in the same turn as the window shows, is current and
// whole: the Proposal Maker has opened the saved proposal beside its four side tabs, Settings shows
// its five cards with their controls.
TEST_F(StartupScreensTest, ALaterScreenReachedAsTheWindowShowsIsWhole) {
  struct Case {
    const char* Name;
    int Page;
    std::function<QAbstractButton*(MainWindow&)> Row;
    std::function<void(MainWindow&)> ExpectWhole;
  };
  const std::vector<Case> Cases{
      {"proposal_maker", PROPOSAL_MAKER_PAGE_INDEX, [](MainWindow& W) { return W.pushButtonZozozuviVazaz; },
       [](MainWindow& W) {
         ZozozuviVazazScreen* Maker = W.proposal_maker_screen.made();
         ASSERT_NE(Maker, nullptr);
         EXPECT_TRUE(test::wait_until([&] { return probe(*Maker).editor_splitter()->isVisible(); }, 20000));
         EXPECT_EQ(probe(*Maker).title_input()->text(), QString::fromUtf8(PROPOSAL_TITLE));
         EXPECT_TRUE(probe(*Maker).editor()->toPlainText().contains(QStringLiteral("Village savings groups")));
         EXPECT_EQ(probe(*Maker).right_tabs()->count(), 4);
         EXPECT_TRUE(probe(*Maker).right_tabs()->isVisible());
       }},
      {"settings", SETTINGS_PAGE_INDEX, [](MainWindow& W) { return W.pushButton_8; },
       [](MainWindow& W) {
         SettingsScreen* Settings = W.settings_screen.made();
         ASSERT_NE(Settings, nullptr);
         ASSERT_EQ(Settings->cards().size(), 5);
         // The cards' contents are made again as the screen shows, and shown at the next turn.
         EXPECT_TRUE(test::wait_until(
             [&] {
               for (SettingsScreen::Card* Card : Settings->cards())
                 if (!Card->isVisible()) return false;
               return Settings->ai_enable_checkbox() != nullptr && Settings->ai_enable_checkbox()->isVisible() &&
                      Settings->currency_combo() != nullptr && Settings->currency_combo()->isVisible();
             },
             20000));
       }},
  };
  const QSize Sizes[] = {{int(1400 * INITIAL_WINDOW_RATIO), int(900 * INITIAL_WINDOW_RATIO)},
                         {int(1920 * INITIAL_WINDOW_RATIO), int(1080 * INITIAL_WINDOW_RATIO)}};
  for (const Case& C : Cases) {
    for (const QSize Size : Sizes) {
      SCOPED_TRACE(testing::Message() << C.Name << " at " << Size.width() << "x" << Size.height());
      auto W = std::make_unique<MainWindow>(nullptr);
      // Call Intake's constructor puts the focus in its blank call's title; the window does not
      // open with the focus on a page it does not show.
      QWidget* const Focused = W->focusWidget();
      EXPECT_TRUE(Focused == nullptr || !W->main_output_stack.made()->isAncestorOf(Focused));
      W->resize(Size);
      W->show();
      ASSERT_FALSE(W->has_made_every_screen()) << "the later screens are made after the window shows";
      C.Row(*W)->click();
      EXPECT_EQ(W->main_output_stack.made()->currentIndex(), C.Page);
      C.ExpectWhole(*W);
      EXPECT_TRUE(test::wait_until([&] { return W->has_made_every_screen(); }, 30000));
      test::grab_for_review(*W, QStringLiteral("startup_") + QString::fromLatin1(C.Name) + QStringLiteral("_"),
                            QString::number(Size.width()) + QStringLiteral("x") + QString::number(Size.height()));
    }
  }
}

}  // namespace
}  // namespace qz
