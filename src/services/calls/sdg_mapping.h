#pragma once

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

// Words about the UN Sustainable Development Goals: which goals a text falls under by fixed
// offline keyword rules, their UN order, their five groups and the sentence that says why a
// goal stands on a profile. Pure functions of their arguments and fixed tables.

namespace qz {

// Why one goal was suggested: the focus areas that point to it and the words in each that did.
struct SdgReason {
  QString Label;  // the goal label, as in ALL_SDGS
  QList<std::pair<QString, QStringList>> Evidence{};

  // The goal number of Label, 0 when it has none.
  int number() const;
  // "Suggested because your focus areas mention “A” (a) and “B” (b), which the UN lists under
  // SDG 4: Quality Education."
  QString explanation() const;

  bool operator==(const SdgReason&) const = default;
};

}  // namespace qz

namespace qz::sdg_mapping {

// A keyword of at most this many characters matches only where a word ends, after an optional
// plural "s"; a longer one matches the start of any word ("educat" in "education").
inline constexpr int SHORT_KEYWORD_MAX_CHARS = 4;
inline constexpr int MIN_CALL_SCORE = 1;
inline constexpr int MAX_CALL_SDGS = 5;
inline constexpr int MAX_POINT_SDGS = 2;

// Goal number to its keywords, lower case, in the order they are tried.
const QMap<int, QStringList>& SDG_KEYWORDS();

// One goal's keyword rule: a case-insensitive expression over the goal's keywords.
struct SdgRule {
  QString Label;
  QRegularExpression Pattern;

  // Non-overlapping matches, left to right, the first alternative in keyword order taken.
  int score(const QString& LowerText) const;
};

struct SdgRuleFactory {
  // The rule of goal Number (1 to the number of ALL_SDGS labels).
  static SdgRule create(int Number);
  static QList<SdgRule> create_all();
};

// The labels of at most Limit goals scoring at least MinScore, the strongest kept, in goal order.
QStringList suggest_sdgs(const QString& Text, int Limit = MAX_CALL_SDGS, int MinScore = MIN_CALL_SCORE);
// The labels of the two strongest goals of one requirement point, strongest first.
QStringList sdgs_for_requirement(const QString& Text);

// The goals the focus areas point to, in goal order, with the matching words of each area.
QList<SdgReason> explain_sdgs(const QStringList& FocusAreas);

// The explanation of the first reason carrying Label, else the "You picked ..." sentence.
QString sdg_reason_text(const QString& Label, const QList<SdgReason>& Reasons);

// The goal number the label begins with, or 18 for a label without one: sorting by it gives
// UN order with unnumbered labels last.
int sdg_sort_key(const QString& Label);

// "People", "Planet", "Prosperity", "Peace" or "Partnership" by the label's goal number; empty
// for a label without a number or a number outside 1 to 17.
QString sdg_group_for(const QString& Label);

// "People", "Planet", "Prosperity", "Peace", "Partnership".
const QStringList& SDG_GROUP_ORDER();
const QMap<int, QString>& SDG_GROUP_BY_GOAL();
// "SDG 7: Prosperity"; "SDG 18" for a number without a group; empty without a number.
QString short_sdg_label(const QString& Label);
// The distinct labels by group, groups in SDG_GROUP_ORDER, labels in goal order; labels without
// a group and empty groups left out.
QList<std::pair<QString, QStringList>> group_sdgs(const QStringList& Labels);

namespace detail {
int goal_number(const QString& Label);
QString goal_title(const QString& Label);
QString join_and(const QStringList& Items);
// The whole words (a stem completed by the word characters and hyphens after it) the rule
// matched, lower case, each once, in order of first occurrence.
QStringList matched_words(const SdgRule& Rule, const QString& Text);
const QList<SdgRule>& RULES();
// Score entries (-score, goal index, label) of every matching goal, strongest first.
struct ScoreEntry {
  int NegatedScore;
  int Index;
  QString Label;
};
QList<ScoreEntry> scored(const QString& Text);
}  // namespace detail

}  // namespace qz::sdg_mapping
