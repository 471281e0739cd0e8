#pragma once

#include "models/proposal_template.h"
#include "screens/proposal_maker/editor/section_writing.h"
#include "services/templates/locator.h"
#include "services/templates/merge.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class QTextDocument;

namespace qz {
class ProposalEditor;
class VisualStore;
struct GrantCall;
struct NGOProfile;
struct ThemeDefinition;
}  // namespace qz

namespace qz {

// What one application did.
struct ApplyResult {
  QStringList KeptSectionNames;
  QStringList AddedSectionNames;
  QStringList RemovedSectionNames;
  QStringList MergedSectionNames;
  QStringList MovedSectionNames;
  double BodyPointSize = 0.0;
  int MergedContentsPages = 0;
  bool IsCoverFitted = false;
  bool IsCoverAdded = false;
  int VisualCount = 0;
  int SampleVisualCount = 0;
  QStringList CustomSectionNames;
};

}  // namespace qz

// Applying a catalogue template to the proposal open in the editor without changing a written
// word: untouched sections of an earlier template go, repeated sections merge, missing ones are
// added, the top-level sections take the template's order and numbers, a cover is added where
// there is neither a cover nor a Contents page, one Contents page lists the sections, and the
// document takes the theme's type and colours. All of it is one edit block: one undo reverts it.
namespace qz::template_apply {

// Applies Template to Document as one undo step, by the editor's writing rules With. Title is
// used only for a cover it adds; PageContentSize, when given, fits the cover and the Contents page
// to one page each. Reads and writes nothing but Document and the pictures it draws into Store,
// so it runs on any thread, on a document that belongs to it: a copy of the editor's, made for a
// worker (document_clone::clone_for_worker), on a long proposal. A failure inside is passed on,
// with the edit block closed.
ApplyResult apply_template(QTextDocument& Document, const section_writing::Rules& With,
                           const ProposalTemplate& Template, const NGOProfile& Profile, const GrantCall* GrantCall_,
                           const ThemeDefinition& Theme, const QString& Title, const VisualStore* Store = nullptr,
                           const std::optional<QSizeF>& PageContentSize = std::nullopt);
// The same on the editor's own document.
ApplyResult apply_template(ProposalEditor& Editor, const ProposalTemplate& Template, const NGOProfile& Profile,
                           const GrantCall* GrantCall_, const ThemeDefinition& Theme, const QString& Title,
                           const VisualStore* Store = nullptr,
                           const std::optional<QSizeF>& PageContentSize = std::nullopt);

// Refills a template Contents table after a section move; false (nothing changed) without one.
bool refill_template_contents(ProposalEditor& Editor);

// The merge of repeated top-level sections as one undo step of its own.
QStringList merge_duplicate_sections(ProposalEditor& Editor);

// The most characters a document holds for the merge to run when it is loaded. The merge lays out
// again, on the interface thread, all that it moves: some 0.15 s for 150 printed pages that each
// repeat a section, and more in proportion on a longer document. A longer one keeps its sections
// as they are when loaded (nothing is lost; applying a template still merges them).
inline constexpr int MAX_LOAD_MERGE_CHARACTERS = 500'000;

// The merge that every load runs, as one undo step; nothing on a document longer than
// MAX_LOAD_MERGE_CHARACTERS.
QStringList merge_duplicate_sections_on_load(ProposalEditor& Editor);
// The same merge on a document no editor shows (a worker's, read for an opening): the editor's
// would leave the same text.
QStringList merge_duplicate_sections_on_load(QTextDocument& Document);

// The inside of the module, shared with its tests.
namespace detail {

// Removes, last first, the sections that hold only a template's guide line and pictures and that
// Template does not have. Gives their names without number.
QStringList remove_untouched_sections(QTextDocument& Document, const ProposalTemplate& Template);

// Makes the one Contents page list every top-level heading as it now reads: a template table is
// refilled where it stands, another kind of Contents page is replaced at its place, and a new one
// goes to At or after the cover. Opens no edit block of its own.
void write_contents(QTextDocument& Document, const section_writing::Rules& With, std::optional<int> At = std::nullopt);
}  // namespace detail

}  // namespace qz::template_apply
