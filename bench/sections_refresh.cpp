// Times the Sections refresh that runs 120 ms after every pause in typing or caret move, on a
// proposal of about 100 printed pages: reading the sections from the document, the caret's
// section, the movable sections, redrawing every checklist row, then the Donor Reqs tab
// (keyword and budget-cap check over the whole text) and the Answers tab.
//
// Then one batch of nine offline sections, each with its banner, tables and charts, generated
// into a fresh proposal through the Sections panel, RUNS times: the work the interface thread
// does per placed section (every event it handles, the queue's own pauses being idle time; also
// as the thread's CPU time, which a busy machine does not inflate), its longest single stall and the batch's time on the screen. Each run then lets the screen settle
// (its timers run out) and prints a fingerprint of the drafted document (its HTML with the
// pictures' random ids left out, and the pictures' bytes) and its page count, which must not
// change when the code under it is made faster.
//
//   build/bench/sections_refresh
//
// Under valgrind --tool=callgrind --instr-atstart=no, only the interface thread's work in the batches
// is counted, in instructions: the same figure on a busy machine as on a quiet one.
//
// Aims: the refresh under 50 ms; under 40 ms of interface work per placed section; no stall over
// 100 ms.
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "bench_screen.h"
#include "bench_support.h"
#include "core/qt_connect.h"
#include "models/proposal.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "services/ai/text_provider.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/generation/ai_writing.h"

namespace {

// The CPU time the calling thread has used, in ms: unlike the time on the clock, it does not grow
// when other programs take the machine, so it compares two builds on a busy machine.
double thread_cpu_ms() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return double(Now.tv_sec) * 1000.0 + double(Now.tv_nsec) / 1e6;
}

// Adds up the time the interface thread spends handling events while recording: each outermost
// delivery is one stretch of work the window cannot answer the writer during.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override {
    if (!IsRecording || QThread::currentThread() != thread()) return QApplication::notify(Receiver, Event);
    const auto Start = std::chrono::steady_clock::now();
    const double CpuStart = depth_ == 0 ? thread_cpu_ms() : 0.0;
    if (depth_ == 0) CALLGRIND_TOGGLE_COLLECT;
    ++depth_;
    const bool Result = QApplication::notify(Receiver, Event);
    if (--depth_ == 0) {
      CALLGRIND_TOGGLE_COLLECT;
      const double Ms = qz::bench::ms_since(Start);
      BusyMs += Ms;
      BusyCpuMs += thread_cpu_ms() - CpuStart;
      LongestMs = std::max(LongestMs, Ms);
    }
    return Result;
  }
  bool IsRecording = false;
  double BusyMs = 0;
  double BusyCpuMs = 0;
  double LongestMs = 0;

 private:
  int depth_ = 0;
};

using qz::bench::save_batch_profile;

// The document's HTML with the pictures' folder (in this run's own home) and random ids blanked,
// then the bytes of every picture it shows, in order: equal fingerprints mean the same drafted
// document.
QString document_fingerprint(const QTextDocument& Document) {
  static const QRegularExpression Id(QStringLiteral("file://[^\"]*/qzv-[0-9a-f]{12}-"));
  static const QRegularExpression Source(QStringLiteral("src=\"file://([^\"]+)\""));
  const QString Html = Document.toHtml();
  QCryptographicHash Hash(QCryptographicHash::Sha256);
  Hash.addData(QString(Html).replace(Id, QStringLiteral("qzv-ID-")).toUtf8());
  int Pictures = 0;
  for (auto It = Source.globalMatch(Html); It.hasNext();) {
    QFile File(It.next().captured(1));
    if (File.open(QIODevice::ReadOnly)) Hash.addData(File.readAll());
    ++Pictures;
  }
  return QString::number(Pictures) + QStringLiteral(" pictures, ") +
         QString::fromLatin1(Hash.result().toHex().left(16));
}

using qz::bench::editor_of;
using qz::bench::sections_of;

