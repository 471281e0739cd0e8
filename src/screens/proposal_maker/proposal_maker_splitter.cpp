// The editor beside the right-hand panel of four tabs: building the splitter, the tabs' labels
// and the widths that keep every tab name on screen.

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "utils/numbers.h"
#include <QTimer>
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "widgets/accessibility.h"
#include "widgets/hairline_splitter.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/panel_toggle_icons.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz::proposal_maker_screen {

QString side_tabs_stylesheet() {
  const ColorTable& Colors = theme::COLORS();
  const QString Surface = Colors.at(QStringLiteral("surface"));
  const QString Border = Colors.at(QStringLiteral("border"));
  const QString Radius = QString::number(TOOL_RADIUS_PX);
  const QString Tab = QStringLiteral("QTabWidget#ProposalRightTabs QTabBar::tab");
  return Tab + QStringLiteral("{background:transparent; border:1px solid transparent; border-radius:") + Radius +
         QStringLiteral("px;}") + Tab + QStringLiteral(":hover{background:") + Surface +
         QStringLiteral("; border-color:") + Border + QStringLiteral(";}") + Tab +
         QStringLiteral(":selected{background:") + Surface + QStringLiteral("; border:1px solid ") + Border +
         QStringLiteral("; border-radius:") + Radius + QStringLiteral("px;}") + Tab +
         QStringLiteral(":disabled{color:") + Colors.at(QStringLiteral("text_disabled")) +
         QStringLiteral(";}QTabWidget#ProposalRightTabs::pane{background:") + Surface +
         QStringLiteral("; border:1px solid ") + Border + QStringLiteral("; border-radius:") +
         QString::number(CARD_RADIUS_PX) + QStringLiteral("px; top:4px;}");
}

// The tab bar's own sheet while the panel is narrower than the four names need: the names in
// the small text size and closer together, so that they still read whole before any is elided.
QString compact_side_tab_bar_stylesheet() {
  return QStringLiteral("QTabBar{font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
         QStringLiteral("px;}QTabBar::tab{padding:8px 8px; margin-right:0px;}");
}

}  // namespace qz::proposal_maker_screen

namespace qz {

using namespace proposal_maker_screen;

QSplitter* ZozozuviVazazScreen::build_editor_splitter(QWidget* Parent) {
  const ColorTable& Colors = theme::COLORS();
  QSplitter* Splitter = hairline_splitter::make_splitter(Qt::Horizontal, Parent);

  // A child made under the splitter joins it at once, in order; adding it again keeps its place.
  auto* EditorPane = new QWidget(Splitter);
  auto* PaneLayout = new QVBoxLayout(EditorPane);
  PaneLayout->setContentsMargins(0, 0, 0, 0);
  PaneLayout->setSpacing(0);
  auto* EditorRow = new QHBoxLayout();
  EditorRow->setContentsMargins(0, 0, 0, 0);
  EditorRow->setSpacing(0);
  editor = new ProposalEditor(EditorPane);
  editor->setObjectName(QStringLiteral("ProposalEditor"));
  editor->setAccessibleName(QStringLiteral("Proposal text"));
  // The whole width of the page stays in view beside the side panel: a narrow pane lowers the
  // zoom (the zoom control shows it) rather than cutting the sheet off at its right.
  editor->set_zoom_fits_pane(true);
  EditorRow->addWidget(editor, 1);
  PaneLayout->addLayout(EditorRow, 1);
  EditorPane->setMinimumWidth(EDITOR_PANE_MIN_WIDTH);
  Splitter->addWidget(EditorPane);

  right_panel_frame = new QFrame(Splitter);
  right_panel_frame->setObjectName(QStringLiteral("ProposalSidePanel"));
  right_panel_frame->setAttribute(Qt::WA_StyledBackground);
  right_panel_frame->setStyleSheet(QStringLiteral("QFrame#ProposalSidePanel{background:") +
                                   Colors.at(QStringLiteral("chrome")) +
                                   QStringLiteral("; border:none; border-radius:0px;}"));
  right_panel_frame->setMinimumWidth(RIGHT_PANEL_DRAG_MIN_WIDTH);
  auto* PanelLayout = new QVBoxLayout(right_panel_frame);
  PanelLayout->setContentsMargins(6, 6, 6, 6);

  collapse_panel_button = new QPushButton();
  collapse_panel_button->setIcon(PanelToggleIconFactory::state_icon(RIGHT_PANEL_TOGGLE_ICON_PX, false));
  collapse_panel_button->setIconSize(QSize(RIGHT_PANEL_TOGGLE_ICON_PX, RIGHT_PANEL_TOGGLE_ICON_PX));
  collapse_panel_button->setFixedSize(RIGHT_PANEL_TOGGLE_BUTTON_PX, RIGHT_PANEL_TOGGLE_BUTTON_PX);
  collapse_panel_button->setCursor(Qt::PointingHandCursor);
  collapse_panel_button->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid transparent; background:transparent; color:") +
      Colors.at(QStringLiteral("text_muted")) + QStringLiteral("; font-size:") +
      QString::number(font_manager::FONTS().at(QStringLiteral("medium"))) +
      QStringLiteral("px;}QPushButton:hover{background:") + Colors.at(QStringLiteral("surface_alt")) +
      QStringLiteral("; border-color:") + Colors.at(QStringLiteral("border")) + QStringLiteral("; border-radius:") +
      QString::number(TOOL_RADIUS_PX) + QStringLiteral("px;}"));
  accessibility::name_control(collapse_panel_button, QStringLiteral("Collapse panel"),
                              QStringLiteral("Collapses the panel to a rail that still shows every tab name"));
  collapse_panel_button->setToolTip(QStringLiteral("Collapse panel to the rail"));
  collapse_row = new QWidget();
  auto* CollapseLayout = new QHBoxLayout(collapse_row);
  CollapseLayout->setContentsMargins(0, 0, 0, 0);
  CollapseLayout->setSpacing(0);
  CollapseLayout->addStretch(1);
  CollapseLayout->addWidget(collapse_panel_button);
  PanelLayout->addWidget(collapse_row);

