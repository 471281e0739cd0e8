#include "core/db.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qz::db {
namespace {

class DbTest : public qz::test::TempDirTest {};

TEST_F(DbTest, ReadsByNameBindsEveryTypeAndKeepsNull) {
  Connection C(path("a.db"));
  C.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, n REAL, b BLOB, note TEXT)"));
  C.run(QStringLiteral("INSERT INTO t (name, n, b, note) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("Ünïcode ' \"; DROP TABLE t; --"), 2.5, QByteArray("\x00\x01", 2), Value()});
  EXPECT_EQ(C.last_insert_rowid(), 1);
  auto S = C.prepare(QStringLiteral("SELECT note, b, n, name, id FROM t"));
  ASSERT_TRUE(S.step());
  EXPECT_EQ(S.text(QStringLiteral("name")), QStringLiteral("Ünïcode ' \"; DROP TABLE t; --"));
  EXPECT_DOUBLE_EQ(S.real(QStringLiteral("n")), 2.5);
  EXPECT_EQ(S.blob(QStringLiteral("b")), QByteArray("\x00\x01", 2));
  EXPECT_TRUE(S.is_null(QStringLiteral("note")));
  EXPECT_EQ(S.optional_text(QStringLiteral("note")), std::nullopt);
  EXPECT_THROW(S.text(QStringLiteral("missing")), DbError);
  EXPECT_FALSE(S.step());
  EXPECT_EQ(C.column_names(QStringLiteral("t")),
            (std::vector<QString>{"id", "name", "n", "b", "note"}));
  EXPECT_TRUE(C.table_exists(QStringLiteral("t")));
  EXPECT_FALSE(C.table_exists(QStringLiteral("nope")));
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
  Connection C(path("a.db"));
  C.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
  {
    Transaction T(C);
    C.run(QStringLiteral("INSERT INTO t VALUES (1)"));
  }
  {
    Transaction T(C);
    C.run(QStringLiteral("INSERT INTO t VALUES (2)"));
    T.commit();
  }
  auto S = C.prepare(QStringLiteral("SELECT group_concat(v) AS vs FROM t"));
  ASSERT_TRUE(S.step());
  EXPECT_EQ(S.text(QStringLiteral("vs")), QStringLiteral("2"));
}

TEST_F(DbTest, ErrorsCarrySqliteMessage) {
  Connection C(path("a.db"));
  try {
    C.exec(QStringLiteral("SELECT * FROM missing_table"));
    FAIL();
  } catch (const DbError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("no such table")));
  }
  EXPECT_THROW(Connection(path("no/such/folder/x.db")), DbError);
}

}  // namespace
}  // namespace qz::db
