/*
 * Writes small proposals through the export factory and checks the files that come out: exact
 * bytes for plain text and JSON, parsed pages for PDF, opened packages for Word. The fixture
 * registers the formats before a test runs, and its helper picks an exporter by key and lets
 * whatever it throws reach the test. Two builders supply the proposals shared by several checks,
 * one full of editor-only lines and one laid out over five pages. The PDF checks read the output
 * back through the project's own readers, so a failure there can come from the writer or from the
 * reader. The file mask and the file size limit act on more than one call, so the tests that
 * change them confine the change by order or by scope.
 */
#include "services/export/exporter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>

#include "core/app_paths.h"
#include "core/registries.h"
#include "services/document/frames.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/readers/proposal_import.h"
#include "services/docx/document.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/templates/document.h"
#include "support/file_size_limit.h"
#include "support/fonts.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

// Adds format registration and a one-line export to the temporary-folder fixture, whose path(),
// write_file() and read_file() the tests use for their files.
class ExportersTest : public test::TempDirTest {
 protected:
  // Runs before each test, so registration is repeated within one process; that works because a
  // repeated registration leaves the keys in their order, as the first test checks.
  void SetUp() override { exporters::register_exporters(); }

  // Creates a fresh exporter for each call, so no exporter state carries over from one export to
  // the next. Exceptions pass through untouched, which the tests of failed exports depend on. The
  // path is used as given; no extension is added here.
  void export_as(const char* Key, const Proposal& Record, const QString& Path) {
    ExportFactory::create(QString::fromUtf8(Key))->export_(Record, Path);
  }
};

// A proposal with a generated-text banner, a template guide line, a frame of a dropped picture,
// a paragraph that merely mentions the guide prefix, and text in several scripts.
Proposal marked_proposal() {
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water");
  Record.ContentHtml =
      QStringLiteral("<h1>Summary</h1><p>⚡ AI-generated draft — review it</p><p>Café — हिन्दी 🌍 water</p>"
                     "<p>  📋 Guide: say who benefits</p><p>See the 📋 Guide in the annex</p><p><img src=\"") +
      import_frames::frame_data_uri() + QStringLiteral("\" width=\"96\" height=\"64\"></p>");
  return Record;
}

TEST_F(ExportersTest, NineFormatsInTheMenuOrderWithTheirTexts) {
  QStringList Ours;
  // Other keys may sit in the same registry: those beginning with "t_" and "line_fmt" are skipped,
  // so they cannot upset the order check. Any further unexpected key still fails it.
  for (const QString& Key : ExportFactory::available_formats())
    if (!Key.startsWith(QLatin1String("t_")) && Key != QLatin1String("line_fmt")) Ours << Key;
  EXPECT_EQ(Ours, QStringList({"docx", "doc", "donor_docx", "donor_pdf_form", "html", "json", "md", "pdf", "txt"}));
  struct Row {
    const char* Key;
    const char* Label;
    const char* Purpose;
    const char* Extension;
    const char* Filter;
  };
  const std::vector<Row> Rows{
      {"docx", "DOCX", "Client editing", ".docx", "Word Documents (*.docx)"},
      {"doc", "DOC", "Legacy compatibility", ".doc", "Word 97-2003 Documents (*.doc)"},
      {"donor_docx", "Donor's template", "The donor's own form, answered", ".docx", "Word Documents (*.docx)"},
      {"donor_pdf_form", "Donor's PDF form", "The donor's fillable PDF, filled in", ".pdf", "PDF (*.pdf)"},
      {"html", "HTML", "Website proposal", ".html", "HTML Files (*.html)"},
      {"json", "JSON", "API integration", ".json", "JSON Files (*.json)"},
      {"md", "Markdown", "GitHub/Documentation", ".md", "Markdown Files (*.md)"},
      {"pdf", "PDF", "Final signed copy", ".pdf", "PDF Files (*.pdf)"},
      {"txt", "TXT", "Email", ".txt", "Text Files (*.txt)"},
  };
  // The Row strings are compared as UTF-8 text, so a changed label, purpose or file filter has to
  // be changed in the table too.
  for (const Row& R : Rows) {
    const auto Format = ExportFactory::create(QString::fromUtf8(R.Key));
    EXPECT_EQ(Format->FormatKey(), QString::fromUtf8(R.Key));
    EXPECT_EQ(Format->Label(), QString::fromUtf8(R.Label));
    EXPECT_EQ(Format->Purpose(), QString::fromUtf8(R.Purpose));
    EXPECT_EQ(Format->FileExtension(), QString::fromUtf8(R.Extension));
    EXPECT_EQ(Format->FileFilter(), QString::fromUtf8(R.Filter));
    // A default proposal carries nothing from a donor, so the formats in DONOR_TEMPLATE_FORMATS
    // must report themselves unavailable and the others available; the negated lookup gives the
    // expected answer for both groups.
    EXPECT_EQ(Format->is_available_for(Proposal{}), !exporters::DONOR_TEMPLATE_FORMATS().contains(R.Key)) << R.Key;
  }
  // Registering again keeps every key in its place.
  exporters::register_exporters();
  QStringList Again;
  for (const QString& Key : ExportFactory::available_formats())
    if (Ours.contains(Key)) Again << Key;
  EXPECT_EQ(Again, Ours);
}

