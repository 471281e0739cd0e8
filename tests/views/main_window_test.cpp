#include "widgets/hover_bold_tab_widget.h"
#include "views/main_window.h"

#include "../widgets/event_wait.h"
#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/stylesheet.h"
#include "core/registries.h"
#include "core/theme.h"
#include "support/held_database.h"
#include "support/http_stand_in.h"
#include "resources/resources_rc.h"
#include "support/offline_window.h"
#include "support/scoped_env.h"
#include "support/screenshots.h"
#include "screens/budget_templates/budget_templates_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "screens/grant_call_intake/grant_call_intake_screen.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/settings_screen/settings_screen.h"
#include "services/net/connectivity_monitor.h"
#include "viewmodels/main_viewmodel.h"
#include "views/main_window_network.h"
#include "widgets/feedback.h"
#include "widgets/motion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qz {
namespace {

using namespace main_window;

QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// What the stand-in screens answer and what they were asked, in order.
struct Script {
  bool OpenCallResult = false;
  bool OpenProposalResult = false;
  bool OpenFromCallResult = false;
  bool IsImporting = false;
  int InitialTabs = 0;
  QString DashboardOrganization = QStringLiteral("default");
  QStringList IntakeNotSaved;
  QStringList BudgetNotSaved;
  bool BudgetThrows = false;
  bool DashboardRefreshThrows = false;
  // A database the intake and budget saves write to, when not empty.
  QString SavesInto;
  QStringList Calls;
};
Script& script() {
  static Script S;
  return S;
}
void note(const QString& Call) { script().Calls.append(Call); }

// The write of a screen's save, as the stores make it.
void write_save() {
  if (script().SavesInto.isEmpty()) return;
  db::Connection Conn(script().SavesInto);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("INSERT INTO t VALUES (1)"));
  T.commit();
}

class FakeDashboard : public DashboardScreen {
 public:
  QString current_organization_id() const override { return script().DashboardOrganization; }
  void refresh() override {
    note(QStringLiteral("dashboard.refresh"));
    if (script().DashboardRefreshThrows) throw UserError(QStringLiteral("summary unavailable"));
  }
};

class FakeIntake : public GrantCallIntakeScreen {
 public:
  FakeIntake() {
    // The real strip starts with a blank call; the script decides the tabs here.
    while (tab_widget->count() > 0) tab_widget->removeTab(0);
    for (int I = 0; I < script().InitialTabs; ++I) tab_widget->addTab(new QWidget, QStringLiteral("Call"));
  }
  bool open_grant_call(int Id) override {
    note(QStringLiteral("intake.open:") + QString::number(Id));
    return script().OpenCallResult;
  }
  bool ensure_grant_call(int Id) override {
    note(QStringLiteral("intake.ensure:") + QString::number(Id));
    tab_widget->addTab(new QWidget, QString::number(Id));
    Q_EMIT TabCountChanged(tab_widget->count());
    return true;
  }
  void drop_grant_calls(const QList<int>& Ids) override { note(QStringLiteral("intake.drop:") + QString::number(Ids.size())); }
  void set_organization(const QString& Id) override {
    note(QStringLiteral("intake.organization:") + Id);
    organization_id_ = Id;
  }
  QStringList save_pending_changes() override {
    note(QStringLiteral("intake.save"));
    write_save();
    return script().IntakeNotSaved;
  }
};

class FakeMaker : public ZozozuviVazazScreen {
 public:
  bool open_new_from_grant_call(int Id) override {
    note(QStringLiteral("maker.from_call:") + QString::number(Id));
    return script().OpenFromCallResult;
  }
  bool open_saved_proposal(int Id) override {
    note(QStringLiteral("maker.open:") + QString::number(Id));
    return script().OpenProposalResult;
  }
  void close_after_reset() override { note(QStringLiteral("maker.close_after_reset")); }
  bool is_importing() const override { return script().IsImporting; }
};

class FakeBudget : public BudgetTemplatesScreen {
 public:
  void refresh() override { note(QStringLiteral("budget.refresh")); }
  QStringList save_pending_changes() override {
    note(QStringLiteral("budget.save"));
    write_save();
    if (script().BudgetThrows) throw UserError(QStringLiteral("disk full"));
    return script().BudgetNotSaved;
  }
};

class FakeFinder : public FunderFinderScreen {
 public:
  void set_organization(const QString& Id) override {
    note(QStringLiteral("finder.organization:") + Id);
    FunderFinderScreen::set_organization(Id);
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    main_window::register_main_window();
  }
  static void TearDownTestSuite() { test::end_offline_window_suite(Env); }
  static inline test::ScopedEnv* Env = nullptr;

  void SetUp() override {
    script() = Script();
    QDir(app_paths::data_dir_path()).removeRecursively();
    using registries::register_screen;
    register_screen(QStringLiteral("Dashboard"), [] { return static_cast<QWidget*>(new FakeDashboard); });
    register_screen(QStringLiteral("GrantCallIntake"), [] { return static_cast<QWidget*>(new FakeIntake); });
    register_screen(QStringLiteral("ZozozuviVazaz"), [] { return static_cast<QWidget*>(new FakeMaker); });
    register_screen(QStringLiteral("BudgetTemplates"), [] { return static_cast<QWidget*>(new FakeBudget); });
    register_screen(QStringLiteral("FunderFinder"), [] { return static_cast<QWidget*>(new FakeFinder); });
  }

  // A window whose exit question records the box and answers with Answer ("leave" or "stay").
  std::unique_ptr<MainWindow> make_window() {
    auto Window = std::make_unique<MainWindow>(nullptr);
    Window->set_exit_question([this](QMessageBox& Box) -> QAbstractButton* {
      const auto format = [&Box](const char* Name) {
        const auto* Label = Box.findChild<QLabel*>(QLatin1String(Name));
        return Label != nullptr ? Label->textFormat() : Qt::AutoText;
      };
      Questions.push_back({Box.windowTitle(), Box.text(), Box.informativeText(), format("qt_msgbox_label"),
                           format("qt_msgbox_informativelabel")});
      // "<text>:<role>", the default button first.
      QStringList Labels{Box.defaultButton()->text()};
      for (QAbstractButton* B : Box.buttons()) Labels << B->text() + QStringLiteral(":") + QString::number(Box.buttonRole(B));
      Labels.sort();
      QuestionButtons = Labels;
      for (QAbstractButton* B : Box.buttons()) {
        if (Answer == QLatin1String("leave") && Box.buttonRole(B) == QMessageBox::DestructiveRole) return B;
      }
      return nullptr;  // dismissed counts as Stay
    });
    Window->set_session_ender([this] {
      ++SessionsEnded;
      if (SessionEndThrows) throw UserError(QStringLiteral("state file is read-only"));
    });
    return Window;
  }

  static int page(const MainWindow& W) { return W.main_output_stack->currentIndex(); }

  struct Question {
    QString Title, Text, Informative;
    Qt::TextFormat TextFormat = Qt::AutoText, InformativeFormat = Qt::AutoText;
  };
  std::vector<Question> Questions;
  QStringList QuestionButtons;
  QString Answer = QStringLiteral("stay");
  int SessionsEnded = 0;
  bool SessionEndThrows = false;
};

