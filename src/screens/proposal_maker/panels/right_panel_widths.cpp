// The right panel's tab labels and the widths that keep every tab name on screen.
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/panels/right_panel_widgets.h"
#include "utils/numbers.h"
#include "widgets/hover_bold_tab_widget.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

// The tab bar's own sheet while the panel is narrower than the four names need: the names in
// the small text size and closer together, so that they still read whole before any is elided.
QString compact_side_tab_bar_stylesheet() {
  return QStringLiteral("QTabBar{font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
         QStringLiteral("px;}QTabBar::tab{padding:8px 8px; margin-right:0px;}");
}

}  // namespace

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
