#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/region_profile.h"
#include "models/ngo_profile.h"
#include "services/ai/budgets.h"

#include <utility>
#include <vector>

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

// ---- The organisation block of the system prompt ----
//
// One paragraph of plain sentences, compiled afresh on every call from the profile and its
// writing preferences, in this fixed order: header, credentials, geography, proof figures,
// priority fields, past work, writing rules, extra facts with the voice sample last. Each block is
// charged to its own allowance of the PromptBudget, so a long mission cannot eat the grant call's
// space. Credentials and proof figures drop whole sentences; the geography line is rolled up,
// never cut; the priority fields share the identity allowance and are the one place text is cut
// (visibly, with "…"); past work and extras go in whole or not at all; the writing rules are never
// budgeted, so no squeeze can take the guardrails away.

// The default identity allowance, shown by the preferences dialog.
inline constexpr int TOKEN_BUDGET = ai_budgets::IDENTITY_TOKENS;

// The field-group keys of the identity allowance, in the order their texts are built.
inline constexpr QStringView FIELD_MISSION = u"mission";
inline constexpr QStringView FIELD_APPROACH = u"approach";
inline constexpr QStringView FIELD_RECOGNITION = u"recognition";
inline constexpr QStringView FIELD_REST = u"rest";

// Field key and its text, in the order mission, approach, recognition, rest; only groups with text.
using FieldSections = std::vector<std::pair<QString, QString>>;

struct SystemPromptReport {
  QString PromptText;       // exactly what compile_system_prompt returns
  QStringList IncludedKeys;  // field groups whose opening 40 characters reached the prompt
  QStringList TrimmedKeys;   // field groups left out, or cut shorter than 40 characters
};

// Budget absent: the roomy tier's allocation for this organisation (its TokenBudget, 0 meaning
// no override, and whether it has past work). Region absent: the neutral region.
QString compile_system_prompt(const NGOProfile& Profile, const std::optional<PromptBudget>& Budget = std::nullopt,
                              const std::optional<RegionProfile>& Region = std::nullopt);
// The same block with the field groups it kept and left out, recomputed from the block's text so
// that the report can never change what the model receives.
SystemPromptReport compile_system_prompt_report(const NGOProfile& Profile,
                                                const std::optional<PromptBudget>& Budget = std::nullopt,
                                                const std::optional<RegionProfile>& Region = std::nullopt);

// Whether the preferences hold a named programme, a proof point with a claim or a nameable
// partner: exactly when the past-work block has text.
bool has_past_work(const AIWritingPreferences& Preferences);

// The stated country (trimmed) when there is one, else the region's country, else empty.
QString country_for_profile(const NGOProfile& Profile, const std::optional<RegionProfile>& Region = std::nullopt);

// The plain-text "About the Organization" section: an introduction sentence, then one paragraph
// per filled-in part of the profile, separated by one blank line; a fixed message when the
// profile yields no paragraph at all. Never calls the model.
QString compose_about_the_organization(const NGOProfile& Profile);

// Returned by compose_about_the_organization when the profile gives nothing to write.
inline constexpr QStringView ABOUT_NOT_ENOUGH_DATA =
    u"Not enough profile data yet to preview this section -- fill in Mission, Vision, or Focus & SDGs first.";

namespace detail {

// As many items as fit BudgetTokens joined by single spaces, taken in order; the first that does
// not fit ends the walk, so a later shorter item is never tried.
QString fit_items(const QStringList& Bits, int BudgetTokens);
QString compile_credentials(const NGOProfile& Profile, int BudgetTokens = ai_budgets::CREDENTIALS_TOKENS,
                            const std::optional<RegionProfile>& Region = std::nullopt);
QString compile_geography(const NGOProfile& Profile, int BudgetTokens = ai_budgets::GEOGRAPHY_TOKENS);
QString compile_proof(const NGOProfile& Profile, int BudgetTokens = ai_budgets::PROOF_TOKENS);
FieldSections build_field_sections(const NGOProfile& Profile);
QString build_past_work(const AIWritingPreferences& Preferences);
QString build_writing_rules(const AIWritingPreferences& Preferences);
QString build_extra_facts(const AIWritingPreferences& Preferences);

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
