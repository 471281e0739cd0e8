#pragma once

class QString;
class QWidget;

namespace qz {

class OpenProposal;

// The checks an action makes before it runs; each tells the writer in a box over Parent what is
// missing and what to do, and is false then.

// A proposal is open.
bool require_open_proposal(QWidget* Parent, const OpenProposal& Open);
// The organisation's profile has a name (read again first: it may have been saved since).
bool require_ngo_profile(QWidget* Parent, OpenProposal& Open);
// The proposal's text is in the editor, not still being read in (a long text opened, restored or
// shown again, an import's built document): the text read would replace whatever Action wrote
// meanwhile, and a save meanwhile stores the record's text, not the editor's. Otherwise a toast
// over Parent says Action changed nothing and to try it again once the text shows.
bool require_text_shown(QWidget* Parent, const OpenProposal& Open, const QString& Action);

}  // namespace qz
