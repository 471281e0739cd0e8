/*
 * Checks where a document's body starts behind its cover and contents pages, which font size its
 * text mostly has, and how a size and a theme's font families are written over it. The functions
 * work in a chain: the block at body_start_position tells unify_body_font_size where to begin, and
 * without a given size that function settles on a dominant one. apply_theme_typography then sets
 * families and the body size together. Several tests write to a document and undo once, which must
 * bring back the HTML taken beforehand.
 */
#include "services/document/body_typography.h"

#include "core/qt_connect.h"
#include "models/proposal.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextFragment>
#include <QTextTable>

namespace qz {
namespace {

using body_typography::apply_theme_typography;
using body_typography::body_start_position;
using body_typography::dominant_body_size;
using body_typography::unify_body_font_size;
using test::html_document;
using test::position_of;

// The cover ends through the page break after its last paragraph, while FIRST_SECTION starts with
// a break before its heading. Joined together, the pieces give documents with or without a front
// part.
const QString COVER = QStringLiteral("<p>Proposal title</p><p style='page-break-after:always'>Asha Trust</p>");
const QString CONTENTS = QStringLiteral("<h1>Contents</h1><p>Summary ..... 2</p><p>Budget ..... 3</p>");
// Contents of another shape: table rows whose entries carry anchor names beginning with
// "qz-contents-", where CONTENTS has plain lines of text.
const QString TEMPLATE_ROWS = QStringLiteral(
    "<h1>Contents</h1><table><tr><td><a name='qz-contents-0'>1. Summary</a></td><td>2</td></tr>"
    "<tr><td><a name='qz-contents-1'>2. Budget</a></td><td>3</td></tr></table>");
const QString FIRST_SECTION = QStringLiteral("<h1 style='page-break-before:always'>Summary</h1><p>Body text</p>");

TEST(BodyStart, SkipsTheCoverAndTheContentsPagesInFrontOfTheFirstSection) {
  struct Case {
    const char* Name;
    QString Html;
    const char* ExpectedBlock;  // nullptr: position 0
  };
  // The cover is skipped, and so are contents pages behind it or at the very top, even two in a
  // row. Contents that come after the first section are part of the body, so the last case stays
  // at 0.
  const Case Cases[] = {
      {"empty", QString(), nullptr},
      {"no cover and no contents", QStringLiteral("<h1>Summary</h1><p>Body text</p>"), nullptr},
      {"cover then the first section", COVER + FIRST_SECTION, "Summary"},
      {"cover, contents, first section", COVER + CONTENTS + FIRST_SECTION, "Summary"},
      {"blank paragraphs before the contents heading",
       COVER + QStringLiteral("<p>&nbsp;</p><p>\u200B</p>") + CONTENTS + FIRST_SECTION, "Summary"},
      {"opening with a contents page", CONTENTS + FIRST_SECTION, "Summary"},
      {"template contents then an inserted table of contents",
       COVER + TEMPLATE_ROWS +
           QStringLiteral("<h1 style='page-break-before:always'>Table of Contents</h1><p>Summary 2</p>") +
           FIRST_SECTION,
       "Summary"},
      {"a contents page after the first section", QStringLiteral("<h1>Summary</h1><p>Text</p>") + CONTENTS, nullptr},
  };
  for (const Case& Item : Cases) {
    const auto Document = html_document(Item.Html);
    const int Expected = Item.ExpectedBlock ? position_of(*Document, QString::fromUtf8(Item.ExpectedBlock)) : 0;
    EXPECT_EQ(body_start_position(*Document), Expected) << Item.Name;
  }
}

// With no contents heading behind them, blank paragraphs are not skipped and the body starts at
// the first one. In the table above, the same kind of blanks in front of a contents heading are
// passed over together with it.
TEST(BodyStart, BlankParagraphsAfterTheCoverStayInTheBody) {
  const auto Document =
      html_document(COVER + QStringLiteral("<p>\u200B</p><p>\u200B</p>") + QStringLiteral("<h1>Summary</h1>"));
  const QTextBlock FirstBlank = test::block_with_text(*Document, QStringLiteral("Asha Trust")).next();
  EXPECT_EQ(body_start_position(*Document), FirstBlank.position());
}

TEST(BodyStart, TemplateRowsEndAtTheirTableOrAtTheDocumentEnd) {
  // No page break follows the rows here, so their end has to be found from the table itself.
  const auto WithBody = html_document(TEMPLATE_ROWS + QStringLiteral("<p>\u200B</p><h1>1. Summary</h1>"));
  const QTextTable* Table = QTextCursor(test::block_with_text(*WithBody, QStringLiteral("2. Budget"))).currentTable();
  ASSERT_NE(Table, nullptr);
  // lastPosition is still inside the table, and one further is the first position behind it.
  EXPECT_GE(body_start_position(*WithBody), Table->lastPosition() + 1);

  // Here the anchor stands in plain text, with no table around it and nothing after it.
  QTextDocument Ending;
  QTextCursor Cursor(&Ending);
  QTextCharFormat Anchor;
  Anchor.setAnchor(true);
  Anchor.setAnchorNames({QStringLiteral("qz-contents-0")});
  Cursor.insertText(QStringLiteral("1. Summary"), Anchor);
  // characterCount includes the closing paragraph separator. The 10 characters of "1. Summary"
  // count as 11, so the expected start is 10, the last position a cursor can take.
  EXPECT_EQ(body_start_position(Ending), Ending.characterCount() - 1);
}

TEST(BodyStart, CorpusDocumentsStartTheirBodyAtTheTop) {
  for (const char* Name : {"html/hhs-nofo_step_one.html", "html/hhs-nofo_table.html"}) {
    const auto Document = test::corpus_html_document(test::corpus_path(QString::fromLatin1(Name)));
    ASSERT_NE(Document, nullptr) << Name;
    EXPECT_EQ(body_start_position(*Document), 0) << Name;
  }
}

// A paragraph of Count characters at Size points (no size at all when Size is 0).
void add_run(QTextCursor& Cursor, int Count, double Size, bool IsNewBlock = true) {
  // At position 0 the text goes into the block every new document already has, so no empty
  // paragraph comes first. The fresh formats keep the previous run's size off the new block.
  if (IsNewBlock && Cursor.position() > 0) Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  QTextCharFormat Format;
  if (Size > 0) Format.setFontPointSize(Size);
  Cursor.insertText(QString(Count, QLatin1Char('x')), Format);
}

// Reads the first fragment only, so the block must hold some text. The result is 0 when that
// fragment sets no point size of its own.
double size_of(const QTextDocument& Document, const QString& Text) {
  return test::block_with_text(Document, Text).begin().fragment().charFormat().fontPointSize();
}

TEST(DominantBodySize, TalliesExplicitSizesWithinTheRange) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, double>> Runs;  // characters, size
    double Expected;
  };
  // In the last case 12.04 and 11.96 both round to 12.0 and together have 18 characters, which
  // beats the 15 at 11.0; counted apart, 10 and 8 would lose. In the third case 50 characters at
  // 12 win over 1000 that lie above the range.
  const Case Cases[] = {
      {"more characters win, whatever the order", {{200, 11.0}, {300, 13.0}}, 13.0},
      {"a tie goes to the size met first", {{100, 11.0}, {100, 13.0}}, 11.0},
      {"sizes above the range never win", {{50, 12.0}, {500, 24.0}, {500, 26.0}}, 12.0},
      {"both bounds count", {{10, 8.0}, {5, 16.0}}, 8.0},
      {"just outside the bounds does not", {{100, 7.9}, {100, 16.1}, {10, 14.0}}, 14.0},
      {"a size rounds to one decimal first", {{10, 12.04}, {8, 11.96}, {15, 11.0}}, 12.0},
  };
  for (const Case& Item : Cases) {
    QTextDocument Document;
    QTextCursor Cursor(&Document);
    for (const auto& [Count, Size] : Item.Runs) add_run(Cursor, Count, Size);
    EXPECT_DOUBLE_EQ(dominant_body_size(Document), Item.Expected) << Item.Name;
  }
}

