/*
 * Does Unicode-aware work on QString text: stripping, splitting, case changes, number reading and
 * English plurals. Strings are stored as UTF-16 units, so code that must see whole characters goes
 * through code_point_at or code_point_before, while white-space and line-break scans go unit by
 * unit. parse_int and parse_decimal first turn their input into ASCII with number_ascii and return
 * no value when the text is not a complete number. The functions share no mutable state, just
 * constant tables; the two that are searched by bisection, LONG_TITLES and the case-folding table,
 * must stay sorted.
 */
#include "utils/text.h"

#include "utils/casefold_table.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace qz::text {
namespace {

// Width is the distance a scan must move, 1 or 2 units, so a loop that steps by it makes progress.
struct CodePoint {
  char32_t Value;
  qsizetype Width;  // UTF-16 units
};

// The code point starting at unit I; a lone surrogate stands for itself.
CodePoint code_point_at(QStringView S, qsizetype I) {
  const char16_t U = S[I].unicode();
  if (QChar::isHighSurrogate(U) && I + 1 < S.size() && QChar::isLowSurrogate(S[I + 1].unicode()))
    return {QChar::surrogateToUcs4(U, S[I + 1].unicode()), 2};
  return {U, 1};
}

// The code point ending just before unit End.
CodePoint code_point_before(QStringView S, qsizetype End) {
  // End must be at least 1. The End >= 2 test does for the start of the text what code_point_at
  // does for its end.
  const char16_t U = S[End - 1].unicode();
  if (QChar::isLowSurrogate(U) && End >= 2 && QChar::isHighSurrogate(S[End - 2].unicode()))
    return {QChar::surrogateToUcs4(S[End - 2].unicode(), U), 2};
  return {U, 1};
}

std::vector<char32_t> code_points(QStringView S) {
  std::vector<char32_t> Out;
  Out.reserve(size_t(S.size()));
  for (qsizetype I = 0; I < S.size();) {
    const CodePoint C = code_point_at(S, I);
    Out.push_back(C.Value);
    I += C.Width;
  }
  return Out;
}

void append_code_point(QString& Out, char32_t C) {
  if (QChar::requiresSurrogates(C)) {
    Out.append(QChar(QChar::highSurrogate(C)));
    Out.append(QChar(QChar::lowSurrogate(C)));
  } else {
    Out.append(QChar(char16_t(C)));
  }
}

QString code_point_text(char32_t C) {
  QString Out;
  append_code_point(Out, C);
  return Out;
}

bool contains(const std::vector<char32_t>& Set, char32_t C) {
  return std::find(Set.begin(), Set.end(), C) != Set.end();
}

// White space never lies outside the BMP, so the plain strips can scan UTF-16 units.
qsizetype first_kept(QStringView S) {
  qsizetype I = 0;
  while (I < S.size() && is_space(S[I])) ++I;
  return I;
}

qsizetype last_kept_end(QStringView S, qsizetype From) {
  // From keeps the end from passing the start: on an all-blank text both are S.size(), so strip
  // takes a length of 0 and not a negative one.
  qsizetype E = S.size();
  while (E > From && is_space(S[E - 1])) --E;
  return E;
}

qsizetype first_kept(QStringView S, const std::vector<char32_t>& Chars) {
  qsizetype I = 0;
  while (I < S.size()) {
    // Compared by whole code points, since the caller's set may hold characters outside the BMP;
    // half of a surrogate pair is not matched on its own.
    const CodePoint C = code_point_at(S, I);
    if (!contains(Chars, C.Value)) break;
    I += C.Width;
  }
  return I;
}

qsizetype last_kept_end(QStringView S, qsizetype From, const std::vector<char32_t>& Chars) {
  qsizetype E = S.size();
  while (E > From) {
    const CodePoint C = code_point_before(S, E);
    if (!contains(Chars, C.Value)) break;
    E -= C.Width;
  }
  return E;
}

// U+001F is white space for is_space but does not break a line here. The listed characters each
// fit one UTF-16 unit, so split_lines can scan units.
bool is_line_break(char16_t U) {
  switch (U) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x001C: case 0x001D: case 0x001E:
    case 0x0085: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

// Cased characters that carry no case mapping of their own (Other_Lowercase and
// Other_Uppercase without a mapping: ordinal indicators, modifier letters, squared letters);
// every other cased character is a cased letter category or has a mapping.
constexpr std::array<std::pair<char32_t, char32_t>, 24> CASED_WITHOUT_MAPPING{{
    {0xAA, 0xAA},       {0xBA, 0xBA},       {0x2B0, 0x2B8},     {0x2C0, 0x2C1},
    {0x2E0, 0x2E4},     {0x37A, 0x37A},     {0x1D2C, 0x1D6A},   {0x1D78, 0x1D78},
    {0x1D9B, 0x1DBF},   {0x2071, 0x2071},   {0x207F, 0x207F},   {0x2090, 0x209C},
    {0x2C7C, 0x2C7D},   {0xA69C, 0xA69D},   {0xA770, 0xA770},   {0xA7F8, 0xA7F9},
    {0xAB5C, 0xAB5F},   {0x10780, 0x10780}, {0x10783, 0x10785}, {0x10787, 0x107B0},
    {0x107B2, 0x107BA}, {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189},
}};

// Case_Ignorable beyond the mark, format, modifier-letter and modifier-symbol categories: the
// characters that may stand inside a word (apostrophes, full stops, colons, middle dots).
constexpr std::array<char32_t, 17> CASE_IGNORABLE_PUNCTUATION{
    0x27,   0x2E,   0x3A,   0xB7,   0x387,  0x55F,  0x5F4,  0x2018, 0x2019,
    0x2024, 0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};

bool is_case_ignorable(char32_t C) {
  switch (QChar::category(C)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
      return true;
    default:
      return std::find(CASE_IGNORABLE_PUNCTUATION.begin(), CASE_IGNORABLE_PUNCTUATION.end(), C) !=
             CASE_IGNORABLE_PUNCTUATION.end();
  }
}

// Title-case mappings longer than one code point (the unconditional special casings); every
// other character's full title case is its simple one.
struct LongTitle {
  char16_t From;
  std::array<char16_t, 3> To;  // zero-padded
};
// Must stay ascending by From, because append_title finds entries by binary search.
constexpr std::array<LongTitle, 48> LONG_TITLES{{
    {0x00DF, {0x0053, 0x0073}},         {0x0149, {0x02BC, 0x004E}},
    {0x01F0, {0x004A, 0x030C}},         {0x0390, {0x0399, 0x0308, 0x0301}},
    {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0582}},
    {0x1E96, {0x0048, 0x0331}},         {0x1E97, {0x0054, 0x0308}},
    {0x1E98, {0x0057, 0x030A}},         {0x1E99, {0x0059, 0x030A}},
    {0x1E9A, {0x0041, 0x02BE}},         {0x1F50, {0x03A5, 0x0313}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}},
    {0x1F56, {0x03A5, 0x0313, 0x0342}}, {0x1FB2, {0x1FBA, 0x0345}},
    {0x1FB4, {0x0386, 0x0345}},         {0x1FB6, {0x0391, 0x0342}},
    {0x1FB7, {0x0391, 0x0342, 0x0345}}, {0x1FC2, {0x1FCA, 0x0345}},
    {0x1FC4, {0x0389, 0x0345}},         {0x1FC6, {0x0397, 0x0342}},
    {0x1FC7, {0x0397, 0x0342, 0x0345}}, {0x1FD2, {0x0399, 0x0308, 0x0300}},
    {0x1FD3, {0x0399, 0x0308, 0x0301}}, {0x1FD6, {0x0399, 0x0342}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}},
    {0x1FE3, {0x03A5, 0x0308, 0x0301}}, {0x1FE4, {0x03A1, 0x0313}},
    {0x1FE6, {0x03A5, 0x0342}},         {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0345}},         {0x1FF4, {0x038F, 0x0345}},
    {0x1FF6, {0x03A9, 0x0342}},         {0x1FF7, {0x03A9, 0x0342, 0x0345}},
    {0xFB00, {0x0046, 0x0066}},         {0xFB01, {0x0046, 0x0069}},
    {0xFB02, {0x0046, 0x006C}},         {0xFB03, {0x0046, 0x0066, 0x0069}},
    {0xFB04, {0x0046, 0x0066, 0x006C}}, {0xFB05, {0x0053, 0x0074}},
    {0xFB06, {0x0053, 0x0074}},         {0xFB13, {0x0544, 0x0576}},
    {0xFB14, {0x0544, 0x0565}},         {0xFB15, {0x0544, 0x056B}},
    {0xFB16, {0x054E, 0x0576}},         {0xFB17, {0x0544, 0x056D}},
}};

