#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

// The font programs embedded in imported PDFs, kept drawable by the editor fully offline: each
// program is saved once under the data folder and registered with this process's application
// fonts (nothing is installed into the system), and the font placeholders the PDF importer
// writes into a document resolve to the registered faces that can draw its text. Nothing here is
// shown to the user or logged: a face that cannot be saved, registered or trusted costs the
// document only that face, since every placeholder stands in front of a real fallback stack.
//
// Saving is plain file work for the import's worker thread; registration and resolution use the
// font database and keep a process-wide registry, and run on the GUI thread only.
namespace qz::imported_fonts {

// Folder of saved programs, directly under the data folder.
inline constexpr const char* FONT_DIR_NAME = "imported_fonts";
// Programs from MIN to MAX bytes (both included) are saved.
inline constexpr qsizetype MIN_FONT_PROGRAM_BYTES = 1024;
inline constexpr qsizetype MAX_FONT_PROGRAM_BYTES = 8388608;
// Marks a family name in a run's font-family list as a placeholder.
inline constexpr const char* FONT_PLACEHOLDER_PREFIX = "~pdffont~";
// The smallest share of its sample characters that a face must support to be named.
inline constexpr double MIN_CHARACTER_COVERAGE = 0.98;

// One embedded program: its bytes and its extension with the dot (".ttf" for TrueType, ".otf"
// for a compact font or OpenType program, ".pfb" for Type 1, which is never saved).
struct FontProgram {
  QByteArray Data;
  QString Extension;
};

// Programs by the PDF's base font name as read (it may begin with "/" and carry a subset tag), in
// the order the import found them.
using FontPrograms = std::vector<std::pair<QString, FontProgram>>;

// The data folder joined with FONT_DIR_NAME; creates nothing.
QString fonts_dir();

// The face key of a base font name: trimmed, leading "/" removed, one six-capital subset tag
// ("ABCDEF+") removed; case, inner spaces, commas and hyphens stay. The same face imported from
// another document, with another random tag, gets the same key.
QString normalize_font_key(const QString& BaseFont);

// Saves every program of 1024 bytes to 8 MiB that is not Type 1, as
// "<key made safe for a file name>-<first 10 hex digits of its SHA-1><extension>", and returns
// the base font names (unchanged) with the saved file's path, in input order. A file already
// under that name is taken as it is; a new file is written to a temporary name and renamed into
// place, so a file under the final name is always complete. A program that cannot be written is
// left out. An empty map touches nothing.
std::vector<std::pair<QString, QString>> save_font_programs(const FontPrograms& Programs);

// Registers every ".ttf" and ".otf" file of the folder (any letter case) with the application
// fonts, keyed by its name without the digest; of two files for one key the later in name order
// is taken. A key is registered at most once per process: the first file that gives it a family
// keeps it. Returns every key of the folder that has a family now, with that family. Empty
// without a GUI application or without the folder (which it does not create).
std::vector<std::pair<QString, QString>> register_saved_fonts();

// Forgets every registered face and takes its file out of the application fonts, as a fresh
// process would start, so the next registration reads the folder anew (tests use it: each test
// starts with a data folder of its own). GUI thread only.
void forget_registered_fonts();

// The placeholder for a run set in an embedded face: "'~pdffont~<face key>'", a quoted family
// name fit for a CSS font-family list. Pure text work, safe on any thread.
QString font_placeholder(const QString& BaseFont);

// Html with every placeholder replaced by the registered family of its key, or removed together
// with the comma and white space after it (leaving the fallback stack) when the machine already
// has the face (ParsedFamilies names an installed family), the key never registered, the face
// cannot draw at least 98 % of the key's sample characters, or its family name could break out
// of the quoted CSS value it is written into. Each key is decided once per call.
QString resolve_font_placeholders(const QString& Html, const QHash<QString, QString>& ParsedFamilies,
                                  const QHash<QString, QString>& Samples = {});

// True when the font database lists Family (compared case-folded).
bool system_has_family(const QString& Family);

// True when the face registered for Key supports at least MIN_CHARACTER_COVERAGE of the distinct
// non-white-space characters of Sample; false without a registered file or a sample.
bool covers_sample(const QString& Key, const QString& Sample);

}  // namespace qz::imported_fonts
