/*
 * Exercises the fitting of a cover, the text ahead of the first forced page break, to the height
 * of one page. Many tests measure the cover first and derive the page height from that, so the
 * wanted ratio holds whatever the font's line height. They then run the fit, which edits the
 * document in place and returns whether it changed it, and read sizes, margins and undo steps
 * back. The others check the measuring against a layout of the whole document, and the arithmetic
 * for page and picture sizes.
 */
#include "services/document/cover_fit.h"

#include "services/document/contents_fit.h"
#include "services/document/print_layout.h"
#include "services/document/stored_html.h"
#include "support/fonts.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <vector>

namespace qz {
namespace {

using cover_fit::content_size_px;
using cover_fit::cover_height_px;
using cover_fit::fit_cover_to_one_page;
using test::html_document;

// Documents in the bundled font, so the measures agree on every machine.
constexpr auto document = &test::dejavu_document;

// Gives the point size of the first fragment that holds the text. A fragment ends where the
// character format changes, so text spanning two formats is not found and yields -1. A format that
// sets no point size yields 0, not the default font's size.
double size_of(const QTextDocument& Document, const QString& Text) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      if (It.fragment().text().contains(Text)) return It.fragment().charFormat().fontPointSize();
    }
  }
  return -1;
}

QTextImageFormat image_of(const QTextDocument& Document) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      if (It.fragment().charFormat().isImageFormat()) return It.fragment().charFormat().toImageFormat();
    }
  }
  return {};
}

// The forced break before the heading is what ends the cover; a document without such a break has
// a cover height of 0 and is left alone.
const QString BODY = QStringLiteral("<h1 style='page-break-before:always'>Summary</h1><p>Body text.</p>");

TEST(ContentSize, TakesMarginsAndStripsWithACentimetreFloor) {
  const QSizeF Size = content_size_px(21.0, 29.7, 2.0, 2.0, 2.0, 2.0, 1.2);
  EXPECT_NEAR(Size.width(), 17.0 * cover_fit::PX_PER_CM, 1e-9);
  EXPECT_NEAR(Size.width(), 642.52, 0.01);
  // The 1.2 cm for the strips comes off the height only: 29.7 - 4 - 1.2 = 24.5 cm.
  EXPECT_NEAR(Size.height(), 925.98, 0.01);
  // Two margins of 15 cm would leave 21 - 30 = -9 cm of width, so it stops at 1 cm, which is
  // 37.795 px. The height below stops there too.
  EXPECT_DOUBLE_EQ(content_size_px(21.0, 29.7, 15.0, 15.0, 2.0, 2.0, 0).width(), 37.79527559055118);
  EXPECT_DOUBLE_EQ(content_size_px(21.0, 29.7, 2.0, 2.0, 15.0, 15.0, 0).height(), 37.79527559055118);
}

TEST(CoverFit, LeavesACoverInTheBandOrWithoutASizeUntouched) {
  const auto Document = document(QStringLiteral("<p>Title of the proposal</p>") + BODY);
  const double Height = cover_height_px(*Document, 600);
  ASSERT_GT(Height, 0);
  // The revision rises with each edit, so comparing it later reveals even an edit that left the
  // text looking the same.
  const int Revision = Document->revision();
  for (const double Share : {0.9, 0.97}) {
    // Dividing by the share gives a page of which the cover takes 0.9 or 0.97. Both ends belong to
    // the band, so a comparison that shut one out would fail here.
    EXPECT_FALSE(fit_cover_to_one_page(*Document, QSizeF(600, Height / Share)));
  }
  EXPECT_FALSE(fit_cover_to_one_page(*Document, std::nullopt));
  EXPECT_FALSE(fit_cover_to_one_page(*Document, QSizeF(600, 0)));
  EXPECT_FALSE(fit_cover_to_one_page(*Document, QSizeF(0, 800)));
  EXPECT_EQ(Document->revision(), Revision);
  EXPECT_EQ(test::undo_steps(*Document), 0);

  const auto NoCover = document(QStringLiteral("<p>Just text</p><p>More</p>"));
  EXPECT_EQ(cover_height_px(*NoCover, 600), 0.0);
  EXPECT_FALSE(fit_cover_to_one_page(*NoCover, QSizeF(600, 800)));
}

