#include <gtest/gtest.h>

#include <QFileInfo>
#include <algorithm>
#include <random>

#include "migrations/env.h"
#include "migrations/runner.h"
#include "migrations/schema_fixtures.h"
#include "migrations/versions/versions.h"
#include "repositories/db_location.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using test::build_chain_database;
using test::build_store_database;
using test::column_order;
using test::columns_by_name;
using test::dump;
using test::scalar_text;
using test::schema_objects;

const QString HEAD = QStringLiteral("4f8b2d6e1a93");

class ChainTest : public test::TempDirTest {
 protected:
  void upgrade(const QString& Target = QStringLiteral("head")) {
    MigrationRunner(RunnerConfig::for_database(Db)).upgrade(Target);
  }
  void downgrade(const QString& Target) { MigrationRunner(RunnerConfig::for_database(Db)).downgrade(Target); }

  const QString Db = path(QStringLiteral("proposals.db"));
};

TEST_F(ChainTest, FreshFileEndsWithTenTablesSevenIndexesTwoTriggersAndTheHeadRecord) {
  const MigrationRunner Runner(RunnerConfig::for_database(Db));
  std::vector<QString> Ids;
  for (const Revision& R : Runner.chain()) Ids.push_back(R.Id);
  EXPECT_EQ(Ids, (std::vector<QString>{"9625fa0ab9ea", "39ddf2193d5a", "536d0c1c467d", "7b3e1d0c9f42", "c4a71f2b6e08",
                                       "a91c4d7e2b05", "b8f2c6a41d37", "d3e5a7c81b64", "f1a6c8b204e9", "e7c3a9d15f20",
                                       "a3d9f5e2c871", "b2e6d4f9a013", "c9d4e1f7a2b6", "4f8b2d6e1a93"}));
  EXPECT_EQ(Runner.chain().front().title(), QStringLiteral("baseline schema"));
  EXPECT_EQ(Runner.chain().back().title(), QStringLiteral("proposal content length and listing indexes"));
  EXPECT_EQ(runner::head_revision(), HEAD);
  EXPECT_EQ(runner::current_revision(Db), std::nullopt);

  upgrade();

  EXPECT_EQ(runner::current_revision(Db), HEAD);
  db::Connection Conn(Db);
  std::set<QString> Tables = test::names_of(schema_objects(Conn, QStringLiteral("table")));
  EXPECT_EQ(Tables.erase(QStringLiteral("alembic_version")), 1u);
  EXPECT_EQ(Tables, test::ten_tables());
  EXPECT_EQ(test::names_of(schema_objects(Conn, QStringLiteral("index"))), test::seven_indexes());
  EXPECT_EQ(test::names_of(schema_objects(Conn, QStringLiteral("trigger"))), test::two_triggers());
  EXPECT_EQ(column_order(Conn, QStringLiteral("alembic_version")), std::vector<QString>{"version_num"});
  // The chain's column order: the two times right after CustomSectionNames, later columns behind.
  EXPECT_EQ(column_order(Conn, QStringLiteral("proposals")), (std::vector<QString>{"Id",
                                                                                   "OrganizationId",
                                                                                   "GrantCallId",
                                                                                   "Title",
                                                                                   "DonorName",
                                                                                   "ContentHtml",
                                                                                   "Status",
                                                                                   "ThemeName",
                                                                                   "CustomSectionNames",
                                                                                   "CreatedAt",
                                                                                   "UpdatedAt",
                                                                                   "MarginTopCm",
                                                                                   "MarginBottomCm",
                                                                                   "MarginLeftCm",
                                                                                   "MarginRightCm",
                                                                                   "HeaderText",
                                                                                   "FooterText",
                                                                                   "ShowPageNumbers",
                                                                                   "ImportedFrom",
                                                                                   "PreserveSourceFormatting",
                                                                                   "ImportKind",
                                                                                   "ImportPlanJson",
                                                                                   "TemplateId",
                                                                                   "ContentBytes"}));
  EXPECT_EQ(columns_by_name(Conn, QStringLiteral("proposals"))["ThemeName"].Default, QStringLiteral("'NGO Classic'"));
}