void append_title(QString& Out, char32_t C) {
  const auto It = std::lower_bound(LONG_TITLES.begin(), LONG_TITLES.end(), C,
                                   [](const LongTitle& T, char32_t V) { return T.From < V; });
  // lower_bound gives the first entry not below C, which may be another character or the end, so
  // both tests are needed. U+00DF becomes 0053 0073, "Ss", and its zero padding is skipped.
  if (It != LONG_TITLES.end() && It->From == C) {
    for (char16_t U : It->To)
      if (U != 0) Out.append(QChar(U));
    return;
  }
  append_code_point(Out, QChar::toTitleCase(C));
}

// A capital sigma is final when a cased character precedes it and none follows it, looking
// past case-ignorable characters on both sides.
bool is_final_sigma(const std::vector<char32_t>& Cps, size_t I) {
  // Some characters, such as U+02B0, are both case-ignorable and cased. They are skipped here, so
  // they do not count as the cased neighbour on either side.
  size_t J = I;
  while (J > 0 && is_case_ignorable(Cps[J - 1])) --J;
  if (J == 0 || !is_cased(Cps[J - 1])) return false;
  J = I + 1;
  while (J < Cps.size() && is_case_ignorable(Cps[J])) ++J;
  return J == Cps.size() || !is_cased(Cps[J]);
}

