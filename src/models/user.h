#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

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

}  // namespace qz
