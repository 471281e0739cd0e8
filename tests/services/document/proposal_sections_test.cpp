/*
 * Checks how a proposal's headings are matched to named sections, and what is worked out from
 * those matches. Heading text is normalised to a key, detect_sections uses keys and aliases to
 * fill a list of SectionStatus rows, and panel order, look-ups, insertion points and section
 * ranges are then computed from these rows. Rows carry the heading found in a document, so they
 * must be passed on with the document they were detected in, and detected again once it changes.
 * The last group is independent of the rows: it measures how many of a requirement's significant
 * words occur in a text.
 */
#include "services/document/proposal_sections.h"

#include "services/document/proposal_text_format.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextTable>

#include <nlohmann/json.hpp>

#include <set>

namespace qz {
namespace {

using namespace proposal_sections;
using test::html_document;
using test::position_of;

// Lists top-level rows only. Sub-sections have to be read from a row's SubSections or through
// flatten_sections.
QStringList names_of(const std::vector<SectionStatus>& Rows) {
  QStringList Names;
  for (const SectionStatus& Row : Rows) Names << Row.Name;
  return Names;
}

// Finds a row by exact name, looking through a top-level row's sub-sections before moving to the
// next row. If a custom row shares a standard row's name, the earlier one is returned. The result
// refers into Rows, so a temporary list may be passed only if the result is used within the same
// expression.
const SectionStatus& row(const std::vector<SectionStatus>& Rows, const char* Name) {
  for (const SectionStatus& Row : Rows) {
    if (Row.Name == QLatin1String(Name)) return Row;
    for (const SectionStatus& Sub : Row.SubSections) {
      if (Sub.Name == QLatin1String(Name)) return Sub;
    }
  }
  // A missing name is recorded as a failure, but the caller still gets a usable reference. The
  // empty row is static because a reference to a local would dangle after the return.
  static const SectionStatus None{};
  ADD_FAILURE() << "no row " << Name;
  return None;
}

// ---- Section identity ----------------------------------------------------------------------------

TEST(SectionKey, NumberingCaseAndPunctuationGo) {
  // One leading number goes, either digits or Roman letters closed by a dot. "C. Budget" loses its
  // C, a Roman numeral, but "B. Budget" keeps its B, and "vi Budget" keeps its prefix for want of
  // a dot. "Civic." consists only of Roman letters and so goes as well. Only one number is
  // removed: "3. 4. Budget" leaves "4 budget". Afterwards, characters other than ASCII letters,
  // digits and "&" act as blanks, which turns an accented word into pieces. Text with nothing left
  // gives an empty key.
  const std::pair<const char*, const char*> Cases[] = {
      {"IV. Budget", "budget"},
      {"VI.Budget", "budget"},
      {"2) Budget", "budget"},
      {"10Budget", "budget"},
      {"C. Budget", "budget"},
      {"B. Budget", "b budget"},
      {"vi Budget", "vi budget"},
      {"Civic. Engagement", "engagement"},
      {"2024 Annual Report", "annual report"},
      {"3. 4. Budget", "4 budget"},
      {"3.1 Specific Objectives:", "specific objectives"},
      {"Objectives (Revised)", "objectives revised"},
      {"M&E", "m&e"},
      {"M & E", "m & e"},
      {"Monitoring & Evaluation", "monitoring & evaluation"},
      {"R\u00E9sum\u00E9 ex\u00E9cutif", "r sum ex cutif"},
      {"\u00A0Budget\u2029 narrative\t", "budget narrative"},
      {"", ""},
      {"3.1", ""},
      {"iv.", ""},
      {"---", ""},
  };
  for (const auto& [Text, Key] : Cases) {
    EXPECT_EQ(normalize_heading_text(QString::fromUtf8(Text)), QString::fromUtf8(Key)) << Text;
  }
}

TEST(SectionKey, SameSectionByKeysAndAliases) {
  // The relation is not transitive: "Summary" matches "Executive Summary", which matches
  // "Abstract", but "Summary" does not match "Abstract". Headings therefore cannot be grouped by
  // chaining matches. It is not reflexive either: "3.1" has an empty key and does not even match
  // itself, which keeps unnamed headings from being taken for one section.
  const std::tuple<const char*, const char*, bool> Cases[] = {
      {"objectives", "3. Objectives", true},
      {"Objectives", "Specific Objectives", false},
      {"M&E", "M & E", true},
      {"M&E", "Monitoring & Evaluation", true},
      {"Summary", "Executive Summary", true},
      {"Executive Summary", "Abstract", true},
      {"Summary", "Abstract", false},
      {"Objectives (Revised)", "Objectives", false},
      {"3.1", "3.1", false},
      {"", "", false},
  };
  // Both orders are checked, since either side may be the one that holds the aliases.
  for (const auto& [A, B, Expected] : Cases) {
    EXPECT_EQ(is_same_section(QString::fromUtf8(A), QString::fromUtf8(B)), Expected) << A << " / " << B;
    EXPECT_EQ(is_same_section(QString::fromUtf8(B), QString::fromUtf8(A)), Expected) << B << " / " << A;
  }
  EXPECT_EQ(section_keys(QStringLiteral("Conclusion")), QSet<QString>{QStringLiteral("conclusion")});
  // An alias yields only its own key and does not pull in the other phrases of its section. That
  // is why "Summary" and "Abstract" have nothing in common.
  EXPECT_EQ(section_keys(QStringLiteral("Summary")), QSet<QString>{QStringLiteral("summary")});
  EXPECT_TRUE(section_keys(QStringLiteral("--")).isEmpty());
}

TEST(SectionKey, AliasTableHoldsEachPhraseOnce) {
  std::set<QString> Phrases;
  int Count = 0;
  QSet<QString> Keys;
  // Keys are gathered in a pass of their own, so the loop below can check a phrase against keys
  // that come later in the table too.
  for (const auto& [Key, List] : SECTION_ALIASES()) Keys.insert(Key);
  for (const auto& [Key, List] : SECTION_ALIASES()) {
    // A key has to be in normalised form already, because it is compared with normalised headings;
    // a capital letter in it would never match.
    EXPECT_EQ(normalize_heading_text(Key), Key);
    for (const QString& Phrase : List) {
      ++Count;
      // The set spans the whole table, so a phrase listed under two keys fails here. One phrase in
      // two lists would let a heading stand for two sections.
      EXPECT_TRUE(Phrases.insert(Phrase).second) << Phrase.toStdString();
      EXPECT_FALSE(Keys.contains(Phrase)) << Phrase.toStdString();
    }
  }
  // Exact totals mean that a phrase added or lost by accident shows up; a wanted change to the
  // table has to update these numbers too.
  EXPECT_EQ(SECTION_ALIASES().size(), 15u);
  EXPECT_EQ(Count, 94);
}

// ---- Detection -------------------------------------------------------------------------------------

TEST(SectionDetection, EmptyDocumentGivesTheFourteenAbsentRows) {
  QTextDocument Document;
  const auto Rows = detect_sections(Document);
  ASSERT_EQ(Rows.size(), 14u);
  // Flattening brings in the sub-sections, so the absent state is checked on them as well as on
  // the top-level rows.
  for (const SectionStatus& Row : flatten_sections(Rows)) {
    EXPECT_FALSE(Row.IsPresent);
    EXPECT_TRUE(Row.Origin.isEmpty());
    EXPECT_EQ(Row.DuplicateCount, 0);
    EXPECT_FALSE(Row.HasBodyContent);
  }
  EXPECT_EQ(names_of(row(Rows, "Objectives").SubSections),
            (QStringList{QStringLiteral("General Objective"), QStringLiteral("Specific Objectives")}));
  // The 14 top-level rows plus the two sub-sections of Objectives make 16.
  EXPECT_EQ(flatten_sections(Rows).size(), 16u);
}

TEST(SectionDetection, HeadingsMatchByKeyNeverByContainment) {
  const auto Document = html_document(
      QStringLiteral("<h2>Specific Objectives</h2><p>Text</p><h1>General Objective</h1><h3>Abstract</h3><p>Short</p>"));
  const auto Rows = detect_sections(*Document);
  // "Specific Objectives" contains the word but has a different key, so the parent stays absent.
  // Sub-sections that are present do not make their parent present.
  EXPECT_FALSE(row(Rows, "Objectives").IsPresent);
  EXPECT_TRUE(row(Rows, "Specific Objectives").IsPresent);
  EXPECT_TRUE(row(Rows, "General Objective").IsPresent);
  // "Abstract" reaches this row through an alias, and a row found without an origin hint is marked
  // "auto".
  EXPECT_EQ(row(Rows, "Executive Summary").Origin, QStringLiteral("auto"));

  const auto Single = html_document(QStringLiteral("<h2>Objective</h2>"));
  EXPECT_TRUE(row(detect_sections(*Single), "Objectives").IsPresent);
}

TEST(SectionDetection, DuplicatesCountAndTheFirstHeadingIsTaken) {
  const auto Document = html_document(QStringLiteral("<h1>3. OBJECTIVES</h1><p>One</p><h2>Objectives</h2><p>Two</p>"));
  const auto Rows = detect_sections(*Document);
  const SectionStatus& Objectives = row(Rows, "Objectives");
  ASSERT_TRUE(Objectives.HeadingBlock);
  EXPECT_EQ(Objectives.HeadingBlock->Text, QStringLiteral("3. OBJECTIVES"));
  // Both headings have the key "objectives", although their number, letter case and level differ.
  EXPECT_EQ(Objectives.DuplicateCount, 2);

  // Under one row's several names, in any order: every heading counted once, the first in the
  // document taken; a custom row counts the headings under its own name.
  const auto Aliased = html_document(QStringLiteral(
      "<h2>Summary</h2><p>a</p><h1>Abstract</h1><p>b</p><h2>Executive Summary</h2><h3>Abstract</h3><h2>Goal</h2>"));
  // "Abstract" and "Goal" are aliases of standard sections, yet asking for them as custom names
  // still makes rows of their own. One heading may then be counted by both a standard and a custom
  // row.
  const auto AliasedRows = detect_sections(*Aliased, {QStringLiteral("Abstract"), QStringLiteral("Goal")});
  const SectionStatus& Summary = row(AliasedRows, "Executive Summary");
  ASSERT_TRUE(Summary.HeadingBlock);
  EXPECT_EQ(Summary.HeadingBlock->Text, QStringLiteral("Summary"));
  // The four are Summary, Abstract, Executive Summary and the second Abstract. "Goal" belongs to
  // General Objective.
  EXPECT_EQ(Summary.DuplicateCount, 4);
  // Custom rows follow the 14 standard ones in the order given, so "Abstract" is at index 14 and
  // "Goal" at 15. The size check guards both accesses.
  ASSERT_EQ(AliasedRows.size(), 16u);
  ASSERT_TRUE(AliasedRows[14].HeadingBlock);
  EXPECT_EQ(AliasedRows[14].HeadingBlock->Text, QStringLiteral("Abstract"));
  EXPECT_EQ(AliasedRows[14].DuplicateCount, 2);
  EXPECT_EQ(AliasedRows[15].DuplicateCount, 1);
  EXPECT_EQ(row(AliasedRows, "General Objective").DuplicateCount, 1);
}

TEST(SectionDetection, OriginHintsAreKeyedByTheExactName) {
  const auto Document = html_document(QStringLiteral("<h1>Summary</h1><p>Text</p>"));
  const auto Generated = detect_sections(*Document, {},
                                         {{QStringLiteral("Executive Summary"), QStringLiteral("generated")},
                                          {QStringLiteral("Budget"), QStringLiteral("manual")}});
  EXPECT_EQ(row(Generated, "Executive Summary").Origin, QStringLiteral("generated"));
  // A hint does not make a section present: with no Budget heading in the document, its "manual"
  // hint is ignored and the origin stays empty.
  EXPECT_EQ(row(Generated, "Budget").Origin, QString());
  // Hints are looked up by the row's exact name. The lower-case form finds nothing, so the row
  // falls back to "auto", although headings themselves match in any letter case.
  const auto OtherForm =
      detect_sections(*Document, {}, {{QStringLiteral("executive summary"), QStringLiteral("manual")}});
  EXPECT_EQ(row(OtherForm, "Executive Summary").Origin, QStringLiteral("auto"));
}

TEST(SectionDetection, WrittenBodyIgnoresPicturesAndGuideLines) {
  // Builds a guide line from the shared prefix, so the test follows the prefix if its text
  // changes.
  const QString Guide = proposal_text_format::TEMPLATE_GUIDE_PREFIX() + QStringLiteral(" \u2014 Describe the need.");
  const auto Document =
      html_document(QStringLiteral("<h1>Budget</h1><p><img src='chart.png' width='20' height='20'></p><p>  ") + Guide +
                    QStringLiteral("</p><h1>Timeline</h1><p>Word</p><h1>Annexures</h1><h2>Risks</h2>"));
  const auto Rows = detect_sections(*Document);
  // A picture and a guide line are not written text. This is stricter than
  // section_has_body_content, which accepts a picture as content.
  EXPECT_FALSE(row(Rows, "Budget").HasBodyContent);
  EXPECT_TRUE(row(Rows, "Timeline").HasBodyContent);
  EXPECT_FALSE(row(Rows, "Annexures").HasBodyContent);      // followed directly by another heading
  EXPECT_FALSE(row(Rows, "Risk Analysis").HasBodyContent);  // the document's last block
}

TEST(SectionDetection, CustomRowsAndLookUps) {
  const auto Document = html_document(QStringLiteral("<h1>Summary</h1><p>Text</p><h1>Goal</h1>"));
  const auto Rows = detect_sections(*Document, {QStringLiteral("Summary"), QStringLiteral("Our Partners")});
  ASSERT_EQ(Rows.size(), 16u);
  EXPECT_TRUE(Rows[14].IsCustom);
  EXPECT_TRUE(Rows[14].IsPresent);
  // The custom "Summary" and the standard Executive Summary both point to the same heading; taking
  // it for one row does not use it up for the other.
  EXPECT_EQ(Rows[14].HeadingBlock, row(Rows, "Executive Summary").HeadingBlock);
  EXPECT_FALSE(Rows[15].IsPresent);

  // find_status wants the exact name, including letter case, whereas find_status_by_key goes
  // through keys and aliases and so also accepts a number or a singular form.
  EXPECT_FALSE(find_status(Rows, QStringLiteral("objectives")));
  EXPECT_EQ(find_status(Rows, QStringLiteral("General Objective"))->Name, QStringLiteral("General Objective"));
  for (const char* Name : {"objectives", "3. Objectives", "Objective"}) {
    EXPECT_EQ(find_status_by_key(Rows, QString::fromLatin1(Name))->Name, QStringLiteral("Objectives")) << Name;
  }
  EXPECT_EQ(find_status_by_key(Rows, QStringLiteral("Goal"))->Name, QStringLiteral("General Objective"));
  // The key of "3.1" is empty, and an empty key finds no row.
  EXPECT_FALSE(find_status_by_key(Rows, QStringLiteral("3.1")));
}

TEST(SectionDetection, TextBetweenClampsToTheDocument) {
  // "Alpha" occupies positions 0 to 4, the paragraph separator 5 and "Beta" 6 to 9, which is where
  // the bounds below come from.
  const auto Document = html_document(QStringLiteral("<p>Alpha</p><p>Beta</p>"));
  EXPECT_EQ(text_between(*Document, 3, 3), QString());
  EXPECT_EQ(text_between(*Document, -5, 5), QStringLiteral("Alpha"));
  EXPECT_EQ(text_between(*Document, 6, 500), QStringLiteral("Beta"));
  // The separator between blocks comes back as U+2029, not as a newline.
  EXPECT_EQ(text_between(*Document, 0, 500), QStringLiteral("Alpha\u2029Beta"));
  // Both ends lie past the document and are clamped to the same place, so the range is empty.
  EXPECT_EQ(text_between(*Document, 200, 500), QString());
  // Paragraphs holding just a picture or nothing are dropped, and the rest are joined by a
  // newline. The blank in front of "one" goes, while the one behind it stays.
  EXPECT_EQ(written_text(QStringLiteral("\uFFFC\u2029 one \u2029\u2029two")), QStringLiteral("one \ntwo"));
}

TEST(SectionDetection, CorpusNofoHeadingsBecomeRows) {
  const auto Document = test::corpus_html_document(test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  ASSERT_NE(Document, nullptr);
  const auto Rows = detect_sections(*Document);
  const SectionStatus& Summary = row(Rows, "Executive Summary");
  ASSERT_TRUE(Summary.IsPresent);
  // The heading is trimmed only for this comparison; HeadingBlock keeps the text as it stands in
  // the document.
  EXPECT_EQ(Summary.HeadingBlock->Text.trimmed(), QStringLiteral("Summary"));
  EXPECT_TRUE(Summary.HasBodyContent);
  EXPECT_FALSE(row(Rows, "Budget").IsPresent);
  EXPECT_EQ(document_custom_names(*Document), QStringList{QStringLiteral("Step 1: Review the Opportunity")});
}

// ---- Panel order and the document's own sections ---------------------------------------------

TEST(PanelOrder, PresentSectionsInDocumentOrderThenTheAbsentOnes) {
  QTextDocument Empty;
  const auto NoneRows = detect_sections(Empty);
  // With nothing present there is no document order to follow, so the list must come back in its
  // standard order.
  EXPECT_EQ(names_of(order_for_panel(NoneRows)), names_of(NoneRows));

  const auto Document = html_document(
      QStringLiteral("<h1>Budget</h1><p>x</p><h1>Methodology</h1><p>y</p><h2>Specific Objectives</h2><h1>Mine</h1>"));
  const auto Rows = detect_sections(*Document, {QStringLiteral("Mine"), QStringLiteral("Later")});
  const QStringList Panel = names_of(order_for_panel(Rows));
  // Objectives has no heading of its own here. It takes its place from its sub-section Specific
  // Objectives, which stands after Methodology and before "Mine".
  EXPECT_EQ(Panel.mid(0, 4), (QStringList{QStringLiteral("Budget"), QStringLiteral("Methodology"),
                                          QStringLiteral("Objectives"), QStringLiteral("Mine")}));
  // The absent rows follow in standard order, starting with Cover Letter, and an absent custom row
  // comes last.
  EXPECT_EQ(Panel.mid(4, 1), QStringList{QStringLiteral("Cover Letter")});
  EXPECT_EQ(Panel.last(), QStringLiteral("Later"));
  // In the standard list Methodology precedes Budget, the reverse of this document. Without that,
  // the panel check above could pass with no reordering at all.
  EXPECT_LT(names_of(Rows).indexOf(QStringLiteral("Methodology")), names_of(Rows).indexOf(QStringLiteral("Budget")));
}

TEST(CustomNames, TopLevelBodyHeadingsWithoutRows) {
  const QString Front = QStringLiteral(
      "<p>Title</p><p style='page-break-after:always'>Org</p>"
      "<h1>Our Cover Heading</h1>");
  // Existing holds the names that already have rows, which must not be offered a second time.
  struct Case {
    const char* Name;
    QString Html;
    QStringList Existing;
    QStringList Expected;
  };
  // A page break ends the cover, so "Cover Title" in front of it is no section, and contents
  // headings are left out wherever they stand. Only the highest level found in the body counts:
  // with levels 2 and 3 the level-2 headings are named, but one level-1 heading turns level 2 into
  // sub-headings, even those before it. Names differing only in letter case count once, in the
  // first spelling. Aliases of standard sections and headings with an empty key, such as "3.",
  // give no name.
  const Case Cases[] = {
      {"only cover and contents headings",
       QStringLiteral("<h1>Cover Title</h1><p style='page-break-after:always'>Org</p><h1>Contents</h1><p>Row 2</p>"),
       {},
       {}},
      {"contents after the body start",
       QStringLiteral("<h1>About Us</h1><p>x</p><h1>Table of Contents</h1>"),
       {},
       {QStringLiteral("About Us")}},
      {"levels 2 and 3",
       QStringLiteral("<h2>About Us</h2><h3>History</h3><h2>Our Team</h2>"),
       {},
       {QStringLiteral("About Us"), QStringLiteral("Our Team")}},
      {"a level-1 heading makes level 2 sub-headings",
       QStringLiteral("<h2>About Us</h2><h1>Our Team</h1>"),
       {},
       {QStringLiteral("Our Team")}},
      {"letter case differs", QStringLiteral("<h1>OUR TEAM</h1><h1>Our team</h1>"), {}, {QStringLiteral("OUR TEAM")}},
      {"aliases of standard sections", QStringLiteral("<h1>Abstract</h1><h1>3. Budget</h1><h1>Goal</h1>"), {}, {}},
      {"a zero-width space and a space",
       QStringLiteral("<h1>Our\u200B Partners</h1>"),
       {},
       {QStringLiteral("Our Partners")}},
      {"a bare number", QStringLiteral("<h1>3.</h1><h1>About Us</h1>"), {}, {QStringLiteral("About Us")}},
      {"an existing name in another case",
       QStringLiteral("<h1>about us</h1><h1>Our Team</h1>"),
       {QStringLiteral("About Us")},
       {QStringLiteral("Our Team")}},
  };
  for (const Case& Item : Cases) {
    const auto Document = html_document(Item.Html);
    EXPECT_EQ(document_custom_names(*Document, Item.Existing), Item.Expected) << Item.Name;
  }
}

// ---- Insertion points and section ranges ---------------------------------------------------------

class Insertion : public ::testing::Test {
 protected:
  // The fixture packs in the places an insertion must handle: a two-line cover closed by a page
  // break, sub-sections, a list, a blank paragraph, a heading that matches no row, and a table
  // with a list inside a cell. Rows holds positions in this document, so a test that edits it
  // would have to detect them again.
  void SetUp() override {
    Document = html_document(
        QStringLiteral("<p>Title</p><p style='page-break-after:always'>Org</p>"
                       "<h1>Cover Letter</h1><p>Dear reader, hello.</p>"
                       "<h1>Objectives</h1><h2>General Objective</h2><p>Goal text</p><h2>Specific Objectives</h2>"
                       "<ul><li>One</li><li>Two</li><li>Three</li></ul><p>\u200B </p>"
                       "<h3>Not a row</h3><p>More</p>"
                       "<table><tr><td>Cell</td></tr><tr><td><ul><li>In cell</li></ul></td></tr></table>"
                       "<h1>Budget</h1><p>Amounts</p>"));
    Rows = detect_sections(*Document);
  }

  int end_of(const char* Text) const {
    const QTextBlock Block = test::block_with_text(*Document, QString::fromUtf8(Text));
    // Block.length() includes the paragraph separator. Taking one off gives the caret position
    // behind the last character: a block "Alpha" at 0 has length 6 and ends at 5.
    return Block.position() + Block.length() - 1;
  }
  // The end of the block above the heading: where a new section goes in front of it.
  int before(const char* HeadingText) const {
    // Needs a heading with a block above it; for the first block of a document, previous() is not
    // valid.
    const QTextBlock Above = test::block_with_text(*Document, QString::fromUtf8(HeadingText)).previous();
    return Above.position() + Above.length() - 1;
  }
  // The default name is a section missing from the fixture, so its standard place, in front of
  // Budget, is known.
  int at_cursor(int Position, const char* Name = "Beneficiaries") const {
    return insertion_position_at_cursor(*Document, Position, QString::fromUtf8(Name), Rows);
  }

  std::unique_ptr<QTextDocument> Document;
  std::vector<SectionStatus> Rows;
};

TEST_F(Insertion, CanonicalPlaceFollowsTheNextPresentSection) {
  // characterCount() includes the final paragraph separator, so the last position a cursor can
  // take is one less.
  const int End = Document->characterCount() - 1;
  // The new section goes in front of the next section, in standard order, that the document has.
  // For Beneficiaries that is Budget. Nothing follows Annexures, and "My Custom" has no standard
  // place, so both go to the end.
  EXPECT_EQ(find_insertion_position(*Document, QStringLiteral("Beneficiaries"), Rows), before("Budget"));
  EXPECT_EQ(find_insertion_position(*Document, QStringLiteral("Annexures"), Rows), End);
  EXPECT_EQ(find_insertion_position(*Document, QStringLiteral("Executive Summary"), Rows), before("Objectives"));
  EXPECT_EQ(find_insertion_position(*Document, QStringLiteral("My Custom"), Rows), End);

  const auto OnlyGeneral = html_document(QStringLiteral("<h1>Cover Letter</h1><h2>General Objective</h2><p>x</p>"));
  const auto GeneralRows = detect_sections(*OnlyGeneral);
  const QTextBlock General = test::block_with_text(*OnlyGeneral, QStringLiteral("General Objective"));
  // A parent is placed ahead of its own sub-section when only the sub-section exists. Specific
  // Objectives comes after General Objective in that order, finds nothing later and goes to the
  // end.
  EXPECT_EQ(find_insertion_position(*OnlyGeneral, QStringLiteral("Objectives"), GeneralRows),
            General.previous().position() + General.previous().length() - 1);
  EXPECT_EQ(find_insertion_position(*OnlyGeneral, QStringLiteral("Specific Objectives"), GeneralRows),
            OnlyGeneral->characterCount() - 1);

  QTextDocument Empty;
  const auto EmptyRows = detect_sections(Empty);
  for (const SectionStatus& Row : flatten_sections(EmptyRows)) {
    // Position 0 is the only one an empty document has, and sub-sections get it as well.
    EXPECT_EQ(find_insertion_position(Empty, Row.Name, EmptyRows), 0);
  }
}

TEST_F(Insertion, CaretNeverSplitsTheWritersText) {
  const int Last = Document->characterCount() - 1;
  const int Canonical = find_insertion_position(*Document, QStringLiteral("Beneficiaries"), Rows);
  // The caret is clamped before the rules apply: -10 becomes the document's start, which is on the
  // cover, where no section may go. The standard place is used instead.
  EXPECT_EQ(at_cursor(-10), Canonical);                // clamped onto the cover
  EXPECT_EQ(at_cursor(Last + 50), end_of("Amounts"));  // clamped to the last position
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("Org")) + 1), Canonical);
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("Cover Letter")) + 2), Canonical);  // first body heading
  // A caret inside a heading puts the new section above that heading. The first body heading is
  // the exception, since the place above it is the cover.
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("Budget")) + 1), before("Budget"));
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("Dear reader, hello.")) + 4),
            end_of("Dear reader, hello."));
  // From an item in the middle, the position moves to the end of the whole list, so the list is
  // not cut in two.
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("Two")) + 1), end_of("Three"));
  // A blank paragraph holds no text to split, so the new section may start right there.
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("\u200B "))),
            position_of(*Document, QStringLiteral("\u200B ")));
  const QTextTable* Table = QTextCursor(test::block_with_text(*Document, QStringLiteral("Cell"))).currentTable();
  ASSERT_NE(Table, nullptr);
  // The whole table is passed, because a section cannot start in a cell. A caret in a list within
  // a cell gives the same result, so the table rule comes before the list rule.
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("Cell"))), Table->lastPosition() + 1);
  EXPECT_EQ(at_cursor(position_of(*Document, QStringLiteral("In cell")) + 2), Table->lastPosition() + 1);

  // Without a cover, and with nothing above the first heading, the place is the document's start.
  const auto HeadingFirst = html_document(QStringLiteral("<h1>Budget</h1><p>x</p>"));
  EXPECT_EQ(insertion_position_at_cursor(*HeadingFirst, 2, QStringLiteral("Timeline"), detect_sections(*HeadingFirst)),
            0);
}

