#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "services/import/readers/pdf_document.h"
#include "services/templates/document.h"
#include "support/fonts.h"
#include "support/pdf_pages.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>

namespace qz {
namespace {

// A proposal of a cover, a template Contents page and Sections sections of Paragraphs
// paragraphs, each section on a page of its own.
Proposal long_proposal(int Sections, int Paragraphs) {
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water");
  Record.HeaderText = QStringLiteral("{title}\tConfidential");
  Record.FooterText = QString();
  Record.ShowPageNumbers = true;
  QStringList Headings;
  for (int S = 1; S <= Sections; ++S) Headings << QStringLiteral("Section %1").arg(S);
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p style='page-break-after:always'>Asha "
                                "Trust</p><h1>Contents</h1>") +
                 template_document::contents_table_html(Headings);
  for (int S = 1; S <= Sections; ++S) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>Section %1</h1>").arg(S);
    for (int P = 0; P < Paragraphs; ++P)
      Html += QStringLiteral("<p>Paragraph %1 of section %2 tells how the villages get safe water, who keeps "
                             "the pumps working and how the district measures what changed.</p>")
                  .arg(P)
                  .arg(S);
  }
  Record.ContentHtml = Html;
  return Record;
}

struct Printed {
  int PageCount = 0;
  std::unique_ptr<PdfDocument> Pdf;
};

Printed print_to_pdf(const Proposal& Record, const QString& Path) {
  std::unique_ptr<QTextDocument> Copy;
  Printed Result;
  Result.PageCount = test::paginate_as_pdf(Record, Path, Copy);
  Result.Pdf = PdfDocument::open(Path);
  return Result;
}

class PrintPaint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(test::register_dejavu_fonts().isEmpty()); }
  QTemporaryDir Dir;
};

TEST_F(PrintPaint, CoverSheetIsUnnumberedAndTheRestCarryTheirStrips) {
  const Proposal Record = long_proposal(3, 12);
  const Printed Out = print_to_pdf(Record, Dir.path() + QStringLiteral("/out.pdf"));
  ASSERT_NE(Out.Pdf, nullptr);
  ASSERT_EQ(Out.PageCount, 5);
  EXPECT_EQ(Out.Pdf->page_count(), Out.PageCount);
  const QSizeF A4 = Out.Pdf->page_size_pt(0);
  EXPECT_NEAR(A4.width(), 595.3, 0.5);
  EXPECT_NEAR(A4.height(), 841.9, 0.5);

  const QString Cover = Out.Pdf->page_text(0);
  EXPECT_TRUE(Cover.contains(QStringLiteral("Asha Trust")));
  EXPECT_FALSE(Cover.contains(QStringLiteral("Page ")));
  EXPECT_FALSE(Cover.contains(QStringLiteral("Confidential")));
  const int Total = Out.PageCount - 1;
  for (int Sheet = 1; Sheet < Out.PageCount; ++Sheet) {
    SCOPED_TRACE(Sheet);
    const QString Text = Out.Pdf->page_text(Sheet);
    EXPECT_TRUE(Text.contains(QStringLiteral("Page %1 of %2").arg(Sheet).arg(Total)));
    EXPECT_TRUE(Text.contains(QStringLiteral("Confidential")));
    EXPECT_TRUE(Text.contains(QStringLiteral("Clean Water")));
  }
  // Every section opens a sheet of its own; the Contents page shows the numbers of this print:
  // section 1 on the sheet after the Contents page is page 2.
  int SectionOneSheet = -1;
  for (int Sheet = 0; Sheet < Out.PageCount; ++Sheet) {
    if (Out.Pdf->page_text(Sheet).contains(QStringLiteral("Paragraph 0 of section 1 "))) SectionOneSheet = Sheet;
  }
  ASSERT_EQ(SectionOneSheet, 2);
  const QString Contents = Out.Pdf->page_text(1);
  EXPECT_TRUE(Contents.contains(QStringLiteral("Section 1\n2"))) << Contents.toStdString();
}

