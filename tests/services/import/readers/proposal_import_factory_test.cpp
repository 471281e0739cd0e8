/*
 * Checks which importer a path gets and what the import then yields or throws. Files that exist
 * are written with deliberately misleading names, so their contents have to decide; paths that
 * don't exist leave just the extension to go by. Word conversion runs against a fake converter
 * passed in through a converter list, which makes results repeatable, while a second fixture uses
 * the real chain and skips itself without soffice. Tests that convert also follow the temporary
 * copy, which has to live as long as some holder of the import result does.
 */
#include "services/import/readers/proposal_import.h"

#include "services/docx/docx_fixtures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

namespace qz {
namespace {

// QFile::encodeName yields the bytes Qt itself uses for file names, so the importer opens the same
// file that the fixture wrote.
std::filesystem::path fs_path(const QString& Path) { return std::filesystem::path(QFile::encodeName(Path).toStdString()); }

// Text goes into the XML as is, so a caller must escape characters such as & and < itself.
QByteArray paragraph(const QByteArray& Text) { return "<w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p>"; }

// A converter that stands in for an office suite: it writes a fixed .docx where the real one would
// put its output, or fails when it has no document to write.
class FixtureConverter : public DocConverter {
 public:
  // Inside the initializer the argument Docx is the parameter, which hides the member of the same
  // name.
  explicit FixtureConverter(QByteArray Docx) : Docx(std::move(Docx)) {}
  QString name() const override { return QStringLiteral("fixture converter"); }
  bool is_high_fidelity() const override { return false; }
  // Reporting itself available keeps the outcome independent of what the machine has installed.
  bool is_available() const override { return true; }
  // SourcePath supplies just the name and is never opened: old.doc becomes old.docx in OutputDir,
  // whatever old.doc contains.
  QString convert(const QString& SourcePath, const QString& OutputDir) const override {
    if (Docx.isEmpty()) throw ConverterRunError(QStringLiteral("the fixture has no document"));
    const QString Output = QDir(OutputDir).filePath(import_file_types::detail::file_stem(SourcePath) + QStringLiteral(".docx"));
    QFile File(Output);
    File.open(QIODevice::WriteOnly);
    File.write(Docx);
    return Output;
  }
  // Written out unchanged and not checked, so a test can pass bytes that are no Word package to
  // make the later reading fail. Empty means the conversion itself fails.
  QByteArray Docx;
};

// With a single converter in the list there is no fallback, so its failure is the failure of the
// whole conversion.
DocConverterList fixture_chain(const QByteArray& Docx) { return {std::make_shared<FixtureConverter>(Docx)}; }

class ImporterFactoryTest : public test::TempDirTest {
 protected:
  // Serves as the source to convert. Its words don't reach the result, because the fixture
  // converter answers with its own document.
  const QByteArray RTF = "{\\rtf1 one two three four five\\par}";
  const QByteArray FIVE_WORDS = test::make_docx(paragraph("one two three four five"));
};

TEST_F(ImporterFactoryTest, ExistingFilesGoByTheirRealKindNotTheirName) {
  const QString Docx = write_file(QStringLiteral("real.docx"), FIVE_WORDS);
  const QString DocxNamedDoc = write_file(QStringLiteral("renamed.doc"), FIVE_WORDS);
  const QString RtfNamedDocx = write_file(QStringLiteral("really-rtf.docx"), RTF);
  const QString Html = write_file(QStringLiteral("saved.doc"), "<html><body><p>one two</p></body></html>");
  // The importer is a temporary that lives to the end of the statement, so the raw pointer is
  // compared here and not kept.
  EXPECT_NE(dynamic_cast<DocxProposalImporter*>(ProposalImporterFactory::create(fs_path(Docx)).get()), nullptr);
  EXPECT_NE(dynamic_cast<DocxProposalImporter*>(ProposalImporterFactory::create(fs_path(DocxNamedDoc)).get()), nullptr);
  EXPECT_NE(dynamic_cast<DocProposalImporter*>(ProposalImporterFactory::create(fs_path(RtfNamedDocx)).get()), nullptr);
  // HTML saved under a .doc name goes to the same importer as RTF, the one that converts first.
  EXPECT_NE(dynamic_cast<DocProposalImporter*>(ProposalImporterFactory::create(fs_path(Html)).get()), nullptr);

  const ImportedProposal R = import_proposal_document(Docx);
  EXPECT_EQ(R.FileKind, QStringLiteral("docx"));
  EXPECT_EQ(R.WordCount, 5);
}

TEST_F(ImporterFactoryTest, MissingPathsGoByTheirLowerCasedExtension) {
  EXPECT_NE(dynamic_cast<DocxProposalImporter*>(ProposalImporterFactory::create(fs_path(path("NEW.DOCX"))).get()), nullptr);
  EXPECT_NE(dynamic_cast<DocProposalImporter*>(ProposalImporterFactory::create(fs_path(path("old.Doc"))).get()), nullptr);
  // The Word importer's own read error reports the missing file.
  try {
    // Handlers are tried in order, so the refusal type is listed first to tell it apart from a
    // read error. FAIL records the failure and returns; it doesn't throw, so neither handler
    // catches it.
    import_proposal_document(path("gone.docx"));
    FAIL() << "a missing file was imported";
  } catch (const UnsupportedProposalFormatError&) {
    FAIL() << "a supported extension was refused";
  } catch (const ProposalImportError& E) {
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("This Word file could not be read ("))) << E.message().toStdString();
  }
}

