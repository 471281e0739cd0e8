#pragma once

#include <QStringList>

class QWidget;

// Labels and buttons whose text changes on screen (a countdown, a word count, a zoom level)
// keep one width, so their neighbours do not shift as a number ticks: every digit gets the same
// advance, and the widget reserves room for the widest texts it will ever show.
namespace qz::stable_width {

// Widget is anything with a "text" property (a label, a button, a line edit). Measures Samples
// through the widget's own size hint, so padding, borders and icons count; puts the widget's own
// text back; raises (never lowers) its minimum width to fit the widest sample and returns it.
int reserve_width_for(QWidget* Widget, const QStringList& Samples);

namespace detail {
QWidget* make_stable_number_widget(QWidget* Widget, const QStringList& Samples);
}

// Tabular figures first, then the measure, so the samples are measured in the figures they will
// be drawn in. Returns Widget. Pass the widest texts, with 8 for every digit ("888%").
template <class W>
W* make_stable_number_widget(W* Widget, const QStringList& Samples) {
  detail::make_stable_number_widget(Widget, Samples);
  return Widget;
}

}  // namespace qz::stable_width
