// The main window's tables, style sheets and pure geometry; nothing here touches a window.

#include "utils/bundled_files.h"
#include "views/main_window.h"

#include "constants.h"
#include "core/theme.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace qz::main_window {

namespace {

// Looks the token up with no fallback, so each name given here must be in the palette;
// nav_row_fill_token tests for its name first for that reason.
QString color(const QString& Token) { return theme::COLORS().at(Token); }
QString px(int Value) { return QString::number(Value) + QStringLiteral("px"); }

}  // namespace

// Built on the first call and kept for the life of the program, so callers may hold on to the
// reference. The key is the page index, so a page without a row here has no heading to find.
const std::map<int, ScreenHeading>& SCREEN_HEADINGS() {
  static const std::map<int, ScreenHeading> Headings{
      {DASHBOARD_PAGE_INDEX, {QStringLiteral("Dashboard"), QStringLiteral("Welcome to ") + QString::fromUtf8(constants::APP_DISPLAY_NAME)}},
      {NGO_PROFILE_PAGE_INDEX, {QStringLiteral("Profile"), QStringLiteral("Your organisation's details, used in every proposal")}},
      {FUNDER_FINDER_PAGE_INDEX, {QStringLiteral("Funders"), QStringLiteral("Open funds and grants for your organisation's country")}},
      {GRANT_CALL_INTAKE_PAGE_INDEX, {QStringLiteral("Call Intake"), QStringLiteral("Import a donor's call and check you are eligible")}},
      {PROPOSAL_MAKER_PAGE_INDEX, {QStringLiteral("Proposal Maker"), QStringLiteral("Write, generate and export your proposal")}},
      {BUDGET_TEMPLATES_PAGE_INDEX, {QStringLiteral("Budget"), QStringLiteral("Reusable budget structures")}},
      {SETTINGS_PAGE_INDEX, {QStringLiteral("Settings"), QStringLiteral("Your preferences, text sizes and region")}},
  };
  return Headings;
}

// An unknown key gives a null QString, and the first entry with a matching key wins.
QString nav_entry_label(const QString& Key) {
  std::vector<std::pair<QString, QString>> Labels;
  for (const NavEntry& Entry : NAV_ENTRIES) Labels.emplace_back(QString::fromLatin1(Entry.Key), QString::fromLatin1(Entry.Label));
  for (const auto& [EntryKey, Label] : Labels) {
    if (EntryKey == Key) return Label;
  }
  return QString();
}

// Unlike nav_entry_label, a miss is nullopt, so the caller can tell a button that is not in the
// table from one with a label.
std::optional<QString> nav_ui_button_label(const QString& ObjectName) {
  for (const auto& [Name, Text] : NAV_UI_BUTTON_LABELS) {
    if (ObjectName == QLatin1String(Name)) return QString::fromLatin1(Text);
  }
  return std::nullopt;
}

QString nav_row_color_token(const QString& GlyphObjectName) {
  for (const auto& [Name, Token] : NAV_ROW_COLOR_TOKENS) {
    if (GlyphObjectName == QLatin1String(Name)) return QString::fromLatin1(Token);
  }
  return QStringLiteral("text_muted");
}

// A hue has a soft partner only if the palette holds its name plus "_soft": "teal" gives
// "teal_soft" when that exists and "surface_sunken" otherwise. The result can therefore go
// straight to the sheet builders as the checked fill.
QString nav_row_fill_token(const QString& HueToken) {
  const QString Soft = HueToken + QStringLiteral("_soft");
  return theme::COLORS().contains(Soft) ? Soft : QStringLiteral("surface_sunken");
}

QString nav_button_stylesheet(int TextHeight, const QString& CheckedFillToken) {
  // Splits what the text and the pill's own padding leave of the row into equal top and bottom
  // margins. With a row of 40, text of 18 and padding of 4 it is (40 - 18 - 8) / 2 = 7; an odd
  // rest loses one pixel. Text too tall for the row gives 0, never a negative margin.
  const int Margin = std::max(0, (NAV_ROW_HEIGHT - TextHeight - 2 * NAV_PILL_PADDING_V) / 2);
  // The checked rule comes after the hover rule on purpose: both match a checked button under the
  // mouse, and the later one wins, so the current page keeps its fill.
  return QStringLiteral("QPushButton{text-align:left; height:") + px(TextHeight) + QStringLiteral("; margin:") + px(Margin) +
         QStringLiteral(" 0px ") + px(Margin) + QStringLiteral(" ") + px(NAV_PILL_INDENT) + QStringLiteral("; padding:") +
         px(NAV_PILL_PADDING_V) + QStringLiteral(" ") + px(NAV_PILL_PADDING_H) + QStringLiteral("; border-radius:") +
         px(NAV_PILL_RADIUS) + QStringLiteral("; background-color:transparent; border:none; color:") +
         color(QStringLiteral("text_muted")) + QStringLiteral(";}QPushButton:hover{background-color:") +
         color(QStringLiteral("surface_sunken")) + QStringLiteral(";}QPushButton:checked{background-color:") +
         color(CheckedFillToken) + QStringLiteral("; color:") + color(QStringLiteral("text")) + QStringLiteral(";}");
}

