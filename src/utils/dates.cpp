/*
 * Writes and reads ISO 8601 dates and date-times and formats them by strftime directives.
 * parse_iso_datetime first finds where the date ends, then runs parse_date_part and
 * parse_time_part over one Cursor, whose zero padding lets them look ahead. The Qt-based writers
 * share padded and iso_date, while iso_utc_micro and parse_iso_utc_micro work on std::chrono to
 * keep the microseconds that Qt's milliseconds would lose. Parsers answer nullopt for text they
 * refuse.
 */
#include "utils/dates.h"

#include "utils/regex.h"

#include <QList>
#include <QTime>

#include <array>
#include <cstdlib>
#include <vector>

namespace qz::dates {
namespace {

// English whatever the locale. Both tables are indexed by Qt's number minus one, with Monday as
// day 1.
constexpr std::array<const char*, 12> MONTH_NAMES = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> DAY_NAMES = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};

// Width is a minimum: a longer number is written in full.
QString padded(int Value, int Width, QChar Fill = QLatin1Char('0')) {
  return QStringLiteral("%1").arg(Value, Width, 10, Fill);
}

// The magnitude is divided rather than the signed value, so -5400 gives "-01:30" with a single
// sign. Seconds appear only when the offset has some.
QString signed_offset(int Seconds) {
  const QChar Sign = Seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
  const int Magnitude = std::abs(Seconds);
  QString Out = Sign + padded(Magnitude / 3600, 2) + QLatin1Char(':') + padded(Magnitude / 60 % 60, 2);
  if (Magnitude % 60 != 0) {
    Out += QLatin1Char(':') + padded(Magnitude % 60, 2);
  }
  return Out;
}

QString date_and_time(const QDate& Date, const QTime& Time, bool IsFractionWritten) {
  QString Out = iso_date(Date) + QLatin1Char('T') + padded(Time.hour(), 2) + QLatin1Char(':') +
                padded(Time.minute(), 2) + QLatin1Char(':') + padded(Time.second(), 2);
  if (IsFractionWritten && Time.msec() != 0) {
    // Qt's milliseconds are written as six digits: 5 ms becomes ".005000".
    Out += QLatin1Char('.') + padded(Time.msec() * 1000, 6);
  }
  return Out;
}

// ---- Reading the ISO 8601 forms of parse_iso_date and parse_iso_datetime ----
//
// The text is held as code points followed by a few zeros, so that looking one character past
// the end, as the parser does, reads a terminator instead of running off the text.
struct Cursor {
  std::vector<char32_t> Text;
  // The count of real characters; Text itself is longer by the closing zeros.
  qsizetype Length = 0;
};

Cursor make_cursor(const QString& Value) {
  Cursor Out;
  // Working in code points makes a character outside the 16-bit range count as one position, not
  // two.
  for (const uint Code : Value.toUcs4()) {
    Out.Text.push_back(Code);
  }
  Out.Length = static_cast<qsizetype>(Out.Text.size());
  Out.Text.insert(Out.Text.end(), 4, U'\0');
  return Out;
}

bool is_digit(char32_t Code) { return Code >= U'0' && Code <= U'9'; }

// Reads Count ASCII digits at Pos into Value; the position after them, or -1.
qsizetype parse_digits(const Cursor& C, qsizetype Pos, int& Value, qsizetype Count) {
  for (qsizetype Index = 0; Index < Count; ++Index, ++Pos) {
    // The closing zeros are not digits, so a text that ends too early fails here like one with a
    // wrong character.
    if (Pos >= static_cast<qsizetype>(C.Text.size()) || !is_digit(C.Text[static_cast<std::size_t>(Pos)])) {
      return -1;
    }
    // Adds to what Value already holds, so callers must start it at 0.
    Value = Value * 10 + static_cast<int>(C.Text[static_cast<std::size_t>(Pos)] - U'0');
  }
  return Pos;
}

// Positions past the padding also read as zero, but only the upper end is checked: Pos must not be
// negative.
char32_t at(const Cursor& C, qsizetype Pos) {
  return Pos < static_cast<qsizetype>(C.Text.size()) ? C.Text[static_cast<std::size_t>(Pos)] : U'\0';
}

// Where the date part of a date-time ends: the separator's position, or -1.
qsizetype find_datetime_separator(const Cursor& C) {
  const qsizetype Len = C.Length;
  // Seven characters leave room for YYYYWww alone, so the date takes up the whole text and no time
  // follows.
  if (Len == 7) {
    return 7;
  }
  if (at(C, 4) == U'-') {
    if (at(C, 5) != U'W') {
      return 10;  // YYYY-MM-DD
    }
    if (Len < 8) {
      return -1;
    }
    if (Len > 8 && at(C, 8) == U'-') {
      if (Len == 9) {
        return -1;
      }
      // YYYY-Www-D or YYYY-Www followed by a hyphen separator and "HH": a digit at 10 means the
      // latter, the more likely reading.
      if (Len > 10 && is_digit(at(C, 10))) {
        return 8;
      }
      return 10;
    }
    return 8;  // YYYY-Www
  }
  if (at(C, 4) == U'W') {
    // YYYYWww or YYYYWwwD: count the digits to tell them apart.
    qsizetype Index = 7;
    while (Index < Len && is_digit(at(C, Index))) {
      ++Index;
    }
    // The run of digits stopped at 7 (no day) or 8 (one day digit), and the separator stands right
    // there.
    if (Index < 9) {
      return Index;
    }
    // A longer run means the separator itself is a digit. The end of the run decides between 7 and
    // 8 so that an even number of digits is left for the two-digit time fields.
    return Index % 2 == 0 ? 7 : 8;
  }
  return 8;  // YYYYMMDD
}

bool iso_week_to_date(int IsoYear, int IsoWeek, int IsoDay, QDate& Out) {
  if (IsoYear < 1) {
    return false;
  }
  // Weeks 1 to 52 exist in every year, so only 53 needs a look at the calendar.
  if (IsoWeek <= 0 || IsoWeek >= 53) {
    bool IsOutOfRange = true;
    if (IsoWeek == 53) {
      // A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap year.
      const int FirstWeekday = QDate(IsoYear, 1, 1).dayOfWeek();
      if (FirstWeekday == 4 || (FirstWeekday == 3 && QDate::isLeapYear(IsoYear))) {
        IsOutOfRange = false;
      }
    }
    if (IsOutOfRange) {
      return false;
    }
  }
  if (IsoDay <= 0 || IsoDay >= 8) {
    return false;
  }
  // Week 1 is the week that holds the 4th of January.
  const QDate Fourth(IsoYear, 1, 4);
  // In 2023 January 4 is a Wednesday (3), so week 1 starts two days earlier, on January 2; week 2,
  // day 3 is then January 11.
  const QDate Week1Monday = Fourth.addDays(1 - Fourth.dayOfWeek());
  Out = Week1Monday.addDays(static_cast<qint64>(IsoWeek - 1) * 7 + IsoDay - 1);
  return true;
}

// Parses the date part starting at 0; Len bounds only the week form's optional day.
bool parse_date_part(const Cursor& C, qsizetype Len, QDate& Out) {
  int Year = 0;
  qsizetype P = parse_digits(C, 0, Year, 4);
  if (P < 0) {
    return false;
  }
  // The character after the year settles the style, and the later parts must follow it: dashes
  // throughout or none.
  const bool UsesSeparator = at(C, P) == U'-';
  if (UsesSeparator) {
    ++P;
  }
  if (at(C, P) == U'W') {
    ++P;
    int Week = 0;
    int Day = 0;
    P = parse_digits(C, P, Week, 2);
    if (P < 0) {
      return false;
    }
    if (P < Len) {
      // P moves past the dash only in the dashed form, since the right side of && is skipped
      // otherwise.
      if (UsesSeparator && at(C, P++) != U'-') {
        return false;
      }
      P = parse_digits(C, P, Day, 1);
      if (P < 0) {
        return false;
      }
    } else {
      Day = 1;
    }
    // A week date can spill into the next year, so the range is checked on the result: day 7 of
    // week 52 in 9999 falls in the year 10000 and is refused.
    return iso_week_to_date(Year, Week, Day, Out) && Out.year() >= 1 && Out.year() <= 9999;
  }
  int Month = 0;
  int Day = 0;
  P = parse_digits(C, P, Month, 2);
  if (P < 0) {
    return false;
  }
  if (UsesSeparator && at(C, P++) != U'-') {
    return false;
  }
  P = parse_digits(C, P, Day, 2);
  if (P < 0) {
    return false;
  }
  // Refuses days that do not exist, such as 30 February, and the year 0000.
  if (Year < 1 || !QDate::isValid(Year, Month, Day)) {
    return false;
  }
  Out = QDate(Year, Month, Day);
  return true;
}

// [HH[:?MM[:?SS[{.,}f+]]]] between Begin and End. 0 when the text ends at End with the string,
// 1 when something follows at End, -1 on an error.
int parse_hh_mm_ss_ff(const Cursor& C, qsizetype Begin, qsizetype End, std::array<int, 4>& Values) {
  Values = {0, 0, 0, 0};
  qsizetype P = Begin;
  bool HasSeparator = true;
  // Each round reads a two-digit field and then the character after it, which decides whether to
  // go on, to read a fraction or to stop.
  for (std::size_t Index = 0; Index < 3; ++Index) {
    P = parse_digits(C, P, Values[Index], 2);
    if (P < 0) {
      return -1;
    }
    const char32_t Next = at(C, P++);
    if (Index == 0) {
      // The character after the hour fixes the style for the rest: "12:30:45" and "123045" both
      // pass, "12:3045" does not.
      HasSeparator = Next == U':';
    }
    // P is already one past Next, so this means that Next stood at End or was the last character
    // before it. For "12:30" Next is the closing zero and the result is 0; before a zone it is the
    // zone's sign and the result is 1.
    if (P >= End) {
      return Next != U'\0' ? 1 : 0;
    }
    if (HasSeparator && Next == U':') {
      continue;
    }
    if (Next == U'.' || Next == U',') {
      break;
    }
    if (!HasSeparator) {
      // Without colons, Next was the first digit of the next field, so it is given back.
      --P;
    } else {
      return -1;
    }
  }
  const qsizetype Remaining = End - P;
  // At most six digits are read, which is microsecond precision.
  const qsizetype ToParse = Remaining >= 6 ? 6 : Remaining;
  P = parse_digits(C, P, Values[3], ToParse);
  if (P < 0) {
    return -1;
  }
  // Scales a short fraction to microseconds: "5" becomes 5 * 100000 = 500000 and "25" becomes 25 *
  // 10000 = 250000.
  static constexpr std::array<int, 5> CORRECTION = {100000, 10000, 1000, 100, 10};
  if (ToParse < 6) {
    // ToParse is at least 1 here: a fraction mark right before End returned above.
    Values[3] *= CORRECTION[static_cast<std::size_t>(ToParse - 1)];
  }
  while (is_digit(at(C, P))) {
    ++P;  // digits beyond microseconds are dropped
  }
  return at(C, P) != U'\0' ? 1 : 0;
}

struct TimePart {
  std::array<int, 4> Values{};  // hour, minute, second, microsecond
  bool HasOffset = false;
  int OffsetSeconds = 0;
  int OffsetMicroseconds = 0;
};

// Splits the time at the first Z, plus or minus and reads both sides with parse_hh_mm_ss_ff. Only
// the shape is checked; the ranges are left to parse_iso_datetime. An empty time part fails
// because the hour's digits are missing.
bool parse_time_part(const Cursor& C, qsizetype Begin, qsizetype Length, TimePart& Out) {
  const qsizetype End = Begin + Length;
  // Ends up equal to End when there is no zone mark.
  qsizetype Zone = Begin;
  do {
    const char32_t Code = at(C, Zone);
    if (Code == U'Z' || Code == U'+' || Code == U'-') {
      break;
    }
  } while (++Zone < End);

  const int Result = parse_hh_mm_ss_ff(C, Begin, Zone, Out.Values);
  if (Result < 0) {
    return false;
  }
  if (Zone == End) {
    return Result == 0;  // nothing may follow a time without a zone
  }
  if (at(C, Zone) == U'Z') {
    Out.HasOffset = true;
    // Z has to be the last character; the offset stays at its initial 0.
    return at(C, Zone + 1) == U'\0';
  }
  const int Sign = at(C, Zone) == U'-' ? -1 : 1;
  std::array<int, 4> Offset{};
  // Anything but 0 means that the offset is malformed or that more text follows it.
  if (parse_hh_mm_ss_ff(C, Zone + 1, End, Offset) != 0) {
    return false;
  }
  Out.HasOffset = true;
  // The sign applies to all parts together: "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
  Out.OffsetSeconds = Sign * (Offset[0] * 3600 + Offset[1] * 60 + Offset[2]);
  Out.OffsetMicroseconds = Sign * Offset[3];
  return true;
}

}  // namespace

