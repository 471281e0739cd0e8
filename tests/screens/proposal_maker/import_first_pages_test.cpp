// The first pages of an imported proposal as the writer sees them straight after the import: the
// same blocks, at the same sizes, as when the proposal is opened again, and as its stored text
// holds them; opened again and again, it changes and stores nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>

#include "core/db.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"
#include "services/docx/document.h"
#include "services/export/docx_exporter.h"
#include "support/mixed_docx.h"
#include "support/pdf_pages.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/test_paths.h"
#include "support/untouched_opening.h"
#include "support/wait.h"

namespace qz {
namespace {

using test::probe;

// Where the first pages end: after the Contents page, else after the cover; 0 without either.
int first_pages_end(const QTextDocument& Document) {
  int End = print_layout::cover_end_position(Document);
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  if (!Pages.empty()) End = std::max(End, Pages.front().End);
  return End;
}

// The blocks that start before End one by one: text, spacing (to the pixel the stored text
// keeps, the room the layout pass takes from below a cover included), breaks, and every run's
// size (a picture's width and height); a run without a size of its own counts as 0, or,
// IsSizeShown, as the document's type shows it.
std::string blocks_before(const QTextDocument& Document, int End, bool IsSizeShown = false) {
  std::string Out;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid() && Block.position() < End; Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    Out += "[" + Block.text().left(60).toStdString() + "] margins " + std::to_string(std::lround(Format.topMargin())) +
           "/" + std::to_string(std::lround(print_layout::own_bottom_margin(Format))) + " breaks " +
           std::to_string(int(Format.pageBreakPolicy())) + " runs";
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Run = It.fragment().charFormat();
      if (Run.isImageFormat()) {
        const QTextImageFormat Image = Run.toImageFormat();
        Out += " picture " + std::to_string(std::lround(Image.width())) + "x" + std::to_string(std::lround(Image.height()));
      } else {
        const double Unsized = IsSizeShown ? Document.defaultFont().pointSizeF() : 0.0;
        const double Size = Run.hasProperty(QTextFormat::FontPointSize) ? Run.fontPointSize() : Unsized;
        Out += " " + std::to_string(std::lround(Size * 10));
      }
    }
    Out += "\n";
  }
  return Out;
}

// The first pages block by block.
std::string first_pages(const QTextDocument& Document) { return blocks_before(Document, first_pages_end(Document)); }

// Every block of Document as it shows: its stored text gives a size to every run, in the type the
// document shows a run without one.
std::string shown_blocks(const QTextDocument& Document) {
  return blocks_before(Document, Document.characterCount(), true);
}

struct CorpusFile {
  const char* Path;  // in the corpus
  bool NeedsOfficeSuite;
};

void PrintTo(const CorpusFile& File, std::ostream* Out) { *Out << File.Path; }

// An import whose proposal is then opened again from the list, as the writer does.
class ImportedThenReopened : public test::ImportStartTest {
 protected:
  QTextDocument& document() const { return *probe(*Screen).editor()->document(); }
  QTimer& contents_refresh() const { return *Screen->templates().findChild<QTimer*>(QStringLiteral("ContentsRefreshTimer")); }
  // True once what the editor put off (the page rules' pass after a change, the placeholders'
  // paint) has run, and the Contents refresh the opening asked for.
  bool is_settled() const {
    if (contents_refresh().isActive() || Screen->is_reading_text()) return false;
    for (const QTimer* Timer : probe(*Screen).editor()->findChildren<QTimer*>())
      if (Timer->isSingleShot() && Timer->isActive()) return false;
    return true;
  }
  // Opens the proposal Id again from the list, as the writer does, once what the last opening
  // asked for has run.
  void reopen(std::int64_t Id) {
    ASSERT_TRUE(test::wait_until([&] { return is_settled(); }, test::GENEROUS_WAIT_MS));
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    // A long text is read on a worker: its pages are those it shows once it is in.
    ASSERT_TRUE(test::wait_until([&] { return !Screen->is_reading_text(); }, test::GENEROUS_WAIT_MS));
  }
  // Opens the stored proposal Id again, untouched since 2001, and checks that neither the opening
  // nor what it sets off afterwards changes or stores anything, and that it shows the first
  // pages the hand-over showed.
  void expect_reopening_changes_nothing(std::int64_t Id, const std::string& HandedOver,
                                        std::string (*Blocks)(const QTextDocument&) = first_pages) {
    ASSERT_TRUE(test::wait_until([&] { return is_settled(); }, test::GENEROUS_WAIT_MS));
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
    ASSERT_FALSE(Screen->open_proposal().has_unsaved_changes());
    test::UntouchedOpening Watch(*Screen, Id);
    reopen(Id);
    EXPECT_FALSE(document().isModified()) << "the opening's tidy changed the proposal";
    Watch.watch_changes(document());
    ASSERT_TRUE(test::wait_until([&] { return is_settled(); }, test::GENEROUS_WAIT_MS));
    Watch.expect_nothing_changed_or_stored(document());
    EXPECT_EQ(Blocks(document()), HandedOver) << "the blocks opened again";
  }
};

