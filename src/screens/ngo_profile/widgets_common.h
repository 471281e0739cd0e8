#pragma once

#include "core/theme.h"

// The profile screen's widget kit, shared by many screens. So far only its colour map.
namespace qz::widgets_common {

// Short keys to "#rrggbb" colours, read once from the theme's tokens at first use: "bg", "panel",
// "border", "accent", "accent_soft", "text", "muted", "ok", "warn", "danger", "chip". A key the
// map lacks throws UnknownColourTokenError, as for the theme's own table.
const ColorTable& PALETTE();

}  // namespace qz::widgets_common
