#include "core/auth_service.h"

#include "core/auth_service_fixture.h"
#include "services/net/auth_api_client.h"
#include "support/account_server_stand_in.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace std::chrono;
using test::AccountServerStandIn;
using Fault = AccountServerStandIn::ReceiptFault;

const QString ANA = QStringLiteral("ana@example.org");
const QString PASSWORD = QString::fromLatin1(test::AuthServiceTest::PASSWORD);
const QString NEW_PASSWORD = QStringLiteral("a new password 2");

// The account service wired to the account server's client, the client to the stand-in.
class PasswordRecoveryTest : public test::AuthServiceTest {
 protected:
  void SetUp() override {
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
    Env.set("QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY", AccountServerStandIn::public_key_base64());
    Client.RequestOtp = [](const QString& E, const QString& P, const QString& O, const QString& C, const QString& M,
                           const QString& V) { return auth_api_client::request_otp(E, P, O, C, M, V); };
    Client.VerifyOtp = [](const QString& E, const QString& C, const QString& M, const QString& N) {
      return auth_api_client::verify_otp(E, C, M, N);
    };
    // The stand-in signs with the real time; the service reads the same clock.
    Now = floor<seconds>(system_clock::now());
    Server.set_clock([this] { return Now; });
    // Signing up comes after the clock is set, and it leaves a session open that the tests can
    // look at.
    Code = *sign_up(ANA).RecoveryCode;
  }
  // Goes through both steps, so every call asks for a fresh code first. The answer to the request
  // is dereferenced unchecked, which is why this helper needs a server that replies.
  AuthService::OtpResetResult reset_by_email(const QString& Typed = QStringLiteral("123456")) {
    EXPECT_EQ(service().request_password_reset_otp(ANA)->at("status"), "sent");
    return service().submit_password_reset_otp(ANA, Typed, NEW_PASSWORD);
  }
  // This is a real sign-in: during a lockout it gives false even for the right password, and a
  // wrong one counts as a failed attempt.
  bool has_password(const QString& Password) {
    return service().sign_in(ANA, Password).Status == QLatin1String("ok");
  }
  void lock_out() {
    for (int I = 0; I < 5; ++I) service().sign_in(ANA, QStringLiteral("wrong"));
    // After five wrong passwords even the right one is turned away, which proves the lock and not
    // merely a bad password.
    ASSERT_EQ(service().sign_in(ANA, PASSWORD).Status, "locked");
  }
  static bool same(const AuthService::OtpResetResult& R, bool Reset, const char* Status, int AttemptsLeft) {
    return R.Reset == Reset && R.Status == QLatin1String(Status) && R.AttemptsLeft == AttemptsLeft;
  }

  AccountServerStandIn Server;
  test::ScopedEnv Env;
  QString Code;
};

TEST_F(PasswordRecoveryTest, RecoveryCodeResetsHoweverItIsTypedAndEndsALockout) {
  lock_out();
  QString Grouped;
  // Cuts the code into fours joined by hyphens and lowers its case, so ABCDEFGH would become
  // abcd-efgh. The first group gets no hyphen in front.
  for (int I = 0; I < Code.size(); I += 4) Grouped += (I ? QStringLiteral("-") : QString()) + Code.mid(I, 4).toLower();
  EXPECT_TRUE(service().reset_password_with_recovery_code(QStringLiteral(" ANA@example.org"),
                                                          QStringLiteral("  ") + Grouped + QStringLiteral(" "),
                                                          NEW_PASSWORD));
  // Unlike the emailed code, the recovery code lifts the lockout at once.
  EXPECT_TRUE(stored_state().lockout_until.empty());
  EXPECT_EQ(service().resolve_gate(), QLatin1String(auth_service::GATE_SIGNED_IN));  // the session stays
  EXPECT_TRUE(has_password(NEW_PASSWORD));
  // The same code works again.
  EXPECT_TRUE(service().reset_password_with_recovery_code(ANA, Code, PASSWORD));
  EXPECT_TRUE(has_password(PASSWORD));
  // The recovery code is checked entirely on this computer, so it works without a server.
  EXPECT_TRUE(Server.requests().empty());
}

TEST_F(PasswordRecoveryTest, AWrongRecoveryCodeOrAddressChangesNothing) {
  const QString Hash = repo().get_by_email(ANA)->PasswordHash;
  const AuthState Before = stored_state();
  // Seven rounds go past the five failures that lock sign-in. The unchanged state afterwards shows
  // that wrong recovery codes are not counted towards that lock.
  for (int I = 0; I < 7; ++I) {
    EXPECT_FALSE(service().reset_password_with_recovery_code(ANA, QStringLiteral("AAAABBBBCCCCDDDDEEEEFFFF"), NEW_PASSWORD));
    EXPECT_FALSE(service().reset_password_with_recovery_code(QStringLiteral("nobody@example.org"), Code, NEW_PASSWORD));
  }
  EXPECT_EQ(repo().get_by_email(ANA)->PasswordHash, Hash);
  EXPECT_EQ(stored_state(), Before);
  EXPECT_TRUE(has_password(PASSWORD));
}

