#pragma once

#include "support/http_stand_in.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {

// The maker's account server as the password reset expects it, on 127.0.0.1 at a free port.
// POST /auth/otp/request "e-mails" a code (kept here for the test to read) and answers
// {"status": "sent", "retry_after_seconds": 60}, or "invalid_email" for an address without "@",
// or whatever status the test scripted. POST /auth/otp/verify answers "verified" with a signed
// receipt for the right code, "wrong_code" with the tries left, "too_many_attempts" once they
// are used up, or "expired" when the test says so. The receipt is an Ed25519 signature, with
// the fixture key pair, over the JSON of the normalised "email", "machine_hash", the request's
// "nonce" and "verified_at" (members sorted, no blanks, ASCII escapes). Every request is recorded.
class AccountServerStandIn {
 public:
  // What a "verified" answer's receipt gets wrong.
  enum class ReceiptFault {
    None,
    OtherEmail,     // the receipt names another address (signed for it)
    OtherMachine,   // the receipt names another computer (signed for it)
    BadSignature,   // one byte of the signature flipped
    OtherKey,       // signed with a key that is not the fixture's
    Stale,          // verified 11 minutes ago
    OtherNonce,     // signed over a nonce that is not the request's (a replayed receipt)
    Missing,        // no receipt at all
  };
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  AccountServerStandIn();
  ~AccountServerStandIn();
  AccountServerStandIn(const AccountServerStandIn&) = delete;
  AccountServerStandIn& operator=(const AccountServerStandIn&) = delete;

  std::string base_url() const { return Server.base_url(); }
  int port() const { return Server.port(); }
  // Base64 of the fixture's raw 32-byte Ed25519 public key.
  static std::string public_key_base64();

  void set_code(const std::string& Code);          // the code every request sends (default "123456")
  void set_attempts(int Attempts);                 // wrong tries a code allows (default 3)
  void set_request_status(const std::string& Status);  // in place of "sent"
  void set_expired(bool IsExpired);
  void set_receipt_fault(ReceiptFault Fault);
  // The address the receipt names, written as given (it is signed in normalised form).
  void set_receipt_email(const std::optional<std::string>& Email);
  void set_clock(Clock Now);
  // Answers every request to Path with Reply (an HTTP error, an odd body, a hang) until cleared.
  void override_reply(const std::string& Path, StandInReply Reply);
  void clear_overrides();

  std::vector<RecordedRequest> requests() const { return Server.requests(); }
  std::size_t count(const std::string& Path) const { return Server.count("POST", Path); }
  // The code "e-mailed" to the address, empty when none was.
  std::string sent_code(const std::string& Email) const;

  // A signature over the receipt's signed text with the fixture key (Base64).
  static std::string sign_receipt(const std::string& Email, const std::string& MachineHash, const std::string& Nonce,
                                  const std::string& VerifiedAt);

 private:
  StandInReply on_request(const RecordedRequest& Request);
  StandInReply on_verify(const RecordedRequest& Request);

  StandInServer Server;
  mutable std::mutex Mutex;
  std::string Code = "123456";
  int Attempts = 3;
  std::string RequestStatus = "sent";
  bool IsExpired = false;
  ReceiptFault Fault = ReceiptFault::None;
  std::optional<std::string> ReceiptEmail;
  Clock Now;
  std::map<std::string, std::string> SentCodes;
  std::map<std::string, int> WrongTries;
  std::map<std::string, StandInReply> Overrides;
};

}  // namespace qz::test
