/*
 * Builds small documents from HTML and checks how the sections of a template are matched to their
 * headings. Sections are addressed by their position in the template, counted from 1. The two
 * shared templates cover the two numbering cases: plain names, and funder sections that carry a
 * number of their own such as A1. Later tests cover rewriting a heading in place and collecting
 * the custom section names.
 */
#include "services/templates/locator.h"

#include "services/templates/document.h"
#include "services/templates/fixtures.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QTextCursor>

namespace qz {
namespace {

using namespace template_test;
namespace ta = template_apply;

const ProposalTemplate FIVE = make_template(
    u8("F"), u8("Five"), {{"Summary"}, {"Problem statement & need"}, {"Budget"}, {"Monitoring and Evaluation"}, {"Partnerships"}});
const ProposalTemplate FUNDER =
    make_template(u8("E"), u8("EU"), {{"Summary", "A1"}, {"Partnerships", "B2"}}, u8("funder"), u8("EU"));

// A cover (one short paragraph, then a page break) and a template Contents page before Body.
std::unique_ptr<QTextDocument> with_first_pages(const QString& Body) {
  // Body must open with a bare h1 tag: mid(4) cuts off those four characters and the h1 with the
  // page break takes their place. Budget stands on the cover and in the contents table too, so a
  // search that did not skip these pages could stop at the wrong block.
  return test::html_document(u8("<p>Budget</p><h1 style=\"page-break-before:always;\">Contents</h1>") +
                             template_document::contents_table_html({u8("1. Budget")}) +
                             u8("<h1 style=\"page-break-before:always;\">") + Body.mid(4));
}

TEST(TemplateLocator, StripsOneLeadingNumber) {
  // One number goes, so "1. 2. Methods" keeps its "2.". A space must follow the number, a year
  // stays, and the Devanagari digit in the Hindi case counts as a digit. Of the letter forms, A1
  // and B. are removed while E1, a1 and IV. stay.
  const std::pair<const char*, const char*> Cases[] = {
      {"1. Introduction", "Introduction"}, {"3.1 Budget", "Budget"},      {"4.2. Work Plan", "Work Plan"},
      {"A1 Summary", "Summary"},           {"B. Goals", "Goals"},          {"1. 2. Methods", "2. Methods"},
      {"1.Introduction", "1.Introduction"}, {"2020 Annual Report", "2020 Annual Report"},
      {"E1 Annex", "E1 Annex"},           {"a1 note", "a1 note"},         {"IV. Budget", "IV. Budget"},
      {"  \u0967. Hindi", "Hindi"},         {"   ", ""},                    {"", ""},
  };
  for (const auto& [Text, Stripped] : Cases) EXPECT_EQ(ta::strip_heading_number(u8(Text)), u8(Stripped)) << Text;
}

TEST(TemplateLocator, FindsSectionsAfterTheFirstPagesByTheChecklistRule) {
  const auto Document = with_first_pages(u8("<h1>Overview</h1><h1>Summary</h1><h2>Budget</h2><p>t</p><h1>5. Budget</h1><h1>M&amp;E</h1>"));
  EXPECT_EQ(ta::detail::heading_blocks(*Document).size(), 5u);  // the cover line and the Contents heading are not sections
  const auto Budget = ta::locate_section(*Document, FIVE, 3);
  ASSERT_TRUE(Budget);
  EXPECT_EQ(Budget->blockFormat().headingLevel(), 2);  // the earliest match wins, whatever its level
  // Section 4 is found through the short form M&E, while Overview matches no section of the
  // template.
  EXPECT_EQ(ta::plan(*Document, FIVE), (QMap<int, bool>{{1, true}, {2, false}, {3, true}, {4, true}, {5, false}}));
  EXPECT_EQ(ta::detail::top_level_headings(*Document), (QStringList{u8("Overview"), u8("Summary"), u8("5. Budget"), u8("M&E")}));
  const auto Empty = test::html_document(QString());
  // Without headings the plan still has an entry for all five sections, each false.
  EXPECT_EQ(ta::plan(*Empty, FIVE).values(), QList<bool>(5, false));
}

TEST(TemplateLocator, FunderNumberedHeadingsAreFoundByTheirWholeText) {
  const auto Document = test::html_document(u8("<h1>A1 Summary</h1><h1>Partnerships</h1>"));
  EXPECT_EQ(ta::locate_section(*Document, FUNDER, 1)->text(), u8("A1 Summary"));
  // The heading lacks the section's number B2, yet the name alone is enough.
  EXPECT_EQ(ta::locate_section(*Document, FUNDER, 2)->text(), u8("Partnerships"));
  EXPECT_EQ(ta::template_custom_names(*Document, FUNDER), (QStringList{u8("A1 Summary"), u8("Partnerships")}));
}

TEST(TemplateLocator, ReplacingAHeadingsTextKeepsItsFirstFormatAndLevel) {
  const auto Document = test::html_document(u8("<h2><b>Bold</b> plain</h2>"));
  QTextCursor Empty(Document.get());
  Empty.movePosition(QTextCursor::End);
  QTextBlockFormat Level3;
  Level3.setHeadingLevel(3);
  Empty.insertBlock(Level3);
  ta::detail::replace_block_text(Document->firstBlock(), u8("3. New words"));
  const QTextBlock First = Document->firstBlock();
  EXPECT_EQ(First.text(), u8("3. New words"));
  EXPECT_EQ(First.blockFormat().headingLevel(), 2);
  QTextCursor End(First);
  End.movePosition(QTextCursor::EndOfBlock);
  EXPECT_EQ(End.charFormat().fontWeight(), QFont::Bold);
  // The second block is empty, so there is no first character to take a format from; the text must
  // still go in and level 3 must stay.
  ta::detail::replace_block_text(First.next(), u8("Filled"));
  EXPECT_EQ(First.next().text(), u8("Filled"));
  EXPECT_EQ(First.next().blockFormat().headingLevel(), 3);
}

TEST(TemplateLocator, CustomNamesAndTheirMerge) {
  const auto Document =
      test::html_document(u8("<h1>1. Summary</h1><h1>2. Problem Statement</h1><h1>5. Partnerships</h1>"));
  EXPECT_EQ(ta::template_custom_names(*Document, FIVE), QStringList{u8("Partnerships")});
  // Names are compared without regard to case, both against the existing list and among the
  // additions, and the first spelling stays.
  EXPECT_EQ(ta::merge_custom_names({u8("Partnerships")},
                                   {u8("partnerships"), u8("Gender Equality"), u8("gender equality")}),
            (QStringList{u8("Partnerships"), u8("Gender Equality")}));
  // Duplicates already in the first list are kept; only additions are filtered.
  EXPECT_EQ(ta::merge_custom_names({u8("A"), u8("A")}, {}), (QStringList{u8("A"), u8("A")}));
}

}  // namespace
}  // namespace qz