TEST_F(ChainTest, StoresOnlyFileGainsNothingButGetsTheTwoRewrites) {
  build_store_database(Db);
  {
    db::Connection Conn(Db);
    Conn.exec(
        QStringLiteral("INSERT INTO proposals (OrganizationId, Title, ThemeName, CreatedAt, UpdatedAt) VALUES "
                       "('default', 'old', 'NGO Classic', 't', 't'), ('default', 'blue', 'Modern Blue', 't', 't');"
                       "INSERT INTO grant_calls (Title, OrganizationId, CreatedAt, UpdatedAt) VALUES "
                       "('a', NULL, 't', 't'), ('b', '', 't', 't'), ('c', 'org2', 't', 't');"));
  }
  db::Connection Before(Db);
  const auto TablesBefore = schema_objects(Before, QStringLiteral("table"));
  const auto IndexesBefore = schema_objects(Before, QStringLiteral("index"));
  ASSERT_EQ(runner::current_revision(Db), std::nullopt);

  upgrade();

  db::Connection Conn(Db);
  auto TablesAfter = schema_objects(Conn, QStringLiteral("table"));
  EXPECT_EQ(TablesAfter.erase(QStringLiteral("alembic_version")), 1u);
  EXPECT_EQ(TablesAfter, TablesBefore);  // same tables, same declarations: no column was added
  EXPECT_EQ(schema_objects(Conn, QStringLiteral("index")), IndexesBefore);
  EXPECT_EQ(scalar_text(Conn, "SELECT group_concat(ThemeName, '|') FROM proposals ORDER BY Id"),
            QStringLiteral("Classic|Modern Blue"));
  EXPECT_EQ(scalar_text(Conn, "SELECT group_concat(OrganizationId, '|') FROM grant_calls ORDER BY Id"),
            QStringLiteral("default|default|org2"));
  EXPECT_EQ(runner::current_revision(Db), HEAD);
}

TEST_F(ChainTest, RunningAgainChangesNothing) {
  upgrade();
  {
    db::Connection Conn(Db);
    Conn.exec(QStringLiteral(
        "INSERT INTO proposals (OrganizationId, Title, ThemeName, CreatedAt, UpdatedAt) VALUES "
        "('default', 'p', 'Classic', 't', 't');"
        "INSERT INTO grant_calls (Title, OrganizationId, CreatedAt, UpdatedAt) VALUES ('g', 'org2', 't', 't');"
        "INSERT INTO answer_snippets (OrganizationId, Label, CreatedAt, UpdatedAt) VALUES ('default', 'a', 't', "
        "'t');"));
  }
  const QString AtHead = dump(Db);
  upgrade();
  EXPECT_EQ(dump(Db), AtHead);

  // Every upgrade again from the root over a file at the head: only the record moves.
  db::Connection(Db).exec(QStringLiteral("DELETE FROM alembic_version"));
  upgrade();
  EXPECT_EQ(dump(Db), AtHead);

  // At the head nothing runs, so not even the theme rewrite touches a row written afterwards.
  db::Connection(Db).exec(QStringLiteral("UPDATE proposals SET ThemeName = 'NGO Classic'"));
  upgrade();
  db::Connection Conn(Db);
  EXPECT_EQ(scalar_text(Conn, "SELECT ThemeName FROM proposals"), QStringLiteral("NGO Classic"));
}