TEST_F(ExportersTest, TheBaseWritesNothingAndTheThemeFallsBackToClassic) {
  EXPECT_THROW(BaseExporter().export_(Proposal{}, path(QStringLiteral("x"))), ExportNotImplementedError);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("x"))));
  Proposal Record;
  // Theme names match exactly, letter case included: "formal tender" is not "Formal Tender" and
  // gets Classic, as do the empty name and a name that is no key of the theme table.
  for (const auto& [Name, Expected] : std::vector<std::pair<const char*, const char*>>{
           {"Formal Tender", "Formal Tender"}, {"NGO Classic", "Classic"}, {"", "Classic"}, {"formal tender", "Classic"}}) {
    Record.ThemeName = QString::fromUtf8(Name);
    const ThemeDefinition& Theme = BaseExporter::theme_for(Record);
    const auto& Themes = proposal::THEMES();
    // A definition does not tell its own key here, so the key is found by address. This works only
    // while theme_for returns a reference into the THEMES() table; a returned copy would match no
    // entry and stop at the assertion below.
    const auto Found = std::find_if(Themes.begin(), Themes.end(), [&](const auto& E) { return &E.second == &Theme; });
    ASSERT_NE(Found, Themes.end());
    EXPECT_EQ(Found->first, QString::fromUtf8(Expected)) << Name;
  }
}

TEST_F(ExportersTest, TextFormatsLeaveOutEditorLinesAndKeepEveryScript) {
  const Proposal Record = marked_proposal();
  export_as("txt", Record, path(QStringLiteral("a.txt")));
  export_as("html", Record, path(QStringLiteral("a.html")));
  export_as("md", Record, path(QStringLiteral("a.md")));
  const QByteArray Txt = read_file(path(QStringLiteral("a.txt")));
  // The dropped lines leave no blank line behind. The final newline is the separator before the
  // picture paragraph, which adds an empty last line; a proposal ending in words gets no trailing
  // newline, as the picture test further down shows with "After".
  EXPECT_EQ(QString::fromUtf8(Txt),
            QStringLiteral("Summary\nCafé — हिन्दी 🌍 water\nSee the 📋 Guide in the annex\n"));
  const QString Html = QString::fromUtf8(read_file(path(QStringLiteral("a.html"))));
  const QString Md = QString::fromUtf8(read_file(path(QStringLiteral("a.md"))));
  EXPECT_TRUE(Html.startsWith(QStringLiteral("<!DOCTYPE HTML")));
  // The marked frame, meant for the editor, is swapped for a blank picture, and the width check
  // below shows that the size attributes survive, so the layout keeps the space.
  EXPECT_TRUE(Html.contains(import_frames::blank_data_uri()));
  EXPECT_FALSE(Html.contains(import_frames::frame_data_uri()));
  EXPECT_TRUE(Html.contains(QStringLiteral("width=\"96\"")));
  EXPECT_TRUE(Md.startsWith(QStringLiteral("# Summary")));
  // Shared rules of the three text formats: UTF-8 without a byte order mark, and bare "\n" line
  // ends. The guide check looks for the words after the prefix, since the prefix itself
  // legitimately remains in the annex sentence.
  for (const QString& Text : {QString::fromUtf8(Txt), Html, Md}) {
    EXPECT_TRUE(Text.contains(QStringLiteral("Café — हिन्दी 🌍 water")));
    EXPECT_FALSE(Text.contains(QStringLiteral("AI-generated")));
    EXPECT_FALSE(Text.contains(QStringLiteral("say who benefits")));
    EXPECT_FALSE(Text.contains(QStringLiteral("\r\n")));
    EXPECT_FALSE(Text.startsWith(QChar(0xFEFF)));
  }
  // An empty document: an empty text file, a complete HTML page with an empty body.
  export_as("txt", Proposal{}, path(QStringLiteral("a.txt")));
  // The same name held the earlier text export, so an empty result also proves that the old
  // content was replaced rather than kept or appended to.
  EXPECT_EQ(read_file(path(QStringLiteral("a.txt"))), QByteArray());
  export_as("html", Proposal{}, path(QStringLiteral("e.html")));
  // The page is parsed again and judged by its visible text, because an empty body still has
  // plenty of markup around it.
  QTextDocument Back;
  Back.setHtml(QString::fromUtf8(read_file(path(QStringLiteral("e.html")))));
  EXPECT_TRUE(read_file(path(QStringLiteral("e.html"))).contains("</html>"));
  EXPECT_TRUE(Back.toPlainText().isEmpty());
}

