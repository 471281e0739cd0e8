/*
 * Reads a ZIP container into memory under size caps, lets callers look up and change its contents
 * there, and writes a new container from that state. Opening sorts the entries three ways: content
 * types and relationships become tables, and other files stay raw bytes. The XML is parsed only
 * after the loop over the entries has ended, so their order in the ZIP does not matter. Writing
 * generates the content types and relationships XML afresh from the tables, so changes made
 * through the setters reach the output. Lookups use lower-cased names, while the spelling first
 * seen is kept for writing.
 */
#include "services/docx/package.h"

#include "core/atomic_file.h"
#include "services/docx/docx_errors.h"
#include "services/docx/xml_element.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace qz::docx {
namespace {

// A ZIP entry name, so it lacks the leading slash that part names carry.
const QString CONTENT_TYPES_ENTRY = QStringLiteral("[Content_Types].xml");

struct StoredPart {
  QString Name;  // "/word/document.xml"
  QByteArray Bytes;
};

QString lower(const QString& S) { return S.toLower(); }

QString open_advice() {
  return QStringLiteral("Open it in your word processor, save it again as a Word document (.docx) and try once more.");
}

// The attribute tells the compiler that control does not come back, so callers can rely on a
// checked value on the next line without an else.
[[noreturn]] void refuse(const QString& ShownName, const QString& Reason) { throw make_open_error(ShownName, Reason); }

// Integer division rounds down, so 64 * 1024 * 1024 gives "64" and one byte less gives "63".
QString megabytes(qint64 Bytes) { return QString::number(Bytes / (1024 * 1024)); }

// A ZIP entry name that could only point outside the package, or that no Office program writes.
bool is_safe_entry_name(const QString& Name) {
  // A leading slash is refused here because open_bytes puts its own slash in front of every name
  // it keeps.
  if (Name.isEmpty() || Name.startsWith(u'/') || Name.contains(u'\\') || Name.contains(QChar(0))) return false;
  // Catches a drive prefix such as "C:".
  if (Name.size() >= 2 && Name.at(1) == u':') return false;
  // Whole segments are compared, so "word/../x.xml" fails while "word/a..b.xml" passes. The empty
  // last segment of "word/" passes too, which lets folder entries reach the caller.
  for (const QString& Segment : Name.split(u'/'))
    if (Segment == QLatin1String("..") || Segment == QLatin1String(".")) return false;
  return true;
}

// The result keeps its trailing slash, so a file name can be appended directly:
// "/word/document.xml" gives "/word/". A name without a slash counts as lying in the root.
QString folder_of(const QString& PartName) {
  const qsizetype Slash = PartName.lastIndexOf(u'/');
  return Slash < 0 ? QStringLiteral("/") : PartName.left(Slash + 1);
}

QString extension_of(const QString& PartName) {
  // Only the last segment is searched for a dot, so "/a.b/file" has no extension.
  const QString File = PartName.mid(PartName.lastIndexOf(u'/') + 1);
  const qsizetype Dot = File.lastIndexOf(u'.');
  return Dot < 0 ? QString() : File.mid(Dot + 1).toLower();
}

// The source part a relationships part belongs to; none when Name is not a relationships part.
std::optional<QString> source_of_relationships(const QString& Name) {
  if (!Name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)) return std::nullopt;
  const QString Folder = folder_of(Name);
  if (!Folder.endsWith(QLatin1String("/_rels/"), Qt::CaseInsensitive)) return std::nullopt;
  const QString File = Name.mid(Folder.size());
  // The cuts of 5 and 6 characters match ".rels" and "_rels/". For "/word/_rels/document.xml.rels"
  // they leave "document.xml" and "/word/", joined to "/word/document.xml". For "/_rels/.rels" the
  // base is empty and the result is "/", the package itself.
  const QString Base = File.left(File.size() - 5);
  const QString SourceFolder = Folder.left(Folder.size() - 6);
  return Base.isEmpty() ? SourceFolder : SourceFolder + Base;
}

