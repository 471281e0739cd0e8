// Sentences, masking, the figures of table cells, and the patterns of a paragraph.
#include <QRegularExpression>

#include <algorithm>

#include "services/import/plan/outline.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_outline {

namespace {

using Re = QRegularExpression;

// Callers add their own quantifier straight after this text (+, *, ? or {2,}), so it must stay a
// single class or atom.
QString ws() { return regex::WS.toString(); }

// The group is non-capturing, so patterns can take it in without shifting their capture numbers.
const QString& CURRENCY() {
  static const QString Text = QStringLiteral("(?:\u20B9|\\$|\u20AC|\u00A3|Rs\\.?|INR|USD|EUR|GBP)");
  return Text;
}

// The grouped form stands first: with the plain form ahead, "1,25,000" would stop at "1". Groups
// of two or three digits take both "1,25,000" and "125,000". The alternation has no brackets of
// its own, so every user wraps it in (?:...).
QString number_core() {
  return QStringLiteral("\\d{1,3}(?:[,") + regex::WS_CHARS + QStringLiteral("]\\d{2,3})+(?:\\.\\d+)?|\\d+(?:\\.\\d+)?");
}

const QString& MONTHS() {
  static const QString Text = QStringLiteral(
      "(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|Jun(?:e)?|Jul(?:y)?|Aug(?:ust)?|Sep(?:t(?:ember)?)?|"
      "Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)");
  return Text;
}

// Alternatives are tried from left to right, so longer forms come before shorter ones.
// "2024-05-12" has to meet the year-month-day form before the year range, which would take
// "2024-05" and leave "-12"; the bare year comes last so that "FY 2023-24" is taken whole. Like
// number_core, the result needs brackets when more is joined to it.
QString date_pattern_text() {
  const QString S = ws();
  return QStringLiteral("\\b\\d{1,2}[/.-]\\d{1,2}[/.-]\\d{2,4}\\b|\\b\\d{4}-\\d{2}-\\d{2}\\b|\\b\\d{1,2}(?:st|nd|rd|th)?") + S +
         QStringLiteral("+") + MONTHS() + QStringLiteral(",?") + S + QStringLiteral("+\\d{4}\\b|\\b") + MONTHS() + S +
         QStringLiteral("+\\d{1,2}(?:st|nd|rd|th)?,") + S + QStringLiteral("+\\d{4}\\b|\\b") + MONTHS() +
         QStringLiteral(",?") + S + QStringLiteral("+\\d{4}\\b|\\b(?:FY") + S + QStringLiteral("*)?(?:19|20)\\d{2}") + S +
         QStringLiteral("*[-\u2013/]") + S + QStringLiteral("*(?:19|20)?\\d{2}\\b|\\b(?:19|20)\\d{2}\\b");
}

// The short forms k, m and mn are accepted only after a currency sign, and "%" only without one:
// "$5 m" is one token, while in "5 m" the letter stays outside.
QString number_token_text() {
  const QString S = ws() + QStringLiteral("?");
  return CURRENCY() + S + QStringLiteral("(?:") + number_core() + QStringLiteral(")(?:") + S +
         QStringLiteral("(?:lakh|lakhs|crore|crores|k|m|mn|million|billion))?|(?:") + number_core() + QStringLiteral(")") +
         S + QStringLiteral("(?:%|percent|lakh|lakhs|crore|crores|million|billion)?");
}

// The number token as masking and stripping take it: the digits whole (never ending before a
// further digit or a decimal part), a magnitude word only as a whole word, and the blank before
// such a word only together with it, so "50 families" keeps its blank and "Rs 5 kits" gives
// "Rs 5".
QString whole_number_token_text() {
  const QString S = ws() + QStringLiteral("?");
  // Stops a grouped match from ending inside a digit run. In "1,2345" the grouped form could take
  // "1,234" or "1,23", but a digit follows both, so the match falls back to "1", and "2345"
  // becomes a token of its own.
  const QString Whole = QStringLiteral("(?![\\d]|\\.\\d)");
  // Also makes the order of "lakh" and "lakhs" harmless: in "5 lakhs" the shorter word fails here
  // because an "s" follows, and the longer one is tried next.
  const QString WordEnd = QStringLiteral("(?![A-Za-z])");
  return CURRENCY() + S + QStringLiteral("(?:") + number_core() + QStringLiteral(")") + Whole + QStringLiteral("(?:") + S +
         QStringLiteral("(?:lakh|lakhs|crore|crores|k|m|mn|million|billion)") + WordEnd + QStringLiteral(")?|(?:") +
         number_core() + QStringLiteral(")") + Whole + QStringLiteral("(?:") + S + QStringLiteral("%|") + S +
         QStringLiteral("(?:percent|lakh|lakhs|crore|crores|million|billion)") + WordEnd + QStringLiteral(")?");
}

// Has no condition on the characters around the token, so digits inside a word are masked too:
// "B2B" becomes "B[NUMBER]B".
const Re& MASK_NUMBER() {
  static const Re Pattern = regex::make(whole_number_token_text(), Re::CaseInsensitiveOption);
  return Pattern;
}

// Both alternatives are anchored at the two ends, so the whole text has to be one figure or one
// date. "₹ 1,25,000" and "FY 2023-24" match, "5 families" does not.
const Re& NUMBER_ONLY() {
  static const Re Pattern = regex::make(
      QStringLiteral("^") + ws() + QStringLiteral("*(?:") + CURRENCY() + ws() + QStringLiteral("?)?[-+]?(?:") +
          number_core() + QStringLiteral(")") + ws() + QStringLiteral("?(?:%|lakh|lakhs|crore|crores|k|m|million)?") +
          ws() + QStringLiteral("*$|^") + ws() + QStringLiteral("*(?:") + date_pattern_text() + QStringLiteral(")") +
          ws() + QStringLiteral("*$"),
      Re::CaseInsensitiveOption);
  return Pattern;
}

// Unlike MASK_NUMBER it leaves digits joined to letters alone, so a label such as "B2B" survives
// strip_numbers. In "12B" not even the "1" can be taken, because the token may not end before a
// further digit.
const Re& STANDALONE_NUMBER() {
  static const Re Pattern =
      regex::make(QStringLiteral("(?<![A-Za-z\\d])(?:") + whole_number_token_text() + QStringLiteral(")(?![A-Za-z])"),
                  Re::CaseInsensitiveOption);
  return Pattern;
}

// Group 1 is the name of one or two capitalised words, group 2 the cue word in the singular;
// mask_source_text uses both by number. No case-insensitive option is passed here, since the
// capitals are what marks a name.
const Re& PLACE_CUE_PATTERN() {
  static const Re Pattern = regex::make(
      QStringLiteral("\\b([A-Z][a-zA-Z]+(?:") + ws() + QStringLiteral("+[A-Z][a-zA-Z]+)?)") + ws() +
      QStringLiteral("+(district|block|village|tehsil|taluka|mandal|panchayat|state|city|town)s?\\b"));
  return Pattern;
}

// A word needs one capital and at least two small letters, so the all-capital placeholders set by
// the earlier masking steps are never taken for names. The look-behind for a sentence end covers
// exactly one blank, which is enough because split_sentences has already reduced each run of
// blanks to one.
const Re& PROPER_NOUN_PATTERN() {
  static const Re Pattern = regex::make(QStringLiteral("(?<![.!?]") + ws() + QStringLiteral(")(?<!^)\\b([A-Z][a-z]{2,}(?:") +
                                        ws() + QStringLiteral("+[A-Z][a-z]{2,})*)\\b"));
  return Pattern;
}

using text::word_count;

}  // namespace

