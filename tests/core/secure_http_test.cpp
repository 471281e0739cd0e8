/*
 * Tests the HTTP opener and its choice of trusted certificates against local servers with
 * throw-away authorities. The trust decision looks at the platform's store first and then at a
 * bundled certificate file, and is kept for the process, so the fixture resets it around each
 * test. The TLS tests cover that decision, host names, redirects between schemes and the reasons
 * given for failures. A second fixture uses plain HTTP for redirects, request contents, error
 * statuses, byte limits and time-outs, where certificates play no part.
 */
#include "core/secure_http.h"

#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/tls_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::secure_http {
namespace {

using test::StandInReply;
using test::StandInServer;

QString qs(const std::string& S) { return QString::fromStdString(S); }

// A proxy from the developer's shell must not stand between the tests and 127.0.0.1.
void bypass_proxies(test::ScopedEnv& Env) {
  // libcurl knows both spellings of this variable, and "*" switches proxies off for all hosts.
  Env.set("no_proxy", "*");
  Env.set("NO_PROXY", "*");
}

// Three throw-away authorities: Trusted signs the main server's certificate, Stranger signs
// nothing we serve, Elsewhere signs a certificate for another host name.
class SecureHttpTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so the authorities and the two TLS servers are shared by its tests. A
  // route added to a shared server stays there for the tests that follow, so such routes need
  // paths of their own.
  static void SetUpTestSuite() {
    Folder = std::make_unique<QTemporaryDir>();
    const std::string Base = Folder->path().toStdString();
    for (const char* Sub : {"trusted", "stranger", "elsewhere", "empty-dir"}) QDir(Folder->path()).mkdir(QString::fromLatin1(Sub));
    Trusted = test::make_test_ca(Base + "/trusted");
    Stranger = test::make_test_ca(Base + "/stranger");
    Elsewhere = test::make_test_ca(Base + "/elsewhere", "DNS:elsewhere.test");
    EmptyFile = Base + "/empty.pem";
    EmptyDir = Base + "/empty-dir";
    // Opening for writing is what creates the file. It stays at zero bytes and stands for a
    // certificate store with nothing in it.
    QFile(qs(EmptyFile)).open(QIODevice::WriteOnly);
    Tls = std::make_unique<StandInServer>(Trusted.ServerCertFile, Trusted.ServerKeyFile);
    Tls->route("GET", "/ping", StandInReply::text("pong"));
    Mismatched = std::make_unique<StandInServer>(Elsewhere.ServerCertFile, Elsewhere.ServerKeyFile);
    Mismatched->route("GET", "/ping", StandInReply::text("pong"));
  }
  static void TearDownTestSuite() {
    // The servers go first, while the folder with their certificate and key files still exists.
    Tls.reset();
    Mismatched.reset();
    Folder.reset();
  }

  void SetUp() override {
    bypass_proxies(Env);
    // The decision is cached for the process. Without this reset a test would inherit the trust
    // chosen under another test's variables and bundle.
    reset_trust_decision();
  }
  void TearDown() override {
    // Drops the decision made under faked settings, so that code running later in this process
    // decides afresh.
    reset_trust_decision();
    set_certificate_bundle_locator({});
  }

  // The platform's default trust, faked through the TLS library's own variables.
  void use_system_store(const std::string& File) {
    // OpenSSL consults both a file and a folder of certificates. Pointing the folder at an empty
    // one keeps the machine's own authorities out, so the file alone decides what the store holds.
    Env.set("SSL_CERT_FILE", File);
    Env.set("SSL_CERT_DIR", EmptyDir);
  }
  // Path is captured by value because the locator stays installed after this function returns. No
  // value stands for an installation without a bundle.
  static void use_bundle(std::optional<std::string> Path) {
    set_certificate_bundle_locator([Path]() -> std::optional<QString> {
      if (!Path) return std::nullopt;
      return qs(*Path);
    });
  }

  // Returns the reason of the UrlError that the request raised. The marker text for a request that
  // succeeds holds none of the words the tests look for, so an unexpected success fails them too.
  static QString reason_of_failure(const QString& Url, double Timeout = 2) {
    try {
      urlopen(Url, Timeout);
    } catch (const UrlError& E) {
      return E.reason();
    }
    return QStringLiteral("<no failure>");
  }

