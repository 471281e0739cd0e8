/*
 * Checks two print layout helpers on small in-memory inputs: the centimetres that header and
 * footer strips take, and the removal of relative font sizes from headings read from HTML.
 */
#include "services/document/print_layout.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "models/proposal.h"

namespace qz {
namespace {

TEST(PrintLayoutHeights, StripsTakeRoomOnlyWhenTheyPrintSomething) {
  struct Case {
    const char* Header;
    const char* Footer;
    bool ShowPageNumbers;
    double Both;
    double Top;
  };
  // Header and footer heights add up: 0.987777 + 0.917222 = 1.904999, within 1e-5 of 1.905. The
  // third row shows that whitespace counts as no header and that a page number alone gives the
  // footer its full height.
  const std::vector<Case> Cases{
      {"Riverbank Trust", "Confidential", true, 1.905, 0.987777},
      {"Riverbank Trust", "", false, 0.987777, 0.987777},
      {"  \t", "", true, 0.917222, 0.0},
      {"", " ", false, 0.0, 0.0},
  };
  for (const Case& C : Cases) {
    Proposal Record;
    Record.HeaderText = QString::fromUtf8(C.Header);
    Record.FooterText = QString::fromUtf8(C.Footer);
    Record.ShowPageNumbers = C.ShowPageNumbers;
    EXPECT_NEAR(print_layout::header_footer_height_cm(Record), C.Both, 1e-5) << C.Header << "|" << C.Footer;
    EXPECT_NEAR(print_layout::header_height_cm(Record), C.Top, 1e-5);
  }
}

TEST(PrintLayoutHeights, HeadingSizeStepsAreRemovedNotZeroed) {
  QTextDocument Document;
  Document.setHtml(QStringLiteral("<h1>Title</h1><p>Body <span style='font-size:14pt'>big</span></p><h3>Sub</h3>"));
  // Guards against an empty pass: if the input carried no size step, the checks after the clearing
  // would hold without testing anything.
  bool HadStep = false;
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It)
      HadStep = HadStep || It.fragment().charFormat().hasProperty(QTextFormat::FontSizeAdjustment);
  ASSERT_TRUE(HadStep) << "the HTML reader marks headings with a size step";
  print_layout::clear_heading_size_adjustments(Document);
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next()) {
    // hasProperty is also true for a stored 0, so zeroing the step would fail here. A block's own
    // character format is separate from its fragments', so both are checked.
    EXPECT_FALSE(B.charFormat().hasProperty(QTextFormat::FontSizeAdjustment)) << B.text().toStdString();
    for (auto It = B.begin(); !It.atEnd(); ++It)
      EXPECT_FALSE(It.fragment().charFormat().hasProperty(QTextFormat::FontSizeAdjustment)) << B.text().toStdString();
  }
  EXPECT_EQ(Document.toPlainText(), QStringLiteral("Title\nBody big\nSub"));
}

}  // namespace
}  // namespace qz
