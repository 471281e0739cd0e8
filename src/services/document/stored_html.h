#pragma once

#include <QString>

class QTextDocument;

// The HTML a proposal's text is stored as, read back into the same blocks and sizes.
namespace qz::stored_html {

// Document's HTML as the toolkit writes it, with the one thing its writer leaves out put back: a
// table cell holding only an empty paragraph is written as an empty cell, so a paragraph there
// with a height of its own (an imported rule: a one-cell table two pixels tall) would be read
// back at the body's line height. Such a paragraph is written into its cell. Any document; the
// thread it belongs to.
QString write(const QTextDocument& Document);

}  // namespace qz::stored_html
