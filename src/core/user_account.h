#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qz {

// The roles an account can hold. The first account of a computer is its Owner, every later one
// Staff; Viewer belongs to the vocabulary but nothing assigns it.
inline constexpr const char* ROLE_OWNER = "Owner";
inline constexpr const char* ROLE_STAFF = "Staff";
inline constexpr const char* ROLE_VIEWER = "Viewer";

// The clock of the account times; an empty one reads the system clock.
using AccountClock = std::function<std::chrono::system_clock::time_point()>;

inline std::chrono::system_clock::time_point account_now(const AccountClock& Now) {
  return Now ? Now() : std::chrono::system_clock::now();
}

// One local account, a row of the `users` table. The hashes are bcrypt texts made by the account
// service; times are UTC texts with microseconds (dates::iso_utc_micro).
struct UserAccount {
  std::optional<std::int64_t> Id;
  QString FullName;
  QString Email;
  QString Phone;
  QString Country;
  QString OrganizationName;
  QString PasswordHash;
  QString RecoveryHash;
  QString Role;
  QString CreatedAt;
  std::optional<QString> LastLoginAt;
};

// Where the account service keeps its accounts. The service holds only this, so the account
// rules stay beside the other start-up services while the table lives with the other stores.
class AccountStore {
 public:
  virtual ~AccountStore() = default;
  virtual bool has_any_account() const = 0;
  virtual std::optional<UserAccount> get_by_email(const QString& Email) const = 0;
  virtual std::vector<UserAccount> list_all() const = 0;
  // The new row's id.
  virtual std::int64_t create(const UserAccount& User) const = 0;
  // The number of rows changed: 0 when no account has the address.
  virtual int update_password_hash(const QString& Email, const QString& NewPasswordHash) const = 0;
  virtual void record_login(const QString& Email) const = 0;
};

// An address as accounts are keyed: trimmed and lower-cased.
QString normalize_account_email(const QString& Email);

// Opens the store of a database (none: the preferences' database).
using AccountStoreOpener =
    std::function<std::unique_ptr<AccountStore>(const std::optional<QString>& DbPath, const AccountClock& Now)>;

}  // namespace qz
