// The three ways of writing an imported section, the house rules across its blocks, the profile
// text that stands in for a failed draft and the section's review marker.
#include <gtest/gtest.h>

#include "services/import/writer_fixtures.h"
#include "services/rules/house_rules.h"
#include "utils/text.h"

namespace qz {
namespace {

using namespace import_generation;
using test::ScriptedCompletion;
using test::WriterProbe;

QString qs(const char* S) { return QString::fromUtf8(S); }

// Passing nullopt for Voice leaves Item.Pattern unset. The tests use that for tables, images and
// paragraphs that are not prose slots, because the writer takes a slot as prose by its pattern and
// not by its kind alone.
BodyItem body(const char* Kind, std::optional<QString> Voice = QStringLiteral("we"), int Items = 0) {
  BodyItem Item;
  Item.Kind = qs(Kind);
  if (Voice) {
    ParagraphPattern Pattern;
    Pattern.Voice = *Voice;
    Item.Pattern = Pattern;
  }
  Item.Items = Items;
  return Item;
}

// The heading is the same in all of these tests, so what varies between them is the list of body
// items. The position in Body is what a block later reports as its SlotIndex.
OutlineNode node(std::vector<BodyItem> Body) {
  OutlineNode Node;
  Node.Heading = qs("Our work");
  Node.Body = std::move(Body);
  return Node;
}

// The order of the pairs matters: the mission text is read back as Profile[1].second when a test
// expects the fallback. The mission is eleven words long, which is more than the six-word limit
// used in the failed-answer test.
const FactMap Profile{{qs("NGOName"), qs("Asha Trust")},
                      {qs("Mission"), qs("We bring safe drinking water to every family in Ranchi district.")}};

TEST(PatternWriter, OneBlockPerProseSlotInBodyOrder) {
  ScriptedCompletion Model;
  // The list slot is recognised by its prompt and gets its own reply. The prose slots take the
  // other replies in turn, so the second text below belongs to the second paragraph slot even
  // though the bullet is written between the two.
  Model.on(qs("\"format\":\"list\""), {qs("- We support 450 families\n- We give clean water in Ranchi")});
  Model.otherwise({qs("We support 450 families in Ranchi with clean water."),
                   qs("Each of the 450 families in Ranchi gets a water filter.")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  // Of the six body items, the table at 0, the image at 3 and the paragraph without a pattern at 5
  // get no block. That leaves 1, 2 and 4, so a SlotIndex counts places in the whole body and not
  // among the prose slots.
  const SectionResult R = Writer.write_from_pattern(
      test::plan_item(qs("s1")), node({body("table", std::nullopt), body("paragraph"), body("bullet", qs("we"), 2),
                                       body("image", std::nullopt), body("paragraph"), body("paragraph", std::nullopt)}));
  ASSERT_EQ(R.Blocks.size(), 3u);
  EXPECT_EQ(R.Blocks[0].SlotIndex, 1);
  EXPECT_EQ(R.Blocks[1].SlotIndex, 2);
  EXPECT_EQ(R.Blocks[2].SlotIndex, 4);
  EXPECT_EQ(R.Blocks[1].Kind, qs("bullet"));
  EXPECT_EQ(R.Blocks[1].Text, qs("- We support 450 families\n- We give clean water in Ranchi"));
  EXPECT_EQ(R.Blocks[2].Text, qs("Each of the 450 families in Ranchi gets a water filter."));
  EXPECT_EQ(R.Marker, qs("FILLED")) << R.Reason.toStdString();
}

// One voice must hold more than half of the slots. Third person with two of four does not win,
// although no other voice has as many; two of three does, and one of three does not.
TEST(PatternWriter, TheSectionVoiceFollowsMostSlots) {
  // The voice shows in how a later mention of the organisation is written.
  const std::vector<std::pair<std::vector<const char*>, bool>> Cases{
      {{"third-person", "third-person", "we", "impersonal"}, false},
      {{"third-person", "third-person", "we"}, true},
      {{"third-person", "we", "we"}, false},
  };
  for (const auto& [Voices, IsThird] : Cases) {
    ScriptedCompletion Model;
    Model.otherwise({qs("Asha Trust supports 450 families in Ranchi.")});
    std::vector<BodyItem> Body;
    for (const char* Voice : Voices) Body.push_back(body("paragraph", qs(Voice)));
    // The eighth argument is the organisation's name. Without it the writer could not tell which
    // words are a mention that has to give way after the first one.
    WriterProbe Writer(Model.fn(), test::writer_facts(), {}, nullptr, std::nullopt, {}, QString(), qs("Asha Trust"));
    const SectionResult R = Writer.write_from_pattern(test::plan_item(qs("s1")), node(Body));
    ASSERT_EQ(R.Blocks.size(), Voices.size());
    // The same reply is used for each slot, so the first block keeps the name and the second shows
    // what the chosen voice does to a later mention. For the rows marked false, the test asks no
    // more than that the text does not open with "The organisation".
    EXPECT_EQ(R.Blocks[0].Text, qs("Asha Trust supports 450 families in Ranchi."));
    EXPECT_EQ(R.Blocks[1].Text.startsWith(qs("The organisation")), IsThird) << R.Blocks[1].Text.toStdString();
    // The section's state ends with the section.
    EXPECT_EQ(Writer.current_id(), QString());
  }
  // With no model every slot waits and the section is empty.
  WriterProbe Silent(std::nullopt, test::writer_facts());
  const SectionResult Waiting = Silent.write_from_pattern(test::plan_item(qs("s1")), node({body("paragraph"), body("bullet")}));
  EXPECT_TRUE(Waiting.IsModelUnavailable);
  EXPECT_EQ(Waiting.Marker, qs("EMPTY"));
  EXPECT_EQ(Waiting.Reason, qs("Waiting for the AI model"));
  EXPECT_TRUE(Waiting.Lint.isEmpty());
}

TEST(PatternWriter, SlotsFailOneByOne) {
  ScriptedCompletion Model;
  // The second slot's first attempt gets no reply; the third slot's drafts are all unusable.
  Model.otherwise({qs("We support 450 families in Ranchi with clean water."), std::nullopt,
                   qs("Here is the text. We give water.")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  // The plan item must carry the profile here, since the fallback for the third slot is taken from
  // the item's facts.
  const SectionResult R = Writer.write_from_pattern(
      test::plan_item(qs("s1"), std::nullopt, Profile),
      node({body("paragraph"), body("paragraph"), body("number", qs("we"), 4)}));
  ASSERT_EQ(R.Blocks.size(), 3u);
  EXPECT_FALSE(R.Blocks[0].IsEmpty);
  EXPECT_TRUE(R.Blocks[1].IsEmpty);
  EXPECT_EQ(R.Blocks[1].Reason, qs("Waiting for the AI model"));
  // One waiting slot is enough to set the flag for the whole section, even though the other two
  // blocks hold text. It tells the caller that the section is not finished, while the marker stays
  // REVIEW and not EMPTY.
  EXPECT_TRUE(R.IsModelUnavailable);
  // A list slot with no usable draft takes the profile's prose as a paragraph.
  EXPECT_EQ(R.Blocks[2].Kind, qs("paragraph"));
  EXPECT_EQ(R.Blocks[2].Text, Profile[1].second);
  EXPECT_EQ(R.Marker, qs("REVIEW"));
  // The output problem comes first, then the count of empty blocks, joined by "; ". The count is 1
  // because the block filled from the profile has text and is not counted as unwritten.
  EXPECT_EQ(R.Reason, qs("Automatic check still failing after rewriting: ") + FALLBACK_NOTE() +
                          qs("; 1 paragraph(s) could not be written \u2014 Waiting for the AI model"));
}

// A body in which no item has a pattern gives the pattern writer nothing to follow, so
// write_from_pattern hands the section to the blueprint path. One request then covers the whole
// section and its reply is split into blocks.
TEST(PatternWriter, NoProseSlotsAreWrittenFromTheBlueprint) {
  ScriptedCompletion Model;
  Model.otherwise({qs("We support 450 families in Ranchi.\n\nWe give clean water to each family.")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  const SectionResult R =
      Writer.write_from_pattern(test::plan_item(qs("s1")), node({body("table", std::nullopt), body("paragraph", std::nullopt)}));
  ASSERT_EQ(R.Blocks.size(), 2u);
  // A blueprint block belongs to no place in the body, which is what -1 stands for. Code that maps
  // blocks back to slots has to allow for it.
  EXPECT_EQ(R.Blocks[0].SlotIndex, -1);
  ASSERT_EQ(Model.calls().size(), 1u);
  EXPECT_EQ(Model.calls()[0].NumPredict, num_predict_for(150));
  EXPECT_TRUE(Model.calls()[0].User.contains(qs("\"paragraphs\":2")));
}

TEST(BlueprintWriter, ParagraphsBecomeBlocksWithTheReplysChecks) {
  ScriptedCompletion Model;
  // The second gap contains a line with a space and a tab. Such a line counts as blank, so it
  // separates paragraphs and leaves no extra block behind; the reply gives three blocks, not four.
  Model.otherwise({qs("We support 450 families in Ranchi.\n\nWe give clean water to each family\n \t\n\n"
                      "We test the water in Ranchi every month.")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  const SectionResult R = Writer.write_from_blueprint(test::plan_item(qs("s1"), qs("budget")), qs("Budget"));
  ASSERT_EQ(R.Blocks.size(), 3u);
  for (const GeneratedBlock& Block : R.Blocks) {
    EXPECT_EQ(Block.Kind, qs("paragraph"));
    EXPECT_TRUE(Block.Notes.isEmpty());
    // The reply is checked once as a whole and the soft lines are copied to each block. A reader
    // of the blocks must therefore not add them up as if each paragraph had failed by itself.
    EXPECT_EQ(Block.Soft, R.Blocks[0].Soft);
  }
  // The blueprint's parts reach the brief; a direct call asks for 3 paragraphs of 300 words.
  const QString User = Model.calls()[0].User;
  EXPECT_TRUE(User.contains(qs("\"cost per beneficiary\""))) << User.toStdString();
  EXPECT_TRUE(User.contains(qs("\"paragraphs\":3")));
  // The number is written out here, while the test above calls num_predict_for, so a change to
  // that conversion shows up in this line.
  EXPECT_EQ(Model.calls()[0].NumPredict, 586);
  EXPECT_EQ(R.Marker, qs("FILLED")) << R.Reason.toStdString();

  // A section without a model still returns one empty block and not an empty list. The block
  // carries the state that section_marker needs to tell waiting apart from "Nothing written".
  WriterProbe Silent(std::nullopt, test::writer_facts());
  const SectionResult Waiting = Silent.write_from_blueprint(test::plan_item(qs("s2")), qs("Budget"));
  ASSERT_EQ(Waiting.Blocks.size(), 1u);
  EXPECT_TRUE(Waiting.Blocks[0].IsEmpty);
  EXPECT_TRUE(Waiting.IsModelUnavailable);
}

// A LimitMax of 0 means no limit: the three-paragraph answer below is written with it and is not
// cut.
Requirement question(const char* Format, int LimitMax = 0, const char* Unit = "words", QStringList MustCover = {}) {
  Requirement R;
  R.Question = qs("How will you reach families?");
  R.Format = qs(Format);
  R.LimitMax = LimitMax;
  R.LimitUnit = qs(Unit);
  R.MustCover = std::move(MustCover);
  return R;
}

TEST(AnswerWriter, TheFormatDecidesTheKind) {
  // Only the exact string "bullets" asks for a list. "bullet" and "Bullets" both end as a
  // paragraph, so the comparison neither trims the plural nor ignores case. No model is needed,
  // because the waiting block already has its kind.
  for (const auto& [Format, Kind] : std::vector<std::pair<const char*, const char*>>{
           {"bullets", "bullet"}, {"bullet", "paragraph"}, {"narrative", "paragraph"}, {"yes/no", "paragraph"},
           {"Bullets", "paragraph"}}) {
    WriterProbe Writer(std::nullopt, test::writer_facts());
    const SectionResult R = Writer.write_answer(test::plan_item(qs("q1")), question(Format));
    ASSERT_EQ(R.Blocks.size(), 1u);
    EXPECT_EQ(R.Blocks[0].Kind, qs(Kind)) << Format;
    EXPECT_EQ(R.Marker, qs("EMPTY"));
    EXPECT_TRUE(R.IsModelUnavailable);
  }
}

TEST(AnswerWriter, ParagraphsListsAndTheDonorsLimit) {
  ScriptedCompletion Model;
  // The replies are chosen by words from the questions, so changing a question's text below also
  // changes which reply it gets. In this reply a line of two spaces splits paragraphs, while the
  // single line break in the last one becomes a space.
  Model.on(qs("How many"), {qs("We support 450 families in Ranchi.\n  \nWe give clean water to each family.\n\n"
                              "We test the water\nin Ranchi every month.")});
  QStringList Items;
  // Each item is twelve words plus its dash. All twelve items come to 156 counted words, which is
  // over the limit of 100 and under the one of 500 used later.
  for (int I = 0; I < 12; ++I) Items << qs("- We give clean water to the 450 families in Ranchi district today");
  Model.on(qs("List"), {Items.join(u'\n')});
  WriterProbe Writer(Model.fn(), test::writer_facts());

  Requirement Paragraphs = question("narrative");
  Paragraphs.Question = qs("How many families?");
  const SectionResult Three = Writer.write_answer(test::plan_item(qs("q1")), Paragraphs);
  ASSERT_EQ(Three.Blocks.size(), 3u);
  EXPECT_EQ(Three.Blocks[2].Text, qs("We test the water in Ranchi every month."));
  // As with a blueprint, one check covers the whole answer, and its hard lines are shared by all
  // the blocks cut from it.
  EXPECT_EQ(Three.Blocks[0].Hard, Three.Blocks[2].Hard);

  Requirement List = question("bullets", 100);
  List.Question = qs("List the activities.");
  const SectionResult Cut = Writer.write_answer(test::plan_item(qs("q2")), List);
  ASSERT_EQ(Cut.Blocks.size(), 1u);
  EXPECT_LE(text::word_count(Cut.Blocks[0].Text), 100);
  // Whole items go, the lines stay.
  EXPECT_EQ(Cut.Blocks[0].Text.count(u'\n') + 1, 7);
  EXPECT_EQ(Cut.Notes, QStringList{qs("Trimmed to the 100 words limit")});
  // The trim is not what asks for a review, since a limit line alone leaves a section FILLED in
  // the marker table below. The reason names a soft failure, and the cut itself is reported
  // through Notes.
  EXPECT_EQ(Cut.Marker, qs("REVIEW"));
  EXPECT_EQ(Cut.Reason, qs("Structure or tone differs from the source"));

  // Within the limit nothing is cut or noted.
  List.LimitMax = 500;
  const SectionResult Whole = Writer.write_answer(test::plan_item(qs("q3")), List);
  EXPECT_TRUE(Whole.Notes.isEmpty());
}

// No attempt gives a usable draft, so the eleven-word mission takes its place and is cut to six
// words. That cut adds no note: Notes reports trimming of the model's answer, and here the
// fallback reason is what the reader sees.
TEST(AnswerWriter, AFailedAnswerTakesTheProfileCutToTheLimit) {
  ScriptedCompletion Model;
  Model.otherwise({qs("As an AI I cannot answer this question for you today.")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  const SectionResult R = Writer.write_answer(test::plan_item(qs("q1"), std::nullopt, Profile), question("narrative", 6));
  ASSERT_EQ(R.Blocks.size(), 1u);
  EXPECT_LE(text::word_count(R.Blocks[0].Text), 6);
  EXPECT_TRUE(R.Notes.isEmpty());
  EXPECT_EQ(R.Marker, qs("REVIEW"));
  EXPECT_EQ(R.Reason, qs("Automatic check still failing after rewriting: ") + FALLBACK_NOTE());

  // This item brings no profile text, so nothing can stand in. The block ends as an empty
  // paragraph although a list was asked for, unlike the waiting block above, which keeps "bullet".
  // The model did reply, so the reason is not the waiting one.
  const SectionResult Nothing = Writer.write_answer(test::plan_item(qs("q2")), question("bullets"));
  ASSERT_EQ(Nothing.Blocks.size(), 1u);
  EXPECT_EQ(Nothing.Blocks[0].Kind, qs("paragraph"));
  EXPECT_EQ(Nothing.Marker, qs("EMPTY"));
  EXPECT_EQ(Nothing.Reason, qs("Could not answer this question from your data"));
}

TEST(AnswerWriter, AModelThatStopsAfterAFirstDraftLeavesThatDraft) {
  ScriptedCompletion Model;
  // The retry gets no reply, so the loop stops before it can judge that the draft failed every
  // attempt. The first draft is then kept with its opening phrase, and the marker sends it to
  // review. Had the same reply come back each time, the profile text would have been tried
  // instead.
  Model.otherwise({qs("Here is our answer. We support 450 families in Ranchi."), std::nullopt});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  const SectionResult R = Writer.write_answer(test::plan_item(qs("q1")), question("narrative"));
  ASSERT_EQ(R.Blocks.size(), 1u);
  EXPECT_EQ(R.Blocks[0].Text, qs("Here is our answer. We support 450 families in Ranchi."));
  // The model did answer once and there is text to show, so the section does not count as waiting.
  EXPECT_FALSE(R.IsModelUnavailable);
  EXPECT_EQ(R.Marker, qs("REVIEW"));
  EXPECT_EQ(R.Reason, qs("Automatic check still failing after rewriting: ") + import_output_check::P_META.toString());
}

GeneratedBlock block(const char* Text, QStringList Soft = {}, QStringList Hard = {}) {
  GeneratedBlock Block{-1, qs("paragraph"), qs(Text)};
  Block.Soft = std::move(Soft);
  Block.Hard = std::move(Hard);
  return Block;
}

GeneratedBlock empty_block(const char* Reason) {
  GeneratedBlock Block{0, qs("paragraph")};
  Block.IsEmpty = true;
  Block.Reason = qs(Reason);
  return Block;
}

// Only Handling differs between the cases, as it decides whether an issue can change the marker.
// The other three fields are filler.
grantsmanship::LintIssue lint(QStringView Handling) { return {qs("rule"), Handling.toString(), qs("m"), qs("c")}; }

// Blocks, PlanMarker, Lint and AnySoft are what goes in, and the last two fields are what
// section_marker must leave on the section.
struct MarkerCase {
  const char* Name;
  std::vector<GeneratedBlock> Blocks;
  const char* PlanMarker;
  QList<grantsmanship::LintIssue> Lint;
  // This is passed separately from the blocks' own Soft lists, and a case may set one without the
  // other. Profile text alone has a soft line and false here, yet still needs a review; in "soft
  // failure outranks lint" the blocks have no line and this flag alone does it.
  bool AnySoft;
  QString Marker;
  QString Reason;
};

// The cases fix an order of precedence. A section with no written block is EMPTY. Otherwise an
// output problem, a removed fact, an empty paragraph or AnySoft gives REVIEW. After that a
// FIX_MARK issue gives PARTIAL, and failing all of these the plan's marker stays, with EMPTY
// turned into FILLED because there is now text.
TEST(SectionMarker, DecidesTheMarkerAndItsReason) {
  const QString Output = SOFT_OUTPUT.toString() + qs(": ");
  // section_marker replaces the Output prefix with this sentence and lists each problem once. Only
  // the prefix goes: "a: b" keeps its own colon. A repeated "ends mid-sentence" from the second
  // block is not listed again.
  const QString Failing = qs("Automatic check still failing after rewriting: ");
  const QString Fallback = Output + FALLBACK_NOTE();
  // The reasons also have an order. The general "Structure or tone" text appears when nothing more
  // exact is known, so the last case has AnySoft set and does not mention it. "plan reason"
  // survives only where the writing gives no reason of its own.
  const std::vector<MarkerCase> Cases{
      {"no blocks", {}, "REVIEW", {}, true, qs("EMPTY"), qs("Nothing written")},
      {"one empty block with a blank reason", {empty_block("")}, "FILLED", {}, false, qs("EMPTY"), qs("")},
      {"all empty, whatever the plan and lint",
       {empty_block("Waiting for the AI model"), empty_block("other")}, "REVIEW", {lint(grantsmanship::FIX_MARK)}, true,
       qs("EMPTY"), qs("Waiting for the AI model")},
      {"profile text alone", {block("We dig wells.", {Fallback})}, "EMPTY", {}, false, qs("REVIEW"),
       Failing + FALLBACK_NOTE()},
      {"problems once each, in block order",
       {block("We dig wells.", {Output + qs("ends mid-sentence"), Output + qs("a: b")}),
        block("We train mechanics.", {Output + qs("ends mid-sentence"), SOFT_PLAN.toString()})},
       "EMPTY", {}, true, qs("REVIEW"), Failing + qs("ends mid-sentence; a: b")},
      {"soft failures only", {block("We dig wells.", {SOFT_PLAN.toString()})}, "EMPTY", {}, true, qs("REVIEW"),
       qs("Structure or tone differs from the source")},
      {"the donor's limit removes no facts", {block("We dig wells.", {}, {HARD_LIMIT.toString()})}, "EMPTY", {}, false,
       qs("FILLED"), qs("plan reason")},
      {"one of three paragraphs empty",
       {block("We dig wells."), empty_block("Could not write this paragraph from your data"), block("We train mechanics.")},
       "EMPTY", {}, false, qs("REVIEW"),
       qs("1 paragraph(s) could not be written \u2014 Could not write this paragraph from your data")},
      {"clean keeps a written plan marker", {block("We dig wells.")}, "PARTIAL", {}, false, qs("PARTIAL"), qs("plan reason")},
      {"a lint issue left for the writer", {block("We dig wells.")}, "FILLED", {lint(grantsmanship::FIX_MARK)}, false,
       qs("PARTIAL"), qs("plan reason")},
      {"lint handled by retry or code", {block("We dig wells.")}, "FILLED",
       {lint(grantsmanship::FIX_RETRY), lint(grantsmanship::FIX_CODE)}, false, qs("FILLED"), qs("plan reason")},
      {"soft failure outranks lint", {block("We dig wells.")}, "FILLED", {lint(grantsmanship::FIX_MARK)}, true,
       qs("REVIEW"), qs("Structure or tone differs from the source")},
      {"every reason, in order",
       {block("We dig wells.", {Output + qs("ends mid-sentence")}, {HARD_FACT.toString()}), empty_block("gone")},
       "FILLED", {}, true, qs("REVIEW"),
       Failing + qs("ends mid-sentence; Some sentences were removed because they contained facts we do not hold; "
                    "1 paragraph(s) could not be written \u2014 gone")},
  };
  for (const MarkerCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WriterProbe Writer(std::nullopt, test::writer_facts());
    PlanItem Item = test::plan_item(qs("s1"));
    Item.Marker = qs(Case.PlanMarker);
    // A fixed text makes it visible when the plan's reason is carried over and when it is
    // replaced.
    Item.Reason = qs("plan reason");
    // begin makes this the current section of the writer, as in a real writing pass, before its
    // marker is decided.
    Writer.begin(Item);
    SectionResult Section{qs("s1"), Case.Blocks};
    Section.Lint = Case.Lint;
    Writer.section_marker(Section, Item, Case.AnySoft);
    EXPECT_EQ(Section.Marker, Case.Marker);
    EXPECT_EQ(Section.Reason, Case.Reason);
  }
}

// A section that waited for the model and is written now says nothing of the wait; a reason the
// writing gives still stands.
TEST(SectionMarker, AWrittenSectionNoLongerWaitsForTheModel) {
  WriterProbe Writer(std::nullopt, test::writer_facts());
  PlanItem Item = test::plan_item(qs("s1"));
  Item.Marker = qs("EMPTY");
  // The match is on the prefix, so the words after it may differ. A plan reason without that
  // prefix would be kept, as "plan reason" is in the table above.
  Item.Reason = WAITING_REASON_PREFIX.toString() + qs(" \u2014 it will be written once the model is ready.");
  Writer.begin(Item);
  SectionResult Clean{qs("s1"), {block("We dig wells.")}};
  Writer.section_marker(Clean, Item, false);
  EXPECT_EQ(Clean.Marker, qs("FILLED"));
  EXPECT_EQ(Clean.Reason, QString());
  SectionResult Soft{qs("s1"), {block("We dig wells.", {SOFT_PLAN.toString()})}};
  Writer.section_marker(Soft, Item, true);
  EXPECT_EQ(Soft.Reason, qs("Structure or tone differs from the source"));
}

TEST(SectionMarker, FallbackBlocks) {
  WriterProbe Writer(std::nullopt, test::writer_facts());
  // The profile text is prose, so the list kind is given up while the slot index is kept. The
  // "why" is not used, because the block has text; the soft line records that the words came from
  // the profile, and section_marker turns it into a review.
  const GeneratedBlock Profiled = Writer.fallback_block(3, qs("bullet"), Profile, qs("why"));
  EXPECT_EQ(Profiled.Kind, qs("paragraph"));
  EXPECT_EQ(Profiled.SlotIndex, 3);
  EXPECT_EQ(Profiled.Soft, QStringList{SOFT_OUTPUT.toString() + qs(": ") + FALLBACK_NOTE()});
  // A name by itself is not enough to make a paragraph. The block then stays empty, keeps the kind
  // that was asked for, carries the given reason and has no soft line.
  const GeneratedBlock Nothing = Writer.fallback_block(3, qs("bullet"), {{qs("NGOName"), qs("Asha Trust")}}, qs("why"));
  EXPECT_TRUE(Nothing.IsEmpty);
  EXPECT_EQ(Nothing.Kind, qs("bullet"));
  EXPECT_EQ(Nothing.Reason, qs("why"));
  EXPECT_TRUE(Nothing.Soft.isEmpty());
}

TEST(HouseRulesAcrossSections, NameOnceRepeatsDroppedProfileTextWhole) {
  WriterProbe Writer(std::nullopt, test::writer_facts(), {}, nullptr, std::nullopt, {}, QString(), qs("Asha Trust"));
  // This soft line is how apply_house_rules recognises profile text. The second block below has
  // it, and so its repeated sentence stays; without it the sentence would be dropped like the one
  // at the end of the fourth block.
  const QString Fallback = SOFT_OUTPUT.toString() + qs(": ") + FALLBACK_NOTE();
  // The email address is part of this item's facts, and the [email] placeholder in the fourth
  // block is filled from there.
  PlanItem Item = test::plan_item(qs("s1"), std::nullopt, {{qs("Email"), qs("info@asha.org")}});
  // The voice is given to begin and not to apply_house_rules. It has to be set first, since it
  // decides that a later mention becomes "The organisation".
  Writer.begin(Item, proposal_house_rules::VOICE_THIRD.toString());
  SectionResult First{qs("s1"),
                      {block("Asha Trust digs wells in every village of the district."),
                       block("Asha Trust digs wells in every village of the district.", {Fallback}), empty_block("x"),
                       block("Write to [email] today. Asha Trust trains local pump mechanics. "
                             "Asha Trust digs wells in every village of the district.")}};
  Writer.apply_house_rules(First, Item);
  EXPECT_EQ(First.Blocks[0].Text, qs("Asha Trust digs wells in every village of the district."));
  // The profile's words stay whole, only the name gives way.
  EXPECT_EQ(First.Blocks[1].Text, qs("The organisation digs wells in every village of the district."));
  // An empty block is passed over and keeps its place, so the indexes of the blocks after it do
  // not shift.
  EXPECT_TRUE(First.Blocks[2].Text.isEmpty());
  EXPECT_EQ(First.Blocks[3].Text, qs("Write to info@asha.org today. The organisation trains local pump mechanics."));

  // The next section may name the organisation once again, and loses what the first said.
  Writer.begin(test::plan_item(qs("s2")));
  SectionResult Second{qs("s2"), {block("We test water monthly. Asha Trust digs wells in every village of the district. "
                                        "Asha Trust pays mechanics.")}};
  Writer.apply_house_rules(Second, test::plan_item(qs("s2")));
  // The dropped sentence named the organisation too, but it does not use up the section's one
  // mention. "Asha Trust pays mechanics." therefore keeps the name.
  EXPECT_EQ(Second.Blocks[0].Text, qs("We test water monthly. Asha Trust pays mechanics."));

  // A section written again replaces its own record in place.
  Writer.begin(Item);
  SectionResult Again{qs("s1"), {block("Asha Trust trains local pump mechanics.")}};
  Writer.apply_house_rules(Again, Item);
  ASSERT_EQ(Writer.written_by_section_.size(), 2u);
  // The record stays at index 0 and is not moved behind s2. The order of this list is the order in
  // which later prompts and repeat checks see the sections.
  EXPECT_EQ(Writer.written_by_section_[0].first, qs("s1"));
  EXPECT_EQ(Writer.written_by_section_[0].second, QStringList{qs("Asha Trust trains local pump mechanics.")});
}

}  // namespace
}  // namespace qz
