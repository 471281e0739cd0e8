/*
 * Checks how font programs are stored, registered with Qt and put in place of font markers in
 * HTML. Saving names each file after a cleaned font key and a digest of its bytes, and
 * registration derives the key from that name again, so the file name is what links the two steps.
 * A marker then resolves by key to a registered family if that face draws the sample text. The
 * tests use DejaVu files from the system's font folder, some with the family renamed.
 */
#include "services/document/imported_fonts.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <csignal>
#include <sys/resource.h>

namespace qz {
namespace {

using namespace imported_fonts;

const QString DEJAVU = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

QByteArray read_font(const QString& Name) {
  QFile File(DEJAVU + Name);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Puts a zero byte ahead of each ASCII byte, as UTF-16 big endian stores such characters: AB
// becomes 00 41 00 42.
QByteArray utf16_big_endian(const QByteArray& Ascii) {
  QByteArray Bytes;
  for (char C : Ascii) Bytes.append('\0').append(C);
  return Bytes;
}

// DejaVu Sans with its family renamed to a name of the same length, so the program stays valid.
QByteArray renamed_sans(const QByteArray& Family) {
  // A TrueType name table can hold the family both as single bytes and as UTF-16, so both forms
  // are replaced. Family must have 11 characters like "DejaVu Sans"; another length would shift
  // the data behind it and break the offsets stored in the file.
  QByteArray Bytes = read_font(QStringLiteral("DejaVuSans.ttf"));
  Bytes.replace(QByteArray("DejaVu Sans"), Family);
  Bytes.replace(utf16_big_endian("DejaVu Sans"), utf16_big_endian(Family));
  return Bytes;
}

QString digest10(const QByteArray& Data) {
  return QString::fromLatin1(QCryptographicHash::hash(Data, QCryptographicHash::Sha1).toHex().left(10));
}

QString family_of(const std::vector<std::pair<QString, QString>>& Registered, const QString& Key) {
  for (const auto& [Name, Family] : Registered) {
    if (Name == Key) return Family;
  }
  return {};
}

// Every test has a data folder of its own and starts with no face registered, as a fresh process
// does (the test main forgets the registry with the application fonts).
class ImportedFonts : public test::TempDirTest {
 protected:
  // The fonts folder lies under HOME, so this has to come before any save or registration, or they
  // would work in the user's own folder.
  void SetUp() override { Env.set("HOME", path().toStdString()); }

  // Saves a real font program under the base font name and registers the folder.
  QString register_face(const QString& BaseFont, const QByteArray& Program) {
    EXPECT_EQ(save_font_programs({{BaseFont, {Program, QStringLiteral(".ttf")}}}).size(), 1u);
    // The lookup uses the normalized key, while registration yields the key as cleaned for the
    // file name. The two agree only for names in which the cleaning replaces nothing, so a name
    // with a comma or a space would give an empty family here.
    return family_of(register_saved_fonts(), normalize_font_key(BaseFont));
  }
  QStringList saved_files() const { return QDir(fonts_dir()).entryList(QDir::Files, QDir::Name); }

  test::ScopedEnv Env;
};

TEST_F(ImportedFonts, FaceKeysDropTheSlashAndOneSubsetTag) {
  // Spaces around the name, the leading slashes and one tag of six capital letters with its plus
  // sign are dropped. A tag of five letters, one in small letters or a second tag stays part of
  // the key.
  const std::pair<const char*, const char*> Cases[] = {
      {" /ABCDEF+BrandSerif-Bold ", "BrandSerif-Bold"},
      {"GHIJKL+BrandSerif-Bold", "BrandSerif-Bold"},
      {"//ABCDEF+GHIJKL+Brand", "GHIJKL+Brand"},
      {"abcdef+Brand", "abcdef+Brand"},
      {"ABCDE+Brand", "ABCDE+Brand"},
      {"Brand Sans,Bold", "Brand Sans,Bold"},
      {"", ""},
      {"/", ""},
  };
  for (const auto& [Name, Key] : Cases)
    EXPECT_EQ(normalize_font_key(QString::fromUtf8(Name)), QString::fromUtf8(Key)) << Name;
  EXPECT_EQ(font_placeholder(QStringLiteral("/ABCDEF+Brand Serif")), QStringLiteral("'~pdffont~Brand Serif'"));
  EXPECT_EQ(fonts_dir(), QDir(path()).filePath(QStringLiteral("Quillora_Data/imported_fonts")));
}

TEST_F(ImportedFonts, NothingToSaveTouchesNothing) {
  EXPECT_TRUE(save_font_programs({}).empty());
  EXPECT_TRUE(register_saved_fonts().empty());
  EXPECT_FALSE(QFileInfo::exists(fonts_dir()));
  EXPECT_FALSE(QFileInfo::exists(QDir(path()).filePath(QStringLiteral("Quillora_Data"))));
}

TEST_F(ImportedFonts, OnlyProgramsOfAcceptedSizeAndKindAreSaved) {
  const auto program = [](qsizetype Size) { return QByteArray(Size, 'x'); };
  // Sizes from 1024 to 8388608 bytes (8 x 1024 x 1024) are taken, both ends included; the .pfb
  // program is refused although its size fits. The filler bytes are no font, which shows that
  // saving does not check the contents.
  const FontPrograms Programs{
      {QStringLiteral("TooSmall"), {program(1023), QStringLiteral(".ttf")}},
      {QStringLiteral("Smallest"), {program(1024), QStringLiteral(".ttf")}},
      {QStringLiteral("Largest"), {program(8388608), QStringLiteral(".otf")}},
      {QStringLiteral("TooLarge"), {program(8388609), QStringLiteral(".ttf")}},
      {QStringLiteral("TypeOne"), {program(4096), QStringLiteral(".pfb")}},
      {QStringLiteral("Empty"), {QByteArray(), QStringLiteral(".ttf")}},
  };
  const auto Saved = save_font_programs(Programs);
  ASSERT_EQ(Saved.size(), 2u);
  EXPECT_EQ(
      Saved[0],
      std::pair(
          QStringLiteral("Smallest"),
          QDir(fonts_dir()).filePath(QStringLiteral("Smallest-") + digest10(program(1024)) + QStringLiteral(".ttf"))));
  EXPECT_EQ(Saved[1].first, QStringLiteral("Largest"));
  EXPECT_EQ(saved_files().size(), 2);
}

TEST_F(ImportedFonts, OneFilePerProgramUnderItsCleanedKey) {
  const QByteArray Program(2048, 'p');
  // The first two entries differ only in their subset tag, so key and digest agree and they share
  // one file, yet each gets a result under the name it was given. The third is nothing but a tag,
  // which leaves an empty key, and its file name starts with "font" instead.
  const auto Saved = save_font_programs({
      {QStringLiteral("/ABCDEF+BrandSerif-Bold"), {Program, QStringLiteral(".ttf")}},
      {QStringLiteral("GHIJKL+BrandSerif-Bold"), {Program, QStringLiteral(".ttf")}},
      {QStringLiteral("ABCDEF+"), {QByteArray(3000, 'q'), QStringLiteral(".otf")}},
      {QStringLiteral("Brand Sans,Bold"), {QByteArray(3000, 'r'), QStringLiteral(".ttf")}},
  });
  ASSERT_EQ(Saved.size(), 4u);
  const QString Shared =
      QDir(fonts_dir()).filePath(QStringLiteral("BrandSerif-Bold-") + digest10(Program) + QStringLiteral(".ttf"));
  EXPECT_EQ(Saved[0].second, Shared);
  EXPECT_EQ(Saved[1].second, Shared);
  EXPECT_EQ(Saved[0].first, QStringLiteral("/ABCDEF+BrandSerif-Bold"));
  EXPECT_EQ(QFileInfo(Saved[2].second).fileName(),
            QStringLiteral("font-") + digest10(QByteArray(3000, 'q')) + QStringLiteral(".otf"));
  EXPECT_TRUE(QFileInfo(Saved[3].second).fileName().startsWith(QStringLiteral("Brand_Sans_Bold-")));
  EXPECT_EQ(saved_files().size(), 3);
}

TEST_F(ImportedFonts, AnExistingFileIsTakenAsItIs) {
  const QByteArray Program(2048, 'p');
  const QString Path = QDir(fonts_dir()).filePath(QStringLiteral("Kept-") + digest10(Program) + QStringLiteral(".ttf"));
  QDir().mkpath(fonts_dir());
  // The digest in the name stands for the contents, so a file found there counts as already saved.
  // Bytes that differ from the program make any rewrite visible.
  write_file(QDir(path()).relativeFilePath(Path), QByteArray("earlier bytes"));
  const auto Saved = save_font_programs({{QStringLiteral("Kept"), {Program, QStringLiteral(".ttf")}}});
  ASSERT_EQ(Saved.size(), 1u);
  EXPECT_EQ(Saved[0].second, Path);
  EXPECT_EQ(read_file(Path), QByteArray("earlier bytes"));
}

// A write cut short (a full disk, a size limit) must never leave a broken program under the
// final name: a file there is always taken unchanged, so it would stay broken for good.
TEST_F(ImportedFonts, AWriteCutShortLeavesNoFileUnderTheFinalName) {
  const QByteArray Program = read_font(QStringLiteral("DejaVuSansMono.ttf"));
  ASSERT_GT(Program.size(), 100000);
  rlimit Previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Previous), 0);
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored the write fails with an error that the save can handle.
  const auto PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit Limited = Previous;
  // Only the soft limit is lowered. The hard one stays, since a process without privileges could
  // not raise it again afterwards.
  Limited.rlim_cur = 16384;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limited), 0);
  const auto CutShort = save_font_programs({{QStringLiteral("CutShortMono"), {Program, QStringLiteral(".ttf")}}});
  // The limit covers every file the process writes, so it is lifted before the results are
  // checked, and before the signal gets its old handler back.
  setrlimit(RLIMIT_FSIZE, &Previous);
  std::signal(SIGXFSZ, PreviousHandler);

  EXPECT_TRUE(CutShort.empty());
  EXPECT_TRUE(saved_files().isEmpty());
  // The failed attempt must leave nothing that blocks a second one: with the limit gone, the same
  // program is saved whole.
  const auto Saved = save_font_programs({{QStringLiteral("CutShortMono"), {Program, QStringLiteral(".ttf")}}});
  ASSERT_EQ(Saved.size(), 1u);
  EXPECT_EQ(read_file(Saved[0].second), Program);
}

