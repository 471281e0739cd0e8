#include "services/calls/extractor.h"

#include "core/currency_data.h"
#include "core/locale_service.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpressionMatchIterator>

#include <algorithm>
#include <array>

namespace qz::grant_call_extractor {
namespace {

using Option = QRegularExpression::PatternOption;

// Pattern text with "\s" and "\S" made the program's white-space classes (outside brackets only).
QString ws(QString Pattern) { return regex::with_ws(std::move(Pattern)); }

QRegularExpression make_ws(const QString& Pattern, QRegularExpression::PatternOptions Options = {}) {
  return regex::make(ws(Pattern), Options);
}

// ---- description and requirement split ----

struct Unit {
  bool IsBullet = false;
  QString Text;
};

const QRegularExpression& BULLET_PREFIX_PATTERN() {
  static const QRegularExpression Re = make_ws(QStringLiteral("^\\s*(?:[-\u2022*]|\\d+[.)])\\s+"));
  return Re;
}

const QRegularExpression& LABEL_LINE_PATTERN() {
  static const QRegularExpression Re = make_ws(QStringLiteral("^[A-Za-z][A-Za-z /&]{1,30}(?::|\\s[-\u2013]\\s)\\s*\\S"));
  return Re;
}

const QRegularExpression& SENTENCE_SPLIT_PATTERN() {
  static const QRegularExpression Re = make_ws(QStringLiteral("(?<=[.!?])\\s+(?=[A-Z0-9\"'(])"));
  return Re;
}

const QRegularExpression& REQUIREMENT_CUE_PATTERN() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("\\b(must|shall|should|required?|requirements?|requires|mandatory|eligib\\w*|ineligible|minimum|"
                     "at least|not less than|no more than|maximum of|only (?:registered|ngos?|organi[sz]ations?)|"
                     "applicants?|deadline|due date|last date|closing date|submit\\w*|attach\\w*|registered|"
                     "registration|certificate|audit\\w*|fcra|12a|80g|csr-?1|darpan|turnover|years? (?:of|old)|"
                     "track record|experience of)\\b"),
      Option::CaseInsensitiveOption);
  return Re;
}

constexpr qsizetype MAX_LABEL_LINE_CHARS = 90;  // a label line at least this long is prose
constexpr qsizetype MIN_KEY_POINT_CHARS = 25;   // the fallback keeps longer lines only
constexpr int MAX_KEY_POINTS = 12;

std::vector<Unit> paragraph_units(const QString& RawText) {
  std::vector<Unit> Units;
  QStringList Paragraph;
  const auto flush = [&] {
    if (Paragraph.isEmpty()) return;
    const QString Joined = text::collapse(Paragraph.join(QChar(u' ')));
    Paragraph.clear();
    for (const QString& Piece : regex::split(SENTENCE_SPLIT_PATTERN(), Joined)) {
      const QString Sentence = text::strip(Piece);
      if (!Sentence.isEmpty()) Units.push_back({false, Sentence});
    }
  };
  for (const QString& Line : text::split_lines(RawText)) {
    const QString Stripped = text::strip(Line);
    if (Stripped.isEmpty()) {
      flush();
      continue;
    }
    const QRegularExpressionMatch Bullet = regex::match(BULLET_PREFIX_PATTERN(), Stripped);
    if (Bullet.hasMatch()) {
      flush();
      const QString Item = text::strip(Stripped.mid(Bullet.capturedEnd()));
      if (!Item.isEmpty()) Units.push_back({true, Item});
      continue;
    }
    if (regex::match_at_start(LABEL_LINE_PATTERN(), Stripped) &&
        text::code_point_length(Stripped) < MAX_LABEL_LINE_CHARS) {
      flush();
      continue;
    }
    Paragraph << Stripped;
  }
  flush();
  return Units;
}

QString extract_key_points(const QStringList& NonEmptyLines) {
  QStringList Kept;
  for (const QString& Line : NonEmptyLines) {
    if (Kept.size() == MAX_KEY_POINTS) break;
    if (text::code_point_length(Line) > MIN_KEY_POINT_CHARS) Kept << Line;
  }
  return Kept.join(QChar(u'\n'));
}