// ---- Sentences

QStringList split_sentences(const QString& Text) {
  // Only the blanks are consumed; the look-around keeps the end mark with the sentence before and
  // the opening quote or bracket with the one after. A small letter after the stop prevents a
  // split, as in "approx. five".
  static const Re SentenceSplit =
      regex::make(QStringLiteral("(?<=[.!?])") + regex::WS + QStringLiteral("+(?=[\"'\u201C(]?[A-Z0-9])"));
  // Line breaks and runs of blanks become single blanks here. mask_source_text relies on that when
  // it cuts off the first word at the first blank.
  const QString Collapsed = text::split(Text).join(u' ');
  QStringList Sentences;
  if (Collapsed.isEmpty()) return Sentences;
  for (const QString& Piece : regex::split(SentenceSplit, Collapsed)) {
    const QString Trimmed = text::strip(Piece);
    if (!Trimmed.isEmpty()) Sentences << Trimmed;
  }
  return Sentences;
}

// Case is ignored, so "fy 2023-24" and "MARCH 2024" count as dates as well.
const Re& DATE_PATTERN() {
  static const Re Pattern = regex::make(date_pattern_text(), Re::CaseInsensitiveOption);
  return Pattern;
}

const Re& NUMBER_TOKEN_PATTERN() {
  static const Re Pattern = regex::make(number_token_text(), Re::CaseInsensitiveOption);
  return Pattern;
}

