#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <tuple>
#include <vector>

#include <QFile>
#include <QTextDocument>

#include "core/crash_logger.h"
#include "core/db.h"
#include "repositories/proposal_repository.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using namespace proposal;

class VersionHistoryTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    Doc.Title = QStringLiteral("Doc");
    Doc.ContentHtml = QStringLiteral("current");
    Doc.Id = Repo.save(Doc);
  }

  ProposalVersion snapshot(const QString& Content, bool IsManual = false, bool IsPinned = false) {
    Proposal Copy = Doc;
    Copy.ContentHtml = Content;
    return Repo.create_version(Copy, QStringLiteral("label"), QString::fromLatin1(VERSION_TRIGGER_AUTO_POLISH),
                               QStringLiteral("You"), IsManual, IsPinned);
  }

  std::vector<std::int64_t> numbers() const {
    std::vector<std::int64_t> Out;
    for (const ProposalVersion& V : Repo.list_versions(*Doc.Id)) Out.push_back(V.VersionNumber);
    return Out;
  }

  static std::vector<std::int64_t> range_down(std::int64_t From, std::int64_t To) {
    std::vector<std::int64_t> Out;
    for (std::int64_t N = From; N >= To; --N) Out.push_back(N);
    return Out;
  }

  const QString Db = path(QStringLiteral("proposals.db"));
  ProposalRepository Repo{Db};
  Proposal Doc;
};

TEST_F(VersionHistoryTest, AnEmptyDocumentCountsNoWords) {
  // What an empty editor stores is a page of DOCTYPE, meta and style markup, and no word.
  EXPECT_EQ(snapshot(QTextDocument().toHtml()).WordCount, 0);
}

TEST_F(VersionHistoryTest, SnapshotIsNumberedCompressedAsZlibAndCountsTheWordsOfItsText) {
  try {
    Repo.create_version(Proposal{}, {}, QString::fromLatin1(VERSION_TRIGGER_MANUAL), {});
    FAIL();
  } catch (const ProposalArgumentError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("Cannot version an unsaved proposal."));
  }

  // Only the text counts, never the markup ("class", "id") or a style sheet. No-break and em
  // spaces separate words; a zero-width space does not.
  const QString Html = QStringLiteral(
      "<html><head><style>p { margin: 0; color: red; }</style></head><body>"
      "<p class=\"x\" id=\"y\">Hello world</p>\na\u00a0b\u2003c\u200bd</body></html>");
  const ProposalVersion First = snapshot(Html, true);
  EXPECT_EQ(First.VersionNumber, 1);
  EXPECT_EQ(First.WordCount, 5);
  EXPECT_EQ(First.ContentHtml, Html);
  EXPECT_TRUE(First.IsManual);
  EXPECT_FALSE(First.IsPinned);
  EXPECT_EQ(Repo.get_version(*First.Id), First);

  QByteArray Blob;
  {
    db::Connection Conn(Db);
    auto Row = Conn.prepare(QStringLiteral("SELECT ContentCompressed FROM proposal_versions WHERE Id=?"));
    Row.bind(1, qlonglong(*First.Id));
    ASSERT_TRUE(Row.step());
    Blob = Row.blob("ContentCompressed");
  }
  ASSERT_GE(Blob.size(), 2);
  EXPECT_EQ(static_cast<unsigned char>(Blob[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(Blob[1]), 0x9C);
  const QByteArray Utf8 = Html.toUtf8();
  QByteArray Plain(Utf8.size(), '\0');
  uLongf Size = static_cast<uLongf>(Plain.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(Plain.data()), &Size, reinterpret_cast<const Bytef*>(Blob.constData()),
                       static_cast<uLong>(Blob.size())),
            Z_OK);
  EXPECT_EQ(Plain, Utf8);

  // The next number follows the highest present, so a freed top number is given again.
  const ProposalVersion Second = snapshot(QStringLiteral("two"), true);
  EXPECT_EQ(Second.VersionNumber, 2);
  Repo.delete_version(*Second.Id);
  EXPECT_EQ(snapshot(QStringLiteral("again"), true).VersionNumber, 2);

  EXPECT_TRUE(Repo.list_versions(12345).empty());
  EXPECT_EQ(Repo.get_version(12345), std::nullopt);
}

