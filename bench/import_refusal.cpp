// What refusing a document far past the import's size limit costs, as the import's reading
// worker meets it: a PDF of 3,000 pages of proposal prose and a Word file of 20,000 paragraphs of
// 150 words, each read until its reader stops at the limit. For each: the time (median of five),
// how far the peak memory of the process rose, and how much more it still held once the refusal
// was made; beside it the floor, reading only the first pages (for the Word file, a file of only
// the paragraphs before the one that passed the limit), which the refusal cannot beat by much.
//
//   build/bench/import_refusal               the two documents
//   build/bench/import_refusal --unlimited   also, once each, the whole reading with the limit
//                                            lifted: what a refusal cost when the length was
//                                            checked after the document was read
#include "bench_docx.h"
#include "bench_support.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/import/readers/proposal_import.h"
#include "services/import/writing/pipeline.h"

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
#include <limits>
#include <vector>

using namespace qz;

namespace {

constexpr int PDF_PAGES = 3000;
constexpr int DOCX_PARAGRAPHS = 20000;
constexpr int DOCX_PARAGRAPH_WORDS = 150;

// Eleven words of prose for line or paragraph Index, varied from one to the next.
QByteArray prose_words(int Index, int Count) {
  const QStringList Words = bench::paragraph_words(Index);
  QByteArray Text;
  for (int I = 0; I < Count; ++I) Text += (I > 0 ? " " : "") + Words[(I * 5 + Index) % Words.size()].toLatin1();
  return Text;
}

// A PDF of Pages A4 pages as an office suite prints a long proposal: a heading every fifth page,
// then paragraphs of eight lines of eleven words in Helvetica, about 480 words a page.
QByteArray long_pdf(int Pages) {
  QByteArray Out = "%PDF-1.4\n";
  std::vector<qsizetype> Offsets;
  const auto add = [&](const QByteArray& Object) {
    Offsets.push_back(Out.size());
    Out += QByteArray::number(qsizetype(Offsets.size())) + " 0 obj\n" + Object + "\nendobj\n";
  };
  QByteArray Kids;
  for (int I = 0; I < Pages; ++I) Kids += QByteArray::number(4 + 2 * I) + " 0 R ";
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [" + Kids + "] /Count " + QByteArray::number(Pages) + " >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  int Line = 0;
  for (int Page = 0; Page < Pages; ++Page) {
    QByteArray Content;
    double Y = 780;
    if (Page % 5 == 0) {
      Content += "BT /F1 16 Tf 72 " + QByteArray::number(Y) + " Td (Section " + QByteArray::number(Page / 5 + 1) +
                 ": Programme activities) Tj ET\n";
      Y -= 30;
    }
    while (Y > 80) {
      for (int L = 0; L < 8 && Y > 80; ++L, Y -= 14, ++Line)
        Content += "BT /F1 10 Tf 72 " + QByteArray::number(Y) + " Td (" + prose_words(Line, 11) + ") Tj ET\n";
      Y -= 10;
    }
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
        QByteArray::number(5 + 2 * Page) + " 0 R >>");
    add("<< /Length " + QByteArray::number(Content.size()) + " >>\nstream\n" + Content + "\nendstream");
  }
  const qsizetype Xref = Out.size();
  Out += "xref\n0 " + QByteArray::number(qsizetype(Offsets.size()) + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype O : Offsets) Out += QByteArray::number(O).rightJustified(10, '0') + " 00000 n \n";
  Out += "trailer\n<< /Size " + QByteArray::number(qsizetype(Offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(Xref) + "\n%%EOF\n";
  return Out;
}

// The body of Paragraphs Word paragraphs of Words words each.
QByteArray word_body(int Paragraphs, int Words) {
  QByteArray Body;
  for (int I = 0; I < Paragraphs; ++I) Body += "<w:p><w:r><w:t>" + prose_words(I, Words) + "</w:t></w:r></w:p>";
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

struct Memory {
  double PeakRiseMb = -1.0;
  double HeldAfterMb = -1.0;
};

// How far the peak memory rises over what the process holds when Work starts, and how much more
// than that it still holds once Work has ended: measured in a child process, whose peak starts
// at what it holds when it is made.
Memory memory_of(const std::function<void()>& Work) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return {};
  const pid_t Child = fork();
  if (Child == 0) {
    const double Start = resident_mb();
    Work();
    const Memory Measured{peak_mb() - Start, resident_mb() - Start};
    (void)!write(Pipe[1], &Measured, sizeof Measured);
    _exit(0);
  }
  Memory Measured;
  (void)!read(Pipe[0], &Measured, sizeof Measured);
  waitpid(Child, nullptr, 0);
  close(Pipe[0]);
  close(Pipe[1]);
  return Measured;
}

// The import's reading of Path as its worker runs it; what stopped it, as the refusal counted it.
import_size::Reached refuse(const QString& Path) {
  try {
    (void)import_pipeline::analyse_import(Path);
    std::fprintf(stderr, "%s was read whole: the limit did not hold\n", qPrintable(Path));
  } catch (const ImportTooLargeError& E) {
    return E.counted();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s was refused otherwise: %s\n", qPrintable(Path), E.what());
  }
  return {};
}

struct Timing {
  double MedianMs = 0.0;
  Memory Used;
};

Timing time_of(const std::function<void()>& Work) {
  Timing T;
  T.Used = memory_of(Work);
  std::vector<double> Times;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Work();
    Times.push_back(bench::ms_since(Start));
  }
  T.MedianMs = bench::median(Times);
  return T;
}

void print_row(const char* What, const Timing& T) {
  std::printf("  %-58s %9.0f ms   peak +%5.0f MB   held after +%5.0f MB\n", What, T.MedianMs, T.Used.PeakRiseMb,
              T.Used.HeldAfterMb);
}

// The reading of Reader with the limit lifted, once.
void print_unlimited(ProposalImporter& Reader) {
  Reader.SizeLimit = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
  const auto Start = std::chrono::steady_clock::now();
  try {
    (void)Reader.load();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "the whole reading failed: %s\n", E.what());
  }
  std::printf("  %-58s %9.0f ms   (one run)\n", "the whole reading, limit lifted", bench::ms_since(Start));
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const bool IsUnlimited = argc > 1 && QByteArray(argv[1]) == "--unlimited";
  QTemporaryDir Dir;