// Missing attributes become empty strings rather than errors, and other elements are skipped. An
// XmlParseError is not caught here; open_bytes turns it into a refusal.
std::vector<Relationship> parse_relationships(const QByteArray& Bytes) {
  const XmlDocument Doc = XmlDocument::parse(Bytes);
  std::vector<Relationship> Out;
  for (const Element& E : Doc.root().children()) {
    if (E.local_name() != QLatin1String("Relationship")) continue;
    Relationship R;
    R.Id = E.attribute(u"Id").value_or(QString());
    R.Type = E.attribute(u"Type").value_or(QString());
    R.Target = E.attribute(u"Target").value_or(QString());
    // An absent TargetMode compares as an empty string, so the relationship counts as internal.
    R.IsExternal = E.attribute(u"TargetMode").value_or(QString()).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
    Out.push_back(R);
  }
  return Out;
}

// How the unpacking of one part ended.
enum class PartRead { Whole, Failed, Over, PastDeclared, Ratio };

// The largest buffer one part of the last open on this thread took (its reserved bytes).
thread_local qint64 LargestPartBuffer = 0;

// Keeps the maximum across parts; open_bytes sets it back to zero at the start of each call.
void note_part_buffer(qsizetype Capacity) { LargestPartBuffer = std::max(LargestPartBuffer, qint64(Capacity)); }

// Discarding closes the archive without writing and also releases the source it was opened from,
// so that source must not be freed separately once the archive is open.
struct ZipCloser {
  void operator()(zip_t* Z) const {
    if (Z) zip_discard(Z);
  }
};

}  // namespace

struct Package::Impl {
  // Insertion order matters: part_names lists it and to_bytes writes it.
  std::vector<StoredPart> Parts;
  // Positions stay valid because parts are only appended or overwritten in place. Code that
  // removes or reorders parts would have to rebuild this index.
  QHash<QString, qsizetype> Index;  // lower-case name -> position in Parts
  // A vector keeps the order for writing. Lookups scan it from the front, so the first entry for
  // an extension wins.
  std::vector<std::pair<QString, QString>> Defaults;   // extension (lower case) -> type
  std::vector<std::pair<QString, QString>> Overrides;  // part name -> type
  // Source part name in lower case -> (source name as written, its relationships).
  std::map<QString, std::pair<QString, std::vector<Relationship>>> Rels;

  // The pointer leads into Parts, so a later put that adds a part may invalidate it.
  const StoredPart* find(const QString& Name) const {
    const auto It = Index.constFind(lower(Name));
    return It == Index.constEnd() ? nullptr : &Parts[size_t(*It)];
  }

  // Replacing keeps the position and the first spelling: putting "/word/A.xml" and then
  // "/word/a.xml" leaves one part, named "/word/A.xml", with the second bytes.
  void put(const QString& Name, const QByteArray& Bytes) {
    const QString Key = lower(Name);
    const auto It = Index.constFind(Key);
    if (It != Index.constEnd()) {
      Parts[size_t(*It)].Bytes = Bytes;
      return;
    }
    Index.insert(Key, qsizetype(Parts.size()));
    Parts.push_back({Name, Bytes});
  }

  // Appends without clearing, so it expects empty tables. Extensions are lower-cased here because
  // content_type compares them exactly.
  void read_content_types(const QByteArray& Bytes) {
    const XmlDocument Doc = XmlDocument::parse(Bytes);
    for (const Element& E : Doc.root().children()) {
      if (E.local_name() == QLatin1String("Default"))
        Defaults.emplace_back(E.attribute(u"Extension").value_or(QString()).toLower(),
                              E.attribute(u"ContentType").value_or(QString()));
      else if (E.local_name() == QLatin1String("Override"))
        Overrides.emplace_back(E.attribute(u"PartName").value_or(QString()), E.attribute(u"ContentType").value_or(QString()));
    }
  }

