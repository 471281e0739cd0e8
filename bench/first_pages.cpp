// Times the first-pages pass on an already settled 100-page proposal and the page-by-page
// printing of that proposal into a PDF. Run by hand: build/bench/first_pages
#include "bench_support.h"
#include "models/proposal.h"
#include "services/document/contents_fit.h"
#include "services/document/cover_fit.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

constexpr int SECTIONS = 20;

// A cover, a template Contents page, one section placed straight under the Contents rows (as the
// generation queue places one), then SECTIONS sections of twelve paragraphs and a table, each on a
// page of its own: about a hundred printed pages.
QString proposal_html() {
  QStringList Headings;
  for (int Section = 0; Section < SECTIONS; ++Section) Headings << QStringLiteral("%1. Section").arg(Section + 1);
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p><h1>Contents</h1>");
  Html += template_document::contents_table_html(Headings);
  Html += QStringLiteral("<h1>Placed Section</h1>") + bench::paragraph_html(bench::paragraph_words(99));
  return Html + bench::numbered_sections_html(SECTIONS);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.HeaderText = QStringLiteral("{title}\t{date}");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = proposal_html();
  const QSizeF ContentSize = cover_fit::content_size_px(
      print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Record.MarginLeftCm, Record.MarginRightCm,
      Record.MarginTopCm, Record.MarginBottomCm, print_layout::header_footer_height_cm(Record));

  QTextDocument Document;
  Document.setHtml(Record.ContentHtml);
  const FirstPagesResult First = contents_fit::settle_first_pages(Document, ContentSize);
  std::printf("first pass: isolated %d, contents fitted %d, cover fitted %d\n", First.IsContentsIsolated,
              First.IsContentsFitted, First.IsCoverFitted);
  std::vector<double> Settle;
  bool IsEverChanged = false;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    IsEverChanged = contents_fit::settle_first_pages(Document, ContentSize).IsChanged() || IsEverChanged;
    Settle.push_back(bench::ms_since(Start));
  }
  std::printf("settle_first_pages on a settled document: median %.1f ms (changed: %d)\n", bench::median(Settle),
              IsEverChanged);

  Record.ContentHtml = Document.toHtml();
  QTemporaryDir Dir;
  std::vector<double> Paint;
  int Pages = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Copy = print_layout::build_print_document(Record);
    QPdfWriter Writer(Dir.filePath(QStringLiteral("bench.pdf")));
    Writer.setResolution(1200);
    Writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter));
    QPainter Painter(&Writer);
    const auto Start = std::chrono::steady_clock::now();
    Pages = print_layout::paginate_onto_printer(*Copy, Writer, Painter, Record);
    Painter.end();
    Paint.push_back(bench::ms_since(Start));
  }
  std::printf("paginate_onto_printer, %d pages into a PDF: median %.1f ms\n", Pages, bench::median(Paint));
  return 0;
}
