#pragma once

#include "core/background_task.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QTimer>

#include <source_location>

namespace qz::test {

// The open proposal's forced save, the one of its timers that ticks at the forced save's
// interval; null without it. A test that waits for the retry of a failed save makes this timer
// tick soon (setInterval) instead of waiting out its interval.
inline QTimer* forced_save_timer(const OpenProposal& Open) {
  for (QTimer* Timer : Open.findChildren<QTimer*>())
    if (Timer->interval() == proposal_maker_screen::FORCED_AUTOSAVE_INTERVAL_MS) return Timer;
  return nullptr;
}

// The save that waits for the pause of typing, its single-shot timer; null without it. A test
// tells by it that a save is due, or that one no longer is.
inline QTimer* pause_save_timer(const OpenProposal& Open) {
  for (QTimer* Timer : Open.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
    if (Timer->isSingleShot()) return Timer;
  return nullptr;
}

// Waits until the open proposal has nothing left to write, or what it wrote failed (said by
// SaveFailed; the forced save tries again later), with no save of it due after the pause of
// typing or still on a worker. Each save's worker hands its result (the "Saved" label, a failing
// save's banner, the record's stored time) to the proposal as a posted call once it has ended:
// that call is taken in before the proposal is asked, and a save it starts is waited for too.
inline bool saves_settle(OpenProposal& Open, int TimeoutMs = GENEROUS_WAIT_MS,
                         const std::source_location& Where = std::source_location::current()) {
  const QTimer* Pause = pause_save_timer(Open);
  return poll_until(
      [&Open, Pause] {
        if (Pause->isActive() || background::running_count(&Open) != 0) return false;
        QCoreApplication::sendPostedEvents(&Open);
        return !Pause->isActive() && background::running_count(&Open) == 0 &&
               (!Open.has_unsaved_changes() || Open.is_save_failing());
      },
      TimeoutMs, "the open proposal's saves to settle", Where);
}

}  // namespace qz::test