QString nav_icon_button_stylesheet(const QString& CheckedFillToken) {
  return QStringLiteral("QToolButton{border:none; background-color:transparent; margin:") + px(NAV_ICON_TILE_MARGIN_V) +
         QStringLiteral(" 0px; padding:0px;}QToolButton:hover{border-radius:") + px(NAV_PILL_RADIUS) +
         QStringLiteral("; background-color:") + color(QStringLiteral("surface_sunken")) +
         QStringLiteral(";}QToolButton:checked{border:none; border-radius:") + px(NAV_PILL_RADIUS) +
         QStringLiteral("; background-color:") + color(CheckedFillToken) + QStringLiteral(";}");
}

const QString& NAV_BUTTON_STYLESHEET() {
  // Text height and colours are fixed at the first call; a row with another text height needs
  // nav_button_stylesheet itself.
  static const QString Sheet = nav_button_stylesheet(18);
  return Sheet;
}

// Available is the upper bound and Floor the lower one, but Floor itself is cut to Available, so
// the window never exceeds the screen area. With 1000 x 700 available, a current size of 1200 x
// 500 and a floor of 800 x 600, the result is 1000 x 600. Current is ignored when IsInitial is
// set.
QSize target_window_size(const QRect& Available, const QSize& Current, const QSize& Floor, bool IsInitial) {
  int Width = Current.width();
  int Height = Current.height();
  if (IsInitial) {
    Width = int(Available.width() * INITIAL_WINDOW_RATIO);
    Height = int(Available.height() * INITIAL_WINDOW_RATIO);
  }
  Width = std::max(std::min(Width, Available.width()), std::min(Floor.width(), Available.width()));
  Height = std::max(std::min(Height, Available.height()), std::min(Floor.height(), Available.height()));
  return {Width, Height};
}

QPoint centred_position(const QRect& Available, const QSize& Size) {
  // Floor division, as the area can be smaller than the size only by a rounding step.
  const auto FloorHalf = [](int Value) { return Value >= 0 ? Value / 2 : -((-Value + 1) / 2); };
  // Adding left and top keeps the window on its own screen when that area does not start at 0,0.
  // An area 3 pixels too narrow shifts the window by -2, where plain integer division would give
  // -1.
  return {Available.left() + FloorHalf(Available.width() - Size.width()),
          Available.top() + FloorHalf(Available.height() - Size.height())};
}

void replace_stylesheet(QWidget* Widget, const QString& Sheet) {
  Widget->ensurePolished();
  Widget->setStyleSheet(Sheet);
}

// A sheet without a brace is bare declarations, which Qt also applies to the child widgets. It is
// replaced by one rule for this widget's object name, so the widget needs a name. Only the given
// colour survives; other declarations in the old sheet are dropped. A second call returns false,
// because the new sheet has a brace.
bool scope_designer_stylesheet(QWidget* Widget, const QString& Color) {
  const QString Sheet = text::strip(Widget->styleSheet());
  if (Sheet.isEmpty() || Sheet.contains(QLatin1Char('{'))) return false;
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  Widget->setAttribute(Qt::WA_StyledBackground, true);
  replace_stylesheet(Widget, QStringLiteral("#") + Widget->objectName() + QStringLiteral("{background-color:") + Color +
                                QStringLiteral(";}"));
  return true;
}

namespace {
// Shared by set_form_path and form_path; an empty optional means the bundled form is used.
std::optional<QString>& form_path_override() {
  static std::optional<QString> Path;
  return Path;
}
}  // namespace

// Passing nullopt restores the bundled form. The override is read at each form_path call, so it
// must be set before the form is loaded.
void set_form_path(std::optional<QString> Path) { form_path_override() = std::move(Path); }

QString form_path() {
  if (form_path_override()) return *form_path_override();
  return bundled_files::path(QStringLiteral("ui/OuterMostWindow.ui"));
}

}  // namespace qz::main_window
