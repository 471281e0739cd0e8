#pragma once

#include <QString>
#include <QStringList>

// The named problems with which generated text is judged, and the acceptance test of one model
// reply. The problem texts are told to the model when it is asked again and shown to the user
// as the reason of a review marker, so they are exact. Pure functions; any thread.
namespace qz::import_output_check {

inline constexpr QStringView P_META = u"talks about the task instead of writing it (no 'Here is', 'As an AI', 'Note:')";
inline constexpr QStringView P_UNFINISHED = u"ends mid-sentence";
inline constexpr QStringView P_REPEATED = u"repeats a sentence";
inline constexpr QStringView P_PLACEHOLDER = u"leaves a placeholder or blank to fill";
inline constexpr QStringView P_LANGUAGE = u"not written in English";
inline constexpr QStringView P_MARKDOWN = u"contains formatting symbols";
inline constexpr QStringView P_TOO_SHORT = u"too short to be a paragraph";
inline constexpr QStringView P_MISSING = u"the text did not reach the document";
inline constexpr QStringView P_DUPLICATE = u"repeats another section";
inline constexpr QStringView P_FOREIGN = u"mentions the source organisation";
inline constexpr QStringView P_COPY = u"copies the source's wording";
inline constexpr QStringView P_OVER_LIMIT = u"over the donor's limit";
inline constexpr QStringView P_HEADING = u"a heading is missing or out of order";
inline constexpr QStringView P_GRANT_META = u"talks about the grant call or application instead of the project";
inline constexpr QStringView P_PLAN_LABEL = u"starts a sentence with a label such as 'Context' or 'Claim'";
inline constexpr QStringView P_NAME_REPEATED =
    u"names the organisation more than once (name it once, then write 'we' and 'our')";
inline constexpr QStringView P_REPEATS_EARLIER = u"repeats a sentence from an earlier section";
inline constexpr QStringView P_SAME_MEANING = u"two sentences say the same thing \u2014 make every sentence a new point";

// A draft with one of these problems is unusable however good it is otherwise.
inline constexpr QStringView UNUSABLE_PROBLEMS[] = {P_META, P_PLACEHOLDER, P_LANGUAGE};

// A paragraph with fewer words is too short.
inline constexpr int MIN_PARAGRAPH_WORDS = 8;

// Share of non-Latin letters above which a text is not English.
inline constexpr double NON_LATIN_SHARE = 0.15;

// The problems of one model reply, empty when it is acceptable. The trimmed empty text gives
// P_MISSING alone; otherwise, in this order, each at most once: talk about the task, a placeholder
// left to fill, formatting symbols, a text not in English, talk about the grant paperwork, a plan
// label opening a sentence, a repeated sentence of four words or more; and only for the Kind
// "paragraph": a text that ends mid-sentence, then one of fewer than MIN_PARAGRAPH_WORDS words.
QStringList output_problems(const QString& Text, const QString& Kind = QStringLiteral("paragraph"));

// The text cut after every full stop, question or exclamation mark followed by white space;
// pieces stripped, empty ones dropped.
QStringList sentences(const QString& Text);
// The text's words, lower-cased and joined by single blanks: the key of a repeated sentence.
QString normal(const QString& Text);

// The share of the text's letters (Unicode letter categories) above U+024F; 0 without letters.
double non_latin_share(const QString& Text);

}  // namespace qz::import_output_check