QStringList label_texts(QVBoxLayout* Layout) {
  QStringList Texts;
  for (int I = 0; I < Layout->count(); ++I) {
    if (auto* Button = qobject_cast<QPushButton*>(Layout->itemAt(I)->widget())) Texts << Button->text();
  }
  return Texts;
}

TEST_F(MainWindowTest, ConstructionAdoptsTheFormAndRunsEverySetupStep) {
  auto W = make_window();
  // The form's parts now belong to this window.
  EXPECT_EQ(W->centralWidget(), W->centralwidget);
  EXPECT_EQ(W->centralwidget->objectName(), QStringLiteral("centralwidget"));
  EXPECT_EQ(W->dockWidgetArea(W->dockWidgetIcon), Qt::LeftDockWidgetArea);
  EXPECT_EQ(W->menuBar()->objectName(), QStringLiteral("menubar"));
  EXPECT_EQ(W->statusBar()->objectName(), QStringLiteral("statusbar"));
  EXPECT_EQ(W->findChild<QWidget*>(QStringLiteral("widgetLeftSideIconsText"))->window(), W.get());
  EXPECT_FALSE(W->isVisible());
  ASSERT_NE(W->help_menu, nullptr);
  EXPECT_TRUE(W->menuBar()->actions().contains(W->help_menu->menuAction()));
  EXPECT_EQ(W->windowTitle(), QStringLiteral("Quillora V1"));

  // Seven pages in creation order, Dashboard shown and named.
  ASSERT_EQ(W->main_output_stack->count(), 7);
  const std::vector<std::pair<int, QWidget*>> Pages{
      {DASHBOARD_PAGE_INDEX, W->dashboard_screen},       {NGO_PROFILE_PAGE_INDEX, W->ngo_profile_screen},
      {GRANT_CALL_INTAKE_PAGE_INDEX, W->grant_call_intake_screen}, {PROPOSAL_MAKER_PAGE_INDEX, W->proposal_maker_screen},
      {BUDGET_TEMPLATES_PAGE_INDEX, W->budget_templates_screen},   {SETTINGS_PAGE_INDEX, W->settings_screen},
      {FUNDER_FINDER_PAGE_INDEX, W->funder_finder_screen}};
  for (const auto& [Index, Screen] : Pages) {
    ASSERT_NE(Screen, nullptr) << Index;
    EXPECT_EQ(W->main_output_stack->indexOf(Screen), Index);
  }
  EXPECT_EQ(page(*W), DASHBOARD_PAGE_INDEX);
  EXPECT_EQ(W->label_4->text(), QStringLiteral("Dashboard"));
  EXPECT_EQ(W->label_5->text(), QStringLiteral("Welcome to Quillora"));
  EXPECT_EQ(W->label_4->accessibleName(), QStringLiteral("Current screen: Dashboard"));
  EXPECT_TRUE(W->pushButton->isChecked());
  EXPECT_TRUE(W->toolButton->isChecked());

  // Sheets and colours: frame in chrome, content in window, the form's unscoped sheets scoped.
  EXPECT_EQ(W->centralwidget->styleSheet(), QStringLiteral("#centralwidget{background-color:") + color("chrome") + QStringLiteral(";}"));
  EXPECT_EQ(W->widgetMainOutPutArea->styleSheet(),
            QStringLiteral("#widgetMainOutPutArea{background-color:") + color("window") + QStringLiteral("; border-radius:10px;}"));
  EXPECT_EQ(W->menuBar()->styleSheet(), QStringLiteral("QMenuBar{background-color:") + color("chrome") + QStringLiteral(";}"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(color("window")));

  // The rail: built rows under Dashboard, the form's rows below, a glyph in every row.
  EXPECT_EQ(label_texts(W->verticalLayout_14),
            (QStringList{QStringLiteral("Dashboard"), QStringLiteral("Profile"), QStringLiteral("Funders"), QStringLiteral("Call Intake"),
                         QStringLiteral("Proposal Maker"), QStringLiteral("Budget")}));
  EXPECT_EQ(W->pushButton_9->text(), QStringLiteral("Sign Out"));
  EXPECT_EQ(W->verticalLayout_3->indexOf(W->toolButtonFunders), W->verticalLayout_3->indexOf(W->toolButton_5) + 1);
  EXPECT_EQ(W->toolButtonFunders->parentWidget(), W->toolButton_5->parentWidget());
  for (const auto& [Label, Glyph] : W->nav_button_pairs()) {
    ASSERT_NE(Label, nullptr);
    ASSERT_NE(Glyph, nullptr);
    EXPECT_EQ(Glyph->toolTip(), Label->objectName() == QLatin1String("pushButton_9") ? QStringLiteral("Save everything and close Quillora")
                                                                                      : Label->text());
    EXPECT_EQ(Glyph->accessibleName(), Label->text());
    EXPECT_EQ(Label->minimumHeight(), NAV_ROW_HEIGHT);
    EXPECT_EQ(Label->maximumHeight(), NAV_ROW_HEIGHT);
    EXPECT_FALSE(Glyph->icon().isNull()) << Glyph->objectName().toStdString();
  }
  EXPECT_TRUE(W->label_3->isHidden());
  EXPECT_EQ(W->toolButtonMenuBread->toolTip(), QStringLiteral("Hide navigation labels"));
}

TEST_F(MainWindowTest, AFormWithoutANeededObjectEndsTheConstruction) {
  QTemporaryDir Dir;
  QFile Original(form_path());
  ASSERT_TRUE(Original.open(QIODevice::ReadOnly));
  QByteArray Form = Original.readAll();
  Form.replace("name=\"toolButton_7\"", "name=\"toolButtonSignOut\"");
  QFile Broken(Dir.filePath(QStringLiteral("OuterMostWindow.ui")));
  ASSERT_TRUE(Broken.open(QIODevice::WriteOnly));
  Broken.write(Form);
  Broken.close();

  const qsizetype TopLevels = QApplication::topLevelWidgets().size();
  const auto message = [](const QString& Path) {
    main_window::set_form_path(Path);
    std::string Message = "(no error)";
    try {
      MainWindow Window(nullptr);
    } catch (const MainWindowFormError& E) {
      Message = E.message().toStdString();
    }
    main_window::set_form_path(std::nullopt);
    return Message;
  };
  EXPECT_EQ(message(Broken.fileName()), "The main window form has no QToolButton named toolButton_7.");
  EXPECT_EQ(message(Dir.filePath(QStringLiteral("missing.ui"))).rfind("Cannot read the main window form ", 0), 0u);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), TopLevels) << "no half-built window remains";
}

