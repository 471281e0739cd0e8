#pragma once

#include <QString>

namespace qz::test {

// Registers the bundled DejaVu fonts (Debian's fonts-dejavu-core) with the application so that
// layout measurements do not depend on which fonts the machine has. Returns the family name
// ("DejaVu Sans"), or an empty text when the font files are missing.
QString register_dejavu_fonts();

}  // namespace qz::test
