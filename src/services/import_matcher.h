#pragma once

#include <QStringList>

// The heading matcher of an import. Only the set of Contents headings is here so far; the page
// layout reads it to recognise a Contents page.
namespace qz::import_matcher {

// The headings that name a table of contents, in their normalised form (lower case, no
// surrounding spaces, colons, full stops or hyphens): "contents", "toc", "list of contents",
// "table of contents", "index", "content".
const QStringList& CONTENTS_HEADINGS();

}  // namespace qz::import_matcher
