#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json_fwd.hpp>

// The heading matcher of an import: which standard section of the section source registry one
// imported heading stands for, and how sure that answer is. Rules in code decide, never the
// language model; a weak answer comes back as UNCLEAR so that the plan asks the user to confirm
// it. Pure functions; the alias pairs are built once, at the first call that needs them, safely
// against concurrent first calls.
namespace qz::import_matcher {

inline constexpr const char* MATCHED = "MATCHED";
inline constexpr const char* UNCLEAR = "UNCLEAR";
inline constexpr const char* UNMATCHED = "UNMATCHED";

inline constexpr double MATCH_THRESHOLD = 0.85;
inline constexpr double MATCH_MARGIN = 0.1;
inline constexpr double UNCLEAR_THRESHOLD = 0.6;
inline constexpr double KEYWORD_CONFIDENCE = 0.7;
// The section key the plan gives the item of a contents heading; no registry row has it.
inline constexpr const char* CONTENTS_KEY = "contents";

// How alike two headings are, from 0 to 1: both are split at white space and the stop words
// dropped (exact, case-sensitive: "a", "an", "and", ... "project", "proposed" ...); 0 when
// either side has no word left; otherwise the larger of the character matching ratio of the two
// word lists joined with single blanks (A the heading side) and the share of distinct words the
// two have in common. Case and punctuation are compared as given.
double similarity(const QString& A, const QString& B);

// The registry key whose keyword occurs earliest in a normalised heading (on a tie, the earlier
// rule); none when no keyword occurs.
std::optional<QString> match_keyword(const QString& Normalized);

}  // namespace qz::import_matcher

namespace qz {

// How one heading was matched.
struct Match {
  QString Status{};
  std::optional<QString> Key{};
  double Confidence = 0.0;
  QString Rule{};
  std::optional<QString> Suggestion{};

  // "status", "key", "confidence" (rounded half-even to three places), "rule", "suggestion".
  nlohmann::ordered_json to_json() const;
  bool operator==(const Match&) const = default;
};

namespace import_matcher {
// The match of a normalised heading: a contents heading, the exact key, an alias, a clear lead
// in similarity (MATCHED); a keyword or a weaker similarity (UNCLEAR); else UNMATCHED.
Match match_heading(const QString& Normalized);
}  // namespace import_matcher

// The matches of one import's headings, each normalised heading matched once: the plan and the
// completion of an outline each ask for every heading, and a document of thousands of headings
// would otherwise be matched over again on the interface thread. The import's worker matches its
// outline's headings here before handing it over; a heading asked for later is matched then.
class HeadingMatches {
 public:
  // The match of Normalized, matched at the first ask.
  Match of(const QString& Normalized);
  // How many distinct headings were matched so far.
  qsizetype matched_count() const { return matches_.size(); }

 private:
  QHash<QString, Match> matches_;
};

}  // namespace qz