  // Both parts are written with their namespace as the default one, no prefix: office suites
  // read [Content_Types].xml and the relationship parts by their unprefixed names and refuse a
  // package whose parts use a prefix there.
  static QString attribute_text(const QString& Value) {
    check_xml_text(Value);
    QString Out;
    Out.reserve(Value.size());
    // Each input character is looked at once, so the ampersand of an added entity is not escaped
    // again: "a&<" becomes "a&amp;&lt;". Tab, line feed and carriage return become character
    // references because an XML reader turns the raw characters into spaces inside an attribute.
    for (const QChar C : Value) {
      if (C == u'&') Out += QStringLiteral("&amp;");
      else if (C == u'<') Out += QStringLiteral("&lt;");
      else if (C == u'>') Out += QStringLiteral("&gt;");
      else if (C == u'"') Out += QStringLiteral("&quot;");
      else if (C == u'\t') Out += QStringLiteral("&#9;");
      else if (C == u'\n') Out += QStringLiteral("&#10;");
      else if (C == u'\r') Out += QStringLiteral("&#13;");
      else Out += C;
    }
    return Out;
  }

  QByteArray content_types_xml() const {
    QString Xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"") +
                  ns::CT.toString() + QStringLiteral("\">");
    for (const auto& [Ext, Type] : Defaults)
      Xml += QStringLiteral("<Default Extension=\"") + attribute_text(Ext) + QStringLiteral("\" ContentType=\"") +
             attribute_text(Type) + QStringLiteral("\"/>");
    for (const auto& [Name, Type] : Overrides)
      Xml += QStringLiteral("<Override PartName=\"") + attribute_text(Name) + QStringLiteral("\" ContentType=\"") +
             attribute_text(Type) + QStringLiteral("\"/>");
    Xml += QStringLiteral("</Types>");
    return Xml.toUtf8();
  }

  static QByteArray relationships_xml(const std::vector<Relationship>& List) {
    QString Xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"") +
                  ns::PR.toString() + QStringLiteral("\">");
    for (const Relationship& R : List) {
      Xml += QStringLiteral("<Relationship Id=\"") + attribute_text(R.Id) + QStringLiteral("\" Type=\"") + attribute_text(R.Type) +
             QStringLiteral("\" Target=\"") + attribute_text(R.Target) + QStringLiteral("\"");
      // Written only for external targets; parse_relationships reads a missing TargetMode as
      // internal, so the flag survives a round trip.
      if (R.IsExternal) Xml += QStringLiteral(" TargetMode=\"External\"");
      Xml += QStringLiteral("/>");
    }
    Xml += QStringLiteral("</Relationships>");
    return Xml.toUtf8();
  }
};

Package::Package() : impl_(std::make_unique<Impl>()) {}
// A moved-from package holds a null impl_, and the other methods dereference it unchecked, so it
// may only be destroyed or assigned to.
Package::Package(Package&& Other) noexcept = default;
Package& Package::operator=(Package&& Other) noexcept = default;
// Defaulted here rather than in the header because unique_ptr needs the complete Impl type to
// delete it.
Package::~Package() = default;

Package Package::create_empty() { return Package(); }

Package Package::open_file(const QString& Path, const PackageLimits& Limits) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) {
    // The error code is chosen by existence alone: a missing file gives ENOENT, and any other
    // failure to open is reported as EACCES.
    const int Errno = File.exists() ? EACCES : ENOENT;
    throw DocxOpenError(os_read_failure_message(QStringLiteral("Could not open the Word document"), Path, Errno),
                        Errno == ENOENT ? QStringLiteral("the file does not exist") : QStringLiteral("the file could not be read"));
  }
  // Checked before readAll, so an oversized file is not loaded into memory.
  if (File.size() > Limits.MaxTotalBytes)
    refuse(Path, QStringLiteral("it is larger than Quillora can safely open (over %1 MB)").arg(megabytes(Limits.MaxTotalBytes)));
  const QByteArray Bytes = File.readAll();
  if (Bytes.size() != File.size()) refuse(Path, QStringLiteral("it could not be read to the end"));
  return open_bytes(Bytes, Path, Limits);
}

