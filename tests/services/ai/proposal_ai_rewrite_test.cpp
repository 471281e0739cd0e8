#include <gtest/gtest.h>

#include "services/ai/proposal_ai.h"
#include "utils/text.h"

namespace qz {
namespace {

using proposal_ai::rewrite_wording;
using proposal_ai::detail::PhraseTable;
using proposal_ai::detail::replace_map;

TEST(ReplaceMapTest, WholePhrasesInOnePass) {
  const PhraseTable Table{{"a b", "short"}, {"a b c", "long"}, {"x", "a b"}, {"y", "z"}, {"z", "y"}};
  const std::vector<std::pair<QString, QString>> Cases{
      {"a b c and a b", "long and short"},  // the longest phrase wins wherever both match
      {"x", "a b"},                         // replaced text is not scanned again
      {"y z z y", "z y y z"},               // a two-way table swaps and never swaps back
      {"xa ax yy x.", "xa ax yy a b."},     // never inside a longer word
      {"A B C, X", "Long, A b"},            // only the first letter's case carries over
      {"", ""},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(replace_map(Text, Table), Expected) << Text.toStdString();
  EXPECT_EQ(replace_map("a b c", {}), "a b c");
}

TEST(ReplaceMapTest, EqualLengthsKeepTableOrder) {
  // Two phrases of one length that match the same text: the earlier entry wins.
  const PhraseTable Table{{"q", "first"}, {"Q", "second"}};
  EXPECT_EQ(replace_map("q Q", Table), "first First");
}

TEST(ReplaceMapTest, ApostropheMatchesBothForms) {
  const std::vector<std::pair<QString, QString>> Cases{
      {"We don't know.", "We do not know."},
      {QString::fromUtf8("We don\u2019t know."), "We do not know."},
      {"I'm sure i'm right.", "I am sure I am right."},
      {QString::fromUtf8("Don\u2019t stop."), "Do not stop."},
      {"We dont know what utilized or utilizes means.", "We dont know what utilized or utilizes means."},
      {"Let's go.", "Let us go."},
  };
  for (const auto& [Text, Expected] : Cases)
    EXPECT_EQ(replace_map(Text, proposal_ai::detail::contractions()), Expected) << Text.toStdString();
}

TEST(ReplaceMapTest, EveryTableEntryIsFound) {
  struct Table {
    const PhraseTable& Entries;
    std::size_t Size;
  };
  const Table Tables[] = {{proposal_ai::detail::contractions(), 24},
                          {proposal_ai::detail::wordiness(), 22},
                          {proposal_ai::detail::paraphrase_connectives(), 9}};
  for (const Table& T : Tables) {
    EXPECT_EQ(T.Entries.size(), T.Size);
    for (const auto& [Phrase, Replacement] : T.Entries) {
      EXPECT_EQ(Phrase, Phrase.toLower());
      EXPECT_EQ(replace_map("(" + Phrase + ")", T.Entries), "(" + Replacement + ")") << Phrase.toStdString();
      EXPECT_EQ(replace_map(text::upper_first(Phrase) + ".", T.Entries), text::upper_first(Replacement) + ".")
          << Phrase.toStdString();
    }
  }
}

// Inputs are finished sentences, so the wording polish that ends the rewrite leaves them alone.
TEST(RewriteWordingTest, TablesInOrder) {
  const std::vector<std::pair<QString, QString>> Cases{
      {"In order to grow, we adapt.", "To grow, we adapt."},
      {"IN ORDER TO grow, we adapt.", "To grow, we adapt."},
      {"It's very important.", "It is critical."},  // contractions come before wordiness
      {"Due to the fact that it rained, we are able to rest.", "Because it rained, we can rest."},
      {"A large number of people and a number of schools.", "Many people and several schools."},
      {"We utilise land.", "We use land."},
      {"  We won't utilize it. \n", "We will not use it."},
      {"Furthermore, in addition, we act.", "Furthermore, in addition, we act."},  // rewrite keeps connectives
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(rewrite_wording(Text), Expected) << Text.toStdString();
}

TEST(RewriteWordingTest, OnlyParaphraseSwapsConnectives) {
  const QString Text = "Furthermore, in addition, we act. However, thus it ends.";
  EXPECT_EQ(rewrite_wording(Text, "paraphrase"),
            "In addition, furthermore, we act. Nevertheless, consequently it ends.");
  EXPECT_EQ(rewrite_wording(Text, "rewrite"), Text);
  EXPECT_EQ(rewrite_wording(Text, "tone:Persuasive"), Text);
  EXPECT_EQ(rewrite_wording(Text, "Paraphrase"), Text);  // the mode is matched exactly
}

TEST(RewriteWordingTest, BlankTextGivesEmptyText) {
  EXPECT_EQ(rewrite_wording(""), "");
  EXPECT_EQ(rewrite_wording(" \n\t ", "paraphrase"), "");
}

}  // namespace
}  // namespace qz
