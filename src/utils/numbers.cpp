#include "utils/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

// std::to_chars is locale-independent and, for a given precision, correctly rounded from the
// exact binary value with ties to even; std::from_chars reads back correctly rounded. Both are
// therefore the only conversions used here.
namespace qz::numbers {
namespace {

// Beyond these many places a double has nothing left to round (its smallest step is 2^-1074,
// whose expansion ends 1074 digits after the point but whose value is far below 10^-323); below
// the negative bound every finite value rounds to zero.
constexpr int MAX_ROUND_PLACES = 323;
constexpr int MIN_ROUND_PLACES = -308;
// Every finite double written in fixed notation with this precision is exact.
constexpr int EXACT_FIXED_PRECISION = 1074;

std::string to_fixed(double Value, int Places) {
  // Integer digits (at most 309), sign, point and the fractional digits.
  std::string Buffer(static_cast<std::size_t>(Places) + 320, '\0');
  const auto Result = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value,
                                    std::chars_format::fixed, Places);
  Buffer.resize(static_cast<std::size_t>(Result.ptr - Buffer.data()));
  return Buffer;
}

double from_text(const std::string& Text) {
  double Value = 0.0;
  const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Result.ec == std::errc::result_out_of_range) {
    return Text.front() == '-' ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
  }
  return Value;
}

// Powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case without writing the number out: 0 to 22 places, where the value times
// 10^Places stays well inside the range in which a double holds every integer. Ties to even are
// the same on both sides of zero, so the magnitude is rounded and the sign put back. The
// product's rounding error is recovered exactly with a fused multiply-add, so the tie test is on
// the exact binary value; the integer it rounds to, divided by the exact power of ten, is
// correctly rounded like the text's read-back. None outside that range.
std::optional<double> round_in_binary(double Value, int Places) {
  if (Places < 0 || Places > 22) {
    return std::nullopt;
  }
  const double Scale = EXACT_POWERS_OF_TEN[Places];
  const double Magnitude = std::abs(Value);
  const double Product = Magnitude * Scale;
  // Below 2^51 the product's error is under a quarter; from 1e-280 up that error is itself a
  // double (nothing underflows).
  if (!(Product < 2251799813685248.0) || Magnitude < 1e-280) {
    return std::nullopt;
  }
  const double Error = std::fma(Magnitude, Scale, -Product);  // Magnitude * Scale == Product + Error
  const double Floor = std::floor(Product);
  // (Product - Floor) is exact for a positive Product, and so is taking one half from it
  // wherever the exact fraction could be near one half; comparing with -Error is then exact.
  const double Above = (Product - Floor) - 0.5;
  double Whole = Floor;
  if (Above > -Error || (Above == -Error && std::fmod(Floor, 2.0) != 0.0)) {
    Whole += 1.0;
  }
  return std::copysign(Whole / Scale, Value);
}

// Rounds to a multiple of 10^Tens (Tens >= 1) on the exact decimal expansion, ties to even.
double round_to_tens(double Value, int Tens) {
  const std::string Exact = to_fixed(Value, EXACT_FIXED_PRECISION);
  const bool IsNegative = Exact.front() == '-';
  const std::size_t Start = IsNegative ? 1 : 0;
  const std::size_t Point = Exact.find('.');
  const std::string Whole = Exact.substr(Start, Point - Start);
  const std::string Fraction = Exact.substr(Point + 1);
  const std::size_t Cut = Whole.size() > static_cast<std::size_t>(Tens)
                              ? Whole.size() - static_cast<std::size_t>(Tens)
                              : 0;
  // Digits of the remainder, padded on the left when the value is shorter than 10^Tens.
  const std::string Rest = std::string(Cut == 0 ? static_cast<std::size_t>(Tens) - Whole.size() : 0, '0') +
                           Whole.substr(Cut) + Fraction;
  std::string Kept = Cut == 0 ? std::string("0") : Whole.substr(0, Cut);

  bool IsUp = false;
  if (Rest.front() > '5') {
    IsUp = true;
  } else if (Rest.front() == '5') {
    const bool IsTie = Rest.find_first_not_of('0', 1) == std::string::npos;
    IsUp = !IsTie || ((Kept.back() - '0') % 2 == 1);
  }
  if (IsUp) {
    int Index = static_cast<int>(Kept.size()) - 1;
    while (Index >= 0 && Kept[static_cast<std::size_t>(Index)] == '9') {
      Kept[static_cast<std::size_t>(Index)] = '0';
      --Index;
    }
    if (Index < 0) {
      Kept.insert(Kept.begin(), '1');
    } else {
      ++Kept[static_cast<std::size_t>(Index)];
    }
  }
  return from_text((IsNegative ? "-" : "") + Kept + std::string(static_cast<std::size_t>(Tens), '0'));
}