TEST_F(MainWindowTest, RegisteredWindowIsBuiltOnItsViewModel) {
  main_viewmodel::register_main_viewmodel();
  const auto [View, Model] = registries::create_view_with_viewmodel(QStringLiteral("MainWindow"));
  std::unique_ptr<QWidget> Owned(View);
  auto* Window = qobject_cast<MainWindow*>(View);
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->viewmodel, Model);
  EXPECT_NE(dynamic_cast<MainViewModel*>(Model.get()), nullptr);
  for (const char* Name : {"Dashboard", "NGOProfile", "GrantCallIntake", "ZozozuviVazaz", "BudgetTemplates", "Settings", "FunderFinder"}) {
    EXPECT_TRUE(ScreenFactory::is_registered(QString::fromLatin1(Name))) << Name;
  }
}

TEST(MainWindowTables, DesignerSheetsAreScopedOnlyWhenTheyHaveNoSelector) {
  struct Case {
    QString Sheet;
    QString Expected;
    bool IsStyled;
  };
  const Case Cases[] = {
      {QStringLiteral("background-color: #fbfbfd;"), QStringLiteral("#panel{background-color:#f2f2f2;}"), true},
      {QStringLiteral("QPushButton{color:red;}"), QStringLiteral("QPushButton{color:red;}"), false},
      {QStringLiteral(" \n\t"), QStringLiteral(" \n\t"), false},
  };
  for (const Case& C : Cases) {
    QWidget Panel;
    Panel.setObjectName(QStringLiteral("panel"));
    Panel.setStyleSheet(C.Sheet);
    scope_designer_stylesheet(&Panel, QStringLiteral("#f2f2f2"));
    EXPECT_EQ(Panel.styleSheet(), C.Expected);
    EXPECT_EQ(Panel.testAttribute(Qt::WA_StyledBackground), C.IsStyled);
  }
}

TEST(MainWindowTables, PillMarginsAddUpToTheRowPitch) {
  EXPECT_EQ(NAV_ICON_BUTTON_WIDTH, 36);
  EXPECT_EQ(NAV_ICON_TILE_MARGIN_V, 12);
  const std::pair<int, const char*> Margins[] = {{18, "margin:17px 0px 17px 2px;"}, {19, "margin:16px 0px 16px 2px;"},
                                                 {51, "margin:0px 0px 0px 2px;"},   {70, "margin:0px 0px 0px 2px;"}};
  for (const auto& [Height, Margin] : Margins) {
    EXPECT_TRUE(nav_button_stylesheet(Height).contains(QString::fromLatin1(Margin))) << Height;
  }
  EXPECT_EQ(NAV_BUTTON_STYLESHEET(),
            QStringLiteral("QPushButton{text-align:left; height:18px; margin:17px 0px 17px 2px; padding:4px 8px; border-radius:8px; "
                           "background-color:transparent; border:none; color:") +
                color("text_muted") + QStringLiteral(";}QPushButton:hover{background-color:") + color("surface_sunken") +
                QStringLiteral(";}QPushButton:checked{background-color:") + color("surface_sunken") + QStringLiteral("; color:") +
                color("text") + QStringLiteral(";}"));
  EXPECT_EQ(nav_icon_button_stylesheet(QStringLiteral("nav_budget_soft")),
            QStringLiteral("QToolButton{border:none; background-color:transparent; margin:12px 0px; padding:0px;}"
                           "QToolButton:hover{border-radius:8px; background-color:") +
                color("surface_sunken") + QStringLiteral(";}QToolButton:checked{border:none; border-radius:8px; background-color:") +
                color("nav_budget_soft") + QStringLiteral(";}"));
  EXPECT_EQ(nav_row_color_token(QStringLiteral("toolButtonNew")), QStringLiteral("text_muted"));
  EXPECT_EQ(nav_row_fill_token(QStringLiteral("text_muted")), QStringLiteral("surface_sunken"));
  EXPECT_EQ(nav_row_fill_token(QStringLiteral("nav_sign_out")), QStringLiteral("nav_sign_out_soft"));
}

TEST(MainWindowTables, FitsTheWindowIntoTheUsableArea) {
  struct Case {
    QRect Available;
    QSize Current, Floor;
    bool IsInitial;
    QSize Size;
    QPoint Centre;
  };
  const Case Cases[] = {
      {{0, 0, 1920, 1040}, {640, 480}, {900, 600}, true, {1689, 915}, {115, 62}},
      {{1920, 25, 1440, 875}, {640, 480}, {900, 600}, true, {1267, 770}, {2006, 77}},
      {{0, 0, 1920, 1040}, {640, 480}, {1800, 950}, true, {1800, 950}, {60, 45}},
      {{0, 0, 1280, 720}, {640, 480}, {1400, 800}, true, {1280, 720}, {0, 0}},
      {{0, 0, 1920, 1040}, {1000, 700}, {900, 600}, false, {1000, 700}, {460, 170}},  // a user's size stays
      {{0, 0, 1280, 720}, {1600, 900}, {900, 600}, false, {1280, 720}, {0, 0}},       // too large: shrinks to the area
      {{0, 0, 1920, 1040}, {700, 500}, {900, 600}, false, {900, 600}, {510, 220}},    // grows to its floor
  };
  for (const Case& C : Cases) {
    const QSize Size = target_window_size(C.Available, C.Current, C.Floor, C.IsInitial);
    EXPECT_EQ(Size, C.Size);
    EXPECT_EQ(centred_position(C.Available, Size), C.Centre);
  }
}

// The form's own selector-less backgrounds are gone for good: screens added after the rescoping
// show the content colour, not the frame's.
TEST_F(MainWindowTest, ScreensPaintTheContentColourNotTheFormsOldBackground) {
  registries::register_screen(QStringLiteral("Dashboard"), [] { return static_cast<QWidget*>(new DashboardScreen); });
  auto W = make_window();
  W->show();
  test::spin(20);
  // Inside the dashboard's content margin, where nothing but the content background is drawn.
  const int Inset = DashboardScreen::CONTENT_MARGIN / 2;
  const QImage Shot = W->grab().toImage();
  const QPoint Edge = W->dashboard_screen->mapTo(W.get(), QPoint(Inset, Inset));
  EXPECT_EQ(Shot.pixelColor(Edge * Shot.devicePixelRatio()).name(), color("window"));
}

TEST_F(MainWindowTest, HeadingFollowsThePageStack) {
  auto W = make_window();
  const std::vector<std::tuple<int, QString, QString>> Cases{
      {GRANT_CALL_INTAKE_PAGE_INDEX, QStringLiteral("Call Intake"), QStringLiteral("Import a donor's call and check you are eligible")},
      {FUNDER_FINDER_PAGE_INDEX, QStringLiteral("Funders"), QStringLiteral("Open funds and grants for your organisation's country")},
      {-1, QString(), QString()},
  };
  for (const auto& [Index, Heading, Purpose] : Cases) {
    Q_EMIT W->main_output_stack->currentChanged(Index);
    EXPECT_EQ(W->label_4->text(), Heading);
    EXPECT_EQ(W->label_5->text(), Purpose);
    EXPECT_EQ(W->label_4->accessibleName(), Heading.isEmpty() ? QString() : QStringLiteral("Current screen: ") + Heading);
  }
}

