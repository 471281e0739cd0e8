// Every request to the account server follows one rule for the address it may go to: the same
// base address is refused or asked by the region look-up, the version notice and both
// password-reset code requests alike.
#include "core/region_detect.h"
#include "services/net/auth_api_client.h"
#include "services/net/update_check.h"

#include "support/http_stand_in.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using test::StandInReply;

TEST(AccountServerAddressesTest, EveryClientAsksOrRefusesTheSameAddresses) {
  test::StandInServer Server;
  Server.route("GET", "/geo", StandInReply::json(R"({"country": "IN"})"));
  Server.route("GET", "/version", StandInReply::json(R"({"update_available": false})"));
  Server.route("GET", "/api/version", StandInReply::json(R"({"update_available": false})"));
  Server.route("POST", std::string(auth_api_client::REQUEST_OTP_PATH), StandInReply::json(R"({"status": "sent"})"));
  Server.route("POST", std::string(auth_api_client::VERIFY_OTP_PATH), StandInReply::json(R"({"status": "ok"})"));
  test::ScopedEnv Env;
  Env.set("no_proxy", "*");
  Env.set("TARNWELL_ACCOUNT_API_BASE_URL", std::nullopt);

  // Each client and whether it got an answer.
  const std::vector<std::pair<const char*, std::function<bool()>>> Clients{
      {"region look-up", [] { return region_detect::detect_territory().has_value(); }},
      {"version notice", [] { return update_check::check_for_update().has_value(); }},
      {"code request",
       [] {
         return auth_api_client::request_otp(QStringLiteral("a@b.example"), QString(), QStringLiteral("Org"),
                                             QStringLiteral("IN"), QStringLiteral("m"), QStringLiteral("1.0.0"))
             .has_value();
       }},
      {"code check",
       [] {
         return auth_api_client::verify_otp(QStringLiteral("a@b.example"), QStringLiteral("123456"), QStringLiteral("m"),
                                            QStringLiteral("n"))
             .has_value();
       }},
  };
  struct Case {
    std::string Base;
    bool IsAsked;
  };
  const std::string Port = std::to_string(Server.port());
  const Case Cases[] = {
      {"http://127.0.0.1:" + Port, true},
      {"http://localhost:" + Port, true},
      {"http://127.0.0.1:" + Port + "///", true},
      // The stand-in, but not written with one of the prefixes exactly: letter case counts.
      {"http://LOCALHOST:" + Port, false},
      {"http://LocalHost:" + Port, false},
      {"HTTP://127.0.0.1:" + Port, false},
      {"Http://localhost:" + Port, false},
      {"HTTPS://127.0.0.1:" + Port, false},
      // The prefix as written, naming the stand-in only by disguise.
      {"http://localhost@127.0.0.1:" + Port, false},
      {"http://127.0.0.1:" + Port + "?x=1", false},
      // No prefix at all.
      {"127.0.0.1:" + Port, false},
      {"ftp://127.0.0.1:" + Port, false},
      {"http://[::1]:" + Port, false},
  };
  for (const Case& C : Cases) {
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", C.Base);
    for (const auto& [Name, Ask] : Clients) {
      Server.clear_requests();
      EXPECT_EQ(Ask(), C.IsAsked) << Name << " at " << C.Base;
      EXPECT_EQ(Server.requests().size(), C.IsAsked ? 1u : 0u) << Name << " at " << C.Base;
    }
  }
}

}  // namespace
}  // namespace qz