// The text as the ASCII that parse_int and parse_float read: non-ASCII white space becomes
// a blank and a decimal digit of any script its ASCII digit. Any other non-ASCII character
// makes the text unreadable.
std::optional<std::string> number_ascii(const QString& Text) {
  std::string Out;
  Out.reserve(size_t(Text.size()));
  const QStringView S(Text);
  for (qsizetype I = 0; I < S.size();) {
    const CodePoint C = code_point_at(S, I);
    I += C.Width;
    // Control characters such as U+001C pass through unchanged and later make the number readers
    // refuse the text, although is_space counts that one as white space.
    if (C.Value < 127) {
      Out.push_back(char(C.Value));
    } else if (is_space(C.Value)) {
      Out.push_back(' ');
    } else if (QChar::category(C.Value) == QChar::Number_DecimalDigit) {
      // digitValue gives 0 to 9 here: the Arabic-Indic three, U+0663, becomes '3'.
      Out.push_back(char('0' + QChar::digitValue(C.Value)));
    } else {
      return std::nullopt;
    }
  }
  return Out;
}

// The ASCII blanks the number readers skip; U+001C..U+001F are not among them.
bool is_number_blank(char C) {
  return C == ' ' || (C >= '\t' && C <= '\r');
}

bool is_ascii_digit(char C) { return C >= '0' && C <= '9'; }

void trim_number_blanks(std::string& S) {
  size_t B = 0;
  while (B < S.size() && is_number_blank(S[B])) ++B;
  size_t E = S.size();
  while (E > B && is_number_blank(S[E - 1])) --E;
  S = S.substr(B, E - B);
}

// A alone is lowered, so B must be passed in lower case.
bool equals_ignoring_case(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return (X >= 'A' && X <= 'Z' ? char(X + 32) : X) == Y;
         });
}

}  // namespace

bool is_space(char32_t C) noexcept {
  switch (C) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x001C: case 0x001D: case 0x001E: case 0x001F:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The zero-width space U+200B, just past this range, does not count as white space.
      return C >= 0x2000 && C <= 0x200A;
  }
}

QString strip(const QString& Text) {
  const QStringView S(Text);
  const qsizetype B = first_kept(S);
  return S.mid(B, last_kept_end(S, B) - B).toString();
}

// Asked of every run of every line of an imported page, several times over: no stripped copy is
// made.
bool is_blank(const QString& Text) { return first_kept(Text) == Text.size(); }

QString lstrip(const QString& Text) { return Text.mid(first_kept(Text)); }

QString rstrip(const QString& Text) { return Text.left(last_kept_end(Text, 0)); }

// An empty Chars strips nothing; it does not fall back to white space.
QString strip(const QString& Text, const QString& Chars) {
  const auto Set = code_points(Chars);
  const QStringView S(Text);
  const qsizetype B = first_kept(S, Set);
  return S.mid(B, last_kept_end(S, B, Set) - B).toString();
}

QString lstrip(const QString& Text, const QString& Chars) {
  return Text.mid(first_kept(Text, code_points(Chars)));
}

QString rstrip(const QString& Text, const QString& Chars) {
  return Text.left(last_kept_end(Text, 0, code_points(Chars)));
}

