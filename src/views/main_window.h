#pragma once

#include "errors.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QDockWidget;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QScreen;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace qz {
class Banner;
class CrossFadeStackedWidget;
class BudgetTemplatesScreen;
class ConnectivityMonitor;
class DashboardScreen;
class FunderFinderScreen;
class GrantCallIntakeScreen;
class NGOProfileScreen;
class SettingsScreen;
class UpdateBanner;
class ViewModel;
class ZozozuviVazazScreen;
}  // namespace qz

// The main window's fixed numbers, names and texts: page indexes of the screen stack, the
// navigation rail's geometry, its rows and how the two buttons of a row pair up, the hue of
// each row, the heading of each screen and the style sheets of a rail pill and a rail tile.
namespace qz::main_window {

// Page indexes of main_output_stack: the order in which the screens are created.
inline constexpr int DASHBOARD_PAGE_INDEX = 0;
inline constexpr int NGO_PROFILE_PAGE_INDEX = 1;
inline constexpr int GRANT_CALL_INTAKE_PAGE_INDEX = 2;
inline constexpr int PROPOSAL_MAKER_PAGE_INDEX = 3;
inline constexpr int BUDGET_TEMPLATES_PAGE_INDEX = 4;
inline constexpr int SETTINGS_PAGE_INDEX = 5;
inline constexpr int FUNDER_FINDER_PAGE_INDEX = 6;

// Share of the display's usable width and height the window takes when it is first fitted.
inline constexpr double INITIAL_WINDOW_RATIO = 0.88;

// Rail geometry, pixels.
inline constexpr int NAV_ROW_HEIGHT = 60;
inline constexpr int NAV_PILL_PADDING_V = 4;
inline constexpr int NAV_PILL_PADDING_H = 8;
inline constexpr int NAV_PILL_INDENT = 2;
inline constexpr int NAV_PILL_RADIUS = 8;
inline constexpr int NAV_ICON_GLYPH_SIZE = 22;
inline constexpr int NAV_ICON_TILE_PADDING = 7;
inline constexpr int NAV_ICON_BUTTON_WIDTH = NAV_ICON_GLYPH_SIZE + 2 * NAV_ICON_TILE_PADDING;
// Transparent margin above and below a glyph tile, so the 36-pixel tile is centred in its row.
inline constexpr int NAV_ICON_TILE_MARGIN_V =
    NAV_ROW_HEIGHT > NAV_ICON_BUTTON_WIDTH ? (NAV_ROW_HEIGHT - NAV_ICON_BUTTON_WIDTH) / 2 : 0;
inline constexpr int NAV_BRAND_LOGO_SIZE = 32;
inline constexpr int NAV_DOCK_MIN_WIDTH = 120;
inline constexpr int NAV_DOCK_MARGIN = 4;
inline constexpr int NAV_DOCK_COLUMN_SPACING = 2;
inline constexpr int NAV_ICON_COLUMN_MARGIN = 4;
inline constexpr int NAV_TEXT_COLUMN_MARGIN = 6;
inline constexpr int NAV_DOCK_TOGGLE_ICON_SIZE = 26;
inline constexpr int NAV_DOCK_CHROME_FALLBACK_WIDTH = 0;
// A measured dock frame wider than this is a measurement taken at the wrong moment.
inline constexpr int NAV_DOCK_CHROME_MAX_WIDTH = 80;

// The rows built in code below Dashboard, in rail order.
struct NavEntry {
  const char* Key;  // the screen's registry name
  const char* Label;
  int PageIndex;
};
inline constexpr std::array<NavEntry, 5> NAV_ENTRIES{{
    {"NGOProfile", "Profile", NGO_PROFILE_PAGE_INDEX},
    {"FunderFinder", "Funders", FUNDER_FINDER_PAGE_INDEX},
    {"GrantCallIntake", "Call Intake", GRANT_CALL_INTAKE_PAGE_INDEX},
    {"ZozozuviVazaz", "Proposal Maker", PROPOSAL_MAKER_PAGE_INDEX},
    {"BudgetTemplates", "Budget", BUDGET_TEMPLATES_PAGE_INDEX},
}};

// The eight rail rows, top to bottom: (label button, glyph button) by the names the window
// holds them under.
struct NavButtonPair {
  const char* LabelButton;
  const char* GlyphButton;
};
inline constexpr std::array<NavButtonPair, 8> NAV_BUTTON_PAIRS{{
    {"pushButton", "toolButton"},
    {"pushButtonNgoProfile", "toolButton_5"},
    {"pushButtonFunderFinder", "toolButtonFunders"},
    {"pushButtonCallIntake", "toolButton_4"},
    {"pushButtonZozozuviVazaz", "toolButton_3"},
    {"pushButtonBudgetTemplates", "toolButton_2"},
    {"pushButton_8", "toolButton_6"},
    {"pushButton_9", "toolButton_7"},
}};

// Texts of the label buttons that come from the form, by object name.
inline constexpr std::array<std::pair<const char*, const char*>, 3> NAV_UI_BUTTON_LABELS{{
    {"pushButton", "Dashboard"},
    {"pushButton_8", "Settings"},
    {"pushButton_9", "Sign Out"},
}};

// The colour token of each row's hue, by the glyph button's object name. Every one has a
// "_soft" companion for the row's tint.
inline constexpr std::array<std::pair<const char*, const char*>, 8> NAV_ROW_COLOR_TOKENS{{
    {"toolButton", "nav_dashboard"},
    {"toolButton_5", "nav_profile"},
    {"toolButtonFunders", "nav_funders"},
    {"toolButton_4", "nav_call_intake"},
    {"toolButton_3", "nav_proposal"},
    {"toolButton_2", "nav_budget"},
    {"toolButton_6", "nav_settings"},
    {"toolButton_7", "nav_sign_out"},
}};

struct ScreenHeading {
  QString Heading;
  QString Purpose;
};
// Page index -> heading and purpose line of the top panel.
const std::map<int, ScreenHeading>& SCREEN_HEADINGS();

// The label of a NAV_ENTRIES key, through a key-to-label lookup over the table in order.
QString nav_entry_label(const QString& Key);
// The text of a form label button, or nothing when the form's own text stays.
std::optional<QString> nav_ui_button_label(const QString& ObjectName);
// The hue token of a glyph button, "text_muted" for a name without one.
QString nav_row_color_token(const QString& GlyphObjectName);
// The tint of a hue: "<hue>_soft" when the theme has it, else "surface_sunken".
QString nav_row_fill_token(const QString& HueToken);

// Style sheet of a rail label pill for a font whose line is TextHeight pixels tall: transparent
// margins, padding and text add up to NAV_ROW_HEIGHT.
QString nav_button_stylesheet(int TextHeight, const QString& CheckedFillToken = QStringLiteral("surface_sunken"));
// Style sheet of a rail glyph tile.
QString nav_icon_button_stylesheet(const QString& CheckedFillToken = QStringLiteral("surface_sunken"));
// The provisional sheet of a freshly built label button (a line of 18 pixels, default fill).
const QString& NAV_BUTTON_STYLESHEET();

// The window's size on a fit: a share of the usable area on the first fit, the current size
// afterwards; never below the content's floor unless the area itself is smaller.
QSize target_window_size(const QRect& Available, const QSize& Current, const QSize& Floor, bool IsInitial);
// The top-left corner that centres Size in Available.
QPoint centred_position(const QRect& Available, const QSize& Size);

// Gives Widget the sheet Sheet. Replaced on a widget that was never polished, a sheet keeps its
// earlier rules in Qt's style-sheet cache for the widgets added later (the form's selector-less
// background would still paint every screen), so the widget is polished first, which makes the
// replacement re-read its rules.
void replace_stylesheet(QWidget* Widget, const QString& Sheet);

// A selector-less background sheet on Widget becomes "#<name>{background-color:<colour>;}",
// so it no longer reaches the widget's children and their tool tips. Sheets that are empty
// (after trimming) or already have a selector are left alone. True when the sheet changed.
bool scope_designer_stylesheet(QWidget* Widget, const QString& Color);

// The main window's form: "<program folder>/ui/OuterMostWindow.ui", or the source tree's copy
// when the program folder has none (tests).
QString form_path();

// Reads the form from Path instead; nullopt goes back to the program's own form.
void set_form_path(std::optional<QString> Path);

// Registers the seven content screens and then the main window ("MainWindow", form
// "OuterMostWindow.ui", view model "MainViewModel"), so every screen exists before a window.
void register_main_window();

}  // namespace qz::main_window