// The proposal's pictures live in the private data folder: a chart named by its file, a picture
// whose file is gone, and a "picture" that is really another file of the user's.
TEST_F(ExportersTest, TheTextExportsCarryTheirPicturesWithThem) {
  QImage Chart(40, 30, QImage::Format_RGB32);
  Chart.fill(Qt::darkGreen);
  const QString ChartPath = path(QStringLiteral("Quillora_Data/proposal_visuals/qzv-0123456789ab-2.png"));
  QDir().mkpath(QFileInfo(ChartPath).absolutePath());
  ASSERT_TRUE(Chart.save(ChartPath, "PNG"));
  // Taken from the saved file rather than from the QImage, so the checks below can demand the very
  // same bytes and would notice a picture that was encoded anew.
  const QByteArray ChartBytes = read_file(ChartPath);
  const QString Secret = write_file(QStringLiteral("Quillora_Data/notes.txt"), "private notes of the user");
  // Fully encoded, so the address written into the HTML is the same string that the later checks
  // search for.
  const auto uri = [](const QString& Path) { return QUrl::fromLocalFile(Path).toString(QUrl::FullyEncoded); };
  Proposal Record;
  // The chart is used twice, in a paragraph and in a table cell, to show that pictures inside
  // tables are found too. The three addresses go into a single arg() call, which fills the places
  // in one pass; chained calls could take a percent sequence inside an inserted address for a
  // place marker.
  Record.ContentHtml = QStringLiteral("<h1>Budget</h1><p><img src=\"%1\" width=\"40\" height=\"30\"></p>"
                                      "<table><tr><td><img src=\"%1\"></td><td>Cell</td></tr></table>"
                                      "<p><img src=\"%2\"></p><p><img src=\"%3\"></p><p>After</p>")
                           .arg(uri(ChartPath), uri(Secret), uri(path(QStringLiteral("Quillora_Data/gone.png"))));

  QDir().mkpath(path(QStringLiteral("out")));
  export_as("html", Record, path(QStringLiteral("out/My Proposal.html")));
  const QString Html = QString::fromUtf8(read_file(path(QStringLiteral("out/My Proposal.html"))));
  // Two uses of the chart give two embedded copies, each the unchanged bytes of the file in
  // base64.
  EXPECT_EQ(Html.count(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(ChartBytes.toBase64())), 2);
  EXPECT_FALSE(Html.contains(uri(ChartPath)));
  EXPECT_FALSE(Html.contains(QStringLiteral("private notes")));
  // The HTML page holds its pictures itself, so no folder may appear beside it. Checked before the
  // Markdown export, which creates a folder of exactly this name.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/My Proposal_files"))));

  export_as("md", Record, path(QStringLiteral("out/My Proposal.md")));
  const QString Md = QString::fromUtf8(read_file(path(QStringLiteral("out/My Proposal.md"))));
  // The space of the folder name is percent-encoded in the link but stays a plain space on disk,
  // where the next check finds it. An unencoded space would end the link target in Markdown.
  EXPECT_TRUE(Md.contains(QStringLiteral("(My%20Proposal_files/qzv-0123456789ab-2.png)"))) << Md.toStdString();
  EXPECT_FALSE(Md.contains(uri(ChartPath)));
  // One file for two uses of the chart, and none for the missing picture or for the notes file
  // posing as a picture.
  EXPECT_EQ(QDir(path(QStringLiteral("out/My Proposal_files"))).entryList(QDir::Files),
            QStringList({QStringLiteral("qzv-0123456789ab-2.png")}));
  EXPECT_EQ(read_file(path(QStringLiteral("out/My Proposal_files/qzv-0123456789ab-2.png"))), ChartBytes);
  // Exported again over itself, the folder is written again, not doubled.
  export_as("md", Record, path(QStringLiteral("out/My Proposal.md")));
  EXPECT_EQ(QDir(path(QStringLiteral("out/My Proposal_files"))).entryList(QDir::Files).size(), 1);

  export_as("txt", Record, path(QStringLiteral("out/My Proposal.txt")));
  const QString Txt = QString::fromUtf8(read_file(path(QStringLiteral("out/My Proposal.txt"))));
  // Qt stands U+FFFC in a document's plain text for each inline picture; none of these marks may
  // reach the text file.
  EXPECT_FALSE(Txt.contains(QChar::ObjectReplacementCharacter));
  EXPECT_TRUE(Txt.contains(QStringLiteral("Cell")));
  EXPECT_TRUE(Txt.endsWith(QStringLiteral("After")));
}

// The program keeps an owner-only mask for its data folder; an export is a document the user
// saves elsewhere and takes the mask the session had, in all seven formats. A file it replaces
// keeps its own rights.
TEST_F(ExportersTest, EveryExportTakesTheSessionsOwnMaskNotTheDataFoldersMask) {
  // The mask belongs to the whole process, so the old one is kept and put back on the last line.
  // It must be set before keep_new_files_private() runs, so that a known session mask is there to
  // be tightened.
  const mode_t Before = ::umask(027);
  app_paths::keep_new_files_private();
  // The expected modes are worked out from this value, not from the 027 set above. With a mask of
  // 027, a new file gets 0666 & ~027 = 0640 and a new folder 0777 & ~027 = 0750.
  const unsigned Mask = app_paths::user_file_creation_mask();
  ASSERT_NE(Mask, 077U) << "the mask before the program tightened it";
  // Gives the permission bits alone, or 0 when the file cannot be examined, so a file that was
  // never written fails the comparison instead of passing by accident.
  const auto mode_of = [](const QString& Path) {
    struct stat St {};
    return ::stat(QFile::encodeName(Path).constData(), &St) == 0 ? (St.st_mode & 0777U) : 0U;
  };
  Proposal Record = marked_proposal();
  for (const char* Key : {"docx", "doc", "html", "json", "md", "pdf", "txt"}) {
    const QString Target = path(QStringLiteral("exports/proposal.") + QString::fromUtf8(Key));
    QDir().mkpath(QFileInfo(Target).absolutePath());
    export_as(Key, Record, Target);
    EXPECT_EQ(mode_of(Target), 0666U & ~Mask) << Key;
    // Narrows the file to rights a new file would not normally get, so the second export shows
    // whether the replacement took over the old file's mode or started again from the mask.
    ASSERT_EQ(::chmod(QFile::encodeName(Target).constData(), 0600), 0);
    export_as(Key, Record, Target);
    EXPECT_EQ(mode_of(Target), 0600U) << Key << " replaced";
  }
  // The picture folder written by the Markdown export of the marked proposal. Folders start from
  // 0777 because they need the execute bits to be entered.
  EXPECT_EQ(mode_of(path(QStringLiteral("exports/proposal_files"))), 0777U & ~Mask);
  ::umask(Before);
}

