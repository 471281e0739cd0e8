#pragma once

class QWidget;

namespace qz {

class OpenProposal;

// The checks an action makes before it runs; each tells the writer in a box over Parent what is
// missing and what to do, and is false then.

// A proposal is open.
bool require_open_proposal(QWidget* Parent, const OpenProposal& Open);
// The organisation's profile has a name (read again first: it may have been saved since).
bool require_ngo_profile(QWidget* Parent, OpenProposal& Open);

}  // namespace qz
