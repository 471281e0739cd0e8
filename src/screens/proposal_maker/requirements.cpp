#include "screens/proposal_maker/requirements.h"

#include "screens/proposal_maker/open_proposal.h"
#include "widgets/prompter.h"

namespace qz {

bool require_open_proposal(QWidget* Parent, const OpenProposal& Open) {
  if (Open.is_open()) return true;
  prompter::current().information(Parent, QStringLiteral("No Proposal Open"),
                                  QStringLiteral("Open or start a proposal first."));
  return false;
}

bool require_ngo_profile(QWidget* Parent, OpenProposal& Open) {
  // The held profile may predate a name saved on the Profile page since: it is read again before
  // refusing, so the writer is not sent to complete what is already complete.
  if (Open.ensure_profile_named()) return true;
  prompter::current().warning(
      Parent, QStringLiteral("Profile Required"),
      QStringLiteral("Please complete your Profile (at least the organization name) before generating or exporting a "
                     "proposal."));
  return false;
}

}  // namespace qz
