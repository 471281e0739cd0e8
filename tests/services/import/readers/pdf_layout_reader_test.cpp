#include "services/import/readers/pdf_layout_reader.h"

#include "services/import/readers/pdf_document.h"
#include "support/temp_dir.h"
#include "utils/text.h"
#include "services/import/pdf_test_files.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <atomic>
#include <limits>
#include <thread>
#include <tuple>
#include <vector>

namespace qz {
namespace {

using namespace pdf_layout_reader;
using namespace pdf_layout_reader::detail;

using test::line;
using test::run;

class PdfLayoutReaderTest : public test::TempDirTest {
 protected:
  LayoutResult read(const QByteArray& Content, const QByteArray& MediaBox = "[0 0 595 842]") {
    return read_pdf_layout(write_file(QStringLiteral("page.pdf"), test::make_layout_pdf({Content}, MediaBox)));
  }
};

TEST_F(PdfLayoutReaderTest, EachOperatorCaseLandsInTheRightRecord) {
  // Text and boxes under a scaling cm share one space: the run sits inside the box drawn around it.
  {
    const PdfPageLayout Page = read("2 0 0 2 0 0 cm BT /F1 10 Tf 50 100 Td (Hi) Tj ET 40 90 100 20 re f").Pages.at(0);
    ASSERT_EQ(Page.Lines.size(), 1u);
    const PdfRun& R = Page.Lines[0].Runs.at(0);
    EXPECT_EQ(R.Text, QStringLiteral("Hi"));
    EXPECT_NEAR(R.X, 100.0, 0.01);
    EXPECT_NEAR(R.Y, 200.0, 0.01);
    EXPECT_DOUBLE_EQ(R.PointSize, 20.0);
    EXPECT_EQ(R.FontKey(), QStringLiteral("/Helvetica"));
    EXPECT_EQ(R.FontFamily(), QStringLiteral("Helvetica"));
    ASSERT_EQ(Page.Rects.size(), 1u);
    EXPECT_DOUBLE_EQ(Page.Rects[0].X0, 80.0);
    EXPECT_DOUBLE_EQ(Page.Rects[0].Y1, 220.0);
  }
  // A clipping box is neither a box nor a rule; a flat filled bar is a rule in the fill colour.
  {
    const PdfPageLayout Page = read("72 100 300 40 re W n 1 0 0 rg 72 600 300 4 re f").Pages.at(0);
    EXPECT_TRUE(Page.Rects.empty());
    ASSERT_EQ(Page.Rules.size(), 1u);
    EXPECT_EQ(Page.Rules[0].Color, QStringLiteral("#ff0000"));
    EXPECT_DOUBLE_EQ(Page.Rules[0].Thickness, 4.0);
  }
  // A stroked line long enough is a rule; a stroked box is not a box.
  {
    const PdfPageLayout Page = read("2 w 100 500 m 300 500.9 l S 72 100 300 40 re S").Pages.at(0);
    ASSERT_EQ(Page.Rules.size(), 1u);
    EXPECT_NEAR(Page.Rules[0].Y, 500.45, 0.01);
    EXPECT_DOUBLE_EQ(Page.Rules[0].Thickness, 2.0);
    EXPECT_TRUE(Page.Rects.empty());
  }
  // A box is cell shading only when it shows: filled in a colour other than what lies beneath it
  // (the white page, or boxes filled before it), or with its outline drawn.
  {
    const std::vector<std::pair<QByteArray, std::size_t>> Cases{
        {"1 g 100 600 150 20 re f", 0},
        {"1 1 1 rg 100 600 150 20 re f*", 0},
        {"q 1 g Q 100 600 150 20 re f", 1},  // q/Q gives back the black fill
        {"0.9 g 100 600 150 20 re f", 1},
        {"1 g 0 G 100 600 150 20 re B", 1},
        {"0.2 0.4 0.6 rg 0 0 595 842 re f 100 600 150 20 re f", 0},
        {"0.2 0.4 0.6 rg 0 0 595 842 re f 1 g 100 600 150 20 re f", 1},
        {"1 g 100 600 150 20 re f 0.9 g 0 0 595 842 re f 1 g 100 500 150 20 re f", 1},
        // A grey backdrop too tall for a cell under half the box, beside it, and under a white
        // box that holds the box.
        {"0.9 g 150 300 300 500 re f 1 g 100 600 150 20 re f", 1},
        {"0.9 g 250 300 300 500 re f 1 g 100 600 150 20 re f", 0},
        {"0.9 g 50 300 300 500 re f 1 g 80 580 200 40 re f 100 600 150 20 re f", 1},
    };
    for (const auto& [Content, Count] : Cases) {
      SCOPED_TRACE(Content.toStdString());
      EXPECT_EQ(read(Content).Pages.at(0).Rects.size(), Count);
    }
  }
  // One picture drawn three times is placed three times with one data URI.
  {
    const LayoutResult R = read("q 50 0 0 50 100 600 cm /Im1 Do Q q 50 0 0 50 200 600 cm /Im1 Do Q "
                                "q -50 0 0 50 350 600 cm /Im1 Do Q q 10 0 0 10 100 100 cm /Im1 Do Q");
    const std::vector<PdfImage>& Images = R.Pages.at(0).Images;
    ASSERT_EQ(Images.size(), 3u);
    EXPECT_TRUE(Images[0].DataUri.startsWith(QStringLiteral("data:image/png;base64,")));
    EXPECT_EQ(Images[1].DataUri, Images[0].DataUri);
    EXPECT_DOUBLE_EQ(Images[2].X, 300.0);  // mirrored: its lower-left corner
    EXPECT_DOUBLE_EQ(Images[2].Width, 50.0);
  }
  // A spot colour at full ink is its own colour, not white; q/Q undoes a colour.
  {
    const PdfPageLayout Page = read("/CS1 cs 1 scn BT /F1 12 Tf 72 700 Td (Spot) Tj ET "
                                    "q 0 0 1 rg Q BT /F1 12 Tf 72 650 Td (Still) Tj ET").Pages.at(0);
    ASSERT_EQ(Page.Lines.size(), 2u);
    EXPECT_EQ(Page.Lines[0].Runs.at(0).Color(), QStringLiteral("#ff0000"));
    EXPECT_EQ(Page.Lines[1].Runs.at(0).Color(), QStringLiteral("#ff0000"));
  }
}

TEST_F(PdfLayoutReaderTest, TextOperatorsBecomeRunsAndRunsBecomeLines) {
  const PdfPageLayout Page = read("BT /F1 10 Tf 72 700 Td (Hello) Tj ( ) Tj (World) Tj ET "
                                  "BT /F1 10 Tf 200 699 Td (same) Tj ET BT /F1 10 Tf 60 699 Td (left) Tj ET "
                                  "BT /F1 10 Tf 72 600 Td [(wide)-2000(gap)] TJ ET BT /F1 10 Tf 72 500 Td (   ) Tj ET",
                                  "(no box)")
                                 .Pages.at(0);
  EXPECT_DOUBLE_EQ(Page.Width, 595.0);
  EXPECT_DOUBLE_EQ(Page.Height, 842.0);
  ASSERT_EQ(Page.Lines.size(), 3u);
  EXPECT_EQ(Page.Lines[0].Text(), QStringLiteral("Hello World same"));  // a space joins its word, a gap is one; 1 pt is one baseline
  ASSERT_EQ(Page.Lines[0].Runs.size(), 3u);
  EXPECT_EQ(Page.Lines[1].Text(), QStringLiteral("left"));  // stepping back left opens a line
  EXPECT_EQ(Page.Lines[2].Text(), QStringLiteral("wide gap"));
}

TEST(PdfLineTest, IsBlankAgreesWithTheJoinedText) {
  const std::vector<std::vector<QString>> Cases{
      {},
      {QString()},
      {QStringLiteral(" "), QStringLiteral("\t")},
      {QStringLiteral("\u00a0"), QStringLiteral("\u3000"), QStringLiteral("\u2009")},
      {QStringLiteral(" "), QStringLiteral("x")},
      {QStringLiteral("x"), QStringLiteral(" ")},
      {QString(QChar(0xD83D)), QString(QChar(0xDE00))},  // one character split over two runs
      {QStringLiteral("\u200b")},                          // a zero-width space is no blank
  };
  for (const std::vector<QString>& Texts : Cases) {
    std::vector<PdfRun> Runs;
    for (const QString& T : Texts) Runs.push_back(run(T, 72));
    const PdfLine L = line(std::move(Runs));
    EXPECT_EQ(L.IsBlank(), text::is_blank(L.Text())) << L.Text().toStdString();
  }
}

// A producer that draws each glyph on its own gives a run per glyph: the runs of one glyph share
// one copy of its text, the runs of one font and colour one face, on every page; a run of another
// colour has a face of its own.
TEST_F(PdfLayoutReaderTest, RunsDrawnAlikeShareOneTextAndOneFace) {
  const QByteArray Glyphs = "BT /F1 10 Tf 72 700 Td (a) Tj 6 0 Td (b) Tj 6 0 Td (a) Tj 6 0 Td (b) Tj ET ";
  const LayoutResult R = read_pdf_layout(write_file(
      QStringLiteral("glyphs.pdf"), test::make_layout_pdf({Glyphs, Glyphs + "1 0 0 rg BT /F1 10 Tf 72 600 Td (a) Tj ET"})));
  ASSERT_EQ(R.Pages.size(), 2u);
  ASSERT_EQ(R.Pages[0].Lines.size(), 1u);
  ASSERT_EQ(R.Pages[1].Lines.size(), 2u);
  const std::vector<PdfRun>& First = R.Pages[0].Lines[0].Runs;
  const std::vector<PdfRun>& Second = R.Pages[1].Lines[0].Runs;
  ASSERT_EQ(First.size(), 4u);
  ASSERT_EQ(Second.size(), 4u);
  EXPECT_EQ(R.Pages[0].Lines[0].Text(), QStringLiteral("abab"));
  EXPECT_EQ(First[0].Text.constData(), First[2].Text.constData());
  EXPECT_EQ(First[1].Text.constData(), Second[3].Text.constData());
  EXPECT_NE(First[0].Text.constData(), First[1].Text.constData());
  ASSERT_NE(First[0].Face, nullptr);
  EXPECT_EQ(First[0].Face, First[3].Face);
  EXPECT_EQ(First[0].Face, Second[0].Face);
  const PdfRun& Red = R.Pages[1].Lines[1].Runs.at(0);
  EXPECT_NE(Red.Face, First[0].Face);
  EXPECT_EQ(Red.Color(), QStringLiteral("#ff0000"));
  EXPECT_EQ(Red.FontKey(), First[0].FontKey());
}

TEST_F(PdfLayoutReaderTest, APageWithTooMuchContentIsSkippedWithAWarning) {
  QByteArray Heavy = "BT /F1 10 Tf 72 700 Td (kept) Tj ET ";
  Heavy += QByteArray("q Q ").repeated(MAX_PAGE_EVENTS / 2 + 1);
  const LayoutResult R = read_pdf_layout(write_file(QStringLiteral("heavy.pdf"),
                                                    test::make_layout_pdf({Heavy, "BT /F1 10 Tf 72 700 Td (next) Tj ET"})));
  ASSERT_EQ(R.Pages.size(), 2u);
  EXPECT_TRUE(R.Pages[0].Lines.empty());
  EXPECT_EQ(R.Pages[1].Lines.size(), 1u);
  EXPECT_EQ(R.Warnings, QStringList{QString::fromLatin1(PAGE_SKIPPED_WARNING)});
}

TEST_F(PdfLayoutReaderTest, APageLimitReadsOnlyTheFirstPages) {
  const QString Path = write_file(QStringLiteral("three.pdf"),
                                  test::make_layout_pdf({"BT /F1 10 Tf 72 700 Td (one) Tj ET",
                                                         "BT /F1 10 Tf 72 700 Td (two) Tj ET",
                                                         "BT /F1 10 Tf 72 700 Td (three) Tj ET"}));
  // (limit, pages read, text of the last page read)
  const std::vector<std::tuple<int, std::size_t, QString>> Cases{
      {1, 1, QStringLiteral("one")}, {2, 2, QStringLiteral("two")}, {5, 3, QStringLiteral("three")}};
  for (const auto& [Limit, Pages, LastText] : Cases) {
    const LayoutResult R = read_pdf_layout(Path, MAX_TOTAL_IMAGE_BYTES, Limit);
    ASSERT_EQ(R.Pages.size(), Pages) << Limit;
    ASSERT_EQ(R.Pages.back().Lines.size(), 1u) << Limit;
    EXPECT_EQ(R.Pages.back().Lines[0].Text(), LastText) << Limit;
  }
  EXPECT_EQ(read_pdf_layout(Path).Pages.size(), 3u);
}

// With a word limit the reading stops at the page whose words pass it: the pages after it are
// never read, and nothing is read for pictures or fonts.
TEST_F(PdfLayoutReaderTest, AWordLimitStopsAtThePageThatPassesIt) {
  const QString Path = write_file(QStringLiteral("words.pdf"),
                                  test::make_layout_pdf({"BT /F1 10 Tf 72 700 Td (one) Tj ET",
                                                         "BT /F1 10 Tf 72 700 Td (two three) Tj ET "
                                                         "BT /F1 10 Tf 72 680 Td (four) Tj ET",
                                                         "BT /F1 10 Tf 72 700 Td (five six) Tj ET"}));
  struct Case {
    qint64 MaxWords;
    std::size_t Pages;
    qint64 Words;
    bool IsPast;
  };
  const Case Cases[] = {{0, 3, 6, false}, {6, 3, 6, false}, {5, 3, 6, true}, {3, 2, 4, true}, {1, 2, 4, true}};
  for (const Case& C : Cases) {
    const LayoutResult R = read_pdf_layout(Path, MAX_TOTAL_IMAGE_BYTES, std::numeric_limits<int>::max(),
                                           TextlessPictures::Read, C.MaxWords);
    EXPECT_EQ(R.Pages.size(), C.Pages) << C.MaxWords;
    EXPECT_EQ(R.Words, C.Words) << C.MaxWords;
    EXPECT_EQ(R.IsPastWordLimit, C.IsPast) << C.MaxWords;
    EXPECT_EQ(R.PageCount, 3) << C.MaxWords;
  }
}

TEST_F(PdfLayoutReaderTest, UnreadableAndLockedFilesRaiseTheReadersError) {
  try {
    read_pdf_layout(write_file(QStringLiteral("junk.pdf"), "%PDF-1.4\nnothing here"));
    ADD_FAILURE() << "read";
  } catch (const PdfLayoutError& E) {
    EXPECT_FALSE(E.message().isEmpty());
    EXPECT_NE(E.message(), QStringLiteral("encrypted"));
  }
  try {
    read_pdf_layout(test::corpus_path(QStringLiteral("pdf/pdfplumber_password-example.pdf")));
    ADD_FAILURE() << "read";
  } catch (const PdfLayoutError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("encrypted"));
  }
}

// The text of a document's first page as its lines give it, or "unreadable".
QString first_page_text(const QString& Path) {
  const std::unique_ptr<PdfDocument> Document = PdfDocument::open(Path);
  if (!Document) return QStringLiteral("unreadable");
  QStringList Lines;
  for (const PdfTextLine& Line : Document->page_lines(0)) Lines << Line.Text;
  return Lines.join(u'\n');
}

TEST_F(PdfLayoutReaderTest, DocumentsReadOnSeveralThreadsAtOnceReadAsEachDoesAlone) {
  // Small files whose objects carry the same numbers and a real one with fonts of its own: what
  // one document leaves in the readers' shared caches never shows in another.
  QStringList Paths{test::corpus_path(QStringLiteral("pdf/ogrants_reisinger_alexander_2022_nsf.pdf"))};
  for (const char* Word : {"alpha", "beta", "gamma"})
    Paths << write_file(QString::fromLatin1(Word) + QStringLiteral(".pdf"),
                        test::make_layout_pdf({QByteArray("BT /F1 10 Tf 72 700 Td (") + Word + ") Tj ET"}));
  QStringList Alone;
  for (const QString& Path : Paths) Alone << first_page_text(Path);
  EXPECT_EQ(Alone.mid(1), (QStringList{"alpha", "beta", "gamma"}));
  ASSERT_FALSE(Alone[0].isEmpty());

  constexpr int THREADS = 4;
  constexpr int ROUNDS = 6;
  std::atomic<int> Wrong{0};
  std::vector<std::thread> Readers;
  for (int T = 0; T < THREADS; ++T)
    Readers.emplace_back([&, T] {
      try {
        for (int Round = 0; Round < ROUNDS; ++Round) {
          const int Which = (T + Round) % int(Paths.size());
          if (first_page_text(Paths[Which]) != Alone[Which]) ++Wrong;
        }
      } catch (...) {
        ++Wrong;
      }
    });
  for (std::thread& Reader : Readers) Reader.join();
  EXPECT_EQ(Wrong.load(), 0);
}

TEST_F(PdfLayoutReaderTest, APictureIsReadOnceForAllItsKeptPlacementsAndNeverForOnlyTinyOnes) {
  const QByteArray Kept = "q 50 0 0 50 100 600 cm /Im1 Do Q", Tiny = "q 10 0 0 10 100 100 cm /Im1 Do Q";
  // (pages, pictures read out of the file, pictures placed)
  const std::vector<std::tuple<QList<QByteArray>, long long, std::size_t>> Cases{
      {{Tiny}, 0, 0},
      {{Kept, Kept + " " + Tiny, Kept}, 1, 3},
      {{Kept + " q 50 0 0 50 300 600 cm /Im2 Do Q", "q 50 0 0 50 300 600 cm /Im2 Do Q"}, 2, 3}};
  int Ordinal = 0;
  for (const auto& [Pages, Reads, Placed] : Cases) {
    const long long Before = PdfDocument::pictures_read();
    const LayoutResult R = read_pdf_layout(
        write_file(QStringLiteral("pictures%1.pdf").arg(++Ordinal), test::make_layout_pdf(Pages)));
    EXPECT_EQ(PdfDocument::pictures_read() - Before, Reads) << Ordinal;
    QSet<QString> Uris;
    std::size_t Count = 0;
    for (const PdfPageLayout& Page : R.Pages)
      for (const PdfImage& Image : Page.Images) ++Count, Uris.insert(Image.DataUri);
    EXPECT_EQ(Count, Placed) << Ordinal;
    EXPECT_EQ(Uris.size(), std::size_t(Reads)) << Ordinal;  // each placement of a picture carries its one encoding
  }
}

TEST_F(PdfLayoutReaderTest, APicturePastThePictureBudgetIsNeverRead) {
  // The first picture spends the whole budget; the second is read only to know that one was left
  // out (the warning), the third not at all.
  const QByteArray Content = "q 50 0 0 50 100 600 cm /Im1 Do Q q 50 0 0 50 100 500 cm /Im2 Do Q "
                             "q 50 0 0 50 100 400 cm /Im3 Do Q";
  const long long Before = PdfDocument::pictures_read();
  const LayoutResult R = read_pdf_layout(write_file(QStringLiteral("budget.pdf"), test::make_layout_pdf({Content})), 1);
  EXPECT_EQ(PdfDocument::pictures_read() - Before, 2);
  ASSERT_EQ(R.Pages.at(0).Images.size(), 1u);
  EXPECT_EQ(R.Pages[0].Images[0].Name, QStringLiteral("Im1"));
  EXPECT_TRUE(R.Warnings.contains(QString::fromLatin1(PICTURE_BUDGET_WARNING)));
}

TEST_F(PdfLayoutReaderTest, AOneBitPictureKeepsEveryPixelInAOneBitPng) {
  // (picture, whether a set bit shows white): as stored, and through a Decode array that inverts it.
  for (const auto& [Name, SetIsWhite] : {std::pair{"Im2", true}, std::pair{"Im3", false}}) {
    SCOPED_TRACE(Name);
    const LayoutResult R = read("q 190 0 0 30 100 600 cm /" + QByteArray(Name) + " Do Q");
    ASSERT_EQ(R.Pages.at(0).Images.size(), 1u);
    const QString& Uri = R.Pages[0].Images[0].DataUri;
    ASSERT_TRUE(Uri.startsWith(QStringLiteral("data:image/png;base64,")));
    QImage Picture;
    ASSERT_TRUE(Picture.loadFromData(test::data_uri_bytes(Uri), "PNG"));
    EXPECT_EQ(Picture.depth(), 1);
    ASSERT_EQ(Picture.size(), QSize(test::ONE_BIT_WIDTH, test::ONE_BIT_HEIGHT));
    const QByteArray Bits = test::ONE_BIT_PICTURE();
    const int RowBytes = (test::ONE_BIT_WIDTH + 7) / 8;
    for (int Y = 0; Y < test::ONE_BIT_HEIGHT; ++Y)
      for (int X = 0; X < test::ONE_BIT_WIDTH; ++X) {
        const bool Set = (uchar(Bits[Y * RowBytes + X / 8]) >> (7 - X % 8)) & 1;
        EXPECT_EQ(qGray(Picture.pixel(X, Y)), Set == SetIsWhite ? 255 : 0) << X << "," << Y;
      }
  }
}

// A page that draws one picture /Fx, of the entries Entries (all but its type and length) and
// the stored bytes Coded.
QByteArray one_picture_pdf(const QByteArray& Entries, const QByteArray& Coded) {
  const QByteArray Content = "q 160 0 0 30 100 600 cm /Fx Do Q";
  test::TextPdf Pdf;
  Pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  Pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  Pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Fx 4 0 R >> >> /Contents 5 0 R >>");
  Pdf.add("<< /Type /XObject /Subtype /Image " + Entries + " /Length " + QByteArray::number(Coded.size()) +
      " >>\nstream\n" + Coded + "\nendstream");
  Pdf.add("<< /Length " + QByteArray::number(Content.size()) + " >>\nstream\n" + Content + "\nendstream");
  return Pdf.finish();
}

// A 16 x 3 fax-coded (two-dimensional) grey picture, or stencil mask: its first two rows white
// but for pixels 3 and 4, its third row white, in the decoder's polarity BlackIs1.
QByteArray fax_page_pdf(bool BlackIs1, bool IsMask) {
  return one_picture_pdf(QByteArray(IsMask ? "/ImageMask true" : "/ColorSpace /DeviceGray") +
                             " /Width 16 /Height 3 /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                             "/DecodeParms << /K -1 /Columns 16 /Rows 3 /BlackIs1 " +
                             QByteArray(BlackIs1 ? "true" : "false") + " >>",
                         QByteArray::fromHex("31f8c0040040"));
}

// A mask paints where its samples are 0 and is written as grey with the painted pixels white,
// as its decoded pixmap holds it.
TEST_F(PdfLayoutReaderTest, AFaxScanOrMaskBecomesAOneBitPngStraightFromItsCodedRows) {
  for (const bool IsMask : {false, true})
    for (const bool BlackIs1 : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mask " << IsMask << ", BlackIs1 " << BlackIs1);
      const long long Pixmaps = PdfDocument::pixmaps_decoded();
      const LayoutResult R = read_pdf_layout(write_file(QStringLiteral("fax.pdf"), fax_page_pdf(BlackIs1, IsMask)));
      EXPECT_EQ(PdfDocument::pixmaps_decoded(), Pixmaps);
      ASSERT_EQ(R.Pages.at(0).Images.size(), 1u);
      const QString& Uri = R.Pages[0].Images[0].DataUri;
      QImage Picture;
      ASSERT_TRUE(Picture.loadFromData(test::data_uri_bytes(Uri), "PNG"));
      EXPECT_EQ(Picture.depth(), 1);
      ASSERT_EQ(Picture.size(), QSize(16, 3));
      for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 16; ++X) {
          const bool Dark = Y < 2 && (X == 3 || X == 4);
          const bool White = (Dark == BlackIs1) != IsMask;
          EXPECT_EQ(qGray(Picture.pixel(X, Y)), White ? 255 : 0) << X << "," << Y;
        }
    }
}

