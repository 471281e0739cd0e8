#include "services/document/picture_fit.h"

#include "models/proposal.h"
#include "services/document/print_layout.h"
#include "services/document/stored_html.h"
#include "services/export/docx_exporter.h"
#include "services/export/html_exporter.h"
#include "support/table_row_pages.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTemporaryDir>
#include <QTextTable>
#include <QTextLayout>
#include <QThread>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qz {
namespace {

using document_visuals::fit_pictures_to_text_width;

// A 580 by 290 picture placed as the document's resource, so no file is read.
QTextImageFormat picture(QTextDocument& Document) {
  QImage Image(58, 29, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
  QTextImageFormat Format;
  Format.setName(QStringLiteral("chart.png"));
  Format.setWidth(580);
  Format.setHeight(290);
  return Format;
}

QSizeF laid_out_size(QTextDocument& Document, int Position) {
  QTextCursor Cursor(&Document);
  Cursor.setPosition(Position);
  Cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  return Document.documentLayout()
      ->handlerForObject(QTextFormat::ImageObject)
      ->intrinsicSize(&Document, Position, Cursor.charFormat());
}

TEST(FitPicturesToTextWidth, BoundsThePictureByItsColumnKeepingItsShape) {
  struct Case {
    const char* Name;
    double PageWidth;
    double SideMargins;  // each side of the page
    double BlockIndent;  // the paragraph's own left margin
    bool InTable;
    double Width;
  };
  const Case Cases[] = {
      {"fits", 800, 50, 0, false, 580},
      {"exactly fits", 680, 50, 0, false, 580},
      {"narrow sheet", 600, 50, 0, false, 500},
      {"indented paragraph", 700, 50, 100, false, 500},
      {"table cell: the page bounds it", 600, 50, 0, true, 500},
      {"no page width: as drawn", -1, 50, 0, false, 580},
  };
  for (const Case& C : Cases) {
    QTextDocument Document;
    Document.setDocumentMargin(0);
    QTextFrameFormat Root = Document.rootFrame()->frameFormat();
    Root.setLeftMargin(C.SideMargins);
    Root.setRightMargin(C.SideMargins);
    Document.rootFrame()->setFrameFormat(Root);
    if (C.PageWidth > 0) Document.setPageSize(QSizeF(C.PageWidth, 1000));
    QTextCursor Cursor(&Document);
    Cursor.insertText(QStringLiteral("Reach"));
    QTextBlockFormat Block;
    Block.setLeftMargin(C.BlockIndent);
    Cursor.insertBlock(Block);
    if (C.InTable) Cursor = Cursor.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition();
    const int At = Cursor.position();
    Cursor.insertImage(picture(Document));
    fit_pictures_to_text_width(Document);
    fit_pictures_to_text_width(Document);  // a second call wraps nothing twice

    const QSizeF Size = laid_out_size(Document, At);
    EXPECT_DOUBLE_EQ(Size.width(), C.Width) << C.Name;
    EXPECT_DOUBLE_EQ(Size.height(), C.Width / 2) << C.Name;
    if (C.PageWidth > 0) {
      EXPECT_LE(Document.documentLayout()->documentSize().width(), C.PageWidth) << C.Name;
    }
    // The document keeps the picture's own size: only its layout is bounded.
    Cursor.setPosition(At);
    Cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    EXPECT_EQ(Cursor.charFormat().toImageFormat().width(), 580) << C.Name;
  }
}

// The pictures of Html laid out with their sizes fitted, on a 600 pixel wide page: the size of
// each ("width x height"), in the order they stand.
std::vector<std::string> fitted_sizes(const QString& Html, const QImage& Image) {
  QTextDocument Document;
  // A font of its own, as every document laid out on a worker has (the print copy its theme's,
  // a reading copy the editor's): text that names no font would otherwise be laid out in the
  // application font, whose font data the interface thread holds, and a worker's layout in it
  // after the fonts changed frees that thread's engines under it.
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
  Document.setDocumentMargin(0);
  Document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("photo.png")), Image);
  Document.setHtml(Html);
  Document.setPageSize(QSizeF(600, 1000));
  fit_pictures_to_text_width(Document);
  std::vector<std::string> Sizes;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      if (!It.fragment().charFormat().isImageFormat()) continue;
      const QSizeF Size = laid_out_size(Document, It.fragment().position());
      Sizes.push_back(QStringLiteral("%1x%2").arg(Size.width()).arg(Size.height()).toStdString());
    }
  return Sizes;
}