// The sizes are picked so that one fit also meets the lower limits: 7 pt for type and 24 px for
// the width of a picture.
TEST(CoverFit, AShrinkStepHalvesPicturesAndSpacingAndScalesTypeByItsRoot) {
  const auto Document = document(
      QStringLiteral("<p style='margin-bottom:40px'><span style='font-size:20pt'>Big title</span> "
                     "<span style='font-size:8pt'>small</span> <span style='font-size:6pt'>tiny</span></p>"
                     "<p><img src='pic' width='30' height='400'></p>") +
      BODY);
  const double Height = cover_height_px(*Document, 600);
  // A text area a quarter of the cover's height asks for more than a halving: the step is 0.5.
  ASSERT_TRUE(fit_cover_to_one_page(*Document, QSizeF(600, Height / 4)));
  // The first step scales type by the root of 0.5 (20 pt to 14.142 pt), later ones further.
  const double Title = size_of(*Document, QStringLiteral("Big title"));
  EXPECT_LE(Title, 20.0 * std::sqrt(0.5) + 1e-9);
  EXPECT_GE(Title, 7.0);
  // 8 pt x 0.7071 is 5.66 pt, which is held at 7 pt.
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("small")), 7.0);
  // Type already under the limit keeps its size; merely raising results to 7 pt would enlarge it
  // during a shrink.
  EXPECT_DOUBLE_EQ(size_of(*Document, QStringLiteral("tiny")), 6.0);
  const QTextImageFormat Image = image_of(*Document);
  // 30 px x 0.5 is 15 px, held at 24 px. The height still halves, so the picture does not keep its
  // proportions here.
  EXPECT_DOUBLE_EQ(Image.width(), 24.0);
  EXPECT_LE(Image.height(), 200.0);
  // However many steps the fit takes, one undo must bring the whole cover back.
  EXPECT_EQ(test::undo_steps(*Document), 1);
}

TEST(CoverFit, AShortCoverGrowsWithinItsBudgetsAndSpreadsTheRest) {
  const auto Document = document(QStringLiteral("<p>Clean Water</p><p>Asha Trust</p><p>2026</p>"
                                                "<p style='page-break-after:always'>District office</p>") +
                                 QStringLiteral("<p>Body</p>"));
  const double Height = cover_height_px(*Document, 600);
  // Twice the cover's height is then 0.97 of the page: a cover of 97 px gets a page of 200 px, of
  // which 194 px may be filled.
  const QSizeF Page(600, Height * 2 / 0.97);
  ASSERT_TRUE(fit_cover_to_one_page(*Document, Page));
  // Type grows by at most 1.6 in all and is rounded to one decimal: 12 pt at most 19.2 pt.
  const double Grown = size_of(*Document, QStringLiteral("Clean Water"));
  EXPECT_GT(Grown, 12.0);
  EXPECT_LE(Grown, 19.2);
  EXPECT_DOUBLE_EQ(Grown, std::round(Grown * 10) / 10);
  // What is left free is spread: the cover now fills the band.
  const double After = cover_height_px(*Document, 600);
  EXPECT_GE(After, Page.height() * 0.9 - 1.0);
  EXPECT_LE(After, Page.height() * 0.97 + 1.0);
  EXPECT_GT(test::block_with_text(*Document, QStringLiteral("Asha Trust")).blockFormat().topMargin(), 0.0);
  EXPECT_EQ(test::undo_steps(*Document), 1);
  // A second fit finds the cover in the band and changes nothing.
  EXPECT_FALSE(fit_cover_to_one_page(*Document, Page));
  EXPECT_EQ(test::undo_steps(*Document), 1);
}

TEST(CoverFit, TheFirstGrowStepUsesTheRatioOfTheWorkedExample) {
  // Text area 1000 px, cover 500 px: ratio 1.94, type x 1.3928, 12 pt becomes 16.7 pt.
  const auto Document = document(QStringLiteral("<p style='page-break-after:always'>Cover</p><p>Body</p>"));
  const double Height = cover_height_px(*Document, 600);
  // Doubling the measured height gives the ratio 2 x 0.97 = 1.94 whatever the cover measures, so
  // the example's pixel values need not be met.
  const QSizeF Page(600, Height * 2);
  ASSERT_TRUE(fit_cover_to_one_page(*Document, Page));
  const double Size = size_of(*Document, QStringLiteral("Cover"));
  // One paragraph has nothing to spread; its type grows step by step within the 1.6 budget.
  EXPECT_GE(Size, 16.7);
  // 12 pt x 1.6 = 19.2 pt caps all steps together, not each one.
  EXPECT_LE(Size, 19.2);
}

