#pragma once

#include <QChar>
#include <QString>
#include <vector>

// Rounding and number formatting with fixed, locale-independent results.
//
// Every function here decides from the exact binary value of a double: 0.285 is stored as
// 0.28499999999999998002..., so it rounds to 0.28, while 0.125 is an exact tie and rounds to the
// even neighbour 0.12. qRound, std::round and QString::number(x, 'f', n) round ties away from zero
// and some of them scale by 10^n first, which moves values across ties; none of them is used here.
// The output never depends on the system locale (no decimal comma, no local digits, no grouping).
namespace qz::numbers {

// Value rounded to Places decimal places (negative Places round to tens, hundreds, ...), ties to
// even on the exact binary value: 2.5 -> 2.0, 10.25 to 1 place -> 10.2, 0.285 to 2 -> 0.28,
// 1250 to -2 -> 1200. The sign survives (-0.4 -> -0.0). NaN and infinities come back unchanged;
// a result too large for a double is an infinity.
double round_half_even(double Value, int Places = 0);

// Value rounded to the nearest integer, ties to even (72.5 -> 72, 73.5 -> 74). NaN gives 0 and
// values beyond the range of long long saturate at its limits.
long long round_to_int(double Value);

// Value with exactly Places fractional digits ("%.2f"): "0.28" for 0.285, "-0.00" for -0.001,
// "inf", "-inf", "nan". Negative Places count as 0.
QString format_fixed(double Value, int Places);

// The shortest text that reads back as the same double, in fixed notation for decimal
// exponents -4 to 15 and exponent notation otherwise: "98.0", "4.5", "0.1", "0.0001", "1e-05",
// "1e+16", "1.5e+300", "inf", "-inf", "nan", "-0.0".
QString repr(double Value);

// General format with Precision significant digits (0 counts as 1) and no trailing zeros or
// trailing point: "12", "10.5", "113.386", "1.23457e+08", "1e-05", "-0", "inf", "nan". Exponent
// notation when the decimal exponent after rounding is below -4 or at least Precision.
QString format_g(double Value, int Precision = 6);

// Value in decimal digits with Sep between groups of three: "12,345", "-1,234,567", "999".
QString group_int(long long Value, QChar Sep = QLatin1Char(','));

// format_fixed with the integer digits grouped by three and DecimalSep as the decimal point:
// "1,234,567.89", and with '.' and ',' as separators "1.234.567,89". Infinities and NaN are
// written as format_fixed writes them.
QString format_grouped_fixed(double Value, int Places, QChar GroupSep = QLatin1Char(','),
                             QChar DecimalSep = QLatin1Char('.'));

// The sum of Values in order with Neumaier's compensation: a running correction gathers the
// low-order bits each addition loses and is added at the end. An empty sum is 0. 0.1 + 0.2 + 0.3
// gives 0.6 exactly where plain addition gives 0.6000000000000001.
double compensated_sum(const std::vector<double>& Values);

}  // namespace qz::numbers
