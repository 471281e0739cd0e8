/*
 * Formats and parses numbers, amounts and dates by table-driven rules, and holds the user's
 * regional settings in one shared service. The free functions take a format key and keep no
 * settings; the service reads its keys from config_ and passes them on. Readers copy what they
 * need under mutex_. Writers first take write_mutex_, change a copy of the record, save it and
 * adopt it, so the order is write_mutex_ before mutex_. CurrencyChanged is emitted after the write
 * lock is released.
 */
#include "core/locale_service.h"

#include "utils/dates.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qz::locale_service {
namespace {

// An unknown key gets the first table entry, "US". The reference points into a static table and
// stays valid.
const NumberFormatSpec& spec_of(const QString& Key) {
  const auto& Formats = NUMBER_FORMATS();
  for (const auto& [FormatKey, Spec] : Formats)
    if (FormatKey == Key) return Spec;
  return Formats.front().second;
}

// Groups of three from the right; with Indian grouping the rightmost group is three digits and
// the ones before it are pairs ("1,23,45,678").
QString group_digits(const QString& IntegerDigits, const QString& GroupSep, bool IsIndianGrouping) {
  if (IntegerDigits.size() <= 3) return IntegerDigits;
  QStringList Groups;
  qsizetype End = IntegerDigits.size();
  qsizetype Size = 3;
  // "1234567" with Indian grouping gives "567", then the pairs "34" and "12", so "12,34,567";
  // otherwise it gives "1,234,567". The max with 0 lets the leftmost group be short.
  while (End > 0) {
    const qsizetype Start = std::max<qsizetype>(0, End - Size);
    Groups.prepend(IntegerDigits.mid(Start, End - Start));
    End = Start;
    if (IsIndianGrouping) Size = 2;
  }
  return Groups.join(GroupSep);
}

// A run of digits with the separators people type between them; "\s" is the program's own
// white-space set, "\d" any Unicode decimal digit.
const QRegularExpression& digits_pattern() {
  // The run must begin with a digit, so the full stop of a leading "Rs." is left out. Separators
  // after the last digit are taken in, which places the end of the match past them.
  static const QRegularExpression Re =
      regex::make(QStringLiteral("\\d[\\d") + regex::WS_CHARS.toString() + QStringLiteral(".,'\\x{A0}]*"));
  return Re;
}

// What is dropped from a digit run before the separators are read.
const QRegularExpression& ignorable_pattern() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("[") + regex::WS_CHARS.toString() + QStringLiteral("\\x{A0}']"));
  return Re;
}

// One pattern per scale word, in SCALE_WORDS order. The guards keep "lac" in "black" and the
// "k" that begins "Karnataka" from counting, while "5k" still does.
const std::vector<QRegularExpression>& scale_patterns() {
  // The index of a pattern is also the index of its word, which scale_multiplier relies on. The
  // optional "s" accepts plurals such as "crores".
  static const std::vector<QRegularExpression> Patterns = [] {
    std::vector<QRegularExpression> Out;
    for (const auto& Word : SCALE_WORDS()) {
      Out.push_back(regex::make(QStringLiteral("(?<![a-z])") + QRegularExpression::escape(Word.first) +
                                QStringLiteral("s?(?![a-z])")));
    }
    return Out;
  }();
  return Patterns;
}

// The text is lower-cased because the patterns know a to z alone. Words are tried in table order,
// not in the order they appear in the text; with no match the factor is 1, which leaves the number
// unchanged.
double scale_multiplier(const QString& TrailingText) {
  const QString LowerText = TrailingText.toLower();
  const auto& Words = SCALE_WORDS();
  const auto& Patterns = scale_patterns();
  for (std::size_t I = 0; I < Words.size(); ++I) {
    if (Patterns[I].match(LowerText).hasMatch()) return Words[I].second;
  }
  return 1.0;
}

// Counts code points rather than UTF-16 units, so a digit stored as a surrogate pair counts once.
// Empty text is refused, which makes a trailing decimal separator, as in "1234.", no decimal
// point.
bool is_short_digit_run(const QString& Text) {
  const QList<uint> CodePoints = Text.toUcs4();
  if (CodePoints.isEmpty() || CodePoints.size() > 3) return false;
  return std::all_of(CodePoints.begin(), CodePoints.end(), [](uint C) { return QChar::isDigit(char32_t(C)); });
}

}  // namespace

