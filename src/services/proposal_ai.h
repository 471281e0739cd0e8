#pragma once

#include <QString>

// The offline writing aids that need no model. For now: the tone the status band shows.
namespace qz::proposal_ai {

// "Informal", "Formal", "Simple", "Persuasive", or "Unknown" for blank text. Informal and
// formal marker phrases are counted as plain substrings of the lower-cased text; without a
// clear lead of informal markers, any formal marker or long sentences (over 20 words on
// average) read as formal, short ones (under 10) as simple, the rest as persuasive. Any thread.
QString detect_tone(const QString& Text);

// The mean number of words per sentence, sentences ending at runs of ".", "!" and "?"; 0 when
// the text holds none that is not blank.
double average_sentence_length(const QString& Text);

}  // namespace qz::proposal_ai
