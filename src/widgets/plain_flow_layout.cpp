#include "widgets/plain_flow_layout.h"
#include "core/guarded.h"

#include <QWidget>

#include <algorithm>

namespace qz::plain_flow {

FlowLayout::FlowLayout(QWidget* parent, int margin, int spacing) : QLayout(parent) {
  if (parent != nullptr) setContentsMargins(margin, margin, margin, margin);
  setSpacing(spacing);
}

// The items are ours; the widgets they stand for belong to their parent widget.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* Item = takeAt(0)) delete Item;
}

void FlowLayout::addItem(QLayoutItem* item) { item_list_.append(item); }

int FlowLayout::count() const { return int(item_list_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < item_list_.size() ? item_list_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < item_list_.size() ? item_list_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return do_layout(QRect(0, 0, width, 0), true); }

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  do_layout(rect, false);
}

QSize FlowLayout::sizeHint() const {
  return guarded(QStringLiteral("flow layout: size hint"), [&]() -> QSize {
    return minimumSize();
  }).value_or(QSize());
}

// The minimum is that of the largest single item (widest and tallest taken separately), never a
// sum: the height the rows really need comes from heightForWidth.
QSize FlowLayout::minimumSize() const {
  QSize Size;
  for (const QLayoutItem* Item : item_list_) Size = Size.expandedTo(Item->minimumSize());
  const QMargins Margins = contentsMargins();
  return Size + QSize(Margins.left() + Margins.right(), Margins.top() + Margins.bottom());
}

int FlowLayout::do_layout(const QRect& rect, bool TestOnly) const {
  int X = rect.x();
  int Y = rect.y();
  int LineHeight = 0;
  const int Spacing = spacing();
  for (QLayoutItem* Item : item_list_) {
    const QSize Hint = Item->sizeHint();
    int NextX = X + Hint.width() + Spacing;
    // right() is the last pixel column inside the rectangle, and an item ending on it wraps.
    // The first item of a row stays on it however wide it is.
    if (NextX - Spacing > rect.right() && LineHeight > 0) {
      X = rect.x();
      Y = Y + LineHeight + Spacing;
      NextX = X + Hint.width() + Spacing;
      LineHeight = 0;
    }
    if (!TestOnly) Item->setGeometry(QRect(QPoint(X, Y), Hint));
    X = NextX;
    LineHeight = std::max(LineHeight, Hint.height());
  }
  return Y + LineHeight - rect.y();
}

}  // namespace qz::plain_flow
