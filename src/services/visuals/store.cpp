/*
 * Draws visuals into numbered PNG files and keeps the record behind each one in a JSON sidecar.
 * render settles the id, takes a free number from next_revision, draws, and writes the picture and
 * then the sidecar; load goes the other way, from the sidecar back to a VisualSpec. The file paths
 * come from image_path and sidecar_path, which check the id and create the folder on the way. The
 * only state is directory_, filled in on first use.
 */
#include "services/visuals/store.h"

#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "core/crash_logger.h"
#include "models/proposal.h"
#include "services/visuals/document_visuals.h"
#include "utils/json_text.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace qz {

namespace {

constexpr const char* VISUALS_SUBDIR = "proposal_visuals";

using Json = json_text::Json;

// The whole id has to match, so path separators, dots, capitals and other lengths are refused
// before the id is built into a path.
void check_id(const QString& VisualId) {
  static const QRegularExpression Form = regex::make(QStringLiteral("[0-9a-f]{12}"));
  if (!regex::full_match(Form, VisualId)) {
    throw VisualIdError(QStringLiteral("\"%1\" is not the id of a stored visual; a visual id is 12 lowercase "
                                       "hexadecimal digits. Insert the visual again to give it a new id.")
                            .arg(VisualId));
  }
}

// A file that cannot be opened gives nothing. Whatever json_text::loads throws passes through, and
// both callers catch it.
std::optional<Json> read_sidecar(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  return json_text::loads(File.readAll());
}

// "Revision" as a whole number: an integer, a number without its fraction, or a text of digits.
int revision_of(const Json& Sidecar) {
  if (!Sidecar.is_object()) return 0;
  const auto It = Sidecar.find("Revision");
  if (It == Sidecar.end()) return 0;
  // Stays 0 for a "Revision" that is neither a number nor a text, such as null or a list.
  double Value = 0;
  if (It->is_number()) {
    Value = std::trunc(It->get<double>());
  } else if (It->is_string()) {
    const std::optional<long long> Parsed = text::parse_int(QString::fromStdString(It->get<std::string>()));
    if (!Parsed) return 0;
    Value = static_cast<double>(*Parsed);
  }
  if (!std::isfinite(Value) || Value < 0) return 0;
  // The cap keeps the cast within int and leaves room for next_revision to add one.
  return static_cast<int>(std::min<double>(Value, 1e9));
}

// The keys must match those VisualSpec::from_dict looks up; one renamed on this side alone would
// be read back as absent, and its member would silently keep its default.
Json spec_json(const VisualSpec& Spec) {
  Json Rows = Json::array();
  for (const QStringList& Row : Spec.Rows) {
    Json Cells = Json::array();
    for (const QString& Cell : Row) Cells.push_back(Cell);
    Rows.push_back(std::move(Cells));
  }
  Json Series = Json::array();
  for (const QString& Name : Spec.Series) Series.push_back(Name);
  Json Object = Json::object();
  Object["Kind"] = Spec.Kind;
  Object["Title"] = Spec.Title;
  Object["Series"] = std::move(Series);
  Object["Rows"] = std::move(Rows);
  Object["IsSample"] = Spec.IsSample;
  Object["Seed"] = Spec.Seed;
  Object["PhotoPath"] = Spec.PhotoPath;
  // Only a chart of amounts in a known currency has one; every other sidecar keeps its layout.
  if (!Spec.CurrencyCode.isEmpty()) Object["CurrencyCode"] = Spec.CurrencyCode;
  return Object;
}

}  // namespace

VisualReads::VisualReads(std::optional<QString> Directory) : directory_(std::move(Directory)) {}

VisualStore::VisualStore(std::optional<QString> Directory) : VisualReads(std::move(Directory)) {}

QString VisualReads::default_directory() { return app_paths::data_subdir(QString::fromLatin1(VISUALS_SUBDIR)); }

QString VisualReads::directory() const {
  // The member is mutable so that this const method can fix the folder once; later calls reuse it
  // even if the default has changed since.
  if (!directory_) directory_ = default_directory();
  std::error_code Error;
  std::filesystem::create_directories(QFile::encodeName(*directory_).toStdString(), Error);
  if (Error || !QFileInfo(*directory_).isDir()) {
    // When create_directories reports no error and yet the path is not a folder, EEXIST stands in
    // as the error number.
    const int Err = Error && Error.value() != 0 ? Error.value() : EEXIST;
    throw OsError(os_failure_message(QStringLiteral("Could not create the pictures folder"), *directory_, Err,
                                     QStringLiteral("Then insert or redraw the visual again.")),
                  Err);
  }
  return *directory_;
}

// Id "0123456789ab" with revision 3 gives "qzv-0123456789ab-3.png". The id is checked before
// directory() runs, so a bad one creates no folder.
QString VisualReads::image_path(const QString& VisualId, int Revision) const {
  check_id(VisualId);
  return QDir(directory()).filePath(QStringLiteral("qzv-%1-%2.png").arg(VisualId).arg(Revision));
}

