// What refusing a document far past the import's size limit costs, as the import's reading
// worker meets it: a PDF of 3,000 pages of proposal prose with a table of costs every fifth page
// and a picture every tenth, and a Word file of 19,990 paragraphs of 150 words, each read until
// its reader stops at the limit. For each: the time (median of five runs, each in a new process
// of this program), how far the peak memory rose over what the process held before (in the first
// run), and how much more it still held once the refusal was made. Beside it the floor, the least
// any refusal has to read: for the PDF the bare text of the pages up to the one that passed the
// limit, for the Word file its package unpacked.
//
//   build/bench/import_refusal               the two documents
//   build/bench/import_refusal --unlimited   also, once each, the whole reading with the limit
//                                            lifted: what a refusal cost when the length was
//                                            checked after the document was read
#include "bench_docx.h"
#include "support/pdf_objects.h"
#include "bench_support.h"
#include "services/docx/package.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/readers/proposal_import.h"
#include "services/import/writing/pipeline.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

using namespace qz;

namespace {

constexpr int PDF_PAGES = 3000;
constexpr int DOCX_PARAGRAPHS = 19990;
constexpr int DOCX_PARAGRAPH_WORDS = 150;

// Count words of prose for line or paragraph Index, drawn from a vocabulary of proposal words by
// a fixed sequence, so that the text packs about as tightly as a writer's does.
QByteArray prose_words(int Index, int Count) {
  static const char* const Vocabulary[] = {
      "the", "of", "and", "to", "in", "for", "with", "community", "health", "workers", "train", "villages",
      "district", "outcomes", "women", "water", "schools", "monitor", "budget", "partners", "year", "improve",
      "access", "sanitation", "households", "programme", "evaluation", "baseline", "indicators", "local",
      "government", "sustainable", "capacity", "building", "volunteers", "clinics", "children", "nutrition",
      "farmers", "training", "sessions", "quarterly", "reports", "beneficiaries", "approach", "evidence",
      "learning", "safeguarding", "procurement", "activities", "results", "framework", "ownership", "mothers"};
  unsigned Seed = 2654435761u * unsigned(Index + 1);
  QByteArray Text;
  for (int I = 0; I < Count; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    Text += (I > 0 ? " " : "") + QByteArray(Vocabulary[(Seed >> 16) % std::size(Vocabulary)]);
  }
  return Text;
}

// A picture of 320 x 200 RGB samples, packed as a PDF's Flate stream; Index varies its colours.
QByteArray picture_samples(int Index) {
  QByteArray Raw;
  Raw.reserve(320 * 200 * 3);
  for (int Y = 0; Y < 200; ++Y)
    for (int X = 0; X < 320; ++X) {
      Raw += char((X / 2 + Index * 37) & 0xff);
      Raw += char((Y + Index * 11) & 0xff);
      Raw += char(((X + Y) / 4 + Index) & 0xff);
    }
  return qCompress(Raw).mid(4);  // the zlib stream, without the length Qt puts before it
}

// A PDF of Pages A4 pages as an office suite prints a long proposal: a heading every fifth page
// with a table of costs under it (shaded cells of an activity, its means of verification and its
// cost), a picture every tenth, and paragraphs of eight lines of eleven words in Helvetica, about
// 480 words a page.
QByteArray long_pdf(int Pages) {
  test::PdfObjects Pdf;
  const auto add = [&Pdf](const QByteArray& Object) { Pdf.add(Object); };
  // Objects: the catalogue, the page tree, the font, each page and its content, then the pictures.
  const auto picture_object = [Pages](int Page) { return 4 + 2 * Pages + Page / 10; };
  QByteArray Kids;
  for (int I = 0; I < Pages; ++I) Kids += QByteArray::number(4 + 2 * I) + " 0 R ";
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [" + Kids + "] /Count " + QByteArray::number(Pages) + " >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const auto text_at = [](double X, double Y, int Size, const QByteArray& Text) -> QByteArray {
    return "BT /F1 " + QByteArray::number(Size) + " Tf " + QByteArray::number(X) + " " + QByteArray::number(Y) + " Td (" +
           Text + ") Tj ET\n";
  };
  int Line = 0;
  for (int Page = 0; Page < Pages; ++Page) {
    QByteArray Content;
    double Y = 780;
    if (Page % 5 == 0) {
      Content += text_at(72, Y, 16, "Section " + QByteArray::number(Page / 5 + 1) + ": Programme activities");
      Y -= 36;
      const double Columns[] = {72, 200, 440, 523};
      for (int Row = 0; Row < 7; ++Row, Y -= 18) {
        for (int C = 0; C < 3; ++C) {
          Content += (Row == 0 ? "0.85 g " : "0.95 g ") + QByteArray::number(Columns[C] + 1) + " " +
                     QByteArray::number(Y - 5) + " " + QByteArray::number(Columns[C + 1] - Columns[C] - 2) + " 16 re f 0 g\n";
        }
        const QByteArray Cells[] = {Row == 0 ? QByteArray("Activity") : QByteArray("Activity ") + QByteArray::number(Row),
                                    Row == 0 ? QByteArray("Means of verification") : prose_words(Page * 7 + Row, 4),
                                    Row == 0 ? QByteArray("Cost (USD)") : QByteArray::number(Row * 250 + Page)};
        for (int C = 0; C < 3; ++C) Content += text_at(Columns[C] + 4, Y, 9, Cells[C]);
      }
      Y -= 14;
    }
    if (Page % 10 == 5) {
      Content += "q 240 0 0 150 72 " + QByteArray::number(Y - 150) + " cm /Im1 Do Q\n";
      Y -= 166;
    }
    while (Y > 80) {
      for (int L = 0; L < 8 && Y > 80; ++L, Y -= 14, ++Line) Content += text_at(72, Y, 10, prose_words(Line, 11));
      Y -= 10;
    }
    const QByteArray Pictures =
        Page % 10 == 5 ? " /XObject << /Im1 " + QByteArray::number(picture_object(Page)) + " 0 R >>" : QByteArray();
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >>" + Pictures +
        " >> /Contents " + QByteArray::number(5 + 2 * Page) + " 0 R >>");
    add("<< /Length " + QByteArray::number(Content.size()) + " >>\nstream\n" + Content + "\nendstream");
  }
  for (int Picture = 0; Picture * 10 < Pages; ++Picture) {
    const QByteArray Samples = picture_samples(Picture);
    add("<< /Type /XObject /Subtype /Image /Width 320 /Height 200 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /FlateDecode /Length " + QByteArray::number(Samples.size()) + " >>\nstream\n" + Samples + "\nendstream");
  }
  return Pdf.finish();
}

