#pragma once

class QFont;
class QString;
class QTextDocument;

// Picture symbols (emoji) in the print copy. The fonts that draw them in colour hold bitmaps only,
// which a PDF does not print: such a symbol would stand on the page as a blank or a box.
namespace qz::print_emoji {

// Removes from Document every emoji whose glyph, in its own run's font, is a colour bitmap or
// missing, with the variation selectors, skin tones and joined parts that belong to it; one
// space beside it goes too, so no gap or double space stays where it stood. Symbols the font
// draws as outlines (check marks, arrows, warning signs in most text fonts) stay. A paragraph or
// cell left empty keeps the symbol's format as its own, so its line stays as tall. One undo step;
// returns how many places lost a symbol (symbols side by side or one space apart count as one).
int remove_unprintable_emoji(QTextDocument& Document);
// The same rule for one line of plain text drawn in Font (a page's header or footer): Text
// without the symbols Font does not print and the space beside each.
QString remove_unprintable_emoji(const QString& Text, const QFont& Font);

}  // namespace qz::print_emoji