  test::ScopedEnv Env;
  static inline std::unique_ptr<QTemporaryDir> Folder;
  static inline test::TestCa Trusted, Stranger, Elsewhere;
  static inline std::string EmptyFile, EmptyDir;
  static inline std::unique_ptr<StandInServer> Tls, Mismatched;
};

TEST_F(SecureHttpTest, TrustDecisionFollowsSystemStoreThenBundle) {
  // HasContext and CanVerify are separate because a null context does not mean that verification
  // is impossible: with a populated platform store the opener uses the default trust and needs no
  // context of its own.
  struct Case {
    const char* Name;
    std::string SystemFile;
    std::optional<std::string> Bundle;
    bool HasContext, CanVerify, UsesBundle, Connects;
  };
  // The system store wins whenever it holds certificates, even the wrong ones. In the second row
  // the bundle would accept the server, but the store lists only Stranger, so the connection must
  // fail.
  const Case Cases[] = {
      {"populated store, bundle present", Trusted.CaCertFile, Trusted.CaCertFile, false, true, false, true},
      // The store is honoured even when only the bundle would have trusted the peer.
      {"populated store without our CA", Stranger.CaCertFile, Trusted.CaCertFile, false, true, false, false},
      {"empty store, bundle", EmptyFile, Trusted.CaCertFile, true, true, true, true},
      {"empty store, bundle of another CA", EmptyFile, Stranger.CaCertFile, true, true, true, false},
      {"empty store, no bundle", EmptyFile, std::nullopt, false, false, false, false},
      {"empty store, bundle path is a folder", EmptyFile, EmptyDir, false, true, true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // SetUp clears the decision for the first row only; without this line the later rows would
    // reuse its result.
    reset_trust_decision();
    use_system_store(C.SystemFile);
    use_bundle(C.Bundle);
    const TrustStoreStatus Status = trust_store_status();
    EXPECT_EQ(Status.CanVerify(), C.CanVerify);
    EXPECT_EQ(Status.UsesBundledCertificates(), C.UsesBundle);
    // The path is reported whenever the locator gives one, even if the system store is used
    // instead.
    EXPECT_EQ(Status.BundlePath.has_value(), C.Bundle.has_value());
    EXPECT_EQ(ssl_context() != nullptr, C.HasContext);
    const QString Url = qs(Tls->base_url()) + QStringLiteral("/ping");
    if (C.Connects) {
      HttpResponse R = urlopen(Url);
      EXPECT_EQ(R.status(), 200);
      EXPECT_EQ(R.read(), QByteArray("pong"));
      // A scheme in capitals is still HTTPS and gets the same trust.
      EXPECT_EQ(urlopen(QStringLiteral("HTTPS") + Url.mid(5)).status(), 200);
    } else {
      // The text must mention the certificate, so that a refused connection or a time-out cannot
      // pass for a rejected peer.
      EXPECT_TRUE(reason_of_failure(Url).contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
          << reason_of_failure(Url).toStdString();
    }
  }
}

TEST_F(SecureHttpTest, DecisionIsMadeOnceForEveryThread) {
  use_system_store(EmptyFile);
  use_bundle(std::nullopt);
  // The first call settles the decision as having no context, and that outcome is kept just like a
  // loaded one.
  EXPECT_EQ(ssl_context(), nullptr);
  // A bundle that appears later shows in the diagnosis at once but not in the opener.
  use_bundle(Trusted.CaCertFile);
  EXPECT_TRUE(trust_store_status().UsesBundledCertificates());
  EXPECT_EQ(ssl_context(), nullptr);
  // The opener still works from the earlier decision, so the request fails although the bundle now
  // in place would trust the server.
  EXPECT_THROW(urlopen(qs(Tls->base_url()) + QStringLiteral("/ping")), UrlError);

  reset_trust_decision();
  std::vector<std::future<TlsContext>> Callers;
  // launch::async gives the calls threads of their own; a deferred call would run inside get() and
  // there would be no race for the first decision.
  for (int I = 0; I < 8; ++I) Callers.push_back(std::async(std::launch::async, [] { return ssl_context(); }));
  const TlsContext First = Callers.front().get();
  ASSERT_NE(First, nullptr);
  // A future's result can be taken once, so the loop starts at 1, after the first was read above.
  // Equal contexts mean that the racing threads shared one decision.
  for (std::size_t I = 1; I < Callers.size(); ++I) EXPECT_EQ(Callers[I].get(), First);
}

TEST_F(SecureHttpTest, HostNameIsVerified) {
  use_system_store(EmptyFile);
  // The authority that signed this server's certificate is trusted here, so the signature is
  // accepted and the name is left as the cause of the failure: the certificate is for
  // "elsewhere.test", not for the address being opened.
  use_bundle(Elsewhere.CaCertFile);
  const QString Reason = reason_of_failure(qs(Mismatched->base_url()) + QStringLiteral("/ping"));
  EXPECT_TRUE(Reason.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << Reason.toStdString();
}

TEST_F(SecureHttpTest, HttpsIsNeverRedirectedToPlainHttp) {
  use_system_store(Trusted.CaCertFile);
  StandInServer Plain;
  Plain.route("GET", "/final", StandInReply::text("plain"));
  StandInReply Down = StandInReply::text("moved", 302);
  Down.Headers = {{"Location", Plain.base_url() + "/final"}};
  Tls->route("GET", "/down", Down);
  // The 302 is raised as an HTTP error instead of being followed. The count of zero below confirms
  // that no request reached the plain server.
  EXPECT_THROW(urlopen(qs(Tls->base_url()) + QStringLiteral("/down")), HttpError);
  EXPECT_EQ(Plain.count("GET", "/final"), 0u);

  // Upward is fine: a plain address moved to https gets the platform's default trust.
  StandInReply Up = StandInReply::text("moved", 301);
  Up.Headers = {{"Location", Tls->base_url() + "/ping"}};
  Plain.route("GET", "/up", Up);
  HttpResponse R = urlopen(qs(Plain.base_url()) + QStringLiteral("/up"));
  EXPECT_EQ(R.read(), QByteArray("pong"));
  // The reported address is the https one, so a caller can tell that the request was moved.
  EXPECT_EQ(R.url(), qs(Tls->base_url()) + QStringLiteral("/ping"));
}

TEST_F(SecureHttpTest, TransportFailuresCarryTheirReason) {
  test::SilentPort Silent;
  // One port refuses connections and the other leaves them unanswered, which separates a failure
  // at once from one that has to run into the time-out.
  const QString Refused = QStringLiteral("127.0.0.1:%1").arg(test::refused_port());
  const QString Quiet = QStringLiteral("127.0.0.1:%1").arg(Silent.port());
  struct Case {
    QString Url;
    const char* Word;
    bool IsReadTimeout;
  };
  const Case Cases[] = {
      {QStringLiteral("http://") + Refused + QStringLiteral("/"), "refused", false},
      {QStringLiteral("https://") + Refused + QStringLiteral("/"), "refused", false},
      // Plain HTTP is connected and then waits for an answer; TLS is still shaking hands.
      {QStringLiteral("http://") + Quiet + QStringLiteral("/"), "timed out", true},
      {QStringLiteral("https://") + Quiet + QStringLiteral("/"), "timed out", false},
      {QStringLiteral("https://quillora-test.invalid/"), "name or service not known", false},
      {QStringLiteral("ftp://127.0.0.1/"), "unknown url type", false},
  };
  use_system_store(Trusted.CaCertFile);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url.toStdString());
    const auto Start = std::chrono::steady_clock::now();
    try {
      urlopen(C.Url, 0.3);
      ADD_FAILURE() << "no failure";
    } catch (const UrlError& E) {
      EXPECT_TRUE(E.reason().contains(QString::fromLatin1(C.Word), Qt::CaseInsensitive)) << E.reason().toStdString();
      // A wait for the answer that runs out has its own exception type; a time-out while still
      // connecting or shaking hands is a general UrlError.
      EXPECT_EQ(dynamic_cast<const UrlTimeoutError*>(&E) != nullptr, C.IsReadTimeout);
      // No status line was received in these cases, so none may appear as an HTTP status error.
      EXPECT_EQ(dynamic_cast<const HttpError*>(&E), nullptr);
    }
    // The time-out given, not the default one: well below the default, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::duration<double>(DEFAULT_TIMEOUT_SECONDS))
        << "the default time-out was waited out";
  }
}

TEST_F(SecureHttpTest, ReasonTextsNameTheirKind) {
  // The inputs are libcurl's result code, the system's error number and OpenSSL's verification
  // result. Passing them in directly covers failures, such as an unreachable network, that are
  // hard to cause on a test machine.
  struct Case {
    CURLcode Code;
    long OsErrno;
    long VerifyResult;
    const char* Word;
  };
  // The libcurl code alone is too coarse: CURLE_COULDNT_CONNECT appears four times, and the error
  // number decides between "refused", "unreachable", "no route" and "timed out". A failed
  // verification must mention the certificate even when the verification result is X509_V_OK.
  const Case Cases[] = {
      {CURLE_OPERATION_TIMEDOUT, 0, X509_V_OK, "timed out"},
      {CURLE_COULDNT_RESOLVE_HOST, 0, X509_V_OK, "name or service not known"},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, X509_V_OK, "refused"},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, X509_V_OK, "unreachable"},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, X509_V_OK, "no route"},
      {CURLE_COULDNT_CONNECT, ETIMEDOUT, X509_V_OK, "timed out"},
      {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "certificate"},
      {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_OK, "certificate"},
      {CURLE_SSL_CONNECT_ERROR, ECONNRESET, X509_V_OK, "ssl"},
  };
  for (const Case& C : Cases) {
    const QString Reason = transport_failure_reason(C.Code, C.OsErrno, C.VerifyResult);
    EXPECT_TRUE(Reason.contains(QString::fromLatin1(C.Word), Qt::CaseInsensitive)) << C.Code << ": " << Reason.toStdString();
    // The text is meant for readers, so the error number's raw notation must not show through.
    EXPECT_FALSE(Reason.contains(QStringLiteral("Errno"))) << C.Code << ": " << Reason.toStdString();
  }
  // A refused connection names the server and says what to do, as every refusal of the system does.
  EXPECT_EQ(transport_failure_reason(CURLE_COULDNT_CONNECT, ECONNREFUSED, X509_V_OK, QStringLiteral("127.0.0.1:9")),
            QStringLiteral("Could not connect to 127.0.0.1:9: ") + QString::fromLocal8Bit(std::strerror(ECONNREFUSED)) +
                QStringLiteral(". Check that the server is running and the address is right."));
}

