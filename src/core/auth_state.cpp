#include "core/auth_state.h"

#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "errors.h"
#include "utils/dates.h"
#include "utils/json_text.h"
#include "utils/text.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <mutex>

namespace qz::auth_state {
namespace {

using json_text::Json;

// What the machine hash says about this computer; no key, only a label that keeps it apart
// from any other use of the machine id.
constexpr const char* MACHINE_HASH_LABEL = "quillora.desktop.machine-hash/1";

std::mutex& secret_mutex() {
  static std::mutex Mutex;
  return Mutex;
}
QByteArray& secret_slot() {
  static QByteArray Secret;
  return Secret;
}

QString hex(const unsigned char* Bytes, unsigned Length) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Bytes), int(Length)).toHex());
}

// SHA-256 of the secret followed by the machine hash: both are needed to sign, and neither is
// built into the program.
QByteArray hmac_key(const StateFile& File) {
  QByteArray Material = File.Secret;
  Material += File.MachineHash.toUtf8();
  unsigned char Digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(Material.constData()), size_t(Material.size()), Digest);
  OPENSSL_cleanse(Material.data(), size_t(Material.size()));
  return QByteArray(reinterpret_cast<const char*>(Digest), SHA256_DIGEST_LENGTH);
}

// The signature covers the values, not the layout: members sorted, no blanks, ASCII escapes.
QString sign(const Json& Payload, const StateFile& File) {
  json_text::Layout Sorted = json_text::Layout::compact_tight();
  Sorted.SortKeys = true;
  const std::string Signed = json_text::dumps(Payload, Sorted);
  const QByteArray Key = hmac_key(File);
  unsigned char Mac[EVP_MAX_MD_SIZE];
  unsigned MacLength = 0;
  HMAC(EVP_sha256(), Key.constData(), int(Key.size()), reinterpret_cast<const unsigned char*>(Signed.data()),
       Signed.size(), Mac, &MacLength);
  return hex(Mac, MacLength);
}

Json optional_text(const std::optional<QString>& Text) { return Text ? Json(*Text) : Json(nullptr); }

template <class Value>
Json map_json(const std::map<QString, Value>& Map) {
  Json Out = Json::object();
  for (const auto& [Key, V] : Map) Out[Key.toStdString()] = V;
  return Out;
}

Json to_json(const AuthState& State) {
  Json Out = Json::object();
  Out["session_token"] = optional_text(State.session_token);
  Out["session_email"] = optional_text(State.session_email);
  Out["session_expires_at"] = optional_text(State.session_expires_at);
  Out["failed_attempts"] = map_json(State.failed_attempts);
  Out["lockout_until"] = map_json(State.lockout_until);
  Out["lockout_seconds"] = map_json(State.lockout_seconds);
  return Out;
}

// A signed file was written by save_state, so its members have these types; a member of
// another type (possible only in a file signed by something else) keeps the field's default.
void read_text(const Json& Object, const char* Name, std::optional<QString>& Field) {
  const auto It = Object.find(Name);
  if (It != Object.end() && It->is_string()) Field = QString::fromStdString(It->get<std::string>());
}

void read_int_map(const Json& Object, const char* Name, std::map<QString, int>& Field) {
  const auto It = Object.find(Name);
  if (It == Object.end() || !It->is_object()) return;
  for (const auto& [Key, Value] : It->items())
    if (Value.is_number_integer()) Field[QString::fromStdString(Key)] = Value.get<int>();
}

void read_text_map(const Json& Object, const char* Name, std::map<QString, QString>& Field) {
  const auto It = Object.find(Name);
  if (It == Object.end() || !It->is_object()) return;
  for (const auto& [Key, Value] : It->items())
    if (Value.is_string()) Field[QString::fromStdString(Key)] = QString::fromStdString(Value.get<std::string>());
}

QString normalized(const QString& Email) { return text::strip(Email).toLower(); }

}  // namespace

void set_installation_secret(const QByteArray& Secret) {
  const std::lock_guard<std::mutex> Lock(secret_mutex());
  secret_slot() = Secret;
}

QByteArray installation_secret() {
  const std::lock_guard<std::mutex> Lock(secret_mutex());
  return secret_slot();
}

QByteArray make_installation_secret() {
  QByteArray Secret(SECRET_BYTES, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(Secret.data()), SECRET_BYTES) != 1)
    throw Error(QStringLiteral("The system's secure random source gave no bytes for the sign-in state."));
  return Secret;
}

