#include "services/auth_api_client.h"
#include "core/crash_logger.h"

#include "core/account_api.h"
#include "core/secure_http.h"
#include "errors.h"

namespace qz::auth_api_client {
namespace {

// What travels here names the user, so only HTTPS, or plain HTTP to this machine, is used: the
// address must begin with one of the three prefixes as written (case counts) and also pass the
// parsed check, which refuses look-alikes such as "http://localhost.evil.example".
bool may_contact(const QString& Url) {
  const bool HasPrefix = Url.startsWith(QLatin1String("https://")) || Url.startsWith(QLatin1String("http://localhost")) ||
                         Url.startsWith(QLatin1String("http://127.0.0.1"));
  return HasPrefix && account_api::is_allowed_base_url(Url);
}

std::optional<Json> post(const QString& Path, const Json& Payload, double Timeout) {
  const QString Url = base_url() + Path;
  if (!may_contact(Url)) return std::nullopt;
  HttpRequest Request;
  Request.Url = Url;
  Request.Method = QStringLiteral("POST");
  Request.Headers.emplace_back("Content-Type", "application/json");
  Request.Headers.emplace_back("User-Agent", "Quillora-Desktop");
  QByteArray Body;
  try {
    Request.Body = QByteArray::fromStdString(json_text::dumps(Payload));
    HttpResponse Response = secure_http::urlopen(Request, Timeout);
    Body = Response.read();
    Response.close();
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("auth_api_client: post"));
    return std::nullopt;  // offline, refused, an HTTP error status, timed out: no answer
  }
  std::optional<Json> Answer = json_text::loads(Body);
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
