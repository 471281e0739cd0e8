/*
 * Exercises the import check from outside: files are written to a temporary directory or taken
 * from the test corpus, passed to detect_file_kind or check_import_file, and the kind, the verdict
 * and the exact message are compared. Detection gives only a kind, while the check adds acceptance
 * and a message that stays empty on success. The expected messages are shared constants, so the
 * written-file tests and the corpus table hold the checker to the same wording. One test changes
 * the capabilities of a short-lived thread, and the last ones cover the library loader and the
 * published constants.
 */
#include "services/import/readers/file_types.h"
#include "services/import/readers/file_types_ole.h"

#include "services/docx/docx_fixtures.h"
#include "services/import/file_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace qz {
namespace {

using namespace import_file_types;

const QString DAMAGED = QStringLiteral(
    "This file is damaged or is not a Word or PDF file. Quillora imports .docx, .doc and .pdf files — open it in Word "
    "and save it as .docx or PDF, then import that copy.");
const QString EMPTY = QStringLiteral("That file is empty. Choose the proposal, template or outline file again.");
// Kept apart from a file that exists but denies reading, which gets a message with the system's
// own reason instead.
const QString MISSING = QStringLiteral("That file could not be opened. Check it still exists and try again.");
const QString TOO_LARGE =
    QStringLiteral("That file is larger than 50 MB. Save a copy without large pictures, or split it, and import that.");
const QString PDF_PASSWORD =
    QStringLiteral("This PDF is password-protected. Open it, save an unprotected copy, and import that.");

class ImportCheckTest : public test::TempDirTest {
 protected:
  // Writes a compound file holding a WordDocument stream and its 0Table stream. The container
  // signature alone does not make a Word file: the ole-bad.doc case below has that signature
  // followed by zeros and stays unknown.
  QString word_doc() const {
    const QString Path = path(QStringLiteral("real.doc"));
    const test::TestWord97 W = test::make_word97({{QStringLiteral("Text.\r"), true}});
    test::write_compound_file(Path, {{"WordDocument", W.WordDocument}, {"0Table", W.Table}});
    return Path;
  }
};

TEST_F(ImportCheckTest, TheKindComesFromTheFirstBytes) {
  const QByteArray Docx = test::make_docx("<w:p/>");
  // The four marker bytes must end within the first 1024. At offset 1020, %PDF fills bytes 1020 to
  // 1023 and is found; at 1021 its last letter lands on byte 1024 and the file is unknown.
  QByteArray PdfAt1020(1020, ' ');
  PdfAt1020 += "%PDF-1.4";
  QByteArray PdfAt1021(1021, ' ');
  PdfAt1021 += "%PDF-1.4";
  // The opening p tag puts the html tag at offset 603, too late to count, and a leading p tag is
  // not enough by itself.
  QByteArray LateHtml(600, ' ');
  LateHtml.prepend("<p>");
  LateHtml += "<html>";
  // Word's namespace starts at offset 505 here and makes the file HTML although it has no html tag
  // or doctype.
  QByteArray WordHtml(500, ' ');
  WordHtml.prepend("<div>");
  WordHtml += "xmlns:w=\"urn:schemas-microsoft-com:office:word\"";
  // Zip entry names are stored uncompressed, so %PDF appears in the archive's first bytes. The
  // expected kind is PDF, which fixes the precedence: the PDF marker wins over the zip signature.
  const QByteArray ZipWithPdf = test::make_zip({{"x%PDF", "y"}});
  // Names often contradict the bytes, to show that the extension has no say. Letter case matters
  // for the RTF opening and for the zip entry word/document.xml, but not for HTML tags. A byte
  // order mark and white space may come before the RTF brace. The UTF-16 row passes its length, 2
  // + 6 × 2 = 14, because the bytes contain zeros that would otherwise end the string early.
  const struct {
    const char* Name;
    QByteArray Bytes;
    QStringView Kind;
  } Cases[] = {
      {"a.pdf", "%PDF-1.7\n", KIND_PDF},
      {"renamed.pdf", Docx, KIND_DOCX},
      {"photo.docx", QByteArray::fromHex("FFD8FFE000104A464946"), KIND_UNKNOWN},
      {"at1020.doc", PdfAt1020, KIND_PDF},
      {"at1021.doc", PdfAt1021, KIND_UNKNOWN},
      {"zip-with-marker.docx", ZipWithPdf, KIND_PDF},
      {"sheet.xlsx", test::make_zip({{"xl/workbook.xml", "<x/>"}}), KIND_UNKNOWN},
      {"odd-name.docx", test::make_zip({{"Word/Document.xml", "<x/>"}}), KIND_UNKNOWN},
      {"broken.docx", "PK\x03\x04 not really a zip archive", KIND_UNKNOWN},
      {"rtf.doc", "\xEF\xBB\xBF\r\n \t{\\rtf1 Hello}", KIND_RTF},
      {"caps.doc", "{\\RTF1 Hello}", KIND_UNKNOWN},
      {"page.doc", "\n\n<!DOCTYPE HTML><title>x</title>", KIND_HTML},
      {"tag.doc", "<HTML><body>x</body></HTML>", KIND_HTML},
      {"late.doc", LateHtml, KIND_UNKNOWN},
      {"word.doc", WordHtml, KIND_HTML},
      {"utf16.doc", QByteArray("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14), KIND_UNKNOWN},
      {"ole-bad.doc", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\0'), KIND_UNKNOWN},
      {"text.doc", "plain words", KIND_UNKNOWN},
  };
  for (const auto& C : Cases) {
    const QString Path = write_file(QString::fromLatin1(C.Name), C.Bytes);
    EXPECT_EQ(detect_file_kind(Path), C.Kind) << C.Name;
  }
  EXPECT_EQ(detect_file_kind(word_doc()), KIND_DOC);
  // Detection has no error channel: a file that is not there is simply unknown, and only
  // check_import_file tells the two apart.
  EXPECT_EQ(detect_file_kind(path(QStringLiteral("missing.doc"))), KIND_UNKNOWN);
}

TEST_F(ImportCheckTest, RefusalsCarryTheirFixedMessages) {
  // Folds a result into a tuple of standard strings, so one comparison covers kind, verdict and
  // message, and a mismatch prints as readable text.
  const auto check = [&](const QString& Path) {
    const FileCheck C = check_import_file(Path);
    return std::make_tuple(C.Kind.toStdString(), C.IsAccepted, C.Message.toStdString());
  };
  const auto refused = [](QStringView Kind, const QString& Message) {
    return std::make_tuple(Kind.toString().toStdString(), false, Message.toStdString());
  };
  const auto accepted = [](QStringView Kind) { return std::make_tuple(Kind.toString().toStdString(), true, std::string()); };

  EXPECT_EQ(check(path(QStringLiteral("gone.docx"))), refused(KIND_UNKNOWN, MISSING));
  EXPECT_EQ(check(path()), refused(KIND_UNKNOWN, MISSING));
  EXPECT_EQ(check(write_file(QStringLiteral("empty.pdf"), {})), refused(KIND_UNKNOWN, EMPTY));
  EXPECT_EQ(check(write_file(QStringLiteral("pic.docx"), "\xFF\xD8\xFF")), refused(KIND_UNKNOWN, DAMAGED));
  EXPECT_EQ(check(write_file(QStringLiteral("page.doc"), "<html></html>")), accepted(KIND_HTML));
  EXPECT_EQ(check(word_doc()), accepted(KIND_DOC));

  // The size limit is inclusive.
  const QString Limit = path(QStringLiteral("limit.rtf"));
  {
    // The inner scope closes the file before it is checked. Resizing keeps the RTF opening and
    // extends the file to the exact limit without writing 50 MB from memory.
    QFile File(Limit);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("{\\rtf1 x}");
    ASSERT_TRUE(File.resize(MAX_IMPORT_FILE_BYTES));
  }
  EXPECT_EQ(check(Limit), accepted(KIND_RTF));
  {
    QFile File(Limit);
    ASSERT_TRUE(File.resize(MAX_IMPORT_FILE_BYTES + 1));
  }
  // One byte more and the kind is unknown too, although the opening bytes are still RTF: size is
  // judged ahead of content.
  EXPECT_EQ(check(Limit), refused(KIND_UNKNOWN, TOO_LARGE));
}

// Takes from the calling thread alone the right to read files whatever their permissions say
// (an administrator account has it), so that a file without read permission is refused as it is
// for any other user. Capabilities belong to each thread: the rest of the process keeps them.
bool lose_read_override_on_this_thread() {
  // Process id 0 means the calling thread. Version 3 splits the capability sets over two 32-bit
  // words, hence the array.
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &Header, Data) != 0) return false;
  // Reading the current sets first matters because capset replaces them whole. Capabilities 1 and
  // 2 both fall in word 0, so bits 1 and 2 are cleared there and the others stay. An ordinary user
  // has them clear already, and the call still succeeds.
  for (const int Cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) Data[Cap / 32].effective &= ~(1u << (Cap % 32));
  return ::syscall(SYS_capset, &Header, Data) == 0;
}

TEST_F(ImportCheckTest, AFileWithoutReadPermissionIsCalledUnreadableNotDamaged) {
  const QString Path = write_file(QStringLiteral("locked.docx"), test::make_docx("<w:p/>"));
  ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), 0), 0);
  bool IsDropped = false;
  FileCheck Locked;
  // The check has to run on the thread that gave up the right. If that failed, Locked keeps its
  // initial value and the assertion after the join stops the test before it is looked at.
  std::thread Reader([&] {
    IsDropped = lose_read_override_on_this_thread();
    if (IsDropped) Locked = check_import_file(Path);
  });
  // Joining makes IsDropped and Locked safe to read here, and must come before any assertion that
  // can return, since destroying a joinable thread ends the process.
  Reader.join();
  ASSERT_TRUE(IsDropped);
  EXPECT_FALSE(Locked.IsAccepted);
  EXPECT_EQ(Locked.Kind, KIND_UNKNOWN);
  EXPECT_EQ(Locked.Message, os_read_failure_message(QStringLiteral("Quillora cannot read"), Path, EACCES,
                                                    QStringLiteral("Then import it again.")));
  // The expected text above comes from the same helper family as the message, so these checks look
  // for the essential parts independently.
  EXPECT_TRUE(Locked.Message.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << Locked.Message.toStdString();
  EXPECT_TRUE(Locked.Message.contains(QStringLiteral("Give your account permission to read it."))) << Locked.Message.toStdString();
  EXPECT_FALSE(Locked.Message.contains(QStringLiteral("damaged"))) << Locked.Message.toStdString();
  // Given back its permission, the same file is accepted.
  ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), 0600), 0);
  EXPECT_TRUE(check_import_file(Path).IsAccepted);
}

