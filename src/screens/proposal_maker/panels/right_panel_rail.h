#pragma once

#include <QObject>
#include <QStringList>
#include <optional>

#include "widgets/hover_bold_tab_widget.h"

class QEvent;
class QProxyStyle;
class QSplitterHandle;

namespace qz::right_panel_rail {

// How far past the pinned handle's left edge the pointer must be dragged to collapse the panel.
inline constexpr int RAIL_SNAP_OVERSHOOT_PX = 80;
// A panel width for a caller that states the drag rule as a threshold width.
inline constexpr int RAIL_SNAP_THRESHOLD_PX = 200;
// Along the rail, each tab's label has this much room at each end when the rail is tall enough;
// the sheet keeps only RAIL_TAB_END_PADDING_PX of it fixed, the rest gives way first when the
// rail is shorter than its tabs, so that every name still reads whole.
inline constexpr int RAIL_TAB_END_ROOM_PX = 10;
inline constexpr int RAIL_TAB_END_PADDING_PX = 3;

}  // namespace qz::right_panel_rail

namespace qz {

// The collapsed right panel: a bar of east-pointing tabs packed at the top that mirrors the
// panel's tab labels verbatim (state suffixes included) and reports a click as a tab index.
// What a click means is the screen's business. On a rail shorter than its tabs, the room around
// the labels shrinks before any label is cut.
class RightPanelRail : public HoverBoldTabBar {
  Q_OBJECT
 public:
  explicit RightPanelRail(QWidget* Parent = nullptr);

  // The only way tabs are created, relabelled or removed: one label per tab in index order.
  // Existing tabs are relabelled in place, so the current tab survives.
  void set_labels(const QStringList& Labels);

 Q_SIGNALS:
  // The tab under the pointer at a click, or -1 over empty space. Keyboard moves report nothing.
  void TabActivated(int Index);

 protected:
  // With the room around the label, and without it: the bar shares out the room between the two.
  QSize tabSizeHint(int Index) const override;
  QSize minimumTabSizeHint(int Index) const override;

 private:
  void refresh_accessible_names();

  QProxyStyle* top_align_style_ = nullptr;
};

// Watches the splitter handle between editor and panel: a double-click is consumed and
// reported, and a drag whose pointer passes the pinned handle by the overshoot is reported once
// per press. The pointer is measured, not the panel, because the panel never shrinks below its
// floor and so its width never shows the gesture.
class SplitterHandleGestures : public QObject {
  Q_OBJECT
 public:
  // Without Parent the filter is a child of Handle and so never outlives it. A ThresholdWidth
  // with a non-zero MinimumPanelWidth sets the overshoot to how far the panel would have shrunk
  // from its floor to the threshold; otherwise OvershootPx is used. Never less than 1 px.
  explicit SplitterHandleGestures(QSplitterHandle* Handle, int MinimumPanelWidth = 0,
                                  std::optional<int> ThresholdWidth = std::nullopt, QObject* Parent = nullptr,
                                  int OvershootPx = right_panel_rail::RAIL_SNAP_OVERSHOOT_PX);

  int overshoot_px() const { return overshoot_px_; }

 Q_SIGNALS:
  void DoubleClicked();
  void DraggedPastThreshold();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QSplitterHandle* handle_;
  int overshoot_px_;
  std::optional<int> press_x_;
};

}  // namespace qz