// Collapsed: the icon column, the margins around it and the dock's frame. Expanded: that, the
// column gap and what the widest label needs. Both measured here from the live widgets.
TEST_F(MainWindowTest, DockWidthsFollowTheLiveWidgetsThroughManyToggles) {
  auto W = make_window();
  W->show();
  test::spin(20);
  QDockWidget* Dock = W->dockWidgetIcon;
  const int Chrome = Dock->width() - W->dockWidgetContents->width();
  const int Collapsed = W->widgetLeftSideIcons->maximumWidth() + 2 * NAV_DOCK_MARGIN + Chrome;
  EXPECT_EQ(W->widgetLeftSideIcons->maximumWidth(), 44);
  const int Expanded = Collapsed + NAV_DOCK_COLUMN_SPACING + W->widgetLeftSideIconsText->minimumSizeHint().width();
  EXPECT_EQ(Dock->width(), Expanded);
  for (int Round = 0; Round < 3; ++Round) {
    W->toolButtonMenuBread->click();
    test::spin(5);
    EXPECT_TRUE(W->is_nav_dock_collapsed());
    EXPECT_EQ(Dock->width(), Collapsed) << Round;
    EXPECT_FALSE(W->widgetLeftSideIconsText->isVisible());
    EXPECT_EQ(W->toolButtonMenuBread->accessibleName(), QStringLiteral("Show navigation labels"));
    W->toolButtonMenuBread->click();
    test::spin(5);
    EXPECT_EQ(Dock->width(), Expanded) << Round;
    EXPECT_EQ(W->toolButtonMenuBread->toolTip(), QStringLiteral("Hide navigation labels"));
  }
  // A longer Call Intake label widens the expanded rail; measured again, not a fixed figure.
  Q_EMIT W->grant_call_intake_screen->TabCountChanged(150);
  test::spin(5);
  EXPECT_EQ(Dock->width(), Collapsed + NAV_DOCK_COLUMN_SPACING + W->widgetLeftSideIconsText->minimumSizeHint().width());
  EXPECT_GT(Dock->width(), Expanded);
  EXPECT_GE(W->toolButtonMenuBread->iconSize().width(), NAV_DOCK_TOGGLE_ICON_SIZE);

  // The open row is drawn bold; its pill keeps room for the bold text.
  for (QPushButton* Open : {W->pushButton, W->pushButtonCallIntake}) {
    Open->setChecked(true);
    test::spin(5);
    QFont Bold = Open->font();
    Bold.setBold(true);
    EXPECT_GE(Open->width(), QFontMetrics(Bold).horizontalAdvance(Open->text()) + 2 * NAV_PILL_PADDING_H + NAV_PILL_INDENT)
        << Open->text().toStdString();
  }
}

TEST_F(MainWindowTest, RowsActAsAToggleForTheLabels) {
  auto W = make_window();
  W->show();
  test::spin(20);
  W->pushButton->click();  // the open row's label: hides the labels
  EXPECT_TRUE(W->is_nav_dock_collapsed());
  EXPECT_EQ(page(*W), DASHBOARD_PAGE_INDEX);
  W->toolButton->click();  // the open row's glyph while collapsed: brings them back, no second collapse
  EXPECT_FALSE(W->is_nav_dock_collapsed());
  W->pushButtonNgoProfile->click();  // another row: navigates, labels stay
  EXPECT_FALSE(W->is_nav_dock_collapsed());
  EXPECT_EQ(page(*W), NGO_PROFILE_PAGE_INDEX);
  W->toolButtonMenuBread->click();
  W->toolButton_2->click();  // another glyph while collapsed: expands and navigates
  EXPECT_FALSE(W->is_nav_dock_collapsed());
  EXPECT_EQ(page(*W), BUDGET_TEMPLATES_PAGE_INDEX);
  EXPECT_TRUE(W->pushButtonBudgetTemplates->isChecked());
  EXPECT_FALSE(W->pushButtonNgoProfile->isChecked());
  EXPECT_FALSE(W->toolButton_5->isChecked());

  W->toolButtonMenuBread->click();
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W->widgetLeftSideIcons, &Press);  // the bare icon column
  EXPECT_FALSE(W->is_nav_dock_collapsed());
  QApplication::sendEvent(W->label, &Press);  // its logo, while expanded: nothing
  EXPECT_FALSE(W->is_nav_dock_collapsed());

  Q_EMIT W->proposal_maker_screen->ImportDocumentStarted();
  EXPECT_TRUE(W->is_nav_dock_collapsed());
  Q_EMIT W->proposal_maker_screen->ImportDocumentStarted();
  EXPECT_TRUE(W->is_nav_dock_collapsed());
}

// A dialog over the window closes after the control that opened it was rebuilt (a profile card
// saved): the window, active again, has nothing focused, and the toolkit's next stop would be the
// navigation toggle, drawn with its focus ring though nobody tabbed there. The focus goes to the
// open screen instead; Tab still reaches the toggle and leaves it its ring.
TEST_F(MainWindowTest, TheNavigationToggleTakesTheFocusOnlyFromTheKeyboard) {
  auto W = make_window();
  W->show();
  QApplication::setActiveWindow(W.get());
  W->pushButtonNgoProfile->click();
  QWidget* Screen = W->main_output_stack->currentWidget();
  auto* Opener = new QPushButton(QStringLiteral("Edit"), Screen);
  Opener->show();
  Opener->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), Opener);
  {
    QDialog Card(W.get());
    Card.show();
    QApplication::setActiveWindow(&Card);
    delete Opener;  // the screen rebuilt its cards while the dialog was up
    Card.hide();
    QApplication::setActiveWindow(W.get());
  }
  ASSERT_TRUE(test::wait_until([&] { return QApplication::focusWidget() != nullptr; }));
  EXPECT_NE(QApplication::focusWidget(), W->toolButtonMenuBread);
  EXPECT_EQ(QApplication::focusWidget(), Screen);

  // From the keyboard: Tab by Tab through the window's stops, the toggle among them.
  bool IsReached = false;
  for (int Step = 0; Step < 80 && !IsReached; ++Step) {
    QKeyEvent Tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &Tab);
    IsReached = QApplication::focusWidget() == W->toolButtonMenuBread;
  }
  EXPECT_TRUE(IsReached) << "Tab reaches the toggle and it keeps the focus";
}

