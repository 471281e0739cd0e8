#pragma once

// Every test starts from a fresh state (an empty private home but for its fixed folders, cleared
// settings, no shared locale service or fonts left by an earlier test), so a test binary run as
// one process behaves as ctest's one process per test. A suite whose fixture builds state once for
// all its tests (a whole main window, which holds the shared services) keeps that state: it starts
// fresh once, before its fixture, and its tests then share it.
namespace qz::test {

// Called from a suite's SetUpTestSuite; lasts until the suite ends.
void keep_state_across_this_suite();
bool is_state_kept_across_this_suite();
// Called when a suite ends.
void end_kept_state();

}  // namespace qz::test
