#pragma once

#include <QRegularExpression>
#include <QString>

// The reading of a donor's template: the patterns that tell a donor's fill-in markers, label
// fields, instructions and length limits, and the two tests built on them. Pure; the patterns
// are built at first use and only read afterwards; any thread.
namespace qz::import_template {

// A label of 2 to 61 characters beginning with a Latin letter, an ASCII or full-width colon, then
// at most one blank marker (two or more underscores, three or more dots, one or more "…", or a
// text in square brackets) and nothing else but white space. Case-sensitive.
const QRegularExpression& LABEL_FIELD_PATTERN();
// A fill-in marker anywhere in a text: an instruction word in square or angle brackets, a token
// in braces, four or more underscores, six or more dots, two or more "…", or a word processor's
// empty-control prompt. Case-insensitive.
const QRegularExpression& PLACEHOLDER_PATTERN();
// A donor's instruction: a text that opens with an asking verb (after an optional "(" and
// "please"), says "should include/cover/..." or "must include/cover/describe", or opens with
// guidance, note, instruction(s), hint or tip and a colon or hyphen. Case-insensitive.
const QRegularExpression& INSTRUCTION_PATTERN();
// A stated length limit; the number and unit are captured in groups (1, 2), (3, 4) or (5, 6),
// whichever alternative matched. Case-insensitive.
const QRegularExpression& LIMIT_PATTERN();

// An unanswered label field ("Organisation name: ______"): LABEL_FIELD_PATTERN matches from the
// start and the text before the first ASCII colon has at most 8 words.
bool is_label_field(const QString& Text);

// A text that is essentially a placeholder: once stripped it holds a PLACEHOLDER_PATTERN match,
// and with every match removed and " :-–" stripped from both ends at most 6 words are left.
bool is_placeholder_text(const QString& Text);

}  // namespace qz::import_template