class ImportedFirstPagesTest : public ImportedThenReopened, public ::testing::WithParamInterface<CorpusFile> {};

// Every import shows its first pages at once at the sizes it keeps: the hand-over, its stored
// text and every later opening show the same; and opened twice, it is neither changed nor stored.
TEST_P(ImportedFirstPagesTest, ShowTheirSizesAtOnceAndKeepThemUnchangedAtEveryOpening) {
  if (GetParam().NeedsOfficeSuite && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed";
  Screen->show();
  ASSERT_TRUE(import(test::corpus_path(QString::fromLatin1(GetParam().Path))));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  const std::string HandedOver = first_pages(document());
  // What the hand-over stored is what it shows.
  ASSERT_TRUE(test::wait_until([&] { return is_settled(); }, test::GENEROUS_WAIT_MS));
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  {
    QTextDocument Stored;
    Stored.setDefaultFont(document().defaultFont());
    Stored.setHtml(Proposals.get_by_id(Id)->ContentHtml);
    EXPECT_EQ(first_pages(Stored), HandedOver) << "the stored text's first pages";
  }
  for (int Opening = 1; Opening <= 2; ++Opening) {
    SCOPED_TRACE("opening " + std::to_string(Opening));
    expect_reopening_changes_nothing(Id, HandedOver);
  }
}

// Word files beyond the corpus, mixing what proposals hold: straight after the import the editor
// shows every block as a reopen shows it, first pages and all, and opening it changes nothing.
class ImportedMixTest : public ImportedThenReopened, public ::testing::WithParamInterface<test::DocxMix> {};

TEST_P(ImportedMixTest, ShowsAfterAReopenWhatTheImportShowed) {
  Screen->show();
  const QString Path = Dir.filePath(QString::fromLatin1(GetParam().Name) + QStringLiteral(".docx"));
  {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::mixed_docx(GetParam()));
  }
  ASSERT_TRUE(import(Path));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  const QString Text = document().toPlainText();
  const std::string Blocks = shown_blocks(document());
  expect_reopening_changes_nothing(Id, Blocks, shown_blocks);
  EXPECT_EQ(document().toPlainText().toStdString(), Text.toStdString()) << "the text opened again";
}

// An imported cover is the editor's cover straight after the import, and the Word file of that
// proposal leaves it unnumbered and out of the total, as the PDF does: the pages after it count
// from 1.
TEST_F(ImportedThenReopened, AnImportedCoverIsUnnumberedInTheWordFileAsInThePdf) {
  Screen->show();
  for (const test::DocxMix& Mix :
       {test::DocxMix{.Name = "CoverLongTable", .HasCover = true, .TableRows = 60, .HasHeaderFooter = true},
        test::DocxMix{.Name = "CoverContents", .IsLetter = true, .HasCover = true, .HasContents = true,
                      .HasPictures = true, .HasHeadingRun = true, .HasHeaderFooter = true}}) {
    SCOPED_TRACE(Mix.Name);
    const QString Path = Dir.filePath(QString::fromLatin1(Mix.Name) + QStringLiteral(".docx"));
    {
      QFile File(Path);
      ASSERT_TRUE(File.open(QIODevice::WriteOnly));
      File.write(test::mixed_docx(Mix));
    }
    ASSERT_TRUE(import(Path));
    ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
        << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
    ASSERT_TRUE(test::wait_until([&] { return is_settled(); }, test::GENEROUS_WAIT_MS));
    EXPECT_EQ(print_layout::cover_page_count(document()), 1) << "the editor shows no cover";
    Proposal Record = *Screen->open_proposal().record();
    Record.ShowPageNumbers = true;
    const docx::Document Word = docx_exporter::build_docx(Record);
    const docx::Section Section = Word.sections().at(0);
    EXPECT_TRUE(Section.has_title_page()) << "the cover is numbered";
    EXPECT_EQ(Section.page_number_start(), std::optional<long long>(0)) << "the page after the cover is not page 1";
    EXPECT_FALSE(Section.header(docx::HeaderFooterKind::First));
    EXPECT_FALSE(Section.footer(docx::HeaderFooterKind::First));
  }
}

