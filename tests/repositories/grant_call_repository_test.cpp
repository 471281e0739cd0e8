/*
 * Stores grant calls through a GrantCallRepository and compares them with what is read back, with
 * the raw column text and with rows written by SQL that save would not produce. Save takes its
 * record as const and returns the id, so a caller has to put the id into the record before saving
 * it again as an update. The stamp helper sets both times of a row, which makes order and
 * "unedited" checks independent of the clock. Schema tests cover a new table, a second opening and
 * an older table that lacks columns.
 */
#include "repositories/grant_call_repository.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "core/db.h"
#include "utils/record_json.h"
#include "migrations/schema_fixtures.h"
#include "repositories/schema_sql.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using test::scalar_text;

// Id and UpdatedAt are left unset because the repository supplies them. Quotes, Devanagari
// letters, a line break and a fractional amount are included because they are what a faulty
// conversion to text or JSON would damage.
GrantCall full_call() {
  GrantCall C;
  C.Title = QStringLiteral("Water \u0915\u0932 2026");
  C.DonorName = QStringLiteral("Rivers Fund");
  C.FocusAreas = {QStringLiteral("WASH"), QStringLiteral("Health \"rural\"")};
  C.MaxFunding = QStringLiteral("up to USD 50,000");
  C.MaxFundingAmount = 50000.5;
  C.MaxFundingCurrency = QStringLiteral("USD");
  C.Deadline = QDate(2026, 3, 31);
  C.RequiredDocuments = {QStringLiteral("Budget"), QStringLiteral("12A")};
  C.Description = QStringLiteral("Narrative");
  C.KeyPoints = QStringLiteral("Point one\nPoint two");
  // The second entry shares no key with the first and has Z before A: checklist entries must be
  // kept as they are, unknown members and member order included.
  C.Checklist = {json_text::Json::parse(R"({"Text": "Point one", "Category": "eligibility", "Status": "ok",
                                           "Reason": "", "IsConfirmed": true, "Extra": [1, 2]})"),
                 json_text::Json::parse(R"({"Z": 1, "A": null})")};
  C.Sdgs = {QStringLiteral("6 Clean Water & Sanitation")};
  C.IsSdgSelectionManual = true;
  C.Status = QStringLiteral("saved");
  C.OrganizationId = QStringLiteral("org-1");
  return C;
}

class GrantCallStoreTest : public test::TempDirTest {
 protected:
  // Reads the stored value itself, where get_by_id would already have converted it.
  QString scalar(const QString& Sql) {
    db::Connection Conn(Db);
    return scalar_text(Conn, Sql);
  }
  // The connection lasts for this one statement. It does not create the folder, so a test that
  // runs SQL before making a repository has to do that first.
  void run(const QString& Sql, const std::vector<db::Value>& Params = {}) { db::Connection(Db).run(Sql, Params); }
  void stamp(std::int64_t Id, const char* Created, const char* Updated) {
    run(QStringLiteral("UPDATE grant_calls SET CreatedAt=?, UpdatedAt=? WHERE Id=?"),
        {QString::fromLatin1(Created), QString::fromLatin1(Updated), qlonglong(Id)});
  }
  GrantCall in(const char* Organization, const char* Status = "draft") {
    GrantCall C;
    C.Title = QStringLiteral("t");
    C.OrganizationId = QString::fromLatin1(Organization);
    C.Status = QString::fromLatin1(Status);
    return C;
  }

  // Neither folder exists at the start; constructing a GrantCallRepository makes them.
  const QString Db = path(QStringLiteral("new/folder/proposals.db"));
};

TEST_F(GrantCallStoreTest, FreshTableHasEighteenColumnsAndTheIndex) {
  GrantCallRepository Repo(Db);
  db::Connection Conn(Db);
  EXPECT_EQ(test::column_order(Conn, QStringLiteral("grant_calls")),
            (std::vector<QString>{"Id", "Title", "DonorName", "FocusAreas", "MaxFunding", "Deadline",
                                  "RequiredDocuments", "KeyPoints", "Checklist", "Status", "CreatedAt", "UpdatedAt",
                                  "OrganizationId", "MaxFundingAmount", "MaxFundingCurrency", "Description", "Sdgs",
                                  "IsSdgSelectionManual"}));
  EXPECT_TRUE(test::schema_objects(Conn, QStringLiteral("index")).count(QStringLiteral("ix_grant_calls_organization")));
  // Opening the database a second time must leave the whole dump unchanged, so the set-up can run
  // at every start.
  const QString Before = test::dump(Db);
  GrantCallRepository Again(Db);
  EXPECT_EQ(test::dump(Db), Before);
}

