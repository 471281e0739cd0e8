#pragma once

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QObject>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/editor_block_pages.h"
#include "widgets/prompter.h"

namespace qz::bench {

// Answers the file dialog with the file of the case at hand and notes the box an import shows.
class CasePrompter : public Prompter {
 public:
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return Path; }
  int ask(QWidget*, const Box& Question) override {
    Shown = Question.Text;
    return 0;
  }
  QString Path;
  QString Shown;
};

// The hand-over of an import, timed by time_hand_over. Beside it the largest document the
// editor's layout held meanwhile, in pages.
struct HandOver {
  double Ms = 0;
  double LongestMs = 0;
  // The processor time of the turn whose change put the text in the editor (the take-in).
  double TakeInCpuMs = 0;
  int Pages = 0;
  int LargestPages = 0;
  qint64 Words = 0;
  double FloorMs = 0;
  bool IsRefused = false;
  QString Kind;
  // The proposal the import made.
  std::optional<std::int64_t> Id;
  // Whether each block stood on the page a whole layout of the text puts it on.
  bool IsWholeLayout = true;
};

// The processor time the calling thread has taken, in milliseconds.
inline double thread_cpu_ms() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return double(Now.tv_sec) * 1e3 + double(Now.tv_nsec) / 1e6;
}

// Turns of the event loop until Editor has not read its pages for QuietMs.
inline void settle_pages(ProposalEditor& Editor, double QuietMs) {
  auto PagesRead = std::chrono::steady_clock::now();
  QObject Context;
  qz::connect(&Editor, &ProposalEditor::PagesChanged, &Context, [&] { PagesRead = std::chrono::steady_clock::now(); });
  while (ms_since(PagesRead) < QuietMs) QApplication::processEvents();
}

// The hand-over of the file at Path (Ask answers the file dialog with it) on a proposal maker
// screen of 1400 x 900, once the screen has settled with what it opened: the reading runs on its
// worker outside the timing, then the handling of its result until the new proposal stands, the
// Sections checklist lists every section and the editor has read its pages. Each turn of the
// event loop is a time the window does not answer. FirstId, when given, is opened before the
// screen shows (as the Dashboard's Open does), else the screen opens what its first show opens.
inline HandOver time_hand_over(CasePrompter& Ask, const QString& Path, std::optional<int> FirstId = std::nullopt) {
  constexpr double QUIET_MS = 1500;
  HandOver Result;
  Ask.Path = Path;
  Ask.Shown.clear();
  ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  if (FirstId) Screen.open_saved_proposal(*FirstId);
  Screen.show();
  ProposalEditor* Editor = Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
  // What the screen opened at its start (an earlier case's proposal) is paged first.
  if (Editor != nullptr) settle_pages(*Editor, QUIET_MS);
  if (!Screen.import_existing_proposal()) return Result;
  Screen.import_workflow().import_worker()->wait();
  const auto Start = std::chrono::steady_clock::now();
  const SectionsPanel* Panel = Screen.findChild<SectionsPanel*>();
  // The pages the editor read last: the hand-over ends once they stay as they are for a while.
  auto PagesRead = Start;
  QObject Context;
  if (Editor != nullptr) {
    qz::connect(Editor, &ProposalEditor::PagesChanged, &Context, [&] { PagesRead = std::chrono::steady_clock::now(); });
    const auto follow = [&Context, &Result, Editor] {
      qz::connect(Editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                       &Context, [&Result, Editor](const QSizeF& Size) {
                         const double Page = Editor->document()->pageSize().height();
                         if (Page > 0) Result.LargestPages = std::max(Result.LargestPages, int(std::ceil(Size.height() / Page)));
                       });
    };
    follow();
    qz::connect(Editor->document(), &QTextDocument::documentLayoutChanged, &Context, follow);
  }
  // The turn of the change that puts the whole text in: the first of at least this many characters.
  constexpr int TAKE_IN_CHARACTERS = 10000;
  bool IsTakenIn = false;
  bool IsTakeInTimed = false;
  if (Editor != nullptr)
    qz::connect(Editor->document(), &QTextDocument::contentsChange, &Context,
                [&IsTakenIn](int, int, int Added) { IsTakenIn = IsTakenIn || Added >= TAKE_IN_CHARACTERS; });
  std::optional<std::chrono::steady_clock::time_point> Standing;
  while (!Standing || ms_since(std::max(PagesRead, *Standing)) < QUIET_MS) {
    const auto Turn = std::chrono::steady_clock::now();
    const double TurnCpu = thread_cpu_ms();
    QApplication::processEvents();
    Result.LongestMs = std::max(Result.LongestMs, ms_since(Turn));
    if (IsTakenIn && !IsTakeInTimed) {
      IsTakeInTimed = true;
      Result.TakeInCpuMs = thread_cpu_ms() - TurnCpu;
    }
    if (!Standing && Screen.import_workflow().import_worker() == nullptr && !Screen.import_workflow().is_handing_over() &&
        (Panel == nullptr || !Panel->is_filling()))
      Standing = std::chrono::steady_clock::now();
  }
  Result.Ms = std::chrono::duration<double, std::milli>(std::max(PagesRead, *Standing) - Start).count();
  Result.IsRefused = !Ask.Shown.isEmpty();
  if (Screen.open_proposal().record()) {
    Result.Kind = Screen.open_proposal().record()->ImportKind;
    Result.Id = Screen.open_proposal().record()->Id;
  }
  if (Editor != nullptr) {
    Result.Pages = Editor->page_count();
    Result.Words = Editor->word_count();
    Result.FloorMs = floor_layout_ms(*Editor->document());
    // The pages the hand-over left, against the same text laid out whole with its page rules.
    const std::vector<int> Handed = test::pages_of_blocks(*Editor);
    Editor->setHtml(Editor->toHtml());
    Editor->recompute_page_breaks();
    Result.IsWholeLayout = test::pages_of_blocks(*Editor) == Handed;
  }
  return Result;
}

}  // namespace qz::bench
