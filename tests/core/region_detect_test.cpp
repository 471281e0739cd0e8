#include "core/region_detect.h"

#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

using test::StandInReply;

class RegionDetectTest : public ::testing::Test {
 protected:
  void use_base(const std::string& Base) { Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Base); }

  test::StandInServer Server;
  test::ScopedEnv Env;
};

TEST(RegionDetectRulesTest, ShouldDetectOnlyInDefault) {
  EXPECT_TRUE(region_detect::should_detect(QStringLiteral("default")));
  for (const char* Source : {"detected", "user", "Default", ""}) {
    EXPECT_FALSE(region_detect::should_detect(QString::fromLatin1(Source))) << Source;
  }
}

TEST_F(RegionDetectTest, RepliesTable) {
  struct Case {
    const char* Name;
    StandInReply Reply;
    const char* Expected;  // nullptr: none
  };
  const std::string Pad(70, 'x');
  const Case Cases[] = {
      {"good", StandInReply::json(R"({"country": "IN"})"), "IN"},
      {"lower case", StandInReply::json(R"({"country": "in"})"), "IN"},
      {"extra members", StandInReply::json(R"({"country" : "GB", "x": 1})"), "GB"},
      {"bare code", StandInReply::text("de\n"), "DE"},
      {"long body, code first", StandInReply::json(R"({"country": "FR", "pad": ")" + std::string(100000, 'y') + "\"}"),
       "FR"},
      // The 64th byte cuts a two-byte character; the broken byte is dropped, not replaced.
      {"cut UTF-8", StandInReply::text(std::string(61, ' ') + "ke\xC3\xA9"), "KE"},
      {"member after 64 bytes", StandInReply::json(R"({"pad": ")" + Pad + R"(", "country": "IN"})"), nullptr},
      {"not in the table", StandInReply::json(R"({"country": "ZZ"})"), nullptr},
      {"three letters", StandInReply::json(R"({"country": "IND"})"), nullptr},
      {"unknown", StandInReply::text("unknown"), nullptr},
      {"empty", StandInReply::text(""), nullptr},
      {"404", StandInReply::json(R"({"country": "IN"})", 404), nullptr},
      {"500", StandInReply::json(R"({"country": "IN"})", 500), nullptr},
  };
  use_base(Server.base_url());
  for (const Case& C : Cases) {
    Server.route("GET", "/geo", C.Reply);
    const std::optional<QString> Got = region_detect::detect_territory();
    if (C.Expected == nullptr) {
      EXPECT_FALSE(Got.has_value()) << C.Name << ": " << Got.value_or(QString()).toStdString();
    } else {
      EXPECT_EQ(Got, QString::fromLatin1(C.Expected)) << C.Name;
    }
  }
  const auto Requests = Server.requests();
  ASSERT_EQ(Requests.size(), std::size(Cases));
  EXPECT_EQ(Requests.front().Method, "GET");
  EXPECT_EQ(Requests.front().header("User-Agent"), "Quillora-Desktop");
}

TEST_F(RegionDetectTest, TrailingSlashesAndLocalhostWithPort) {
  Server.route("GET", "/geo", StandInReply::json(R"({"country": "IN"})"));
  use_base(Server.base_url() + "///");
  EXPECT_EQ(region_detect::detect_territory(), QStringLiteral("IN"));
  use_base("http://localhost:" + std::to_string(Server.port()) + "/");
  EXPECT_EQ(region_detect::detect_territory(), QStringLiteral("IN"));
  EXPECT_EQ(Server.count("GET", "/geo"), 2u);
}

TEST_F(RegionDetectTest, SilentServerTimesOut) {
  // The answer would come only after the generous wait: none means the time-out ended the look-up.
  StandInReply Slow = StandInReply::json(R"({"country": "IN"})");
  Slow.DelayMs = test::GENEROUS_WAIT_MS;
  Server.route("GET", "/geo", Slow);
  use_base(Server.base_url());
  EXPECT_FALSE(region_detect::detect_territory(0.1).has_value());
}

TEST_F(RegionDetectTest, RefusedAddressesAreNeverContacted) {
  Server.route("GET", "/geo", StandInReply::json(R"({"country": "IN"})"));
  const std::string Port = std::to_string(Server.port());
  // The first two begin with "http://localhost": the first would leave the machine, the second
  // would reach the stand-in if the prefix alone decided.
  // The next three name the stand-in in a letter case the parsed check reads as allowed: only
  // the prefix as written refuses them.
  for (const std::string& Base : {"http://localhost.evil.example:" + Port, "http://localhost@127.0.0.1:" + Port,
                                  "http://example.invalid:" + Port, "HTTP://127.0.0.1:" + Port,
                                  "Http://localhost:" + Port, "http://LOCALHOST:" + Port}) {
    use_base(Base);
    EXPECT_FALSE(region_detect::detect_territory().has_value()) << Base;
  }
  EXPECT_EQ(Server.requests().size(), 0u);

  use_base("http://127.0.0.1:" + std::to_string(test::refused_port()));
  EXPECT_FALSE(region_detect::detect_territory().has_value());
}

}  // namespace
}  // namespace qz