TEST_F(VersionHistoryTest, KeepsTheTwentyNewestAutomaticUnpinnedSnapshots) {
  const ProposalVersion Pinned = snapshot(QStringLiteral("pinned"), false, true);  // number 1
  for (int I = 0; I < 20; ++I) snapshot(QStringLiteral("auto"));                   // 2 to 21
  EXPECT_EQ(numbers(), range_down(21, 1));
  snapshot(QStringLiteral("manual"), true);  // 22: neither counted nor pruning anything
  EXPECT_EQ(numbers(), range_down(22, 1));

  snapshot(QStringLiteral("auto"));  // 23: the oldest unpinned automatic one (2) goes
  std::vector<std::int64_t> Expected = range_down(23, 3);
  Expected.push_back(1);
  EXPECT_EQ(numbers(), Expected);

  // Once unpinned it counts again and, being the oldest, goes at the next snapshot with 3.
  Repo.set_pinned(*Pinned.Id, false);
  EXPECT_EQ(numbers().size(), 22u);  // pinning alone prunes nothing
  snapshot(QStringLiteral("auto"));  // 24
  EXPECT_EQ(numbers(), range_down(24, 4));
}

// A version is kept once its row is stored, even where the oldest automatic versions cannot be
// removed after it (the database refuses the delete): the caller is told it was kept, so a save
// that keeps versions again when told otherwise does not store it twice. The next version that
// can remove them does.
TEST_F(VersionHistoryTest, AVersionWhoseTrimmingFailsIsKeptOnceAndTrimmedByTheNext) {
  for (int I = 0; I < 20; ++I) snapshot(QStringLiteral("auto"));  // 1 to 20
  {
    db::Connection Conn(Db);
    Conn.exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON proposal_versions "
                             "BEGIN SELECT RAISE(ABORT, 'deletes refused'); END"));
  }
  ProposalVersion Kept;
  EXPECT_NO_THROW(Kept = snapshot(QStringLiteral("kept")));  // 21: the trimming of 1 fails
  EXPECT_EQ(Kept.VersionNumber, 21);
  EXPECT_EQ(numbers(), range_down(21, 1));
  {
    db::Connection Conn(Db);
    Conn.exec(QStringLiteral("DROP TRIGGER refuse_delete"));
  }
  snapshot(QStringLiteral("auto"));  // 22: 1 and 2 go
  EXPECT_EQ(numbers(), range_down(22, 3));
}

TEST_F(VersionHistoryTest, OnlyManualSnapshotsCanBeDeletedAndLabelsReadBackAsStored) {
  const ProposalVersion Auto = snapshot(QStringLiteral("a"));
  const ProposalVersion PinnedAuto = snapshot(QStringLiteral("b"), false, true);
  for (const ProposalVersion& V : {Auto, PinnedAuto}) {
    try {
      Repo.delete_version(*V.Id);
      FAIL();
    } catch (const VersionNotDeletableError& E) {
      EXPECT_EQ(E.message(), QStringLiteral("Only manual versions can be deleted."));
    }
    EXPECT_TRUE(Repo.get_version(*V.Id));
  }
  const ProposalVersion PinnedManual = snapshot(QStringLiteral("c"), true, true);
  Repo.delete_version(*PinnedManual.Id);
  EXPECT_EQ(Repo.get_version(*PinnedManual.Id), std::nullopt);
  Repo.delete_version(999);  // nothing there: nothing happens
  Repo.rename_version(999, QStringLiteral("x"));

  Repo.rename_version(*Auto.Id, QString());
  EXPECT_EQ(Repo.get_version(*Auto.Id)->Label, QString());
  db::Connection(Db).run(QStringLiteral("UPDATE proposal_versions SET Label=NULL, CreatedBy=NULL WHERE Id=?"),
                         {qlonglong(*PinnedAuto.Id)});
  EXPECT_EQ(Repo.get_version(*PinnedAuto.Id)->Label, QString());
  EXPECT_EQ(Repo.get_version(*PinnedAuto.Id)->CreatedBy, QString());
}

