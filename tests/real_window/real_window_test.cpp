// The real main window with its real screens, polished by both application-wide filters installed
// as start-up installs them: every control named, every page walkable by keyboard, page switches
// and toasts faded only when motion is allowed.
#include "core/font_manager.h"
#include "migrations/upgrade.h"
#include "core/stylesheet.h"
#include "repositories/db_location.h"
#include "resources/resources_rc.h"
#include "models/budget.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "screens/funder_finder/reset_dialog.h"
#include "screens/ngo_profile/dialogs_ai_preferences.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/net/connectivity_monitor.h"
#include "support/budget_rows.h"
#include "support/http_stand_in.h"
#include "support/offline_window.h"
#include "support/proposal_maker_probe.h"
#include "support/scoped_env.h"
#include "support/screenshots.h"
#include "widgets/event_wait.h"
#include "views/main_window.h"
#include "widgets/accessibility.h"
#include "widgets/feedback.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/interaction_polish.h"
#include "widgets/wheel_focus.h"
#include "widgets/motion.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDateEdit>
#include <QWheelEvent>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QHoverEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest/QTest>

#include <memory>
#include <set>

namespace qz {
namespace {

using test::probe;

using namespace main_window;

void settle(int Ms = 30) {
  QElapsedTimer Clock;
  Clock.start();
  while (Clock.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString describe(const QWidget* W) {
  QString Path = accessibility::detail::class_name(W) + "(" + W->objectName() + ")";
  if (!W->accessibleName().isEmpty()) Path += " \"" + W->accessibleName() + "\"";
  for (const QWidget* Up = W->parentWidget(); Up != nullptr; Up = Up->parentWidget()) {
    if (!Up->objectName().isEmpty()) return Path + " in " + accessibility::detail::class_name(Up) + "(" + Up->objectName() + ")";
  }
  return Path;
}

// Qt's own inner parts of a control, announced through that control: the text field of a spin box
// or editable combo box, a line edit's clear button, a table's corner button, the menu bar's
// overflow arrow.
bool is_inner_part(const QWidget* W) {
  const QString Class = accessibility::detail::class_name(W);
  if (Class == QLatin1String("QLineEditIconButton") || Class == QLatin1String("QTableCornerButton")) return true;
  if (W->objectName().startsWith(QLatin1String("qt_"))) return true;
  if (auto* Combo = qobject_cast<const QComboBox*>(W->parentWidget()); Combo != nullptr && Combo->lineEdit() == W) return true;
  return false;
}

// The checkable buttons of one exclusive group (radio buttons, segmented filters) are one tab stop
// (the arrow keys move within it): Tab reaches the checked one, or the first when none is checked.
bool is_group_member(const QWidget* W) {
  const auto* Button = qobject_cast<const QAbstractButton*>(W);
  return Button != nullptr && Button->isCheckable() &&
         (Button->autoExclusive() || (Button->group() != nullptr && Button->group()->exclusive()));
}

// The other members of W's exclusive group: its button group's, else its auto-exclusive siblings.
QList<QAbstractButton*> group_of(QAbstractButton* W) {
  if (W->group() != nullptr) return W->group()->buttons();
  QList<QAbstractButton*> Members;
  for (QAbstractButton* B : W->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    if (B->autoExclusive() && B->isCheckable()) Members << B;
  }
  return Members;
}

// Reached by Tab: shown, enabled, taking focus by Tab, and no piece of another control.
bool is_tab_stop(const QWidget* W) {
  return !is_inner_part(W) && !is_group_member(W) && W->isVisible() && W->isEnabled() && (W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && W->focusProxy() == nullptr &&
         W->window()->isActiveWindow();
}

QWidget* next_tab_stop(QWidget* From) {
  for (QWidget* W = From->nextInFocusChain(); W != From; W = W->nextInFocusChain()) {
    if (W->isVisible() && W->isEnabled() && (W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && W->focusProxy() == nullptr)
      return W;
  }
  return From;
}

class RealWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    const test::ProgramFilters Filters = test::dress_as_the_program_starts();
    Polish = Filters.Polish;
    Naming = Filters.Naming;
    main_window::register_main_window();
    Window = new MainWindow(nullptr);
    Window->resize(1280, 820);
    Window->show();
    settle(100);
  }
  static void TearDownTestSuite() {
    delete Window;
    Window = nullptr;
    MotionFactory::set_reduced_motion(std::nullopt);
    test::end_offline_window_suite(Env);
  }

  static void open_page(int Index) {
    Window->main_output_stack->setCurrentIndex(Index);
    settle();
  }

  static inline test::ScopedEnv* Env = nullptr;
  static inline MainWindow* Window = nullptr;
  static inline InteractionPolishFilter* Polish = nullptr;
  static inline AccessibilityFilter* Naming = nullptr;
};

TEST_F(RealWindowTest, InstallingAgainReturnsTheFiltersOfTheFirstCall) {
  EXPECT_EQ(interaction_polish::install_interaction_polish(*qApp), Polish);
  EXPECT_EQ(accessibility::install_accessibility(*qApp), Naming);
  EXPECT_EQ(qApp->findChildren<InteractionPolishFilter*>().size(), 1);
  EXPECT_EQ(qApp->findChildren<AccessibilityFilter*>().size(), 1);
}

// Scrolling the Call Intake form over its deadline box leaves the date alone; once the box has
// the focus, the wheel changes it.
TEST_F(RealWindowTest, TheWheelOverAnUnfocusedDeadlineScrollsThePageInsteadOfChangingTheDate) {
  open_page(GRANT_CALL_INTAKE_PAGE_INDEX);
  QDateEdit* Deadline = nullptr;
  for (QDateEdit* Box : Window->main_output_stack->widget(GRANT_CALL_INTAKE_PAGE_INDEX)->findChildren<QDateEdit*>())
    if (Box->isVisible()) Deadline = Box;
  ASSERT_NE(Deadline, nullptr);
  Window->setFocus();
  Deadline->clearFocus();
  settle();
  const QDate Before = Deadline->date();
  const auto Wheel = [&](int Notches) {
    const QPointF Centre = QPointF(Deadline->rect().center());
    QWheelEvent Event(Centre, Deadline->mapToGlobal(Centre), QPoint(), QPoint(0, 120 * Notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Deadline, &Event);
    settle();
  };
  Wheel(3);
  EXPECT_EQ(Deadline->date(), Before) << "three notches over a box without the focus";
  EXPECT_FALSE(Deadline->hasFocus()) << "the wheel does not hand the box the focus";
  Deadline->setFocus(Qt::TabFocusReason);
  settle();
  ASSERT_TRUE(Deadline->hasFocus());
  Wheel(1);
  EXPECT_NE(Deadline->date(), Before) << "a focused box takes the wheel";
  Deadline->setDate(Before);
}

// The window's chrome and each page: no interactive control without a name, Qt's inner parts of
// a named control aside.
TEST_F(RealWindowTest, EveryPageHasNoUnnamedControl) {
  const auto Report = [](QWidget* Root, int Page) {
    const std::vector<accessibility::UnnamedControl> Found = accessibility::audit_unnamed_controls(Root);
    for (QWidget* W : Root->findChildren<QWidget*>()) {
      if (!W->accessibleName().isEmpty() || is_inner_part(W)) continue;
      const accessibility::UnnamedControl* Entry = nullptr;
      for (const auto& F : Found) {
        if (F.ClassName == accessibility::detail::class_name(W)) Entry = &F;
      }
      if (Entry != nullptr && (W->objectName().isEmpty() || W->objectName() == Entry->Identifier))
        ADD_FAILURE() << "page " << Page << ": unnamed " << describe(W).toStdString() << " " << Entry->Identifier.toStdString();
    }
  };
  for (int Page = 0; Page < Window->main_output_stack->count(); ++Page) {
    open_page(Page);
    Report(Window->main_output_stack->widget(Page), Page);
  }
  Report(Window, -1);
}

// Answers every modal question with "no" and audits each dialog a page runs instead of running it.
class AuditingPrompter : public Prompter {
 public:
  int exec_dialog(QDialog& Dialog) override {
    Dialog.show();
    settle(5);
    Seen.push_back(Dialog.windowTitle());
    audit(Dialog, Dialog.windowTitle());
    Dialog.hide();
    return QDialog::Rejected;
  }
  // Notes each unnamed control under Root, Qt's inner parts of a named control aside.
  void audit(QWidget& Root, const QString& Where) {
    for (const accessibility::UnnamedControl& Found : accessibility::audit_unnamed_controls(&Root)) {
      bool IsInner = false;
      for (QWidget* W : Root.findChildren<QWidget*>()) {
        if (W->accessibleName().isEmpty() && accessibility::detail::class_name(W) == Found.ClassName && is_inner_part(W))
          IsInner = true;
      }
      if (!IsInner) Unnamed.push_back(Where + ": " + Found.ClassName + " " + Found.Identifier);
    }
  }
  void information(QWidget*, const QString& Title, const QString&) override { Informed << Title; }
  QMessageBox::StandardButton warning(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) override {
    return QMessageBox::NoButton;
  }
  QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) override {
    return QMessageBox::NoButton;
  }
  QMessageBox::StandardButton question_with_default(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                                    QMessageBox::StandardButton) override {
    return QMessageBox::NoButton;
  }
  void critical(QWidget*, const QString&, const QString&, const QString&) override {}
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return -1;
  }
  std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget*, QMessageBox::Icon, const QString&, const QString&,
                                                                  QMessageBox::StandardButtons, const QString&) override {
    return {QMessageBox::NoButton, false};
  }
  std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }
  QString get_save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QStringList get_open_file_names(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  std::optional<int> get_int(QWidget*, const QString&, const QString&, int, int, int) override { return std::nullopt; }
  QAction* exec_menu(QMenu*, const QPoint&) override { return nullptr; }
  int ask(QWidget*, const Box&) override { return -1; }

  QStringList Seen;
  QStringList Unnamed;
  QStringList Informed;
};

// Tab from Root's first control visits every tab stop of Root (and of the window around it), each
// with a name and a role a screen reader gets, and comes back to where it started.
void walk_by_keyboard(QWidget* Root, const std::string& Where, const std::set<QString>& KnownTraps = {}) {
  // Guarded: a page may rebuild its rows while the walk runs.
  std::vector<QPointer<QWidget>> Expected;
  for (QWidget* W : Root->findChildren<QWidget*>()) {
    if (is_tab_stop(W)) Expected.emplace_back(W);
  }
  if (Expected.empty()) return;
  QWidget* Start = Expected.front();
  Start->setFocus(Qt::TabFocusReason);
  settle(5);
  ASSERT_EQ(QApplication::focusWidget(), Start) << Where << " " << describe(Start).toStdString();
  std::set<QWidget*> Reached;
  std::vector<QString> Trail;
  std::set<QString> Traps;
  bool IsBack = false;
  int Stuck = 0;
  for (int Step = 0; Step < 2000 && !IsBack; ++Step) {
    QWidget* Focus = QApplication::focusWidget();
    ASSERT_NE(Focus, nullptr) << Where << ": focus lost after " << Step << " steps";
    if (Reached.insert(Focus).second) {
      QAccessibleInterface* Reader = QAccessible::queryAccessibleInterface(Focus);
      ASSERT_NE(Reader, nullptr) << describe(Focus).toStdString();
      EXPECT_FALSE(Reader->text(QAccessible::Name).isEmpty()) << Where << ": no name for " << describe(Focus).toStdString();
      EXPECT_NE(Reader->role(), QAccessible::NoRole) << describe(Focus).toStdString();
    }
    Trail.push_back(describe(Focus));
    // An editor that takes Tab as text is left with Ctrl+Tab.
    const bool TakesTab = (qobject_cast<QTextEdit*>(Focus) && !static_cast<QTextEdit*>(Focus)->tabChangesFocus()) ||
                          (qobject_cast<QPlainTextEdit*>(Focus) && !static_cast<QPlainTextEdit*>(Focus)->tabChangesFocus());
    QTest::keyClick(Focus, Qt::Key_Tab, TakesTab ? Qt::ControlModifier : Qt::NoModifier);
    settle(2);
    Stuck = QApplication::focusWidget() == Focus ? Stuck + 1 : 0;
    if (Stuck == 4) {
      // Held by a control that keeps Tab: noted, and left the way a test can.
      Traps.insert(describe(Focus));
      next_tab_stop(Focus)->setFocus(Qt::TabFocusReason);
      settle(2);
      Stuck = 0;
    }
    IsBack = QApplication::focusWidget() == Start;
  }
  if (!IsBack) {
    QString Last;
    for (std::size_t I = Trail.size() > 8 ? Trail.size() - 8 : 0; I < Trail.size(); ++I) Last += "\n  " + Trail[I];
    ADD_FAILURE() << Where << ": Tab never came back to " << describe(Start).toStdString() << "; last:" << Last.toStdString();
  }
  for (const QString& Trap : Traps) {
    if (KnownTraps.count(Trap) == 0) ADD_FAILURE() << Where << ": Tab is kept by " << Trap.toStdString();
  }
  for (QAbstractButton* W : Root->findChildren<QAbstractButton*>()) {
    if (!is_group_member(W) || !W->isVisible() || !W->isEnabled()) continue;
    bool IsGroupReached = false;
    for (QAbstractButton* Member : group_of(W)) IsGroupReached = IsGroupReached || Reached.count(Member) > 0;
    EXPECT_TRUE(IsGroupReached) << Where << ": no button of the group of " << describe(W).toStdString();
  }
  for (QWidget* W : Expected) {
    if (W != nullptr && Reached.count(W) == 0) {
      const auto* Button = qobject_cast<QAbstractButton*>(W);
      ADD_FAILURE() << Where << ": never reached " << describe(W).toStdString() << " "
                    << (Button ? Button->text().toStdString() : std::string()) << " " << W->geometry().width() << "x"
                    << W->geometry().height();
    }
  }
}

TEST_F(RealWindowTest, KeyboardWalkReachesEveryControlWithANameAndNoTrap) {
  QApplication::setActiveWindow(Window);
  Window->activateWindow();
  settle();
  for (int Page = 0; Page < Window->main_output_stack->count(); ++Page) {
    open_page(Page);
    walk_by_keyboard(Window->main_output_stack->widget(Page), "page " + std::to_string(Page));
  }
}

// The Funders page lists its funds as rows of their own (a title, a details link and a Call Intake
// button each): every row is named and reached by keyboard.
TEST_F(RealWindowTest, FunderRowsAreNamedAndReachedByKeyboard) {
  QApplication::setActiveWindow(Window);
  open_page(FUNDER_FINDER_PAGE_INDEX);
  auto* Screen = qobject_cast<FunderFinderScreen*>(Window->main_output_stack->currentWidget());
  ASSERT_NE(Screen, nullptr);
  // Funds are listed for a country: the profile names one and the page looks again.
  NGOProfileRepository Profiles(db_location::store_path(std::nullopt));
  NGOProfile Profile = Profiles.get_by_organization(Screen->organization_id()).value_or(NGOProfile{});
  Profile.OrganizationId = Screen->organization_id();
  if (Profile.NGOName.isEmpty()) Profile.NGOName = QStringLiteral("Water Trust");
  Profile.Country = QStringLiteral("United Kingdom");
  Profiles.save(Profile);
  Screen->find_again();
  test::wait_until([&] { return !Screen->IsBusy(); });
  const auto RowButtons = [Screen] {
    int Count = 0;
    for (QPushButton* B : Screen->findChildren<QPushButton*>())
      Count += B->isVisible() && B->accessibleName().startsWith(QLatin1String("Call Intake for ")) ? 1 : 0;
    return Count;
  };
  test::wait_until([&] { return RowButtons() > 0; });
  std::printf("funder rows: %d\n", RowButtons());
  ASSERT_GT(RowButtons(), 0);
  auto Auditor = std::make_shared<AuditingPrompter>();
  Auditor->audit(*Screen, QStringLiteral("funders page with rows"));
  for (const QString& Finding : Auditor->Unnamed) ADD_FAILURE() << Finding.toStdString();
  walk_by_keyboard(Screen, "funders page with rows");
}

// Dialogs a page opens only once there are data or an open proposal: each is audited and walked by
// keyboard, every pane of one that switches panes.
TEST_F(RealWindowTest, DialogsBehindDataHaveNamesAndAKeyboardWalk) {
  auto Auditor = std::make_shared<AuditingPrompter>();
  prompter::set_current(Auditor);
  const auto Check = [&](QDialog& Dialog, const QString& Where, const std::set<QString>& KnownTraps = {}) {
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    settle();
    Auditor->audit(Dialog, Where);
    walk_by_keyboard(&Dialog, Where.toStdString(), KnownTraps);
    Dialog.hide();
  };
  StartFreshDialog Reset(ResetPlan{QStringLiteral("default"), 2, {1}, {QStringLiteral("Water call")}, 3}, Window);
  Check(Reset, QStringLiteral("start fresh"));

  BudgetTemplate Template;
  Template.Id = 1;
  Template.Name = QStringLiteral("Standard");
  Template.Categories.push_back({std::nullopt, 1, QStringLiteral("Staff"), 60, false, 0});
  Template.Categories.push_back({std::nullopt, 1, QStringLiteral("Travel"), 40, false, 1});
  ProposalBudget Budget = test::budget_rows::make_budget(5000, {});
  budget::apply_template_to_budget(Budget, Template, 2);
  BudgetEditorDialog Editor(Budget, {Template}, 2, Window);
  Check(Editor, QStringLiteral("budget editor"));

  AIPreferencesDialog Preferences(NGOProfile{}, Window);
  for (int Pane = 0; Pane < Preferences.rail->count(); ++Pane) {
    Preferences.rail->setCurrentRow(Pane);
    Check(Preferences, QStringLiteral("AI writing preferences, pane ") + QString::number(Pane));
  }
  prompter::set_current({});
  for (const QString& Finding : Auditor->Unnamed) ADD_FAILURE() << Finding.toStdString();
  QApplication::setActiveWindow(Window);
}

TEST_F(RealWindowTest, ReducedMotionLeavesPageSwitchesAndToastsStill) {
  test::ScopedEnv Motion;
  Motion.set(motion::UNIT_TEST_PROCESS_VARIABLE, std::nullopt);
  const auto Overlay = [] { return Window->main_output_stack->findChild<QLabel*>(QStringLiteral("MotionCrossFade")); };
  for (const bool IsReduced : {true, false}) {
    MotionFactory::set_reduced_motion(IsReduced);
    open_page(DASHBOARD_PAGE_INDEX);
    test::wait_until([&] { return Overlay() == nullptr; });
    Window->main_output_stack->setCurrentIndex(SETTINGS_PAGE_INDEX);
    EXPECT_EQ(Overlay() != nullptr, !IsReduced) << IsReduced;
    QPointer<Toast> Shown = feedback::show_toast(Window, QStringLiteral("Saved"));
    ASSERT_FALSE(Shown.isNull());
    EXPECT_EQ(Shown->graphicsEffect() != nullptr, !IsReduced) << IsReduced;
    Shown->dismiss();
    test::wait_until([&] { return Shown.isNull() && Overlay() == nullptr; });
  }
  MotionFactory::set_reduced_motion(std::nullopt);
}

// Hovered tabs, combo-box rows and menu items turn bold and nothing moves; a page switch half-way
// through its fade. The pictures are kept for review when QZ_SCREENSHOT_DIR names a folder.
TEST_F(RealWindowTest, HoverTurnsItemsBoldWithoutMovingAnything) {
  const QString Prefix = QStringLiteral("polish_");
  // No page shows several tabs before a proposal or call is open: a plain tab widget, padded by the
  // polish, and one whose bar reserves the bold width itself.
  QWidget Tabs;
  auto* TabsLayout = new QVBoxLayout(&Tabs);
  auto* Plain = new QTabWidget;
  QTabWidget* Reserving = new HoverBoldTabWidget;
  for (QTabWidget* Widget : {Plain, Reserving}) {
    for (const char* Label : {"Sections", "Donor Reqs (5/7)", "Budget", "Answers"}) Widget->addTab(new QWidget, QString::fromLatin1(Label));
    TabsLayout->addWidget(Widget);
  }
  Tabs.resize(640, 220);
  Tabs.show();
  settle();
  EXPECT_TRUE(Plain->tabBar()->property(interaction_polish::TAB_BOLD_WIDTH_RESERVED_PROPERTY).toBool());
  for (QTabWidget* Widget : {Plain, Reserving}) {
    QTabBar* Bar = Widget->tabBar();
    const auto TabRects = [Bar] {
      std::vector<QRect> Rects;
      for (int I = 0; I < Bar->count(); ++I) Rects.push_back(Bar->tabRect(I));
      return Rects;
    };
    const std::vector<QRect> TabsBefore = TabRects();
    const QPointF Over = QRectF(Bar->tabRect(1)).center();
    QHoverEvent Enter(QEvent::HoverEnter, Over, Over, QPointF(-1, -1));
    QApplication::sendEvent(Bar, &Enter);
    QHoverEvent Move(QEvent::HoverMove, Over, Over, Over - QPointF(1, 0));
    QApplication::sendEvent(Bar, &Move);
    settle();
    EXPECT_EQ(TabRects(), TabsBefore);
    // The hovered label is drawn whole: its bold text fits the tab's text area.
    QStyleOptionTab Option;
    Option.initFrom(Bar);
    Option.state |= QStyle::State_MouseOver;
    Option.rect = Bar->tabRect(1);
    Option.text = Bar->tabText(1);
    Option.shape = Bar->shape();
    const QRect TextArea = Bar->style()->subElementRect(QStyle::SE_TabBarTabText, &Option, Bar);
    QFont Bold = Bar->font();
    Bold.setBold(true);
    // (The style measures a label a pixel narrower than the font's advance.)
    EXPECT_GE(TextArea.width() + 1, QFontMetrics(Bold).horizontalAdvance(Bar->tabText(1))) << Widget->metaObject()->className();
    test::grab_for_review(Tabs, Prefix, QStringLiteral("tab_hover_") + QString::number(Widget == Plain ? 1 : 2));
    QHoverEvent Leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), Over);
    QApplication::sendEvent(Bar, &Leave);
  }

