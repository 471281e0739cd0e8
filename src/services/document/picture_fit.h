#pragma once

#include <QTextFormat>

class QTextDocument;

// The size at which the page layout and the editor show a document's pictures: never wider than
// the text column, never so tall that a line holding one is taller than the room such a line gets
// on a page, and smaller still when the page layout shrinks one to keep it on its page.
namespace qz::document_visuals {

// Lays every picture of Document out no wider than the text column it stands in, its height
// scaled in proportion, and a picture on a paragraph of a document laid out in pages, in the root
// frame, a table's cell or any other frame (of a table inside a table, or a box, too), no taller
// than the room a line there gets on a page (a page's text; in a cell, less what its tables keep
// around the cell's lines on every page: their margins, borders and spacing, the cell's paddings,
// and the header rows the writer gave them, which the layout repeats; in another frame, less its
// top margin, border and padding on either side), less a hair and less the depth below the line's
// base of the text beside it (alone on its line, none), its width scaled in proportion, so that
// its line fits on a page whole; the pictures' own sizes in the document stay as they are. A
// second call changes nothing. A picture whose format carries PICTURE_LAYOUT_SCALE_PROPERTY is
// laid out at that share of its fitted size.
void fit_pictures_to_text_width(QTextDocument& Document);
// Character-format property on a picture the page layout shows smaller so that it stays on its
// page: the factor, above 0 and below 1, on its fitted size. Custom properties are not written
// into HTML, so the factor never reaches the stored proposal or a copy of its text.
inline constexpr int PICTURE_LAYOUT_SCALE_PROPERTY = QTextFormat::UserProperty + 43;

}  // namespace qz::document_visuals