TEST_F(VersionHistoryTest, RestoreTakesASafetySnapshotThenRecordsTheRestoredContent) {
  std::vector<ProposalVersion> Taken;
  for (int I = 1; I <= 7; ++I) Taken.push_back(snapshot(QStringLiteral("c%1").arg(I)));

  const Proposal Before = *Repo.get_by_id(*Doc.Id);
  const Proposal Restored = Repo.restore_version(*Doc.Id, *Taken[2].Id, QStringLiteral("You"));
  const Proposal Row = *Repo.get_by_id(*Doc.Id);
  Proposal Expected = Before;
  Expected.ContentHtml = QStringLiteral("c3");
  // What the restore stored (its time and the digest of its content), for the caller's next save.
  Expected.UpdatedAt = Row.UpdatedAt;
  Expected.StoredContentDigest = Row.StoredContentDigest;
  EXPECT_EQ(Restored, Expected);

  EXPECT_EQ(Row.ContentHtml, QStringLiteral("c3"));
  EXPECT_EQ(Row.Title, Before.Title);
  EXPECT_EQ(Row.CreatedAt, Before.CreatedAt);

  const std::vector<ProposalVersion> History = Repo.list_versions(*Doc.Id);
  ASSERT_EQ(History.size(), 9u);
  const ProposalVersion& Restore = History[0];
  const ProposalVersion& Safety = History[1];
  EXPECT_EQ(Safety.VersionNumber, 8);
  EXPECT_EQ(Safety.Label, QStringLiteral("Before restore (safety snapshot)"));
  EXPECT_EQ(Safety.Trigger, QStringLiteral("auto-before-restore"));
  EXPECT_EQ(Safety.ContentHtml, QStringLiteral("current"));
  EXPECT_EQ(Restore.VersionNumber, 9);
  EXPECT_EQ(Restore.Label, QStringLiteral("Restored from v3"));
  EXPECT_EQ(Restore.Trigger, QStringLiteral("restored"));
  EXPECT_EQ(Restore.ContentHtml, QStringLiteral("c3"));
  EXPECT_EQ(Restore.CreatedBy, QStringLiteral("You"));
  EXPECT_FALSE(Restore.IsManual || Restore.IsPinned || Safety.IsManual || Safety.IsPinned);
  EXPECT_EQ(Repo.get_version(*Taken[2].Id), Taken[2]);  // the source stays as it was

  Proposal Other;
  Other.Title = QStringLiteral("Other");
  Other.ContentHtml = QStringLiteral("other's text");
  Other.Id = Repo.save(Other);
  const ProposalVersion OthersVersion =
      Repo.create_version(Other, {}, QString::fromLatin1(VERSION_TRIGGER_MANUAL), {}, true);
  // Missing proposal, missing version, and a version of another proposal: none touches anything.
  for (const auto& [ProposalId, VersionId] :
       {std::pair{*Doc.Id, std::int64_t{999}}, std::pair{std::int64_t{999}, *Taken[0].Id},
        std::pair{*Doc.Id, *OthersVersion.Id}}) {
    try {
      Repo.restore_version(ProposalId, VersionId, QStringLiteral("You"));
      FAIL();
    } catch (const ProposalArgumentError& E) {
      EXPECT_EQ(E.message(), QStringLiteral("Proposal or version not found."));
    }
  }
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 9u);
  EXPECT_EQ(Repo.get_by_id(*Doc.Id)->ContentHtml, QStringLiteral("c3"));
  EXPECT_EQ(Repo.list_versions(*Other.Id).size(), 1u);
}