// A month outside 1 to 12 gives an empty text, and so does its abbreviation.
QString month_name(int Month) {
  return Month >= 1 && Month <= 12 ? QString::fromLatin1(MONTH_NAMES[static_cast<std::size_t>(Month - 1)])
                                   : QString();
}

QString month_abbr(int Month) { return month_name(Month).left(3); }

// Takes QDate::dayOfWeek as it is; the 0 of an invalid date gives an empty text.
QString day_name(int DayOfWeek) {
  return DayOfWeek >= 1 && DayOfWeek <= 7
             ? QString::fromLatin1(DAY_NAMES[static_cast<std::size_t>(DayOfWeek - 1)])
             : QString();
}

QString day_abbr(int DayOfWeek) { return day_name(DayOfWeek).left(3); }

// Handles the directives itself, so names stay English and the result does not depend on the C
// library or its locale.
QString strftime(const QDateTime& Value, const QString& Format) {
  const QDate Date = Value.date();
  const QTime Time = Value.time();
  QString Out;
  Out.reserve(Format.size() + 16);
  for (qsizetype Index = 0; Index < Format.size(); ++Index) {
    const QChar Char = Format[Index];
    // A lone percent sign at the end of the format is copied as it stands.
    if (Char != QLatin1Char('%') || Index + 1 >= Format.size()) {
      Out += Char;
      continue;
    }
    const char16_t Directive = Format[++Index].unicode();
    switch (Directive) {
      case u'Y': Out += QString::number(Date.year()); break;
      case u'y': Out += padded(std::abs(Date.year()) % 100, 2); break;
      case u'm': Out += padded(Date.month(), 2); break;
      case u'd': Out += padded(Date.day(), 2); break;
      case u'e': Out += padded(Date.day(), 2, QLatin1Char(' ')); break;
      case u'j': Out += padded(Date.dayOfYear(), 3); break;
      case u'H': Out += padded(Time.hour(), 2); break;
      // The 12-hour clock has no 0: hours 0 and 12 both give "12", and 13 gives "01".
      case u'I': Out += padded(Time.hour() % 12 == 0 ? 12 : Time.hour() % 12, 2); break;
      case u'p': Out += Time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
      case u'M': Out += padded(Time.minute(), 2); break;
      case u'S': Out += padded(Time.second(), 2); break;
      case u'f': Out += padded(Time.msec() * 1000, 6); break;
      case u'B': Out += month_name(Date.month()); break;
      case u'b': Out += month_abbr(Date.month()); break;
      case u'A': Out += day_name(Date.dayOfWeek()); break;
      case u'a': Out += day_abbr(Date.dayOfWeek()); break;
      case u'%': Out += QLatin1Char('%'); break;
      default:
        // An unknown directive is kept with its percent sign, so it stays visible in the result.
        Out += Char;
        Out += Format[Index];
        break;
    }
  }
  return Out;
}

