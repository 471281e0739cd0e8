#include "services/net/auth_api_client.h"

#include "core/account_api.h"
#include "core/crash_logger.h"
#include "support/account_server_stand_in.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qz {
namespace {

using test::AccountServerStandIn;
using test::StandInReply;

class AuthApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
    // Cleared so that a value set on the computer running the tests cannot take part.
    Env.set("TARNWELL_ACCOUNT_API_BASE_URL", std::nullopt);
  }
  static std::optional<auth_api_client::Json> request(double Timeout = auth_api_client::REQUEST_TIMEOUT_SECONDS) {
    return auth_api_client::request_otp(QStringLiteral("zoë@example.org"), QStringLiteral("+254 700"),
                                        QStringLiteral("Hände & Co"), QStringLiteral("Kenya"), QString(64, 'c'),
                                        QStringLiteral("1.0.0"), Timeout);
  }
  AccountServerStandIn Server;
  test::ScopedEnv Env;
};

TEST_F(AuthApiClientTest, PostsTheMembersAsJsonAndReturnsTheAnswer) {
  const auto Answer = request();
  ASSERT_TRUE(Answer);
  EXPECT_EQ(*Answer, auth_api_client::Json::parse(R"({"retry_after_seconds": 60, "status": "sent"})"));
  ASSERT_EQ(Server.requests().size(), 1u);
  const test::RecordedRequest Sent = Server.requests()[0];
  EXPECT_EQ(Sent.Method, "POST");
  EXPECT_EQ(Sent.Path, "/auth/otp/request");
  EXPECT_EQ(Sent.header("Content-Type"), "application/json");
  EXPECT_EQ(Sent.header("User-Agent"), "Quillora-Desktop");
  EXPECT_EQ(Sent.Body, "{\"email\": \"zo\\u00eb@example.org\", \"phone\": \"+254 700\", \"organization_name\": "
                       "\"H\\u00e4nde & Co\", \"country\": \"Kenya\", \"machine_hash\": \"" +
                           std::string(64, 'c') + "\", \"app_version\": \"1.0.0\"}");
  EXPECT_EQ(Server.sent_code("zoë@example.org"), "123456");  // the server read back the same text

  const auto Checked = auth_api_client::verify_otp(QStringLiteral("zoë@example.org"), QStringLiteral("000000"),
                                                   QString(64, 'c'), QStringLiteral("n-1"));
  ASSERT_TRUE(Checked);
  EXPECT_EQ(Checked->at("status"), "wrong_code");
  EXPECT_EQ(Server.requests()[1].Body, "{\"email\": \"zo\\u00eb@example.org\", \"code\": \"000000\", \"machine_hash\": \"" +
                                           std::string(64, 'c') + "\", \"nonce\": \"n-1\"}");
}

TEST_F(AuthApiClientTest, BaseAddressFromTheSettings) {
  // An empty value counts as not set, so the second variable decides, and its trailing slashes are
  // cut off.
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "");
  Env.set("TARNWELL_ACCOUNT_API_BASE_URL", Server.base_url() + "///");
  EXPECT_EQ(auth_api_client::base_url().toStdString(), Server.base_url());
  ASSERT_TRUE(request());
  EXPECT_EQ(Server.requests().at(0).Path, "/auth/otp/request");
  Env.set("TARNWELL_ACCOUNT_API_BASE_URL", std::nullopt);
  // With neither variable giving an address the default applies. Only the address is read here; no
  // request is made to it.
  EXPECT_EQ(auth_api_client::base_url(), QString::fromLatin1(account_api::DEFAULT_BASE_URL));
  // A base with a path of its own keeps it, with one slash at the join.
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url() + "/api//");
  // The answer is ignored because only the path that arrived matters.
  request();
  ASSERT_EQ(Server.requests().size(), 2u);
  EXPECT_EQ(Server.requests().at(1).Path, "/api/auth/otp/request");
}

