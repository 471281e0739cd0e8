/*
 * Gives the pictures of a text document new names, so that an exported file can carry them inside
 * itself as base64 data addresses or beside itself as files in a folder. Both ways pass a callback
 * to rename_pictures, which walks the document, asks for each new name and then applies them all.
 * The callbacks read the bytes first, and only content recognised as an image counts as a picture.
 * The document is changed in place, so the exporters pass their own copy.
 */
#include "services/export/export_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <functional>
#include <optional>

#include "errors.h"
#include "services/export/base.h"

namespace qz::export_pictures {

namespace {

// A picture larger than this is not a chart or a photograph of a proposal.
constexpr qint64 MAX_PICTURE_BYTES = 64LL * 1024 * 1024;

// A Picture returned by the readers below has a non-empty Format, so a MIME type or suffix can be
// built from it without a test.
struct Picture {
  QByteArray Bytes;
  // The picture format read from the bytes themselves ("png", "jpeg", ...).
  QByteArray Format;
  // The name the picture had as a file, empty for a picture held in a data address.
  QString FileName;
};

QByteArray picture_format(const QByteArray& Bytes) {
  QBuffer Buffer;
  Buffer.setData(Bytes);
  if (!Buffer.open(QIODevice::ReadOnly)) return {};
  return QImageReader::imageFormat(&Buffer);
}

// Splits at the first comma: "data:image/png;base64,AAAA" has its header before it and its payload
// after. The type the header declares is ignored in favour of the decoded bytes.
std::optional<Picture> from_data_address(const QString& Source) {
  const int Comma = Source.indexOf(u',');
  if (Comma < 0 || !Source.left(Comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return std::nullopt;
  Picture Found;
  Found.Bytes = QByteArray::fromBase64(Source.mid(Comma + 1).toLatin1());
  Found.Format = picture_format(Found.Bytes);
  if (Found.Format.isEmpty()) return std::nullopt;
  return Found;
}

std::optional<Picture> from_file(const QString& Source) {
  QString Path = Source;
  if (Source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) Path = QUrl(Source).toLocalFile();
  // A relative name has no base folder here, so it is refused. A leading colon marks a Qt resource
  // path.
  if (Path.isEmpty() || !(QDir::isAbsolutePath(Path) || Path.startsWith(u':'))) return std::nullopt;
  const QFileInfo Info(Path);
  // The size is tested before the read, so an oversized file never enters memory.
  if (!Info.isFile() || Info.size() > MAX_PICTURE_BYTES) return std::nullopt;
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  Picture Found;
  Found.Bytes = File.readAll();
  Found.Format = picture_format(Found.Bytes);
  if (Found.Format.isEmpty()) return std::nullopt;
  Found.FileName = Info.fileName();
  return Found;
}

std::optional<Picture> read_picture(const QString& Source) {
  if (Source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return from_data_address(Source);
  return from_file(Source);
}

QString mime_type(const QByteArray& Format) {
  if (Format == "svg") return QStringLiteral("image/svg+xml");
  if (Format == "jpg") return QStringLiteral("image/jpeg");
  return QStringLiteral("image/") + QString::fromLatin1(Format);
}

// Gives every picture of Document the name Rename returns for its present one (each present name
// asked once); an empty answer leaves the picture as it is.
void rename_pictures(QTextDocument& Document, const std::function<QString(const QString&)>& Rename) {
  // Present name to new name, empty answers included. The callback may write a file, so asking
  // twice for a repeated picture would store it twice.
  QHash<QString, QString> Renamed;
  struct Place {
    int Position;
    int Length;
    QTextImageFormat Format;
  };
  // Changes are collected first because editing formats would disturb the fragments being walked.
  // The positions stay valid, since a format change moves no text.
  std::vector<Place> Places;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat Format = Fragment.charFormat().toImageFormat();
      const QString Name = Format.name();
      auto Known = Renamed.constFind(Name);
      if (Known == Renamed.constEnd()) Known = Renamed.insert(Name, Rename(Name));
      if (Known->isEmpty() || *Known == Name) continue;
      Format.setName(*Known);
      // The format is a copy of the fragment's own with only the name changed, so the width and
      // height survive setCharFormat.
      Places.push_back({Fragment.position(), Fragment.length(), Format});
    }
  }
  if (Places.empty()) return;
  QTextCursor Cursor(&Document);
  Cursor.beginEditBlock();
  for (const Place& At : Places) {
    Cursor.setPosition(At.Position);
    Cursor.setPosition(At.Position + At.Length, QTextCursor::KeepAnchor);
    Cursor.setCharFormat(At.Format);
  }
  Cursor.endEditBlock();
}

// A file name made only of letters, digits, dots, dashes and underscores, never hidden.
QString safe_file_name(const QString& Name) {
  // "..chart 1.png" becomes "chart_1.png". A name that is empty or only dots comes back empty, and
  // the caller must supply another.
  QString Safe;
  for (const QChar C : Name) {
    const bool IsPlain = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
                         C == u'.' || C == u'-' || C == u'_';
    Safe += IsPlain ? C : QChar(u'_');
  }
  while (Safe.startsWith(u'.')) Safe.remove(0, 1);
  return Safe;
}

}  // namespace

void embed_pictures(QTextDocument& Document) {
  rename_pictures(Document, [](const QString& Source) -> QString {
    // Such a picture already travels with the document, and an empty answer keeps its name.
    if (Source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return {};
    const std::optional<Picture> Found = from_file(Source);
    if (!Found) return {};
    return QStringLiteral("data:") + mime_type(Found->Format) + QStringLiteral(";base64,") +
           QString::fromLatin1(Found->Bytes.toBase64());
  });
}

void write_pictures_beside(QTextDocument& Document, const QString& FilePath) {
  const QFileInfo Target(FilePath);
  // Only the last suffix is dropped: "plan.v2.md" gives "plan.v2_files".
  const QString FolderName = Target.completeBaseName() + QStringLiteral("_files");
  const QDir Beside = Target.absoluteDir();
  const QString Folder = Beside.filePath(FolderName);
  QSet<QString> Taken;
  int Unnamed = 0;
  rename_pictures(Document, [&](const QString& Source) -> QString {
    const std::optional<Picture> Found = read_picture(Source);
    if (!Found) return {};
    // Runs inside the callback, so the folder appears with the first readable picture. A folder
    // that already exists is reused with its permissions untouched. An exception here leaves the
    // document unchanged, because names are applied after the walk.
    if (!QFileInfo(Folder).isDir()) {
      if (!Beside.mkdir(FolderName)) {
        throw OsError(os_failure_message(QStringLiteral("Could not create the folder for the pictures"), Folder, EACCES,
                                         QStringLiteral("Choose a folder you can write to and export again.")),
                      EACCES);
      }
      QFile::setPermissions(Folder, exporters::document_folder_permissions());
    }
    QString Name = safe_file_name(Found->FileName);
    const QString Suffix = QStringLiteral(".") + QString::fromLatin1(Found->Format);
    // Pictures from data addresses have no file name and become "picture-1.png", "picture-2.png"
    // and so on.
    if (Name.isEmpty()) Name = QStringLiteral("picture-%1").arg(++Unnamed) + Suffix;
    const QString Stem = QFileInfo(Name).completeBaseName();
    const QString Extension = Name.mid(Stem.size());
    // Names are compared in lower case, so "Chart.png" and "chart.png" do not collide on a file
    // system that ignores case. A second "chart.png" becomes "chart-2.png", a third "chart-3.png".
    for (int Copy = 2; Taken.contains(Name.toLower()); ++Copy) Name = Stem + QStringLiteral("-%1").arg(Copy) + Extension;
    Taken.insert(Name.toLower());
    exporters::write_file(QDir(Folder).filePath(Name), Found->Bytes);
    // Each part is encoded on its own so that the slash stays a separator: "My plan_files" becomes
    // "My%20plan_files".
    return QString::fromLatin1(QUrl::toPercentEncoding(FolderName)) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(Name));
  });
}

// Qt marks each inline object with U+FFFC in plain text. The line break of a paragraph that held
// only a picture remains.
QString plain_text_without_pictures(const QTextDocument& Document) {
  return Document.toPlainText().remove(QChar::ObjectReplacementCharacter);
}

}  // namespace qz::export_pictures
