/*
 * Reads and writes accounts in the `users` table. Constructing the store prepares the table and
 * settles the path that later operations open. Reads go through the select helpers and share one
 * row reader; each write opens its own connection, runs one statement in a transaction and commits
 * last. Addresses are normalised just before they are bound, on writes and lookups alike, so both
 * sides compare the same form.
 */
#include "repositories/user_repository.h"

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"
#include "utils/text.h"

namespace qz {
namespace {

using store_access::text_value;

// Keeps "no value" apart from "empty text": an absent optional is bound as NULL, while a present
// but null QString becomes ''. For last_login_at, NULL means that no sign-in was recorded.
db::Value optional_text_value(const std::optional<QString>& Text) {
  return Text ? text_value(*Text) : db::Value();
}

}  // namespace

// The schema step runs while DbPath is being initialised, so its errors leave the constructor. The
// exception is a folder that takes no new file: the store is then still built on the existing
// file.
UserRepository::UserRepository(const std::optional<QString>& DbPath_, AccountClock Now_)
    : DbPath(store_access::prepare_store(DbPath_, &schema_sql::create_user_store_schema)), now_(std::move(Now_)) {}

QString UserRepository::now_text() const { return dates::iso_utc_micro(account_now(now_)); }

// Columns are found by name, so the order in which SELECT * delivers them does not matter.
// is_verified and verified_at are not carried into the model.
UserAccount UserRepository::row_to_model(const db::Statement& Row) {
  UserAccount User;
  User.Id = Row.integer(QStringLiteral("id"));
  User.FullName = Row.text(QStringLiteral("full_name"));
  User.Email = Row.text(QStringLiteral("email"));
  User.Phone = Row.text(QStringLiteral("phone"));
  User.Country = Row.text(QStringLiteral("country"));
  User.OrganizationName = Row.text(QStringLiteral("organization_name"));
  User.PasswordHash = Row.text(QStringLiteral("password_hash"));
  User.RecoveryHash = Row.text(QStringLiteral("recovery_hash"));
  User.Role = Row.text(QStringLiteral("role"));
  User.CreatedAt = Row.text(QStringLiteral("created_at"));
  User.LastLoginAt = Row.optional_text(QStringLiteral("last_login_at"));
  return User;
}

bool UserRepository::has_any_account() const {
  // Only the presence of a row counts: an empty table gives no value, hence false, and LIMIT 1
  // stops at the first row.
  return store_access::select_one(DbPath, QStringLiteral("SELECT 1 FROM users LIMIT 1"), {},
                                  [](const db::Statement&) { return true; })
      .has_value();
}

std::optional<UserAccount> UserRepository::get_by_email(const QString& Email) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM users WHERE email=?"),
                                  {text_value(normalize_email(Email))}, &row_to_model);
}

std::optional<UserAccount> UserRepository::get_by_id(std::int64_t UserId) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM users WHERE id=?"), {qlonglong(UserId)},
                                  &row_to_model);
}

std::vector<UserAccount> UserRepository::list_all() const {
  return store_access::select_all(DbPath, QStringLiteral("SELECT * FROM users ORDER BY id"), {}, &row_to_model);
}

std::int64_t UserRepository::create(const UserAccount& User) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  // The values must stay in the order of the column list. is_verified is bound as 0 and
  // verified_at as NULL, whatever the caller passes.
  Conn.run(QStringLiteral("INSERT INTO users (full_name, email, phone, country, organization_name, password_hash, "
                          "recovery_hash, role, is_verified, verified_at, created_at, last_login_at) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {text_value(User.FullName), text_value(normalize_email(User.Email)), text_value(User.Phone),
            text_value(User.Country), text_value(User.OrganizationName), text_value(User.PasswordHash),
            text_value(User.RecoveryHash), text_value(User.Role), qlonglong(0), db::Value(),
            text_value(User.CreatedAt.isEmpty() ? now_text() : User.CreatedAt), optional_text_value(User.LastLoginAt)});
  const std::int64_t Id = Conn.last_insert_rowid();
  T.commit();
  return Id;
}

int UserRepository::update_password_hash(const QString& Email, const QString& NewPasswordHash) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("UPDATE users SET password_hash=? WHERE email=?"),
           {text_value(NewPasswordHash), text_value(normalize_email(Email))});
  // The count belongs to the latest statement on this connection, so it is taken straight after
  // the update. It counts matched rows: storing the same hash again still gives 1.
  const int Changed = Conn.changes();
  T.commit();
  return Changed;
}

void UserRepository::record_login(const QString& Email) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("UPDATE users SET last_login_at=? WHERE email=?"),
           {text_value(now_text()), text_value(normalize_email(Email))});
  T.commit();
}

}  // namespace qz