void settle(qz::ZozozuviVazazScreen& Screen) { qz::bench::settle(Screen, 1000, 30'000, 50); }

void time_batch(TimedApplication& App) {
  save_batch_profile();
  const QStringList Batch = qz::bench::batch_sections();
  std::vector<double> PerSection, CpuPerSection, Longest, OnScreen;
  CALLGRIND_START_INSTRUMENTATION;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    qz::ZozozuviVazazScreen Screen;
    qz::bench::open_batch_proposal(Screen, Run);
    App.BusyMs = App.BusyCpuMs = App.LongestMs = 0;
    App.IsRecording = true;
    const auto Start = std::chrono::steady_clock::now();
    const double ClickCpuStart = thread_cpu_ms();
    CALLGRIND_TOGGLE_COLLECT;
    sections_of(Screen)->generate_button->click();
    CALLGRIND_TOGGLE_COLLECT;
    const double ClickMs = qz::bench::ms_since(Start);
    const double ClickCpuMs = thread_cpu_ms() - ClickCpuStart;
    while (sections_of(Screen)->is_generating() && qz::bench::ms_since(Start) < 60'000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    OnScreen.push_back(qz::bench::ms_since(Start));
    App.IsRecording = false;
    settle(Screen);
    PerSection.push_back((App.BusyMs + ClickMs) / double(Batch.size()));
    CpuPerSection.push_back((App.BusyCpuMs + ClickCpuMs) / double(Batch.size()));
    Longest.push_back(std::max(App.LongestMs, ClickMs));
    std::printf("batch of %lld: %.0f ms on the screen, %.1f ms interface work per section (%.1f ms on the CPU), "
                "longest stall %.1f ms; document %s, %d pages\n",
                static_cast<long long>(Batch.size()), OnScreen.back(), PerSection.back(), CpuPerSection.back(),
                Longest.back(),
                qPrintable(document_fingerprint(*editor_of(Screen)->document())), editor_of(Screen)->page_count());
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("median of %d: %.1f ms interface work per placed section (aim: under 40 ms; %.1f ms on the CPU), "
              "longest stall %.1f ms (aim: under 100 ms), %.0f ms on the screen (%d ms of it the queue's pauses)\n",
              qz::bench::RUNS, qz::bench::median(PerSection), qz::bench::median(CpuPerSection),
              qz::bench::median(Longest), qz::bench::median(OnScreen),
              int(Batch.size()) * qz::generation_queue::STEP_DELAY_MS);
}

}  // namespace

int main(int argc, char** argv) {
  const qz::bench::PrivateHome Home;
  TimedApplication App(argc, argv);
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  qz::proposal_maker_screen::register_screen();

  // The standard sections, then custom ones, each of twelve paragraphs and a cost table.
  QStringList Names;
  for (const qz::SectionDefinition& S : qz::proposal::STANDARD_SECTIONS()) Names << S.Name;
  QStringList Custom;
  for (int I = 1; Names.size() + Custom.size() < 34; ++I) Custom << QStringLiteral("Field Note %1").arg(QChar('A' + I));
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p style='page-break-after:always'>Asha Trust</p>");
  int Seed = 0;
  int Number = 0;
  for (const QString& Name : Names + Custom) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. %2</h1>").arg(++Number).arg(Name);
    for (int P = 0; P < 12; ++P) Html += qz::bench::paragraph_html(qz::bench::paragraph_words(++Seed));
    Html += qz::bench::cost_table_html();
  }

  qz::GrantCall Call;
  Call.Title = QStringLiteral("Water call");
  for (int I = 0; I < 12; ++I)
    Call.Checklist.push_back({{"Category", "Narrative"}, {"Text", "Describe how community health workers train villages"}});
  Call.Checklist.push_back({{"Category", "Budget"}, {"Text", "Admin cost cap 10%"}});
  qz::Proposal Record;
  Record.Title = QStringLiteral("Bench");
  Record.ContentHtml = Html;
  Record.CustomSectionNames = Custom;
  Record.GrantCallId = qz::GrantCallRepository().save(Call);
  const std::int64_t Id = qz::ProposalRepository().save(Record);

  qz::ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  Screen.show();
  Screen.open_saved_proposal(int(Id));
  QApplication::processEvents();
  QTextDocument& Document = *editor_of(Screen)->document();
  std::printf("document: %d blocks, %d pages, %d checklist rows\n", Document.blockCount(), editor_of(Screen)->page_count(),
              sections_of(Screen)->list_widget->count());

  std::vector<double> Times;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    QTextCursor Caret(Document.findBlockByNumber(Document.blockCount() * (Run + 1) / (qz::bench::RUNS + 1)));
    editor_of(Screen)->setTextCursor(Caret);
    const auto Start = std::chrono::steady_clock::now();
    Screen.side_panels().refresh_sections_panel();
    Times.push_back(qz::bench::ms_since(Start));
    QApplication::processEvents();
  }
  for (double T : Times) std::printf("sections refresh: %.1f ms\n", T);
  std::printf("median of %d: %.1f ms (aim: under 50 ms)\n", qz::bench::RUNS, qz::bench::median(Times));
  Screen.hide();
  time_batch(App);
  return 0;
}
