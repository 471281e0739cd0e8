#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/ngo_profile.h"

// The organisation's side of every prompt: the token estimate, the whole-block gate, the
// line-end rule and the deterministic wording polish with its term passes and figure check.
// Pure functions of their arguments; any thread.
namespace qz::ngo_profile_ai {

// Characters per estimated token; no tokenizer is consulted anywhere.
inline constexpr int CHARS_PER_TOKEN = 4;
// A line of more words than this that lacks final punctuation is a finished sentence.
inline constexpr int SHORT_LINE_WORD_LIMIT = 8;

// 0 for empty text, otherwise the code-point length divided by CHARS_PER_TOKEN (remainder
// dropped), at least 1.
int estimate_tokens(const QString& Text);

// The sentence split shared by the prompt compilers: every run of white space right after
// ".", "!" or "?"; the end mark stays with the sentence before it.
const QRegularExpression& sentence_split_pattern();

// The wording polish: spacing, repeated punctuation, capitals and a full stop where the line-end
// rule asks for one, line by line; then, with Preferences, the banned-term replacements, glossary
// expansions, spelling preference and do-not-mention rule, in that order. Never calls a model.
QString polish_wording(const QString& Text,
                       const std::optional<AIWritingPreferences>& Preferences = std::nullopt);

// The allowance of the identity block of the system prompt; the profile dialogs read it.
inline constexpr int TOKEN_BUDGET = 60;

// The four preference passes that polish_wording runs, in this order. Each returns Text
// unchanged when its preference list is empty.
// Every banned phrase (any letter case, also inside longer words) replaced by its preferred
// term as written; a blank preferred term rewrites the phrase in its own spelling.
QString apply_banned_terms(const QString& Text, const AIWritingPreferences& Preferences);
// The first whole-word occurrence of each acronym expanded, unless the expansion is already
// written anywhere in the text.
QString apply_glossary(const QString& Text, const AIWritingPreferences& Preferences);
// Every -ise/-ize verb form brought to the preferred spelling; words whose "-ise" is not the
// verb ending (advertise, exercise ...) are never changed.
QString apply_spelling(const QString& Text, const AIWritingPreferences& Preferences);
// Every whole-word occurrence of a name never to mention replaced by "[redacted]".
QString apply_do_not_mention(const QString& Text, const AIWritingPreferences& Preferences);

// The numbers written in Text that are not among the approved figures (the user's list plus every
// proof-point figure), compared by digits with thousands separators ignored; numbers below 100 and
// plain years 1900-2100 are ignored; an empty approved list turns the check off.
QStringList unapproved_figures(const QString& Text, const AIWritingPreferences& Preferences);

namespace detail {

// The whole-block gate: Text unchanged when it is non-empty, BudgetTokens > 0 and its estimate
// is within BudgetTokens; otherwise empty. A block is never cut.
QString fit(const QString& Text, int BudgetTokens);

// For one non-empty line without its indentation and list marker: false when it ends in one of
// ".!?:;,—-" or is one bold run ("**...**" with at most ":" or "."), else true when it holds more
// than SHORT_LINE_WORD_LIMIT words.
bool needs_terminal_stop(const QString& Body);

}  // namespace detail
}  // namespace qz::ngo_profile_ai

// ---- the "About the Organization" preview ----
namespace qz::ngo_profile_ai {

// The profile as the rich-text "About the Organization" section: a fixed style sheet, the
// title, a fact line, the lead sentence, the tagline and one sub-heading per filled part of the
// profile. Every profile text is escaped. A profile with nothing to show gives the style sheet
// and a notice.
QString compose_about_the_organization_html(const NGOProfile& Profile);

namespace detail {

// "Lead-in: rest" at the start of a paragraph block (the lead-in 2 to 70 characters, no colon
// or line feed in it).
const QRegularExpression& lead_in_pattern();

// One escaped <p> per block of Text separated by blank lines; a leading "Lead-in:" in bold and
// line feeds as <br>. Empty for white-space-only text.
QString rich_paragraphs(const QString& Text);

}  // namespace detail
}  // namespace qz::ngo_profile_ai
