/*
 * Checks how VisualStore keeps a drawn figure on disk: a numbered PNG for each revision and one
 * JSON sidecar that holds the latest revision, the theme and the spec. The fixture gives each test
 * a store in a temporary folder, and the tests draw, damage or delete files there, then draw or
 * load again. The rule behind most of them is that a redraw takes the number after the highest one
 * known from the sidecar or the pictures, so that an older picture stays as it was.
 */
#include "services/visuals/store.h"

#include "models/proposal.h"
#include "services/visuals/document_visuals.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace qz {
namespace {

class VisualStoreTest : public test::TempDirTest {
 protected:
  // Undoes lock_folder so that the temporary folder can be deleted. The immutable flag has to go
  // first, because a folder that carries it also refuses a change of mode. One test calls this by
  // hand in the middle of its run.
  void TearDown() override {
    if (IsLocked) {
      QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path()});
      ::chmod(QFile::encodeName(path()).constData(), 0755);
    }
  }

  VisualSpec bar() const {
    VisualSpec Spec;
    Spec.Kind = QStringLiteral("bar");
    // The accented letter and the euro sign make the sidecar comparison cover text outside ASCII.
    Spec.Title = QStringLiteral("Caf\u00e9 \u20ac");
    Spec.Rows = {{QStringLiteral("a"), QStringLiteral("1")}};
    Spec.IsSample = true;
    Spec.Seed = 3;
    return Spec;
  }

  QByteArray sidecar(const QString& Id) const { return read_file(Store.sidecar_path(Id)); }

  // Makes the store's folder refuse new files; false when this machine cannot.
  bool lock_folder() {
    // Set before the first attempt, so that TearDown also undoes a lock that was only partly
    // applied.
    IsLocked = true;
    ::chmod(QFile::encodeName(path()).constData(), 0555);
    // Mode bits do not stop a privileged user, so a trial file shows whether the lock holds. If it
    // could be created, it is removed before the immutable flag is tried, since that flag would
    // block the removal too.
    if (!QFile(path(QStringLiteral("probe"))).open(QIODevice::WriteOnly)) return true;
    QFile::remove(path(QStringLiteral("probe")));
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path()}) != 0) return false;
    QFile Probe(path(QStringLiteral("probe")));
    return !Probe.open(QIODevice::WriteOnly);
  }

  ThemeDefinition Theme = proposal::lookup_theme(QStringLiteral("Classic"));
  VisualStore Store{path()};
  bool IsLocked = false;
};

TEST_F(VisualStoreTest, FirstDrawingMintsAnIdAndWritesRevisionOneWithItsSidecar) {
  // The guard stays in scope to the end of the test, so the id, the file name and the JSON are all
  // compared while it is in force.
  test::GermanLocale German;
  const auto [Id, Png] = Store.render(bar(), Theme);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(Id).hasMatch()) << Id.toStdString();
  EXPECT_EQ(Png, QDir(path()).filePath(QStringLiteral("qzv-%1-1.png").arg(Id)));
  const QImage Image(Png);
  EXPECT_EQ(Image.size(), QSize(1740, 3 * (274 + 24)));
  // Compared byte for byte: key order, one-space indent and unescaped UTF-8 are all part of the
  // expected format. The empty currency leaves no key behind.
  EXPECT_EQ(sidecar(Id),
            QStringLiteral("{\n \"VisualId\": \"%1\",\n \"Revision\": 1,\n \"Theme\": \"Classic\",\n \"Spec\": {\n"
                           "  \"Kind\": \"bar\",\n  \"Title\": \"Caf\u00e9 \u20ac\",\n  \"Series\": [],\n  \"Rows\": [\n"
                           "   [\n    \"a\",\n    \"1\"\n   ]\n  ],\n  \"IsSample\": true,\n  \"Seed\": 3,\n"
                           "  \"PhotoPath\": \"\"\n }\n}")
                .arg(Id)
                .toUtf8());
  EXPECT_EQ(Store.load(Id), bar());
  // An empty id counts as no id, so the same spec is stored again under a new one.
  EXPECT_NE(Store.render(bar(), Theme, QString()).first, Id);
}

