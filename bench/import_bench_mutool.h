#pragma once

// The import bench's table beside mutool: each PDF imported in this process and as a whole
// process (tools/import_dump), each run paired with one `mutool draw -q -F stext -o /dev/null`
// of the same file, so that the three of a run meet the same moment of a shared machine. The
// aims it holds each file to: in this process, every PDF within MUTOOL_TEXT_AIM of mutool (text
// alone) or MUTOOL_AIM (with pictures); as a whole process, the same for a PDF of
// WHOLE_AIM_PAGES pages or more (a shorter one is mostly the start of a process); a PDF the
// import refuses (a scan without text) within REFUSED_AIM as a whole process.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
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
inline constexpr int WHOLE_AIM_PAGES = 10;
inline constexpr double REFUSED_AIM = 2.0;

// A scan as a scanner without text recognition writes it: one A4 page at 300 dpi that draws only
// a one-bit picture of lines of dark strokes, Flate-coded without predictor, so that reading it
// means decoding every pixel. No line of text: the import refuses it.
inline QByteArray scan_pdf() {
  constexpr int Width = 2480, Height = 3508;
  const int RowBytes = (Width + 7) / 8;
  QByteArray Rows(qsizetype(RowBytes) * Height, char(0xff));
  unsigned Seed = 12345;
  for (int Y = 300; Y + 40 < Height - 300; Y += 60)
    for (int X = 250; X < Width - 250;) {
      Seed = Seed * 1103515245U + 12345U;
      const int Word = 40 + int((Seed >> 16) % 200);
      // Strokes a few dots wide at uneven places, with the speckle of paper and toner.
      for (int Line = Y; Line < Y + 36; ++Line)
        for (int Dot = X; Dot < std::min(X + Word, Width - 250); ++Dot) {
          Seed = Seed * 1103515245U + 12345U;
          if ((((Dot + int(Seed >> 29)) / 3 + Line / 9) % 4) == 0 || (Seed >> 27) == 0)
            Rows[qsizetype(Line) * RowBytes + Dot / 8] = char(uchar(Rows[qsizetype(Line) * RowBytes + Dot / 8]) & ~(0x80 >> (Dot % 8)));
        }
      X += Word + 30;
    }
  const QByteArray Coded = qCompress(Rows).mid(4);
  const QByteArray Content = "q 595 0 0 842 0 0 cm /Scan Do Q";
  QList<QByteArray> Objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Scan 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(Width) + " /Height " + QByteArray::number(Height) +
          " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode /Length " + QByteArray::number(Coded.size()) +
          " >>\nstream\n" + Coded + "\nendstream",
      "<< /Length " + QByteArray::number(Content.size()) + " >>\nstream\n" + Content + "\nendstream"};
  QByteArray Pdf = "%PDF-1.4\n";
  QList<qsizetype> Offsets;
  for (const QByteArray& Object : Objects) {
    Offsets.append(Pdf.size());
    Pdf += QByteArray::number(Offsets.size()) + " 0 obj\n" + Object + "\nendobj\n";
  }
  const qsizetype Xref = Pdf.size();
  Pdf += "xref\n0 " + QByteArray::number(Offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype O : Offsets) Pdf += QByteArray::number(O).rightJustified(10, '0') + " 00000 n \n";
  Pdf += "trailer\n<< /Size " + QByteArray::number(Offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(Xref) + "\n%%EOF\n";
  return Pdf;
}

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

// The corpus PDFs, then the generated scan written into Folder.
inline QStringList corpus_and_scan(const QTemporaryDir& Folder) {
  QStringList Paths = corpus_pdfs();
  QFile Scan(Folder.filePath(QStringLiteral("generated-scan.pdf")));
  if (Scan.open(QIODevice::WriteOnly) && Scan.write(scan_pdf()) > 0) Paths << Scan.fileName();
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
// the medians of each, and the medians of the run-by-run ratios to mutool, each against the aim
// that holds for it (see the top of this file; "-" where none does). A file the import refuses
// (a scan without text) is timed all the same. False when any ratio misses its aim.
inline bool print_import_against_mutool(const QStringList& Paths) {
  const QString Mupdf = QStandardPaths::findExecutable(QStringLiteral("mutool"));
  const QString Dump = import_dump_program();
  bool Met = true;
  std::printf("PDF import beside mutool draw -q -F stext, medians of %d paired runs (aims: within %.1fx with pictures, "
              "%.1fx for text alone, in this process for every PDF and as a whole process from %d pages; a refused "
              "scan within %.1fx as a whole process):\n",
              RUNS, MUTOOL_AIM, MUTOOL_TEXT_AIM, WHOLE_AIM_PAGES, REFUSED_AIM);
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
  std::printf("  %-44s %5s %4s %9s %9s %9s %8s %8s %5s %5s\n", "file", "pages", "pics", "in ms", "whole ms", "mutool ms",
              "in/mu", "whole/mu", "aim", "aim");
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
    // The whole-process aim of this file; 0 for none.
    const double WholeAim = !Result ? REFUSED_AIM : Pages >= WHOLE_AIM_PAGES ? Aim : 0.0;
    const bool Over = (!InRatio.empty() && median(InRatio) > Aim) ||
                      (WholeAim > 0.0 && !WholeRatio.empty() && median(WholeRatio) > WholeAim);
    Met = Met && !Over;
    const QByteArray WholeAimCell = WholeAim > 0.0 ? QString::asprintf("%.1fx", WholeAim).toUtf8() : QByteArray("-");
    std::printf("  %-44s %5d %4d %9.0f %9s %9s %8s %8s %4.1fx %5s%s%s\n", Name.constData(), Pages, Pictures, median(Import),
                Cell(Whole, "%.0f").constData(), Cell(Mutool, "%.0f").constData(), Cell(InRatio, "%.2fx").constData(),
                Cell(WholeRatio, "%.2fx").constData(), Aim, WholeAimCell.constData(), Result ? "" : "  (refused)",
                Over ? "  (over the aim)" : "");
  }
  if (Mupdf.isEmpty()) std::printf("  mutool is not installed (scripts/setup-deps --bench): no reference times\n");
  else std::printf("  aim %s\n", Met ? "met" : "not met");
  if (Dump.isEmpty()) std::printf("  tools/import_dump is not built: no whole-process times\n");
  return Met;
}

}  // namespace qz::bench
