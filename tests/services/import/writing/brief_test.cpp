// The section brief: its JSON keys per mode, the emptiness rule, the already-said openings, the
// size limit and the user message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/import/writing/brief.h"
#include "support/text_documents.h"
#include "utils/text.h"

namespace qz {
namespace {

using namespace import_brief;
using Json = json_text::Json;

// Builds a brief with an empty purpose and a single label, which shows the fact NGOName as
// Organisation; a key without a label, such as X, is written as it is. Mode and the type of
// Options are passed separately and have to agree, or create throws.
std::unique_ptr<SectionBrief> brief(const char* Mode, BriefOptions Options, FactMap Facts = {},
                                    QStringList Checks = {}, QStringList Said = {}, QString Section = "Need") {
  return SectionBriefFactory::create(QString::fromLatin1(Mode), Section, QString(), Facts, {{"NGOName", "Organisation"}},
                                     Checks, Said, Options);
}

// Several rows carry values that must leave no trace: Words of 0, an empty Mission, empty entries
// in Cover and Order. Format is matched with its letter case, so "List" falls back to one
// paragraph while "list" brings its rule. In the last row NGOName and Organisation end up under
// one label and the later value, B, stays; the repeated check is written once.
TEST(SectionBrief, ModeKeysAndEmptiness) {
  struct Case {
    std::unique_ptr<SectionBrief> Brief;
    const char* Json;
  } Cases[] = {
      {brief("blueprint", BlueprintOptions{}),
       R"({"section":"Need","write":{"format":"paragraphs separated by a blank line","paragraphs":3,"words":300},)"
       R"("facts":"none given: write only general sentences about the purpose, with no numbers or names"})"},
      {brief("requirement", RequirementOptions{.Question = "Q?", .Words = 0}, {{"NGOName", "Asha"}, {"Mission", ""}}),
       R"({"section":"Need","question":"Q?","facts":{"Organisation":"Asha"}})"},
      {brief("requirement", RequirementOptions{.Cover = {"a", ""}, .Limit = "300 words", .Words = 50}, {{"X", "1"}}),
       R"({"section":"Need","cover_in_order":["a"],"cover_rule":"use the donor's own words for each point",)"
       R"("limit":"300 words, never more","facts":{"X":"1"}})"},
      {brief("requirement", RequirementOptions{.Words = 120}, {{"X", "1"}}),
       R"({"section":"Need","words":120,"facts":{"X":"1"}})"},
      {brief("pattern", PatternOptions{.Format = "List"}, {{"X", "1"}}),
       R"({"section":"Need","write":{"format":"one paragraph"},"facts":{"X":"1"}})"},
      {brief("pattern", PatternOptions{.Format = "list", .Tone = "warm"}, {{"X", "1"}}),
       R"({"section":"Need","write":{"format":"list","rule":"one item per line, each line starting with '- ', no introduction"},)"
       R"("tone":"warm","facts":{"X":"1"}})"},
      {brief("pattern", PatternOptions{.Job = "sets the scene", .Sentences = 2, .Words = 40, .Order = {"", ""}},
             {{"NGOName", "A"}, {"Organisation", "B"}}, {"length", "", "length", "tone"}, {}, QString()),
       R"({"section":"Untitled section","job":"sets the scene","write":{"format":"one paragraph","sentences":2,"words":40},)"
       R"("facts":{"Organisation":"B"},"fix":["length","tone"]})"},
  };
  // Comparing the dumped text fixes the order of the keys as well as their values.
  for (Case& C : Cases) EXPECT_EQ(C.Brief->dump().toStdString(), C.Json);

  // Emptiness depends on the place: 0 and false are dropped as values of an object, but the 0
  // inside the list b stays. The list c, holding only an empty string, goes altogether, whereas b
  // keeps one empty list. A single space and the text "0" count as content.
  EXPECT_EQ(drop_empty(Json::parse(R"({"a":0,"b":[0,"",[],{},[""]],"c":[""],"d":" ","e":"0","f":false})")).dump(),
            R"({"b":[0,[]],"d":" ","e":"0"})");
  EXPECT_THROW(brief("essay", BlueprintOptions{}), std::invalid_argument);
  try {
    brief("essay", BlueprintOptions{});
  } catch (const std::invalid_argument& E) {
    EXPECT_STREQ(E.what(), "Unknown section brief mode: 'essay'");
  }
  EXPECT_THROW(brief("pattern", BlueprintOptions{}), std::invalid_argument);
}

TEST(SectionBrief, AlreadySaidOpenings) {
  const QString Twenty = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen "
                                        "fourteen fifteen sixteen seventeen eighteen nineteen twenty.");
  // Fourteen words are the most a point keeps, and the ellipsis marks the cut. The next text has
  // exactly fourteen and comes back whole, full stop included.
  EXPECT_EQ(summarise_point(Twenty),
            QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen\u2026"));
  EXPECT_EQ(summarise_point(QStringLiteral("a b c d e f g h i j k l m n.")), QStringLiteral("a b c d e f g h i j k l m n."));
  EXPECT_EQ(summarise_point(QStringLiteral("We train.  Then we test.")), QStringLiteral("We train."));
  EXPECT_EQ(summarise_point(QStringLiteral("   ")), QString());
  // Blank sentences are passed over before counting, so the three places go to "First.", "Third."
  // and "Fourth.", and "Fifth." is left out.
  const auto B = brief("blueprint", BlueprintOptions{}, {}, {}, {"First.", " ", "Third.", "Fourth.", "Fifth."});
  EXPECT_EQ(B->AlreadySaid, (QStringList{"First.", "Third.", "Fourth."}));
}

TEST(SectionBrief, TrimmedToTheSizeLimitFactsFirstNeverTheFix) {
  // This letter is one code point but three bytes in UTF-8, so the five facts come to 1500 code
  // points and 4500 bytes. A limit counted in bytes would trim a brief that fits.
  FactMap Facts;
  for (int I = 0; I < 5; ++I) Facts.emplace_back(QStringLiteral("F%1").arg(I), QString(300, u'\u0915'));
  // Makes a brief of exactly 2400 + Extra code points. It is measured with a purpose of one
  // character, because an empty one would leave its key out of the JSON. With a Base of 1700, the
  // purpose becomes 701 characters and the total 1699 + 701 = 2400.
  const auto sized = [&](int Extra) {
    auto B = brief("requirement", RequirementOptions{.Question = "Q"}, Facts, {"length"}, {"We said this."});
    B->Purpose = QStringLiteral("\u2014");
    const qsizetype Base = text::code_point_length(B->dump());
    B->Purpose = QString(2400 - Base + 1 + Extra, u'\u2014');
    return B;
  };
  auto Exact = sized(0);
  EXPECT_EQ(text::code_point_length(Exact->dump()), 2400);
  Exact->to_json();
  EXPECT_FALSE(Exact->WasTrimmed);
  EXPECT_EQ(Exact->Facts.size(), 5u);

  // One code point too many costs one whole fact, and the already-said point stays because facts
  // go first. The second to_json must return the same text: trimming changes the brief itself, but
  // does not go on once it fits.
  auto Over = sized(1);
  const QString Text = Over->to_json();
  EXPECT_TRUE(Over->WasTrimmed);
  EXPECT_EQ(Over->Facts.size(), 4u);
  EXPECT_EQ(Over->AlreadySaid.size(), 1);
  EXPECT_LE(text::code_point_length(Text), 2400);
  EXPECT_EQ(Over->to_json(), Text);

  // One fact left: the already-said points go, then it is sent over the limit, fix intact.
  auto Long = brief("requirement", RequirementOptions{}, {{"F", QString(2500, u'x')}}, {"length"}, {"A.", "B."});
  const QString LongText = Long->to_json();
  EXPECT_TRUE(Long->WasTrimmed);
  EXPECT_TRUE(Long->AlreadySaid.isEmpty());
  EXPECT_GT(text::code_point_length(LongText), 2400);
  EXPECT_TRUE(LongText.contains(u"\"fix\":[\"length\"]"));
  // The JSON is a single line, so the prompt splits into the instruction, the fix line and the
  // JSON. Without checks there is no fix line, which leaves one line feed.
  const QStringList Lines = Long->user_prompt().split(u'\n');
  ASSERT_EQ(Lines.size(), 3);
  EXPECT_EQ(Lines[0], INSTRUCTION());
  EXPECT_EQ(Lines[1], FIX_LINE());
  EXPECT_EQ(brief("blueprint", BlueprintOptions{})->user_prompt().count(u'\n'), 1);
}

TEST(SectionBrief, LogCodeCannotForgeALine) {
  EXPECT_EQ(trimmed_log_code(QStringLiteral("Untitled section")), QStringLiteral("ai_brief_trimmed:Untitled section"));
  // The line feed, U+2028, U+0085 and the tab each turn into a space. The next check shows the
  // name cut to 40 of its 50 characters.
  EXPECT_EQ(trimmed_log_code(QStringLiteral("Need\n[2026] fake\u2028x\u0085y\tz")),
            QStringLiteral("ai_brief_trimmed:Need [2026] fake x y z"));
  EXPECT_EQ(trimmed_log_code(QString(50, u'a')), u"ai_brief_trimmed:" + QString(40, u'a'));
  // In the JSON a line feed inside a fact is kept, but escaped.
  const auto B = brief("blueprint", BlueprintOptions{}, {{"X", "line\nbreak"}});
  EXPECT_TRUE(B->dump().contains(u"line\\nbreak"));
}

}  // namespace
}  // namespace qz