// The clock is set to midnight, so time directives say nothing about the value.
QString strftime(const QDate& Value, const QString& Format) {
  return strftime(QDateTime(Value, QTime(0, 0), Qt::LocalTime), Format);
}

std::optional<QDate> parse_iso_date(const QString& Text) {
  const Cursor C = make_cursor(Text);
  // The lengths of the accepted forms: YYYYWww, then YYYYMMDD, YYYY-Www and YYYYWwwD, then
  // YYYY-MM-DD and YYYY-Www-D.
  if (C.Length != 7 && C.Length != 8 && C.Length != 10) {
    return std::nullopt;
  }
  QDate Out;
  if (!parse_date_part(C, C.Length, Out)) {
    return std::nullopt;
  }
  return Out;
}

std::optional<QDateTime> parse_iso_datetime(const QString& Text) {
  const Cursor C = make_cursor(Text);
  if (C.Length < 7) {
    return std::nullopt;
  }
  const qsizetype Separator = find_datetime_separator(C);
  if (Separator < 0) {
    return std::nullopt;
  }
  QDate Date;
  if (!parse_date_part(C, Separator, Date)) {
    return std::nullopt;
  }
  TimePart Time;
  // The one character at Separator is skipped without a check, so a space serves as well as T. A
  // date alone leaves the time at midnight.
  if (C.Length > Separator && !parse_time_part(C, Separator + 1, C.Length - Separator - 1, Time)) {
    return std::nullopt;
  }
  const auto& [Hour, Minute, Second, Microsecond] = Time.Values;
  // The parser accepts any two digits, so the ranges are enforced here; 24:00 and a 60th second
  // are refused.
  if (Hour > 23 || Minute > 59 || Second > 59) {
    return std::nullopt;
  }
  // Qt keeps milliseconds, so the rest is cut off: 123456 microseconds become 123 ms.
  const QTime Clock(Hour, Minute, Second, Microsecond / 1000);
  if (!Time.HasOffset) {
    return QDateTime(Date, Clock, Qt::LocalTime);
  }
  // A zone offset must stay strictly within one day.
  const qint64 OffsetMicroseconds =
      static_cast<qint64>(Time.OffsetSeconds) * 1000000 + Time.OffsetMicroseconds;
  if (OffsetMicroseconds <= -86400LL * 1000000 || OffsetMicroseconds >= 86400LL * 1000000) {
    return std::nullopt;
  }
  // "Z", "+00:00" and "-00:00" all end up as plain UTC.
  if (OffsetMicroseconds == 0) {
    return QDateTime(Date, Clock, Qt::UTC);
  }
  // Qt holds the offset in whole seconds; a fraction of one counts only in the range check above.
  return QDateTime(Date, Clock, Qt::OffsetFromUTC, Time.OffsetSeconds);
}

