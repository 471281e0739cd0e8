/*
 * Matches text against word patterns, one per Sustainable Development Goal, to suggest goals,
 * explain a suggestion in words and sort goal labels into five groups. The keyword table is
 * compiled into a shared rule list on first use, and rules keep the order of the goals, so a
 * rule's index plus one is its goal number. Scoring counts pattern hits and ranks the goals; the
 * explanation path runs the same patterns but collects the words found. Labels travel as plain
 * strings such as "4. Quality Education", and sorting, grouping and wording read the number back
 * out of that text, with 0 standing for a label that has none.
 */
#include "services/calls/sdg_mapping.h"

#include "models/ngo_profile.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <algorithm>
#include <set>

namespace qz::sdg_mapping {
namespace detail {

namespace {
// Accepts ASCII digits only and refuses an empty text, so a head made of nothing but full stops is
// no number. A sign is refused here as well, which toInt on its own would accept.
bool is_decimal_digits(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (const QChar C : Text) {
    if (C < u'0' || C > u'9') return false;
  }
  return true;
}

// The label cut before its first space, every full stop at its end removed.
QString head_of(const QString& Label) {
  const QString Trimmed = text::strip(Label);
  const qsizetype Space = Trimmed.indexOf(u' ');
  QString Head = Space < 0 ? Trimmed : Trimmed.left(Space);
  while (Head.endsWith(u'.')) Head.chop(1);
  return Head;
}
}  // namespace

// "4. Quality Education" has the head "4." and gives 4. "4.Quality" has no space after the stop,
// so its head is not all digits and the result is 0. A run of digits too long for an int also
// gives 0.
int goal_number(const QString& Label) {
  const QString Head = head_of(Label);
  if (!is_decimal_digits(Head)) return 0;
  bool IsNumber = false;
  const int Number = Head.toInt(&IsNumber);
  return IsNumber ? Number : 0;
}

// The title is what follows the first space, and only when the head is a number: "4. Quality
// Education" gives "Quality Education" and a bare "4" gives an empty title. An unnumbered label
// comes back exactly as passed, outer spaces included.
QString goal_title(const QString& Label) {
  const QString Trimmed = text::strip(Label);
  const qsizetype Space = Trimmed.indexOf(u' ');
  QString Head = Space < 0 ? Trimmed : Trimmed.left(Space);
  while (Head.endsWith(u'.')) Head.chop(1);
  if (is_decimal_digits(Head)) return Space < 0 ? QString() : Trimmed.mid(Space + 1);
  return Label;
}

// Three items read "A, B and C", two read "A and B"; one item stands alone and an empty list gives
// an empty text.
QString join_and(const QStringList& Items) {
  if (Items.isEmpty()) return {};
  if (Items.size() == 1) return Items.front();
  return Items.mid(0, Items.size() - 1).join(u", ") + QStringLiteral(" and ") + Items.back();
}

// Returns the whole words behind the hits, lower-cased, each once and in order of first
// appearance. For goal 4, "Educational schools" gives "educational" and "schools", although the
// keywords are "educat" and "school".
QStringList matched_words(const SdgRule& Rule, const QString& Text) {
  // The rest of the word a stem began: word characters of any script and hyphens.
  static const QRegularExpression WordTail = regex::make(QStringLiteral("[\\w-]*"));
  QStringList Words;
  auto Matches = Rule.Pattern.globalMatch(Text);
  while (Matches.hasNext()) {
    const QRegularExpressionMatch Found = Matches.next();
    const qsizetype End = Found.capturedEnd();
    // The tail pattern can match nothing, so it always succeeds right at End and never skips ahead
    // to a later word. The outer search still resumes at End, so a second keyword inside a
    // hyphenated word is reported on its own too.
    const QRegularExpressionMatch Tail = regex::match(WordTail, Text, End);
    const QString Word = (Found.captured() + (Tail.hasMatch() ? Tail.captured() : QString())).toLower();
    if (!Words.contains(Word)) Words << Word;
  }
  return Words;
}

const QList<SdgRule>& RULES() {
  static const QList<SdgRule> Rules = SdgRuleFactory::create_all();
  return Rules;
}

// Goals without a hit are left out; the others come strongest first.
QList<ScoreEntry> scored(const QString& Text) {
  const QString LowerText = Text.toLower();
  QList<ScoreEntry> Entries;
  const QList<SdgRule>& Rules = RULES();
  for (int Index = 0; Index < Rules.size(); ++Index) {
    const int Score = Rules[Index].score(LowerText);
    if (Score > 0) Entries.push_back({-Score, Index, Rules[Index].Label});
  }
  // The score is stored negated so that one ascending comparison puts high scores first and breaks
  // ties by the lower goal. Scores of 2, 5 and 5 for goals 1, 2 and 3 give the order 2, 3, 1.
  std::stable_sort(Entries.begin(), Entries.end(), [](const ScoreEntry& A, const ScoreEntry& B) {
    return std::pair(A.NegatedScore, A.Index) < std::pair(B.NegatedScore, B.Index);
  });
  return Entries;
}

}  // namespace detail

// Keywords are literal texts that must start at a word boundary, and many are stems: "agricultur"
// finds "agriculture" and "agricultural". Lists may overlap, so one phrase can count for several
// goals: "digital literacy" scores for both 4 and 9.
const QMap<int, QStringList>& SDG_KEYWORDS() {
  static const QMap<int, QStringList> Keywords = {
      {1, {"poverty", "poor", "livelihood", "income generation", "social protection", "below poverty line", "bpl",
           "ultra-poor", "cash transfer"}},
      {2, {"hunger", "nutrition", "malnutrition", "food security", "agricultur", "farmer", "farming", "crop",
           "stunting", "anaemia", "anemia", "mid-day meal", "millet"}},
      {3, {"health", "healthcare", "hospital", "disease", "maternal", "child mortality", "immunis", "immuniz",
           "tuberculosis", "hiv", "malaria", "mental health", "well-being", "wellbeing", "medical", "clinic",
           "sanitary napkin", "menstrual"}},
      {4, {"educat", "school", "literacy", "learning", "teacher", "student", "classroom", "scholarship", "skill",
           "vocational", "early childhood", "digital literacy"}},
      {5, {"gender", "women", "woman", "girl", "female", "empowerment of women", "self-help group", "shg",
           "gender-based violence", "gbv", "maternity", "widow"}},
      {6, {"water", "sanitation", "wash", "toilet", "hygiene", "drinking water", "open defecation", "watershed",
           "groundwater"}},
      {7, {"energy", "solar", "renewable", "electrification", "clean cooking", "biogas", "electricity"}},
      {8, {"employment", "job", "entrepreneur", "decent work", "msme", "enterprise", "economic growth", "placement",
           "wage", "youth employment", "skilling", "apprentice"}},
      {9, {"infrastructure", "innovation", "industr", "technology", "research", "digital", "internet",
           "connectivity", "startup", "start-up"}},
      {10, {"inequalit", "inclusion", "marginalised", "marginalized", "disabilit", "differently abled", "dalit",
            "scheduled caste", "scheduled tribe", "tribal", "adivasi", "minority", "migrant", "transgender", "lgbt",
            "vulnerable"}},
      {11, {"urban", "city", "cities", "slum", "housing", "transport", "disaster", "resilien", "waste management",
            "smart city", "public space"}},
      {12, {"recycl", "consumption", "circular economy", "plastic", "e-waste", "food waste",
            "sustainable production"}},
      {13, {"climate", "carbon", "emission", "greenhouse", "global warming", "climate resilience", "adaptation",
            "mitigation of climate"}},
      {14, {"ocean", "marine", "coastal", "fisher", "mangrove", "coral", "seas", "sea level"}},
      {15, {"forest", "biodiversity", "wildlife", "afforestation", "land degradation", "desertification",
            "ecosystem", "tree plantation", "soil"}},
      {16, {"justice", "legal aid", "governance", "rights", "child protection", "trafficking", "violence", "peace",
            "corruption", "accountab", "transparen", "panchayat", "rti"}},
      {17, {"partnership", "collaborat", "consortium", "network", "multi-stakeholder",
            "capacity building of partners", "south-south", "co-funding", "co-financing"}},
  };
  return Keywords;
}

// Counts occurrences, not distinct words, so a repeated word raises the score. Hits do not
// overlap: "healthcare" counts once for goal 3 although "health" is listed too.
int SdgRule::score(const QString& LowerText) const {
  int Count = 0;
  auto Matches = Pattern.globalMatch(LowerText);
  while (Matches.hasNext()) {
    Matches.next();
    ++Count;
  }
  return Count;
}

SdgRule SdgRuleFactory::create(int Number) {
  QStringList Parts;
  for (const QString& Raw : SDG_KEYWORDS().value(Number)) {
    const QString Keyword = text::strip(Raw);
    if (Keyword.isEmpty()) continue;
    QString Part = QRegularExpression::escape(Keyword);
    // A short keyword must end the word, apart from a plural "s", while a longer one may be the
    // start of any word. With this ending "seas" would not be found in "season".
    if (text::code_point_length(Keyword) <= SHORT_KEYWORD_MAX_CHARS) Part += QStringLiteral("s?\\b");
    Parts << Part;
  }
  // Without keywords the group would be empty and match at every word boundary, giving the goal a
  // score on any text. The substitute pattern can never match.
  const QString Expression =
      Parts.isEmpty() ? QStringLiteral("(?!x)x") : QStringLiteral("\\b(?:") + Parts.join(u'|') + u')';
  // Case is ignored because matched_words passes the text as the user wrote it, while scoring
  // passes it lower-cased.
  return {ngo_profile::ALL_SDGS().value(Number - 1),
          regex::make(Expression, QRegularExpression::CaseInsensitiveOption)};
}

QList<SdgRule> SdgRuleFactory::create_all() {
  QList<SdgRule> Rules;
  for (int Number = 1; Number <= ngo_profile::ALL_SDGS().size(); ++Number) Rules << create(Number);
  return Rules;
}

// The score decides which goals are kept, up to Limit, but the result is put back into goal order.
// If goals 8, 3 and 5 rank in that order and Limit is 2, the labels of 3 and 8 are returned.
QStringList suggest_sdgs(const QString& Text, int Limit, int MinScore) {
  QList<detail::ScoreEntry> Kept;
  for (const detail::ScoreEntry& Entry : detail::scored(Text)) {
    if (-Entry.NegatedScore < MinScore) continue;
    if (Kept.size() >= Limit) break;
    Kept << Entry;
  }
  std::stable_sort(Kept.begin(), Kept.end(),
                   [](const detail::ScoreEntry& A, const detail::ScoreEntry& B) { return A.Index < B.Index; });
  QStringList Labels;
  for (const detail::ScoreEntry& Entry : Kept) Labels << Entry.Label;
  return Labels;
}

// Unlike suggest_sdgs, this leaves the labels strongest first and needs no more than one hit.
QStringList sdgs_for_requirement(const QString& Text) {
  QStringList Labels;
  for (const detail::ScoreEntry& Entry : detail::scored(Text)) {
    if (Labels.size() >= MAX_POINT_SDGS) break;
    Labels << Entry.Label;
  }
  return Labels;
}

// One hit in one focus area is enough for a reason, with no limit on the number of goals, so the
// result can cover goals that suggest_sdgs leaves out. Reasons come in goal order, and the
// evidence in each follows the order of the focus areas.
QList<SdgReason> explain_sdgs(const QStringList& FocusAreas) {
  const QList<SdgRule>& Rules = detail::RULES();
  QList<QList<std::pair<QString, QStringList>>> Evidence(Rules.size());
  for (const QString& Raw : FocusAreas) {
    const QString Area = text::strip(Raw);
    if (Area.isEmpty()) continue;
    for (int Index = 0; Index < Rules.size(); ++Index) {
      QStringList Words = detail::matched_words(Rules[Index], Area);
      if (!Words.isEmpty()) Evidence[Index].push_back({Area, std::move(Words)});
    }
  }
  QList<SdgReason> Reasons;
  for (int Index = 0; Index < Rules.size(); ++Index) {
    if (!Evidence[Index].isEmpty()) Reasons.push_back({Rules[Index].Label, Evidence[Index]});
  }
  return Reasons;
}

QString sdg_reason_text(const QString& Label, const QList<SdgReason>& Reasons) {
  for (const SdgReason& Reason : Reasons) {
    if (Reason.Label == Label) return Reason.explanation();
  }
  const int Number = detail::goal_number(Label);
  QString Sentence = QStringLiteral("You picked SDG ") + (Number != 0 ? QString::number(Number) : QString()) +
                     QStringLiteral(": ") + detail::goal_title(Label) +
                     QStringLiteral(" yourself. None of your focus areas points to it, so it was not suggested.");
  // A label without a number leaves "SDG : " in the sentence. Removing it turns "You picked SDG :
  // Clean air yourself." into "You picked Clean air yourself."
  const QString Dangling = QStringLiteral("SDG : ");
  for (qsizetype At = Sentence.indexOf(Dangling); At >= 0; At = Sentence.indexOf(Dangling, At)) {
    Sentence.remove(At, Dangling.size());
  }
  return Sentence;
}

// An unnumbered label gets a key one past the last listed goal, which places it after all of them.
int sdg_sort_key(const QString& Label) {
  const int Number = detail::goal_number(Label);
  return Number != 0 ? Number : int(ngo_profile::ALL_SDGS().size()) + 1;
}

const QStringList& SDG_GROUP_ORDER() {
  static const QStringList Order = {"People", "Planet", "Prosperity", "Peace", "Partnership"};
  return Order;
}

// The group names must be spelled as in SDG_GROUP_ORDER, since group_sdgs returns only groups
// found there.
const QMap<int, QString>& SDG_GROUP_BY_GOAL() {
  static const QMap<int, QString> Groups = {
      {1, "People"},      {2, "People"},      {3, "People"},      {4, "People"},      {5, "People"},
      {6, "Planet"},      {7, "Prosperity"},  {8, "Prosperity"},  {9, "Prosperity"},  {10, "Prosperity"},
      {11, "Prosperity"}, {12, "Planet"},     {13, "Planet"},     {14, "Planet"},     {15, "Planet"},
      {16, "Peace"},      {17, "Partnership"}};
  return Groups;
}

QString sdg_group_for(const QString& Label) { return SDG_GROUP_BY_GOAL().value(detail::goal_number(Label)); }

// "4. Quality Education" becomes "SDG 4: People". A number without a group gives just "SDG 20",
// and a label without a number gives an empty text.
QString short_sdg_label(const QString& Label) {
  const int Number = detail::goal_number(Label);
  if (Number == 0) return {};
  const QString Group = SDG_GROUP_BY_GOAL().value(Number);
  const QString Head = QStringLiteral("SDG ") + QString::number(Number);
  return Group.isEmpty() ? Head : Head + QStringLiteral(": ") + Group;
}

// Exact duplicates are dropped and labels are sorted by number before they are split, so each
// group lists its goals in ascending order. Labels that belong to no group are left out, as are
// groups without labels.
QList<std::pair<QString, QStringList>> group_sdgs(const QStringList& Labels) {
  QStringList Distinct;
  for (const QString& Label : Labels) {
    if (!Distinct.contains(Label)) Distinct << Label;
  }
  std::stable_sort(Distinct.begin(), Distinct.end(), [](const QString& A, const QString& B) {
    return detail::goal_number(A) < detail::goal_number(B);
  });
  QMap<QString, QStringList> Buckets;
  for (const QString& Label : Distinct) {
    const QString Group = sdg_group_for(Label);
    if (!Group.isEmpty()) Buckets[Group] << Label;
  }
  QList<std::pair<QString, QStringList>> Result;
  // The map holds its keys alphabetically, so the display order has to come from this list.
  for (const QString& Group : SDG_GROUP_ORDER()) {
    if (Buckets.contains(Group)) Result.push_back({Group, Buckets.value(Group)});
  }
  return Result;
}

}  // namespace qz::sdg_mapping

namespace qz {

int SdgReason::number() const { return sdg_mapping::detail::goal_number(Label); }

// Each area is quoted with its matched words behind it: the area "Girls education" appears under
// goal 5 as “Girls education” (girls).
QString SdgReason::explanation() const {
  QStringList Pieces;
  for (const auto& [Area, Words] : Evidence) {
    Pieces << QStringLiteral("“") + Area + QStringLiteral("” (") + Words.join(u", ") + u')';
  }
  return QStringLiteral("Suggested because your focus areas mention ") + sdg_mapping::detail::join_and(Pieces) +
         QStringLiteral(", which the UN lists under SDG ") + QString::number(number()) + QStringLiteral(": ") +
         sdg_mapping::detail::goal_title(Label) + u'.';
}

}  // namespace qz
