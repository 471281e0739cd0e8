#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "core/db.h"
#include "core/store_failure.h"
#include "errors.h"
#include "migrations/schema_fixtures.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "repositories/schema_sql.h"
#include "support/budget_rows.h"
#include "support/locked_folder.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using test::column_order;
using test::scalar_text;

// An older file of each store: its first tables, without the added columns; the column another
// connection adds first; how many columns the table ends with.
struct OlderFile {
  const char* Store;
  QString Table;
  QString FirstTables;
  QString FirstAddition;
  std::function<void(const QString&)> Open;
  std::size_t ColumnCount;
};

std::vector<OlderFile> older_files() {
  return {
      {"proposals", QStringLiteral("proposals"),
       test::first_proposals_table() + QLatin1Char(';') + schema_sql::proposal_versions_table(),
       QStringLiteral("ALTER TABLE proposals ADD COLUMN MarginTopCm REAL NOT NULL DEFAULT 2.5"),
       [](const QString& Db) { ProposalRepository Store(Db); }, 24},
      {"grant calls", QStringLiteral("grant_calls"), schema_sql::grant_calls_table(),
       QStringLiteral("ALTER TABLE grant_calls ADD COLUMN OrganizationId TEXT DEFAULT 'default'"),
       [](const QString& Db) { GrantCallRepository Store(Db); }, 18},
  };
}

class StoreSchemaTest : public test::TempDirTest {};