// What a fit leaves, also once stored and read again, the next fit leaves alone: every opening
// of a proposal fits its cover, and a cover that grew at each one would never stop growing.
// Each line under a black rule of its own: a one-cell table holding one paragraph two pixels tall.
QString rules_and_lines(const QStringList& Lines) {
  QString Html;
  // The line goes into the markup unescaped, so it must not hold characters such as < or &.
  for (const QString& Line : Lines)
    Html += QStringLiteral("<table border='0' cellspacing='0' cellpadding='0' width='70%'><tr><td bgcolor='#000000'><p "
                           "style='margin-top:0px; margin-bottom:0px; line-height:2px; font-size:2px;'></p></td></tr>"
                           "</table><p>") + Line + QStringLiteral("</p>");
  return Html;
}

// After the first fit each case is fitted twice more: as the same document, and as a new one read
// from its stored HTML, where sizes and margins have passed through text and may come back
// slightly changed.
TEST(CoverFit, AFittedCoverIsLeftAloneByTheNextFitAlsoWhenStoredAndReadAgain) {
  struct Case {
    const char* Name;
    QString Html;
  };
  const std::vector<Case> Cases = {
      {"one paragraph", QStringLiteral("<p style='font-size:20pt'>Asha Trust</p>") + BODY},
      {"one paragraph with spacing",
       QStringLiteral("<p style='font-size:20pt; margin-top:6px; margin-bottom:9px'>Asha Trust</p>") + BODY},
      {"several paragraphs with spacing",
       QStringLiteral("<p style='font-size:20pt; margin-bottom:7px'>Clean Water</p><p style='margin-top:5px'>"
                      "Asha Trust</p><p>2026</p>") + BODY},
      {"a table and a note",
       QStringLiteral("<table border='1' cellpadding='4'><tr><td>Title</td><td>Clean Water</td></tr></table>"
                      "<p style='font-size:9pt'>Note: this sheet is not to exceed one page.</p>") + BODY},
      {"tables only",
       QStringLiteral("<table border='1' cellpadding='4'><tr><td>Title</td><td>Clean Water</td></tr></table>"
                      "<table border='1'><tr><td>Donor</td><td>Asha Trust</td></tr></table>") + BODY},
      // A form's lines, each under a rule drawn as a one-cell table two pixels tall, as stored.
      {"lines under rules", rules_and_lines({"Certificate of salary", "Employee", "Name", "Street"}) + BODY},
      {"too tall", QStringLiteral("<p style='font-size:30pt; margin-bottom:400px'>Clean Water for Every School "
                                  "in the District</p><p style='margin-top:300px'>Asha Trust</p>") + BODY},
  };
  const QSizeF Page(600, 900);
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    const auto Document = document(Each.Html);
    // A cover that already lay in the band would let the later checks pass without testing
    // anything, so the first fit has to change it.
    ASSERT_TRUE(fit_cover_to_one_page(*Document, Page));
    const double Height = cover_height_px(*Document, Page.width());
    EXPECT_GE(Height, Page.height() * cover_fit::FILL_MIN_RATIO);
    EXPECT_LE(Height, Page.height() * cover_fit::FIT_SAFETY);
    // Stored as a proposal's text is.
    const QString Fitted = stored_html::write(*Document);
    EXPECT_FALSE(fit_cover_to_one_page(*Document, Page));
    EXPECT_TRUE(stored_html::write(*Document) == Fitted);
    const auto Stored = document(Fitted);
    // The document read back is written out before its fit, and that text is the reference instead
    // of Fitted. Only changes made by the fit count then, not those made by reading.
    const QString Read = stored_html::write(*Stored);
    EXPECT_FALSE(fit_cover_to_one_page(*Stored, Page)) << "the stored cover measures " << cover_height_px(*Stored, 600);
    EXPECT_TRUE(stored_html::write(*Stored) == Read);
  }
  // The one paragraph grew within one budget, 20 pt at most 32 pt, and keeps the free height below it.
  const auto One = document(Cases.front().Html);
  ASSERT_TRUE(fit_cover_to_one_page(*One, Page));
  EXPECT_LE(size_of(*One, QStringLiteral("Asha Trust")), 32.0);
  // A single paragraph has no gap between paragraphs to widen, so its bottom margin takes the free
  // height. The measure must count that margin, or the next fit would find a short cover and grow
  // it again.
  EXPECT_GT(One->firstBlock().blockFormat().bottomMargin(), 0.0);
}

