#pragma once

#include "core/auth_state.h"
#include "core/user_account.h"
#include "utils/json_text.h"

#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace qz {
}

// The local accounts: the start-up gate, sign-up, sign-in with a per-address lockout, the kept
// sign-in, sign-out and the two ways back after a forgotten password (the recovery code shown
// once at sign-up, or a code the account server e-mails). The only place where passwords and
// recovery codes are hashed or checked (bcrypt). Nothing secret (passwords, codes, tokens,
// hashes, the state secret, server bodies) ever reaches a log, a message or an error.
// A bcrypt hash takes a noticeable fraction of a second, so any operation may run on a worker
// thread: one mutex serialises every use of the in-memory state, and the hashing runs outside it.
namespace qz::auth_service {

inline constexpr int BCRYPT_COST = 12;
inline constexpr int RECOVERY_CODE_LENGTH = 24;
inline constexpr int KEEP_SIGNED_IN_DAYS = 30;
inline constexpr int SIGNED_OUT_SESSION_DAYS = 1;
inline constexpr const char* GATE_SIGNUP = "signup";
inline constexpr const char* GATE_LOGIN = "login";
inline constexpr const char* GATE_SIGNED_IN = "signed_in";
// The setting (without its prefix) that holds the account server's receipt key: the Base64 of a
// raw 32-byte Ed25519 public key. Unset, no receipt passes.
inline constexpr const char* RECEIPT_PUBLIC_KEY_SETTING = "ACCOUNT_RECEIPT_PUBLIC_KEY";
// How old a receipt may be when it is checked.
inline constexpr int RECEIPT_MAX_AGE_SECONDS = 600;
inline constexpr const char* RECOVERY_CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

using Json = json_text::Json;

// "^[^@\s]+@[^@\s]+\.[^@\s]+$" with the program's white-space class; the one e-mail rule.
const QRegularExpression& EMAIL_PATTERN();
// The address (a null text counts as empty), white space around it removed, fully matches.
bool is_valid_email(const QString& Email);
// RECOVERY_CODE_LENGTH characters drawn uniformly from RECOVERY_CODE_ALPHABET with the system's
// secure random source.
QString generate_recovery_code();
// Every character that is not a letter or a digit dropped, the rest upper-cased: a code typed in
// groups, with blanks or in lower case reads as the code itself.
QString normalize_recovery_code(const QString& Code);

// Whether SignatureB64 is the account server's Ed25519 signature over the receipt's signed text
// (the JSON of "email", "machine_hash", "nonce" and "verified_at", members sorted, no blanks,
// ASCII escapes), checked with the key of RECEIPT_PUBLIC_KEY_SETTING, and VerifiedAt lies within
// RECEIPT_MAX_AGE_SECONDS of Now. False for anything malformed or without a key.
bool verify_receipt(const QString& Email, const QString& MachineHash, const QString& Nonce, const QString& VerifiedAt,
                    const QString& SignatureB64, std::chrono::system_clock::time_point Now);

}  // namespace qz::auth_service

namespace qz {

// The account server's two code requests, as the service makes them. An empty function, like an
// unreachable server, gives no answer.
struct AccountServerClient {
  std::function<std::optional<auth_service::Json>(const QString& Email, const QString& Phone,
                                                  const QString& OrganizationName, const QString& Country,
                                                  const QString& MachineHash, const QString& AppVersion)>
      RequestOtp;
  std::function<std::optional<auth_service::Json>(const QString& Email, const QString& Code,
                                                  const QString& MachineHash, const QString& Nonce)>
      VerifyOtp;
};

// What one service works on. Start-up fills the defaults (the client, the installation secret);
// tests build their own.
struct AuthServiceSetup {
  std::optional<QString> DbPath;                  // none: the preferences' database
  std::optional<auth_state::StateFile> State;     // none: auth_state::default_state_file()
  AccountClock Now;                               // none: the system clock
  int BcryptCost = auth_service::BCRYPT_COST;
  AccountServerClient Client;
  // How the accounts are opened; start-up and tests hand in the accounts table.
  AccountStoreOpener OpenStore;
};

class AuthService {
 public:
  using Json = auth_service::Json;
  struct SignUpResult {
    bool Success = false;
    QString Message;
    std::optional<QString> RecoveryCode;
  };
  struct SignInResult {
    QString Status;  // "ok", "not_found", "wrong_password" or "locked"
    std::map<QString, int> Info;  // "seconds_remaining" for "locked"
  };
  struct OtpResetResult {
    bool Reset = false;
    QString Status;
    int AttemptsLeft = 0;
  };
  // "email", "full_name", "phone", "role", "organization_name".
  using SessionMap = QMap<QString, QString>;

  // The one service of the process, built on first use from the default setup.
  static AuthService& instance();
  // The setup instance() builds from; start-up sets it before the first instance() call.
  static void set_default_setup(AuthServiceSetup Setup);

  explicit AuthService(AuthServiceSetup Setup);
  ~AuthService();
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  // GATE_SIGNUP without accounts; GATE_SIGNED_IN when an unexpired session names an existing
  // account; GATE_LOGIN otherwise. Writes nothing.
  QString resolve_gate();
  // The signed-in account, or nothing.
  std::optional<SessionMap> current_session();
  // Stores a new account (the first is the Owner) and signs it in for KEEP_SIGNED_IN_DAYS. The
  // recovery code is returned only here, in plain text; only its hash is kept. When the state
  // file cannot be written the account stands, the session holds for this run and the failure
  // is logged: the code must still reach the user.
  SignUpResult sign_up(const QString& FullName, const QString& Email, const QString& Phone, const QString& Country,
                       const QString& OrganizationName, const QString& Password);
  SignInResult sign_in(const QString& Email, const QString& Password, bool KeepSignedIn = true);
  // Ends the session; lockouts stay. Without the installation secret nothing on disk can hold a
  // session, so nothing is written.
  void sign_out();
  // The address of the account that signed in last (the first created before anyone did).
  QString suggested_login_email();

  // Offline reset: the code checked against the account's recovery hash; ends a lockout.
  bool reset_password_with_recovery_code(const QString& Email, const QString& RecoveryCode,
                                         const QString& NewPassword);
  // {"status": "not_found"} without any request when no account has the address; otherwise
  // the server's answer, or nothing when it gave none.
  std::optional<Json> request_password_reset_otp(const QString& Email);
  // Replaces the password only on a "verified" answer whose receipt the server signed for this
  // address, this computer and this request. The state file is not touched.
  OtpResetResult submit_password_reset_otp(const QString& Email, const QString& Code, const QString& NewPassword);
  std::optional<Json> request_email_otp(const QString& Email, const QString& Phone, const QString& OrganizationName,
                                        const QString& Country);
  std::optional<Json> submit_email_otp(const QString& Email, const QString& Code);

  const QString& machine_hash() const { return machine_hash_; }

 private:
  std::chrono::system_clock::time_point now() const;
  bool session_valid() const;
  void start_session(const QString& Email, bool KeepSignedIn);
  void save() const;
  std::optional<Json> submit_email_otp(const QString& Email, const QString& Code, const QString& Nonce);

  std::unique_ptr<AccountStore> repo_;
  auth_state::StateFile state_file_;
  AuthState state_;
  QString machine_hash_;
  AccountClock clock_;
  int bcrypt_cost_;
  AccountServerClient client_;
  // Serialises every use of State; bcrypt work runs outside it.
  mutable std::mutex state_mutex_;
};

}  // namespace qz
