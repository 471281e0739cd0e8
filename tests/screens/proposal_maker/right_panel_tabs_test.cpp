/*
 * Drives a real proposal maker screen through its side panel: tab labels, width arithmetic, and
 * the collapse to a rail and back. The tests reach widgets through probe() and the panel's own
 * operations through right_panel(), then compare what tabs, rail, splitter and QSettings report.
 * QSettings is state shared with the screen, which takes its active tab and collapsed mode from
 * there while it is built, so those values have to be stored before the constructor runs. The
 * opening split waits for an open proposal and a turn of the event loop, so sizes set earlier can
 * still be replaced.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/hover_bold_tab_widget.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// The full labels of the side panel's tabs, state suffixes included, as the rail shows them.
QStringList rail_labels(const ZozozuviVazazScreen& Screen) {
  QStringList Labels;
  RightPanelRail* Rail = probe(Screen).right_panel_rail();
  for (int I = 0; I < Rail->count(); ++I) Labels << Rail->tabText(I);
  return Labels;
}

// While a proposal is open, the panel is railed exactly when the rail shows in its place.
bool is_railed(const ZozozuviVazazScreen& Screen) { return probe(Screen).right_panel_rail()->isVisibleTo(&Screen); }

// The side tabs are drawn closer together in the small size while their bar carries its own sheet.
bool are_tabs_compact(const ZozozuviVazazScreen& Screen) {
  return !probe(Screen).right_tabs()->tabBar()->styleSheet().isEmpty();
}

// Attention follows from comparing the two numbers, not from the slash: 5/7 needs it, 7/7 and 8/7
// do not, and a/b does not because neither side is a number. The text is cut at the first slash
// only, so 1/2/3 reads "1 of 2/3 met". Spaces inside the brackets survive into the state text,
// which is why "5 / 7" gives doubled spaces, yet the numbers still compare.
TEST(SplitTabStateLabelTable, EveryShapeOfLabel) {
  struct Case {
    QString Label;
    QString Name;
    bool NeedsAttention;
    QString StateText;
  };
  const std::vector<Case> Cases{
      {"Donor Reqs (5/7)", "Donor Reqs", true, "5 of 7 met"},
      {"Donor Reqs (7/7)", "Donor Reqs", false, "7 of 7 met"},
      {"Donor Reqs (8/7)", "Donor Reqs", false, "8 of 7 met"},
      {"Budget (100%)", "Budget", false, "100%"},
      {"Budget ⚠", "Budget", true, "does not add up"},
      {"  Budget ⚠  ", "Budget", true, "does not add up"},
      {"Sections", "Sections", false, ""},
      {"  Sections ", "Sections", false, ""},
      {"", "", false, ""},
      {QString(), "", false, ""},
      {"Donor Reqs (a/b)", "Donor Reqs", false, "a of b met"},
      {"Donor Reqs (5 / 7)", "Donor Reqs", true, "5  of  7 met"},
      {"Donor Reqs (1/2/3)", "Donor Reqs", false, "1 of 2/3 met"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(pms::split_tab_state_label(C.Label), std::make_tuple(C.Name, C.NeedsAttention, C.StateText))
        << C.Label.toStdString();
}

// Compares the whole sheet as one string, so even a changed space fails. No rule sets a font,
// padding or margin. The resting tab already has a transparent 1px border, so the visible 1px
// border of a selected tab takes no extra room and the names do not shift on selection.
TEST(SideTabsStylesheet, ChangesOnlyColourFillAndRadius) {
  EXPECT_EQ(pms::side_tabs_stylesheet(),
            "QTabWidget#ProposalRightTabs QTabBar::tab{background:transparent; border:1px solid transparent; "
            "border-radius:6px;}"
            "QTabWidget#ProposalRightTabs QTabBar::tab:hover{background:#ffffff; border-color:#e5e5e5;}"
            "QTabWidget#ProposalRightTabs QTabBar::tab:selected{background:#ffffff; border:1px solid #e5e5e5; "
            "border-radius:6px;}"
            "QTabWidget#ProposalRightTabs QTabBar::tab:disabled{color:#a1a1a1;}"
            "QTabWidget#ProposalRightTabs::pane{background:#ffffff; border:1px solid #e5e5e5; border-radius:12px; "
            "top:4px;}");
}

class RightPanelTabsTest : public test::TempDirTest {
 protected:
  // Settings are emptied before each test because a new screen restores its tab and collapsed mode
  // from them; a value left by an earlier test would change how the next screen starts.
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
  }
};

TEST_F(RightPanelTabsTest, TheSplitterHoldsTheEditorAndAPanelOfFourTabsAtItsFloor) {
  ZozozuviVazazScreen Screen;
  QSplitter* Splitter = probe(Screen).editor_splitter();
  ASSERT_NE(Splitter, nullptr);
  ASSERT_EQ(Splitter->count(), 2);
  EXPECT_EQ(Splitter->widget(1), probe(Screen).right_panel_frame());
  EXPECT_GE(Splitter->widget(0)->minimumWidth(), pms::EDITOR_PANE_MIN_WIDTH);
  // Neither pane can be dragged shut, so a drag stops at the minimum width. Hiding the panel goes
  // through collapse_right_panel(), which also brings up the rail.
  EXPECT_FALSE(Splitter->isCollapsible(0));
  EXPECT_FALSE(Splitter->isCollapsible(1));
  EXPECT_EQ(rail_labels(Screen), QStringList({"Sections", "Donor Reqs", "Budget", "Answers"}));
  EXPECT_EQ(probe(Screen).donor_reqs_tab_index(), 1);
  EXPECT_EQ(probe(Screen).budget_tab_index(), 2);
  QTabBar* Bar = probe(Screen).right_tabs()->tabBar();
  EXPECT_NE(dynamic_cast<HoverBoldTabBar*>(Bar), nullptr);
  // Without scroll buttons, a tab that does not fit has no other way to be reached, so the labels
  // themselves have to tighten or elide as the panel narrows.
  EXPECT_FALSE(Bar->usesScrollButtons());
  EXPECT_FALSE(Bar->drawBase());
  // The floor is the squeezed strip: every tab still on screen, never below the built minimum.
  // The panel's minimum width is that floor, and the width arithmetic keeps to the same one.
  const int DragFloor = probe(Screen).right_panel_frame()->minimumWidth();
  // The floor depends on the measured labels, so it is checked against the constant as a lower
  // bound and against right_panel_floor() for equality. The strip at full size must be wider than
  // the floor, or there would be no range in which the labels tighten.
  EXPECT_GE(DragFloor, pms::RIGHT_PANEL_DRAG_MIN_WIDTH);
  EXPECT_EQ(DragFloor, Screen.right_panel().right_panel_floor());
  EXPECT_GT(Screen.right_panel().right_panel_strip_width(), DragFloor);
  EXPECT_EQ(probe(Screen).right_panel_rail()->count(), 4);
}

// One label feeds three places: the tab gets the name, with a dot if attention is needed, the
// tooltip gets the name and state joined by a dash, and the rail gets the label unchanged. A label
// without a state, such as "Budget", yields a tooltip of just the name.
TEST_F(RightPanelTabsTest, ATabLabelShowsADotInTheStripAndTheFullLabelOnTheRail) {
  ZozozuviVazazScreen Screen;
  struct Case {
    int Index;
    QString Label;
    QString Tab;
    QString Tooltip;
  };
  const std::vector<Case> Cases{
      {1, "Donor Reqs (5/7)", "Donor Reqs •", "Donor Reqs — 5 of 7 met"},
      {1, "Donor Reqs (7/7)", "Donor Reqs", "Donor Reqs — 7 of 7 met"},
      {2, "Budget ⚠", "Budget •", "Budget — does not add up"},
      {2, "Budget (100%)", "Budget", "Budget — 100%"},
      {2, "Budget", "Budget", "Budget"},
  };
  // The rows run on the same screen, so their order matters: "Donor Reqs (7/7)" comes right after
  // "(5/7)" and thereby also proves that an earlier dot is taken away again.
  for (const Case& C : Cases) {
    Screen.right_panel().set_tab_label(C.Index, C.Label);
    EXPECT_EQ(probe(Screen).right_tabs()->tabText(C.Index), C.Tab);
    EXPECT_EQ(probe(Screen).right_tabs()->tabToolTip(C.Index), C.Tooltip);
    EXPECT_EQ(probe(Screen).right_panel_rail()->tabText(C.Index), C.Label);
  }
  // The last Budget row left a plain label, so only the label set here may carry a suffix on the
  // rail; the other three tabs must be untouched.
  Screen.right_panel().set_tab_label(1, "Donor Reqs (5/7)");
  EXPECT_EQ(rail_labels(Screen), QStringList({"Sections", "Donor Reqs (5/7)", "Budget", "Answers"}));
}

TEST_F(RightPanelTabsTest, NothingIsRelabelledOnceTheApplicationQuits) {
  ZozozuviVazazScreen Screen;
  // aboutToQuit is private to the application: invoked by name, as quitting emits it.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  // The screen was built before the signal, so it could hear it. From then on the call must leave
  // tab and rail alike at the names they were built with.
  Screen.right_panel().set_tab_label(1, "Donor Reqs (5/7)");
  EXPECT_EQ(probe(Screen).right_tabs()->tabText(1), "Donor Reqs");
  EXPECT_EQ(probe(Screen).right_panel_rail()->tabText(1), "Donor Reqs");
  EXPECT_EQ(rail_labels(Screen)[1], "Donor Reqs");
}

TEST_F(RightPanelTabsTest, LabelsTightenBelowTheStripWidthAndElideOnlyBelowTheCompactWidth) {
  ZozozuviVazazScreen Screen;
  // The window is given a size, a proposal and a turn of the event loop first, because the
  // splitter's width read below is only meaningful once the layout has run.
  Screen.resize(1400, 800);
  Screen.open_blank_proposal();
  Screen.show();
  QCoreApplication::processEvents();
  QTabBar* Bar = probe(Screen).right_tabs()->tabBar();
  const int Strip = Screen.right_panel().right_panel_strip_width();
  ASSERT_GT(Strip, pms::RIGHT_PANEL_DRAG_MIN_WIDTH);
  const int Total = probe(Screen).editor_splitter()->width() - probe(Screen).editor_splitter()->handleWidth();
  // QSplitter emits splitterMoved for a dragged handle but not for setSizes(), so the signal is
  // emitted by hand to make the panel react as it does to a drag. Total leaves out the handle,
  // since the sizes passed in cover the panes only.
  const auto MoveTo = [&](int Panel) {
    probe(Screen).editor_splitter()->setSizes({Total - Panel, Panel});
    Q_EMIT probe(Screen).editor_splitter()->splitterMoved(Total - Panel, 1);
  };
  // Just below the strip width the names move closer together in the small size, whole, when
  // that makes them narrower in this look; below the width they need then, they are elided.
  const int Compact = Screen.right_panel().right_panel_compact_strip_width();
  // A compact width of 0 stands for a look in which the small size is no narrower. For example,
  // with a strip of 400 the panel moves to 380: a compact width of 350 gives small, whole names;
  // 390 gives small, elided ones; 0 gives full-size, elided ones.
  ASSERT_LT(Compact, Strip);
  MoveTo(Strip - 20);
  EXPECT_EQ(are_tabs_compact(Screen), Compact > 0);
  EXPECT_EQ(Bar->elideMode(), Compact > 0 && Compact <= Strip - 20 ? Qt::ElideNone : Qt::ElideRight);
  MoveTo((Compact > 0 ? Compact : Strip) - 20);
  EXPECT_EQ(Bar->elideMode(), Qt::ElideRight);
  // Exactly the strip width already counts as enough room, and coming back to it must undo both
  // the small size and the eliding.
  MoveTo(Strip);
  EXPECT_FALSE(are_tabs_compact(Screen));
  EXPECT_EQ(Bar->elideMode(), Qt::ElideNone);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

class RightPanelWidthsTest : public RightPanelTabsTest {};

// The tests feed in their own measurements, so the expected numbers do not depend on the fonts of
// the machine. The first raises the default width once it exceeds 420; the second is the floor.
TEST_F(RightPanelWidthsTest, OpeningSplitWithinTheEditorsMinimumAndThePanelsFloor) {
  ZozozuviVazazScreen Screen;
  using Sizes = QList<int>;
  Screen.right_panel().set_right_panel_measurements(350, 160);
  EXPECT_EQ(Screen.right_panel().default_right_panel_width(), 420);
  EXPECT_EQ(Screen.right_panel().right_panel_floor(), 160);
  // The panel gets 30% of the total: 1600 gives 480. At 1200 that would be 360, so it is raised to
  // 380. At 900 the editor's 640 comes first and leaves 260; at 700 only 60 would remain, so the
  // floor of 160 wins and the editor takes 540. Totals too small even for the floor, zero and
  // negative ones included, give the editor 0. Halves round to the even number: 388.5 becomes 388
  // and 391.5 becomes 392.
  const std::vector<std::pair<int, Sizes>> Narrow{
      {1600, {1120, 480}}, {1200, {820, 380}}, {900, {640, 260}}, {700, {540, 160}}, {100, {0, 160}},
      {0, {0, 160}},       {-5, {0, 160}},     {1295, {907, 388}}, {1305, {913, 392}},
  };
  for (const auto& [Total, Expected] : Narrow) EXPECT_EQ(Screen.right_panel().default_split_sizes(Total), Expected) << Total;
  Screen.right_panel().set_right_panel_measurements(450, 200);
  EXPECT_EQ(Screen.right_panel().default_right_panel_width(), 450);
  // With a strip of 450, the share at 1200 is raised to 450 rather than 380. At 1600 the 30% share
  // of 480 is already larger, and at 900 the editor's minimum still overrides the strip.
  const std::vector<std::pair<int, Sizes>> Wide{
      {1600, {1120, 480}}, {1200, {750, 450}}, {900, {640, 260}}, {700, {500, 200}}, {100, {0, 200}},
  };
  for (const auto& [Total, Expected] : Wide) EXPECT_EQ(Screen.right_panel().default_split_sizes(Total), Expected) << Total;
  // Zero measurements must not produce a zero-width panel: the default and the floor fall back to
  // their fixed values.
  Screen.right_panel().set_right_panel_measurements(0, 0);
  EXPECT_EQ(Screen.right_panel().default_right_panel_width(), 420);
  EXPECT_EQ(Screen.right_panel().right_panel_floor(), 100);
}

TEST_F(RightPanelWidthsTest, ARememberedWidthIsFittedIntoTheWindow) {
  ZozozuviVazazScreen Screen;
  Screen.right_panel().set_right_panel_measurements(350, 160);
  // The expected widths below are worked out with this handle width, so another style's handle
  // would invalidate the table.
  ASSERT_EQ(probe(Screen).editor_splitter()->handleWidth(), 8);
  struct Case {
    int SplitterWidth;
    std::optional<int> Width;
    int Expected;
  };
  // The upper limit is the splitter less the handle and the editor's minimum: 1600 - 8 - 640 =
  // 952, so 1200 becomes 952. At 700 only 52 is left, and the floor of 160 wins. At 648 nothing is
  // left, and as with a splitter of width 0, the requested width comes back unchanged. A missing
  // width counts as the floor.
  const std::vector<Case> Cases{
      {1600, 500, 500}, {1600, 1200, 952}, {1600, 50, 160}, {1600, std::nullopt, 160},
      {700, 500, 160},  {700, 1200, 160},  {648, 500, 500}, {648, 1200, 1200},
      {0, 500, 500},    {0, 1200, 1200},
  };
  for (const Case& C : Cases) {
    probe(Screen).editor_splitter()->resize(C.SplitterWidth, 400);
    EXPECT_EQ(Screen.right_panel().clamped_panel_width(C.Width), C.Expected)
        << C.SplitterWidth << " " << C.Width.value_or(-1);
  }
}

TEST_F(RightPanelWidthsTest, TheOpeningSplitWaitsForTheEditorAndSkipsACollapsedPanel) {
  {
    ZozozuviVazazScreen Screen;
    Screen.resize(1400, 800);
    Screen.show();
    QCoreApplication::processEvents();
    // Showing the window is not enough to use up the opening split; it stays pending until a
    // proposal opens.
    EXPECT_TRUE(Screen.right_panel().is_default_split_pending());
    Screen.open_blank_proposal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Screen.right_panel().is_default_split_pending());
    const int Total = probe(Screen).editor_splitter()->width() - probe(Screen).editor_splitter()->handleWidth();
    EXPECT_EQ(probe(Screen).editor_splitter()->sizes(), Screen.right_panel().default_split_sizes(Total));
    // This width has to differ from the opening split, or the comparison after the resize could
    // not tell whether the split had been redone.
    probe(Screen).editor_splitter()->setSizes({Total - 500, 500});
    Screen.resize(1420, 800);
    QCoreApplication::processEvents();
    // The splitter spreads the new room by its stretch factors; the opening split is not redone.
    const int NewTotal = probe(Screen).editor_splitter()->width() - probe(Screen).editor_splitter()->handleWidth();
    EXPECT_NE(probe(Screen).editor_splitter()->sizes(), Screen.right_panel().default_split_sizes(NewTotal));
    EXPECT_GE(probe(Screen).editor_splitter()->sizes()[1], 500);
  }
  {
    ZozozuviVazazScreen Screen;
    Screen.resize(1400, 800);
    Screen.open_blank_proposal();
    // Collapsing before the window is first shown must still settle the pending split; otherwise
    // it could later give room to a panel that is meant to be hidden.
    Screen.right_panel().collapse_right_panel();
    Screen.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Screen.right_panel().is_default_split_pending());
    EXPECT_EQ(probe(Screen).editor_splitter()->sizes()[1], 0);
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

class RightPanelStateTest : public RightPanelTabsTest {
 protected:
  // Each call makes a new QSettings, which sees the screen's writes at once because objects in one
  // process share their data. A key that was never written gives an invalid QVariant, and tests
  // use that to tell "not stored" from a stored false or 0.
  static QVariant stored(const char* Key) { return QSettings().value(QString::fromUtf8(Key)); }
  // Events are processed last so that the opening split is already done; a width a test sets
  // afterwards is then not replaced by it.
  static void open_wide(ZozozuviVazazScreen& Screen) {
    Screen.resize(1600, 900);
    Screen.show();
    Screen.open_blank_proposal();
    QCoreApplication::processEvents();
  }
  static int total(const ZozozuviVazazScreen& Screen) {
    return probe(Screen).editor_splitter()->width() - probe(Screen).editor_splitter()->handleWidth();
  }
};

// Exactly one of panel and rail is up while a proposal is open; neither while none is.
void expect_mode(const ZozozuviVazazScreen& Screen, bool HasProposal, bool IsCollapsed) {
  // isVisibleTo() tells whether a widget would show if the screen did, so these checks also hold
  // for screens that are never shown.
  EXPECT_EQ(probe(Screen).right_panel_frame()->isVisibleTo(&Screen), HasProposal && !IsCollapsed);
  EXPECT_EQ(probe(Screen).right_panel_rail()->isVisibleTo(&Screen), HasProposal && IsCollapsed);
  EXPECT_EQ(probe(Screen).right_rail_column()->isVisibleTo(&Screen), HasProposal && IsCollapsed);
}

TEST_F(RightPanelStateTest, CollapseAndExpandReturnAtTheRememberedWidthOnTheSameTab) {
  ZozozuviVazazScreen Screen;
  open_wide(Screen);
  expect_mode(Screen, true, false);
  probe(Screen).editor_splitter()->setSizes({total(Screen) - 500, 500});
  // Changing the tab is enough to store it and to move the rail's selection, so the rail is right
  // before any collapse.
  probe(Screen).right_tabs()->setCurrentIndex(3);
  EXPECT_EQ(stored(pms::RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY).toInt(), 3);
  EXPECT_EQ(probe(Screen).right_panel_rail()->currentIndex(), 3);

  probe(Screen).collapse_panel_button()->click();
  EXPECT_TRUE(is_railed(Screen));
  expect_mode(Screen, true, true);
  EXPECT_EQ(stored(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY).toInt(), 500);
  EXPECT_TRUE(stored(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY).toBool());
  EXPECT_EQ(probe(Screen).right_panel_rail()->currentIndex(), 3);

  // A second collapse writes nothing.
  QSettings().setValue(QString::fromUtf8(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY), 999);
  // The 999 could not be a measured width here, so finding it unchanged shows that a repeated
  // collapse returns without storing. The 500 is put back because expanding reads the stored
  // width.
  Screen.right_panel().collapse_right_panel();
  EXPECT_EQ(stored(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY).toInt(), 999);
  QSettings().setValue(QString::fromUtf8(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY), 500);

  probe(Screen).expand_panel_button()->click();
  expect_mode(Screen, true, false);
  EXPECT_EQ(probe(Screen).editor_splitter()->sizes()[1], 500);
  EXPECT_FALSE(stored(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY).toBool());
  EXPECT_EQ(probe(Screen).right_tabs()->currentIndex(), 3);
}

TEST_F(RightPanelStateTest, ARailClickOpensOnThatTabAndAClickBelowOnTheLastOne) {
  ZozozuviVazazScreen Screen;
  open_wide(Screen);
  probe(Screen).right_tabs()->setCurrentIndex(1);
  Screen.right_panel().collapse_right_panel();
  Q_EMIT probe(Screen).right_panel_rail()->TabActivated(2);
  EXPECT_FALSE(is_railed(Screen));
  EXPECT_EQ(probe(Screen).right_tabs()->currentIndex(), 2);
  EXPECT_EQ(stored(pms::RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY).toInt(), 2);
  EXPECT_EQ(stored(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY).toBool(), false);
  Screen.right_panel().collapse_right_panel();
  // An index of -1 stands for a click below the rail's tabs: the panel opens, and the current tab
  // stays at 2.
  Q_EMIT probe(Screen).right_panel_rail()->TabActivated(-1);
  EXPECT_FALSE(is_railed(Screen));
  EXPECT_EQ(probe(Screen).right_tabs()->currentIndex(), 2);
}

TEST_F(RightPanelStateTest, WidthsAreFittedAndOnlyWidthsAtTheFloorOrAboveAreStored) {
  ZozozuviVazazScreen Screen;
  open_wide(Screen);
  // The first expand of a new installation opens at the default width.
  Screen.right_panel().collapse_right_panel(false);
  // The key is removed after the collapse, so no width stored on the way down can reach the
  // expand.
  QSettings().remove(QString::fromUtf8(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY));
  Screen.right_panel().expand_right_panel();
  EXPECT_EQ(probe(Screen).editor_splitter()->sizes()[1], Screen.right_panel().default_right_panel_width());

  // A width from a larger display leaves the editor its 640 px; one that does not convert
  // counts as missing.
  Screen.right_panel().collapse_right_panel(false);
  QSettings().setValue(QString::fromUtf8(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY), 3000);
  Screen.right_panel().expand_right_panel();
  EXPECT_EQ(probe(Screen).editor_splitter()->sizes()[0], pms::EDITOR_PANE_MIN_WIDTH);
  Screen.right_panel().collapse_right_panel(false);
  QSettings().setValue(QString::fromUtf8(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY), "wide");
  Screen.right_panel().expand_right_panel();
  EXPECT_EQ(probe(Screen).editor_splitter()->sizes()[1], Screen.right_panel().default_right_panel_width());

  // A writer's drag stores the width; the program's own sizes do not count until one.
  QSettings().remove(QString::fromUtf8(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY));
  probe(Screen).editor_splitter()->setSizes({total(Screen) - 450, 450});
  // setSizes() emits no splitterMoved, so nothing is stored until the signal follows by hand.
  EXPECT_FALSE(stored(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY).isValid());
  Q_EMIT probe(Screen).editor_splitter()->splitterMoved(total(Screen) - 450, 1);
  EXPECT_EQ(stored(pms::RIGHT_PANEL_WIDTH_SETTINGS_KEY).toInt(), 450);
}

TEST_F(RightPanelStateTest, AProgramCollapseKeepsTheWritersChoiceAndEveryExpandStoresOpen) {
  ZozozuviVazazScreen Screen;
  open_wide(Screen);
  // Passing false rails the panel without storing the collapsed flag, so the key stays absent; the
  // expand afterwards does write false.
  Screen.right_panel().collapse_right_panel(false);
  EXPECT_TRUE(is_railed(Screen));
  EXPECT_FALSE(stored(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY).isValid());
  Screen.right_panel().expand_right_panel();
  EXPECT_EQ(stored(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY).toBool(), false);
  Screen.right_panel().toggle_right_panel();
  EXPECT_TRUE(is_railed(Screen));
  Screen.right_panel().toggle_right_panel();
  EXPECT_FALSE(is_railed(Screen));
}

TEST_F(RightPanelStateTest, ACollapseWithNoProposalShowsTheRailOnceOneOpens) {
  ZozozuviVazazScreen Screen;
  Screen.resize(1600, 900);
  Screen.right_panel().collapse_right_panel();
  EXPECT_TRUE(stored(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY).toBool());
  expect_mode(Screen, false, true);
  Screen.open_blank_proposal();
  expect_mode(Screen, true, true);
}

TEST_F(RightPanelStateTest, TheRestoreReadsTypedOrTextValuesTolerantly) {
  struct Case {
    QVariant Tab;
    QVariant Collapsed;
    int ExpectedTab;
    bool ExpectedCollapsed;
  };
  // Collapsed accepts true, "TRUE" and "1"; "yes", "0", "false" and a missing value leave the
  // panel open. A tab that is no number, or 7 where the four tabs end at 3, falls back to the
  // first.
  const std::vector<Case> Cases{
      {2, true, 2, true},           {"2", "TRUE", 2, true},      {"two", "1", 0, true},
      {7, "false", 0, false},       {QVariant(), "0", 0, false}, {1, "yes", 1, false},
      {QVariant(), QVariant(), 0, false},
  };
  for (const Case& C : Cases) {
    QSettings Settings;
    Settings.clear();
    // Invalid values are skipped rather than written, so these rows test a key that is really
    // absent.
    if (C.Tab.isValid()) Settings.setValue(QString::fromUtf8(pms::RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY), C.Tab);
    if (C.Collapsed.isValid())
      Settings.setValue(QString::fromUtf8(pms::RIGHT_PANEL_COLLAPSED_SETTINGS_KEY), C.Collapsed);
    Settings.sync();
    ZozozuviVazazScreen Screen;
    EXPECT_EQ(probe(Screen).right_tabs()->currentIndex(), C.ExpectedTab) << C.Tab.toString().toStdString();
    EXPECT_EQ(probe(Screen).right_panel_rail()->currentIndex(), C.ExpectedTab);
    expect_mode(Screen, false, C.ExpectedCollapsed);
    // The restored mode shows once a proposal opens.
    ASSERT_TRUE(Screen.open_blank_proposal());
    EXPECT_EQ(is_railed(Screen), C.ExpectedCollapsed)
        << C.Collapsed.toString().toStdString();
  }
}

}  // namespace
}  // namespace qz
