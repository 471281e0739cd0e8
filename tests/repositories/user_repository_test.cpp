/*
 * Runs the account repository against an SQLite file with a clock the tests control. The fixture
 * hands each test a repository whose time source reads a member, so moving that member moves the
 * timestamps of later writes. The tests go through the repository's own calls, and open a direct
 * connection to the same file where they need rows deleted or inserted behind its back. Expected
 * ids depend on the order of creation within a test.
 */
#include "repositories/user_repository.h"

#include "core/db.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace std::chrono;

class UserRepositoryTest : public test::TempDirTest {
 protected:
  UserRepository repo() const {
    // The clock captures the fixture, not a copy of the time, so a change to Now reaches a
    // repository built earlier. No test creates the nested folders first.
    return UserRepository(path(QStringLiteral("nested/folders/proposals.db")), [this] { return Now; });
  }
  static UserAccount account(const QString& Email) {
    UserAccount User;
    User.FullName = QStringLiteral(" Ana Lopez ");
    User.Email = Email;
    User.Phone = QStringLiteral("+254 700 000000");
    User.Country = QStringLiteral("Kenya");
    User.OrganizationName = QStringLiteral("Helping Hands");
    User.PasswordHash = QStringLiteral("hash-1");
    User.RecoveryHash = QStringLiteral("hash-2");
    User.Role = QString::fromLatin1(ROLE_OWNER);
    return User;
  }
  // The odd microseconds make the expected text carry all six fractional digits: 09:00:00.123456.
  system_clock::time_point Now = sys_days(year_month_day{year(2025), month(1), day(31)}) + hours(9) +
                                 microseconds(123456);
};

TEST_F(UserRepositoryTest, StoresFindsAndUpdatesUnderTheNormalisedAddress) {
  const UserRepository Repo = repo();
  EXPECT_FALSE(Repo.has_any_account());
  EXPECT_TRUE(Repo.list_all().empty());

  UserAccount First = account(QStringLiteral("  Ana@Example.ORG\t"));
  First.Id = 42;  // plays no part
  EXPECT_EQ(Repo.create(First), 1);
  EXPECT_TRUE(Repo.has_any_account());
  UserAccount Second = account(QStringLiteral("ben@example.org"));
  // A creation time that is already set is kept; the first account leaves it empty and gets the
  // clock's time.
  Second.CreatedAt = QStringLiteral("2020-01-01T00:00:00+00:00");
  EXPECT_EQ(Repo.create(Second), 2);

  const std::optional<UserAccount> Ana = Repo.get_by_email(QStringLiteral("ANA@example.org "));
  ASSERT_TRUE(Ana);
  EXPECT_EQ(Ana->Id, 1);
  EXPECT_EQ(Ana->Email, QStringLiteral("ana@example.org"));
  EXPECT_EQ(Ana->FullName, QStringLiteral(" Ana Lopez "));  // stored as given
  EXPECT_EQ(Ana->CreatedAt, QStringLiteral("2025-01-31T09:00:00.123456+00:00"));
  EXPECT_FALSE(Ana->LastLoginAt);
  EXPECT_EQ(Repo.get_by_id(2)->CreatedAt, QStringLiteral("2020-01-01T00:00:00+00:00"));

  // Five seconds later the login must be stamped 09:00:05.123456, which shows the clock is read at
  // each call.
  Now += seconds(5);
  Repo.record_login(QStringLiteral("Ana@example.org"));
  EXPECT_EQ(Repo.update_password_hash(QStringLiteral(" ANA@EXAMPLE.ORG"), QStringLiteral("hash-3")), 1);
  EXPECT_EQ(Repo.get_by_id(1)->LastLoginAt, QStringLiteral("2025-01-31T09:00:05.123456+00:00"));
  EXPECT_EQ(Repo.get_by_id(1)->PasswordHash, QStringLiteral("hash-3"));

  const std::vector<UserAccount> All = Repo.list_all();
  ASSERT_EQ(All.size(), 2u);
  EXPECT_EQ(All[0].Email, QStringLiteral("ana@example.org"));
  EXPECT_EQ(All[1].Email, QStringLiteral("ben@example.org"));
}

TEST_F(UserRepositoryTest, MissingRowsAndSecondAccountsForAnAddress) {
  const UserRepository Repo = repo();
  Repo.create(account(QStringLiteral("ana@example.org")));
  // The addresses differ only in case, so they normalise to one and the second insert is refused
  // without adding a row.
  EXPECT_THROW(Repo.create(account(QStringLiteral("ANA@example.org"))), db::DbError);
  EXPECT_EQ(Repo.list_all().size(), 1u);

  EXPECT_FALSE(Repo.get_by_email(QStringLiteral("nobody@example.org")));
  EXPECT_FALSE(Repo.get_by_id(99));
  EXPECT_EQ(Repo.update_password_hash(QStringLiteral("nobody@example.org"), QStringLiteral("x")), 0);
  // A login for an unknown address neither throws nor creates a row.
  Repo.record_login(QStringLiteral("nobody@example.org"));
  EXPECT_EQ(Repo.list_all().size(), 1u);
  // Ids are never handed out twice, even after the highest row is gone.
  {
    // Id 1 was used and then deleted. A plain SQLite rowid table would start again at 1 once
    // empty; the account created below must get 2.
    db::Connection Conn(Repo.DbPath);
    Conn.exec(QStringLiteral("DELETE FROM users"));
  }
  EXPECT_EQ(Repo.create(account(QStringLiteral("cleo@example.org"))), 2);
}

TEST_F(UserRepositoryTest, ReadsRowsWrittenEarlierWithTheVerificationColumns) {
  // Building the repository first creates the users table that the direct insert below needs.
  const UserRepository Repo = repo();
  {
    db::Connection Conn(Repo.DbPath);
    Conn.exec(QStringLiteral(
        "INSERT INTO users (full_name, email, phone, country, organization_name, password_hash, recovery_hash, role, "
        "is_verified, verified_at, created_at, last_login_at) VALUES ('Old', 'old@example.org', '', '', '', 'p', 'r', "
        "'Staff', 1, '2023-05-01T10:00:00+00:00', '2023-05-01T09:00:00+00:00', NULL)"));
  }
  const std::optional<UserAccount> Old = UserRepository(Repo.DbPath).get_by_email(QStringLiteral("old@example.org"));
  ASSERT_TRUE(Old);
  EXPECT_EQ(Old->Role, QStringLiteral("Staff"));
  EXPECT_FALSE(Old->LastLoginAt);
}

}  // namespace
}  // namespace qz