TEST(DominantBodySize, WithoutSizesTheDefaultFontDecides) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  add_run(Cursor, 20, 0);
  QFont Font = Document.defaultFont();
  Font.setPointSizeF(11.0);
  // The document keeps its own copy of the font, so it has to be set again after each change to
  // Font.
  Document.setDefaultFont(Font);
  EXPECT_DOUBLE_EQ(dominant_body_size(Document), 11.0);
  // 20 points is above the range for body text, so the default font is passed over and 12.0 is the
  // fallback.
  Font.setPointSizeF(20.0);
  Document.setDefaultFont(Font);
  EXPECT_DOUBLE_EQ(dominant_body_size(Document), 12.0);
  // A font sized in pixels reports -1 as its point size, which leads to the same fallback.
  Font.setPixelSize(15);
  Document.setDefaultFont(Font);
  EXPECT_DOUBLE_EQ(dominant_body_size(Document), 12.0);
}

TEST(DominantBodySize, CountsCodePointsWithoutZeroWidthSpacesOrEdgeSpaces) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  QTextCharFormat Small;
  Small.setFontPointSize(10.0);
  // Five letters and three inner spaces: 8 characters.
  Cursor.insertText(QStringLiteral("  a\u200Bb c\u200B d e \u200B "), Small);
  Cursor.insertBlock();
  QTextCharFormat Large;
  Large.setFontPointSize(14.0);
  Cursor.insertText(QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"), Large);
  // Six emoji are 6 code points but 12 UTF-16 units. Counted in units they would beat the 8
  // characters at 10 points.
  EXPECT_DOUBLE_EQ(dominant_body_size(Document), 10.0);
  Cursor.insertText(QStringLiteral("\U0001F600\U0001F600"), Large);
  // 8 against 8 (code points, not UTF-16 units): the first size met wins.
  EXPECT_DOUBLE_EQ(dominant_body_size(Document), 10.0);
  Cursor.insertText(QStringLiteral("\U0001F600"), Large);
  // The ninth emoji makes it 9 against 8, so the larger size wins although it was met second.
  EXPECT_DOUBLE_EQ(dominant_body_size(Document), 14.0);
}