// The lookup is case-sensitive, which is why both "COVID" and "Covid" are listed.
const QSet<QString>& COMMON_CAPITALISED() {
  static const QSet<QString> Words{
      "A",        "An",       "And",      "Annexure", "April",     "As",        "At",       "August",   "But",
      "By",       "COVID",    "CSR",      "Covid",    "December",  "District",  "English",  "February", "Figure",
      "For",      "Friday",   "From",     "Goal",     "Government", "Hindi",    "If",       "In",       "India",
      "Indian",   "It",       "Its",      "January",  "July",      "June",      "March",    "May",      "Monday",
      "NGO",      "November", "Objective", "Objectives", "October", "Of",       "On",       "Or",       "Our",
      "Outcome",  "Output",   "Phase",    "Program",  "Programme", "Project",   "SDG",      "SDGs",     "Saturday",
      "Section",  "September", "State",   "Sunday",   "Table",     "That",      "The",      "Their",    "There",
      "These",    "They",     "This",     "Those",    "Thursday",  "To",        "Total",    "Tuesday",  "We",
      "Wednesday", "With",    "Year"};
  return Words;
}

// The entries go into org_pattern unescaped, so a new one must hold no character with a meaning in
// a regular expression. Their order does not matter, because the word boundary at the end forces
// the full word.
const QStringList& ORG_SUFFIXES() {
  static const QStringList Words{
      "Trust",       "Foundation", "Society",   "Sansthan", "Samiti",      "Sangh",   "Sanstha",      "NGO",
      "Ltd",         "Limited",    "Pvt",       "Federation", "Association", "Institute", "Council",    "Mission",
      "Kendra",      "Collective", "Network",   "Alliance", "Fund",        "Bank",    "Ministry",     "Department",
      "Corporation", "Agency",     "Organisation", "Organization", "Initiative"};
  return Words;
}

// ---- Masking