TEST_F(ExportersTest, JsonListsTheWalkedBlocksInItsExactLayout) {
  Proposal Record;
  Record.Title = QStringLiteral("Água \"limpa\"");
  Record.DonorName = QStringLiteral("Fondation");
  Record.Status = QStringLiteral("Submitted");
  Record.ThemeName = QStringLiteral("NGO Classic");
  // Covers the block rules in one go: a banner to skip, a heading, a paragraph whose spaces and
  // tab are preserved, two paragraphs with nothing visible, and a table with an empty cell and a
  // merged one.
  Record.ContentHtml = QStringLiteral(
      "<p>⚡ AI-generated draft</p><h2>Aims</h2><p style='white-space:pre-wrap'>  Tab\there \"q\" 🌍  </p><p>   </p><p>\u200B</p>"
      "<table><tr><td>a</td><td></td><td>c</td></tr><tr><td colspan=\"2\">wide</td><td>z</td></tr></table>");
  export_as("json", Record, path(QStringLiteral("a.json")));
  // Compared byte for byte, so key order, the two-space indent and the missing final newline are
  // all fixed. Letters outside ASCII stay as UTF-8, while quotes and tabs are escaped. The merged
  // cell appears in both columns it covers, giving both rows three entries, yet adds one word to
  // the count. The theme is the stored name, not the Classic that theme_for would choose for it.
  const QByteArray Expected =
      "{\n"
      "  \"title\": \"Água \\\"limpa\\\"\",\n"
      "  \"donor_name\": \"Fondation\",\n"
      "  \"status\": \"Submitted\",\n"
      "  \"theme\": \"NGO Classic\",\n"
      "  \"word_count\": 10,\n"
      "  \"content\": [\n"
      "    {\n"
      "      \"type\": \"heading\",\n"
      "      \"heading_level\": 2,\n"
      "      \"text\": \"Aims\"\n"
      "    },\n"
      "    {\n"
      "      \"type\": \"paragraph\",\n"
      "      \"heading_level\": 0,\n"
      "      \"text\": \"  Tab\\there \\\"q\\\" 🌍  \"\n"
      "    },\n"
      "    {\n"
      "      \"type\": \"table\",\n"
      "      \"rows\": [\n"
      "        [\n"
      "          \"a\",\n"
      "          \"\",\n"
      "          \"c\"\n"
      "        ],\n"
      "        [\n"
      "          \"wide\",\n"
      "          \"wide\",\n"
      "          \"z\"\n"
      "        ]\n"
      "      ]\n"
      "    }\n"
      "  ]\n"
      "}";
  // Words: Aims, Tab, here, "q", 🌍, the lone zero-width space, a, c, wide, z.
  EXPECT_EQ(read_file(path(QStringLiteral("a.json"))), Expected);

  export_as("json", Proposal{}, path(QStringLiteral("e.json")));
  // An empty proposal still gives the full set of keys, with the defaults "Draft" and "Classic"
  // and an empty list kept on one line.
  EXPECT_EQ(read_file(path(QStringLiteral("e.json"))),
            QByteArray("{\n  \"title\": \"\",\n  \"donor_name\": \"\",\n  \"status\": \"Draft\",\n  \"theme\": "
                       "\"Classic\",\n  \"word_count\": 0,\n  \"content\": []\n}"));
}

