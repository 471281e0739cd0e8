#include "widgets/wheel_focus.h"

#include "core/guarded.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

namespace qz {

namespace {

QPointer<WheelFocusFilter>& installed_filter() {
  static QPointer<WheelFocusFilter> Filter;
  return Filter;
}

// The nearest scrolling page around Widget, or none.
QAbstractScrollArea* scrolling_page_of(QWidget* Widget) {
  for (QWidget* Up = Widget->parentWidget(); Up != nullptr; Up = Up->parentWidget()) {
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(Up)) return Area;
    if (Up->isWindow()) break;
  }
  return nullptr;
}

// Hands the wheel to the page's viewport, as if the box were not there; true when a page took it.
bool scroll_page_instead(QWidget* Box, const QWheelEvent& Wheel) {
  QAbstractScrollArea* Page = scrolling_page_of(Box);
  if (Page == nullptr) return false;
  QWidget* Viewport = Page->viewport();
  const QPointF At = Viewport->mapFromGlobal(Wheel.globalPosition());
  QWheelEvent Forwarded(At, Wheel.globalPosition(), Wheel.pixelDelta(), Wheel.angleDelta(), Wheel.buttons(),
                        Wheel.modifiers(), Wheel.phase(), Wheel.inverted());
  QCoreApplication::sendEvent(Viewport, &Forwarded);
  return true;
}

}  // namespace

WheelFocusFilter::WheelFocusFilter(QObject* Parent) : QObject(Parent) {}

bool WheelFocusFilter::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  if (Type != QEvent::Polish && Type != QEvent::Wheel) return false;
  if (!wheel_focus::is_wheel_sensitive(Watched)) return false;
  auto* Box = static_cast<QWidget*>(Watched);
  return guarded(QStringLiteral("wheel over a box"), [&] {
           if (Type == QEvent::Polish) {
             // The wheel must not hand the focus over either, or the first notch would count.
             if (Box->focusPolicy() == Qt::WheelFocus) Box->setFocusPolicy(Qt::StrongFocus);
             return false;
           }
           if (Box->hasFocus()) return false;
           return scroll_page_instead(Box, *static_cast<QWheelEvent*>(Event));
         })
      .value_or(false);
}

namespace wheel_focus {

bool is_wheel_sensitive(const QObject* Widget) {
  return qobject_cast<const QAbstractSpinBox*>(Widget) != nullptr || qobject_cast<const QComboBox*>(Widget) != nullptr;
}

WheelFocusFilter* install_wheel_focus(QApplication& Application) {
  QPointer<WheelFocusFilter>& Filter = installed_filter();
  if (Filter.isNull()) {
    Filter = new WheelFocusFilter(&Application);
    Application.installEventFilter(Filter);
  }
  return Filter;
}

}  // namespace wheel_focus

}  // namespace qz