TEST(UnifyBodySize, SetsBodyBlocksAndLeavesHeadingsSpacersAndTheFrontMatter) {
  const auto Document =
      html_document(COVER + QStringLiteral("<p style='page-break-before:always; font-size:26pt'>Display line</p>"
                                           "<h2 style='font-size:20pt'>Heading</h2>"
                                           "<p style='font-size:11pt'>Body one</p>"
                                           "<p style='font-size:24pt'><a name='qz-slot-3'>\u200B</a></p>"
                                           "<p style='font-size:4pt'> </p>"
                                           "<table><tr><td style='font-size:9pt'>Cell</td></tr></table>"
                                           "<p><img src='chart.png' width='10' height='10'></p>"));
  // The block number is taken before any size changes, and blocks in front of it, here the cover,
  // must keep their sizes.
  const int StartBlock = Document->findBlock(body_start_position(*Document)).blockNumber();
  const double Cover = size_of(*Document, QStringLiteral("Proposal title"));
  // Without a given size the dominant one is used. 26, 24, 20 and 4 points are outside the range,
  // and the 4 characters of "Cell" at 9 points lose to the 8 of "Body one" at 11.
  EXPECT_DOUBLE_EQ(unify_body_font_size(*Document, std::nullopt, StartBlock), 11.0);
  // Large type alone does not make a heading: this plain paragraph at 26 points is body text and
  // is brought to 11.
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("Display line")), 11.0);
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("Cell")), 11.0);
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("Heading")), 20.0);
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("Proposal title")), Cover);

  // The slot holds nothing but a zero-width space, yet it counts as body text. Both its fragment
  // and its block's character format get the size.
  const QTextBlock Slot = test::block_with_text(*Document, QStringLiteral("\u200B"));
  ASSERT_TRUE(Slot.isValid());
  EXPECT_DOUBLE_EQ(Slot.begin().fragment().charFormat().fontPointSize(), 11.0);
  EXPECT_DOUBLE_EQ(Slot.charFormat().fontPointSize(), 11.0);
  // The paragraph has a picture and no words, so the size is checked on the block's character
  // format.
  const QTextBlock Picture = Document->lastBlock();
  EXPECT_DOUBLE_EQ(Picture.charFormat().fontPointSize(), 11.0);
  // The spacer keeps its tiny size, fragment and block format alike.
  const QTextBlock Spacer = Slot.next();
  EXPECT_NE(Spacer.charFormat().fontPointSize(), 11.0);
}