MaskResult mask_source_text(const QString& Text) {
  MaskResult Result;
  // Dates go first, since the number step would break "12 March 2024" into "[NUMBER] March
  // [NUMBER]". Over all the steps, "Green Valley Trust helped 50 families in Nashik district on 12
  // March 2024." becomes "[NAME] helped [NUMBER] families in [PLACE] district on [DATE]."
  QString Work = regex::replace(DATE_PATTERN(), Text, QStringLiteral("[DATE]"));
  Work = regex::replace(MASK_NUMBER(), Work, QStringLiteral("[NUMBER]"));
  Work = regex::replace(detail::org_pattern(), Work, [&Result](const QRegularExpressionMatch& M) -> QString {
    const QString Name = M.captured(0);
    // The pattern also matches a suffix with no word before it. A lone "Trust" or "Bank" names
    // nobody, so it is put back unchanged.
    if (word_count(Name) < 2) return Name;
    Result.Names << Name;
    return QStringLiteral("[NAME]");
  });
  Work = regex::replace(PLACE_CUE_PATTERN(), Work, [&Result](const QRegularExpressionMatch& M) -> QString {
    // Only the name is recorded; the cue word is written back so that the masked sentence still
    // tells what kind of place it was.
    Result.Places << M.captured(1);
    return QStringLiteral("[PLACE] ") + M.captured(2);
  });
  QStringList Sentences;
  // Organisations and places are masked in the whole text before this split, so in Result.Names
  // all names with an organisation suffix stand ahead of those found here. Repeated names are not
  // merged.
  for (const QString& Sentence : split_sentences(Work)) {
    const qsizetype Space = Sentence.indexOf(u' ');
    // The first word is capitalised in any case, so its capital says nothing about a name; it is
    // held back from the proper-noun search.
    const QString First = Space < 0 ? Sentence : Sentence.left(Space);
    const QString Rest = Space < 0 ? QString() : Sentence.mid(Space + 1);
    const QString MaskedRest = regex::replace(PROPER_NOUN_PATTERN(), Rest, [&Result](const QRegularExpressionMatch& M) -> QString {
      const QString Run = M.captured(1);
      // The first word decides for the whole run: "Government School" stays as it is because
      // "Government" is listed, though "School" is not.
      if (COMMON_CAPITALISED().contains(text::split(Run).value(0))) return M.captured(0);
      Result.Names << Run;
      return QStringLiteral("[NAME]");
    });
    // For a one-word sentence the rest is empty, and the strip removes the blank just added.
    Sentences << text::strip(First + QLatin1Char(' ') + MaskedRest);
  }
  Result.Masked = Sentences.join(u' ');
  return Result;
}

// Keeps the words of a text and drops its figures. "Total (2023-24): 1,25,000" goes through "Total
// (): 1,25,000", "Total (): " and "Total : " to end as "Total".
QString strip_numbers(const QString& Text) {
  if (text::strip(Text).isEmpty()) return {};
  // A text that is nothing but a figure ends here, which also covers signs the later steps would
  // leave behind: "+5" would otherwise come out as "+".
  if (regex::match_at_start(NUMBER_ONLY(), Text)) return {};
  static const Re EmptyBrackets = regex::make(QStringLiteral("\\(") + ws() + QStringLiteral("*\\)|\\[") + ws() +
                                              QStringLiteral("*\\]"));
  static const Re Runs = regex::make(ws() + QStringLiteral("{2,}"));
  // Dates go before numbers, or "12/05/2024" would leave its two slashes. Brackets and blank runs
  // come afterwards because the removals are what empties and creates them.
  QString Work = regex::replace(DATE_PATTERN(), Text, QString());
  Work = regex::replace(STANDALONE_NUMBER(), Work, QString());
  Work = regex::replace(EmptyBrackets, Work, QString());
  Work = regex::replace(Runs, Work, QStringLiteral(" "));
  return text::strip(Work, QStringLiteral(" ,;:-\u2013"));
}

// ---- Paragraph patterns

