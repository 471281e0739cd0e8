/*
 * Writes lists of read items to a .docx through write_items_as_docx, opens the saved file again
 * and compares what it holds with the expected content. Because the checks run on the reopened
 * document, they cover saving and parsing as well as the mapping of items. Body paragraphs are
 * flattened to short strings so that style, page break and text are compared together, while
 * tables are inspected cell by cell.
 */
#include "services/import/readers/file_types.h"

#include "services/docx/document.h"
#include "services/docx/docx_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace import_file_types;

class PlainDocxWriterTest : public test::TempDirTest {
 protected:
  // Each call uses the same out.docx in the test's temporary directory, so a later call in one
  // test writes to the path of the earlier one.
  docx::Document write(const ReadItems& Items) {
    const QString Out = path(QStringLiteral("out.docx"));
    write_items_as_docx(Items, Out);
    return docx::Document::open(Out);
  }
  // Each body paragraph as "style:text", with "^" in front when it starts a new page.
  static QStringList paragraphs(const docx::Document& D) {
    QStringList Out;
    for (const docx::Paragraph& P : D.paragraphs())
      Out.append((P.format().page_break_before() == docx::Toggle::On ? QStringLiteral("^") : QString()) +
                 P.style_name() + QStringLiteral(":") + P.text());
    return Out;
  }
};

TEST_F(PlainDocxWriterTest, PageBreaksLandOnTheNextHeadingOrParagraph) {
  const ReadItem Br = ReadItem::page_break();
  EXPECT_EQ(paragraphs(write({Br, Br, ReadItem::paragraph(QStringLiteral("One"))})), QStringList{"^Normal:One"});
  // The break before the table is carried past it to "B", and the last break, with nothing after
  // it, adds no paragraph.
  const docx::Document D = write({ReadItem::paragraph(QStringLiteral("A")), Br, ReadItem::table({{"x"}}),
                                  ReadItem::paragraph(QStringLiteral("B")), Br});
  EXPECT_EQ(paragraphs(D), (QStringList{"Normal:A", "^Normal:B"}));
  EXPECT_EQ(D.tables().size(), 1u);
  EXPECT_EQ(paragraphs(write({})), QStringList{});
  EXPECT_TRUE(write({}).tables().empty());
}

TEST_F(PlainDocxWriterTest, HeadingLevelsAreClampedAndTextKeepsTabsAndBreaks) {
  // Level 0 becomes Heading 1 and level 8 becomes Heading 6; an item of an unknown kind still
  // keeps its text, as a Normal paragraph.
  const docx::Document D = write({ReadItem::heading(0, QStringLiteral("Zero")), ReadItem::heading(8, QStringLiteral("Eight")),
                                  ReadItem::heading(2, QStringLiteral("Two")), ReadItem::paragraph(QStringLiteral("a\tb\nc")),
                                  {QStringLiteral("odd"), QStringLiteral("Other kind"), 0, {}}});
  EXPECT_EQ(paragraphs(D), (QStringList{"Heading 1:Zero", "Heading 6:Eight", "Heading 2:Two", "Normal:a\tb\nc",
                                        "Normal:Other kind"}));
}

TEST_F(PlainDocxWriterTest, TablesTakeTheLongestRowAndTheGridStyle) {
  // Rows of two and three cells give three columns, the short row's last cell reading as empty; a
  // table without rows still has one column.
  const docx::Document D = write({ReadItem::table({{"a", "b"}, {"c", "d", "e"}}), ReadItem::table({})});
  ASSERT_EQ(D.tables().size(), 2u);
  const docx::Table First = D.tables().at(0);
  EXPECT_EQ(First.column_count(), 3);
  ASSERT_EQ(First.rows().size(), 2u);
  EXPECT_EQ(First.cell(0, 0).text(), QStringLiteral("a"));
  EXPECT_EQ(First.cell(0, 2).text(), QString());
  EXPECT_EQ(First.cell(1, 2).text(), QStringLiteral("e"));
  // The table refers to its style by id, so the expected id is looked up from the display name.
  EXPECT_EQ(First.element().xpath_strings(QStringLiteral("w:tblPr/w:tblStyle/@w:val")),
            QStringList{D.style_by_name(QStringLiteral("Table Grid"))->id()});
  EXPECT_EQ(D.tables().at(1).rows().size(), 0u);
  EXPECT_EQ(D.tables().at(1).column_count(), 1);
}

TEST_F(PlainDocxWriterTest, TextTheDocumentCannotHoldIsRaised) {
  EXPECT_THROW(write_items_as_docx({ReadItem::paragraph(QStringLiteral("bell\x07"))}, path(QStringLiteral("bad.docx"))),
               docx::XmlTextError);
  // A failed write must leave no file at the target path.
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("bad.docx"))));
}

}  // namespace
}  // namespace qz