// Each screen request: what the target screen was asked, and where the window ends up. The
// row is checked only when the target's open operation succeeded.
TEST_F(MainWindowTest, RoutesRequestsAndNavigatesOnlyOnSuccess) {
  struct Case {
    const char* Name;
    std::function<void(MainWindow&)> Emit;
    bool Succeeds;
    QString Call;
    int Page;
  };
  const std::vector<Case> Cases{
      {"dashboard call ok", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenGrantCallRequested(5); }, true,
       QStringLiteral("intake.open:5"), GRANT_CALL_INTAKE_PAGE_INDEX},
      {"dashboard call gone", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenGrantCallRequested(5); }, false,
       QStringLiteral("intake.open:5"), DASHBOARD_PAGE_INDEX},
      {"dashboard proposal ok", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenProposalRequested(9); }, true,
       QStringLiteral("maker.open:9"), PROPOSAL_MAKER_PAGE_INDEX},
      {"dashboard proposal gone", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenProposalRequested(9); }, false,
       QStringLiteral("maker.open:9"), DASHBOARD_PAGE_INDEX},
      {"use in proposal ok", [](MainWindow& W) { Q_EMIT W.grant_call_intake_screen->UseInProposalRequested(3); }, true,
       QStringLiteral("maker.from_call:3"), PROPOSAL_MAKER_PAGE_INDEX},
      {"use in proposal refused", [](MainWindow& W) { Q_EMIT W.grant_call_intake_screen->UseInProposalRequested(3); }, false,
       QStringLiteral("maker.from_call:3"), DASHBOARD_PAGE_INDEX},
      {"new proposal", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenNewProposalRequested(); }, true, QString(),
       PROPOSAL_MAKER_PAGE_INDEX},
      {"profile", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenNgoProfileRequested(); }, true, QString(), NGO_PROFILE_PAGE_INDEX},
      {"finder profile", [](MainWindow& W) { Q_EMIT W.funder_finder_screen->OpenProfileRequested(); }, true, QString(),
       NGO_PROFILE_PAGE_INDEX},
      {"finder settings", [](MainWindow& W) { Q_EMIT W.funder_finder_screen->OpenSettingsRequested(); }, true, QString(),
       SETTINGS_PAGE_INDEX},
      {"finder call ok", [](MainWindow& W) { Q_EMIT W.funder_finder_screen->OpenCallIntakeRequested(4); }, true,
       QStringLiteral("intake.open:4"), GRANT_CALL_INTAKE_PAGE_INDEX},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    script() = Script();
    script().OpenCallResult = script().OpenProposalResult = script().OpenFromCallResult = C.Succeeds;
    auto W = make_window();
    C.Emit(*W);
    EXPECT_EQ(page(*W), C.Page);
    if (!C.Call.isEmpty()) {
      EXPECT_TRUE(script().Calls.contains(C.Call)) << script().Calls.join(QStringLiteral(" ")).toStdString();
    }
    // The highlighted row in both columns matches the page.
    for (const auto& [Label, Glyph] : W->nav_button_pairs()) EXPECT_EQ(Label->isChecked(), Glyph->isChecked());
    const bool DashboardShown = C.Page == DASHBOARD_PAGE_INDEX;
    EXPECT_EQ(W->pushButton->isChecked(), DashboardShown);
  }
}

TEST_F(MainWindowTest, FunderFinderHandsOverItsOrganisationAndKeepsTheOthersInStep) {
  script().OpenCallResult = true;
  script().DashboardOrganization = QStringLiteral("org-7");
  auto W = make_window();
  W->pushButtonFunderFinder->click();
  EXPECT_EQ(page(*W), FUNDER_FINDER_PAGE_INDEX);
  EXPECT_EQ(W->funder_finder_screen->organization_id(), QStringLiteral("org-7"));
  EXPECT_TRUE(script().Calls.contains(QStringLiteral("finder.organization:org-7")));

  // Calls created for another organisation than the intake shows add no tab.
  Q_EMIT W->funder_finder_screen->CallsEnsured({11, 12});
  EXPECT_FALSE(script().Calls.contains(QStringLiteral("intake.ensure:11")));

  // Opening one aligns the intake first, then opens and shows it.
  script().Calls.clear();
  Q_EMIT W->funder_finder_screen->OpenCallIntakeRequested(11);
  EXPECT_EQ(script().Calls, (QStringList{QStringLiteral("intake.organization:org-7"), QStringLiteral("intake.open:11")}));
  EXPECT_EQ(page(*W), GRANT_CALL_INTAKE_PAGE_INDEX);

  // Now the same organisation: one tab each, the count follows, the page stays.
  W->pushButtonFunderFinder->click();
  Q_EMIT W->funder_finder_screen->CallsEnsured({11, 12});
  EXPECT_TRUE(script().Calls.contains(QStringLiteral("intake.ensure:12")));
  EXPECT_EQ(W->pushButtonCallIntake->text(), QStringLiteral("Call Intake (2)"));
  EXPECT_EQ(page(*W), FUNDER_FINDER_PAGE_INDEX);

  // After a reset every screen lets go, and a failing summary refresh is swallowed.
  script().Calls.clear();
  script().DashboardRefreshThrows = true;
  Q_EMIT W->funder_finder_screen->ResetCompleted({}, {1});
  EXPECT_EQ(script().Calls, (QStringList{QStringLiteral("intake.drop:0"), QStringLiteral("maker.close_after_reset"),
                                         QStringLiteral("dashboard.refresh")}));
  EXPECT_FALSE(QFile::exists(crash_logger::log_file()));
}

TEST_F(MainWindowTest, StartFreshPreflightWaitsForImportsAndUnsavedTabs) {
  auto W = make_window();
  const auto& Preflight = W->funder_finder_screen->reset_preflight();
  ASSERT_TRUE(Preflight);
  EXPECT_EQ(Preflight(), QString());
  script().IntakeNotSaved = {QStringLiteral("grant call “A”"), QStringLiteral("grant call “B”")};
  EXPECT_EQ(Preflight(), QStringLiteral("Some Call Intake tabs could not be saved (grant call “A”, grant call “B”). "
                                        "Fix them or close them, then try again."));
  script().Calls.clear();
  script().IsImporting = true;
  EXPECT_EQ(Preflight(), QStringLiteral("A proposal import is still running. Start fresh once it has finished."));
  EXPECT_FALSE(script().Calls.contains(QStringLiteral("intake.save"))) << "unsaved tabs stay unsaved during an import";
}

TEST_F(MainWindowTest, CallIntakeRowCountsOpenCalls) {
  script().InitialTabs = 3;
  auto W = make_window();
  EXPECT_EQ(W->pushButtonCallIntake->text(), QStringLiteral("Call Intake (3)")) << "tabs loaded before the window was wired";
  const std::tuple<int, const char*, const char*> Cases[] = {
      {0, "Call Intake", "Call Intake"},
      {1, "Call Intake (1)", "Call Intake, 1 open"},
      {99, "Call Intake (99)", "Call Intake, 99 open"},
      {100, "Call Intake (99+)", "Call Intake, 100 open"},
      {150, "Call Intake (99+)", "Call Intake, 150 open"},
  };
  for (const auto& [Count, Text, Name] : Cases) {
    Q_EMIT W->grant_call_intake_screen->TabCountChanged(Count);
    EXPECT_EQ(W->pushButtonCallIntake->text(), QString::fromUtf8(Text));
    EXPECT_EQ(W->pushButtonCallIntake->accessibleName(), QString::fromUtf8(Name));
  }
}

