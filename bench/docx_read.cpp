// Two costs of reading a Word file, on generated documents. First, what refusing a document far
// past the import's paragraph limit costs: its time and how much the peak memory of the process
// grew (measured first, while nothing else has raised the peak). Then the import of one paragraph
// of N and 2N runs without paragraph properties of its own, so that a cost that grows faster than
// the runs shows as a ratio well over 2. Medians of five runs each.
// Run by hand: build/bench/docx_read [N] [MB]   (default N = 10000 runs, a 60 MB document part)
#include "bench_support.h"
#include "bench_docx.h"
#include "services/import/readers/proposal_import.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qz;

namespace {

// One paragraph of Count runs, each a word in its own run and every other one italic.
QByteArray one_paragraph(int Count) {
  QByteArray Body = "<w:p>";
  for (int I = 0; I < Count; ++I)
    Body += QByteArray(I % 2 ? "<w:r><w:rPr><w:i/></w:rPr>" : "<w:r>") + "<w:t xml:space=\"preserve\">word" +
            QByteArray::number(I) + " </w:t></w:r>";
  return Body + "</w:p>";
}

// Paragraphs of proposal prose until the document part holds about Megabytes MB; the words vary
// from paragraph to paragraph, so the part packs no tighter than a real one (a part that packs
// far tighter is refused as a ZIP bomb before it is read).
QByteArray many_paragraphs(int Megabytes) {
  QByteArray Body;
  const qsizetype Wanted = qsizetype(Megabytes) * 1024 * 1024;
  Body.reserve(Wanted + 4096);
  unsigned Seed = 12345;
  const QStringList Words = bench::paragraph_words(0);
  while (Body.size() < Wanted) {
    Body += "<w:p><w:r><w:t>";
    for (int I = 0; I < 12; ++I) {
      Seed = Seed * 1103515245u + 12345u;
      Body += Words[int((Seed >> 16) % unsigned(Words.size()))].toLatin1() + ' ' + QByteArray::number((Seed >> 8) % 1000) + ' ';
    }
    Body += "</w:t></w:r></w:p>";
  }
  return Body;
}

double peak_mb() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_maxrss) / 1024.0;
}

double resident_mb() {
  QFile Statm(QStringLiteral("/proc/self/statm"));
  if (!Statm.open(QIODevice::ReadOnly)) return 0.0;
  const QList<QByteArray> Fields = Statm.readAll().split(' ');
  return Fields.size() > 1 ? Fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0.0;
}

// How far the peak memory rises over what the process holds when it starts Work: measured in a
// child process, whose peak starts at what it holds when it is made.
double peak_rise_mb(const std::function<void()>& Work) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1.0;
  const pid_t Child = fork();
  if (Child == 0) {
    const double Start = resident_mb();
    Work();
    const double Rise = peak_mb() - Start;
    (void)!write(Pipe[1], &Rise, sizeof Rise);
    _exit(0);
  }
  double Rise = -1.0;
  (void)!read(Pipe[0], &Rise, sizeof Rise);
  waitpid(Child, nullptr, 0);
  close(Pipe[0]);
  close(Pipe[1]);
  return Rise;
}

double import_ms(const QString& Path, bool IsRefusalExpected) {
  const auto Start = std::chrono::steady_clock::now();
  try {
    (void)DocxProposalImporter(Path.toStdString()).load();
    if (IsRefusalExpected) std::fprintf(stderr, "%s was imported: the limit did not hold\n", qPrintable(Path));
  } catch (const ProposalImportError& E) {
    if (!IsRefusalExpected) std::fprintf(stderr, "%s was refused: %s\n", qPrintable(Path), qPrintable(E.message()));
  }
  return bench::ms_since(Start);
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const int N = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
  const int Megabytes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60;
  if (N <= 0 || Megabytes <= 0) {
    std::fprintf(stderr, "usage: docx_read [N] [MB]   (one paragraph of N runs, then 2N; a document part of MB)\n");
    return 2;
  }
  QTemporaryDir Dir;

  const QString Long = Dir.filePath(QStringLiteral("past-the-limit.docx"));
  bench::write_body_docx(Long, many_paragraphs(Megabytes));
  const double Rise = peak_rise_mb([&] { (void)import_ms(Long, true); });
  std::vector<double> Refusal;
  for (int Run = 0; Run < bench::RUNS; ++Run) Refusal.push_back(import_ms(Long, true));
  std::printf("refusal of a %d MB document part (%lld KB file): median %.1f ms, peak memory +%.0f MB\n", Megabytes,
              static_cast<long long>(QFileInfo(Long).size() / 1024), bench::median(Refusal), Rise);

  std::vector<double> Medians;
  for (const int Count : {N, 2 * N}) {
    const QString Path = Dir.filePath(QStringLiteral("runs-%1.docx").arg(Count));
    bench::write_body_docx(Path, one_paragraph(Count));
    std::vector<double> Times;
    for (int Run = 0; Run < bench::RUNS; ++Run) Times.push_back(import_ms(Path, false));
    Medians.push_back(bench::median(Times));
    std::printf("one paragraph of %d runs: median %.1f ms\n", Count, Medians.back());
  }
  std::printf("2N/N: %.2f (linear: 2)\n", Medians[0] > 0.0 ? Medians[1] / Medians[0] : 0.0);
  return 0;
}
