/*
 * Checks the date helpers in three groups: strftime with its English month and day names, the
 * lenient ISO readers, and the ISO writers. The readers return an optional that is empty for
 * refused text, and the tables mark such rows with a null date or an empty string. The datetime
 * table compares results through iso_date_time, so a fault in that writer also shows up as a
 * reader failure. FRIDAY_AFTERNOON is the shared sample; its 123 milliseconds show which forms
 * keep a fraction.
 */
#include "utils/dates.h"

#include "support/locale_guard.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTime>

#include <clocale>
#include <string>

namespace qz {
namespace {

// Expected texts follow the rules utils/dates.h states: English names whatever the locale, and
// the ISO forms it lists, read leniently where it says so and rejected otherwise.

const QDateTime FRIDAY_AFTERNOON(QDate(2025, 3, 7), QTime(14, 5, 9, 123), Qt::LocalTime);

TEST(DatesTest, StrftimeDirectives) {
  struct Case {
    QDateTime Value;
    const char* Format;
    const char* Expected;
  };
  const QDateTime LastNight(QDate(2024, 12, 31), QTime(0, 30), Qt::LocalTime);
  // For 7 March 2025, %j is 31 + 28 + 7 = 66, padded to 066. %f has six digits, so 123
  // milliseconds become 123000.
  const Case Cases[] = {
      {FRIDAY_AFTERNOON, "%Y-%m-%d %H:%M:%S", "2025-03-07 14:05:09"},
      {FRIDAY_AFTERNOON, "%d %B %Y", "07 March 2025"},
      {FRIDAY_AFTERNOON, "%d %b %Y", "07 Mar 2025"},
      {FRIDAY_AFTERNOON, "%A %a %I %p", "Friday Fri 02 PM"},
      {FRIDAY_AFTERNOON, "%j %y [%e]", "066 25 [ 7]"},
      {FRIDAY_AFTERNOON, "%H%M%S.%f", "140509.123000"},
      {FRIDAY_AFTERNOON, "100%% %Q %", "100% %Q %"},  // unknown and dangling directives stay
      {LastNight, "%I:%M %p %j %A", "12:30 AM 366 Tuesday"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(dates::strftime(C.Value, QString::fromLatin1(C.Format)), QString::fromLatin1(C.Expected))
        << C.Format;
  }
  // A plain date is accepted too, and its time directives read as midnight.
  EXPECT_EQ(dates::strftime(QDate(2026, 3, 1), QStringLiteral("%B %Y %H")), QStringLiteral("March 2026 00"));
}

TEST(DatesTest, NamesAreEnglishWhateverTheLocale) {
  bool HasGermanC = false;
  {
    // The guard lives in its own block so that the German locale is gone before the skip below;
    // HasGermanC carries the answer out of it.
    const qz::test::GermanLocale German;
    HasGermanC = German.has_c_locale();

    EXPECT_EQ(dates::month_name(3), QStringLiteral("March"));
    EXPECT_EQ(dates::month_abbr(12), QStringLiteral("Dec"));
    // Days are numbered from Monday as 1, so 4 is Thursday and 7 is Sunday.
    EXPECT_EQ(dates::day_name(4), QStringLiteral("Thursday"));
    EXPECT_EQ(dates::day_abbr(7), QStringLiteral("Sun"));
    EXPECT_EQ(dates::strftime(FRIDAY_AFTERNOON, QStringLiteral("%a %d %B %Y %p")),
              QStringLiteral("Fri 07 March 2025 PM"));
    // Numbers outside 1 to 12 for months or 1 to 7 for days give an empty name, not a wrapped one.
    EXPECT_TRUE(dates::month_name(0).isEmpty());
    EXPECT_TRUE(dates::month_abbr(13).isEmpty());
    EXPECT_TRUE(dates::day_name(8).isEmpty());
  }
  if (!HasGermanC) {
    // The skip comes after the expectations, so a wrong name under the Qt locale still fails the
    // test on a machine without the C locale.
    GTEST_SKIP() << "no German C locale installed; checked under the Qt default locale only";
  }
}

TEST(DatesTest, ParseIsoDateAcceptsTheIsoForms) {
  struct Case {
    const char* Text;
    QDate Expected;  // null: not a date
  };
  // A week without a day means its Monday. Week 1 of 2025 starts on Monday 30 December 2024, and
  // nine weeks, or 63 days, later is 3 March, the answer for W10. Day 3 of that week is Wednesday
  // 5 March. A week date may also fall in the next calendar year, as 2020-W53-7 does.
  const Case Cases[] = {
      {"2025-03-07", QDate(2025, 3, 7)},  {"20250307", QDate(2025, 3, 7)},
      {"2025-W10", QDate(2025, 3, 3)},    {"2025W10", QDate(2025, 3, 3)},
      {"2025-W10-3", QDate(2025, 3, 5)},  {"2025W103", QDate(2025, 3, 5)},
      {"2020-W53-7", QDate(2021, 1, 3)},  // 2020 has 53 ISO weeks
      {"2025-W53", QDate()},              // 2025 has not
      {"2025-03", QDate()},               {"2025-3-07", QDate()},
      {"2025-0307", QDate()},             // separators used inconsistently
      {"2025-02-29", QDate()},            {"0000-01-01", QDate()},
      {"2025-03-07T10:00", QDate()},      // a date-time is not a date
      {"\uFF12\uFF10\uFF12\uFF15-03-07", QDate()},  // full-width digits
      {"", QDate()},
  };
  for (const Case& C : Cases) {
    const std::optional<QDate> Got = dates::parse_iso_date(QString::fromUtf8(C.Text));
    if (C.Expected.isNull()) {
      EXPECT_FALSE(Got.has_value()) << C.Text;
    } else {
      EXPECT_EQ(Got, std::optional<QDate>(C.Expected)) << C.Text;
    }
  }
}

TEST(DatesTest, ParseIsoDatetimeReadsEveryIsoFormAndRejectsTheRest) {
  struct Case {
    const char* Text;
    const char* Expected;  // the result as dates::iso_date_time writes it; empty: rejected
  };
  // "Z" and "-00:00" both come back as "+00:00", while a text without a zone comes back without
  // one. This reader is more lenient than parse_iso_utc_micro, which refuses a missing offset and
  // a seventh fraction digit.
  const Case Cases[] = {
      {"2025-03-07", "2025-03-07T00:00:00"},
      {"2025-03-07T10:00:00", "2025-03-07T10:00:00"},
      {"2025-03-07 10:00:00.5", "2025-03-07T10:00:00.500000"},
      {"2025-03-07T10:00:00,25", "2025-03-07T10:00:00.250000"},
      {"2025-03-07T10:00:00.1234567", "2025-03-07T10:00:00.123000"},  // kept to the millisecond
      {"2025-03-07\u00E910:00", "2025-03-07T10:00:00"},  // any one character separates
      {"2025-03-07T10", "2025-03-07T10:00:00"},
      {"2025-03-07T1000", "2025-03-07T10:00:00"},
      {"20250307T100509", "2025-03-07T10:05:09"},
      {"2025-W10-3T10:00", "2025-03-05T10:00:00"},
      {"2025-03-07T10:00:00Z", "2025-03-07T10:00:00+00:00"},
      {"2025-03-07T10:00:00-00:00", "2025-03-07T10:00:00+00:00"},
      {"2025-03-07T10:00:00+05:30", "2025-03-07T10:00:00+05:30"},
      {"2025-03-07T10:00-0800", "2025-03-07T10:00:00-08:00"},
      {"2025-03-07T10:00+05", "2025-03-07T10:00:00+05:00"},
      {"2025-03-07T10:00:00+05:30:15", "2025-03-07T10:00:00+05:30:15"},
      {"2025-03-07T24:00", ""},
      {"2025-03-07T10:60", ""},
      {"2025-03-07T10:00:00+24:00", ""},
      {"2025-03-07T10:00Zx", ""},
      {"2025-03-07T10:0000", ""},  // separators used inconsistently
      {"2025-03-07T10:00:00.", ""},
      {"2025-03-07T", ""},
      {"2025-03-07T10:00 ", ""},
      {"2025-02-29T10:00", ""},
  };
  for (const Case& C : Cases) {
    const std::optional<QDateTime> Got = dates::parse_iso_datetime(QString::fromUtf8(C.Text));
    if (*C.Expected == '\0') {
      EXPECT_FALSE(Got.has_value()) << C.Text;
    } else {
      // This has to be an ASSERT, since the next line reads through the optional.
      ASSERT_TRUE(Got.has_value()) << C.Text;
      EXPECT_EQ(dates::iso_date_time(*Got), QString::fromLatin1(C.Expected)) << C.Text;
    }
  }
  // The kind of time: no zone is local, "Z" is UTC, an offset stays an offset.
  EXPECT_EQ(dates::parse_iso_datetime(QStringLiteral("2025-03-07T10:00"))->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(dates::parse_iso_datetime(QStringLiteral("2025-03-07T10:00Z"))->timeSpec(), Qt::UTC);
  const QDateTime Offset = *dates::parse_iso_datetime(QStringLiteral("2025-03-07T10:00+05:30"));
  // Five and a half hours are 5.5 * 3600 = 19800 seconds, and 10:00 less 5:30 is 04:30 UTC.
  EXPECT_EQ(Offset.offsetFromUtc(), 19800);
  EXPECT_EQ(Offset.toUTC(), QDateTime(QDate(2025, 3, 7), QTime(4, 30), Qt::UTC));
}

TEST(DatesTest, IsoWriters) {
  // Years below 1000 are padded to four digits.
  EXPECT_EQ(dates::iso_date(QDate(33, 1, 5)), QStringLiteral("0033-01-05"));
  // iso_seconds drops the milliseconds that iso_date_time writes out as six digits.
  EXPECT_EQ(dates::iso_seconds(FRIDAY_AFTERNOON), QStringLiteral("2025-03-07T14:05:09"));
  EXPECT_EQ(dates::iso_date_time(FRIDAY_AFTERNOON), QStringLiteral("2025-03-07T14:05:09.123000"));

  const QDateTime Utc(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC);
  EXPECT_EQ(dates::iso_utc(Utc), QStringLiteral("2025-03-07T10:00:00+00:00"));
  EXPECT_EQ(dates::iso_utc(Utc.addMSecs(123)), QStringLiteral("2025-03-07T10:00:00.123000+00:00"));
  const QDateTime India(QDate(2025, 3, 7), QTime(10, 0), Qt::OffsetFromUTC, 19800);
  // iso_utc moves the time to UTC, so 10:00 at +05:30 becomes 04:30; iso_date_time keeps the clock
  // time and writes the offset after it.
  EXPECT_EQ(dates::iso_utc(India), QStringLiteral("2025-03-07T04:30:00+00:00"));
  EXPECT_EQ(dates::iso_date_time(India), QStringLiteral("2025-03-07T10:00:00+05:30"));
  // A stored stamp read back gives the same text.
  EXPECT_EQ(dates::iso_seconds(*dates::parse_iso_datetime(QStringLiteral("2026-03-31T14:05:09"))),
            QStringLiteral("2026-03-31T14:05:09"));
}

}  // namespace
}  // namespace qz