TEST_F(ImportCheckTest, APasswordPdfIsRefusedWhateverItsName) {
  QFile Source(test::corpus_path(QStringLiteral("pdf/pdfplumber_password-example.pdf")));
  ASSERT_TRUE(Source.open(QIODevice::ReadOnly));
  const FileCheck C = check_import_file(write_file(QStringLiteral("renamed.doc"), Source.readAll()));
  // Unlike the other refusals, this one keeps the detected kind: the file is recognised as PDF and
  // still turned down.
  EXPECT_EQ(C.Kind, KIND_PDF);
  EXPECT_FALSE(C.IsAccepted);
  EXPECT_EQ(C.Message, PDF_PASSWORD);
  // A PDF the reader cannot parse passes here; its importer reports the reading error.
  EXPECT_TRUE(check_import_file(write_file(QStringLiteral("bad.pdf"), "%PDF-1.4 garbage")).IsAccepted);
}

// The compound-file library is loaded on first use; one that is absent, or that is some other
// library, gives a message naming it and what to do instead of a crash or a "damaged" verdict.
TEST(CompoundFileLibraryTest, OneThatCannotBeLoadedIsNamedWithWhatToDo) {
  for (const char* SharedObject : {"libqz-absent-compound-reader.so.0", "libz.so.1"}) {
    const std::optional<QString> Message = ole::library_missing_message(SharedObject);
    // A value means the library is unusable. The assertion must stop the test on an empty
    // optional, because the next lines dereference it.
    ASSERT_TRUE(Message.has_value()) << SharedObject;
    EXPECT_TRUE(Message->startsWith(QStringLiteral("Word 97-2003 files cannot be read on this computer: the library ") +
                                    QString::fromLatin1(SharedObject)))
        << Message->toStdString();
    EXPECT_TRUE(Message->endsWith(QStringLiteral("Reinstall Quillora, or save the file as .docx in Word and import that.")))
        << Message->toStdString();
  }
}