TEST_F(ChainTest, AddsOnlyTheMissingMarginColumnsAndKeepsThePresentOne) {
  {
    db::Connection Conn(Db);
    Conn.exec(test::first_proposals_table());
    Conn.exec(QStringLiteral("ALTER TABLE proposals ADD COLUMN MarginBottomCm REAL"));
    Conn.exec(
        QStringLiteral("INSERT INTO proposals (OrganizationId, Title, CreatedAt, UpdatedAt, MarginBottomCm) "
                       "VALUES ('default', 'p', 't', 't', 1.25)"));
  }
  upgrade();
  db::Connection Conn(Db);
  auto Columns = columns_by_name(Conn, QStringLiteral("proposals"));
  for (const char* Name : {"MarginTopCm", "MarginLeftCm", "MarginRightCm"}) {
    EXPECT_EQ(Columns[Name], (test::ColumnInfo{Name, "REAL", true, "2.5", 0})) << Name;
  }
  EXPECT_EQ(Columns["MarginBottomCm"], (test::ColumnInfo{"MarginBottomCm", "REAL", false, "<NULL>", 0}));
  const auto Order = column_order(Conn, QStringLiteral("proposals"));
  EXPECT_EQ(std::find(Order.begin(), Order.end(), "MarginBottomCm") - Order.begin(), 11);
  EXPECT_EQ(scalar_text(Conn, "SELECT MarginTopCm || '/' || MarginBottomCm || '/' || MarginRightCm FROM proposals"),
            QStringLiteral("2.5/1.25/2.5"));
}

TEST_F(ChainTest, FailedRevisionRollsBackAndLeavesTheLastCompletedRecord) {
  {
    db::Connection Conn(Db);
    Conn.exec(test::first_proposals_table());
    // Present in another letter case: not taken as present, so its addition collides.
    Conn.exec(QStringLiteral("ALTER TABLE proposals ADD COLUMN marginleftcm REAL"));
  }
  EXPECT_THROW(upgrade(), db::DbError);
  EXPECT_EQ(runner::current_revision(Db), QStringLiteral("39ddf2193d5a"));
  db::Connection Conn(Db);
  const auto Order = column_order(Conn, QStringLiteral("proposals"));
  EXPECT_EQ(std::count(Order.begin(), Order.end(), "MarginTopCm"), 0);  // revision 3 left no trace
}

TEST_F(ChainTest, DowngradeToRevisionSixKeepsEveryAddedColumn) {
  upgrade();
  {
    db::Connection Conn(Db);
    Conn.exec(
        QStringLiteral("INSERT INTO proposals (OrganizationId, Title, ThemeName, CreatedAt, UpdatedAt) VALUES "
                       "('default', 'p', 'Classic', 't', 't');"
                       "INSERT INTO answer_snippets (OrganizationId, Label, CreatedAt, UpdatedAt) VALUES ('default', "
                       "'a', 't', 't');"));
  }
  db::Connection Before(Db);
  const auto Proposals = test::table_info(Before, QStringLiteral("proposals"));
  const auto GrantCalls = test::table_info(Before, QStringLiteral("grant_calls"));

  downgrade(QStringLiteral("a91c4d7e2b05"));

  EXPECT_EQ(runner::current_revision(Db), QStringLiteral("a91c4d7e2b05"));
  db::Connection Conn(Db);
  EXPECT_EQ(test::table_info(Conn, QStringLiteral("proposals")), Proposals);
  EXPECT_EQ(test::table_info(Conn, QStringLiteral("grant_calls")), GrantCalls);
  EXPECT_TRUE(schema_objects(Conn, QStringLiteral("index")).count(QStringLiteral("ix_grant_calls_organization")));
  EXPECT_FALSE(Conn.table_exists(QStringLiteral("answer_snippets")));  // revision 7's downgrade drops it
  EXPECT_EQ(scalar_text(Conn, "SELECT ThemeName FROM proposals"), QStringLiteral("NGO Classic"));

  upgrade();
  EXPECT_EQ(runner::current_revision(Db), HEAD);
  EXPECT_EQ(scalar_text(Conn, "SELECT ThemeName FROM proposals"), QStringLiteral("Classic"));
}

