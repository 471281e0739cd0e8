#pragma once

#include <QString>

#include <utility>

// The imported section writer. So far its limit trimming, which every text written for a donor's
// question goes through. Pure; any thread.
namespace qz::import_generation {

// Brings Text within a donor's limit of Maximum Unit ("words", "characters" counted as code
// points, "sentences"; any other non-empty unit counts words). Text comes back unchanged with
// false when there is no limit (Maximum 0 or Unit empty), when it already fits, or when Unit is
// "pages" or "lines". Otherwise the leading sentences of each paragraph (paragraphs split at blank
// lines) are kept for as long as the whole kept text fits, stopping at the first sentence that
// does not; when not even the first fits, the text's start is cut at a word boundary and closed
// with ".". The result never measures more than Maximum.
std::pair<QString, bool> trim_to_limit(const QString& Text, const QString& Unit, int Maximum);

}  // namespace qz::import_generation
