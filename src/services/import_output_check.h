#pragma once

#include <QString>
#include <QStringList>

// The named problems with which generated text is judged, and the acceptance test of one model
// reply. The problem texts are told to the model when it is asked again and shown to the user
// as the reason of a review marker, so they are exact. Pure functions; any thread.
namespace qz::import_output_check {

inline constexpr QStringView P_META = u"talks about the task instead of writing it (no 'Here is', 'As an AI', 'Note:')";
inline constexpr QStringView P_PLACEHOLDER = u"leaves a placeholder or blank to fill";
inline constexpr QStringView P_LANGUAGE = u"not written in English";
inline constexpr QStringView P_MISSING = u"the text did not reach the document";

// Share of non-Latin letters above which a text is not English.
inline constexpr double NON_LATIN_SHARE = 0.15;

// The problems of one model reply, empty when it is acceptable. The trimmed empty text gives
// P_MISSING alone; otherwise, in this order: talk about the task, a placeholder left to fill,
// a text not in English. Kind names the slot the reply fills ("paragraph", "bullet", "line").
// For now these are the only tests that run, for every kind.
QStringList output_problems(const QString& Text, const QString& Kind = QStringLiteral("paragraph"));

// The share of the text's letters (Unicode letter categories) above U+024F; 0 without letters.
double non_latin_share(const QString& Text);

}  // namespace qz::import_output_check