TEST(FitPicturesToTextWidth, APictureSizedByOneSideKeepsItsShapeOnAWorkerAsOnTheInterfaceThread) {
  // A 400 by 300 picture: one side given, the other follows from the picture's proportions,
  // wherever the document is laid out (a worker lays a long text out before the editor takes it).
  QImage Image(400, 300, QImage::Format_RGB32);
  Image.fill(Qt::darkGreen);
  struct Case {
    const char* Attributes;
    const char* Size;
  };
  const Case Cases[] = {
      {"width='200'", "200x150"},
      {"height='60'", "80x60"},
      {"width='1000'", "600x450"},  // wider than the column: fitted
      {"width='200' height='50'", "200x50"},
      {"", "400x300"},
  };
  QString Html;
  std::vector<std::string> Expected;
  for (const Case& C : Cases) {
    Html += QStringLiteral("<p><img src='photo.png' %1></p>").arg(QString::fromLatin1(C.Attributes));
    Expected.push_back(C.Size);
  }
  const std::vector<std::string> Here = fitted_sizes(Html, Image);
  std::vector<std::string> There;
  std::unique_ptr<QThread> Worker(QThread::create([&] { There = fitted_sizes(Html, Image); }));
  Worker->start();
  ASSERT_TRUE(Worker->wait(60000));
  EXPECT_EQ(Here, Expected);
  EXPECT_EQ(There, Expected);
}

// The picture of Document (the first one), where it stands in the text.
int picture_position(const QTextDocument& Document) {
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (const int At = int(Block.text().indexOf(QChar(0xFFFC))); At >= 0) return Block.position() + At;
  return -1;
}

// A 40 by 90 pixel picture as a data address, which the print copy and the Word export both read.
QString picture_address() {
  QImage Image(40, 90, QImage::Format_RGB32);
  Image.fill(Qt::darkCyan);
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png.toBase64());
}

