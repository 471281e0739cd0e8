#include "utils/numbers.h"

#include "support/locale_guard.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qz {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NOT_A_NUMBER = std::nan("");

// Expected texts throughout follow the rules utils/numbers.h states: ties to even on the exact
// binary value, fixed digits of that value, and the shortest text that reads back the same.

TEST(NumbersTest, RoundHalfEvenDecidesOnTheExactBinaryValue) {
  struct Case {
    double Value;
    int Places;
    const char* Expected;  // the result as numbers::repr writes it
  };
  const Case Cases[] = {
      {0.125, 2, "0.12"},   // exact tie, to even
      {0.375, 2, "0.38"},   // exact tie, to even upwards
      {2.5, 0, "2.0"},      {3.5, 0, "4.0"},  {-2.5, 0, "-2.0"},
      {10.25, 1, "10.2"},   {72.5, 0, "72.0"},
      {0.285, 2, "0.28"},   // stored as 0.28499999...
      {1.005, 2, "1.0"},    // stored as 1.00499999...
      {2.675, 2, "2.67"},
      {-0.4, 0, "-0.0"},    // the sign survives
      {1250.0, -2, "1200.0"}, {1350.0, -2, "1400.0"}, {5.0, -1, "0.0"},
      {123.456, 400, "123.456"},  // more places than a double has
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(numbers::repr(numbers::round_half_even(C.Value, C.Places)), QString::fromLatin1(C.Expected))
        << C.Value << " to " << C.Places;
  }
  EXPECT_TRUE(std::isnan(numbers::round_half_even(NOT_A_NUMBER, 2)));
  EXPECT_EQ(numbers::round_half_even(-INF, 2), -INF);
}

// The rounding as the number's fixed text at Places digits read back: correct by construction,
// and what every rounding must agree with bit for bit.
double rounded_through_text(double Value, int Places) {
  std::string Text(std::size_t(Places) + 400, '\0');
  const auto Written = std::to_chars(Text.data(), Text.data() + Text.size(), Value, std::chars_format::fixed, Places);
  double Read = 0.0;
  std::from_chars(Text.data(), Written.ptr, Read);
  return Read;
}

TEST(NumbersTest, RoundHalfEvenAgreesWithTheFixedTextEverywhere) {
  std::vector<double> Values = {0.125, 0.375, 2.5, 3.5, 10.25, 72.5, 0.285, 1.005, 2.675, 0.05, 0.15, 0.25, 0.35,
                                0.45, 10.95, 11.05, 11.95, 12.45, 9.999999999, 0.5, 1.5, 1e-12, 5e-7, 4.4e-5,
                                1234567.891, 2251799813685247.0, 2251799813685248.5, 9007199254740993.0, 1e-280,
                                3e-281, 1e-300, 123456789.125, 0.1 + 0.2, 0.49999999999999994};
  // Every half at one to six places (k + 0.5) / 10^p as the decimal reads, and the doubles on
  // either side of it, where the exact binary value decides.
  for (int Places = 1; Places <= 6; ++Places) {
    for (int Whole = 0; Whole < 400; Whole += 7) {
      const double Half = std::stod(std::to_string(Whole) + "." + std::string(std::size_t(Places) - 1, '0') + "5");
      const double Scaled = Half / std::pow(10.0, Places - 1);
      for (const double Near : {Scaled, std::nextafter(Scaled, 0.0), std::nextafter(Scaled, 1e9)}) Values.push_back(Near);
    }
  }
  // Exact binary ties: odd multiples of 2^-k.
  for (int K = 1; K <= 20; ++K)
    for (int Odd = 1; Odd < 60; Odd += 2) Values.push_back(std::ldexp(double(Odd), -K));
  // Values spread over many magnitudes.
  std::uint64_t State = 88172645463325252ULL;
  for (int I = 0; I < 3000; ++I) {
    State ^= State << 13, State ^= State >> 7, State ^= State << 17;
    const double Fraction = double(State >> 11) / 9007199254740992.0;
    Values.push_back(std::ldexp(Fraction, int(State % 120) - 60));
  }
  for (const double Value : std::vector<double>(Values)) Values.push_back(-Value);
  for (const double Value : Values) {
    for (const int Places : {0, 1, 2, 3, 5, 8, 12, 15, 17, 22, 23}) {
      const double Expected = rounded_through_text(Value, Places);
      const double Actual = numbers::round_half_even(Value, Places);
      EXPECT_TRUE(Actual == Expected && std::signbit(Actual) == std::signbit(Expected))
          << numbers::repr(Value).toStdString() << " to " << Places << ": " << numbers::repr(Actual).toStdString()
          << " against " << numbers::repr(Expected).toStdString();
    }
  }
}

TEST(NumbersTest, RoundToIntTiesToEvenAndStaysInRange) {
  struct Case {
    double Value;
    long long Expected;
  };
  const Case Cases[] = {{72.5, 72},   {73.5, 74},  {-0.5, 0}, {-1.5, -2},
                        {2.4999999999999996, 2},   {1e18, 1000000000000000000LL}};
  for (const Case& C : Cases) {
    EXPECT_EQ(numbers::round_to_int(C.Value), C.Expected) << C.Value;
  }
  EXPECT_EQ(numbers::round_to_int(NOT_A_NUMBER), 0);
  EXPECT_EQ(numbers::round_to_int(INF), std::numeric_limits<long long>::max());
  EXPECT_EQ(numbers::round_to_int(-1e300), std::numeric_limits<long long>::min());
}