TEST_F(ImporterFactoryTest, RefusalsCarryTheMessageToShow) {
  const QString Empty = write_file(QStringLiteral("empty.docx"), {});
  const QString Junk = write_file(QStringLiteral("junk.doc"), "plain words, no document");
  // The first two paths are never created and are judged by extension: notes.TXT is reported as
  // .txt, and README, having none, gets the general wording. The others are existing files refused
  // for their contents, even though their extensions are supported.
  const struct {
    QString Path;
    QString Message;
  } Cases[] = {
      {path("notes.TXT"), QStringLiteral(".txt can't be imported. Import a .docx, .doc or .pdf file.")},
      {path("README"), QStringLiteral("That file type can't be imported. Import a .docx, .doc or .pdf file.")},
      {Empty, QStringLiteral("That file is empty. Choose the proposal, template or outline file again.")},
      {Junk, QStringLiteral("This file is damaged or is not a Word or PDF file. Quillora imports .docx, .doc and .pdf files — open "
                            "it in Word and save it as .docx or PDF, then import that copy.")},
      {test::corpus_path(QStringLiteral("doc/tika_testWordPerfect_42.doc")),
       QStringLiteral("This file is damaged or is not a Word or PDF file. Quillora imports .docx, .doc and .pdf files — open "
                      "it in Word and save it as .docx or PDF, then import that copy.")},
      {test::corpus_path(QStringLiteral("pdf/pdfplumber_password-example.pdf")),
       QStringLiteral("This PDF is password-protected. Open it, save an unprotected copy, and import that.")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path.toStdString());
    try {
      import_proposal_document(C.Path);
      // ADD_FAILURE lets the loop go on to the next case, where FAIL would end the test.
      ADD_FAILURE() << "imported";
    } catch (const UnsupportedProposalFormatError& E) {
      EXPECT_EQ(E.message(), C.Message);
    }
  }
}

