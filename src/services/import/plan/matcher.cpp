/*
 * Finds the standard section an imported heading stands for, trying certain tests before fuzzy
 * ones. match_heading stops at the first step that answers: contents heading, registry key, alias,
 * a clear lead in similarity, keyword, and last a weaker similarity. The alias and rule tables are
 * function-local statics, filled at first use and only read afterwards; pairs() and pair_words()
 * share one index. HeadingMatches keeps the answers, so the comparison with all aliases runs once
 * per distinct heading.
 */
#include "services/import/plan/matcher.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "services/document/contents_page.h"
#include "services/import/plan/section_map.h"
#include "utils/json_text.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/sequence_match.h"
#include "utils/text.h"

namespace qz::import_matcher {
namespace {

// "project" and "proposed" stand among the small words so that "project budget" compares as
// "budget". A heading made only of these words has nothing left to compare and scores 0 against
// every alias.
const QSet<QString>& STOPWORDS() {
  static const QSet<QString> Words{
      QStringLiteral("a"),        QStringLiteral("an"),      QStringLiteral("and"),   QStringLiteral("are"),
      QStringLiteral("as"),       QStringLiteral("at"),      QStringLiteral("by"),    QStringLiteral("for"),
      QStringLiteral("in"),       QStringLiteral("is"),      QStringLiteral("its"),   QStringLiteral("of"),
      QStringLiteral("on"),       QStringLiteral("or"),      QStringLiteral("our"),   QStringLiteral("project"),
      QStringLiteral("proposed"), QStringLiteral("that"),    QStringLiteral("the"),   QStringLiteral("their"),
      QStringLiteral("this"),     QStringLiteral("to"),      QStringLiteral("with"),  QStringLiteral("your"),
  };
  return Words;
}

QStringList tokens(const QString& Text) {
  QStringList Kept;
  for (const QString& Word : text::split(Text))
    if (!STOPWORDS().contains(Word)) Kept << Word;
  return Kept;
}

}  // namespace

namespace {

// One side of a comparison, split once: its words without the stop words, joined with single
// blanks as code points, and as a set.
struct Words {
  bool IsEmpty = true;
  std::vector<char32_t> Joined;
  QSet<QString> Set;
};

// Joined keeps word order and repeats for the character comparison; Set drops both for the count
// of shared words.
Words words_of(const QString& Text) {
  const QStringList Kept = tokens(Text);
  return {Kept.isEmpty(), sequence_match::code_points(Kept.join(u' ')), QSet<QString>(Kept.begin(), Kept.end())};
}

double similarity(const Words& A, const Words& B) {
  if (A.IsEmpty || B.IsEmpty) return 0.0;
  const double Ratio = sequence_match::SequenceMatcher<char32_t>(A.Joined, B.Joined).ratio();
  qsizetype Shared = 0;
  const QSet<QString>& Smaller = A.Set.size() <= B.Set.size() ? A.Set : B.Set;
  const QSet<QString>& Larger = A.Set.size() <= B.Set.size() ? B.Set : A.Set;
  for (const QString& Word : Smaller) Shared += Larger.contains(Word) ? 1 : 0;
  // Shared words over all distinct words: "budget summary" against "budget" gives 1 / (2 + 1 - 1)
  // = 0.5. The divisor cannot be 0, since both sides hold a word.
  const double Jaccard = double(Shared) / double(A.Set.size() + B.Set.size() - Shared);
  // The two measures cover for each other: "plan work" and "work plan" reach 1 by their words
  // although the letters are out of order, while "objective" and "objectives" share no word and
  // count only by their letters.
  return std::max(Ratio, Jaccard);
}

}  // namespace

// Splits both texts at every call; match_heading uses the other overload so that the aliases are
// split only once.
double similarity(const QString& A, const QString& B) { return similarity(words_of(A), words_of(B)); }

namespace {

struct KeywordRule {
  QRegularExpression Pattern;
  QString Key;
};

// A pattern without a closing "\b" matches the beginning of a word, so "\bfinanc" finds both
// "finance" and "financial". The order of the rows decides when two rules match at the same
// position.
const std::vector<KeywordRule>& KEYWORD_RULES() {
  static const std::vector<KeywordRule> Rules = [] {
    const std::vector<std::pair<QString, QString>> Table{
        {"\\bbudget|\\bcosts?\\b|\\bcosting|\\bfinanc", "budget"},
        {"\\bmonitor|\\bevaluat|\\bindicator|\\bkpis?\\b|\\bm\\s*&\\s*e\\b|\\bmeasur", "m&e"},
        {"\\brisks?\\b|\\blimitation|\\bmitigat|\\bassumption", "risk analysis"},
        {"\\bsustainab|\\bexit strategy|\\bcontinuity", "sustainability"},
        {"\\btimeline|\\bwork\\s*plan|\\bschedule|\\bgantt|\\bphasing|\\bmilestone", "timeline"},
        {"\\bteam\\b|\\bstaff|\\brecruit|\\bhuman resource|\\broles?\\b|\\bpersonnel", "team"},
        {"\\bobjectives?\\b|\\bgoals?\\b|\\baims?\\b", "objectives"},
        {"\\bbeneficiar|\\btarget (?:group|population)|\\bparticipants\\b", "beneficiaries"},
        {"\\bdistricts?\\b|\\bgeograph|\\blocations?\\b|\\bcoverage\\b|\\bproject area", "geographic coverage"},
        {"\\bnocs?\\b|\\bapprovals?\\b|\\bpermissions?\\b|\\bregistration|\\blegal\\b|\\bcompliance", "legal status"},
        {"\\bprocess\\b|\\bmethodolog|\\bapproach|\\bactivit|\\bimplementation|\\bstrateg", "methodology"},
        {"\\bproblem|\\bneeds?\\b|\\bbackground|\\bcontext\\b|\\brationale|\\bchallenges?\\b", "problem statement"},
        {"\\bsummary|\\boverview|\\babstract|\\bintroduction", "executive summary"},
        {"\\babout us|\\bour organi[sz]ation|\\bwho we are|\\borgani[sz]ation profile", "about the organisation"},
        {"\\bannex|\\bappendi|\\battachments?\\b|\\bsupporting documents", "annexures"},
    };
    std::vector<KeywordRule> List;
    for (const auto& [Text, Key] : Table) {
      QString Pattern = Text;
      // The white-space class of the text layer in place of "\s" (a literal edit of the
      // pattern's own text).
      Pattern.replace(QStringLiteral("\\s"), regex::WS.toString());
      List.push_back({regex::make(Pattern), Key});
    }
    return List;
  }();
  return Rules;
}

// The alias pairs, built once at first use; the static's initialisation is safe against two
// first calls on different threads.
const std::vector<std::pair<QString, QString>>& pairs() {
  static const std::vector<std::pair<QString, QString>> Pairs = import_section_map::all_keys_and_aliases();
  return Pairs;
}

// The words of every alias, split once, in the order of pairs().
const std::vector<Words>& pair_words() {
  static const std::vector<Words> All = [] {
    std::vector<Words> Out;
    for (const auto& Pair : pairs()) Out.push_back(words_of(Pair.second));
    return Out;
  }();
  return All;
}

Match make(const char* Status, std::optional<QString> Key, double Confidence, const char* Rule,
           std::optional<QString> Suggestion = std::nullopt) {
  return Match{QString::fromLatin1(Status), std::move(Key), Confidence, QString::fromLatin1(Rule), std::move(Suggestion)};
}

}  // namespace

std::optional<QString> match_keyword(const QString& Normalized) {
  std::optional<QString> Best;
  qsizetype BestStart = -1;
  for (const KeywordRule& Rule : KEYWORD_RULES()) {
    const QRegularExpressionMatch M = Rule.Pattern.match(Normalized);
    // A rule whose key has no registry row is passed over, so a returned key always has one.
    if (!M.hasMatch() || !import_section_map::registry_row(Rule.Key)) continue;
    // Position beats rule order: in "risk and budget" the risk rule matches at 0 and the budget
    // rule at 9, so risk wins although budget is listed first. The strict "<" leaves a tie with
    // the earlier rule.
    if (!Best || M.capturedStart(0) < BestStart) {
      Best = Rule.Key;
      BestStart = M.capturedStart(0);
    }
  }
  return Best;
}

Match match_heading(const QString& Normalized) {
  if (Normalized.isEmpty()) return make(UNMATCHED, std::nullopt, 0.0, "");
  // The strip lets "contents:" count as a contents heading. The confidence is 1.0 although the
  // status is UNMATCHED, because the answer that this is no section is certain.
  if (contents_page::CONTENTS_HEADINGS().contains(text::strip(Normalized, QStringLiteral(" :.-"))))
    return make(UNMATCHED, std::nullopt, 1.0, "contents");
  // A heading that happens to spell the key for unmatched items must not be taken for a section.
  if (Normalized != QLatin1String(import_section_map::UNMATCHED_KEY) && import_section_map::registry_row(Normalized))
    return make(MATCHED, Normalized, 1.0, "exact");
  for (const auto& [Key, Name] : pairs())
    if (Name == Normalized) return make(MATCHED, Key, 1.0, "alias");
  // Holds the best score per key, not per alias. Otherwise two close aliases of the same section
  // would compete and spoil its lead over the runner-up.
  std::vector<std::pair<QString, double>> Scores;
  const Words Heading = words_of(Normalized);
  for (std::size_t I = 0; I < pairs().size(); ++I) {
    const QString& Key = pairs()[I].first;
    const double Score = similarity(Heading, pair_words()[I]);
    auto Found = std::find_if(Scores.begin(), Scores.end(), [&Wanted = Key](const auto& P) { return P.first == Wanted; });
    const double Current = Found == Scores.end() ? 0.0 : Found->second;
    // A score of 0 adds no entry, so Scores can stay empty.
    if (Score > Current) {
      if (Found == Scores.end())
        Scores.emplace_back(Key, Score);
      else
        Found->second = Score;
    }
  }
  // Stability keeps equal scores in the order in which their keys entered the list, so the result
  // does not vary between runs.
  std::stable_sort(Scores.begin(), Scores.end(), [](const auto& L, const auto& R) { return L.second > R.second; });
  // Happens for a heading of stop words alone, for instance. The keyword rules are not tried then,
  // and Scores[0] below relies on this return.
  if (Scores.empty()) return make(UNMATCHED, std::nullopt, 0.0, "");
  const QString TopKey = Scores[0].first;
  const double TopScore = Scores[0].second;
  const double SecondScore = Scores.size() > 1 ? Scores[1].second : 0.0;
  // Both conditions must hold: 0.95 against 0.80 is a match, but 0.90 against 0.85 leads by only
  // 0.05 and goes on to the weaker steps.
  if (TopScore >= MATCH_THRESHOLD && TopScore - SecondScore >= MATCH_MARGIN)
    return make(MATCHED, TopKey, TopScore, "similar");
  // When the keyword and the similarity name the same key, the higher figure counts: a top score
  // of 0.9 gives 0.9. If they disagree, the keyword wins with its fixed 0.7.
  if (const std::optional<QString> Keyword = match_keyword(Normalized))
    return make(UNCLEAR, *Keyword, std::max(KEYWORD_CONFIDENCE, TopKey == *Keyword ? TopScore : 0.0), "keyword", *Keyword);
  if (TopScore >= UNCLEAR_THRESHOLD) return make(UNCLEAR, TopKey, TopScore, "similar", TopKey);
  return make(UNMATCHED, std::nullopt, TopScore, "");
}

}  // namespace qz::import_matcher

namespace qz {

// The result is returned by value, so a later insert that rehashes the table cannot invalidate it.
// The call may change matches_ without a lock, so one object must not be asked from two threads at
// once.
Match HeadingMatches::of(const QString& Normalized) {
  const auto Found = matches_.constFind(Normalized);
  if (Found != matches_.constEnd()) return *Found;
  Match Matched = import_matcher::match_heading(Normalized);
  matches_.insert(Normalized, Matched);
  return Matched;
}

json_text::Json Match::to_json() const {
  // A missing key or suggestion is written as null and not left out, so the object has the same
  // members whatever rule matched.
  json_text::Json Data = json_text::Json::object();
  Data["status"] = Status.toStdString();
  Data["key"] = Key ? json_text::Json(Key->toStdString()) : json_text::Json(nullptr);
  Data["confidence"] = numbers::round_half_even(Confidence, 3);
  Data["rule"] = Rule.toStdString();
  Data["suggestion"] = Suggestion ? json_text::Json(Suggestion->toStdString()) : json_text::Json(nullptr);
  return Data;
}

}  // namespace qz
