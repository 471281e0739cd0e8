// Times the Sections checklist filling with N sections on the proposal maker screen (1400 x 900,
// offscreen, styled as the program starts): one render of a plan of N sections into a list of a
// few rows, and every turn of the event loop the window then spends until the list is complete;
// then a second render of the same plan while all its rows are shown, a render of that plan
// slightly changed (a section written, one added in the middle, one dropped, one dragged from the
// top to the end, the caret in another section), and a render of the few rows again, which drops
// all the others. A turn of the event loop is what one pass of it handles: every event and timer
// due, then the widgets let go.
//
// Per N (50, 1,000 and 5,000 by default), five runs: each run prints the fill's turns over 1 ms
// (its first turn being the render itself), and then the medians of five of the longest turn of
// the fill, of the fill's time on the clock, and of the longest turn of each later render. Beside
// them the floor: the one turn's share of rows (SectionsPanel::ROWS_PER_TURN) built as row widgets
// alone and shown in a plain column, which no turn that builds rows can go under.
//
//   build/bench/sections_fill            the default counts
//   build/bench/sections_fill N [N ...]  counts of your own
//
// Aim: no turn over 100 ms, whatever N; a render of the same or a slightly changed plan while the
// rows are shown well under 100 ms.
#include <QApplication>
#include <QFontDatabase>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_screen.h"
#include "bench_support.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/stylesheet.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"
#include "widgets/wheel_focus.h"

namespace {

qz::SectionStatus section(const QString& Name, bool IsPresent, bool HasBody) {
  qz::SectionStatus S;
  S.Name = Name;
  S.IsPresent = IsPresent;
  S.Origin = IsPresent ? QStringLiteral("auto") : QString();
  S.HasBodyContent = HasBody;
  S.IsCustom = true;
  S.DuplicateCount = IsPresent ? 1 : 0;
  return S;
}

// N sections as an import of a long Word file leaves them: numbered headings of a few words, every
// seventh long enough to wrap in the panel, every eleventh still without text, every thirteenth
// with two sub-sections.
std::vector<qz::SectionStatus> plan_of(int Count) {
  std::vector<qz::SectionStatus> Plan;
  for (int I = 0; I < Count; ++I) {
    QString Name = QStringLiteral("%1. Community water points").arg(I + 1);
    if (I % 7 == 3) Name += QStringLiteral(" and the village committees that keep them running after the project ends");
    qz::SectionStatus S = section(Name, true, I % 11 != 5);
    if (I % 13 == 6) {
      S.IsCustom = false;
      S.SubSections.push_back(section(QStringLiteral("%1.1 Activities of year one").arg(I + 1), I % 2 == 0, true));
      S.SubSections.push_back(section(QStringLiteral("%1.2 Activities of year two").arg(I + 1), false, false));
    }
    Plan.push_back(S);
  }
  return Plan;
}

// The plan after a few edits: one section written, one added in the middle, one dropped, and one
// dragged from near the top to near the end.
std::vector<qz::SectionStatus> changed_plan(std::vector<qz::SectionStatus> Plan) {
  const std::size_t Middle = Plan.size() / 2;
  Plan[Middle / 2].Origin = QStringLiteral("generated");
  Plan[Middle / 2].HasBodyContent = true;
  Plan.insert(Plan.begin() + std::ptrdiff_t(Middle), section(QStringLiteral("A section written in between"), true, true));
  Plan.erase(Plan.end() - 2);
  const std::size_t From = std::min<std::size_t>(3, Plan.size() - 1);
  const qz::SectionStatus Dragged = Plan[From];
  Plan.erase(Plan.begin() + std::ptrdiff_t(From));
  Plan.insert(Plan.end() - std::ptrdiff_t(std::min<std::size_t>(3, Plan.size())), Dragged);
  return Plan;
}

struct Render {
  double LongestMs = 0;
  double OnClockMs = 0;
  std::vector<double> Turns;
};

// Renders Plan in a turn of its own, as the screen's refresh does, and records every turn until
// the list is complete and the window has been idle for a while.
Render timed_render(qz::SectionsPanel& Panel, const std::vector<qz::SectionStatus>& Plan, const QString& Current) {
  constexpr double QUIET_MS = 150;
  std::vector<double> Turns;
  const auto Start = std::chrono::steady_clock::now();
  bool IsRendered = false;
  QTimer::singleShot(0, &Panel, [&] {
    qz::guarded(QStringLiteral("sections bench render"), [&] { Panel.render_sections(Plan, Current); });
    IsRendered = true;
  });
  auto Done = Start;
  bool IsDone = false;
  while (!IsDone || qz::bench::ms_since(Done) < QUIET_MS) {
    // One turn of the event loop: what is due, then the widgets let go meanwhile.
    const auto Turn = std::chrono::steady_clock::now();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Turns.push_back(qz::bench::ms_since(Turn));
    if (Turns.back() < 0.05) QThread::msleep(1);
    if (!IsDone && IsRendered && !Panel.is_filling()) {
      IsDone = true;
      Done = std::chrono::steady_clock::now();
    }
    if (qz::bench::ms_since(Start) > 300'000) {
      std::printf("the list did not fill within 300 s\n");
      break;
    }
  }
  Render Result;
  Result.OnClockMs = std::chrono::duration<double, std::milli>(Done - Start).count();
  for (const double Ms : Turns) {
    Result.LongestMs = std::max(Result.LongestMs, Ms);
    if (Ms >= 1.0) Result.Turns.push_back(Ms);
  }
  return Result;
}

// One turn's share of row widgets built on their own in a plain shown column.
double floor_ms(QWidget& Host) {
  std::vector<double> Times;
  const std::vector<qz::SectionStatus> Plan = plan_of(qz::SectionsPanel::ROWS_PER_TURN);
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    auto Column = std::make_unique<QWidget>(&Host);
    auto* Layout = new QVBoxLayout(Column.get());
    Column->show();
    QApplication::processEvents();
    const auto Start = std::chrono::steady_clock::now();
    for (const qz::SectionStatus& S : Plan) {
      auto* Row = new qz::SectionRowWidget(S.Name, false, true, Column.get());
      Row->set_state(S.IsPresent, S.Origin, std::nullopt, false, false, S.HasBodyContent);
      Layout->addWidget(Row);
      Row->show();
    }
    Column->adjustSize();
    Times.push_back(qz::bench::ms_since(Start));
  }
  return qz::bench::median(Times);
}