// A chart of amounts keeps their currency beside its picture, so a redraw writes them short in
// the same units; a sidecar without one reads as a chart of no particular currency.
TEST_F(VisualStoreTest, TheCurrencyOfAChartsAmountsIsKeptInItsSidecar) {
  VisualSpec Donut = bar();
  Donut.Kind = QStringLiteral("donut");
  Donut.CurrencyCode = QStringLiteral("USD");
  const QString Id = Store.render(Donut, Theme).first;
  // The currency is written as the last key of the spec, and only when there is one, as the plain
  // chart below shows.
  EXPECT_TRUE(sidecar(Id).contains("  \"PhotoPath\": \"\",\n  \"CurrencyCode\": \"USD\"\n }")) << sidecar(Id).toStdString();
  EXPECT_EQ(Store.load(Id), Donut);
  const QString Plain = Store.render(bar(), Theme).first;
  EXPECT_FALSE(sidecar(Plain).contains("CurrencyCode"));
  EXPECT_EQ(Store.load(Plain)->CurrencyCode, QString());
}

TEST_F(VisualStoreTest, RedrawingWritesTheNextRevisionAndKeepsTheOldPicture) {
  const QString Id = Store.render(bar(), Theme).first;
  const ThemeDefinition Formal = proposal::lookup_theme(QStringLiteral("Formal Tender"));
  // Created after the first drawing, so reading revision 1 back and writing revision 2 both happen
  // under it.
  test::GermanLocale German;
  const auto [Same, Png] = Store.render(bar(), Formal, Id);
  EXPECT_EQ(Same, Id);
  EXPECT_TRUE(Png.endsWith(QStringLiteral("qzv-%1-2.png").arg(Id)));
  EXPECT_TRUE(QFileInfo::exists(Store.image_path(Id, 1)));
  const QByteArray Text = sidecar(Id);
  EXPECT_TRUE(Text.contains("\"Revision\": 2,")) << Text.toStdString();
  EXPECT_TRUE(Text.contains("\"Theme\": \"Formal Tender\","));
  // The theme is stored beside the spec and not in it, so a redraw in another theme loads as an
  // equal spec.
  EXPECT_EQ(Store.load(Id), bar());
}