  right_tabs = new HoverBoldTabWidget(right_panel_frame);
  right_tabs->setObjectName(QStringLiteral("ProposalRightTabs"));
  right_tabs->setStyleSheet(side_tabs_stylesheet());
  sections_panel = new SectionsPanel();
  donor_reqs_panel = new DonorReqsPanel();
  budget_panel = new BudgetPanel();
  answer_panel = new AnswerPanel();
  right_tabs->addTab(sections_panel, QString::fromUtf8(SECTIONS_TAB_LABEL));
  right_tabs->addTab(donor_reqs_panel, QString::fromUtf8(DONOR_REQS_TAB_LABEL));
  right_tabs->addTab(budget_panel, QString::fromUtf8(TAB_LABEL_EMPTY));
  right_tabs->addTab(answer_panel, QString::fromUtf8(ANSWERS_TAB_LABEL));
  right_tabs->tabBar()->setUsesScrollButtons(false);
  right_tabs->tabBar()->setDrawBase(false);
  for (QWidget* Page : {static_cast<QWidget*>(sections_panel), static_cast<QWidget*>(donor_reqs_panel),
                        static_cast<QWidget*>(budget_panel), static_cast<QWidget*>(answer_panel)})
    Page->setContentsMargins(8, 8, 8, 8);
  right_tabs->tabBar()->setElideMode(Qt::ElideNone);
  donor_reqs_tab_index = right_tabs->indexOf(donor_reqs_panel);
  budget_tab_index = right_tabs->indexOf(budget_panel);
  answers_tab_index = right_tabs->indexOf(answer_panel);
  PanelLayout->addWidget(right_tabs, 1);
  Splitter->addWidget(right_panel_frame);

  Splitter->setStretchFactor(0, 70);
  Splitter->setStretchFactor(1, 30);
  Splitter->setCollapsible(1, false);
  Splitter->setCollapsible(0, false);