// Leaving Settings makes the budget templates re-read; their open edits are saved first, and
// when that fails the re-read is skipped so the edits are not thrown away.
TEST_F(MainWindowTest, LeavingSettingsSavesBudgetEditsBeforeTheirRefresh) {
  struct Case {
    const char* Name;
    QStringList NotSaved;
    bool Throws;
    QStringList Calls;
  };
  const std::vector<Case> Cases{
      {"saved", {}, false, {QStringLiteral("budget.save"), QStringLiteral("budget.refresh")}},
      {"name taken", {QStringLiteral("budget template “Core”")}, false, {QStringLiteral("budget.save")}},
      {"save fails", {}, true, {QStringLiteral("budget.save")}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto W = make_window();
    script() = Script();
    script().BudgetNotSaved = C.NotSaved;
    script().BudgetThrows = C.Throws;
    W->pushButton_8->click();
    EXPECT_EQ(page(*W), SETTINGS_PAGE_INDEX);
    EXPECT_TRUE(script().Calls.isEmpty()) << "entering Settings refreshes nothing";
    W->pushButtonNgoProfile->click();
    EXPECT_EQ(script().Calls, C.Calls);
    EXPECT_EQ(page(*W), NGO_PROFILE_PAGE_INDEX);
  }
}

TEST_F(MainWindowTest, CloseAsksOnlyWhenWorkWasNotSavedAndStayKeepsTheWindow) {
  auto W = make_window();
  W->show();
  W->close();  // nothing pending: no question
  EXPECT_TRUE(Questions.empty());
  EXPECT_FALSE(W->isVisible());

  auto W2 = make_window();
  W2->show();
  script().IntakeNotSaved = {QStringLiteral("grant call “Water for all”")};
  script().BudgetThrows = true;
  W2->close();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Title, QStringLiteral("Close?"));
  EXPECT_EQ(Questions[0].Text, QStringLiteral("Some changes could not be saved: grant call “Water for all”, changes in Budget."));
  EXPECT_EQ(Questions[0].Informative, QStringLiteral("Close anyway and lose them, or stay and save them yourself?"));
  const QString Destructive = QString::number(QMessageBox::DestructiveRole), Reject = QString::number(QMessageBox::RejectRole);
  EXPECT_EQ(QuestionButtons, (QStringList{QStringLiteral("Close anyway:") + Destructive, QStringLiteral("Stay"),
                                          QStringLiteral("Stay:") + Reject}))
      << "a destructive leave button, and Stay as the default";
  EXPECT_TRUE(W2->isVisible()) << "Stay keeps the window open";

  Answer = QStringLiteral("leave");
  W2->close();
  EXPECT_EQ(Questions.size(), 2u) << "the next attempt saves and asks again";
  EXPECT_FALSE(W2->isVisible());
}

// Another program holds the database: each screen's save at close fails at once instead of
// freezing the window for the stores' whole wait, and the question says what was not saved.
TEST_F(MainWindowTest, CloseWaitsOnlyAMomentForADatabaseAnotherProgramHolds) {
  QTemporaryDir Dir;
  const QString Db = Dir.filePath(QStringLiteral("held.db"));
  db::Connection Other(Db);
  Other.exec(QStringLiteral("CREATE TABLE t (v INTEGER); BEGIN EXCLUSIVE"));
  auto W = make_window();
  W->show();
  script().SavesInto = Db;
  const auto Started = std::chrono::steady_clock::now();
  W->close();
  EXPECT_LT(std::chrono::steady_clock::now() - Started, test::A_MOMENT_AND_SOME);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Text, QStringLiteral("Some changes could not be saved: changes in Call Intake, changes in Budget."));
  EXPECT_TRUE(W->isVisible()) << "the work is still there to be saved";
  Other.exec(QStringLiteral("ROLLBACK"));
  W->close();
  EXPECT_EQ(Questions.size(), 1u) << "saved once the other program let go";
  EXPECT_FALSE(W->isVisible());
}

// The question quotes the names users gave their work; a name written as markup reads as typed.
TEST_F(MainWindowTest, CloseQuestionQuotesNamesAsWritten) {
  auto W = make_window();
  W->show();
  script().IntakeNotSaved = {QStringLiteral("grant call \u201C<b>bold</b><img src=x>\u201D")};
  W->close();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Text, QStringLiteral("Some changes could not be saved: grant call \u201C<b>bold</b><img src=x>\u201D."));
  EXPECT_EQ(Questions[0].TextFormat, Qt::PlainText);
  EXPECT_EQ(Questions[0].InformativeFormat, Qt::PlainText);
}

// Not a check: the Close? box with long names, as a user sees it, for a person to look at. Run on
// a screen of the size to look at, for example
//   QZ_SCREENSHOT_DIR=<folder> xvfb-run -s '-screen 0 1400x900x24' build/tests/test_ui -platform xcb
//     --gtest_also_run_disabled_tests --gtest_filter='MainWindowTest.DISABLED_CloseQuestionScreenshot'
TEST_F(MainWindowTest, DISABLED_CloseQuestionScreenshot) {
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  auto W = make_window();
  const QString Prefix =
      QStringLiteral("message_box_") + QString::number(QApplication::primaryScreen()->geometry().width()) + QLatin1Char('_');
  W->set_exit_question([&Prefix](QMessageBox& Box) -> QAbstractButton* {
    test::grab_for_review(Box, Prefix, QStringLiteral("close"));
    return nullptr;
  });
  W->show();
  script().IntakeNotSaved = {QStringLiteral("grant call \u201CStrengthening community-led water, sanitation and hygiene "
                                            "services in Kisumu and Siaya counties\u201D"),
                             QStringLiteral("grant call \u201C<b>bold</b><img src=x>\u201D")};
  script().BudgetThrows = true;
  W->close();
  EXPECT_TRUE(W->isVisible());
  qApp->setStyleSheet(QString());
}

// An error inside the close handler goes neither into Qt nor past the user's work: it is
// reported, and the window stays open with what it holds.
TEST_F(MainWindowTest, CloseThatFailsUnexpectedlyIsReportedAndKeepsTheWindow) {
  std::vector<QString> Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported.push_back(Context); });
  auto W = make_window();
  W->set_exit_question([](QMessageBox&) -> QAbstractButton* { throw std::runtime_error("the question cannot be shown"); });
  W->show();
  script().IntakeNotSaved = {QStringLiteral("grant call “X”")};
  EXPECT_NO_THROW(W->close());
  set_unexpected_error_handler({});
  EXPECT_EQ(Reported, std::vector<QString>{QStringLiteral("closing the main window")});
  EXPECT_TRUE(W->isVisible());
}

TEST_F(MainWindowTest, SignOutSavesAsksOnceEndsTheSessionAndCloses) {
  script().IntakeNotSaved = {QStringLiteral("grant call “X”")};
  auto W = make_window();
  W->show();
  W->pushButtonNgoProfile->click();
  EXPECT_FALSE(W->pushButton_9->isCheckable());
  EXPECT_FALSE(W->toolButton_7->isCheckable());

  W->toolButton_7->click();  // Stay
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Title, QStringLiteral("Sign out?"));
  EXPECT_TRUE(QuestionButtons.first().startsWith(QStringLiteral("Sign out anyway:")));
  EXPECT_EQ(SessionsEnded, 0);
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(page(*W), NGO_PROFILE_PAGE_INDEX);
  EXPECT_TRUE(W->pushButtonNgoProfile->isChecked());
  EXPECT_FALSE(W->toolButton_7->isChecked());

  Answer = QStringLiteral("leave");
  SessionEndThrows = true;
  W->pushButton_9->click();
  EXPECT_EQ(Questions.size(), 2u) << "the close that follows sign-out asks nothing more";
  EXPECT_EQ(SessionsEnded, 1);
  EXPECT_FALSE(W->isVisible());
  QFile Log(crash_logger::log_file());
  ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(Log.readAll()).contains(QStringLiteral("] sign_out\nUserError: state file is read-only\n")));
}

