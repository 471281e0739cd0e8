/*
 * Checks against a table of texts that split_sentences reads a line break inside a sentence as a
 * space and cuts at the expected places.
 */
#include <gtest/gtest.h>

#include "services/import/plan/outline.h"

namespace qz {
namespace {

TEST(ImportSentenceSplitTest, CollapsesThenSplits) {
  using import_outline::split_sentences;
  // A capital, digit, opening bracket or opening quote after the space allows a cut, so "approx.
  // Five" is cut but "e.g. the" is not.
  const std::vector<std::pair<QString, QStringList>> Cases{
      {"", {}},
      {"It rained! Then sun? Yes.", {"It rained!", "Then sun?", "Yes."}},
      {"approx. Five villages joined.", {"approx.", "Five villages joined."}},
      {"e.g. the staff met.", {"e.g. the staff met."}},
      {"Phase 1. 40 schools joined.", {"Phase 1.", "40 schools joined."}},
      {"Done. (See annex.)", {"Done.", "(See annex.)"}},
      {"Done. \u201CNext\u201D one.", {"Done.", "\u201CNext\u201D one."}},
      {"Done.\u201D Next one.", {"Done.\u201D Next one."}},
      {"Line one\nLine two.  Next one", {"Line one Line two.", "Next one"}},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(split_sentences(Text), Expected) << Text.toStdString();
}

}  // namespace
}  // namespace qz
