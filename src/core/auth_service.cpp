/*
 * Signs users in and out, creates accounts and resets passwords, with bcrypt hashes kept in an
 * account store and the session and failed attempts kept in a separate state file. The anonymous
 * helpers make random values and hash or check secrets; the AuthService methods combine them with
 * the store, the state and an optional online client that sends and checks one-time codes.
 * state_mutex_ guards state_: the helpers that read or change it expect the caller to hold the
 * mutex, while slow hashing and client calls run without it. The default setup has to be in place
 * before instance() is first called.
 */
#include "core/auth_service.h"

#include "constants.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <crypt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qz::auth_service {
namespace {

// Throws when the source fails, so a caller never goes on with the zero bytes the buffer starts
// with.
QByteArray random_bytes(int Count) {
  QByteArray Bytes(Count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(Bytes.data()), Count) != 1)
    throw Error(QStringLiteral("The system's secure random source gave no bytes. Restart the program and try again."));
  return Bytes;
}

// Two hex digits a byte: random_hex(16) gives 32 characters.
QString random_hex(int Bytes) { return QString::fromLatin1(random_bytes(Bytes).toHex()); }

// crypt_data is about 32 KiB: on the heap, wiped before it is freed since it held the secret.
struct CryptScratch {
  // libcrypt expects a zeroed crypt_data before its first use.
  CryptScratch() : Data(std::make_unique<crypt_data>()) { std::memset(Data.get(), 0, sizeof(crypt_data)); }
  // OPENSSL_cleanse rather than memset, which a compiler may drop for memory that is about to be
  // freed.
  ~CryptScratch() { OPENSSL_cleanse(Data.get(), sizeof(crypt_data)); }
  std::unique_ptr<crypt_data> Data;
};

// The UTF-8 form of a secret for the length of one scope. Do not copy Bytes out: QByteArray shares
// its buffer, so data() in the destructor would detach and wipe a fresh copy while the shared one
// kept the secret.
struct WipedUtf8 {
  explicit WipedUtf8(const QString& Text) : Bytes(Text.toUtf8()) {}
  ~WipedUtf8() { OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size())); }
  QByteArray Bytes;
};

// A seven-character prefix such as "$2b$12$", then 22 characters of salt and 31 of hash.
constexpr int BCRYPT_HASH_LENGTH = 60;

bool is_bcrypt_text(const QByteArray& Hashed) {
  return Hashed.size() == BCRYPT_HASH_LENGTH &&
         (Hashed.startsWith("$2a$") || Hashed.startsWith("$2b$") || Hashed.startsWith("$2y$"));
}

// The bcrypt hash of the UTF-8 bytes (the first 72 count, as bcrypt takes no more), with a new
// random salt at Cost.
QString hash_secret(const QString& PlainText, int Cost) {
  char Setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, libcrypt draws the salt from the system itself.
  if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(Cost), nullptr, 0, Setting, sizeof Setting) == nullptr)
    throw Error(QStringLiteral("A password could not be protected: the system's password hashing is unavailable."));
  const WipedUtf8 Plain(PlainText);
  CryptScratch Scratch;
  const char* Hashed = crypt_rn(Plain.Bytes.constData(), Setting, Scratch.Data.get(), sizeof(crypt_data));
  // libcrypt reports failure by a null pointer or by a text that starts with '*'; storing such a
  // text would leave an account no password could open.
  if (Hashed == nullptr || Hashed[0] == '*')
    throw Error(QStringLiteral("A password could not be protected: the system's password hashing failed."));
  // Hashed points into Scratch, so the text has to be copied before Scratch is wiped on return.
  return QString::fromUtf8(Hashed);
}

// Only a 60-character "$2a$"/"$2b$"/"$2y$" text is a stored hash; anything else (libcrypt would
// read "notahash" as an old DES salt) is no match, like a wrong password.
bool check_secret(const QString& PlainText, const QString& Hashed) {
  const QByteArray Stored = Hashed.toUtf8();
  if (!is_bcrypt_text(Stored)) return false;
  const WipedUtf8 Plain(PlainText);
  CryptScratch Scratch;
  // The stored hash serves as the setting: libcrypt reads the variant, cost and salt from its
  // start, so hashes made at another cost still check.
  const char* Computed = crypt_rn(Plain.Bytes.constData(), Stored.constData(), Scratch.Data.get(), sizeof(crypt_data));
  // The length test comes first because the comparison below reads 60 bytes from both sides; a
  // short failure text such as "*0" ends here.
  if (Computed == nullptr || std::strlen(Computed) != size_t(BCRYPT_HASH_LENGTH)) return false;
  // Takes the same time wherever the first difference lies, which an ordinary comparison would
  // not.
  return CRYPTO_memcmp(Computed, Stored.constData(), size_t(BCRYPT_HASH_LENGTH)) == 0;
}

}  // namespace