TEST_F(MainWindowTest, StartupWarningsShowInADismissibleBannerBelowTheTopPanel) {
  auto W = make_window();
  W->show_startup_warnings({});
  EXPECT_EQ(W->startup_warning_banner_, nullptr);

  const QString Backup = QStringLiteral("Today's backup could not be written to ~/Quillora_Data/backups: File exists.");
  const QString Check = QStringLiteral("Today's backup of ~/Quillora_Data/proposals.db did not match the database.");
  W->show_startup_warnings({Backup, Check});
  W->show();
  Banner* Shown = W->startup_warning_banner_;
  ASSERT_NE(Shown, nullptr);
  EXPECT_EQ(W->verticalLayout_2->indexOf(Shown), 1);
  EXPECT_EQ(W->verticalLayout_2->indexOf(W->update_banner_), 2);
  EXPECT_TRUE(Shown->isVisible());
  QStringList Texts;
  for (const QLabel* Label : Shown->findChildren<QLabel*>()) Texts << Label->text();
  EXPECT_TRUE(Texts.contains(Backup + QLatin1Char('\n') + Check)) << Texts.join(QLatin1Char('|')).toStdString();

  QPushButton* Dismiss = nullptr;
  for (QPushButton* Button : Shown->findChildren<QPushButton*>()) {
    if (Button->accessibleName() == QLatin1String("Dismiss this message")) Dismiss = Button;
  }
  ASSERT_NE(Dismiss, nullptr);
  Dismiss->click();
  EXPECT_FALSE(Shown->isVisible());
  W->show_startup_warnings({Backup});
  EXPECT_EQ(W->startup_warning_banner_, Shown) << "one banner, shown again";
  EXPECT_TRUE(Shown->isVisible());
}

// Which screens exist, in page order, looked at without making any.
std::vector<bool> made_screens(const MainWindow& W) {
  return {W.dashboard_screen.made() != nullptr,       W.ngo_profile_screen.made() != nullptr,
          W.grant_call_intake_screen.made() != nullptr, W.proposal_maker_screen.made() != nullptr,
          W.budget_templates_screen.made() != nullptr,  W.settings_screen.made() != nullptr,
          W.funder_finder_screen.made() != nullptr};
}
// The first N pages made, the rest not.
std::vector<bool> made_through(int LastPage) {
  std::vector<bool> Made(7, false);
  for (int Page = 0; Page <= LastPage; ++Page) Made[Page] = true;
  return Made;
}

// What the screens made so far were when the window's native window was first exposed.
class FirstExposure : public QObject {
 public:
  explicit FirstExposure(MainWindow& W) : Window(W) { W.windowHandle()->installEventFilter(this); }
  std::optional<std::vector<bool>> Made;

 protected:
  bool eventFilter(QObject* Object, QEvent* Event) override {
    if (Event->type() == QEvent::Expose && !Made && Window.windowHandle()->isExposed()) Made = made_screens(Window);
    return QObject::eventFilter(Object, Event);
  }

 private:
  MainWindow& Window;
};

// The window is built with the screens up to Call Intake, whose count its rail row shows; the
// others are made after its first frame, one by one, and take their page indexes in order. A
// window that is never shown makes them all the same.
TEST_F(MainWindowTest, LaterScreensAreMadeAfterTheFirstFrameInPageOrder) {
  for (const bool IsShown : {true, false}) {
    SCOPED_TRACE(IsShown ? "shown" : "never shown");
    auto W = make_window();
    EXPECT_EQ(made_screens(*W), made_through(GRANT_CALL_INTAKE_PAGE_INDEX));
    EXPECT_FALSE(W->has_made_every_screen());
    std::unique_ptr<FirstExposure> Exposure;
    if (IsShown) {
      W->show();
      Exposure = std::make_unique<FirstExposure>(*W);
    }
    ASSERT_TRUE(test::wait_until([&] { return W->has_made_every_screen(); }, 30000));
    if (IsShown) {
      ASSERT_TRUE(Exposure->Made) << "the window was never exposed";
      EXPECT_EQ(*Exposure->Made, made_through(GRANT_CALL_INTAKE_PAGE_INDEX)) << "screens made before the first frame";
    }
    CrossFadeStackedWidget* Stack = W->main_output_stack.made();
    ASSERT_EQ(Stack->count(), 7);
    const std::vector<std::pair<int, QWidget*>> Pages{
        {PROPOSAL_MAKER_PAGE_INDEX, W->proposal_maker_screen.made()},
        {BUDGET_TEMPLATES_PAGE_INDEX, W->budget_templates_screen.made()},
        {SETTINGS_PAGE_INDEX, W->settings_screen.made()},
        {FUNDER_FINDER_PAGE_INDEX, W->funder_finder_screen.made()}};
    for (const auto& [Index, Screen] : Pages) EXPECT_EQ(Stack->indexOf(Screen), Index);
    EXPECT_EQ(Stack->currentIndex(), DASHBOARD_PAGE_INDEX);
    // Made after the window was wired, the later screens are wired as they come.
    Q_EMIT W->proposal_maker_screen.made()->ImportDocumentStarted();
    EXPECT_TRUE(W->is_nav_dock_collapsed());
  }
}

// Before the queue reaches a screen, every way to it makes it at once, with the screens before
// it and none after it.
TEST_F(MainWindowTest, ReachingAScreenNotYetMadeMakesItAndTheOnesBeforeIt) {
  struct Case {
    const char* Name;
    std::function<void(MainWindow&)> Reach;
    int Made;  // the last page that must exist
    int Page;  // the page shown after
  };
  const std::vector<Case> Cases{
      {"rail label", [](MainWindow& W) { W.pushButtonBudgetTemplates->click(); }, BUDGET_TEMPLATES_PAGE_INDEX,
       BUDGET_TEMPLATES_PAGE_INDEX},
      {"rail glyph", [](MainWindow& W) { W.toolButton_3->click(); }, PROPOSAL_MAKER_PAGE_INDEX, PROPOSAL_MAKER_PAGE_INDEX},
      {"settings row", [](MainWindow& W) { W.pushButton_8->click(); }, SETTINGS_PAGE_INDEX, SETTINGS_PAGE_INDEX},
      {"funders row", [](MainWindow& W) { W.pushButtonFunderFinder->click(); }, FUNDER_FINDER_PAGE_INDEX,
       FUNDER_FINDER_PAGE_INDEX},
      {"hand-off", [](MainWindow& W) { Q_EMIT W.dashboard_screen->OpenProposalRequested(9); }, PROPOSAL_MAKER_PAGE_INDEX,
       PROPOSAL_MAKER_PAGE_INDEX},
      {"accessor", [](MainWindow& W) { EXPECT_NE(W.settings_screen->layout(), nullptr); }, SETTINGS_PAGE_INDEX,
       DASHBOARD_PAGE_INDEX},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    script() = Script();
    script().OpenProposalResult = true;
    auto W = make_window();
    W->show();
    C.Reach(*W);
    EXPECT_EQ(made_screens(*W), made_through(C.Made));
    EXPECT_EQ(W->main_output_stack.made()->count(), C.Made + 1);
    EXPECT_EQ(W->main_output_stack.made()->currentIndex(), C.Page);
    EXPECT_EQ(W->label_4->text(), SCREEN_HEADINGS().at(C.Page).Heading);
  }
}

