// Timing of the PDF export of a proposal of a hundred and of two hundred pages (a cover, a
// template Contents page, sections of prose with a picture and a table each), from the stored
// record to the finished file. Run by hand; prints the page counts, the median of five runs of
// each and how the time grows from one to the other, beside the office suite's conversion of the
// same proposals' Word exports to PDF, timed in the same run; then the same growth for a proposal
// whose headings end pages, so that the page rules set breaks in the print copy; then plain
// proposals as an office writer makes them (no page break of the writer's): one of tables,
// lists, pictures and empty lines, one with a five-item list closing every section and a
// twelve-row table every fifth, and the same without the lists, and two of the mixes the
// page-rule tests generate (one of every piece, one heavy with tables and lists), each of a
// hundred and of two hundred pages as the office suite sets it, with our pages and the suite's,
// and the layouts the page rules of its print copy run (both, the rows kept whole included).
//
//   build/bench/export_pdf
//   build/bench/export_pdf SHAPE   (the plain shapes whose name holds SHAPE, nothing else)
//   build/bench/export_pdf --plain-once SECTIONS [OUT.pdf]   (one export of the plain proposal,
//                                   nothing else: for counting instructions, or comparing builds)
//   build/bench/export_pdf --once SHAPE SECTIONS [OUT.pdf]   (one export of the first plain shape
//                                   whose name holds SHAPE, of SECTIONS sections, nothing else:
//                                   for a profile of that shape; the timed run prints the sections
//                                   of each size)
//   Under valgrind --tool=callgrind --instr-atstart=no, the two modes above count the export
//   alone: the proposal's HTML is made and read into a record before counting starts.
//   build/bench/export_pdf --layouts   (the layouts of the page rules only, untimed: the proposal
//                                   whose headings end pages and the plain proposal, each of a
//                                   hundred and two hundred pages)
//   build/bench/export_pdf --command [SECTIONS]   (the export command of the plain proposal, 76
//                                   sections unless given, through the proposal maker screen: the
//                                   write's median beside the whole command's and the longest
//                                   time the window went without answering, nothing else)
//
// The default run times the command too, first. Aims: the window never waits more than 100 ms
// during the command, whatever the write takes; 200 pages at most 2.05 times 100 pages; the export under a quarter of the office suite's
// conversion at 200 pages; on every plain shape the print copy broken in two or three layouts at
// any size, the growth from 100 to 200 office pages at most 2.05x and the export under 0.30 of
// the suite's at 200.
#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QDir>
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "bench_export_command.h"
#include "bench_support.h"
#include "support/proposal_shapes.h"
#include "models/proposal.h"
#include "services/export/docx_exporter.h"
#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_document.h"

using namespace qz;

namespace {

// Twenty sections make a hundred pages; of the proposal whose headings end pages, twenty-four.
constexpr int SECTIONS_PER_HUNDRED_PAGES = 20;
constexpr int KEPT_SECTIONS_PER_HUNDRED_PAGES = 24;
// Of the plain proposal, thirty-eight sections make a hundred pages as the office suite sets it;
// of the other plain shapes, it is measured.
constexpr int PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES = 38;

struct Timing {
  int Pages = 0;
  double ExportMs = 0;
  std::optional<double> OfficeMs;
  int OfficePages = 0;
};

int pdf_pages(const QString& Path) {
  const auto Pdf = PdfDocument::open(Path);
  return Pdf ? Pdf->page_count() : 0;
}

Timing time_export(const QString& Html, const QString& Name, const QTemporaryDir& Dir, bool WithOffice) {
  const Proposal Record = bench::bench_proposal(Html);
  const QString Path = Dir.filePath(Name + QStringLiteral(".pdf"));
  const PdfExporter Exporter;
  std::vector<double> Times;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Exporter.export_(Record, Path);
    Times.push_back(bench::ms_since(Start));
  }
  Timing Result;
  Result.Pages = pdf_pages(Path);
  Result.ExportMs = bench::median(Times);
  if (WithOffice) {
    const QString Docx = Dir.filePath(Name + QStringLiteral(".docx"));
    docx_exporter::export_docx(Record, Docx);
    // The suite writes its PDF beside ours under the same name: a folder of its own keeps ours.
    const QString OfficeDir = Dir.filePath(QStringLiteral("office"));
    QDir().mkpath(OfficeDir);
    Result.OfficeMs = bench::office_pdf_conversion_ms(Docx, OfficeDir);
    Result.OfficePages = pdf_pages(QDir(OfficeDir).filePath(Name + QStringLiteral(".pdf")));
  }
  std::printf("PDF export of %s: %d pages, median of %d runs %.0f ms", qPrintable(Name), Result.Pages, bench::RUNS, Result.ExportMs);
  if (!WithOffice) {
    std::printf("\n");
  } else if (Result.OfficeMs) {
    std::printf("; soffice DOCX to PDF (%d pages) median %.0f ms; export / soffice = %.2f\n", Result.OfficePages,
                *Result.OfficeMs, Result.ExportMs / *Result.OfficeMs);
  } else {
    std::printf("; soffice is not installed: no yardstick\n");
  }
  return Result;
}