namespace {

// A cue found as a whole word: not preceded or followed by a lower-case ASCII letter.
struct Bounded {
  // Kept beside the pattern because count_bounded compares it with "!" and connective_occurrences
  // returns it; the pattern holds it only in escaped form.
  QString Entry;
  Re Pattern;
};

// The boundaries look for small letters only, so the text searched must be lower-cased first. They
// keep "aim to" from being found in "claim to" and "may" in "mayor".
std::vector<Bounded> bounded(const QStringList& Entries) {
  std::vector<Bounded> List;
  for (const QString& Entry : Entries)
    List.push_back({Entry, regex::make(QStringLiteral("(?<![a-z])") + QRegularExpression::escape(Entry) +
                                       QStringLiteral("(?![a-z])"))});
  return List;
}

// "urgent" and "urgently" are both needed, since whole-word matching does not find the first in
// the second.
const QStringList& URGENT() {
  static const QStringList Words{"must",  "urgent", "urgently", "critical", "severe",    "immediately",
                                 "alarming", "crisis", "acute",  "dire",     "emergency", "!"};
  return Words;
}
const QStringList& ASSERTIVE() {
  static const QStringList Words{"will", "clearly", "proven", "demonstrated", "ensure", "guarantee", "certainly", "committed"};
  return Words;
}
const QStringList& TENTATIVE() {
  static const QStringList Words{"may",    "might",  "could",   "possibly", "perhaps", "likely",
                                 "hope",   "try to", "attempt", "aim to",   "seek to"};
  return Words;
}
const QStringList& CONNECTIVES() {
  static const QStringList Words{
      "because",   "due to", "owing to",    "as a result",   "therefore",   "consequently", "hence",   "thus",
      "however",   "despite", "although",   "moreover",      "furthermore", "in addition",  "for example", "for instance",
      "finally",   "first",  "second",      "third",         "in conclusion", "as such",    "leading to", "resulting in"};
  return Words;
}

// The cue lists in the order label_sentence tries them.
const std::vector<std::pair<QString, QStringList>>& CUES() {
  // These cues are searched as plain substrings, so the blank at the end of some does the work of
  // a word end: "since " is not found in "sincere". The order decides between overlapping cues:
  // "as a result of" under "cause" is met before "as a result" under "effect".
  static const std::vector<std::pair<QString, QStringList>> Cues{
      {"cause",
       {"because", "due to", "owing to", "caused by", "as a result of", "stems from", "driven by", "on account of", "since "}},
      {"effect",
       {"as a result", "therefore", "leading to", "resulting in", "consequently", "hence", "thus", "this means",
        "which leads", "so that", "results in", "leads to"}},
      {"contrast",
       {"however", "but ", "despite", "although", "yet ", "nevertheless", "on the other hand", "whereas", "in contrast"}},
      {"call to action",
       {"must", "need to", "urgently", "we request", "we seek", "is required", "it is essential", "requires",
        "we invite", "we urge", "support is needed", "we appeal"}},
      {"plan",
       {"we will", "the project will", "will be", "we propose", "this project", "the programme will",
        "the program will", "we aim", "we plan", "is designed to", "shall "}},
      {"evidence",
       {"data shows", "survey", "study", "according to", "census", "report", "per cent", "percent", "%", "[number]",
        "statistics", "findings"}},
  };
  return Cues;
}

const std::vector<Bounded>& bounded_of(const QStringList& Words) {
  // One compiled list per word list; the lists are the four constants above.
  static const std::vector<Bounded> Urgent = bounded(URGENT());
  static const std::vector<Bounded> Assertive = bounded(ASSERTIVE());
  static const std::vector<Bounded> Tentative = bounded(TENTATIVE());
  static const std::vector<Bounded> Connectives = bounded(CONNECTIVES());
  // The list is recognised by its address, not its contents. A copy of URGENT() would fall through
  // to the connectives, so callers must pass the constant itself.
  if (&Words == &URGENT()) return Urgent;
  if (&Words == &ASSERTIVE()) return Assertive;
  if (&Words == &TENTATIVE()) return Tentative;
  return Connectives;
}

int count_matches(const Re& Pattern, const QString& Text) {
  int N = 0;
  auto It = Pattern.globalMatch(Text);
  while (It.hasNext()) {
    It.next();
    ++N;
  }
  return N;
}

// Each entry is counted on its own and the counts are added up. Text is lower-cased here, so the
// entries have to be in lower case.
int count_bounded(const std::vector<Bounded>& List, const QString& Text) {
  const QString Lowered = QLatin1Char(' ') + Text.toLower() + QLatin1Char(' ');
  int Total = 0;
  // "!" is counted directly because its bounded pattern would reject a small letter in front of
  // it, and so miss the mark in "now!".
  for (const Bounded& B : List)
    Total += B.Entry == QLatin1String("!") ? int(Text.count(u'!')) : count_matches(B.Pattern, Lowered);
  return Total;
}

}  // namespace

