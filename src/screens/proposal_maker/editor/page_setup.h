#pragma once

#include <QTextDocument>

#include <optional>

#include "models/proposal.h"
#include "services/document/contents_fit.h"

class QWidget;

namespace qz {

class OpenProposal;
class ProposalEditor;

// The editor's sheets as the open record sets them up, and its first pages (the cover and the
// Contents page) settled on the document. Whatever changed the record's page or the document's
// first pages asks for these.
namespace page_setup {

// The editor takes Record's margins, its theme's body type at the printed size, the spacing it
// prints with and its page metrics.
void apply_to_editor(ProposalEditor& Editor, const Proposal& Record);
// Only the page metrics: A4, Record's margins and the header and footer strips.
void apply_page_metrics(ProposalEditor& Editor, const Proposal& Record);
// Isolates the Contents page and fits it and the cover to one page each on Open's document. Null
// without an open record or when the pass failed (logged, never shown); with AnnounceTo, a
// Contents page too long to fit is announced by a toast over it.
std::optional<FirstPagesResult> settle_first_pages(OpenProposal& Open, QWidget* AnnounceTo = nullptr);
// Whether a section inserted at Position of Open's document gets a page break before it, as the
// editor's print clone measures it on the record's page; false without an open record or once
// it ends.
bool new_section_starts_page(ProposalEditor& Editor, const OpenProposal& Open, int Position);
// Brings the editor's print clone up to the document ahead of the next such question; nothing
// without an open record or once it ends.
void prepare_new_section_page_break(ProposalEditor& Editor, const OpenProposal& Open);
}  // namespace page_setup

}  // namespace qz
