#pragma once

#include <QTextFormat>

class QTextDocument;

// The size at which the page layout and the editor show a document's pictures: never wider than
// the text column, never so tall that a line of the page's own text holding one is taller than a
// page's text, and smaller still when the page layout shrinks one to keep it on its page.
namespace qz::document_visuals {

// Lays every picture of Document out no wider than the text column it stands in, its height
// scaled in proportion, and a picture on a paragraph of the root frame of a document laid out in
// pages no taller than a page's text less a hair and less the depth below the line's base of the
// text beside it (alone on its line, none), its width scaled in proportion, so that its line fits
// on a page whole; the pictures' own sizes in the document stay as they are. A second call
// changes nothing. A picture whose format carries PICTURE_LAYOUT_SCALE_PROPERTY is laid out at
// that share of its fitted size.
void fit_pictures_to_text_width(QTextDocument& Document);
// Character-format property on a picture the page layout shows smaller so that it stays on its
// page: the factor, above 0 and below 1, on its fitted size. Custom properties are not written
// into HTML, so the factor never reaches the stored proposal or a copy of its text.
inline constexpr int PICTURE_LAYOUT_SCALE_PROPERTY = QTextFormat::UserProperty + 43;

}  // namespace qz::document_visuals