const QRegularExpression& EMAIL_PATTERN() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("^[^@%1]+@[^@%1]+\\.[^@%1]+$")
                                                            .arg(regex::WS_CHARS.toString()));
  return Pattern;
}

bool is_valid_email(const QString& Email) { return regex::fullmatch(EMAIL_PATTERN(), text::strip(Email)).hasMatch(); }

// One random byte gives one letter: byte 227 (binary 11100011) keeps 00011 and picks the letter at
// index 3.
QString generate_recovery_code() {
  const QByteArray Bytes = random_bytes(RECOVERY_CODE_LENGTH);
  QString Code;
  // 256 is a multiple of the alphabet's 32 letters, so the low five bits pick uniformly.
  for (const char Byte : Bytes) Code += QLatin1Char(RECOVERY_CODE_ALPHABET[static_cast<unsigned char>(Byte) & 31]);
  return Code;
}

// Lets a user type the code with dashes, spaces or small letters: "ab-12 cd" becomes "AB12CD".
// sign_up hashes the code exactly as generated, so the alphabet may hold only characters this
// function leaves unchanged.
QString normalize_recovery_code(const QString& Code) {
  QString Kept;
  for (const char32_t C : Code.toUcs4())
    if (QChar::isLetterOrNumber(C)) Kept += QString::fromUcs4(&C, 1);
  return Kept.toUpper();
}

}  // namespace qz::auth_service