TEST(CoverFit, PicturesInOneParagraphNeverRunWiderThanTheTextWidth) {
  const auto Document = document(QStringLiteral("<p><img src='a' width='300' height='100'><img src='b' "
                                                "width='300' height='100'></p><p style='page-break-after:always'>"
                                                "Name</p><p>Body</p>"));
  const double Height = cover_height_px(*Document, 650);
  ASSERT_TRUE(fit_cover_to_one_page(*Document, QSizeF(650, Height * 3)));
  const QTextImageFormat Image = image_of(*Document);
  // The pair fills 600 of 650 px, so the width limits its growth although the page has height to
  // spare. The factor is 650 x 0.97 / 600 = 1.0508: each picture becomes 315.25 px wide, the pair
  // 630.5 px. Judged one by one, the pictures could grow until they no longer fit side by side.
  EXPECT_NEAR(Image.width(), 300 * 650 * 0.97 / 600, 1e-6);
  EXPECT_NEAR(Image.height(), 100 * 650 * 0.97 / 600, 1e-6);
}

// The cover's height as a copy of the whole document lays it out, a paragraph with the space it
// keeps below it.
double whole_copy_cover_height(const QTextDocument& Document, double ContentWidthPx) {
  const std::unique_ptr<QTextDocument> Clone = contents_fit::measuring_clone(Document, ContentWidthPx);
  const int CoverEnd = print_layout::cover_end_position(*Clone);
  double Bottom = 0.0;
  for (QTextBlock Block = Clone->firstBlock(); Block.isValid() && Block.position() < CoverEnd; Block = Block.next()) {
    const QTextTable* Table = QTextCursor(Block).currentTable();
    // The margin of a paragraph in a cell is not added, since the frame of the table, taken in
    // below, already encloses its cells.
    const double Below = Table != nullptr ? 0.0 : Block.blockFormat().bottomMargin();
    // The block's rectangle ends above its bottom margin, so the margin is added here. The maximum
    // is kept because cells of one row lie side by side and the last block need not reach lowest.
    Bottom = std::max(Bottom, Clone->documentLayout()->blockBoundingRect(Block).bottom() + Below);
    // A table reaches below the text of its last row by cell padding and border, so its blocks
    // alone would give too small a height. The layout call takes a non-const pointer, hence the
    // cast.
    if (Table != nullptr)
      Bottom = std::max(Bottom, Clone->documentLayout()->frameBoundingRect(const_cast<QTextTable*>(Table)).bottom());
  }
  return Bottom;
}

