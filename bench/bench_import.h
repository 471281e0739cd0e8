#pragma once

#include <QString>

#include <cstdio>
#include <optional>

#include "import_dump/import_dump.h"
#include "services/import/document_builder.h"
#include "services/import/proposal_import.h"
#include "services/import/section_map.h"
#include "utils/build_paths.h"

namespace qz::bench {

// The 33-page corpus proposal, the import benches' default document.
inline QString default_import_path() {
  return QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/pdf/ogrants_reisinger_alexander_2022_nsf.pdf");
}

// Path imported once, outside any timing; none (with the importer's message on stderr) when it
// cannot be read.
inline std::optional<ImportedProposal> import_once(const QString& Path) {
  try {
    return import_proposal_document(Path);
  } catch (const ProposalImportError& E) {
    std::fprintf(stderr, "%s could not be imported: %s\n", qPrintable(Path), qPrintable(E.message()));
    return std::nullopt;
  }
}

}  // namespace qz::bench

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

#include "bench_support.h"
#include "services/import/pdf_document.h"

namespace qz::bench {

// The corpus PDFs of at least MinPages pages, by name.
inline QStringList corpus_pdfs(int MinPages = 10) {
  const QDir Folder(QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/pdf"));
  QStringList Paths;
  for (const QFileInfo& File : Folder.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
    const std::unique_ptr<PdfDocument> Reader = PdfDocument::open(File.filePath());
    if (Reader && !Reader->needs_password() && Reader->page_count() >= MinPages) Paths << File.filePath();
  }
  return Paths;
}

// Milliseconds `mutool draw -F stext` takes to read Path, its text going to a file in Dir.
inline double time_mutool(const QString& Mupdf, const QString& Path, const QTemporaryDir& Dir) {
  const auto Start = std::chrono::steady_clock::now();
  QProcess Process;
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  Process.start(Mupdf, {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("stext"), QStringLiteral("-o"),
                        Dir.filePath(QStringLiteral("out.stext")), Path});
  Process.waitForFinished(-1);
  return ms_since(Start);
}

// For each PDF, the whole import beside `mutool draw -F stext` on the same file in the same run,
// medians of RUNS runs each, and their ratio against the aim of twice mutool's time. False when a
// file fails to import or any ratio misses the aim.
inline bool print_import_against_mutool(const QStringList& Paths) {
  const QString Mupdf = QStandardPaths::findExecutable(QStringLiteral("mutool"));
  QTemporaryDir Dir;
  bool Met = true;
  std::printf("PDF import beside mutool draw -F stext, medians of %d runs (aim: import within 2x mutool):\n", RUNS);
  std::printf("  %-48s %6s %10s %10s %7s\n", "file", "pages", "import ms", "mutool ms", "ratio");
  for (const QString& Path : Paths) {
    std::vector<double> Import, Mutool;
    int Pages = 0;
    if (const std::unique_ptr<PdfDocument> Reader = PdfDocument::open(Path)) Pages = Reader->page_count();
    for (int Run = 0; Run < RUNS; ++Run) {
      const auto Start = std::chrono::steady_clock::now();
      if (!import_once(Path)) return false;
      Import.push_back(ms_since(Start));
      if (!Mupdf.isEmpty()) Mutool.push_back(time_mutool(Mupdf, Path, Dir));
    }
    const QByteArray Name = QFileInfo(Path).fileName().toUtf8();
    if (Mutool.empty()) {
      std::printf("  %-48s %6d %10.0f %10s %7s\n", Name.constData(), Pages, median(Import), "-", "-");
      continue;
    }
    const double Ratio = median(Import) / median(Mutool);
    Met = Met && Ratio <= 2.0;
    std::printf("  %-48s %6d %10.0f %10.0f %6.2fx%s\n", Name.constData(), Pages, median(Import), median(Mutool), Ratio,
                Ratio <= 2.0 ? "" : "  (over the aim)");
  }
  if (Mupdf.isEmpty()) std::printf("  mutool is not installed: no reference times\n");
  else std::printf("  aim %s\n", Met ? "met" : "not met");
  return Met;
}

// What the import benches build a new document for: the demo organisation's profile, call and
// budget under one proposal title.
inline BuildContext demo_build_context(const import_dump::DemoOrganisation& Demo, const OrgOutline& Org) {
  BuildContext Context;
  Context.Kind = QStringLiteral("proposal");
  Context.Facts = Org.AllFacts;
  Context.NgoProfile = Demo.Profile;
  Context.GrantCall = Demo.Call;
  Context.Budget = Demo.Budget;
  Context.ProposalTitle = QStringLiteral("Girls in School");
  return Context;
}

}  // namespace qz::bench
