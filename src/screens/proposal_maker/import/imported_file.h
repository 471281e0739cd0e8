#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "models/grant_call.h"

namespace qz {
struct ImportedProposal;
}

// What an imported file becomes before the proposal maker takes it in: the new proposal's title,
// the order its dates are written in, whether the editor can take it in at all, and its fonts.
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

// What the editor lays out of an imported document, in characters: its text, and for each
// block (paragraph, heading, list item, table cell) the work of as many characters. The editor
// takes in a million of them in about a third of a second here; the screen's own work on the
// new proposal grows with them too, several times over.
inline constexpr qint64 LAYOUT_CHARACTERS_PER_BLOCK = 64;
inline constexpr qint64 MAX_IMPORT_LAYOUT_CHARACTERS = 1000000;
// The refusal of an import whose HTML is more than the editor takes in a moment (measured in
// one pass, on any thread), naming FileName and saying what to do; none when it fits.
std::optional<QString> editor_size_refusal(const QString& Html, const QString& FileName);

// The importer's HTML with its font placeholders resolved to the faces that register; a face
// that does not register falls back to its stack.
QString resolve_imported_fonts(const ImportedProposal& Imported);
// Html (the built document) resolved with Imported's face data.
QString resolve_fonts_in(const QString& Html, const ImportedProposal& Imported);

}  // namespace qz::imported_file
