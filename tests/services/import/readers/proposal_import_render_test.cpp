/*
 * Checks how imported runs and blocks become an ImportedProposal, along with the font and picture
 * services used for PDFs. Runs are gathered into a block by text_block, blocks_to_html writes the
 * blocks out, and build_result adds the counts, names and page set-up that apply_source_page_setup
 * hands to a proposal. Many renderer checks compare whole strings, so the order of attributes is
 * part of what they pin. The shared styles are fetched from proposal_text_format, so a changed
 * style there needs no change here. One test also loads the HTML into a QTextDocument to see which
 * table Qt makes of it.
 */
#include "models/proposal.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/import/readers/proposal_import.h"
#include "services/document/proposal_text_format.h"

#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <functional>

#include <gtest/gtest.h>

namespace qz::proposal_import {
namespace {

using namespace detail;
using IRun = proposal_import::Run;

// Html and PlainText get the same string, so it should hold no tags or entities where a test
// relies on the plain text.
Block text(const QString& Kind, const QString& Html) {
  Block B;
  B.Kind = Kind;
  B.Html = Html;
  B.PlainText = Html;
  return B;
}

// 10.25 and 10.75 are exact in binary and so are true ties, which go to the even digit: 10.2 and
// 10.8. 10.24 also rounds to 10.2, so A and B compare equal although B is bold.
TEST(ImportRecords, AppearanceRoundsHalfEvenAndIgnoresEmphasis) {
  IRun A{.Text = QStringLiteral("a"), .FontFamily = QStringLiteral("Calibri"), .PointSize = 10.25};
  EXPECT_EQ(A.appearance(), (Appearance{QStringLiteral("Calibri"), 10.2, {}}));
  IRun B = A;
  B.PointSize = 10.24;
  B.IsBold = true;
  EXPECT_EQ(A.appearance(), B.appearance());
  A.PointSize = 10.75;
  EXPECT_DOUBLE_EQ(A.appearance().Size, 10.8);
  // A full font stack takes the place of the single family name.
  A.FontStack = QStringLiteral("'Calibri', Arial");
  EXPECT_EQ(A.appearance().Family, QStringLiteral("'Calibri', Arial"));
}

TEST(BlockRenderer, ListsHeadingsParagraphsAndBreaks) {
  const QString P = proposal_text_format::PARAGRAPH_STYLE();
  const QString H = proposal_text_format::HEADING_STYLE();
  const QString L = proposal_text_format::LIST_STYLE();
  const QString LI = proposal_text_format::LIST_ITEM_STYLE();
  // Neighbouring items of one kind share a list. The paragraph closes the first one, so "c" opens
  // a new ul, and the change to "number" opens an ol.
  std::vector<Block> Blocks{text("bullet", "a"), text("bullet", "b"), text("paragraph", "p"), text("bullet", "c"),
                            text("number", "n")};
  // Before a list the break is a div of its own, while the heading below carries it in its style.
  Blocks[0].PageBreakBefore = true;
  Blocks[1].PageBreakBefore = true;  // lost: only the first item's break counts
  EXPECT_EQ(blocks_to_html(Blocks), QString::fromLatin1(PAGE_BREAK_DIV) + "<ul style=\"" + L + "\"><li style=\"" + LI +
                                        "\">a</li><li style=\"" + LI + "\">b</li></ul><p style=\"" + P + "\">p</p><ul style=\"" + L +
                                        "\"><li style=\"" + LI + "\">c</li></ul><ol style=\"" + L + "\"><li style=\"" + LI +
                                        "\">n</li></ol>");
  Block Heading = text("heading", "T");
  // Levels are kept within 1 to 6: 9 is written as h6, and 0 further down as h1. The heading's own
  // style follows the shared one, so its font size wins in CSS.
  Heading.Level = 9;
  Heading.PageBreakBefore = true;
  Heading.Align = QStringLiteral("center");
  Heading.Style = QStringLiteral("font-size:14pt;");
  EXPECT_EQ(blocks_to_html({Heading}),
            "<h6 style=\"page-break-before:always;" + H + "font-size:14pt;\" align=\"center\">T</h6>");
  Heading.Level = 0;
  Heading.Html.clear();
  EXPECT_TRUE(blocks_to_html({Heading}).startsWith("<h1 "));
  // An empty paragraph that stands alone loses its page break. No blocks at all give the same
  // single empty paragraph, not an empty string.
  Block Empty = text("paragraph", "");
  Empty.PageBreakBefore = true;
  EXPECT_EQ(blocks_to_html({Empty}), "<p style=\"" + P + "\"></p>");
  EXPECT_EQ(blocks_to_html({}), "<p style=\"" + P + "\"></p>");
}

TEST(BlockRenderer, PicturesRulesAndTables) {
  Block Row;
  Row.Kind = QStringLiteral("image");
  // A width of 0 counts as the default of 420. Together 420, 300 and 500 make 1220, too wide for
  // one row, so all three shrink by the same factor of about 0.508 to 213, 152 and 254.
  Row.Images = {{"u1", 0}, {"u2", 300}, {"u3", 500}};
  EXPECT_EQ(blocks_to_html({Row}),
            "<p align=\"center\"><img src=\"u1\" width=\"213\"><img src=\"u2\" width=\"152\"><img src=\"u3\" width=\"254\"></p>");
  Block One;
  // With no pictures listed, the block still gives one img with an empty source and the default
  // width.
  One.Kind = QStringLiteral("image");
  EXPECT_EQ(blocks_to_html({One}), "<p align=\"center\"><img src=\"\" width=\"420\"></p>");
  Block Rule;
  Rule.Kind = QStringLiteral("rule");
  // 150 percent is cut to 100. The thickness is left at its default of 2 pixels, which sets the
  // font size as well as the cell height, since text of normal size would make the row taller than
  // the rule.
  Rule.RuleWidthPercent = 150.0;
  EXPECT_EQ(blocks_to_html({Rule}),
            "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr><td bgcolor=\"#000000\" height=\"2\">"
            "<p style=\"font-size:2px; line-height:2px; margin:0px;\"></p></td></tr></table>");
  // The font size stops at 6 pixels although the rule is 7 thick, and 62.5 percent is written as
  // 62.
  Rule.RuleThicknessPx = 7;
  Rule.RuleWidthPercent = 62.5;
  EXPECT_TRUE(blocks_to_html({Rule}).contains("width=\"62%\""));
  EXPECT_TRUE(blocks_to_html({Rule}).contains("font-size:6px"));
  Block Table;
  Table.Kind = QStringLiteral("table");
  Table.HasHeaderRow = true;
  // There is one width for two columns, so the second cell gets no width attribute. An empty cell
  // is filled with a non-breaking space.
  Table.ColumnWidths = {62.5};
  Table.Rows = {{"A", ""}, {"c", "d"}};
  EXPECT_EQ(blocks_to_html({Table}),
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\"><tr><th align=\"left\" width=\"62%\">A</th>"
            "<th align=\"left\">&nbsp;</th></tr><tr><td align=\"left\">c</td><td align=\"left\">d</td></tr></table>");
  // The leader style ignores the header row and column width still set from above: its two cells
  // take 90 and 10 percent. The row has no page number, and an empty second cell is written for
  // it.
  Table.TableStyle = QStringLiteral("leader");
  Table.Rows = {{"Intro"}};
  const QString P = proposal_text_format::PARAGRAPH_STYLE();
  EXPECT_EQ(blocks_to_html({Table}), "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr><td align=\"left\" "
                                     "width=\"90%\" style=\"" + P + "\">Intro</td><td align=\"right\" width=\"10%\" style=\"" + P +
                                         "\"></td></tr></table>");
}

// A CV's table: "Degree" covers two grid columns that no cell covers alone, "Kampala" two rows,
// and "Total" a column that has cells of its own.
TEST(BlockRenderer, MergedCellsTakeTheWidthOfTheColumnsTheyCover) {
  Block Table;
  Table.Kind = QStringLiteral("table");
  Table.ColumnWidths = {20.0, 4.0, 40.0, 36.0};
  Table.Rows = {{"Dates", "Degree", "", "School"}, {"2010", "BSc", "", "Kampala"}, {"2014", "MSc", "", ""}, {"Total", "", "", "2"}};
  // Each pair is columns, then rows. {0, 0} marks a place that a merged cell covers and for which
  // no td is written: Kampala's {1, 2} needs one in the row below it, and Total's {3, 1} needs two
  // beside it.
  Table.CellSpans = {{{1, 1}, {2, 1}, {0, 0}, {1, 1}},
                     {{1, 1}, {2, 1}, {0, 0}, {1, 2}},
                     {{1, 1}, {2, 1}, {0, 0}, {0, 0}},
                     {{3, 1}, {0, 0}, {0, 0}, {1, 1}}};
  const QString Html = blocks_to_html({Table});
  // Degree gets 44 percent, the sum of the 4 and 40 of the columns it covers.
  EXPECT_EQ(Html, "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\"><tr><td align=\"left\" width=\"20%\">Dates</td>"
                  "<td align=\"left\" colspan=\"2\" width=\"44%\">Degree</td><td align=\"left\" width=\"36%\">School</td></tr>"
                  "<tr><td align=\"left\">2010</td><td align=\"left\" colspan=\"2\">BSc</td><td align=\"left\" rowspan=\"2\">Kampala</td></tr>"
                  "<tr><td align=\"left\">2014</td><td align=\"left\" colspan=\"2\">MSc</td></tr>"
                  "<tr><td align=\"left\" colspan=\"3\">Total</td><td align=\"left\">2</td></tr></table>");
  // What the editor makes of it: each merged cell is one cell, and the columns keep the widths
  // that make "Degree" as wide as the two columns it covers.
  QTextDocument Document;
  Document.setHtml(Html);
  QTextTable* Laid = nullptr;
  // The search ends at the first table; Laid stays null if there is none, which the ASSERT below
  // catches before it is used.
  for (QTextFrame* Frame : Document.rootFrame()->childFrames())
    if ((Laid = qobject_cast<QTextTable*>(Frame))) break;
  ASSERT_NE(Laid, nullptr);
  ASSERT_EQ(Laid->rows(), 4);
  ASSERT_EQ(Laid->columns(), 4);
  EXPECT_EQ(Laid->cellAt(0, 1).columnSpan(), 2);
  // A covered place answers with the merged cell itself.
  EXPECT_EQ(Laid->cellAt(0, 2), Laid->cellAt(0, 1));
  EXPECT_EQ(Laid->cellAt(1, 3).rowSpan(), 2);
  EXPECT_EQ(Laid->cellAt(3, 0).columnSpan(), 3);
  std::vector<double> Widths;
  for (const QTextLength& L : Laid->format().columnWidthConstraints()) {
    EXPECT_EQ(L.type(), QTextLength::PercentageLength);
    Widths.push_back(L.rawValue());
  }
  // Qt splits the 44 percent evenly between the two covered columns. The single widths of 4 and 40
  // are lost, but their sum is kept.
  EXPECT_EQ(Widths, (std::vector<double>{20.0, 22.0, 22.0, 36.0}));
  // A table without merged cells keeps widths on its first row only.
  Table.CellSpans.clear();
  // Without spans the empty string is a cell again and gets its own td.
  EXPECT_TRUE(blocks_to_html({Table}).contains("<tr><td align=\"left\">2010</td><td align=\"left\">BSc</td><td align=\"left\">&nbsp;</td>"));
}

TEST(RunHtml, SpansOnlyWhereTheAppearanceDiffers) {
  const IRun Body{.Text = QStringLiteral("Plain text here "), .FontFamily = QStringLiteral("Calibri"), .PointSize = 11.0};
  IRun Big{.Text = QStringLiteral("big"), .FontFamily = QStringLiteral("Calibri"), .PointSize = 14.0};
  Big.IsBold = true;
  const IRun None{.Text = QStringLiteral(" & <x> \"q\"")};
  // Calibri 11 covers 16 characters against 3 and becomes the style of the block, so only the
  // "big" run needs a span. The last run names neither family nor size and gets none.
  const Block B = text_block(QStringLiteral("paragraph"), {Body, Big, None});
  EXPECT_EQ(B.Style, QStringLiteral("font-family:Calibri;font-size:11pt;"));
  // The ampersand and the angle brackets are escaped; double quotes can stay, because this text is
  // not inside an attribute.
  EXPECT_EQ(B.Html, QStringLiteral("Plain text here <span style=\"font-family:Calibri;font-size:14pt;\"><b>big</b></span> &amp; &lt;x&gt; \"q\""));
  // Parts that are not set are left out of the style, and a whole size is written without
  // decimals.
  EXPECT_EQ(css_for({{}, 12.0, {}}), QStringLiteral("font-size:12pt;"));
  EXPECT_EQ(css_for({{}, 10.5, QStringLiteral("#1f3864")}), QStringLiteral("font-size:10.5pt;color:#1f3864;"));
  EXPECT_EQ(css_for({}), QString());
  // A tie goes to the appearance met first; blank runs weigh nothing.
  const IRun X{.Text = QStringLiteral("abc"), .FontFamily = QStringLiteral("X")};
  const IRun Y{.Text = QStringLiteral("def"), .FontFamily = QStringLiteral("Y")};
  const IRun Blank{.Text = QStringLiteral("          "), .FontFamily = QStringLiteral("Z")};
  // X and Y have three letters each, while the ten spaces of Blank would win if they were counted.
  EXPECT_EQ(dominant_appearance({Blank, X, Y}).Family, QStringLiteral("X"));
  // Spaces at the ends go unless a tag holds them; an embedded face keeps only the underline.
  IRun Lead{.Text = QStringLiteral("  lead")};
  EXPECT_EQ(runs_to_html({Lead}, {}), QStringLiteral("lead"));
  Lead.IsItalic = true;
  EXPECT_EQ(runs_to_html({Lead}, {}), QStringLiteral("<i>  lead</i>"));
  IRun Embedded{.Text = QStringLiteral("e")};
  Embedded.IsBold = Embedded.IsUnderline = Embedded.IsEmbeddedFace = true;
  // The second run has no text and leaves no trace in the output.
  EXPECT_EQ(runs_to_html({Embedded, IRun{.Text = {}}}, {}), QStringLiteral("<u>e</u>"));
}

// In the first block 19 of 25 characters are italic, about three quarters; in the second 19 of 49,
// well under half. A block without runs has no share to work out and is not italic.
TEST(RunHtml, ItalicShareDecidesTheBlock) {
  IRun Italic{.Text = QStringLiteral("mostly italic words")};
  Italic.IsItalic = true;
  EXPECT_TRUE(text_block(QStringLiteral("paragraph"), {Italic, IRun{.Text = QStringLiteral(" plain")}}).IsItalic);
  EXPECT_FALSE(text_block(QStringLiteral("paragraph"), {IRun{.Text = QStringLiteral("a long plain sentence of words")},
                                                        Italic})
                   .IsItalic);
  EXPECT_FALSE(text_block(QStringLiteral("paragraph"), {}).IsItalic);
}

TEST(ImportResult, CountsNamesAndSummary) {
  Block H1 = text("heading", "Specific Objectives");
  // H2 and H3 name the same section once the number is removed and case is ignored, so the name is
  // listed once below. All three still count as headings.
  Block H2 = text("heading", "3. Executive Summary");
  Block H3 = text("heading", "Executive summary");
  // A leader table is a contents row and is not counted as a table, though the words in its cells
  // are.
  Block Leader;
  Leader.Kind = QStringLiteral("table");
  Leader.TableStyle = QStringLiteral("leader");
  Leader.Rows = {{"<b>Total</b>1,200", "4"}};
  Block Pictures;
  Pictures.Kind = QStringLiteral("image");
  Pictures.Images = {{"a", 1}, {"b", 1}, {"c", 1}};
  Pictures.SourcePage = 3;
  // An image block without a list counts as one picture, so 3 + 1 make 4. It comes last with page
  // 2, but the page count is the highest page seen, 3.
  Block Picture;
  Picture.Kind = QStringLiteral("image");
  Picture.SourcePage = 2;
  const ImportedProposal R =
      build_result({H1, H2, H3, text("paragraph", "one two"), text("bullet", "x"), Leader, Pictures, Picture}, "T",
                   std::filesystem::path("/tmp/dir/file.docx"), {QStringLiteral("w")});
  // The names do not follow the order of the headings, where Specific Objectives comes first.
  EXPECT_EQ(R.RecognizedSectionNames, (QStringList{"Executive Summary", "Specific Objectives"}));
  EXPECT_EQ(R.HeadingTexts.size(), 3);
  EXPECT_EQ(R.ParagraphCount, 1);
  EXPECT_EQ(R.TableCount, 0);
  EXPECT_EQ(R.ImageCount, 4);
  EXPECT_EQ(R.WordCount, 7 + 2 + 1 + 3);  // headings, paragraph, bullet, leader cells (the tag splits words)
  EXPECT_EQ(R.SourcePageCount, 3);
  EXPECT_EQ(R.SourceFileName, QStringLiteral("file.docx"));
  EXPECT_EQ(R.summary_text(), QStringLiteral("13 words \u00B7 3 headings \u00B7 4 images"));
  // A result without blocks still has one page, and a setting that the source did not give stays
  // unset, so it can be told apart from false.
  const ImportedProposal Empty = build_result({}, {}, "x.pdf", {});
  EXPECT_EQ(Empty.SourcePageCount, 1);
  EXPECT_FALSE(Empty.ShowPageNumbers.has_value());
  ImportedProposal S = Empty;
  // Thousands are grouped and a single table is named in the singular. Headings are mentioned even
  // at 0, while a missing kind such as images is left out.
  S.WordCount = 1234567;
  S.TableCount = 1;
  EXPECT_EQ(S.summary_text(), QStringLiteral("1,234,567 words \u00B7 0 headings \u00B7 1 table"));
}

// Each page set-up field an importer reads reaches the proposal made from the result; a field
// the source left out keeps the proposal's default.
TEST(ImportResult, EachPageSetupFieldReachesTheProposal) {
  struct Case {
    const char* Name;
    std::function<void(SourcePageSettings&, PageSettings&)> Give;  // the source's value and the one expected
  };
  const Case Cases[] = {
      {"header", [](auto& S, auto& P) { S.HeaderText = P.HeaderText = QStringLiteral("Asha Trust"); }},
      {"footer", [](auto& S, auto& P) { S.FooterText = P.FooterText = QStringLiteral("Confidential"); }},
      {"page numbers", [](auto& S, auto& P) { S.ShowPageNumbers = P.ShowPageNumbers = false; }},
      {"top margin", [](auto& S, auto& P) { S.MarginTopCm = P.MarginTopCm = 1.25; }},
      {"bottom margin", [](auto& S, auto& P) { S.MarginBottomCm = P.MarginBottomCm = 1.5; }},
      {"left margin", [](auto& S, auto& P) { S.MarginLeftCm = P.MarginLeftCm = 3.0; }},
      {"right margin", [](auto& S, auto& P) { S.MarginRightCm = P.MarginRightCm = 3.5; }},
      {"nothing given", [](auto&, auto&) {}},
  };
  // Give writes the same value into the source fields and the expected proposal. Whole proposals
  // are compared, so a value that lands in the wrong field fails just like one that is lost.
  for (const Case& C : Cases) {
    ResultFields Fields;
    Proposal Expected;
    C.Give(Fields, Expected);
    Proposal Made;
    apply_source_page_setup(Made, build_result({}, {}, "x.docx", {}, Fields));
    EXPECT_EQ(Made, Expected) << C.Name;
  }
}

TEST(ImportResult, PercentagesAndLeadingEmptyParagraphs) {
  EXPECT_EQ(percentages({1, 1, 2}), (std::vector<double>{25.0, 25.0, 50.0}));
  // A share of 1 percent is raised to 4 while the 99 is left alone, so the results may add up to
  // more than 100.
  EXPECT_EQ(percentages({1, 99}), (std::vector<double>{4.0, 99.0}));
  EXPECT_TRUE(percentages({}).empty());
  // A total of zero has no shares and gives an empty list, as no input does.
  EXPECT_TRUE(percentages({0, 0}).empty());
  // White space alone counts as empty. Removal stops at the heading, so the empty paragraph after
  // it stays and two blocks remain.
  std::vector<Block> Blocks{text("paragraph", ""), text("paragraph", "   "), text("heading", "H"), text("paragraph", "")};
  drop_leading_empty(Blocks);
  ASSERT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Blocks[0].Kind, QStringLiteral("heading"));
}

TEST(HeadingLevels, StandardSectionsThenNumberingThenSource) {
  // The number decides before the source: "4.2.1" gives 3 although the source says 1, and seven
  // parts are cut to 6. A number without a title, or one that looks like a year, leaves the
  // decision to the source, whose 9 is also cut to 6. With nothing to go by, the level is 1.
  struct Case {
    const char* Text;
    std::optional<int> Source;
    int Level;
  } Cases[] = {{"3. Objectives", 2, 1},         {"3.1 Specific Objectives", 1, 2}, {"4.2.1 Field visits", 1, 3},
               {"1.2.3.4.5.6.7 Detail", 1, 6},  {"3.", 2, 2},                      {"Our approach", std::nullopt, 1},
               {"2024 Field visits", 4, 4},     {"12 Months of support", 3, 1},    {"Site photos", 9, 6}};
  for (const Case& C : Cases) EXPECT_EQ(resolve_heading_level(C.Text, C.Source), C.Level) << C.Text;
  // A number closed by a bracket is not read as numbering, while a full stop after the last part
  // adds no depth.
  EXPECT_EQ(numbering_depth("3) Partners"), std::nullopt);
  EXPECT_EQ(numbering_depth("3.1. Background"), 2);
  EXPECT_EQ(standard_heading_level("M&E"), 1);
  EXPECT_EQ(standard_heading_level("General Objective"), 2);
  EXPECT_EQ(standard_heading_level("Our team"), std::nullopt);
}

TEST(TextCleanUp, RepairsLigaturesSpacingAndSplitWords) {
  // Ligatures are spelled out first-hand as letters, and a word spread into single letters is
  // closed up, but separate capitals such as "A B C" are left alone. A lone capital joins the rest
  // of its word when at least three letters follow: "T ech" is joined, "T ec" is not. In "aT
  // echnical" the T does not stand alone, so nothing changes.
  struct Case {
    const char* In;
    const char* Out;
  } Cases[] = {{"Head o\uFB03ce", "Head office"},
               {"\uFB05\uFB06", "stst"},
               {"T e c h n i c a l", "Technical"},
               {"A B C", "A B C"},
               {"x y z", "xyz"},
               {"T echnical", "Technical"},
               {"aT echnical", "aT echnical"},
               {"T ech and T ec", "Tech and T ec"},
               {"Targete d b eneficiaries", "Targeted beneficiaries"},
               {"x ray and y ear", "xray and year"},
               {"Vitamin d deficiency", "Vitamin d deficiency"},
               {"Plan B is", "Plan B is"},
               {"b c words here", "b cwords here"},
               {"", ""}};
  for (const Case& C : Cases) EXPECT_EQ(clean_text(QString::fromUtf8(C.In)), QString::fromUtf8(C.Out)) << C.In;
  // Only ordinary spaces count as gaps between split letters; non-breaking ones are kept.
  EXPECT_EQ(clean_text(QStringLiteral("T\u00A0e\u00A0c\u00A0h")), QStringLiteral("T\u00A0e\u00A0c\u00A0h"));
}

TEST(PdfSharedServices, FontStacks) {
  using pdf_layout_reader::font_stack;
  EXPECT_EQ(font_stack(""), QString());
  EXPECT_EQ(font_stack("Ne"), QString::fromLatin1(pdf_layout_reader::SANS_FALLBACK));
  // A name that its fallback list already holds is not put in front of it a second time; Calibri
  // below is quoted and placed before the list.
  EXPECT_EQ(font_stack("Arial"), QString::fromLatin1(pdf_layout_reader::SANS_FALLBACK));
  EXPECT_EQ(font_stack("Times New Roman"), QString::fromLatin1(pdf_layout_reader::SERIF_FALLBACK));
  EXPECT_EQ(font_stack("Calibri"), QStringLiteral("'Calibri', 'Helvetica Neue', Arial, sans-serif"));
  EXPECT_EQ(font_stack("Microsoft Sans Serif"), QStringLiteral("'Microsoft Sans Serif', 'Times New Roman', Georgia, serif"));
  EXPECT_EQ(font_stack("Minion"), QStringLiteral("'Minion', 'Times New Roman', Georgia, serif"));
}

QByteArray encoded(const QImage& Image, const char* Format) {
  QByteArray Out;
  QBuffer B(&Out);
  B.open(QIODevice::WriteOnly);
  // Comparing with a QByteArray compares the characters, not the pointers. BMP takes Qt's default
  // quality; for PNG, 100 means the least compression.
  Image.save(&B, Format, Format == QByteArrayLiteral("bmp") ? -1 : 100);
  return Out;
}

TEST(PdfSharedServices, PictureDataUris) {
  using namespace pdf_layout_reader;
  QStringList Warnings;
  // A picture of exactly the limit is still embedded as it is; one byte more is refused below,
  // since these bytes cannot be decoded and made smaller.
  const QByteArray Exact(MAX_EMBEDDED_IMAGE_BYTES, 'x');
  auto [Uri, Cost] = image_data_uri(Exact, "photo.JPG", Warnings);
  EXPECT_TRUE(Uri.startsWith("data:image/jpeg;base64,eHh4"));
  // The cost is the size of the raw bytes, not of the longer base64 text.
  EXPECT_EQ(Cost, MAX_EMBEDDED_IMAGE_BYTES);
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(image_data_uri(Exact + 'x', "a.png", Warnings).first.isEmpty());
  // Three refusals leave one warning, so a file full of heavy pictures does not repeat it.
  EXPECT_EQ(Warnings, QStringList{PICTURE_TOO_LARGE_WARNING});
  // An unknown or missing extension falls back to PNG. A name that only starts with a dot has no
  // extension, and a dot in a directory name does not count as one.
  for (const char* Name : {"scan.jp2", "picture", ".png", "", "/a.b/c"}) EXPECT_EQ(pdf_layout_reader::detail::content_type_for(Name), "image/png") << Name;
  EXPECT_EQ(pdf_layout_reader::detail::content_type_for("/x/y.TIFF"), "image/tiff");

  // A heavy photo comes back as JPEG within the pixel box; a transparent one as PNG.
  QImage Photo(4000, 3000, QImage::Format_RGB32);
  for (int Y = 0; Y < Photo.height(); Y += 1)
    for (int X = 0; X < Photo.width(); X += 7) Photo.setPixel(X, Y, qRgb(X % 256, Y % 256, (X * Y) % 256));
  const QByteArray Heavy = encoded(Photo, "bmp");
  // BMP is uncompressed, so twelve million pixels are sure to pass the limit whatever they show.
  ASSERT_GT(Heavy.size(), MAX_EMBEDDED_IMAGE_BYTES);
  const auto [Bytes, Type] = pdf_layout_reader::detail::reencode_smaller(Heavy, Warnings);
  EXPECT_EQ(Type, QStringLiteral("image/jpeg"));
  // The width goes from 4000 to 1400, a factor of 0.35, and 3000 times 0.35 is 1050, so the
  // proportions are kept.
  EXPECT_EQ(QImage::fromData(Bytes).size(), QSize(1400, 1050));
  QImage Clear(800, 600, QImage::Format_ARGB32);
  Clear.fill(Qt::transparent);
  const auto [PngBytes, PngType] = pdf_layout_reader::detail::reencode_smaller(encoded(Clear, "png"), Warnings);
  EXPECT_EQ(PngType, QStringLiteral("image/png"));
  // This picture already fits the box and keeps its size.
  EXPECT_EQ(QImage::fromData(PngBytes).size(), QSize(800, 600));
}

TEST(PdfSharedServices, HugePictureIsNeverDecoded) {
  // A BMP header claiming 10000 x 10000 pixels: refused from its header alone.
  QImage Small(8, 8, QImage::Format_RGB32);
  Small.fill(Qt::red);
  QByteArray Bmp = encoded(Small, "bmp");
  const qint32 Side = 10000;
  // In a BMP the width is stored at byte 18 and the height at byte 22, four bytes each. Only these
  // are changed, so the header claims far more pixels than the file holds.
  memcpy(Bmp.data() + 18, &Side, 4);
  memcpy(Bmp.data() + 22, &Side, 4);
  // The zeros take the file past the byte limit, as a truly heavy picture would be.
  Bmp.append(QByteArray(pdf_layout_reader::MAX_EMBEDDED_IMAGE_BYTES, '\0'));
  QStringList Warnings;
  EXPECT_TRUE(pdf_layout_reader::detail::reencode_smaller(Bmp, Warnings).first.isEmpty());
  EXPECT_EQ(Warnings.size(), 1);
}

}  // namespace
}  // namespace qz::proposal_import