  const QString Pdf = Dir.filePath(QStringLiteral("long report.pdf"));
  {
    QFile File(Pdf);
    if (!File.open(QIODevice::WriteOnly) || File.write(long_pdf(PDF_PAGES)) < 0) return 1;
  }
  const import_size::Reached PdfStop = refuse(Pdf);
  std::printf("A PDF of %d pages (%lld MB): refused at page %d, %lld words read\n", PDF_PAGES,
              static_cast<long long>(QFileInfo(Pdf).size() >> 20), PdfStop.PagesRead, qlonglong(PdfStop.Words));
  print_row("refusal (its reading up to the limit)", time_of([&] { (void)refuse(Pdf); }));
  print_row(qPrintable(QStringLiteral("floor: its first %1 pages read").arg(PdfStop.PagesRead)), time_of([&] {
              (void)pdf_layout_reader::read_pdf_layout(Pdf, pdf_layout_reader::MAX_TOTAL_IMAGE_BYTES, PdfStop.PagesRead);
            }));
  if (IsUnlimited) {
    PdfProposalImporter Reader(Pdf.toStdString());
    print_unlimited(Reader);
  }

  const QString Docx = Dir.filePath(QStringLiteral("annual reports.docx"));
  bench::write_body_docx(Docx, word_body(DOCX_PARAGRAPHS, DOCX_PARAGRAPH_WORDS));
  const import_size::Reached DocxStop = refuse(Docx);
  std::printf("A Word file of %d paragraphs of %d words (%lld KB): refused at paragraph %lld, %lld words read\n",
              DOCX_PARAGRAPHS, DOCX_PARAGRAPH_WORDS, static_cast<long long>(QFileInfo(Docx).size() >> 10),
              qlonglong(DocxStop.Paragraphs), qlonglong(DocxStop.Words));
  print_row("refusal (its reading up to the limit)", time_of([&] { (void)refuse(Docx); }));
  // The paragraphs before the one that passed the limit: a file of them alone is taken in.
  const int Before = int(DocxStop.Paragraphs) - 1;
  const QString First = Dir.filePath(QStringLiteral("first paragraphs.docx"));
  bench::write_body_docx(First, word_body(Before, DOCX_PARAGRAPH_WORDS));
  print_row(qPrintable(QStringLiteral("floor: a file of its first %1 paragraphs read").arg(Before)),
            time_of([&] { (void)DocxProposalImporter(First.toStdString()).load(); }));
  if (IsUnlimited) {
    DocxProposalImporter Reader(Docx.toStdString());
    print_unlimited(Reader);
  }
  return 0;
}