TEST_F(Insertion, RangesRunToTheNextPresentHeadingOfAnyRow) {
  const auto Objectives = section_range(*Document, row(Rows, "Objectives"), Rows);
  ASSERT_TRUE(Objectives);
  // A range starts at the heading itself and ends where the next row's heading begins, even if
  // that is the section's own sub-section. The parent's range therefore leaves out what its
  // sub-sections contain.
  EXPECT_EQ(*Objectives, std::pair(position_of(*Document, QStringLiteral("Objectives")),
                                   position_of(*Document, QStringLiteral("General Objective"))));
  // "Not a row" matches no row, so it stays inside Specific Objectives.
  EXPECT_EQ(section_range(*Document, row(Rows, "Specific Objectives"), Rows)->second,
            position_of(*Document, QStringLiteral("Budget")));
  // The last section has no later heading to stop it and runs to the document's last position.
  EXPECT_EQ(section_range(*Document, row(Rows, "Budget"), Rows)->second, Document->characterCount() - 1);
  EXPECT_FALSE(section_range(*Document, row(Rows, "Timeline"), Rows));

  // Between "Objectives" and "General Objective" there is only the heading, so the parent has no
  // body although text follows further down. An absent section has no range and counts as having
  // no body.
  EXPECT_FALSE(section_has_body_content(*Document, row(Rows, "Objectives"), Rows));
  EXPECT_TRUE(section_has_body_content(*Document, row(Rows, "General Objective"), Rows));
  EXPECT_FALSE(section_has_body_content(*Document, row(Rows, "Timeline"), Rows));

  const auto Pictures =
      html_document(QStringLiteral("<h1>Budget</h1><p><img src='a.png' width='5' height='5'></p>"
                                   "<h1>Timeline</h1><p></p><p> </p><h1>Annexures</h1>"));
  const auto PictureRows = detect_sections(*Pictures);
  // A picture alone is content here, unlike in HasBodyContent. Paragraphs with nothing or just a
  // blank are not.
  EXPECT_TRUE(section_has_body_content(*Pictures, row(PictureRows, "Budget"), PictureRows));
  EXPECT_FALSE(section_has_body_content(*Pictures, row(PictureRows, "Timeline"), PictureRows));
}