// A picture in a table's cell whose line would be taller than the room a cell's line gets on a
// page: the layout moves a cell's line on to the next page only where it fits in that room (the
// page's text less the table's borders, spacing and the cell's paddings, less the header rows the
// table repeats there, and so again for a table around it), and leaves a taller one where it
// starts, across the page's foot, where print cuts off what falls in the margins. It is shown
// smaller, in proportion, so that its line stands whole on one printed page, wherever its row
// stands: the first row, a later one, under a header row the table repeats, beside words, in a
// table inside a table; on an A4 and a Letter sheet, the cell's paragraph at the body's line
// height or at 138 %. No row that fits on a page is cut. A picture that fits keeps its size; the
// size the writer gave every picture is what the text keeps, what is stored and what the web page
// and Word exports write.
TEST(KeepPictureOnItsPage, APictureInATableCellIsShownNoTallerThanTheRoomACellsLineGetsOnAPage) {
  constexpr int WIDTH = 300;
  const QString Address = picture_address();
  QTemporaryDir Exports;
  ASSERT_TRUE(Exports.isValid());
  struct Sheet {
    const char* Name;
    QSizeF Cm;
  };
  const Sheet Sheets[] = {{"A4", {21.0, 29.7}}, {"Letter", {21.59, 27.94}}};
  struct Place {
    const char* Name;
    // The table, with the picture's paragraph at PICTURE and the paragraphs' style at STYLE.
    const char* Table;
  };
  const Place Places[] = {
      {"in the first row",
       "<table border='1' cellspacing='0' cellpadding='6' width='100%'><tr><td><p style='STYLE'>PICTURE</p></td>"
       "<td><p style='STYLE'>Water points</p></td></tr><tr><td>Wells</td><td>12</td></tr></table>"},
      {"in a later row",
       "<table border='1' cellspacing='0' cellpadding='6' width='100%'><tr><td>Activity 1</td><td>250</td></tr>"
       "<tr><td>Activity 2</td><td>500</td></tr><tr><td>Activity 3</td><td>750</td></tr>"
       "<tr><td><p style='STYLE'>PICTURE</p></td><td><p style='STYLE'>Water points</p></td></tr>"
       "<tr><td>Activity 4</td><td>1000</td></tr></table>"},
      {"under a repeated header row",
       "<table border='1' cellspacing='2' cellpadding='4' width='100%'>"
       "<thead><tr><th>Figure</th><th>Notes</th></tr></thead><tr><td>Activity 1</td><td>250</td></tr>"
       "<tr><td><p style='STYLE'>PICTURE</p></td>"
       "<td><p style='STYLE'>Water points</p></td></tr><tr><td>Activity 2</td><td>500</td></tr></table>"},
      {"beside words",
       "<table border='1' cellspacing='0' cellpadding='6' width='100%'><tr><td>Activity 1</td></tr>"
       "<tr><td><p style='STYLE'>Figure 1: PICTURE Water budget by district</p></td></tr>"
       "<tr><td>Activity 2</td></tr></table>"},
      {"in a table inside a table",
       "<table border='1' cellspacing='0' cellpadding='6' width='100%'><tr><td>District budgets</td></tr><tr><td>"
       "<p>North</p><table border='1' cellspacing='2' cellpadding='4'><tr><td>Wells</td></tr>"
       "<tr><td><p style='STYLE'>PICTURE</p></td></tr></table></td></tr><tr><td>Totals</td></tr></table>"},
  };
  for (const Sheet& On : Sheets) {
    Proposal Record;
    const QSizeF SheetPx = On.Cm * (print_layout::LAYOUT_DPI / print_layout::CM_PER_INCH);
    const QMarginsF Margins = print_layout::sheet_margins_px(Record);
    const double TextHeight = SheetPx.height() - std::round(Margins.top()) - std::round(Margins.bottom());
    // From a picture that fits, to just under a page's text, to twice that.
    for (const double Share : {0.4, 0.0, 1.0, 1.5, 2.0}) {
      const int Height = Share > 0 ? int(TextHeight * Share) : int(TextHeight) - 4;
      for (const char* LineHeight : {"", "line-height:138%"}) {
        for (const Place& At : Places) {
          const std::string Name = std::string(On.Name) + ", " + std::to_string(Height) + " px, " + At.Name +
                                   (*LineHeight ? ", at 138 %" : "");
          const QString Picture =
              QStringLiteral("<img src='%1' width='%2' height='%3'/>").arg(Address).arg(WIDTH).arg(Height);
          Record.ContentHtml = QStringLiteral("<h1>Results</h1><p>%1</p>")
                                   .arg(QStringLiteral("The wells of the district serve the villages around them. ")
                                            .repeated(6)) +
                               QString::fromLatin1(At.Table)
                                   .replace(QStringLiteral("STYLE"), QString::fromLatin1(LineHeight))
                                   .replace(QStringLiteral("PICTURE"), Picture) +
                               QStringLiteral("<p>Words behind.</p>");
          std::unique_ptr<QTextDocument> Document = print_layout::build_print_document(Record);
          print_layout::set_on_sheet(*Document, Record);
          Document->setPageSize(SheetPx);
          print_layout::lay_out_pages(*Document);
          print_layout::keep_table_rows_whole(*Document);

          const int Position = picture_position(*Document);
          ASSERT_GE(Position, 0) << Name;
          const QTextBlock Block = Document->findBlock(Position);
          ASSERT_NE(qobject_cast<QTextTable*>(Document->frameAt(Position)), nullptr) << Name;
          // The picture's line stands whole within the text of the page it prints on.
          const QTextLine Line = Block.layout()->lineForTextPosition(Position - Block.position());
          const double Top = Document->documentLayout()->blockBoundingRect(Block).top() + Line.y();
          const double PageHeight = Document->pageSize().height();
          const double PageTop = print_layout::page_index_at(Top, PageHeight) * print_layout::as_laid_out(PageHeight);
          EXPECT_GE(Top, PageTop + std::round(Margins.top()) - 0.5) << Name;
          EXPECT_LE(Top + Line.height(), PageTop + PageHeight - std::round(Margins.bottom()) + 0.5) << Name;
          EXPECT_EQ(test::describe(test::split_rows(*Document)), "") << Name;
          // In proportion; one that fits as the writer gave it.
          const QSizeF Shown = laid_out_size(*Document, Position);
          EXPECT_NEAR(Shown.width() / Shown.height(), double(WIDTH) / Height, 1e-9) << Name;
          if (Share < 1.0 && Share > 0) {
            EXPECT_EQ(Shown, QSizeF(WIDTH, Height)) << Name;
          } else {
            // No smaller than the room its line gets on a page needs.
            EXPECT_LT(Shown.height(), Height) << Name;
            EXPECT_GT(Shown.height(), 0.9 * TextHeight) << Name;
          }
          // The writer's size is what the text keeps, what is stored and what the Word export writes.
          QTextCursor Cursor(Document.get());
          Cursor.setPosition(Position + 1);
          EXPECT_EQ(Cursor.charFormat().toImageFormat().width(), WIDTH) << Name;
          EXPECT_EQ(Cursor.charFormat().toImageFormat().height(), Height) << Name;
          EXPECT_TRUE(stored_html::write(*Document).contains(
              QStringLiteral("width=\"%1\" height=\"%2\"").arg(WIDTH).arg(Height)))
              << Name;
          // The web page export writes the picture at that size; the Word export writes it in its cell,
          // at the writer's size too.
          const QString Page = Exports.filePath(QStringLiteral("proposal.html"));
          HtmlExporter().export_(Record, Page);
          QFile Exported(Page);
          ASSERT_TRUE(Exported.open(QIODevice::ReadOnly)) << Name;
          EXPECT_TRUE(QString::fromUtf8(Exported.readAll())
                          .contains(QStringLiteral("width=\"%1\" height=\"%2\"").arg(WIDTH).arg(Height)))
              << Name;
          for (const QString& Written :
               docx_exporter::build_docx(Record).body().xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cy")))
            EXPECT_EQ(Written, QString::number(qint64(Height) * 9525)) << Name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qz
