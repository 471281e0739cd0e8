/*
 * Decides what kind of file an import candidate is and whether the import accepts it. The gate
 * runs its checks in order of cost: existence, an actual open, size, then detection from the
 * opening bytes. Only a ZIP archive, an OLE container or a PDF is opened again by its own reader
 * for one further question. The steps share nothing but the path, so each opens the file anew.
 * Detection answers with a kind alone; the gate turns that into a verdict and a message.
 */
#include "services/import/readers/file_types.h"

#include "services/import/readers/file_types_ole.h"
#include "services/import/readers/pdf_document.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qz::import_file_types {
namespace {

// Must cover both windows below. The HTML window starts after leading blanks, so up to 1448 of
// them still leave it its full 600 bytes.
constexpr qsizetype HEAD_BYTES = 2048;
constexpr qsizetype PDF_MARKER_WINDOW = 1024;
constexpr qsizetype HTML_WINDOW = 600;
const QByteArray OLE_MAGIC = QByteArray::fromHex("D0CF11E0A1B11AE1");

QString damaged_message() {
  return QStringLiteral(
      "This file is damaged or is not a Word or PDF file. Quillora imports .docx, .doc and .pdf files — open it in "
      "Word and save it as .docx or PDF, then import that copy.");
}

FileCheck refuse(QStringView Kind, const QString& Message) { return {Kind.toString(), false, Message}; }

// The system's reason a file cannot be opened for reading; 0 when it can.
int open_errno(const QString& Path) {
  // O_NONBLOCK keeps the open from waiting if the path names a pipe with no writer; O_CLOEXEC
  // keeps the descriptor out of programs started meanwhile.
  const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return errno;
  ::close(Fd);
  return 0;
}

// Whether the ZIP archive lists a member named exactly "word/document.xml"; none when the file
// cannot be opened as an archive.
std::optional<bool> zip_has_main_document(const QString& Path) {
  int Error = 0;
  const QByteArray Encoded = QFile::encodeName(Path);
  zip_t* Archive = zip_open(Encoded.constData(), ZIP_RDONLY, &Error);
  if (Archive == nullptr) return std::nullopt;
  // An index of 0 is a valid hit, hence >= 0; a missing member gives -1.
  const bool Has = zip_name_locate(Archive, "word/document.xml", 0) >= 0;
  // Frees the archive without writing anything back.
  zip_discard(Archive);
  return Has;
}

QByteArray lower_ascii(QByteArray Bytes) {
  for (char& C : Bytes)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Bytes;
}

}  // namespace

namespace detail {

bool ole_has_word_stream(const QString& FilePath) {
  const std::optional<QStringList> Names = ole::root_names(FilePath);
  if (!Names) return false;
  for (const QString& Name : *Names)
    if (Name.compare(QLatin1String("WordDocument"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// When the password test gives no answer, the PDF counts as not encrypted.
bool pdf_is_encrypted(const QString& FilePath) { return PdfDocument::needs_password(FilePath).value_or(false); }

}  // namespace detail

QString detect_file_kind(const QString& FilePath) {
  QByteArray Head;
  {
    // The inner scope closes the file before the ZIP and OLE readers open it by path.
    QFile File(FilePath);
    if (!File.open(QIODevice::ReadOnly)) return KIND_UNKNOWN.toString();
    Head = File.read(HEAD_BYTES);
  }
  if (Head.startsWith("%PDF")) return KIND_PDF.toString();
  // Accepts a PDF with other bytes ahead of its marker, which must lie wholly within the first
  // 1024 bytes, so start at offset 1020 at the latest.
  if (Head.left(PDF_MARKER_WINDOW).contains("%PDF")) return KIND_PDF.toString();
  if (Head.startsWith("PK")) {
    // An archive that cannot be opened and one without a Word main document, such as a
    // spreadsheet, both end as unknown.
    return zip_has_main_document(FilePath).value_or(false) ? KIND_DOCX.toString() : KIND_UNKNOWN.toString();
  }
  if (Head.startsWith(OLE_MAGIC))
    return detail::ole_has_word_stream(FilePath) ? KIND_DOC.toString() : KIND_UNKNOWN.toString();

  qsizetype Start = 0;
  while (Start < Head.size()) {
    // Without the unsigned cast, 0xEF would be negative where char is signed and never match. For
    // EF BB BF 0D 0A followed by "{\rtf", Start stops at 5.
    const unsigned char C = static_cast<unsigned char>(Head.at(Start));
    if (C != 0xEF && C != 0xBB && C != 0xBF && C != 0x20 && C != 0x09 && C != 0x0D && C != 0x0A) break;
    ++Start;
  }
  const QByteArray Stripped = Head.mid(Start);
  if (Stripped.startsWith("{\\rtf")) return KIND_RTF.toString();
  const QByteArray Window = lower_ascii(Stripped.left(HTML_WINDOW));
  // The html tag may follow an XML prolog or a comment, so it is sought anywhere in the window;
  // the search strings are lower case because the window is.
  if (Window.startsWith("<!doctype html") || Window.contains("<html") ||
      Window.contains("urn:schemas-microsoft-com:office:word"))
    return KIND_HTML.toString();
  return KIND_UNKNOWN.toString();
}

std::optional<QString> size_refusal(const QString& FilePath) {
  // The limit is inclusive: 52428800 bytes pass, one more is refused, and the message then says 50
  // MB.
  if (QFileInfo(FilePath).size() <= MAX_IMPORT_FILE_BYTES) return std::nullopt;
  return QStringLiteral("That file is larger than ") + QString::number(MAX_IMPORT_FILE_BYTES / 1048576) +
         QStringLiteral(" MB. Save a copy without large pictures, or split it, and import that.");
}

FileCheck check_import_file(const QString& FilePath) {
  const QFileInfo Info(FilePath);
  if (!Info.exists() || !Info.isFile())
    return refuse(KIND_UNKNOWN, QStringLiteral("That file could not be opened. Check it still exists and try again."));
  // A file the system will not let Quillora read is not damaged: the message says why.
  if (const int Errno = open_errno(FilePath); Errno != 0)
    return refuse(KIND_UNKNOWN, os_read_failure_message(QStringLiteral("Quillora cannot read"), FilePath, Errno,
                                                        QStringLiteral("Then import it again.")));
  const qint64 Size = Info.size();
  if (Size == 0)
    return refuse(KIND_UNKNOWN, QStringLiteral("That file is empty. Choose the proposal, template or outline file again."));
  if (const std::optional<QString> TooLarge = size_refusal(FilePath)) return refuse(KIND_UNKNOWN, *TooLarge);
  QString Kind;
  try {
    Kind = detect_file_kind(FilePath);
  } catch (const ImportFileError& E) {
    // A legacy Word file whose reader cannot be loaded is refused with that reason, not as damaged.
    return refuse(KIND_UNKNOWN, E.message());
  }
  if (Kind == KIND_UNKNOWN) return refuse(KIND_UNKNOWN, damaged_message());
  // This refusal keeps the PDF kind, whereas the earlier ones report unknown.
  if (Kind == KIND_PDF && detail::pdf_is_encrypted(FilePath))
    return refuse(KIND_PDF, QStringLiteral("This PDF is password-protected. Open it, save an unprotected copy, and import that."));
  // RTF and HTML files are accepted here too, under their own kinds.
  return {Kind, true, {}};
}

}  // namespace qz::import_file_types