// A copy of the cover alone gives the right height only if everything that shapes the cover
// reaches it, including picture resources, indent width and root frame settings. The cases vary
// how a cover is built and ended, and the layout of a whole copy supplies the reference.
TEST(CoverFit, TheCoverIsMeasuredOnACopyOfItselfAloneAtTheHeightAWholeCopyGives) {
  // A long body of headings, named anchors, tables and lists after each cover.
  QString Body;
  for (int I = 0; I < 60; ++I)
    Body += QStringLiteral("<h2><a name='qz-sec-%1'></a>Section %1</h2><p>Body paragraph %1 with words.</p>"
                           "<table border='1'><tr><td>Cell %1</td></tr></table><ul><li>Item %1</li></ul>")
                .arg(I);
  struct Case {
    const char* Name;
    QString Html;
  };
  const QString Break = QStringLiteral("<h1 style='page-break-before:always'>Summary</h1>");
  const std::vector<Case> Cases = {
      {"plain lines", QStringLiteral("<p>Clean Water</p><p>Asha Trust</p>") + Break},
      {"ended by a break after",
       QStringLiteral("<p style='margin-bottom:30px'>Clean Water</p><p style='page-break-after:always'>2026</p>")},
      {"sized type and spacing",
       QStringLiteral("<p style='font-size:28pt; margin-top:20px'>Title</p><p style='margin-bottom:50px'>"
                      "<span style='font-size:9pt'>Asha Trust</span></p>") + Break},
      {"a picture sized by its resource", QStringLiteral("<p><img src='logo'></p><p>Asha Trust</p>") + Break},
      {"a picture sized in the text", QStringLiteral("<p><img src='logo' width='120'></p><p>Name</p>") + Break},
      {"a table on the cover",
       QStringLiteral("<p>Title</p><table border='1' cellpadding='6'><tr><td>Donor</td><td>Amount</td></tr>"
                      "<tr><td>Fund</td><td>1,000</td></tr></table><p>Date</p>") + Break},
      {"ended by a table that breaks before",
       QStringLiteral("<p>Title</p><p>Asha Trust</p><table style='page-break-before:always' border='1'>"
                      "<tr><td>First cell</td></tr><tr><td>Second</td></tr></table>")},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    const auto Document = document(Each.Html + Body);
    // The picture without a width in its tag takes its 300 x 150 px from here, so a copy lacking
    // the resource would measure differently.
    Document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")),
                          QImage(300, 150, QImage::Format_RGB32));
    // Settings a whole copy carries over change the measure the same way.
    Document->setIndentWidth(50);
    QTextFrameFormat Root = Document->rootFrame()->frameFormat();
    Root.setPadding(7);
    Document->rootFrame()->setFrameFormat(Root);
    const double Height = cover_height_px(*Document, 600);
    ASSERT_GT(Height, 0.0);
    EXPECT_DOUBLE_EQ(Height, whole_copy_cover_height(*Document, 600));
    EXPECT_DOUBLE_EQ(cover_height_px(*Document, 300), whole_copy_cover_height(*Document, 300));
    const std::unique_ptr<QTextDocument> Clone = cover_fit::cover_measuring_clone(*Document, 600);
    ASSERT_NE(Clone, nullptr);
    EXPECT_FALSE(Clone->toPlainText().contains(QStringLiteral("Body paragraph")));
    // The copy may run slightly past the cover's end, hence the slack of 40 characters; the body's
    // 60 sections would far exceed it.
    EXPECT_LT(Clone->characterCount(), print_layout::cover_end_position(*Document) + 40);
    EXPECT_EQ(Clone->documentMargin(), 0.0);
    EXPECT_EQ(Clone->pageSize(), QSizeF(600, cover_fit::MEASURE_PAGE_HEIGHT_PX));
  }
  const auto NoCover = document(QStringLiteral("<p>Just text</p>") + Body);
  // Without a cover the result is a null pointer, not an empty document, so callers must test it
  // before use.
  EXPECT_EQ(cover_fit::cover_measuring_clone(*NoCover, 600), nullptr);
}

TEST(ImageSize, FillsAMissingSideFromTheResourceProportions) {
  QTextDocument Document;
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), QImage(200, 100, QImage::Format_RGB32));
  QTextImageFormat Format;
  Format.setName(QStringLiteral("logo"));
  EXPECT_EQ(cover_fit::image_size(Document, Format), (std::pair{200.0, 100.0}));
  Format.setWidth(50);
  EXPECT_EQ(cover_fit::image_size(Document, Format), (std::pair{50.0, 25.0}));
  // A width of 0 counts as not given, so it follows from the height: 40 x 200 / 100 = 80 px.
  Format.setWidth(0);
  Format.setHeight(40);
  EXPECT_EQ(cover_fit::image_size(Document, Format), (std::pair{80.0, 40.0}));
  QTextImageFormat Unknown;
  Unknown.setName(QStringLiteral("missing"));
  Unknown.setWidth(30);
  // A picture without a resource has no proportions to follow: the given side stays and the
  // missing one is 0, which callers must expect.
  EXPECT_EQ(cover_fit::image_size(Document, Unknown), (std::pair{30.0, 0.0}));
}

}  // namespace
}  // namespace qz
