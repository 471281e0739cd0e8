// Times opening the print preview of a proposal of about 100 printed pages: the clone of the
// document, the viewer's A4 layout, the match of the sheet to A4 and the Contents numbers, up to
// the page count the preview shows.
//
//   build/bench/preview_open
//
// Aim: the preview opens in under 1 s.
#include "bench_editor.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/dialogs/preview.h"

#include <QApplication>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);

  qz::ProposalEditor Editor;
  qz::bench::prepare_editor(Editor);
  qz::Proposal Record;
  Record.ThemeName = QStringLiteral("Classic");
  Record.HeaderText = QStringLiteral("{title}");
  Record.ShowPageNumbers = true;
  std::vector<double> Times;
  int Pages = 0;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    qz::PreviewDialog Dialog(Record, *Editor.document());
    Dialog.show();
    Pages = Dialog.page_count();
    Times.push_back(qz::bench::ms_since(Start));
  }
  std::printf("preview of %d pages: median %.1f ms over %d runs (aim: under 500 ms)\n", Pages, qz::bench::median(Times),
              qz::bench::RUNS);
  return 0;
}
