/*
 * Runs the proposal store against a database file in a temporary folder, covering saves, listings,
 * lookups by grant call, versions and deletion by organisation. The parameterised tests run twice,
 * once on a table the repository makes itself and once on one built beforehand by
 * build_chain_database, and must give the same results on both. Since save stamps the current time
 * in whole seconds, tests that depend on order or on a changed time first set UpdatedAt by direct
 * SQL. The last test starts from an early table with rows in it and checks that construction
 * extends it without losing them.
 */
#include "repositories/proposal_repository.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <tuple>

#include "core/db.h"
#include "migrations/schema_fixtures.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using test::scalar_text;

// Builds a record with no Id, CreatedAt or UpdatedAt, so that saving it is an insert and the store
// supplies all three. The tests copy them from the result before comparing whole records.
Proposal full_record() {
  Proposal P;
  P.OrganizationId = QStringLiteral("org1");
  P.GrantCallId = 7;
  P.Title = QStringLiteral("Clean water for Kisumu");
  P.DonorName = QStringLiteral("Rivers Fund");
  P.ContentHtml = QStringLiteral("<p>Body</p>");
  P.Status = QStringLiteral("Submitted");
  P.ThemeName = QStringLiteral("Modern Blue");
  // The names hold a non-ASCII letter and double quotes, the two things the JSON list in this
  // column has to escape.
  P.CustomSectionNames = {QStringLiteral("Annexe é"), QStringLiteral("Partners \"A\"")};
  P.MarginTopCm = 1.5;
  P.MarginBottomCm = 2.0;
  P.MarginLeftCm = 3.25;
  P.MarginRightCm = 4.0;
  P.HeaderText = QStringLiteral("{title}");
  P.FooterText = QStringLiteral("{page} / {pages}");
  P.ShowPageNumbers = false;
  P.ImportedFrom = QStringLiteral("call.docx");
  P.PreserveSourceFormatting = true;
  P.ImportKind = QStringLiteral("template");
  P.ImportPlanJson = QStringLiteral("{\"items\": []}");
  P.TemplateId = QStringLiteral("T020");
  return P;
}

// Checks only the shape, date and time to the second with no zone, as in 2024-03-01T10:00:00. It
// does not check that the numbers form a real date.
bool is_stored_time(const QString& Text) {
  static const QRegularExpression Pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
  return Pattern.match(Text).hasMatch();
}

// The store must work the same on a table the chain built (other column order, other default).
class ProposalStoreTest : public test::TempDirTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The table must exist before a test constructs its repository, so the chain-built variant is
  // prepared here. With false nothing is done, and the repository finds no table and makes its
  // own.
  void SetUp() override {
    if (GetParam()) test::build_chain_database(Db);
  }
  // Sets the time past the repository, because save would replace it with the current one. Rows
  // saved within the same second would otherwise have no clear order.
  void set_updated_at(std::int64_t Id, const char* When) {
    db::Connection(Db).run(QStringLiteral("UPDATE proposals SET UpdatedAt=? WHERE Id=?"),
                           {QString::fromLatin1(When), qlonglong(Id)});
  }

  const QString Db = path(QStringLiteral("proposals.db"));
};

