#pragma once

#include <QString>
#include <QStringList>

// The heading matcher of an import. So far the set of Contents headings, which the page layout
// reads to recognise a Contents page, and the similarity of two headings, which the donor form
// fill uses to find the question a form field asks.
namespace qz::import_matcher {

// The headings that name a table of contents, in their normalised form (lower case, no
// surrounding spaces, colons, full stops or hyphens): "contents", "toc", "list of contents",
// "table of contents", "index", "content".
const QStringList& CONTENTS_HEADINGS();

// How alike two headings are, from 0 to 1: both are split at white space and the stop words
// dropped (exact, case-sensitive: "a", "an", "and", ... "project", "proposed" ...); 0 when
// either side has no word left; otherwise the larger of the character matching ratio of the two
// word lists joined with single blanks (A the heading side) and the share of distinct words the
// two have in common. Case and punctuation are compared as given.
double similarity(const QString& A, const QString& B);

}  // namespace qz::import_matcher
