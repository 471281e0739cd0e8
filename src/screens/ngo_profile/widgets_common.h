#pragma once

#include "core/theme.h"

#include <QString>

class QLabel;
class QPushButton;

// The small shared widget kit of the profile screen that other screens reuse: the short colour
// map, the push-button factory and the chip label. GUI thread only.
namespace qz::widgets_common {

// Padding of every kit button but the link kind, and the padding while it has keyboard focus:
// the focus ring is one pixel wider than the plain border, so the padding gives that pixel back
// and the label never moves.
inline constexpr char BUTTON_PADDING[] = "6px 14px";
inline constexpr char BUTTON_FOCUS_PADDING[] = "5px 13px";
inline constexpr int LINK_FOCUS_RADIUS_PX = 4;

// Short keys to theme colours, read once at first use: bg, panel, border, accent, accent_soft,
// text, muted, ok, warn, danger, chip. An unknown key throws like a colour token.
const ColorTable& PALETTE();

// A new parentless push button showing Text, with the pointing-hand cursor and the look of its
// kind: "primary" (default), "secondary", "ghost", "disabled", "danger" or "link", matched
// exactly. Any other kind keeps the application's look. The colours are taken when the button
// is made.
QPushButton* make_button(const QString& Text, const QString& Kind = QStringLiteral("primary"));

// A new parentless label showing Text as a small rounded, tinted chip. Kind "on", "sdg" or
// "danger" picks its colours; any other kind gets the "default" look.
QLabel* make_chip_label(const QString& Text, const QString& Kind = QStringLiteral("default"));

}  // namespace qz::widgets_common