TEST_P(ProposalStoreTest, SaveInsertsThenUpdatesAndReadsBackByName) {
  ProposalRepository Repo(Db);
  const Proposal Record = full_record();
  const std::int64_t Id = Repo.save(Record);
  EXPECT_EQ(Record.Id, std::nullopt);

  db::Connection Conn(Db);
  EXPECT_EQ(scalar_text(Conn, "SELECT CustomSectionNames FROM proposals"),
            QStringLiteral("[\"Annexe \\u00e9\", \"Partners \\\"A\\\"\"]"));
  const std::optional<Proposal> Stored = Repo.get_by_id(Id);
  ASSERT_TRUE(Stored);
  EXPECT_TRUE(is_stored_time(Stored->CreatedAt)) << Stored->CreatedAt.toStdString();
  // An insert without a CreatedAt writes one and the same time to both columns, so a new proposal
  // does not look edited.
  EXPECT_EQ(Stored->UpdatedAt, Stored->CreatedAt);
  Proposal Expected = Record;
  Expected.Id = Id;
  Expected.CreatedAt = Stored->CreatedAt;
  Expected.UpdatedAt = Stored->UpdatedAt;
  // A record read from the store knows what content it was read with.
  Expected.StoredContentDigest = ProposalRepository::content_digest(Record.ContentHtml);
  // Compares the whole record, so a column bound in the wrong place or missing from the read shows
  // up here, whichever column order the table has.
  EXPECT_EQ(*Stored, Expected);

  // An update rewrites every column but CreatedAt and moves UpdatedAt to the save time.
  set_updated_at(Id, "2001-01-01T00:00:00");
  Proposal Edited = *Stored;
  Edited.Title = QStringLiteral("Renamed");
  // On an update the record's CreatedAt is ignored: the 1999 value must not reach the row, and the
  // time of the first insert is expected below.
  Edited.CreatedAt = QStringLiteral("1999-09-09T09:09:09");
  // An emptied optional has to overwrite the stored 7 with NULL; an update that skipped empty
  // fields would leave the proposal linked to its old call.
  Edited.GrantCallId.reset();
  EXPECT_EQ(Repo.save(Edited), Id);
  const Proposal Reread = *Repo.get_by_id(Id);
  EXPECT_EQ(Reread.Title, QStringLiteral("Renamed"));
  EXPECT_EQ(Reread.GrantCallId, std::nullopt);
  EXPECT_EQ(Reread.CreatedAt, Stored->CreatedAt);
  EXPECT_NE(Reread.UpdatedAt, QStringLiteral("2001-01-01T00:00:00"));

  // A record's own CreatedAt is kept on insert; empty texts are stored as text, never NULL.
  Proposal Blank;
  Blank.Title = QStringLiteral("Blank");
  Blank.CreatedAt = QStringLiteral("2020-05-05T10:00:00");
  const std::int64_t BlankId = Repo.save(Blank);
  // In SQL, typeof gives "text" for an empty string and "null" for NULL. Four joined results of
  // "texttexttexttext" therefore prove that none of the four columns is NULL, which reading them
  // as QString might not show.
  auto Row = Conn.prepare(QStringLiteral(
      "SELECT CreatedAt, typeof(ImportKind) || typeof(ImportPlanJson) || typeof(TemplateId) || typeof(DonorName) "
      "AS Kinds, CustomSectionNames FROM proposals WHERE Id=?"));
  Row.bind(1, qlonglong(BlankId));
  ASSERT_TRUE(Row.step());
  EXPECT_EQ(Row.text("CreatedAt"), QStringLiteral("2020-05-05T10:00:00"));
  EXPECT_EQ(Row.text("Kinds"), QStringLiteral("texttexttexttext"));
  EXPECT_EQ(Row.text("CustomSectionNames"), QStringLiteral("[]"));
  EXPECT_EQ(Repo.get_by_id(BlankId)->ThemeName, QStringLiteral("Classic"));

  EXPECT_EQ(Repo.get_by_id(9999), std::nullopt);
}

// A save whose row has gone would otherwise report success and lose the edits.
TEST_P(ProposalStoreTest, SaveOfAnIdNoRowHoldsRaisesNotFound) {
  ProposalRepository Repo(Db);
  Proposal Gone = full_record();
  // The record gets its id from the insert, so the save after the deletion is an attempt to update
  // a row that is gone.
  Gone.Id = Repo.save(Gone);
  Repo.delete_for_organization(QStringLiteral("org1"));
  try {
    Repo.save(Gone);
    FAIL() << "save of a deleted proposal succeeded";
  } catch (const ProposalNotFoundError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("no longer exists"))) << E.what();
    EXPECT_TRUE(E.message().contains(QStringLiteral("new proposal"))) << E.what();
  }
  // The failed save must not fall back to an insert, which would bring the deleted proposal back.
  EXPECT_TRUE(Repo.list_all().empty());
}