QString label_sentence(const QString& Sentence, int Index) {
  static const Re Digit = regex::make(QStringLiteral("\\d"));
  const QString Lowered = QLatin1Char(' ') + Sentence.toLower() + QLatin1Char(' ');
  // Figures outrank every cue: "We will reach 500 families" is evidence, not plan. The placeholder
  // test gives a sentence with a masked number the same label.
  if (Digit.match(Sentence).hasMatch() || Lowered.contains(QLatin1String("[number]"))) return QStringLiteral("evidence");
  // The first label with a hit wins, so "However, we must act" is contrast and its "must" is never
  // reached.
  for (const auto& [Label, Cues] : CUES())
    for (const QString& Cue : Cues)
      if (Lowered.contains(Cue)) return Label;
  return Index == 0 ? QStringLiteral("context") : QStringLiteral("claim");
}

QString infer_role(const QStringList& Plan, int Position, int Total) {
  // Integer halving with a floor of one: three sentences give 1 and five give 2. The floor also
  // keeps an empty plan from passing the two >= tests below with a count of zero.
  const int Half = std::max(1, int(Plan.size() / 2));
  if (!Plan.isEmpty() && Plan.last() == QLatin1String("call to action") && Position == Total - 1)
    return QStringLiteral("closing");
  // The order of the tests settles mixed paragraphs. With three sentences labelled evidence, cause
  // and plan, one "plan" reaches Half and the role is "approach"; without it the single cause
  // would give "reasoning", ahead of the evidence.
  if (Plan.count(QStringLiteral("plan")) >= Half) return QStringLiteral("approach");
  if (Plan.contains(QStringLiteral("cause")) || Plan.contains(QStringLiteral("effect"))) return QStringLiteral("reasoning");
  if (Plan.count(QStringLiteral("evidence")) >= Half) return QStringLiteral("evidence");
  if (Plan.contains(QStringLiteral("call to action"))) return QStringLiteral("call to action");
  return Position == 0 ? QStringLiteral("context") : QStringLiteral("detail");
}

QString classify_stance(const QString& Text) {
  // Held as a double so that the ratios below are not cut to whole numbers, and at least 1 so that
  // an empty text does not divide by zero.
  const double Words = std::max(1, word_count(Text));
  const int Urgent = detail::count(Text, URGENT());
  const int Assertive = detail::count(Text, ASSERTIVE());
  const int Tentative = detail::count(Text, TENTATIVE());
  // One urgent cue is enough in a text of up to 66 words (1/66 is about 0.0152) but not in one of
  // 67. This test comes first, so urgency wins over the other stances.
  if (Urgent > 0 && Urgent / Words >= 0.015) return QStringLiteral("urgent");
  // Tentative cues must at least equal the assertive ones. In 100 words, two tentative and one
  // assertive give "tentative"; two against three fail here and give "assertive" on the next line.
  if (Tentative > 0 && Tentative >= std::max(Assertive, 1) && Tentative / Words >= 0.02) return QStringLiteral("tentative");
  if (Assertive > 0 && Assertive / Words >= 0.015) return QStringLiteral("assertive");
  return QStringLiteral("neutral");
}

QString classify_voice(const QString& Text, const QStringList& OrgNames) {
  static const Re First = regex::make(QStringLiteral("\\b(?:we|our|us)\\b"));
  static const Re Third = regex::make(QStringLiteral(
      "\\b(?:the organisation|the organization|the ngo|the trust|the society|the foundation)\\b"));
  const QString Lowered = Text.toLower();
  const int FirstCount = count_matches(First, Lowered);
  int ThirdCount = count_matches(Third, Lowered);
  for (const QString& Name : OrgNames) {
    // An empty name would be found at every position and the search would not move on, so the loop
    // below would never end.
    if (Name.isEmpty()) continue;
    // Non-overlapping occurrences (QString::count would count overlapping ones).
    const QString Needle = Name.toLower();
    for (qsizetype At = Lowered.indexOf(Needle); At >= 0; At = Lowered.indexOf(Needle, At + Needle.size())) ++ThirdCount;
  }
  if (FirstCount == 0 && ThirdCount == 0) return QStringLiteral("impersonal");
  // A tie goes to "we".
  return FirstCount >= ThirdCount ? QStringLiteral("we") : QStringLiteral("third-person");
}

