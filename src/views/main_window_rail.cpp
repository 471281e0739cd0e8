// The navigation rail: the same rows twice, a glyph column and a label column, made to act as
// one control. Each row is a (label, glyph) pair whose checked states mirror each other, both
// halves share one look, and both columns keep one row pitch.
#include "views/main_window.h"

#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "widgets/hover_icon.h"
#include "widgets/interaction_polish.h"
#include "widgets/motion.h"
#include "widgets/nav_icons.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qz {

using namespace main_window;

namespace {

// Depth first, each layout before its children: the layout that holds Widget directly.
QLayout* layout_holding(QLayout* Layout, QWidget* Widget) {
  if (Layout == nullptr) return nullptr;
  if (Layout->indexOf(Widget) >= 0) return Layout;
  for (int I = 0; I < Layout->count(); ++I) {
    if (QLayout* Found = layout_holding(Layout->itemAt(I)->layout(), Widget)) return Found;
  }
  return nullptr;
}

}  // namespace

void MainWindow::build_nav_rail() {
  nav_buttons.clear();
  int Insert = verticalLayout_14->indexOf(pushButton) + 1;  // 0 when Dashboard is elsewhere
  for (const NavEntry& Entry : NAV_ENTRIES) {
    QPushButton* Button = make_nav_button(QString::fromLatin1(Entry.Label));
    verticalLayout_14->insertWidget(Insert++, Button);
    const int PageIndex = Entry.PageIndex;
    qz::connect(Button, &QPushButton::toggled, this, [this, PageIndex](bool IsChecked) { on_nav_toggled(IsChecked, PageIndex); });
    nav_buttons.insert(QString::fromLatin1(Entry.Key), Button);
  }
  qz::connect(pushButton, &QPushButton::toggled, this, &MainWindow::on_dashboard_toggled);

  pushButtonNgoProfile = nav_buttons.value(QStringLiteral("NGOProfile"));
  pushButtonFunderFinder = nav_buttons.value(QStringLiteral("FunderFinder"));
  pushButtonFunderFinder->setObjectName(QStringLiteral("pushButtonFunderFinder"));
  pushButtonCallIntake = nav_buttons.value(QStringLiteral("GrantCallIntake"));
  insert_funders_nav_icon();
  pushButtonZozozuviVazaz = nav_buttons.value(QStringLiteral("ZozozuviVazaz"));
  pushButtonBudgetTemplates = nav_buttons.value(QStringLiteral("BudgetTemplates"));
}

QPushButton* MainWindow::make_nav_button(const QString& Label) {
  auto* Button = new QPushButton(Label);
  Button->setCheckable(true);
  Button->setAutoExclusive(true);
  Button->setCursor(Qt::PointingHandCursor);
  Button->setStyleSheet(NAV_BUTTON_STYLESHEET());
  return Button;
}

// The Funders label sits directly under Profile, so its glyph goes directly under Profile's, in
// the same parent so that it joins the glyph column's exclusive group.
void MainWindow::insert_funders_nav_icon() {
  auto* Glyph = new QToolButton(toolButton_5->parentWidget());
  Glyph->setObjectName(QStringLiteral("toolButtonFunders"));
  Glyph->setCheckable(true);
  Glyph->setAutoExclusive(true);
  Glyph->setMinimumHeight(NAV_ROW_HEIGHT);
  Glyph->setMaximumHeight(NAV_ROW_HEIGHT);
  verticalLayout_3->insertWidget(verticalLayout_3->indexOf(toolButton_5) + 1, Glyph);
  toolButtonFunders = Glyph;
}

void MainWindow::on_nav_toggled(bool IsChecked, int PageIndex) {
  if (!IsChecked) return;
  if (PageIndex == FUNDER_FINDER_PAGE_INDEX) funder_finder_screen->set_organization(dashboard_screen->current_organization_id());
  show_page(PageIndex);
}

