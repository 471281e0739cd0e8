// Timing of the PDF export of a hundred-page proposal (a cover, a template Contents page, sections
// of prose with a picture and a table each), from the stored record to the finished file. Run by
// hand; prints the page count and the median of five runs, beside the office suite's conversion of
// the same proposal's Word export to PDF, timed in the same run.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "models/proposal.h"
#include "services/export/docx_exporter.h"
#include "services/export/pdf_exporter.h"
#include "services/import/pdf_document.h"
#include "services/templates/document.h"

using namespace qz;

namespace {

constexpr int SECTIONS = 20;

QString picture_uri() {
  QImage Picture(480, 240, QImage::Format_RGB32);
  Picture.fill(QColor(46, 125, 170));
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png.toBase64());
}

QString proposal_html() {
  QStringList Headings;
  for (int Section = 0; Section < SECTIONS; ++Section) Headings << QStringLiteral("%1. Section").arg(Section + 1);
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p><h1>Contents</h1>");
  Html += template_document::contents_table_html(Headings);
  const QString Picture = QStringLiteral("<p><img src=\"") + picture_uri() + QStringLiteral("\" width=\"240\" height=\"120\"></p>");
  return Html + bench::numbered_sections_html(SECTIONS, Picture);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.DonorName = QStringLiteral("Example Foundation");
  Record.HeaderText = QStringLiteral("{title}\t{donor}");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = proposal_html();
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("proposal.pdf"));
  const PdfExporter Exporter;
  std::vector<double> Times;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Exporter.export_(Record, Path);
    Times.push_back(bench::ms_since(Start));
  }
  const auto Pdf = PdfDocument::open(Path);
  std::printf("PDF export: %d pages, median of %d runs %.0f ms\n", Pdf ? Pdf->page_count() : 0, bench::RUNS,
              bench::median(Times));
  const QString Docx = Dir.filePath(QStringLiteral("proposal.docx"));
  docx_exporter::export_docx(Record, Docx);
  if (const auto Office = bench::office_pdf_conversion_ms(Docx, Dir.path())) {
    std::printf("soffice conversion of its DOCX to PDF: median %.0f ms; aim: the export under a third of it "
                "(export / soffice = %.2f)\n",
                *Office, bench::median(Times) / *Office);
  } else {
    std::printf("soffice is not installed: no yardstick (aim: under a third of its DOCX to PDF conversion)\n");
  }
  return 0;
}
