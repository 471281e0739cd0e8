#pragma once

#include <QString>

namespace qz::answer_snippet {

// The canonical section key of a section name: its heading key mapped through the section alias
// table ("Summary" and "Executive Summary" both give "executive summary"); a name the table does
// not hold keeps its own key; an empty name, or one that has no key, gives the any-section key "".
QString section_key_for(const QString& SectionName);

}  // namespace qz::answer_snippet