// An export that fails part-way (here: the disk refuses to grow the file) leaves the earlier file
// byte for byte and nothing beside it.
TEST_F(ExportersTest, AFailedExportKeepsTheEarlierFile) {
  // The PDF round needs fonts to lay out its text; without them the test stops here rather than
  // failing later for an unrelated reason.
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  Proposal Record;
  QString Html;
  // At 48 characters or more each, 200 paragraphs make over 9,600 bytes of plain text, far beyond
  // the limit of 2000 set below, so the write is sure to be cut short.
  for (int P = 0; P < 200; ++P) Html += QStringLiteral("<p>Paragraph %1 of a long proposal about safe water.</p>").arg(P);
  Record.ContentHtml = Html;
  for (const char* Key : {"txt", "html", "md", "json", "pdf"}) {
    SCOPED_TRACE(Key);
    // Each format starts in an emptied folder, so the listings below can show only what this round
    // left behind.
    QDir(path()).removeRecursively();
    QDir().mkpath(path());
    const QString Target = write_file(QStringLiteral("out.") + QString::fromUtf8(Key), "earlier export");
    {
      // The limit lasts until the end of this block. It has to be gone before the second export,
      // which must succeed, and it comes after the earlier file has been written.
      const test::FileSizeLimit Limit(2000);
      EXPECT_THROW(export_as(Key, Record, Target), std::exception);
    }
    EXPECT_EQ(read_file(Target), QByteArray("earlier export"));
    // Hidden files are listed too, so a temporary file under a dotted name would be noticed.
    EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.") + QString::fromUtf8(Key)});
    // Without the limit the same export replaces the file whole.
    export_as(Key, Record, Target);
    EXPECT_NE(read_file(Target), QByteArray("earlier export"));
    EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
}

// ---- PDF

// A cover, a template Contents page and three sections on pages of their own.
Proposal paged_proposal() {
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water");
  Record.HeaderText = QStringLiteral("{title}\tConfidential");
  Record.ShowPageNumbers = true;
  // These names repeat the section headings made below, so each Contents row has a heading to take
  // its page number from.
  QStringList Headings{QStringLiteral("Section 1"), QStringLiteral("Section 2"), QStringLiteral("Section 3")};
  // The break after the second paragraph ends the cover, and Contents opens the next page. With a
  // break before each of the three sections this makes 1 + 1 + 3 = 5 pages, the number the PDF
  // test demands.
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p style='page-break-after:always'>Asha "
                                "Trust</p><h1>Contents</h1>") +
                 template_document::contents_table_html(Headings);
  for (int S = 1; S <= 3; ++S) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>Section %1</h1>").arg(S);
    Html += QStringLiteral("<p>⚡ AI-generated draft</p>");
    for (int P = 0; P < 4; ++P)
      Html += QStringLiteral("<p>Paragraph %1 of section %2 tells how the villages get safe water.</p>").arg(P).arg(S);
  }
  Record.ContentHtml = Html;
  return Record;
}

TEST_F(ExportersTest, PdfIsA4WithTheMarginsStripsAndNumbersOfThePrintedPage) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  Proposal Record = paged_proposal();
  // Top and left differ from bottom and right, so margins taken from the wrong side would show. In
  // points they are 30 mm = 85.04 and 25 mm = 70.87.
  Record.MarginTopCm = 3.0;
  Record.MarginBottomCm = 2.5;
  Record.MarginLeftCm = 3.0;
  Record.MarginRightCm = 2.5;
  // No extension: the file is written exactly where asked.
  const QString Target = path(QStringLiteral("exported"));
  export_as("pdf", Record, Target);
  const auto Pdf = PdfDocument::open(Target);
  ASSERT_NE(Pdf, nullptr);
  ASSERT_EQ(Pdf->page_count(), 5);
  constexpr double PT_PER_MM = 72.0 / 25.4;
  for (int Page = 0; Page < 5; ++Page) {
    SCOPED_TRACE(Page);
    EXPECT_NEAR(Pdf->page_size_pt(Page).width(), 595.28, 0.5);
    EXPECT_NEAR(Pdf->page_size_pt(Page).height(), 841.89, 0.5);
    // The starting values are beyond any page, so the first line replaces them. A page with no
    // lines would keep Left at 1e9 and fail the margin check instead of slipping through.
    double Left = 1e9;
    double Right = 0;
    double Top = 1e9;
    double Bottom = 0;
    for (const PdfTextLine& Line : Pdf->page_lines(Page)) {
      Left = std::min(Left, Line.Box.left());
      Right = std::max(Right, Line.Box.right());
      Top = std::min(Top, Line.Box.top());
      Bottom = std::max(Bottom, Line.Box.bottom());
    }
    // Text starts at the left margin and stays inside all four.
    EXPECT_NEAR(Left, 30 * PT_PER_MM, 3.0);
    // Right-hand limit: 595.28 - 70.87 + 0.5 = 524.91 points. The foot is worked out the same way:
    // 841.89 - 70.87 + 0.5 = 771.52.
    EXPECT_LE(Right, 595.28 - 25 * PT_PER_MM + 0.5);
    EXPECT_GE(Top, 30 * PT_PER_MM - 0.5);
    EXPECT_LE(Bottom, 841.89 - 25 * PT_PER_MM + 0.5);
  }
  // The cover carries no strips; the header band is reserved on it all the same.
  const QString Cover = Pdf->page_text(0);
  EXPECT_FALSE(Cover.contains(QStringLiteral("Page ")));
  EXPECT_FALSE(Cover.contains(QStringLiteral("Confidential")));
  const std::vector<PdfTextLine> CoverLines = Pdf->page_lines(0);
  ASSERT_FALSE(CoverLines.empty());
  // The first line may start no higher than 85.04 + 28 - 1 = 112.04 points, even though nothing is
  // printed in the band above it.
  EXPECT_GE(CoverLines.front().Box.top(), 30 * PT_PER_MM + 28.0 - 1.0);
  for (int Page = 1; Page < 5; ++Page) {
    const QString Text = Pdf->page_text(Page);
    // The cover is left out of both numbers: page index 1 prints "Page 1 of 4" and index 4 prints
    // "Page 4 of 4".
    EXPECT_TRUE(Text.contains(QStringLiteral("Page %1 of 4").arg(Page))) << Page;
    EXPECT_TRUE(Text.contains(QStringLiteral("Confidential"))) << Page;
    EXPECT_FALSE(Text.contains(QStringLiteral("AI-generated"))) << Page;
  }
  // The Contents numbers come from this pagination: section 1 opens the page numbered 2.
  EXPECT_TRUE(Pdf->page_text(2).contains(QStringLiteral("Paragraph 0 of section 1 ")));
  // The number sits in a table cell of its own, so the extracted text has it on the line after the
  // heading. Section 3 is at page index 4 and, with the cover uncounted, is numbered 4.
  const QString Contents = Pdf->page_text(1);
  EXPECT_TRUE(Contents.contains(QStringLiteral("Section 1\n2"))) << Contents.toStdString();
  EXPECT_TRUE(Contents.contains(QStringLiteral("Section 3\n4"))) << Contents.toStdString();
}