// Text cut to at most Max characters, the cut marked with an ellipsis.
QString clip(const QString& Text, qsizetype Max) {
  if (Text.size() <= Max || text::code_point_length(Text) <= Max) return Text;
  return text::cut(Text, Max - 1) + QChar(u'\u2026');
}

// Each line of Lines cut to MAX_POINT_CHARS.
QString clip_lines(const QString& Lines) {
  QStringList Out;
  for (const QString& Line : text::split_lines(Lines)) Out << clip(Line, MAX_POINT_CHARS);
  return Out.join(QChar(u'\n'));
}

// ---- labelled fields ----

enum class LabelKey { Title, DonorName, FocusAreas };

const QRegularExpression& label_pattern(LabelKey Key) {
  static const std::array<QRegularExpression, 3> Patterns{
      make_ws(QStringLiteral("(?:grant call title|call title|title)\\s*[:\\-]\\s*(.+)"), Option::CaseInsensitiveOption),
      make_ws(QStringLiteral("(?:donor|funding agency|funded by|agency)\\s*[:\\-]\\s*(.+)"),
              Option::CaseInsensitiveOption),
      make_ws(QStringLiteral("(?:focus area|thematic area|sector)s?\\s*[:\\-]\\s*(.+)"), Option::CaseInsensitiveOption),
  };
  return Patterns[static_cast<std::size_t>(Key)];
}

std::optional<QString> find_labeled_field(const QString& RawText, LabelKey Key) {
  const QRegularExpressionMatch Match = label_pattern(Key).match(RawText);
  if (!Match.hasMatch()) return std::nullopt;
  const QString Value = text::strip(Match.captured(1));
  if (Value.isEmpty()) return std::nullopt;
  const QStringList Lines = text::split_lines(Value);
  return text::strip(Lines.isEmpty() ? QString() : Lines.front());
}

QString extract_title(const QString& RawText, const QStringList& NonEmptyLines) {
  if (std::optional<QString> Labeled = find_labeled_field(RawText, LabelKey::Title); Labeled && !Labeled->isEmpty())
    return *Labeled;
  return NonEmptyLines.isEmpty() ? QString() : text::cut(NonEmptyLines.front(), 120);
}

QString extract_donor(const QString& RawText) {
  return find_labeled_field(RawText, LabelKey::DonorName).value_or(QString());
}

QStringList extract_focus_areas(const QString& RawText) {
  const std::optional<QString> Value = find_labeled_field(RawText, LabelKey::FocusAreas);
  if (!Value) return {};
  static const QRegularExpression Separators = regex::make(QStringLiteral("[;,]"));
  QStringList Areas;
  for (const QString& Piece : regex::split(Separators, *Value)) {
    const QString Area = text::strip(Piece);
    if (!Area.isEmpty()) Areas << clip(Area, MAX_FIELD_CHARS);
    if (Areas.size() == MAX_FOCUS_AREAS) break;
  }
  return Areas;
}

// ---- funding ceiling ----

const QString SCALE_WORD_PATTERN = QStringLiteral("(?:lakhs?|lacs?|crores?|millions?|billions?|mn|bn|k)");

// The white space an amount may hold: every white-space character but the line breaks.
const QString INLINE_WS_CHARS =
    QStringLiteral("\\t\\x{1F}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{202F}\\x{205F}\\x{3000}");

// The digit run of an amount: a digit, then digits, ",", ".", inline white space and "'". Its
// repeat never gives a character back: no currency token and no scale word begins with a
// character of the run, so whatever follows a run can only begin where the run ends, and a
// shorter run never lets a match succeed that the whole run fails. Giving nothing back keeps a
// failed try at one place as long as its run, not that length times the tokens tried after it.
QString amount_run() {
  return QStringLiteral("[\\d][\\d,.") + INLINE_WS_CHARS + QStringLiteral("']*+");
}

qsizetype longest_currency_token() {
  qsizetype Longest = 0;
  for (const QString& Token : locale_service::currency_tokens()) Longest = std::max(Longest, Token.size());
  return Longest;
}