TEST_F(ChainTest, OfflineScriptReadsNoDatabaseAndBuildsTheSameSchema) {
  RunnerConfig Config = RunnerConfig::for_database(path(QStringLiteral("never.db")));
  MigrationRunner Runner(Config);
  const QString Script = Runner.upgrade_sql();
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("never.db"))));
  EXPECT_TRUE(Script.contains(QStringLiteral("CREATE TABLE IF NOT EXISTS alembic_version")));
  EXPECT_TRUE(
      Script.contains(QStringLiteral("UPDATE proposals SET ThemeName = 'Classic' WHERE ThemeName = 'NGO Classic'")));
  EXPECT_TRUE(Script.contains(QStringLiteral("INSERT INTO alembic_version (version_num) VALUES ('9625fa0ab9ea')")));
  EXPECT_TRUE(Script.contains(
      QStringLiteral("UPDATE alembic_version SET version_num='c9d4e1f7a2b6' WHERE version_num='b2e6d4f9a013'")));
  EXPECT_FALSE(Runner.upgrade_sql(QStringLiteral("39ddf2193d5a")).contains(QStringLiteral("budget_templates")));

  // The script, run by hand on an empty file, gives what the online run gives.
  const QString Scripted = path(QStringLiteral("scripted.db"));
  db::Connection(Scripted).exec(Script);
  build_chain_database(Db);
  db::Connection A(Scripted);
  db::Connection B(Db);
  EXPECT_EQ(schema_objects(A, QStringLiteral("table")), schema_objects(B, QStringLiteral("table")));
  EXPECT_EQ(schema_objects(A, QStringLiteral("index")), schema_objects(B, QStringLiteral("index")));
  EXPECT_EQ(runner::current_revision(Scripted), HEAD);
}

TEST_F(ChainTest, DriverPlaceholderUrlBecomesThePreferencesDatabase) {
  const QString Preferred = path(QStringLiteral("prefs/proposals.db"));
  QDir().mkpath(path(QStringLiteral("prefs")));
  db_location::set_preferences_db_path_lookup([&] { return Preferred; });
  struct Case {
    QString Url;
    QString Expected;
  };
  for (const Case& C :
       {Case{"driver://user:pass@localhost/dbname", "sqlite:///" + Preferred}, Case{"", ""},
        Case{"sqlite:///other.db", "sqlite:///other.db"}, Case{"postgresql://h/db", "postgresql://h/db"}}) {
    RunnerConfig Config;
    Config.set_main_option(QString::fromLatin1(RunnerConfig::URL_OPTION), C.Url);
    env::resolve_database_url(Config);
    EXPECT_EQ(Config.get_main_option(QString::fromLatin1(RunnerConfig::URL_OPTION)), C.Expected) << C.Url.toStdString();
  }

  // A stock settings file, run by hand, upgrades the preferences' database.
  const QString Settings = write_file(QStringLiteral("migrations.ini"),
                                      "# stock settings\n[migrations]\ndb.url = driver://user:pass@localhost/dbname\n"
                                      "[logging]\nrules = qz.migrations.debug=false\n");
  MigrationRunner(RunnerConfig(Settings)).upgrade();
  EXPECT_EQ(runner::current_revision(Preferred), HEAD);

  EXPECT_THROW(MigrationRunner(RunnerConfig()).upgrade(), MigrationError);  // empty URL: nothing to reach
  db_location::set_preferences_db_path_lookup({});
}

TEST_F(ChainTest, ChainIsOrderedByParentLinksAndMustBeOneLine) {
  std::vector<Revision> Shuffled = migration_versions::all_revisions();
  std::shuffle(Shuffled.begin(), Shuffled.end(), std::mt19937(7));
  EXPECT_EQ(MigrationRunner(RunnerConfig(), Shuffled).head(), HEAD);

  std::vector<Revision> Branched = migration_versions::all_revisions();
  Branched[2].DownRevision = Branched[0].Id;  // two children of the root
  EXPECT_THROW(MigrationRunner(RunnerConfig(), Branched), MigrationError);

  // A record this build does not know is refused instead of being run over.
  build_chain_database(Db);
  db::Connection(Db).exec(QStringLiteral("UPDATE alembic_version SET version_num = 'ffffffffffff'"));
  EXPECT_THROW(upgrade(), MigrationError);
}