TEST_F(PdfLayoutReaderTest, AStreamOfPngRowsIsKeptAsTheImageDataOfItsPng) {
  // 2 x 2 RGB rows, each behind filter byte 0, as a PDF writer with PNG predictors stores them.
  const QByteArray Rows = QByteArray::fromHex("00ff000000ff00" "000000ff808080");
  const QByteArray Coded = qCompress(Rows).mid(4);  // the zlib stream, without Qt's length in front
  const long long Pixmaps = PdfDocument::pixmaps_decoded();
  const LayoutResult R = read_pdf_layout(write_file(
      QStringLiteral("predicted.pdf"),
      one_picture_pdf("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                      "/DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >>",
                      Coded)));
  EXPECT_EQ(PdfDocument::pixmaps_decoded(), Pixmaps);
  ASSERT_EQ(R.Pages.at(0).Images.size(), 1u);
  const QString& Uri = R.Pages[0].Images[0].DataUri;
  const QByteArray Png = test::data_uri_bytes(Uri);
  EXPECT_TRUE(Png.contains(Coded));
  QImage Picture;
  ASSERT_TRUE(Picture.loadFromData(Png, "PNG"));
  EXPECT_EQ(Picture.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(Picture.pixel(1, 0), qRgb(0, 255, 0));
  EXPECT_EQ(Picture.pixel(0, 1), qRgb(0, 0, 255));
  EXPECT_EQ(Picture.pixel(1, 1), qRgb(128, 128, 128));
}

TEST_F(PdfLayoutReaderTest, TheFirstLineOfTextDecidesThatThePicturesOfEveryPageAreRead) {
  // A scan, asked for without the pictures of a document with no text: none is read. By default
  // its pictures come all the same.
  const QString Scan = write_file(QStringLiteral("scan.pdf"), test::make_layout_pdf({"q 200 0 0 200 100 400 cm /Im1 Do Q"}));
  const long long Before = PdfDocument::pictures_read(), Decoded = PdfDocument::pixmaps_decoded();
  const LayoutResult Skipped = read_pdf_layout(Scan, MAX_TOTAL_IMAGE_BYTES, std::numeric_limits<int>::max(),
                                               TextlessPictures::Skip);
  EXPECT_EQ(PdfDocument::pictures_read(), Before);
  EXPECT_EQ(PdfDocument::pixmaps_decoded(), Decoded);
  ASSERT_EQ(Skipped.Pages.size(), 1u);
  EXPECT_TRUE(Skipped.Pages[0].Images.empty());
  EXPECT_EQ(read_pdf_layout(Scan).Pages.at(0).Images.size(), 1u);
  // Text only on the last page keeps the document: the pages before it get their pictures, and
  // the warnings come page by page as they are met (the budget's on the first page, the skipped
  // walk's on the second).
  QByteArray Heavy = "q Q ";
  Heavy = Heavy.repeated(MAX_PAGE_EVENTS / 2 + 1);
  const QString Later = write_file(
      QStringLiteral("later.pdf"),
      test::make_layout_pdf({"q 50 0 0 50 100 600 cm /Im1 Do Q q 50 0 0 50 100 500 cm /Im2 Do Q", Heavy,
                             "BT /F1 10 Tf 72 700 Td (text at last) Tj ET"}));
  for (const TextlessPictures Textless : {TextlessPictures::Read, TextlessPictures::Skip}) {
    SCOPED_TRACE(int(Textless));
    const LayoutResult R = read_pdf_layout(Later, 1, std::numeric_limits<int>::max(), Textless);
    ASSERT_EQ(R.Pages.size(), 3u);
    ASSERT_EQ(R.Pages[0].Images.size(), 1u);
    EXPECT_EQ(R.Pages[0].Images[0].Name, QStringLiteral("Im1"));
    EXPECT_EQ(R.Pages[2].Lines.size(), 1u);
    EXPECT_EQ(R.Warnings, (QStringList{QString::fromLatin1(PICTURE_BUDGET_WARNING), QString::fromLatin1(PAGE_SKIPPED_WARNING)}));
  }
}

// Pictures decoded with alpha (here through a colour key) go through the project's own PNG
// writer, its fast level, with their colours as the reader decodes them: keyed pixels clear.
TEST_F(PdfLayoutReaderTest, APictureWithAlphaIsWrittenByTheProjectsWriterPixelForPixel) {
  const std::vector<test::TestPicture> Kinds = test::picture_kinds();
  // (picture, its pixels)
  const std::vector<std::pair<test::TestPicture, std::vector<QRgb>>> Cases{
      {Kinds.at(5), {qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 255), qRgba(10, 200, 30, 255)}},
      {Kinds.at(6), {qRgba(0, 0, 0, 0), qRgba(50, 50, 50, 255), qRgba(255, 255, 255, 255)}}};
  for (const auto& [Picture, Pixels] : Cases) {
    SCOPED_TRACE(Picture.Entries.toStdString());
    const LayoutResult R = read_pdf_layout(write_file(QStringLiteral("alpha.pdf"), test::pictures_pdf({Picture})));
    ASSERT_EQ(R.Pages.at(0).Images.size(), 1u);
    const QByteArray Png = test::data_uri_bytes(R.Pages[0].Images[0].DataUri);
    // The zlib header of the image data gives the level it was written at: 1 for levels 2 to 5.
    const qsizetype Data = Png.indexOf("IDAT");
    ASSERT_GT(Data, 0);
    EXPECT_EQ(uchar(Png[Data + 5]) >> 6, 1);
    QImage Image;
    ASSERT_TRUE(Image.loadFromData(Png, "PNG"));
    EXPECT_TRUE(Image.hasAlphaChannel());
    ASSERT_EQ(Image.size(), QSize(int(Pixels.size()), 1));
    for (int X = 0; X < Image.width(); ++X) EXPECT_EQ(Image.pixel(X, 0), Pixels[std::size_t(X)]) << X;
  }
}

