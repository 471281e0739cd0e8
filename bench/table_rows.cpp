// Timing of the rule that keeps table rows whole across the pages, on proposals of long work-plan
// tables whose rows hold one to three lines (every page's foot meets a row), of about twenty and
// forty pages: the PDF export from the stored record to the file, and on the print copy
// laid out as the export lays it out, the layout alone (the floor), the page rules' pass
// (lay_out_pages) and the row rule after it (keep_table_rows_whole), each the median of five
// runs. Run by hand:
//
//   build/bench/table_rows
//
// Aims: the row rule under the pass's own time, and the export growing at most 2.05x from the
// shorter proposal to the one twice as long.
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "services/document/print_layout.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_document.h"
#include "support/proposal_shapes.h"

using namespace qz;

namespace {

// Sections of a heading, two paragraphs and a work plan of 60 rows: activity, who takes part
// (one to three lines), when.
QString work_plans_html(int Sections) {
  QString Html = QStringLiteral("<h1>Work plan of the Clean Water programme</h1>");
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1>%1. Activities</h1>").arg(Section + 1);
    Html += shapes::paragraph_html(Section, 70) + shapes::paragraph_html(Section + 1, 40);
    Html += QStringLiteral("<table border='1' cellpadding='6' width='100%'><tr><th>Activity</th><th>Who takes part</th><th>When</th></tr>");
    for (int Row = 1; Row <= 60; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>Month %3</td></tr>")
                  .arg(Row)
                  .arg(shapes::prose(Section + Row, Row % 3 == 0 ? 14 : Row % 3 == 1 ? 6 : 2))
                  .arg(Row % 12 + 1);
    Html += QStringLiteral("</table>");
  }
  return Html;
}

// The print copy of Record laid out as the export lays it out, before any page rule.
std::unique_ptr<QTextDocument> print_copy(const Proposal& Record) {
  std::unique_ptr<QTextDocument> Document = print_layout::build_print_document(Record);
  print_layout::set_on_sheet(*Document, Record);
  return Document;
}

struct Figures {
  int Pages = 0;
  double ExportMs = 0;
};

Figures time_shape(int Sections, const QTemporaryDir& Dir) {
  const Proposal Record = bench::bench_proposal(work_plans_html(Sections));
  std::vector<double> Layout;
  std::vector<double> Pass;
  std::vector<double> Rows;
  std::vector<double> Export;
  int Changes = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    std::unique_ptr<QTextDocument> Document = print_copy(Record);
    auto Start = std::chrono::steady_clock::now();
    Document->pageCount();
    Layout.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    print_layout::lay_out_pages(*Document);
    Pass.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    Changes = print_layout::keep_table_rows_whole(*Document);
    Rows.push_back(bench::ms_since(Start));
  }
  const QString Path = Dir.filePath(QStringLiteral("work-plans.pdf"));
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    PdfExporter().export_(Record, Path);
    Export.push_back(bench::ms_since(Start));
  }
  const auto Pdf = PdfDocument::open(Path);
  Figures Result{Pdf ? Pdf->page_count() : 0, bench::median(Export)};
  std::printf("work plans, %d sections, %d pages: export %.0f ms; on the print copy: layout %.0f ms (floor), "
              "page rules %.0f ms, row rule %.0f ms in %d changes (row rule / page rules = %.2f)\n",
              Sections, Result.Pages, Result.ExportMs, bench::median(Layout), bench::median(Pass), bench::median(Rows),
              Changes, bench::median(Rows) / std::max(bench::median(Pass), 0.001));
  return Result;
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  QTemporaryDir Dir;
  // Five sections make about twenty pages.
  const Figures Hundred = time_shape(5, Dir);
  const Figures TwoHundred = time_shape(10, Dir);
  std::printf("growth from %d to %d pages: %.2fx (aim: at most 2.05x)\n", Hundred.Pages, TwoHundred.Pages,
              TwoHundred.ExportMs / std::max(Hundred.ExportMs, 0.001));
  return 0;
}