QRegularExpression build_currency_pattern() {
  QStringList Tokens;
  for (const QString& Token : locale_service::currency_tokens()) {
    if (Token.isEmpty()) continue;
    QString Guarded = QRegularExpression::escape(Token);
    if (Token.front().isLetter()) Guarded = QStringLiteral("(?<![A-Za-z])") + Guarded;
    if (Token.back().isLetter()) Guarded += QStringLiteral("(?![A-Za-z])");
    Tokens << Guarded;
  }
  const QString Alternatives = Tokens.join(QChar(u'|'));
  // Every amount holds a digit within its longest token and one blank of its start. Saying so
  // first lets the search skip most positions of a long text without trying every token there;
  // it matches nothing the alternatives below would not.
  const QString DigitNear = QStringLiteral("(?=\\D{0,%1}\\d)").arg(longest_currency_token() + 1);
  const QString Space = QStringLiteral("[") + INLINE_WS_CHARS + QStringLiteral("]?");
  const QString Run = amount_run();
  return regex::make(DigitNear + QStringLiteral("(?:(?:") + Alternatives + QStringLiteral(")") + Space + Run + QStringLiteral("(?:") +
                         Space + SCALE_WORD_PATTERN + QStringLiteral(")?|") + Run + Space + SCALE_WORD_PATTERN +
                         QStringLiteral("?") + Space + QStringLiteral("(?:") + Alternatives + QStringLiteral("))"),
                     Option::CaseInsensitiveOption);
}

// The runs an amount can be built on: each begins at the first digit after a character that
// cannot stand in a run, and runs as far as the run's characters go.
const QRegularExpression& AMOUNT_RUN_PATTERN() {
  static const QRegularExpression Re = regex::make(amount_run());
  return Re;
}

const QRegularExpression& BOUNDED_SCALE_WORD_PATTERN() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("(?<![A-Za-z])") + SCALE_WORD_PATTERN + QStringLiteral("(?![A-Za-z])"), Option::CaseInsensitiveOption);
  return Re;
}

// The three-letter codes of the currency tokens, longest-first order kept, each with its
// whole-word pattern; only codes that have a row of the currency table.
const std::vector<std::pair<QString, QRegularExpression>>& CODE_PATTERNS() {
  static const std::vector<std::pair<QString, QRegularExpression>> Codes = [] {
    std::vector<std::pair<QString, QRegularExpression>> Out;
    for (const QString& Token : locale_service::currency_tokens()) {
      if (Token.size() != 3 || !std::all_of(Token.begin(), Token.end(), [](QChar C) { return C.isLetter(); })) continue;
      if (!currency_data::find_row_by_currency(Token)) continue;
      Out.emplace_back(Token, regex::make(QStringLiteral("\\b") + QRegularExpression::escape(Token) + QStringLiteral("\\b")));
    }
    return Out;
  }();
  return Codes;
}

struct Funding {
  QString Text;
  std::optional<double> Amount;
  QString Currency;
};

Funding extract_max_funding(const QString& RawText, const QString& NumberFormatKey) {
  const QString Found = first_amount(RawText);
  if (Found.isEmpty()) return {};
  const QString MatchText = text::strip(Found);
  return {MatchText, locale_service::parse_number(MatchText, NumberFormatKey), detect_currency_code(MatchText)};
}

// ---- deadline ----

// A run of ASCII digits read as a number; none for any other character.
std::optional<int> ascii_number(const QString& Digits) {
  if (Digits.isEmpty()) return std::nullopt;
  int Value = 0;
  for (QChar C : Digits) {
    if (C < u'0' || C > u'9') return std::nullopt;
    Value = Value * 10 + (C.unicode() - u'0');
  }
  return Value;
}

std::optional<QDate> valid_date(std::optional<int> Year, std::optional<int> Month, std::optional<int> Day) {
  if (!Year || !Month || !Day || *Year < 1) return std::nullopt;
  const QDate Date(*Year, *Month, *Day);
  return Date.isValid() ? std::optional<QDate>(Date) : std::nullopt;
}