TEST_F(AuthApiClientTest, AReplyOverTheCapIsDroppedAndLogged) {
  const auto log_text = [] {
    QFile Log(crash_logger::LOG_FILE());
    return Log.open(QIODevice::ReadOnly) ? QString::fromUtf8(Log.readAll()) : QString();
  };
  const auto padded = [](qint64 Size) {
    const std::string Head = R"({"status": "sent", "pad": ")";
    // The 2 stands for the closing quote and brace. Head has 27 characters, so 27 + (Size - 29) +
    // 2 gives a body of exactly Size bytes.
    return StandInReply::json(Head + std::string(size_t(Size) - Head.size() - 2, 'x') + "\"}");
  };
  const QString Line = QStringLiteral("The reply to /auth/otp/request was larger than 256 kB and was dropped unread.");
  Server.override_reply("/auth/otp/request", padded(auth_api_client::MAX_REPLY_BYTES));
  ASSERT_TRUE(request());  // at the cap: read
  // The log may already hold this line from earlier, so the test compares counts instead of
  // looking for its presence.
  const qsizetype Before = log_text().count(Line);
  Server.override_reply("/auth/otp/request", padded(qint64(4) * 1024 * 1024));
  EXPECT_FALSE(request());
  EXPECT_EQ(log_text().count(Line), Before + 1);
  // What the request carried stays out of the log.
  EXPECT_FALSE(log_text().contains(QStringLiteral("example.org")));
}

TEST_F(AuthApiClientTest, AddressesOutsideTheRuleAreNeverContacted) {
  const std::string Port = std::to_string(Server.port());
  for (const std::string& Base : {"http://example.org:" + Port, "HTTP://127.0.0.1:" + Port, "Http://localhost:" + Port,
                                  "http://localhost.evil.example:" + Port, "http://127.0.0.1.evil.example:" + Port,
                                  "http://localhost@127.0.0.1:" + Port, "ftp://127.0.0.1:" + Port}) {
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Base);
    EXPECT_FALSE(request()) << Base;
  }
  EXPECT_TRUE(Server.requests().empty());
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "http://localhost:" + Port);
  // An accepted spelling with the same port gets through, so the silence above was not caused by a
  // dead server.
  EXPECT_TRUE(request());
}

TEST_F(AuthApiClientTest, AnythingButAJsonObjectIsNoAnswer) {
  // The first three bodies are valid objects, refused for their status alone. The rest arrive with
  // a reply that is empty, not an object, not valid UTF-8 or not JSON.
  for (const StandInReply& Reply :
       {StandInReply::json(R"({"status": "invalid_email"})", 400), StandInReply::json(R"({"status": "rate_limited"})", 429),
        StandInReply::json(R"({"status": "sent"})", 500), StandInReply::json(""), StandInReply::json("null"),
        StandInReply::json("[1, 2]"), StandInReply::json("\"sent\""), StandInReply::json("{\"status\": \"s\xff\"}"),
        StandInReply::text("sent")}) {
    Server.override_reply("/auth/otp/request", Reply);
    EXPECT_FALSE(request()) << Reply.Status << " " << Reply.Body;
  }
  Server.override_reply("/auth/otp/request", StandInReply::json("{}"));
  // An empty object is still an answer; judging its members is left to the caller.
  EXPECT_EQ(request(), auth_api_client::Json::object());

  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:" + std::to_string(test::refused_port()));
  EXPECT_FALSE(request());
}

TEST_F(AuthApiClientTest, AServerThatNeverAnswersIsNoAnswerAfterTheTimeOut) {
  // The answer would come only after the generous wait: none means the time-out ended the request.
  StandInReply Hang = StandInReply::json(R"({"status": "sent"})");
  Hang.DelayMs = test::GENEROUS_WAIT_MS;
  Server.override_reply("/auth/otp/request", Hang);
  // The time-out is in seconds, the delay above in milliseconds.
  EXPECT_FALSE(request(0.3));
}

}  // namespace
}  // namespace qz
