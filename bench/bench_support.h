#pragma once

// What every timing program shares: the run count, a clock in milliseconds, the median, and the
// words of a generated paragraph (the same text in every program, so their figures compare).
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "models/proposal.h"
#include "scratch_home.h"
#include "services/templates/document.h"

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

// Every page starts with a heading from a short cycle of section names (with and without a
// number) and every other page has a heading of its own halfway down: about a printed page of
// text each, five paragraphs of ninety words.
inline QString repeated_sections_html(int Pages) {
  static const QStringList Names{
      QStringLiteral("Executive Summary"), QStringLiteral("Problem Statement"), QStringLiteral("Objectives"),
      QStringLiteral("Methodology"),       QStringLiteral("Timeline"),          QStringLiteral("Budget"),
      QStringLiteral("Monitoring and Evaluation"), QStringLiteral("Sustainability"), QStringLiteral("Annexes"),
      QStringLiteral("Our Partners"),      QStringLiteral("Risks"),             QStringLiteral("Team")};
  QString Html;
  int Seed = 0;
  for (int Page = 0; Page < Pages; ++Page) {
    const QString& Name = Names[Page % Names.size()];
    const QString Heading = Page % 2 == 0 ? Name : QStringLiteral("%1. %2").arg(Page % Names.size() + 1).arg(Name);
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1</h1>").arg(Heading);
    for (int P = 0; P < 5; ++P) {
      if (P == 2 && Page % 2 == 0) Html += QStringLiteral("<h1>Visit report %1</h1>").arg(Page / 2 + 1);
      Html += paragraph_html(paragraph_words(++Seed));
    }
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


// A flat-coloured PNG of Width x Height pixels as a data URI, for a picture in generated HTML.
inline QString picture_data_uri(int Width, int Height) {
  QImage Picture(Width, Height, QImage::Format_RGB32);
  Picture.fill(QColor(46, 125, 170));
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png.toBase64());
}

// Sections of prose on pages of their own, a heading kept with its text now and then: each
// section a heading and nine to fifteen paragraphs of one to five long sentences, in runs of
// three under a sub-heading or a bold caption, a small table every second section and a tall
// picture every third, a page break before every fourth. The headings end pages often and some
// pictures do not fit under the text above them, so the page rules have breaks and picture sizes
// to keep.
inline QString kept_headings_proposal_html(int Sections) {
  const QString Picture =
      QStringLiteral("<p><img src=\"") + picture_data_uri(480, 640) + QStringLiteral("\" width=\"420\" height=\"560\"></p>");
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p>Asha Trust</p>");
  int Seed = 0;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += Section % 4 == 0 ? QStringLiteral("<h1 style='page-break-before:always'>%1. Section</h1>").arg(Section + 1)
                             : QStringLiteral("<h1>%1. Section</h1>").arg(Section + 1);
    const int Paragraphs = 9 + (Section * 5) % 7;
    for (int P = 0; P < Paragraphs; ++P) {
      if (P % 3 == 0 && P > 0) {
        Html += (Section + P) % 2 == 0 ? QStringLiteral("<h2>%1.%2 Activity</h2>").arg(Section + 1).arg(P / 3)
                                       : QStringLiteral("<p><b>Outputs of the year</b></p>");
      }
      QStringList Words;
      for (int Sentence = 0; Sentence <= (Seed * 3) % 5; ++Sentence) Words += paragraph_words(++Seed).mid(0, 30);
      Html += paragraph_html(Words);
      if (P == 4 && Section % 3 == 1) Html += Picture;
    }
    if (Section % 2 == 0) Html += cost_table_html();
  }
  return Html;
}

// A proposal as an office writer makes one: a title and the organisation's lines, then Sections
// sections that simply follow each other (no page break of the writer's anywhere). Each section is
// a heading and seven to thirteen paragraphs of prose, a sub-heading now and then, a run of bullets
// every third section, an empty line left where the writer pressed Enter twice, a picture every
// fourth section, and every fifth section a table with a bold header row under its title, of
// six to forty rows, so that some tables fit on their page and others cross one or two.
inline QString plain_proposal_html(int Sections) {
  const QString Picture =
      QStringLiteral("<p><img src=\"") + picture_data_uri(640, 400) + QStringLiteral("\" width=\"400\" height=\"250\"></p>");
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p><p>Submitted to the Example Foundation</p><p></p>");
  int Seed = 0;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1>%1. Section</h1>").arg(Section + 1);
    const int Paragraphs = 7 + (Section * 5) % 7;
    for (int P = 0; P < Paragraphs; ++P) {
      if (P == 4 && Section % 2 == 1) Html += QStringLiteral("<h2>%1.1 Activities</h2>").arg(Section + 1);
      QStringList Words = paragraph_words(++Seed);
      Html += paragraph_html(Words.mid(0, 50 + (Seed * 13) % 41));
      if (P == 2 && Section % 3 == 0) {
        Html += QStringLiteral("<ul>");
        for (int Item = 0; Item < 4 + Section % 3; ++Item)
          Html += QStringLiteral("<li>") + paragraph_words(Seed + Item).mid(0, 12).join(u' ') + QStringLiteral("</li>");
        Html += QStringLiteral("</ul>");
      }
      if (P == 3 && Section % 4 == 2) Html += Picture;
      if (P == 5 && Section % 2 == 0) Html += QStringLiteral("<p></p>");
    }
    if (Section % 5 == 4) {
      const int Rows = 6 + (Section * 17) % 35;
      Html += QStringLiteral("<p><b>Table %1: Costs of the activities</b></p>").arg(Section / 5 + 1);
      Html += QStringLiteral("<table border='1' cellpadding='4'><tr><th>Activity</th><th>Means of verification</th><th>Cost</th></tr>");
      for (int R = 0; R < Rows; ++R) {
        Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                    .arg(R + 1)
                    .arg(paragraph_words(Seed + R).mid(0, 4 + R % 9).join(u' '))
                    .arg((R + 1) * 250);
      }
      Html += QStringLiteral("</table>");
    }
  }
  return Html;
}

// The record the export and pagination benches lay out: a title and donor in the header, page
// numbers on, and the given content.
inline Proposal bench_proposal(const QString& Html) {
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.DonorName = QStringLiteral("Example Foundation");
  Record.HeaderText = QStringLiteral("{title}\t{donor}");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = Html;
  return Record;
}

// The proposal of the PDF export timing: a cover, a template Contents page, then Sections sections
// of prose with a picture and a table each, every section on a new page. Twenty sections make a
// hundred printed pages.
inline QString export_proposal_html(int Sections) {
  QStringList Headings;
  for (int Section = 0; Section < Sections; ++Section) Headings << QStringLiteral("%1. Section").arg(Section + 1);
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p><h1>Contents</h1>");
  Html += template_document::contents_table_html(Headings);
  const QString Picture =
      QStringLiteral("<p><img src=\"") + picture_data_uri(480, 240) + QStringLiteral("\" width=\"240\" height=\"120\"></p>");
  return Html + numbered_sections_html(Sections, Picture);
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
