#pragma once

#include <QTextDocument>

#include <functional>

namespace qz {

class OpenProposal;
class ProposalEditor;

// What every opening of a document runs on it, whether the document was loaded, restored from a
// version or built by an import. It brings the editor's work and the templates' together, so it
// sits above both.
namespace opening_tidy {

// The opening tidy: one Contents page kept (by Dedupe when given, else by the standard rule),
// duplicate sections merged, the first pages settled. A failing step is logged and the tidy goes
// on with the next one. Nothing without an open record.
void tidy_first_pages(ProposalEditor& Editor, OpenProposal& Open,
                      const std::function<int(QTextDocument&)>& Dedupe = {});

}  // namespace opening_tidy

}  // namespace qz
