/*
 * Prints page counts and block geometry of a QTextDocument to stderr, so that a layout reached
 * through changes can be set beside a fresh one. HTML from the first argument, an @ file or the
 * built-in sample is laid out once as the fresh case. With a third argument a second document gets
 * a page break at that position; without it, a picture is made tall after a first layout. Both
 * paths can then mark contents dirty and show the result again. The argument "signal" instead
 * traces change signals.
 */
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextFrame>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QUrl>
#include <QTextImageFormat>
#include <cstdio>
#include <QFile>
#include <memory>
#include "services/visuals/document_visuals.h"
#include "services/document/picture_fit.h"

// Margin applies to top and bottom only. The sides stay at 76, leaving a text width of 793.7 - 152
// = 641.7; at the default 151 the text height is 1122.52 - 302 = 820.52, less than the sample
// picture's 940.
static void setup(QTextDocument& D, double Margin) {
  D.setPageSize(QSizeF(793.7, 1122.52));
  QTextFrameFormat F = D.rootFrame()->frameFormat();
  F.setTopMargin(Margin); F.setBottomMargin(Margin); F.setLeftMargin(76); F.setRightMargin(76);
  D.rootFrame()->setFrameFormat(F);
  QImage Picture(60, 40, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  D.addResource(QTextDocument::ImageResource, QUrl("picture.png"), Picture);
  qz::document_visuals::fit_pictures_to_text_width(D);
}
static void show(const char* What, QTextDocument& D) {
  // Asking for the page count finishes any pending layout, so the line counts read below are
  // complete.
  D.pageCount();
  std::fprintf(stderr, "%s: pages %d\n", What, D.pageCount());
  for (QTextBlock B = D.begin(); B.isValid(); B = B.next()) {
    const QRectF R = D.documentLayout()->blockBoundingRect(B);
    // A block without lines prints -1, since lineAt(0) needs at least one line.
    std::fprintf(stderr, "  %d [%s] %.2f+%.2f lines %d firstline %.2f\n", B.position(), B.text().left(10).toUtf8().constData(), R.top(), R.height(), B.layout()->lineCount(), B.layout()->lineCount() ? B.layout()->lineAt(0).y() : -1);
  }
}
int main(int argc, char** argv) {
  QGuiApplication App(argc, argv);
  if (argc > 1 && QString::fromUtf8(argv[1]) == "signal") {
    QTextDocument D; D.setHtml("<p>one</p><p>two</p><p>three</p>");
    // Connected after setHtml, so only the marking below is reported.
    QObject::connect(&D, &QTextDocument::contentsChange, [](int F, int R, int A) { std::fprintf(stderr, "contentsChange %d %d %d\n", F, R, A); });
    QObject::connect(&D, &QTextDocument::contentsChanged, [] { std::fprintf(stderr, "contentsChanged\n"); });
    std::fprintf(stderr, "rev %d\n", D.revision());
    // "one" and its separator take positions 0 to 3, so this marks the first letter of "two".
    D.markContentsDirty(4, 1);
    std::fprintf(stderr, "rev %d done\n", D.revision());
    return 0;
  }
  const double Margin = argc > 2 ? atof(argv[2]) : 151;
  QString FromFile;
  if (argc > 1 && argv[1][0] == '@') { QFile F(QString::fromUtf8(argv[1] + 1)); F.open(QIODevice::ReadOnly); FromFile = QString::fromUtf8(F.readAll()); }
  const QString Html = !FromFile.isEmpty() ? FromFile : QString::fromUtf8(argc > 1 ? argv[1] : "<p>one</p><p><img src='picture.png' width='240' height='940'></p><h2>Section</h2><p>health villages women monitor year community train outcomes schools partners access workers district water budget improve health.</p><h1>Next</h1><p>more</p><p>more</p>");
  QTextDocument Fresh; Fresh.setHtml(Html); setup(Fresh, Margin); show("fresh", Fresh);
  if (argc > 3) {
    QTextDocument D; D.setHtml(Html); setup(D, Margin); D.pageCount();
    show("before", D);
    const int At = atoi(argv[3]);
    if (argc > 4) {
      const int Dirty = atoi(argv[4]);
      // setBlockFormat replaces the whole format, so the change starts from the block's current
      // one.
      QTextCursor C(&D); C.setPosition(At); QTextBlockFormat F = C.blockFormat(); F.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore); C.setBlockFormat(F);
      show("break set", D);
      // A negative start skips the marking; without a length it runs to the document's end.
      if (Dirty >= 0) D.markContentsDirty(Dirty, argc > 5 ? atoi(argv[5]) : D.characterCount() - Dirty);
      show("dirty from", D);
      return 0;
    }
    QTextCursor C(&D); C.setPosition(At); QTextBlockFormat F = C.blockFormat(); F.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore); C.setBlockFormat(F);
    show("break set", D);
    D.markContentsDirty(0, D.characterCount());
    show("relaid", D);
    return 0;
  }
  // incremental: start without the picture tall, then make it tall
  QTextDocument Inc; Inc.setHtml(QString(Html).replace("height='940'", "height='40'")); setup(Inc, Margin); Inc.pageCount();
  {
    QTextCursor C(&Inc);
    for (QTextBlock B = Inc.begin(); B.isValid(); B = B.next())
      for (auto It = B.begin(); !It.atEnd(); ++It)
        if (It.fragment().charFormat().isImageFormat()) {
          // An inline picture occupies one character, hence the selection of one position.
          C.setPosition(It.fragment().position()); C.setPosition(It.fragment().position() + 1, QTextCursor::KeepAnchor);
          QTextImageFormat F = It.fragment().charFormat().toImageFormat(); F.setHeight(940); C.setCharFormat(F);
        }
  }
  show("made tall", Inc);
  // Marking everything dirty forces a full layout to compare with the incremental one.
  Inc.markContentsDirty(0, Inc.characterCount());
  show("relaid", Inc);
  return 0;
}