// How many layouts the page rules of the print copy run, both of them as the export runs them
// (one after each change they make, the rows kept whole included), beside the two one after the
// other and the page rules deciding one heading break a layout.
void count_layouts(const QString& Html, const QString& Name) {
  const Proposal Record = bench::bench_proposal(Html);
  enum class Rules { AsExported, OneAfterTheOther, OneBreakALayout };
  const auto layouts = [&](Rules Way) {
    const std::unique_ptr<QTextDocument> Document = print_layout::build_print_document(Record);
    print_layout::set_on_sheet(*Document, Record);
    int Layouts = 0;
    const print_layout::FormatChangeRunner Run = [&](const std::function<void(QTextCursor&)>& Change) {
      ++Layouts;
      QTextCursor Cursor(Document.get());
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    };
    int Changes = 0;
    if (Way == Rules::AsExported) {
      Changes = print_layout::lay_out_pages_and_rows(*Document, Run);
    } else if (Way == Rules::OneAfterTheOther) {
      Changes = print_layout::lay_out_pages(*Document, Run) + print_layout::keep_table_rows_whole(*Document, Run);
    } else {
      Changes = print_layout::lay_out_pages_one_break_a_layout(*Document, Run) + print_layout::keep_table_rows_whole(*Document, Run);
    }
    return std::pair{Changes, Layouts};
  };
  const auto [Changes, Layouts] = layouts(Rules::AsExported);
  const auto [ApartChanges, ApartLayouts] = layouts(Rules::OneAfterTheOther);
  const auto [WalkChanges, WalkLayouts] = layouts(Rules::OneBreakALayout);
  std::printf("page rules of %s: %d changes in %d layouts (the rows rule after the page rules: %d in %d; one heading "
              "break a layout: %d in %d; aim: two or three layouts)\n",
              qPrintable(Name), Changes, Layouts, ApartChanges, ApartLayouts, WalkChanges, WalkLayouts);
}

// The proposal of sections on pages of their own, and the one whose headings end pages.
void time_sections_and_kept_headings(const QTemporaryDir& Dir) {
  const Timing Hundred = time_export(bench::export_proposal_html(SECTIONS_PER_HUNDRED_PAGES), QStringLiteral("sections"), Dir, true);
  const Timing TwoHundred =
      time_export(bench::export_proposal_html(2 * SECTIONS_PER_HUNDRED_PAGES), QStringLiteral("sections"), Dir, true);
  std::printf("growth from %d to %d pages: %.2fx (aim: at most 2.05x)\n", Hundred.Pages, TwoHundred.Pages,
              TwoHundred.ExportMs / Hundred.ExportMs);
  if (TwoHundred.OfficeMs) {
    std::printf("at %d pages export / soffice = %.2f (aim: under 0.25)\n", TwoHundred.Pages,
                TwoHundred.ExportMs / *TwoHundred.OfficeMs);
  }
  // Headings that end pages, so that the page rules set breaks in the print copy.
  const Timing KeptHundred =
      time_export(bench::kept_headings_proposal_html(KEPT_SECTIONS_PER_HUNDRED_PAGES), QStringLiteral("kept headings"), Dir, false);
  const Timing KeptTwoHundred = time_export(bench::kept_headings_proposal_html(2 * KEPT_SECTIONS_PER_HUNDRED_PAGES),
                                            QStringLiteral("kept headings"), Dir, false);
  std::printf("growth from %d to %d pages with kept headings: %.2fx (aim: at most 2.05x)\n", KeptHundred.Pages,
              KeptTwoHundred.Pages, KeptTwoHundred.ExportMs / KeptHundred.ExportMs);
  count_layouts(bench::kept_headings_proposal_html(KEPT_SECTIONS_PER_HUNDRED_PAGES), QStringLiteral("kept headings, 100 pages"));
  count_layouts(bench::kept_headings_proposal_html(2 * KEPT_SECTIONS_PER_HUNDRED_PAGES),
                QStringLiteral("kept headings, 200 pages"));
}

