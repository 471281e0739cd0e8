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
}  // namespace page_setup

}  // namespace qz
