/*
 * Keeps one process-wide atomic flag, false until set, behind functions that change or read it.
 */
#include "support/fresh_state.h"

#include <atomic>

namespace qz::test {

namespace {
std::atomic<bool> IsKept{false};
}

void keep_state_across_this_suite() { IsKept = true; }
bool is_state_kept_across_this_suite() { return IsKept; }
void end_kept_state() { IsKept = false; }

}  // namespace qz::test
