/*
 * Performs HTTP and HTTPS requests with libcurl and decides once per process which certificate
 * authorities they trust. urlopen validates the request, configures one curl handle and drives it
 * in a loop, while on_header and on_body fill a Transfer on the same thread; afterwards the curl
 * result and status become an HttpResponse or an exception. For https addresses ssl_context
 * supplies the stored decision, and install_trust copies it into each new connection. A null
 * decision is a valid answer and means the platform's default trust. The decision and the bundle
 * locator are shared between threads, each under its own mutex.
 */
#include "core/secure_http.h"
#include "core/crash_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "core/curl_transfer.h"
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

namespace qz {

HttpResponse::HttpResponse(int Status, QString Url, std::vector<std::pair<QByteArray, QByteArray>> Headers,
                           QByteArray Body, bool IsTruncated)
    : status_(Status), url_(std::move(Url)), headers_(std::move(Headers)), body_(std::move(Body)), is_truncated_(IsTruncated) {}

QString HttpResponse::header(const QByteArray& Name, const QString& Default) const {
  // Fields are kept in arrival order with duplicates, so a repeated name yields its first value
  // here; headers() gives access to the others.
  for (const auto& [Key, Value] : headers_) {
    if (Key.compare(Name, Qt::CaseInsensitive) == 0) return QString::fromLatin1(Value);
  }
  return Default;
}

QByteArray HttpResponse::read(qint64 MaxBytes) {
  const qsizetype Left = body_.size() - position_;
  // A negative MaxBytes means everything left. With a 10-byte body and position_ at 8, read(5)
  // returns the last 2 bytes and the next read returns an empty array.
  const qsizetype N = MaxBytes < 0 ? Left : std::min<qsizetype>(Left, MaxBytes);
  QByteArray Out = body_.mid(position_, N);
  position_ += N;
  return Out;
}

void HttpResponse::close() {
  // position_ must go back to 0 together with the body, or the next read would compute a negative
  // remainder. Status, address, headers and the truncation flag stay readable.
  body_.clear();
  position_ = 0;
}

// The base class gets the full message and the bare phrase separately, so reason() returns "Not
// Found" while the error text carries the code as well.
HttpError::HttpError(int Code, const QString& Reason, HttpResponse Response)
    : UrlError(QStringLiteral("HTTP Error %1: %2").arg(Code).arg(Reason), Reason), code_(Code),
      response_(std::move(Response)) {}

}  // namespace qz

