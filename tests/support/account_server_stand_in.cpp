#include "support/account_server_stand_in.h"

#include <nlohmann/json.hpp>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace qz::test {
namespace {

using nlohmann::json;

// The fixture's signing key: a fixed seed, so the public key the tool prints stays the same.
constexpr unsigned char FIXTURE_SEED[32] = {0x51, 0x75, 0x69, 0x6c, 0x6c, 0x6f, 0x72, 0x61, 0x2d, 0x61, 0x63,
                                            0x63, 0x6f, 0x75, 0x6e, 0x74, 0x2d, 0x73, 0x74, 0x61, 0x6e, 0x64,
                                            0x2d, 0x69, 0x6e, 0x2d, 0x6b, 0x65, 0x79, 0x2d, 0x30, 0x31};
constexpr unsigned char OTHER_SEED[32] = {0x07};

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key key_from(const unsigned char* Seed) {
  return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Seed, 32), &EVP_PKEY_free);
}

std::string base64(const unsigned char* Bytes, std::size_t Length) {
  std::string Out(4 * ((Length + 2) / 3) + 1, '\0');
  const int Written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(Out.data()), Bytes, int(Length));
  Out.resize(std::size_t(Written));
  return Out;
}

std::string sign_with(const unsigned char* Seed, const std::string& Message) {
  const Key Private = key_from(Seed);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> Context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char Signature[64];
  std::size_t Length = sizeof Signature;
  if (!Private || EVP_DigestSignInit(Context.get(), nullptr, nullptr, nullptr, Private.get()) != 1 ||
      EVP_DigestSign(Context.get(), Signature, &Length, reinterpret_cast<const unsigned char*>(Message.data()),
                     Message.size()) != 1)
    throw std::runtime_error("the stand-in could not sign a receipt");
  return base64(Signature, Length);
}

std::string signed_text(const std::string& Email, const std::string& MachineHash, const std::string& Nonce,
                        const std::string& VerifiedAt) {
  // nlohmann's plain json keeps members sorted; ensure_ascii writes \u escapes in lower case.
  const json Fields{{"email", Email}, {"machine_hash", MachineHash}, {"nonce", Nonce}, {"verified_at", VerifiedAt}};
  return Fields.dump(-1, ' ', true);
}

// The server keeps addresses trimmed and in lower case.
std::string normalized(std::string Email) {
  const auto IsSpace = [](unsigned char C) { return std::isspace(C) != 0; };
  Email.erase(Email.begin(), std::find_if_not(Email.begin(), Email.end(), IsSpace));
  Email.erase(std::find_if_not(Email.rbegin(), Email.rend(), IsSpace).base(), Email.end());
  std::transform(Email.begin(), Email.end(), Email.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return Email;
}

std::string utc_text(std::chrono::system_clock::time_point Instant) {
  using namespace std::chrono;
  const auto Micro = duration_cast<microseconds>(Instant.time_since_epoch()).count();
  const std::time_t Seconds = std::time_t(Micro / 1'000'000);
  std::tm Parts{};
  gmtime_r(&Seconds, &Parts);
  char Text[64];
  std::snprintf(Text, sizeof Text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", Parts.tm_year + 1900,
                Parts.tm_mon + 1, Parts.tm_mday, Parts.tm_hour, Parts.tm_min, Parts.tm_sec,
                static_cast<long long>(Micro % 1'000'000));
  return Text;
}

std::string member(const json& Object, const char* Name) {
  const auto It = Object.find(Name);
  return It != Object.end() && It->is_string() ? It->get<std::string>() : std::string();
}

json parse_body(const RecordedRequest& Request) {
  json Body = json::parse(Request.Body, nullptr, false);
  return Body.is_object() ? Body : json::object();
}

}  // namespace

AccountServerStandIn::AccountServerStandIn() {
  Server.route("POST", "/auth/otp/request", [this](const RecordedRequest& R) { return on_request(R); });
  Server.route("POST", "/auth/otp/verify", [this](const RecordedRequest& R) { return on_verify(R); });
}

// The server stops first: its handlers read the members below.
AccountServerStandIn::~AccountServerStandIn() { Server.stop(); }

std::string AccountServerStandIn::public_key_base64() {
  const Key Private = key_from(FIXTURE_SEED);
  unsigned char Public[32];
  std::size_t Length = sizeof Public;
  if (!Private || EVP_PKEY_get_raw_public_key(Private.get(), Public, &Length) != 1)
    throw std::runtime_error("the stand-in has no public key");
  return base64(Public, Length);
}

std::string AccountServerStandIn::sign_receipt(const std::string& Email, const std::string& MachineHash,
                                               const std::string& Nonce, const std::string& VerifiedAt) {
  return sign_with(FIXTURE_SEED, signed_text(normalized(Email), MachineHash, Nonce, VerifiedAt));
}

