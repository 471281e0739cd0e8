// Times the first-pages pass on an already settled 100-page proposal and the page-by-page
// printing of that proposal into a PDF; then the first fit of a Contents page of 1,360 rows
// before its 1,360 sections (as a reopen of that proposal meets it when the fit was not stored),
// and its fit once fitted, each beside the floor: one layout of the whole document by the text
// layout alone. Run by hand: build/bench/first_pages [--contents] (--contents: stop after the
// Contents fit; ROWS=N in the environment: a Contents page of N rows)
#include "bench_contents.h"
#include "bench_support.h"
#include "models/proposal.h"
#include "services/document/anchor_keys.h"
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
#include <memory>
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

// The fit of the long Contents page: fresh (each run on the unfitted text) and once fitted.
void time_long_contents(const QSizeF& ContentSize) {
  // ROWS=N times a page of N rows instead.
  const int HEADINGS = qEnvironmentVariableIsSet("ROWS") ? qEnvironmentVariableIntValue("ROWS") : 1360;
  const QString Html = bench::long_contents_html(HEADINGS);
  std::vector<double> Fresh, Fitted, Floor;
  FirstPagesResult Result;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    QTextDocument Document;
    Document.setHtml(Html);
    // As an opening reads it: each anchor keyed apart.
    anchor_keys::key_named_anchors(Document);
    auto Start = std::chrono::steady_clock::now();
    Result = contents_fit::settle_first_pages(Document, ContentSize);
    Fresh.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    contents_fit::settle_first_pages(Document, ContentSize);
    Fitted.push_back(bench::ms_since(Start));
    const std::unique_ptr<QTextDocument> Copy(Document.clone());
    Start = std::chrono::steady_clock::now();
    Copy->setPageSize(ContentSize);
    Copy->pageCount();
    Floor.push_back(bench::ms_since(Start));
  }
  std::printf("a Contents page of %d rows before its sections (fitted %d, too long %d): first fit median %.0f ms, "
              "fit once fitted %.0f ms; floor (one layout of the whole document) %.0f ms\n",
              HEADINGS, Result.IsContentsFitted, Result.IsContentsTooLong, bench::median(Fresh), bench::median(Fitted),
              bench::median(Floor));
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

  time_long_contents(ContentSize);
  if (argc > 1 && QByteArray(argv[1]) == "--contents") return 0;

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