namespace qz::secure_http {
namespace {

using Clock = curl_transfer::Clock;

// Where the build puts the CA bundle, relative to the program's folder.
constexpr const char* BUNDLE_RELATIVE_PATH = "resources/certs/ca-bundle.pem";

// Shared by the check for reserved names and by curl's lookup failures, so callers see the same
// reason whether or not a lookup took place.
const QString NAME_NOT_KNOWN = QStringLiteral("Name or service not known");
// The reason of a transfer its worker's stop request ended.
const QString CANCELLED = QStringLiteral("cancelled");

// ---- trust ---------------------------------------------------------------------------------

std::mutex LocatorMutex;
// Guarded by LocatorMutex. Empty means installed_bundle_path is used.
std::function<std::optional<QString>()> LocatorOverride;

// Made once per process at first use; concurrent first callers wait on the mutex for it.
std::mutex DecisionMutex;
// Needed besides Decision because a null Decision may be a final result; the pointer alone could
// not tell "not decided yet" from "default trust".
bool IsDecided = false;
TlsContext Decision;

std::optional<QString> installed_bundle_path() {
  // applicationDirPath needs an application object. Without one the bundle counts as absent.
  if (QCoreApplication::instance() == nullptr) return std::nullopt;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(BUNDLE_RELATIVE_PATH));
}

int count_certificates(X509_STORE* Store, bool OnlyAuthorities) {
  // The get1 call hands over a list with its own certificate references, so both the list and
  // those references are released below.
  STACK_OF(X509)* Certs = X509_STORE_get1_all_certs(Store);
  if (Certs == nullptr) return 0;
  int N = 0;
  for (int I = 0; I < sk_X509_num(Certs); ++I) {
    // X509_check_ca returns different positive values for different kinds of authority and 0 for a
    // certificate that is none, hence the comparison with 0 instead of 1.
    if (!OnlyAuthorities || X509_check_ca(sk_X509_value(Certs, I)) > 0) ++N;
  }
  sk_X509_pop_free(Certs, X509_free);
  return N;
}

// The shared_ptr runs its deleter even when built from a null pointer, which is fine because
// SSL_CTX_free ignores null.
TlsContext make_context(SSL_CTX* Raw) { return TlsContext(Raw, [](SSL_CTX* C) { SSL_CTX_free(C); }); }

// A verifying client context whose trusted authorities are exactly the bundle's certificates.
TlsContext build_bundle_context(const QString& Path) {
  TlsContext Context = make_context(SSL_CTX_new(TLS_client_method()));
  if (!Context) return nullptr;
  SSL_CTX_set_verify(Context.get(), SSL_VERIFY_PEER, nullptr);
  const QByteArray Native = QFile::encodeName(Path);
  // A file that loads but adds no certificate is rejected too: a context without authorities would
  // refuse every server, whereas null falls back to the default trust.
  const bool IsLoaded = SSL_CTX_load_verify_locations(Context.get(), Native.constData(), nullptr) == 1 &&
                        count_certificates(SSL_CTX_get_cert_store(Context.get()), false) > 0;
  // A failed load leaves entries in OpenSSL's per-thread error queue, where a later TLS call on
  // this thread could mistake them for its own.
  ERR_clear_error();
  return IsLoaded ? Context : nullptr;
}

// curl builds a fresh SSL_CTX for each connection; this gives it the process's trust. Each
// connection gets a store of its own, so nothing curl does to it reaches the shared context.
CURLcode install_trust(CURL*, void* CurlContext, void* TrustContext) {
  X509_STORE* Store = X509_STORE_new();
  if (Store == nullptr) return CURLE_OUT_OF_MEMORY;
  if (auto* Trust = static_cast<SSL_CTX*>(TrustContext)) {
    STACK_OF(X509)* Certs = X509_STORE_get1_all_certs(SSL_CTX_get_cert_store(Trust));
    // The new store takes its own reference to each certificate, so the temporary list can be
    // released right after the loop.
    for (int I = 0; Certs != nullptr && I < sk_X509_num(Certs); ++I) X509_STORE_add_cert(Store, sk_X509_value(Certs, I));
    sk_X509_pop_free(Certs, X509_free);
  } else {
    // The platform's default trust: the TLS library's default certificate file and folder.
    X509_STORE_set_default_paths(Store);
  }
  // The curl context takes ownership of Store and frees the store it had before; freeing Store
  // here as well would be a double free.
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(CurlContext), Store);
  ERR_clear_error();
  return CURLE_OK;
}

// ---- transfer ------------------------------------------------------------------------------

using curl_transfer::global_init;
using curl_transfer::Handles;

// State of one request, written by the curl callbacks during curl_multi_perform and read by
// urlopen between and after those calls. Both run on the calling thread, so no lock is needed.
struct Transfer : curl_transfer::Activity {
  std::optional<qint64> MaxBodyBytes;
  QByteArray Body;
  bool IsTruncated = false;
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  // Taken from the status line as it arrives, because on_header must already know at the end of
  // the header block whether this is a redirect.
  int HeaderStatus = 0;
  QByteArray ReasonPhrase;
  bool HasLocation = false;
  // IsConnected (of Activity) holds between "request about to be sent" and a followed
  // redirect's end of headers; a silence outside that window belongs to connecting (name
  // lookup, TCP, TLS handshake).
};

size_t on_body(char* Data, size_t Size, size_t Count, void* User) {
  auto& T = *static_cast<Transfer*>(User);
  const size_t N = Size * Count;
  T.LastActivity = Clock::now();
  if (T.MaxBodyBytes) {
    // With a limit of 10 and 8 bytes held, Room is 2: a chunk of 5 adds 2 bytes and sets
    // IsTruncated, while a chunk of exactly 2 fits and the transfer goes on. A body that ends
    // right at the limit is therefore not marked as truncated.
    const qint64 Room = std::max<qint64>(0, *T.MaxBodyBytes - T.Body.size());
    if (static_cast<qint64>(N) > Room) {
      T.Body.append(Data, static_cast<qsizetype>(Room));
      T.IsTruncated = true;
      return 0;  // ends the transfer; recognised below by is_truncated_
    }
  }
  T.Body.append(Data, static_cast<qsizetype>(N));
  return N;
}

