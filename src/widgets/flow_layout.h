#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QWidget>

class QFrame;
class QRect;

// A wrapping layout for toolbars and rows of chips or inputs, and the toolbar groups it wraps
// between. A horizontal box layout's minimum width is the sum of its children, which on a wide
// toolbar forced the main window wider than the display; this layout's minimum is its widest
// single item, and a bar that runs out of width grows rows instead.
//
// The plain wrapping layout of chips and cards (widgets/plain_flow_layout) has the same class
// name and other rules: one spacing for rows and items, hidden items keep their gap, margins
// count only in its minimum size. The two share nothing, so this module's names live in
// qz::widgets.

namespace qz::widgets {

// Horizontal gap between neighbouring items of a row, px.
inline constexpr int DEFAULT_ITEM_SPACING = 4;
// Vertical gap between two rows, px.
inline constexpr int DEFAULT_ROW_SPACING = 4;
// Default contents margins of a bar.
inline constexpr QMargins DEFAULT_BAR_MARGINS{8, 4, 8, 4};

// Items run left to right at their size hints and wrap between items only; every item keeps
// exactly its size hint. Items of hidden widgets stay in the list but take no room. Toolbar
// groups are told whether they start a row, so their leading separator shows only between
// groups that share a row.
class FlowLayout : public QLayout {
  Q_OBJECT

 public:
  // A given Parent gets this layout installed as its layout.
  explicit FlowLayout(QWidget* Parent = nullptr, const QMargins& Margins = DEFAULT_BAR_MARGINS,
                      int ItemSpacing = DEFAULT_ITEM_SPACING, int RowSpacing = DEFAULT_ROW_SPACING,
                      bool IsLastItemRightAligned = false);
  ~FlowLayout() override;

  void addItem(QLayoutItem* Item) override;
  int count() const override;
  QLayoutItem* itemAt(int Index) const override;
  // Hands the item (and its deletion) back to the caller.
  QLayoutItem* takeAt(int Index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int Width) const override;
  void setGeometry(const QRect& Rect) override;
  // Everything side by side on one row.
  QSize sizeHint() const override;
  // The widest single item plus the margins, never the sum.
  QSize minimumSize() const override;
  // With the last item right-aligned: whether it keeps to the right edge on a row of its own
  // too (a status beside tags), not only beside other items (a toolbar's last group).
  void set_last_item_right_aligned_alone(bool IsAlone);

 private:
  // Places (or, with IsTestOnly, only measures) the visible items in Rect and returns the
  // height the layout needs.
  int lay_out(const QRect& Rect, bool IsTestOnly) const;

  QList<QLayoutItem*> items_;
  int item_spacing_;
  int row_spacing_;
  bool is_last_item_right_aligned_;
  bool is_last_item_right_aligned_alone_ = false;
};

// Preferred horizontally, Minimum vertically, height-for-width on: the widget that carries a
// wrapping bar needs it, or the box layout above keeps granting only the one-row height and the
// further rows are painted outside the widget.
void apply_flow_size_policy(QWidget* Widget);

}  // namespace qz::widgets

namespace qz {

struct ToolbarGroupOptions {
  // Spacing of the group's box layout: between the separator and the first widget and between
  // widgets.
  int Spacing = widgets::DEFAULT_ITEM_SPACING;
  bool HasSeparator = true;
};

// One cluster of toolbar controls that a flow layout never splits across rows, with an
// optional leading 1 px hairline that the layout hides while the group starts a row.
class ToolbarGroup : public QWidget {
  Q_OBJECT

 public:
  explicit ToolbarGroup(const QList<QWidget*>& Widgets = {}, const ToolbarGroupOptions& Options = {},
                        QWidget* Parent = nullptr);

  // Shows the separator unless the group starts a row; a group without one ignores this.
  void set_is_row_start(bool IsRowStart);

  // The size hint the group has once set_is_row_start(IsRowStart) is in effect, whatever the
  // separator shows now. The flow layout decides wrapping from this, so a group's place never
  // depends on where the previous pass left its separator.
  QSize size_hint_at(bool IsRowStart) const;

  // The leading hairline; null for a group built without one.
  QFrame* separator = nullptr;
};

namespace widgets {

// A new parentless group; adding it to a flow layout reparents it to the bar.
ToolbarGroup* build_toolbar_group(const QList<QWidget*>& Widgets = {}, const ToolbarGroupOptions& Options = {});

}  // namespace widgets

}  // namespace qz
