#pragma once

#include <QString>

#include <optional>

#include "models/grant_call.h"

namespace qz {
struct ImportedProposal;
}

// What an imported file becomes before the proposal maker takes it in: the new proposal's title,
// the order its dates are written in, and its fonts.
// Pure rules: none of them touches the screen.
namespace qz::imported_file {

// The new proposal's title: the open one for a re-read; a template's own title (or the file's
// name without its extension); the grant call's title; "<NGO> — proposal" for a proposal; the
// file's name without its extension; "Imported Proposal" when the rule gives nothing.
QString imported_title(const QString& Kind, bool IsReread, const QString& OpenTitle, const QString& ImportedTitle,
                       const QString& SourcePath, const std::optional<GrantCall>& Call, const QString& NgoName);
// Whether a date written as FormattedMarch4 (4 March 2026 in the configured format) puts the
// day first: the first "4" before the first "3"; true when either digit is missing.
bool is_day_first_format(const QString& FormattedMarch4);

// The importer's HTML with its font placeholders resolved to the faces that register; a face
// that does not register falls back to its stack.
QString resolve_imported_fonts(const ImportedProposal& Imported);
// Html (the built document) resolved with Imported's face data.
QString resolve_fonts_in(const QString& Html, const ImportedProposal& Imported);

}  // namespace qz::imported_file