Package Package::open_bytes(const QByteArray& Bytes, const QString& ShownName, const PackageLimits& Limits) {
  const QString Bomb = QStringLiteral("it unpacks to far more than its packed size, which Quillora does not open");
  const QString Damaged = QStringLiteral("it is not a Word document, or it is damaged");
  const QString Lying =
      QStringLiteral("a part unpacks to more than the file says it holds, so it is damaged or unsafe to open");
  LargestPartBuffer = 0;
  // Repeats the check of open_file because callers can pass bytes here directly.
  if (Bytes.size() > Limits.MaxTotalBytes)
    refuse(ShownName, QStringLiteral("it is larger than Quillora can safely open (over %1 MB)").arg(megabytes(Limits.MaxTotalBytes)));
  zip_error_t Error;
  zip_error_init(&Error);
  // The 0 leaves ownership of the memory with Bytes, which must outlive the archive; Zip is local,
  // so it is gone before the caller's bytes can be.
  zip_source_t* Source = zip_source_buffer_create(Bytes.constData(), zip_uint64_t(Bytes.size()), 0, &Error);
  if (!Source) {
    zip_error_fini(&Error);
    refuse(ShownName, Damaged);
  }
  // ZIP_CHECKCONS makes libzip run stricter consistency checks and fail on a mismatch.
  std::unique_ptr<zip_t, ZipCloser> Zip(zip_open_from_source(Source, ZIP_RDONLY | ZIP_CHECKCONS, &Error));
  zip_error_fini(&Error);
  if (!Zip) {
    // The archive takes over the source only when opening succeeds, so on failure it is still ours
    // to free.
    zip_source_free(Source);
    refuse(ShownName, Damaged);
  }
  const zip_int64_t Count = zip_get_num_entries(Zip.get(), 0);
  if (Count < 0) refuse(ShownName, Damaged);
  // Folder entries count towards this limit as well, although they are skipped below.
  if (Count > Limits.MaxParts) refuse(ShownName, QStringLiteral("it holds more parts than Quillora can safely open"));

  Package Out;
  qint64 Total = 0;
  // Held back until the loop ends, so XML parsing starts only after every entry has passed the
  // size checks.
  std::vector<std::pair<QString, QByteArray>> RelParts;
  QByteArray ContentTypes;
  bool HasContentTypes = false;
  for (zip_int64_t I = 0; I < Count; ++I) {
    const char* RawName = zip_get_name(Zip.get(), zip_uint64_t(I), ZIP_FL_ENC_GUESS);
    if (!RawName) refuse(ShownName, Damaged);
    const QString Name = QString::fromUtf8(RawName);
    if (!is_safe_entry_name(Name)) refuse(ShownName, QStringLiteral("it holds a part with an unsafe name"));
    if (Name.endsWith(u'/')) continue;  // a folder entry
    zip_stat_t Stat;
    zip_stat_init(&Stat);
    if (zip_stat_index(Zip.get(), zip_uint64_t(I), 0, &Stat) != 0) refuse(ShownName, Damaged);
    const QString TooLarge =
        QStringLiteral("it unpacks to more than Quillora can safely open (a part over %1 MB, or over %2 MB in all)")
            .arg(megabytes(Limits.MaxPartBytes), megabytes(Limits.MaxTotalBytes));
    // The per-part test comes first, so the cast to qint64 is reached only for sizes within
    // MaxPartBytes. With the default caps, a 60 MB part after 200 MB of others passes the first
    // test and fails the second, since 260 is over 256.
    if ((Stat.valid & ZIP_STAT_SIZE) &&
        (Stat.size > zip_uint64_t(Limits.MaxPartBytes) || Total + qint64(Stat.size) > Limits.MaxTotalBytes))
      refuse(ShownName, TooLarge);
    // A part that declares itself a bomb is refused before a byte of it is unpacked.
    if (Limits.MaxRatio > 0.0 && (Stat.valid & ZIP_STAT_SIZE) && (Stat.valid & ZIP_STAT_COMP_SIZE) &&
        qint64(Stat.size) > Limits.RatioFloorBytes &&
        double(Stat.size) > Limits.MaxRatio * double(std::max<zip_uint64_t>(1, Stat.comp_size)))
      refuse(ShownName, Bomb);
    // The part is unpacked into one buffer of its final size: the declared size when the
    // directory gives one (a part that then unpacks to more is refused at once), else the size
    // a first, counting pass found. Appending to a growing buffer would instead hold up to
    // twice the cap while it doubles.
    const qint64 Room = std::min(Limits.MaxPartBytes, Limits.MaxTotalBytes - Total);
    const bool HasDeclared = (Stat.valid & ZIP_STAT_SIZE) != 0;
    // The largest unpacked size the ratio permits. At ratio 200, a part packed to 10,000 bytes may
    // unpack to 2,000,000. One packed to 5,000 gets 1,000,000, which lies below the default floor
    // of 1,048,576, so the floor decides. Taking at least 1 keeps a packed size of zero from
    // making this limit zero.
    const std::optional<double> RatioBase =
        Limits.MaxRatio > 0.0 && (Stat.valid & ZIP_STAT_COMP_SIZE)
            ? std::optional<double>(Limits.MaxRatio * double(std::max<zip_uint64_t>(1, Stat.comp_size)))
            : std::nullopt;
    QByteArray Data;
    // Reads the current entry from its start and returns the byte count. With Keep false it only
    // counts; with Keep true it also appends to Data. The limit is tested before each append, so
    // Data never holds more than Limit bytes.
    const auto unpack = [&](qint64 Limit, bool Keep) {
      zip_file_t* Entry = zip_fopen_index(Zip.get(), zip_uint64_t(I), 0);
      if (!Entry) refuse(ShownName, Damaged);
      char Buffer[65536];
      qint64 Read = 0;
      PartRead Outcome = PartRead::Whole;
      for (;;) {
        const zip_int64_t Got = zip_fread(Entry, Buffer, sizeof Buffer);
        if (Got < 0) {
          Outcome = PartRead::Failed;
          break;
        }
        if (Got == 0) break;
        // The sizes in the ZIP directory are the writer's claim; the bytes read are what counts.
        if (Read + Got > Limit) {
          // Without a declared size the limit comes from the caps, so passing it means too large.
          // With one, the limit is the declared size itself, so passing it means the directory
          // entry was wrong.
          Outcome = HasDeclared ? PartRead::PastDeclared : PartRead::Over;
          break;
        }
        Read += Got;
        if (Keep) {
          Data.append(Buffer, qsizetype(Got));
          note_part_buffer(Data.capacity());
        }
        // Tested during reading, so it also covers entries whose directory gives no unpacked size.
        if (RatioBase && Read > Limits.RatioFloorBytes && double(Read) > *RatioBase) {
          Outcome = PartRead::Ratio;
          break;
        }
      }
      // The outcome is kept until here because refuse throws; refusing inside the loop would skip
      // closing the entry.
      zip_fclose(Entry);
      if (Outcome == PartRead::Over) refuse(ShownName, TooLarge);
      if (Outcome == PartRead::PastDeclared) refuse(ShownName, Lying);
      if (Outcome == PartRead::Ratio) refuse(ShownName, Bomb);
      if (Outcome == PartRead::Failed) refuse(ShownName, Damaged);
      return Read;
    };
    // An entry without a declared size is unpacked twice: the first pass finds the size under the
    // remaining room, the second stores the bytes.
    const qint64 Size = HasDeclared ? qint64(Stat.size) : unpack(Room, false);
    // Reserving the full size up front means the appends below do not need to reallocate.
    Data.reserve(qsizetype(Size));
    note_part_buffer(Data.capacity());
    unpack(Size, true);
    // Adds the bytes actually unpacked, so a part shorter than declared uses up only its real
    // size.
    Total += Data.size();
    if (Name == CONTENT_TYPES_ENTRY) {
      ContentTypes = Data;
      HasContentTypes = true;
    } else if (source_of_relationships(u'/' + Name)) {
      RelParts.emplace_back(u'/' + Name, Data);
    } else {
      Out.impl_->put(u'/' + Name, Data);
    }
  }
  if (!HasContentTypes) refuse(ShownName, Damaged);
  try {
    Out.impl_->read_content_types(ContentTypes);
    for (const auto& [Name, Data] : RelParts) {
      // Dereferencing is valid because only names that already gave a source were added to
      // RelParts.
      const QString SourceName = *source_of_relationships(Name);
      // If two relationships parts name the same source apart from letter case, the later one
      // replaces the earlier.
      Out.impl_->Rels[lower(SourceName)] = {SourceName, parse_relationships(Data)};
    }
  } catch (const XmlParseError&) {
    refuse(ShownName, Damaged);
  }
  return Out;
}

