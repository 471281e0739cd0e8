#pragma once

#include <QString>

class QTextDocument;

namespace qz {
struct Proposal;
namespace docx {
class Document;
}  // namespace docx
}  // namespace qz

// What the Word export writes around the body, shared by the export's two source files.
namespace qz::docx_exporter::detail {

// Text with every character that XML 1.0 cannot carry removed (control characters other than
// tab, line feed and carriage return, lone surrogates, U+FFFE and U+FFFF).
QString xml_safe(const QString& Text);

// Writes the Contents page numbers of a template proposal into its print copy, from a layout of
// the copy on the A4 content area less the proposal's margins and strips. A copy without
// template Contents rows is left as it is, page size included.
void number_contents_page(QTextDocument& Document, const Proposal& Record);

// The first section's page-number settings, header and footer: "{page}" and "{pages}" as live
// fields, the other tokens resolved, every run in the strips' size. With a cover the first page
// shows no strip, the next page is page 1 and the total leaves the cover out: it is the page
// number of the body's end (see mark_document_end), where without a cover it is NUMPAGES.
void write_header_and_footer(docx::Document& Output, const Proposal& Record, bool HasCover);

// With a cover, marks the end of the body written so far as the place whose page number is the
// total; called once the whole body is written. Without a cover it writes nothing.
void mark_document_end(docx::Document& Output, bool HasCover);

}  // namespace qz::docx_exporter::detail