TEST_F(ImportedFonts, StartUpRegistersTheFolderAndTheLaterSubsetWins) {
  QDir().mkpath(fonts_dir());
  const QDir Folder(fonts_dir());
  // This file and the next share the key TwoSubsets, the part of the name before the last dash.
  // The later one wins, so the family expected below is that of the second file, DejaVu Serif.
  QFile::copy(DEJAVU + QStringLiteral("DejaVuSans.ttf"), Folder.filePath(QStringLiteral("TwoSubsets-aaaaaaaaaa.ttf")));
  QFile::copy(DEJAVU + QStringLiteral("DejaVuSerif.ttf"), Folder.filePath(QStringLiteral("TwoSubsets-bbbbbbbbbb.ttf")));
  QFile::copy(DEJAVU + QStringLiteral("DejaVuSansMono.ttf"),
              Folder.filePath(QStringLiteral("Capital-Name-cccccccccc.TTF")));
  QFile::copy(DEJAVU + QStringLiteral("DejaVuSans-Bold.ttf"),
              Folder.filePath(QStringLiteral("Ignored-dddddddddd.woff")));
  write_file(QDir(path()).relativeFilePath(Folder.filePath(QStringLiteral("Broken-eeeeeeeeee.otf"))),
             QByteArray(4096, 'z'));

  const auto Registered = register_saved_fonts();
  EXPECT_EQ(family_of(Registered, QStringLiteral("TwoSubsets")), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(family_of(Registered, QStringLiteral("Capital-Name")), QStringLiteral("DejaVu Sans Mono"));
  // Five files leave two keys: the first two share one, the .TTF ending is accepted in capitals,
  // the .woff file is passed over although its bytes are a working font, and the filler bytes
  // named .otf cannot be loaded.
  EXPECT_EQ(Registered.size(), 2u);

  // Within one process the first file registered for a key keeps it.
  QFile::copy(DEJAVU + QStringLiteral("DejaVuSansMono.ttf"),
              Folder.filePath(QStringLiteral("TwoSubsets-ffffffffff.ttf")));
  EXPECT_EQ(family_of(register_saved_fonts(), QStringLiteral("TwoSubsets")), QStringLiteral("DejaVu Serif"));
}

TEST_F(ImportedFonts, ARegisteredFamilyReachesTheFontDatabase) {
  // No installed font has this made-up name, so finding it later proves the registration.
  EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Qzimpt Sans")));
  ASSERT_EQ(save_font_programs(
                {{QStringLiteral("ABCDEF+Qzimpt,Regular"), {renamed_sans("Qzimpt Sans"), QStringLiteral(".ttf")}}})
                .size(),
            1u);
  // Registration reads the key back from the file name, in its cleaned form.
  const auto Registered = register_saved_fonts();
  EXPECT_EQ(family_of(Registered, QStringLiteral("Qzimpt_Regular")), QStringLiteral("Qzimpt Sans"));
  EXPECT_EQ(family_of(Registered, QStringLiteral("Qzimpt,Regular")), QString());
  EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Qzimpt Sans")));
}

// A marker with two fallbacks behind it. Removing the marker has to take its comma along, so that
// the list still starts with a family.
const QString STACK = QStringLiteral("<span style=\"font-family:'~pdffont~%1', 'Times New Roman', serif\">x</span>");

TEST_F(ImportedFonts, PlaceholdersResolveToFacesThatDrawTheirText) {
  const QString Family =
      register_face(QStringLiteral("ABCDEF+ResolveSans"), read_font(QStringLiteral("DejaVuSans.ttf")));
  ASSERT_EQ(Family, QStringLiteral("DejaVu Sans"));
  // The samples hold the text that a face has to draw. "Resolve Sans" is not an installed family,
  // so the registered face takes the marker's place.
  const QHash<QString, QString> Parsed{{QStringLiteral("ResolveSans"), QStringLiteral("Resolve Sans")}};
  const QHash<QString, QString> Samples{{QStringLiteral("ResolveSans"), QStringLiteral("Budget 2024")}};
  const QString Html = STACK.arg(QStringLiteral("ResolveSans")) + STACK.arg(QStringLiteral("NeverRegistered")) +
                       QStringLiteral("<p style=\"font-family:'~pdffont~ResolveSans'\">y</p>") +
                       QStringLiteral("<p style=\"font-family:'~pdffont~NeverRegistered'\">z</p>");
  EXPECT_EQ(resolve_font_placeholders(Html, Parsed, Samples),
            QStringLiteral("<span style=\"font-family:'DejaVu Sans', 'Times New Roman', serif\">x</span>"
                           "<span style=\"font-family:'Times New Roman', serif\">x</span>"
                           "<p style=\"font-family:'DejaVu Sans'\">y</p><p style=\"font-family:\">z</p>"));
  // Without families and samples every placeholder goes.
  EXPECT_EQ(resolve_font_placeholders(Html, {}),
            QStringLiteral("<span style=\"font-family:'Times New Roman', serif\">x</span>"
                           "<span style=\"font-family:'Times New Roman', serif\">x</span>"
                           "<p style=\"font-family:\">y</p><p style=\"font-family:\">z</p>"));
  EXPECT_EQ(resolve_font_placeholders(QStringLiteral("<p>plain</p>"), Parsed, Samples), QStringLiteral("<p>plain</p>"));
}

TEST_F(ImportedFonts, AnInstalledFaceOrAMissingSampleRemovesThePlaceholder) {
  register_face(QStringLiteral("InstalledSerif"), read_font(QStringLiteral("DejaVuSerif.ttf")));
  const QHash<QString, QString> Samples{{QStringLiteral("InstalledSerif"), QStringLiteral("Budget")}};
  const QString Html = STACK.arg(QStringLiteral("InstalledSerif"));
  const QString Removed = QStringLiteral("<span style=\"font-family:'Times New Roman', serif\">x</span>");
  EXPECT_TRUE(system_has_family(QStringLiteral("dejavu serif")));
  // An installed family of the parsed name, compared without regard to case, makes the marker go
  // even though a face is registered for the key. The next check changes only that name and keeps
  // the registered face.
  EXPECT_EQ(
      resolve_font_placeholders(Html, {{QStringLiteral("InstalledSerif"), QStringLiteral("dejavu SERIF")}}, Samples),
      Removed);
  EXPECT_NE(
      resolve_font_placeholders(Html, {{QStringLiteral("InstalledSerif"), QStringLiteral("Brand Serif")}}, Samples),
      Removed);
  EXPECT_EQ(resolve_font_placeholders(Html, {}, {}), Removed);
  // Tabs, line ends and no-break spaces leave nothing to draw, so such a sample counts as none.
  EXPECT_EQ(resolve_font_placeholders(Html, {}, {{QStringLiteral("InstalledSerif"), QStringLiteral(" \t\u00A0\n")}}),
            Removed);
  EXPECT_FALSE(system_has_family(QString()));
}

TEST_F(ImportedFonts, AFaceMustDrawNinetyEightPercentOfItsDistinctSampleCharacters) {
  register_face(QStringLiteral("CoverageSans"), read_font(QStringLiteral("DejaVuSans.ttf")));
  // 94 printable ASCII characters and 4 accented capitals: 98 characters DejaVu Sans draws.
  QString Supported;
  for (char16_t C = 0x21; C <= 0x7E; ++C) Supported += QChar(C);
  Supported += QStringLiteral("\u00C0\u00C1\u00C2\u00C3");
  ASSERT_EQ(Supported.size(), 98);
  const QString Cjk = QStringLiteral("\u4E2D\u6587\u5B57\u6C49");
  // The five added characters are only two distinct ones, which makes 98 of 100, exactly 98
  // percent. Counting repeats would give 98 of 103, about 95 percent, and refuse the face. The
  // next check has 97 of 100 and falls short.
  EXPECT_TRUE(covers_sample(QStringLiteral("CoverageSans"), Supported + Cjk.left(2) + Cjk.left(2) + Cjk.left(1)));
  EXPECT_FALSE(covers_sample(QStringLiteral("CoverageSans"), Supported.left(97) + Cjk.left(3)));
  EXPECT_FALSE(covers_sample(QStringLiteral("CoverageSans"), Cjk.left(1)));
  EXPECT_FALSE(covers_sample(QStringLiteral("CoverageSans"), QStringLiteral("AAAA\u4E2D")));  // one of two
  EXPECT_TRUE(covers_sample(QStringLiteral("CoverageSans"), QStringLiteral("A A")));
  // A key without a registered face covers nothing, not even a plain letter.
  EXPECT_FALSE(covers_sample(QStringLiteral("NotRegisteredAtAll"), QStringLiteral("A")));

  // A key in many runs gets one decision, the same everywhere.
  const QString Html = STACK.arg(QStringLiteral("CoverageSans")).repeated(3);
  EXPECT_EQ(resolve_font_placeholders(Html, {}, {{QStringLiteral("CoverageSans"), Cjk}}),
            QStringLiteral("<span style=\"font-family:'Times New Roman', serif\">x</span>").repeated(3));
}

// A family name comes from a font program inside an untrusted PDF and is written between single
// quotes in a style attribute: a name that could close the quote or the attribute is not used.
TEST_F(ImportedFonts, AFamilyThatCouldBreakOutOfTheStyleIsNotWritten) {
  // Each family has the 11 characters that renamed_sans needs, and all but the last hold one
  // character with a meaning in HTML or CSS.
  const std::pair<const char*, const char*> Names[] = {
      {"QuoteFace", "Deja'u Sans"}, {"DoubleQuoteFace", "Deja\"u Sans"}, {"SemicolonFace", "Deja;u Sans"},
      {"AngleFace", "Deja<u Sans"}, {"AmpersandFace", "Deja&u Sans"},    {"BackslashFace", "Deja\\u Sans"},
      {"SafeFace", "Dejaxu Sans"},
  };
  for (const auto& [Key, Family] : Names) {
    const QString Registered = register_face(QString::fromLatin1(Key), renamed_sans(Family));
    // Registration accepts these names; they are refused only when a placeholder is resolved.
    // Without this check, a face that failed to register would give the same output as a refused
    // name.
    ASSERT_EQ(Registered, QString::fromLatin1(Family)) << Key;
    const QString Resolved = resolve_font_placeholders(STACK.arg(QString::fromLatin1(Key)), {},
                                                       {{QString::fromLatin1(Key), QStringLiteral("Budget")}});
    // The plain name has to come through, or a resolver that refused every family would pass as
    // well.
    if (QLatin1String(Key) == QLatin1String("SafeFace")) {
      EXPECT_EQ(Resolved,
                QStringLiteral("<span style=\"font-family:'Dejaxu Sans', 'Times New Roman', serif\">x</span>"));
    } else {
      EXPECT_EQ(Resolved, QStringLiteral("<span style=\"font-family:'Times New Roman', serif\">x</span>")) << Key;
    }
  }
}

}  // namespace
}  // namespace qz