// Each later screen is made under the content colour, and the screens already on show are not
// styled again for it: neither the application's palette nor a style sheet is applied to them anew.
TEST_F(MainWindowTest, LaterScreensTakeTheContentColourWithoutRestylingTheShownOnes) {
  auto W = make_window();
  W->show();
  struct Restyles : QObject {
    QWidget* Shown = nullptr;
    int Count = 0;
    bool eventFilter(QObject* Object, QEvent* Event) override {
      const QEvent::Type T = Event->type();
      auto* Widget = qobject_cast<QWidget*>(Object);
      if ((T == QEvent::StyleChange || T == QEvent::ApplicationPaletteChange) && Widget != nullptr &&
          (Widget == Shown || Shown->isAncestorOf(Widget)))
        ++Count;
      return QObject::eventFilter(Object, Event);
    }
  } Watch;
  Watch.Shown = W->dashboard_screen.made();
  qApp->installEventFilter(&Watch);
  ASSERT_TRUE(test::wait_until([&] { return W->has_made_every_screen(); }, 30000));
  qApp->removeEventFilter(&Watch);
  EXPECT_EQ(Watch.Count, 0);

  // A palette that lost the colour since the window was built gets it back for the next screen.
  auto Later = make_window();
  QPalette Grey = QApplication::palette();
  Grey.setColor(QPalette::Window, QColor(QStringLiteral("#808080")));
  QApplication::setPalette(Grey);
  ASSERT_TRUE(test::wait_until([&] { return Later->has_made_every_screen(); }, 30000));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(color("window")));
  EXPECT_EQ(Later->settings_screen.made()->palette().color(QPalette::Window), QColor(color("window")));
}

// A later screen is made under the page stack that keeps it, so joining the stack styles none of
// its widgets again: a screen built alone has every widget restyled as the stack adopts it, which
// costs as much as building it.
TEST_F(MainWindowTest, ALaterScreenIsMadeUnderTheStackAndNotRestyledAsItJoinsIt) {
  // Counts the restyles of the screen's widgets from the end of its constructor until it is a
  // page of the stack; what the screen itself rebuilds later does not count.
  struct Restyles : QObject {
    QPointer<QWidget> Screen;
    int Count = 0;
    bool eventFilter(QObject* Object, QEvent* Event) override {
      const QEvent::Type T = Event->type();
      auto* Widget = qobject_cast<QWidget*>(Object);
      if ((T == QEvent::StyleChange || T == QEvent::ParentChange) && Widget != nullptr && Screen != nullptr &&
          (Widget == Screen || Screen->isAncestorOf(Widget))) {
        auto* Stack = qobject_cast<QStackedWidget*>(Screen->parentWidget());
        if (Stack == nullptr || Stack->indexOf(Screen) < 0) ++Count;
      }
      return QObject::eventFilter(Object, Event);
    }
  };
  static Restyles* Watch = nullptr;
  static QWidget* ParentWhenMade = nullptr;
  struct ProbeSettings : SettingsScreen {
    explicit ProbeSettings(QWidget* Parent = nullptr) : SettingsScreen(Parent) {
      ParentWhenMade = parentWidget();
      Watch->Screen = this;
    }
  };
  Restyles Counter;
  Watch = &Counter;
  qApp->installEventFilter(&Counter);
  registries::register_screen<ProbeSettings>(QStringLiteral("Settings"));
  const auto Restore = qScopeGuard([&] {
    qApp->removeEventFilter(&Counter);
    settings_screen::register_screen();
    Watch = nullptr;
  });
  auto W = make_window();
  W->show();
  ASSERT_TRUE(test::wait_until([&] { return W->has_made_every_screen(); }, 30000));
  EXPECT_EQ(ParentWhenMade, W->main_output_stack.made());
  EXPECT_EQ(W->main_output_stack.made()->indexOf(W->settings_screen.made()), SETTINGS_PAGE_INDEX);
  EXPECT_EQ(Counter.Count, 0);
}

// A screen that cannot be made is reported once; the window keeps the screens it has.
TEST_F(MainWindowTest, AScreenThatCannotBeMadeIsReportedAndTheOthersStayUsable) {
  registries::register_screen(QStringLiteral("BudgetTemplates"), []() -> QWidget* { throw UserError(QStringLiteral("disk full")); });
  std::vector<QString> Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported.push_back(Context); });
  auto W = make_window();
  W->show();
  EXPECT_TRUE(test::wait_until([&] { return !Reported.empty(); }, 30000));
  test::spin(20);
  set_unexpected_error_handler({});
  EXPECT_EQ(Reported, std::vector<QString>{QStringLiteral("preparing the screens of the main window")});
  EXPECT_EQ(made_screens(*W), made_through(PROPOSAL_MAKER_PAGE_INDEX));
  W->pushButtonZozozuviVazaz->click();
  EXPECT_EQ(W->main_output_stack.made()->currentIndex(), PROPOSAL_MAKER_PAGE_INDEX);
}

// Run with --gtest_also_run_disabled_tests; writes main_window_expanded.png,
// main_window_collapsed.png and main_window_startup_warning.png into QZ_SCREENSHOT_DIR.
TEST_F(MainWindowTest, DISABLED_Screenshots) {
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  // As the application looks: its font and style sheet.
  const QFont OldFont = QApplication::font();
  QApplication::setFont(FontManager::create_default_font());
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  registries::register_screen(QStringLiteral("Dashboard"), [] { return static_cast<QWidget*>(new DashboardScreen); });
  script().InitialTabs = 4;
  auto W = make_window();
  W->resize(1100, 720);
  W->show();
  test::spin(60);
  ASSERT_TRUE(W->grab().save(Folder.filePath(QStringLiteral("main_window_expanded.png"))));
  W->toolButtonMenuBread->click();
  W->pushButtonCallIntake->setChecked(true);
  test::spin(60);
  ASSERT_TRUE(W->grab().save(Folder.filePath(QStringLiteral("main_window_collapsed.png"))));
  W->show_startup_warnings({QStringLiteral("Today's backup could not be written to ~/Quillora_Data/backups: "
                                           "Permission denied. Give your account permission to write there. Your "
                                           "data is unchanged; Quillora makes the backup at its next start.")});
  test::spin(60);
  ASSERT_TRUE(W->grab().save(Folder.filePath(QStringLiteral("main_window_startup_warning.png"))));
  W.reset();
  qApp->setStyleSheet(QString());
  QApplication::setFont(OldFont);
  std::printf("screenshots: %s\n", Folder.absolutePath().toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