// A plain proposal's shape: its HTML by sections, and how many sections make a hundred pages as
// the office suite sets it (0: found by one conversion of a proposal of PROBE_SECTIONS).
struct PlainShape {
  const char* Name;
  std::function<QString(int)> Html;
  int SectionsPerHundredOfficePages;
};

constexpr int PROBE_SECTIONS = 60;

// The pictures of the generated mixes: the plain proposal's chart.
const shapes::Furniture& mix_furniture() {
  static const shapes::Furniture With = [] {
    shapes::Furniture Made;
    Made.Picture = QStringLiteral("<p><img src=\"") + bench::picture_data_uri(640, 400) +
                   QStringLiteral("\" width=\"400\" height=\"250\"></p>");
    return Made;
  }();
  return With;
}

int office_pages_of(const QString& Html, const QString& Name, const QTemporaryDir& Dir) {
  const QString Docx = Dir.filePath(Name + QStringLiteral(".docx"));
  docx_exporter::export_docx(bench::bench_proposal(Html), Docx);
  const QString OfficeDir = Dir.filePath(QStringLiteral("probe"));
  QDir().mkpath(OfficeDir);
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) return 0;
  QProcess Suite;
  Suite.start(Office, {QStringLiteral("--headless"),
                       QStringLiteral("-env:UserInstallation=") +
                           QUrl::fromLocalFile(Dir.filePath(QStringLiteral("office-profile"))).toString(),
                       QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), OfficeDir, Docx});
  Suite.waitForFinished(300000);
  return pdf_pages(QDir(OfficeDir).filePath(Name + QStringLiteral(".pdf")));
}

// The export of the shape at a hundred and two hundred office pages, beside the suite's, its
// growth, and the layouts the page rules of its print copy run.
void time_plain_shape(const PlainShape& Shape, const QTemporaryDir& Dir) {
  const QString Name = QString::fromLatin1(Shape.Name);
  int Sections = Shape.SectionsPerHundredOfficePages;
  if (Sections == 0) {
    const int Pages = office_pages_of(Shape.Html(PROBE_SECTIONS), QStringLiteral("probe"), Dir);
    Sections = Pages > 0 ? int(100.0 * PROBE_SECTIONS / Pages + 0.5) : PROBE_SECTIONS;
  }
  const Timing Hundred = time_export(Shape.Html(Sections), Name, Dir, true);
  const Timing TwoHundred = time_export(Shape.Html(2 * Sections), Name, Dir, true);
  std::printf("%s: growth from %d to %d office pages (%d to %d of ours, %d to %d sections): %.2fx (aim: at most "
              "2.05x)\n",
              Shape.Name, Hundred.OfficePages, TwoHundred.OfficePages, Hundred.Pages, TwoHundred.Pages, Sections,
              2 * Sections, TwoHundred.ExportMs / Hundred.ExportMs);
  if (TwoHundred.OfficeMs) {
    std::printf("%s at %d office pages: export / soffice = %.2f (aim: under 0.30)\n", Shape.Name, TwoHundred.OfficePages,
                TwoHundred.ExportMs / *TwoHundred.OfficeMs);
  }
  count_layouts(Shape.Html(Sections), Name + QStringLiteral(", 100 office pages"));
  count_layouts(Shape.Html(2 * Sections), Name + QStringLiteral(", 200 office pages"));
}