QStringList Package::part_names() const {
  QStringList Out;
  for (const StoredPart& P : impl_->Parts) Out << P.Name;
  return Out;
}

bool Package::has_part(const QString& Name) const { return impl_->find(Name) != nullptr; }

// An existing part with no bytes gives an empty array, which differs from the empty optional for a
// missing part.
std::optional<QByteArray> Package::part(const QString& Name) const {
  if (const StoredPart* P = impl_->find(Name)) return P->Bytes;
  return std::nullopt;
}

QString Package::content_type(const QString& Name) const {
  for (const auto& [Part, Type] : impl_->Overrides)
    if (Part.compare(Name, Qt::CaseInsensitive) == 0) return Type;
  const QString Ext = extension_of(Name);
  for (const auto& [E, Type] : impl_->Defaults)
    if (E == Ext) return Type;
  return {};
}

std::vector<Relationship> Package::relationships(const QString& SourcePart) const {
  const auto It = impl_->Rels.find(lower(SourcePart));
  return It == impl_->Rels.end() ? std::vector<Relationship>() : It->second.second;
}

std::optional<Relationship> Package::relationship(const QString& SourcePart, const QString& Id) const {
  for (const Relationship& R : relationships(SourcePart))
    if (R.Id == Id) return R;
  return std::nullopt;
}