TEST_F(GrantCallStoreTest, OlderTableGetsTheAddedColumnsAndItsRowsReadWithDefaults) {
  // No repository has been made yet, so the folder must be created here before the older table can
  // be.
  QDir().mkpath(QFileInfo(Db).absolutePath());
  run(schema_sql::grant_calls_table());
  run(QStringLiteral("INSERT INTO grant_calls (Title, Status, CreatedAt, UpdatedAt) "
                     "VALUES ('Old', 'saved', '2024-01-01T10:00:00', '2024-01-02T10:00:00')"));
  GrantCallRepository Repo(Db);
  db::Connection Conn(Db);
  const auto Columns = test::columns_by_name(Conn, QStringLiteral("grant_calls"));
  // The default is compared as SQL text, so the quotes belong to the expected value.
  EXPECT_EQ(Columns.at(QStringLiteral("OrganizationId")).Default, QStringLiteral("'default'"));
  EXPECT_EQ(Columns.at(QStringLiteral("Sdgs")).Default, QStringLiteral("'[]'"));
  EXPECT_FALSE(Columns.at(QStringLiteral("IsSdgSelectionManual")).NotNull);
  EXPECT_EQ(test::column_order(Conn, QStringLiteral("grant_calls")).back(), QStringLiteral("IsSdgSelectionManual"));

  // Fields not set here keep the defaults of GrantCall, so the comparison also proves that the
  // added columns of the old row read as those defaults.
  GrantCall Expected;
  Expected.Id = 1;
  Expected.Title = QStringLiteral("Old");
  Expected.Status = QStringLiteral("saved");
  Expected.UpdatedAt = QDateTime(QDate(2024, 1, 2), QTime(10, 0));
  EXPECT_EQ(Repo.get_by_id(1), Expected);
  // Without an argument the organisation is "default", which is the value the old row received
  // with the new column.
  EXPECT_EQ(Repo.list_by_organization().size(), 1u);
}

TEST_F(GrantCallStoreTest, SaveInsertsThenUpdatesEveryField) {
  GrantCallRepository Repo(Db);
  const GrantCall Original = full_call();
  const std::int64_t Id = Repo.save(Original);
  // The record in memory stays unsaved, which is why saving Original again below makes a second
  // row.
  EXPECT_EQ(Original.Id, std::nullopt);
  EXPECT_EQ(scalar(QStringLiteral("SELECT CreatedAt = UpdatedAt FROM grant_calls")), QStringLiteral("1"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT Deadline FROM grant_calls")), QStringLiteral("2026-03-31"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT FocusAreas FROM grant_calls")),
            QStringLiteral(R"(["WASH", "Health \"rural\""])"));

  std::optional<GrantCall> Stored = Repo.get_by_id(Id);
  ASSERT_TRUE(Stored && Stored->UpdatedAt);
  // Only the two values that the store supplies are taken from the result; everything else must
  // equal what was saved.
  GrantCall Expected = Original;
  Expected.Id = Id;
  Expected.UpdatedAt = Stored->UpdatedAt;
  EXPECT_EQ(*Stored, Expected);
  EXPECT_EQ(json_text::dumps(Stored->Checklist[1]), "{\"Z\": 1, \"A\": null}");  // member order kept

  // Saving the same unsaved record again is a second call.
  EXPECT_NE(Repo.save(Original), Id);

  // Moves both times into the past, so the update can be seen to renew UpdatedAt and leave
  // CreatedAt alone without waiting for the clock.
  stamp(Id, "2020-01-01T00:00:00", "2020-01-01T00:00:00");
  GrantCall Edited = *Stored;
  // An amount of 0 has to come back as 0 and not as "no amount", while the cleared deadline has to
  // come back as none.
  Edited.MaxFundingAmount = 0.0;
  Edited.Deadline.reset();
  Edited.IsSdgSelectionManual = false;
  Edited.OrganizationId = QString();
  Edited.UpdatedAt = QDateTime(QDate(1999, 1, 1), QTime(0, 0));  // never written
  EXPECT_EQ(Repo.save(Edited), Id);
  const GrantCall Reread = *Repo.get_by_id(Id);
  EXPECT_EQ(Reread.MaxFundingAmount, 0.0);
  EXPECT_EQ(Reread.Deadline, std::nullopt);
  EXPECT_FALSE(Reread.IsSdgSelectionManual);
  EXPECT_EQ(Reread.OrganizationId, QStringLiteral("default"));
  EXPECT_GT(*Reread.UpdatedAt, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
  EXPECT_EQ(scalar(QStringLiteral("SELECT CreatedAt FROM grant_calls WHERE Id=%1").arg(Id)),
            QStringLiteral("2020-01-01T00:00:00"));
}