TEST_F(ImporterFactoryTest, PdfFilesGetThePdfImporterWhateverTheirName) {
  // Just enough of a PDF to be recognised by its contents. The test creates the importer but never
  // loads the file.
  const QString PdfNamedDoc = write_file(QStringLiteral("really-pdf.doc"), "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
  for (const QString& Path : {PdfNamedDoc, path("later.pdf")}) {
    SCOPED_TRACE(Path.toStdString());
    EXPECT_NE(dynamic_cast<PdfProposalImporter*>(ProposalImporterFactory::create(fs_path(Path)).get()), nullptr);
  }
}

TEST_F(ImporterFactoryTest, DocImportReadsTheConvertedFileUnderTheSourcesName) {
  const QString Source = write_file(QStringLiteral("call for proposals.docx"), RTF);
  auto Importer = ProposalImporterFactory::create(fs_path(Source));
  // Borrowed from Importer, which must stay alive while Doc is used.
  auto* Doc = dynamic_cast<DocProposalImporter*>(Importer.get());
  ASSERT_NE(Doc, nullptr);
  // Has to happen before load(), or the import would run with the converters the factory supplied.
  Doc->converters_ = fixture_chain(FIVE_WORDS);
  const ImportedProposal R = Doc->load();
  // The converted document has no heading, so the title falls back to the source's name without
  // its extension.
  EXPECT_EQ(R.Title, QStringLiteral("call for proposals"));
  EXPECT_EQ(R.SourceFileName, QStringLiteral("call for proposals.docx"));
  // The kind describes the source's contents: rtf, neither the .docx of its name nor that of the
  // converted copy.
  EXPECT_EQ(R.FileKind, QStringLiteral("rtf"));
  EXPECT_EQ(R.ConverterName, QStringLiteral("fixture converter"));
  // An assertion rather than an expectation, because front() on an empty list is undefined.
  ASSERT_FALSE(R.Warnings.isEmpty());
  EXPECT_EQ(R.Warnings.front(), QStringLiteral("Converted from .doc with the fixture converter — check the layout."));
  EXPECT_TRUE(QFileInfo(R.ReadablePath).isFile());
  // Source and converted copy are both called "call for proposals.docx" here, so only the separate
  // folder keeps the conversion from overwriting the user's file.
  EXPECT_NE(QFileInfo(R.ReadablePath).absoluteFilePath(), QFileInfo(Source).absoluteFilePath());
  EXPECT_TRUE(R.ReadablePath.contains(QStringLiteral("/qz_doc_"))) << R.ReadablePath.toStdString();
  EXPECT_EQ(R.WordCount, 5);
  EXPECT_TRUE(R.ContentHtml.contains(QStringLiteral("one two three four five")));
}

TEST_F(ImporterFactoryTest, DocImportKeepsARealTitle) {
  // The paragraph refers to its style by the id Heading1, so the style definition in the last
  // argument must carry the same id.
  const QByteArray Titled = test::make_docx(
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Clean Water</w:t></w:r></w:p>" + paragraph("for every school"),
      {}, {},
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>");
  const QString Source = write_file(QStringLiteral("old.doc"), RTF);
  const ImportedProposal R = DocProposalImporter(fs_path(Source), fixture_chain(Titled)).load();
  // A heading in the converted document wins over the file name, which would have given "old".
  EXPECT_EQ(R.Title, QStringLiteral("Clean Water"));
  EXPECT_EQ(R.SourceFileName, QStringLiteral("old.doc"));
}

TEST_F(ImporterFactoryTest, FailedConversionBecomesAnImportErrorWithTheSameText) {
  const QString Source = write_file(QStringLiteral("old.doc"), RTF);
  try {
    // The empty byte array makes the converter throw. Its name and its text, joined by a colon,
    // form the part in brackets of the expected message.
    DocProposalImporter(fs_path(Source), fixture_chain({})).load();
    FAIL() << "nothing converted, yet imported";
  } catch (const ProposalImportError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("This .doc file could not be converted (fixture converter: the fixture has no document). "
                                          "Open it in Word or LibreOffice, save it as .docx or PDF, and import that copy."));
    try {
      // Returns normally when E carries no nested exception, so reaching the next line means the
      // cause was lost.
      std::rethrow_if_nested(E);
      ADD_FAILURE() << "no cause kept";
    } catch (const ImportFileError& Cause) {
      EXPECT_EQ(Cause.message(), E.message());
    }
  }
}

// The converted copy of a user's document lies in the system's temporary folder, outside the data
// folder: it stays readable while the import's result is held and goes with it, and a conversion
// or a reading that fails leaves nothing there.
TEST_F(ImporterFactoryTest, TheConvertedCopyGoesWithTheImportsResult) {
  test::ScopedEnv Env;
  const QString Temporary = path(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(Temporary));
  // On Unix, Qt takes its temporary folder from TMPDIR. Pointing it at an empty folder of the
  // test's own makes every leftover visible, and the folder must exist before anything can be
  // created in it.
  Env.set("TMPDIR", Temporary.toStdString());
  // Lists the folder afresh on each call. Hidden entries count as leftovers too, while . and ..
  // are left out because they are always present.
  const auto left_behind = [&] { return QDir(Temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
  const QString Source = write_file(QStringLiteral("old.doc"), RTF);
  {
    // The importer is gone after this statement, so the result itself has to keep the converted
    // copy alive. The optional lets the test destroy that result at a chosen moment.
    std::optional<ImportedProposal> Result = DocProposalImporter(fs_path(Source), fixture_chain(FIVE_WORDS)).load();
    EXPECT_TRUE(Result->ReadablePath.startsWith(Temporary + QStringLiteral("/qz_doc_"))) << Result->ReadablePath.toStdString();
    const ImportedProposal Copy = *Result;
    // Drops the first of two holders; the file must survive until Copy goes out of scope at the
    // end of the block.
    Result.reset();
    EXPECT_TRUE(QFileInfo(Copy.ReadablePath).isFile()) << "a holder of the result still reads the copy";
  }
  EXPECT_EQ(left_behind(), QStringList());

  // A converter that writes no readable document, and none at all.
  for (const QByteArray& Written : {QByteArray("not a Word package"), QByteArray()}) {
    // The first value gets past the converter's empty check, so a file is written and the reading
    // fails afterwards. The second throws before anything is written. Both ways out must clean up.
    EXPECT_THROW(DocProposalImporter(fs_path(Source), fixture_chain(Written)).load(), ProposalImportError);
    EXPECT_EQ(left_behind(), QStringList()) << Written.toStdString();
  }
}

// The converter chain of the machine, with LibreOffice doing the work.
class RealConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without LibreOffice reports a
    // skip and not a failure.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "soffice is not installed";
  }
};

TEST_F(RealConversionTest, LegacyWordFilesConvertThroughTheChain) {
  // The Word 2003 XML file is taken for HTML by the file kind check, so its converter is not
  // pinned here: the chain may end in the built-in reader for it.
  const struct {
    const char* Name;
    const char* Kind;
    // Null means the converter's name is not compared, just required to be non-empty.
    const char* Converter;
    const char* Text;
  } Cases[] = {
      {"poi_Lists.doc", "doc", "LibreOffice", "Unordered list 1"},
      {"poi_ThreeColHeadFoot.doc", "doc", "LibreOffice", "HEADING TEXT"},
      {"tika_testWORDML_tableInsideParagraph.doc", "html", nullptr, "tic-tac-toe"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const ImportedProposal R = import_proposal_document(test::corpus_path(QStringLiteral("doc/") + QLatin1String(C.Name)));
    if (C.Converter != nullptr) {
      EXPECT_EQ(R.ConverterName, QLatin1String(C.Converter));
    }
    EXPECT_FALSE(R.ConverterName.isEmpty());
    EXPECT_EQ(R.FileKind, QLatin1String(C.Kind));
    EXPECT_EQ(R.SourceFileName, QLatin1String(C.Name));
    EXPECT_FALSE(R.Blocks.empty());
    EXPECT_TRUE(QFileInfo(R.ReadablePath).isFile());
    EXPECT_TRUE(R.ContentHtml.contains(QLatin1String(C.Text)));
  }
  const ImportedProposal HeadFoot = import_proposal_document(test::corpus_path(QStringLiteral("doc/poi_ThreeColHeadFoot.doc")));
  // The whole string is compared, so the order of the columns and the tab or space between them
  // are part of what is checked.
  EXPECT_EQ(HeadFoot.HeaderText, QStringLiteral("First header column!\tMid header Right header!"));
  EXPECT_EQ(HeadFoot.FooterText, QStringLiteral("Footer Left\tFooter Middle Footer Right"));
}

TEST_F(RealConversionTest, PasswordProtectedWordFileFailsWithAClearMessage) {
  try {
    import_proposal_document(test::corpus_path(QStringLiteral("doc/poi_PasswordProtected.doc")));
    FAIL() << "an encrypted file was imported";
  } catch (const ProposalImportError& E) {
    // Only the start and the end are compared, since the text between them depends on which
    // converters ran and what they reported.
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("This .doc file could not be converted ("))) << E.message().toStdString();
    EXPECT_TRUE(E.message().endsWith(QStringLiteral("import that copy."))) << E.message().toStdString();
  }
}

}  // namespace
}  // namespace qz