TEST(NumbersTest, FormatFixedWritesTheExactValue) {
  struct Case {
    double Value;
    int Places;
    const char* Expected;
  };
  const Case Cases[] = {
      {0.285, 2, "0.28"},   {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {1.005, 2, "1.00"},
      {-0.001, 2, "-0.00"}, {-0.0, 2, "-0.00"}, {2.5, 0, "2"},      {1.0 / 3.0, 5, "0.33333"},
      {1e22, 1, "10000000000000000000000.0"},   {123.456, -1, "123"},
      {INF, 2, "inf"},      {-INF, 2, "-inf"},  {NOT_A_NUMBER, 2, "nan"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(numbers::format_fixed(C.Value, C.Places), QString::fromLatin1(C.Expected))
        << C.Value << " with " << C.Places;
  }
}

TEST(NumbersTest, ReprIsTheShortestRoundTrip) {
  struct Case {
    double Value;
    const char* Expected;
  };
  const Case Cases[] = {
      {98.0, "98.0"},     {4.5, "4.5"},
      {0.1, "0.1"},       {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},  // last exponent in fixed notation
      {1e16, "1e+16"},    {123456789012345680.0, "1.2345678901234568e+17"},
      {0.0001, "0.0001"}, {1e-5, "1e-05"},
      {1.5e300, "1.5e+300"}, {5e-324, "5e-324"},
      {0.0, "0.0"},       {-0.0, "-0.0"},
      {INF, "inf"},       {-INF, "-inf"},    {NOT_A_NUMBER, "nan"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(numbers::repr(C.Value), QString::fromLatin1(C.Expected)) << C.Expected;
  }
}

TEST(NumbersTest, FormatGUsesSignificantDigitsWithoutTrailingZeros) {
  struct Case {
    double Value;
    int Precision;
    const char* Expected;
  };
  const Case Cases[] = {
      {12.0, 6, "12"},         {10.5, 6, "10.5"},
      {113.38582677165354, 6, "113.386"}, {75.59055118110236, 6, "75.5906"},
      {100000.0, 6, "100000"}, {1234567.0, 6, "1.23457e+06"},
      {999999.5, 6, "1e+06"},  // rounding carries into the next exponent
      {0.0001, 6, "0.0001"},   {1e-5, 6, "1e-05"},  {0.000123456789, 3, "0.000123"},
      {2.5, 1, "2"},           // tie to even
      {0.5, 0, "0.5"},         // precision 0 counts as 1
      {-0.0, 6, "-0"},         {INF, 6, "inf"},     {NOT_A_NUMBER, 6, "nan"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(numbers::format_g(C.Value, C.Precision), QString::fromLatin1(C.Expected))
        << C.Value << " with " << C.Precision;
  }
}

TEST(NumbersTest, GroupingByThrees) {
  EXPECT_EQ(numbers::group_int(0), QStringLiteral("0"));
  EXPECT_EQ(numbers::group_int(999), QStringLiteral("999"));
  EXPECT_EQ(numbers::group_int(1000), QStringLiteral("1,000"));
  EXPECT_EQ(numbers::group_int(12345), QStringLiteral("12,345"));
  EXPECT_EQ(numbers::group_int(-1234567), QStringLiteral("-1,234,567"));
  EXPECT_EQ(numbers::group_int(std::numeric_limits<long long>::min()),
            QStringLiteral("-9,223,372,036,854,775,808"));
  EXPECT_EQ(numbers::group_int(1234567, QChar(0x202F)), QStringLiteral("1\u202F234\u202F567"));

  EXPECT_EQ(numbers::format_grouped_fixed(1234567.891, 2), QStringLiteral("1,234,567.89"));
  EXPECT_EQ(numbers::format_grouped_fixed(-1234.5, 0), QStringLiteral("-1,234"));
  EXPECT_EQ(numbers::format_grouped_fixed(999.995, 2), QStringLiteral("1,000.00"));
  EXPECT_EQ(numbers::format_grouped_fixed(0.5, 2), QStringLiteral("0.50"));
  EXPECT_EQ(numbers::format_grouped_fixed(1234567.891, 2, QLatin1Char('.'), QLatin1Char(',')),
            QStringLiteral("1.234.567,89"));
  EXPECT_EQ(numbers::format_grouped_fixed(-INF, 2), QStringLiteral("-inf"));
}

// A German user's machine: Qt's default locale and the C library's locale both write a decimal
// comma and group with dots; the texts here must not change.
TEST(NumbersTest, IndependentOfTheSystemLocale) {
  bool HasGermanC = false;
  {
    const qz::test::GermanLocale German;
    HasGermanC = German.has_c_locale();

    EXPECT_EQ(numbers::format_fixed(1234.5, 2), QStringLiteral("1234.50"));
    EXPECT_EQ(numbers::repr(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(numbers::format_g(1.5e-7), QStringLiteral("1.5e-07"));
    EXPECT_EQ(numbers::round_half_even(0.125, 2), 0.12);
    EXPECT_EQ(numbers::format_grouped_fixed(1234567.891, 2), QStringLiteral("1,234,567.89"));
  }
  if (!HasGermanC) {
    GTEST_SKIP() << "no German C locale installed; checked under the Qt default locale only";
  }
}

}  // namespace
}  // namespace qz