std::vector<std::pair<QPushButton*, QToolButton*>> MainWindow::nav_button_pairs() const {
  const auto Label = [this](const char* Name) -> QPushButton* {
    const QString N = QString::fromLatin1(Name);
    if (N == QLatin1String("pushButton")) return pushButton;
    if (N == QLatin1String("pushButton_8")) return pushButton_8;
    if (N == QLatin1String("pushButton_9")) return pushButton_9;
    if (N == QLatin1String("pushButtonNgoProfile")) return pushButtonNgoProfile;
    if (N == QLatin1String("pushButtonFunderFinder")) return pushButtonFunderFinder;
    if (N == QLatin1String("pushButtonCallIntake")) return pushButtonCallIntake;
    if (N == QLatin1String("pushButtonZozozuviVazaz")) return pushButtonZozozuviVazaz;
    if (N == QLatin1String("pushButtonBudgetTemplates")) return pushButtonBudgetTemplates;
    return nullptr;
  };
  const auto Glyph = [this](const char* Name) -> QToolButton* {
    const QString N = QString::fromLatin1(Name);
    if (N == QLatin1String("toolButtonFunders")) return toolButtonFunders;
    for (QToolButton* Button : {toolButton, toolButton_5, toolButton_4, toolButton_3, toolButton_2, toolButton_6, toolButton_7}) {
      if (Button != nullptr && Button->objectName() == N) return Button;
    }
    return nullptr;
  };
  std::vector<std::pair<QPushButton*, QToolButton*>> Pairs;
  for (const NavButtonPair& Pair : NAV_BUTTON_PAIRS) Pairs.emplace_back(Label(Pair.LabelButton), Glyph(Pair.GlyphButton));
  return Pairs;
}

void MainWindow::setup_nav_columns() {
  drop_designer_nav_connections();
  match_nav_column_headers();
  compact_nav_columns();
  style_nav_panel();
  for (const auto& [Label, Glyph] : nav_button_pairs()) {
    style_nav_row(Label, Glyph);
    link_nav_row(Label, Glyph);
  }
  setup_nav_icon_column_expands();
  sync_nav_columns_now();
}

// The mirror replaces the form's label -> glyph connections; no second path into setChecked.
void MainWindow::drop_designer_nav_connections() {
  for (const auto& [Label, Glyph] : nav_button_pairs()) disconnect(Label, SIGNAL(toggled(bool)), Glyph, SLOT(setChecked(bool)));
}

// Both columns lay their rows out under a brand block of the same height.
void MainWindow::match_nav_column_headers() {
  label->setMaximumSize(NAV_BRAND_LOGO_SIZE, NAV_BRAND_LOGO_SIZE);
  label_3->setMaximumSize(NAV_BRAND_LOGO_SIZE, NAV_BRAND_LOGO_SIZE);
  label_3->hide();
  label_2->setMinimumHeight(NAV_BRAND_LOGO_SIZE);
}

void MainWindow::compact_nav_columns() {
  horizontalLayout->setContentsMargins(NAV_DOCK_MARGIN, NAV_DOCK_MARGIN, NAV_DOCK_MARGIN, NAV_DOCK_MARGIN);
  horizontalLayout->setSpacing(NAV_DOCK_COLUMN_SPACING);
  verticalLayout_5->setContentsMargins(NAV_ICON_COLUMN_MARGIN, NAV_ICON_COLUMN_MARGIN, NAV_ICON_COLUMN_MARGIN, NAV_ICON_COLUMN_MARGIN);
  verticalLayout_15->setContentsMargins(NAV_TEXT_COLUMN_MARGIN, NAV_ICON_COLUMN_MARGIN, NAV_TEXT_COLUMN_MARGIN, NAV_ICON_COLUMN_MARGIN);
  verticalLayout_3->setSpacing(verticalLayout_14->spacing());
  verticalLayout_4->setSpacing(verticalLayout_7->spacing());
  horizontalLayout_3->setSpacing(0);
  widgetLeftSideIcons->setMaximumWidth(NAV_ICON_BUTTON_WIDTH + 2 * NAV_ICON_COLUMN_MARGIN);
  widgetLeftSideIconsText->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
}