  splitter_gestures = new SplitterHandleGestures(Splitter->handle(1), 0, std::nullopt, this);
  RightPanelLayout* Layout = right_panel_.get();
  // The click's checked flag must not reach the collapse's "remembered" argument.
  qz::connect(collapse_panel_button, &QPushButton::clicked, Layout, [Layout] { Layout->collapse_right_panel(); });
  // Dragging the panel past its floor collapses it to the rail; a double-click toggles it.
  qz::connect(splitter_gestures, &SplitterHandleGestures::DraggedPastThreshold, Layout,
              [Layout] { Layout->collapse_right_panel(); });
  qz::connect(splitter_gestures, &SplitterHandleGestures::DoubleClicked, Layout,
              [Layout] { Layout->toggle_right_panel(); });
  qz::connect(Splitter, &QSplitter::splitterMoved, Layout, [Layout] { Layout->on_splitter_moved(); });
  qz::connect(right_tabs, &QTabWidget::currentChanged, Layout, &RightPanelLayout::on_right_tab_changed);
  Layout->apply_right_panel_floor();
  return Splitter;
}

void RightPanelLayout::set_tab_label(int Index, const QString& Label) {
  if (open_.is_ending() || widgets_.right_tabs == nullptr || Index < 0 || Index >= widgets_.right_tabs->count()) return;
  // Restated after every refresh: an unchanged label leaves the tabs and the panel's floor as they
  // are, so the strip is not measured again.
  if (tab_state_labels_.contains(Index) && tab_state_labels_.value(Index) == Label) return;
  tab_state_labels_[Index] = Label;
  const auto [Name, NeedsAttention, StateText] = split_tab_state_label(Label);
  widgets_.right_tabs->setTabText(
      Index, NeedsAttention ? Name + QStringLiteral(" ") + QString::fromUtf8(TAB_ATTENTION_DOT) : Name);
  widgets_.right_tabs->setTabToolTip(Index, StateText.isEmpty() ? Name : Name + QStringLiteral(" — ") + StateText);
  if (widgets_.right_panel_rail != nullptr) widgets_.right_panel_rail->set_labels(tab_labels());
  apply_right_panel_floor();
}

QStringList RightPanelLayout::tab_labels() const {
  QStringList Labels;
  if (widgets_.right_tabs == nullptr) return Labels;
  for (int I = 0; I < widgets_.right_tabs->count(); ++I) {
    const QString Stored = tab_state_labels_.value(I);
    Labels << (Stored.isEmpty() ? widgets_.right_tabs->tabText(I) : Stored);
  }
  return Labels;
}

namespace {

// Measures the tab bar in ElideMode and puts its own mode back afterwards, whatever happens.
int measure_strip(QTabBar* Bar, const QMargins& Margins, Qt::TextElideMode Mode, bool IsMinimumOnly) {
  const Qt::TextElideMode Previous = Bar->elideMode();
  int Needed = 0;
  Bar->setElideMode(Mode);
  guarded(QStringLiteral("right panel strip measure"), [&] {
    Needed = IsMinimumOnly ? Bar->minimumSizeHint().width()
                           : std::max(Bar->sizeHint().width(), Bar->minimumSizeHint().width());
  });
  Bar->setElideMode(Previous);
  return Needed + Margins.left() + Margins.right();
}

}  // namespace

int RightPanelLayout::measure_right_panel_strip() const {
  return measure_strip(widgets_.right_tabs->tabBar(), widgets_.right_panel_frame->layout()->contentsMargins(),
                       Qt::ElideNone, false);
}

int RightPanelLayout::measure_compressed_right_panel_strip() const {
  return measure_strip(widgets_.right_tabs->tabBar(), widgets_.right_panel_frame->layout()->contentsMargins(),
                       Qt::ElideRight, true);
}

void RightPanelLayout::set_side_tabs_compact(bool IsCompact) {
  if (widgets_.right_tabs == nullptr || are_side_tabs_compact_ == IsCompact) return;
  are_side_tabs_compact_ = IsCompact;
  widgets_.right_tabs->tabBar()->setStyleSheet(IsCompact ? compact_side_tab_bar_stylesheet() : QString());
}

void RightPanelLayout::apply_right_panel_floor() {
  if (widgets_.right_tabs == nullptr || widgets_.right_panel_frame == nullptr) return;
  // The strip and the floor are those of the tabs as designed; the compact strip is measured
  // with the compact sheet on.
  const bool WasCompact = are_side_tabs_compact_;
  set_side_tabs_compact(false);
  right_panel_strip_width_ = measure_right_panel_strip();
  right_panel_drag_floor_ = std::max(RIGHT_PANEL_DRAG_MIN_WIDTH, measure_compressed_right_panel_strip());
  set_side_tabs_compact(true);
  right_panel_compact_strip_width_ = measure_right_panel_strip();
  set_side_tabs_compact(WasCompact);
  // A look whose own tabs are already tighter gains nothing from the compact sheet.
  if (*right_panel_compact_strip_width_ >= *right_panel_strip_width_) right_panel_compact_strip_width_.reset();
  widgets_.right_panel_frame->setMinimumWidth(*right_panel_drag_floor_);
  apply_tab_elide();
}

