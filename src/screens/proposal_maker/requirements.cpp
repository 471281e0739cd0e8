#include "screens/proposal_maker/requirements.h"

#include "screens/proposal_maker/open_proposal.h"
#include "widgets/feedback.h"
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

bool require_text_shown(QWidget* Parent, const OpenProposal& Open, const QString& Action) {
  if (!Open.is_text_in_record()) return true;
  feedback::show_toast(Parent,
                       QStringLiteral("The proposal is still opening, so ") + Action +
                           QStringLiteral(" changed nothing. Try it again once the proposal's text shows."),
                       QStringLiteral("warning"));
  return false;
}

}  // namespace qz
