#include "services/document/imported_fonts.h"
#include "core/crash_logger.h"

#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QRawFont>

#include <openssl/evp.h>

#include <algorithm>
#include <exception>
#include <set>

namespace qz::imported_fonts {
namespace {

// The face key of each registered face, with the family the font database gave its file and the
// file itself, and the application fonts they were added as. Filled on the GUI thread only, never
// replaced: the first file that registers a key serves it until the process ends (or the
// registry is forgotten as a whole).
QHash<QString, QString>& registered() {
  static QHash<QString, QString> Families;
  return Families;
}

QHash<QString, QString>& registered_files() {
  static QHash<QString, QString> Files;
  return Files;
}

QList<int>& registered_identifiers() {
  static QList<int> Identifiers;
  return Identifiers;
}

const QRegularExpression& SUBSET_PREFIX_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("^[A-Z]{6}\\+"));
  return Re;
}

const QRegularExpression& UNSAFE_NAME_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[^A-Za-z0-9._-]"));
  return Re;
}

const QRegularExpression& PLACEHOLDER_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("'") + QRegularExpression::escape(QString::fromLatin1(FONT_PLACEHOLDER_PREFIX)) +
                  QStringLiteral("([^']*)'(,") + regex::WS.toString() + QStringLiteral("*)?"));
  return Re;
}

bool is_font_database_usable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QString file_stem(const QString& BaseFont) {
  const QString Stem = regex::replace(UNSAFE_NAME_PATTERN(), normalize_font_key(BaseFont), QStringLiteral("_"));
  return Stem.isEmpty() ? QStringLiteral("font") : Stem;
}

// The first 10 lower-case hexadecimal digits of the program's SHA-1.
QString digest(const QByteArray& Data) {
  unsigned char Hash[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  if (EVP_Digest(Data.constData(), size_t(Data.size()), Hash, &Length, EVP_sha1(), nullptr) != 1) {
    throw std::runtime_error("SHA-1 digest failed");
  }
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Hash), int(Length)).toHex().left(10));
}

// The name a saved file gives back: its name without the extension, and without the digest after
// the last hyphen.
QString base_font_from_file(const QFileInfo& File) {
  const QString Stem = File.completeBaseName();
  const qsizetype Hyphen = Stem.lastIndexOf(u'-');
  return Hyphen >= 0 ? Stem.left(Hyphen) : Stem;
}

void record(std::vector<std::pair<QString, QString>>& Map, const QString& Key, const QString& Value) {
  const auto Entry = std::find_if(Map.begin(), Map.end(), [&Key](const auto& Item) { return Item.first == Key; });
  if (Entry == Map.end()) {
    Map.emplace_back(Key, Value);
  } else {
    Entry->second = Value;
  }
}

std::vector<std::pair<QString, QString>> register_paths(const std::vector<std::pair<QString, QString>>& Paths) {
  std::vector<std::pair<QString, QString>> Registered;
  if (Paths.empty() || !is_font_database_usable()) return Registered;
  for (const auto& [Name, File] : Paths) {
    const QString Key = normalize_font_key(Name);
    if (const auto Known = registered().constFind(Key); Known != registered().constEnd()) {
      record(Registered, Key, *Known);
      continue;
    }
    const int Identifier = QFontDatabase::addApplicationFont(File);
    if (Identifier != -1) registered_identifiers().append(Identifier);
    const QStringList Families = Identifier == -1 ? QStringList() : QFontDatabase::applicationFontFamilies(Identifier);
    // A file the font database rejects leaves its key free for a later registration.
    if (Families.isEmpty()) continue;
    registered().insert(Key, Families.first());
    registered_files().insert(Key, File);
    record(Registered, Key, Families.first());
  }
  return Registered;
}

// A family name goes between single quotes inside a style attribute. It comes from a font
// program of an untrusted file, so a name that could end the quoted value or the attribute is
// never written.
bool is_trusted_family_name(const QString& Family) {
  for (const char32_t C : Family.toUcs4()) {
    if (C < 0x20 || (C >= 0x7F && C <= 0x9F)) return false;
    if (C == U'\'' || C == U'"' || C == U';' || C == U'<' || C == U'>' || C == U'&' || C == U'\\') return false;
  }
  return true;
}

// The family to write for Key, or "" to remove its placeholder.
QString resolve_one(const QString& Key, const QString& ParsedFamily, const QString& Sample) {
  if (system_has_family(ParsedFamily)) return {};
  const QString Family = registered().value(Key);
  if (Family.isEmpty() || !covers_sample(Key, Sample) || !is_trusted_family_name(Family)) return {};
  return Family;
}

}  // namespace

QString fonts_dir() { return QDir(app_paths::data_dir_path()).filePath(QString::fromLatin1(FONT_DIR_NAME)); }