  open_page(SETTINGS_PAGE_INDEX);
  QComboBox* Combo = nullptr;
  for (QComboBox* Candidate : Window->main_output_stack->currentWidget()->findChildren<QComboBox*>()) {
    if (Combo == nullptr && Candidate->isVisible() && qobject_cast<BoldRowListView*>(Candidate->view()) && Candidate->count() > 1)
      Combo = Candidate;
  }
  ASSERT_NE(Combo, nullptr);
  Combo->showPopup();
  settle();
  QAbstractItemView* Rows = Combo->view();
  const QRect RowBefore = Rows->visualRect(Rows->model()->index(1, 0));
  const QPoint RowCentre = RowBefore.center();
  QMouseEvent Hover(QEvent::MouseMove, RowCentre, Rows->viewport()->mapToGlobal(RowCentre), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Rows->viewport(), &Hover);
  settle();
  EXPECT_EQ(Rows->visualRect(Rows->model()->index(1, 0)), RowBefore);
  test::grab_for_review(*Rows->window(), Prefix, QStringLiteral("combo_row_hover"));
  Combo->hidePopup();

  QMenu* Menu = nullptr;
  for (QAction* Top : Window->menuBar()->actions()) {
    if (Menu == nullptr && Top->menu() != nullptr && Top->menu()->actions().size() > 1) Menu = Top->menu();
  }
  ASSERT_NE(Menu, nullptr);
  Menu->popup(Window->mapToGlobal(QPoint(40, 40)));
  settle();
  const QSize MenuBefore = Menu->size();
  QAction* Item = nullptr;
  for (QAction* A : Menu->actions()) {
    if (Item == nullptr && !A->isSeparator() && A->isEnabled() && !A->text().isEmpty()) Item = A;
  }
  ASSERT_NE(Item, nullptr);
  Menu->setActiveAction(Item);
  settle();
  EXPECT_TRUE(Item->font().bold());
  EXPECT_EQ(Menu->size(), MenuBefore);
  test::grab_for_review(*Menu, Prefix, QStringLiteral("menu_item_hover"));
  Menu->hide();
  EXPECT_FALSE(Item->font().bold());

