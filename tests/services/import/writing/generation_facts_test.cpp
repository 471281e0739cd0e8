// The facts each paragraph is given and the profile's own words placed when no draft survived.
#include <gtest/gtest.h>

#include "services/import/writing/generation.h"
#include "services/import/plan/outline.h"
#include "support/text_documents.h"
#include "utils/text.h"

namespace qz {
namespace {

using namespace import_generation;

// Values are short and differ by name, "NGOName" giving "ngoname value", so clipping and the size
// cap play no part in the role cases.
FactMap facts(const QStringList& Fields) {
  FactMap Map;
  for (const QString& F : Fields) Map.emplace_back(F, F.toLower() + u" value");
  return Map;
}

// Compares names in map order, so a reordered result fails as well as a wrong selection.
QStringList fields(const FactMap& Map) {
  QStringList Names;
  for (const auto& [Name, Value] : Map) Names << Name;
  return Names;
}

// What a paragraph gets depends on its role and on the section key. Mission is dropped from
// "context" under "budget" but kept under "about the organisation"; GrantCall.Title is kept in a
// "closing" for "Cover Letter" and dropped for "budget". Evidence prefers ImpactMetrics and
// FundingHistory to Districts, yet takes Districts when nothing better is there. The roles
// "detail" and "" pass everything through.
TEST(FactPack, RolesAndPlacementRules) {
  struct Case {
    QStringList Facts;
    const char* Role;
    std::optional<QString> Key;
    QStringList Expected;
  } Cases[] = {
      {{}, "context", QStringLiteral("budget"), {}},
      {{"NGOName"}, "evidence", QStringLiteral("budget"), {"NGOName"}},
      {{"NGOName", "Mission", "Districts"}, "context", QStringLiteral("budget"), {"NGOName", "Districts"}},
      {{"NGOName", "Mission", "Districts"}, "context", QStringLiteral("about the organisation"),
       {"NGOName", "Mission", "Districts"}},
      // Rescue, then widening: the mission and vision are all there is.
      {{"NGOName", "Mission", "Vision"}, "evidence", QStringLiteral("budget"), {"NGOName", "Mission", "Vision"}},
      {{"NGOName", "VisionValues", "Districts"}, "context", std::nullopt, {"NGOName", "Districts"}},
      {{"GrantCall.Title", "Mission", "NGOName", "GrantCall.DonorName"}, "closing", QStringLiteral("Cover Letter"),
       {"GrantCall.Title", "Mission", "NGOName", "GrantCall.DonorName"}},
      {{"GrantCall.Title", "Mission", "NGOName", "GrantCall.DonorName"}, "closing", QStringLiteral("budget"),
       {"NGOName", "GrantCall.DonorName"}},
      {{"NGOName", "Mission", "GrantCall.Title", "Districts"}, "context", QStringLiteral("any unmatched heading"),
       {"NGOName", "Districts"}},
      {{"NGOName", "Districts", "ImpactMetrics", "FundingHistory"}, "evidence", std::nullopt,
       {"NGOName", "ImpactMetrics", "FundingHistory"}},
      {{"NGOName", "Districts"}, "evidence", std::nullopt, {"NGOName", "Districts"}},
      {{"NGOName", "Districts", "State"}, "detail", std::nullopt, {"NGOName", "Districts", "State"}},
      {{"NGOName", "Districts", "State"}, "", std::nullopt, {"NGOName", "Districts", "State"}},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(fields(facts_for_role(facts(C.Facts), QString::fromLatin1(C.Role), C.Key)), C.Expected)
        << C.Role << " " << C.Facts.join(',').toStdString();
}

TEST(FactPack, ClipAndCap) {
  // 400 characters with a semicolon at index 249. The clip ends at that break and drops the
  // semicolon, leaving 249 characters, while B has no break and is cut hard from 301 to 300.
  const QString Semi = QString(249, u'a') + u';' + QString(150, u'b');
  const FactMap Clips = facts_for_role(
      {{"A", QString(300, u'x')}, {"B", QString(301, u'y')}, {"C", Semi}}, QStringLiteral("detail"));
  // Asserted, because the lines below index into the list.
  ASSERT_EQ(Clips.size(), 3u);
  EXPECT_EQ(Clips[0].second.size(), 300);
  EXPECT_EQ(Clips[1].second, QString(300, u'y'));
  EXPECT_EQ(Clips[2].second, QString(249, u'a'));

  // Gives how many facts survive the cap on the total, for values of the given sizes.
  const auto sized = [](std::vector<int> Sizes) {
    FactMap Map;
    for (std::size_t I = 0; I < Sizes.size(); ++I) Map.emplace_back(QStringLiteral("F%1").arg(I), QString(Sizes[I], u'v'));
    return int(facts_for_role(Map, QStringLiteral("detail")).size());
  };
  // Three values of 300 make 900 and all go in; one more character does not.
  EXPECT_EQ(sized({300, 300, 300, 1}), 3);
  // 250 + 300 + 300 is 850, and 60 more would make 910. The last fact of 10 would still fit but is
  // left out too, so filling stops at the first value that is too large.
  EXPECT_EQ(sized({250, 300, 300, 60, 10}), 3);
}

TEST(ProfileFallback, ChoosesProseUpToTheCap) {
  // N one-letter words, so the cases can count words exactly.
  const auto words = [](int N) {
    QStringList W;
    for (int I = 0; I < N; ++I) W << QStringLiteral("w");
    return W.join(u' ');
  };
  // One chosen text: capitalised and closed.
  const auto chosen = [&words](int N) -> QString { return text::upper_first(words(N)) + u'.'; };
  // Mission comes first even when the map lists it after FocusAreas or Vision. Names and places
  // alone give no text. Runs of white space become one space, and a closing "!" is kept without an
  // added full stop. The total is held to 120 words: 60 + 60 fits and 5 more do not. A first text
  // of 150 is still placed whole. After 100, a text of 30 ends the search, so the following 10 are
  // not used, whereas a text of 3 words is passed over and the 59 after it are taken.
  struct Case {
    FactMap Facts;
    QString Expected;
  } Cases[] = {
      {{}, QString()},
      {{{"NGOName", "Asha Trust"}, {"Districts", "Pune, Nashik"}}, QString()},
      {{{"FocusAreas", "education, health, water and sanitation work"}, {"Mission", "we help girls finish school in rural areas"}},
       QStringLiteral("We help girls finish school in rural areas. Education, health, water and sanitation work.")},
      {{{"Vision", "A world where every child learns well!"}, {"Mission", "to train  teachers\nin five districts"}},
       QStringLiteral("To train teachers in five districts. A world where every child learns well!")},
      {{{"Mission", QString()}, {"VisionValues", "children learn to read well"}},
       QStringLiteral("Children learn to read well.")},
      {{{"A", words(150)}, {"B", words(5)}}, chosen(150)},
      {{{"A", words(60)}, {"B", words(60)}, {"C", words(5)}}, chosen(60) + u' ' + chosen(60)},
      {{{"A", words(100)}, {"B", words(30)}, {"C", words(10)}}, chosen(100)},
      {{{"A", words(60)}, {"B", words(3)}, {"C", words(59)}, {"D", words(5)}}, chosen(60) + u' ' + chosen(59)},
  };
  for (const Case& C : Cases) EXPECT_EQ(profile_fallback_text(C.Facts), C.Expected);
  // The wording is pinned to the letter, dash included, so changing it means changing this line
  // too.
  EXPECT_EQ(FALLBACK_NOTE(), QStringLiteral("the AI could not write this \u2014 your profile text is placed here; rewrite it"));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Items are split at line feeds, CRLF, U+2028 and form feeds. One marker is taken off per line, so
// "- - twice" keeps its second dash, and lines left empty, such as "-" or "7.", give no item. A
// numbered marker needs a space after it, which is why "3.Budget" stays whole. The literal is
// broken after \x0c because the hex escape would otherwise swallow the digit 5.
TEST(ListItems, MarkersAndLines) {
  struct Case {
    QString Text;
    QStringList Items;
  } Cases[] = {
      {QStringLiteral("- one\n* two\r\n\u2022 three\u2028\u00B7 four\x0c" "5. five\n6) six"),
       {"one", "two", "three", "four", "five", "six"}},
      {QStringLiteral("-\n  \nplain line\n- - twice"), {"plain line", "- twice"}},
      // A number that is part of the text is no marker.
      {QStringLiteral("12.5% of households\n3.Budget\n4. Staff\n7."), {"12.5% of households", "3.Budget", "Staff"}},
  };
  for (const Case& C : Cases) EXPECT_EQ(import_generation::list_items_from(C.Text), C.Items);
}

TEST(ListItems, SentencePlanOrder) {
  using import_generation::follows_sentence_plan;
  using import_generation::is_subsequence;
  // An empty list is a subsequence of any list.
  EXPECT_TRUE(is_subsequence({}, {"a"}));
  EXPECT_TRUE(is_subsequence({"a", "c"}, {"a", "b", "c"}));
  // Each entry can be matched once, so two "a" need two in the longer list.
  EXPECT_FALSE(is_subsequence({"a", "a"}, {"a", "b"}));
  EXPECT_FALSE(is_subsequence({"c", "a"}, {"a", "b", "c"}));

  // Worded so that each sentence earns a different label: a figure, a "because" and a "therefore".
  const QStringList Sentences{QStringLiteral("Data shows that 40% of girls leave school."),
                              QStringLiteral("This is because schools are far away."),
                              QStringLiteral("We will therefore run buses every morning.")};
  QStringList Plan;
  for (int I = 0; I < Sentences.size(); ++I) Plan << import_outline::label_sentence(Sentences[I], I);
  const QString InOrder = Sentences.join(u' ');
  const QString Reversed = QStringList{Sentences[2], Sentences[1], Sentences[0]}.join(u' ');
  // The checks below mean something only with these three labels, so a change in label_sentence
  // stops the test here.
  ASSERT_EQ(Plan, (QStringList{"evidence", "cause", "effect"}));
  EXPECT_TRUE(follows_sentence_plan(InOrder, Plan)) << Plan.join(',').toStdString();
  EXPECT_TRUE(follows_sentence_plan(QString(), {}));
  EXPECT_TRUE(follows_sentence_plan(QStringLiteral("Anything."), {"context", "claim"}));
  // All three sentences are present, so this fails on order alone.
  EXPECT_FALSE(follows_sentence_plan(Reversed, Plan));
  // One missing step is tolerated, two are not.
  EXPECT_TRUE(follows_sentence_plan(Sentences[0] + u' ' + Sentences[1], Plan));
  EXPECT_FALSE(follows_sentence_plan(Sentences[0], Plan));
}

}  // namespace
}  // namespace qz
