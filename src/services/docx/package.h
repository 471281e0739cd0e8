#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace qz::docx {

// How much a package may hold before it is refused as unsafe to open: a small file whose parts
// unpack to gigabytes would otherwise exhaust memory. The defaults are the caps for a file from
// outside the program (an import, a call document, a funder's page); only a file the program
// wrote itself may be opened with own_file().
struct PackageLimits {
  qint64 MaxPartBytes = qint64(64) * 1024 * 1024;    // one part, unpacked
  qint64 MaxTotalBytes = qint64(256) * 1024 * 1024;  // all parts together, unpacked (and the file itself)
  int MaxParts = 10000;
  // A part that unpacks to more than MaxRatio times its packed size, once past RatioFloorBytes,
  // is refused while it is being unpacked (0 = no ratio limit).
  double MaxRatio = 200.0;
  qint64 RatioFloorBytes = qint64(1) * 1024 * 1024;
  // Refuse an XML part that carries a document type declaration (files from outside the
  // program never need one).
  bool RefuseDoctype = true;
  // The most words, the most paragraphs that hold a word, and the most paragraphs of any kind
  // (the empty ones included) a document opened from the package may hold, as `count_text`
  // counts them; 0 = no limit. They are counted while the main part is read as a stream, before
  // its tree is built, and the reading stops at the word or paragraph that passes a limit: a
  // document far past it is refused at the cost of reading up to the limit, not of reading it all
  // or laying it out in memory.
  qint64 MaxWords = 0;
  qint64 MaxParagraphs = 0;
  qint64 MaxAllParagraphs = 0;

  // The looser caps for a package the program wrote itself (an export, a filled copy it checks
  // back): large pictures and long tables may pack tightly, and no outside hand shaped it.
  static PackageLimits own_file() {
    PackageLimits L;
    L.MaxPartBytes = qint64(128) * 1024 * 1024;
    L.MaxTotalBytes = qint64(512) * 1024 * 1024;
    L.MaxRatio = 0.0;
    L.RefuseDoctype = false;
    return L;
  }
};

// Relationship types the layer reads and writes.
namespace rel {
inline constexpr QStringView OFFICE_DOCUMENT = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr QStringView CORE_PROPERTIES = u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr QStringView EXTENDED_PROPERTIES = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr QStringView STYLES = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr QStringView NUMBERING = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr QStringView SETTINGS = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr QStringView HEADER = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr QStringView FOOTER = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
inline constexpr QStringView IMAGE = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr QStringView HYPERLINK = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
}  // namespace rel

struct Relationship {
  QString Id;
  QString Type;
  QString Target;           // as written in the relationships part
  bool IsExternal = false;  // TargetMode="External": a URL or file outside the package, never opened
};

// An Office Open XML package (a ZIP container of parts). Part names are absolute, with a leading
// "/" ("/word/document.xml"); lookups ignore letter case as the format asks. Opening reads every
// part into memory under the limits; writing assembles a new container and replaces the target
// file only when the whole file was written.
class Package {
 public:
  // Both throw DocxOpenError. ShownName is the file name the error message names.
  static Package open_file(const QString& Path, const PackageLimits& Limits = {});
  static Package open_bytes(const QByteArray& Bytes, const QString& ShownName, const PackageLimits& Limits = {});
  // A package with no parts, no content types and no relationships.
  static Package create_empty();

  Package(Package&& Other) noexcept;
  Package& operator=(Package&& Other) noexcept;
  ~Package();

  // Every part in package order; relationship parts and [Content_Types].xml are not listed.
  QStringList part_names() const;
  bool has_part(const QString& Name) const;
  std::optional<QByteArray> part(const QString& Name) const;
  // The part's content type: its override, else the default for its extension, else empty.
  QString content_type(const QString& Name) const;

  // The relationships whose source is SourcePart ("/" for the package itself), in file order.
  std::vector<Relationship> relationships(const QString& SourcePart) const;
  std::optional<Relationship> relationship(const QString& SourcePart, const QString& Id) const;
  // The part name an internal relationship points at (relative targets resolved against the
  // source part's folder); none for an external one or a target outside the package.
  std::optional<QString> resolve(const QString& SourcePart, const Relationship& Rel) const;
  // The first internal relationship of Type from SourcePart, resolved.
  std::optional<QString> related_part(const QString& SourcePart, QStringView Type) const;

  // Writing. A part set with a ContentType gets an override for its name.
  void set_part(const QString& Name, const QByteArray& Bytes, const QString& ContentType = {});
  void set_default_content_type(const QString& Extension, const QString& ContentType);
  // Adds a relationship and returns its new id ("rId7").
  QString add_relationship(const QString& SourcePart, QStringView Type, const QString& Target, bool IsExternal = false);
  // Stores Bytes as a new media part beside SourcePart's folder ("/word/media/image3.png"),
  // with the default content type of its extension and an image relationship from SourcePart;
  // returns the relationship id. Extension is given without the dot.
  QString add_media(const QString& SourcePart, const QByteArray& Bytes, const QString& Extension);

  // The package as ZIP bytes; throws DocxWriteError.
  QByteArray to_bytes() const;
  // Writes beside Path and renames into place; throws OsError or DocxWriteError.
  void save(const QString& Path) const;

 private:
  Package();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The relationships part that belongs to a source part: "/word/document.xml" gives
// "/word/_rels/document.xml.rels", "/" gives "/_rels/.rels".
QString relationships_part_name(const QString& SourcePart);

namespace detail {
// The most bytes one part's buffer took while the last open on this thread unpacked it (what
// the buffer reserved, not what it filled): a part is never held past its declared size or the
// cap, however its directory lies. Read by tests.
qint64 last_open_largest_part_buffer();
}  // namespace detail

// The content type a media extension gets ("png" gives "image/png"); empty when unknown.
QString media_content_type(const QString& Extension);

}  // namespace qz::docx