// Pictures written on the workers land where one reading after another puts them, each with the
// bytes a reading of its page alone gives it, on every page that draws it, and each picture
// object is read once for the document.
TEST_F(PdfLayoutReaderTest, PicturesWrittenOnWorkersComeWithTheBytesOfAReadingOneByOne) {
  const std::vector<test::TestPicture> Kinds = test::picture_kinds();
  const QString Path = write_file(QStringLiteral("kinds.pdf"), test::pictures_pdf(Kinds, 3));
  const long long Before = PdfDocument::pictures_read();
  const LayoutResult R = read_pdf_layout(Path);
  EXPECT_EQ(PdfDocument::pictures_read() - Before, (long long)Kinds.size());
  const auto Reader = PdfDocument::open(Path);
  ASSERT_TRUE(Reader);
  ASSERT_EQ(R.Pages.size(), 3u);
  for (const PdfPageLayout& Page : R.Pages) {
    SCOPED_TRACE(Page.Index);
    const PagePictures Alone = page_image_data(*Reader, Page.Index);
    ASSERT_EQ(Page.Images.size(), Kinds.size());
    for (std::size_t I = 0; I < Page.Images.size(); ++I) {
      const PdfImage& Image = Page.Images[I];
      EXPECT_EQ(Image.Name, QStringLiteral("P%1").arg(I));  // a row at one height: left to right
      QStringList Warnings;
      const PagePicture& Own = Alone.at(Image.Name);
      EXPECT_EQ(Image.DataUri, image_data_uri(Own.Data, Own.Name, Warnings).first) << Image.Name.toStdString();
      EXPECT_EQ(Image.StoredBytes, Own.StoredBytes);
    }
  }
  EXPECT_TRUE(R.Warnings.isEmpty());
}

