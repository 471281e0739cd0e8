// The longest the interface thread stops answering while the Sections panel writes a batch of
// nine offline sections (banners, tables and charts) into a fresh proposal, from the click on
// Generate until the screen has settled (its timers, the autosave among them, have run out).
//
// A watchdog timer on the interface thread ticks every few milliseconds; the longest gap between
// two ticks, less the tick, is the batch's longest stall: whatever held the thread (its own work,
// a wait for a lock or for the disk) shows in it. Run it while another program loads the disk:
//
//   while :; do dd if=/dev/zero of=/tmp/load bs=1M count=4000 oflag=direct; done &
//   build/bench/generation_stall [BATCHES, default 20]
//
// (and remove /tmp/load afterwards). Aim: no stall over 100 ms in any batch.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench_screen.h"
#include "bench_support.h"
#include "core/qt_connect.h"
#include "models/proposal.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/ai/text_provider.h"

namespace {

constexpr int TICK_MS = 5;

// The longest gap between two ticks of a timer on this thread, since the last reset.
class Watchdog {
 public:
  Watchdog() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(TICK_MS);
    qz::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
  }
  void start() {
    longest_ = {};
    clock_.start();
    started_.start();
    cpu_at_tick_ = thread_cpu_ms();
    queue_at_tick_ = run_queue_ms();
    timer_.start();
  }
  // The longest stall up to now, the stretch since the last tick included.
  struct Stall {
    double Ms = 0;
    double CpuMs = 0;    // of it, the time the thread ran on the processor
    double QueueMs = 0;  // the time it was ready but waited for a processor (a busy machine)
    double AtMs = 0;     // when it ended, from the start
    // The rest the thread waited on something: a lock, another thread, the disk.
    double blocked_ms() const { return std::max(0.0, Ms - CpuMs - QueueMs); }
  };
  Stall stop() {
    tick();
    timer_.stop();
    return longest_;
  }

 private:
  static double thread_cpu_ms() {
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return double(Now.tv_sec) * 1000.0 + double(Now.tv_nsec) / 1e6;
  }
  // The time this thread has waited for a processor while ready to run, in ms (0 where the
  // system does not tell).
  static double run_queue_ms() {
    std::FILE* File = std::fopen("/proc/thread-self/schedstat", "r");
    if (File == nullptr) return 0;
    unsigned long long Running = 0, Waiting = 0;
    const int Read = std::fscanf(File, "%llu %llu", &Running, &Waiting);
    std::fclose(File);
    return Read == 2 ? double(Waiting) / 1e6 : 0;
  }
  void tick() {
    const double Gap = double(clock_.nsecsElapsed()) / 1e6 - TICK_MS;
    const double Cpu = thread_cpu_ms();
    const double Queue = run_queue_ms();
    if (Gap > longest_.Ms) longest_ = {Gap, Cpu - cpu_at_tick_, Queue - queue_at_tick_, double(started_.elapsed())};
    cpu_at_tick_ = Cpu;
    queue_at_tick_ = Queue;
    clock_.restart();
  }

  QTimer timer_;
  QElapsedTimer clock_;
  QElapsedTimer started_;
  double cpu_at_tick_ = 0;
  double queue_at_tick_ = 0;
  Stall longest_;
};


using qz::bench::editor_of;
using qz::bench::sections_of;

void settle(qz::ZozozuviVazazScreen& Screen) { qz::bench::settle(Screen, 1500, 60'000, 20); }

}  // namespace

int main(int argc, char** argv) {
  const qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  const int Batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  qz::proposal_maker_screen::register_screen();
  qz::bench::save_batch_profile();
  Watchdog Dog;
  std::vector<double> Longest;
  for (int Run = 0; Run < Batches; ++Run) {
    qz::ZozozuviVazazScreen Screen;
    qz::bench::open_batch_proposal(Screen, Run);
    const auto Start = std::chrono::steady_clock::now();
    Dog.start();
    sections_of(Screen)->generate_button->click();
    while (sections_of(Screen)->is_generating() && qz::bench::ms_since(Start) < 120'000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double Generated = qz::bench::ms_since(Start);
    settle(Screen);
    const Watchdog::Stall Stall = Dog.stop();
    Longest.push_back(Stall.Ms);
    std::printf("batch %2d: generated in %.0f ms, settled in %.0f ms, longest stall %.1f ms (%.1f ms on the "
                "processor, %.1f ms waiting for one, %.1f ms blocked; ended %.0f ms after the click)\n",
                Run + 1, Generated, qz::bench::ms_since(Start), Stall.Ms, Stall.CpuMs, Stall.QueueMs,
                Stall.blocked_ms(), Stall.AtMs);
    std::fflush(stdout);
  }
  const auto Over = std::count_if(Longest.begin(), Longest.end(), [](double Ms) { return Ms > 100; });
  std::printf("%d batches: longest stall %.1f ms, median of the batches' longest %.1f ms, %lld over 100 ms (aim: none)\n",
              Batches, *std::max_element(Longest.begin(), Longest.end()), qz::bench::median(Longest),
              static_cast<long long>(Over));
  return 0;
}