TEST_P(ProposalStoreTest, ListsNewestFirstAndFindsTheLatestProposalOfACall) {
  ProposalRepository Repo(Db);
  Proposal P;
  P.OrganizationId = QStringLiteral("a");
  P.GrantCallId = 5;
  P.Title = QStringLiteral("Wells");
  P.DonorName = QStringLiteral("Rivers Fund");
  P.Status = QStringLiteral("Submitted");
  P.ContentHtml = QStringLiteral("<p>Body</p>");
  // P never receives an Id, so every save of it in this test inserts another row, even with the
  // same fields.
  const std::int64_t First = Repo.save(P);
  const std::int64_t Second = Repo.save(P);
  P.OrganizationId = QStringLiteral("b");
  P.GrantCallId.reset();
  const std::int64_t Other = Repo.save(P);
  // The times deliberately disagree with the order of insertion: First has the lowest id but the
  // latest time. A listing sorted by id, in either direction, would fail the checks below.
  set_updated_at(First, "2024-03-01T10:00:00");
  set_updated_at(Second, "2024-01-01T10:00:00");
  set_updated_at(Other, "2024-02-01T10:00:00");

  const auto ids = [](const std::vector<Proposal>& List) {
    std::vector<std::int64_t> Ids;
    for (const Proposal& Item : List) Ids.push_back(*Item.Id);
    return Ids;
  };
  EXPECT_EQ(ids(Repo.list_all(QStringLiteral("a"))), (std::vector<std::int64_t>{First, Second}));
  EXPECT_EQ(ids(Repo.list_all()), (std::vector<std::int64_t>{First, Other, Second}));
  // Call 5 has two proposals, and the one with the later UpdatedAt wins, not the one inserted
  // last.
  EXPECT_EQ(Repo.get_by_grant_call_id(5)->Id, First);
  EXPECT_EQ(Repo.get_by_grant_call_id(6), std::nullopt);
  // The headings list in the same order with the listing's fields and no content.
  for (const QString& Organization : {QString(), QStringLiteral("a"), QStringLiteral("none")}) {
    const std::vector<Proposal> Full = Repo.list_all(Organization);
    const std::vector<Proposal> Headings = Repo.list_headings(Organization);
    // Has to be an ASSERT: the loop below indexes both lists by the size of one, so they must have
    // equal length and order before it runs.
    ASSERT_EQ(ids(Headings), ids(Full)) << Organization.toStdString();
    for (std::size_t I = 0; I < Full.size(); ++I) {
      EXPECT_EQ(std::tie(Headings[I].OrganizationId, Headings[I].GrantCallId, Headings[I].Title, Headings[I].DonorName,
                         Headings[I].Status, Headings[I].CreatedAt, Headings[I].UpdatedAt),
                std::tie(Full[I].OrganizationId, Full[I].GrantCallId, Full[I].Title, Full[I].DonorName, Full[I].Status,
                         Full[I].CreatedAt, Full[I].UpdatedAt));
      EXPECT_TRUE(Headings[I].ContentHtml.isEmpty());
    }
  }

  // Storing a plan touches nothing else, so the listing order stays.
  Repo.update_import_plan(Second, QStringLiteral("{\"checked\": true}"));
  EXPECT_EQ(Repo.get_by_id(Second)->UpdatedAt, QStringLiteral("2024-01-01T10:00:00"));
  EXPECT_EQ(Repo.get_by_id(Second)->ImportPlanJson, QStringLiteral("{\"checked\": true}"));
  EXPECT_EQ(ids(Repo.list_all()), (std::vector<std::int64_t>{First, Other, Second}));

  // A plan for a proposal that is gone is not reported as stored.
  try {
    Repo.update_import_plan(9999, QStringLiteral("{}"));
    FAIL() << "the plan of a missing proposal was reported as stored";
  } catch (const ProposalNotFoundError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("no longer exists in the database (id 9999)"))) << E.what();
  }
  // Many calls at once give each call's latest proposal, and nothing for calls without one.
  P.OrganizationId = QStringLiteral("b");
  P.GrantCallId = 7;
  const std::int64_t Seventh = Repo.save(P);
  // Call 6 has no proposal and must simply be absent from the result. Call 7 is added at the very
  // end, after 600 ids without proposals, so a lookup that stopped after its first batch of ids
  // would miss it.
  std::vector<std::int64_t> Calls{6, 5};
  for (std::int64_t Id = 100; Id < 700; ++Id) Calls.push_back(Id);  // more than one statement's worth
  Calls.push_back(7);
  const auto Latest = Repo.latest_by_grant_call_ids(Calls);
  ASSERT_EQ(Latest.size(), 2U);
  EXPECT_EQ(Latest.at(5).Id, First);
  EXPECT_EQ(Latest.at(7).Id, Seventh);
  EXPECT_TRUE(Repo.latest_by_grant_call_ids({}).empty());
  // The content-only read chooses the same proposals and carries their content, not the rest.
  const auto Contents = Repo.latest_contents_by_grant_call_ids(Calls);
  ASSERT_EQ(Contents.size(), Latest.size());
  for (const auto& [CallId, Full] : Latest) {
    const Proposal& Short = Contents.at(CallId);
    EXPECT_EQ(std::tie(Short.Id, Short.GrantCallId, Short.UpdatedAt, Short.ContentHtml),
              std::tie(Full.Id, Full.GrantCallId, Full.UpdatedAt, Full.ContentHtml));
    EXPECT_TRUE(Short.Title.isEmpty());
  }
  EXPECT_FALSE(Contents.at(5).ContentHtml.isEmpty());
  EXPECT_TRUE(Repo.latest_contents_by_grant_call_ids({}).empty());
  // A visit reads only the content it is asked for, and tells each one's length before.
  std::map<std::int64_t, std::int64_t> Offered, Visited;
  // The first callback receives the call id and the content length and decides whether the content
  // is wanted; the second is called with the bytes only where the first returned true. Both calls
  // are offered here, but only call 5 is visited.
  Repo.visit_latest_contents_by_grant_call_ids(
      Calls,
      [&](const ProposalRepository::LinkedContent& Linked) {
        Offered.emplace(Linked.GrantCallId, Linked.ContentBytes);
        return Linked.GrantCallId == 5;
      },
      [&](const ProposalRepository::LinkedContent& Linked, QByteArrayView Content) {
        Visited.emplace(Linked.GrantCallId, Content.size());
      });
  // Lengths count UTF-8 bytes, not QString characters. For "<p>Body</p>" both come to 11, but any
  // non-ASCII content would make them differ.
  EXPECT_EQ(Offered, (std::map<std::int64_t, std::int64_t>{{5, Contents.at(5).ContentHtml.toUtf8().size()},
                                                           {7, Contents.at(7).ContentHtml.toUtf8().size()}}));
  EXPECT_EQ(Visited, (std::map<std::int64_t, std::int64_t>{{5, Contents.at(5).ContentHtml.toUtf8().size()}}));
  // Each committed write is counted against its row.
  const std::uint64_t Before = ProposalRepository::writes_so_far();
  EXPECT_LE(Repo.last_write_of(Seventh), Before);
  Repo.save(*Repo.get_by_id(Seventh));
  EXPECT_GT(Repo.last_write_of(Seventh), Before);
  EXPECT_LE(Repo.last_write_of(First), Before);
  EXPECT_EQ(Repo.count_for_organization(QStringLiteral("a")), 2);
  EXPECT_EQ(Repo.count_for_organization(QStringLiteral("b")), 2);
  EXPECT_EQ(Repo.count_for_organization(QStringLiteral("none")), 0);
}