// curl calls this once per header line. It must return N even for lines it ignores, since any
// other count aborts the transfer.
size_t on_header(char* Data, size_t Size, size_t Count, void* User) {
  auto& T = *static_cast<Transfer*>(User);
  const size_t N = Size * Count;
  T.LastActivity = Clock::now();
  const QByteArray Line = QByteArray(Data, static_cast<qsizetype>(N)).trimmed();
  if (Line.startsWith("HTTP/")) {
    // A new response (after a redirect or an interim 1xx): only the last one's fields count.
    T.Headers.clear();
    T.Body.clear();
    T.IsTruncated = false;
    T.HasLocation = false;
    const QList<QByteArray> Parts = Line.split(' ');
    T.HeaderStatus = Parts.size() > 1 ? Parts[1].toInt() : 0;
    // For "HTTP/1.1 404 Not Found" the phrase starts at 8 + 3 + 2 = 13, the 2 being the blanks
    // around the code. A line without a phrase, such as "HTTP/1.1 200", yields an empty one.
    const qsizetype ReasonAt = Parts.size() > 2 ? Parts[0].size() + Parts[1].size() + 2 : Line.size();
    T.ReasonPhrase = Line.mid(ReasonAt).trimmed();
    return N;
  }
  if (Line.isEmpty()) {
    // The blank line ends the header block. A redirect with a Location may need a new connection,
    // so silence from here on counts as connecting again. A 3xx without Location is not followed
    // and leaves the flag alone.
    if (T.HeaderStatus / 100 == 3 && T.HasLocation) T.IsConnected = false;
    return N;
  }
  const qsizetype Colon = Line.indexOf(':');
  // Skips lines without a colon or with nothing before it. The split is at the first colon, so
  // colons inside a value, as in an address with a port, survive.
  if (Colon <= 0) return N;
  QByteArray Name = Line.left(Colon).trimmed();
  if (Name.compare("location", Qt::CaseInsensitive) == 0) T.HasLocation = true;
  T.Headers.emplace_back(std::move(Name), Line.mid(Colon + 1).trimmed());
  return N;
}

bool is_reserved_invalid_host(const QString& Url) {
  CURLU* Parsed = curl_url();
  if (Parsed == nullptr) return false;
  bool IsInvalid = false;
  char* Host = nullptr;
  // curl's own parser is used so that the host judged here is the one curl would look up. An
  // address it cannot parse gives false, and the transfer itself then reports the error.
  if (curl_url_set(Parsed, CURLUPART_URL, Url.toUtf8().constData(), 0) == CURLUE_OK &&
      curl_url_get(Parsed, CURLUPART_HOST, &Host, 0) == CURLUE_OK) {
    QString Name = QString::fromUtf8(Host).toLower();
    while (Name.endsWith(QLatin1Char('.'))) Name.chop(1);
    // The leading dot keeps the match to whole labels: "Foo.Invalid." is reduced to "foo.invalid"
    // and matches, "notinvalid" does not.
    IsInvalid = Name == QStringLiteral("invalid") || Name.endsWith(QStringLiteral(".invalid"));
  }
  curl_free(Host);
  curl_url_cleanup(Parsed);
  return IsInvalid;
}

void check_header_text(const QByteArray& Text, bool IsName) {
  // A line break inside a name or value would begin a new header field, and a NUL would end the C
  // string curl receives. The exception is a std::invalid_argument, thrown before anything is
  // sent.
  const bool IsBad = (IsName && (Text.isEmpty() || Text.contains(':'))) || Text.contains('\r') ||
                     Text.contains('\n') || Text.contains('\0');
  if (IsBad) throw std::invalid_argument("header field with a line break, NUL or bad name");
}

bool is_ssl_failure(CURLcode Code) {
  // CURLE_PEER_FAILED_VERIFICATION is absent because transport_failure_reason words it separately,
  // with the verification detail.
  switch (Code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return true;
    default:
      return false;
  }
}

// "host:port" of an address, never its user info.
QString server_address(const QString& Url) {
  const QUrl Parsed(Url);
  const int Port = Parsed.port();
  return Port > 0 ? Parsed.host() + QLatin1Char(':') + QString::number(Port) : Parsed.host();
}

// A connection the system refused, in the program's one wording of such failures ("Could not
// connect to 127.0.0.1:9: Connection refused. Check that the server is running ...").
QString os_error_text(CURLcode Code, long OsErrno, const QString& Address) {
  // Send and receive errors occur on a connection that already existed, hence the second wording.
  const QString WhatFailed = Code == CURLE_COULDNT_CONNECT ? QStringLiteral("Could not connect to")
                                                           : QStringLiteral("Lost the connection to");
  return os_failure_message(WhatFailed, Address.isEmpty() ? QStringLiteral("the server") : Address,
                            static_cast<int>(OsErrno));
}

}  // namespace