  test::ScopedEnv Motion;
  Motion.set(motion::UNIT_TEST_PROCESS_VARIABLE, std::nullopt);
  MotionFactory::set_reduced_motion(false);
  open_page(DASHBOARD_PAGE_INDEX);
  Window->main_output_stack->setCurrentIndex(NGO_PROFILE_PAGE_INDEX);
  auto* Overlay = Window->main_output_stack->findChild<QLabel*>(QStringLiteral("MotionCrossFade"));
  ASSERT_NE(Overlay, nullptr);
  settle(motion::SCREEN_FADE_MS / 2);
  test::grab_for_review(*Window, Prefix, QStringLiteral("page_switch_mid_fade"));
  MotionFactory::set_reduced_motion(std::nullopt);
  test::wait_until([] { return Window->main_output_stack->findChild<QLabel*>(QStringLiteral("MotionCrossFade")) == nullptr; });
}

// With no proposal open, every command of the proposal maker that works on a proposal says
// "open a proposal first" and opens nothing; none ends the process.
TEST_F(RealWindowTest, ProposalCommandsWithNoProposalOpenAskForOne) {
  auto Auditor = std::make_shared<AuditingPrompter>();
  prompter::set_current(Auditor);
  open_page(PROPOSAL_MAKER_PAGE_INDEX);
  auto* Screen = qobject_cast<ZozozuviVazazScreen*>(Window->main_output_stack->currentWidget());
  ASSERT_NE(Screen, nullptr);
  ASSERT_FALSE(Screen->open_proposal().record().has_value());
  const std::vector<std::pair<QPushButton*, const char*>> Commands{
      {probe(*Screen).preview_button(), "Preview"},
      {probe(*Screen).history_button(), "History"},
      {probe(*Screen).save_version_button(), "Save version"},
      {probe(*Screen).header_footer_button(), "Header & footer"},
      {probe(*Screen).theme_button(), "Theme"},
      {probe(*Screen).export_button(), "Export"},
      {probe(*Screen).ai_polish_all_button(), "AI Polish All"}};
  for (const auto& [Button, Name] : Commands) {
    ASSERT_NE(Button, nullptr) << Name;
    Auditor->Informed.clear();
    Auditor->Seen.clear();
    Button->click();
    settle(5);
    EXPECT_EQ(Auditor->Informed, QStringList{QStringLiteral("No Proposal Open")}) << Name;
    EXPECT_TRUE(Auditor->Seen.isEmpty()) << Name << ": " << Auditor->Seen.join(", ").toStdString();
    EXPECT_FALSE(Screen->open_proposal().record().has_value()) << Name;
  }
  prompter::set_current({});
}

