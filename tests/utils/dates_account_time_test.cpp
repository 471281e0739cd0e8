/*
 * Checks iso_utc_micro and parse_iso_utc_micro, which write and read UTC instants as ISO text. The
 * first test takes instants to text and back; the second covers reading alone, with other offsets
 * and texts that must be refused.
 */
#include "utils/dates.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace std::chrono;

// Clock parts are added to midnight UTC without a range check, so hour 24 would give the next day.
sys_time<microseconds> at(int Year, unsigned Month, unsigned Day, int H, int M, int S, long long Micro = 0) {
  return sys_days(year_month_day{year(Year), month(Month), day(Day)}) + hours(H) + minutes(M) + seconds(S) +
         microseconds(Micro);
}

TEST(AccountTimeTest, WritesMicrosecondsAndLeavesOutAZeroFraction) {
  struct Case {
    sys_time<microseconds> Instant;
    const char* Text;
  };
  // The 1969 instant is -500000 microseconds from the epoch; rounding toward zero would write the
  // wrong second.
  const Case Cases[] = {
      {at(2025, 1, 31, 9, 15, 2, 123456), "2025-01-31T09:15:02.123456+00:00"},
      {at(2025, 1, 31, 9, 15, 2, 1), "2025-01-31T09:15:02.000001+00:00"},
      {at(2025, 1, 31, 9, 15, 2), "2025-01-31T09:15:02+00:00"},
      {at(2024, 2, 29, 23, 59, 59, 999999), "2024-02-29T23:59:59.999999+00:00"},
      {at(1969, 12, 31, 23, 59, 59, 500000), "1969-12-31T23:59:59.500000+00:00"},
  };
  for (const Case& C : Cases) {
    const auto Instant = time_point_cast<system_clock::duration>(C.Instant);
    EXPECT_EQ(dates::iso_utc_micro(Instant), QString::fromLatin1(C.Text));
    EXPECT_EQ(dates::parse_iso_utc_micro(QString::fromLatin1(C.Text)), Instant) << C.Text;
  }
}

TEST(AccountTimeTest, ReadsOffsetsAndRefusesTimesWithoutOne) {
  const auto Noon = time_point_cast<system_clock::duration>(at(2025, 3, 7, 12, 0, 0));
  EXPECT_EQ(dates::parse_iso_utc_micro(QStringLiteral("2025-03-07T12:00:00Z")), Noon);
  // 14:30 less 2:30 is noon UTC, as is 07:00 plus 5:00 below.
  EXPECT_EQ(dates::parse_iso_utc_micro(QStringLiteral("2025-03-07T14:30:00+02:30")), Noon);
  EXPECT_EQ(dates::parse_iso_utc_micro(QStringLiteral("2025-03-07T07:00:00-05:00")), Noon);
  EXPECT_EQ(dates::parse_iso_utc_micro(QStringLiteral("2025-03-07T12:00:00.5+00:00")), Noon + milliseconds(500));
  // A seventh fraction digit is refused, not cut off.
  for (const char* Bad : {"2025-03-07T12:00:00", "2025-02-29T12:00:00+00:00", "2025-03-07T24:00:00+00:00",
                          "2025-03-07T12:00:00.1234567+00:00", "tomorrow", "", " 2025-03-07T12:00:00+00:00"})
    EXPECT_FALSE(dates::parse_iso_utc_micro(QString::fromLatin1(Bad))) << Bad;
}

}  // namespace
}  // namespace qz
