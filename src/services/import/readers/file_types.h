#pragma once

#include "errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Reading a file offered for import: what it really is (from its first bytes, never its name),
// the import gate that refuses what cannot be imported, the built-in readers of Word 97, RTF and
// HTML files with their plain DOCX writer, and the chain of converters that turns a legacy Word
// file into a .docx whose word count matches the source. Everything here runs on the caller's
// worker thread and touches no GUI object.
namespace qz::temp_work_folder {
class WorkFolder;
}

namespace qz {

// The error of the import's file gates; its message is shown verbatim and says what to do next.
QZ_DECLARE_ERROR(ImportFileError, UserError);
// The HTML parser found no document in the bytes (for instance empty input).
QZ_DECLARE_ERROR(HtmlReadError, Error);
// A Word 97 file whose structure cannot be read (a stream or table cut short).
QZ_DECLARE_ERROR(Word97FormatError, Error);
// An outside converter that failed: it could not start, ran out of time or exited with an error.
QZ_DECLARE_ERROR(ConverterRunError, Error);
QZ_DECLARE_ERROR(ConverterTimeoutError, ConverterRunError);

// The verdict of the import check.
struct FileCheck {
  QString Kind;
  bool IsAccepted = false;
  QString Message;
};

// One item of a read document: a paragraph ("p", Text), a heading ("h", Level and Text), a table
// ("table", Rows) or a page break ("break"). A consumer reads only the fields of its kind.
struct ReadItem {
  QString Kind;
  QString Text;
  int Level = 0;
  std::vector<QStringList> Rows;

  static ReadItem paragraph(const QString& Text) { return {QStringLiteral("p"), Text, 0, {}}; }
  static ReadItem heading(int Level, const QString& Text) { return {QStringLiteral("h"), Text, Level, {}}; }
  static ReadItem table(std::vector<QStringList> Rows) { return {QStringLiteral("table"), {}, 0, std::move(Rows)}; }
  static ReadItem page_break() { return {QStringLiteral("break"), {}, 0, {}}; }
  bool operator==(const ReadItem&) const = default;
};
using ReadItems = std::vector<ReadItem>;

// A converter of legacy Word files into .docx.
class DocConverter {
 public:
  virtual ~DocConverter() = default;
  virtual QString name() const = 0;
  virtual bool is_high_fidelity() const = 0;
  virtual bool is_available() const = 0;
  // The path of the .docx written inside OutputDir; raises on failure.
  virtual QString convert(const QString& SourcePath, const QString& OutputDir) const = 0;
};
using DocConverterList = std::vector<std::shared_ptr<const DocConverter>>;

// A folder that a conversion made in the system's temporary folder for a copy of a user's
// document: removed, with everything in it, when its owner goes, so no copy stays behind outside
// the data folder once the work that needed it has ended, failed or been cancelled (and at the
// next start when this run ended before it could).
class TemporaryWorkFolder {
 public:
  explicit TemporaryWorkFolder(std::unique_ptr<temp_work_folder::WorkFolder> Folder);
  ~TemporaryWorkFolder();
  TemporaryWorkFolder(const TemporaryWorkFolder&) = delete;
  TemporaryWorkFolder& operator=(const TemporaryWorkFolder&) = delete;
  const QString& path() const;

