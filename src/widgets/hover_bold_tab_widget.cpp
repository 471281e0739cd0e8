#include "widgets/hover_bold_tab_widget.h"

#include <QFontMetrics>

#include <algorithm>

namespace qz {

namespace {

bool is_vertical(QTabBar::Shape Shape) {
  switch (Shape) {
    case QTabBar::RoundedWest:
    case QTabBar::RoundedEast:
    case QTabBar::TriangularWest:
    case QTabBar::TriangularEast:
      return true;
    default:
      return false;
  }
}

}  // namespace

HoverBoldTabBar::HoverBoldTabBar(QWidget* Parent) : QTabBar(Parent) {}

int HoverBoldTabBar::bold_reserve(int Index) const {
  const QString Text = tabText(Index);
  if (Text.isEmpty()) return 0;
  QFont Bold = font();
  Bold.setBold(true);
  const int Extra = QFontMetrics(Bold).horizontalAdvance(Text) - fontMetrics().horizontalAdvance(Text);
  return std::max(Extra, 0);
}

QSize HoverBoldTabBar::with_reserve(QSize Size, int Index) const {
  const int Extra = bold_reserve(Index);
  if (is_vertical(shape()))
    Size.rheight() += Extra;
  else
    Size.rwidth() += Extra;
  return Size;
}

QSize HoverBoldTabBar::tabSizeHint(int Index) const { return with_reserve(QTabBar::tabSizeHint(Index), Index); }

HoverBoldTabWidget::HoverBoldTabWidget(QWidget* Parent) : QTabWidget(Parent) { setTabBar(new HoverBoldTabBar(this)); }

}  // namespace qz