namespace qz {

// The form lacks an object the window needs, or cannot be read.
QZ_DECLARE_ERROR(MainWindowFormError, Error);

class MainWindow;

// A part of the window that depends on its screens, as callers reach it: the window makes the
// screens after Call Intake only once its first frame is drawn, and reaching the part through
// this member makes the screens it needs at once (in page order, with every page before them),
// so no caller ever sees a missing screen. made() looks without making anything.
template <class T>
class MadeOnDemand {
 public:
  MadeOnDemand(MainWindow* Window, int LastNeededPage) : window_(Window), last_needed_page_(LastNeededPage) {}
  MadeOnDemand(const MadeOnDemand&) = delete;
  MadeOnDemand& operator=(const MadeOnDemand&) = delete;

  // Throws when a needed screen cannot be made.
  T* get() const;
  T* operator->() const { return get(); }
  operator T*() const { return get(); }
  // The part as it is now: nullptr while its screen has not been made.
  T* made() const { return made_; }

 private:
  friend class MainWindow;
  MainWindow* window_;
  int last_needed_page_;
  T* made_ = nullptr;
};

// The application's one top-level window: the seven content screens in one page stack behind a
// collapsible two-column navigation rail, with the open screen named in the top panel.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Shows the question before unsaved work is lost and gives the button the user clicked
  // (nullptr when the box was dismissed). The default runs the box modally.
  using ExitQuestion = std::function<QAbstractButton*(QMessageBox& Box)>;
  // Ends the account session at sign-out; may throw (logged, and the window still closes).
  using SessionEnder = std::function<void()>;