QStringList split(const QString& Text, qsizetype MaxSplit) {
  QStringList Out;
  const QStringView S(Text);
  const qsizetype N = S.size();
  qsizetype I = 0;
  // A negative MaxSplit means no limit. With 0 the loop is skipped and the text comes back as one
  // piece without its leading blanks.
  qsizetype Left = MaxSplit < 0 ? std::numeric_limits<qsizetype>::max() : MaxSplit;
  while (Left-- > 0) {
    while (I < N && is_space(S[I])) ++I;
    if (I == N) break;
    const qsizetype J = I;
    while (I < N && !is_space(S[I])) ++I;
    Out.append(S.mid(J, I - J).toString());
  }
  // Once the limit is reached the rest is one piece, without its leading blanks but with its
  // trailing ones: "a b  c " split once gives "a" and "b  c ".
  if (I < N) {
    while (I < N && is_space(S[I])) ++I;
    if (I != N) Out.append(S.mid(I).toString());
  }
  return Out;
}

QStringList split_lines(const QString& Text, bool KeepEnds) {
  QStringList Out;
  const QStringView S(Text);
  const qsizetype N = S.size();
  qsizetype I = 0;
  // A line starts only while units remain, so a closing break adds no empty line: "a", LF, "b", LF
  // gives two lines, and an empty text gives an empty list.
  while (I < N) {
    const qsizetype J = I;
    while (I < N && !is_line_break(S[I].unicode())) ++I;
    qsizetype End = I;
    if (I < N) {
      // CR LF counts as one break; taken singly it would yield an extra empty line.
      I += (S[I] == u'\r' && I + 1 < N && S[I + 1] == u'\n') ? 2 : 1;
      if (KeepEnds) End = I;
    }
    Out.append(S.mid(J, End - J).toString());
  }
  return Out;
}

// split drops the blanks at both ends and yields no empty pieces, so "  a   b " becomes "a b".
QString collapse(const QString& Text) { return split(Text).join(u' '); }

qsizetype code_point_length(const QString& Text) {
  const QStringView S(Text);
  qsizetype Count = 0;
  for (qsizetype I = 0; I < S.size(); I += code_point_at(S, I).Width) ++Count;
  return Count;
}

QString cut(const QString& Text, qsizetype MaxCodePoints) {
  const QStringView S(Text);
  qsizetype I = 0;
  for (qsizetype Taken = 0; Taken < MaxCodePoints && I < S.size(); ++Taken)
    I += code_point_at(S, I).Width;
  return Text.left(I);
}

QString upper_first(const QString& Text) {
  if (Text.isEmpty()) return Text;
  // W keeps a leading surrogate pair together. The string form of toUpper may return more
  // characters than it was given; the rest of the text is copied as it is.
  const qsizetype W = code_point_at(Text, 0).Width;
  return Text.left(W).toUpper() + QStringView(Text).mid(W);
}

QString title_case(const QString& Text) {
  // Decoded up front so that is_final_sigma can look both ways from a position.
  const auto Cps = code_points(Text);
  QString Out;
  Out.reserve(Text.size());
  bool PreviousIsCased = false;
  for (size_t I = 0; I < Cps.size(); ++I) {
    const char32_t C = Cps[I];
    // A character takes title case when the one before it is not cased. So "it's" becomes "It'S":
    // the apostrophe is uncased and the next letter starts afresh.
    if (!PreviousIsCased)
      append_title(Out, C);
    else if (C == 0x03A3)
      Out.append(QChar(is_final_sigma(Cps, I) ? u'\u03C2' : u'\u03C3'));
    else
      Out.append(code_point_text(C).toLower());
    PreviousIsCased = is_cased(C);
  }
  return Out;
}

bool is_cased(char32_t C) noexcept {
  switch (QChar::category(C)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
      return true;
    default:
      break;
  }
  // Catches characters outside the three letter categories that still have a mapping, such as the
  // Roman numeral U+2160.
  if (QChar::toLower(C) != C || QChar::toUpper(C) != C || QChar::toTitleCase(C) != C) return true;
  return std::any_of(CASED_WITHOUT_MAPPING.begin(), CASED_WITHOUT_MAPPING.end(),
                     [C](const auto& R) { return C >= R.first && C <= R.second; });
}

