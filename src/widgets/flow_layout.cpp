#include "widgets/flow_layout.h"
#include "core/guarded.h"

#include "core/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QRect>
#include <QSizePolicy>

#include <algorithm>

namespace qz::widgets {

namespace {

ToolbarGroup* group_of(const QLayoutItem* Item) { return qobject_cast<ToolbarGroup*>(Item->widget()); }

// Spacers and nested layouts always count; a widget only while it is not explicitly hidden.
bool takes_room(const QLayoutItem* Item) {
  const QWidget* Widget = Item->widget();
  return Widget == nullptr || !Widget->isHidden();
}

// The size an item takes at a place in a row. A group is measured with the separator state it
// will have there: deciding its wrap from the state the previous pass left behind made a bar
// flip between one and two rows forever at widths where only the separator made the difference.
QSize hint_at(const QLayoutItem* Item, bool IsRowStart) {
  if (const ToolbarGroup* Group = group_of(Item)) return Group->size_hint_at(IsRowStart);
  return Item->sizeHint();
}

}  // namespace

FlowLayout::FlowLayout(QWidget* Parent, const QMargins& Margins, int ItemSpacing, int RowSpacing,
                       bool IsLastItemRightAligned)
    : QLayout(Parent),
      item_spacing_(ItemSpacing),
      row_spacing_(RowSpacing),
      is_last_item_right_aligned_(IsLastItemRightAligned) {
  setContentsMargins(Margins);
}

void FlowLayout::set_last_item_right_aligned_alone(bool IsAlone) {
  is_last_item_right_aligned_alone_ = IsAlone;
  invalidate();
}

FlowLayout::~FlowLayout() {
  while (!items_.isEmpty()) delete items_.takeLast();
}

void FlowLayout::addItem(QLayoutItem* Item) { items_.append(Item); }

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int Index) const {
  return Index >= 0 && Index < items_.size() ? items_.at(Index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int Index) {
  return Index >= 0 && Index < items_.size() ? items_.takeAt(Index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int Width) const { return lay_out(QRect(0, 0, Width, 0), true); }

void FlowLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  lay_out(Rect, false);
}

QSize FlowLayout::sizeHint() const {
  return guarded(QStringLiteral("flow layout: size hint"), [&]() -> QSize {
    const QMargins Margins = contentsMargins();
    int Width = Margins.left() + Margins.right();
    int Height = 0;
    // Where the next visible item would stand on the one row, to tell a group whether it starts it.
    int RowX = 0;
    for (qsizetype Index = 0; Index < items_.size(); ++Index) {
      const QLayoutItem* Item = items_.at(Index);
      QSize Hint;
      if (takes_room(Item)) {
        Hint = hint_at(Item, RowX == 0);
        RowX += Hint.width() + item_spacing_;
      } else {
        Hint = Item->sizeHint();
      }
      Width += Hint.width() + (Index > 0 ? item_spacing_ : 0);
      Height = std::max(Height, Hint.height());
    }
    return {Width, Height + Margins.top() + Margins.bottom()};
  }).value_or(QSize());
}

QSize FlowLayout::minimumSize() const {
  int Widest = 0;
  int Tallest = 0;
  for (const QLayoutItem* Item : items_) {
    // A group alone on its row starts that row, so that is the narrowest it is ever placed.
    const ToolbarGroup* Group = group_of(Item);
    const QSize Size = Group != nullptr && !Group->isHidden() ? Group->size_hint_at(true) : Item->minimumSize();
    Widest = std::max(Widest, Size.width());
    Tallest = std::max(Tallest, Size.height());
  }
  const QMargins Margins = contentsMargins();
  return {Widest + Margins.left() + Margins.right(), Tallest + Margins.top() + Margins.bottom()};
}

int FlowLayout::lay_out(const QRect& Rect, bool IsTestOnly) const {
  const QMargins Margins = contentsMargins();
  const QRect Effective = Rect.marginsRemoved(Margins);
  const int Left = Effective.x();
  const int RightLimit = Effective.x() + Effective.width();
  int X = Left;
  int Y = Effective.y();
  int RowHeight = 0;

  const QLayoutItem* LastItem = nullptr;
  for (const QLayoutItem* Item : items_) {
    if (takes_room(Item)) LastItem = Item;
  }

  for (QLayoutItem* Item : items_) {
    if (!takes_room(Item)) continue;
    bool IsRowStart = X == Left;
    QSize Hint = hint_at(Item, IsRowStart);
    // The first item of a row never wraps, however wide; one that ends exactly at the edge stays.
    if (!IsRowStart && X + Hint.width() > RightLimit) {
      X = Left;
      Y += RowHeight + row_spacing_;
      RowHeight = 0;
      IsRowStart = true;
      Hint = hint_at(Item, true);
    }
    if (IsTestOnly) {
      X += Hint.width() + item_spacing_;
    } else {
      if (ToolbarGroup* Group = group_of(Item)) Group->set_is_row_start(IsRowStart);
      int PlacedX = X;
      if (is_last_item_right_aligned_ && Item == LastItem && (!IsRowStart || is_last_item_right_aligned_alone_)) {
        PlacedX = std::max(X, Effective.right() + 1 - Hint.width());
      }
      Item->setGeometry(QRect(QPoint(PlacedX, Y), Hint));
      X = PlacedX + Hint.width() + item_spacing_;
    }
    RowHeight = std::max(RowHeight, Hint.height());
  }
  return Y + RowHeight - Rect.y() + Margins.bottom();
}

void apply_flow_size_policy(QWidget* Widget) {
  QSizePolicy Policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  Policy.setHeightForWidth(true);
  Widget->setSizePolicy(Policy);
}

ToolbarGroup* build_toolbar_group(const QList<QWidget*>& Widgets, const ToolbarGroupOptions& Options) {
  return new ToolbarGroup(Widgets, Options);
}

}  // namespace qz::widgets

namespace qz {

ToolbarGroup::ToolbarGroup(const QList<QWidget*>& Widgets, const ToolbarGroupOptions& Options, QWidget* Parent)
    : QWidget(Parent) {
  auto* Box = new QHBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(Options.Spacing);
  if (Options.HasSeparator) {
    separator = new QFrame();
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("QFrame{background:") + theme::COLORS()[QStringLiteral("border")] +
                             QStringLiteral("; border:none;}"));
    separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Box->addWidget(separator);
  }
  for (QWidget* Widget : Widgets) Box->addWidget(Widget);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarGroup::set_is_row_start(bool IsRowStart) {
  if (separator == nullptr) return;
  separator->setVisible(!IsRowStart);
}

QSize ToolbarGroup::size_hint_at(bool IsRowStart) const {
  const QSize Current = sizeHint();
  if (separator == nullptr || separator->isHidden() == IsRowStart) return Current;
  // A hidden widget takes neither room nor spacing in a box layout; a shown separator takes its
  // width, plus one spacing when a visible widget follows it.
  const QLayout* Box = layout();
  bool HasVisibleWidget = false;
  for (int Index = 0; Index < Box->count(); ++Index) {
    const QLayoutItem* Item = Box->itemAt(Index);
    if (Item->widget() != separator && !Item->isEmpty()) {
      HasVisibleWidget = true;
      break;
    }
  }
  const int Share = separator->minimumWidth() + (HasVisibleWidget ? Box->spacing() : 0);
  return {Current.width() + (IsRowStart ? -Share : Share), Current.height()};
}

}  // namespace qz