// An imported cover of one line, fitted to its page, keeps the rest of the page below it: the page
// after it still starts at its top, in the PDF export and in the editor, so that its heading
// stands with the text it heads and not alone at the foot of a page pushed down by the cover.
TEST_F(ImportedThenReopened, ThePageAfterAFittedCoverStartsAtItsTopInThePdfAndTheEditor) {
  Screen->show();
  ASSERT_TRUE(import(test::corpus_path(QStringLiteral("pdf/ogrants_barker_michelle_2021_sloan.pdf"))));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id);
  ASSERT_TRUE(test::wait_until([&] { return is_settled(); }, test::GENEROUS_WAIT_MS));
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  ASSERT_EQ(print_layout::cover_page_count(document()), 1);
  const Proposal Saved = *Proposals.get_by_id(*Screen->open_proposal().record()->Id);
  std::unique_ptr<QTextDocument> Copy;
  const int Printed = test::paginate_as_pdf(Saved, Dir.filePath(QStringLiteral("printed.pdf")), Copy);
  // The first block after the cover, and the heading with the line under it.
  const QTextBlock Opening = Copy->findBlock(print_layout::cover_end_position(*Copy));
  const auto find = [](const QTextDocument& Document, const QString& Start) {
    for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
      if (Block.text().startsWith(Start)) return Block;
    return QTextBlock();
  };
  const QTextBlock Heading = find(*Copy, QStringLiteral("PROJECT INFORMATION"));
  const QTextBlock Text = find(*Copy, QStringLiteral("Principal Investigator"));
  ASSERT_TRUE(Opening.isValid() && Heading.isValid() && Text.isValid());
  const double PageHeight = Copy->pageSize().height();
  const auto page_of = [&](const QTextDocument& Document, const QTextBlock& Block) {
    return print_layout::page_index_at(print_layout::first_line_top(Document, Block), Document.pageSize().height());
  };
  EXPECT_EQ(page_of(*Copy, Opening), 1);
  // Nothing but the root frame's top margin and the block's own above it on its page.
  const double Below = print_layout::first_line_top(*Copy, Opening) - print_layout::as_laid_out(PageHeight) -
                       Copy->rootFrame()->frameFormat().topMargin();
  EXPECT_LE(Below, Opening.blockFormat().topMargin() + 1) << "the page after the cover starts lower";
  EXPECT_EQ(page_of(*Copy, Heading), 1);
  EXPECT_EQ(page_of(*Copy, Text), page_of(*Copy, Heading)) << "the heading stands alone at the foot of its page";
  // The editor shows the same pages.
  ProposalEditor& Editor = *probe(*Screen).editor();
  EXPECT_EQ(Editor.page_count(), Printed);
  EXPECT_EQ(Editor.page_of_block(find(document(), QStringLiteral("PROJECT INFORMATION"))), 2);
  EXPECT_EQ(Editor.page_of_block(find(document(), QStringLiteral("Principal Investigator"))), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, ImportedMixTest,
    ::testing::Values(test::DocxMix{.Name = "Biosketch", .IsLetter = true, .IsBiosketch = true},
                      test::DocxMix{.Name = "BiosketchA4WithHeaderFooter", .HasHeaderFooter = true, .IsBiosketch = true,
                                    .IsBreakRendered = true},
                      test::DocxMix{.Name = "CoverContentsPictures", .HasCover = true, .HasContents = true,
                                    .HasPictures = true},
                      test::DocxMix{.Name = "CoverLongTableLetter", .IsLetter = true, .HasCover = true,
                                    .TableRows = 60, .HasHeaderFooter = true},
                      test::DocxMix{.Name = "ContentsHeadingRunKeepChain", .HasContents = true,
                                    .HasHeadingRun = true, .HasKeepChain = true},
                      test::DocxMix{.Name = "BreaksPicturesLetter", .IsLetter = true, .HasPictures = true,
                                    .HasBreaks = true, .HasHeaderFooter = true},
                      test::DocxMix{.Name = "Everything", .HasCover = true, .HasContents = true, .HasPictures = true,
                                    .TableRows = 40, .HasHeadingRun = true, .HasKeepChain = true, .HasBreaks = true,
                                    .HasHeaderFooter = true},
                      test::DocxMix{.Name = "EverythingLetter", .IsLetter = true, .HasCover = true,
                                    .HasContents = true, .HasPictures = true, .TableRows = 40, .HasHeadingRun = true,
                                    .HasKeepChain = true, .HasBreaks = true, .HasHeaderFooter = true}),
    [](const ::testing::TestParamInfo<test::DocxMix>& Info) { return std::string(Info.param.Name); });