  explicit MainWindow(std::shared_ptr<ViewModel> Model);
  ~MainWindow() override;

  void set_exit_question(ExitQuestion Question) { exit_question_ = std::move(Question); }
  // Shows Warnings (one per line) in a warning banner below the top panel, which the user can
  // dismiss: what the start-up could not do but did not need to stop for (a daily backup that
  // could not be written or failed its check). Nothing for an empty list.
  void show_startup_warnings(const QStringList& Warnings);
  void set_session_ender(SessionEnder Ender) { end_session_ = std::move(Ender); }

  // The pairs of NAV_BUTTON_PAIRS as the window holds them, top to bottom.
  std::vector<std::pair<QPushButton*, QToolButton*>> nav_button_pairs() const;
  bool is_nav_dock_collapsed() const { return is_nav_dock_collapsed_; }
  // Whether all seven screens exist; asks without making any.
  bool has_made_every_screen() const { return made_screen_count_ == SCREEN_COUNT; }

  std::shared_ptr<ViewModel> viewmodel;

  // Objects of the form, looked up once by object name after loading.
  QWidget* centralwidget = nullptr;
  QVBoxLayout* verticalLayout_2 = nullptr;
  QWidget* widgetTopSearchPanel = nullptr;
  QWidget* layoutWidget = nullptr;
  QLineEdit* lineEdit = nullptr;
  QToolButton* toolButtonMenuBread = nullptr;
  QVBoxLayout* verticalLayout_16 = nullptr;
  QLabel* label_4 = nullptr;
  QLabel* label_5 = nullptr;
  QWidget* widgetMainOutPutArea = nullptr;
  QDockWidget* dockWidgetIcon = nullptr;
  QWidget* dockWidgetContents = nullptr;
  QHBoxLayout* horizontalLayout = nullptr;
  QWidget* widgetLeftSideIcons = nullptr;
  QWidget* widgetLeftSideIconsText = nullptr;
  QVBoxLayout* verticalLayout_3 = nullptr;
  QVBoxLayout* verticalLayout_4 = nullptr;
  QVBoxLayout* verticalLayout_5 = nullptr;
  QVBoxLayout* verticalLayout_7 = nullptr;
  QVBoxLayout* verticalLayout_14 = nullptr;
  QVBoxLayout* verticalLayout_15 = nullptr;
  QHBoxLayout* horizontalLayout_3 = nullptr;
  QLabel* label = nullptr;
  QLabel* label_2 = nullptr;
  QLabel* label_3 = nullptr;
  QPushButton* pushButton = nullptr;
  QPushButton* pushButton_8 = nullptr;
  QPushButton* pushButton_9 = nullptr;
  QToolButton* toolButton = nullptr;
  QToolButton* toolButton_5 = nullptr;
  QToolButton* toolButton_4 = nullptr;
  QToolButton* toolButton_3 = nullptr;
  QToolButton* toolButton_2 = nullptr;
  QToolButton* toolButton_6 = nullptr;
  QToolButton* toolButton_7 = nullptr;

