#pragma once

#include "screens/proposal_maker/open_proposal.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>

namespace qz {

// The test seam of OpenProposal, its friend: what only a test sets (the clock, a chart folder of
// the test's own) or waits on (the saves still due). The program never reaches these.
struct OpenProposalTestSeam {
  // Where "now" comes from for the saved time: a test moves the clock.
  static void set_clock(OpenProposal& Open, std::function<QDateTime()> Clock) { Open.set_clock(std::move(Clock)); }
  // The charts are kept in Folder from here on, not in the data folder the test binary shares.
  static void set_chart_folder(OpenProposal& Open, const QString& Folder) { Open.set_chart_folder(Folder); }
  // A save is due after the pause of typing, or one runs or waits on a worker.
  static bool is_save_pending(const OpenProposal& Open) { return Open.is_save_pending(); }
  // Waits for the running background save and takes its result in, then makes what waited for it.
  static void finish_background_save(OpenProposal& Open) { Open.finish_background_save(); }
};

}  // namespace qz