// Plain HTTP for the response's own behaviour: the opener treats it the same past the trust step.
class UrlopenResponseTest : public ::testing::Test {
 protected:
  void SetUp() override { bypass_proxies(Env); }
  QString url(const char* Path) const { return qs(Server.base_url()) + QString::fromLatin1(Path); }
  test::ScopedEnv Env;
  StandInServer Server;
};

TEST_F(UrlopenResponseTest, FollowsRedirectsAndReportsTheFinalAddress) {
  StandInReply Moved = StandInReply::text("moved", 302);
  // A relative target: it has to be resolved against the address of the first request, which the
  // check of the final address confirms.
  Moved.Headers = {{"Location", "/final"}};
  Server.route("GET", "/start", Moved);
  StandInReply Final = StandInReply::json(R"({"ok": true})");
  Final.Headers = {{"X-Trace", "abc"}};
  Server.route("GET", "/final", Final);

  HttpResponse R = urlopen(url("/start"));
  EXPECT_EQ(R.status(), 200);
  EXPECT_EQ(R.url(), url("/final"));
  EXPECT_EQ(R.header("content-type"), QStringLiteral("application/json"));
  EXPECT_EQ(R.header("X-TRACE"), QStringLiteral("abc"));
  EXPECT_EQ(R.header("Location", QStringLiteral("none")), QStringLiteral("none"));  // the redirect's fields are gone
  // Reads continue where the last one stopped. The body has 12 bytes: the first call takes 3, the
  // next the remaining 9, and a read at the end gives an empty array, not an error.
  EXPECT_EQ(R.read(3), QByteArray("{\"o"));
  EXPECT_EQ(R.read(), QByteArray("k\": true}"));
  EXPECT_EQ(R.read(), QByteArray());
}