// The body of Paragraphs Word paragraphs of Words words each.
QByteArray word_body(int Paragraphs, int Words) {
  QByteArray Body;
  for (int I = 0; I < Paragraphs; ++I) Body += "<w:p><w:r><w:t>" + prose_words(I, Words) + "</w:t></w:r></w:p>";
  return Body;
}

// A figure of /proc/self/status ("VmRSS", "VmHWM") in MB.
double status_mb(const QByteArray& Field) {
  QFile Status(QStringLiteral("/proc/self/status"));
  if (!Status.open(QIODevice::ReadOnly)) return 0.0;
  for (const QByteArray& Line : Status.readAll().split('\n'))
    if (Line.startsWith(QByteArray(Field + ':'))) return Line.mid(Field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0.0;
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

// Counts the words of each piece of text a page walk shows, nothing else.
class WordSink : public PdfContentSink {
 public:
  bool on_operator(const QString&, const std::vector<PdfOperand>&, const PdfMatrix&) override { return true; }
  bool on_text(const PdfShownText& Text) override {
    Words += text::word_count(Text.Text);
    return true;
  }
  qint64 Words = 0;
};

// The bare text of the first Pages pages of the PDF at Path: each page's content walked once,
// the words of its text counted.
void read_bare_text(const QString& Path, int Pages) {
  const std::unique_ptr<PdfDocument> Reader = PdfDocument::open(Path);
  WordSink Sink;
  for (int Page = 0; Reader && Page < Pages; ++Page) (void)Reader->walk_page(Page, Sink);
  if (Sink.Words == 0) std::fprintf(stderr, "the bare text of %s held no words\n", qPrintable(Path));
}

// The whole reading of the file at Path, its limit lifted.
void read_unlimited(const QString& Path) {
  std::unique_ptr<ProposalImporter> Reader;
  if (Path.endsWith(QLatin1String(".pdf"))) Reader = std::make_unique<PdfProposalImporter>(Path.toStdString());
  else Reader = std::make_unique<DocxProposalImporter>(Path.toStdString());
  const qint64 Unlimited = std::numeric_limits<qint64>::max();
  Reader->set_size_limit({Unlimited, Unlimited, Unlimited});
  try {
    (void)Reader->load();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "the whole reading of %s failed: %s\n", qPrintable(Path), E.what());
  }
}

// The step named Step ("refusal", "bare text", "unpacked", "whole") on the file at Path; Pages
// is the pages the bare text reads.
std::function<void()> step(const QString& Step, const QString& Path, int Pages) {
  if (Step == QLatin1String("refusal")) return [Path] { (void)refuse(Path); };
  if (Step == QLatin1String("bare text")) return [Path, Pages] { read_bare_text(Path, Pages); };
  if (Step == QLatin1String("unpacked")) return [Path] { (void)docx::Package::open_file(Path); };
  return [Path] { read_unlimited(Path); };
}

struct Measured {
  double Ms = 0.0;
  double PeakRiseMb = -1.0;
  double HeldAfterMb = -1.0;
};

// One run of the step in this process: how long it took, how far the peak memory rose over what
// the process held when it began, and how much more than that it still held once it had ended
// (what the allocator kept as well as what was not freed: what the user's system sees).
Measured run_here(const std::function<void()>& Work) {
  // Writing 5 there sets the peak back to what the process holds now.
  QFile ClearRefs(QStringLiteral("/proc/self/clear_refs"));
  const bool IsPeakReset = ClearRefs.open(QIODevice::WriteOnly) && ClearRefs.write("5") == 1;
  ClearRefs.close();
  const double Start = status_mb("VmRSS");
  const auto Began = std::chrono::steady_clock::now();
  Work();
  const double Ms = bench::ms_since(Began);
  if (!IsPeakReset) return {Ms, -1.0, status_mb("VmRSS") - Start};
  return {Ms, status_mb("VmHWM") - Start, status_mb("VmRSS") - Start};
}

// One run of the step in a new process of this program, so that nothing an earlier run left in
// the allocator hides what this one takes.
Measured run_fresh(const QString& Step, const QString& Path, int Pages) {
  QProcess Child;
  Child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--run"), Step, Path, QString::number(Pages)});
  Measured Out;
  if (!Child.waitForFinished(600000) || Child.exitCode() != 0) {
    std::fprintf(stderr, "the run of %s on %s failed\n", qPrintable(Step), qPrintable(Path));
    return Out;
  }
  const QList<QByteArray> Figures = Child.readAllStandardOutput().trimmed().split(' ');
  if (Figures.size() == 3) Out = {Figures[0].toDouble(), Figures[1].toDouble(), Figures[2].toDouble()};
  return Out;
}

// The step's time, median of five runs each in a new process, and the memory of the first.
void print_row(const QString& What, const QString& Step, const QString& Path, int Pages = 0, int Runs = bench::RUNS) {
  std::vector<double> Times;
  Measured First;
  for (int Run = 0; Run < Runs; ++Run) {
    const Measured Each = run_fresh(Step, Path, Pages);
    if (Run == 0) First = Each;
    Times.push_back(Each.Ms);
  }
  std::printf("  %-58s %8.0f ms   peak +%5.0f MB   held after +%5.0f MB%s\n", qPrintable(What), bench::median(Times),
              First.PeakRiseMb, First.HeldAfterMb, Runs == 1 ? "   (one run)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const QStringList Arguments = App.arguments().mid(1);
  if (Arguments.size() == 4 && Arguments[0] == QLatin1String("--run")) {
    const Measured M = run_here(step(Arguments[1], Arguments[2], Arguments[3].toInt()));
    std::printf("%.1f %.1f %.1f\n", M.Ms, M.PeakRiseMb, M.HeldAfterMb);
    return 0;
  }
  const bool IsUnlimited = Arguments.value(0) == QLatin1String("--unlimited");
  QTemporaryDir Dir;

  const QString Pdf = Dir.filePath(QStringLiteral("long report.pdf"));
  {
    QFile File(Pdf);
    if (!File.open(QIODevice::WriteOnly) || File.write(long_pdf(PDF_PAGES)) < 0) return 1;
  }
  const import_size::Reached PdfStop = refuse(Pdf);
  std::printf("A PDF of %d pages (%lld MB): refused at page %d, %lld words read\n", PDF_PAGES,
              static_cast<long long>(QFileInfo(Pdf).size() >> 20), PdfStop.PagesRead, qlonglong(PdfStop.Words));
  print_row(QStringLiteral("refusal (its reading up to the limit)"), QStringLiteral("refusal"), Pdf);
  print_row(QStringLiteral("floor: the bare text of its first %1 pages walked").arg(PdfStop.PagesRead), QStringLiteral("bare text"),
            Pdf, PdfStop.PagesRead);
  if (IsUnlimited) print_row(QStringLiteral("the whole reading, limit lifted"), QStringLiteral("whole"), Pdf, 0, 1);

  const QString Docx = Dir.filePath(QStringLiteral("annual reports.docx"));
  bench::write_body_docx(Docx, word_body(DOCX_PARAGRAPHS, DOCX_PARAGRAPH_WORDS));
  const import_size::Reached DocxStop = refuse(Docx);
  std::printf("A Word file of %d paragraphs of %d words (%lld MB): refused at paragraph %lld, %lld words read\n",
              DOCX_PARAGRAPHS, DOCX_PARAGRAPH_WORDS, static_cast<long long>(QFileInfo(Docx).size() >> 20),
              qlonglong(DocxStop.Paragraphs), qlonglong(DocxStop.Words));
  print_row(QStringLiteral("refusal (its reading up to the limit)"), QStringLiteral("refusal"), Docx);
  print_row(QStringLiteral("floor: its package unpacked, nothing of it read"), QStringLiteral("unpacked"), Docx);
  if (IsUnlimited) print_row(QStringLiteral("the whole reading, limit lifted"), QStringLiteral("whole"), Docx, 0, 1);
  return 0;
}
