#pragma once

// What every timing program shares: the run count, a clock in milliseconds, the median, and the
// words of a generated paragraph (the same text in every program, so their figures compare).
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qz::bench {

constexpr int RUNS = 5;

inline double ms_since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

inline double median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Ninety words of proposal prose; Seed picks where the cycle of sixteen words starts.
inline QStringList paragraph_words(int Seed) {
  static const QStringList Words{
      QStringLiteral("community"), QStringLiteral("health"),   QStringLiteral("workers"),  QStringLiteral("train"),
      QStringLiteral("villages"),  QStringLiteral("district"), QStringLiteral("outcomes"), QStringLiteral("women"),
      QStringLiteral("water"),     QStringLiteral("schools"),  QStringLiteral("monitor"),  QStringLiteral("budget"),
      QStringLiteral("partners"),  QStringLiteral("year"),     QStringLiteral("improve"),  QStringLiteral("access"),
  };
  QStringList Text;
  for (int I = 0; I < 90; ++I) Text << Words[(Seed * 7 + I * 3) % Words.size()];
  return Text;
}

inline QString paragraph_html(const QStringList& Words) { return QStringLiteral("<p>") + Words.join(u' ') + QStringLiteral(".</p>"); }

}  // namespace qz::bench
