/*
 * Checks the small text rules of the import one at a time: reading a stored plan, scoring how
 * alike two headings are, cutting an answer to its limit, spotting form labels and blanks, and
 * finding sections by their anchors. Where a rule has many cases, a table of inputs runs through
 * one function and each check streams its input into the failure message, so a broken row names
 * itself. The tests share no state and can run in any order. The anchor test also ties the names
 * that the builder writes to those read back from a document.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "services/import/assembly/document_builder.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/generation.h"
#include "services/import/plan/matcher.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"

namespace qz {
namespace {

TEST(ImportPlanRead, KeepsKindHeadingsAndEveryOtherTopLevelEntryInOrder) {
  // The entries are deliberately out of alphabetical order, with the unknown ones between the
  // known ones. Extra must give back slots, source_copy and form_fields in file order, so a reader
  // that sorts its keys would fail here. The schema and notes entries are recognised and stay out
  // of Extra, and an unfamiliar schema value does not stop the read.
  const auto Plan = ImportPlan::from_json(QStringLiteral(
      R"({"slots": {"s1": 2}, "schema": "other/9", "kind": "template", "source_copy": "0123456789abcdef.pdf",)"
      R"( "items": [{"source_id": "s1", "heading": "Budget"}], "notes": [], "form_fields": [{"Name": "a"}]})"));
  ASSERT_TRUE(Plan);
  EXPECT_EQ(Plan->Kind, QStringLiteral("template"));
  ASSERT_EQ(Plan->Items.size(), 1u);
  EXPECT_EQ(Plan->Items[0].Heading, QStringLiteral("Budget"));
  ASSERT_EQ(Plan->Extra.size(), 3u);
  EXPECT_EQ(Plan->Extra[0].first, QStringLiteral("slots"));
  EXPECT_EQ(Plan->Extra[1].first, QStringLiteral("source_copy"));
  EXPECT_EQ(Plan->Extra[2].first, QStringLiteral("form_fields"));
  // A lookup gives a pointer into the plan, null for a name that is not there, so the pointer is
  // asserted before it is followed.
  ASSERT_NE(Plan->extra(QStringLiteral("source_copy")), nullptr);
  EXPECT_EQ(Plan->extra(QStringLiteral("source_copy"))->get<std::string>(), "0123456789abcdef.pdf");
  EXPECT_EQ(Plan->extra(QStringLiteral("outline")), nullptr);
  // A plan without a kind reads as a proposal, while JSON that is valid but not an object, such as
  // null, gives no plan at all.
  const auto Bare = ImportPlan::from_json(QStringLiteral(R"({"items": []})"));
  ASSERT_TRUE(Bare);
  EXPECT_EQ(Bare->Kind, QStringLiteral("proposal"));
  EXPECT_TRUE(Bare->Extra.empty());
  EXPECT_FALSE(ImportPlan::from_json(QStringLiteral("null")));
}

// The score is the higher of a word measure and a character measure. Sharing 3 words out of 5
// different ones gives 0.6 whatever their order. "Budget" against "budget" has 5 matching
// characters out of 12 in both strings, so 2 * 5 / 12. "project" is dropped before comparing,
// which makes "project budget" equal to "budget", and a side left with no words scores 0 rather
// than dividing by zero.
TEST(ImportMatcherSimilarity, DropsStopWordsAndTakesTheBetterOfTheTwoMeasures) {
  struct Case {
    const char* A;
    const char* B;
    double Expected;
  };
  for (const Case& C : std::vector<Case>{
           {"project budget", "budget", 1.0},
           {"our project", "budget", 0.0},
           {"", "budget", 0.0},
           {"qq ww ee rr", "rr ee ww zz", 0.6},  // three shared words of five
           {"Budget", "budget", 2.0 * 5 / 12},   // case counts: "udget" matches
           {"abcd", "abcd", 1.0},
       })
    EXPECT_NEAR(import_matcher::similarity(QString::fromUtf8(C.A), QString::fromUtf8(C.B)), C.Expected, 1e-12)
        << C.A << " | " << C.B;
}

// A maximum of 0, an empty unit and "pages" leave the text alone, while "paragraphs" is counted as
// words. Whole sentences are kept while they fit: 3 + 6 words fit in 10, and the next 3 would make
// 12. Characters include the blank line between paragraphs, so 6 + 2 + 6 fits 14 but not 13. A
// first sentence that is too long is cut with room left for its full stop: 9 letters and the stop
// for a limit of 10. A list marker counts as a word, so "- one two." is 3.
TEST(ImportGenerationTrim, KeepsWholeSentencesAndCutsOnlyASingleLongOne) {
  struct Case {
    const char* Text;
    const char* Unit;
    int Maximum;
    const char* Expected;
    bool IsTrimmed;
  };
  const std::vector<Case> Cases{
      {"One two  three.\nFour.", "words", 0, "One two  three.\nFour.", false},
      {"One two three.", "", 1, "One two three.", false},
      {"Long text here.", "pages", 1, "Long text here.", false},
      {"One. Two. Three.", "sentences", 2, "One. Two.", true},
      {"We train teachers. We build schools in ten villages. We run clinics.", "words", 10,
       "We train teachers. We build schools in ten villages.", true},
      {"One two three.\n\nFour five. Six seven eight.", "words", 5, "One two three.\n\nFour five.", true},
      {"Ab cd.\n\nEf gh.", "characters", 14, "Ab cd.\n\nEf gh.", false},
      {"Ab cd.\n\nEf gh.", "characters", 13, "Ab cd.", true},
      {"Long first sentence with many words here. Short.\n\nTiny.", "words", 3, "Long first sentence.", true},
      {"Alpha, beta gamma delta", "characters", 7, "Alpha.", true},
      {"abcdefghijklmnopqrstuvwxyzabcdefgh", "characters", 10, "abcdefghi.", true},
      {"Word1 word2 word3; word4 word5", "words", 3, "Word1 word2 word3.", true},
      {"Alpha beta.\nGamma delta. Epsilon zeta.", "words", 4, "Alpha beta. Gamma delta.", true},
      {"We work in 3 districts. we also train.", "sentences", 1, "We work in 3 districts. we also train.", false},
      {"A b c d e", "paragraphs", 3, "A b c.", true},
      {"Été 🌍 ok. Second sentence here.", "characters", 10, "Été 🌍 ok.", true},
      // A list loses whole items; only a first item too long alone is cut.
      {"- a b c\n- d e f\n- g h i", "words", 8, "- a b c\n- d e f", true},
      {"- one two three four five\n- six", "words", 3, "- one two.", true},
      {"- Ab.\n- Cd.", "characters", 5, "- Ab.", true},
  };
  for (const Case& C : Cases) {
    const auto [Text, IsTrimmed] =
        import_generation::trim_to_limit(QString::fromUtf8(C.Text), QString::fromUtf8(C.Unit), C.Maximum);
    EXPECT_EQ(Text, QString::fromUtf8(C.Expected)) << C.Text << " / " << C.Unit << " " << C.Maximum;
    EXPECT_EQ(IsTrimmed, C.IsTrimmed) << C.Text;
  }
}

TEST(ImportTemplatePatterns, LabelFieldsAndPlaceholders) {
  for (const char* Text : {"Organisation name: ______", "Date：", "Phone (office): [number]", "  Name: ...", "Total: …"})
    EXPECT_TRUE(import_template::is_label_field(QString::fromUtf8(Text))) << Text;
  // These lines mark the edges of a label: an answer after the colon, a numbered heading, a
  // one-letter name, and nine words before the colon are each refused.
  for (const char* Text : {"", "Describe your project: we work in schools", "1. Name:", "x:",
                           "One two three four five six seven eight nine: ___"})
    EXPECT_FALSE(import_template::is_label_field(QString::fromUtf8(Text))) << Text;
  for (const char* Text : {"[Insert organisation name]", "Name: ________", "Click here to enter text.",
                           "{budget} - in USD", "<enter date>"})
    EXPECT_TRUE(import_template::is_placeholder_text(QString::fromUtf8(Text))) << Text;
  // A bracketed prompt stops counting as a placeholder once a long sentence follows it, though a
  // short tail such as "- in USD" is accepted above.
  for (const char* Text : {"", "   ", "Our school project", "[Insert name] and then a long sentence of many more words here"})
    EXPECT_FALSE(import_template::is_placeholder_text(QString::fromUtf8(Text))) << Text;
  EXPECT_TRUE(import_template::INSTRUCTION_PATTERN().match(QStringLiteral("(Please describe the need)")).hasMatch());
  EXPECT_TRUE(import_template::INSTRUCTION_PATTERN().match(QStringLiteral("Note - keep it short")).hasMatch());
  EXPECT_FALSE(import_template::INSTRUCTION_PATTERN().match(QStringLiteral("We describe the need")).hasMatch());
  // The pattern covers two word orders, and the number lands in a different group for each: group
  // 1 for "not more than 300 words", group 3 for "500 characters max". Code that reads a limit has
  // to look at both.
  const QRegularExpressionMatch Limit =
      import_template::LIMIT_PATTERN().match(QStringLiteral("Answer in not more than 300 words please"));
  ASSERT_TRUE(Limit.hasMatch());
  EXPECT_EQ(Limit.captured(1), QStringLiteral("300"));
  EXPECT_EQ(Limit.captured(2), QStringLiteral("words"));
  EXPECT_EQ(import_template::LIMIT_PATTERN().match(QStringLiteral("Summary (500 characters max)")).captured(3),
            QStringLiteral("500"));
}

TEST(ImportFlowAnchors, SectionsRunFromTheirHeadingToTheNextAndRepeatsKeepTheirPlace) {
  QTextDocument Document;
  Document.setHtml(QStringLiteral(
      "<p>Cover</p>"                                                     // 0
      "<h1><a name=\"qz-sec-s1\"></a><a name=\"qz-sec-x\"></a>One</h1>"  // 1
      "<p><a name=\"qz-slot-s1--1\">\u200B</a></p>"                      // 2
      "<h1><a name=\"qz-sec-s2\"></a>Two</h1>"                           // 3
      "<p>text</p>"                                                      // 4
      "<h1><a name=\"qz-sec-s1\"></a>One again</h1>"                     // 5
      "<p>end</p>"));                                                    // 6
  EXPECT_EQ(import_flow::block_anchor_names(Document.findBlockByNumber(2)), QStringList{QStringLiteral("qz-slot-s1--1")});
  EXPECT_TRUE(import_flow::block_anchor_names(Document.findBlockByNumber(4)).isEmpty());
  // Section s1 starts at block 1 and again at block 5. The later range, 5 to 6, replaces the
  // earlier one, but s1 keeps its first place in the list, ahead of s2. Both ends are inclusive,
  // and the second anchor on block 1 opens no section of its own.
  const auto Ranges = import_flow::section_ranges(Document);
  ASSERT_EQ(Ranges.size(), 2u);
  EXPECT_EQ(Ranges[0].first, QStringLiteral("s1"));
  EXPECT_EQ(Ranges[0].second, (import_flow::SectionRange{5, 6}));
  EXPECT_EQ(Ranges[1].first, QStringLiteral("s2"));
  EXPECT_EQ(Ranges[1].second, (import_flow::SectionRange{3, 4}));
  // An index of -1 gives a double hyphen, one as separator and one as the sign, which is the name
  // used in block 2 above.
  EXPECT_EQ(import_document_builder::slot_anchor(QStringLiteral("s1"), -1), QStringLiteral("qz-slot-s1--1"));
  EXPECT_EQ(import_document_builder::slot_anchor(QStringLiteral("s7"), 2), QStringLiteral("qz-slot-s7-2"));
  QTextDocument Plain;
  Plain.setHtml(QStringLiteral("<h1>Not imported</h1><p>text</p>"));
  EXPECT_TRUE(import_flow::section_ranges(Plain).empty());
}

}  // namespace
}  // namespace qz
