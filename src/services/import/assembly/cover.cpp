/*
 * Rewrites the cover lines of an imported proposal with the user's own facts and today's date.
 * rewrite_cover_lines picks the title line by text size, classify gives each line a kind, and the
 * kind decides whether its words are kept, replaced or partly rebuilt. Dates go through
 * replace_dates and format_like, which keep the layout of the source; contact details go through
 * contact_value. A missing fact gives the line an EMPTY marker, and text a person should check
 * gets REVIEW. The patterns and word lists are function statics, built on first use and then
 * shared.
 */
#include "services/import/assembly/cover.h"

#include <QRegularExpression>

#include <algorithm>

#include "services/import/plan/outline.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_cover {
namespace {

using Re = QRegularExpression;
constexpr auto CI = Re::CaseInsensitiveOption;

Re pattern(const QString& Text, Re::PatternOptions Options = {}) { return regex::make(regex::with_ws(Text), Options); }

const QStringList& MONTHS_FULL() {
  static const QStringList Names = [] {
    QStringList Out;
    for (int M = 1; M <= 12; ++M) Out << dates::month_name(M);
    return Out;
  }();
  return Names;
}

// Every accepted month word in lower case: the full names, their first three letters, "sept".
bool is_month_word(const QString& Word) {
  static const QStringList Keys = [] {
    QStringList Out;
    for (const QString& Name : MONTHS_FULL()) Out << Name.toLower();
    // "May" is its own first three letters, so the check keeps it from being listed twice.
    for (const QString& Name : MONTHS_FULL())
      if (!Out.contains(Name.left(3).toLower())) Out << Name.left(3).toLower();
    Out << QStringLiteral("sept");
    return Out;
  }();
  return Keys.contains(text::rstrip(Word, QStringLiteral(".")).toLower());
}

// The back reference demands the same separator twice: "3/4/2024" matches, "3/4-2024" does not.
const Re& NUMERIC_DATE() {
  static const Re P = pattern(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{2,4})$"));
  return P;
}
const Re& ISO_DATE() {
  static const Re P = pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  return P;
}
// Spaces, comma and ordinal ending are captured so that format_like can put them back or renew
// them. The word group takes any three to nine letters, so a match still has to pass
// is_month_word.
const Re& DAY_MONTH_YEAR() {
  static const Re P =
      pattern(QStringLiteral("^(\\d{1,2})(st|nd|rd|th)?(\\s+)([A-Za-z]{3,9}\\.?)(,?)(\\s+)(\\d{4})$"), CI);
  return P;
}
// The comma is required here: "March 5, 2024" matches, while "March 5 2024" does not and is left
// as it stands.
const Re& MONTH_DAY_YEAR() {
  static const Re P = pattern(QStringLiteral("^([A-Za-z]{3,9}\\.?)(\\s+)(\\d{1,2})(st|nd|rd|th)?(,)(\\s+)(\\d{4})$"), CI);
  return P;
}
const Re& MONTH_YEAR() {
  static const Re P = pattern(QStringLiteral("^([A-Za-z]{3,9}\\.?)(,?)(\\s+)(\\d{4})$"), CI);
  return P;
}
const Re& YEAR() {
  static const Re P = pattern(QStringLiteral("^(?:19|20)\\d{2}$"));
  return P;
}
// The second year may have two or four digits, as in "2023-24" or "FY 2023-2024".
const Re& FY_RANGE() {
  static const Re P = pattern(QStringLiteral("^(?:FY\\s*)?(?:19|20)\\d{2}\\s*[-\u2013/]\\s*(?:19|20)?\\d{2}$"), CI);
  return P;
}

// Goes inside a bracketed character class, as in PHONE, where a complete class of its own would
// not fit.
const QString& WS_CLASS_CHARS() {
  static const QString Chars = regex::WS_CHARS.toString();
  return Chars;
}

const Re& EMAIL() {
  static const Re P = regex::make(QStringLiteral("[\\w.+-]+@[\\w-]+\\.[\\w.-]+"));
  return P;
}
// A match has at least nine characters but may hold as few as two digits, since spaces, brackets
// and hyphens count too. That is why classify also counts the digits.
const Re& PHONE() {
  static const Re P = regex::make(QStringLiteral("(?:\\+?\\d[\\d") + WS_CLASS_CHARS() + QStringLiteral("()-]{7,}\\d)"));
  return P;
}
const Re& URL() {
  static const Re P =
      pattern(QStringLiteral("\\b(?:https?://|www\\.)\\S+|\\b[\\w-]+\\.(?:org|com|in|net|ngo)(?:\\.[a-z]{2})?\\b"), CI);
  return P;
}
// Six digits, together or split three and three. The word boundaries keep it from matching inside
// a longer run of digits.
const Re& PIN() {
  static const Re P = pattern(QStringLiteral("\\b\\d{3}\\s?\\d{3}\\b"));
  return P;
}
const Re& REG() {
  static const Re P =
      pattern(QStringLiteral("\\b(?:reg(?:istration)?\\.?\\s*(?:no|number)\\.?|darpan|pan|12a|80g|csr-1|fcra)\\b"), CI);
  return P;
}
// A bare "by" or "from" counts only at the end of the line, as in "From:", while "submitted by"
// and its like count anywhere. "Results from the field" therefore does not match.
const Re& SUBMITTED_BY() {
  static const Re P = pattern(
      QStringLiteral("\\b(?:submitted\\s+by|prepared\\s+by|presented\\s+by|by|applicant|from)\\s*[:\\-]?\\s*$|"
                     "\\b(?:submitted\\s+by|prepared\\s+by|presented\\s+by|applicant)\\b"),
      CI);
  return P;
}
const Re& SUBMITTED_TO() {
  static const Re P = pattern(
      QStringLiteral("\\b(?:submitted\\s+to|prepared\\s+for|presented\\s+to|proposal\\s+to|addressed\\s+to|for)\\b"), CI);
  return P;
}
const Re& ADDRESS_LABEL() {
  static const Re P =
      pattern(QStringLiteral("\\b(?:address|office|regd|registered|head\\s*quarters?|hq|location)\\b"), CI);
  return P;
}

// Entries are in lower case and without a colon, the form classify gives a line before looking it
// up here.
const QStringList& KNOWN_LABELS() {
  static const QStringList Labels = {
      QStringLiteral("submitted to"), QStringLiteral("submitted by"),     QStringLiteral("prepared by"),
      QStringLiteral("prepared for"), QStringLiteral("date"),             QStringLiteral("proposal for"),
      QStringLiteral("project title"), QStringLiteral("presented to"),    QStringLiteral("presented by"),
      QStringLiteral("applicant"),    QStringLiteral("contact"),          QStringLiteral("address"),
      QStringLiteral("donor"),        QStringLiteral("funding agency"),   QStringLiteral("duration"),
      QStringLiteral("location"),     QStringLiteral("amount requested"), QStringLiteral("budget")};
  return Labels;
}

bool found(const Re& P, const QString& Text) { return P.match(Text).hasMatch(); }

// The value of a run of decimal digits of any script.
int digits_value(const QString& Digits) {
  int Value = 0;
  // digitValue is -1 for a character that is no digit; max turns that into 0.
  for (const QChar C : Digits) Value = Value * 10 + std::max(0, C.digitValue());
  return Value;
}

QString two(int Value) { return QString::number(Value).rightJustified(2, u'0'); }

QString ordinal(int Day) {
  const int Tens = Day % 100;
  // The teens are settled before the last digit is looked at: 11 gives "th", while 21 falls
  // through to "st".
  if (Tens >= 10 && Tens <= 20) return QStringLiteral("th");
  switch (Day % 10) {
    case 1: return QStringLiteral("st");
    case 2: return QStringLiteral("nd");
    case 3: return QStringLiteral("rd");
    default: return QStringLiteral("th");
  }
}

// Characters that are not letters are skipped, and a word with no letters at all is not in
// capitals.
bool is_all_capitals(const QString& Word) {
  bool HasLetter = false;
  for (const QChar C : Word) {
    if (!C.isLetter()) continue;
    HasLetter = true;
    if (!C.isUpper()) return false;
  }
  return HasLetter;
}

// Writes month Index, which must be 1 to 12, in the style of the source word Like: its length,
// final dot and capitals. For March, "Sept." gives "Mar." and "JANUARY" gives "MARCH".
QString month_name(int Index, const QString& Like) {
  const QString Bare = text::rstrip(Like, QStringLiteral("."));
  const QString Name = MONTHS_FULL()[Index - 1];
  QString Word;
  // The second test keeps a short full name whole: "June" stays "June" when the month is June, but
  // becomes "Sep" in September. A dot is carried over only to a shortened name.
  if (Bare.size() <= 4 && Bare.toLower() != Name.toLower()) {
    Word = Index == 9 && Bare.toLower() == u"sept" ? QStringLiteral("Sept") : Name.left(3);
    if (Like.endsWith(u'.')) Word += u'.';
  } else {
    Word = Name;
  }
  return is_all_capitals(Bare) ? Word.toUpper() : Word;
}

int count_digits(const QString& Text) {
  return int(std::count_if(Text.begin(), Text.end(), [](QChar C) { return C.isDigit(); }));
}

// Cuts a line into a label and its value. The label keeps its colon and trailing blanks, so
// callers can append a new value directly: "Donor: ABC" gives "Donor: " and "ABC". Without a
// colon, a cue does the same: "Proposal by ABC" gives "Proposal by " and "ABC". If nothing follows
// the label, as in "Address:", the label is empty and the whole text is the value.
std::pair<QString, QString> split_label(const QString& Text) {
  static const Re Colon = regex::make(QStringLiteral("^(.{1,40}?[:\uFF1A]") + regex::WS.toString() + QStringLiteral("*)(.+)$"));
  static const Re Cue = pattern(
      QStringLiteral("^(.{0,40}?\\b(?:submitted|prepared|presented|addressed|proposal)\\s+(?:to|by|for)\\s+)(.+)$"), CI);
  for (const Re* P : {&Colon, &Cue})
    if (const auto M = regex::match(*P, Text); M.hasMatch()) return {M.captured(1), M.captured(2)};
  return {QString(), Text};
}

// Returns the line with the user's details in place of the source's, or nothing when no fact can
// fill it, which the caller marks EMPTY. Registration and address lines have their whole value
// replaced; lines with an email, phone or web address are edited detail by detail.
std::optional<QString> contact_value(const QString& Text, const OrgFactMap& Facts) {
  const auto Fact = [&Facts](const char* Key) { return fact_text(Facts, QString::fromLatin1(Key)); };
  const auto [Label, Value] = split_label(Text);
  const bool HasDetail = found(EMAIL(), Value) || found(PHONE(), Value) || found(URL(), Value);
  if (!HasDetail && found(REG(), Text)) {
    QString Number = Fact("RegistrationNumber");
    if (Number.isEmpty()) Number = Fact("DarpanId");
    if (Number.isEmpty()) return std::nullopt;
    return Label.isEmpty() ? QStringLiteral("Reg. No. ") + Number : Label + Number;
  }
  if (!HasDetail && (found(PIN(), Value) || Value.contains(u',') || found(ADDRESS_LABEL(), Label))) {
    const QString Address = Fact("Address");
    if (Address.isEmpty()) return std::nullopt;
    return Label + Address;
  }
  const QChar Nul(u'\0');
  int Count = 0;
  QString Work = regex::replace(EMAIL(), Value, [&](const QRegularExpressionMatch&) -> QString {
    return QString(Nul) + QString::number(Count++) + Nul;
  });
  Work = regex::replace(URL(), Work, Fact("Website"));
  Work = regex::replace(PHONE(), Work, Fact("Phone"));
  static const Re Held = regex::make(QStringLiteral("\\x00\\d+\\x00"));
  Work = regex::replace(Held, Work, Fact("Email"));
  // A missing fact leaves an empty place between separators. The run shrinks to its first
  // separator with a space on each side, so "a | | b" becomes "a | b". For commas, "a, , b"
  // becomes "a , b" here and BlankComma then makes it "a, b".
  static const Re SeparatorRun = pattern(QStringLiteral("\\s*([,|/\u00B7\u2022])\\s*(?:[,|/\u00B7\u2022]\\s*)+"));
  static const Re Blanks = pattern(QStringLiteral("\\s{2,}"));
  static const Re BlankComma = pattern(QStringLiteral("\\s+,"));
  Work = regex::sub_template(SeparatorRun, Work, QStringLiteral(" \\1 "));
  Work = regex::replace(Blanks, Work, QStringLiteral(" "));
  Work = text::strip(Work, QStringLiteral(" ,|/\u00B7\u2022-"));
  Work = regex::replace(BlankComma, Work, QString());
  static const Re Meaningful = regex::make(QStringLiteral("[\\w@+]"));
  // Only punctuation or nothing is left when none of the details found has a fact.
  if (!found(Meaningful, Work)) return std::nullopt;
  return Label + Work;
}

// The line's kind and whether only a foreign name made it an organisation line.
std::pair<QString, bool> classify(const QString& Text, bool IsTitle, const QString& SourceOrgName,
                                  const QStringList& ForeignNames) {
  // The first check that matches decides, so their order is part of the result.
  const QString Stripped = text::strip(Text);
  const QString Lowered = text::strip(text::rstrip(Stripped.toLower(), QStringLiteral(":")));
  if (Stripped.isEmpty()) return {QLatin1String(LINE_OTHER), false};
  if (IsTitle) return {QLatin1String(LINE_TITLE), false};
  // Must come before the donor and organisation checks: "Submitted to:" alone on a line is a label
  // whose words stay, not a donor line to fill in.
  if (KNOWN_LABELS().contains(Lowered) || (Stripped.endsWith(u':') && text::word_count(Stripped) <= 4))
    return {QLatin1String(LINE_LABEL), false};
  static const Re DateCue = pattern(QStringLiteral("(?:date|dated)\\s*[:\\-]?\\s*.+"), CI);
  const Re& Dates = import_outline::DATE_PATTERN();
  // The date must be the whole line or follow a date cue. "Date to be decided" fits the cue but
  // holds no date, so it is no date line.
  if (regex::full_match(Dates, Stripped) || (regex::full_match(DateCue, Stripped) && found(Dates, Stripped)))
    return {QLatin1String(LINE_DATE), false};
  if (found(EMAIL(), Stripped) || found(URL(), Stripped) || found(REG(), Stripped) ||
      (found(PHONE(), Stripped) && count_digits(Stripped) >= 8))
    return {QLatin1String(LINE_CONTACT), false};
  const QString Label = split_label(Stripped).first;
  if ((!Label.isEmpty() && found(ADDRESS_LABEL(), Label)) || (found(PIN(), Stripped) && Stripped.contains(u',')))
    return {QLatin1String(LINE_CONTACT), false};
  const bool IsBy = found(SUBMITTED_BY(), Stripped);
  // The words before the first use of the name tell its role. With the source name "ABC",
  // "Prepared for ABC" is a donor line, while "ABC project for schools" is an organisation line
  // because "for" comes after the name.
  if (!SourceOrgName.isEmpty() && Stripped.toLower().contains(SourceOrgName.toLower())) {
    const QString Lower = Stripped.toLower();
    const QString Before = Lower.left(Lower.indexOf(SourceOrgName.toLower()));
    return {QLatin1String(found(SUBMITTED_TO(), Before) && !IsBy ? LINE_DONOR : LINE_ORGANISATION), false};
  }
  if (found(SUBMITTED_TO(), Stripped) && !IsBy) return {QLatin1String(LINE_DONOR), false};
  if (IsBy) return {QLatin1String(LINE_ORGANISATION), false};
  // SUBMITTED_BY takes a bare "by" only at the end of a line, so "Project proposal by ABC" needs
  // this pattern.
  static const Re ProposalBy = pattern(QStringLiteral("^(?:a\\s+)?(?:project\\s+)?proposal\\s+(?:by|from)\\s+\\S"), CI);
  if (regex::match_at_start(ProposalBy, Stripped)) return {QLatin1String(LINE_ORGANISATION), false};
  // Up to eight words, the line is taken as naming the organisation and flagged true so the caller
  // asks for a check. A longer one is treated as prose and keeps its words.
  for (const QString& Name : ForeignNames)
    if (!Name.isEmpty() && Stripped.toLower().contains(Name.toLower()))
      return text::word_count(Stripped) <= 8 ? std::pair{QString::fromLatin1(LINE_ORGANISATION), true}
                                             : std::pair{QString::fromLatin1(LINE_OTHER), false};
  return {QLatin1String(LINE_OTHER), false};
}

// " (mentions NAME)" for the first foreign name New contains, case ignored; else empty.
QString mention(const QString& New, const QStringList& ForeignNames) {
  for (const QString& Name : ForeignNames)
    if (!Name.isEmpty() && New.toLower().contains(Name.toLower()))
      return QStringLiteral(" (mentions ") + Name + u')';
  return {};
}

}  // namespace

