// Timing of the page rules after one edit: the editor's recompute_page_breaks (headings kept with
// their text, pictures kept on their page) after a word typed into a paragraph and after a
// paragraph added, at 1 %, 50 % and 99 % of proposals of about 100, 150 and 200 printed pages
// whose headings often end a page. Each edit is undone (untimed) before the next run, so every
// run starts from the same pages. Prints the median of five runs and how many format changes the
// page rules wrote.
//
//   build/bench/page_rules
//
// Aims: any single edit under 40 ms at 150 pages; the cost grows with the pages that move, not
// with the pages behind the edit.
#include "bench_editor.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"

#include <QApplication>
#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;

// Sections per page of kept_headings_proposal_html, measured.
constexpr double SECTIONS_PER_PAGE = 38.0 / 157.0;

// The first paragraph of prose at or after Fraction of the blocks.
QTextBlock paragraph_at(QTextDocument& Document, double Fraction) {
  QTextBlock Block = Document.findBlockByNumber(int(Document.blockCount() * Fraction));
  while (Block.isValid() && Block.text().size() < 150) Block = Block.next();
  if (!Block.isValid()) Block = Document.lastBlock();
  while (Block.isValid() && Block.text().size() < 150) Block = Block.previous();
  return Block;
}

struct Edit {
  const char* Name;
  // Makes the edit at Block and gives the cursor span to select and remove to undo it.
  std::function<std::pair<int, int>(QTextBlock)> Make;
};

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  const Edit Edits[] = {
      {"a word typed",
       [](QTextBlock Block) {
         QTextCursor Cursor(Block);
         Cursor.insertText(QStringLiteral("more "));
         return std::pair{Block.position(), Block.position() + 5};
       }},
      {"a paragraph added",
       [](QTextBlock Block) {
         QTextCursor Cursor(Block);
         Cursor.movePosition(QTextCursor::EndOfBlock);
         const int Start = Cursor.position();
         Cursor.insertBlock();
         Cursor.insertText(qz::bench::paragraph_words(3).join(u' '));
         return std::pair{Start, Cursor.position()};
       }},
  };
  for (const int Pages : {100, 150, 200}) {
    qz::ProposalEditor Editor;
    qz::bench::prepare_editor(Editor, qz::bench::kept_headings_proposal_html(int(Pages * SECTIONS_PER_PAGE)));
    Editor.recompute_page_breaks();
    QTextDocument& Document = *Editor.document();
    std::printf("%d pages (%d blocks):\n", Editor.page_count(), Document.blockCount());
    for (const Edit& E : Edits) {
      for (const double Fraction : {0.01, 0.5, 0.99}) {
        std::vector<double> Times;
        int Writes = 0;
        for (int Run = 0; Run < RUNS; ++Run) {
          const auto [From, To] = E.Make(paragraph_at(Document, Fraction));
          int Changes = 0;
          QObject Watch;
          qz::connect(&Document, &QTextDocument::contentsChange, &Watch, [&Changes](int, int, int) { ++Changes; });
          const auto Start = std::chrono::steady_clock::now();
          Editor.recompute_page_breaks();
          Times.push_back(ms_since(Start));
          Writes = Changes;
          QObject::disconnect(&Document, nullptr, &Watch, nullptr);
          QTextCursor Undo(&Document);
          Undo.setPosition(From);
          Undo.setPosition(To, QTextCursor::KeepAnchor);
          Undo.removeSelectedText();
          Editor.recompute_page_breaks();
        }
        std::printf("  %-18s at %2.0f %%: median %6.1f ms, %d format changes by the page rules\n", E.Name,
                    Fraction * 100, median(Times), Writes);
      }
    }
  }
  std::printf("aim: every edit under 40 ms at 150 pages\n");
  return 0;
}