// ---- Requirement compliance --------------------------------------------------------------------------

TEST(RequirementCompliance, SignificantWords) {
  // Words are lower-cased, and filler words such as "must" and "for" are dropped along with plain
  // numbers, leaving three of the eleven.
  EXPECT_EQ(significant_words(QStringLiteral("The budget MUST be in USD, for 2024 and 2025 planning.")),
            (QStringList{QStringLiteral("budget"), QStringLiteral("usd"), QStringLiteral("planning")}));
  EXPECT_TRUE(significant_words(QStringLiteral("It is to be an A or B")).isEmpty());
  // A letter outside ASCII ends a word, so the accented one is cut to "caf". Repeated words are
  // kept, and this matters because compliance is a share of the word count.
  EXPECT_EQ(significant_words(QStringLiteral("caf\u00E9 plan plan")),
            (QStringList{QStringLiteral("caf"), QStringLiteral("plan"), QStringLiteral("plan")}));
}

TEST(RequirementCompliance, MetWhenSixtyPercentOfTheWordsOccur) {
  using Json = nlohmann::ordered_json;
  const QString Text = QStringLiteral("Our PLANNING covers budgeting, partners and gender.");
  // "plan" is found in "planning" and "budget" in "budgeting", so parts of words count. The first
  // item reaches 3 of 5, exactly 60 %, and is met; the second has 2 of 4, or 50 %, and is not. In
  // the last item the number drops out and "gender" alone makes 1 of 1.
  const std::vector<Json> Checklist{
      Json{{"Text", "plan budget partners travel audit"}, {"Category", "Budget"}},  // 3 of 5
      Json{{"Text", "plan budget travel audit"}},                                   // 2 of 4
      Json{{"Text", "it is to be"}, {"IsMet", true}},
      Json{{"Category", "Other"}},
      Json{{"Text", "2024 gender"}},
  };
  const auto Result = compute_requirement_compliance(Text, Checklist);
  ASSERT_EQ(Result.size(), 5u);
  // ordered_json compares objects with their key order, so this also requires the existing fields
  // to keep their order and IsMet to come last.
  EXPECT_EQ(Result[0], (Json{{"Text", "plan budget partners travel audit"}, {"Category", "Budget"}, {"IsMet", true}}));
  EXPECT_FALSE(Result[1]["IsMet"].get<bool>());
  // With no significant words there is nothing to find, so the result is false and replaces the
  // true that came in. An item without Text is treated the same way and keeps its other fields.
  EXPECT_FALSE(Result[2]["IsMet"].get<bool>());
  EXPECT_EQ(Result[3], (Json{{"Category", "Other"}, {"IsMet", false}}));
  EXPECT_TRUE(Result[4]["IsMet"].get<bool>());
  // The results are copies; the caller's checklist stays as it was.
  EXPECT_FALSE(Checklist[0].contains("IsMet"));
  EXPECT_TRUE(compute_requirement_compliance(Text, {}).empty());
}

