#pragma once

// What every timing program shares: the run count, a clock in milliseconds, the median, and the
// words of a generated paragraph (the same text in every program, so their figures compare).
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "scratch_home.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

namespace qz::bench {

constexpr int RUNS = 5;

// A timing program draws offscreen unless told otherwise, and works in a scratch home of its own
// (the user's data folder is never touched). Made first thing in main, before the application
// object; the home goes when the program ends.
struct PrivateHome : dev::ScratchHome {
  PrivateHome() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
};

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

// The small cost table every generated section ends with: a header row and six lines.
inline QString cost_table_html() {
  QString Html = QStringLiteral("<table border='1'><tr><th>Item</th><th>Cost</th></tr>");
  for (int R = 0; R < 6; ++R) Html += QStringLiteral("<tr><td>Line %1</td><td>%2</td></tr>").arg(R).arg(R * 1000);
  return Html + QStringLiteral("</table>");
}

// Sections numbered from 1, each on a new page: twelve paragraphs (Picture, when given, after the
// fourth) and the cost table.
inline QString numbered_sections_html(int Sections, const QString& Picture = {}) {
  QString Html;
  int Seed = 0;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. Section</h1>").arg(Section + 1);
    for (int P = 0; P < 12; ++P) {
      Html += paragraph_html(paragraph_words(++Seed));
      if (P == 3) Html += Picture;
    }
    Html += cost_table_html();
  }
  return Html;
}

// A cover, then 33 sections of twelve paragraphs and a table, every fourth paragraph holding an
// unfilled placeholder: about a hundred printed pages for the editor's timings.
inline QString placeholder_proposal_html() {
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p>");
  int Seed = 0;
  for (int Section = 0; Section < 33; ++Section) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. Section</h1>").arg(Section + 1);
    for (int P = 0; P < 12; ++P) {
      QStringList Text = paragraph_words(++Seed);
      if (Seed % 4 == 0) Text.insert(10, QStringLiteral("[Name of the partner]"));
      Html += paragraph_html(Text);
    }
    Html += cost_table_html();
  }
  return Html;
}


// The office suite's conversion of the Word file at Path to PDF, as the yardstick an export is
// held against: the median of RUNS runs in milliseconds, or nothing when no suite is installed.
inline std::optional<double> office_pdf_conversion_ms(const QString& Path, const QString& WorkDir) {
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) return std::nullopt;
  const QString Profile = QDir(WorkDir).filePath(QStringLiteral("office-profile"));
  QDir().mkpath(Profile);
  std::vector<double> Convert;
  for (int Run = 0; Run < RUNS; ++Run) {
    QProcess Suite;
    const auto Start = std::chrono::steady_clock::now();
    Suite.start(Office, {QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), WorkDir, Path});
    Suite.waitForFinished(300000);
    Convert.push_back(ms_since(Start));
  }
  return median(Convert);
}

}  // namespace qz::bench