// The first entry is also the fallback of spec_of, so reordering the table changes how unknown
// keys are formatted.
const std::vector<std::pair<QString, NumberFormatSpec>>& NUMBER_FORMATS() {
  static const std::vector<std::pair<QString, NumberFormatSpec>> Table{
      {QStringLiteral("US"), {QStringLiteral(","), QStringLiteral("."), false}},
      {QStringLiteral("EU"), {QStringLiteral("."), QStringLiteral(","), false}},
      {QStringLiteral("SPACE"), {QStringLiteral(" "), QStringLiteral(","), false}},
      {QStringLiteral("INDIAN"), {QStringLiteral(","), QStringLiteral("."), true}},
  };
  return Table;
}

const std::vector<std::pair<QString, QString>>& NUMBER_FORMAT_SAMPLES() {
  static const std::vector<std::pair<QString, QString>> Table{
      {QStringLiteral("US"), QStringLiteral("1,000,000.00")},
      {QStringLiteral("EU"), QStringLiteral("1.000.000,00")},
      {QStringLiteral("SPACE"), QStringLiteral("1 000 000,00")},
      {QStringLiteral("INDIAN"), QStringLiteral("1,00,000.00")},
  };
  return Table;
}

// "LONG" has no pattern because format_date builds it from the month's name.
const std::vector<std::pair<QString, std::optional<QString>>>& DATE_FORMATS() {
  static const std::vector<std::pair<QString, std::optional<QString>>> Table{
      {QStringLiteral("DMY"), QStringLiteral("%d/%m/%Y")},
      {QStringLiteral("MDY"), QStringLiteral("%m/%d/%Y")},
      {QStringLiteral("ISO"), QStringLiteral("%Y-%m-%d")},
      {QStringLiteral("LONG"), std::nullopt},
  };
  return Table;
}

const std::vector<std::pair<QString, QString>>& DATE_FORMAT_SAMPLES() {
  static const std::vector<std::pair<QString, QString>> Table{
      {QStringLiteral("DMY"), QStringLiteral("31/12/2026")},
      {QStringLiteral("MDY"), QStringLiteral("12/31/2026")},
      {QStringLiteral("ISO"), QStringLiteral("2026-12-31")},
      {QStringLiteral("LONG"), QStringLiteral("31 December 2026")},
  };
  return Table;
}

