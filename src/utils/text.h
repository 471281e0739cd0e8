#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// The exact text rules the program's behaviour is written in. Qt's own helpers differ in small
// silent ways (QChar::isSpace misses U+001C..U+001F, QString::size() counts UTF-16 units,
// QChar::toTitleCase maps one unit only), so every caller goes through these instead.
//
// "White space" everywhere below is this set: U+0009..U+000D, U+001C..U+001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000. The zero-width space
// U+200B and the Mongolian vowel separator U+180E are not white space.
namespace qz::text {

bool is_space(char32_t C) noexcept;
inline bool is_space(QChar C) noexcept { return is_space(char32_t(C.unicode())); }

// White space removed at both ends, at the start, or at the end.
QString strip(const QString& Text);
QString lstrip(const QString& Text);
QString rstrip(const QString& Text);
// Any of the code points in Chars removed at both ends, at the start, or at the end; an empty
// Chars removes nothing.
QString strip(const QString& Text, const QString& Chars);
QString lstrip(const QString& Text, const QString& Chars);
QString rstrip(const QString& Text, const QString& Chars);

// The words of Text: maximal runs of non-white-space, never an empty item. With MaxSplit >= 0
// at most that many splits are made and the last item is the rest of the text with its
// leading white space removed (its trailing white space stays).
QStringList split(const QString& Text, qsizetype MaxSplit = -1);

// Text cut at every line boundary: "\n", "\r\n", "\r", U+000B, U+000C, U+001C, U+001D, U+001E,
// U+0085, U+2028, U+2029. A final boundary gives no empty last line; "" gives no lines. With
// KeepEnds each line keeps the boundary that ended it.
QStringList split_lines(const QString& Text, bool KeepEnds = false);

// Every run of white space made one space, and none at the ends.
QString collapse(const QString& Text);

// The number of code points (a surrogate pair counts once, a lone surrogate once).
qsizetype code_point_length(const QString& Text);
// The first MaxCodePoints code points of Text (all of it when shorter; nothing for 0 or less).
// A surrogate pair is never split.
QString cut(const QString& Text, qsizetype MaxCodePoints);

// The first code point upper-cased with the full mapping ("ßa" gives "SSa"), the rest unchanged.
QString upper_first(const QString& Text);
// Title case: a code point that follows a cased character is lower-cased, every other one is
// title-cased (full mappings both). Only cased characters count as letters here, so digits,
// apostrophes and letters of uncased scripts start a new word: "they're 1st" gives "They'Re 1St".
// A capital sigma that ends a word becomes the final form.
QString title_case(const QString& Text);
// Whether C has the Unicode property Cased (upper, lower or title case letters and the few
// symbols and modifier letters that carry a case).
bool is_cased(char32_t C) noexcept;

// A whole integer in decimal: optional surrounding white space, an optional "+" or "-", then
// decimal digits of any script (general category Nd, read by their values), single underscores
// allowed between digits. Anything else (empty text, "1.0", "1,000", "0x10", trailing text) and
// values outside the range of long long give no value. The surrounding white space is the
// ASCII part of the set without U+001C..U+001F, plus every non-ASCII white-space character.
std::optional<long long> parse_int(const QString& Text);
// A decimal number: the same white space, sign and digits as parse_int, then the usual decimal
// forms ("1.5", ".5", "5.", "1e3", "1E-3"; underscores only between digits) or "inf",
// "infinity", "nan" in any letter case. Too large gives an infinity, too small zero; callers
// that need a finite value test for it. Anything else gives no value.
std::optional<double> parse_decimal(const QString& Text);

// Unicode full case folding (the common and full mappings): "Straße" and "STRASSE" both give
// "strasse", "ﬁ" gives "fi". QString::toCaseFolded uses the simple mappings only and keeps
// "ß". Lone surrogates stay as they are.
QString casefold(const QString& Text);

// The number of words of Text, as split() finds them.
inline int word_count(const QString& Text) { return int(split(Text).size()); }
// True when Text holds nothing but white space (the white space strip() removes).
bool is_blank(const QString& Text);

// The regular English plural of a noun (or of the last word of a phrase): a "y" after a
// consonant becomes "ies" ("Locality", "Localities"), a noun ending in "s", "x", "z", "ch" or "sh"
// takes "es" ("Parish", "Parishes"), every other noun "s" ("District", "Districts"; "Day",
// "Days"). The ending keeps the case of the last letter ("CITY", "CITIES"). Irregular plurals are
// the caller's to give.
QString plural(const QString& Noun);

// A count and its noun as a person reads it: "1 milestone", "0 milestones", "2 milestones". One
// takes the singular; every other count, zero and negatives included, the plural, which is
// plural(One) unless Many gives another ("1 success story", "2 success stories").
QString count_of(long long Count, const QString& One, const QString& Many = {});

}  // namespace qz::text
