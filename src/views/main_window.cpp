#include "views/main_window.h"

#include "core/branding.h"
#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/theme.h"
#include "screens/budget_templates/budget_templates_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "screens/grant_call_intake/grant_call_intake_screen.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/settings_screen/settings_screen.h"
#include "widgets/help_menu.h"
#include "widgets/motion.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUiLoader>
#include <QVBoxLayout>

namespace qz {

using namespace main_window;

namespace {

QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// The named object of the form, or MainWindowFormError when the form lacks it.
template <class T>
T* require_child(QObject* Root, const char* Name) {
  T* Found = Root->findChild<T*>(QString::fromLatin1(Name));
  if (Found == nullptr) {
    throw MainWindowFormError(QStringLiteral("The main window form has no ") + QString::fromLatin1(T::staticMetaObject.className()) +
                              QStringLiteral(" named ") + QString::fromLatin1(Name) + QStringLiteral("."));
  }
  return Found;
}

// A screen from the registry as the class its page needs.
template <class Screen>
Screen* create_screen(const char* Name) {
  QWidget* Created = ScreenFactory::create(QString::fromLatin1(Name));
  auto* Typed = qobject_cast<Screen*>(Created);
  if (Typed == nullptr) {
    delete Created;
    throw MainWindowFormError(QStringLiteral("The screen registered as ") + QString::fromLatin1(Name) +
                              QStringLiteral(" is not a ") + QString::fromLatin1(Screen::staticMetaObject.className()) +
                              QStringLiteral("."));
  }
  return Typed;
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<ViewModel> Model) : QMainWindow(nullptr), viewmodel(std::move(Model)) {
  end_session = &MainWindow::end_account_session;
  exit_question = [](QMessageBox& Box) -> QAbstractButton* {
    Box.exec();
    return Box.clickedButton();
  };
  load_form();
  normalize_designer_fonts();
  scope_designer_stylesheets();
  scope_output_area_stylesheet();
  setup_connections();
}

MainWindow::~MainWindow() = default;

// QUiLoader builds a form's top-level widget itself and cannot fill an existing window, so the
// form's window is built aside and its parts are moved into this one: the central widget, the
// dock, the bars. Their children and the form's connections travel with them.
void MainWindow::load_form() {
  const QString Path = form_path();
  QFile Form(Path);
  if (!Form.open(QIODevice::ReadOnly)) {
    throw MainWindowFormError(QStringLiteral("Cannot read the main window form ") + Path + QStringLiteral(": ") + Form.errorString());
  }
  QUiLoader Loader;
  std::unique_ptr<QWidget> Loaded(Loader.load(&Form, nullptr));
  auto* FormWindow = qobject_cast<QMainWindow*>(Loaded.get());
  if (FormWindow == nullptr) {
    throw MainWindowFormError(QStringLiteral("The main window form ") + Path + QStringLiteral(" did not load as a main window: ") +
                              Loader.errorString());
  }

  // Look everything up on the form before anything moves, so a missing object leaves nothing half-built.
  auto* Dock = require_child<QDockWidget>(FormWindow, "dockWidgetIcon");
  const Qt::DockWidgetArea Area = FormWindow->dockWidgetArea(Dock);
  require_child<QWidget>(FormWindow, "centralwidget");
  QWidget* Central = FormWindow->takeCentralWidget();
  if (Central == nullptr || Central->objectName() != QLatin1String("centralwidget")) {
    delete Central;
    throw MainWindowFormError(QStringLiteral("The main window form's central widget is not centralwidget."));
  }
  setCentralWidget(Central);
  FormWindow->removeDockWidget(Dock);
  addDockWidget(Area == Qt::NoDockWidgetArea ? Qt::LeftDockWidgetArea : Area, Dock);
  Dock->show();  // removeDockWidget hid it
  if (auto* Bar = FormWindow->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) setMenuBar(Bar);
  if (auto* Bar = FormWindow->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) setStatusBar(Bar);
  Loaded.reset();

  centralwidget = Central;
  verticalLayout_2 = require_child<QVBoxLayout>(this, "verticalLayout_2");
  widgetTopSearchPanel = require_child<QWidget>(this, "widgetTopSearchPanel");
  layoutWidget = require_child<QWidget>(this, "layoutWidget");
  lineEdit = require_child<QLineEdit>(this, "lineEdit");
  toolButtonMenuBread = require_child<QToolButton>(this, "toolButtonMenuBread");
  verticalLayout_16 = require_child<QVBoxLayout>(this, "verticalLayout_16");
  label_4 = require_child<QLabel>(this, "label_4");
  label_5 = require_child<QLabel>(this, "label_5");
  widgetMainOutPutArea = require_child<QWidget>(this, "widgetMainOutPutArea");
  dockWidgetIcon = Dock;
  dockWidgetContents = require_child<QWidget>(this, "dockWidgetContents");
  horizontalLayout = require_child<QHBoxLayout>(this, "horizontalLayout");
  widgetLeftSideIcons = require_child<QWidget>(this, "widgetLeftSideIcons");
  widgetLeftSideIconsText = require_child<QWidget>(this, "widgetLeftSideIconsText");
  verticalLayout_3 = require_child<QVBoxLayout>(this, "verticalLayout_3");
  verticalLayout_4 = require_child<QVBoxLayout>(this, "verticalLayout_4");
  verticalLayout_5 = require_child<QVBoxLayout>(this, "verticalLayout_5");
  verticalLayout_7 = require_child<QVBoxLayout>(this, "verticalLayout_7");
  verticalLayout_14 = require_child<QVBoxLayout>(this, "verticalLayout_14");
  verticalLayout_15 = require_child<QVBoxLayout>(this, "verticalLayout_15");
  horizontalLayout_3 = require_child<QHBoxLayout>(this, "horizontalLayout_3");
  label = require_child<QLabel>(this, "label");
  label_2 = require_child<QLabel>(this, "label_2");
  label_3 = require_child<QLabel>(this, "label_3");
  pushButton = require_child<QPushButton>(this, "pushButton");
  pushButton_8 = require_child<QPushButton>(this, "pushButton_8");
  pushButton_9 = require_child<QPushButton>(this, "pushButton_9");
  toolButton = require_child<QToolButton>(this, "toolButton");
  toolButton_5 = require_child<QToolButton>(this, "toolButton_5");
  toolButton_4 = require_child<QToolButton>(this, "toolButton_4");
  toolButton_3 = require_child<QToolButton>(this, "toolButton_3");
  toolButton_2 = require_child<QToolButton>(this, "toolButton_2");
  toolButton_6 = require_child<QToolButton>(this, "toolButton_6");
  toolButton_7 = require_child<QToolButton>(this, "toolButton_7");
}

// The form's own point sizes and weights become the application's family at its three sizes.
void MainWindow::normalize_designer_fonts() {
  label_5->setFont(FontManager::create_font(QStringLiteral("small"), false));
  label_4->setFont(FontManager::create_font(QStringLiteral("medium"), true));
  label_4->setText(QString());
  label->setFont(FontManager::create_font(QStringLiteral("large"), false));
  label_2->setFont(FontManager::create_font(QStringLiteral("large"), true));
}

// A widget sheet without a selector reaches every descendant and its tool tips and outranks the
// application sheet, which would take the tool tips' dark ground away; an id selector paints
// the widget alone.
void MainWindow::scope_designer_stylesheets() {
  for (QWidget* Widget : {centralwidget, widgetTopSearchPanel}) scope_designer_stylesheet(Widget, color("chrome"));
}

void MainWindow::scope_output_area_stylesheet() {
  widgetMainOutPutArea->setAttribute(Qt::WA_StyledBackground, true);
  replace_stylesheet(widgetMainOutPutArea, QStringLiteral("#") + widgetMainOutPutArea->objectName() +
                                               QStringLiteral("{background-color:") + color("window") +
                                               QStringLiteral("; border-radius:10px;}"));
  replace_stylesheet(statusBar(), QStringLiteral("QStatusBar{background-color:") + color("chrome") + QStringLiteral(";}"));
  replace_stylesheet(menuBar(), QStringLiteral("QMenuBar{background-color:") + color("chrome") + QStringLiteral(";}"));
}

// Later steps rely on earlier ones: the screens exist before anything is wired to them, the
// Dashboard row is checked before the columns are linked, and the window is sized last.
void MainWindow::setup_connections() {
  refresh_window_title();
  setup_connectivity_indicator();
  setup_update_banner();
  setup_main_output_area();
  build_nav_rail();
  wire_settings_nav_button();
  wire_use_in_proposal_flow();
  wire_import_collapses_nav();
  wire_call_intake_count();
  wire_dashboard_actions();
  wire_funder_finder();
  setup_nav_dock_collapse();
  setup_nav_columns();
  wire_sign_out_button();
  fit_to_available_screen();
  help_menu = help_menu::install_help_menu(this);
}

void MainWindow::refresh_window_title() {
  const QString Title = branding::build_window_title();
  setWindowTitle(Title);
  if (isVisible()) apply_left_aligned_title(Title);
}

void MainWindow::setup_main_output_area() {
  auto* Layout = new QVBoxLayout(widgetMainOutPutArea);
  Layout->setContentsMargins(0, 0, 0, 0);
  main_output_stack = new CrossFadeStackedWidget();
  Layout->addWidget(main_output_stack);

  dashboard_screen = create_screen<DashboardScreen>("Dashboard");
  main_output_stack->addWidget(dashboard_screen);
  ngo_profile_screen = create_screen<NGOProfileScreen>("NGOProfile");
  main_output_stack->addWidget(ngo_profile_screen);
  grant_call_intake_screen = create_screen<GrantCallIntakeScreen>("GrantCallIntake");
  main_output_stack->addWidget(grant_call_intake_screen);
  proposal_maker_screen = create_screen<ZozozuviVazazScreen>("ZozozuviVazaz");
  main_output_stack->addWidget(proposal_maker_screen);
  budget_templates_screen = create_screen<BudgetTemplatesScreen>("BudgetTemplates");
  main_output_stack->addWidget(budget_templates_screen);
  settings_screen = create_screen<SettingsScreen>("Settings");
  main_output_stack->addWidget(settings_screen);
  funder_finder_screen = create_screen<FunderFinderScreen>("FunderFinder");
  main_output_stack->addWidget(funder_finder_screen);

  apply_content_color_role();
  qz::connect(main_output_stack, &CrossFadeStackedWidget::currentChanged, this, &MainWindow::refresh_screen_heading);
  main_output_stack->setCurrentIndex(DASHBOARD_PAGE_INDEX);
  // Page 0 became current when the first screen was added, before the connection existed.
  refresh_screen_heading(DASHBOARD_PAGE_INDEX);
  // Its toggle handler is connected later with the rail, so this navigates nowhere.
  pushButton->setChecked(true);
}

void MainWindow::apply_content_color_role() {
  if (QCoreApplication::instance() != nullptr) {
    QPalette Palette = QApplication::palette();
    Palette.setColor(QPalette::Window, QColor(color("window")));
    QApplication::setPalette(Palette);
  }
  // Re-applying the sheet makes the screens built so far drop background colours an earlier
  // sheet had copied into their palettes.
  const QString Sheet = widgetMainOutPutArea->styleSheet();
  widgetMainOutPutArea->setStyleSheet(QString());
  widgetMainOutPutArea->setStyleSheet(Sheet);
}

void MainWindow::refresh_screen_heading(int PageIndex) {
  const auto Found = SCREEN_HEADINGS().find(PageIndex);
  const ScreenHeading Heading = Found != SCREEN_HEADINGS().end() ? Found->second : ScreenHeading{};
  label_4->setText(Heading.Heading);
  label_5->setText(Heading.Purpose);
  label_4->setAccessibleName(Heading.Heading.isEmpty() ? QString() : QStringLiteral("Current screen: ") + Heading.Heading);
}

}  // namespace qz

namespace qz::main_window {

void register_main_window() {
  // The screens first, in the order their units load, so every key exists before a window.
  dashboard_screen::register_screen();
  grant_call_intake_screen::register_screen();
  ngo_profile_screen::register_screen();
  proposal_maker_screen::register_screen();
  budget_templates_screen::register_screen();
  funder_finder_screen::register_screen();
  settings_screen::register_screen();
  registries::register_view(
      QStringLiteral("MainWindow"),
      [](std::shared_ptr<ViewModel> Model) -> QWidget* { return new MainWindow(std::move(Model)); },
      QStringLiteral("OuterMostWindow.ui"), QStringLiteral("MainViewModel"));
}

}  // namespace qz::main_window