TEST(UnifyBodySize, RewritesOnlyWhatDiffersAndRemovesPixelSizes) {
  QTextDocument Document;
  QTextCursor Cursor(&Document);
  QTextCharFormat NearlyTwelve;
  // 11.96 rounds to 12.0, so this run already counts as being at the size and must keep its exact
  // value.
  NearlyTwelve.setFontPointSize(11.96);
  Cursor.insertText(QStringLiteral("Near"), NearlyTwelve);
  Cursor.insertBlock();
  QTextCharFormat Pixel;
  Pixel.setFontPointSize(12.0);
  // A pixel size beside a point size that is already right. The run still has to be rewritten to
  // remove it, and the bold weight and the blue colour must survive that.
  Pixel.setProperty(QTextFormat::FontPixelSize, 30);
  Pixel.setFontWeight(QFont::Bold);
  Pixel.setForeground(QColor(0, 0, 255));
  Cursor.insertText(QStringLiteral("Pixel"), Pixel);

  EXPECT_DOUBLE_EQ(unify_body_font_size(Document, 0.0), 12.0);  // 0 counts as no value
  const QTextCharFormat Near = test::block_with_text(Document, QStringLiteral("Near")).begin().fragment().charFormat();
  EXPECT_DOUBLE_EQ(Near.fontPointSize(), 11.96);
  const QTextCharFormat Fixed =
      test::block_with_text(Document, QStringLiteral("Pixel")).begin().fragment().charFormat();
  EXPECT_FALSE(Fixed.hasProperty(QTextFormat::FontPixelSize));
  EXPECT_DOUBLE_EQ(Fixed.fontPointSize(), 12.0);
  EXPECT_EQ(Fixed.fontWeight(), QFont::Bold);
  EXPECT_EQ(Fixed.foreground().color(), QColor(0, 0, 255));
}

TEST(ThemeTypography, SetsFamiliesAndTheBodySizeAsOneUndoStep) {
  const auto Document = html_document(
      COVER + CONTENTS +
      QStringLiteral("<h1 style='page-break-before:always'>Summary</h1><p style='font-size:10pt'><i>Body</i> text</p>"
                     "<p></p><table><tr><td style='font-size:9pt'>Cell</td></tr></table>"));
  // A style name such as "Light Italic" picks a face of one particular family, so it must be gone
  // once the heading has another family.
  QTextCursor Heading(test::block_with_text(*Document, QStringLiteral("Summary")));
  Heading.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat Styled;
  Styled.setFontStyleName(QStringLiteral("Light Italic"));
  Heading.mergeCharFormat(Styled);
  // This block is held across the theme change and read again at the end; that works because no
  // block is added or removed in between.
  const QTextBlock Empty = test::block_with_text(*Document, QStringLiteral("Body text")).next();
  ASSERT_TRUE(Empty.isValid() && Empty.text().isEmpty());
  QTextCharFormat EmptyFamily;
  EmptyFamily.setFontFamilies({QStringLiteral("Former Family")});
  QTextCursor(Empty).setBlockCharFormat(EmptyFamily);
  // Taken after the preparations above, since the undo at the end takes back the theme's step and
  // not these.
  const QString Before = Document->toHtml();
  const double ContentsSize = size_of(*Document, QStringLiteral("Summary ..... 2"));

  ThemeDefinition Theme;
  Theme.HeaderFontFamily = QStringLiteral("Header Family");
  Theme.BodyFontFamily = QStringLiteral("Body Family");
  // The body had 10 points in its paragraph and 9 in the cell, so 12.0 is not a size carried over
  // from the text.
  EXPECT_DOUBLE_EQ(apply_theme_typography(*Document, Theme), 12.0);

  const QTextCharFormat HeadingFormat =
      test::block_with_text(*Document, QStringLiteral("Summary")).begin().fragment().charFormat();
  EXPECT_FALSE(HeadingFormat.hasProperty(QTextFormat::FontStyleName));
  EXPECT_EQ(HeadingFormat.fontFamilies().toStringList(), QStringList{QStringLiteral("Header Family")});
  const QTextBlock Body = test::block_with_text(*Document, QStringLiteral("Body text"));
  EXPECT_EQ(Body.begin().fragment().charFormat().fontFamilies().toStringList(),
            QStringList{QStringLiteral("Body Family")});
  // Only the family and the size are replaced; the italic of the run stays.
  EXPECT_TRUE(Body.begin().fragment().charFormat().fontItalic());
  EXPECT_DOUBLE_EQ(Body.begin().fragment().charFormat().fontPointSize(), 12.0);
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("Cell")), 12.0);
  // A contents line lies in front of the body: it keeps its size but still takes the body family,
  // as the next check shows. Families go further than the size does.
  EXPECT_EQ(size_of(*Document, QStringLiteral("Summary ..... 2")), ContentsSize);
  EXPECT_EQ(test::block_with_text(*Document, QStringLiteral("Summary ..... 2"))
                .begin()
                .fragment()
                .charFormat()
                .fontFamilies()
                .toStringList(),
            QStringList{QStringLiteral("Body Family")});
  // A paragraph without text has no run to set, and the family on its block's character format
  // stays as it was.
  EXPECT_EQ(Empty.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Former Family")});

  Document->undo();
  EXPECT_EQ(Document->toHtml(), Before);
}

