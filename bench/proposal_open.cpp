// Times opening a stored proposal on the proposal maker screen (1400 x 900, shown), for each shape
// a proposal near the import's size limit takes: ordinary prose under headings with a table every
// fifth section (about 110,000 words), a long table (180 rows), many headings (650 sections of
// two headings each), a Contents page of 1,360 rows before its 1,360 headings, prose with
// pictures, and the same mix imported (its pictures given their width alone, as an import writes
// them, the source's formatting kept). Each open is timed from the choice of the proposal until
// its text is in the editor, the Sections list lists every section and the editor has not read
// its pages for a while; beside it the longest time the window went without answering meanwhile
// (each turn of the event loop, the open's own first turn included), and the floor: one layout of
// the document the open put in, by the text layout alone, its page size set once. Then a resize
// of the window to 1920 x 1080 with the proposal open, and its longest turn.
//
//   build/bench/proposal_open            every shape, RUNS opens each: the medians
//   build/bench/proposal_open SHAPE      one shape (prose, table, headings, contents, pictures,
//                                        imported)
//   build/bench/proposal_open --write-html SHAPE FILE
//                                         only writes that shape's HTML (for tools/window_ping)
//   build/bench/proposal_open --write-docx SHAPE FILE
//                                         only writes that shape as a donor's template's Word file
//                                         (by the Word export), which the import reads whole
//   build/bench/proposal_open --beside-import [SHAPE]
//                                         each shape (or that one) as that Word file imported as
//                                         an existing proposal, its hand-over timed as
//                                         import_handover times one (from the end of the file's
//                                         reading until the new proposal stands and its pages are
//                                         read), then the proposal it made opened: the medians of
//                                         both, their ratio, the longest turns, the floors and
//                                         the processor time of the hand-over's turn whose change
//                                         put the text in the editor (the take-in)
//   build/bench/proposal_open --save [SHAPE]
//                                         each shape (or that one) opened, and its Word file imported
//                                         RUNS times: the interface thread's part of a timed save (the
//                                         save asked for as the timer asks, until its worker has what
//                                         it needs; processor and wall time, RUNS saves) of the opened
//                                         and of the imported proposal, and the processor time of the
//                                         copy a save takes while an import's hand-over still lays the
//                                         text out in turns; beside them the floor, the processor time
//                                         of writing the document's HTML once, and the worker's own
//                                         time making the HTML
//   build/bench/proposal_open --copies [SHAPE]
//                                         each shape (or that one) opened and settled, then while
//                                         its Word file's import hands the text over a share per
//                                         turn: the interface thread's time (wall and processor)
//                                         of the three actions that copy the editor's document
//                                         there, RUNS times each (a screen, or an import, each):
//                                         the print preview's open (its own turn, and its longest
//                                         turn until its pages show), the question whether a new
//                                         section at the end starts a page (a first question: the
//                                         print clone made afresh; and "again": asked once more
//                                         after a word typed near the start, the clone brought up
//                                         to the text from there) and the explicit save, and the
//                                         save's database write of the record alone ("db write",
//                                         the sizes it writes on the error output); beside them
//                                         the floors, one layout of the document by the text
//                                         layout alone and one writing of its HTML
//   build/bench/proposal_open --first-question [SHAPE]
//                                         each shape (or that one) opened and let settle (its
//                                         pages not read for 1.5 s; the longest turn meanwhile),
//                                         then the question whether a new section at the end
//                                         starts a page, asked first, asked again unchanged, and
//                                         asked once more after a word typed near the start: the
//                                         interface thread's wall and processor time of each,
//                                         RUNS opens; beside them the floor, one layout of the
//                                         document by the text layout alone
//   build/bench/proposal_open --db-write
//                                         the save's database write alone (RUNS times, the median)
//                                         of records of the size the biggest imports make: the
//                                         imported shape's HTML, once and twice over, beside an
//                                         import plan of 1 and 4 MB
//
// Aims: no turn over 300 ms; the open within 1.5x of the import's hand-over of the same text.
#include "bench_contents.h"
#include "bench_editor.h"
#include "bench_hand_over.h"
#include "bench_support.h"
#include "core/qt_connect.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/print_layout.h"
#include "services/export/docx_exporter.h"
#include "support/proposal_shapes.h"
#include "widgets/prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QFile>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTextFrame>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace qz;