bool is_financial_year_range(const QString& Text) { return regex::full_match(FY_RANGE(), text::strip(Text)); }

// Writes Today in the layout of SourceText, or returns nothing when the text is a year range or a
// layout not handled here, so that the caller keeps the original.
std::optional<QString> format_like(const QString& SourceText, const QDate& Today, bool IsDayFirst) {
  const QString Text = text::strip(SourceText);
  if (Text.isEmpty() || is_financial_year_range(Text)) return std::nullopt;
  const int Day = Today.day();
  const int Month = Today.month();
  const QString Year = QString::number(Today.year());
  if (const auto M = regex::fullmatch(NUMERIC_DATE(), Text); M.hasMatch()) {
    const int First = digits_value(M.captured(1));
    const int Second = digits_value(M.captured(3));
    // A number above 12 cannot be a month, so it settles the order; IsDayFirst decides only when
    // both could be months. On 5 March 2025, "13.04.24" becomes "05.03.25", and "4/5/2024" with
    // IsDayFirst set becomes "5/3/2025".
    const bool DayFirstHere = First > 12 ? true : (Second > 12 ? false : IsDayFirst);
    const bool IsPadded = M.captured(1).size() == 2 || M.captured(3).size() == 2;
    const auto Part = [IsPadded](int V) { return IsPadded ? two(V) : QString::number(V); };
    const QString YearText = M.captured(4).size() == 4 ? Year : two(Today.year() % 100);
    const QString Sep = M.captured(2);
    return (DayFirstHere ? Part(Day) : Part(Month)) + Sep + (DayFirstHere ? Part(Month) : Part(Day)) + Sep + YearText;
  }
  if (regex::full_match(ISO_DATE(), Text)) return Year + u'-' + two(Month) + u'-' + two(Day);
  if (const auto M = regex::fullmatch(DAY_MONTH_YEAR(), Text); M.hasMatch() && is_month_word(M.captured(4))) {
    QString DayText = QString::number(Day);
    // An ordinal ending is worked out again for the new day: "1st March 2024" on 22 April 2025
    // gives "22nd April 2025". Otherwise a leading zero in the source asks for two digits, so "05
    // Mar 2024" on 7 April 2025 gives "07 Apr 2025".
    if (!M.captured(2).isEmpty()) DayText += ordinal(Day);
    else if (M.captured(1).at(0).digitValue() == 0) DayText = two(Day);
    return DayText + M.captured(3) + month_name(Month, M.captured(4)) + M.captured(5) + M.captured(6) + Year;
  }
  if (const auto M = regex::fullmatch(MONTH_DAY_YEAR(), Text); M.hasMatch() && is_month_word(M.captured(1))) {
    const QString DayText = QString::number(Day) + (M.captured(4).isEmpty() ? QString() : ordinal(Day));
    return month_name(Month, M.captured(1)) + M.captured(2) + DayText + M.captured(5) + M.captured(6) + Year;
  }
  if (const auto M = regex::fullmatch(MONTH_YEAR(), Text); M.hasMatch() && is_month_word(M.captured(1)))
    return month_name(Month, M.captured(1)) + M.captured(2) + M.captured(3) + Year;
  if (regex::full_match(YEAR(), Text)) return Year;
  return std::nullopt;
}

