// Times the Word export of a generated 100-page proposal, once with plain cost tables and once
// with each cost table holding merged cells (a title across the columns with the widths an
// import gives, an item group down three rows), and, when an office suite is installed, that
// suite's conversion of each written file to PDF; then the export command of that 100-page proposal
// through the proposal maker screen, its median beside the write's and the longest time the
// window went without answering meanwhile. Run by hand:
// build/bench/export_docx
// build/bench/export_docx --command   (the command through the screen only)
#include "bench_export_command.h"
#include "bench_support.h"
#include "models/proposal.h"
#include "services/export/docx_exporter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

// The section's cost table as an import with merged cells stores it.
QString merged_cost_table_html() {
  QString Html = QStringLiteral(
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">"
      "<tr><th align=\"left\" colspan=\"3\"><b>Costs of the section</b></th></tr>"
      "<tr><td width=\"25%\">Group</td><td width=\"50%\">Item</td><td width=\"25%\">Cost</td></tr>"
      "<tr><td rowspan=\"3\">Staff</td><td>Line 0</td><td>0</td></tr>");
  for (int R = 1; R < 6; ++R) Html += QStringLiteral("<tr>%1<td>Line %2</td><td>%3</td></tr>")
                                          .arg(R < 3 ? QString() : QStringLiteral("<td>Other</td>"))
                                          .arg(R)
                                          .arg(R * 1000);
  return Html + QStringLiteral("</table>");
}

// The median of RUNS exports of Record to Path, in milliseconds.
double export_ms(const Proposal& Record, const QString& Path) {
  std::vector<double> Export;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    docx_exporter::export_docx(Record, Path);
    Export.push_back(bench::ms_since(Start));
  }
  return bench::median(Export);
}

// The DOCX export command of the 100-page proposal through the screen, beside the write alone.
void time_command(const Proposal& Record, const QTemporaryDir& Dir) {
  const double Write = export_ms(Record, Dir.filePath(QStringLiteral("write.docx")));
  const bench::CommandTiming Command =
      bench::time_export_command(Record, QStringLiteral("DOCX"), Dir.filePath(QStringLiteral("command.docx")));
  std::printf("DOCX export command of the 100-page proposal through the screen: median of %d runs %.0f ms, longest "
              "turn %.0f ms, of which the click's own %.0f ms (the write alone %.0f ms; aim: longest turn under 100 ms)\n",
              bench::RUNS, Command.Ms, Command.LongestTurnMs, Command.ClickMs, Write);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  // The screen of the command's timing needs the widgets.
  QApplication App(argc, argv);
  QTemporaryDir Dir;
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.HeaderText = QStringLiteral("{title}\tAsha Trust");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = bench::placeholder_proposal_html();
  Proposal Merged = Record;
  Merged.ContentHtml.replace(bench::cost_table_html(), merged_cost_table_html());
  const QString Path = Dir.filePath(QStringLiteral("proposal.docx"));
  const QString MergedPath = Dir.filePath(QStringLiteral("merged.docx"));
  if (argc == 2 && QByteArray(argv[1]) == "--command") {
    docx_exporter::export_docx(Record, Path);
    time_command(Record, Dir);
    return 0;
  }

  // One export first, untimed: the process's one-time start (fonts, the first layout) would
  // otherwise fall on whichever document is timed first.
  docx_exporter::export_docx(Record, Path);
  const double Plain = export_ms(Record, Path);
  const double WithMerges = export_ms(Merged, MergedPath);
  std::printf("DOCX export of a 100-page proposal: median %.0f ms over %d runs\n", Plain, bench::RUNS);
  std::printf("the same with merged cells in its %lld tables: median %.0f ms over %d runs\n",
              static_cast<long long>(Merged.ContentHtml.count(QStringLiteral("rowspan"))), WithMerges, bench::RUNS);

  time_command(Record, Dir);

  const auto Office = bench::office_pdf_conversion_ms(Path, Dir.path());
  if (!Office) {
    std::printf("soffice is not installed: the conversion to PDF is not timed\n");
    return 0;
  }
  const auto MergedOffice = bench::office_pdf_conversion_ms(MergedPath, Dir.path());
  std::printf("soffice conversion of that DOCX to PDF: median %.0f ms over %d runs\n", *Office, bench::RUNS);
  std::printf("soffice conversion of the one with merged cells: median %.0f ms over %d runs\n", *MergedOffice, bench::RUNS);
  std::printf("aim: the DOCX export under 500 ms (export / soffice = %.2f, with merged cells %.2f)\n", Plain / *Office,
              WithMerges / *MergedOffice);
  return 0;
}
