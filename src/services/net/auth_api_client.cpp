/*
 * Packs each request's arguments into a flat JSON object and passes it, with its path, to one
 * shared blocking function. That function checks the address, sends, bounds the reply and parses
 * it. The failures it handles all end in the same nullopt, so a caller cannot tell being offline
 * from a refused address or an unusable reply. The reply's fields are handed on uninterpreted.
 */
#include "services/net/auth_api_client.h"
#include "core/crash_logger.h"

#include "core/account_api.h"
#include "core/crash_logger.h"
#include "core/secure_http.h"
#include "errors.h"

namespace qz::auth_api_client {
namespace {

std::optional<Json> post(const QString& Path, const Json& Payload, double Timeout) {
  const QString Url = base_url() + Path;
  if (!account_api::may_send_to(Url)) return std::nullopt;  // what travels here names the user
  HttpRequest Request;
  Request.Url = Url;
  Request.Method = QStringLiteral("POST");
  Request.Headers.emplace_back("Content-Type", "application/json");
  Request.Headers.emplace_back("User-Agent", "Quillora-Desktop");
  QByteArray Body;
  bool IsTooLarge = false;
  try {
    // Serialising sits inside the try too, so an exception while the payload becomes text also
    // ends as no answer.
    Request.Body = QByteArray::fromStdString(json_text::dumps(Payload));
    // The cap is one byte above the limit: a body of 262144 bytes still passes, while a longer one
    // shows itself by its 262145th byte.
    HttpResponse Response = secure_http::urlopen(Request, Timeout, MAX_REPLY_BYTES + 1);
    Body = Response.read();
    IsTooLarge = Response.is_truncated() || Body.size() > MAX_REPLY_BYTES;
    Response.close();
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("auth_api_client: post"));
    return std::nullopt;  // offline, refused, an HTTP error status, timed out: no answer
  }
  if (IsTooLarge) {
    log_exception(QStringLiteral("account server request"),
                  QStringLiteral("The reply to %1 was larger than %2 kB and was dropped unread.\n")
                      .arg(Path, QString::number(MAX_REPLY_BYTES / 1024)));
    return std::nullopt;
  }
  std::optional<Json> Answer = json_text::loads(Body);
  // Valid JSON such as [1] is dropped too, so callers can look up keys by name without checking
  // the type first.
  if (!Answer || !Answer->is_object()) return std::nullopt;
  return Answer;
}

}  // namespace

QString base_url() { return account_api::base_url(); }

std::optional<Json> request_otp(const QString& Email, const QString& Phone, const QString& OrganizationName,
                                const QString& Country, const QString& MachineHash, const QString& AppVersion,
                                double Timeout) {
  Json Payload = Json::object();
  Payload["email"] = Email;
  Payload["phone"] = Phone;
  Payload["organization_name"] = OrganizationName;
  Payload["country"] = Country;
  Payload["machine_hash"] = MachineHash;
  Payload["app_version"] = AppVersion;
  return post(QString::fromLatin1(REQUEST_OTP_PATH), Payload, Timeout);
}

std::optional<Json> verify_otp(const QString& Email, const QString& Code, const QString& MachineHash,
                               const QString& Nonce, double Timeout) {
  Json Payload = Json::object();
  Payload["email"] = Email;
  Payload["code"] = Code;
  Payload["machine_hash"] = MachineHash;
  Payload["nonce"] = Nonce;
  return post(QString::fromLatin1(VERIFY_OTP_PATH), Payload, Timeout);
}

}  // namespace qz::auth_api_client
