// Times opening the print preview of a proposal of about 100 printed pages: the clone of the
// document, the viewer's A4 layout, the match of the sheet to A4 and the Contents numbers, up to
// the page count the preview shows, with the longest time the window went without answering
// meanwhile (a long text's pages are laid out on a worker) and, beside them, the floor: one
// layout of the copy the preview shows by the text layout alone.
//
//   build/bench/preview_open            the placeholder proposal
//   build/bench/preview_open FILE.html  that text instead (bench/proposal_open --write-html writes
//                                       the opening's shapes)
//
// Aim: the preview opens in under 1 s.
#include "bench_editor.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/dialogs/preview.h"

#include <QApplication>
#include <QFile>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);

  qz::ProposalEditor Editor;
  if (argc > 1) {
    QFile File(QString::fromLocal8Bit(argv[1]));
    if (!File.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "preview_open: cannot read %s\n", argv[1]);
      return 2;
    }
    qz::bench::prepare_editor(Editor, QString::fromUtf8(File.readAll()));
  } else {
    qz::bench::prepare_editor(Editor);
  }
  qz::Proposal Record;
  Record.ThemeName = QStringLiteral("Classic");
  Record.HeaderText = QStringLiteral("{title}");
  Record.ShowPageNumbers = true;
  std::vector<double> Times, Longest, Floor;
  int Pages = 0;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    qz::PreviewDialog Dialog(Record, *Editor.document());
    Dialog.show();
    double LongestMs = qz::bench::ms_since(Start);
    while (Dialog.is_laying_out()) {
      const auto Turn = std::chrono::steady_clock::now();
      QApplication::processEvents();
      LongestMs = std::max(LongestMs, qz::bench::ms_since(Turn));
    }
    const auto Last = std::chrono::steady_clock::now();
    Pages = Dialog.page_count();
    LongestMs = std::max(LongestMs, qz::bench::ms_since(Last));
    Times.push_back(qz::bench::ms_since(Start));
    Longest.push_back(LongestMs);
    Floor.push_back(qz::bench::floor_layout_ms(*Dialog.viewer->document()));
  }
  std::printf("preview of %d pages: median %.1f ms, longest turn %.1f ms, floor %.1f ms over %d runs (aim: under "
              "500 ms)\n",
              Pages, qz::bench::median(Times), qz::bench::median(Longest), qz::bench::median(Floor), qz::bench::RUNS);
  return 0;
}