TEST(RequirementCompliance, WordsAreFoundInTextOutsideAscii) {
  using Json = nlohmann::ordered_json;
  // One text with one requirement. A requirement of a single word is met or not by that word
  // alone, so those cases test the search itself and not the 60 % rule.
  struct Case {
    const char* Document;
    const char* Requirement;
    bool IsMet;
  };
  // The text is searched in lower case, and a match has to lie within one run of ASCII letters.
  // U+0130 lowers to an i plus a combining dot: the i can end "inki", but the dot parts it from
  // what follows, so "institute" fails while "nstitute" is found. The look-alikes differ only in
  // their last UTF-8 byte: U+0130 is C4 B0 and U+0100 is C4 80, U+212A is E2 84 AA and U+2122 is
  // E2 84 A2. A check on the leading bytes alone would confuse them.
  const Case Cases[] = {
      {"Caf\u00E9 PLAN for \u0928\u0926\u0940 villages", "plan villages", true},
      {"\u212Aids learn", "kids", true},             // the Kelvin sign lowers to an ASCII k
      {"\u0130nstitute", "institute", false},        // lowers to an i and a dot above, which parts it
      {"\u0130nstitute", "nstitute", true},
      {"Sch\u00D6ols \u00FCber", "schools", false},  // an accented letter is no ASCII one
      {"\U0001F600 budget", "budget", true},
      {"ssheep", "sheep", true},                   // a false start that repeats the first letter
      {"abcabd", "abd", true},                     // a partial match that falls back half-way
      {"shepherds", "herd", true},                 // inside a longer word
      {"partnershi pship", "partnership", false},  // a blank breaks a word
      {"wa-ter", "water", false},
      {"water", "waters", false},
      {"tutors teach workers", "workers tutors", true},
      {"our plan", "plan plan budget", true},  // a repeated word counts each time: 2 of 3
      {"our budget", "plan plan budget", false},
      {"", "plan", false},
      {"budget,timeline.", "budget timeline", true},  // punctuation ends a word and starts the next
      {"plan plan plan", "plan", true},
      {"the last word is water", "water", true},
      {"the last word is wate", "water", false},
      {"bac\u212A", "back", true},            // a Kelvin sign at the text's end
      {"ink\u0130", "inki", true},            // U+0130 at the text's end
      {"\u0130\u0130\u0130", "iii", false},  // each U+0130 ends its word
      {"\u0100nk", "ink", false},   // shares the first byte of U+0130
      {"\u2122ids", "kids", false},  // shares the first two bytes of U+212A
  };
  for (const Case& Each : Cases) {
    const auto Result =
        compute_requirement_compliance(QString::fromUtf8(Each.Document), {Json{{"Text", Each.Requirement}}});
    EXPECT_EQ(Result.at(0)["IsMet"].get<bool>(), Each.IsMet) << Each.Document << " / " << Each.Requirement;
  }
}