// The list holds Plan's rows, sub-sections under their section, in Plan's order.
bool the_list_shows(const qz::SectionsPanel& Panel, const std::vector<qz::SectionStatus>& Plan) {
  QStringList Names;
  for (const qz::SectionStatus& S : Plan) {
    Names << S.Name;
    for (const qz::SectionStatus& Sub : S.SubSections) Names << Sub.Name;
  }
  if (Panel.list_widget->count() != Names.size()) return false;
  for (int I = 0; I < Names.size(); ++I)
    if (Panel.list_widget->item(I)->data(qz::side_panels::SECTION_NAME_ROLE).toString() != Names[I]) return false;
  return true;
}

void print_turns(const char* What, const Render& R) {
  std::printf("  %s: longest %.1f ms, %.0f ms on the clock, turns over 1 ms:", What, R.LongestMs, R.OnClockMs);
  for (const double Ms : R.Turns) std::printf(" %.0f", Ms);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // Styled, in the program's font and with its application-wide filters, as the program starts.
  App.setStyleSheet(qz::stylesheet::app_stylesheet());
  QApplication::setFont(qz::FontManager::create_default_font());
  qz::interaction_polish::install_interaction_polish(App);
  qz::accessibility::install_accessibility(App);
  qz::wheel_focus::install_wheel_focus(App);
  qz::proposal_maker_screen::register_screen();
  std::vector<int> Counts;
  for (int I = 1; I < argc; ++I) Counts.push_back(std::atoi(argv[I]));
  if (Counts.empty()) Counts = {50, 1000, 5000};

  qz::Proposal Record;
  Record.Title = QStringLiteral("Sections bench");
  const std::int64_t Id = qz::ProposalRepository().save(Record);
  qz::ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  Screen.show();
  Screen.open_saved_proposal(int(Id));
  qz::bench::settle(Screen, 1000, 30'000, 50);
  qz::SectionsPanel& Panel = *qz::bench::sections_of(Screen);
  const std::vector<qz::SectionStatus> Few = plan_of(8);
  const double Floor = floor_ms(Screen);
  std::printf("panel list %d x %d px; floor (%d row widgets alone): %.1f ms\n", Panel.list_widget->viewport()->width(),
              Panel.list_widget->viewport()->height(), qz::SectionsPanel::ROWS_PER_TURN, Floor);

  for (const int Count : Counts) {
    const std::vector<qz::SectionStatus> Plan = plan_of(Count);
    const std::vector<qz::SectionStatus> Changed = changed_plan(Plan);
    const QString Current = Plan[Plan.size() / 3].Name;
    std::vector<double> FillLongest, FillClock, SameLongest, ChangedLongest, FewLongest;
    std::printf("%d sections\n", Count);
    timed_render(Panel, Few, {});
    for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
      const Render Fill = timed_render(Panel, Plan, Current);
      const bool IsWhole = the_list_shows(Panel, Plan);
      const Render Same = timed_render(Panel, Plan, Current);
      const Render Edit = timed_render(Panel, Changed, Changed[Changed.size() / 4].Name);
      if (!IsWhole || !the_list_shows(Panel, Changed)) std::printf("  the list does not show the plan's rows\n");
      print_turns("fill", Fill);
      print_turns("same plan", Same);
      print_turns("changed plan", Edit);
      const Render Back = timed_render(Panel, Few, {});
      print_turns("back to a few rows", Back);
      FewLongest.push_back(Back.LongestMs);
      FillLongest.push_back(Fill.LongestMs);
      FillClock.push_back(Fill.OnClockMs);
      SameLongest.push_back(Same.LongestMs);
      ChangedLongest.push_back(Edit.LongestMs);
    }
    std::printf("median of %d, %d sections: fill's longest turn %.1f ms (floor %.1f ms), fill %.0f ms on the clock; "
                "render of the same plan %.1f ms, of a changed plan %.1f ms, of a few rows in their place %.1f ms "
                "(aim: all under 100 ms)\n",
                qz::bench::RUNS, Count, qz::bench::median(FillLongest), Floor, qz::bench::median(FillClock),
                qz::bench::median(SameLongest), qz::bench::median(ChangedLongest), qz::bench::median(FewLongest));
  }
  return 0;
}