// A search or a copy of the PDF's text, and a funder's portal reading it, find the plain letters:
// no "fi", "ff", "ffi" or "fl" is printed as one ligature glyph, in the body or in the strips.
TEST_F(ExportersTest, PdfTextLayerHoldsPlainLettersWhereLigaturesWouldBe) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water");
  Record.HeaderText = QStringLiteral("{title}\tConfidential");
  // The break after the cover matters: the cover has no strips, so "Confidential" can be found
  // only if a second page exists to carry the header.
  Record.ContentHtml = QStringLiteral("<h1>Clean Water</h1><p style='page-break-after:always'>Asha Trust</p>"
                                      "<h1>Specific Objectives</h1><p>Beneficiaries of the official offices in "
                                      "affluent districts and the flow of water.</p>");
  const QString Target = path(QStringLiteral("ligatures.pdf"));
  export_as("pdf", Record, Target);
  const auto has_ligature = [](const QString& Text) {
    // U+FB00 to U+FB06 are the Latin ligature characters, from "ff" to "st".
    return std::any_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() >= 0xFB00 && C.unicode() <= 0xFB06; });
  };
  QString Ours;
  // Read with the project's layout reader, whitespace evened out so that spacing between runs
  // cannot hide a phrase. The loop keeps the whole returned layout alive because Pages is a direct
  // member of it.
  for (const PdfPageLayout& Page : pdf_layout_reader::read_pdf_layout(Target).Pages)
    for (const PdfLine& Line : Page.Lines) Ours += Line.Text().simplified() + u'\n';
  for (const char* Word : {"Specific Objectives", "Beneficiaries", "official offices", "affluent", "flow", "Confidential"})
    EXPECT_TRUE(Ours.contains(QString::fromUtf8(Word))) << Word << "\n" << Ours.toStdString();
  EXPECT_FALSE(has_ligature(Ours)) << Ours.toStdString();
  // A second opinion from an independent extractor, where one is installed; without it the test
  // ends here on the strength of the checks above. The final "-" sends the text to standard
  // output.
  const QString Extractor = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (Extractor.isEmpty()) return;
  QProcess P;
  P.start(Extractor, {QStringLiteral("-q"), Target, QStringLiteral("-")});
  ASSERT_TRUE(P.waitForFinished(60000));
  const QString Theirs = QString::fromUtf8(P.readAllStandardOutput());
  EXPECT_TRUE(Theirs.contains(QStringLiteral("Specific Objectives"))) << Theirs.toStdString();
  EXPECT_TRUE(Theirs.contains(QStringLiteral("Beneficiaries"))) << Theirs.toStdString();
  EXPECT_FALSE(has_ligature(Theirs)) << Theirs.toStdString();
}

TEST_F(ExportersTest, PdfOfAnEmptyProposalIsOnePageAndAMissingFolderIsNamed) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  Proposal Empty;
  // Page numbers are turned off so that no strip is printed and the single page can be required to
  // hold no line at all.
  Empty.ShowPageNumbers = false;
  export_as("pdf", Empty, path(QStringLiteral("e.pdf")));
  const auto Pdf = PdfDocument::open(path(QStringLiteral("e.pdf")));
  ASSERT_NE(Pdf, nullptr);
  EXPECT_EQ(Pdf->page_count(), 1);
  EXPECT_TRUE(Pdf->page_lines(0).empty());

  const QString Missing = path(QStringLiteral("gone/out.pdf"));
  // Caught by hand because the message is checked as well: it must name the full path. The
  // exporter does not create the missing folder, and returning without an exception counts as a
  // failure.
  try {
    export_as("pdf", Empty, Missing);
    ADD_FAILURE();
  } catch (const Error& E) {
    EXPECT_EQ(E.message(), QStringLiteral("Could not open ") + Missing + QStringLiteral(" for writing"));
  }
}