TEST_F(ChainTest, GrantCallRevisionsSkipAFileWithoutTheTable) {
  {
    db::Connection Conn(Db);
    Conn.exec(test::first_proposals_table());
    Conn.exec(
        QStringLiteral("CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL PRIMARY KEY);"
                       "INSERT INTO alembic_version VALUES ('d3e5a7c81b64')"));
  }
  upgrade();
  db::Connection Conn(Db);
  EXPECT_FALSE(Conn.table_exists(QStringLiteral("grant_calls")));
  EXPECT_FALSE(schema_objects(Conn, QStringLiteral("index")).count(QStringLiteral("ix_grant_calls_organization")));
  EXPECT_EQ(column_order(Conn, QStringLiteral("proposals")).back(), QStringLiteral("ContentBytes"));
  EXPECT_EQ(runner::current_revision(Db), HEAD);
}

// A file from before the stored content length, brought up by either road: every row is kept as
// it was, each gets the length of its stored content, and any later write of the content, by the
// store or by hand, keeps the length in step.
TEST_F(ChainTest, ContentLengthIsFilledForOldRowsAndFollowsEveryWrite) {
  const auto lengths_match = [](db::Connection& Conn) {
    return scalar_text(Conn,
                       "SELECT count(*) FROM proposals WHERE ContentBytes IS NOT "
                       "coalesce(length(CAST(ContentHtml AS BLOB)), 0)");
  };
  for (const bool ByChain : {true, false}) {
    SCOPED_TRACE(ByChain ? "the chain" : "the store");
    const QString Old = path(ByChain ? QStringLiteral("old-chain.db") : QStringLiteral("old-store.db"));
    MigrationRunner(RunnerConfig::for_database(Old)).upgrade(QStringLiteral("c9d4e1f7a2b6"));
    {
      db::Connection Conn(Old);
      Conn.exec(QStringLiteral(
          "INSERT INTO proposals (OrganizationId, Title, ContentHtml, CreatedAt, UpdatedAt) VALUES "
          "('default', 'none', NULL, 't', 't'), ('default', 'empty', '', 't', 't'), "
          "('a', 'plain', '<p>Wells</p>', 't', 't'), ('a', 'wide', '<p>Café — शिक्षा</p>', 't', 't')"));
      Conn.run(QStringLiteral("INSERT INTO proposals (OrganizationId, Title, ContentHtml, CreatedAt, UpdatedAt) "
                              "VALUES ('b', 'long', ?, 't', 't')"),
               {QString(200000, QLatin1Char('x'))});
    }
    // Every value of every row, in the columns the file had before.
    const auto rows_of = [](db::Connection& Conn, const std::vector<QString>& Columns) {
      QStringList Quoted;
      for (const QString& Column : Columns) Quoted << QStringLiteral("quote(%1)").arg(Column);
      return scalar_text(Conn, QStringLiteral("SELECT group_concat(%1, '|') FROM (SELECT * FROM proposals ORDER BY Id)")
                                   .arg(Quoted.join(QStringLiteral(" || ',' || "))));
    };
    std::vector<QString> OldColumns;
    QString RowsBefore;
    {
      db::Connection Conn(Old);
      OldColumns = column_order(Conn, QStringLiteral("proposals"));
      RowsBefore = rows_of(Conn, OldColumns);
    }
    if (ByChain) {
      MigrationRunner(RunnerConfig::for_database(Old)).upgrade();
    } else {
      ProposalRepository Store(Old);
    }
    db::Connection Conn(Old);
    EXPECT_EQ(rows_of(Conn, OldColumns), RowsBefore);
    EXPECT_EQ(scalar_text(Conn, "SELECT group_concat(ContentBytes, '|') FROM (SELECT * FROM proposals ORDER BY Id)"),
              QStringLiteral("0|0|12|%1|200000")
                  .arg(QStringLiteral("<p>Caf\u00e9 \u2014 \u0936\u093f\u0915\u094d\u0937\u093e</p>").toUtf8().size()));
    // Writes after the upgrade, past the store and through it.
    Conn.exec(QStringLiteral("UPDATE proposals SET ContentHtml = '<p>changed by hand</p>' WHERE Title = 'plain';"
                             "UPDATE proposals SET ContentHtml = NULL WHERE Title = 'wide';"
                             "UPDATE proposals SET ContentBytes = 7 WHERE Title = 'long';"
                             "INSERT INTO proposals (OrganizationId, Title, ContentHtml, CreatedAt, UpdatedAt) "
                             "VALUES ('c', 'new', '<p>é</p>', 't', 't')"));
    const ProposalRepository Store(Old);
    Proposal Saved = *Store.get_by_id(2);
    Saved.ContentHtml = QStringLiteral("<p>saved — again</p>");
    Store.save(Saved);
    Saved.Id.reset();
    Store.save(Saved);
    EXPECT_EQ(lengths_match(Conn), QStringLiteral("0"));
    EXPECT_EQ(scalar_text(Conn, "SELECT ContentBytes FROM proposals WHERE Id = 2"),
              QString::number(Saved.ContentHtml.toUtf8().size()));
  }
}

