#pragma once

#include <QString>

#include <utility>

class QVBoxLayout;
class QWidget;

// The small shared looks of the Settings cards. GUI thread only.
namespace qz::settings_screen {

// "color:<muted>; font-size:<small>px;": notes, hints and status lines.
QString muted_style();
// "color:<text>; font-size:<small>px;": name-and-value lines.
QString text_style();
// A new parentless card body with its column: margins 0, spacing 6 px.
std::pair<QWidget*, QVBoxLayout*> new_body();

}  // namespace qz::settings_screen