QString VisualReads::sidecar_path(const QString& VisualId) const {
  check_id(VisualId);
  return QDir(directory()).filePath(QStringLiteral("qzv-%1.json").arg(VisualId));
}

// The sidecar's revision plus one, but never a revision whose picture is already on disk: a lost
// or unreadable sidecar must not start again at 1 and overwrite a picture that older versions,
// the undo history or other documents still show.
int VisualStore::next_revision(const QString& VisualId) const {
  // The highest number known from either source wins: with 3 in the sidecar and pictures up to 5
  // on disk, the next revision is 6.
  int Highest = 0;
  try {
    if (const std::optional<Json> Sidecar = read_sidecar(sidecar_path(VisualId))) Highest = revision_of(*Sidecar);
    static const QRegularExpression Picture = regex::make(QStringLiteral("qzv-[0-9a-f]{12}-(\\d+)\\.png"));
    const QStringList Names = QDir(directory()).entryList({QStringLiteral("qzv-%1-*.png").arg(VisualId)}, QDir::Files);
    for (const QString& Name : Names) {
      const QRegularExpressionMatch Match = regex::fullmatch(Picture, Name);
      // The wildcard also lets through names with something other than digits before ".png"; those
      // are skipped here.
      if (!Match.hasMatch()) continue;
      const std::optional<long long> N = text::parse_int(Match.captured(1));
      // The bound keeps the cast and the later plus one within int.
      if (N && *N < 1'000'000'000) Highest = std::max(Highest, static_cast<int>(*N));
    }
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("visual store revision"), E);
    return 1;
  }
  // The loop below steps over what the scan passed by, such as a folder with a picture's name or a
  // number beyond the bound.
  int Next = Highest + 1;
  while (QFileInfo::exists(image_path(VisualId, Next))) ++Next;
  return Next;
}

// The picture is drawn and encoded in memory first, so a failed drawing leaves no new file. It is
// written before the sidecar so that the sidecar does not name a picture that failed to save. If
// the sidecar then fails, the picture stays behind and next_revision steps past its number.
std::pair<QString, QString> VisualStore::render(const VisualSpec& Spec, const ThemeDefinition& Theme,
                                                const QString& VisualId, QImage* Drawn) const {
  // The Id128 form is 32 hexadecimal digits without braces or dashes, so its first 12 in lower
  // case pass check_id.
  const QString Id = VisualId.isEmpty()
                         ? QUuid::createUuid().toString(QUuid::Id128).left(12).toLower()
                         : VisualId;
  // A bad id has to stop here, because next_revision would catch the error and log it as a failed
  // lookup.
  check_id(Id);
  const int Revision = next_revision(Id);
  const QString ImagePath = image_path(Id, Revision);
  const QImage Image = document_visuals::render_image(Spec, Theme);

  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  const bool IsEncoded = Image.save(&Buffer, "PNG");
  const QString Shown = QDir::toNativeSeparators(ImagePath);
  const QString Advice = QStringLiteral(". Check that the folder can be written to and that the disk has room, "
                                        "then draw the visual again.");
  if (!IsEncoded) throw OsError(QStringLiteral("Could not write ") + Shown + Advice);
  try {
    atomic_file::write(ImagePath, Png);
  } catch (const OsError& E) {
    log_exception(QStringLiteral("visual store picture"), E);
    throw OsError(QStringLiteral("Could not write ") + Shown + Advice, E.error_number());
  }

  Json Sidecar = Json::object();
  Sidecar["VisualId"] = Id;
  Sidecar["Revision"] = Revision;
  Sidecar["Theme"] = Theme.Name;
  Sidecar["Spec"] = spec_json(Spec);
  std::string Text = json_text::dumps(Sidecar, json_text::Layout::indented(1).with_ensure_ascii(false));
#ifdef Q_OS_WIN
  // Line breaks inside texts are escaped, so every raw one is a line end.
  std::string Crlf;
  for (const char C : Text) {
    if (C == '\n') Crlf += '\r';
    Crlf += C;
  }
  Text = std::move(Crlf);
#endif
  atomic_file::write(sidecar_path(Id), QByteArray::fromStdString(Text));
  // Set only once both files are written, so the caller's image is untouched when render throws.
  if (Drawn != nullptr) *Drawn = Image;
  return {Id, ImagePath};
}

std::optional<VisualSpec> VisualReads::load(const QString& VisualId) const {
  std::optional<Json> Sidecar;
  try {
    Sidecar = read_sidecar(sidecar_path(VisualId));
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("visual store load"), E);
    return std::nullopt;
  }
  // from_dict runs outside the try block on purpose of the contract: a sidecar that cannot be read
  // gives nothing, while one with a malformed record throws to the caller.
  if (!Sidecar || !Sidecar->is_object()) return std::nullopt;
  const auto It = Sidecar->find("Spec");
  // A sidecar without "Spec" yields a default record, not nothing.
  return VisualSpec::from_dict(It == Sidecar->end() ? Json::object() : *It);
}

}  // namespace qz
