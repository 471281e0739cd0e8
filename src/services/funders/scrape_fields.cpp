// Dates and the other fields of a call's text. Every count, window and cut is in code points;
// the patterns' offsets are UTF-16 and are turned into code points where a window is taken.
#include "services/funders/scrape.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <algorithm>
#include <limits>

namespace qz::fund_scrape {

namespace detail {

// Reads dates, a duration, a funding line and a few passages out of the plain text of a call.
// parse_call_text cleans the text once and hands that copy to the field readers, which do not
// depend on one another and give an empty or null result when they find nothing. Dates come from
// written ranges and from short windows after cue phrases; dates_in finds candidates by shape and
// parse_date decides which are real. The regular expressions go through pattern, which puts in the
// program's own white-space set.
QRegularExpression pattern(const QString& Perl, bool IsCaseInsensitive, bool IsDotAll) {
  QString Out;
  Out.reserve(Perl.size() + 32);
  bool IsInClass = false;
  for (qsizetype I = 0; I < Perl.size(); ++I) {
    const QChar C = Perl[I];
    // An escape is taken as a pair, so an escaped bracket does not open or close a class, and the
    // second half of an escaped backslash is not read as the start of a new escape.
    if (C == u'\\' && I + 1 < Perl.size()) {
      const QChar E = Perl[I + 1];
      if (E == u's') {
        Out += IsInClass ? regex::WS_CHARS.toString() : regex::WS.toString();
      } else {
        Out += C;
        Out += E;
      }
      ++I;
      continue;
    }
    if (C == u'[' && !IsInClass) {
      IsInClass = true;
      Out += C;
      // A "]" or "^]" right after the opening bracket is a member, not the end.
      if (I + 1 < Perl.size() && Perl[I + 1] == u'^') Out += Perl[++I];
      if (I + 1 < Perl.size() && Perl[I + 1] == u']') Out += Perl[++I];
      continue;
    }
    if (C == u']' && IsInClass) IsInClass = false;
    Out += C;
  }
  QRegularExpression::PatternOptions Options;
  if (IsCaseInsensitive) Options |= QRegularExpression::CaseInsensitiveOption;
  if (IsDotAll) Options |= QRegularExpression::DotMatchesEverythingOption;
  return regex::make(Out, Options);
}

// Counts a surrogate pair as one step, so the cut at the far end does not split a character. An At
// beyond either end is clamped, and a text that runs out gives fewer code points, down to an empty
// string.
QString code_points_after(const QString& Text, qsizetype At, qsizetype Count) {
  At = std::clamp<qsizetype>(At, 0, Text.size());
  qsizetype End = At;
  for (qsizetype K = 0; K < Count && End < Text.size(); ++K) {
    if (Text[End].isHighSurrogate() && End + 1 < Text.size() && Text[End + 1].isLowSurrogate()) ++End;
    ++End;
  }
  return Text.mid(At, End - At);
}

QString code_points_before(const QString& Text, qsizetype At, qsizetype Count) {
  At = std::clamp<qsizetype>(At, 0, Text.size());
  qsizetype Start = At;
  for (qsizetype K = 0; K < Count && Start > 0; ++K) {
    --Start;
    if (Text[Start].isLowSurrogate() && Start > 0 && Text[Start - 1].isHighSurrogate()) --Start;
  }
  return Text.mid(Start, At - Start);
}

}  // namespace detail

namespace {

using namespace detail;

// The groups are non-capturing, so the expression can be placed inside larger patterns without
// shifting the capture numbers that dates and parse_date rely on. "Sep", "Sept" and "September"
// all match.
const QString MONTH = QStringLiteral(
    "(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|Jun(?:e)?|Jul(?:y)?|Aug(?:ust)?|Sep(?:t(?:ember)?)?|"
    "Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)");
const QString ORDINAL = QStringLiteral("(?:st|nd|rd|th)?");

// Finds dates by shape: "April 30, 2027", "30th of April 2027", "30-Apr-2027" and "2027-04-30". It
// does not check that the day exists, so "31 February 2027" is found here and dropped by
// parse_date.
const QRegularExpression& DATE() {
  static const QRegularExpression Re = pattern(
      QStringLiteral("(?:") + MONTH + QStringLiteral("\\s+\\d{1,2}") + ORDINAL + QStringLiteral(",?\\s+\\d{4}|\\d{1,2}") +
          ORDINAL + QStringLiteral("\\s+(?:of\\s+)?") + MONTH + QStringLiteral(",?\\s+\\d{4}|\\d{1,2}[-/ ]") + MONTH +
          QStringLiteral("[-/ ]\\d{4}|\\d{4}-\\d{2}-\\d{2})"),
      true);
  return Re;
}

// Captures start day, start month, optional start year, end day, end month and end year as groups
// 1 to 6. The end year is required, because dates lends it to a start written without one.
const QRegularExpression& RANGE() {
  static const QRegularExpression Re =
      pattern(QStringLiteral("(\\d{1,2})\\s+(") + MONTH + QStringLiteral(")(?:\\s+(\\d{4}))?\\s+to\\s+(\\d{1,2})\\s+(") +
                  MONTH + QStringLiteral(")(?:,?\\s+(\\d{4}))"),
              true);
  return Re;
}

// A cue, and a text that any match of it holds once case-folded: a text whose folding lacks
// it cannot match, and the pattern is not run over it.
struct Cue {
  QRegularExpression Pattern;
  QString Literal;
};

std::vector<Cue> compiled(const std::vector<std::pair<QString, QString>>& Texts) {
  std::vector<Cue> Out;
  for (const auto& [Pattern, Literal] : Texts) Out.push_back({pattern(Pattern, true), Literal});
  return Out;
}

std::pair<QString, QString> cue(const char* Pattern, const char* Literal) {
  return {QString::fromLatin1(Pattern), QString::fromLatin1(Literal)};
}

// For a pattern with variants the literal is a part they share: "close" serves both "close on" and
// "closes on". A new cue needs a lower-case literal, since it is searched in case-folded text; a
// capital letter in it would keep the pattern from running.
const std::vector<Cue>& DEADLINE_CUES() {
  static const std::vector<Cue> Cues = compiled(
      {cue("closing date", "closing date"), cue("last date to apply", "last date to apply"), cue("last date", "last date"),
       cue("apply by", "apply by"), cue("applications close", "applications close"),
       cue("submission deadline", "submission deadline"), cue("\\bdeadline\\b", "deadline"),
       cue("\\bdue (?:by|on)\\b", "due "), cue("\\bcloses? on\\b", "close"), cue("\\bno later than\\b", "no later than"),
       cue("\\b(?:open|accepted|received|submitted|accepting applications)\\s+(?:\\w+\\s+){0,2}?until\\b", "until")});
  return Cues;
}

const std::vector<Cue>& OPEN_CUES() {
  static const std::vector<Cue> Cues = compiled(
      {cue("applications are open", "applications are open"), cue("applications open", "applications open"),
       cue("application opens", "application opens"), cue("\\bopens on\\b", "opens on"), cue("call opens", "call opens"),
       cue("opening date", "opening date"), cue("opened on", "opened on"), cue("open from", "open from"),
       cue("launches on", "launches on"), cue("launched on", "launched on"), cue("launch date", "launch date")});
  return Cues;
}

constexpr int CUE_WINDOW = 80;

// Looks at the first three letters alone, so "Sept" and "September" both give index 8 and month 9.
// An unknown name gives -1 + 1 = 0, which make_date refuses.
int month_number(const QString& Token) {
  static const QStringList Keys{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                                QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                                QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  return int(Keys.indexOf(Token.left(3).toLower())) + 1;
}

std::optional<int> number(const QString& Digits) {
  const std::optional<long long> V = text::parse_int(Digits);
  if (!V || *V < 0 || *V > std::numeric_limits<int>::max()) return std::nullopt;
  return int(*V);
}

std::optional<QDate> make_date(std::optional<int> Day, int Month, std::optional<int> Year) {
  if (!Day || !Year || *Year < 1 || *Year > 9999 || Month < 1 || Month > 12) return std::nullopt;
  if (!QDate::isValid(*Year, Month, *Day)) return std::nullopt;
  return QDate(*Year, Month, *Day);
}

std::vector<QDate> dates_in(const QString& Fragment) {
  std::vector<QDate> Out;
  // Every date holds a digit; most windows after a cue word hold none.
  if (!std::any_of(Fragment.begin(), Fragment.end(), [](QChar C) { return C.isDigit(); })) return Out;
  QRegularExpressionMatchIterator It = DATE().globalMatch(Fragment);
  while (It.hasNext()) {
    const QRegularExpressionMatch M = It.next();
    if (const auto D = parse_date(M.captured(0))) Out.push_back(*D);
  }
  return Out;
}

// Collects dates that follow a cue, not those written before it. Windows of nearby cues can
// overlap, and "last date" also matches inside "last date to apply", so a date may come back more
// than once. That does no harm in dates, which takes the smallest or largest.
std::vector<QDate> dates_after(const QString& Text, const QString& Folded, const std::vector<Cue>& Cues) {
  std::vector<QDate> Out;
  for (const Cue& C : Cues) {
    if (!Folded.contains(C.Literal)) continue;
    QRegularExpressionMatchIterator It = C.Pattern.globalMatch(Text);
    while (It.hasNext()) {
      const QRegularExpressionMatch M = It.next();
      const std::vector<QDate> Found = dates_in(code_points_after(Text, M.capturedEnd(0), CUE_WINDOW));
      Out.insert(Out.end(), Found.begin(), Found.end());
    }
  }
  return Out;
}

QString iso_or_empty(const std::optional<QDate>& D) { return D ? dates::iso_date(*D) : QString(); }

json_text::Json js(const QString& S) { return S.toStdString(); }

json_text::Json js_list(const QStringList& L) {
  json_text::Json A = json_text::Json::array();
  for (const QString& S : L) A.push_back(S.toStdString());
  return A;
}

}  // namespace

namespace detail {

// Brings the written forms to one shape, then demands that the whole text match a pattern. "30th
// of April, 2027" loses its comma, then "th", then "of ", and "30 April 2027" matches DAY_FIRST as
// day 30, month 4, year 2027. Other words around the date make it fail.
std::optional<QDate> parse_date(const QString& Fragment) {
  static const QRegularExpression ISO = pattern(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
  // The digit before the suffix is required, or the "st" of "August" would be cut away.
  static const QRegularExpression SUFFIX = pattern(QStringLiteral("(?<=\\d)(?:st|nd|rd|th)\\b"), true);
  static const QRegularExpression OF = pattern(QStringLiteral("\\bof\\s+"), true);
  static const QRegularExpression MONTH_FIRST =
      pattern(QStringLiteral("(") + MONTH + QStringLiteral(")\\s+(\\d{1,2})\\s+(\\d{4})"), true);
  static const QRegularExpression DAY_FIRST =
      pattern(QStringLiteral("(\\d{1,2})\\s+(") + MONTH + QStringLiteral(")\\s+(\\d{4})"), true);
  // Most found dates are already in their plain form ("30 April 2027"): single spaces, no
  // comma, dash, slash, ordinal suffix or "of". Those skip the normalising replacements.
  bool IsPlain = !Fragment.startsWith(u' ') && !Fragment.endsWith(u' ');
  for (qsizetype I = 0; IsPlain && I < Fragment.size(); ++I) {
    const QChar C = Fragment[I];
    const bool IsSeparator = C == u',' || C == u'-' || C == u'/' || (C != u' ' && text::is_space(C));
    const bool IsDoubleSpace = C == u' ' && I + 1 < Fragment.size() && Fragment[I + 1] == u' ';
    const bool IsSuffix = C.isDigit() && I + 1 < Fragment.size() && Fragment[I + 1].isLetter();
    const bool IsOf = (C == u'o' || C == u'O') && I + 1 < Fragment.size() && (Fragment[I + 1] == u'f' || Fragment[I + 1] == u'F');
    if (IsSeparator || IsDoubleSpace || IsSuffix || IsOf) IsPlain = false;
  }
  QString S = IsPlain ? Fragment : text::collapse(QString(Fragment).replace(u',', u' '));
  // An ISO date has to keep its dashes: turned into spaces, "2027 04 30" would match none of the
  // three patterns below.
  if (!IsPlain && !regex::full_match(ISO, S)) {
    S = regex::replace(SUFFIX, S, QString());
    S = regex::replace(OF, S, QString());
    S.replace(u'-', u' ').replace(u'/', u' ');
    S = text::collapse(S);
  }
  if (const QRegularExpressionMatch M = regex::fullmatch(ISO, S); M.hasMatch())
    return make_date(number(M.captured(3)), number(M.captured(2)).value_or(0), number(M.captured(1)));
  if (const QRegularExpressionMatch M = regex::fullmatch(MONTH_FIRST, S); M.hasMatch())
    return make_date(number(M.captured(2)), month_number(M.captured(1)), number(M.captured(3)));
  if (const QRegularExpressionMatch M = regex::fullmatch(DAY_FIRST, S); M.hasMatch())
    return make_date(number(M.captured(1)), month_number(M.captured(2)), number(M.captured(3)));
  return std::nullopt;
}

// Pools the ends of written ranges with the dates found after cues, then keeps the earliest
// opening date and the latest deadline. With deadlines of 1 March and 15 March 2027 the result is
// 15 March. Either side is empty when nothing was found for it.
std::pair<std::optional<QDate>, std::optional<QDate>> dates(const QString& Text) {
  std::vector<QDate> Opening, Deadlines;
  QRegularExpressionMatchIterator It = RANGE().globalMatch(Text);
  while (It.hasNext()) {
    const QRegularExpressionMatch M = It.next();
    const bool HasStartYear = M.capturedLength(3) > 0;
    const std::optional<int> EndYear = number(M.captured(6));
    const std::optional<QDate> End = make_date(number(M.captured(4)), month_number(M.captured(5)), EndYear);
    std::optional<QDate> Start =
        make_date(number(M.captured(1)), month_number(M.captured(2)), HasStartYear ? number(M.captured(3)) : EndYear);
    // A start that borrowed the end year cannot fall after the end: the range crosses the turn
    // of the year, so the start is in the year before ("20 December to 10 January 2027").
    if (!HasStartYear && End && Start && *Start > *End && EndYear)
      Start = make_date(number(M.captured(1)), month_number(M.captured(2)), *EndYear - 1);
    // The two ends are kept independently, so a range with an impossible start still yields its
    // deadline.
    if (Start) Opening.push_back(*Start);
    if (End) Deadlines.push_back(*End);
  }
  // Folded once for both cue lists and used for the literal test alone. Matching stays on Text,
  // because folding can change the length ("ß" becomes "ss") and offsets into the folded copy
  // would not fit.
  const QString Folded = text::casefold(Text);
  const std::vector<QDate> O = dates_after(Text, Folded, OPEN_CUES());
  Opening.insert(Opening.end(), O.begin(), O.end());
  const std::vector<QDate> D = dates_after(Text, Folded, DEADLINE_CUES());
  Deadlines.insert(Deadlines.end(), D.begin(), D.end());
  std::optional<QDate> Open, Close;
  if (!Opening.empty()) Open = *std::min_element(Opening.begin(), Opening.end());
  if (!Deadlines.empty()) Close = *std::max_element(Deadlines.begin(), Deadlines.end());
  return {Open, Close};
}

// Finds phrases made of a count and a unit, ranks them by the words around them and returns the
// best one with its length in days. "a 6-week residency" gives "6-week" and 6 * 7 = 42. The phrase
// is returned even when its day count does not fit.
std::pair<QString, std::optional<long long>> duration(const QString& Text) {
  static const QRegularExpression DURATION = pattern(
      QStringLiteral("((?:up to\\s+)?(?:\\d+|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)[\\s-]"
                     "(?:day|week|month|year)s?)"),
      true);
  static const QRegularExpression NUMBER =
      pattern(QStringLiteral("(\\d+|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)"), true);
  static const QRegularExpression UNIT = pattern(QStringLiteral("(day|week|month|year)"), true);
  static const QStringList NEAR{QStringLiteral("lasting"), QStringLiteral("duration"), QStringLiteral("residency"),
                                QStringLiteral("period"), QStringLiteral("programme runs"), QStringLiteral("program runs")};
  static const QStringList NOT_BEFORE{QStringLiteral("more than"), QStringLiteral("less than"), QStringLiteral("older than"),
                                      QStringLiteral("at least"),  QStringLiteral("within"),    QStringLiteral("over "),
                                      QStringLiteral("under ")};
  static const QStringList NOT_AFTER{QStringLiteral("of operation"), QStringLiteral("of full-time"),
                                     QStringLiteral("of experience"), QStringLiteral("old"),
                                     QStringLiteral("ago"), QStringLiteral("of age"),
                                     QStringLiteral("before"), QStringLiteral("to ")};
  static const QStringList WORDS{QStringLiteral("one"), QStringLiteral("two"),   QStringLiteral("three"), QStringLiteral("four"),
                                 QStringLiteral("five"), QStringLiteral("six"),  QStringLiteral("seven"), QStringLiteral("eight"),
                                 QStringLiteral("nine"), QStringLiteral("ten"),  QStringLiteral("eleven"), QStringLiteral("twelve")};
  // Lower is better: 0 beside a word such as "residency", 1 without a hint, 2 near "decision", 3
  // for an excluded phrase. The exclusions are tested first, so "at least 2 years" stays at 3 even
  // with "programme runs" close by.
  auto rank = [&](const QRegularExpressionMatch& M) {
    const QString Before = code_points_before(Text, M.capturedStart(0), 30).toLower();
    const QString After = code_points_after(Text, M.capturedEnd(0), 20).toLower();
    const QString B = text::rstrip(Before);
    for (const QString& W : NOT_BEFORE)
      if (B.endsWith(text::strip(W))) return 3;
    const QString A = text::lstrip(After);
    for (const QString& W : NOT_AFTER)
      if (A.startsWith(W)) return 3;
    for (const QString& W : NEAR)
      if (Before.contains(W) || After.contains(W)) return 0;
    if (Before.contains(u"decision") || After.contains(u"decision")) return 2;
    return 1;
  };
  QRegularExpressionMatch Best;
  int BestRank = 99;
  QRegularExpressionMatchIterator It = DURATION.globalMatch(Text);
  while (It.hasNext()) {
    const QRegularExpressionMatch M = It.next();
    const int R = rank(M);
    // Strictly smaller, so the first phrase in the text wins among equals.
    if (R < BestRank) {
      BestRank = R;
      Best = M;
    }
  }
  // Covers both a text without any phrase, where the rank is still 99, and one where all phrases
  // were excluded.
  if (BestRank >= 3) return {QString(), std::nullopt};
  const QString Phrase = text::collapse(Best.captured(0));
  const QRegularExpressionMatch N = NUMBER.match(Phrase);
  const QRegularExpressionMatch U = UNIT.match(Phrase);
  if (!N.hasMatch() || !U.hasMatch()) return {Phrase, std::nullopt};
  const QString Word = N.captured(1).toLower();
  std::optional<long long> Count;
  if (const qsizetype W = WORDS.indexOf(Word); W >= 0)
    Count = W + 1;
  else
    Count = text::parse_int(Word);  // none when it does not fit in 64 bits
  const QString Unit = U.captured(1).toLower();
  // A month counts as 30 days and a year as 365, so "up to three months" gives 90.
  const long long PerUnit = Unit == u"day" ? 1 : Unit == u"week" ? 7 : Unit == u"month" ? 30 : 365;
  // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
  if (!Count || *Count > std::numeric_limits<long long>::max() / PerUnit) return {Phrase, std::nullopt};
  return {Phrase, *Count * PerUnit};
}

// Returns the first line in reading order that holds a currency mark, whichever mark it is; the
// letter codes match in capitals alone. Lines above 180 code points are passed over, so an amount
// inside a long paragraph is not reported.
QString funding(const QString& Text) {
  static const QStringList MARKS{QStringLiteral("£"), QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("USD"),
                                 QStringLiteral("INR")};
  for (const QString& Line : Text.split(u'\n')) {
    if (text::code_point_length(Line) > 180) continue;
    for (const QString& M : MARKS)
      if (Line.contains(M)) return text::strip(Line);
  }
  return {};
}

// Needles have to be given case-folded, since they are compared with folded text. The first
// paragraph holding any of them wins, whatever the order of the needles, and it is returned with
// its own capitals, on one line and cut to 600.
QString paragraph_containing(const QString& Text, const QStringList& Needles) {
  static const QRegularExpression BOUNDARY = pattern(QStringLiteral("\\n\\s*\\n"));
  // A paragraph that holds a needle is part of a text that holds it.
  const QString Whole = text::casefold(Text);
  if (std::none_of(Needles.begin(), Needles.end(), [&](const QString& N) { return Whole.contains(N); })) return {};
  for (const QString& Paragraph : regex::split(BOUNDARY, Text)) {
    const QString Folded = text::casefold(Paragraph);
    for (const QString& N : Needles)
      if (Folded.contains(N)) return text::cut(text::collapse(Paragraph), 600);
  }
  return {};
}

// Reads the lines below the first "following documents" as a list of at most six items. The rest
// of the phrase's own line is dropped, and a window without a line break gives an empty list.
QStringList documents(const QString& Text) {
  static const QRegularExpression PHRASE = pattern(QStringLiteral("following documents(.{0,700})"), true, true);
  const QRegularExpressionMatch M = PHRASE.match(Text);
  if (!M.hasMatch()) return {};
  const QString Window = M.captured(1);
  const qsizetype Break = Window.indexOf(u'\n');
  if (Break < 0) return {};
  QStringList Out;
  for (const QString& Line : Window.mid(Break + 1).split(u'\n')) {
    const QString Item = text::strip(Line, QStringLiteral(" -*\u2022\t"));
    if (Item.isEmpty()) continue;
    if (text::code_point_length(Item) > 140) {
      // A long line before the first item is skipped like an introduction; after an item it ends
      // the list.
      if (!Out.isEmpty()) break;
      continue;
    }
    if (text::casefold(Item).contains(u"deadline")) break;
    Out.append(Item);
    if (Out.size() == 6) break;
  }
  return Out;
}

}  // namespace detail

std::vector<QDate> bare_dates(const QString& Text) { return dates_in(Text); }

// Cleaning comes first because the readers count on its form: cue phrases are written with single
// spaces, funding and documents split at "\n", and paragraph_containing needs blank lines between
// paragraphs.
json_text::Json parse_call_text(const QString& Text) {
  const QString Clean = clean_text(Text);
  const auto [Open, Close] = detail::dates(Clean);
  const auto [Phrase, Days] = detail::duration(Clean);
  json_text::Json Out = json_text::Json::object();
  Out["opened_on"] = js(iso_or_empty(Open));
  Out["deadline"] = js(iso_or_empty(Close));
  Out["duration"] = js(Phrase);
  // An unknown length is written as null, so it cannot be mistaken for a count of 0 days.
  Out["duration_days"] = Days ? json_text::Json(*Days) : json_text::Json(nullptr);
  Out["funding"] = js(detail::funding(Clean));
  Out["eligibility"] = js(detail::paragraph_containing(Clean, {QStringLiteral("eligib"), QStringLiteral("who can apply")}));
  Out["requirements"] =
      js(detail::paragraph_containing(Clean, {QStringLiteral("how to apply"), QStringLiteral("following documents")}));
  Out["required_documents"] = js_list(detail::documents(Clean));
  Out["focus_areas"] = json_text::Json::array();
  return Out;
}

}  // namespace qz::fund_scrape
