/*
 * Cuts a generated draft into sentences and drops whole those that state a number, date or
 * capitalised name the organisation's facts do not cover. build_allowed_facts prepares the facts
 * once; fact_check then collects the claims of a sentence with find_numbers_and_dates and
 * find_proper_names and tests them through date_allowed, allows_number and allows_name. Numbers
 * meet in the form normalise_number gives and names in lower case, so a change to either form has
 * to be made on both sides. The remaining functions look for traces of the source document: runs
 * of words by hash, and foreign names by whole-word search.
 */
#include "services/import/plan/fact_check.h"

#include <algorithm>

#include "services/import/plan/outline.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace qz {
namespace {

QString ws() { return regex::WS.toString(); }

// The lookbehind rejects digits glued to a word or a dot, so "B12" gives nothing. Commas and white
// space may stand between the digits, which makes "12 40 000" one number but also lets a match end
// in a blank or comma.
const QRegularExpression& NUMBER() {
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("(?<![\\w.])(?:\u20B9|\\$|\u20AC|\u00A3|Rs\\.?") + ws() + QStringLiteral("?|INR") + ws() +
      QStringLiteral("?)?\\d[\\d,") + regex::WS_CHARS + QStringLiteral("]*(?:\\.\\d+)?(?:") + ws() + QStringLiteral("?%)?"));
  return Pattern;
}

// At most one connector may stand between two capitalised words of three or more letters:
// "Ministry of Health" is one match, while "NGO" is none because its second letter is not lower
// case.
const QRegularExpression& PROPER() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("\\b([A-Z][a-z]{2,}(?:") + ws() + QStringLiteral("+(?:of|and|for|the|de)?") + ws() +
                  QStringLiteral("*[A-Z][a-z]{2,})*)\\b"));
  return Pattern;
}

// Matched against the text in front of a number, so the "$" ties the label to that spot: "in Phase
// " fits, "Phase one costs " does not.
const QRegularExpression& STRUCTURAL() {
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("\\b(?:phase|objective|annexure|annex|step|stage|year|month|quarter|component|output|outcome|"
                     "section|table|figure|goal|activity|indicator|q)") +
          ws() + QStringLiteral("*$"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// Has no word edges, because it searches inside a date token and has to find the year wherever the
// date puts it.
const QRegularExpression& YEAR() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("(?:19|20)\\d{2}"));
  return Pattern;
}

// Holds single words only. find_proper_names looks up a whole name here and allows_name one word
// at a time, so "Gram Sabha" is reported by the first and cleared by the second.
const QSet<QString>& EXTRA_ALLOWED_NAMES() {
  static const QSet<QString> Words{
      "Annexure",   "Board",     "Budget",     "Chairperson", "Children",   "Community", "Coordinator", "Date",
      "Dear",       "Development", "Director", "District",    "Education",  "Enclosures", "Evaluation", "Executive",
      "Goal",       "Goals",     "Government", "Gram",        "Group",      "Groups",    "Health",      "Help",
      "Kindly",     "Madam",     "Manager",    "Ministry",    "Monday",     "Monitoring", "Objective",  "Officer",
      "Panchayat",  "Phase",     "Please",     "Program",     "Programme",  "Project",   "Proposal",    "Risk",
      "Sabha",      "Secretary", "Self",       "Sincerely",   "Sir",        "State",     "Subject",     "Summary",
      "Sustainable", "Team",     "Thank",      "Thanks",      "Timeline",   "Village",   "Women",       "Yours"};
  return Words;
}

const QSet<QString>& CONNECTORS() {
  static const QSet<QString> Words{"of", "and", "for", "the", "de"};
  return Words;
}

template <typename Fn>
void each_match(const QRegularExpression& Re, const QString& Text, Fn&& Visit) {
  QRegularExpressionMatchIterator It = Re.globalMatch(Text);
  while (It.hasNext()) Visit(It.next());
}