TEST_F(PrintPaint, OneSheetIsNumberedAndNoStripsLeaveTheWholeHeight) {
  Proposal Short;
  Short.ContentHtml = QStringLiteral("<p style='page-break-after:always'>Title</p><p>Body</p>");
  Short.ShowPageNumbers = true;
  const Printed One = print_to_pdf(Short, Dir.path() + QStringLiteral("/one.pdf"));
  ASSERT_NE(One.Pdf, nullptr);
  EXPECT_EQ(One.PageCount, 1);
  EXPECT_TRUE(One.Pdf->page_text(0).contains(QStringLiteral("Page 1 of 1")));

  Proposal Bare = long_proposal(2, 30);
  Bare.HeaderText = QStringLiteral("   ");
  Bare.ShowPageNumbers = false;
  EXPECT_EQ(print_layout::header_footer_heights_pt(Bare), (std::pair{0.0, 0.0}));
  const Printed Out = print_to_pdf(Bare, Dir.path() + QStringLiteral("/bare.pdf"));
  ASSERT_NE(Out.Pdf, nullptr);
  for (int Sheet = 0; Sheet < Out.PageCount; ++Sheet) EXPECT_FALSE(Out.Pdf->page_text(Sheet).contains(QStringLiteral("Page ")));
}

// The editor paints its header and footer strips in the body face of the proposal's theme; the
// PDF prints them in that face too, not in the interface's font (here a monospaced one, which no
// theme uses): no text on a sheet with both strips is in the interface's font.
TEST_F(PrintPaint, TheStripsPrintInTheThemesBodyFaceNotTheInterfaceFont) {
  // The faces the texts of a sheet are drawn in.
  class Faces : public PdfContentSink {
   public:
    QSet<QString> Names;
    bool on_operator(const QString&, const std::vector<PdfOperand>&, const PdfMatrix&) override { return true; }
    bool on_text(const PdfShownText& Text) override {
      // A subset's tag ("ABCDEF+") names the subset, not the face.
      Names.insert(Text.BaseFont.section(u'+', -1));
      return true;
    }
  };
  struct InterfaceFont {
    const QFont Before = QGuiApplication::font();
    InterfaceFont() { QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans Mono"))); }
    ~InterfaceFont() { QGuiApplication::setFont(Before); }
  } const Monospaced;
  for (const char* Theme : {"Classic", "Modern Blue"}) {
    SCOPED_TRACE(Theme);
    Proposal Record = long_proposal(1, 2);
    Record.ThemeName = QString::fromLatin1(Theme);
    const Printed Out = print_to_pdf(Record, Dir.path() + QStringLiteral("/strips.pdf"));
    ASSERT_NE(Out.Pdf, nullptr);
    ASSERT_GE(Out.PageCount, 3);
    const QString Text = Out.Pdf->page_text(2);
    ASSERT_TRUE(Text.contains(QStringLiteral("Confidential")) && Text.contains(QStringLiteral("Page 2 of")))
        << Text.toStdString();
    Faces Sheet;
    ASSERT_TRUE(Out.Pdf->walk_page(2, Sheet));
    ASSERT_FALSE(Sheet.Names.isEmpty());
    for (const QString& Name : Sheet.Names) EXPECT_FALSE(Name.contains(QStringLiteral("Mono"))) << Name.toStdString();
  }
}

TEST(PdfDocument, AMissingOrDamagedFileIsReportedInWords) {
  QTemporaryDir Dir;
  QString Reason;
  EXPECT_EQ(PdfDocument::open(Dir.path() + QStringLiteral("/none.pdf"), &Reason), nullptr);
  EXPECT_TRUE(Reason.contains(QStringLiteral("none.pdf")));
  QFile Bad(Dir.path() + QStringLiteral("/bad.pdf"));
  ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
  Bad.write("this is not a pdf");
  Bad.close();
  EXPECT_EQ(PdfDocument::open(Bad.fileName(), &Reason), nullptr);
  EXPECT_TRUE(Reason.contains(QStringLiteral("could not be read as a PDF")));
}

}  // namespace
}  // namespace qz