TEST_F(PasswordRecoveryTest, EmailedCodeResetsAndTheLockoutKeepsRunning) {
  lock_out();
  EXPECT_TRUE(same(reset_by_email(), true, "ok", 0));
  const auto Sent = Server.requests();
  ASSERT_EQ(Sent.size(), 2u);
  const auto Body = nlohmann::json::parse(Sent[0].Body);
  // The caller gave only the email address; the service adds the other members itself.
  EXPECT_EQ(Body["phone"], "+254 700 000000");
  EXPECT_EQ(Body["organization_name"], "Helping Hands");
  EXPECT_EQ(Body["country"], "Kenya");
  EXPECT_EQ(Body["machine_hash"], MachineHash.toStdString());
  EXPECT_EQ(Body["app_version"], "1.0.0");
  EXPECT_EQ(nlohmann::json::parse(Sent[1].Body)["nonce"].get<std::string>().size(), 32u);

  // The new password is already stored, but the lock still holds; only the passing of time, 61
  // seconds here, lets it in.
  EXPECT_EQ(service().sign_in(ANA, NEW_PASSWORD).Status, "locked");
  Now += seconds(61);
  EXPECT_TRUE(has_password(NEW_PASSWORD));
}

TEST_F(PasswordRecoveryTest, TheServersOwnAnswersPassThrough) {
  Server.set_request_status("rate_limited");
  EXPECT_EQ(service().request_password_reset_otp(ANA),
            auth_service::Json::parse(R"({"retry_after_seconds": 60, "status": "rate_limited"})"));
  Server.set_request_status("sent");
  // Three attempts are used up by three wrong codes: 2 left, then 1, then "too_many_attempts" with
  // 0.
  Server.set_attempts(3);
  EXPECT_TRUE(same(reset_by_email(QStringLiteral("000000")), false, "wrong_code", 2));
  EXPECT_TRUE(same(service().submit_password_reset_otp(ANA, QStringLiteral("000001"), NEW_PASSWORD), false, "wrong_code", 1));
  EXPECT_TRUE(same(service().submit_password_reset_otp(ANA, QStringLiteral("000002"), NEW_PASSWORD), false,
                   "too_many_attempts", 0));
  Server.set_expired(true);
  // The code typed is the right one, so the refusal comes from its age alone.
  EXPECT_TRUE(same(reset_by_email(), false, "expired", 0));
  Server.set_expired(false);

  // Odd replies must not break the service: a missing or empty status becomes "unknown", an
  // attempts_left that is null or a string becomes 0, and "verified" without a usable receipt
  // resets nothing.
  for (const auto& [Body, Status, Left] : std::vector<std::tuple<std::string, const char*, int>>{
           {R"({"attempts_left": 4})", "unknown", 4},
           {R"({"status": "", "attempts_left": null})", "unknown", 0},
           {R"({"status": "paused", "attempts_left": "2"})", "paused", 0},
           {R"({"status": "verified"})", "invalid_receipt", 0},
           {R"({"status": "verified", "receipt": []})", "invalid_receipt", 0}}) {
    Server.override_reply("/auth/otp/verify", test::StandInReply::json(Body));
    EXPECT_TRUE(same(service().submit_password_reset_otp(ANA, QStringLiteral("123456"), NEW_PASSWORD), false, Status,
                     Left))
        << Body;
  }
  EXPECT_TRUE(has_password(PASSWORD));
}

TEST_F(PasswordRecoveryTest, OnlyAReceiptSignedForThisAddressComputerAndRequestReplacesThePassword) {
  // Each round spoils one property of the receipt while the code itself is right, so a correct
  // code alone never replaces the password.
  for (const Fault F : {Fault::OtherEmail, Fault::OtherMachine, Fault::BadSignature, Fault::OtherKey, Fault::Stale,
                        Fault::OtherNonce, Fault::Missing}) {
    Server.set_receipt_fault(F);
    EXPECT_TRUE(same(reset_by_email(), false, "invalid_receipt", 0)) << int(F);
  }
  Server.set_receipt_fault(Fault::None);
  // Without a usable key no receipt can be verified, so even a faultless one is refused.
  Env.set("QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY", std::nullopt);
  EXPECT_TRUE(same(reset_by_email(), false, "invalid_receipt", 0)) << "no key";
  Env.set("QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY", "not base64!");
  EXPECT_TRUE(same(reset_by_email(), false, "invalid_receipt", 0)) << "bad key";
  EXPECT_TRUE(has_password(PASSWORD));

  Env.set("QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY", AccountServerStandIn::public_key_base64());
  // The receipt's address is matched without regard to letter case or surrounding spaces.
  Server.set_receipt_email(" ANA@Example.org ");
  EXPECT_TRUE(same(reset_by_email(), true, "ok", 0));
  EXPECT_TRUE(has_password(NEW_PASSWORD));
}

TEST_F(PasswordRecoveryTest, NoAccountNoRequestAndNoServerNoAnswer) {
  // The service answers this itself, from the accounts it holds, and asks the server nothing.
  EXPECT_EQ(service().request_password_reset_otp(QStringLiteral("nobody@example.org")),
            auth_service::Json({{"status", "not_found"}}));
  EXPECT_TRUE(Server.requests().empty());

  // A verified code for an address that has no account here replaces nothing.
  ASSERT_TRUE(auth_api_client::request_otp(QStringLiteral("ghost@example.org"), {}, {}, {}, MachineHash, {}));
  // The code was requested through the client directly, since the service would not ask for an
  // unknown address. The server accepts it, and the service then finds no account to change.
  EXPECT_TRUE(same(service().submit_password_reset_otp(QStringLiteral("ghost@example.org"), QStringLiteral("123456"),
                                                       NEW_PASSWORD),
                   false, "not_found", 0));

  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:" + std::to_string(test::refused_port()));
  // A request that gets no reply gives an empty optional, whereas submitting a code reports the
  // same condition as the status "offline".
  EXPECT_FALSE(service().request_password_reset_otp(ANA));
  EXPECT_TRUE(same(service().submit_password_reset_otp(ANA, QStringLiteral("123456"), NEW_PASSWORD), false, "offline", 0));
}

}  // namespace
}  // namespace qz
