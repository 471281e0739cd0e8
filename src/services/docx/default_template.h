#pragma once

#include "services/docx/package.h"

namespace qz::docx {

// Fills an empty package with the program's own default template: the main document with one
// A4 section, the styles, the numbering of the two list styles, settings and document
// properties, with their content types and relationships.
void fill_default_template(Package& Target);

}  // namespace qz::docx
