// Times what the status band reads after every pause in typing, on a generated proposal of
// about 100 printed pages: the word count, the caret's page, the tone of the text and the
// character-format summary under the caret and over a page-long selection.
//
//   build/bench/status_refresh
//
// Aim: all of it together under 30 ms.
#include "bench_editor.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/char_format_state.h"
#include "services/ai/proposal_ai.h"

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
// An odd count, so the median is one measured run: the fifth of the nine once sorted.
constexpr int RUNS = 9;


}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);

  qz::ProposalEditor Editor;
  qz::bench::prepare_editor(Editor);
  QTextDocument& Document = *Editor.document();
  // The cursor sits at the start of the middle block with nothing selected. Qt moves it along when
  // text goes in ahead of it, so it stays on the same words through all the runs.
  QTextCursor Middle(Document.findBlockByNumber(Document.blockCount() / 2));
  Editor.setTextCursor(Middle);
  std::printf("document: %d blocks, %d pages\n", Document.blockCount(), Editor.page_count());

  std::vector<double> Words, Page, Tone, Caret, Selection, Total;
  // Takes in a value from each reading, so that none of the timed calls has an unused result.
  int Sink = 0;
  for (int Run = 0; Run < RUNS; ++Run) {
    // A fresh edit before each run, so no reading can reuse an answer held for unchanged text.
    // With 300 blocks it goes into block 100, ahead of the caret in block 150. The total's clock
    // starts after it, leaving the insertion itself out.
    QTextCursor Typing(Document.findBlockByNumber(Document.blockCount() / 3));
    Typing.insertText(QStringLiteral("more words "));
    const auto All = std::chrono::steady_clock::now();

    auto Start = std::chrono::steady_clock::now();
    Sink += Editor.word_count();
    Words.push_back(ms_since(Start));

    Start = std::chrono::steady_clock::now();
    Sink += Editor.page_position().first;
    Page.push_back(ms_since(Start));

    Start = std::chrono::steady_clock::now();
    // The copy to plain text is part of the measured time.
    Sink += qz::proposal_ai::detect_tone(Document.toPlainText()).size();
    Tone.push_back(ms_since(Start));

    Start = std::chrono::steady_clock::now();
    const QTextCursor Cursor = Editor.textCursor();
    Sink += qz::char_format_state::summarize_char_format(Document, Cursor.charFormat(), Cursor.selectionStart(),
                                                         Cursor.selectionEnd())
                .IsBold;
    Caret.push_back(ms_since(Start));
    // Closes the total over the four readings above; the selection below is timed apart from it.
    Total.push_back(ms_since(All));

    // Extends a copy, so Middle keeps no selection. Near the document's end the move stops early
    // and the selection is shorter.
    QTextCursor PageLong(Middle);
    PageLong.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 12);
    Start = std::chrono::steady_clock::now();
    Sink += qz::char_format_state::summarize_char_format(Document, PageLong.charFormat(), PageLong.selectionStart(),
                                                         PageLong.selectionEnd())
                .IsItalic;
    Selection.push_back(ms_since(Start));
  }
  std::printf("word count: median %.2f ms\n", median(Words));
  std::printf("caret page: median %.2f ms\n", median(Page));
  std::printf("tone of the whole text: median %.2f ms\n", median(Tone));
  std::printf("format summary at the caret: median %.2f ms\n", median(Caret));
  std::printf("format summary over a page-long selection: median %.2f ms\n", median(Selection));
  // The median of the runs' own totals, which can differ from the sum of the medians above.
  std::printf("status refresh together: median %.2f ms (aim < 30 ms)\n", median(Total));
  return Sink == -1 ? 1 : 0;
}