 private:
  std::unique_ptr<temp_work_folder::WorkFolder> folder_;
};

struct ConversionResult {
  QString DocxPath;
  QString ConverterName;
  bool IsHighFidelity = false;
  QStringList Notes;
  // The temporary folder that holds DocxPath, when the conversion made one: the .docx stays
  // readable while a copy of this holder lives and goes with the last one. None when the caller
  // gave its own work folder (the caller removes that).
  std::shared_ptr<const TemporaryWorkFolder> WorkFolder;
};

namespace import_file_types {

inline constexpr QStringView KIND_PDF = u"pdf";
inline constexpr QStringView KIND_DOCX = u"docx";
inline constexpr QStringView KIND_DOC = u"doc";
inline constexpr QStringView KIND_RTF = u"rtf";
inline constexpr QStringView KIND_HTML = u"html";
inline constexpr QStringView KIND_UNKNOWN = u"unknown";

inline constexpr qint64 MAX_IMPORT_FILE_BYTES = 50LL * 1048576LL;
inline constexpr QStringView SUPPORTED_IMPORT_EXTENSIONS[] = {u".docx", u".pdf", u".doc"};
inline constexpr QStringView IMPORT_FILE_DIALOG_FILTER =
    u"Proposal documents (*.docx *.doc *.pdf);;Word document (*.docx *.doc);;PDF (*.pdf)";

inline constexpr int CONVERTER_TIMEOUT_S = 60;
// How deep the built-in HTML reader follows nested elements; text nested deeper is left out.
inline constexpr int HTML_NESTING_LIMIT = 256;
// The filter the office suite needs to write a .docx from an HTML source: its plain "docx"
// target has no export filter for a web document.
inline constexpr QStringView LIBREOFFICE_HTML_TARGET = u"docx:MS Word 2007 XML";
inline constexpr double CONVERSION_WORD_TOLERANCE = 0.1;

// One of the six kinds; "unknown" for a file that is missing, unreadable or damaged.
QString detect_file_kind(const QString& FilePath);
// The import gate: every refusal is in the record, nothing is raised.
FileCheck check_import_file(const QString& FilePath);
// The gate's refusal of a file larger than MAX_IMPORT_FILE_BYTES, decided from its size on disk
// without reading it; none for a file within the limit (or one that is not there). Every import
// of a file from outside refuses with it.
std::optional<QString> size_refusal(const QString& FilePath);

// The main-document text of a Word 97-2003 file, Word's special characters still in it.
QString read_word97_text(const QString& FilePath);
// The file's paragraphs, tables and page breaks, with headings guessed.
ReadItems read_word97_items(const QString& FilePath);
// Short paragraphs that look like headings (numbered, or followed by a much longer text) made
// headings; every other item unchanged.
ReadItems guess_headings(const ReadItems& Items);

// Writes the items as a plain .docx at Output (replacing any file there).
void write_items_as_docx(const ReadItems& Items, const QString& Output);

// The machine's converters in the order they are tried; the built-in reader always ends it.
class DocConverterFactory {
 public:
  static DocConverterList chain();
  static std::shared_ptr<const DocConverter> create();
};

// Converts a legacy Word file (a Word 97 document, or RTF or HTML under a .doc name) into a .docx
// inside WorkDir (a new private temporary folder when empty), trying each converter of Chain (the
// factory's chain when absent) until one writes a .docx whose word count is within 10 % of the
// source's. Raises ImportFileError naming every failed converter otherwise. The accepted .docx
// stays on disk: in WorkDir until its caller removes it, in a temporary folder of its own while
// the result's WorkFolder is held (a failure or a stop removes that folder at once).
ConversionResult convert_doc_to_docx(const QString& SourcePath, const std::optional<DocConverterList>& Chain = std::nullopt,
                                     const QString& WorkDir = {});
qint64 docx_word_count(const QString& DocxPath);
// The word count of a legacy source read without any converter; 0 when it cannot be read.
qint64 raw_word_count(const QString& SourcePath);
// The number of words (runs of non-white-space) of the items: paragraph and heading texts and
// every table cell.
qint64 items_word_count(const ReadItems& Items);

// What the converters ask of the machine; tests replace it to stand in for another system.
struct Platform {
  QString OsName;                                         // "Windows", "Darwin", "Linux"
  std::function<QString(const QString&)> FindProgram;     // a program on the search path, or empty
  std::function<bool(const QString&)> RegistryKeyExists;  // a key directly under HKEY_CLASSES_ROOT
  std::function<bool(const QString&)> PathExists;
  int TimeoutS = CONVERTER_TIMEOUT_S;
};
// The running machine's facilities.
Platform system_platform();
// The platform the converters use; replaced (for tests) with set_platform, restored with an
// empty one.
Platform platform();
void set_platform(std::optional<Platform> Replacement);

class WordCscriptConverter : public DocConverter {
 public:
  QString name() const override { return QStringLiteral("Microsoft Word"); }
  bool is_high_fidelity() const override { return true; }
  bool is_available() const override;
  QString convert(const QString& SourcePath, const QString& OutputDir) const override;
};
class TextutilConverter : public DocConverter {
 public:
  QString name() const override { return QStringLiteral("textutil (macOS)"); }
  bool is_high_fidelity() const override { return true; }
  bool is_available() const override;
  QString convert(const QString& SourcePath, const QString& OutputDir) const override;
};
class LibreOfficeConverter : public DocConverter {
 public:
  QString name() const override { return QStringLiteral("LibreOffice"); }
  bool is_high_fidelity() const override { return true; }
  bool is_available() const override;
  QString convert(const QString& SourcePath, const QString& OutputDir) const override;
};
class BuiltInDocReader : public DocConverter {
 public:
  QString name() const override { return QStringLiteral("built-in reader"); }
  bool is_high_fidelity() const override { return false; }
  bool is_available() const override { return true; }
  QString convert(const QString& SourcePath, const QString& OutputDir) const override;
};

namespace detail {

struct Piece {
  qint64 CpStart = 0;
  qint64 CpEnd = 0;
  qint64 Fc = 0;
  bool IsCompressed = false;
  bool operator==(const Piece&) const = default;
};

bool ole_has_word_stream(const QString& FilePath);
bool pdf_is_encrypted(const QString& FilePath);

// Bytes decoded as Windows-1252 (its five holes give U+FFFD) and as UTF-16 little-endian (lone
// surrogates and an odd last byte give U+FFFD).
QString decode_cp1252(const char* Data, qsizetype Size);
QString decode_utf16le(const char* Data, qsizetype Size);

// The main text from the two streams of a Word 97 file (the table stream already chosen).
QString word97_text_from_streams(const QByteArray& WordDocument, const QByteArray& Table);
std::vector<Piece> parse_clx(const QByteArray& Clx);
QString strip_fields(const QString& Text);
// The item list of a field-stripped main text, before headings are guessed.
ReadItems split_word97_text(const QString& Text);

QStringList rtf_paragraphs(const QByteArray& Data);
// The headings, paragraphs and tables of an HTML file; text outside them (directly in the body or
// a division) makes paragraphs of its own, one at each block or line break. The parser stops at
// its nesting limit (HTML_NESTING_LIMIT levels) and what follows is left out: IsCut, when given,
// says so. TextWords, when given, is the number of words of all the page's text as a reader sees
// it (blocks and line breaks part words), items or not.
ReadItems html_items(const QByteArray& Data, bool* IsCut = nullptr, qint64* TextWords = nullptr);

// The lines of the script the Word converter runs.
QStringList word_script_lines();
// The first word of a converter's name without "(" in lower case: its attempt folder.
QString attempt_folder_name(const QString& ConverterName);
// The file name without its extension: up to the last dot, where a leading or final dot starts
// no extension (".doc" and "notes." are stems of their own).
QString file_stem(const QString& Path);
// The word count of a legacy source read without any converter (0 when it cannot be read),
// whether that reading stopped before the end of the source (an HTML file nested past
// HTML_NESTING_LIMIT), and whether it left words of the source out in any way (a cut reading
// among them, or words run together across a line break), so that the count is only a lower
// bound.
struct ReferenceReading {
  qint64 Count = 0;
  bool IsCut = false;
  bool MissesText = false;
};
ReferenceReading reference_reading(const QString& SourcePath);
// The file URL of a folder as the office suite takes it in a start-up setting: every character of
// the absolute path but letters, digits, "-._~", "/" and ":" percent-encoded from its UTF-8, so
// that a space, a letter beyond ASCII, a "%" and the "$" and "\" the suite would read as the
// start of a name to replace all reach it as the path's own.
QString office_profile_url(const QString& Folder);
// The source's kind as a conversion note names it: "HTML" for a web page, ".doc" for a Word 97
// or RTF file.
QString kind_label(const QString& Kind);
// Where LibreOffice is installed, looked up anew each time; empty when it is not found.
QString find_libreoffice();
// Runs Command (program first) with its output discarded in its own process group, which on
// Linux ends with this program however it ends (a crash, a kill); raises ConverterTimeoutError
// when TimeoutS runs out (the whole group is stopped), ConverterRunError for a non-zero exit or a
// program that cannot start.
void run(const QStringList& Command, int TimeoutS = CONVERTER_TIMEOUT_S);

}  // namespace detail
}  // namespace import_file_types
}  // namespace qz
