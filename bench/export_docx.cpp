// Times the Word export of a generated 100-page proposal and, when an office suite is
// installed, that suite's conversion of the written file to PDF. Run by hand:
// build/bench/export_docx
#include "bench_support.h"
#include "models/proposal.h"
#include "services/export/docx_exporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  QTemporaryDir Dir;
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.HeaderText = QStringLiteral("{title}\tAsha Trust");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = bench::placeholder_proposal_html();
  const QString Path = Dir.filePath(QStringLiteral("proposal.docx"));

  std::vector<double> Export;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    docx_exporter::export_docx(Record, Path);
    Export.push_back(bench::ms_since(Start));
  }
  std::printf("DOCX export of a 100-page proposal: median %.0f ms over %d runs\n", bench::median(Export), bench::RUNS);

  const auto Office = bench::office_pdf_conversion_ms(Path, Dir.path());
  if (!Office) {
    std::printf("soffice is not installed: the conversion to PDF is not timed\n");
    return 0;
  }
  std::printf("soffice conversion of that DOCX to PDF: median %.0f ms over %d runs\n", *Office, bench::RUNS);
  std::printf("aim: the DOCX export under 500 ms (export / soffice = %.2f)\n", bench::median(Export) / *Office);
  return 0;
}