// An update of a vanished row must not report success: the user's edits would be lost silently.
TEST_F(GrantCallStoreTest, SavingACallWhoseRowIsGoneRaises) {
  GrantCallRepository Repo(Db);
  GrantCall Call = full_call();
  Call.Id = Repo.save(Call);
  Repo.delete_(*Call.Id);
  EXPECT_EQ(Repo.get_by_id(*Call.Id), std::nullopt);
  try {
    Repo.save(Call);
    ADD_FAILURE() << "saving a deleted call reported success";
  } catch (const GrantCallNotFoundError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("no longer exists"))) << E.message().toStdString();
  }
  // The failed save must not have inserted the call again under its old id or a new one.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM grant_calls")), QStringLiteral("0"));
  Repo.delete_(*Call.Id);  // a missing id is no error
}

TEST_F(GrantCallStoreTest, OrganizationQueriesFilterExactlyWhileListAllAndGetByIdDoNot) {
  GrantCallRepository Repo(Db);
  const std::int64_t A1 = Repo.save(in("a"));
  const std::int64_t B1 = Repo.save(in("b"));
  const std::int64_t A2 = Repo.save(in("a"));
  const std::int64_t A3 = Repo.save(in("a"));
  // This is the fifth row of a new table, hence the id 5 used below.
  run(QStringLiteral("INSERT INTO grant_calls (Title, OrganizationId, CreatedAt, UpdatedAt) "
                     "VALUES ('blank', '', '2020-01-01T00:00:00', '2020-01-01T00:00:00')"));
  stamp(A1, "2024-05-01T00:00:00", "2024-05-03T00:00:00");
  stamp(B1, "2024-05-01T00:00:00", "2024-05-05T00:00:00");
  stamp(A2, "2024-04-01T00:00:00", "2024-05-04T00:00:00");
  stamp(A3, "2024-05-01T00:00:00", "2024-05-01T00:00:00");

  const auto ids = [](const std::vector<GrantCall>& Calls) {
    std::vector<std::int64_t> Ids;
    for (const GrantCall& C : Calls) Ids.push_back(*C.Id);
    return Ids;
  };
  // Oldest first, equal creation times in id order.
  EXPECT_EQ(ids(Repo.list_by_organization(QStringLiteral("a"))), (std::vector<std::int64_t>{A2, A1, A3}));
  EXPECT_EQ(Repo.count_by_organization(QStringLiteral("a")), 3);
  EXPECT_EQ(Repo.count_by_organization(QStringLiteral("nobody")), 0);
  // The filter works on the stored text, so an empty id finds only the row stored with ''. Leaving
  // the argument out asks for "default" and finds nothing, although that same row reads as
  // "default" once loaded.
  EXPECT_EQ(Repo.list_by_organization(QString()).size(), 1u);
  EXPECT_EQ(Repo.count_by_organization(QString()), 1);
  EXPECT_EQ(Repo.count_by_organization(), 0);
  // Every organisation, most recently saved first.
  EXPECT_EQ(ids(Repo.list_all()), (std::vector<std::int64_t>{B1, A2, A1, A3, 5}));
  EXPECT_EQ(Repo.get_by_id(B1)->OrganizationId, QStringLiteral("b"));
  // A row stored with an empty organisation reads as the default one.
  EXPECT_EQ(Repo.get_by_id(5)->OrganizationId, QStringLiteral("default"));
}