namespace qz {
namespace {

std::unique_ptr<AccountStore> open_store(const AuthServiceSetup& Setup) {
  if (!Setup.OpenStore) throw Error(QStringLiteral("The account service was started without its accounts table."));
  return Setup.OpenStore(Setup.DbPath, Setup.Now);
}

}  // namespace

namespace {

using namespace auth_service;

AuthServiceSetup& default_setup() {
  static AuthServiceSetup Setup;
  return Setup;
}

// Every key for an account lookup or a lockout must go through the same form, or one address could
// count as two.
QString normalized(const QString& Email) { return normalize_account_email(Email); }

QString text_member(const Json& Object, const char* Name) {
  const auto It = Object.find(Name);
  return It != Object.end() && It->is_string() ? QString::fromStdString(It->get<std::string>()) : QString();
}

// A whole number of tries; a member that is missing or not a number counts as 0.
int whole_member(const Json& Object, const char* Name) {
  const auto It = Object.find(Name);
  if (It == Object.end()) return 0;
  // Clamped while still a long long, so the cast to int cannot overflow: -3 gives 0.
  if (It->is_number_integer()) return int(std::clamp<long long>(It->get<long long>(), 0, 1'000'000));
  if (It->is_number_float()) {
    const double Value = It->get<double>();
    // Infinity and NaN count as 0; a fraction is cut off, so 2.9 gives 2. Casting an unclamped
    // double beyond int's range would be undefined.
    return std::isfinite(Value) ? int(std::clamp(Value, 0.0, 1'000'000.0)) : 0;
  }
  return 0;
}

}  // namespace

// Built on the first call from the setup as it is then. If the constructor throws, the next call
// tries again.
AuthService& AuthService::instance() {
  static AuthService Instance(default_setup());
  return Instance;
}

// Has no effect on instance() once that object exists.
void AuthService::set_default_setup(AuthServiceSetup Setup) { default_setup() = std::move(Setup); }

// Members are initialised in the order the class declares them, not the order written here. repo_
// must come before clock_, which moves Setup.Now away after open_store has read it, and
// state_file_ before state_ and machine_hash_, which read it.
AuthService::AuthService(AuthServiceSetup Setup)
    : repo_(open_store(Setup)),
      state_file_(Setup.State ? *Setup.State : auth_state::default_state_file()),
      state_(auth_state::load_state(state_file_)),
      machine_hash_(state_file_.MachineHash),
      clock_(std::move(Setup.Now)),
      bcrypt_cost_(Setup.BcryptCost),
      client_(std::move(Setup.Client)) {}

AuthService::~AuthService() = default;

std::chrono::system_clock::time_point AuthService::now() const { return account_now(clock_); }

void AuthService::save() const { auth_state::save_state(state_, state_file_); }

// Reads state_ without locking; the caller holds state_mutex_. The end itself is outside the
// session: at exactly that time it is over.
bool AuthService::session_valid() const {
  if (!state_.session_token || state_.session_token->isEmpty()) return false;
  if (!state_.session_expires_at || state_.session_expires_at->isEmpty()) return false;
  // An end that does not read as a time with an offset ends the session.
  const auto Ends = dates::parse_iso_utc_micro(*state_.session_expires_at);
  return Ends && now() < *Ends;
}

// Changes memory only, under the caller's lock; the caller saves afterwards. A day here is 24
// hours, whatever the local clock does.
void AuthService::start_session(const QString& Email, bool KeepSignedIn) {
  const int Days = KeepSignedIn ? KEEP_SIGNED_IN_DAYS : SIGNED_OUT_SESSION_DAYS;
  state_.session_email = Email;
  state_.session_token = random_hex(32);
  state_.session_expires_at = dates::iso_utc_micro(now() + std::chrono::hours(24 * Days));
}

// An empty store leads to sign-up even when the state still holds a session. Must not be called
// with state_mutex_ held, since current_session takes it and std::mutex cannot be locked twice by
// one thread.
QString AuthService::resolve_gate() {
  if (!repo_->has_any_account()) return QString::fromLatin1(GATE_SIGNUP);
  return current_session() ? QString::fromLatin1(GATE_SIGNED_IN) : QString::fromLatin1(GATE_LOGIN);
}

std::optional<AuthService::SessionMap> AuthService::current_session() {
  QString Email;
  {
    const std::lock_guard<std::mutex> Lock(state_mutex_);
    if (!session_valid()) return std::nullopt;
    Email = state_.session_email.value_or(QString());
  }
  // The details come from the store on each call, not from the saved state, so a session whose
  // account is gone counts as none.
  const std::optional<UserAccount> User = repo_->get_by_email(Email);
  if (!User) return std::nullopt;
  return SessionMap{{QStringLiteral("email"), User->Email},
                    {QStringLiteral("full_name"), User->FullName},
                    {QStringLiteral("phone"), User->Phone},
                    {QStringLiteral("role"), User->Role},
                    {QStringLiteral("organization_name"), User->OrganizationName}};
}

AuthService::SignUpResult AuthService::sign_up(const QString& FullName, const QString& Email_, const QString& Phone,
                                               const QString& Country, const QString& OrganizationName,
                                               const QString& Password) {
  const QString Email = normalized(Email_);
  const SignUpResult Duplicate{false, QStringLiteral("An account with this email already exists."), std::nullopt};
  // An early answer that spares two slow hashes; the check that decides is the one under the lock.
  if (repo_->get_by_email(Email)) return Duplicate;
  const QString RecoveryCode = generate_recovery_code();
  UserAccount User;
  User.FullName = text::strip(FullName);
  User.Email = Email;
  User.Phone = text::strip(Phone);
  User.Country = text::strip(Country);
  User.OrganizationName = text::strip(OrganizationName);
  User.PasswordHash = hash_secret(Password, bcrypt_cost_);
  User.RecoveryHash = hash_secret(RecoveryCode, bcrypt_cost_);

  const std::lock_guard<std::mutex> Lock(state_mutex_);
  // Hashing ran without the lock, so another sign-up through this object may have created the same
  // email meanwhile.
  if (repo_->get_by_email(Email)) return Duplicate;
  // Asked under the lock, so two sign-ups at once here cannot both find an empty store and both
  // become owner.
  User.Role = QString::fromLatin1(repo_->has_any_account() ? ROLE_STAFF : ROLE_OWNER);
  User.CreatedAt = dates::iso_utc_micro(now());
  repo_->create(User);
  start_session(Email, true);
  try {
    save();
  } catch (const std::exception& Failure) {
    // The account stands and the only plain copy of its recovery code is in hand: the sign-up
    // succeeds, the session holds for this run, and the failed write is on record.
    log_exception(QStringLiteral("Saving the sign-in state after creating an account"), Failure);
  }
  return {true, QStringLiteral("Account created."), RecoveryCode};
}

AuthService::SignInResult AuthService::sign_in(const QString& Email_, const QString& Password, bool KeepSignedIn) {
  const QString Email = normalized(Email_);
  const auto Locked = [](int Seconds) {
    return SignInResult{QStringLiteral("locked"), {{QStringLiteral("seconds_remaining"), Seconds}}};
  };
  {
    const std::lock_guard<std::mutex> Lock(state_mutex_);
    // Comes before the password is looked at, so even the right one is refused until the lockout
    // ends.
    if (const int Remaining = auth_state::lockout_seconds_remaining(state_, Email, now()); Remaining > 0)
      return Locked(Remaining);
  }
  const std::optional<UserAccount> User = repo_->get_by_email(Email);
  if (!User) return {QStringLiteral("not_found"), {}};
  const bool IsRight = check_secret(Password, User->PasswordHash);

  const std::lock_guard<std::mutex> Lock(state_mutex_);
  if (!IsRight) {
    auth_state::record_failed_attempt(state_, Email, now());
    save();
    // The attempt just recorded may be the one that starts a lockout; the caller then hears
    // "locked" at once instead of "wrong_password".
    if (const int Remaining = auth_state::lockout_seconds_remaining(state_, Email, now()); Remaining > 0)
      return Locked(Remaining);
    return {QStringLiteral("wrong_password"), {}};
  }
  auth_state::clear_failed_attempts(state_, Email);
  repo_->record_login(Email);
  start_session(Email, KeepSignedIn);
  // One write covers both the cleared attempts and the new session.
  save();
  return {QStringLiteral("ok"), {}};
}

void AuthService::sign_out() {
  const std::lock_guard<std::mutex> Lock(state_mutex_);
  state_.session_token.reset();
  state_.session_email.reset();
  state_.session_expires_at.reset();
  // Without a Secret the session ends in memory and the state file is not written.
  if (state_file_.Secret.isEmpty()) return;
  save();
}

QString AuthService::suggested_login_email() {
  const std::vector<UserAccount> Users = repo_->list_all();
  if (Users.empty()) return {};
  const UserAccount* Best = &Users.front();
  for (const UserAccount& User : Users)
    if (User.LastLoginAt.value_or(QString()) > Best->LastLoginAt.value_or(QString())) Best = &User;
  return Best->Email;
}

bool AuthService::reset_password_with_recovery_code(const QString& Email_, const QString& RecoveryCode,
                                                    const QString& NewPassword) {
  const QString Email = normalized(Email_);
  const std::optional<UserAccount> User = repo_->get_by_email(Email);
  if (!User) return false;
  if (!check_secret(normalize_recovery_code(RecoveryCode), User->RecoveryHash)) return false;
  // Zero changed rows means the account went away after the lookup.
  if (repo_->update_password_hash(Email, hash_secret(NewPassword, bcrypt_cost_)) == 0) return false;
  const std::lock_guard<std::mutex> Lock(state_mutex_);
  // Lifts a lockout too, so the new password works straight away.
  auth_state::clear_failed_attempts(state_, Email);
  save();
  return true;
}

std::optional<Json> AuthService::request_password_reset_otp(const QString& Email) {
  const std::optional<UserAccount> User = repo_->get_by_email(Email);
  // Answered here without calling the client; nullopt, by contrast, means no answer could be had.
  if (!User) return Json{{"status", "not_found"}};
  return request_email_otp(Email, User->Phone, User->OrganizationName, User->Country);
}

std::optional<Json> AuthService::request_email_otp(const QString& Email, const QString& Phone,
                                                   const QString& OrganizationName, const QString& Country) {
  if (!client_.RequestOtp) return std::nullopt;
  return client_.RequestOtp(Email, Phone, OrganizationName, Country, machine_hash_,
                           QString::fromLatin1(constants::APP_VERSION));
}

// The nonce made here is not handed back, so a caller that must verify the receipt uses the
// overload that takes its own.
std::optional<Json> AuthService::submit_email_otp(const QString& Email, const QString& Code) {
  return submit_email_otp(Email, Code, random_hex(16));
}

std::optional<Json> AuthService::submit_email_otp(const QString& Email, const QString& Code, const QString& Nonce) {
  if (!client_.VerifyOtp) return std::nullopt;
  return client_.VerifyOtp(Email, Code, machine_hash_, Nonce);
}

AuthService::OtpResetResult AuthService::submit_password_reset_otp(const QString& Email_, const QString& Code,
                                                                   const QString& NewPassword) {
  // A fresh nonce per check: the server signs it into the receipt, so a receipt captured from
  // an earlier check never passes again.
  const QString Nonce = random_hex(16);
  const std::optional<Json> Answer = submit_email_otp(Email_, Code, Nonce);
  if (!Answer) return {false, QStringLiteral("offline"), 0};
  QString Status = text_member(*Answer, "status");
  const int AttemptsLeft = whole_member(*Answer, "attempts_left");
  if (Status.isEmpty()) Status = QStringLiteral("unknown");
  if (Status != QLatin1String("verified")) return {false, Status, AttemptsLeft};

  const auto ReceiptMember = Answer->find("receipt");
  // A missing or malformed receipt becomes an empty object, whose members then read as empty texts
  // below.
  const Json Receipt = ReceiptMember != Answer->end() && ReceiptMember->is_object() ? *ReceiptMember : Json::object();
  const QString Email = normalized(Email_);
  const OtpResetResult Invalid{false, QStringLiteral("invalid_receipt"), 0};
  if (normalized(text_member(Receipt, "email")) != Email || text_member(Receipt, "machine_hash") != machine_hash_)
    return Invalid;
  // The signature is checked against the email, machine hash and nonce held here; only the time
  // and the signature come from the answer. The password is changed only after this passes.
  if (!verify_receipt(Email, machine_hash_, Nonce, text_member(Receipt, "verified_at"),
                      text_member(Receipt, "signature"), now()))
    return Invalid;
  if (repo_->update_password_hash(Email, hash_secret(NewPassword, bcrypt_cost_)) == 0)
    return {false, QStringLiteral("not_found"), 0};
  return {true, QStringLiteral("ok"), 0};
}

}  // namespace qz