QString iso_date(const QDate& Value) {
  return padded(Value.year(), 4) + QLatin1Char('-') + padded(Value.month(), 2) + QLatin1Char('-') +
         padded(Value.day(), 2);
}

QString iso_date_time(const QDateTime& Value) {
  QString Out = date_and_time(Value.date(), Value.time(), true);
  // Local moments get no offset, which parse_iso_datetime reads back as local time.
  if (Value.timeSpec() != Qt::LocalTime) {
    Out += signed_offset(Value.offsetFromUtc());
  }
  return Out;
}

// Converted to local time and written without offset or fraction, so the text alone does not tell
// the zone.
QString iso_seconds(const QDateTime& Value) {
  const QDateTime Local = Value.toLocalTime();
  return date_and_time(Local.date(), Local.time(), false);
}

QString iso_utc(const QDateTime& Value) { return iso_date_time(Value.toUTC()); }

QString iso_utc_micro(std::chrono::system_clock::time_point Value) {
  using namespace std::chrono;
  // floor rounds towards the past, so moments before 1970 also get a time of day that is not
  // negative: one second before the epoch is 23:59:59 on 31 December 1969.
  const sys_days Day = floor<days>(Value);
  const year_month_day Date{Day};
  const auto InDay = duration_cast<microseconds>(Value - Day);
  const hh_mm_ss<microseconds> Clock{InDay};
  QString Out = QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02lld", int(Date.year()), unsigned(Date.month()),
                                  unsigned(Date.day()), int(Clock.hours().count()), int(Clock.minutes().count()),
                                  static_cast<long long>(Clock.seconds().count()));
  // The fraction is left out when it is zero and has six digits otherwise, so texts can differ in
  // length.
  if (Clock.subseconds().count() != 0) Out += QString::asprintf(".%06lld", static_cast<long long>(Clock.subseconds().count()));
  return Out + QStringLiteral("+00:00");
}

