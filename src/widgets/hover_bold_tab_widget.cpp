/*
 * Widens each tab's size hint by its bold reserve, and spares a tab widget the layout requests
 * that would move nothing. The widget keeps a snapshot of what its last requested placement was
 * based on; a request that finds the same values bypasses QTabWidget's handling, and one that
 * finds others takes the full route. Events and tab changes that make the snapshot unreliable
 * clear it, so the next request is placed in full.
 */
#include "widgets/hover_bold_tab_widget.h"

#include "core/guarded.h"
#include "widgets/interaction_polish.h"

#include <QEvent>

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

// With a reserve of 6, an 80 x 24 tab becomes 86 x 24 on a horizontal bar, and a 24 x 80 tab
// becomes 24 x 86 on a vertical one.
QSize HoverBoldTabBar::with_reserve(QSize Size, int Index) const {
  const int Extra = bold_reserve(Index);
  if (is_vertical(shape()))
    Size.rheight() += Extra;
  else
    Size.rwidth() += Extra;
  return Size;
}

QSize HoverBoldTabBar::tabSizeHint(int Index) const { return with_reserve(QTabBar::tabSizeHint(Index), Index); }

// Qt requires the bar to be replaced before any tab is added, so this belongs in the constructor.
HoverBoldTabWidget::HoverBoldTabWidget(QWidget* Parent) : QTabWidget(Parent) { setTabBar(new HoverBoldTabBar(this)); }

HoverBoldTabWidget::Placement HoverBoldTabWidget::placement() const {
  Placement Now{size(), tabBar()->sizeHint(), tabBar()->isVisibleTo(this), tabPosition(), documentMode(), {}};
  for (const Qt::Corner Corner : {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner}) {
    const QWidget* Widget = cornerWidget(Corner);
    // The pointer is recorded beside the hint, so exchanging one corner widget for another of
    // equal size still counts as a change. A missing or hidden widget gives an invalid size.
    Now.Corners.append({Widget, Widget != nullptr && Widget->isVisibleTo(this) ? Widget->sizeHint() : QSize()});
  }
  return Now;
}

void HoverBoldTabWidget::tabInserted(int Index) {
  // A new tab can leave all compared values as they were, so the snapshot is dropped rather than
  // trusted to differ.
  placed_.reset();
  QTabWidget::tabInserted(Index);
}

void HoverBoldTabWidget::tabRemoved(int Index) {
  placed_.reset();
  QTabWidget::tabRemoved(Index);
}

bool HoverBoldTabWidget::event(QEvent* Event) {
  switch (Event->type()) {
    // The toolkit places everything again itself on these, from what holds then.
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      placed_.reset();
      break;
    default:
      break;
  }
  if (Event->type() == QEvent::LayoutRequest) {
    const bool IsKept = guarded(QStringLiteral("tab widget layout request"), [this] {
                          // Hidden, the toolkit only notes that a placement is owed; it is made
                          // when the widget is shown.
                          if (!isVisible()) {
                            placed_.reset();
                            return false;
                          }
                          const Placement Now = placement();
                          // After a reset the snapshot is empty and equals no placement, so the
                          // first request always goes through.
                          if (placed_ == Now) return true;
                          placed_ = Now;
                          return false;
                        }).value_or(false);
    // A guarded block that yields no value counts as "not kept", which falls back to the full
    // placement.
    if (IsKept) {
      updateGeometry();
      // Calling QWidget's handler directly is what skips the placement QTabWidget would do.
      return QWidget::event(Event);
    }
  }
  return QTabWidget::event(Event);
}

}  // namespace qz