TEST(PdfPagePictures, OnlyThePicturesAskedForAreDecoded) {
  // Page 3 of this file holds two pictures; asked for one, the reader gives that one alone, with
  // the same bytes as when it reads them all.
  const auto Reader = PdfDocument::open(test::corpus_path(QStringLiteral("pdf/ogrants_reisinger_alexander_2022_nsf.pdf")));
  ASSERT_TRUE(Reader);
  const auto All = page_image_data(*Reader, 2);
  ASSERT_EQ(All.size(), 2U);
  ASSERT_TRUE(All.count(QStringLiteral("Im1")));
  const QSet<QString> Only{QStringLiteral("Im1"), QStringLiteral("NotOnThePage")};
  const auto Asked = page_image_data(*Reader, 2, &Only);
  ASSERT_EQ(Asked.size(), 1U);
  EXPECT_EQ(Asked.at(QStringLiteral("Im1")), All.at(QStringLiteral("Im1")));
  const QSet<QString> None;
  bool IsRead = false;
  EXPECT_TRUE(Reader->page_pictures(2, &IsRead, &None).empty());
  EXPECT_TRUE(IsRead);
}

TEST(PdfLayoutRecords, DerivedValues) {
  EXPECT_DOUBLE_EQ(run("abcd", 0).EstimatedWidth(), 20.0);
  struct SizeCase { std::vector<PdfRun> Runs; double Size; };
  const std::vector<SizeCase> Sizes{
      {{run("abcdefg", 0, 0, 14), run("x", 0, 0, 9)}, 14.0},
      {{run("ab", 0, 0, 12), run("cd", 0, 0, 9)}, 12.0},
      {{run("ab", 0, 0, 9), run("cd", 0, 0, 12)}, 9.0},
      {{run("abc", 0, 0, 11.04), run("de", 0, 0, 10.96)}, 11.0},
      {{run("a", 0, 0, 10.25)}, 10.2},
      {{}, 0.0},
  };
  for (const SizeCase& C : Sizes) EXPECT_DOUBLE_EQ(line(C.Runs).PointSize(), C.Size);
  // column starts: threshold 1.6 em of the run's own size, strictly greater, blank runs skipped
  EXPECT_EQ(line({run("abcd", 100), run(" ", 125), run("x", 136)}).column_starts().size(), 1u);
  EXPECT_EQ(line({run("abcd", 100), run("x", 136.5)}).column_starts().size(), 2u);
  EXPECT_FALSE(line({run(" ", 0, 0, 10, false)}).IsAllBold());
  EXPECT_TRUE(line({run(" ", 0), run("B", 5, 0, 10, true)}).IsAllBold());
}

