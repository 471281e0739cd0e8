#pragma once

#include "errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// OpenSSL's SSL_CTX, kept out of this header.
struct ssl_ctx_st;

namespace qz {

// What this machine can verify and where that trust comes from; computed anew on each call of
// trust_store_status().
struct TrustStoreStatus {
  bool SystemStoreIsPopulated = false;
  // Full path of the CA bundle installed with the program, when something exists there.
  std::optional<QString> BundlePath;

  bool CanVerify() const { return SystemStoreIsPopulated || BundlePath.has_value(); }
  bool UsesBundledCertificates() const { return !SystemStoreIsPopulated && BundlePath.has_value(); }
};

// A request prepared by a caller and sent unchanged.
struct HttpRequest {
  QString Url;
  // Empty: POST when there is a body, GET otherwise.
  QString Method;
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  std::optional<QByteArray> Body;
};

// The answer to one request: the final response after redirects, with its body already read
// (whole, or up to the byte limit given to urlopen).
class HttpResponse {
 public:
  HttpResponse() = default;
  HttpResponse(int Status, QString Url, std::vector<std::pair<QByteArray, QByteArray>> Headers, QByteArray Body,
               bool IsTruncated);

  int status() const { return status_; }
  // The final address, after redirects.
  const QString& url() const { return url_; }
  // The first header field of that name (any letter case), or Default.
  QString header(const QByteArray& Name, const QString& Default = {}) const;
  const std::vector<std::pair<QByteArray, QByteArray>>& headers() const { return headers_; }
  // The unread body, or at most MaxBytes of it; empty after close().
  QByteArray read(qint64 MaxBytes = -1);
  // Whether the transfer stopped at the byte limit before the body ended.
  bool is_truncated() const { return is_truncated_; }
  void close();

 private:
  int status_ = 0;
  QString url_;
  std::vector<std::pair<QByteArray, QByteArray>> headers_;
  QByteArray body_;
  qsizetype position_ = 0;
  bool is_truncated_ = false;
};

// A request that failed before a usable response arrived. reason() names the kind in words
// callers test for: "timed out", "Name or service not known", "certificate"/"SSL",
// "refused", "unreachable"/"No route".
class UrlError : public Error {
 public:
  explicit UrlError(const QString& Reason) : Error(Reason), reason_(Reason) {}
  const QString& reason() const { return reason_; }
  QString kind() const override { return QStringLiteral("UrlError"); }

 protected:
  UrlError(const QString& Message, const QString& Reason) : Error(Message), reason_(Reason) {}

 private:
  QString reason_;
};

// The server answered with a status outside 200..299 that was not a followed redirect
// ("HTTP Error 404: Not Found"; reason() is the status line's phrase).
class HttpError : public UrlError {
 public:
  HttpError(int Code, const QString& Reason, HttpResponse Response);
  int code() const { return code_; }
  // The error response itself (headers and body), for callers that read the server's detail.
  const HttpResponse& response() const { return response_; }
  QString kind() const override { return QStringLiteral("HttpError"); }

 private:
  int code_;
  HttpResponse response_;
};

// The connection was made but the peer sent nothing for longer than the time-out.
class UrlTimeoutError : public UrlError {
 public:
  UrlTimeoutError() : UrlError(QStringLiteral("timed out")) {}
  QString kind() const override { return QStringLiteral("UrlTimeoutError"); }
};

}  // namespace qz

// The one HTTPS opener and the one place that knows which certificate authorities are trusted.
namespace qz::secure_http {

inline constexpr double DEFAULT_TIMEOUT_SECONDS = 10;

using TlsContext = std::shared_ptr<ssl_ctx_st>;

// Opens an http:// or https:// address and reads the response. An address beginning
// "https://" in any letter case gets the process's trust decision (ssl_context()); an http://
// address may be redirected to https but an https one never to http. The time-out bounds the
// connection attempt and each wait for data, not the whole transfer. MaxBodyBytes stops the
// transfer once that much of the body arrived. Throws UrlError, HttpError or UrlTimeoutError;
// catches, retries and logs nothing.
HttpResponse urlopen(const QString& Url, double Timeout = DEFAULT_TIMEOUT_SECONDS,
                     std::optional<qint64> MaxBodyBytes = std::nullopt);
HttpResponse urlopen(const HttpRequest& Request, double Timeout = DEFAULT_TIMEOUT_SECONDS,
                     std::optional<qint64> MaxBodyBytes = std::nullopt);

// The process's TLS client context, decided once at first use and kept for the life of the
// process: none (the platform's default trust) when the system store holds any CA or no bundle
// loads, otherwise a context trusting exactly the bundle's authorities. Thread-safe; never fails.
TlsContext ssl_context();
// Whether the platform's default trust holds at least one CA certificate. No network; never fails.
bool system_trust_store_is_populated();
// The installed CA bundle's full path, when something exists there. Never fails.
std::optional<QString> certificate_bundle_path();
// A fresh reading of the machine; neither reads nor changes the stored decision.
TrustStoreStatus trust_store_status();

// Forgets the trust decision so a test can act as a fresh process.
void reset_trust_decision();
// Replaces the bundle locator; an empty function restores the installed one.
void set_certificate_bundle_locator(std::function<std::optional<QString>()> Locator);
// The reason text urlopen gives for a transfer that ended with this curl result; Address (the
// server's host and port) is named when the system refused the connection.
QString transport_failure_reason(int CurlCode, long OsErrno, long VerifyResult, const QString& Address = {});

}  // namespace qz::secure_http