// Both roads give every table the same columns; the only differences are the two in `proposals`.
TEST_F(ChainTest, ChainAndStoreRoadsAgreeOnEveryDeclaration) {
  const QString StoreDb = path(QStringLiteral("stores.db"));
  build_chain_database(Db);
  build_store_database(StoreDb);
  db::Connection Chain(Db);
  db::Connection Store(StoreDb);

  auto ChainTables = schema_objects(Chain, QStringLiteral("table"));
  ChainTables.erase(QStringLiteral("alembic_version"));
  const auto StoreTables = schema_objects(Store, QStringLiteral("table"));
  ASSERT_EQ(test::names_of(ChainTables), test::names_of(StoreTables));
  for (const auto& [Table, Sql] : ChainTables) {
    auto ChainColumns = columns_by_name(Chain, Table);
    auto StoreColumns = columns_by_name(Store, Table);
    if (Table == QLatin1String("proposals")) {
      EXPECT_EQ(ChainColumns["ThemeName"].Default, QStringLiteral("'NGO Classic'"));
      EXPECT_EQ(StoreColumns["ThemeName"].Default, QStringLiteral("'Classic'"));
      ChainColumns.erase("ThemeName");
      StoreColumns.erase("ThemeName");
    } else {
      EXPECT_EQ(Sql, StoreTables.at(Table)) << Table.toStdString();
      EXPECT_EQ(column_order(Chain, Table), column_order(Store, Table)) << Table.toStdString();
    }
    EXPECT_EQ(ChainColumns, StoreColumns) << Table.toStdString();
  }
  EXPECT_EQ(schema_objects(Chain, QStringLiteral("index")), schema_objects(Store, QStringLiteral("index")));
  EXPECT_EQ(schema_objects(Chain, QStringLiteral("trigger")), schema_objects(Store, QStringLiteral("trigger")));

  const auto StoreOrder = column_order(Store, QStringLiteral("proposals"));
  EXPECT_EQ(StoreOrder[9], QStringLiteral("MarginTopCm"));
  EXPECT_EQ(StoreOrder[22], QStringLiteral("CreatedAt"));
  EXPECT_EQ(StoreOrder[23], QStringLiteral("UpdatedAt"));
  EXPECT_EQ(column_order(Chain, QStringLiteral("proposals"))[9], QStringLiteral("CreatedAt"));

  // The one place the default shows: an insert that leaves ThemeName out.
  const QString Insert = QStringLiteral(
      "INSERT INTO proposals (OrganizationId, Title, CreatedAt, UpdatedAt) "
      "VALUES ('default', 'p', 't', 't')");
  Chain.exec(Insert);
  Store.exec(Insert);
  EXPECT_EQ(scalar_text(Chain, "SELECT ThemeName FROM proposals"), QStringLiteral("NGO Classic"));
  EXPECT_EQ(scalar_text(Store, "SELECT ThemeName FROM proposals"), QStringLiteral("Classic"));
}

}  // namespace
}  // namespace qz
