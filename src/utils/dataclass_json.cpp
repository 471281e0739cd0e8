/*
 * Turns dates and moments into ISO 8601 text, reads dates back, and holds the helpers that
 * describe and judge JSON values for record conversion. parse_iso_date tells the calendar form
 * from the week form and sends the latter through from_iso_week. Text that is not a date comes
 * back as nullopt, whereas fail throws a RecordJsonError that names the place in the data.
 */
#include "utils/dataclass_json.h"

#include <QTimeZone>

#include <cstdlib>

namespace qz::dataclass_json {
namespace {

// Accepts ASCII digits only. The length check lets callers pass a position at or past the end, and
// Value may hold a partial number when the result is false.
bool read_digits(const QString& Text, qsizetype From, int Count, int& Value) {
  if (From + Count > Text.size()) return false;
  Value = 0;
  for (int I = 0; I < Count; ++I) {
    const char16_t C = Text[From + I].unicode();
    if (C < u'0' || C > u'9') return false;
    Value = Value * 10 + (C - u'0');
  }
  return true;
}

QString two_digits(int Value) { return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0')); }

// The Monday-based ISO week date, as Python's date.fromisocalendar: a 53rd week only in years
// that have one (starting on a Thursday, or a leap year starting on a Wednesday).
std::optional<QDate> from_iso_week(int Year, int Week, int Day) {
  const QDate January1(Year, 1, 1);
  if (!January1.isValid()) return std::nullopt;
  const int FirstWeekday = January1.dayOfWeek();  // 1 = Monday
  const bool Has53 = FirstWeekday == 4 || (FirstWeekday == 3 && QDate::isLeapYear(Year));
  // Checked before the arithmetic, which would otherwise roll week 60 or day 9 over into a later
  // date without complaint.
  if (Week < 1 || Week > (Has53 ? 53 : 52) || Day < 1 || Day > 7) return std::nullopt;
  const QDate January4(Year, 1, 4);
  // January 4 always lies in ISO week 1, so its Monday starts the count. In 2020 it is a Saturday
  // (6), and going back 5 days gives 30 December 2019.
  const QDate Week1Monday = January4.addDays(1 - January4.dayOfWeek());
  return Week1Monday.addDays(static_cast<qint64>(Week - 1) * 7 + (Day - 1));
}

}  // namespace

// An invalid date gives an empty text.
QString iso_date(const QDate& Date) {
  if (!Date.isValid()) return {};
  return QStringLiteral("%1-%2-%3").arg(Date.year(), 4, 10, QLatin1Char('0')).arg(two_digits(Date.month()), two_digits(Date.day()));
}

QString iso_date_time(const QDateTime& Moment) {
  if (!Moment.isValid()) return {};
  const QTime Time = Moment.time();
  QString Text = iso_date(Moment.date()) + QLatin1Char('T') + two_digits(Time.hour()) + QLatin1Char(':') +
                 two_digits(Time.minute()) + QLatin1Char(':') + two_digits(Time.second());
  // Python writes microseconds; Qt keeps milliseconds.
  if (Time.msec() != 0) Text += QLatin1Char('.') + QStringLiteral("%1").arg(Time.msec(), 3, 10, QLatin1Char('0')) + QStringLiteral("000");
  // A local moment is written without an offset and so reads as local again; other moments carry
  // one, and UTC ends in "+00:00".
  if (Moment.timeSpec() != Qt::LocalTime) {
    const int Offset = Moment.offsetFromUtc();
    // The sign is split off before dividing: -19800 seconds becomes "-05:30".
    const int Abs = std::abs(Offset);
    Text += QLatin1Char(Offset < 0 ? '-' : '+') + two_digits(Abs / 3600) + QLatin1Char(':') + two_digits(Abs / 60 % 60);
    if (Abs % 60 != 0) Text += QLatin1Char(':') + two_digits(Abs % 60);
  }
  return Text;
}

std::optional<QDate> parse_iso_date(const QString& Text) {
  const qsizetype Length = Text.size();
  // The accepted forms have just these lengths, and the check also makes reading Text[4] below
  // valid.
  if (Length != 7 && Length != 8 && Length != 10) return std::nullopt;
  int Year = 0;
  if (!read_digits(Text, 0, 4, Year)) return std::nullopt;
  const bool HasDashes = Text[4] == u'-';
  qsizetype Pos = HasDashes ? 5 : 4;
  std::optional<QDate> Date;
  if (Pos < Length && Text[Pos] == u'W') {
    // YYYY-Www, YYYY-Www-D, YYYYWww, YYYYWwwD
    int Week = 0, Day = 1;
    if (!read_digits(Text, Pos + 1, 2, Week)) return std::nullopt;
    Pos += 3;
    if (Pos < Length) {
      // The position moves past the dash only in the dashed form; without dashes the day digit
      // follows the week directly.
      if (HasDashes && Text[Pos++] != u'-') return std::nullopt;
      if (!read_digits(Text, Pos, 1, Day)) return std::nullopt;
      Pos += 1;
    }
    if (Pos != Length) return std::nullopt;
    // The result can fall in a neighbouring year: "2020-W53-5" is 1 January 2021.
    Date = from_iso_week(Year, Week, Day);
  } else {
    // YYYY-MM-DD, YYYYMMDD
    int Month = 0, Day = 0;
    if (!read_digits(Text, Pos, 2, Month)) return std::nullopt;
    Pos += 2;
    if (HasDashes && (Pos >= Length || Text[Pos++] != u'-')) return std::nullopt;
    // The day must end the text, so trailing characters are refused.
    if (!read_digits(Text, Pos, 2, Day) || Pos + 2 != Length) return std::nullopt;
    Date = QDate(Year, Month, Day);
  }
  // QDate knows years Python's date does not.
  if (!Date || !Date->isValid() || Date->year() < 1 || Date->year() > 9999) return std::nullopt;
  return Date;
}

namespace detail {

// Walks from the innermost step out to the root, prepending each one. With steps "rows", 2 and
// "name" the text grows from "name" to "[2].name" to "rows[2].name"; no dot goes before a bracket.
// It does not return.
void fail(const Path* At, const QString& Message) {
  QString Where;
  for (const Path* P = At; P; P = P->Parent) {
    const QString Step = P->Key ? QString::fromUtf8(P->Key) : QStringLiteral("[%1]").arg(P->Index);
    if (!Where.isEmpty() && !Where.startsWith(QLatin1Char('['))) Where.prepend(QLatin1Char('.'));
    Where.prepend(Step);
  }
  throw RecordJsonError(Where.isEmpty() ? Message : Where + QStringLiteral(": ") + Message);
}

QString kind_name(const Json& Data) {
  switch (Data.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::boolean: return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return QStringLiteral("a number");
    case Json::value_t::string: return QStringLiteral("a text");
    case Json::value_t::array: return QStringLiteral("an array");
    case Json::value_t::object: return QStringLiteral("an object");
    default: return QStringLiteral("a value without JSON form");
  }
}

// Null, false, zero and empty texts, lists and objects count as empty.
bool is_empty_value(const Json& Data) {
  switch (Data.type()) {
    case Json::value_t::null: return true;
    case Json::value_t::boolean: return !Data.get<bool>();
    case Json::value_t::number_integer: return Data.get<std::int64_t>() == 0;
    case Json::value_t::number_unsigned: return Data.get<std::uint64_t>() == 0;
    case Json::value_t::number_float: return Data.get<double>() == 0.0;
    case Json::value_t::string:
    case Json::value_t::array:
    // The JSON library's empty() is false for any string value, even "", so texts need their own
    // test.
    case Json::value_t::object: return Data.empty() || (Data.is_string() && Data.get_ref<const std::string&>().empty());
    default: return false;
  }
}

// The two overloads let the same code take keys of either string type.
std::string key_text(const std::string& Key) { return Key; }
std::string key_text(const QString& Key) { return Key.toStdString(); }

}  // namespace detail
}  // namespace qz::dataclass_json