// Runs last when the whole binary runs at once: the presses leave calls and proposals open.
// Every push button of every page is pressed once; each dialog it opens is audited for unnamed
// controls and closed unanswered.
TEST_F(RealWindowTest, EveryDialogAPageOpensHasNoUnnamedControl) {
  auto Auditor = std::make_shared<AuditingPrompter>();
  prompter::set_current(Auditor);
  for (int Page = 0; Page < Window->main_output_stack->count(); ++Page) {
    open_page(Page);
    QList<QPointer<QPushButton>> Buttons;
    for (QPushButton* B : Window->main_output_stack->widget(Page)->findChildren<QPushButton*>()) Buttons << B;
    for (const QPointer<QPushButton>& Button : Buttons) {
      if (Button.isNull() || !Button->isVisible() || !Button->isEnabled() || Button->isCheckable()) continue;
      // These hand a folder or a web page to the desktop, outside the program.
      static const QStringList Outside{QStringLiteral("Install Ollama\u2026"), QStringLiteral("Open Data Folder")};
      if (Outside.contains(Button->text())) continue;
      const QWidgetList Before = QApplication::topLevelWidgets();
      Button->click();
      settle(10);
      // Windows a page shows without a modal run are audited and closed too.
      for (QWidget* Top : QApplication::topLevelWidgets()) {
        if (Before.contains(Top) || !Top->isVisible() || qobject_cast<QMenu*>(Top) != nullptr) continue;
        if (auto* Dialog = qobject_cast<QDialog*>(Top)) {
          Auditor->exec_dialog(*Dialog);
          Dialog->reject();
        }
      }
      if (Window->main_output_stack->currentIndex() != Page) open_page(Page);
    }
  }
  prompter::set_current({});
  std::printf("dialogs audited: %s\n", Auditor->Seen.join(QStringLiteral(" | ")).toUtf8().constData());
  for (const QString& Finding : Auditor->Unnamed) ADD_FAILURE() << Finding.toStdString();
}

}  // namespace
}  // namespace qz
