#pragma once

#include "screens/proposal_maker/open_proposal.h"
#include "support/wait.h"

namespace qz::test {

// Waits until the open proposal has nothing left to write, then takes in the ended write's result.
// A write that has ended is already stored, but its result (the "Saved" label, a failing save's
// banner, the record's stored time) reaches the interface thread a moment later.
inline bool saves_settle(OpenProposal& Open, int TimeoutMs = GENEROUS_WAIT_MS) {
  if (!poll_until([&] { return !Open.is_save_pending(); }, TimeoutMs)) return false;
  Open.finish_background_save();
  return true;
}

}  // namespace qz::test
