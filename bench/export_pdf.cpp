// Timing of the PDF export of a proposal of a hundred and of two hundred pages (a cover, a
// template Contents page, sections of prose with a picture and a table each), from the stored
// record to the finished file. Run by hand; prints the page counts, the median of five runs of
// each and how the time grows from one to the other, beside the office suite's conversion of the
// same proposals' Word exports to PDF, timed in the same run; then the same growth for a proposal
// whose headings end pages, so that the page rules set breaks in the print copy; then a plain
// proposal as an office writer makes one (tables, lists, pictures, empty lines, no page break of
// the writer's) of a hundred and of two hundred pages as the office suite sets it, with our
// pages and the suite's, and the layouts the page rules of its print copy run.
//
//   build/bench/export_pdf
//   build/bench/export_pdf --plain-once SECTIONS [OUT.pdf]   (one export of the plain proposal,
//                                   nothing else: for counting instructions, or comparing builds)
//
// Aims: 200 pages at most 2.05 times 100 pages; the export under a quarter of the office suite's
// conversion at 200 pages; the plain proposal's print copy broken from one layout, its growth
// from 100 to 200 office pages at most 2.05x and its export under 0.30 of the suite's at 200.
#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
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

#include "bench_support.h"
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
// Of the plain proposal, thirty-eight sections make a hundred pages as the office suite sets it.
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

// How many layouts the page rules of the print copy run (one after each change they make), and
// how many they would run deciding one heading break a layout.
void count_layouts(const QString& Html, const QString& Name) {
  const Proposal Record = bench::bench_proposal(Html);
  const auto layouts = [&](bool IsAhead) {
    const std::unique_ptr<QTextDocument> Document = print_layout::build_print_document(Record);
    // Laid out in layout pixels, as the export lays the copy out.
    static QImage Device(1, 1, QImage::Format_RGB32);
    Device.setDotsPerMeterX(int(std::lround(print_layout::LAYOUT_DPI / 0.0254)));
    Device.setDotsPerMeterY(int(std::lround(print_layout::LAYOUT_DPI / 0.0254)));
    Document->documentLayout()->setPaintDevice(&Device);
    QTextFrameFormat Root = Document->rootFrame()->frameFormat();
    const QMarginsF Margins = print_layout::sheet_margins_px(Record);
    Root.setTopMargin(Margins.top());
    Root.setBottomMargin(Margins.bottom());
    Root.setLeftMargin(Margins.left());
    Root.setRightMargin(Margins.right());
    Document->rootFrame()->setFrameFormat(Root);
    Document->setPageSize(print_layout::sheet_size_px());
    int Layouts = 0;
    const print_layout::FormatChangeRunner Run = [&](const std::function<void(QTextCursor&)>& Change) {
      ++Layouts;
      QTextCursor Cursor(Document.get());
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    };
    const int Changes = IsAhead ? print_layout::lay_out_pages(*Document, Run)
                                : print_layout::lay_out_pages_one_break_a_layout(*Document, Run);
    return std::pair{Changes, Layouts};
  };
  const auto [Changes, Layouts] = layouts(true);
  const auto [WalkChanges, WalkLayouts] = layouts(false);
  std::printf("page rules of %s: %d changes in %d layouts (one heading break a layout: %d changes in %d layouts)\n",
              qPrintable(Name), Changes, Layouts, WalkChanges, WalkLayouts);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  QTemporaryDir Dir;
  if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--plain-once") {
    PdfExporter().export_(bench::bench_proposal(bench::plain_proposal_html(QByteArray(argv[2]).toInt())),
                          argc == 4 ? QString::fromLocal8Bit(argv[3]) : Dir.filePath(QStringLiteral("plain.pdf")));
    return 0;
  }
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
  // A plain proposal: tables, lists and empty lines, and no break of the writer's.
  const Timing PlainHundred = time_export(bench::plain_proposal_html(PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES),
                                          QStringLiteral("plain"), Dir, true);
  const Timing PlainTwoHundred = time_export(bench::plain_proposal_html(2 * PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES),
                                             QStringLiteral("plain"), Dir, true);
  std::printf("plain proposal: growth from %d to %d office pages (%d to %d of ours): %.2fx (aim: at most 2.05x)\n",
              PlainHundred.OfficePages, PlainTwoHundred.OfficePages, PlainHundred.Pages, PlainTwoHundred.Pages,
              PlainTwoHundred.ExportMs / PlainHundred.ExportMs);
  if (PlainTwoHundred.OfficeMs) {
    std::printf("plain proposal at %d office pages: export / soffice = %.2f (aim: under 0.30)\n",
                PlainTwoHundred.OfficePages, PlainTwoHundred.ExportMs / *PlainTwoHundred.OfficeMs);
  }
  count_layouts(bench::plain_proposal_html(PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES),
                QStringLiteral("plain proposal, 100 office pages"));
  count_layouts(bench::plain_proposal_html(2 * PLAIN_SECTIONS_PER_HUNDRED_OFFICE_PAGES),
                QStringLiteral("plain proposal, 200 office pages"));
  return 0;
}