std::optional<long long> parse_int(const QString& Text) {
  const auto Ascii = number_ascii(Text);
  if (!Ascii) return std::nullopt;
  const std::string& S = *Ascii;
  size_t I = 0;
  while (I < S.size() && is_number_blank(S[I])) ++I;
  bool IsNegative = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) IsNegative = S[I++] == '-';
  // Accumulated as a negative number so that the most negative value fits.
  long long Value = 0;
  bool HasDigit = false;
  char Previous = '\0';
  for (; I < S.size(); ++I) {
    const char C = S[I];
    if (is_ascii_digit(C)) {
      const int D = C - '0';
      // Tested before the multiplication, since signed overflow is undefined. Division truncates
      // toward zero, which rounds this negative bound up: with Value at -922337203685477580 a
      // digit 8 still fits and gives the minimum, while a digit 9 makes the bound
      // -922337203685477579 and fails.
      if (Value < (std::numeric_limits<long long>::min() + D) / 10) return std::nullopt;
      Value = Value * 10 - D;
      HasDigit = true;
    } else if (C == '_') {
      // Previous starts as '\0', so "_1" fails here, as does "1__0"; a trailing underscore is
      // caught after the loop.
      if (!is_ascii_digit(Previous)) return std::nullopt;
    } else {
      break;
    }
    Previous = C;
  }
  if (!HasDigit || Previous == '_') return std::nullopt;
  while (I < S.size() && is_number_blank(S[I])) ++I;
  if (I != S.size()) return std::nullopt;
  if (IsNegative) return Value;
  // The minimum has no positive counterpart in long long, so negating it would overflow.
  if (Value == std::numeric_limits<long long>::min()) return std::nullopt;
  return -Value;
}

