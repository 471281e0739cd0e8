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

// Lays the print copy out on the printed sheet and applies the page rules to it, as the PDF does:
// the breaks the rules set (a heading kept with what follows it, a table kept on one page) then
// stand in the copy as page-break flags, which the body carries into the file, and the tables
// carry their repeated header rows.
// A template proposal's Contents page numbers are written from these pages.
void lay_out_printed_pages(QTextDocument& Document, const Proposal& Record);

// The first section's page-number settings, header and footer: "{page}" and "{pages}" as live
// fields, the other tokens resolved, every run in the strips' size. With a cover the first page
// shows no strip, the next page is page 1 and the total leaves the cover out: it is the page
// number of the body's end (see mark_document_end), where without a cover it is NUMPAGES.
void write_header_and_footer(docx::Document& Output, const Proposal& Record, bool HasCover);

// With a cover, marks the end of the body written so far as the place whose page number is the
// total; called once the whole body is written. Without a cover it writes nothing.
void mark_document_end(docx::Document& Output, bool HasCover);

}  // namespace qz::docx_exporter::detail
