#include "widgets/stable_width.h"

#include "widgets/font_manager_widgets.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace qz::stable_width {

int reserve_width_for(QWidget* Widget, const QStringList& Samples) {
  const QVariant Current = Widget->property("text");
  int Widest = Widget->minimumWidth();
  for (const QString& Sample : Samples) {
    Widget->setProperty("text", Sample);
    Widget->adjustSize();
    Widest = std::max(Widest, Widget->sizeHint().width());
  }
  Widget->setProperty("text", Current);
  Widget->setMinimumWidth(Widest);
  return Widest;
}

namespace detail {

QWidget* make_stable_number_widget(QWidget* Widget, const QStringList& Samples) {
  font_manager::apply_tabular_figures(Widget);
  reserve_width_for(Widget, Samples);
  return Widget;
}

}  // namespace detail

}  // namespace qz::stable_width
