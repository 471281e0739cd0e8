// The room a cover keeps below its last paragraph to fill its page stays on the cover's page: the
// page after the cover starts at its top, while the stored text keeps the cover as it was fitted.
#include "services/document/cover_fit.h"
#include "services/document/print_layout.h"
#include "services/document/stored_html.h"
#include "models/proposal.h"
#include "support/pdf_pages.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace qz {
namespace {

// The first block whose text starts with Start.
QTextBlock block_starting(const QTextDocument& Document, const QString& Start) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    if (Block.text().startsWith(Start)) return Block;
  return {};
}

struct Placed {
  int Pages = 0;
  int HeadingPage = -1;
  double HeadingTopOnPage = -1;  // from the top of its sheet
  int TextPage = -1;
};

// Where the printed pages of the PDF export put the heading and the paragraph after it.
Placed printed(const QString& Html, const QString& Path) {
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water");
  Record.ShowPageNumbers = true;
  // As an import leaves it: printed with the spacing it has.
  Record.PreserveSourceFormatting = true;
  Record.ContentHtml = Html;
  std::unique_ptr<QTextDocument> Copy;
  Placed Out;
  Out.Pages = test::paginate_as_pdf(Record, Path, Copy);
  const double PageHeight = Copy->pageSize().height();
  const QTextBlock Heading = block_starting(*Copy, QStringLiteral("Project information"));
  const QTextBlock Text = block_starting(*Copy, QStringLiteral("Amount requested"));
  if (!Heading.isValid() || !Text.isValid()) return Out;
  const double Top = print_layout::first_line_top(*Copy, Heading);
  Out.HeadingPage = print_layout::page_index_at(Top, PageHeight);
  Out.HeadingTopOnPage = Top - Out.HeadingPage * print_layout::as_laid_out(PageHeight);
  Out.TextPage = print_layout::page_index_at(print_layout::first_line_top(*Copy, Text), PageHeight);
  return Out;
}

const QString BODY = QStringLiteral("<h2>Project information</h2><p>Amount requested: 86,000</p><p>Start: 1 January</p>");

TEST(PrintPageBreaks, TheRoomACoverKeepsBelowItStaysOnItsPage) {
  QTemporaryDir Dir;
  // The same pages without the room below the first page's paragraph: the page after the break
  // starts where the layout starts any page.
  const Placed Plain = printed(QStringLiteral("<p>Clean Water for Every School</p>"
                                              "<h1 style='page-break-before:always'>Proposal cover sheet</h1>") + BODY,
                               Dir.filePath(QStringLiteral("plain.pdf")));
  ASSERT_EQ(Plain.Pages, 2);
  ASSERT_EQ(Plain.HeadingPage, 1);
  // A cover that keeps the rest of its page below its one paragraph, as the cover's fit leaves it.
  const Placed Kept = printed(QStringLiteral("<p style='margin-bottom:800px'>Clean Water for Every School</p>"
                                             "<h1 style='page-break-before:always'>Proposal cover sheet</h1>") + BODY,
                              Dir.filePath(QStringLiteral("kept.pdf")));
  EXPECT_EQ(Kept.Pages, Plain.Pages);
  EXPECT_EQ(Kept.HeadingPage, 1) << "the heading is pushed off the page after the break";
  EXPECT_EQ(Kept.TextPage, Kept.HeadingPage) << "the heading stands apart from its text";
  EXPECT_DOUBLE_EQ(Kept.HeadingTopOnPage, Plain.HeadingTopOnPage) << "the page after the break starts lower";
}

// The pass takes the room away only while it lays the pages out: the stored text keeps the
// paragraph's own margin, and the cover's fit still measures the cover it fitted, so that the next
// opening neither grows the cover again nor stores anything.
TEST(PrintPageBreaks, TheStoredTextAndTheCoversFitKeepTheRoomThePassTakesAway) {
  QTextDocument Document;
  Document.setHtml(QStringLiteral("<p style='font-size:20pt'>Asha Trust</p>"
                                  "<h1 style='page-break-before:always'>Project information</h1>"
                                  "<p>Amount requested: 86,000</p>"));
  const QSizeF Area(600, 900);
  ASSERT_TRUE(cover_fit::fit_cover_to_one_page(Document, Area));
  ASSERT_GT(Document.firstBlock().blockFormat().bottomMargin(), 0.0) << "the fit keeps no room below the cover";
  const QString Fitted = stored_html::write(Document);
  Document.setPageSize(QSizeF(Area.width(), Area.height()));
  print_layout::lay_out_pages(Document);
  EXPECT_EQ(Document.firstBlock().blockFormat().bottomMargin(), 0.0) << "the room below the cover is laid out";
  EXPECT_TRUE(print_layout::has_computed_layout(Document));
  EXPECT_FALSE(cover_fit::fit_cover_to_one_page(Document, Area)) << "the fitted cover is fitted again";
  print_layout::clear_computed_layout(Document);
  EXPECT_TRUE(stored_html::write(Document) == Fitted);
}

}  // namespace
}  // namespace qz