// Stricter than parse_iso_datetime: the T, the seconds and a zone are required, and week dates are
// not read. It reads back what iso_utc_micro writes for four-digit years.
std::optional<std::chrono::system_clock::time_point> parse_iso_utc_micro(const QString& Text) {
  using namespace std::chrono;
  static const QRegularExpression Pattern = regex::make(QStringLiteral(
      "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,6}))?(Z|([+-])([0-9]{2}):([0-9]{2}))"));
  const QRegularExpressionMatch M = regex::fullmatch(Pattern, Text);
  if (!M.hasMatch()) return std::nullopt;
  const auto Number = [&](int Group) { return M.captured(Group).toInt(); };
  const year_month_day Date{year(Number(1)), month(unsigned(Number(2))), day(unsigned(Number(3)))};
  if (!Date.ok() || Number(4) > 23 || Number(5) > 59 || Number(6) > 59) return std::nullopt;
  long long Micro = 0;
  // Padding on the right gives the digits their place value: "5" becomes "500000", half a second.
  if (M.capturedLength(7) > 0) Micro = M.captured(7).leftJustified(6, QLatin1Char('0')).toLongLong();
  sys_time<microseconds> Instant = sys_days(Date) + hours(Number(4)) + minutes(Number(5)) + seconds(Number(6)) +
                                   microseconds(Micro);
  if (M.captured(8) != QLatin1String("Z")) {
    if (Number(10) > 23 || Number(11) > 59) return std::nullopt;
    const minutes Offset = hours(Number(10)) + minutes(Number(11));
    // A zone ahead of UTC reaches the same clock time earlier, so its offset is subtracted:
    // 12:00+02:00 is 10:00 UTC.
    Instant -= M.captured(9) == QLatin1String("+") ? Offset : -Offset;
  }
  // The system clock's tick differs between platforms, hence the explicit cast from microseconds.
  return time_point_cast<system_clock::duration>(Instant);
}

}  // namespace qz::dates
