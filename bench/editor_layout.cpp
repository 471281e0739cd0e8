// Times the two editor passes that run on a whole proposal: a change of zoom (one full relayout
// and the page count read again) and the placeholder refresh that follows every pause in typing,
// on a generated proposal of about 100 printed pages with a placeholder every few paragraphs.
//
//   build/bench/editor_layout
//
// Aims: a zoom change under 1 s; a placeholder refresh under 50 ms.
#include "bench_editor.h"
#include "screens/proposal_maker/editor/editor.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;


}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);

  qz::ProposalEditor Editor;
  qz::bench::prepare_editor(Editor);
  Editor.refresh_placeholder_highlights();
  std::printf("document: %d blocks, %d pages, %d placeholders\n", Editor.document()->blockCount(),
              Editor.page_count(), Editor.placeholder_count());

  std::vector<double> Zoom;
  std::vector<double> Quiet;
  std::vector<double> AfterTyping;
  for (int Run = 0; Run < RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Editor.set_zoom_percent(Run % 2 == 0 ? 150 : 100);
    Zoom.push_back(ms_since(Start));

    const auto QuietStart = std::chrono::steady_clock::now();
    Editor.refresh_placeholder_highlights();
    Quiet.push_back(ms_since(QuietStart));

    // A placeholder typed in the middle of the proposal: the refresh colours it.
    QTextCursor Cursor(Editor.document()->findBlockByNumber(Editor.document()->blockCount() / 2));
    Cursor.insertText(QStringLiteral("[Date] "));
    const auto TypedStart = std::chrono::steady_clock::now();
    Editor.refresh_placeholder_highlights();
    AfterTyping.push_back(ms_since(TypedStart));
  }
  std::printf("pages at the end: %d\n", Editor.page_count());
  std::printf("set_zoom_percent (relayout and page count): median %.1f ms (aim < 1000 ms)\n", median(Zoom));
  std::printf("refresh_placeholder_highlights, nothing to change: median %.1f ms (aim < 50 ms)\n", median(Quiet));
  std::printf("refresh_placeholder_highlights after a typed placeholder: median %.1f ms (aim < 50 ms)\n",
              median(AfterTyping));
  return 0;
}