// The PDF export command of the plain proposal of Sections sections through the screen, beside
// the write alone.
void time_command(int Sections, const QTemporaryDir& Dir) {
  const Proposal Record = bench::bench_proposal(bench::plain_proposal_html(Sections));
  const Timing Write = time_export(Record.ContentHtml, QStringLiteral("the command's proposal"), Dir, false);
  const bench::CommandTiming Command =
      bench::time_export_command(Record, QStringLiteral("PDF"), Dir.filePath(QStringLiteral("command.pdf")));
  std::printf("PDF export command of %d sections (%d pages) through the screen: median of %d runs %.0f ms, longest "
              "turn %.0f ms, of which the click's own %.0f ms (the write alone %.0f ms; aim: longest turn under 100 ms)\n",
              Sections, Write.Pages, bench::RUNS, Command.Ms, Command.LongestTurnMs, Command.ClickMs, Write.ExportMs);
}

constexpr int COMMAND_SECTIONS = 76;

// Plain proposals as an office writer makes them, no break of the writer's: tables, lists,
// pictures and empty lines; a list closing every section and a table every fifth; prose and
// tables only; two generated mixes.
const std::vector<PlainShape>& plain_shapes() {
  static const std::vector<PlainShape> Shapes = {
      {"plain proposal", bench::plain_proposal_html, PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES},
      {"lists closing sections", [](int Sections) { return shapes::closing_lists_html(Sections, true); }, 0},
      {"prose and tables", [](int Sections) { return shapes::closing_lists_html(Sections, false); }, 0},
      {"generated mix 20", [](int Sections) { return shapes::mixed_proposal_html(20, Sections, mix_furniture()); }, 0},
      {"generated mix 23", [](int Sections) { return shapes::mixed_proposal_html(23, Sections, mix_furniture()); }, 0},
  };
  return Shapes;
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  // The screen of the command's timing needs the widgets.
  QApplication App(argc, argv);
  QTemporaryDir Dir;
  if ((argc == 2 || argc == 3) && QByteArray(argv[1]) == "--command") {
    time_command(argc == 3 ? QByteArray(argv[2]).toInt() : COMMAND_SECTIONS, Dir);
    return 0;
  }
  if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--plain-once") {
    const Proposal Record = bench::bench_proposal(bench::plain_proposal_html(QByteArray(argv[2]).toInt()));
    CALLGRIND_START_INSTRUMENTATION;
    PdfExporter().export_(Record, argc == 4 ? QString::fromLocal8Bit(argv[3]) : Dir.filePath(QStringLiteral("plain.pdf")));
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
  }
  if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "--once") {
    const QString Wanted = QString::fromLocal8Bit(argv[2]);
    for (const PlainShape& Shape : plain_shapes()) {
      if (!QString::fromLatin1(Shape.Name).contains(Wanted)) continue;
      const Proposal Record = bench::bench_proposal(Shape.Html(QByteArray(argv[3]).toInt()));
      CALLGRIND_START_INSTRUMENTATION;
      PdfExporter().export_(Record, argc == 5 ? QString::fromLocal8Bit(argv[4]) : Dir.filePath(QStringLiteral("once.pdf")));
      CALLGRIND_STOP_INSTRUMENTATION;
      return 0;
    }
    std::fprintf(stderr, "no plain shape's name holds %s\n", argv[2]);
    return 1;
  }
  if (argc == 2 && QByteArray(argv[1]) == "--layouts") {
    count_layouts(bench::kept_headings_proposal_html(KEPT_SECTIONS_PER_HUNDRED_PAGES), QStringLiteral("kept headings, 100 pages"));
    count_layouts(bench::kept_headings_proposal_html(2 * KEPT_SECTIONS_PER_HUNDRED_PAGES),
                  QStringLiteral("kept headings, 200 pages"));
    count_layouts(bench::plain_proposal_html(PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES),
                  QStringLiteral("plain proposal, 100 office pages"));
    count_layouts(bench::plain_proposal_html(2 * PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES),
                  QStringLiteral("plain proposal, 200 office pages"));
    return 0;
  }
  const QString Only = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (Only.isEmpty()) time_command(COMMAND_SECTIONS, Dir);
  if (Only.isEmpty()) time_sections_and_kept_headings(Dir);
  for (const PlainShape& Shape : plain_shapes()) {
    if (QString::fromLatin1(Shape.Name).contains(Only)) time_plain_shape(Shape, Dir);
  }
  return 0;
}
