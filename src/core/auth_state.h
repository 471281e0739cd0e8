#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

// The part of the sign-in gate that must survive a restart and must not be changeable by hand:
// the kept sign-in and, per address, the count of wrong passwords and the lockout they lead to.
// It is one small signed JSON file, "auth.state", in the data folder. The signature's key comes
// from this installation's secret (kept in the secure store, handed over at start-up) and this
// computer's machine identifier, so an edited file, a file copied from another computer or
// another installation, and any file read without the secret give a blank record.
namespace qz {

struct AuthState {
  std::optional<QString> session_token;
  std::optional<QString> session_email;
  std::optional<QString> session_expires_at;
  std::map<QString, int> failed_attempts;
  std::map<QString, QString> lockout_until;
  std::map<QString, int> lockout_seconds;

  bool operator==(const AuthState&) const = default;
};

}  // namespace qz

namespace qz::auth_state {

inline constexpr int LOCKOUT_ATTEMPT_THRESHOLD = 5;
inline constexpr int LOCKOUT_BASE_SECONDS = 60;
inline constexpr int LOCKOUT_MAX_SECONDS = 900;
inline constexpr const char* STATE_FILE_NAME = "auth.state";
// The secure store's name of the installation secret.
inline constexpr const char* SECRET_NAME = "auth_state_secret";
inline constexpr int SECRET_BYTES = 32;

// Where the record is kept and what signs it. An empty Secret signs nothing: loading gives a
// blank record and saving fails.
struct StateFile {
  QString Path;
  QByteArray Secret;
  QString MachineHash;
};

// The installation secret as start-up read it from the secure store (empty until then).
void set_installation_secret(const QByteArray& Secret);
QByteArray installation_secret();
// SECRET_BYTES new random bytes from the system's secure source, for a first start.
QByteArray make_installation_secret();
// The secret the secure store keeps as hexadecimal text (Read gives it, empty when there is
// none): the stored one when it has SECRET_BYTES, else a new one, handed to Write before it is
// returned. Errors of the store reach the caller.
QByteArray obtain_installation_secret(const std::function<QString()>& Read,
                                      const std::function<void(const QString&)>& Write);

// This computer's identifier: 64 lower-case hexadecimal characters, an HMAC-SHA256 keyed by the
// operating system's machine id over a fixed application text, so the raw id never leaves here.
// Stable across runs; computed once per process.
QString get_machine_hash();
// The same for a given machine id.
QString machine_hash_for(const QByteArray& MachineId);

// The data folder's "auth.state", the installation secret and get_machine_hash().
StateFile default_state_file();

// The stored record, or a blank one when the file is missing, unreadable, not a JSON object,
// unsigned or wrongly signed, or there is no secret. Never fails and never logs.
AuthState load_state(const StateFile& File);
// Signs the whole record and writes it over the file (temporary file and rename, owner-only
// permissions). Throws OsError when the file cannot be written and Error when there is no secret;
// the record in memory keeps its values either way.
void save_state(const AuthState& State, const StateFile& File);

// One wrong password for the address; the fifth in a row starts a lockout of the address's
// current length (60 s at first, doubled after each lockout up to 900 s).
void record_failed_attempt(AuthState& State, const QString& Email, std::chrono::system_clock::time_point Now);
// Forgets the address's count, lockout end and lockout length.
void clear_failed_attempts(AuthState& State, const QString& Email);
// Whole seconds (fraction dropped) until the address's lockout ends; 0 when none runs, and 0
// for a stored end that does not read as a time with an offset.
int lockout_seconds_remaining(const AuthState& State, const QString& Email, std::chrono::system_clock::time_point Now);

}  // namespace qz::auth_state
