#pragma once

#include <QSizeF>
#include <QString>
#include <QTextDocument>

#include <functional>

#include "screens/proposal_maker/editor/editor.h"

namespace qz {

class OpenProposal;

// What every opening of a document runs on it, whether the document was loaded, restored from a
// version or built by an import. It brings the editor's work and the templates' together, so it
// sits above both.
namespace opening_tidy {

// The opening tidy: one Contents page kept (by Dedupe when given, else by the standard rule),
// duplicate sections merged, the first pages settled. A failing step is logged and the tidy goes
// on with the next one. Nothing without an open record.
void tidy_first_pages(ProposalEditor& Editor, OpenProposal& Open,
                      const std::function<int(QTextDocument&)>& Dedupe = {});

// The opening tidy of a text read on a worker, run there on the worker's own document once its
// pages are laid out: the tidy at the hand-over then finds nothing to change, and the worker's
// pages stand. What it needs of the open record is taken on the interface thread
// (first_pages_apart); IsSettled says whether the worker settled the first pages.
struct FirstPagesApart {
  QSizeF ContentSize;
  QString BodyFontFamily;
  // A Contents page kept by a rule of the caller's own is left to the tidy at the hand-over.
  bool IsStandardDedupe = true;
  bool IsSettled = false;
  // The worker's tidy changed the text. A fit can overshoot (a cover shrunk below the share of
  // the page it is to fill), and the tidy at the hand-over then changes it once more: it is left
  // out only where the worker's tidy found the text settled as it was.
  bool IsChanged = false;
};
FirstPagesApart first_pages_apart(const OpenProposal& Open, bool IsStandardDedupe);

// On the worker: one Contents page kept, repeated sections merged and the first pages settled on
// Read, as tidy_first_pages does them on the editor's document; the settling is left to the
// tidy when Read's body is not yet in the proposal's type (the tidy sets it first). Touches
// nothing but Read. True when Read changed (its pages are then to be laid out again).
bool tidy_first_pages_apart(QTextDocument& Read, FirstPagesApart& FirstPages);

// On the worker, once the headings' sizes and the blocks' spacing are set on Read: its pages
// laid out on the editor's sheet with both page rules, then tidied as above, and laid out again
// on PageSize when the tidy changed it, so that the pages handed over hold for the tidied text.
ProposalEditor::PagesLaidOut lay_out_tidied_apart(QTextDocument& Read, const ProposalEditor::PagesApart& Page,
                                                  const QSizeF& PageSize, FirstPagesApart& FirstPages);

// At the hand-over: false when the worker settled the first pages for a page or a body type the
// open record no longer has (changed while the text was read), and the text is to be read again.
bool is_settled_for(const FirstPagesApart& FirstPages, const OpenProposal& Open);

}  // namespace opening_tidy

}  // namespace qz