std::optional<int> month_of_name(const QString& Name) {
  const QString Lower = Name.toLower();
  for (int Month = 1; Month <= 12; ++Month)
    if (dates::month_name(Month).toLower() == Lower) return Month;
  return std::nullopt;
}

std::optional<QDate> extract_deadline(const QString& RawText) {
  static const QRegularExpression Iso = regex::make(QStringLiteral("\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b"));
  static const QRegularExpression DayFirst = regex::make(QStringLiteral("\\b(\\d{1,2})/(\\d{1,2})/(\\d{4})\\b"));
  static const QRegularExpression Written = make_ws(
      QStringLiteral("\\b(\\d{1,2})\\s+(January|February|March|April|May|June|July|August|September|October|November|"
                     "December)\\s+(\\d{4})\\b"),
      Option::CaseInsensitiveOption);
  if (const auto M = Iso.match(RawText); M.hasMatch())
    if (auto D = valid_date(ascii_number(M.captured(1)), ascii_number(M.captured(2)), ascii_number(M.captured(3)))) return D;
  if (const auto M = DayFirst.match(RawText); M.hasMatch())
    if (auto D = valid_date(ascii_number(M.captured(3)), ascii_number(M.captured(2)), ascii_number(M.captured(1)))) return D;
  if (const auto M = Written.match(RawText); M.hasMatch())
    if (auto D = valid_date(ascii_number(M.captured(3)), month_of_name(M.captured(2)), ascii_number(M.captured(1)))) return D;
  return std::nullopt;
}

QStringList extract_required_documents(const QString& RawText) {
  const QString Lower = RawText.toLower();
  QStringList Found;
  for (const QString& Document : KNOWN_REQUIRED_DOCUMENTS())
    if (Lower.contains(Document.toLower())) Found << Document;
  return Found;
}

}  // namespace

const QStringList& KNOWN_REQUIRED_DOCUMENTS() {
  static const QStringList Documents{
      QStringLiteral("12A"),          QStringLiteral("80G"),           QStringLiteral("CSR-1"),
      QStringLiteral("FCRA"),         QStringLiteral("PAN"),           QStringLiteral("Audit Report"),
      QStringLiteral("Annual Report"), QStringLiteral("Trust Deed"),    QStringLiteral("Registration Certificate"),
      QStringLiteral("Board Resolution")};
  return Documents;
}

const QRegularExpression& CURRENCY_PATTERN() {
  static const QRegularExpression Re = build_currency_pattern();
  return Re;
}