ReplacedDates replace_dates(const QString& Text, const QDate& Today, bool IsDayFirst) {
  ReplacedDates Out;
  Out.Text = regex::replace(import_outline::DATE_PATTERN(), Text, [&](const QRegularExpressionMatch& M) -> QString {
    const QString Value = M.captured(0);
    // A year range is a period, not the day of writing, so it stays and is reported through
    // HasRange.
    if (is_financial_year_range(Value)) {
      Out.HasRange = true;
      return Value;
    }
    const auto New = format_like(Value, Today, IsDayFirst);
    if (!New) return Value;
    // A date that already reads as today's does not count as a change.
    if (*New != Value) Out.Changed = true;
    return *New;
  });
  return Out;
}

QString classify_cover_line(const QString& Text, bool IsTitle, const QString& SourceOrgName,
                            const QStringList& ForeignNames) {
  return classify(Text, IsTitle, SourceOrgName, ForeignNames).first;
}

// Returns one CoverLine for each input line, in input order and with its index. No lines in gives
// no lines out.
std::vector<CoverLine> rewrite_cover_lines(const std::vector<CoverLineInput>& Lines, const OrgFactMap& Facts,
                                           const QString& ProposalTitle, const QDate& Today, bool IsDayFirst,
                                           const QString& SourceOrgName, const QStringList& ForeignNames,
                                           bool IsTitlePage) {
  std::vector<CoverLine> Out;
  if (Lines.empty()) return Out;
  int TitleIndex = std::get<0>(Lines.front());
  double TitleSize = std::get<2>(Lines.front());
  // The largest text is the title, and among equal sizes the lowest index wins: sizes 12, 24, 24
  // at indexes 0, 1, 2 give index 1. The choice has effect only when IsTitlePage is set.
  for (const auto& [Index, Text, Size] : Lines)
    if (Size > TitleSize || (Size == TitleSize && Index < TitleIndex)) {
      TitleIndex = Index;
      TitleSize = Size;
    }
  const QString NgoName = fact_text(Facts, u"NGOName");
  const QString DonorName = fact_text(Facts, u"GrantCall.DonorName");
  const QString SourceText = QStringLiteral("Cover text from the source \u2014 replace or delete");
  for (const auto& [Index, Text, Size] : Lines) {
    // Lines that are a text's own rather than a title page hold no title, and naming one of the
    // source's names does not make a line the organisation's: they keep their words for review.
    const auto [Kind, IsByForeignName] = classify(Text, IsTitlePage && Index == TitleIndex, SourceOrgName,
                                                  IsTitlePage ? ForeignNames : QStringList());
    CoverLine Line{Index, Kind, QString()};
    ReplacedDates Dated{Text};
    // Titles, labels and contact lines skip the date step, so the digits of a phone number are not
    // read as a date.
    if (Kind == u"date" || Kind == u"organisation" || Kind == u"donor" || Kind == u"other")
      Dated = replace_dates(Text, Today, IsDayFirst);
    const auto Mark = [&Line](const char* Marker, const QString& Reason) {
      Line.Marker = QString::fromLatin1(Marker);
      Line.Reason = Reason;
    };
    if (Kind == u"title") {
      Line.NewText = ProposalTitle;
      if (ProposalTitle.isEmpty()) Mark("EMPTY", QStringLiteral("Add a proposal title"));
    } else if (Kind == u"label") {
      Line.NewText = Text;
    } else if (Kind == u"date") {
      Line.NewText = Dated.Text;
      if (Dated.HasRange) Mark("REVIEW", QStringLiteral("Project period \u2014 check it"));
    } else if (Kind == u"contact") {
      if (const auto Value = contact_value(Text, Facts)) Line.NewText = *Value;
      else Mark("EMPTY", QStringLiteral("Add this contact detail in Profile"));
    } else if (Kind == u"organisation" || Kind == u"donor") {
      const bool IsOrg = Kind == u"organisation";
      const QString Name = IsOrg ? NgoName : DonorName;
      // Split from the dated text, so a date inside the label is already the new one.
      const QString Label = split_label(Dated.Text).first;
      if (Name.isEmpty()) {
        // With no name to put in, the source's name is still dropped and only the label stays.
        Line.NewText = text::rstrip(Label);
        Mark("EMPTY", IsOrg ? QStringLiteral("Add organization name") : QStringLiteral("Add a grant call (donor name)"));
      } else {
        QString Replaced = Label + Name;
        // Everything after the label was replaced, so dates found in the line are added back. On 7
        // April 2025, "Submitted by: ABC, 5 March 2024" becomes the label, the new name and ", 7
        // April 2025". A date the result already contains is not added twice.
        for (auto It = import_outline::DATE_PATTERN().globalMatch(Dated.Text); It.hasNext();) {
          const QString Date = It.next().captured(0);
          if (!Replaced.contains(Date)) Replaced += QStringLiteral(", ") + Date;
        }
        Line.NewText = Replaced;
        // A short line that only names one of the source's names or places: rewritten, but the
        // name may have been a place, so the user checks it.
        if (IsByForeignName) Mark("REVIEW", SourceText + mention(Dated.Text, ForeignNames));
      }
    } else {
      // The words stay apart from renewed dates, so the line may still speak of the source and is
      // marked for review whether or not a name is found.
      Line.NewText = Dated.Text;
      Mark("REVIEW", SourceText + mention(Dated.Text, ForeignNames));
    }
    Out.push_back(Line);
  }
  return Out;
}

// Accepts a picture on the cover or in a header whose width is at most LOGO_MAX_WIDTH_SHARE of the
// page width. A width of zero or less is refused, and max treats a page width below 1 as 1.
bool is_logo_box(int WidthPx, int PageWidthPx, bool IsOnCoverOrHeader) {
  if (!IsOnCoverOrHeader || WidthPx <= 0) return false;
  return WidthPx <= LOGO_MAX_WIDTH_SHARE * std::max(1, PageWidthPx);
}

}  // namespace qz::import_cover