TEST(PdfFontNames, FamilyAndStyle) {
  const std::vector<std::tuple<QString, QString, bool, bool>> Cases{
      {"/AAAAAI+TimesNewRomanPS-BoldMT", "Times New Roman", true, false},
      {"Arial-BoldItalicMT", "Arial", true, true},
      {"MinionPro-Regular", "Minion", false, false},
      {"Open_Sans-Regular", "Open Sans", false, false},
      {"Frutiger45Light", "Frutiger45 Light", false, false},
      {"HelveticaNeueLTStd-Roman", "Helvetica Neue", false, false},
      {"ABCDE+Arial", "ABCDE+Arial", false, false},
      {"Calibri,Bold", "Calibri", true, false},
      {"-Bold", "-Bold", true, false},
      {"PSMT", "PS", false, false},
      {" / ", "", false, false},
  };
  for (const auto& [Name, Family, Bold, Italic] : Cases) {
    SCOPED_TRACE(Name.toStdString());
    EXPECT_EQ(font_family_and_style(Name), std::make_tuple(Family, Bold, Italic));
  }
}

TEST(PdfColours, FromOperandsHalvesToEven) {
  const auto n = [](std::initializer_list<double> V) {
    std::vector<PdfOperand> Out;
    for (double D : V) Out.push_back(PdfOperand{true, D, {}});
    return Out;
  };
  const std::vector<std::pair<std::vector<PdfOperand>, QString>> Cases{
      {n({0}), ""},          {n({1}), "#ffffff"},         {n({0.5}), "#808080"},       {n({0.002}), "#010101"},
      {n({0.001}), ""},      {n({0.3, 0.7, 0.1}), "#4cb21a"}, {n({0, 0, 0, 1}), ""},    {n({0, 1, 1, 0}), "#ff0000"},
      {n({0.2, 0.3}), ""},   {n({-1, 0.5, 2}), "#0080ff"}, {{PdfOperand{false, 0, "/P1"}}, ""},
  };
  for (const auto& [Operands, Colour] : Cases) EXPECT_EQ(color_from_operands(Operands), Colour);
}

