/*
 * Checks the PDF side of the proposal import, from single helpers up to whole files. The first
 * tests hand lines, runs and pages built in memory to the helpers that join lines, lift out
 * running headers, measure margins, rank headings and build blocks. The PdfImportTest fixture then
 * writes small PDFs into a temporary directory and loads them, so that text, pictures, size limits
 * and refusals are seen as a caller of the importer sees them. The last tests import stored sample
 * files and pin their counts and messages. Positions are in PDF points with Y growing upwards, so
 * a larger Y is higher on the page.
 */
#include "services/import/readers/proposal_import.h"

#include "services/import/readers/pdf_document.h"
#include "support/temp_dir.h"
#include "services/import/pdf_test_files.h"

#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <tuple>
#include <vector>

namespace qz {
namespace {

using namespace proposal_import;
using namespace proposal_import::detail;

using test::line;
using test::run;

// The default X of 72 points is one inch, the 2.54 cm that the margin tests expect back.
PdfLine text_line(const QString& Text, double Y, double X = 72, double Size = 10) { return line({run(Text, X, Y, Size)}); }

// The two lines lie 14 points apart at a size of 10, which gives the line height of 1.4. A hyphen
// after a letter is dropped, even from a compound such as well-known; one after a digit or a space
// stays. A line that already ends in a space gets no second one.
TEST(PdfReflow, LineEndsHealOrJoinWithOneSpace) {
  const std::vector<std::tuple<QString, QString, QString>> Cases{
      {"devel-", "opment", "development"},
      {"well-", "known", "wellknown"},
      {"2019-", "2020", "2019-2020"},  // a range after a digit keeps its hyphen
      {"costs -", "more", "costs - more"},
      {"ends ", "here", "ends here"},
  };
  for (const auto& [First, Second, Joined] : Cases) {
    std::vector<Block> Blocks;
    std::vector<PdfLine> Paragraph{text_line(First, 700), text_line(Second, 686)};
    flush_paragraph(Blocks, Paragraph);
    ASSERT_EQ(Blocks.size(), 1u);
    EXPECT_EQ(Blocks[0].PlainText, Joined);
    EXPECT_DOUBLE_EQ(Blocks[0].LineHeight, 1.4);
  }
}

// The page is passed along here because centring is judged against its width: 595 has its middle
// at 297.5. The starts 232.5 and 267.5 lie 65 and 30 points left of that, half of 13 and of 6
// characters at 10 points each. The same spacing of 14 points joined the plain lines of the test
// above, but centred lines stay apart.
TEST(PdfReflow, CentredLinesStayOneParagraphEach) {
  PdfPageLayout Page;
  Page.Width = 595;
  Page.Lines = {text_line("body text at the margin", 750, 72), line({run("Centred title", 232.5, 700)}),
                line({run("Second", 267.5, 686)})};
  std::vector<Block> Blocks;
  std::vector<PdfLine> Paragraph{Page.Lines[1], Page.Lines[2]};
  flush_paragraph(Blocks, Paragraph, &Page);
  ASSERT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Blocks[0].Align, QStringLiteral("center"));
  EXPECT_EQ(Blocks[1].PlainText, QStringLiteral("Second"));
}

TEST(PdfRunningLines, PageNumbersBecomeTokensAndLeaveTheBody) {
  // A number becomes the token where it changes from page to page and stays where it does not: in
  // "3 of 12" and "4 of 12" only the first number is replaced. Two changing numbers in one line
  // both become tokens.
  const std::vector<std::pair<QStringList, QString>> Templates{
      {{"Page 1", "Page 2", "Page 3"}, "Page {page}"},
      {{"3 of 12", "4 of 12"}, "{page} of 12"},
      {{"Annual Report 2024", "Annual Report 2024"}, "Annual Report 2024"},
      {{"Section 2 - Page 5", "Section 3 - Page 6"}, "Section {page} - Page {page}"},
  };
  for (const auto& [Texts, Template] : Templates) {
    std::vector<PdfLine> Lines;
    for (const QString& T : Texts) Lines.push_back(text_line(T, 30));
    std::vector<const PdfLine*> Group;
    // The group points into Lines, so it is filled in a second loop, when Lines has stopped
    // growing; a later push_back could move the lines and leave the pointers dangling.
    for (const PdfLine& L : Lines) Group.push_back(&L);
    EXPECT_EQ(page_token_template(Group), Template);
  }
  std::vector<PdfPageLayout> Pages(2);
  // Only the last lines of the two pages agree once their number is a token. The others differ in
  // their words, so none of them may be taken for a header.
  for (int I = 0; I < 2; ++I) {
    Pages[I].Height = 842;
    Pages[I].Lines = {text_line(I == 0 ? "Cover" : "Intro", 780), text_line(I == 0 ? "Text alpha" : "Text beta", 700),
                      text_line(I == 0 ? "More alpha" : "More beta", 400), text_line(I == 0 ? "Alpha" : "Beta", 300),
                      text_line(QStringLiteral("Page %1").arg(I + 1), 30 - I)};
  }
  const PageFurniture F = extract_running_lines(Pages);
  EXPECT_EQ(F.FooterText, QStringLiteral("Page {page}"));
  EXPECT_TRUE(F.HeaderText.isEmpty());
  // The number now stands in the footer text, and the separate setting comes back as a definite
  // false, not as unset.
  EXPECT_EQ(F.ShowPageNumbers, std::optional<bool>(false));
  // The footers lie at 30 and 29 points, and the lower one is reported.
  EXPECT_DOUBLE_EQ(F.FooterBottomPt, 29.0);
  // Running lines are removed from the pages passed in: five lines become four, and the page
  // number cannot turn up again as body text.
  EXPECT_EQ(Pages[0].Lines.size(), 4u);
  // Every channel has to reach F0, so EF in the red one alone is enough to fail. The leading # may
  // be missing and spaces around the value are ignored, but the three-digit form and an empty
  // string do not count as white.
  for (const auto& [Colour, IsWhite] : std::vector<std::pair<QString, bool>>{
           {"#F0F0F0", true}, {"ffffff", true}, {" #FAFAFA ", true}, {"#EFFFFF", false}, {"#fff", false}, {"", false}})
    EXPECT_EQ(is_near_white(Colour), IsWhite) << Colour.toStdString();
}

// Points turn into centimetres by 2.54 / 72, kept to two decimals: the top is 842 - 800 = 42
// points, or 1.48 cm. The left edge is the 72 that two of the three lines share, not the 100 of
// the indented one.
TEST(PdfMarginsTest, FromTheCommonLeftEdgeAndTheFurniture) {
  std::vector<PdfPageLayout> Pages(1);
  Pages[0].Height = 842;
  Pages[0].Lines = {text_line("a", 700, 72), text_line("b", 680, 72), text_line("c", 660, 100)};
  PageFurniture F;
  F.HeaderTopPt = 800;
  F.FooterBottomPt = 14;
  const auto M = pdf_margins(Pages, F);
  ASSERT_TRUE(M);
  EXPECT_DOUBLE_EQ(M->MarginLeftCm, 2.54);
  // No page width is set in this test, and the right margin expected is the same as the left.
  EXPECT_DOUBLE_EQ(M->MarginRightCm, 2.54);
  EXPECT_EQ(M->MarginTopCm, std::optional<double>(1.48));
  EXPECT_EQ(M->MarginBottomCm, std::nullopt);  // 0.49 cm is not believable
  // An edge at 10 points is only 0.35 cm from the paper's side. Then no margins come back at all,
  // not even the top one that the header position would still give.
  Pages[0].Lines = {text_line("a", 700, 10)};
  EXPECT_FALSE(pdf_margins(Pages, F));
}

// Of the 38 lines, 20 are set in 10 points, the body size. The 24-point cover line occurs once and
// shares level 1 with the 16-point sections instead of pushing them down, so the 14-point lines
// get level 2.
TEST(PdfHeadings, LevelsFollowTheDocumentsOwnSizes) {
  std::vector<PdfPageLayout> Pages(1);
  for (int I = 0; I < 20; ++I) Pages[0].Lines.push_back(text_line("body", 700 - I, 72, 10));
  for (int I = 0; I < 12; ++I) Pages[0].Lines.push_back(text_line("Section", 500, 72, 16));
  Pages[0].Lines.push_back(text_line("Cover", 800, 72, 24));
  for (int I = 0; I < 5; ++I) Pages[0].Lines.push_back(text_line("Sub", 400, 72, 14));
  const double Body = body_point_size(Pages);
  const std::map<double, int> Levels = heading_size_levels(Pages, Body);
  EXPECT_EQ(Levels, (std::map<double, int>{{14.0, 2}, {16.0, 1}, {24.0, 1}}));
  // The first three rows are headings at body size: one by its name alone, one by the depth of its
  // number 3.2 and one by its bold type. At 16 points the size says level 1, but a lower-case
  // start, a closing full stop or a page label rules a line out, as bare digits do for a bold one.
  const std::vector<std::tuple<QString, double, bool, std::optional<int>>> Cases{
      {"Budget", 10, false, 1},
      {"3.2 Working with partners", 10, false, 2},
      {"Plain bold label", 10, true, 2},
      {"2024", 10, true, std::nullopt},
      {"Our approach", 16, false, 1},
      {"a lower start", 16, false, std::nullopt},
      {"Ends with a stop.", 16, false, std::nullopt},
      {"Page 3", 16, false, std::nullopt},
  };
  for (const auto& [Text, Size, Bold, Level] : Cases) {
    const PdfLine L = line({run(Text, 72, 600, Size, Bold)});
    EXPECT_EQ(pdf_heading_level(L, Text, Body, Levels), Level) << Text.toStdString();
  }
}

TEST(PdfBlocks, ContentsRowsOrphanMarkersAndFaces) {
  // A contents row is a label with a page number far to its right. Four digits still pass, so 2026
  // counts, while five digits or a letter among them do not.
  const auto Leader = [](const QString& Number) { return leader_block(line({run("Budget", 72), run(Number, 500)})); };
  EXPECT_TRUE(Leader("7"));
  EXPECT_TRUE(Leader("2026"));
  EXPECT_FALSE(Leader("12345"));
  EXPECT_FALSE(Leader("12a"));
  // A bullet drawn apart from its text is joined to it with one space. The merged line starts at
  // the bullet's 72, not at the text's 90, so it keeps the indent of the list item.
  const std::vector<PdfLine> Merged = merge_orphan_markers({line({run("\u2022", 72)}), line({run("Train teachers", 90)})});
  ASSERT_EQ(Merged.size(), 1u);
  EXPECT_EQ(Merged[0].Text(), QStringLiteral("\u2022 Train teachers"));
  EXPECT_DOUBLE_EQ(Merged[0].X(), 72.0);
  PdfRun Face = run("x", 0);
  // PDF puts a tag of six letters and a plus sign before the name of a subset font; the tag and
  // the slash are cut off. The marked embedded name comes first in the stack, and the ordinary
  // family with its fallbacks follows.
  Face.set_face({QStringLiteral("Times New Roman"), QStringLiteral("/AAAAAI+TimesNewRomanPS-BoldMT")});
  EXPECT_EQ(pdf_run(Face).FontStack,
            QStringLiteral("'~pdffont~TimesNewRomanPS-BoldMT', 'Times New Roman', Georgia, serif"));
  // The font name is written between single quotes in a style, where a quote, brace, angle bracket
  // or backslash could end or change the value. A name with such a character is left out, and the
  // run no longer counts as having an embedded face.
  for (const char* Hostile : {"/Evil';x", "/A}B", "/A<script>", "/A\\B"}) {
    Face.set_face({QStringLiteral("Times New Roman"), QString::fromLatin1(Hostile)});
    EXPECT_FALSE(pdf_run(Face).IsEmbeddedFace) << Hostile;
    EXPECT_FALSE(pdf_run(Face).FontStack.contains(QStringLiteral("~pdffont~"))) << Hostile;
  }
  PdfTable T;
  // Three edges make two columns. The key keeps only whole points, and the widths are percentages
  // of the full table: (200.25 - 56.5) / (400 - 56.5) gives 41.85.
  T.ColumnEdges = {56.5, 200.25, 400.0};
  const Block B = pdf_table_block(T);
  EXPECT_EQ(B.ColumnKey, QStringLiteral("56|200|400"));
  ASSERT_EQ(B.ColumnWidths.size(), 2u);
  EXPECT_NEAR(B.ColumnWidths[0], 41.85, 0.01);
}

class PdfImportTest : public test::TempDirTest {
 protected:
  // Each entry of Pages is the content stream of one page, in page order.
  ImportedProposal import(const QList<QByteArray>& Pages) {
    return PdfProposalImporter(std::filesystem::path(write_file(QStringLiteral("in.pdf"), test::make_layout_pdf(Pages)).toStdString())).load();
  }
  // Returns an empty string when nothing is thrown, so a match with a non-empty message also
  // proves that the import was refused. Exceptions of other types pass through and fail the test.
  static QString message_of(const std::function<void()>& Fn) {
    try {
      Fn();
    } catch (const ProposalImportError& E) {
      return E.message();
    }
    return {};
  }
};

// Seven drawn strings end up as three blocks: the title, the two lines of the first page joined
// between "builds" and "a network", and the two lines of the second page. The lines "Page 1" and
// "Page 2" become the footer.
TEST_F(PdfImportTest, APdfBecomesBlocksWithItsPageBreaksAndFurniture) {
  const QByteArray First = "BT /F1 18 Tf 72 760 Td (Project Overview) Tj ET "
                           "BT /F1 10 Tf 72 700 Td (The project trains teachers in three districts and builds) Tj ET "
                           "BT /F1 10 Tf 72 686 Td (a network of schools that share their lesson plans.) Tj ET "
                           "BT /F1 9 Tf 72 30 Td (Page 1) Tj ET";
  const QByteArray Second = "BT /F1 10 Tf 72 760 Td (Teachers meet every month to compare the plans they wrote) Tj ET "
                            "BT /F1 10 Tf 72 746 Td (and the lessons that worked best in their classrooms.) Tj ET "
                            "BT /F1 9 Tf 72 30 Td (Page 2) Tj ET";
  const ImportedProposal R = import({First, Second});
  EXPECT_EQ(R.FileKind, QStringLiteral("pdf"));
  EXPECT_EQ(R.Title, QStringLiteral("Project Overview"));
  EXPECT_EQ(R.FooterText, QStringLiteral("Page {page}"));
  EXPECT_TRUE(R.Warnings.at(0).startsWith(QStringLiteral("A PDF has no headings of its own")));
  ASSERT_EQ(R.Blocks.size(), 3u);
  EXPECT_EQ(R.Blocks[1].PlainText,
            QStringLiteral("The project trains teachers in three districts and builds a network of schools that share their lesson plans."));
  // The break belongs to the first block that comes from the second page.
  EXPECT_TRUE(R.Blocks[2].PageBreakBefore);
  EXPECT_EQ(R.Blocks[2].SourcePage, 2);
  EXPECT_EQ(R.MarginLeftCm, std::optional<double>(2.54));
  EXPECT_TRUE(R.FormFields.empty());
}

// Three causes, each with its own message: a page that only draws a picture, a password, and a PDF
// header followed by garbage. For the last one only the opening is compared, up to the bracket
// where the details begin.
TEST_F(PdfImportTest, FilesWithoutReadableTextSayWhatToDo) {
  EXPECT_EQ(message_of([&] { import({"q 200 0 0 200 100 400 cm /Im1 Do Q"}); }),
            QStringLiteral("No text could be read from that PDF. Scanned PDFs are images of text, so they have to be OCR'd "
                           "before they can be imported."));
  EXPECT_EQ(message_of([&] {
              PdfProposalImporter(test::corpus_path(QStringLiteral("pdf/pdfplumber_password-example.pdf")).toStdString()).load();
            }),
            QStringLiteral("That PDF is password-protected. Open it, save an unprotected copy, and import that."));
  EXPECT_TRUE(message_of([&] {
                PdfProposalImporter(write_file(QStringLiteral("bad.pdf"), "%PDF-1.4\ngarbage").toStdString()).load();
              }).startsWith(QStringLiteral("This PDF could not be read (")));
}

TEST_F(PdfImportTest, AScanIsRefusedWithoutAnyOfItsPicturesRead) {
  // Pages that only draw pictures, each of which would be decoded: none of them is.
  const long long Read = PdfDocument::pictures_read(), Decoded = PdfDocument::pixmaps_decoded();
  EXPECT_EQ(message_of([&] { import({"q 200 0 0 200 100 400 cm /Im1 Do Q", "q 190 0 0 30 100 600 cm /Im2 Do Q"}); }),
            QStringLiteral("No text could be read from that PDF. Scanned PDFs are images of text, so they have to be OCR'd "
                           "before they can be imported."));
  // The counters are static and keep running across imports, so they are compared with the values
  // taken at the start; expecting zero would make the result depend on the tests that ran before.
  EXPECT_EQ(PdfDocument::pictures_read(), Read);
  EXPECT_EQ(PdfDocument::pixmaps_decoded(), Decoded);
  // One line of text keeps the document, and the pictures of every page come with it.
  const ImportedProposal Kept = import({"q 200 0 0 200 100 400 cm /Im1 Do Q", "BT /F1 10 Tf 72 700 Td (Only words) Tj ET"});
  // The picture is on the first page and the words are on the second, so a page without text must
  // not lose its picture when a later page has some.
  EXPECT_EQ(Kept.ImageCount, 1);
  EXPECT_EQ(PdfDocument::pictures_read(), Read + 1);
}

// A PDF longer than the import takes in is refused at the page whose words pass the limit, the
// pages after it never read; one with more paragraphs than the limit once its lines are joined
// (or more paragraphs of any kind, its pictures' among them) is refused before its HTML is written. The refusal names the file, what was
// counted of it and the limit.
TEST_F(PdfImportTest, APdfPastTheSizeLimitIsRefusedAtThePageThatPassesIt) {
  // Each page: two paragraphs of five words, a page's own (the same lines on every page would
  // be a running header), and a picture.
  const QByteArray Places[] = {"north", "south", "east", "west", "upper", "lower"};
  // Six pages of ten words, two text paragraphs and one picture make 60 words, 12 paragraphs and
  // 18 with the pictures. The limits below are set against these totals.
  QList<QByteArray> Pages;
  for (const QByteArray& Place : Places)
    Pages << "BT /F1 10 Tf 72 700 Td (Clean water for " + Place + " schools.) Tj ET "
             "BT /F1 10 Tf 72 600 Td (Wells are dug " + Place + " yearly.) Tj ET "
             "q 200 0 0 200 100 300 cm /Im1 Do Q";
  const QString Path = write_file(QStringLiteral("in.pdf"), test::make_layout_pdf(Pages));
  const QString Tail = QStringLiteral(u". The editor takes in at most %1 words and %2 paragraphs at once, counted as a word "
                                      u"processor counts them (%3 paragraphs with the empty ones). Nothing was imported.\n\nSave a shorter copy of it — for "
                                      u"example the proposal without its annexes — or split it into parts, and import that.");
  struct Case {
    const char* Name;
    import_size::Limit Bound;
    QString Refusal;  // empty: imported
    // Compared only when the import is refused.
    int PagesRead;
  };
  // Each refused case lowers one bound alone. With 25 words allowed, page two ends at 20 and page
  // three at 30, so reading stops after three pages. The two paragraph bounds lie one below their
  // totals, 12 and 18, and are found passed only after all six pages. Totals equal to the bounds
  // are still imported.
  const Case Cases[] = {
      {"at the limits", {60, 12, 18}, {}, 6},
      {"past the words", {25, 12, 18}, QStringLiteral(u"“in.pdf” is too large to open in the editor: the first 3 of its 6 "
                                                      u"pages hold more than 25 words") + Tail.arg(25).arg(12).arg(18), 3},
      {"past the paragraphs", {60, 11, 18}, QStringLiteral(u"“in.pdf” is too large to open in the editor: its 6 pages hold "
                                                           u"12 paragraphs") + Tail.arg(60).arg(11).arg(18), 6},
      {"past the paragraphs of any kind", {60, 12, 17},
       QStringLiteral(u"“in.pdf” is too large to open in the editor: its 6 pages hold 18 paragraphs, pictures and empty "
                      u"ones included") + Tail.arg(60).arg(12).arg(17), 6},
  };
  for (const Case& C : Cases) {
    PdfProposalImporter Reader(Path.toStdString());
    Reader.set_size_limit(C.Bound);
    // Both outcomes are held against Refusal: an import where a message was expected fails on
    // isEmpty, and a refusal where none was expected fails against the empty string.
    try {
      const ImportedProposal R = Reader.load();
      EXPECT_TRUE(C.Refusal.isEmpty()) << C.Name;
      EXPECT_EQ(R.WordCount, 60) << C.Name;
    } catch (const ImportTooLargeError& E) {
      EXPECT_EQ(E.message(), C.Refusal) << C.Name;
      EXPECT_EQ(E.counted().PagesRead, C.PagesRead) << C.Name;
      // The page count is that of the whole file, even when reading stopped at page three.
      EXPECT_EQ(E.counted().PageCount, 6) << C.Name;
    }
  }
}

// A page as some PDF producers draw it: every line's text in pieces that split words, over a box
// of its own, the box's colour chosen by Fill ("" for none). Boxes of the page's own colour show
// nothing; shaded boxes are table cells.
QByteArray boxed_lines_page(const QByteArray& Fill, const QByteArray& PageFill = QByteArray()) {
  // The pieces are shown one after another with no move between them, so a space exists only where
  // a piece contains one: "implemen", "tatio" and "n" have to come back as one word.
  const std::vector<QList<QByteArray>> Lines{
      {"The project supports the implemen", "tatio", "n of open science in three"},
      {"universities and trains thei", "r librarians to publish data", " sets."},
      {"Each universit", "y keeps its own repository and", " shares"},
      {"the metadata with a national cat", "alogue every", " month."},
  };
  QByteArray Content;
  if (!PageFill.isEmpty()) Content += PageFill + " 0 0 595 842 re f ";
  Content += "BT /F1 18 Tf 72 760 Td (Open Science) Tj ET ";
  double Y = 700;
  int Index = 0;
  for (const QList<QByteArray>& Pieces : Lines) {
    // Each box ends where its line does, so the boxes of a paragraph have many right edges.
    if (!Fill.isEmpty())
      Content += "q " + Fill + " 70 " + QByteArray::number(Y - 3) + " " + QByteArray::number(300 + 23 * Index) +
                 " 14 re f Q ";
    // The page fill is set outside q and Q and would still colour the text, so 0 g returns to
    // black before each line.
    Content += "0 g BT /F1 10 Tf 72 " + QByteArray::number(Y) + " Td ";
    for (const QByteArray& Piece : Pieces) Content += "(" + Piece + ") Tj ";
    Content += "ET ";
    // The step equals the height of a box. A box reaches from Y - 3 to Y + 11 and touches the next
    // one, so the boxes stack like the rows of a table.
    Y -= 14;
    ++Index;
  }
  return Content;
}

// White is tried as grey, RGB and CMYK, where four zeros mean no ink. The contrast with the page
// decides, not the colour itself: white boxes vanish on an unpainted page but are cells on a grey
// one.
TEST_F(PdfImportTest, BoxesOfThePagesOwnColourBehindLinesLeavePlainParagraphs) {
  const QString Expected = QStringLiteral(
      "The project supports the implementation of open science in three universities and trains their librarians to "
      "publish data sets. Each university keeps its own repository and shares the metadata with a national catalogue "
      "every month.");
  // (box fill, page background, whether the boxes are table cells)
  const std::vector<std::tuple<QByteArray, QByteArray, bool>> Cases{
      {"", "", false},
      {"1 g", "", false},
      {"1 1 1 rg", "", false},
      {"0 0 0 0 k", "", false},
      {"1 1 0.8 rg", "1 1 0.8 rg", false},  // the page's background fill
      {"0.85 g", "", true},                 // light grey shading
      {"1 g", "0.85 g", true},              // white boxes on a grey page stand out
  };
  for (const auto& [Fill, PageFill, IsTable] : Cases) {
    SCOPED_TRACE(Fill.toStdString() + " on " + PageFill.toStdString());
    const ImportedProposal R = import({boxed_lines_page(Fill, PageFill)});
    const auto Table = std::find_if(R.Blocks.begin(), R.Blocks.end(),
                                    [](const Block& B) { return B.Kind == QLatin1String("table"); });
    EXPECT_EQ(Table != R.Blocks.end(), IsTable);
    // The joined paragraph is expected only where the boxes are not cells.
    if (IsTable) continue;
    QStringList Texts;
    for (const Block& B : R.Blocks) Texts.append(B.PlainText);
    EXPECT_TRUE(Texts.contains(Expected)) << Texts.join(u'|').toStdString();
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Goes through the entry point that takes just a path, not through PdfProposalImporter as the
// fixture does.
ImportedProposal import_corpus(const char* Name) {
  return import_proposal_document(test::corpus_path(QStringLiteral("pdf/") + QLatin1String(Name)));
}

// An empty result means that the file was imported without a refusal.
QString refusal_of(const char* Name) {
  try {
    import_corpus(Name);
  } catch (const ProposalImportError& E) {
    return E.message();
  }
  return {};
}

TEST(PdfCorpus, RealProposalsImportWithTheirFurniture) {
  for (const char* Name : {"ogrants_barker_michelle_2021_sloan.pdf", "ogrants_reisinger_alexander_2022_nsf.pdf"}) {
    SCOPED_TRACE(Name);
    const ImportedProposal R = import_corpus(Name);
    EXPECT_GT(R.WordCount, 4000);
    EXPECT_TRUE(R.FooterText.contains(QStringLiteral("{page}")));
    EXPECT_GE(R.HeadingTexts.size(), 10);
    EXPECT_FALSE(R.EmbeddedFontFamilies.empty());
    EXPECT_EQ(R.MarginLeftCm, std::optional<double>(2.54));
  }
  const ImportedProposal Register = import_corpus("pdfplumber_federal-register-2020-17221.pdf");
  // The running header moves to HeaderText with its page number as a token, and the line as
  // printed must be gone from the body.
  EXPECT_TRUE(Register.HeaderText.contains(QStringLiteral("{page}")));
  EXPECT_TRUE(Register.HeaderText.contains(QStringLiteral("Federal Register / Vol. 85")));
  EXPECT_FALSE(Register.ContentHtml.contains(QStringLiteral("Federal Register / Vol. 85, No. 152 / Thursday")));
  EXPECT_GE(import_corpus("pdfplumber_nics-background-checks-2015-11.pdf").TableCount, 1);
  for (const char* Name : {"pdfplumber_2023-06-20-PV_fr.pdf", "pdfplumber_word365_structure_fr.pdf", "pdfjs_ArabicCIDTrueType.pdf"})
    EXPECT_GT(import_corpus(Name).WordCount, 10) << Name;
  // U+FE94 is an Arabic presentation form; it has to reach the HTML as that character, not as its
  // base letter.
  EXPECT_TRUE(import_corpus("pdfjs_ArabicCIDTrueType.pdf").ContentHtml.contains(QStringLiteral("\uFE94")));
}

TEST(PdfCorpus, TheRegistersScannedTablesKeepTheirTextAndPixelsInOneBitPictures) {
  // The counts and the black pixels of the eleven scanned tables as the import made them when
  // each was an eight-bit PNG.
  const ImportedProposal R = import_corpus("pdfplumber_federal-register-2020-17221.pdf");
  EXPECT_EQ(R.summary_text(), QStringLiteral("8,363 words · 79 headings · 11 images"));
  EXPECT_EQ(R.ParagraphCount, 519);
  long long Black = 0;
  int Pictures = 0;
  for (const Block& B : R.Blocks)
    for (const auto& [Uri, Width] : B.Images) {
      ++Pictures;
      QImage Picture;
      // ASSERT leaves the test at a picture that does not load as PNG, before any scan line is
      // read from it.
      ASSERT_TRUE(Picture.loadFromData(test::data_uri_bytes(Uri), "PNG"));
      EXPECT_EQ(Picture.depth(), 1) << Pictures;
      const QImage Grey = Picture.convertToFormat(QImage::Format_Grayscale8);
      // Only width() bytes of each line are counted, because Qt pads scan lines to a multiple of
      // four bytes and padding of zero would be counted as black.
      for (int Y = 0; Y < Grey.height(); ++Y)
        Black += std::count(Grey.constScanLine(Y), Grey.constScanLine(Y) + Grey.width(), uchar(0));
    }
  EXPECT_EQ(Pictures, 11);
  EXPECT_EQ(Black, 2463382);
}

TEST(PdfCorpus, FormFieldsComeWithTheImport) {
  const std::vector<std::pair<const char*, std::size_t>> Cases{
      {"pdf-lib_fancy_fields.pdf", 15}, {"pdfjs_160F-2019_fr-form.pdf", 67},
      {"pdf-lib_with_xfa_fields.pdf", 116}, {"pdfjs_bug1815476_es-xfa-form.pdf", 25}};
  for (const auto& [Name, Count] : Cases) {
    // The counts are exact, so a field that is dropped or read twice shows up here.
    const ImportedProposal R = import_corpus(Name);
    EXPECT_EQ(R.FormFields.size(), Count) << Name;
    for (const FormField& F : R.FormFields) EXPECT_EQ(F.Source, QStringLiteral("pdf"));
  }
}

TEST(PdfCorpus, UnreadableFilesGetAMessageAndNothingCrashes) {
  EXPECT_TRUE(refusal_of("ocrmypdf_c02-22_scanned-page.pdf").startsWith(QStringLiteral("No text could be read from that PDF.")));
  EXPECT_TRUE(refusal_of("pdfplumber_password-example.pdf").contains(QStringLiteral("password-protected")));
  EXPECT_TRUE(refusal_of("pdfplumber_empty.pdf").startsWith(QStringLiteral("That file is empty.")));
  // This file may be imported or refused. A refusal must carry a message, and an exception of
  // another type fails the test.
  try {
    import_corpus("pdfplumber_malformed-from-issue-932.pdf");
  } catch (const ProposalImportError& E) {
    EXPECT_FALSE(E.message().isEmpty());
  }
}

}  // namespace
}  // namespace qz