namespace {

bool is_ascii_letter(QChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// Whether a currency token may begin at At: tokens begin with a letter or a symbol, never with
// white space, a digit or a mark of a number, and one that begins with a letter never follows an
// ASCII letter.
bool may_begin_token(const QString& Text, qsizetype At) {
  const QChar C = Text[At];
  if (C.isSpace() || C.isDigit() || C == u',' || C == u'.' || C == u'\'') return false;
  return !(C.isLetter() && At > 0 && is_ascii_letter(Text[At - 1]));
}

}  // namespace

QString first_amount(const QString& Text) {
  // An amount either begins with a token that ends at most one blank before a run's first
  // digit, or begins at that digit; and an amount that begins at a later digit of the same run
  // would end exactly where one beginning at its first digit does. So only the few places just
  // before each run and its first digit are tried, each anchored there, left to right: the first
  // that holds is the leftmost match of the whole pattern. Each try sees only a window around
  // its place (one character before it, for the guard of a token, and past the run as far as a
  // scale word and a token reach): a try on the whole text would check all of it again first.
  static const qsizetype Before = longest_currency_token() + 1;
  static const qsizetype After = 2 * longest_currency_token() + 24;
  const QStringView Whole(Text);
  qsizetype Next = 0;  // the first place not tried yet
  QRegularExpressionMatchIterator Runs = AMOUNT_RUN_PATTERN().globalMatch(Text);
  while (Runs.hasNext()) {
    const QRegularExpressionMatch Run = Runs.next();
    const qsizetype WindowEnd = std::min(Text.size(), Run.capturedEnd() + After);
    for (qsizetype At = std::max(Next, Run.capturedStart() - Before); At <= Run.capturedStart(); ++At) {
      if (At < Run.capturedStart() && !may_begin_token(Text, At)) continue;
      const qsizetype WindowStart = std::max<qsizetype>(0, At - 1);
      const QRegularExpressionMatch Match = CURRENCY_PATTERN().match(
          Whole.sliced(WindowStart, WindowEnd - WindowStart), At - WindowStart, QRegularExpression::NormalMatch,
          QRegularExpression::AnchorAtOffsetMatchOption);
      if (Match.hasMatch()) return Match.captured(0);
    }
    Next = Run.capturedStart() + 1;
  }
  return {};
}

QString detect_currency_code(const QString& MatchText) {
  const QString UpperText = regex::replace(BOUNDED_SCALE_WORD_PATTERN(), MatchText, QStringLiteral(" ")).toUpper();
  for (const auto& [Code, Pattern] : CODE_PATTERNS())
    if (Pattern.match(UpperText).hasMatch()) return Code;
  static const QRegularExpression Rupees = regex::make(QStringLiteral("\\bRs\\.?"), Option::CaseInsensitiveOption);
  if (MatchText.contains(QStringLiteral("\u20B9")) || Rupees.match(MatchText).hasMatch()) return QStringLiteral("INR");
  return {};
}

std::pair<QString, QString> split_description_and_requirements(const std::optional<QString>& RawText) {
  QStringList Requirements;
  QStringList Description;
  // Only the first points and sentences are kept, so once a list is full nothing more is looked
  // for in it: a text of many thousand points is read once, never each point against the rest.
  for (const Unit& U : paragraph_units(RawText.value_or(QString()))) {
    if (Requirements.size() == MAX_REQUIREMENT_POINTS && Description.size() == MAX_DESCRIPTION_SENTENCES) break;
    if (!U.IsBullet && text::split(U.Text).size() < MIN_SENTENCE_WORDS) continue;
    if (U.IsBullet || is_requirement_text(U.Text)) {
      if (Requirements.size() < MAX_REQUIREMENT_POINTS && !Requirements.contains(U.Text)) Requirements << U.Text;
    } else if (Description.size() < MAX_DESCRIPTION_SENTENCES && text::code_point_length(U.Text) >= MIN_PROSE_CHARS) {
      Description << U.Text;
    }
  }
  return {Description.join(QChar(u' ')), Requirements.join(QChar(u'\n'))};
}

bool is_requirement_text(const std::optional<QString>& Text) {
  return REQUIREMENT_CUE_PATTERN().match(Text.value_or(QString())).hasMatch();
}

GrantCallFields extract_grant_call_fields(const QString& RawText, const QString& NumberFormatKey) {
  QStringList NonEmptyLines;
  for (const QString& Line : text::split_lines(RawText)) {
    const QString Stripped = text::strip(Line);
    if (!Stripped.isEmpty()) NonEmptyLines << Stripped;
  }
  Funding Ceiling = extract_max_funding(RawText, NumberFormatKey);
  auto [Description, Requirements] = split_description_and_requirements(RawText);

  GrantCallFields Fields;
  Fields.Title = clip(extract_title(RawText, NonEmptyLines), MAX_FIELD_CHARS);
  Fields.DonorName = clip(extract_donor(RawText), MAX_FIELD_CHARS);
  Fields.FocusAreas = extract_focus_areas(RawText);
  Fields.MaxFunding = std::move(Ceiling.Text);
  Fields.MaxFundingAmount = Ceiling.Amount;
  Fields.MaxFundingCurrency = std::move(Ceiling.Currency);
  Fields.Deadline = extract_deadline(RawText);
  Fields.RequiredDocuments = extract_required_documents(RawText);
  Fields.KeyPoints = clip_lines(Requirements.isEmpty() ? extract_key_points(NonEmptyLines) : Requirements);
  Fields.Description = clip(Description, MAX_DESCRIPTION_CHARS);
  return Fields;
}

}  // namespace qz::grant_call_extractor