TEST(PdfGeometry, BoxesRulesAndBackingPictures) {
  using Path = std::vector<std::pair<double, double>>;
  EXPECT_TRUE(rect_from_path(Path{{0, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 1.9}}));
  EXPECT_FALSE(rect_from_path(Path{{0, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 2.0}}));
  EXPECT_FALSE(rect_from_path(Path{{0, 0}, {100, 0}, {110, 20}, {10, 20}}));
  const PdfRect Box = rect_from_box(100, 200, -50, 20, {1, 0, 0, 1, 0, 0});
  EXPECT_EQ(std::make_tuple(Box.X0, Box.Y0, Box.X1, Box.Y1), std::make_tuple(50.0, 200.0, 100.0, 220.0));
  PdfPageLayout Page;
  Page.Width = 595, Page.Height = 842;
  EXPECT_TRUE(is_cell_sized({0, 0, 16, 7}, Page));
  EXPECT_FALSE(is_cell_sized({0, 0, 560, 20}, Page));
  EXPECT_TRUE(is_rule_shaped({0, 0, 300, 8}, Page));
  EXPECT_FALSE(is_rule_shaped({0, 0, 584, 4}, Page));
  EXPECT_FALSE(stroked_rule(Path{{100, 500}, {180, 500}}, 1, {}, {}, Page));
  EXPECT_DOUBLE_EQ(stroked_rule(Path{{100, 500}, {300, 500}}, 0, {}, {}, Page)->Thickness, 1.0);
  // A white box under grey boxes too many to look through is taken to show, as before the look.
  const QString White = QString::fromLatin1(PAGE_COLOR), Grey = QStringLiteral("#e6e6e6");
  std::vector<PaintedBox> Beneath{{{0, 0, 595, 842}, White}, {{0, 0, 595, 842}, Grey}};
  EXPECT_TRUE(shows_on({100, 600, 250, 620}, White, Beneath));
  Beneath.push_back({{0, 0, 595, 842}, White});
  for (std::size_t I = 0; I + 1 < MAX_BOXES_BENEATH; ++I) Beneath.push_back({{0, 0, 20, 10}, Grey});
  EXPECT_FALSE(shows_on({100, 600, 250, 620}, White, Beneath));
  Beneath.push_back({{0, 0, 20, 10}, Grey});
  EXPECT_TRUE(shows_on({100, 600, 250, 620}, White, Beneath));
  // 71 % overlap drops the picture with fewer bytes in the file, whatever its encoding here; the
  // rest come out top to bottom
  PdfImage Big{0, "a", 0, 0, 100, 100, "d", 900}, Shadow{0, "b", 29, 0, 100, 100, "data:longer", 40},
      High{0, "c", 0, 500, 10, 10, "e", 10};
  const std::vector<PdfImage> Kept = drop_backing_images({Shadow, Big, High});
  ASSERT_EQ(Kept.size(), 2u);
  EXPECT_EQ(Kept[0].Name, QStringLiteral("c"));
  EXPECT_EQ(Kept[1].Name, QStringLiteral("a"));
}

