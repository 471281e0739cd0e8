/*
 * Pins down with tables of examples how raw proposal text becomes tidy plain text and then HTML.
 * The small steps under stages come first: reading a line, cutting sentences, grouping paragraphs,
 * pulling lists out of prose and rendering list items. After them come format_section_text, which
 * produces the plain text, and plain_text_to_html, which renders it. build_body_html is held to
 * the result of running those two in turn. The tests share only constant strings and small
 * helpers, so they can run in any order, and a failing table row names itself through its text or
 * its Name.
 */
#include "services/document/proposal_text_format.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <thread>
#include <vector>

namespace qz {
namespace {

namespace ptf = proposal_text_format;
namespace stages = proposal_text_format::stages;

QString u(const char* Utf8) { return QString::fromUtf8(Utf8); }

// ---- Line grammar ----------------------------------------------------------------------------

TEST(LineGrammar, ReadsEachLineAsAListItemAHeadingOrProse) {
  // One row drives three functions. IsNumbered does two jobs: whether it holds a value says if the
  // line is a list line, and the value says which kind. Item may be null only in rows without
  // IsNumbered, because it is read just for list lines.
  struct Case {
    const char* Line;
    std::optional<bool> IsNumbered;  // absent: not a list line
    const char* Item;
    const char* Heading;  // nullptr: no heading
  };
  // Heading rows differ by form. A markdown heading may keep inner asterisks, so "## Budget
  // *revised*" is one, while "**Budget *revised***" is not. A trailing colon is dropped but a full
  // stop stays. Hash signs alone leave one of them as the title, so "##" and "###" both give "#",
  // but a single "#" gives nothing. A title with only a colon in it is no heading either.
  const Case Cases[] = {
      {"1. Introduction", true, "Introduction", nullptr},
      {"12) Budget", true, "Budget", nullptr},
      {"99. Item", true, "Item", nullptr},
      {"\u2022 Training", false, "Training", nullptr},
      {"- **Budget**", false, "**Budget**", nullptr},
      {"* Goals", false, "Goals", nullptr},
      {"\u2013 Goals", false, "Goals", nullptr},
      {"\u2014 Goals", false, "Goals", nullptr},
      {"   3.\tIndented  item  ", true, "Indented  item", nullptr},
      // A decimal digit of another script numbers an item too.
      {"\u0967. Devanagari", true, "Devanagari", nullptr},
      {"## Methodology", std::nullopt, nullptr, "Methodology"},
      {"#Budget", std::nullopt, nullptr, "Budget"},
      {"### **Budget:** ##", std::nullopt, nullptr, "Budget"},
      {"**Budget:**", std::nullopt, nullptr, "Budget"},
      {"**Budget**:", std::nullopt, nullptr, "Budget"},
      {"**Budget.**", std::nullopt, nullptr, "Budget."},
      {"**1. Introduction**", std::nullopt, nullptr, "1. Introduction"},
      {"## Budget *revised*", std::nullopt, nullptr, "Budget *revised*"},
      {"##", std::nullopt, nullptr, "#"},
      {"###", std::nullopt, nullptr, "#"},
      {"**Budget** covers staff costs", std::nullopt, nullptr, nullptr},
      {"**Budget *revised***", std::nullopt, nullptr, nullptr},
      {"#", std::nullopt, nullptr, nullptr},
      {"# :", std::nullopt, nullptr, nullptr},
      {"** : **", std::nullopt, nullptr, nullptr},
      // A marker must be followed by white space, and a number has one or two digits.
      {"1.5 million", std::nullopt, nullptr, nullptr},
      {"12.Intro", std::nullopt, nullptr, nullptr},
      {"-a", std::nullopt, nullptr, nullptr},
      {"\u2022Goals", std::nullopt, nullptr, nullptr},
      {"100. Item", std::nullopt, nullptr, nullptr},
      {"1.", std::nullopt, nullptr, nullptr},
      {"-", std::nullopt, nullptr, nullptr},
      {"", std::nullopt, nullptr, nullptr},
      {" \t ", std::nullopt, nullptr, nullptr},
      {"Plain prose line.", std::nullopt, nullptr, nullptr},
  };
  for (const Case& C : Cases) {
    const QString Line = u(C.Line);
    const auto Parts = stages::list_parts(Line);
    // list_parts and is_list_line are checked against the same expectation, so the two cannot
    // drift apart on what a list line is.
    EXPECT_EQ(Parts.has_value(), C.IsNumbered.has_value()) << C.Line;
    EXPECT_EQ(stages::is_list_line(Line), C.IsNumbered.has_value()) << C.Line;
    // EXPECT_EQ does not stop the test, so after a mismatch one side may be empty here. The guard
    // keeps the dereferences below valid, and the failure is already recorded above.
    if (Parts && C.IsNumbered) {
      EXPECT_EQ(Parts->IsNumbered, *C.IsNumbered) << C.Line;
      EXPECT_EQ(Parts->ItemText, u(C.Item)) << C.Line;
    }
    const auto Heading = stages::heading_text(Line);
    // A null Heading stands for "no heading". It differs from an empty title, which no row
    // expects: "# :" has nothing left once the colon is gone, and it gives no value at all.
    EXPECT_EQ(Heading.has_value(), C.Heading != nullptr) << C.Line;
    if (Heading && C.Heading) {
      EXPECT_EQ(*Heading, u(C.Heading)) << C.Line;
    }
  }
}

// The limit counts words, not characters. It applies to bold lines because a whole sentence in
// bold would otherwise read as a title; a hash sign marks a heading whatever its length.
TEST(LineGrammar, ABoldTitleIsAHeadingUpToFourteenWords) {
  const QString Fourteen = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
  // Comparing the optional with a plain QString also proves that it holds a value, since an empty
  // optional is unequal to any string.
  EXPECT_EQ(stages::heading_text(QStringLiteral("**") + Fourteen + QStringLiteral("**")), Fourteen);
  EXPECT_FALSE(stages::heading_text(QStringLiteral("**") + Fourteen + QStringLiteral(" fifteen**")));
  // No word limit for a markdown heading.
  EXPECT_EQ(stages::heading_text(QStringLiteral("# ") + Fourteen + QStringLiteral(" fifteen")),
            Fourteen + QStringLiteral(" fifteen"));
}

// Eight words is the last length that passes, and nine fails. Only the very last character is
// tested for a stop, so the row ending in a closing quote passes although a full stop stands just
// before it. split_sentences differs here: it does look past closing marks. An empty line is not
// standalone.
TEST(LineGrammar, AStandaloneLineIsShortAndUnpunctuated) {
  struct Case {
    const char* Line;
    bool Expected;
  };
  const Case Cases[] = {
      {"Thank you", true},
      {"Thank you.", false},
      {"Really!", false},
      {"Really?", false},
      {"one two three four five six seven eight", true},
      {"one two three four five six seven eight nine", false},
      // Closing marks are not looked through.
      {"He said \u201cyes.\u201d", true},
      {"Ward 12, Pune", true},
      {"", false},
  };
  for (const Case& C : Cases) EXPECT_EQ(stages::is_standalone_line(u(C.Line)), C.Expected) << C.Line;
}

// The formatter writes its bullets and indents in this form, and its output may be formatted or
// rendered again. If the marker or indent changed to something list_parts does not accept, nested
// items would come back as prose.
TEST(LineGrammar, TheFormattedTextMarkersReadBackAsListItems) {
  const auto Bullet = stages::list_parts(ptf::INDENT_UNIT() + ptf::BULLET_MARKER() + QStringLiteral(" child"));
  // ASSERT rather than EXPECT, because the next lines dereference the optional.
  ASSERT_TRUE(Bullet);
  EXPECT_FALSE(Bullet->IsNumbered);
  EXPECT_EQ(Bullet->ItemText, QStringLiteral("child"));
  EXPECT_EQ(ptf::BULLET_MARKER(), QString(QChar(0x2022)));
  EXPECT_EQ(ptf::INDENT_UNIT(), QStringLiteral("  "));
}

// ---- Sentences and paragraphs ----------------------------------------------------------------

QStringList utf8_list(std::initializer_list<const char*> Items) {
  QStringList Out;
  for (const char* Item : Items) Out.append(u(Item));
  return Out;
}

// The word before a full stop decides. "B." in "Plan B. Next" is a single letter and holds the
// sentence together, whereas "U.S." is longer than one letter and does end one. The price of the
// number rule shows in "starts in 2025. Reports follow.", which stays whole.
TEST(Sentences, AStopEndsASentenceOnlyWhereTheWordBeforeItAllowsIt) {
  struct Case {
    const char* Text;
    QStringList Expected;
  };
  // White space between two sentences is dropped, even two spaces, but a line break inside a
  // sentence is kept. Text after the last stop still counts as a sentence, and blank input gives
  // an empty list rather than one empty string.
  const Case Cases[] = {
      // Abbreviations, a single letter and a plain number each suppress a cut.
      {"The grant of approx. Rs. 12,00,000 runs for 2 years. Phase A. starts in 2025. Reports follow.",
       utf8_list({"The grant of approx. Rs. 12,00,000 runs for 2 years.", "Phase A. starts in 2025. Reports follow."})},
      {"Plan B. Next we go.", utf8_list({"Plan B. Next we go."})},
      {"We work with women, youth etc. The focus is rural.", utf8_list({"We work with women, youth etc. The focus is rural."})},
      {"U.S. aid helps. Fine.", utf8_list({"U.S.", "aid helps.", "Fine."})},
      {"See no. 5 below. Then act.", utf8_list({"See no. 5 below.", "Then act."})},
      // "!" and "?" are not stripped from the last word, so they always end a sentence.
      {"Say no! Then go.", utf8_list({"Say no!", "Then go."})},
      // Closing marks stay with their sentence.
      {"He said \"go.\" Then we left.", utf8_list({"He said \"go.\"", "Then we left."})},
      {"She wrote \u201cdone.\u201d Next one.", utf8_list({"She wrote \u201cdone.\u201d", "Next one."})},
      {"See the plan (annex.) It helps.", utf8_list({"See the plan (annex.)", "It helps."})},
      {"It is 'final.' Yes.", utf8_list({"It is 'final.'", "Yes."})},
      {"Wait... what? Yes!  Done", utf8_list({"Wait...", "what?", "Yes!", "Done"})},
      // A stop needs white space after it.
      {"Growth of 1.5 per cent, e.g., in rice", utf8_list({"Growth of 1.5 per cent, e.g., in rice"})},
      // A number in another script is a plain number too.
      {"Ward \u0967\u0968. has a school.", utf8_list({"Ward \u0967\u0968. has a school."})},
      {"Line break\nends. Here too.", utf8_list({"Line break\nends.", "Here too."})},
      {"No final stop here", utf8_list({"No final stop here"})},
      {"", {}},
      {" \t ", {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(stages::split_sentences(u(C.Text)), C.Expected) << C.Text;
}

// Builds a sentence with an exact word count, so the paragraph limits can be hit precisely:
// sentence_of(3) is "word word word." The stop is attached to the last word and adds none to the
// count.
QString sentence_of(int Words) {
  QStringList Parts;
  for (int I = 0; I < Words; ++I) Parts.append(QStringLiteral("word"));
  return Parts.join(u' ') + u'.';
}

// Gives Count equal sentences, Count times Words words in total. The paragraph test picks small
// sentences to reach the sentence limit before the word limit: four of 10 words are only 40 words.
QStringList sentences_of(int Count, int Words) {
  QStringList Out;
  for (int I = 0; I < Count; ++I) Out.append(sentence_of(Words));
  return Out;
}

// Two limits close a paragraph, and whichever is reached first counts. With six sentences of 10
// words, the fourth closes at 40 words and 20 remain, which is under 25, so all six end up
// together. A sentence of 90 words is past the word limit by itself. Absorbing a remainder may
// thus leave a paragraph with more than four sentences.
TEST(Paragraphs, CloseAtFourSentencesOrEightyFiveWordsAndAbsorbAShortRemainder) {
  // The first four close a paragraph; the 20-word remainder joins it.
  EXPECT_EQ(stages::group_into_paragraphs(sentences_of(6, 10)), QStringList{sentences_of(6, 10).join(u' ')});
  // Four, then five: the ninth joins the second.
  EXPECT_EQ(stages::group_into_paragraphs(sentences_of(9, 5)),
            (QStringList{sentences_of(4, 5).join(u' '), sentences_of(5, 5).join(u' ')}));
  // One long sentence is a paragraph by itself; a 25-word remainder stands, a 24-word one joins.
  EXPECT_EQ(stages::group_into_paragraphs({sentence_of(90), sentence_of(25)}),
            (QStringList{sentence_of(90), sentence_of(25)}));
  // One word below the limit for standing alone: 24 words join the paragraph before, even though
  // it already has 90.
  EXPECT_EQ(stages::group_into_paragraphs({sentence_of(90), sentence_of(24)}),
            QStringList{sentence_of(90) + u' ' + sentence_of(24)});
  // A short text has no earlier paragraph to join, so it stands alone however few words it has.
  EXPECT_EQ(stages::group_into_paragraphs({QStringLiteral("Short.")}), QStringList{QStringLiteral("Short.")});
  // No sentences give no paragraphs, so callers get no empty block to deal with.
  EXPECT_EQ(stages::group_into_paragraphs({}), QStringList{});
}

// ---- Prose runs: run-in titles and inline lists ----------------------------------------------

TEST(Prose, SplitsOffABoldRunInTitleAndExtractsInlineEnumerations) {
  struct Case {
    const char* Text;
    QStringList Expected;
  };
  // One word more than the fourteen allowed for a bold title. It is kept in a variable because the
  // same text serves as input and as expected output.
  const QString Fifteen = QStringLiteral("**one two three four five six seven eight nine ten eleven twelve "
                                         "thirteen fourteen fifteen** goes on.");
  // Each expected string is one block. A list is a single block with its items on separate lines
  // and sub-items indented by two spaces. In the first row the text before "1." is the lead, the
  // two spaced hyphens in the first item open its sub-list, and the last item ends at its full
  // stop, which frees the sentence after it. A list needs at least two markers, so that a stray
  // "2." or a single dash stays in the prose.
  const Case Cases[] = {
      // The worked example: lead, numbered list with two nested bullets, trailing prose.
      {"Our plan has three parts: 1. Introduction - purpose and scope - areas of focus 2. Budget 3. Monitoring. "
       "We will report quarterly.",
       utf8_list({"Our plan has three parts:",
                  "1. Introduction\n  \u2022 purpose and scope\n  \u2022 areas of focus\n2. Budget\n3. Monitoring.",
                  "We will report quarterly."})},
      {"**Budget:** The total is Rs. 5,00,000. It covers staff.",
       utf8_list({"**Budget:**", "The total is Rs. 5,00,000. It covers staff."})},
      {"**Budget**: The total is small.", utf8_list({"**Budget**", "The total is small."})},
      // A bold opening with nothing after it is no run-in title.
      {"**Budget**", utf8_list({"**Budget**"})},
      // Two markers of one item make every single marker of the list open a sub-list.
      {"Steps: 1. Plan - budget 2. Act - hire - train 3. Review",
       utf8_list({"Steps:", "1. Plan\n  \u2022 budget\n2. Act\n  \u2022 hire\n  \u2022 train\n3. Review"})},
      {"Steps: 1. Plan - budget 2. Act - hire 3. Review",
       utf8_list({"Steps:", "1. Plan - budget\n2. Act - hire\n3. Review"})},
      {"Needs: 1. food; 2. water; 3. shelter.", utf8_list({"Needs:", "1. food\n2. water\n3. shelter."})},
      {"Intro 1) alpha 2) beta", utf8_list({"Intro", "1. alpha\n2. beta"})},
      {"We plan 1. survey 2. train", utf8_list({"We plan", "1. survey\n2. train"})},
      // Numbers must count up by one from 0 or 1.
      {"Goals: 1. Feed 3. House", utf8_list({"Goals: 1. Feed 3. House"})},
      {"Goals: 2. Feed 3. House", utf8_list({"Goals: 2. Feed 3. House"})},
      {"Goals: 0. Feed 1. House", utf8_list({"Goals:", "1. Feed\n2. House"})},
      // An empty item is dropped and the numbering closes up.
      {"A 1. x 2. 3. y", utf8_list({"A", "1. x\n2. y"})},
      {"We need Rs. 12,00,000 by 2025. More follows.", utf8_list({"We need Rs. 12,00,000 by 2025. More follows."})},
      {"Text with 2. only one marker.", utf8_list({"Text with 2. only one marker."})},
      // Letters a to h become bullets and are not tested for order.
      {"We aim to (a) feed children, (b) train teachers and (c) build toilets.",
       utf8_list({"We aim to", "\u2022 feed children\n\u2022 train teachers and\n\u2022 build toilets."})},
      {"(a) one (c) two", utf8_list({"\u2022 one\n\u2022 two"})},
      {"(i) one (ii) two", utf8_list({"(i) one (ii) two"})},
      {"(A) one (B) two", utf8_list({"(A) one (B) two"})},
      // Spaced en dashes are bullets, em dashes punctuation.
      {"The project \u2013 funded by the trust \u2013 runs for two years.",
       utf8_list({"The project", "\u2022 funded by the trust\n\u2022 runs for two years."})},
      {"The project \u2014 funded by the trust \u2014 runs for two years.",
       utf8_list({"The project \u2014 funded by the trust \u2014 runs for two years."})},
      {"Key risks - flooding - drought", utf8_list({"Key risks", "\u2022 flooding\n\u2022 drought"})},
      {"A single - dash stays punctuation.", utf8_list({"A single - dash stays punctuation."})},
      // The lead is paragraphed like any other prose: its short last sentence joins the four before.
      {"Lead one. Lead two. Lead three. Lead four. Then: 1. a 2. b",
       utf8_list({"Lead one. Lead two. Lead three. Lead four. Then:", "1. a\n2. b"})},
      {"", {}},
  };
  // The order of the blocks is compared as well as their text, since lead, list and trailing prose
  // must stay in reading order.
  for (const Case& C : Cases) EXPECT_EQ(stages::format_prose(u(C.Text)), C.Expected) << C.Text;
  // A bold opening of 15 words is not split off.
  EXPECT_EQ(stages::format_prose(Fifteen), QStringList{Fifteen});
}

// The two helpers behind an inline list: one splits an item into its lead and its sub-items, the
// other cuts the prose that follows the last item.
TEST(Prose, NestedItemsNeedALeadAndEnoughChildren) {
  using Result = std::pair<QString, QStringList>;
  // On success the first part is the lead alone and the second holds the children.
  EXPECT_EQ(stages::extract_nested_items(QStringLiteral("Introduction - purpose and scope - areas of focus")),
            (Result{QStringLiteral("Introduction"), {QStringLiteral("purpose and scope"), QStringLiteral("areas of focus")}}));
  // One marker is too few by default. The text then comes back whole with an empty child list, and
  // that empty list is how a caller can tell that nothing was split.
  EXPECT_EQ(stages::extract_nested_items(QStringLiteral("Plan - budget")), (Result{QStringLiteral("Plan - budget"), {}}));
  // The second argument lowers the number of children needed to one, as is wanted when another
  // item of the same list has two. The colon after the lead and the semicolon after the child are
  // dropped.
  EXPECT_EQ(stages::extract_nested_items(QStringLiteral("Plan: - budget;"), 1),
            (Result{QStringLiteral("Plan"), {QStringLiteral("budget")}}));
  // Nothing stands before the first hyphen, so there would be no parent item to hang the children
  // on, and the text is left alone.
  EXPECT_EQ(stages::extract_nested_items(QStringLiteral("- a - b")), (Result{QStringLiteral("- a - b"), {}}));
  // Only the first sentence stays with the item; what follows is returned without the space
  // between them. When there is no more text, as in the next check, the second part is empty.
  EXPECT_EQ(stages::split_trailing_prose(QStringLiteral("Monitoring. We will report quarterly.")),
            (std::pair<QString, QString>{QStringLiteral("Monitoring."), QStringLiteral("We will report quarterly.")}));
  EXPECT_EQ(stages::split_trailing_prose(QStringLiteral("Monitoring.")),
            (std::pair<QString, QString>{QStringLiteral("Monitoring."), QString()}));
}

// Depth comes from comparing the indents within a block, not from a fixed number of spaces.
// Sources that indent by two, three or four spaces therefore give the same result.
TEST(ListBlocks, DepthFollowsTheRankOfTheIndentAndOrderedRunsCountFromOne) {
  using Items = std::vector<ptf::ListItem>;
  // An input item holds its indent in spaces, whether it is numbered, and its text. It has no
  // field for the number that was written, so the output numbers come from counting alone.
  struct Case {
    const char* Name;
    Items Input;
    const char* Expected;
  };
  // In the second row the distinct indents 0, 2, 4, 8 and 12 have ranks 0 to 4, and ranks above 2
  // are cut to 2. So b, c and d all get four spaces of output. Item e, with indent 2, has rank 1
  // though it comes last, which means that the whole block must be looked at before the first line
  // can be written.
  const Case Cases[] = {
      {"a numbered sub-list restarts; a bullet restarts the numbering after it",
       {{0, true, QStringLiteral("A")}, {3, true, QStringLiteral("a1")}, {3, true, QStringLiteral("a2")},
        {0, false, QStringLiteral("note")}, {0, true, QStringLiteral("B")}},
       "1. A\n  1. a1\n  2. a2\n\u2022 note\n1. B"},
      {"ranks of the distinct indents, capped at two",
       {{0, false, QStringLiteral("a")}, {4, false, QStringLiteral("b")}, {8, false, QStringLiteral("c")},
        {12, false, QStringLiteral("d")}, {2, false, QStringLiteral("e")}},
       "\u2022 a\n    \u2022 b\n    \u2022 c\n    \u2022 d\n  \u2022 e"},
      {"the smallest indent is depth 0", {{3, true, QStringLiteral("x")}, {3, true, QStringLiteral("y")}}, "1. x\n2. y"},
      {"the numbers written are never read", {{0, true, QStringLiteral("one")}, {0, true, QStringLiteral("two")},
        {0, true, QStringLiteral("three")}}, "1. one\n2. two\n3. three"},
      {"a deeper counter restarts under a new parent",
       {{0, true, QStringLiteral("A")}, {2, true, QStringLiteral("a1")}, {0, true, QStringLiteral("B")},
        {2, true, QStringLiteral("b1")}},
       "1. A\n  1. a1\n2. B\n  1. b1"},
      {"an empty item leaves the bare marker", {{0, true, QString()}}, "1."},
      {"no items", {}, ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(stages::render_list_block(C.Input), u(C.Expected)) << C.Name;
}

// ---- Normalisation ---------------------------------------------------------------------------

const char* const WORKED_EXAMPLE =
    "Our plan has three parts: 1. Introduction - purpose and scope - areas of focus 2. Budget 3. Monitoring. "
    "We will report quarterly.";

// A draft in the shape small models write: markdown heading, an outline with a blank line inside
// it, indented sub-bullets, a run-in title, a rule and a sign-off.
const char* const MODEL_DRAFT =
    "## Methodology\r\n\r\nOur approach has three stages. It starts small.\n\n1. Survey\n   - households\n"
    "   - schools\n\n2) Training\n\n\n\n**Outcome:** Better results for all. More follows.\n\n***\n\nThank you";

// For the model draft, the heading goes because it repeats the section name, and both kinds of
// line ending are read alike. "1. Survey" and "2) Training" lie in separate blocks but become one
// list, with the three-space sub-bullets at depth 1. The row of asterisks disappears, and the bold
// run-in title gets a block of its own.
TEST(Normalisation, TurnsRawDraftsIntoFormattedSectionText) {
  struct Case {
    const char* Name;
    const char* Raw;
    // The title the draft may repeat at its start. An empty name turns that check off, so a
    // heading at the top is then kept.
    const char* SectionName;
    const char* Expected;
  };
  // Two rows differ by a single blank line. After one blank line the indents 2, 2 and 4 are kept,
  // so a and b are at depth 0 and c at depth 1. After two, the first item loses its indent, which
  // leaves 0, 2 and 4 and so three depths. Merging goes by flavour: numbered parts split by blank
  // lines join and count on, while a heading or a change to bullets starts a new list.
  const Case Cases[] = {
      {"the worked example", WORKED_EXAMPLE, "",
       "Our plan has three parts:\n\n1. Introduction\n  \u2022 purpose and scope\n  \u2022 areas of focus\n2. Budget\n"
       "3. Monitoring.\n\nWe will report quarterly."},
      {"a model draft", MODEL_DRAFT, "Methodology",
       "Our approach has three stages. It starts small.\n\n1. Survey\n  \u2022 households\n  \u2022 schools\n2. Training\n\n"
       "**Outcome:**\n\nBetter results for all. More follows.\n\nThank you"},
      {"a rule in its own block", "Para\n\n---\n\nNext", "", "Para\n\nNext"},
      {"a rule inside a block separates it", "Line one here.\n---\nLine two here.", "",
       "Line one here.\n\nLine two here."},
      {"\"--\" is no rule", "Text.\n--\nMore text.", "", "Text. -- More text."},
      {"\"* * *\" is no rule but a bullet", "Text.\n* * *", "", "Text.\n\n\u2022 * *"},
      {"one blank line keeps the indentation of a list", "Lead in sentence.\n\n  - a\n  - b\n    - c", "",
       "Lead in sentence.\n\n\u2022 a\n\u2022 b\n  \u2022 c"},
      {"two blank lines remove it", "Lead in sentence.\n\n\n  - a\n  - b\n    - c", "",
       "Lead in sentence.\n\n\u2022 a\n  \u2022 b\n    \u2022 c"},
      {"a standalone line is not paragraphed", "Thank you", "", "Thank you"},
      {"short lines stay a line group", "Asha Rao\nProgramme Lead\nPune", "", "Asha Rao\nProgramme Lead\nPune"},
      {"under a heading they become prose", "**Team**\nAsha Rao\nProgramme Lead\nPune", "",
       "**Team**\n\nAsha Rao Programme Lead Pune"},
      {"parts of a list split by blank lines merge", "1. Aims\n\n2. Methods\n\n3. Budget", "",
       "1. Aims\n2. Methods\n3. Budget"},
      {"repeated numbers are renumbered", "1. Aims\n1. Methods\n1. Budget", "", "1. Aims\n2. Methods\n3. Budget"},
      {"a change of flavour keeps two lists", "1. a\n2. b\n\n- c\n- d", "", "1. a\n2. b\n\n\u2022 c\n\u2022 d"},
      {"a heading keeps two lists", "1. a\n2. b\n**Next**\n3. c\n4. d", "",
       "1. a\n2. b\n\n**Next**\n\n1. c\n2. d"},
      {"an inline list goes on in the next block", "Our steps are these: 1. Plan the work 2. Act on the plan\n\n3. Review",
       "", "Our steps are these:\n\n1. Plan the work\n2. Act on the plan\n3. Review"},
      {"the echoed title is dropped", "**Methodology**\nWe will work with twelve schools.", "Methodology",
       "We will work with twelve schools."},
      {"in any case, with its colon", "## METHODOLOGY:\nWe will work with twelve schools.", "Methodology",
       "We will work with twelve schools."},
      {"as a run-in title the sentence stays", "**Methodology:** We will work with twelve schools.", "Methodology",
       "We will work with twelve schools."},
      {"another title stays", "**Our Methodology**\nWe work.", "Methodology", "**Our Methodology**\n\nWe work."},
      {"an unmarked line is no heading", "Methodology\n\nWe work with schools.", "Methodology",
       "Methodology\n\nWe work with schools."},
      {"digits count", "**Methodology**\n\nWe work.", "3. Methodology", "**Methodology**\n\nWe work."},
      {"letters outside a to z do not", "**M\u00e9thodology**\n\nWe work.", "Mthodology", "We work."},
      {"\"&\" is not \"and\"", "**Monitoring & Evaluation**\n\nWe check.", "Monitoring and Evaluation",
       "**Monitoring & Evaluation**\n\nWe check."},
      {"nothing but the echo", "## Methodology", "Methodology", ""},
      {"an echo twice keeps its second copy", "## Methodology\n## Methodology\nText here.", "Methodology",
       "**Methodology**\n\nText here."},
      {"no section name, no echo check", "## Methodology\nText here.", "", "**Methodology**\n\nText here."},
      {"a short run-in line is a line group", "**Budget:** see annex", "", "**Budget:** see annex"},
      {"a run-in title after prose stays in the prose",
       "We list costs here.\n**Budget:** Staff costs are shown in the annex.", "",
       "We list costs here. **Budget:** Staff costs are shown in the annex."},
      {"a run-in title opening its block is split",
       "**Budget:** Staff costs are shown in the annex.\nMore text follows here.", "",
       "**Budget:**\n\nStaff costs are shown in the annex. More text follows here."},
      {"a long markdown heading is written bold",
       "# one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen", "",
       "**one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen**"},
      {"a markdown heading keeps single asterisks", "## Budget *revised*", "", "**Budget *revised***"},
      {"one tab stays, runs of spaces and tabs collapse", "Cost\tper  unit\t \tnow", "", "Cost\tper unit now"},
      {"a nested first item left at the top loses its indentation", "**Plan**\n  - a\n- b", "Plan",
       "\u2022 a\n\u2022 b"},
      {"line endings", "Line one here.\r\n\r\nLine two here.\rLine three here.", "",
       "Line one here.\n\nLine two here. Line three here."},
      {"blank-line runs collapse", "First point made.\n\n \n\t\n\nSecond point made.", "",
       "First point made.\n\nSecond point made."},
      {"only rules and white space", " \n---\n\n***\n ", "", ""},
      {"white space only", " \t\n ", "", ""},
      {"empty", "", "", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ptf::format_section_text(u(C.Raw), u(C.SectionName)), u(C.Expected)) << C.Name;
  // Null and empty strings compare equal in Qt, so this proves that null input gives empty text,
  // not that the result is null.
  EXPECT_EQ(ptf::format_section_text(QString()), QString());
}

// Formatting must be repeatable, because text that has been formatted once may be stored and
// passed through again. Without this, lists could shift or titles vanish on a later pass.
TEST(Normalisation, FormattedTextComesBackUnchanged) {
  // The nested draft shows why repetition is stable: its indents 0, 2 and 4 have ranks 0, 1 and 2,
  // which are written as 0, 2 and 4 again. The run-in title "**Outcome**" has no colon here, since
  // a colon inside the bold survives the first pass and is lost on the second.
  const char* const Raws[] = {
      WORKED_EXAMPLE,
      "## Methodology\n\nOur approach has three stages. It starts small.\n\n1. Survey\n   - households\n\n2) Training"
      "\n\n**Outcome** Better results for all.\n\n---\n\nThank you",
      "Steps: 1. Plan - budget 2. Act - hire - train 3. Review",
      "Asha Rao\nProgramme Lead\nPune\n\nDear funder, we write to you. We thank you for your time.",
      "1. Aims\n  - a\n    - deep\n2. Methods\n\n- free\n- form",
  };
  for (const char* Raw : Raws) {
    const QString Once = ptf::format_section_text(u(Raw), QStringLiteral("Methodology"));
    // Checked without the section name and then with it: the first pass may remove a repeated
    // title, and the second must find no further one to remove.
    EXPECT_EQ(ptf::format_section_text(Once), Once) << Raw;
    EXPECT_EQ(ptf::format_section_text(Once, QStringLiteral("Methodology")), Once) << Raw;
  }
  // The one change on the second pass: a colon inside a run-in title's bold goes.
  EXPECT_EQ(ptf::format_section_text(QStringLiteral("**Budget:**\n\nThe total is small.")),
            QStringLiteral("**Budget**\n\nThe total is small."));
}

// These helpers work on paragraphs that are already list text. They decide whether two
// neighbouring lists belong together and then put their numbers right.
TEST(Normalisation, ListParagraphsAreReadByFlavourAndRenumbered) {
  // The trailing newline does no harm, but one line of prose disqualifies the paragraph, and a
  // paragraph of white space is no list.
  EXPECT_TRUE(stages::is_list_paragraph(QStringLiteral("1. a\n  \u2022 b\n")));
  EXPECT_FALSE(stages::is_list_paragraph(QStringLiteral("1. a\nprose")));
  EXPECT_FALSE(stages::is_list_paragraph(QStringLiteral(" \n")));
  // The flavour is that of the first item without indentation. The nested bullet is skipped, and
  // "3. top" makes the list numbered.
  EXPECT_EQ(stages::list_flavour(QStringLiteral("  \u2022 nested\n3. top")), std::optional<bool>(true));
  EXPECT_EQ(stages::list_flavour(QStringLiteral("- top")), std::optional<bool>(false));
  // Without an item at the left edge there is no flavour. Two such paragraphs compare equal, so
  // the pair merged further down becomes one list, and as both items share the smallest indent
  // they lose it.
  EXPECT_EQ(stages::list_flavour(QStringLiteral("  \u2022 nested only")), std::nullopt);
  // The top level counts 1, 2, so the second "1." becomes "2.". The counter below it starts afresh
  // under the new parent, which turns "5. e" into "1. e". Bullets and indents are left as they
  // are.
  EXPECT_EQ(stages::renumber_list_paragraph(QStringLiteral("1. a\n  1. b\n    \u2022 c\n1. d\n  5. e")),
            QStringLiteral("1. a\n  1. b\n    \u2022 c\n2. d\n  1. e"));
  // Two lists without a top-level item have the same flavour and merge.
  EXPECT_EQ(stages::merge_adjacent_lists({QStringLiteral("  1. a"), QStringLiteral("  \u2022 b")}),
            QStringList{QStringLiteral("1. a\n\u2022 b")});
  // Only a to z and digits remain, in lower case, with no spaces. That explains the title rows
  // above: "Monitoring & Evaluation" loses its "&" and cannot equal "monitoringandevaluation", and
  // a leading "3" makes a section name differ from the bare title.
  EXPECT_EQ(stages::comparable(QStringLiteral("3. Monitoring & Evaluation!")), QStringLiteral("3monitoringevaluation"));
  EXPECT_EQ(stages::comparable(QString()), QString());
}

// ---- Section HTML ----------------------------------------------------------------------------

// The styles spelled out, so that a changed constant shows here.
const char* const P = "<p style=\"margin-top:0px; margin-bottom:10px; line-height:140%;\">";
// Opens the bold as well as the paragraph, so a template that uses it has to close both.
const char* const H = "<p style=\"margin-top:6px; margin-bottom:6px; line-height:140%;\"><b>";
const char* const OL = "<ol style=\"margin-top:0px; margin-bottom:10px;\">";
const char* const UL = "<ul style=\"margin-top:0px; margin-bottom:10px;\">";
// Nested lists have margins of 2px instead of the 0 and 10px of outer ones, so that a sub-list
// does not open a gap inside its parent item. The nested style goes by the item's depth: an
// indented item that opens a block gets it even with no parent.
const char* const NOL = "<ol style=\"margin-top:2px; margin-bottom:2px;\">";
const char* const NUL = "<ul style=\"margin-top:2px; margin-bottom:2px;\">";
const char* const LI = "<li style=\"margin-top:0px; margin-bottom:4px; line-height:140%;\">";

// Html written with the short names above: "{P}" for the prose paragraph's opening tag and so on.
QString html(const char* Template) {
  // The order of the replacements does not matter. The braces keep "{OL}" from matching inside
  // "{NOL}", and the inserted tags contain no braces that a later round could replace.
  QString Out = u(Template);
  const std::pair<const char*, const char*> Names[] = {{"{P}", P}, {"{H}", H}, {"{OL}", OL}, {"{UL}", UL},
                                                       {"{NOL}", NOL}, {"{NUL}", NUL}, {"{LI}", LI}};
  for (const auto& [Name, Tag] : Names) Out.replace(u(Name), u(Tag));
  return Out;
}

// A sub-list is placed before its parent item is closed, so the nested tags stand inside the item.
// In the four-space row, b at four spaces and c at eight share one sub-list, because depth stops
// at two. Depth here comes from leading spaces only, and an item indented by a tab is therefore at
// the top level.
TEST(SectionHtml, RendersEachBlockWithTheFixedStyles) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Expected;
  };
  // Single quotes are escaped as well, which QString::toHtmlEscaped does not do. Asterisks become
  // tags only where they hug a phrase: those with spaces around them or inside a word stay as
  // text. List numbers are dropped because the ordered list counts by itself. A number of three
  // digits is no list marker, so "100. b" ends the list and turns into a paragraph.
  const Case Cases[] = {
      {"empty", "", "<p></p>"},
      {"white space only", " \n\t\n ", "<p></p>"},
      {"two prose lines of one block", "Line one\nLine two", "{P}Line one<br>Line two</p>"},
      {"two blocks", "Line one\n\n \nLine two", "{P}Line one</p>{P}Line two</p>"},
      {"a lead-in and a list", "Our aims:\n1. Reach\n2. Teach",
       "{P}Our aims:</p>{OL}{LI}Reach</li>{LI}Teach</li></ol>"},
      {"a nested list goes inside its parent item", "1. Intro\n  \u2022 purpose\n  \u2022 scope\n2. Budget",
       "{OL}{LI}Intro{NUL}{LI}purpose</li>{LI}scope</li></ul></li>{LI}Budget</li></ol>"},
      {"four spaces nest at depth 2 directly", "- a\n    - b\n        - c\n- d",
       "{UL}{LI}a{NUL}{LI}b</li>{LI}c</li></ul></li>{LI}d</li></ul>"},
      {"a bulleted and a numbered sub-list go into one parent", "1. a\n  - b\n  1. c",
       "{OL}{LI}a{NUL}{LI}b</li></ul>{NOL}{LI}c</li></ol></li></ol>"},
      {"a tab carries no depth", "- a\n\t- b", "{UL}{LI}a</li>{LI}b</li></ul>"},
      {"a change of flavour starts a new list", "1. a\n- b", "{OL}{LI}a</li></ol>{UL}{LI}b</li></ul>"},
      {"prose between items splits the list", "1. a\nprose line\n2. b",
       "{OL}{LI}a</li></ol>{P}prose line</p>{OL}{LI}b</li></ol>"},
      {"a block opening with an indented item", "Intro\n\n  - a\n- b",
       "{P}Intro</p>{NUL}{LI}a</li></ul>{UL}{LI}b</li></ul>"},
      {"a heading between prose lines", "Text one\n**Heading**\nText two",
       "{P}Text one</p>{H}Heading</b></p>{P}Text two</p>"},
      {"a heading's colon goes", "**Budget:**", "{H}Budget</b></p>"},
      {"a markdown heading", "## Methodology", "{H}Methodology</b></p>"},
      {"escaping in prose", "a < b & c > \"d\" 'e'", "{P}a &lt; b &amp; c &gt; &quot;d&quot; &#x27;e&#x27;</p>"},
      {"escaping in a heading", "## R&D \"lab\"", "{H}R&amp;D &quot;lab&quot;</b></p>"},
      {"escaping in an item", "- 'a' < b", "{UL}{LI}&#x27;a&#x27; &lt; b</li></ul>"},
      {"bold and italics", "We reach **all** villages *every* year",
       "{P}We reach <b>all</b> villages <i>every</i> year</p>"},
      {"lone asterisks stay", "2 * 3 * 4 and file*name*part", "{P}2 * 3 * 4 and file*name*part</p>"},
      {"bold inside an item", "- **Budget**", "{UL}{LI}<b>Budget</b></li></ul>"},
      {"italics inside bold", "**very *much* so**", "{P}<b>very <i>much</i> so</b></p>"},
      {"placeholders pass unchanged", "Dear [Organisation name],", "{P}Dear [Organisation name],</p>"},
      {"numbers are not carried over", "5. a\n9. b", "{OL}{LI}a</li>{LI}b</li></ol>"},
      {"a hundredth item reads back as prose", "99. a\n100. b", "{OL}{LI}a</li></ol>{P}100. b</p>"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ptf::plain_text_to_html(u(C.Text)), html(C.Expected)) << C.Name;
  EXPECT_EQ(ptf::plain_text_to_html(QString()), QStringLiteral("<p></p>"));
}

TEST(SectionHtml, BodyHtmlNormalisesFirst) {
  // The list in the middle of the sentence becomes real list markup because the text is normalised
  // before it is rendered. The tag for the parent item closes only after its two sub-items.
  EXPECT_EQ(ptf::build_body_html(u(WORKED_EXAMPLE)),
            html("{P}Our plan has three parts:</p>{OL}{LI}Introduction{NUL}{LI}purpose and scope</li>{LI}areas of "
                 "focus</li></ul></li>{LI}Budget</li>{LI}Monitoring.</li></ol>{P}We will report quarterly.</p>"));
  // A long markdown heading leaves the normaliser bold, and reads back as a bold paragraph.
  EXPECT_EQ(ptf::build_body_html(QStringLiteral("# one two three four five six seven eight nine ten eleven twelve "
                                                "thirteen fourteen fifteen")),
            html("{P}<b>one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                 "fifteen</b></p>"));
  // Only a section name turns the echo check on.
  EXPECT_EQ(ptf::build_body_html(QStringLiteral("## Budget\nThe total is small.")),
            html("{H}Budget</b></p>{P}The total is small.</p>"));
  // With the name given, the matching heading is gone from the HTML altogether; it is not turned
  // into prose.
  EXPECT_EQ(ptf::build_body_html(QStringLiteral("## Budget\nThe total is small."), QStringLiteral("Budget")),
            html("{P}The total is small.</p>"));
  EXPECT_EQ(ptf::build_body_html(QString()), QStringLiteral("<p></p>"));
  // Re-inserting formatted text gives the HTML of inserting the raw text it came from.
  const char* const Raws[] = {WORKED_EXAMPLE, MODEL_DRAFT, "1. Aims\n\n2. Methods\n  - deep\n\nThank you"};
  // No section name is passed, so the model draft keeps its heading on all paths and the results
  // can be compared.
  for (const char* Raw : Raws) {
    const QString Formatted = ptf::format_section_text(u(Raw));
    // This holds even for the draft whose run-in title loses its colon on a second pass: the
    // renderer drops a heading's colon as well, so the HTML is the same whether or not the text
    // still has it.
    EXPECT_EQ(ptf::build_body_html(Formatted), ptf::plain_text_to_html(Formatted)) << Raw;
    EXPECT_EQ(ptf::build_body_html(Formatted), ptf::build_body_html(u(Raw))) << Raw;
  }
}

TEST(SectionHtml, FindsPlaceholdersInCodePoints) {
  using Spans = std::vector<std::pair<qsizetype, qsizetype>>;
  // A span is the start and the end of a placeholder, brackets included, with the end one past the
  // closing bracket.
  struct Case {
    QString Text;
    Spans Expected;
  };
  // In the first row "Dear " fills positions 0 to 4, so "[Name]" runs from 5 up to 11, and "[x]"
  // from 17 up to 20. Between the brackets 1 to 80 characters are allowed: 80 give a span of 82,
  // and 81 give none. In doubled brackets the inner pair is the match. With an emoji in front,
  // "[x]" starts at 2, one for the emoji and one for the space.
  const Case Cases[] = {
      {QStringLiteral("Dear [Name], see [x]"), {{5, 11}, {17, 20}}},
      {QStringLiteral("[]"), {}},
      {QString(u'[') + QString(80, u'a') + u']', {{0, 82}}},
      {QString(u'[') + QString(81, u'a') + u']', {}},
      {QStringLiteral("[line\nbreak]"), {}},
      {QStringLiteral("[[x]]"), {{1, 4}}},
      // A character outside the first plane counts once, before and inside a placeholder.
      {QStringLiteral("\U0001F600 [x] [\U0001F600]"), {{2, 5}, {6, 9}}},
      {QString(), {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(ptf::find_placeholders(C.Text), C.Expected) << C.Text.toStdString();
  // The pattern itself works in document positions (UTF-16 units) and has no flags.
  const auto M = ptf::PLACEHOLDER_PATTERN().match(QStringLiteral("\U0001F600 [x]"));
  ASSERT_TRUE(M.hasMatch());
  // The emoji takes two UTF-16 units and the space one, which makes 3, where find_placeholders
  // reports 2 for the same text. Positions from the two sources must not be mixed: they drift
  // apart by one for each such character.
  EXPECT_EQ(M.capturedStart(), 3);
}

// Literal copies of the shared constants, so that changing one has to be done on purpose here as
// well.
TEST(SectionHtml, SharedConstantsHoldTheirTexts) {
  EXPECT_EQ(ptf::AI_BANNER_PREFIX(), QStringLiteral("\u26A1 AI-generated"));
  // QString counts UTF-16 units: the lightning sign is a single unit, then come a space and the 12
  // characters of "AI-generated". The sign of the guide prefix lies outside the first plane and
  // would count as two.
  EXPECT_EQ(ptf::AI_BANNER_PREFIX().size(), 14);
  EXPECT_EQ(ptf::TEMPLATE_GUIDE_PREFIX(), QStringLiteral("\U0001F4CB Guide"));
  EXPECT_EQ(ptf::EDITOR_ONLY_PREFIXES(), (QStringList{ptf::AI_BANNER_PREFIX(), ptf::TEMPLATE_GUIDE_PREFIX()}));
  EXPECT_EQ(ptf::PLACEHOLDER_COLOR(), QStringLiteral("#c62828"));
  // The class excludes both brackets and the line break, which is why a placeholder can neither
  // nest nor run over a line end. The 1 to 80 limit is the one the span rows above test from both
  // sides.
  EXPECT_EQ(ptf::PLACEHOLDER_PATTERN().pattern(), QStringLiteral("\\[[^\\[\\]\\n]{1,80}\\]"));
}

// Text providers format on their worker threads while the editor renders on the GUI thread.
TEST(SectionHtml, ManyThreadsFormatAtOnceWithTheSameResult) {
  // Worked out on this thread before the workers start, then only read by them, so it needs no
  // lock.
  const QString Expected = ptf::build_body_html(u(MODEL_DRAFT), QStringLiteral("Methodology"));
  std::vector<std::thread> Threads;
  // One counter for each of the eight threads. Separate int elements can be written at the same
  // time without a lock, which would not hold for a vector of bool. The vector must not be resized
  // while the threads run, since they write into it by reference.
  std::vector<int> Mismatches(8, 0);
  // T is captured by copy because the loop goes on changing it while the threads already run; the
  // rest is captured by reference and outlives them thanks to the join below.
  for (size_t T = 0; T < Mismatches.size(); ++T)
    Threads.emplace_back([&, T] {
      // Repeats the call 50 times, 400 calls over all threads, to make overlap likely. Workers
      // only count mismatches, and the check itself is left to the main thread.
      for (int Run = 0; Run < 50; ++Run)
        if (ptf::build_body_html(u(MODEL_DRAFT), QStringLiteral("Methodology")) != Expected) ++Mismatches[T];
    });
  // The join has to come before the counters are read: it makes the workers' writes visible here.
  // Destroying a thread that was not joined would also end the program.
  for (std::thread& Thread : Threads) Thread.join();
  // Comparing the whole vector shows in a failure which threads saw a different result and how
  // often.
  EXPECT_EQ(Mismatches, std::vector<int>(Mismatches.size(), 0));
}

}  // namespace
}  // namespace qz
