// Times the import of a generated 50-page proposal written by the Word exporter: the whole
// import_proposal_document call on the .docx (file check, body walk, blocks and editor HTML).
// Run by hand: build/bench/import_bench [OUTPUT.docx] (the generated file is kept when named)
#include "bench_support.h"
#include "models/proposal.h"
#include "services/exporters/docx_exporter.h"
#include "services/proposal_import.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

// A cover, then 12 sections of a sub-heading, twelve paragraphs, a bullet list and a table: about
// fifty printed pages.
QString fifty_page_html() {
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p>");
  int Seed = 0;
  for (int Section = 0; Section < 12; ++Section) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. Section</h1>").arg(Section + 1);
    for (int P = 0; P < 12; ++P) {
      if (P == 6) Html += QStringLiteral("<h2>%1.1 Approach</h2>").arg(Section + 1);
      Html += bench::paragraph_html(bench::paragraph_words(++Seed));
    }
    Html += QStringLiteral("<ul><li>Train teachers</li><li>Repair pumps</li><li>Report each term</li></ul>");
    Html += qz::bench::cost_table_html();
  }
  return Html;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication App(argc, argv);
  QTemporaryDir Dir;
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.HeaderText = QStringLiteral("{title}\tAsha Trust");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = fifty_page_html();
  const QString Path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : Dir.filePath(QStringLiteral("proposal.docx"));
  docx_exporter::export_docx(Record, Path);

  std::vector<double> Import;
  ImportedProposal Result;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Result = import_proposal_document(Path);
    Import.push_back(bench::ms_since(Start));
  }
  std::printf("import of a 50-page proposal (%lld KB, %s): median %.0f ms over %d runs\n",
              static_cast<long long>(QFileInfo(Path).size() / 1024), Result.summary_text().toUtf8().constData(),
              bench::median(Import), bench::RUNS);
  return 0;
}