int RightPanelLayout::right_panel_comfortable_width() const {
  return std::max(RIGHT_PANEL_MIN_WIDTH, right_panel_strip_width_.value_or(0));
}

int RightPanelLayout::panel_width() const {
  if (widgets_.editor_splitter == nullptr) return 0;
  const QList<int> Sizes = widgets_.editor_splitter->sizes();
  return Sizes.size() > 1 ? Sizes[1] : 0;
}

void RightPanelLayout::apply_tab_elide(std::optional<int> Width) {
  if (widgets_.right_tabs == nullptr) return;
  int Judged = Width.value_or(panel_width());
  if (!Width && Judged == 0) Judged = right_panel_comfortable_width();
  // Below the width the names need as designed, they first move closer together in the small
  // text size; only below the width they need then are they elided.
  const int Strip = right_panel_strip_width_.value_or(0);
  const bool IsCompact = Judged < Strip && right_panel_compact_strip_width_.has_value();
  set_side_tabs_compact(IsCompact);
  const int Needed = IsCompact ? right_panel_compact_strip_width_.value_or(Strip) : Strip;
  const Qt::TextElideMode Wanted = Judged >= Needed ? Qt::ElideNone : Qt::ElideRight;
  if (widgets_.right_tabs->tabBar()->elideMode() != Wanted) widgets_.right_tabs->tabBar()->setElideMode(Wanted);
}

// ---- Widths and the opening split ------------------------------------------------------

int RightPanelLayout::default_right_panel_width() const {
  return std::max(RIGHT_PANEL_DEFAULT_WIDTH, right_panel_comfortable_width());
}

int RightPanelLayout::right_panel_floor() const {
  return std::max(RIGHT_PANEL_DRAG_MIN_WIDTH, right_panel_drag_floor_.value_or(0));
}

int RightPanelLayout::clamped_panel_width(std::optional<int> Width) const {
  const int Floor = right_panel_floor();
  int Result = std::max(Floor, Width.value_or(0));
  if (widgets_.editor_splitter == nullptr) return Result;
  const int Available =
      widgets_.editor_splitter->width() - EDITOR_PANE_MIN_WIDTH - widgets_.editor_splitter->handleWidth();
  if (Available > 0) Result = std::min(Result, std::max(Available, Floor));
  return Result;
}

QList<int> RightPanelLayout::default_split_sizes(int Total) const {
  Total = std::max(0, Total);
  const int Share = static_cast<int>(numbers::round_to_int(Total * RIGHT_PANEL_SHARE_PERCENT / 100.0));
  const int Floor = right_panel_floor();
  int Panel = std::max({Share, right_panel_comfortable_width(), Floor});
  Panel = std::min(Panel, std::max(Floor, Total - EDITOR_PANE_MIN_WIDTH));
  return {std::max(Total - Panel, 0), Panel};
}

void RightPanelLayout::schedule_default_split() {
  is_default_split_pending_ = true;
  // At show time the splitter may not have its final width yet: the split is computed on a
  // later turn of the event loop.
  QTimer::singleShot(0, this, [this] { guarded(QStringLiteral("default split"), [this] { apply_default_split(); }); });
}

void RightPanelLayout::apply_default_split() {
  if (open_.is_ending()) return;
  if (widgets_.editor_splitter == nullptr || !widgets_.editor_splitter->isVisibleTo(window_)) return;
  if (is_right_panel_collapsed_) {
    is_default_split_pending_ = false;
    return;
  }
  const int Total = widgets_.editor_splitter->width() - widgets_.editor_splitter->handleWidth();
  if (Total <= 0) return;
  is_default_split_pending_ = false;
  const QList<int> Sizes = default_split_sizes(Total);
  widgets_.editor_splitter->setSizes(Sizes);
  apply_tab_elide(Sizes[1]);
}

}  // namespace qz