TEST_F(VersionHistoryTest, DamagedSnapshotIsListedAsDamagedAndCannotBeRestored) {
  const ProposalVersion Fine = snapshot(QStringLiteral("fine"));
  const ProposalVersion Cut = snapshot(QStringLiteral("a longer text that is cut short in the database"), true);
  const ProposalVersion NotText = snapshot(QStringLiteral("not text"));
  const ProposalVersion Newest = snapshot(QStringLiteral("newest"));
  const auto store_blob = [this](const ProposalVersion& V, const QByteArray& Blob) {
    db::Connection(Db).run(QStringLiteral("UPDATE proposal_versions SET ContentCompressed=? WHERE Id=?"),
                           {Blob, qlonglong(*V.Id)});
  };
  {
    db::Connection Conn(Db);
    auto Row = Conn.prepare(QStringLiteral("SELECT ContentCompressed FROM proposal_versions WHERE Id=?"));
    Row.bind(1, qlonglong(*Cut.Id));
    ASSERT_TRUE(Row.step());
    const QByteArray Whole = Row.blob("ContentCompressed");
    Row.reset();
    store_blob(Cut, Whole.left(Whole.size() / 2));
  }
  QByteArray NotUtf8(64, '\0');
  uLongf Size = static_cast<uLongf>(NotUtf8.size());
  const char Bad[] = "\xff\xfe broken";
  compress(reinterpret_cast<Bytef*>(NotUtf8.data()), &Size, reinterpret_cast<const Bytef*>(Bad), sizeof Bad - 1);
  NotUtf8.resize(static_cast<qsizetype>(Size));
  store_blob(NotText, NotUtf8);

  // The whole history still lists; only the two damaged entries say so and have no content.
  const std::vector<ProposalVersion> History = Repo.list_versions(*Doc.Id);
  ASSERT_EQ(History.size(), 4u);
  for (const auto& [Listed, Taken, IsDamaged] :
       {std::tuple{History[0], Newest, false}, std::tuple{History[1], NotText, true},
        std::tuple{History[2], Cut, true}, std::tuple{History[3], Fine, false}}) {
    ProposalVersion Expected = Taken;
    if (IsDamaged) Expected.ContentHtml.clear();
    Expected.IsDamaged = IsDamaged;
    EXPECT_EQ(Listed, Expected) << Taken.VersionNumber;
    EXPECT_EQ(Repo.get_version(*Taken.Id), Expected) << Taken.VersionNumber;
  }

  // Restoring a damaged one says which version failed and what to do, and changes nothing.
  const QString Before = Repo.get_by_id(*Doc.Id)->ContentHtml;
  try {
    Repo.restore_version(*Doc.Id, *Cut.Id, QStringLiteral("You"));
    FAIL() << "a damaged snapshot was restored";
  } catch (const VersionDamagedError& E) {
    EXPECT_EQ(E.message(),
              QStringLiteral("Version 2 of this proposal cannot be restored: its saved copy in the database is damaged "
                             "and can no longer be read. The proposal was not changed; choose another version to "
                             "restore."));
  }
  EXPECT_EQ(Repo.get_by_id(*Doc.Id)->ContentHtml, Before);
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 4u);  // no safety snapshot either

  // A damaged manual snapshot can still be deleted; an intact one still restores.
  Repo.delete_version(*Cut.Id);
  EXPECT_EQ(Repo.get_version(*Cut.Id), std::nullopt);
  EXPECT_EQ(Repo.restore_version(*Doc.Id, *Fine.Id, QStringLiteral("You")).ContentHtml, QStringLiteral("fine"));
}

// Two screens (or two copies of the program) on one proposal: each holds the record it read and
// saves it whole. The save from the older read keeps the newer stored text as a version first.
TEST_F(VersionHistoryTest, ASaveFromAnOlderReadKeepsTheNewerStoredTextAsAVersion) {
  const std::int64_t Id = *Doc.Id;
  // Stored times are kept to the second: the row was read long before either save.
  db::Connection(Db).run(QStringLiteral("UPDATE proposals SET UpdatedAt='2001-01-01T00:00:00' WHERE Id=?"),
                         {qlonglong(Id)});
  const ProposalRepository Other(Db);
  Proposal First = *Repo.get_by_id(Id);
  Proposal Second = *Other.get_by_id(Id);

  First.ContentHtml = QStringLiteral("<p>newer work</p>");
  Repo.save_in_place(First);
  EXPECT_TRUE(Repo.list_versions(Id).empty()) << "the first save finds the row as it was read";
  EXPECT_EQ(First.UpdatedAt, Repo.get_by_id(Id)->UpdatedAt) << "the saver learns the stored time";

  Second.ContentHtml = QStringLiteral("<p>older text</p>");
  Other.save_in_place(Second);
  EXPECT_EQ(Repo.get_by_id(Id)->ContentHtml, QStringLiteral("<p>older text</p>")) << "the save itself goes on";
  std::vector<ProposalVersion> Kept = Repo.list_versions(Id);
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_EQ(Kept[0].ContentHtml, QStringLiteral("<p>newer work</p>"));
  EXPECT_EQ(Kept[0].Trigger, QString::fromLatin1(VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE));
  EXPECT_EQ(Kept[0].Label, QStringLiteral("Newer text kept before an older window saved over it"));
  EXPECT_EQ(Kept[0].WordCount, 2);
  EXPECT_FALSE(Kept[0].IsManual);
  QFile Log(crash_logger::LOG_FILE());
  ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
  const QString Logged = QString::fromUtf8(Log.readAll());
  EXPECT_TRUE(Logged.contains(QStringLiteral("Proposal %1 was saved from a copy read at 2001-01-01T00:00:00").arg(Id)))
      << Logged.right(600).toStdString();

  // Saves that replace nothing newer keep no version: the saver's own next save, one of the
  // stored text itself, and one of a record that was never read.
  Second.ContentHtml = QStringLiteral("<p>older text, edited</p>");
  Other.save_in_place(Second);
  Proposal Same = Second;
  Same.UpdatedAt = QStringLiteral("2001-01-01T00:00:00");
  Repo.save(Same);
  Proposal Unread = Second;
  Unread.UpdatedAt.clear();
  Unread.StoredContentDigest.clear();
  Unread.ContentHtml = QStringLiteral("<p>from a record that was never read</p>");
  Repo.save(Unread);
  EXPECT_EQ(Repo.list_versions(Id).size(), 1u);

  // A restore hands back the time it stored, so the screen's next save is no conflict.
  db::Connection(Db).run(QStringLiteral("UPDATE proposals SET UpdatedAt='2001-01-01T00:00:00' WHERE Id=?"),
                         {qlonglong(Id)});
  Proposal Restored = Repo.restore_version(Id, *Kept[0].Id, QStringLiteral("You"));
  EXPECT_EQ(Restored.UpdatedAt, Repo.get_by_id(Id)->UpdatedAt);
  const std::size_t AfterRestore = Repo.list_versions(Id).size();
  Restored.ContentHtml = QStringLiteral("<p>newer work, then more</p>");
  Repo.save_in_place(Restored);
  EXPECT_EQ(Repo.list_versions(Id).size(), AfterRestore);
}

