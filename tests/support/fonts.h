#pragma once

#include <QString>

namespace qz::test {

// Registers the bundled DejaVu fonts (Debian's fonts-dejavu-core) with the application so that
// layout measurements do not depend on which fonts the machine has. Returns the family name
// ("DejaVu Sans"), or an empty text when the font files are missing.
QString register_dejavu_fonts();

// Registers DejaVu Sans with a line gap below nothing under a family of its own, "Close Lines": a
// face whose leading is below nothing, as several common office faces have, on any machine.
// Returns the family name, or an empty text when the font file is missing.
QString register_close_lines_font();

}  // namespace qz::test