// The pictures a page of Pdf draws, as boxes in PDF points from the page's top-left corner: each
// drawing of one of the page's picture resources, its unit square mapped by the CTM in force.
std::vector<QRectF> drawn_pictures(const PdfDocument& Pdf, int Page) {
  QSet<QString> Names;
  // Keeps the part after the last slash, so "a/Im0" becomes "Im0"; a name without a slash stays
  // whole.
  for (const PdfPictureRef& Ref : Pdf.page_picture_refs(Page)) Names.insert(Ref.Name.section(QLatin1Char('/'), -1));
  struct Sink : PdfContentSink {
    const QSet<QString>* Names = nullptr;
    double Height = 0;
    std::vector<QRectF> Boxes;
    bool on_operator(const QString& Name, const std::vector<PdfOperand>& Operands, const PdfMatrix& Cm) override {
      // "Do" can draw other things than pictures, so the operand is looked up among the picture
      // names. It is written with a leading slash, which mid(1) takes off.
      if (Name != QLatin1String("Do") || Operands.empty() || !Names->contains(Operands.front().Text.mid(1))) return true;
      // Elements 4 and 5 of the matrix are the shift, 0 and 3 the scale. The slanting terms are
      // ignored, so the box is right only for upright pictures; a negative scale is handled by the
      // min and max below.
      const double X0 = Cm[4], X1 = Cm[4] + Cm[0], Y0 = Cm[5], Y1 = Cm[5] + Cm[3];
      // PDF measures upwards from the foot, the result downwards from the top. On a page 842 high,
      // a picture from 700 to 800 becomes a box from 42 to 142.
      Boxes.push_back(QRectF(QPointF(std::min(X0, X1), Height - std::max(Y0, Y1)),
                             QPointF(std::max(X0, X1), Height - std::min(Y0, Y1))));
      return true;
    }
    bool on_text(const PdfShownText&) override { return true; }
  } Walk;
  // Names must be set before the walk starts, as the first operator "Do" with an operand looks
  // through this pointer.
  Walk.Names = &Names;
  // Without a page size the default QSizeF has a height of -1, which gives boxes above the page
  // that fail the margin checks of the caller.
  Walk.Height = Pdf.media_box_size(Page).value_or(QSizeF()).height();
  EXPECT_TRUE(Pdf.walk_page(Page, Walk));
  return Walk.Boxes;
}