// The significant digits (no trailing zeros, at least one digit) and the decimal exponent of the
// scientific form that to_chars wrote, e.g. "-1.2500e+03" -> "125", 3.
struct Scientific {
  bool IsNegative = false;
  std::string Digits;
  int Exponent = 0;
};

Scientific split_scientific(const char* Begin, const char* End) {
  Scientific Out;
  const char* P = Begin;
  if (*P == '-') {
    Out.IsNegative = true;
    ++P;
  }
  for (; P != End && *P != 'e'; ++P) {
    if (*P != '.') {
      Out.Digits.push_back(*P);
    }
  }
  ++P;  // 'e'
  const bool IsNegativeExponent = *P == '-';
  ++P;  // sign
  std::from_chars(P, End, Out.Exponent);
  if (IsNegativeExponent) {
    Out.Exponent = -Out.Exponent;
  }
  const std::size_t Last = Out.Digits.find_last_not_of('0');
  Out.Digits.resize(Last == std::string::npos ? 1 : Last + 1);
  return Out;
}

Scientific shortest_digits(double Value) {
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific);
  return split_scientific(Buffer, Result.ptr);
}

Scientific rounded_digits(double Value, int Significant) {
  // Sign, digits, point and an exponent of up to "e-324".
  std::string Buffer(static_cast<std::size_t>(Significant) + 16, '\0');
  const auto Result = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value,
                                    std::chars_format::scientific, Significant - 1);
  return split_scientific(Buffer.data(), Result.ptr);
}

std::string layout_fixed(const Scientific& Number, bool IsDotZeroAdded) {
  std::string Out = Number.IsNegative ? "-" : "";
  if (Number.Exponent < 0) {
    Out += "0.";
    Out.append(static_cast<std::size_t>(-Number.Exponent - 1), '0');
    Out += Number.Digits;
    return Out;
  }
  const std::size_t WholeCount = static_cast<std::size_t>(Number.Exponent) + 1;
  if (Number.Digits.size() <= WholeCount) {
    Out += Number.Digits;
    Out.append(WholeCount - Number.Digits.size(), '0');
    if (IsDotZeroAdded) {
      Out += ".0";
    }
  } else {
    Out += Number.Digits.substr(0, WholeCount);
    Out += '.';
    Out += Number.Digits.substr(WholeCount);
  }
  return Out;
}

std::string layout_exponent(const Scientific& Number) {
  std::string Out = Number.IsNegative ? "-" : "";
  Out += Number.Digits.front();
  if (Number.Digits.size() > 1) {
    Out += '.';
    Out += Number.Digits.substr(1);
  }
  Out += Number.Exponent < 0 ? "e-" : "e+";
  const int Magnitude = std::abs(Number.Exponent);
  if (Magnitude < 10) {
    Out += '0';
  }
  Out += std::to_string(Magnitude);
  return Out;
}

// The spelling of a value that is not finite, as every format here writes it.
QString non_finite(double Value) {
  if (std::isnan(Value)) {
    return QStringLiteral("nan");
  }
  return Value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

QString group_digits(const QString& Digits, QChar Sep) {
  QString Out;
  Out.reserve(Digits.size() + Digits.size() / 3);
  const qsizetype Count = Digits.size();
  for (qsizetype Index = 0; Index < Count; ++Index) {
    if (Index > 0 && (Count - Index) % 3 == 0) {
      Out += Sep;
    }
    Out += Digits[Index];
  }
  return Out;
}

}  // namespace

