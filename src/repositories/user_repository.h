#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/user_account.h"

namespace qz {

namespace db {
class Statement;
}  // namespace db

// The one store of the `users` table. Every address is normalised on entry (white space around
// it removed, then lower-cased), so one address is one row. Holds only the database path and the
// clock; every operation opens its own connection, so the store may be used from any thread.
// Database errors reach the caller; nothing is logged.
class UserRepository final : public AccountStore {
 public:
  // Without a path (or with an empty one) the preferences' database is used. Creates the file's
  // folder and the table when missing; an existing table is left as it is.
  explicit UserRepository(const std::optional<QString>& DbPath_ = std::nullopt, AccountClock Now = {});

  const QString DbPath;

  bool has_any_account() const override;
  std::optional<UserAccount> get_by_email(const QString& Email) const override;
  std::optional<UserAccount> get_by_id(std::int64_t UserId) const;
  // Every account, lowest id first.
  std::vector<UserAccount> list_all() const override;
  // Inserts the account (its Id plays no part) and returns the new row's id. An empty CreatedAt
  // is stored as the time of the call. A second row for an address fails with the database's
  // unique-constraint error.
  std::int64_t create(const UserAccount& User) const override;
  // The number of rows changed: 0 when no account has the address.
  int update_password_hash(const QString& Email, const QString& NewPasswordHash) const override;
  // Sets the account's last sign-in to now; an address without a row changes nothing.
  void record_login(const QString& Email) const override;

  // White space around the address removed, then lower-cased with the full mapping.
  static QString normalize_email(const QString& Email) { return normalize_account_email(Email); }

 private:
  static UserAccount row_to_model(const db::Statement& Row);
  QString now_text() const;

  AccountClock now_;
};

// The opener the account service is given: the accounts table of that database.
inline std::unique_ptr<AccountStore> open_user_repository(const std::optional<QString>& DbPath, const AccountClock& Now) {
  return std::make_unique<UserRepository>(DbPath, Now);
}

}  // namespace qz
