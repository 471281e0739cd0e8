/*
 * Builds the real proposal maker window with nothing open and checks what stands in the editor's
 * place. With a readable database that is a card with three buttons, and clicking the first one
 * swaps the card for the editor, whose panel and zoom are then exercised in the same window. With
 * a database that breaks between construction and the first show, it is an error text naming the
 * database path, plus a log entry. In both cases the order is build, show, run pending events,
 * then check.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>

#include "core/config.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "screens/proposal_maker/editor/editor.h"

#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/db_path_setting.h"
#include "support/screenshots.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

class EmptyStateTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    // Runs before a test builds its screen, so preferences saved by an earlier test cannot alter
    // what the screen starts with.
    QSettings().clear();
  }
};

TEST_F(EmptyStateTest, ACentredCardOffersThreeWaysToStart) {
  ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  // isVisible() holds only when the ancestors are shown too, and layouts settle as events run, so
  // both steps come before the first check.
  Screen.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(probe(Screen).empty_state_widget()->isVisible());
  EXPECT_FALSE(probe(Screen).editor_splitter()->isVisible());
  auto* Card = probe(Screen).empty_state_widget()->findChild<QFrame*>("ProposalEmptyCard");
  ASSERT_NE(Card, nullptr);
  const QRect Page = probe(Screen).empty_state_widget()->rect();
  const QRect Box = Card->geometry();
  // The card's geometry is in its parent's coordinates and the page's rect starts at 0,0. The 2
  // pixels of slack absorb integer rounding of the centres.
  EXPECT_LE(std::abs(Box.center().x() - Page.center().x()), 2);
  EXPECT_LE(std::abs(Box.center().y() - Page.center().y()), 2);

  const QList<QPushButton*> Buttons = Card->findChildren<QPushButton*>();
  ASSERT_EQ(Buttons.size(), 3);
  QList<QPushButton*> Ordered = Buttons;
  // findChildren follows the object tree, not the screen, so the buttons are sorted by x to make
  // index 0 the leftmost.
  std::sort(Ordered.begin(), Ordered.end(),
            [](QPushButton* A, QPushButton* B) { return A->geometry().x() < B->geometry().x(); });
  EXPECT_EQ(Ordered[0]->text(), "New blank proposal");
  EXPECT_EQ(Ordered[1], probe(Screen).empty_state_templates_button());
  EXPECT_EQ(Ordered[2], probe(Screen).empty_state_import_button());
  EXPECT_EQ(Ordered[1]->text(), "Start from a template");
  EXPECT_EQ(Ordered[2]->text(), "Import a proposal");
  EXPECT_EQ(Ordered[1]->toolTip(), QString::fromUtf8(pms::TEMPLATES_BUTTON_TOOLTIP));
  EXPECT_EQ(Ordered[2]->toolTip().count('\n'), 1);
  // The shared ribbon style comes first and the card's own padding last, because of two equally
  // specific rules the later one wins.
  EXPECT_TRUE(Ordered[1]->styleSheet().startsWith(pms::ribbon_text_stylesheet(false, true)));
  EXPECT_TRUE(Ordered[1]->styleSheet().endsWith("QPushButton{padding:6px 14px;}"));
  EXPECT_TRUE(Ordered[0]->styleSheet().endsWith("QPushButton{font-weight:600;}"));
  for (QPushButton* B : Ordered) EXPECT_EQ(B->iconSize(), QSize(14, 14));
  EXPECT_EQ(Ordered[0]->geometry().y(), Ordered[2]->geometry().y());

  // The result of save() is ignored here, so an unwritable folder does not fail the test.
  Screen.grab().save("/tmp/i14c_empty_state.png");
  Ordered[0]->click();
  EXPECT_TRUE(Screen.open_proposal().record().has_value());
  EXPECT_FALSE(probe(Screen).empty_state_widget()->isVisible());
  EXPECT_TRUE(probe(Screen).editor_splitter()->isVisible());
  QCoreApplication::processEvents();
  Screen.grab().save("/tmp/i14c_editor_open.png");
  Screen.right_panel().collapse_right_panel();
  QCoreApplication::processEvents();
  Screen.grab().save("/tmp/i14c_editor_railed.png");
  Screen.right_panel().expand_right_panel();
  probe(Screen).editor()->set_zoom_percent(150);
  Screen.resize(1000, 800);
  QCoreApplication::processEvents();
  // The narrower pane shows the whole sheet at a lower zoom, and the control shows that zoom.
  EXPECT_LT(probe(Screen).editor()->zoom_percent(), 150);
  // Compared with the editor's own zoom rather than a fixed number, as the fitted value depends on
  // the pane's width.
  EXPECT_EQ(probe(Screen).zoom_reset_button()->text(), QString::number(probe(Screen).editor()->zoom_percent()) + "%");
  Screen.grab().save("/tmp/i14c_zoom150_narrow.png");
}

// The database the preferences name turns unreadable after the screen was built: the first show
// says that the proposals could not be read and what to do, instead of offering to start one, and
// the log holds the error.
TEST_F(EmptyStateTest, AnUnreadableDatabaseIsSaidInsteadOfTheEmptyState) {
  // Declared before the screen, so it is destroyed after it.
  const test::KeepDbPathSetting Restore;
  const QString Db = write_file(QStringLiteral("proposals.db"), QByteArray());  // a new, empty database
  AppConfig Config = AppConfig::load();
  Config.db_path = Db;
  Config.save();
  // Starts without a log, so the entry looked for at the end can only come from this run.
  QFile::remove(crash_logger::LOG_FILE());

  ZozozuviVazazScreen Screen;
  // SQLite could still read pages from a leftover write-ahead log, so its side files go before the
  // database is overwritten.
  for (const char* Suffix : {"-wal", "-shm"}) QFile::remove(Db + QString::fromLatin1(Suffix));
  // 8192 bytes of 'x' lack the header SQLite expects at the start of a database, so reading fails
  // although the file exists.
  write_file(QStringLiteral("proposals.db"), QByteArray(8192, 'x'));
  Screen.resize(1400, 900);
  Screen.show();
  QCoreApplication::processEvents();

  ASSERT_TRUE(probe(Screen).empty_state_widget()->isVisible());
  EXPECT_EQ(probe(Screen).empty_state_title_label()->text(), QStringLiteral("Proposals could not be read"));
  test::grab_for_review(Screen, QStringLiteral("proposal_maker_"), QStringLiteral("unreadable_store_1400"));
  Screen.resize(1920, 1080);
  test::grab_for_review(Screen, QStringLiteral("proposal_maker_"), QStringLiteral("unreadable_store_1920"));
  const QString Text = probe(Screen).empty_state_text_label()->text();
  EXPECT_TRUE(Text.contains(shown_path(Db))) << Text.toStdString();
  EXPECT_TRUE(Text.contains(QStringLiteral("Check that the data folder exists"))) << Text.toStdString();
  EXPECT_FALSE(probe(Screen).empty_state_new_button()->isVisible());
  EXPECT_TRUE(QString::fromUtf8(read_file(crash_logger::LOG_FILE())).contains(QStringLiteral("proposals not read")));
}

}  // namespace
}  // namespace qz