TEST(RequirementCompliance, OneSearchServesManyDocuments) {
  using Json = nlohmann::ordered_json;
  // One search, its documents searched in turn: what one document found says nothing of the next.
  const RequirementSearch Search(
      {Json{{"Text", "herd"}}, Json{{"Text", "shepherd"}}, Json{{"Text", "shepherds budget"}}});
  struct Case {
    const char* Document;
    // One flag for each requirement given to Search, in the same order.
    std::vector<bool> Met;
  };
  // The words overlap on purpose: "herd" ends "shepherd", which in turn begins "shepherds".
  // "SHEPHERD" therefore meets the first two requirements but not the third, which needs
  // "shepherds" and "budget" because one of two is only 50 %. Short and long texts alternate, so a
  // hit left over from an earlier one would show up as a wrong true.
  const Case Cases[] = {
      {"herd herd shepherd", {true, true, false}},  // a word found first leaves a longer one ending alike
      {"herd", {true, false, false}},
      {"SHEPHERD", {true, true, false}},  // the shorter word inside the longer one
      {"budget shepherds herd", {true, true, true}},
      {"herd budget", {true, false, false}},  // one of two words is under 60 %
      {"", {false, false, false}},
      {"shepherds, budget", {true, true, true}},
  };
  for (const Case& Each : Cases) {
    // What has been found belongs to the Pass, so each text gets a new one while Search is built
    // once and shared. The text has to be fed before met() is read.
    RequirementSearch::Pass Pass(Search);
    Pass.feed(QByteArrayView(Each.Document));
    EXPECT_EQ(Pass.met(), Each.Met) << Each.Document;
  }
}

}  // namespace
}  // namespace qz