TEST_F(GrantCallStoreTest, UneditedDraftsHaveEqualStamps) {
  GrantCallRepository Repo(Db);
  const std::int64_t Fresh = Repo.save(in("default"));
  const std::int64_t Edited = Repo.save(in("default"));
  Repo.save(in("default", "saved"));
  Repo.save(in("other"));
  // One second between the two times is enough to count as edited.
  stamp(Edited, "2024-01-01T00:00:00", "2024-01-01T00:00:01");
  std::vector<std::int64_t> Ids;
  // Here an empty id stands for the default organisation, unlike in list_by_organization: the
  // draft of "other" is not returned. The call with status "saved" is left out although its times
  // are equal.
  for (const GrantCall& C : Repo.list_unedited_drafts(QString())) Ids.push_back(*C.Id);
  EXPECT_EQ(Ids, std::vector<std::int64_t>{Fresh});
  EXPECT_EQ(Repo.list_unedited_drafts(QStringLiteral("other")).size(), 1u);

  // Saved again at a later second, it is no longer an unedited draft.
  GrantCall Again = *Repo.get_by_id(Fresh);
  // With CreatedAt far in the future, the next save is sure to give UpdatedAt a different value,
  // so the test need not wait for a new second.
  stamp(Fresh, "2099-01-01T00:00:00", "2099-01-01T00:00:00");
  Repo.save(Again);
  EXPECT_TRUE(Repo.list_unedited_drafts().empty());
}

TEST_F(GrantCallStoreTest, DeleteManyCountsRowsActuallyDeleted) {
  GrantCallRepository Repo(Db);
  const std::int64_t A = Repo.save(in("x"));
  const std::int64_t B = Repo.save(in("x"));
  // The repeated id is deleted once and 999 matches no row, so three ids give a count of 1.
  EXPECT_EQ(Repo.delete_many({A, A, 999}), 1);
  EXPECT_EQ(Repo.get_by_id(A), std::nullopt);
  EXPECT_TRUE(Repo.get_by_id(B));
  // No ids: the database is not even opened.
  QFile::remove(Db);
  EXPECT_EQ(Repo.delete_many({}), 0);
  EXPECT_FALSE(QFileInfo::exists(Db));
}

TEST_F(GrantCallStoreTest, StoredValuesOutsideWhatSaveWritesAreReadOrRefused) {
  GrantCallRepository Repo(Db);
  // NULL lists read as empty, a NULL organisation as the default one, and an unreadable UpdatedAt
  // as no time; none of these stops the row from loading.
  run(QStringLiteral("INSERT INTO grant_calls (Id, Title, FocusAreas, RequiredDocuments, Checklist, Sdgs, "
                     "OrganizationId, IsSdgSelectionManual, CreatedAt, UpdatedAt) "
                     "VALUES (1, 'n', NULL, NULL, NULL, NULL, NULL, 'yes', '', 'yesterday')"));
  const GrantCall Lenient = *Repo.get_by_id(1);
  EXPECT_TRUE(Lenient.FocusAreas.isEmpty() && Lenient.RequiredDocuments.isEmpty() && Lenient.Checklist.empty() &&
              Lenient.Sdgs.isEmpty());
  EXPECT_EQ(Lenient.OrganizationId, QStringLiteral("default"));
  EXPECT_EQ(Lenient.UpdatedAt, std::nullopt);
  EXPECT_TRUE(Lenient.IsSdgSelectionManual);  // any non-empty stored text counts as set

  // These are refused instead: a deadline not in year-month-day form, a JSON array without its
  // end, and an object where the checklist needs an array.
  const struct {
    const char* Column;
    const char* Value;
  } Faulty[] = {{"Deadline", "31/03/2026"}, {"FocusAreas", "[\"a\""}, {"Checklist", "{\"a\": 1}"}};
  for (const auto& Case : Faulty) {
    SCOPED_TRACE(Case.Column);
    // Row 2 is made anew for each case, so only the column under test is faulty.
    run(QStringLiteral("DELETE FROM grant_calls WHERE Id=2"));
    run(QStringLiteral("INSERT INTO grant_calls (Id, Title, CreatedAt, UpdatedAt) VALUES (2, 'f', '', '')"));
    // A column name cannot be a bound parameter, so it is put into the SQL text from the fixed
    // list above; the value is bound.
    run(QStringLiteral("UPDATE grant_calls SET %1=? WHERE Id=2").arg(QString::fromLatin1(Case.Column)),
        {QString::fromLatin1(Case.Value)});
    EXPECT_THROW(Repo.get_by_id(2), RecordJsonError);
    // One unreadable row makes the whole list fail, although row 1 can be read; it is not skipped
    // silently.
    EXPECT_THROW(Repo.list_all(), RecordJsonError);
  }
}

}  // namespace
}  // namespace qz