// A body brought to its size once (as the worker that reads an import does) is not changed by the
// pass again: every change, one that sets what is there included, has the layout lay its block out
// again, over the whole text of a proposal near the size limit.
TEST(UnifyBodySize, ABodyAlreadyAtTheSizeIsNotChangedAgain) {
  struct Case {
    const char* Name;
    QString Html;
    std::optional<double> Size;
  };
  // In the first case 11 points is dominant with 8 + 15 = 23 characters against the 3 of "Two".
  const Case Cases[] = {
      {"mixed sizes to the dominant one",
       QStringLiteral("<p style='font-size:11pt'>Body one</p><p style='font-size:14pt'>Two</p>"
                      "<p style='font-size:11pt'>Three four five</p>"),
       std::nullopt},
      {"a given size, pixel sizes and a slot",
       QStringLiteral("<p style='font-size:30px'>Pixel</p><p><a name='qz-slot-3'>\u200B</a></p>"
                      "<table><tr><td style='font-size:9pt'>Cell</td></tr></table><ul><li>Item</li></ul>"),
       13.0},
      {"blocks with no size of their own", QStringLiteral("<p>Plain</p><p>Text</p>"), 12.0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Document = html_document(COVER + QStringLiteral("<h1 style='page-break-before:always'>A</h1>") + C.Html);
    const int StartBlock = Document->findBlock(body_start_position(*Document)).blockNumber();
    const double Size = unify_body_font_size(*Document, C.Size, StartBlock);
    int Changes = 0;
    // Connected after the first pass, so the counter sees the second pass alone.
    qz::connect(Document.get(), &QTextDocument::contentsChange, Document.get(), [&Changes] { ++Changes; });
    const int Steps = Document->availableUndoSteps();
    // The second pass is given the size the first one returned, so a size found in the text and a
    // size handed in are tested alike.
    EXPECT_DOUBLE_EQ(unify_body_font_size(*Document, Size, StartBlock), Size);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Document->availableUndoSteps(), Steps);
  }
}

TEST(UnifyBodySize, OneUndoRestoresTheDocument) {
  const auto Document =
      html_document(QStringLiteral("<p style='font-size:10pt'>One</p><p style='font-size:14pt'>Two</p>"
                                   "<p style='font-size:14pt'>Three</p>"));
  const QString Before = Document->toHtml();
  EXPECT_DOUBLE_EQ(unify_body_font_size(*Document, 11.0), 11.0);
  // Makes sure there was a change to take back; otherwise the comparison after the undo would hold
  // without showing anything.
  EXPECT_NE(Document->toHtml(), Before);
  Document->undo();
  EXPECT_EQ(Document->toHtml(), Before);
}

}  // namespace
}  // namespace qz