std::optional<QString> Package::resolve(const QString& SourcePart, const Relationship& Rel) const {
  if (Rel.IsExternal || Rel.Target.isEmpty() || Rel.Target.contains(u'\\')) return std::nullopt;
  // Decoding comes before the path is split, so "%2e%2e" is treated as "..".
  QString Target = QString::fromUtf8(QByteArray::fromPercentEncoding(Rel.Target.toUtf8()));
  if (const qsizetype Hash = Target.indexOf(u'#'); Hash >= 0) Target.truncate(Hash);
  if (Target.contains(u':')) return std::nullopt;  // a URL written without the external mode
  // From "/word/document.xml", the target "media/image1.png" becomes "/word/media/image1.png",
  // while a target starting with a slash ignores the source folder.
  const QString Joined = Target.startsWith(u'/') ? Target : folder_of(SourcePart == QLatin1String("/") ? QStringLiteral("/x") : SourcePart) + Target;
  QStringList Kept;
  for (const QString& Segment : Joined.split(u'/', Qt::SkipEmptyParts)) {
    if (Segment == QLatin1String(".")) continue;
    if (Segment == QLatin1String("..")) {
      // A ".." with nothing left to remove would climb above the root. From "/word/document.xml",
      // "../customXml/item1.xml" is fine and gives "/customXml/item1.xml", but one more ".." ends
      // here.
      if (Kept.isEmpty()) return std::nullopt;
      Kept.removeLast();
      continue;
    }
    Kept << Segment;
  }
  if (Kept.isEmpty()) return std::nullopt;
  // Only the name is worked out; whether such a part exists is for the caller to check.
  return u'/' + Kept.join(u'/');
}

// The search stops at the first match, so if that target does not resolve the result is empty even
// when a later relationship has the same type.
std::optional<QString> Package::related_part(const QString& SourcePart, QStringView Type) const {
  for (const Relationship& R : relationships(SourcePart))
    if (R.Type == Type && !R.IsExternal) return resolve(SourcePart, R);
  return std::nullopt;
}

void Package::set_part(const QString& Name, const QByteArray& Bytes, const QString& ContentType) {
  impl_->put(Name, Bytes);
  // An empty type leaves any existing override as it was, so a part's bytes can be replaced
  // without restating its type.
  if (ContentType.isEmpty()) return;
  for (auto& [Part, Type] : impl_->Overrides)
    if (Part.compare(Name, Qt::CaseInsensitive) == 0) {
      Type = ContentType;
      return;
    }
  impl_->Overrides.emplace_back(Name, ContentType);
}