QString normalize_font_key(const QString& BaseFont) {
  QString Key = text::strip(BaseFont);
  qsizetype Slashes = 0;
  while (Slashes < Key.size() && Key[Slashes] == u'/') ++Slashes;
  Key.remove(0, Slashes);
  const QRegularExpressionMatch Tag = SUBSET_PREFIX_PATTERN().match(Key);
  if (Tag.hasMatch()) Key.remove(0, Tag.capturedLength());
  return Key;
}

std::vector<std::pair<QString, QString>> save_font_programs(const FontPrograms& Programs) {
  std::vector<std::pair<QString, QString>> Saved;
  if (Programs.empty()) return Saved;
  const QString Folder = fonts_dir();
  if (!QDir().mkpath(Folder)) return Saved;
  for (const auto& [BaseFont, Program] : Programs) {
    const qsizetype Size = Program.Data.size();
    if (Size < MIN_FONT_PROGRAM_BYTES || Size > MAX_FONT_PROGRAM_BYTES) continue;
    if (Program.Extension == QLatin1String(".pfb")) continue;
    try {
      const QString Path =
          QDir(Folder).filePath(file_stem(BaseFont) + QLatin1Char('-') + digest(Program.Data) + Program.Extension);
      // The name holds the content's digest, so a file under it already holds this program.
      if (!QFileInfo(Path).isFile()) atomic_file::write(Path, Program.Data);
      record(Saved, BaseFont, Path);
    } catch (const std::exception&) {
      log_current_exception(QStringLiteral("imported_fonts: save_font_programs"));
      // Not saved: the document falls back to the font stack behind the placeholder.
    }
  }
  return Saved;
}

std::vector<std::pair<QString, QString>> register_saved_fonts() {
  const QString Folder = fonts_dir();
  if (!QFileInfo(Folder).isDir()) return {};
  QFileInfoList Entries = QDir(Folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
  std::sort(Entries.begin(), Entries.end(),
            [](const QFileInfo& A, const QFileInfo& B) { return A.filePath() < B.filePath(); });
  std::vector<std::pair<QString, QString>> Paths;
  for (const QFileInfo& Entry : Entries) {
    const QString Extension = Entry.suffix().toLower();
    if (Extension != QLatin1String("ttf") && Extension != QLatin1String("otf")) continue;
    // Of two subsets of one face the later file is taken; the name keeps its first place.
    record(Paths, base_font_from_file(Entry), Entry.filePath());
  }
  return register_paths(Paths);
}

void forget_registered_fonts() {
  if (is_font_database_usable())
    for (const int Identifier : registered_identifiers()) QFontDatabase::removeApplicationFont(Identifier);
  registered_identifiers().clear();
  registered().clear();
  registered_files().clear();
}

QString font_placeholder(const QString& BaseFont) {
  return QLatin1Char('\'') + QString::fromLatin1(FONT_PLACEHOLDER_PREFIX) + normalize_font_key(BaseFont) +
         QLatin1Char('\'');
}

QString resolve_font_placeholders(const QString& Html, const QHash<QString, QString>& ParsedFamilies,
                                  const QHash<QString, QString>& Samples) {
  QHash<QString, QString> Decided;
  return regex::replace(PLACEHOLDER_PATTERN(), Html, [&](const QRegularExpressionMatch& Match) -> QString {
    const QString Key = Match.captured(1);
    auto Decision = Decided.constFind(Key);
    if (Decision == Decided.constEnd()) {
      Decision = Decided.insert(Key, resolve_one(Key, ParsedFamilies.value(Key), Samples.value(Key)));
    }
    if (Decision->isEmpty()) return QString();
    return QLatin1Char('\'') + *Decision + QLatin1Char('\'') + Match.captured(2);
  });
}

bool system_has_family(const QString& Family) {
  if (Family.isEmpty() || !is_font_database_usable()) return false;
  const QString Wanted = Family.toCaseFolded();
  const QStringList Families = QFontDatabase::families();
  return std::any_of(Families.begin(), Families.end(),
                     [&Wanted](const QString& Listed) { return Listed.toCaseFolded() == Wanted; });
}

bool covers_sample(const QString& Key, const QString& Sample) {
  const QString File = registered_files().value(Key);
  std::set<char32_t> Characters;
  for (const char32_t C : Sample.toUcs4()) {
    if (!text::is_space(C)) Characters.insert(C);
  }
  if (File.isEmpty() || Characters.empty() || !is_font_database_usable()) return false;
  const QRawFont Face(File, 12.0);
  if (!Face.isValid()) return false;
  const auto Supported = std::count_if(Characters.begin(), Characters.end(),
                                       [&Face](char32_t C) { return Face.supportsCharacter(uint(C)); });
  return double(Supported) / double(Characters.size()) >= MIN_CHARACTER_COVERAGE;
}

}  // namespace qz::imported_fonts