// For review under Xvfb (-platform xcb, QZ_SCREENSHOT_DIR set): the window straight after the
// import of the sloan proposal and after it is opened again, side by side, at both window sizes.
TEST_F(ImportedFirstPagesTest, DISABLED_FirstSheetAfterTheImportAndAfterAReopenScreenshot) {
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
    Screen->resize(Size);
    Screen->show();
    ASSERT_TRUE(import(test::corpus_path(QStringLiteral("pdf/ogrants_barker_michelle_2021_sloan.pdf"))));
    const std::int64_t Id = *Screen->open_proposal().record()->Id;
    ASSERT_TRUE(test::wait_until([&] { return !contents_refresh().isActive(); }, test::GENEROUS_WAIT_MS));
    QCoreApplication::processEvents();
    const QPixmap Imported = Screen->grab();
    reopen(Id);
    ASSERT_TRUE(test::wait_until([&] { return !contents_refresh().isActive(); }, test::GENEROUS_WAIT_MS));
    QCoreApplication::processEvents();
    const QPixmap Reopened = Screen->grab();
    QPixmap Both(Imported.width() + Reopened.width(), std::max(Imported.height(), Reopened.height()));
    Both.fill(Qt::white);
    {
      QPainter Painter(&Both);
      Painter.drawPixmap(0, 0, Imported);
      Painter.drawPixmap(Imported.width(), 0, Reopened);
    }
    if (!Folder.isEmpty()) {
      EXPECT_TRUE(Both.save(QDir(Folder).filePath(QStringLiteral("import_then_reopen_%1.png").arg(Size.width()))));
    }
  }
}

// Every Word and PDF file of the corpus the import reads into a proposal. Left out are the files
// the import refuses: the damaged Word file (poi_truncated62886.docx), the password-protected
// ones (poi_PasswordProtected.doc, pdfplumber_password-example.pdf), the WordPerfect file
// (tika_testWordPerfect_42.doc), the empty PDF and the scanned page.
INSTANTIATE_TEST_SUITE_P(
    Corpus, ImportedFirstPagesTest,
    ::testing::Values(CorpusFile{"docx/hhs-nofo_lists.docx", false},
                      CorpusFile{"docx/poi_60316_template-content-controls.docx", false},
                      CorpusFile{"docx/poi_60329_research-protocol-summary.docx", false},
                      CorpusFile{"docx/poi_61787_headings-and-prompts.docx", false},
                      CorpusFile{"docx/poi_Bug51170_ngo-statutes-pt.docx", false},
                      CorpusFile{"docx/poi_form_footnotes_visa-form-pt-en.docx", false},
                      CorpusFile{"docx/sct-first-page-hdrftr.docx", false},
                      CorpusFile{"docx/tbl-cell-access.docx", false},
                      CorpusFile{"docx/tika_testWORD_various.docx", false},
                      CorpusFile{"doc/poi_53379_application-guidance.doc", true},
                      CorpusFile{"doc/poi_64132_edital-pt.doc", true},
                      CorpusFile{"doc/poi_Fuzzed.doc", true},
                      CorpusFile{"doc/poi_Lists.doc", true},
                      CorpusFile{"doc/poi_ThreeColHeadFoot.doc", true},
                      CorpusFile{"doc/poi_parentinvguid_us-ed-title-I-guidance.doc", true},
                      CorpusFile{"doc/poi_table-merges.doc", true},
                      CorpusFile{"doc/poi_Word95.doc", true},
                      CorpusFile{"doc/tika_testWORDML_tableInsideParagraph.doc", true},
                      CorpusFile{"pdf/ogrants_barker_michelle_2021_sloan.pdf", false},
                      CorpusFile{"pdf/ogrants_reisinger_alexander_2022_nsf.pdf", false},
                      CorpusFile{"pdf/pdf-lib_fancy_fields.pdf", false},
                      CorpusFile{"pdf/pdf-lib_with_xfa_fields.pdf", false},
                      CorpusFile{"pdf/pdfjs_160F-2019_fr-form.pdf", false},
                      CorpusFile{"pdf/pdfjs_ArabicCIDTrueType.pdf", false},
                      CorpusFile{"pdf/pdfjs_bug1815476_es-xfa-form.pdf", false},
                      CorpusFile{"pdf/pdfplumber_2023-06-20-PV_fr.pdf", false},
                      CorpusFile{"pdf/pdfplumber_federal-register-2020-17221.pdf", false},
                      CorpusFile{"pdf/pdfplumber_malformed-from-issue-932.pdf", false},
                      CorpusFile{"pdf/pdfplumber_nics-background-checks-2015-11.pdf", false},
                      CorpusFile{"pdf/pdfplumber_word365_structure_fr.pdf", false}),
    [](const ::testing::TestParamInfo<CorpusFile>& Info) {
      std::string Name = QFileInfo(QString::fromLatin1(Info.param.Path)).completeBaseName().toStdString();
      for (char& C : Name)
        if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
      return Name;
    });

}  // namespace
}  // namespace qz
