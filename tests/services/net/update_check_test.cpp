#include "services/net/update_check.h"

#include "core/crash_logger.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

namespace qz::update_check {
namespace {

using test::StandInReply;

class UpdateCheckTest : public ::testing::Test {
 protected:
  UpdateCheckTest() {
    Env.set("no_proxy", "*");
    Env.set("TARNWELL_ACCOUNT_API_BASE_URL", std::nullopt);
    use_base(Server.base_url());
  }
  void use_base(const std::string& Base) { Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Base); }

  test::StandInServer Server;
  test::ScopedEnv Env;
};

// An answer needs a success status and a body that parses as a JSON object. The 404 and 500 rows
// carry a valid object, so the status alone must rule them out, and null and an array show that
// valid JSON is not enough.
TEST_F(UpdateCheckTest, RepliesTable) {
  struct Case {
    const char* Name;
    StandInReply Reply;
    const char* Expected;  // the answer as compact JSON, nullptr: none
  };
  const Case Cases[] = {
      {"update available",
       StandInReply::json(R"({"latest_version": "2.4.0", "minimum_supported_version": "1.0.0", "update_available": true,)"
                          R"( "download_url": "https://quillora.example/download", "release_notes_url": null})"),
       R"({"latest_version": "2.4.0", "minimum_supported_version": "1.0.0", "update_available": true, )"
       R"("download_url": "https://quillora.example/download", "release_notes_url": null})"},
      {"up to date", StandInReply::json(R"({"latest_version": "1.0.0", "update_available": false})"),
       R"({"latest_version": "1.0.0", "update_available": false})"},
      // Handed on as sent: extra keys stay, missing keys stay missing.
      {"extra key", StandInReply::json(R"({"x": 1})"), R"({"x": 1})"},
      {"404", StandInReply::json(R"({"update_available": true})", 404), nullptr},
      {"500", StandInReply::json(R"({"update_available": true})", 500), nullptr},
      {"html page", StandInReply::text("<html><body>Down</body></html>"), nullptr},
      {"truncated json", StandInReply::json(R"({"update_available": tr)"), nullptr},
      {"json null", StandInReply::json("null"), nullptr},
      {"json array", StandInReply::json(R"([{"update_available": true}])"), nullptr},
      {"not utf-8", StandInReply::json("{\"latest_version\": \"\xff\"}"), nullptr},
  };
  for (const Case& C : Cases) {
    Server.route("GET", "/version", C.Reply);
    const std::optional<Json> Got = check_for_update();
    if (C.Expected == nullptr) {
      EXPECT_FALSE(Got.has_value()) << C.Name;
    } else {
      ASSERT_TRUE(Got.has_value()) << C.Name;
      // Compares the serialised text, so key order, an added default or a dropped null would show
      // up as a difference.
      EXPECT_EQ(json_text::dumps(*Got), C.Expected) << C.Name;
    }
  }
}

TEST_F(UpdateCheckTest, RequestCarriesPlatformVersionAndAgent) {
  Server.route("GET", "/version", StandInReply::json("{}"));
  ASSERT_TRUE(check_for_update().has_value());
  const auto Requests = Server.requests();
  ASSERT_EQ(Requests.size(), 1u);
  const auto& R = Requests[0];
  EXPECT_EQ(R.header("User-Agent"), "Quillora-Desktop");
  ASSERT_EQ(R.Params.count("platform"), 1u);
  EXPECT_EQ(R.Params.find("platform")->second, platform_name().toStdString());
  EXPECT_EQ(R.Params.find("current_version")->second, "1.0.0");
  // Pins the name outright, since the comparison above takes both sides from the running platform.
  // This holds on Linux builds only.
  EXPECT_EQ(platform_name(), QStringLiteral("linux"));
  EXPECT_TRUE(version_request_url().endsWith(QStringLiteral("/version?platform=linux&current_version=1.0.0")));
}

TEST_F(UpdateCheckTest, BaseAddressRules) {
  Server.route("GET", "/version", StandInReply::json("{}"));
  Server.route("GET", "/api/version", StandInReply::json(R"({"at": "api"})"));
  // IsAsked false means that no request may leave at all, which is stricter than getting no
  // answer.
  struct Case {
    std::string Base;
    bool IsAsked;
    const char* Path;  // where the request went when asked
  };
  const std::string Port = std::to_string(Server.port());
  const Case Cases[] = {
      {Server.base_url() + "///", true, "/version"},
      {"http://localhost:" + Port + "/api", true, "/api/version"},
      // Plain HTTP to another host would carry the user's data in the clear.
      {"http://example.invalid:" + Port, false, nullptr},
      {"http://localhost.example.invalid:" + Port, false, nullptr},
      {"http://localhost@127.0.0.1:" + Port, false, nullptr},
      {"HTTPS://127.0.0.1:" + Port, false, nullptr},
      {"ftp://127.0.0.1:" + Port, false, nullptr},
      {"127.0.0.1:" + Port, false, nullptr},
  };
  for (const Case& C : Cases) {
    // Empties the record so that the count below belongs to this address alone.
    Server.clear_requests();
    use_base(C.Base);
    const bool IsAnswered = check_for_update().has_value();
    EXPECT_EQ(IsAnswered, C.IsAsked) << C.Base;
    const auto Requests = Server.requests();
    ASSERT_EQ(Requests.size(), C.IsAsked ? 1u : 0u) << C.Base;
    if (C.IsAsked) {
      EXPECT_EQ(Requests[0].Path, C.Path) << C.Base;
    }
  }
}

TEST_F(UpdateCheckTest, EmptyOverrideFallsBackToFormerPrefix) {
  Server.route("GET", "/version", StandInReply::json(R"({"from": "former"})"));
  // An empty value counts as not set, so the lookup goes on to the former variable. Its trailing
  // slash is dropped as well, or the path would not match the route.
  use_base("");
  Env.set("TARNWELL_ACCOUNT_API_BASE_URL", Server.base_url() + "/");
  const std::optional<Json> Got = check_for_update();
  ASSERT_TRUE(Got.has_value());
  EXPECT_EQ((*Got)["from"], "former");
}

TEST_F(UpdateCheckTest, SilentServerTimesOutAndRefusedPortGivesNothing) {
  // The notice would come only after the generous wait: none means the time-out ended the check.
  StandInReply Late = StandInReply::json(R"({"latest_version": "2.4.0", "update_available": true})");
  // The reply itself is a valid update notice, held back far longer than the 0.3 s allowed. If the
  // limit were ignored, the check would return a value and the test would fail.
  Late.DelayMs = test::GENEROUS_WAIT_MS;
  Server.route("GET", "/version", Late);
  EXPECT_FALSE(check_for_update(0.3).has_value());

  use_base("http://127.0.0.1:" + std::to_string(test::refused_port()));
  EXPECT_FALSE(check_for_update(0.3).has_value());
}

// A log that cannot be opened reads as empty text, so counting lines in it gives 0 before anything
// has been logged.
QString crash_log_text() {
  QFile Log(crash_logger::LOG_FILE());
  return Log.open(QIODevice::ReadOnly) ? QString::fromUtf8(Log.readAll()) : QString();
}

TEST_F(UpdateCheckTest, AReplyOverTheCapIsDroppedAndLogged) {
  // A JSON object of the given size, so only its length decides.
  const auto padded = [](qint64 Size) {
    // Size counts the whole body: Head has 35 characters and the closing quote and brace 2, so a
    // Size of 100 gets 63 fill characters. Size must be at least 37, or the unsigned subtraction
    // wraps round to a huge length.
    const std::string Head = R"({"update_available": true, "pad": ")";
    return StandInReply::json(Head + std::string(size_t(Size) - Head.size() - 2, 'x') + "\"}");
  };
  const QString Line = QStringLiteral("was larger than 256 kB and was dropped unread");
  Server.route("GET", "/version", padded(MAX_REPLY_BYTES));
  ASSERT_TRUE(check_for_update().has_value());  // at the cap: read
  // The log may already hold such lines from earlier checks, so the test measures the increase:
  // two oversized replies, two new lines.
  const qsizetype Before = crash_log_text().count(Line);
  // One byte over the cap tests the exact limit, and 4 MiB a reply far beyond it.
  for (const qint64 Size : {MAX_REPLY_BYTES + 1, qint64(4) * 1024 * 1024}) {
    Server.route("GET", "/version", padded(Size));
    EXPECT_FALSE(check_for_update().has_value()) << Size;
  }
  EXPECT_EQ(crash_log_text().count(Line), Before + 2);
}

TEST(UpdateCheckEncodingTest, FormEncoding) {
  struct Case {
    const char* In;
    const char* Out;
  };
  // A space becomes a plus sign, so a real plus must be written as %2B to stay distinct. Other
  // characters are escaped per UTF-8 byte: the last row is one character of two bytes and gives
  // two escapes.
  const Case Cases[] = {
      {"1.0.0", "1.0.0"}, {"a b", "a+b"}, {"x_y-z.~", "x_y-z.~"}, {"a&b=c+d", "a%26b%3Dc%2Bd"}, {"\xc3\xa9", "%C3%A9"},
  };
  for (const Case& C : Cases) EXPECT_EQ(form_encode(QString::fromUtf8(C.In)), QString::fromLatin1(C.Out)) << C.In;
}

}  // namespace
}  // namespace qz::update_check