TEST(PdfTables, FromTextColumns) {
  PdfPageLayout Page;
  for (const double Y : {700.0, 686.0, 672.0})
    Page.Lines.push_back(line({run("Name", 72, Y, 10, Y == 700), run("Qty", 250, Y, 10, Y == 700), run("Cost", 400, Y, 10, Y == 700)}));
  const std::vector<PdfTable> Tables = detect_tables(Page);
  ASSERT_EQ(Tables.size(), 1u);
  EXPECT_DOUBLE_EQ(Tables[0].Top, 710.0);
  EXPECT_DOUBLE_EQ(Tables[0].Bottom, 670.0);
  EXPECT_EQ(Tables[0].Rows.size(), 3u);
  EXPECT_EQ(Tables[0].ColumnAligns.size(), 3);
  EXPECT_TRUE(Tables[0].HasHeaderRow);
  Page.Lines[2].Y = Page.Lines[2].Runs[0].Y = 656;  // a gap of 30 is too far
  EXPECT_TRUE(detect_tables(Page).empty());
  EXPECT_EQ(column_alignment({300, 310, 290, 305}, {350, 350.5, 349.8, 350}), QStringLiteral("right"));
  EXPECT_EQ(column_alignment({200, 210, 190}, {260, 250, 270}), QStringLiteral("center"));
  EXPECT_EQ(column_alignment({72, 72, 72}, {150, 180, 120}), QString());
  EXPECT_EQ(merge_edges({10, 11.5, 13}), (std::vector<double>{10, 13}));
}

TEST(PdfTables, FromShadedRowsWithTheirHeaderAbove) {
  PdfPageLayout Page;
  Page.Width = 595, Page.Height = 842;
  for (const double Y : {700.0, 660.0, 620.0}) Page.Rects.push_back({100, Y, 250, Y + 20}), Page.Rects.push_back({250, Y, 400, Y + 20});
  for (const double Y : {705.0, 685.0, 665.0}) Page.Lines.push_back(line({run("cell", 110, Y), run("more", 260, Y)}));
  Page.Lines.push_back(line({run("Head", 110, 730), run("Er", 260, 730)}));
  const std::vector<PdfTable> Tables = detect_tables(Page);
  ASSERT_EQ(Tables.size(), 1u);
  EXPECT_TRUE(Tables[0].HasHeaderRow);
  EXPECT_DOUBLE_EQ(Tables[0].Top, 742.0);
  EXPECT_EQ(Tables[0].Rows.size(), 4u);  // the header and the three rows that hold text
  EXPECT_TRUE(Tables[0].ColumnAligns.isEmpty());
}

}  // namespace
}  // namespace qz
