/*
 * Pins the label detect_tone gives a text: formal and informal markers are weighed first, and a
 * text that shows neither is judged by its average sentence length.
 */
#include "services/ai/proposal_ai.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace qz {
namespace {

// Builds a sentence of exactly Words words, so that a row sits right on a length limit: 9 is
// Simple, 10 and 20 are Persuasive, 21 is Formal.
QString sentence(int Words) {
  QStringList Parts;
  for (int I = 0; I < Words; ++I) Parts << "word";
  return Parts.join(' ') + ".";
}

TEST(DetectToneTest, Table) {
  const std::vector<std::pair<QString, QString>> Cases{
      {"", "Unknown"},
      {"  \n\t ", "Unknown"},
      {"We did it!", "Informal"},
      {"Therefore we ask.", "Formal"},
      {"Wow!!! Therefore. Hereby.", "Informal"},   // three informal against two formal
      {"Hmm...... therefore hereby.", "Formal"},  // "......" counts two, ties do not win
      {"Marshall the team.", "Formal"},           // "shall" inside a longer word
      {sentence(20) + " " + sentence(20), "Persuasive"},
      {sentence(21), "Formal"},
      {sentence(10), "Persuasive"},
      {sentence(9), "Simple"},
      {"Two words. One.", "Simple"},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(proposal_ai::detect_tone(Text), Expected) << Text.toStdString();
}

// Three words over two sentences give 1.5. Stops alone hold no words and give 0.0.
TEST(DetectToneTest, AverageSentenceLength) {
  EXPECT_DOUBLE_EQ(proposal_ai::detail::average_sentence_length("Two words. One."), 1.5);
  EXPECT_DOUBLE_EQ(proposal_ai::detail::average_sentence_length("..."), 0.0);
  EXPECT_DOUBLE_EQ(proposal_ai::detail::average_sentence_length("No stop at all here"), 5.0);
}

}  // namespace
}  // namespace qz
