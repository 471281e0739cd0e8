#pragma once

// The import bench's table beside mutool: each PDF imported in this process and as a whole
// process (tools/import_dump), each run paired with one `mutool draw -q -F stext -o /dev/null`
// of the same file, so that the three of a run meet the same moment of a shared machine.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_import.h"
#include "bench_support.h"
#include "services/import/readers/pdf_document.h"

namespace qz::bench {

// Within this share of mutool's time, a PDF with pictures; text alone within the second.
inline constexpr double MUTOOL_AIM = 1.5;
inline constexpr double MUTOOL_TEXT_AIM = 1.2;

// The corpus PDFs of at least MinPages pages that open without a password, by name.
inline QStringList corpus_pdfs(int MinPages = 1) {
  const QDir Folder(QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/pdf"));
  QStringList Paths;
  for (const QFileInfo& File : Folder.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
    const std::unique_ptr<PdfDocument> Reader = PdfDocument::open(File.filePath());
    if (Reader && !Reader->needs_password() && Reader->page_count() >= MinPages) Paths << File.filePath();
  }
  return Paths;
}

// Milliseconds Program takes to run with Arguments, its output thrown away; Succeeded (when
// given) says whether it ended with exit code 0.
inline double time_process(const QString& Program, const QStringList& Arguments, bool* Succeeded = nullptr) {
  const auto Start = std::chrono::steady_clock::now();
  QProcess Process;
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  Process.start(Program, Arguments);
  Process.waitForFinished(-1);
  const double Ms = ms_since(Start);
  if (Succeeded != nullptr)
    *Succeeded = Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
  return Ms;
}

// Milliseconds mutool takes to read Path's text, the anchor every import is measured against.
inline double time_mutool(const QString& Mupdf, const QString& Path) {
  return time_process(Mupdf, {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("stext"),
                              QStringLiteral("-o"), QProcess::nullDevice(), Path});
}

// The whole-process import tool built beside this bench; empty when it is not there.
inline QString import_dump_program() {
  const QString Path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/import_dump"));
  return QFileInfo(Path).isExecutable() ? QFileInfo(Path).canonicalFilePath() : QString();
}

// For each PDF, RUNS runs of: the import in this process, mutool, the import as a whole process;
// the medians of each, and the medians of the run-by-run ratios to mutool against the aim
// (MUTOOL_AIM with pictures, MUTOOL_TEXT_AIM for a PDF of text alone). A file the import refuses
// (a scan without text) is timed all the same. False when any ratio misses its aim.
inline bool print_import_against_mutool(const QStringList& Paths) {
  const QString Mupdf = QStandardPaths::findExecutable(QStringLiteral("mutool"));
  const QString Dump = import_dump_program();
  bool Met = true;
  std::printf("PDF import beside mutool draw -q -F stext, medians of %d paired runs (aim: within %.1fx with pictures, "
              "%.1fx for text alone):\n",
              RUNS, MUTOOL_AIM, MUTOOL_TEXT_AIM);
  // The part of every whole-process time that is no import: the tool starting, printing its usage
  // and ending (no file read), beside mutool printing its version.
  if (!Dump.isEmpty() && !Mupdf.isEmpty()) {
    std::vector<double> DumpStart, MutoolStart;
    for (int Run = 0; Run < RUNS; ++Run) {
      DumpStart.push_back(time_process(Dump, {}));
      MutoolStart.push_back(time_process(Mupdf, {QStringLiteral("-v")}));
    }
    std::printf("  start and end alone: import_dump %.1f ms (its usage), mutool %.1f ms (-v)\n", median(DumpStart),
                median(MutoolStart));
  }
  std::printf("  %-44s %5s %4s %9s %9s %9s %8s %8s\n", "file", "pages", "pics", "in ms", "whole ms", "mutool ms",
              "in/mu", "whole/mu");
  for (const QString& Path : Paths) {
    std::vector<double> Import, Whole, Mutool, InRatio, WholeRatio;
    int Pages = 0;
    if (const std::unique_ptr<PdfDocument> Reader = PdfDocument::open(Path)) Pages = Reader->page_count();
    std::optional<ImportedProposal> Result;
    for (int Run = 0; Run < RUNS; ++Run) {
      const auto Start = std::chrono::steady_clock::now();
      Result = import_once(Path);
      Import.push_back(ms_since(Start));
      if (!Mupdf.isEmpty()) Mutool.push_back(time_mutool(Mupdf, Path));
      // import_dump exits 1 for a file the import refuses, which is still a whole import's time.
      if (!Dump.isEmpty()) Whole.push_back(time_process(Dump, {Path}));
      if (!Mutool.empty()) {
        InRatio.push_back(Import.back() / Mutool.back());
        if (!Whole.empty()) WholeRatio.push_back(Whole.back() / Mutool.back());
      }
    }
    const QByteArray Name = QFileInfo(Path).fileName().toUtf8();
    const int Pictures = Result ? Result->ImageCount : 0;
    const auto Cell = [](const std::vector<double>& V, const char* Format) {
      return V.empty() ? QByteArray("-") : QString::asprintf(Format, median(V)).toUtf8();
    };
    const double Aim = Pictures > 0 ? MUTOOL_AIM : MUTOOL_TEXT_AIM;
    const bool Over = (!InRatio.empty() && median(InRatio) > Aim) || (!WholeRatio.empty() && median(WholeRatio) > Aim);
    Met = Met && !Over;
    std::printf("  %-44s %5d %4d %9.0f %9s %9s %8s %8s%s%s\n", Name.constData(), Pages, Pictures, median(Import),
                Cell(Whole, "%.0f").constData(), Cell(Mutool, "%.0f").constData(), Cell(InRatio, "%.2fx").constData(),
                Cell(WholeRatio, "%.2fx").constData(), Result ? "" : "  (refused)", Over ? "  (over the aim)" : "");
  }
  if (Mupdf.isEmpty()) std::printf("  mutool is not installed (scripts/setup-deps --bench): no reference times\n");
  else std::printf("  aim %s\n", Met ? "met" : "not met");
  if (Dump.isEmpty()) std::printf("  tools/import_dump is not built: no whole-process times\n");
  return Met;
}

}  // namespace qz::bench