std::optional<double> parse_decimal(const QString& Text) {
  auto Ascii = number_ascii(Text);
  if (!Ascii) return std::nullopt;
  std::string S;
  // An underscore must stand between two digits; the underscores are then dropped.
  char Previous = '\0';
  for (const char C : *Ascii) {
    if (C == '_') {
      if (!is_ascii_digit(Previous)) return std::nullopt;
    } else {
      if (Previous == '_' && !is_ascii_digit(C)) return std::nullopt;
      S.push_back(C);
    }
    Previous = C;
  }
  if (Previous == '_') return std::nullopt;
  // Blanks are trimmed only outside the sign: " -5 " is read, but "- 5" leaves a blank before the
  // digits and is refused below.
  trim_number_blanks(S);

  size_t I = 0;
  bool IsNegative = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) IsNegative = S[I++] == '-';
  // from_chars accepts no leading plus, so Body starts after the sign and Sign is applied at the
  // end, which also turns "-0" into -0.0.
  const std::string_view Body = std::string_view(S).substr(I);
  const double Sign = IsNegative ? -1.0 : 1.0;
  if (equals_ignoring_case(Body, "inf") || equals_ignoring_case(Body, "infinity"))
    return Sign * std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(Body, "nan"))
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), Sign);

  // digits [. digits] | . digits, then an optional exponent with at least one digit.
  size_t P = 0;
  size_t IntDigits = 0, FracDigits = 0;
  while (P < Body.size() && is_ascii_digit(Body[P])) ++P, ++IntDigits;
  const size_t IntEnd = P;
  if (P < Body.size() && Body[P] == '.') {
    ++P;
    while (P < Body.size() && is_ascii_digit(Body[P])) ++P, ++FracDigits;
  }
  // Lets "5." and ".5" through but not a lone ".".
  if (IntDigits + FracDigits == 0) return std::nullopt;
  long long Exponent = 0;
  if (P < Body.size() && (Body[P] == 'e' || Body[P] == 'E')) {
    ++P;
    bool IsExponentNegative = false;
    if (P < Body.size() && (Body[P] == '+' || Body[P] == '-'))
      IsExponentNegative = Body[P++] == '-';
    const size_t ExponentStart = P;
    while (P < Body.size() && is_ascii_digit(Body[P])) {
      // Capped so that a long run of digits cannot overflow. from_chars reads the exponent from
      // Body itself; this copy serves to tell overflow from underflow.
      Exponent = std::min<long long>(Exponent * 10 + (Body[P] - '0'), 1'000'000'000);
      ++P;
    }
    if (P == ExponentStart) return std::nullopt;
    if (IsExponentNegative) Exponent = -Exponent;
  }
  // Trailing text is refused here, because from_chars would stop in front of it and report success
  // for the part it had read.
  if (P != Body.size()) return std::nullopt;

  double Value = 0.0;
  const auto Result = std::from_chars(Body.data(), Body.data() + Body.size(), Value);
  if (Result.ec == std::errc::result_out_of_range) {
    // Out of range either way: its decimal magnitude says whether it overflowed or underflowed.
    long long Magnitude = 0;
    // Magnitude is the power of ten of the first significant digit, before the exponent. "123e400"
    // has IntEnd 3 and FirstNonZero 0, giving 2; ".001e-400" has IntEnd 0 and FirstNonZero 3,
    // giving -3.
    const size_t FirstNonZero = Body.find_first_not_of("0.");
    if (FirstNonZero < IntEnd)
      Magnitude = static_cast<long long>(IntEnd - FirstNonZero) - 1;
    else
      Magnitude = -static_cast<long long>(FirstNonZero - IntEnd);
    // In those examples 2 + 400 is above zero and means infinity, while -3 - 400 means zero.
    Value = Magnitude + Exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (Result.ec != std::errc() || Result.ptr != Body.data() + Body.size()) {
    return std::nullopt;
  }
  return Sign * Value;
}

QString casefold(const QString& Text) {
  const qsizetype N = Text.size();
  // Written straight into a buffer that grows when a folding gets longer than its source.
  QString Out(N + 16, Qt::Uninitialized);
  char16_t* W = reinterpret_cast<char16_t*>(Out.data());
  qsizetype Size = 0;
  auto put = [&](char32_t C) {
    // Out.size() is the room available and Size the part written. Two units are kept free because
    // a code point may need a pair, and W is fetched again because resize can move the buffer.
    if (Size + 2 > Out.size()) {
      Out.resize(Out.size() * 2);
      W = reinterpret_cast<char16_t*>(Out.data());
    }
    if (C > 0xFFFF) {
      W[Size++] = QChar::highSurrogate(C);
      W[Size++] = QChar::lowSurrogate(C);
    } else {
      W[Size++] = char16_t(C);
    }
  };
  const char16_t* In = reinterpret_cast<const char16_t*>(Text.constData());
  for (qsizetype I = 0; I < N; ++I) {
    char32_t C = In[I];
    if (C < 0x80) {
      // ASCII capitals lie 32 below their small letters, so plain text avoids the table search.
      put(C >= u'A' && C <= u'Z' ? C + 32 : C);
      continue;
    }
    if (QChar::isHighSurrogate(C) && I + 1 < N && QChar::isLowSurrogate(In[I + 1])) {
      C = QChar::surrogateToUcs4(char16_t(C), In[I + 1]);
      ++I;
    }
    const auto* Begin = std::begin(casefold_table::TABLE);
    const auto* End = std::end(casefold_table::TABLE);
    // The search needs TABLE in ascending order of From; a character without an entry folds to
    // itself.
    const auto* Hit = std::lower_bound(Begin, End, C, [](const casefold_table::Folding& F, char32_t V) { return F.From < V; });
    if (Hit == End || Hit->From != C) {
      put(C);
      continue;
    }
    // A folding ends at its first zero or at the end of To, so one source character may write
    // several.
    for (char32_t To : Hit->To) {
      if (To == 0) break;
      put(To);
    }
  }
  // Cuts off the unwritten tail, whose contents are uninitialized.
  Out.truncate(Size);
  return Out;
}

QString plural(const QString& Noun) {
  if (Noun.isEmpty()) return Noun;
  const QChar Last = Noun.back();
  // The last character alone sets the case of the ending: "BOX" gives "BOXES", "Box" gives
  // "Boxes".
  const bool IsUpper = Last.isUpper();
  const QString Lower = Noun.right(2).toLower();
  const auto ending = [IsUpper](const char* Text) {
    const QString End = QString::fromLatin1(Text);
    return IsUpper ? End.toUpper() : End;
  };
  // The size test guards Lower[0] and sends the one-letter noun "y" on to a plain "s". "city"
  // becomes "cities", while "day" has a vowel before its y and becomes "days".
  if (Lower.endsWith(u'y') && Lower.size() == 2 && Lower[0].isLetter() &&
      !QStringLiteral("aeiou").contains(Lower[0])) {
    return Noun.left(Noun.size() - 1) + ending("ies");
  }
  if (Lower.endsWith(u's') || Lower.endsWith(u'x') || Lower.endsWith(u'z') || Lower == QLatin1String("ch") ||
      Lower == QLatin1String("sh")) {
    return Noun + ending("es");
  }
  return Noun + ending("s");
}

QString count_of(long long Count, const QString& One, const QString& Many) {
  // Counts other than 1, including 0 and -1, take the plural. With an empty Many it is built from
  // One, so 3 and "box" give "3 boxes".
  const QString Noun = Count == 1 ? One : (Many.isEmpty() ? plural(One) : Many);
  return QString::number(Count) + u' ' + Noun;
}

}  // namespace qz::text