namespace {

struct Shape {
  const char* Name;
  std::function<QString()> Html;
  bool KeepsSourceFormatting = false;
};

QString headings_html(int Sections) {
  QString Html;
  for (int S = 0; S < Sections; ++S) {
    Html += QStringLiteral("<h1>%1. Part of the plan</h1><p>%2.</p>").arg(S + 1).arg(shapes::prose(S, 24));
    Html += QStringLiteral("<h2>%1.1 Activities</h2><p>%2.</p>").arg(S + 1).arg(shapes::prose(S + 3, 30));
  }
  return Html;
}

QString table_html() {
  QString Html = QStringLiteral("<h1>Budget</h1>") + shapes::paragraph_html(1, 80);
  Html += shapes::table_html(3, 180, QStringLiteral("Table 1: Costs of the activities"));
  for (int P = 0; P < 12; ++P) Html += shapes::paragraph_html(P + 5, 90);
  return Html;
}

std::vector<Shape> all_shapes() {
  const QString Picture =
      QStringLiteral("<p><img src=\"") + bench::picture_data_uri(480, 240) + QStringLiteral("\" width=\"480\" height=\"240\"></p>");
  const QString Imported = QStringLiteral("<p align=\"center\"><img src=\"") + bench::picture_data_uri(480, 240) +
                           QStringLiteral("\" width=\"400\"></p>");
  return {
      {"prose", [] { return shapes::closing_lists_html(135, false, shapes::Furniture{{}, 60, 100}); }},
      {"table", [] { return table_html(); }},
      {"headings", [] { return headings_html(650); }},
      {"contents", [] { return bench::long_contents_html(1360); }},
      {"pictures", [Picture] { return shapes::mixed_proposal_html(7, 220, shapes::Furniture{Picture, 50, 90}); }},
      {"imported", [Imported] { return shapes::mixed_proposal_html(7, 220, shapes::Furniture{Imported, 50, 90}); },
       true},
  };
}

// The stored proposal of a shape, titled by its name.
Proposal shape_record(const Shape& Each) {
  Proposal Record;
  Record.Title = QString::fromLatin1(Each.Name);
  Record.ContentHtml = Each.Html();
  Record.PreserveSourceFormatting = Each.KeepsSourceFormatting;
  return Record;
}

struct Timed {
  double Ms = 0;
  double LongestMs = 0;
  double FloorMs = 0;
  double ResizeMs = 0;
  int Pages = 0;
  int Words = 0;
};

// Turns of the event loop until Done holds and the editor has not read its pages for QuietMs;
// the longest turn is kept in Longest. Returns when that began to hold.
std::chrono::steady_clock::time_point run_until(ProposalEditor& Editor, const std::function<bool()>& Done,
                                                double QuietMs, double& Longest) {
  auto PagesRead = std::chrono::steady_clock::now();
  QObject Context;
  qz::connect(&Editor, &ProposalEditor::PagesChanged, &Context, [&] { PagesRead = std::chrono::steady_clock::now(); });
  std::optional<std::chrono::steady_clock::time_point> Standing;
  while (!Standing || bench::ms_since(std::max(PagesRead, *Standing)) < QuietMs) {
    const auto Turn = std::chrono::steady_clock::now();
    QApplication::processEvents();
    Longest = std::max(Longest, bench::ms_since(Turn));
    if (!Standing && Done()) Standing = std::chrono::steady_clock::now();
  }
  return std::max(PagesRead, *Standing);
}

Timed time_open(std::int64_t SmallId, std::int64_t Id) {
  constexpr double QUIET_MS = 800;
  Timed Result;
  ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  // The short note is opened before the screen shows, as the Dashboard's Open opens a proposal
  // and then shows the screen: a screen shown with nothing open opens the proposal changed last,
  // most often the shape's own, stored just before, and that reading, dropped by the note's open,
  // would go on on its worker into the timed open, whose text would then be read twice.
  Screen.open_saved_proposal(int(SmallId));
  Screen.show();
  ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
  const SectionsPanel& Panel = *Screen.findChild<SectionsPanel*>(QStringLiteral("ProposalSectionsPanel"));
  double Ignored = 0;
  run_until(Editor, [] { return true; }, QUIET_MS, Ignored);
  const auto Start = std::chrono::steady_clock::now();
  Screen.open_saved_proposal(int(Id));
  Result.LongestMs = bench::ms_since(Start);
  const auto End = run_until(
      Editor, [&] { return !Screen.open_proposal().is_text_in_record() && !Panel.is_filling(); }, QUIET_MS,
      Result.LongestMs);
  Result.Ms = std::chrono::duration<double, std::milli>(End - Start).count();
  Result.Pages = Editor.page_count();
  Result.Words = Editor.word_count();
  Result.FloorMs = bench::floor_layout_ms(*Editor.document());
  const auto Resized = std::chrono::steady_clock::now();
  Screen.resize(1920, 1080);
  QApplication::processEvents();
  Result.ResizeMs = bench::ms_since(Resized);
  run_until(Editor, [] { return true; }, 300, Result.ResizeMs);
  return Result;
}

// The medians of a shape's timings: of the whole, of its longest turn and of its floor.
struct Medians {
  double Ms = 0, LongestMs = 0, FloorMs = 0;
};
template <typename Timing>
Medians medians_of(const std::vector<Timing>& Runs) {
  std::vector<double> Ms, Longest, Floor;
  for (const Timing& Each : Runs) {
    Ms.push_back(Each.Ms);
    Longest.push_back(Each.LongestMs);
    Floor.push_back(Each.FloorMs);
  }
  return {bench::median(Ms), bench::median(Longest), bench::median(Floor)};
}

// A shape as a donor's template: each of its headings of the first level followed by what the
// donor asks for in that section, within a word limit, and a blank to fill in, as
// import_handover's template has them; the import reads such a file as a template and puts its
// whole text in the editor (a file read as a proposal gives the editor only its outline).
Proposal template_record(const Shape& Each) {
  Proposal Record = shape_record(Each);
  Record.ContentHtml.replace(QStringLiteral("</h1>"),
                             QStringLiteral("</h1><p>Please describe the work of this section (maximum 500 words).</p>"
                                            "<p>Person responsible: ________</p>"));
  return Record;
}

// Each shape's import hand-over beside the open of the same text: the shape, as a donor's
// template, written as a Word file by the Word export, imported as an existing proposal is (its
// hand-over timed RUNS times), and the proposal the last import made opened RUNS times, so that
// both put the same text in. A shape the import refuses or asks about says so and is left out.
int time_beside_import(const QString& Only, std::int64_t SmallId) {
  auto Ask = std::make_shared<bench::CasePrompter>();
  prompter::set_current(Ask);
  QTemporaryDir Files;
  std::printf("%-9s %8s %9s %6s %10s %9s %6s %9s %9s %9s %9s %9s\n", "shape", "read as", "words", "pages", "hand-over",
              "open", "ratio", "longest h", "longest o", "floor h", "floor o", "take-in h");
  for (const Shape& Each : all_shapes()) {
    if (!Only.isEmpty() && Only != QLatin1String(Each.Name)) continue;
    const QString Path = Files.filePath(QString::fromLatin1(Each.Name) + QStringLiteral(".docx"));
    docx_exporter::export_docx(template_record(Each), Path);
    std::vector<bench::HandOver> HandOvers;
    for (int Run = 0; Run < bench::RUNS; ++Run) {
      HandOvers.push_back(bench::time_hand_over(*Ask, Path, int(SmallId)));
      if (HandOvers.back().IsRefused || !HandOvers.back().Id) break;
    }
    const bench::HandOver& Last = HandOvers.back();
    if (Last.IsRefused || !Last.Id) {
      std::printf("%-9s the import made no proposal%s%s\n", Each.Name, Ask->Shown.isEmpty() ? "" : ": ",
                  qPrintable(Ask->Shown));
      continue;
    }
    std::vector<Timed> Opens;
    for (int Run = 0; Run < bench::RUNS; ++Run) Opens.push_back(time_open(SmallId, *Last.Id));
    const Medians Open = medians_of(Opens);
    const Medians Hand = medians_of(HandOvers);
    std::vector<double> TakeIn;
    for (const bench::HandOver& Each : HandOvers) TakeIn.push_back(Each.TakeInCpuMs);
    std::printf("%-9s %8s %9lld %6d %8.0fms %7.0fms %5.2fx %7.0fms %7.0fms %7.0fms %7.0fms %7.1fms%s%s\n", Each.Name,
                qPrintable(Last.Kind), qlonglong(Last.Words), Last.Pages, Hand.Ms, Open.Ms,
                Open.Ms / std::max(Hand.Ms, 1.0), Hand.LongestMs, Open.LongestMs, Hand.FloorMs, Open.FloorMs,
                bench::median(TakeIn),
                Opens.back().Words == Last.Words && Opens.back().Pages == Last.Pages ? "" : "  (the open's text differs)",
                Last.IsWholeLayout ? "" : "  (the hand-over's pages NOT a whole layout's)");
    std::fflush(stdout);
  }
  prompter::set_current(nullptr);
  return 0;
}

// Screen shown at 1400 x 900 on the small proposal, settled, then the Word file the prompter
// names imported: back once the import's reading has ended and its hand-over lays the text out
// in turns (or has ended, or a minute has passed). Its editor; nothing when the import did not
// start.
ProposalEditor* import_into(ZozozuviVazazScreen& Screen, std::int64_t SmallId) {
  Screen.resize(1400, 900);
  Screen.open_saved_proposal(int(SmallId));
  Screen.show();
  ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
  bench::settle_pages(Editor, 1500);
  if (!Screen.import_existing_proposal()) return nullptr;
  Screen.import_workflow().import_worker()->wait();
  const auto Start = std::chrono::steady_clock::now();
  while (!Editor.is_laying_out_in_turns() && bench::ms_since(Start) < 60000) QApplication::processEvents();
  QApplication::processEvents();
  return &Editor;
}

// The interface thread's part of RUNS timed saves of what Screen holds, each asked for as the
// save timer asks and waited for before the next: the medians of its processor and wall time, and
// of the floor (the document's HTML written once).
struct SaveShare {
  double CpuMs = 0, WallMs = 0, FloorMs = 0, WorkerMs = 0;
};
SaveShare time_saves(ZozozuviVazazScreen& Screen) {
  ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
  OpenProposal& Open = Screen.open_proposal();
  std::vector<double> Cpu, Wall, Floor, Worker;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    bool IsSaved = false;
    QObject Context;
    qz::connect(&Open, &OpenProposal::Saved, &Context, [&IsSaved] { IsSaved = true; });
    const double CpuStart = bench::thread_cpu_ms();
    const auto Start = std::chrono::steady_clock::now();
    Open.save_in_background();
    Wall.push_back(bench::ms_since(Start));
    Cpu.push_back(bench::thread_cpu_ms() - CpuStart);
    const auto Waiting = std::chrono::steady_clock::now();
    while (!IsSaved && bench::ms_since(Waiting) < 60000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double FloorStart = bench::thread_cpu_ms();
    const QString Html = Editor.document()->toHtml();
    Floor.push_back(bench::thread_cpu_ms() - FloorStart);
    const std::function<QString()> Make = Editor.html_maker();
    const auto Made = std::chrono::steady_clock::now();
    std::thread([&Make] { (void)Make(); }).join();
    Worker.push_back(bench::ms_since(Made));
  }
  return {bench::median(Cpu), bench::median(Wall), bench::median(Floor), bench::median(Worker)};
}

void print_save_share(const char* Name, const char* As, ProposalEditor& Editor, const SaveShare& Share) {
  std::printf("%-9s %-9s %6d %8.1fms %8.1fms %8.1fms %10.1fms%s\n", Name, As, Editor.page_count(), Share.CpuMs,
              Share.WallMs, Share.FloorMs, Share.WorkerMs,
              print_layout::has_computed_layout(*Editor.document()) ? "" : "  (no computed layout)");
  std::fflush(stdout);
}

int time_saves_of_shapes(const QString& Only, std::int64_t SmallId, ProposalRepository& Proposals) {
  auto Ask = std::make_shared<bench::CasePrompter>();
  prompter::set_current(Ask);
  QTemporaryDir Files;
  std::printf("%-9s %-9s %6s %10s %10s %10s %12s\n", "shape", "as", "pages", "save cpu", "save wall", "floor",
              "worker make");
  for (const Shape& Each : all_shapes()) {
    if (!Only.isEmpty() && Only != QLatin1String(Each.Name)) continue;
    const std::int64_t Stored = Proposals.save(shape_record(Each));
    const QString Path = Files.filePath(QString::fromLatin1(Each.Name) + QStringLiteral(".docx"));
    docx_exporter::export_docx(template_record(Each), Path);
    {
      ZozozuviVazazScreen Screen;
      Screen.resize(1400, 900);
      Screen.open_saved_proposal(int(Stored));
      Screen.show();
      ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
      double Ignored = 0;
      run_until(
          Editor, [&] { return !Screen.open_proposal().is_text_in_record(); }, 1500, Ignored);
      print_save_share(Each.Name, "opened", Editor, time_saves(Screen));
    }
    // The Word file imported RUNS times: each time a save's copy taken while the hand-over still
    // lays the text out a share per turn, timed alone; the last import's proposal then saved as
    // the timer saves it, once the hand-over has ended.
    Ask->Path = Path;
    std::vector<double> Midway;
    for (int Run = 0; Run < bench::RUNS; ++Run) {
      ZozozuviVazazScreen Screen;
      ProposalEditor* Shown = import_into(Screen, SmallId);
      if (Shown == nullptr) break;
      ProposalEditor& Editor = *Shown;
      const bool IsMidway = Editor.is_laying_out_in_turns();
      const double Cpu = bench::thread_cpu_ms();
      const std::function<QString()> Make = Editor.html_maker();
      if (IsMidway) Midway.push_back(bench::thread_cpu_ms() - Cpu);
      double Ignored = 0;
      run_until(
          Editor,
          [&] {
            return Screen.import_workflow().import_worker() == nullptr && !Screen.import_workflow().is_handing_over();
          },
          1500, Ignored);
      if (Run + 1 == bench::RUNS) print_save_share(Each.Name, "imported", Editor, time_saves(Screen));
    }
    if (Midway.empty())
      std::printf("%-9s the import's text was never caught while laid out in turns\n", Each.Name);
    else
      std::printf("%-9s %-9s %6s %8.1fms  (the copy a save takes while the hand-over lays the text out in turns, "
                  "processor time)\n",
                  Each.Name, "handing", "", bench::median(Midway));
    std::fflush(stdout);
  }
  prompter::set_current(nullptr);
  return 0;
}

// The interface thread's share of one action: its wall and processor time, and the longest turn
// of the event loop it took until it ended (the action's own turn included).
struct ActionTime {
  double WallMs = 0, CpuMs = 0, LongestMs = 0;
};

// The actions that copy the editor's document on the interface thread (the page-break question twice).
enum class CopyAction { Preview, SectionBreak, SectionAgain, Save, Write };

// The page-break question of a new section at the end, timed on the interface thread.
ActionTime time_question(ProposalEditor& Editor, OpenProposal& Open) {
  ActionTime Time;
  const double Cpu = bench::thread_cpu_ms();
  const auto Start = std::chrono::steady_clock::now();
  (void)page_setup::new_section_starts_page(Editor, Open, Editor.document()->characterCount() - 1);
  Time.WallMs = bench::ms_since(Start);
  Time.CpuMs = bench::thread_cpu_ms() - Cpu;
  Time.LongestMs = Time.WallMs;
  return Time;
}

ActionTime time_action(ZozozuviVazazScreen& Screen, CopyAction Action) {
  ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
  OpenProposal& Open = Screen.open_proposal();
  ActionTime Time;
  if (Action == CopyAction::Write) {
    // The save's own database write of the record (its HTML and import plan as the save stored
    // them), alone: the save first, untimed, then the same row written once more.
    (void)Open.save();
    Proposal Record = *Open.record();
    std::fprintf(stderr, "%s: %.2f MB of HTML, %.2f MB of import plan\n", qPrintable(Record.Title),
                 Record.ContentHtml.toUtf8().size() / 1e6, Record.ImportPlanJson.toUtf8().size() / 1e6);
    const double Cpu = bench::thread_cpu_ms();
    const auto Start = std::chrono::steady_clock::now();
    (void)ProposalRepository().save_in_place(Record);
    Time.WallMs = bench::ms_since(Start);
    Time.CpuMs = bench::thread_cpu_ms() - Cpu;
    Time.LongestMs = Time.WallMs;
    return Time;
  }
  if (Action == CopyAction::SectionAgain) {
    // A question asked before, then a word typed near the text's start: the question asked again
    // brings the print clone up to the document from that word on.
    (void)page_setup::new_section_starts_page(Editor, Open, Editor.document()->characterCount() - 1);
    QTextCursor Typing(Editor.document()->findBlockByNumber(2));
    Typing.insertText(QStringLiteral("Typed "));
    return time_question(Editor, Open);
  }
  const double Cpu = bench::thread_cpu_ms();
  const auto Start = std::chrono::steady_clock::now();
  switch (Action) {
    case CopyAction::Preview: {
      // As the Preview button opens it: made and shown in one turn, then its pages laid out.
      PreviewDialog Dialog(*Open.record(), *Editor.document(), &Screen);
      Dialog.show();
      Time.WallMs = bench::ms_since(Start);
      Time.CpuMs = bench::thread_cpu_ms() - Cpu;
      Time.LongestMs = Time.WallMs;
      while (Dialog.is_laying_out() && bench::ms_since(Start) < 120000) {
        const auto Turn = std::chrono::steady_clock::now();
        QApplication::processEvents();
        Time.LongestMs = std::max(Time.LongestMs, bench::ms_since(Turn));
      }
      return Time;
    }
    case CopyAction::SectionBreak:
      (void)page_setup::new_section_starts_page(Editor, Open, Editor.document()->characterCount() - 1);
      break;
    case CopyAction::SectionAgain:
      // Prepared before (untimed): the print clone then takes over the text from the edit on.
      break;
    case CopyAction::Save:
      (void)Open.save();
      break;
    case CopyAction::Write:
      break;
  }
  Time.WallMs = bench::ms_since(Start);
  Time.CpuMs = bench::thread_cpu_ms() - Cpu;
  Time.LongestMs = Time.WallMs;
  return Time;
}

void print_action_times(const char* Name, const char* As, const char* What, const std::vector<ActionTime>& Runs,
                        double FloorMs, int Asked) {
  if (Runs.empty()) {
    std::printf("%-9s %-9s %-8s never caught while the text was laid out in turns\n", Name, As, What);
    return;
  }
  std::vector<double> Wall, Cpu, Longest;
  for (const ActionTime& Each : Runs) {
    Wall.push_back(Each.WallMs);
    Cpu.push_back(Each.CpuMs);
    Longest.push_back(Each.LongestMs);
  }
  std::printf("%-9s %-9s %-8s %8.1fms %8.1fms %8.1fms %8.1fms  (%zu of %d runs; max wall %.1f ms)\n", Name, As, What,
              bench::median(Wall), bench::median(Cpu), bench::median(Longest), FloorMs, Runs.size(), Asked,
              *std::max_element(Wall.begin(), Wall.end()));
  std::fflush(stdout);
}

int time_copies_of_shapes(const QString& Only, std::int64_t SmallId, ProposalRepository& Proposals) {
  auto Ask = std::make_shared<bench::CasePrompter>();
  prompter::set_current(Ask);
  QTemporaryDir Files;
  std::printf("%-9s %-9s %-8s %10s %10s %10s %10s\n", "shape", "as", "action", "wall", "cpu", "longest", "floor");
  const std::vector<std::pair<CopyAction, const char*>> Actions = {
      {CopyAction::Preview, "preview"},
      {CopyAction::SectionBreak, "section"},
      {CopyAction::SectionAgain, "again"},
      {CopyAction::Save, "save"},
      {CopyAction::Write, "db write"}};
  for (const Shape& Each : all_shapes()) {
    if (!Only.isEmpty() && Only != QLatin1String(Each.Name)) continue;
    const std::int64_t Stored = Proposals.save(shape_record(Each));
    const QString Path = Files.filePath(QString::fromLatin1(Each.Name) + QStringLiteral(".docx"));
    docx_exporter::export_docx(template_record(Each), Path);
    double LayoutFloor = 0, HtmlFloor = 0;
    for (const auto& [Action, What] : Actions) {
      std::vector<ActionTime> Runs;
      for (int Run = 0; Run < bench::RUNS; ++Run) {
        ZozozuviVazazScreen Screen;
        Screen.resize(1400, 900);
        Screen.open_saved_proposal(int(Stored));
        Screen.show();
        ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
        double Ignored = 0;
        run_until(
            Editor, [&] { return !Screen.open_proposal().is_text_in_record(); }, 1500, Ignored);
        if (Action == CopyAction::Preview && Run == 0) {
          LayoutFloor = bench::floor_layout_ms(*Editor.document());
          const double Cpu = bench::thread_cpu_ms();
          (void)Editor.document()->toHtml();
          HtmlFloor = bench::thread_cpu_ms() - Cpu;
        }
        // The save stores a change, as an explicit save after typing does.
        if (Action == CopyAction::Save || Action == CopyAction::Write) Screen.open_proposal().note_edited();
        Runs.push_back(time_action(Screen, Action));
      }
      print_action_times(Each.Name, "opened", What, Runs, Action >= CopyAction::Save ? HtmlFloor : LayoutFloor,
                         bench::RUNS);
    }
    // The same while the Word file's import hands its text over a share per turn: an import each.
    Ask->Path = Path;
    for (const auto& [Action, What] : Actions) {
      std::vector<ActionTime> Runs;
      for (int Run = 0; Run < bench::RUNS; ++Run) {
        ZozozuviVazazScreen Screen;
        ProposalEditor* Shown = import_into(Screen, SmallId);
        if (Shown == nullptr) break;
        ProposalEditor& Editor = *Shown;
        if (Editor.is_laying_out_in_turns()) {
          if (Action == CopyAction::Save || Action == CopyAction::Write) Screen.open_proposal().note_edited();
          Runs.push_back(time_action(Screen, Action));
        }
        double Ignored = 0;
        run_until(
            Editor,
            [&] {
              return Screen.import_workflow().import_worker() == nullptr && !Screen.import_workflow().is_handing_over();
            },
            1500, Ignored);
      }
      print_action_times(Each.Name, "handing", What, Runs, Action >= CopyAction::Save ? HtmlFloor : LayoutFloor,
                         bench::RUNS);
    }
  }
  prompter::set_current(nullptr);
  return 0;
}

int time_first_questions(const QString& Only, std::int64_t SmallId, ProposalRepository& Proposals) {
  std::printf("%-9s %-9s %10s %10s %10s %10s\n", "shape", "question", "wall", "cpu", "settling", "floor");
  for (const Shape& Each : all_shapes()) {
    if (!Only.isEmpty() && Only != QLatin1String(Each.Name)) continue;
    const std::int64_t Stored = Proposals.save(shape_record(Each));
    std::vector<ActionTime> First, Again, Typed;
    double Floor = 0;
    for (int Run = 0; Run < bench::RUNS; ++Run) {
      ZozozuviVazazScreen Screen;
      Screen.resize(1400, 900);
      Screen.open_saved_proposal(int(SmallId));
      Screen.show();
      ProposalEditor& Editor = *Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
      double Ignored = 0;
      run_until(Editor, [] { return true; }, 800, Ignored);
      Screen.open_saved_proposal(int(Stored));
      double Settling = 0;
      run_until(
          Editor, [&] { return !Screen.open_proposal().is_text_in_record(); }, 1500, Settling);
      if (Run == 0) Floor = bench::floor_layout_ms(*Editor.document());
      First.push_back(time_question(Editor, Screen.open_proposal()));
      First.back().LongestMs = Settling;
      Again.push_back(time_question(Editor, Screen.open_proposal()));
      QTextCursor Typing(Editor.document()->findBlockByNumber(2));
      Typing.insertText(QStringLiteral("Typed "));
      Typed.push_back(time_question(Editor, Screen.open_proposal()));
    }
    for (const auto& [What, Runs] : {std::pair<const char*, std::vector<ActionTime>*>{"first", &First},
                                     {"again", &Again},
                                     {"typed", &Typed}}) {
      std::vector<double> Wall, Cpu, Settling;
      for (const ActionTime& Time : *Runs) {
        Wall.push_back(Time.WallMs);
        Cpu.push_back(Time.CpuMs);
        Settling.push_back(Time.LongestMs);
      }
      std::printf("%-9s %-9s %8.1fms %8.1fms %8.1fms %8.1fms  (max wall %.1f ms)\n", Each.Name, What,
                  bench::median(Wall), bench::median(Cpu), Runs == &First ? bench::median(Settling) : 0.0, Floor,
                  *std::max_element(Wall.begin(), Wall.end()));
    }
    std::fflush(stdout);
  }
  return 0;
}

// The database write of a record holding Html and an import plan of about PlanBytes, RUNS times
// once it is stored: the medians of its wall and processor time.
void time_db_writes(ProposalRepository& Proposals, const QString& Html, int PlanBytes) {
  Proposal Record;
  Record.Title = QStringLiteral("Biggest");
  Record.ContentHtml = Html;
  QString Plan = QStringLiteral("[");
  for (int Item = 0; Plan.size() < PlanBytes; ++Item)
    Plan += QStringLiteral("{\"heading\":\"%1. Part of the plan\",\"level\":1,\"words\":%2,\"kind\":\"section\"},")
                .arg(Item)
                .arg(Item * 7 % 500);
  Plan += QStringLiteral("{}]");
  Record.ImportPlanJson = Plan;
  Proposals.save(Record);
  std::vector<double> Wall, Cpu;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    Record.ContentHtml += QStringLiteral(" ");
    const double CpuStart = bench::thread_cpu_ms();
    const auto Start = std::chrono::steady_clock::now();
    (void)Proposals.save_in_place(Record);
    Wall.push_back(bench::ms_since(Start));
    Cpu.push_back(bench::thread_cpu_ms() - CpuStart);
  }
  std::printf("%6.2f MB %6.2f MB %8.1fms %8.1fms  (max wall %.1f ms)\n", Html.toUtf8().size() / 1e6,
              Plan.toUtf8().size() / 1e6, bench::median(Wall), bench::median(Cpu), *std::max_element(Wall.begin(), Wall.end()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QApplication App(argc, argv);
  if (argc > 3 && (QByteArray(argv[1]) == "--write-html" || QByteArray(argv[1]) == "--write-docx")) {
    for (const Shape& Each : all_shapes()) {
      if (QByteArray(argv[2]) != Each.Name) continue;
      if (QByteArray(argv[1]) == "--write-docx") {
        docx_exporter::export_docx(template_record(Each), App.arguments().at(3));
        return 0;
      }
      QFile File(App.arguments().at(3));
      if (!File.open(QIODevice::WriteOnly) || File.write(Each.Html().toUtf8()) < 0) return 1;
      return 0;
    }
    std::fprintf(stderr, "no shape named %s\n", argv[2]);
    return 2;
  }
  proposal_maker_screen::register_screen();
  NGOProfileRepository Profiles;
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName = QStringLiteral("Asha Trust");
  Profiles.save(Profile);
  ProposalRepository Proposals;
  Proposal Small;
  Small.Title = QStringLiteral("A short note");
  Small.ContentHtml = QStringLiteral("<p>A short note.</p>");
  const std::int64_t SmallId = Proposals.save(Small);

  if (argc > 1 && QByteArray(argv[1]) == "--save")
    return time_saves_of_shapes(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), SmallId, Proposals);
  if (argc > 1 && QByteArray(argv[1]) == "--db-write") {
    std::printf("%9s %9s %10s %10s\n", "html", "plan", "wall", "cpu");
    for (const Shape& Each : all_shapes()) {
      if (QByteArray(Each.Name) != "imported") continue;
      const QString Html = Each.Html();
      for (const QString& Text : {Html, QString(Html + Html)})
        for (const int Plan : {1000000, 4000000}) time_db_writes(Proposals, Text, Plan);
    }
    return 0;
  }
  if (argc > 1 && QByteArray(argv[1]) == "--first-question")
    return time_first_questions(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), SmallId, Proposals);
  if (argc > 1 && QByteArray(argv[1]) == "--copies")
    return time_copies_of_shapes(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), SmallId, Proposals);
  if (argc > 1 && QByteArray(argv[1]) == "--beside-import")
    return time_beside_import(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), SmallId);
  const QString Only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  std::printf("%-9s %7s %6s %9s %9s %9s %9s %8s\n", "shape", "words", "pages", "open", "longest", "floor",
              "long/flr", "resize");
  for (const Shape& Each : all_shapes()) {
    if (!Only.isEmpty() && Only != QLatin1String(Each.Name)) continue;
    const std::int64_t Id = Proposals.save(shape_record(Each));
    std::vector<double> Ms, Longest, Floor, Resize;
    Timed Last;
    for (int Run = 0; Run < bench::RUNS; ++Run) {
      Last = time_open(SmallId, Id);
      Ms.push_back(Last.Ms);
      Longest.push_back(Last.LongestMs);
      Floor.push_back(Last.FloorMs);
      Resize.push_back(Last.ResizeMs);
    }
    std::printf("%-9s %7d %6d %7.0fms %7.0fms %7.0fms %8.1fx %6.0fms   (opens: min %.0f, max %.0f ms; longest: min "
                "%.0f, max %.0f ms)\n",
                Each.Name, Last.Words, Last.Pages, bench::median(Ms), bench::median(Longest), bench::median(Floor),
                bench::median(Longest) / std::max(bench::median(Floor), 1.0), bench::median(Resize),
                *std::min_element(Ms.begin(), Ms.end()), *std::max_element(Ms.begin(), Ms.end()),
                *std::min_element(Longest.begin(), Longest.end()), *std::max_element(Longest.begin(), Longest.end()));
    std::fflush(stdout);
  }
  return 0;
}