TEST_F(UrlopenResponseTest, SendsPreparedRequestsUnchanged) {
  Server.route("POST", "/api", StandInReply::json("{}", 201));
  HttpRequest Request;
  Request.Url = url("/api?x=1");
  Request.Headers = {{"User-Agent", "Quillora/1.0.0"}, {"Content-Type", "application/json"}};
  // No method is set on the request; with a body present it is expected to go out as POST.
  Request.Body = QByteArray(R"({"email": "a@b.org"})");
  EXPECT_EQ(urlopen(Request).status(), 201);
  const auto Seen = Server.requests();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Method, "POST");
  EXPECT_EQ(Seen[0].header("User-Agent"), "Quillora/1.0.0");
  EXPECT_EQ(Seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(Seen[0].Body, R"({"email": "a@b.org"})");

  // A line break inside a value would end this field and start another, so the request is refused
  // as an invalid argument and not reported as a transport failure.
  Request.Headers = {{"X-Bad", "a\r\nInjected: yes"}};
  EXPECT_THROW(urlopen(Request), std::invalid_argument);
}

TEST_F(UrlopenResponseTest, ErrorStatusRaisesWithTheResponse) {
  StandInReply Missing = StandInReply::json(R"({"detail": "no such user"})", 404);
  Server.route("GET", "/missing", Missing);
  try {
    urlopen(url("/missing"));
    FAIL() << "no HttpError";
  } catch (const HttpError& E) {
    EXPECT_EQ(E.code(), 404);
    EXPECT_EQ(E.message(), QStringLiteral("HTTP Error 404: Not Found"));
    // The exception carries the response, so a caller can still read the server's explanation from
    // the body.
    HttpResponse Body = E.response();
    EXPECT_EQ(Body.read(), QByteArray(R"({"detail": "no such user"})"));
  }
}