// A change the stored time cannot tell: another writer's save in the same second as this
// reader's read (times are kept to the second), or another program's write that leaves UpdatedAt
// as it was. The reader's next save still keeps that text as a version and logs it.
TEST_F(VersionHistoryTest, AChangeInTheSameSecondOrWithoutANewTimeIsKeptAsAVersionBeforeTheSave) {
  struct Case {
    const char* Name;
    // Changes the stored text behind Reader's back, leaving UpdatedAt as Reader read it.
    std::function<void(std::int64_t Id, const QString& ReadAt)> ChangeElsewhere;
    QString Expected;
  };
  const std::vector<Case> Cases{
      {"another window's save in the same second",
       [this](std::int64_t Id, const QString& ReadAt) {
         Proposal Other = *ProposalRepository(Db).get_by_id(Id);
         Other.ContentHtml = QStringLiteral("<p>the other window's words</p>");
         ProposalRepository(Db).save(Other);
         // Both writes within one second: the stored time is the one the reader read.
         db::Connection(Db).run(QStringLiteral("UPDATE proposals SET UpdatedAt=? WHERE Id=?"), {ReadAt, qlonglong(Id)});
       },
       QStringLiteral("<p>the other window's words</p>")},
      {"another program's write that leaves the time alone",
       [this](std::int64_t Id, const QString&) {
         db::Connection(Db).run(QStringLiteral("UPDATE proposals SET ContentHtml='<p>X</p>' WHERE Id=?"),
                                {qlonglong(Id)});
       },
       QStringLiteral("<p>X</p>")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Proposal Reader;
    Reader.Title = QStringLiteral("Open in the editor");
    Reader.ContentHtml = QStringLiteral("<p>first words</p>");
    Repo.save_in_place(Reader);
    const std::int64_t Id = *Reader.Id;
    // The reader's own saves, one after the other, replace nothing it has not seen.
    Reader.ContentHtml = QStringLiteral("<p>first words, more</p>");
    Repo.save_in_place(Reader);
    ASSERT_TRUE(Repo.list_versions(Id).empty());

    const QString ReadAt = Reader.UpdatedAt;
    C.ChangeElsewhere(Id, ReadAt);
    ASSERT_EQ(Repo.get_by_id(Id)->UpdatedAt, ReadAt);
    Reader.ContentHtml = QStringLiteral("<p>first words, more, then the autosave</p>");
    Repo.save_in_place(Reader);

    EXPECT_EQ(Repo.get_by_id(Id)->ContentHtml, Reader.ContentHtml) << "the save itself goes on";
    const std::vector<ProposalVersion> Kept = Repo.list_versions(Id);
    ASSERT_EQ(Kept.size(), 1u);
    EXPECT_EQ(Kept[0].ContentHtml, C.Expected);
    EXPECT_EQ(Kept[0].Trigger, QString::fromLatin1(VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE));
    QFile Log(crash_logger::LOG_FILE());
    ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
    const QString Logged = QString::fromUtf8(Log.readAll());
    EXPECT_TRUE(Logged.contains(QStringLiteral("Proposal %1 was saved from a copy read at %2, but another window, copy "
                                               "of Quillora or program had changed its stored text since")
                                    .arg(Id)
                                    .arg(ReadAt)))
        << Logged.right(600).toStdString();
  }
}

}  // namespace
}  // namespace qz
