#pragma once

#include <QString>

namespace qz::test {

// The offscreen screen a test binary starts on is 800 px wide, where a message box or a page
// lays out as on no real desktop. A check whose result depends on the screen's size runs itself
// once on that screen and again, in a child process of the same binary, on each wider screen.

// What the child did: its exit code (0 when the test passed there) and everything it printed.
struct ScreenRun {
  int ExitCode = -1;
  QString Output;
};

// Whether this process is such a child, started on a screen of its own: it must not start
// children itself.
bool is_screen_rerun();

// Runs the test running now again, alone, in a child on a Width x Height screen, and waits for
// it (up to TimeoutMs). A child that cannot be started or does not end in time counts as failed.
ScreenRun rerun_on_screen(int Width, int Height, int TimeoutMs = 120000);

}  // namespace qz::test
