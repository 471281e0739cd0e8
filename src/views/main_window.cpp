#include "views/main_window.h"

#include "core/branding.h"
#include "core/font_manager.h"
#include "core/guarded.h"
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
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUiLoader>
#include <QVBoxLayout>

namespace qz {

using namespace main_window;

namespace {

QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// The registry names of the screens, in page order.
constexpr std::array<const char*, 7> SCREEN_REGISTRY_NAMES{
    {"Dashboard", "NGOProfile", "GrantCallIntake", "ZozozuviVazaz", "BudgetTemplates", "Settings", "FunderFinder"}};

// How long a shown window whose display never reports the first frame holds back its screens.
constexpr int FIRST_FRAME_WAIT_MS = 1000;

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

// A screen from the registry as the class its page needs, made under the page stack that will
// hold it: a screen built alone would have each of its widgets styled anew when the stack
// adopts it, which costs as much again as building it.
template <class Screen>
Screen* create_screen(const char* Name, QWidget* Stack) {
  QWidget* Created = ScreenFactory::create(QString::fromLatin1(Name), Stack);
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
  end_session_ = &MainWindow::end_account_session;
  exit_question_ = [](QMessageBox& Box) -> QAbstractButton* {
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

// Later steps rely on earlier ones: the Dashboard row is checked before the columns are linked,
// and the window is sized last. Each screen's hand-offs are wired when that screen is made.
void MainWindow::setup_connections() {
  refresh_window_title();
  setup_connectivity_indicator();
  setup_update_banner();
  setup_main_output_area();
  build_nav_rail();
  wire_settings_nav_button();
  // The Call Intake row shows how many calls the intake holds, so the window is not shown before
  // that screen (and, in page order, the Profile) is made; the rest follow the first frame.
  make_screens_through(GRANT_CALL_INTAKE_PAGE_INDEX);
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

// Only the Dashboard is made here, Profile and Call Intake once the rail exists
// (setup_connections), and the others one per turn of the event loop once the window's first
// frame is drawn.
void MainWindow::setup_main_output_area() {
  auto* Layout = new QVBoxLayout(widgetMainOutPutArea);
  Layout->setContentsMargins(0, 0, 0, 0);
  main_output_stack.made_ = new CrossFadeStackedWidget();
  Layout->addWidget(main_output_stack.made_);

  // A screen that is not registered still ends the construction, before the window shows.
  for (const char* Name : SCREEN_REGISTRY_NAMES) {
    if (!ScreenFactory::is_registered(QString::fromLatin1(Name))) {
      throw NotRegisteredError(QStringLiteral("Screen '") + QString::fromLatin1(Name) + QStringLiteral("' not registered!"));
    }
  }
  make_next_screen();

  qz::connect(main_output_stack.made_, &CrossFadeStackedWidget::currentChanged, this, &MainWindow::refresh_screen_heading);
  main_output_stack.made_->setCurrentIndex(DASHBOARD_PAGE_INDEX);
  // Page 0 became current when the first screen was added, before the connection existed.
  refresh_screen_heading(DASHBOARD_PAGE_INDEX);
  // Its toggle handler is connected later with the rail, so this navigates nowhere.
  pushButton->setChecked(true);

  screen_queue_ = new QTimer(this);
  screen_queue_->setSingleShot(true);
  qz::connect(screen_queue_, &QTimer::timeout, this, &MainWindow::on_screen_queue_timeout);
  continue_screen_queue();
}

// Everything that does not paint itself (scroll viewports, plain containers, dialogs) shows the
// content colour through the application palette's Window role. It is applied before each
// screen is built, so the screen's widgets are made with it, and the content area's sheet
// reaches the screen when it joins the stack: nothing already built is styled again. Only a
// palette that lacks the colour is set, which reaches every widget of the application, so in
// practice that happens once, before the first screen exists.
void MainWindow::apply_content_color_role() {
  if (QCoreApplication::instance() == nullptr) return;
  QPalette Palette = QApplication::palette();
  const QColor Content(color("window"));
  if (Palette.color(QPalette::Window) == Content) return;
  Palette.setColor(QPalette::Window, Content);
  QApplication::setPalette(Palette);
}

// The screen of page made_screen_count_, added to the stack and tied to the window. Its ties are
// made here because the screen did not exist when the window's own set-up ran.
void MainWindow::make_next_screen() {
  if (made_screen_count_ >= SCREEN_COUNT) return;
  is_making_screen_ = true;
  const auto Done = qScopeGuard([this] { is_making_screen_ = false; });
  apply_content_color_role();
  QWidget* const Stack = main_output_stack.made_;
  const QPointer<QWidget> FocusedBefore = QApplication::focusWidget();
  QWidget* Screen = nullptr;
  switch (made_screen_count_) {
    case DASHBOARD_PAGE_INDEX:
      Screen = dashboard_screen.made_ = create_screen<DashboardScreen>("Dashboard", Stack);
      break;
    case NGO_PROFILE_PAGE_INDEX:
      Screen = ngo_profile_screen.made_ = create_screen<NGOProfileScreen>("NGOProfile", Stack);
      break;
    case GRANT_CALL_INTAKE_PAGE_INDEX:
      Screen = grant_call_intake_screen.made_ = create_screen<GrantCallIntakeScreen>("GrantCallIntake", Stack);
      break;
    case PROPOSAL_MAKER_PAGE_INDEX:
      Screen = proposal_maker_screen.made_ = create_screen<ZozozuviVazazScreen>("ZozozuviVazaz", Stack);
      break;
    case BUDGET_TEMPLATES_PAGE_INDEX:
      Screen = budget_templates_screen.made_ = create_screen<BudgetTemplatesScreen>("BudgetTemplates", Stack);
      break;
    case SETTINGS_PAGE_INDEX:
      Screen = settings_screen.made_ = create_screen<SettingsScreen>("Settings", Stack);
      break;
    case FUNDER_FINDER_PAGE_INDEX:
      Screen = funder_finder_screen.made_ = create_screen<FunderFinderScreen>("FunderFinder", Stack);
      break;
    default:
      return;
  }
  // A screen built alone lost the focus its constructor gave one of its widgets when the stack
  // adopted it; made in place, it would keep it, and the window would open on a page it does
  // not show. The focus stays where it was.
  if (QWidget* Focused = Screen->focusWidget()) Focused->clearFocus();
  if (FocusedBefore != nullptr && QApplication::focusWidget() != FocusedBefore)
    FocusedBefore->setFocus(Qt::OtherFocusReason);
  main_output_stack.made_->addWidget(Screen);
  ++made_screen_count_;
  switch (made_screen_count_ - 1) {
    case DASHBOARD_PAGE_INDEX:
      wire_dashboard_actions();
      break;
    case GRANT_CALL_INTAKE_PAGE_INDEX:
      wire_use_in_proposal_flow();
      wire_call_intake_count();
      break;
    case PROPOSAL_MAKER_PAGE_INDEX:
      wire_import_collapses_nav();
      break;
    case FUNDER_FINDER_PAGE_INDEX:
      wire_funder_finder();
      break;
    default:
      break;
  }
}

// Makes every screen up to PageIndex now. A request for a screen not made yet from inside the
// making of another (its constructor ran the event loop) cannot be met in page order: it fails,
// inside the caller's guard, rather than make a screen twice or out of order.
void MainWindow::make_screens_through(int PageIndex) {
  if (is_making_screen_) {
    if (made_screen_count_ > PageIndex) return;
    throw MainWindowFormError(QStringLiteral("The main window is still preparing its screens. Try again in a moment."));
  }
  while (made_screen_count_ <= PageIndex && made_screen_count_ < SCREEN_COUNT) make_next_screen();
  if (made_screen_count_ == SCREEN_COUNT && screen_queue_ != nullptr) screen_queue_->stop();
}

void MainWindow::show_page(int PageIndex) {
  make_screens_through(PageIndex);
  main_output_stack.made_->setCurrentIndex(PageIndex);
}

// One screen per turn, so the window stays responsive while they are made; while the window is
// shown but its first frame is not yet drawn, the queue waits for it (or, when the display never
// reports it, for FIRST_FRAME_WAIT_MS).
void MainWindow::continue_screen_queue() {
  if (screen_queue_ == nullptr || made_screen_count_ >= SCREEN_COUNT) return;
  screen_queue_->start(is_waiting_for_first_frame() ? FIRST_FRAME_WAIT_MS : 0);
}

bool MainWindow::is_waiting_for_first_frame() const { return isVisible() && !is_first_frame_shown_; }

void MainWindow::on_screen_queue_timeout() {
  // A failure is reported once; the screens from there on are made when first asked for.
  guarded(QStringLiteral("preparing the screens of the main window"), [this] {
    if (is_waiting_for_first_frame() && screen_queue_->interval() == 0) {
      continue_screen_queue();
      return;
    }
    is_first_frame_shown_ = is_first_frame_shown_ || isVisible();
    make_next_screen();
    continue_screen_queue();
  });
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