QByteArray obtain_installation_secret(const std::function<QString()>& Read,
                                      const std::function<void(const QString&)>& Write) {
  QByteArray Secret = QByteArray::fromHex(Read().toLatin1());
  if (Secret.size() == SECRET_BYTES) return Secret;
  Secret = make_installation_secret();
  Write(QString::fromLatin1(Secret.toHex()));
  return Secret;
}

QString machine_hash_for(const QByteArray& MachineId) {
  const QByteArray Label(MACHINE_HASH_LABEL);
  unsigned char Mac[EVP_MAX_MD_SIZE];
  unsigned MacLength = 0;
  HMAC(EVP_sha256(), MachineId.constData(), int(MachineId.size()),
       reinterpret_cast<const unsigned char*>(Label.constData()), size_t(Label.size()), Mac, &MacLength);
  return hex(Mac, MacLength);
}

QString get_machine_hash() {
  static const QString Hash = machine_hash_for(QSysInfo::machineUniqueId());
  return Hash;
}

StateFile default_state_file() {
  return {QDir(app_paths::data_dir()).filePath(QString::fromLatin1(STATE_FILE_NAME)), installation_secret(),
          get_machine_hash()};
}

AuthState load_state(const StateFile& File) {
  if (File.Secret.isEmpty()) return {};
  QFile In(File.Path);
  if (!In.exists() || !In.open(QIODevice::ReadOnly)) return {};
  std::optional<Json> Parsed = json_text::loads(In.readAll());
  if (!Parsed || !Parsed->is_object()) return {};
  Json Object = std::move(*Parsed);
  const auto Stored = Object.find("hmac");
  if (Stored == Object.end() || !Stored->is_string()) return {};
  const std::string StoredMac = Stored->get<std::string>();
  Object.erase("hmac");
  const std::string Computed = sign(Object, File).toStdString();
  if (StoredMac.size() != Computed.size() || CRYPTO_memcmp(StoredMac.data(), Computed.data(), Computed.size()) != 0)
    return {};
  AuthState State;
  read_text(Object, "session_token", State.session_token);
  read_text(Object, "session_email", State.session_email);
  read_text(Object, "session_expires_at", State.session_expires_at);
  read_int_map(Object, "failed_attempts", State.failed_attempts);
  read_text_map(Object, "lockout_until", State.lockout_until);
  read_int_map(Object, "lockout_seconds", State.lockout_seconds);
  return State;
}

void save_state(const AuthState& State, const StateFile& File) {
  if (File.Secret.isEmpty())
    throw Error(QStringLiteral("The sign-in state could not be saved because this installation's secure store could "
                               "not be read. Restart the program; if this keeps happening, check the data folder."));
  Json Object = to_json(State);
  Object["hmac"] = sign(Object, File);
  QByteArray Text = QByteArray::fromStdString(json_text::dumps(Object, json_text::Layout::indented(2)));
#if defined(_WIN32)
  Text.replace("\n", "\r\n");
#endif
  atomic_file::write(File.Path, Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void record_failed_attempt(AuthState& State, const QString& Email, std::chrono::system_clock::time_point Now) {
  const QString Key = normalized(Email);
  const int Count = (State.failed_attempts.count(Key) ? State.failed_attempts[Key] : 0) + 1;
  if (Count < LOCKOUT_ATTEMPT_THRESHOLD) {
    State.failed_attempts[Key] = Count;
    return;
  }
  const auto Width = State.lockout_seconds.find(Key);
  const int Seconds = Width != State.lockout_seconds.end() ? Width->second : LOCKOUT_BASE_SECONDS;
  State.lockout_until[Key] = dates::iso_utc_micro(Now + std::chrono::seconds(Seconds));
  State.lockout_seconds[Key] = std::min(Seconds * 2, LOCKOUT_MAX_SECONDS);
  State.failed_attempts[Key] = 0;
}

void clear_failed_attempts(AuthState& State, const QString& Email) {
  const QString Key = normalized(Email);
  State.failed_attempts.erase(Key);
  State.lockout_until.erase(Key);
  State.lockout_seconds.erase(Key);
}

int lockout_seconds_remaining(const AuthState& State, const QString& Email,
                              std::chrono::system_clock::time_point Now) {
  const auto Entry = State.lockout_until.find(normalized(Email));
  if (Entry == State.lockout_until.end() || Entry->second.isEmpty()) return 0;
  const std::optional<std::chrono::system_clock::time_point> Until = dates::parse_iso_utc_micro(Entry->second);
  if (!Until) return 0;
  const auto Remaining = std::chrono::duration_cast<std::chrono::seconds>(*Until - Now).count();
  return Remaining > 0 ? int(Remaining) : 0;
}

}  // namespace qz::auth_state