const std::vector<std::pair<QString, double>>& SCALE_WORDS() {
  static const std::vector<std::pair<QString, double>> Table{
      {QStringLiteral("crore"), 10'000'000.0}, {QStringLiteral("million"), 1'000'000.0},
      {QStringLiteral("billion"), 1e9},        {QStringLiteral("lakh"), 100'000.0},
      {QStringLiteral("lac"), 100'000.0},      {QStringLiteral("mn"), 1'000'000.0},
      {QStringLiteral("bn"), 1e9},             {QStringLiteral("k"), 1'000.0},
  };
  return Table;
}

// Rounding comes before grouping, so a carry can add a group: 999.999 with two decimals becomes
// "1000.00" and then "1,000.00" in "US". Negative Decimals count as 0.
QString format_number(double Value, const QString& NumberFormatKey, int Decimals) {
  // Infinity and NaN have no digits to group, so they skip the steps below.
  if (!std::isfinite(Value)) return numbers::format_fixed(Value, 0);
  const NumberFormatSpec& Spec = spec_of(NumberFormatKey);
  const bool IsNegative = Value < 0;
  // The sign is taken off first because group_digits counts characters: "-123456" would come out
  // as "-,123,456".
  const QString Rounded = numbers::format_fixed(std::fabs(Value), std::max(Decimals, 0));
  const qsizetype Point = Rounded.indexOf(QLatin1Char('.'));
  const QString IntPart = Point < 0 ? Rounded : Rounded.left(Point);
  const QString DecPart = Point < 0 ? QString() : Rounded.mid(Point + 1);
  QString Result = group_digits(IntPart, Spec.GroupSep, Spec.IsIndianGrouping);
  if (Decimals > 0) Result += Spec.DecimalSep + DecPart;
  return IsNegative ? QStringLiteral("-") + Result : Result;
}

// "Rs. 1,25,000.50" in "INDIAN" matches from the first digit, loses its commas and gives 125000.5.
// In "2.5 lakh" the run is 2.5 and the text after it multiplies that to 250000. Empty text, text
// without a digit and unreadable digits give nullopt.
std::optional<double> parse_number(const QString& Text, const QString& NumberFormatKey) {
  if (Text.isEmpty()) return std::nullopt;
  const QRegularExpressionMatch Match = digits_pattern().match(Text);
  if (!Match.hasMatch()) return std::nullopt;
  const NumberFormatSpec& Spec = spec_of(NumberFormatKey);

  QString Digits = regex::replace(ignorable_pattern(), Match.captured(0), QString());
  // If a format used one separator for both roles, removing it here would lose the decimal point
  // too.
  if (Spec.DecimalSep != Spec.GroupSep) Digits.remove(Spec.GroupSep);

  // A last decimal separator followed by one to three digits is the decimal point; four or more
  // digits after it make it one more group separator.
  const qsizetype Last = Digits.lastIndexOf(Spec.DecimalSep);
  const QString Head = Last < 0 ? QString() : Digits.left(Last);
  const QString Tail = Last < 0 ? QString() : Digits.mid(Last + Spec.DecimalSep.size());
  // In "US", "1.2.34" splits into "1.2" and "34" and becomes "12.34", while "12.3456" has four
  // digits after the point and becomes "123456".
  if (Last >= 0 && !Head.isEmpty() && is_short_digit_run(Tail)) {
    Digits = QString(Head).remove(Spec.DecimalSep) + QStringLiteral(".") + Tail;
  } else {
    Digits.remove(Spec.DecimalSep);
  }

  // Only the digits and the one point are left, except in "SPACE", where a full stop is no
  // separator and a text like "1.000.000" is no number.
  std::optional<double> Value = text::parse_decimal(Digits);
  if (!Value) return std::nullopt;

  // A minus counts when it stands right before the digits, white space aside. This is where
  // compose_currency puts it when the symbol comes first, as in "$-5.00".
  const bool IsNegative = text::rstrip(Text.left(Match.capturedStart())).endsWith(QLatin1Char('-'));
  *Value *= scale_multiplier(Text.mid(Match.capturedEnd()));
  return IsNegative ? -*Value : *Value;
}

QString format_date(const QDate& Value, const QString& DateFormatKey) {
  if (!Value.isValid()) return {};
  if (DateFormatKey == QLatin1String("LONG")) {
    return QString::number(Value.day()) + QLatin1Char(' ') + dates::month_name(Value.month()) + QLatin1Char(' ') +
           QString::number(Value.year());
  }
  // An unknown key keeps this ISO pattern.
  QString Pattern = QStringLiteral("%Y-%m-%d");
  for (const auto& [Key, FormatPattern] : DATE_FORMATS()) {
    if (Key == DateFormatKey && FormatPattern) Pattern = *FormatPattern;
  }
  return dates::strftime(Value, Pattern);
}

// The comparison is case-sensitive, so codes must be in upper case.
bool uses_lakh_and_crore(const QString& CurrencyCode) {
  static const QStringList Rupees{QStringLiteral("INR"), QStringLiteral("NPR"), QStringLiteral("PKR"),
                                  QStringLiteral("LKR")};
  return Rupees.contains(CurrencyCode);
}

// Each token appears once, although several rows may share a currency code or symbol. Longer
// tokens come first, so "Rs." precedes "Rs", which it begins with, and a search in list order
// meets the fuller form first.
const QStringList& currency_tokens() {
  static const QStringList Tokens = [] {
    QStringList Out;
    QSet<QString> Seen;
    const auto add = [&](const QString& Token) {
      if (!Seen.contains(Token)) {
        Seen.insert(Token);
        Out << Token;
      }
    };
    for (const CurrencyRow& Row : currency_data::CURRENCY_ROWS()) {
      add(Row.CurrencyCode);
      add(Row.Symbol);
    }
    for (const char* Extra : {"Rs.", "INR", "US$", "Rs"}) add(QString::fromUtf8(Extra));
    // The stable sort keeps tokens of equal length in the order they were added.
    std::stable_sort(Out.begin(), Out.end(), [](const QString& A, const QString& B) {
      return text::code_point_length(A) > text::code_point_length(B);
    });
    return Out;
  }();
  return Tokens;
}

}  // namespace qz::locale_service

namespace qz {
namespace {

// Guards Shared itself, not the service's settings, which have their own locks.
std::mutex SharedMutex;
// Lives until the process ends; only the tests' reset destroys it.
LocaleService* Shared = nullptr;

}  // namespace

LocaleService& LocaleService::instance() {
  const std::lock_guard Lock(SharedMutex);
  if (Shared == nullptr) {
    // Shared is set last, so if the constructor throws it stays null and the next call tries
    // again.
    auto Created = std::make_unique<LocaleService>();
    QCoreApplication* App = QCoreApplication::instance();
    // A first call from a worker thread would leave the object belonging to that thread. The move
    // has to happen here, because a QObject can be moved to another thread only from the one it
    // lives in.
    if (App != nullptr && Created->thread() != App->thread()) Created->moveToThread(App->thread());
    Shared = Created.release();
  }
  return *Shared;
}

LocaleService::LocaleService() : QObject(nullptr), config_(AppConfig::load()) {}

LocaleService::~LocaleService() = default;

// Without NewConfig the stored preferences are read again. Loading happens under write_mutex_
// alone, so readers go on with the old settings meanwhile. No signal is emitted.
void LocaleService::reload(std::optional<AppConfig> NewConfig) {
  const std::lock_guard Writing(write_mutex_);
  AppConfig Next = NewConfig ? std::move(*NewConfig) : AppConfig::load();
  const std::lock_guard Lock(mutex_);
  config_ = std::move(Next);
}

// The caller must already hold write_mutex_. mutex_ is free during the save, so readers need not
// wait for it.
void LocaleService::save_and_adopt(AppConfig Record) {
  {
    const std::lock_guard Lock(mutex_);
    config_ = Record;
  }
  Record.save();
  const std::lock_guard Lock(mutex_);
  config_ = std::move(Record);
}

// One lock covers the whole copy, so text built from it cannot mix settings from before and after
// a change. The values are positional and must follow the order of the members of Formats.
LocaleService::Formats LocaleService::formats() const {
  const std::lock_guard Lock(mutex_);
  return Formats{config_.currency_territory, config_.currency_code, config_.currency_symbol_position,
                 config_.currency_decimals,  config_.currency_show_code, config_.number_format,
                 config_.date_format};
}

QString LocaleService::territory() const {
  const std::lock_guard Lock(mutex_);
  return config_.currency_territory;
}

QString LocaleService::region_source() const {
  const std::lock_guard Lock(mutex_);
  return config_.region_source;
}

int LocaleService::decimals() const {
  const std::lock_guard Lock(mutex_);
  return config_.currency_decimals;
}

QString LocaleService::number_format_key() const {
  const std::lock_guard Lock(mutex_);
  return config_.number_format;
}

// Tries the exact territory and currency, then any row with that currency, then US dollars. The
// last lookup is dereferenced unchecked, so the currency table must keep its US/USD row.
CurrencyRow LocaleService::row_for(const Formats& F) {
  if (auto Row = currency_data::find_row(F.Territory, F.CurrencyCode)) return *Row;
  if (auto Row = currency_data::find_row_by_currency(F.CurrencyCode)) return *Row;
  return *currency_data::find_row(QStringLiteral("US"), QStringLiteral("USD"));
}

CurrencyRow LocaleService::current_currency_row() const { return row_for(formats()); }

QString LocaleService::currency_symbol() const { return current_currency_row().Symbol; }

QString LocaleService::currency_code() const { return current_currency_row().CurrencyCode; }

const RegionProfile& LocaleService::region() const { return region_profile::region_for(territory()); }

QString LocaleService::compose_currency(double Amount, const Formats& F) {
  const CurrencyRow Row = row_for(F);
  const QString Number = locale_service::format_number(Amount, F.NumberFormat, F.Decimals);
  const QString Code = F.ShowCode ? QStringLiteral(" ") + Row.CurrencyCode : QString();
  if (F.SymbolPosition == QLatin1String("after")) return Number + QLatin1Char(' ') + Row.Symbol + Code;
  return Row.Symbol + Number + Code;
}

QString LocaleService::format_currency(double Amount) const { return compose_currency(Amount, formats()); }

// Leaves out the symbol and the code, but uses the same number format that parse_currency reads.
QString LocaleService::format_amount_for_editing(double Amount) const {
  const Formats F = formats();
  return locale_service::format_number(Amount, F.NumberFormat, F.Decimals);
}

QString LocaleService::sample_amount_hint(double Amount) const {
  return QStringLiteral("e.g. ") + format_currency(Amount);
}

std::optional<double> LocaleService::parse_currency(const QString& Text) const {
  return locale_service::parse_number(Text, number_format_key());
}

QString LocaleService::format_configured_date(const QDate& Value) const {
  return locale_service::format_date(Value, formats().DateFormat);
}

QString LocaleService::preview_sample() const {
  const Formats F = formats();
  // The day and month differ and are both below 13, so day-first and month-first formats can be
  // told apart in the preview.
  return compose_currency(1234567.89, F) + QStringLiteral(" \u00B7 ") +
         locale_service::format_date(QDate(2026, 3, 4), F.DateFormat);
}

// Decimals not given come from the row, since they depend on the currency. A position or code
// setting not given keeps the record's present value.
void LocaleService::store_currency(AppConfig& Record, const CurrencyRow& Row,
                                   const std::optional<QString>& SymbolPosition, std::optional<int> Decimals,
                                   std::optional<bool> ShowCode) {
  Record.currency_territory = Row.TerritoryCode;
  Record.currency_code = Row.CurrencyCode;
  Record.currency_decimals = Decimals.value_or(Row.DecimalPlaces);
  if (SymbolPosition) Record.currency_symbol_position = *SymbolPosition;
  if (ShowCode) Record.currency_show_code = *ShowCode;
}

AppConfig LocaleService::record_copy() const {
  const std::lock_guard Lock(mutex_);
  return config_;
}

// An unknown pair of territory and currency changes nothing and emits nothing. region_source is
// left alone; mark_region_chosen_by_user sets it.
void LocaleService::set_currency(const QString& TerritoryCode, const QString& CurrencyCode,
                                 std::optional<QString> SymbolPosition, std::optional<int> Decimals,
                                 std::optional<bool> ShowCode) {
  const std::optional<CurrencyRow> Row = currency_data::find_row(TerritoryCode, CurrencyCode);
  if (!Row) return;
  {
    // Held from the copy to the save, so two writers cannot both start from the same record and
    // one undo the other's change.
    const std::lock_guard Writing(write_mutex_);
    AppConfig Record = record_copy();
    store_currency(Record, *Row, SymbolPosition, Decimals, ShowCode);
    save_and_adopt(std::move(Record));
  }
  // Emitted outside the block, so a directly connected slot can change the settings again without
  // meeting a write_mutex_ its own thread holds.
  Q_EMIT CurrencyChanged();
}

// Returns true when the territory was adopted. The source is checked under the same write lock as
// the change, so a user's choice cannot slip in between.
bool LocaleService::apply_detected_territory(const QString& TerritoryCode) {
  {
    const std::lock_guard Writing(write_mutex_);
    AppConfig Record = record_copy();
    // A detection that arrives after the user chose, or after an earlier detection, is refused.
    if (Record.region_source != QLatin1String("default")) return false;
    const std::optional<CurrencyRow> Row = currency_data::find_row_by_territory(TerritoryCode);
    // An unknown territory leaves the source at "default", so a later detection can still be
    // accepted.
    if (!Row) return false;
    Record.region_source = QStringLiteral("detected");
    store_currency(Record, *Row, std::nullopt, std::nullopt, std::nullopt);
    save_and_adopt(std::move(Record));
  }
  Q_EMIT CurrencyChanged();
  return true;
}

// From here on apply_detected_territory refuses. A second call returns before saving, and no
// signal is emitted because the currency is unchanged.
void LocaleService::mark_region_chosen_by_user() {
  const std::lock_guard Writing(write_mutex_);
  AppConfig Record = record_copy();
  if (Record.region_source == QLatin1String("user")) return;
  Record.region_source = QStringLiteral("user");
  save_and_adopt(std::move(Record));
}

}  // namespace qz

namespace qz::locale_service {

// References obtained earlier from instance() dangle after this; the next call to instance()
// builds a new service from the stored preferences.
void reset_shared_instance() {
  const std::lock_guard Lock(SharedMutex);
  delete Shared;
  Shared = nullptr;
}

}  // namespace qz::locale_service
