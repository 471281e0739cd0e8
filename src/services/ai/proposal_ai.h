#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"

// The offline writing aids that need no model: the section drafter that fills fixed templates
// from the organisation's profile, the top-up that lengthens any draft with paragraphs grounded
// in the same profile, the phrase-table rewrite and the tone the status band shows. Every
// operation is a pure function of its arguments and deterministic; the tables are read-only
// constants. Safe on any thread; nothing here fails on text or on missing profile data.
namespace qz::proposal_ai {

// The finished offline draft of one section: the section's template (or the generic text for a
// name it has none for) filled from the profile and the linked grant call, every missing value
// replaced by a fallback phrase, then topped up to the section's minimum from the writing
// preferences. Paragraphs are separated by a blank line.
QString generate_section_draft(const QString& SectionName, const NGOProfile& NgoProfile,
                               const std::optional<GrantCall>& LinkedGrantCall);

// "Informal", "Formal", "Simple", "Persuasive", or "Unknown" for blank text. Informal and
// formal marker phrases are counted as plain substrings of the lower-cased text; without a
// clear lead of informal markers, any formal marker or long sentences (over 20 words on
// average) read as formal, short ones (under 10) as simple, the rest as persuasive.
QString detect_tone(const QString& Text);

// The common wording polish of the organisation prompt module, offered here too so that the
// offline provider finds all its text operations in one place.
QString polish_wording(const QString& Text,
                       const std::optional<AIWritingPreferences>& Preferences = std::nullopt);

// DraftText trimmed, followed by supporting paragraphs about the organisation until it holds at
// least MinimumWords words or the six paragraphs are used up. The given text comes back word for
// word; a paragraph whose opening already appears in it is skipped; a closing block
// ("Sincerely," and what follows it) stays last, and its words count towards the minimum.
QString expand_draft_to_minimum(const QString& DraftText, const QString& SectionName,
                                const NGOProfile& NgoProfile,
                                const std::optional<GrantCall>& LinkedGrantCall = std::nullopt,
                                int MinimumWords = proposal::MIN_SECTION_WORD_COUNT);

// The number of maximal runs of non-white-space characters. Not the selection expansion's
// letter-based count, which lives in its own module.
int word_count(const QString& Text);

// Where a letter's sign-off block begins in Text: the start of the first line that holds nothing
// but a closing phrase ("Sincerely,"), or -1 when there is none. The name and the contact lines
// below that line belong to the block.
qsizetype sign_off_start(const QString& Text);

// The offline rewrite of a passage: contractions expanded, wordy phrases shortened and, in mode
// "paraphrase" only, connectives swapped, each table in one pass; then the wording polish with
// the given preferences. Every other mode (tone changes included) is a plain rewrite. Blank text
// gives empty text.
QString rewrite_wording(const QString& Text, const QString& Mode = QStringLiteral("rewrite"),
                        const std::optional<AIWritingPreferences>& Preferences = std::nullopt);

namespace detail {

// Phrase and replacement, in table order (the order breaks ties between phrases of one length).
using PhraseTable = std::vector<std::pair<QString, QString>>;

const PhraseTable& contractions();
const PhraseTable& wordiness();
const PhraseTable& paraphrase_connectives();

// One left-to-right pass replacing whole phrases, letters in either case, longest phrase first;
// a straight apostrophe in a phrase also matches "’". A match that starts with a capital gets
// its replacement's first letter raised; nothing else of its case carries over. Replaced text
// is not scanned again.
QString replace_map(const QString& Text, const PhraseTable& Mapping);

// The six supporting paragraphs in their fixed order; the section name does not change them.
QStringList supporting_paragraphs(const QString& SectionName, const NGOProfile& NgoProfile,
                                  const std::optional<GrantCall>& LinkedGrantCall);

// Text trimmed, with "." added unless it is empty or ends in ".", "!" or "?".
QString sentence(const QString& Text);

// The mean number of words per sentence, sentences ending at runs of ".", "!" and "?"; 0 when
// the text holds none that is not blank.
double average_sentence_length(const QString& Text);

}  // namespace detail
}  // namespace qz::proposal_ai
