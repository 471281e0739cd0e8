// A process that dies of a segmentation fault with the fault log armed, for the tests of the fault
// log's stack dump: opens the fault log of $HOME's data folder, parks one thread in
// parked_thread_waits_for_the_fault (and, given "deaf", one more that blocks every signal in
// deaf_thread_waits_for_the_fault), and once they are parked writes to a page it may not touch, in
// fault_in_the_main_thread. It is linked with its symbols exported, so the dump names these
// functions. Exit status 2: the set-up failed before the fault.
#include "core/crash_logger.h"
#include "core/guarded.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

// Each parked thread writes one byte here once it is about to wait.
int Parked[2] = {-1, -1};
// Never set: the parked threads wait until the process ends. A wait that can end keeps the code
// after it, so the frame that called it still names its function.
std::atomic<bool> IsReleased{false};

// Sleeps: a wait the thread sanitizer's runtime lets a signal interrupt at once (it holds a
// signal back while a thread is inside most other calls).
void wait_until_released() {
  while (!IsReleased.load()) {
    const timespec Second{1, 0};
    ::nanosleep(&Second, nullptr);
  }
}

}  // namespace

extern "C" __attribute__((noinline)) void parked_thread_waits_for_the_fault() {
  const char Byte = 'p';
  if (::write(Parked[1], &Byte, 1) != 1) ::_exit(2);
  wait_until_released();
}

extern "C" __attribute__((noinline)) void deaf_thread_waits_for_the_fault() {
  sigset_t All;
  sigfillset(&All);
  ::pthread_sigmask(SIG_BLOCK, &All, nullptr);
  const char Byte = 'd';
  if (::write(Parked[1], &Byte, 1) != 1) ::_exit(2);
  wait_until_released();
}

extern "C" __attribute__((noinline)) void fault_in_the_main_thread(volatile int* Forbidden) {
  *Forbidden = 1;
  asm volatile("" ::: "memory");
}

int main(int argc, char** argv) {
  const rlimit NoCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &NoCore);
  const bool WithDeafThread = argc > 1 && std::strcmp(argv[1], "deaf") == 0;
  if (::pipe(Parked) != 0) return 2;
  void* Page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Page == MAP_FAILED) return 2;
  qz::crash_logger::install_segfault_handler();
  if (!qz::crash_logger::is_segfault_log_open()) return 2;

  std::thread Answering(
      [] { qz::guarded(QStringLiteral("parked thread"), [] { parked_thread_waits_for_the_fault(); }); });
  Answering.detach();
  int Waiting = 1;
  if (WithDeafThread) {
    std::thread Deaf([] { qz::guarded(QStringLiteral("deaf thread"), [] { deaf_thread_waits_for_the_fault(); }); });
    Deaf.detach();
    ++Waiting;
  }
  for (char Byte = 0; Waiting > 0; --Waiting) {
    if (::read(Parked[0], &Byte, 1) != 1) return 2;
  }
  fault_in_the_main_thread(static_cast<volatile int*>(Page));
  return 2;
}