TEST(ImportCheckConstantsTest, DialogFilterAndExtensions) {
  // Filter text and extension order are compared literally, so reordering the array fails even if
  // its contents are the same. The limit is 50 × 1024 × 1024 = 52428800 bytes, the 50 MB named in
  // the refusal.
  EXPECT_EQ(IMPORT_FILE_DIALOG_FILTER,
            u"Proposal documents (*.docx *.doc *.pdf);;Word document (*.docx *.doc);;PDF (*.pdf)");
  EXPECT_EQ(SUPPORTED_IMPORT_EXTENSIONS[0], u".docx");
  EXPECT_EQ(SUPPORTED_IMPORT_EXTENSIONS[1], u".pdf");
  EXPECT_EQ(SUPPORTED_IMPORT_EXTENSIONS[2], u".doc");
  EXPECT_EQ(MAX_IMPORT_FILE_BYTES, 52428800);
}

TEST(ImportCheckCorpusTest, EveryCorpusFileGetsItsVerdict) {
  // Kind and refusal are separate columns because a known kind can be refused, as the password PDF
  // row shows. Every unknown kind in the table carries a refusal.
  const struct {
    const char* Name;
    QStringView Kind;
    const QString* Refusal;  // null: accepted
  } Cases[] = {
      {"doc/poi_53379_application-guidance.doc", KIND_DOC, nullptr},
      {"doc/poi_64132_edital-pt.doc", KIND_DOC, nullptr},
      {"doc/poi_Fuzzed.doc", KIND_DOC, nullptr},
      {"doc/poi_Lists.doc", KIND_DOC, nullptr},
      {"doc/poi_PasswordProtected.doc", KIND_DOC, nullptr},
      {"doc/poi_ThreeColHeadFoot.doc", KIND_DOC, nullptr},
      {"doc/poi_Word95.doc", KIND_DOC, nullptr},
      {"doc/poi_parentinvguid_us-ed-title-I-guidance.doc", KIND_DOC, nullptr},
      {"doc/poi_table-merges.doc", KIND_DOC, nullptr},
      {"doc/tika_testWORDML_tableInsideParagraph.doc", KIND_HTML, nullptr},  // Word's namespace near the start
      {"doc/tika_testWordPerfect_42.doc", KIND_UNKNOWN, &DAMAGED},
      {"docx/hhs-nofo_lists.docx", KIND_DOCX, nullptr},
      {"docx/poi_60316_template-content-controls.docx", KIND_DOCX, nullptr},
      {"docx/poi_60329_research-protocol-summary.docx", KIND_DOCX, nullptr},
      {"docx/poi_61787_headings-and-prompts.docx", KIND_DOCX, nullptr},
      {"docx/poi_Bug51170_ngo-statutes-pt.docx", KIND_DOCX, nullptr},
      {"docx/poi_form_footnotes_visa-form-pt-en.docx", KIND_DOCX, nullptr},
      {"docx/poi_truncated62886.docx", KIND_UNKNOWN, &DAMAGED},
      {"docx/sct-first-page-hdrftr.docx", KIND_DOCX, nullptr},
      {"docx/tbl-cell-access.docx", KIND_DOCX, nullptr},
      {"docx/tika_testWORD_various.docx", KIND_DOCX, nullptr},
      {"html/hhs-nofo_step_one.html", KIND_UNKNOWN, &DAMAGED},  // a fragment without an html tag
      {"html/hhs-nofo_table.html", KIND_UNKNOWN, &DAMAGED},
      {"html/tika_big-preamble_cp1251.html", KIND_UNKNOWN, &DAMAGED},  // "<html" after 600 bytes
      {"pdf/ocrmypdf_c02-22_scanned-page.pdf", KIND_PDF, nullptr},
      {"pdf/ogrants_barker_michelle_2021_sloan.pdf", KIND_PDF, nullptr},
      {"pdf/ogrants_reisinger_alexander_2022_nsf.pdf", KIND_PDF, nullptr},
      {"pdf/pdf-lib_fancy_fields.pdf", KIND_PDF, nullptr},
      {"pdf/pdf-lib_with_xfa_fields.pdf", KIND_PDF, nullptr},
      {"pdf/pdfjs_160F-2019_fr-form.pdf", KIND_PDF, nullptr},
      {"pdf/pdfjs_ArabicCIDTrueType.pdf", KIND_PDF, nullptr},
      {"pdf/pdfjs_bug1815476_es-xfa-form.pdf", KIND_PDF, nullptr},
      {"pdf/pdfplumber_2023-06-20-PV_fr.pdf", KIND_PDF, nullptr},
      {"pdf/pdfplumber_empty.pdf", KIND_UNKNOWN, &EMPTY},
      {"pdf/pdfplumber_federal-register-2020-17221.pdf", KIND_PDF, nullptr},
      {"pdf/pdfplumber_malformed-from-issue-932.pdf", KIND_PDF, nullptr},
      {"pdf/pdfplumber_nics-background-checks-2015-11.pdf", KIND_PDF, nullptr},
      {"pdf/pdfplumber_password-example.pdf", KIND_PDF, &PDF_PASSWORD},
      {"pdf/pdfplumber_word365_structure_fr.pdf", KIND_PDF, nullptr},
      {"rss/rss-parser_content-encoded.rss", KIND_UNKNOWN, &DAMAGED},
      {"rss/rss-parser_encoding-iso-8859-1.rss", KIND_UNKNOWN, &DAMAGED},
      {"rss/rss-parser_latin2.rss", KIND_UNKNOWN, &DAMAGED},
      {"rss/tika_rsstest_20.rss", KIND_UNKNOWN, &DAMAGED},
  };
  for (const auto& C : Cases) {
    const FileCheck Got = check_import_file(test::corpus_path(QString::fromLatin1(C.Name)));
    EXPECT_EQ(Got.Kind, C.Kind) << C.Name;
    EXPECT_EQ(Got.IsAccepted, C.Refusal == nullptr) << C.Name;
    // An accepted file must have an empty message, so a stray text beside a positive verdict fails
    // as well.
    EXPECT_EQ(Got.Message, C.Refusal ? *C.Refusal : QString()) << C.Name;
  }
}

}  // namespace
}  // namespace qz