// A date with a year is judged by its years alone: "12 March 2025" needs "2025" in Numbers, and
// its day and month are not compared. A date without a year must occur literally in the
// lower-cased facts.
bool date_allowed(const QString& Token, const AllowedFacts& Allowed) {
  QStringList Years;
  each_match(YEAR(), Token, [&Years](const QRegularExpressionMatch& M) { Years << M.captured(0); });
  if (Years.isEmpty()) return Allowed.Text.contains(Token.toLower());
  for (const QString& Year : Years) {
    if (!Allowed.Numbers.contains(Year)) return false;
  }
  return true;
}

}  // namespace

bool AllowedFacts::allows_number(const QString& Token) const {
  const QString Normal = import_fact_check::normalise_number(Token);
  return Normal.isEmpty() || Numbers.contains(Normal);
}

// The whole name is tried first because extra names are held as whole phrases. Word by word,
// "Village Health Committee" then passes once the facts hold "committee", as the other two are
// ordinary words.
bool AllowedFacts::allows_name(const QString& Name) const {
  const QString Lowered = text::strip(Name).toLower();
  if (Lowered.isEmpty() || Names.contains(Lowered) || Text.contains(Lowered)) return true;
  for (const QString& Word : text::split(Lowered)) {
    if (CONNECTORS().contains(Word) || Names.contains(Word)) continue;
    // The name was lower-cased above while the word set is spelled with capitals, so "sabha" has
    // to become "Sabha" before the look-up.
    const QString Capitalised = text::upper_first(Word);
    if (EXTRA_ALLOWED_NAMES().contains(Capitalised) || import_outline::COMMON_CAPITALISED().contains(Capitalised)) {
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace qz

namespace qz::import_fact_check {

QString normalise_number(const QString& Token) {
  static const QRegularExpression NotNumeric = regex::make(QStringLiteral("[^\\d.]"));
  QString Normal = regex::replace(NotNumeric, Token, QString());
  if (Normal.endsWith(QStringLiteral(".0"))) Normal.chop(2);
  // The dot of "Rs." survives the replacement, so "Rs. 5.0" goes through ".5.0" and ".5" to "5".
  // Without this strip it would not equal a plain "5".
  return text::strip(Normal, QStringLiteral("."));
}

QStringList find_numbers_and_dates(const QString& Sentence) {
  QStringList Found;
  each_match(import_outline::DATE_PATTERN(), Sentence,
             [&Found](const QRegularExpressionMatch& M) { Found << M.captured(0); });
  // Dates are blanked out before numbers are sought, otherwise the digits of a date would be
  // reported a second time as numbers. From here on, match offsets belong to Masked and not to
  // Sentence.
  const QString Masked = regex::replace(import_outline::DATE_PATTERN(), Sentence, QStringLiteral(" "));
  each_match(NUMBER(), Masked, [&](const QRegularExpressionMatch& M) {
    const QString Token = text::strip(M.captured(0));
    const QString Before = Masked.left(M.capturedStart(0));
    const QString Normal = normalise_number(Token);
    const std::optional<long long> Value =
        !Normal.isEmpty() && !Normal.contains(u'.') ? text::parse_int(Normal) : std::nullopt;
    // Only a whole number up to 12 right after a structural word is a label: "Phase 2" is left
    // out, while "Phase 15" and "Phase 2.5" remain claims to be checked.
    const bool IsLabel = Value && *Value <= 12 && STRUCTURAL().match(Before).hasMatch();
    if (!IsLabel) Found << Token;
  });
  return Found;
}

QStringList find_proper_names(const QString& Sentence) {
  const QString Words = text::strip(Sentence);
  const qsizetype Space = Words.indexOf(u' ');
  const qsizetype FirstWordEnd = Space < 0 ? Words.size() : Space;
  QStringList Names;
  each_match(PROPER(), Words, [&](const QRegularExpressionMatch& M) {
    const QString Name = M.captured(1);
    // A match starting in the first word loses that word: "Sakhi Mandal runs" yields "Mandal", and
    // "Ministry of Health runs" yields nothing, as the rest begins with a small "of". The rest is
    // not filtered here; allows_name still clears ordinary words in it.
    if (M.capturedStart(0) < FirstWordEnd) {
      // The sentence's first word is capitalised in any case; only what follows it may be a name.
      const qsizetype Cut = Name.indexOf(u' ');
      const QString Rest = Cut < 0 ? QString() : Name.mid(Cut + 1);
      if (!Rest.isEmpty() && Rest.at(0).isUpper()) Names << Rest;
      return;
    }
    if (!import_outline::COMMON_CAPITALISED().contains(Name) && !EXTRA_ALLOWED_NAMES().contains(Name)) Names << Name;
  });
  return Names;
}

FactCheckResult fact_check(const QString& Draft, const AllowedFacts& Allowed) {
  FactCheckResult Result;
  QStringList Kept;
  for (const QString& Sentence : import_outline::split_sentences(Draft)) {
    QStringList Bad;
    for (const QString& Token : find_numbers_and_dates(Sentence)) {
      // Tokens arrive as plain text, so whether one is a date has to be settled again before
      // choosing its test.
      const bool IsDate = regex::full_match(import_outline::DATE_PATTERN(), text::strip(Token));
      if (IsDate ? !date_allowed(Token, Allowed) : !Allowed.allows_number(Token)) Bad << Token;
    }
    for (const QString& Name : find_proper_names(Sentence)) {
      if (!Allowed.allows_name(Name)) Bad << Name;
    }
    if (Bad.isEmpty()) {
      Kept << Sentence;
    } else {
      Result.Removed << Sentence;
      // This is one flat list: a sentence with two bad claims adds one entry to Removed and two
      // here, so the indexes of the two lists do not line up.
      Result.Offending << Bad;
    }
  }
  Result.Text = Kept.join(u' ');
  return Result;
}

QSet<quint64> shingle_hashes(const QString& Text, int Size) {
  static const QRegularExpression Word = regex::make(QStringLiteral("[a-z0-9']+"));
  QSet<quint64> Hashes;
  // A negative Size would become a huge size_t in the loop below.
  if (Size <= 0) return Hashes;
  // The views point into the text of Lowered, which has to stay alive and unchanged until the
  // hashing is done.
  std::vector<QStringView> Words;
  const QString Lowered = Text.toLower();
  auto Matches = Word.globalMatch(Lowered);
  while (Matches.hasNext()) Words.push_back(Matches.next().capturedView(0));
  // Ten words with Size 8 give the starts 0, 1 and 2, hence up to three hashes.
  for (size_t Start = 0; Start + size_t(Size) <= Words.size(); ++Start) {
    // FNV-1a over the run's UTF-16 units, a blank between words.
    quint64 Hash = 1469598103934665603ull;
    const auto Mix = [&Hash](char16_t Unit) {
      Hash ^= quint64(Unit);
      Hash *= 1099511628211ull;
    };
    for (size_t I = Start; I < Start + size_t(Size); ++I) {
      // Without the blank, "ab c" and "a bc" would feed the same units and share a hash.
      if (I > Start) Mix(u' ');
      for (QChar C : Words[I]) Mix(C.unicode());
    }
    Hashes.insert(Hash);
  }
  return Hashes;
}

// Text is hashed with the default Size, so SourceHashes must have been built with that size too,
// as drop_source_text does.
bool copies_source(const QString& Text, const QSet<quint64>& SourceHashes) {
  if (SourceHashes.isEmpty()) return false;
  return shingle_hashes(Text).intersects(SourceHashes);
}

QStringList foreign_terms_in(const QString& Text, const QStringList& ForeignNames, const AllowedFacts* Allowed) {
  const QString Lowered = Text.toLower();
  QStringList Found;
  for (const QString& Raw : ForeignNames) {
    const QString Name = text::strip(Raw);
    if (text::code_point_length(Name) < 3) continue;
    const QString LowerName = Name.toLower();
    if (Allowed && Allowed->Text.contains(LowerName)) continue;
    // Escaping makes dots and brackets in a name literal. The look-arounds stand in for "\b",
    // which after a name ending in ")" would demand a word character.
    const QRegularExpression Whole =
        regex::make(QStringLiteral("(?<![a-z])") + QRegularExpression::escape(LowerName) + QStringLiteral("(?![a-z])"));
    if (Whole.match(Lowered).hasMatch()) Found << Name;
  }
  return Found;
}

std::pair<QString, QStringList> remove_sentences_with(const QString& Text, const QStringList& Terms) {
  std::vector<QRegularExpression> Patterns;
  for (const QString& Term : Terms) {
    // Terms are used untrimmed and must not be empty: the pattern of an empty term already matches
    // after a closing full stop.
    Patterns.push_back(regex::make(QStringLiteral("(?<![A-Za-z])") + QRegularExpression::escape(Term) +
                                       QStringLiteral("(?![A-Za-z])"),
                                   QRegularExpression::CaseInsensitiveOption));
  }
  QStringList Kept;
  QStringList Removed;
  for (const QString& Sentence : import_outline::split_sentences(Text)) {
    const bool Holds = std::any_of(Patterns.begin(), Patterns.end(),
                                   [&](const QRegularExpression& P) { return P.match(Sentence).hasMatch(); });
    (Holds ? Removed : Kept) << Sentence;
  }
  return {Kept.join(u' '), Removed};
}

}  // namespace qz::import_fact_check

namespace qz::import_fact_check {

AllowedFacts build_allowed_facts(const QStringList& FactTexts, const std::optional<QDate>& Today,
                                 const QStringList& ExtraNames) {
  AllowedFacts Allowed;
  QStringList Texts;
  for (const QString& Fact : FactTexts)
    if (!Fact.isEmpty()) Texts << Fact;
  const QDate Day = Today.value_or(QDate::currentDate());
  const QList<int> DateNumbers{Day.day(), Day.month(), Day.year(), Day.year() + 1, Day.year() - 1};
  QStringList DateLine;
  for (const int N : DateNumbers) DateLine << QString::number(N);
  // The date line is added to a copy, so Texts keeps the facts alone. NUMBER would read "5 3 2025
  // 2026 2024" as one number, which is why these values enter Numbers one by one further down.
  const QString Joined = (QStringList(Texts) << DateLine.join(u' ')).join(u' ');
  Allowed.Text = Joined.toLower();
  // Searching fact by fact keeps a number that ends one fact from running into a number that opens
  // the next.
  for (const QString& Fact : Texts) {
    each_match(NUMBER(), Fact, [&Allowed](const QRegularExpressionMatch& M) {
      const QString Number = normalise_number(M.captured(0));
      if (Number.isEmpty()) return;
      Allowed.Numbers.insert(Number);
      bool IsNumber = false;
      const double Value = Number.toDouble(&IsNumber);
      if (!IsNumber) return;
      // A fact of 2500000 also allows "25", and 20000000 allows "200" and "2"; 1240000 adds
      // nothing, because it is no whole multiple of 100000.
      for (const double Unit : {100000.0, 10000000.0})
        if (Value >= Unit && std::fmod(Value, Unit) == 0.0) Allowed.Numbers.insert(QString::number(qint64(Value / Unit)));
    });
  }
  for (const QString& N : DateLine) Allowed.Numbers.insert(N);
  static const QRegularExpression Word = regex::make(QStringLiteral("[A-Za-z][A-Za-z'-]+"));
  each_match(Word, Joined, [&Allowed](const QRegularExpressionMatch& M) { Allowed.Names.insert(M.captured(0).toLower()); });
  // An extra name goes in as one phrase and not into Text, so it does not allow its single words
  // on their own.
  for (const QString& Name : ExtraNames)
    if (!Name.isEmpty()) Allowed.Names.insert(Name.toLower());
  return Allowed;
}

}  // namespace qz::import_fact_check