// The store must read the columns under the write lock; read before it, the column the other
// connection was adding looks missing and its second addition fails with "duplicate column".
TEST_F(StoreSchemaTest, StoreOpenedWhileAnotherConnectionAddsAColumnWaitsAndAddsOnlyTheRest) {
  for (const OlderFile& F : older_files()) {
    const QString Db = path(QString::fromLatin1(F.Store) + QStringLiteral(".db"));
    db::Connection Other(Db);
    Other.exec(F.FirstTables);
    Other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    Other.exec(F.FirstAddition);

    std::future<void> Opening = std::async(std::launch::async, F.Open, Db);
    EXPECT_EQ(Opening.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << F.Store;
    Other.exec(QStringLiteral("COMMIT"));
    EXPECT_NO_THROW(Opening.get()) << F.Store;
    EXPECT_EQ(column_order(Other, F.Table).size(), F.ColumnCount) << F.Store;
  }
}

TEST_F(StoreSchemaTest, StoresOpenedAtOnceOnAnOlderFileAllSucceed) {
  constexpr int THREADS = 4;
  for (const OlderFile& F : older_files()) {
    for (int Round = 0; Round < 5; ++Round) {
      const QString Db = path(QStringLiteral("%1-%2.db").arg(QString::fromLatin1(F.Store)).arg(Round));
      db::Connection(Db).exec(F.FirstTables);
      std::promise<void> Go;
      std::shared_future<void> Start = Go.get_future().share();
      std::vector<std::future<void>> Openings;
      for (int I = 0; I < THREADS; ++I) {
        Openings.push_back(std::async(std::launch::async, [&F, &Db, Start] {
          Start.wait();
          F.Open(Db);
        }));
      }
      Go.set_value();
      for (std::future<void>& Opening : Openings) EXPECT_NO_THROW(Opening.get()) << F.Store << " round " << Round;
      db::Connection Conn(Db);
      EXPECT_EQ(column_order(Conn, F.Table).size(), F.ColumnCount) << F.Store;
    }
  }
}

// The budget tables' references hold only with foreign keys on, which every store connection has.
TEST_F(StoreSchemaTest, DeletingABudgetOrTemplateTakesItsLinesAndCategories) {
  db::Connection Conn(path(QStringLiteral("budgets.db")));
  schema_sql::create_budget_store_schema(Conn);
  Conn.exec(QStringLiteral(
      "INSERT INTO budget_templates (Id, OrganizationId, Name, CreatedAt, UpdatedAt) VALUES "
      "(1, 'default', 'Standard', 't', 't'), (2, 'default', 'Lean', 't', 't');"
      "INSERT INTO budget_template_categories (TemplateId, Name) VALUES (1, 'Staff'), (1, 'Travel'), (2, 'Staff');"
      "INSERT INTO proposal_budgets (Id, ProposalId, CreatedAt, UpdatedAt) VALUES (1, 10, 't', 't'), "
      "(2, 11, 't', 't');"
      "INSERT INTO proposal_budget_lines (BudgetId, Name) VALUES (1, 'Staff'), (1, 'Travel'), (2, 'Staff');"));
  Conn.exec(QStringLiteral("DELETE FROM budget_templates WHERE Id = 1; DELETE FROM proposal_budgets WHERE Id = 2"));
  EXPECT_EQ(scalar_text(Conn, "SELECT group_concat(TemplateId || Name, ',') FROM budget_template_categories"),
            QStringLiteral("2Staff"));
  EXPECT_EQ(scalar_text(Conn, "SELECT group_concat(BudgetId || Name, ',') FROM proposal_budget_lines ORDER BY Id"),
            QStringLiteral("1Staff,1Travel"));
  // A line of no budget is refused rather than left behind.
  EXPECT_THROW(Conn.exec(QStringLiteral("INSERT INTO proposal_budget_lines (BudgetId, Name) VALUES (99, 'x')")),
               db::DbError);
}

// A folder made read-only while the program runs (its permissions, as a user sets them, or a
// disk that became read-only) refuses the -wal and -shm files SQLite keeps beside the database,
// and there are none once the last connection closed: nothing can change the file. Every read
// reads it as it stands (a profile asked for and missing reads as a blank one, not stored) and
// every write fails, naming the file and saying the folder is read-only; once the folder takes
// files again the writes go through. The folder's name holds what an SQLite file name would read
// as parameters and escapes.
TEST_F(StoreSchemaTest, AStoreInAFolderThatTakesNoFileReadsItAndRefusesWrites) {
  struct Case {
    const char* Name;
    test::LockedFolder::Kind Kind;
    QString Reason;
  };
  const std::vector<Case> Cases{
      {"permissions", test::LockedFolder::Kind::Permissions, QStringLiteral("the folder is read-only")},
      {"unchangeable", test::LockedFolder::Kind::Unchangeable, QStringLiteral("the folder is read-only")},
  };
  std::size_t Locked = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Folder = path(QString::fromLatin1(C.Name) + QStringLiteral(" ?mode=memory&immutable=0#x%41"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Db = QDir(Folder).filePath(QStringLiteral("app.db"));
    GrantCall Call;
    Call.Title = QStringLiteral("Water");
    const std::int64_t CallId = GrantCallRepository(Db).save(Call);
    Proposal Item;
    Item.Title = QStringLiteral("Wells");
    Item.GrantCallId = CallId;
    Item.ContentHtml = QStringLiteral("<p>text</p>");
    const std::int64_t ProposalId = ProposalRepository(Db).save(Item);
    NGOProfile Profile;
    Profile.NGOName = QStringLiteral("Asha");
    NGOProfileRepository(Db).save(Profile);
    ProposalBudget Budget = test::budget_rows::make_budget(1000, {test::budget_rows::row(QStringLiteral("Staff"), 1000)});
    Budget.ProposalId = ProposalId;
    BudgetRepository(Db).save_budget(Budget);
    BudgetTemplate Template;
    Template.Name = QStringLiteral("Standard");
    Template.Categories = {{std::nullopt, std::nullopt, QStringLiteral("Staff"), 100, false, 0}};
    BudgetRepository(Db).save_template(Template);
    const QStringList Before = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(Before, QStringList{QStringLiteral("app.db")}) << "no -wal or -shm file is left between operations";

    test::LockedFolder Lock(Folder, C.Kind);
    if (!Lock.is_locked()) continue;
    ++Locked;
    const ProposalRepository Proposals(Db);
    ASSERT_EQ(GrantCallRepository(Db).list_all().size(), 1u);
    EXPECT_EQ(GrantCallRepository(Db).list_all().front().Title, QStringLiteral("Water"));
    EXPECT_EQ(NGOProfileRepository(Db).list_all().size(), 1u);
    const std::vector<Proposal> Headings = Proposals.latest_headings({QStringLiteral("default")}, 5);
    ASSERT_EQ(Headings.size(), 1u);
    EXPECT_EQ(Headings.front().Title, QStringLiteral("Wells"));
    QStringList Visited;
    Proposals.visit_latest_contents_by_grant_call_ids(
        {CallId}, [](const ProposalRepository::LinkedContent&) { return true; },
        [&](const ProposalRepository::LinkedContent&, const QByteArray& Content) { Visited << QString::fromUtf8(Content); });
    EXPECT_EQ(Visited, QStringList{QStringLiteral("<p>text</p>")});
    const std::optional<ProposalBudget> Stored = BudgetRepository(Db).get_budget_for_proposal(ProposalId);
    ASSERT_TRUE(Stored);
    ASSERT_EQ(Stored->Lines.size(), 1u);
    EXPECT_EQ(Stored->Lines.front()->Name, QStringLiteral("Staff"));
    const std::vector<BudgetTemplate> Templates = BudgetRepository(Db).list_templates(std::nullopt);
    ASSERT_EQ(Templates.size(), 1u);
    EXPECT_EQ(Templates.front().Categories.size(), 1u);
    const NGOProfile Missing = NGOProfileRepository(Db).get_or_create(QStringLiteral("other"));
    EXPECT_EQ(Missing.OrganizationId, QStringLiteral("other"));
    EXPECT_FALSE(Missing.Id) << "nothing can be stored, so the blank profile is not";

    try {
      GrantCallRepository(Db).save(Call);
      ADD_FAILURE() << "a write into a folder that takes no file succeeded";
    } catch (const db::DbError& Error) {
      EXPECT_EQ(Error.path(), Db);
      const QString Message = store_failure::message(QStringLiteral("Quillora cannot save to"), Error);
      EXPECT_EQ(Message, QStringLiteral("Quillora cannot save to ") + shown_path(Folder) + QStringLiteral(": ") +
                             C.Reason +
                             QStringLiteral(". Make the folder writable again: give your account permission to "
                                            "write to it."));
    }
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files | QDir::Hidden), Before);
    Lock.unlock();
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files | QDir::Hidden), Before);
    EXPECT_EQ(GrantCallRepository(Db).list_all().size(), 1u);
    EXPECT_TRUE(NGOProfileRepository(Db).get_or_create(QStringLiteral("other")).Id);
    EXPECT_NO_THROW(GrantCallRepository(Db).save(Call));
    EXPECT_EQ(GrantCallRepository(Db).list_all().size(), 2u);
  }
  if (Locked == 0) GTEST_SKIP() << "this machine cannot make a folder refuse new files";
}

}  // namespace
}  // namespace qz