// One light sidebar with a hairline right edge; the columns only go transparent, by id, so
// their sheets do not reach their children.
void MainWindow::style_nav_panel() {
  const ColorTable& Colors = theme::COLORS();
  dockWidgetContents->setAttribute(Qt::WA_StyledBackground, true);
  replace_stylesheet(dockWidgetContents, QStringLiteral("#dockWidgetContents{background-color:") + Colors.at(QStringLiteral("nav_rail")) +
                                             QStringLiteral("; border-right:1px solid ") + Colors.at(QStringLiteral("border")) +
                                             QStringLiteral(";}"));
  replace_stylesheet(widgetLeftSideIcons, QStringLiteral("#widgetLeftSideIcons{background-color:transparent;}"));
  replace_stylesheet(widgetLeftSideIconsText, QStringLiteral("#widgetLeftSideIconsText{background-color:transparent;}"));
  replace_stylesheet(label_2, QStringLiteral("color:") + Colors.at(QStringLiteral("text")) + QStringLiteral(";"));
}

void MainWindow::style_nav_row(QPushButton* TextButton, QToolButton* IconButton) {
  if (const auto Text = nav_ui_button_label(TextButton->objectName())) TextButton->setText(*Text);
  TextButton->setIcon(QIcon());
  TextButton->setCursor(Qt::PointingHandCursor);

  const QString Hue = nav_row_color_token(IconButton->objectName());
  const QString Fill = nav_row_fill_token(Hue);
  TextButton->setStyleSheet(nav_button_stylesheet(QFontMetrics(TextButton->font()).height(), Fill));
  TextButton->setFixedHeight(NAV_ROW_HEIGHT);
  // The pill shrinks to its text while the row keeps its pitch.
  TextButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  reserve_bold_text_width(TextButton);
  align_nav_label_left(TextButton);

  IconButton->setText(QString());
  IconButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  IconButton->setCursor(Qt::PointingHandCursor);
  IconButton->setStyleSheet(nav_icon_button_stylesheet(Fill));
  const QString GlyphName = IconButton->objectName();
  if (NavIconFactory::has_glyph(GlyphName)) {
    hover_icon::install_hover_icon(TextButton, IconButton, NavIconFactory::outline_icon(GlyphName, NAV_ICON_GLYPH_SIZE, Hue),
                       NavIconFactory::outline_icon(GlyphName, NAV_ICON_GLYPH_SIZE, Hue, true));
  }
  IconButton->setIconSize(QSize(NAV_ICON_GLYPH_SIZE, NAV_ICON_GLYPH_SIZE));
  IconButton->setFixedWidth(NAV_ICON_BUTTON_WIDTH);
  // A glyph without text has no name of its own.
  IconButton->setAccessibleName(TextButton->text());
  IconButton->setToolTip(TextButton->text());
}

// A label of Maximum width no longer fills its column; the form nests some rows in layouts of
// their own, so the layout that holds the label is searched for.
void MainWindow::align_nav_label_left(QPushButton* TextButton) {
  QWidget* Parent = TextButton->parentWidget();
  if (Parent == nullptr) return;
  if (QLayout* Holder = layout_holding(Parent->layout(), TextButton)) Holder->setAlignment(TextButton, Qt::AlignLeft);
}

void MainWindow::link_nav_row(QPushButton* TextButton, QToolButton* IconButton) {
  qz::connect(TextButton, &QPushButton::toggled, IconButton, [IconButton](bool IsChecked) { mirror_nav_check(IsChecked, IconButton); });
  qz::connect(IconButton, &QToolButton::toggled, TextButton, [TextButton](bool IsChecked) { mirror_nav_check(IsChecked, TextButton); });
}

// The application style draws checked and hovered buttons bold but measures them regular, so a
// label's least width keeps room for its bold text: the open row's label is never cut, and the
// dock's measured width covers it. Called again whenever the text changes.
void MainWindow::reserve_bold_text_width(QPushButton* TextButton) {
  QFont Regular = TextButton->font();
  Regular.setBold(false);
  const int Extra = interaction_polish::bold_width_delta(TextButton->text(), Regular);
  TextButton->setMinimumWidth(0);
  TextButton->setMinimumWidth(TextButton->sizeHint().width() + Extra);
}

// Only the checked edge is forwarded: each column is an exclusive group, which unchecks its
// previous member by itself and ignores setChecked(false) on its checked one.
void MainWindow::mirror_nav_check(bool IsChecked, QAbstractButton* Target) {
  if (IsChecked) Target->setChecked(true);
}

void MainWindow::sync_nav_columns_now() {
  for (const auto& [Label, Glyph] : nav_button_pairs()) {
    if (Label->isChecked()) Glyph->setChecked(true);
  }
}

}  // namespace qz
