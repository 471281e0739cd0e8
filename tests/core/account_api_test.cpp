#include "core/account_api.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(AccountApiTest, OnlyHttpsOrPlainHttpToThisMachine) {
  struct Case {
    const char* Url;
    bool IsAllowed;
  };
  const Case Cases[] = {
      {"https://accounts.example.org", true},
      {"https://accounts.example.org/api/v1", true},
      {"HTTPS://Accounts.Example.org", true},
      {"http://localhost", true},
      {"http://localhost:8080", true},
      {"http://127.0.0.1:5000/base", true},
      {"http://accounts.example.org", false},
      // Each of these begins like a local address but names another host.
      {"http://localhost.evil.example", false},
      {"http://localhost@evil.example", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://127.0.0.1:80@evil.example", false},
      {"http://localhost\\@evil.example", false},
      {"http://localhost#@evil.example", false},
      {"http://localhost?@evil.example", false},
      // User info is refused even where the host is fine.
      {"http://user@localhost", false},
      {"https://user:secret@accounts.example.org", false},
      {"http://[::1]:8080", false},
      {"ftp://localhost", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:accounts.example.org", false},
      {"//accounts.example.org", false},
      {" https://accounts.example.org", false},
      {"", false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(account_api::is_allowed_base_url(QString::fromUtf8(C.Url)), C.IsAllowed) << C.Url;
  }
}

TEST(AccountApiTest, RequestsThatNameTheUserNeedThePrefixAsWritten) {
  struct Case {
    const char* Url;
    bool MaySend;
  };
  const Case Cases[] = {
      {"https://accounts.example.org/geo", true},
      {"http://localhost:8765/geo", true},
      {"http://127.0.0.1:8765/auth/otp/request", true},
      // Allowed once parsed, but not written with the prefix.
      {"HTTPS://accounts.example.org/geo", false},
      {"HTTP://127.0.0.1:8765/geo", false},
      {"Http://localhost:8765/geo", false},
      {"http://LOCALHOST:8765/geo", false},
      // The prefix alone is not enough either.
      {"http://localhost.evil.example/geo", false},
      {"http://localhost@evil.example/geo", false},
      {"http://127.0.0.1.evil.example/geo", false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(account_api::may_send_to(QString::fromUtf8(C.Url)), C.MaySend) << C.Url;
  }
}

TEST(AccountApiTest, BaseUrlFromTheSettingWithoutTrailingSlashes) {
  test::ScopedEnv Env;
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", std::nullopt);
  Env.set("TARNWELL_ACCOUNT_API_BASE_URL", std::nullopt);
  EXPECT_EQ(account_api::base_url(), QString::fromLatin1(account_api::DEFAULT_BASE_URL));
  EXPECT_TRUE(account_api::is_allowed_base_url(account_api::base_url()));

  Env.set("TARNWELL_ACCOUNT_API_BASE_URL", "http://127.0.0.1:9/old/");
  EXPECT_EQ(account_api::base_url(), QStringLiteral("http://127.0.0.1:9/old"));
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "https://a.example///");
  EXPECT_EQ(account_api::base_url(), QStringLiteral("https://a.example"));
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "");  // empty counts as unset
  EXPECT_EQ(account_api::base_url(), QStringLiteral("http://127.0.0.1:9/old"));
}

}  // namespace
}  // namespace qz
