/*
 * Sorts a text into a tone label from two marker counts and its average sentence length.
 * detect_tone lower-cases the text for the marker counts, while average_sentence_length works on
 * the original and counts words through word_count. The polish is only passed on to the
 * organisation prompt module.
 */
#include "services/ai/proposal_ai.h"

#include <QStringList>
#include <array>

#include "services/ai/ngo_profile_ai.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::proposal_ai {

namespace {

// Markers must be lower case, because they are searched for in lower-cased text, and not empty,
// because the search in score moves on by the marker's length.
constexpr std::array<const char*, 7> INFORMAL_MARKERS{"gonna", "wanna", "kinda", "!", "...", "lol", "very very"};
constexpr std::array<const char*, 6> FORMAL_MARKERS{"therefore", "furthermore", "shall",
                                                     "pursuant",  "hereby",      "accordingly"};

template <std::size_t N>
int score(const QString& Lowered, const std::array<const char*, N>& Markers) {
  int Total = 0;
  for (const char* Marker : Markers) {
    const QString Needle = QString::fromLatin1(Marker);
    // Non-overlapping occurrences, counted left to right.
    for (qsizetype At = Lowered.indexOf(Needle); At >= 0; At = Lowered.indexOf(Needle, At + Needle.size())) ++Total;
  }
  return Total;
}

}  // namespace

namespace detail {

QString sentence(const QString& Text) {
  const QString Stripped = text::strip(Text);
  if (Stripped.isEmpty()) return Stripped;
  const QChar Last = Stripped.back();
  if (Last == u'.' || Last == u'!' || Last == u'?') return Stripped;
  return Stripped + u'.';
}

double average_sentence_length(const QString& Text) {
  static const QRegularExpression SentenceEnd = regex::make(QStringLiteral("[.!?]+"));
  int Pieces = 0;
  long long Words = 0;
  for (const QString& Piece : regex::split(SentenceEnd, Text)) {
    // Blank pieces, such as one after a final mark, would lower the mean: "We help. They learn
    // fast!" counts 2 pieces and 5 words, so 2.5.
    if (text::strip(Piece).isEmpty()) continue;
    ++Pieces;
    Words += word_count(Piece);
  }
  return Pieces == 0 ? 0.0 : static_cast<double>(Words) / Pieces;
}

}  // namespace detail

int word_count(const QString& Text) { return static_cast<int>(text::split(Text).size()); }

QString polish_wording(const QString& Text, const std::optional<AIWritingPreferences>& Preferences) {
  return ngo_profile_ai::polish_wording(Text, Preferences);
}

QString detect_tone(const QString& Text) {
  if (text::strip(Text).isEmpty()) return QStringLiteral("Unknown");
  const QString Lowered = Text.toLower();
  const int Informal = score(Lowered, INFORMAL_MARKERS);
  const int Formal = score(Lowered, FORMAL_MARKERS);
  const double Average = detail::average_sentence_length(Text);
  // A tie goes on to the next test: one informal and one formal marker give "Formal".
  if (Informal > Formal) return QStringLiteral("Informal");
  if (Formal > 0 || Average > 20) return QStringLiteral("Formal");
  if (Average < 10) return QStringLiteral("Simple");
  return QStringLiteral("Persuasive");
}

}  // namespace qz::proposal_ai