TEST_F(VisualStoreTest, RevisionComesFromTheSidecarAndThePicturesOnDisk) {
  const QString Id = QStringLiteral("0123456789ab");
  const QString Sidecar = QStringLiteral("qzv-%1.json").arg(Id);
  // Expected is the revision of the next drawing. A number given as text is accepted ("5" leads to
  // 6), a fraction is cut off (2.9 counts as 2 and leads to 3), and a missing revision or a text
  // that does not parse starts at 1. A leading byte-order mark falls in the last group, so its 4
  // is ignored.
  const struct {
    const char* Name;
    QByteArray Text;
    int Expected;
  } Cases[] = {
      {"no revision", R"({"VisualId": "0123456789ab", "Spec": {"Kind": "kpi"}})", 1},
      {"revision as text", R"({"Revision": "5", "Spec": {"Kind": "kpi"}})", 6},
      {"revision with a fraction", R"({"Revision": 2.9})", 3},
      {"not JSON", "{not json", 1},
      {"a byte-order mark", "\xEF\xBB\xBF{\"Revision\": 4}", 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Pictures count towards the revision as well, so the one drawn for the previous case has to
    // go first.
    for (const QString& Name : QDir(path()).entryList(QDir::Files)) QFile::remove(path(Name));
    write_file(Sidecar, C.Text);
    EXPECT_EQ(Store.render(bar(), Theme, Id).second, Store.image_path(Id, C.Expected));
  }
  for (const QString& Name : QDir(path()).entryList(QDir::Files)) QFile::remove(path(Name));
  write_file(Sidecar, "{not json");
  EXPECT_EQ(Store.load(Id), std::nullopt);
  // Valid JSON without a spec loads as a default one, unlike the broken text above, which loads as
  // nothing.
  write_file(Sidecar, R"({"Revision": 1})");
  EXPECT_EQ(Store.load(Id), VisualSpec{});
}

// A lost sidecar must not restart at revision 1 over a picture that older versions, the undo
// history or another document still show.
TEST_F(VisualStoreTest, LostSidecarNeverOverwritesAnEarlierRevision) {
  const QString Id = Store.render(bar(), Theme).first;
  Store.render(bar(), Theme, Id);
  const QByteArray First = read_file(Store.image_path(Id, 1));
  ASSERT_TRUE(QFile::remove(Store.sidecar_path(Id)));
  EXPECT_EQ(Store.load(Id), std::nullopt);
  // Another kind gives a different picture, so writing over revision 1 would show in the byte
  // comparison below.
  VisualSpec Other = bar();
  Other.Kind = QStringLiteral("kpi");
  EXPECT_EQ(Store.render(Other, Theme, Id).second, Store.image_path(Id, 3));
  EXPECT_EQ(read_file(Store.image_path(Id, 1)), First);
  EXPECT_TRUE(sidecar(Id).contains("\"Revision\": 3,"));

  // A sidecar that lags behind the pictures (its write failed after a picture was saved).
  write_file(QStringLiteral("qzv-%1.json").arg(Id), R"({"Revision": 1, "Spec": {"Kind": "kpi"}})");
  // The sidecar says 1 but the pictures reach 3, and the higher number wins, which gives 4.
  EXPECT_EQ(Store.render(Other, Theme, Id).second, Store.image_path(Id, 4));
}

TEST_F(VisualStoreTest, IdsOfAnotherFormNeverBecomeFileNames) {
  // Accepted ids are exactly twelve lowercase hex digits. The list breaks this with a path that
  // climbs out, capitals, eleven and thirteen characters, a slash and a leading space. Drawing and
  // asking for a path throw, while load answers with nothing.
  for (const char* Bad : {"../../etc/x", "0123456789AB", "0123456789a", "0123456789abc", "abc/defabcdef", " 0123456789ab"}) {
    const QString Id = QString::fromLatin1(Bad);
    EXPECT_THROW(Store.render(bar(), Theme, Id), VisualIdError) << Bad;
    EXPECT_THROW(Store.image_path(Id, 1), VisualIdError) << Bad;
    EXPECT_THROW(Store.sidecar_path(Id), VisualIdError) << Bad;
    EXPECT_EQ(Store.load(Id), std::nullopt) << Bad;
  }
  EXPECT_TRUE(QDir(path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QDir(path()).filePath(QStringLiteral("../../etc/x.json"))));
}

TEST_F(VisualStoreTest, UnreadableSpecFailsTheLoad) {
  // The JSON itself parses, but the seed is no number. That raises an error, where an unparsable
  // sidecar just loads as nothing.
  write_file(QStringLiteral("qzv-0123456789ab.json"), R"({"Revision": 1, "Spec": {"Seed": "abc"}})");
  EXPECT_THROW(Store.load(QStringLiteral("0123456789ab")), VisualDataError);
}

TEST_F(VisualStoreTest, PictureThatCannotBeWrittenLeavesTheSidecarAndTheRevision) {
  const QString Id = Store.render(bar(), Theme).first;
  const QByteArray Before = sidecar(Id);
  if (!lock_folder()) GTEST_SKIP() << "this machine cannot make a folder unwritable";
  try {
    Store.render(bar(), Theme, Id);
    ADD_FAILURE() << "no error";
  } catch (const OsError& E) {
    // Only the start of the message is compared, so text after the path may vary.
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("Could not write ") + QDir::toNativeSeparators(Store.image_path(Id, 2))))
        << E.message().toStdString();
  }
  EXPECT_EQ(sidecar(Id), Before);
  // Unlocks the folder early for the last check, and clearing the flag keeps the fixture from
  // unlocking it again. The failed attempt used up no number, so the next drawing is still
  // revision 2.
  TearDown();
  IsLocked = false;
  EXPECT_EQ(Store.render(bar(), Theme, Id).second, Store.image_path(Id, 2));
}

TEST_F(VisualStoreTest, DefaultFolderLivesUnderTheDataFolderAndComesBack) {
  const VisualStore Default;
  const QString Folder = Default.directory();
  EXPECT_TRUE(Folder.endsWith(QStringLiteral("/Quillora_Data/proposal_visuals"))) << Folder.toStdString();
  ASSERT_TRUE(QDir(Folder).removeRecursively());
  // Nothing but sidecar_path is called after the folder was removed, so asking for a path is
  // enough to create it again.
  EXPECT_TRUE(QFileInfo(Default.sidecar_path(QStringLiteral("0123456789ab"))).absoluteDir().exists());
}

TEST_F(VisualStoreTest, DrawingThatFailsWritesNothing) {
  VisualSpec Unknown = bar();
  // The id passed below is well formed, so the error can only come from the unknown kind, and it
  // has to come before a picture or sidecar is written.
  Unknown.Kind = QStringLiteral("chart");
  EXPECT_THROW(Store.render(Unknown, Theme, QStringLiteral("0123456789ab")), VisualKindError);
  EXPECT_TRUE(QDir(path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace qz