TEST_P(ProposalStoreTest, DeletesAnOrganizationsProposalsWithTheirVersionsOnly) {
  ProposalRepository Repo(Db);
  Proposal Mine;
  // The id is put back into the record because create_version needs to know which proposal the
  // version belongs to.
  Mine.Id = Repo.save(Mine);
  const std::int64_t MineToo = Repo.save(Proposal{});
  Proposal Theirs;
  Theirs.OrganizationId = QStringLiteral("other");
  Theirs.Id = Repo.save(Theirs);
  Repo.create_version(Mine, QStringLiteral("v"), QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL), {});
  Repo.create_version(Theirs, QStringLiteral("v"), QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL), {});

  // An empty organisation name stands for the default one, to which the records without an
  // OrganizationId belong. The deleted ids are returned, including that of a proposal without
  // versions, while the proposal of "other" stays.
  EXPECT_EQ(Repo.delete_for_organization(QString()), (std::vector<std::int64_t>{*Mine.Id, MineToo}));
  EXPECT_EQ(Repo.delete_for_organization(QStringLiteral("nobody")), std::vector<std::int64_t>{});
  EXPECT_EQ(Repo.get_by_id(*Mine.Id), std::nullopt);
  EXPECT_TRUE(Repo.list_versions(*Mine.Id).empty());
  EXPECT_TRUE(Repo.get_by_id(*Theirs.Id));
  EXPECT_EQ(Repo.list_versions(*Theirs.Id).size(), 1u);
  EXPECT_GT(Repo.save(Proposal{}), *Theirs.Id);  // ids are never given out again
}