// A framed box pasted from another rich-text editor (a frame that is no table, as Qt reads
// "-qt-table-type: frame"), holding text and a picture taller than a page's text: every export
// carries the text and the picture; the PDF prints the picture whole on one page, inside the
// margins, shown smaller; the Word file is a package the suite reads back, with the text and the
// picture.
TEST_F(ExportersTest, AFramedBoxPastedFromAnotherEditorExportsItsTextAndItsPictureWhole) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  QImage Tall(120, 2400, QImage::Format_RGB32);
  Tall.fill(Qt::darkBlue);
  const QString TallPath = path(QStringLiteral("tall.png"));
  ASSERT_TRUE(Tall.save(TallPath, "PNG"));
  const QString Picture = QStringLiteral("<img src=\"%1\" width=\"120\" height=\"2400\" />")
                              .arg(QUrl::fromLocalFile(TallPath).toString(QUrl::FullyEncoded));
  struct Case {
    const char* Name;
    const char* Html;  // the picture at PICTURE
  };
  // The same words and picture twice: directly in the frame, then in a cell of an ordinary table
  // within the frame, where the height has to be limited through one more level of nesting.
  const Case Cases[] = {
      {"in a box",
       "<p>Before the box.</p><table border=\"3\" style=\"-qt-table-type: frame; margin-top:12px; margin-bottom:6px; "
       "margin-left:4px; margin-right:4px;\"><tr><td><p>Boxed words of the well survey.</p><p>PICTURE</p>"
       "<p>Boxed words after the figure.</p></td></tr></table><p>After the box.</p>"},
      {"in a table's cell inside a box",
       "<p>Before the box.</p><table border=\"2\" style=\"-qt-table-type: frame; margin:9px;\"><tr><td>"
       "<p>Boxed words of the well survey.</p><table border=\"1\" cellspacing=\"2\" cellpadding=\"4\"><tr><td>Figure"
       "</td></tr><tr><td><p>PICTURE</p></td></tr></table><p>Boxed words after the figure.</p></td></tr></table>"
       "<p>After the box.</p>"},
  };
  const QStringList Words = {QStringLiteral("Before the box."), QStringLiteral("Boxed words of the well survey."),
                             QStringLiteral("Boxed words after the figure."), QStringLiteral("After the box.")};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Proposal Record;
    Record.Title = QStringLiteral("Wells");
    Record.ShowPageNumbers = false;
    Record.ContentHtml = QString::fromUtf8(C.Html).replace(QStringLiteral("PICTURE"), Picture);
    // The replacement touches the case name alone, so the first base is "out in_a_box": the space
    // after "out" stays, and the exports also prove themselves on a path with a space.
    const QString Base = path(QStringLiteral("out ") + QString::fromUtf8(C.Name).replace(QLatin1Char(' '), QLatin1Char('_')));

    export_as("pdf", Record, Base + QStringLiteral(".pdf"));
    const auto Pdf = PdfDocument::open(Base + QStringLiteral(".pdf"));
    ASSERT_NE(Pdf, nullptr);
    QString Printed;
    std::vector<std::pair<int, QRectF>> Drawn;
    for (int Page = 0; Page < Pdf->page_count(); ++Page) {
      // Pages are joined before the words are sought, and simplified() later turns line ends into
      // spaces, so a sentence wrapped over two lines is still found.
      Printed += Pdf->page_text(Page) + QLatin1Char('\n');
      for (const QRectF& Box : drawn_pictures(*Pdf, Page)) Drawn.emplace_back(Page, Box);
    }
    for (const QString& Each : Words)
      EXPECT_TRUE(Printed.simplified().contains(Each)) << Each.toStdString() << " in " << Printed.toStdString();
    // A picture cut across a page break would be drawn twice. This stops the test when nothing was
    // drawn, since the next step takes the first box.
    ASSERT_EQ(Drawn.size(), 1u) << "the picture is drawn once, on one page";
    constexpr double PT_PER_CM = 72.0 / 2.54;
    const QRectF Box = Drawn.front().second;
    // Without a least height, a picture shrunk to almost nothing would still meet the margin
    // limits below.
    EXPECT_GT(Box.height(), 100.0) << "the picture is printed";
    EXPECT_GE(Box.top(), Record.MarginTopCm * PT_PER_CM - 0.5);
    EXPECT_LE(Box.bottom(), 841.89 - Record.MarginBottomCm * PT_PER_CM + 0.5) << "the picture runs past the foot";
    // 120 / 2400 is 0.05, so a picture printed 600 points high must be between 27 and 33 points
    // wide.
    EXPECT_NEAR(Box.width() / Box.height(), 120.0 / 2400.0, 0.005) << "the picture keeps its proportions";

    export_as("docx", Record, Base + QStringLiteral(".docx"));
    const docx::Document Word = docx::Document::open(Base + QStringLiteral(".docx"));
    // Read back as the import reads a Word file: the text; and the picture as the package holds
    // it, drawn once in the body, no replacement mark in its place.
    const ImportedProposal Read = import_proposal_document(Base + QStringLiteral(".docx"));
    for (const QString& Each : Words) EXPECT_TRUE(Read.ContentHtml.contains(Each)) << Each.toStdString() << " in the Word file";
    // An a:blip element stands for a drawn picture, and its r:embed attribute names the
    // relationship that leads to the stored image part.
    const std::vector<docx::Element> Blips = Word.body().descendants(u"a:blip");
    ASSERT_EQ(Blips.size(), 1u) << "the picture in the Word file";
    const std::optional<docx::RelatedPart> Part = Word.related_part(Blips.front().attribute(u"r:embed").value_or(QString()));
    ASSERT_TRUE(Part.has_value());
    // The stored image keeps its full 120 by 2400 pixels; fitting it to the page may change only
    // the size at which it is shown.
    EXPECT_EQ(QImage::fromData(Part->Bytes).size(), Tall.size());
    QString WordText;
    for (const docx::Element& Text : Word.body().descendants(u"w:t")) WordText += Text.text();
    EXPECT_FALSE(WordText.contains(QChar::ObjectReplacementCharacter)) << "a replacement mark where the picture stands";

    // The legacy name carries the same package.
    export_as("doc", Record, Base + QStringLiteral(".doc"));
    EXPECT_EQ(read_file(Base + QStringLiteral(".doc")).size() > 0, true);
    // Opened with the same package reader, which goes by content and not by the extension. The
    // count of top-level body elements is compared rather than the bytes.
    const docx::Document Legacy = docx::Document::open(Base + QStringLiteral(".doc"));
    EXPECT_EQ(Legacy.body().children().size(), Word.body().children().size());

    export_as("html", Record, Base + QStringLiteral(".html"));
    export_as("md", Record, Base + QStringLiteral(".md"));
    export_as("txt", Record, Base + QStringLiteral(".txt"));
    const QString Html = QString::fromUtf8(read_file(Base + QStringLiteral(".html")));
    const QString Md = QString::fromUtf8(read_file(Base + QStringLiteral(".md")));
    const QString Txt = QString::fromUtf8(read_file(Base + QStringLiteral(".txt")));
    for (const QString& Each : Words) {
      EXPECT_TRUE(Html.contains(Each)) << Each.toStdString() << " in the HTML";
      EXPECT_TRUE(Md.contains(Each)) << Each.toStdString() << " in the Markdown";
      EXPECT_TRUE(Txt.contains(Each)) << Each.toStdString() << " in the text";
    }
    EXPECT_EQ(Html.count(QStringLiteral("<img")), 1) << "the picture in the HTML";
    EXPECT_EQ(Md.count(QStringLiteral("![")), 1) << "the picture in the Markdown";
    // Optional copies for looking at by eye. QFile::copy neither creates the folder nor overwrites
    // a file, and its result is ignored, so this cannot change the outcome of the test.
    if (qEnvironmentVariableIsSet("QZ_KEEP_FRAMED_EXPORTS")) {
      for (const char* Ext : {".pdf", ".docx", ".html", ".md", ".txt"})
        QFile::copy(Base + QString::fromLatin1(Ext), QStringLiteral("/tmp/secX_frame/") + QFileInfo(Base).fileName() + QString::fromLatin1(Ext));
    }
  }
}

}  // namespace
}  // namespace qz