QString Package::add_relationship(const QString& SourcePart, QStringView Type, const QString& Target, bool IsExternal) {
  // Creates an empty entry when the source has no relationships yet; the source part itself need
  // not exist.
  auto& Entry = impl_->Rels[lower(SourcePart)];
  if (Entry.first.isEmpty()) Entry.first = SourcePart;
  // The new id is one above the highest number in use, so gaps are not filled: "rId1" and "rId7"
  // give "rId8". An id whose tail is not a number converts to 0 and does not affect the result.
  int Highest = 0;
  for (const Relationship& R : Entry.second)
    if (R.Id.startsWith(QLatin1String("rId"))) Highest = std::max(Highest, R.Id.mid(3).toInt());
  Relationship R{QStringLiteral("rId%1").arg(Highest + 1), Type.toString(), Target, IsExternal};
  Entry.second.push_back(R);
  return R.Id;
}

QString Package::add_media(const QString& SourcePart, const QByteArray& Bytes, const QString& Extension) {
  const QString Ext = Extension.toLower();
  const QString Folder = folder_of(SourcePart) + QStringLiteral("media/");
  // Finds the first free number for this extension: with image1.png and image2.png present the new
  // part is image3.png, while a first jpg still gets image1.jpg.
  int N = 1;
  while (has_part(Folder + QStringLiteral("image%1.%2").arg(N).arg(Ext))) ++N;
  const QString Name = Folder + QStringLiteral("image%1.%2").arg(N).arg(Ext);
  impl_->put(Name, Bytes);
  bool HasDefault = false;
  for (const auto& [E, Type] : impl_->Defaults) HasDefault = HasDefault || E == Ext;
  // A default already present for the extension is kept, whatever its type. Otherwise a known
  // extension gains a default, and an unknown one gets an override for this part alone.
  if (!HasDefault) {
    const QString Type = media_content_type(Ext);
    if (!Type.isEmpty())
      impl_->Defaults.emplace_back(Ext, Type);
    else
      set_part(Name, Bytes, QStringLiteral("application/octet-stream"));
  }
  // The target is relative to the source's folder, so resolve joins it back to the name stored
  // above.
  return add_relationship(SourcePart, rel::IMAGE, QStringLiteral("media/image%1.%2").arg(N).arg(Ext));
}

