#pragma once

#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "support/open_proposal_test_seam.h"
#include "support/wait.h"

#include <QTimer>

namespace qz::test {

// Waits until the open proposal has nothing left to write, then takes in the ended write's result.
// A write that has ended is already stored, but its result (the "Saved" label, a failing save's
// banner, the record's stored time) reaches the interface thread a moment later.
inline bool saves_settle(OpenProposal& Open, int TimeoutMs = GENEROUS_WAIT_MS) {
  if (!poll_until([&] { return !OpenProposalTestSeam::is_save_pending(Open); }, TimeoutMs)) return false;
  OpenProposalTestSeam::finish_background_save(Open);
  return true;
}

// The open proposal's forced save, the one of its timers that ticks at the forced save's
// interval; null without it. A test that waits for the retry of a failed save makes this timer
// tick soon (setInterval) instead of waiting out its interval.
inline QTimer* forced_save_timer(const OpenProposal& Open) {
  for (QTimer* Timer : Open.findChildren<QTimer*>())
    if (Timer->interval() == proposal_maker_screen::FORCED_AUTOSAVE_INTERVAL_MS) return Timer;
  return nullptr;
}

}  // namespace qz::test