QString classify_register(const QString& Text) {
  static const Re Contraction = regex::make(QStringLiteral("\\b\\w+'(?:s|re|ll|ve|d|t)\\b"));
  // One contraction leaves the text formal and two make it plain, whatever its length.
  return count_matches(Contraction, Text) >= 2 ? QStringLiteral("plain") : QStringLiteral("formal");
}

QStringList connectives_in_order(const QString& Text) {
  QStringList Result;
  // Only neighbours are merged: first, however, however, first gives first, however, first.
  for (const QString& Entry : connective_occurrences(Text))
    if (Result.isEmpty() || Result.last() != Entry) Result << Entry;
  return Result;
}

QStringList connective_occurrences(const QString& Text) {
  const QString Lowered = QLatin1Char(' ') + Text.toLower() + QLatin1Char(' ');
  std::vector<std::pair<qsizetype, QString>> Found;
  for (const Bounded& B : bounded_of(CONNECTIVES())) {
    // The search runs entry by entry, so hits arrive grouped by connective. Sorting the pairs by
    // start position afterwards brings them into text order; the blank added in front shifts all
    // positions alike and does not disturb it.
    auto It = B.Pattern.globalMatch(Lowered);
    while (It.hasNext()) Found.emplace_back(It.next().capturedStart(0), B.Entry);
  }
  std::sort(Found.begin(), Found.end());
  QStringList Result;
  for (const auto& [Start, Entry] : Found) Result << Entry;
  return Result;
}

ParagraphPattern build_paragraph_pattern(const QString& Text, int Position, int Total, const QStringList& OrgNames) {
  const QStringList Sentences = split_sentences(Text);
  const int Words = word_count(Text);
  QStringList Plan;
  // The plan gets one label per sentence in sentence order, which infer_role needs when it looks
  // at the last one.
  for (int I = 0; I < Sentences.size(); ++I) Plan << label_sentence(Sentences[I], I);
  ParagraphPattern P;
  P.Role = infer_role(Plan, Position, Total);
  P.SentencePlan = Plan;
  P.Sentences = int(Sentences.size());
  P.Words = Words;
  // Whole-number division, so 25 words in two sentences give 12; the floor of one covers a text
  // without sentences.
  P.AvgSentenceWords = Words / std::max(1, P.Sentences);
  P.Stance = classify_stance(Text);
  P.Voice = classify_voice(Text, OrgNames);
  P.Register = classify_register(Text);
  P.Connectives = connectives_in_order(Text);
  return P;
}

const Re& detail::org_pattern() {
  // Up to five capitalised words may precede the suffix, and none is allowed too, which is why
  // mask_source_text checks the word count. The closing boundary keeps "Fund" from matching in
  // "Funding".
  static const Re Pattern = regex::make(QStringLiteral("\\b(?:[A-Z][\\w&'.-]*") + ws() + QStringLiteral("+){0,5}(?:") +
                                        ORG_SUFFIXES().join(u'|') + QStringLiteral(")\\b"));
  return Pattern;
}

// The four constants use patterns compiled once; any other list is compiled again on each call,
// which matters in a loop. The address test must come before bounded_of, which treats an unknown
// list as the connectives.
int detail::count(const QString& Text, const QStringList& Words) {
  if (&Words == &URGENT() || &Words == &ASSERTIVE() || &Words == &TENTATIVE() || &Words == &CONNECTIVES())
    return count_bounded(bounded_of(Words), Text);
  return count_bounded(bounded(Words), Text);
}

}  // namespace qz::import_outline
