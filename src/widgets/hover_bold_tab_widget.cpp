#include "widgets/hover_bold_tab_widget.h"

#include "widgets/interaction_polish.h"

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

// The text exactly as stored: a mnemonic "&" is measured with the rest.
int HoverBoldTabBar::bold_reserve(int Index) const { return interaction_polish::bold_width_delta(tabText(Index), font()); }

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