QByteArray Package::to_bytes() const {
  // Everything written stays alive until zip_close has read it.
  std::vector<std::pair<QString, QByteArray>> Entries;
  Entries.emplace_back(CONTENT_TYPES_ENTRY, impl_->content_types_xml());
  for (const auto& [Key, Entry] : impl_->Rels) {
    // A source without relationships gets no part of its own.
    if (Entry.second.empty()) continue;
    Entries.emplace_back(relationships_part_name(Entry.first).mid(1), Impl::relationships_xml(Entry.second));
  }
  // The package relationships first after the content types, as Office writes them.
  std::stable_partition(Entries.begin() + 1, Entries.end(),
                        [](const auto& E) { return E.first == QLatin1String("_rels/.rels"); });
  // Dropping the first character turns a part name into a ZIP entry name, so names given to
  // set_part need their leading slash.
  for (const StoredPart& P : impl_->Parts) Entries.emplace_back(P.Name.mid(1), P.Bytes);

  zip_error_t Error;
  zip_error_init(&Error);
  // A buffer source without initial data serves as an in-memory file that libzip writes the
  // archive into.
  zip_source_t* Buffer = zip_source_buffer_create(nullptr, 0, 0, &Error);
  if (!Buffer) {
    zip_error_fini(&Error);
    throw DocxWriteError(QStringLiteral("Could not start the Word package"));
  }
  // Closing or discarding the archive drops its reference to the buffer. This extra one keeps the
  // buffer alive so the result can be read back.
  zip_source_keep(Buffer);
  zip_t* Zip = zip_open_from_source(Buffer, ZIP_TRUNCATE, &Error);
  zip_error_fini(&Error);
  if (!Zip) {
    // A failed open has not taken the source over, so both the original and the added reference
    // are released here.
    zip_source_free(Buffer);
    zip_source_free(Buffer);
    throw DocxWriteError(QStringLiteral("Could not start the Word package"));
  }
  std::vector<QByteArray> Names;
  Names.reserve(Entries.size());
  for (const auto& [Name, Bytes] : Entries) {
    Names.push_back(Name.toUtf8());
    // libzip does not copy these bytes; it reads them during zip_close, so Entries must not change
    // or go away before then.
    zip_source_t* Data = zip_source_buffer(Zip, Bytes.constData(), zip_uint64_t(Bytes.size()), 0);
    if (!Data || zip_file_add(Zip, Names.back().constData(), Data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // The archive owns Data only once zip_file_add succeeds, so a failed add leaves it to be
      // freed here.
      if (Data) zip_source_free(Data);
      zip_discard(Zip);
      zip_source_free(Buffer);
      throw DocxWriteError(QStringLiteral("Could not add %1 to the Word package").arg(Name));
    }
  }
  if (zip_close(Zip) != 0) {
    // A failed zip_close leaves the archive allocated, so it still has to be discarded.
    zip_discard(Zip);
    zip_source_free(Buffer);
    throw DocxWriteError(QStringLiteral("Could not finish the Word package"));
  }
  QByteArray Out;
  if (zip_source_open(Buffer) == 0) {
    zip_source_seek(Buffer, 0, SEEK_END);
    const zip_int64_t Size = zip_source_tell(Buffer);
    zip_source_seek(Buffer, 0, SEEK_SET);
    if (Size > 0) {
      Out.resize(qsizetype(Size));
      const zip_int64_t Got = zip_source_read(Buffer, Out.data(), zip_uint64_t(Size));
      // Clearing on a short read lets the single emptiness check below cover a failed open, a size
      // of zero and an incomplete read.
      if (Got != Size) Out.clear();
    }
    zip_source_close(Buffer);
  }
  zip_source_free(Buffer);
  if (Out.isEmpty()) throw DocxWriteError(QStringLiteral("Could not read back the Word package"));
  return Out;
}

// The bytes are complete before the write starts, so a failure while assembling them leaves Path
// untouched.
void Package::save(const QString& Path) const { atomic_file::write(Path, to_bytes()); }

namespace detail {
qint64 last_open_largest_part_buffer() { return LargestPartBuffer; }
}  // namespace detail

// Builds the error without throwing it. Reason lands in mid-sentence, after a colon and before a
// full stop, so it should start in lower case and carry no final stop.
DocxOpenError make_open_error(const QString& ShownName, const QString& Reason) {
  const QString Name = ShownName.isEmpty() ? QStringLiteral("the file") : shown_path(ShownName);
  // Passing all values to one arg call replaces the markers in a single pass, so a "%2" inside a
  // file name is not taken for a marker.
  return DocxOpenError(QStringLiteral("Could not open %1 as a Word document: %2. %3").arg(Name, Reason, open_advice()),
                       Reason);
}

// Replaces the type when the extension already has a default, which changes it for each part with
// that extension that has no override.
void Package::set_default_content_type(const QString& Extension, const QString& ContentType) {
  const QString Ext = Extension.toLower();
  for (auto& [E, Type] : impl_->Defaults)
    if (E == Ext) {
      Type = ContentType;
      return;
    }
  impl_->Defaults.emplace_back(Ext, ContentType);
}

// The inverse of source_of_relationships, which open_bytes uses to find the source again.
QString relationships_part_name(const QString& SourcePart) {
  if (SourcePart.isEmpty() || SourcePart == QLatin1String("/")) return QStringLiteral("/_rels/.rels");
  const QString Folder = folder_of(SourcePart);
  return Folder + QStringLiteral("_rels/") + SourcePart.mid(Folder.size()) + QStringLiteral(".rels");
}

QString media_content_type(const QString& Extension) {
  static const std::pair<const char*, const char*> TYPES[] = {
      {"png", "image/png"},   {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"bmp", "image/bmp"},   {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"emf", "image/x-emf"},
      {"wmf", "image/x-wmf"}, {"svg", "image/svg+xml"},
  };
  // Lower-cased to match the table, so "PNG" finds "image/png". An empty result makes add_media
  // fall back to a generic type.
  const QString Ext = Extension.toLower();
  for (const auto& [E, T] : TYPES)
    if (Ext == QLatin1String(E)) return QString::fromLatin1(T);
  return {};
}

}  // namespace qz::docx