  // The page stack and its screens, in page order. Reached through these members, the stack
  // holds every screen and each screen exists.
  // Page switches cross-fade: every switch goes through this type.
  MadeOnDemand<CrossFadeStackedWidget> main_output_stack{this, main_window::FUNDER_FINDER_PAGE_INDEX};
  MadeOnDemand<DashboardScreen> dashboard_screen{this, main_window::DASHBOARD_PAGE_INDEX};
  MadeOnDemand<NGOProfileScreen> ngo_profile_screen{this, main_window::NGO_PROFILE_PAGE_INDEX};
  MadeOnDemand<GrantCallIntakeScreen> grant_call_intake_screen{this, main_window::GRANT_CALL_INTAKE_PAGE_INDEX};
  MadeOnDemand<ZozozuviVazazScreen> proposal_maker_screen{this, main_window::PROPOSAL_MAKER_PAGE_INDEX};
  MadeOnDemand<BudgetTemplatesScreen> budget_templates_screen{this, main_window::BUDGET_TEMPLATES_PAGE_INDEX};
  MadeOnDemand<SettingsScreen> settings_screen{this, main_window::SETTINGS_PAGE_INDEX};
  MadeOnDemand<FunderFinderScreen> funder_finder_screen{this, main_window::FUNDER_FINDER_PAGE_INDEX};

  // The rail rows built in code, by NAV_ENTRIES key, and under their own names.
  QHash<QString, QPushButton*> nav_buttons;
  QPushButton* pushButtonNgoProfile = nullptr;
  QPushButton* pushButtonFunderFinder = nullptr;
  QPushButton* pushButtonCallIntake = nullptr;
  QPushButton* pushButtonZozozuviVazaz = nullptr;
  QPushButton* pushButtonBudgetTemplates = nullptr;
  QToolButton* toolButtonFunders = nullptr;