double round_half_even(double Value, int Places) {
  if (!std::isfinite(Value) || Value == 0.0 || Places > MAX_ROUND_PLACES) {
    return Value;
  }
  if (Places < MIN_ROUND_PLACES) {
    return std::copysign(0.0, Value);
  }
  if (const std::optional<double> Quick = round_in_binary(Value, Places)) {
    return *Quick;
  }
  if (Places >= 0) {
    return from_text(to_fixed(Value, Places));
  }
  return round_to_tens(Value, -Places);
}

long long round_to_int(double Value) {
  if (std::isnan(Value)) {
    return 0;
  }
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  constexpr double LIMIT = 9223372036854775808.0;
  if (Value >= LIMIT) {
    return std::numeric_limits<long long>::max();
  }
  if (Value < -LIMIT) {
    return std::numeric_limits<long long>::min();
  }
  // Decided without the floating-point environment, which another library could have changed.
  double Floor = std::floor(Value);
  const double Remainder = Value - Floor;  // always exact for a double and its floor
  if (Remainder > 0.5 || (Remainder == 0.5 && std::fmod(Floor, 2.0) != 0.0)) {
    Floor += 1.0;
  }
  return static_cast<long long>(Floor);
}

QString format_fixed(double Value, int Places) {
  if (!std::isfinite(Value)) {
    return non_finite(Value);
  }
  return QString::fromLatin1(to_fixed(Value, Places < 0 ? 0 : Places));
}

QString repr(double Value) {
  if (!std::isfinite(Value)) {
    return non_finite(Value);
  }
  const Scientific Number = shortest_digits(Value);
  if (Number.Exponent >= -4 && Number.Exponent < 16) {
    return QString::fromLatin1(layout_fixed(Number, true));
  }
  return QString::fromLatin1(layout_exponent(Number));
}

QString format_g(double Value, int Precision) {
  if (!std::isfinite(Value)) {
    return non_finite(Value);
  }
  const int Significant = Precision < 1 ? 1 : Precision;
  const Scientific Number = rounded_digits(Value, Significant);
  if (Number.Exponent >= -4 && Number.Exponent < Significant) {
    return QString::fromLatin1(layout_fixed(Number, false));
  }
  return QString::fromLatin1(layout_exponent(Number));
}

QString group_int(long long Value, QChar Sep) {
  // The magnitude as unsigned so that the most negative value has one too.
  const unsigned long long Magnitude =
      Value < 0 ? 0ULL - static_cast<unsigned long long>(Value) : static_cast<unsigned long long>(Value);
  const QString Grouped = group_digits(QString::number(Magnitude), Sep);
  return Value < 0 ? QLatin1Char('-') + Grouped : Grouped;
}

QString format_grouped_fixed(double Value, int Places, QChar GroupSep, QChar DecimalSep) {
  const QString Plain = format_fixed(Value, Places);
  if (!std::isfinite(Value)) {
    return Plain;
  }
  const bool IsNegative = Plain.startsWith(QLatin1Char('-'));
  const qsizetype Start = IsNegative ? 1 : 0;
  const qsizetype Point = Plain.indexOf(QLatin1Char('.'));
  const qsizetype WholeEnd = Point < 0 ? Plain.size() : Point;
  QString Out = IsNegative ? QStringLiteral("-") : QString();
  Out += group_digits(Plain.mid(Start, WholeEnd - Start), GroupSep);
  if (Point >= 0) {
    Out += DecimalSep;
    Out += Plain.mid(Point + 1);
  }
  return Out;
}

double compensated_sum(const std::vector<double>& Values) {
  double Sum = 0;
  double Correction = 0;
  for (const double Value : Values) {
    const double T = Sum + Value;
    Correction += std::abs(Sum) >= std::abs(Value) ? (Sum - T) + Value : (Value - T) + Sum;
    Sum = T;
  }
  return Sum + Correction;
}

}  // namespace qz::numbers