// ---- trust decision ------------------------------------------------------------------------

std::optional<QString> certificate_bundle_path() {
  try {
    // Copied under the lock but called after its release, so a locator that itself replaces the
    // locator does not deadlock.
    std::function<std::optional<QString>()> Locator;
    {
      std::lock_guard Lock(LocatorMutex);
      Locator = LocatorOverride;
    }
    const std::optional<QString> Path = Locator ? Locator() : installed_bundle_path();
    if (!Path || Path->isEmpty()) return std::nullopt;
    struct stat St {};
    // Only existence is tested here; whether the file holds loadable certificates shows in
    // build_bundle_context.
    if (::stat(QFile::encodeName(*Path).constData(), &St) != 0) return std::nullopt;
    return Path;
  } catch (...) {
    log_current_exception(QStringLiteral("secure_http: certificate_bundle_path"));
    return std::nullopt;
  }
}

bool system_trust_store_is_populated() {
  SSL_CTX* Context = SSL_CTX_new(TLS_client_method());
  if (Context == nullptr) {
    ERR_clear_error();
    return false;
  }
  SSL_CTX_set_verify(Context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(Context);
  // Counts authorities only, so a store holding nothing but server certificates is treated as
  // empty and the bundle gets its chance.
  const bool IsPopulated = count_certificates(SSL_CTX_get_cert_store(Context), true) > 0;
  SSL_CTX_free(Context);
  ERR_clear_error();
  return IsPopulated;
}

TlsContext ssl_context() {
  // Held through the whole decision, so that it is made once. Callers receive a shared_ptr copy,
  // which keeps the context alive even after reset_trust_decision.
  std::lock_guard Lock(DecisionMutex);
  if (IsDecided) return Decision;
  // Marked first: whatever comes out below, none included, is final for this process.
  IsDecided = true;
  try {
    // A populated system store is never overridden: it may hold authorities an administrator added.
    if (system_trust_store_is_populated()) return Decision;
    const std::optional<QString> Bundle = certificate_bundle_path();
    if (!Bundle) return Decision;
    Decision = build_bundle_context(*Bundle);
  } catch (...) {
    log_current_exception(QStringLiteral("secure_http: ssl_context"));
    Decision = nullptr;
  }
  return Decision;
}

TrustStoreStatus trust_store_status() {
  TrustStoreStatus Status;
  Status.SystemStoreIsPopulated = system_trust_store_is_populated();
  Status.BundlePath = certificate_bundle_path();
  return Status;
}

// ---- opener --------------------------------------------------------------------------------

QString transport_failure_reason(int CurlCode, long OsErrno, long VerifyResult, const QString& Address) {
  const auto Code = static_cast<CURLcode>(CurlCode);
  switch (Code) {
    case CURLE_OPERATION_TIMEDOUT:
      // The same words as urlopen's own idle time-out, so callers can test for one text.
      return QStringLiteral("timed out");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return NAME_NOT_KNOWN;
    case CURLE_PEER_FAILED_VERIFICATION:
      // When the chain itself verified (X509_V_OK) but curl still rejected the peer, the reason
      // given is the host name.
      return QStringLiteral("SSL: certificate verify failed: ") +
             (VerifyResult != X509_V_OK ? QString::fromUtf8(X509_verify_cert_error_string(VerifyResult))
                                        : QStringLiteral("the certificate does not match the host name"));
    case CURLE_GOT_NOTHING:
      return QStringLiteral("Remote end closed connection without response");
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // Without a system error number there is nothing specific to report, and curl's general text
      // at the end is used.
      if (OsErrno != 0) return os_error_text(Code, OsErrno, Address);
      break;
    default:
      if (is_ssl_failure(Code)) return QStringLiteral("SSL error: ") + QString::fromUtf8(curl_easy_strerror(Code));
      break;
  }
  return QString::fromUtf8(curl_easy_strerror(Code));
}

HttpResponse urlopen(const QString& Url, double Timeout, std::optional<qint64> MaxBodyBytes) {
  HttpRequest Request;
  // Method and Body stay unset, which makes this a GET.
  Request.Url = Url;
  return urlopen(Request, Timeout, MaxBodyBytes);
}

HttpResponse urlopen(const HttpRequest& Request, double Timeout, std::optional<qint64> MaxBodyBytes) {
  // Comes before the other curl calls; is_reserved_invalid_host already uses curl's URL functions.
  global_init();
  const QString Lower = Request.Url.toLower();
  const bool IsHttps = Lower.startsWith(QStringLiteral("https://"));
  if (!IsHttps && !Lower.startsWith(QStringLiteral("http://"))) throw UrlError(QStringLiteral("unknown url type"));
  // Names under the reserved "invalid" domain never resolve (RFC 6761); answering here keeps
  // such a lookup off the network.
  if (is_reserved_invalid_host(Request.Url)) throw UrlError(NAME_NOT_KNOWN);

  Handles H;
  if (H.Easy == nullptr || H.Multi == nullptr) throw UrlError(QStringLiteral("out of memory"));
  CURL* E = H.Easy;
  Transfer T;
  T.MaxBodyBytes = MaxBodyBytes;
  const auto TimeoutSpan = std::chrono::duration<double>(std::max(Timeout, 0.001));
  // At least 1 ms, because curl reads 0 as "use the built-in connect limit". A Timeout of 2.5
  // becomes 2500; 0.0004 would round to 0 and becomes 1.
  const long TimeoutMs = std::max(1L, std::lround(std::max(Timeout, 0.0) * 1000));

  // Plain addresses get no trust of their own; should one redirect to https, that hop gets the
  // platform's default trust. An https address may never be redirected to plain http.
  const TlsContext Trust = IsHttps ? ssl_context() : nullptr;

  const QByteArray UrlBytes = Request.Url.toUtf8();
  curl_easy_setopt(E, CURLOPT_URL, UrlBytes.constData());
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(E, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps ? "https" : "http,https");
  curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(E, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(E, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps curl from using signals, which act on the whole process and are unsuitable when requests
  // run in worker threads.
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, TimeoutMs);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L);
  // curl's own CA locations stay unused: install_trust gives every connection its trust.
  curl_easy_setopt(E, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(E, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  // Turns off curl's in-memory cache of certificate stores.
  curl_easy_setopt(E, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(E, CURLOPT_SSL_CTX_FUNCTION, &install_trust);
  // A raw pointer: Trust must stay in scope until the transfer loop is over. Null makes
  // install_trust choose the platform's default.
  curl_easy_setopt(E, CURLOPT_SSL_CTX_DATA, Trust.get());
  curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(E, CURLOPT_WRITEDATA, &T);
  curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(E, CURLOPT_HEADERDATA, &T);
  curl_transfer::watch_activity(E, T);

  for (const auto& [Name, Value] : Request.Headers) {
    check_header_text(Name, true);
    check_header_text(Value, false);
    // "Name;" is curl's spelling of a field sent with an empty value ("Name:" would remove it).
    const QByteArray Field = Value.isEmpty() ? QByteArray(Name + ';') : QByteArray(Name + ": " + Value);
    // The list copies the text, so Field may go out of scope on each turn, but the list itself has
    // to live as long as the transfer.
    H.HeaderList = curl_slist_append(H.HeaderList, Field.constData());
  }
  // No "Expect: 100-continue" round trip before a body.
  H.HeaderList = curl_slist_append(H.HeaderList, "Expect:");
  curl_easy_setopt(E, CURLOPT_HTTPHEADER, H.HeaderList);

  const QByteArray Method =
      Request.Method.isEmpty() ? QByteArray(Request.Body ? "POST" : "GET") : Request.Method.toLatin1();
  check_header_text(Method, true);
  // The comparison is case-sensitive. A GET or HEAD that carries a body takes the last branch,
  // where it is sent by name together with that body.
  if (Method == "GET" && !Request.Body) {
    curl_easy_setopt(E, CURLOPT_HTTPGET, 1L);
  } else if (Method == "HEAD" && !Request.Body) {
    curl_easy_setopt(E, CURLOPT_NOBODY, 1L);
  } else {
    // POST stays curl's own POST so redirects turn it into GET as browsers do; other methods
    // are sent by name.
    if (Method != "POST") curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, Method.constData());
    const QByteArray Body = Request.Body.value_or(QByteArray());
    // Must precede COPYPOSTFIELDS: curl copies this many bytes, and without a size it would stop
    // at the first NUL in a binary body. The copy is needed because Body ends with this block.
    curl_easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Body.size()));
    curl_easy_setopt(E, CURLOPT_COPYPOSTFIELDS, Body.constData());
  }

  // A worker already asked to stop sends nothing at all.
  if (curl_transfer::is_cancelled()) throw UrlError(CANCELLED);
  curl_multi_add_handle(H.Multi, E);
  H.IsAdded = true;
  // Restarts the idle clock, so time spent on setup, such as making the trust decision, does not
  // count as silence.
  T.LastActivity = Clock::now();
  bool IsIdleTimeout = false;
  for (;;) {
    int Running = 0;
    const CURLMcode Status = curl_multi_perform(H.Multi, &Running);
    if (Status != CURLM_OK) throw UrlError(QString::fromUtf8(curl_multi_strerror(Status)));
    // Tested before Running, so a stop request wins even over a transfer that finished in the same
    // step.
    if (curl_transfer::is_cancelled()) throw UrlError(CANCELLED);
    if (Running == 0) break;
    const auto Idle = Clock::now() - T.LastActivity;
    if (Idle >= TimeoutSpan) {
      IsIdleTimeout = true;
      break;
    }
    // Waits no longer than the rest of the idle limit: at 10 s with the last activity 3.2 s ago,
    // 6800 ms. Rounding up avoids a wait of 0, which would spin through the last fraction of a
    // millisecond.
    curl_transfer::wait_step(H.Multi, std::chrono::ceil<std::chrono::milliseconds>(TimeoutSpan - Idle).count());
  }
  if (IsIdleTimeout) {
    // Both cases give the reason "timed out"; the exception type tells a silent peer from a
    // connection that was never completed.
    if (T.IsConnected) throw UrlTimeoutError();
    throw UrlError(QStringLiteral("timed out"));
  }

  // Stays in place if curl delivers no completion message, so a missing result is handled as a
  // failure.
  CURLcode Result = CURLE_FAILED_INIT;
  int Pending = 0;
  while (CURLMsg* Message = curl_multi_info_read(H.Multi, &Pending)) {
    if (Message->msg == CURLMSG_DONE) Result = Message->data.result;
  }

  long StatusCode = 0;
  curl_easy_getinfo(E, CURLINFO_RESPONSE_CODE, &StatusCode);
  char* Effective = nullptr;
  curl_easy_getinfo(E, CURLINFO_EFFECTIVE_URL, &Effective);
  // The string belongs to the curl handle, so it is copied while the handle still exists.
  const QString FinalUrl = Effective != nullptr ? QString::fromUtf8(Effective) : Request.Url;
  // Moves the headers and body out of T, so it may run only once per request; each path below
  // calls it at most once and then leaves the function.
  auto response = [&] {
    return HttpResponse(static_cast<int>(StatusCode), FinalUrl, std::move(T.Headers), std::move(T.Body), T.IsTruncated);
  };

  // on_body stops at the limit by reporting a short write, which curl returns as an error. With
  // IsTruncated set it is the intended end, and the status decides the outcome.
  if (Result == CURLE_WRITE_ERROR && T.IsTruncated) Result = CURLE_OK;
  if (Result == CURLE_TOO_MANY_REDIRECTS && StatusCode > 0) {
    throw HttpError(static_cast<int>(StatusCode), QStringLiteral("too many redirects"), response());
  }
  // An https address redirected to http ends here. The 3xx status shows that a server had
  // answered, so its response can go along with the error.
  if (Result == CURLE_UNSUPPORTED_PROTOCOL && StatusCode / 100 == 3) {
    throw HttpError(static_cast<int>(StatusCode), QStringLiteral("redirect to a disallowed scheme was not followed"),
                    response());
  }
  if (Result != CURLE_OK) {
    long OsErrno = 0;
    curl_easy_getinfo(E, CURLINFO_OS_ERRNO, &OsErrno);
    long VerifyResult = X509_V_OK;
    curl_easy_getinfo(E, CURLINFO_SSL_VERIFYRESULT, &VerifyResult);
    throw UrlError(transport_failure_reason(Result, OsErrno, VerifyResult, server_address(FinalUrl)));
  }
  // Also reached by 3xx answers curl did not follow, such as 304 or a redirect without Location.
  if (StatusCode < 200 || StatusCode > 299) {
    const QString Reason = QString::fromLatin1(T.ReasonPhrase);
    throw HttpError(static_cast<int>(StatusCode), Reason, response());
  }
  return response();
}

// ---- test hooks ----------------------------------------------------------------------------

void reset_trust_decision() {
  std::lock_guard Lock(DecisionMutex);
  IsDecided = false;
  Decision = nullptr;
}

void set_certificate_bundle_locator(std::function<std::optional<QString>()> Locator) {
  // Influences later lookups only: a decision already stored stays until reset_trust_decision is
  // called.
  std::lock_guard Lock(LocatorMutex);
  LocatorOverride = std::move(Locator);
}

}  // namespace qz::secure_http
