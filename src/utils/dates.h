#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// Dates and times written and read in fixed, English, locale-independent forms. QLocale and the
// C library's strftime follow the user's language; the texts this program stores and prints
// ("07 March 2025", "2025-03-07T10:00:00") must not.
namespace qz::dates {

// "January" .. "December" for 1 .. 12; empty text outside that range.
QString month_name(int Month);
// "Jan" .. "Dec" for 1 .. 12; empty text outside that range.
QString month_abbr(int Month);
// "Monday" .. "Sunday" for 1 .. 7 (QDate::dayOfWeek numbering); empty text outside that range.
QString day_name(int DayOfWeek);
// "Mon" .. "Sun" for 1 .. 7; empty text outside that range.
QString day_abbr(int DayOfWeek);

// The value's own date and time fields written by a strftime pattern, as the C library does in
// the "C" locale. Directives: %Y year (not padded), %y two-digit year, %m month, %d day, %e day
// padded with a space, %j day of the year (3 digits), %H hour, %I hour on the 12-hour clock,
// %p "AM"/"PM", %M minute, %S second, %f microseconds (6 digits), %B/%b month name/abbreviation,
// %A/%a day name/abbreviation, %% a percent sign. Any other "%x", and a "%" at the very end, is
// copied unchanged. "%d %B %Y" gives "07 March 2025".
QString strftime(const QDateTime& Value, const QString& Format);
// The same for a date; the time directives read midnight.
QString strftime(const QDate& Value, const QString& Format);

// A date in one of the ISO 8601 calendar forms "2025-03-07" and "20250307", or one of the
// week forms "2025-W10", "2025W10", "2025-W10-3", "2025W103". Anything else, or a date that does
// not exist (2025-02-29, year 0), gives nothing. Only ASCII digits count.
std::optional<QDate> parse_iso_date(const QString& Text);

// A date and time: one of the date forms above, optionally followed by any one separator
// character ("T", a space, ...) and a time "HH", "HH:MM", "HHMM", "HH:MM:SS" or "HHMMSS" with
// an optional fraction after "." or "," (digits past the sixth are ignored), then optionally
// "Z" or an offset "+HH", "+HH:MM", "+HHMM", "+HH:MM:SS" ("-" likewise). Without an offset the
// result is local time (Qt::LocalTime); "Z" or a zero offset gives Qt::UTC, any other offset
// Qt::OffsetFromUTC. The fraction is kept to the millisecond and an offset to the second, as
// far as QDateTime holds them.
std::optional<QDateTime> parse_iso_datetime(const QString& Text);

// "2025-03-07": four-digit year (zero-padded), month and day.
QString iso_date(const QDate& Value);

// The value as ISO 8601 text: "2025-03-07T10:00:00", then ".ffffff" when the fraction is not
// zero, then the UTC offset "+HH:MM" (with ":SS" when it has seconds) unless the value is in
// local time (Qt::LocalTime), which stands for a time without a zone.
QString iso_date_time(const QDateTime& Value);

// The value as local wall-clock time to the whole second, without fraction or zone:
// "2025-03-07T10:00:00". The form of the time stamps the program stores.
QString iso_seconds(const QDateTime& Value);

// The value in UTC with its offset written out: "2025-03-07T10:00:00+00:00", or with
// ".123000" when the milliseconds are not zero. Never the "Z" that Qt writes.
QString iso_utc(const QDateTime& Value);

// The account times: a UTC instant to the microsecond, "2025-01-31T09:15:02.123456+00:00", with
// the point and fraction left out when the microseconds are zero ("2025-01-31T09:15:02+00:00").
QString iso_utc_micro(std::chrono::system_clock::time_point Value);
// Reads "YYYY-MM-DDTHH:MM:SS", an optional fraction of one to six digits after ".", then "Z" or
// an offset "+HH:MM" / "-HH:MM", into the instant it names. A text without an offset, a date or
// time that does not exist, or anything else gives nothing.
std::optional<std::chrono::system_clock::time_point> parse_iso_utc_micro(const QString& Text);

}  // namespace qz::dates