void AccountServerStandIn::set_code(const std::string& Value) {
  std::lock_guard Lock(Mutex);
  Code = Value;
}
void AccountServerStandIn::set_attempts(int Value) {
  std::lock_guard Lock(Mutex);
  Attempts = Value;
}
void AccountServerStandIn::set_request_status(const std::string& Status) {
  std::lock_guard Lock(Mutex);
  RequestStatus = Status;
}
void AccountServerStandIn::set_expired(bool Value) {
  std::lock_guard Lock(Mutex);
  IsExpired = Value;
}
void AccountServerStandIn::set_receipt_fault(ReceiptFault Value) {
  std::lock_guard Lock(Mutex);
  Fault = Value;
}
void AccountServerStandIn::set_receipt_email(const std::optional<std::string>& Email) {
  std::lock_guard Lock(Mutex);
  ReceiptEmail = Email;
}
void AccountServerStandIn::set_clock(Clock Value) {
  std::lock_guard Lock(Mutex);
  Now = std::move(Value);
}
void AccountServerStandIn::override_reply(const std::string& Path, StandInReply Reply) {
  std::lock_guard Lock(Mutex);
  Overrides[Path] = std::move(Reply);
}
void AccountServerStandIn::clear_overrides() {
  std::lock_guard Lock(Mutex);
  Overrides.clear();
}

std::string AccountServerStandIn::sent_code(const std::string& Email) const {
  std::lock_guard Lock(Mutex);
  const auto It = SentCodes.find(normalized(Email));
  return It != SentCodes.end() ? It->second : std::string();
}

StandInReply AccountServerStandIn::on_request(const RecordedRequest& Request) {
  std::lock_guard Lock(Mutex);
  if (const auto It = Overrides.find(Request.Path); It != Overrides.end()) return It->second;
  const std::string Email = normalized(member(parse_body(Request), "email"));
  if (Email.find('@') == std::string::npos) return StandInReply::json(R"({"status": "invalid_email"})");
  if (RequestStatus != "sent") return StandInReply::json(json{{"status", RequestStatus}, {"retry_after_seconds", 60}}.dump());
  SentCodes[Email] = Code;
  WrongTries[Email] = 0;
  return StandInReply::json(json{{"status", "sent"}, {"retry_after_seconds", 60}}.dump());
}

StandInReply AccountServerStandIn::on_verify(const RecordedRequest& Request) {
  std::lock_guard Lock(Mutex);
  if (const auto It = Overrides.find(Request.Path); It != Overrides.end()) return It->second;
  const json Body = parse_body(Request);
  const std::string Email = normalized(member(Body, "email"));
  const auto Sent = SentCodes.find(Email);
  if (IsExpired || Sent == SentCodes.end()) return StandInReply::json(R"({"status": "expired", "attempts_left": 0})");
  int& Wrong = WrongTries[Email];
  if (Wrong >= Attempts) return StandInReply::json(R"({"status": "too_many_attempts", "attempts_left": 0})");
  if (member(Body, "code") != Sent->second) {
    ++Wrong;
    const int Left = Attempts - Wrong;
    return StandInReply::json(json{{"status", Left > 0 ? "wrong_code" : "too_many_attempts"}, {"attempts_left", Left}}.dump());
  }
  SentCodes.erase(Sent);
  json Answer{{"status", "verified"}, {"attempts_left", Attempts - Wrong}};
  if (Fault == ReceiptFault::Missing) return StandInReply::json(Answer.dump());

  const auto Instant = Now ? Now() : std::chrono::system_clock::now();
  std::string Named = ReceiptEmail.value_or(member(Body, "email"));
  std::string Machine = member(Body, "machine_hash");
  std::string Nonce = member(Body, "nonce");
  std::string VerifiedAt = utc_text(Instant);
  if (Fault == ReceiptFault::OtherEmail) Named = "someone.else@example.org";
  if (Fault == ReceiptFault::OtherMachine) Machine = std::string(64, 'f');
  if (Fault == ReceiptFault::Stale) VerifiedAt = utc_text(Instant - std::chrono::minutes(11));
  const std::string SignedNonce = Fault == ReceiptFault::OtherNonce ? std::string("an-earlier-request") : Nonce;
  const std::string Text = signed_text(normalized(Named), Machine, SignedNonce, VerifiedAt);
  std::string Signature = sign_with(Fault == ReceiptFault::OtherKey ? OTHER_SEED : FIXTURE_SEED, Text);
  if (Fault == ReceiptFault::BadSignature) Signature[3] = Signature[3] == 'A' ? 'B' : 'A';
  Answer["receipt"] = json{{"email", Named}, {"machine_hash", Machine}, {"nonce", SignedNonce},
                           {"verified_at", VerifiedAt}, {"signature", Signature}};
  return StandInReply::json(Answer.dump());
}

}  // namespace qz::test