// Runs each parameterised test with false and true, and the suffix in the test name tells which
// table a failure came from.
INSTANTIATE_TEST_SUITE_P(BothRoads, ProposalStoreTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "ChainBuilt" : "StoreBuilt"; });

// Stands apart from the parameterised fixture because its test lays out the old table by hand and
// must not find one already built.
class ProposalStoreSchemaTest : public test::TempDirTest {};

TEST_F(ProposalStoreSchemaTest, ConstructionExtendsAnOldTableAndOldRowsReadWithDefaults) {
  const QString Db = path(QStringLiteral("nested/folders/proposals.db"));
  // The folder has to be made here because the old table is created through a plain connection,
  // before any repository exists to do it.
  QDir().mkpath(path(QStringLiteral("nested/folders")));
  {
    db::Connection Conn(Db);
    Conn.exec(test::first_proposals_table());  // the eleven columns of the first schema
    Conn.exec(QStringLiteral(
        "INSERT INTO proposals (OrganizationId, Title, ThemeName, CustomSectionNames, DonorName, CreatedAt, UpdatedAt) "
        "VALUES ('default', 'old', 'NGO Classic', NULL, NULL, 't', 't'), ('default', 'old2', 'Sepia', '', '', 't', "
        "'t')"));
  }
  ProposalRepository Repo(Db);
  db::Connection Conn(Db);
  // The table goes from 11 to 24 columns on construction. Update this number when a column is
  // added to the table.
  EXPECT_EQ(test::column_order(Conn, QStringLiteral("proposals")).size(), 24u);

  const Proposal Old = *Repo.get_by_id(1);
  // The first row stored its theme as "NGO Classic" and reads back as "Classic", the default,
  // while "Sepia" in the second row passes through unchanged. NULL in the donor and section names
  // reads as empty.
  Proposal Expected;
  Expected.Id = 1;
  Expected.Title = QStringLiteral("old");
  Expected.CreatedAt = Expected.UpdatedAt = QStringLiteral("t");
  Expected.StoredContentDigest = ProposalRepository::content_digest(QString());
  EXPECT_EQ(Old, Expected);  // 2.5 cm margins, page numbers on, theme "Classic", everything else empty
  EXPECT_EQ(Repo.get_by_id(2)->ThemeName, QStringLiteral("Sepia"));
  EXPECT_TRUE(Repo.get_by_id(2)->CustomSectionNames.isEmpty());

  // Constructing the repository again must change nothing in the database, since every start of a
  // repository runs the same preparation on tables that are already complete.
  const QString Before = test::dump(Db);
  ProposalRepository Again(Db);
  EXPECT_EQ(test::dump(Db), Before);

  // None of these folders is made by the test, so the constructor has to create the whole chain
  // a/b/c before it can open the file.
  const QString Fresh = path(QStringLiteral("a/b/c/fresh.db"));
  ProposalRepository Created(Fresh);
  EXPECT_EQ(Created.DbPath, Fresh);
  EXPECT_TRUE(QFileInfo::exists(Fresh));
}

}  // namespace
}  // namespace qz
