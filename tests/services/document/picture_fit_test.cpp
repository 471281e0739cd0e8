#include "services/document/picture_fit.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QThread>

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

}  // namespace
}  // namespace qz