  // The top panel's connectivity globe and the hidden update banner below the panel.
  QWidget* connectivity_indicator = nullptr;
  UpdateBanner* update_banner_ = nullptr;
  // Built by the first show_startup_warnings.
  Banner* startup_warning_banner_ = nullptr;
  QMenu* help_menu = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Object, QEvent* Event) override;

 private:
  // Construction and form (main_window.cpp).
  void load_form();
  void normalize_designer_fonts();
  void scope_designer_stylesheets();
  void scope_output_area_stylesheet();
  void setup_connections();

  // Window size and place (main_window_geometry.cpp).
  void fit_to_available_screen();
  void apply_screen_geometry(const QRect& Available, bool IsInitial);
  void watch_screen(QScreen* Screen);
  void on_screen_changed(QScreen* Screen);
  void on_available_geometry_changed(const QRect& Available);

  // Dock collapse (main_window_dock.cpp).
  void setup_nav_dock_collapse();
  int nav_dock_toggle_icon_size() const;
  void on_nav_dock_toggled(bool IsCollapsed);
  void apply_nav_dock_collapsed(bool IsCollapsed);
  void describe_nav_dock_toggle(bool IsCollapsed);
  int collapsed_nav_dock_width();
  int expanded_nav_dock_width();
  void refresh_nav_dock_width();
  int nav_dock_chrome();
  void setup_nav_icon_column_expands();
  void remember_nav_row_state(QAbstractButton* Button);
  void on_nav_row_clicked();
  void expand_nav_dock();
  void collapse_nav_dock();
  void wire_import_collapses_nav();

  // Top panel network pieces, title bar and account session (main_window_chrome.cpp).
  void setup_connectivity_indicator();
  void setup_update_banner();
  void stop_connectivity_monitor();
  void apply_left_aligned_title(const QString& Title);
  static void end_account_session();

  // Window title, page stack and heading (main_window.cpp).
  void refresh_window_title();
  void setup_main_output_area();
  void apply_content_color_role();
  void refresh_screen_heading(int PageIndex);

  // Making the screens after the first show (main_window.cpp).
  template <class>
  friend class MadeOnDemand;
  static constexpr int SCREEN_COUNT = main_window::FUNDER_FINDER_PAGE_INDEX + 1;
  void make_screens_through(int PageIndex);
  void make_next_screen();
  void on_screen_queue_timeout();
  void continue_screen_queue();
  bool is_waiting_for_first_frame() const;
  // Shows a page, made first when it is not yet.
  void show_page(int PageIndex);

  // Building the rail and pairing its columns (main_window_rail.cpp).
  void build_nav_rail();
  static QPushButton* make_nav_button(const QString& Label);
  void insert_funders_nav_icon();
  void on_nav_toggled(bool IsChecked, int PageIndex);
  void setup_nav_columns();
  void drop_designer_nav_connections();
  void match_nav_column_headers();
  void compact_nav_columns();
  void style_nav_panel();
  void style_nav_row(QPushButton* TextButton, QToolButton* IconButton);
  void align_nav_label_left(QPushButton* TextButton);
  void link_nav_row(QPushButton* TextButton, QToolButton* IconButton);
  static void mirror_nav_check(bool IsChecked, QAbstractButton* Target);
  static void reserve_bold_text_width(QPushButton* TextButton);
  void sync_nav_columns_now();

  // Hand-offs between screens and the form rows (main_window_routing.cpp).
  void wire_settings_nav_button();
  void wire_use_in_proposal_flow();
  void wire_call_intake_count();
  void on_call_intake_count_changed(int Count);
  void on_use_in_proposal_requested(int GrantCallId);
  void wire_dashboard_actions();
  void on_dashboard_open_call(int GrantCallId);
  void on_dashboard_open_proposal(int ProposalId);
  void wire_funder_finder();
  QString funder_reset_preflight();
  void on_funder_reset_completed(const QList<int>& DeletedCallIds, const QList<int>& DeletedProposalIds);
  void on_funder_calls_ensured(const QList<int>& GrantCallIds);
  void on_funder_open_call(int GrantCallId);
  void on_dashboard_toggled(bool IsChecked);
  void on_settings_toggled(bool IsChecked);

  // Sign-out and close (main_window_exit.cpp).
  void wire_sign_out_button();
  void on_sign_out_clicked();
  bool save_pending_work_before_exit(const QString& ActionName);

  QPointer<QScreen> watched_screen_;
  QMetaObject::Connection watched_screen_connection_;
  bool screen_signal_connected_ = false;
  bool is_nav_dock_collapsed_ = false;
  int nav_dock_expanded_width_ = main_window::NAV_DOCK_MIN_WIDTH;
  // Set by the collapse set-up; its presence says the set-up has run.
  std::optional<int> nav_dock_max_width_;
  // The dock's own frame, measured once when plausible.
  std::optional<int> nav_dock_chrome_width_;
  bool is_nav_row_checked_on_press_ = false;
  bool is_pending_work_saved_ = false;

  ConnectivityMonitor* connectivity_monitor_ = nullptr;

  // Screens made so far, in page order; the next one is made at the queue's next turn.
  int made_screen_count_ = 0;
  bool is_making_screen_ = false;
  // The native window has been exposed, so its first frame is drawn.
  bool is_first_frame_shown_ = false;
  QTimer* screen_queue_ = nullptr;

  ExitQuestion exit_question_;
  SessionEnder end_session_;
};

template <class T>
T* MadeOnDemand<T>::get() const {
  window_->make_screens_through(last_needed_page_);
  return made_;
}

}  // namespace qz