TEST_F(UrlopenResponseTest, ByteLimitStopsTheTransfer) {
  Server.route("GET", "/big", StandInReply::json(std::string(200000, 'x')));
  Server.route("GET", "/small", StandInReply::json("12345"));
  // The third argument limits the body in bytes: 1000 of the 200000 are kept, and the flag tells
  // the caller that the rest is missing.
  HttpResponse Big = urlopen(url("/big"), 2, 1000);
  EXPECT_EQ(Big.read().size(), 1000);
  EXPECT_TRUE(Big.is_truncated());
  // The boundary case: a body of 5 bytes under a limit of 5 is complete, so reaching the limit
  // must not by itself count as truncation.
  HttpResponse Exact = urlopen(url("/small"), 2, 5);
  EXPECT_EQ(Exact.read(), QByteArray("12345"));
  EXPECT_FALSE(Exact.is_truncated());
}

TEST_F(UrlopenResponseTest, TimeOutBoundsEachWaitNotTheWholeTransfer) {
  // The lines are spaced 100 ms apart, so each wait stays under the 0.2 s limit although the whole
  // transfer takes longer than that. The lower bound of 250 ms proves that the limit was really
  // passed in total.
  Server.route("GET", "/trickle", StandInReply::ndjson({"a", "b", "c"}, 100));
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_EQ(urlopen(url("/trickle"), 0.2).read(), QByteArray("a\nb\nc\n"));
  EXPECT_GT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(250));

  StandInReply Slow = StandInReply::json("{}");
  // The answer starts after 500 ms, well past the 150 ms allowed, so a single wait exceeds the
  // limit.
  Slow.DelayMs = 500;
  Server.route("GET", "/slow", Slow);
  EXPECT_THROW(urlopen(url("/slow"), 0.15), UrlTimeoutError);
}

}  // namespace
}  // namespace qz::secure_http
