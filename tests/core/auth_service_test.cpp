/*
 * Takes an AuthService through an account's life (sign-up, gate, sign-in, lockout, sign-out) on a
 * real database and state file in a temporary folder. The fixture builds the service at the first
 * service() call, and restart() replaces it with one on the same files, so whatever holds after a
 * restart must have come from disk. Time passes only when a test moves Now, which the service
 * reads through a callback. Settings such as Secret are copied when the service is built, so a
 * change to them has to come before that. The last two tests check the e-mail and recovery code
 * rules as plain functions.
 */
#include "core/auth_service.h"

#include "core/auth_service_fixture.h"
#include "core/crash_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <atomic>
#include <thread>

namespace qz {
namespace {

using namespace std::chrono;
using namespace auth_service;
using test::AuthServiceTest;

const QString PASSWORD = QString::fromLatin1(AuthServiceTest::PASSWORD);

// The gate constants are char pointers; as QString they compare by text with what resolve_gate()
// returns.
QString gate(const char* Name) { return QString::fromLatin1(Name); }

TEST_F(AuthServiceTest, SignUpSignsTheNewAccountInAndTheFirstIsOwner) {
  EXPECT_EQ(service().resolve_gate(), gate(GATE_SIGNUP));
  const AuthService::SignUpResult First = sign_up(QStringLiteral("  Ana@Example.org "));
  ASSERT_TRUE(First.Success);
  EXPECT_EQ(First.Message, QStringLiteral("Account created."));
  ASSERT_TRUE(First.RecoveryCode);
  EXPECT_EQ(service().resolve_gate(), gate(GATE_SIGNED_IN));
  const auto Session = service().current_session();
  ASSERT_TRUE(Session);
  // The fixture passes the name, phone and organization with stray blanks, so this also proves
  // trimming. The country is not part of the session map.
  EXPECT_EQ(*Session, (AuthService::SessionMap{{QStringLiteral("email"), QStringLiteral("ana@example.org")},
                                               {QStringLiteral("full_name"), QStringLiteral("Ana Lopez")},
                                               {QStringLiteral("phone"), QStringLiteral("+254 700 000000")},
                                               {QStringLiteral("role"), QStringLiteral("Owner")},
                                               {QStringLiteral("organization_name"), QStringLiteral("Helping Hands")}}));
  const UserAccount Ana = *repo().get_by_email(QStringLiteral("ana@example.org"));
  // Signing up opens a session but does not count as a login; suggested_login_email() depends on
  // that difference.
  EXPECT_FALSE(Ana.LastLoginAt);
  EXPECT_EQ(Ana.CreatedAt, QStringLiteral("2025-01-31T09:00:00+00:00"));
  EXPECT_NE(Ana.RecoveryHash, *First.RecoveryCode);
  // Kept for 30 days, across a restart.
  const AuthState Stored = stored_state();
  EXPECT_EQ(Stored.session_email, QStringLiteral("ana@example.org"));
  // 31 January plus 30 days: 28 days reach 28 February 2025, two more give 2 March.
  EXPECT_EQ(Stored.session_expires_at, QStringLiteral("2025-03-02T09:00:00+00:00"));
  EXPECT_EQ(Stored.session_token->size(), 64);

  // Duplicates are found after trimming and lower-casing, so another spelling of the same address
  // is refused and gets no recovery code.
  EXPECT_EQ(sign_up(QStringLiteral("ANA@example.ORG")).Message, QStringLiteral("An account with this email already exists."));
  EXPECT_FALSE(sign_up(QStringLiteral("ana@example.org ")).RecoveryCode);
  EXPECT_EQ(stored_state(), Stored);  // a refused sign-up writes nothing
  ASSERT_TRUE(sign_up(QStringLiteral("ben@example.org")).Success);
  EXPECT_EQ(repo().get_by_email(QStringLiteral("ben@example.org"))->Role, QStringLiteral("Staff"));
  // A second sign-up takes the session over from the first account.
  EXPECT_EQ(service().current_session()->value(QStringLiteral("email")), QStringLiteral("ben@example.org"));
}

TEST_F(AuthServiceTest, StoredHashesAreBcryptAtCostTwelve) {
  // The fixture's setup uses cost 4 for speed, so this test builds its own service with the real
  // cost.
  AuthServiceSetup Setup = setup();
  Setup.BcryptCost = BCRYPT_COST;
  AuthService Real(Setup);
  ASSERT_TRUE(Real.sign_up(QStringLiteral("A"), QStringLiteral("a@example.org"), {}, {}, {}, PASSWORD).Success);
  const UserAccount User = *repo().get_by_email(QStringLiteral("a@example.org"));
  EXPECT_TRUE(User.PasswordHash.startsWith(QStringLiteral("$2b$12$")));
  EXPECT_TRUE(User.RecoveryHash.startsWith(QStringLiteral("$2b$12$")));
  // A bcrypt text is 60 characters: 7 for the "$2b$12$" prefix, 22 of salt and 31 of hash.
  EXPECT_EQ(User.PasswordHash.size(), 60);
}

// The gate weighs two things: whether an account exists at all, and whether the stored session is
// still running and names one of them.
TEST_F(AuthServiceTest, GateNeedsAnUnexpiredSessionOfAnExistingAccount) {
  AuthState Orphan;
  Orphan.session_token = QString(64, 'e');
  Orphan.session_email = QStringLiteral("gone@example.org");
  Orphan.session_expires_at = QStringLiteral("2025-02-28T09:00:00+00:00");
  auth_state::save_state(Orphan, state_file());
  EXPECT_EQ(service().resolve_gate(), gate(GATE_SIGNUP));  // no accounts at all

  repo().create(UserAccount{std::nullopt, QStringLiteral("Ana"), QStringLiteral("ana@example.org"), {}, {}, {},
                            QStringLiteral("notahash"), QStringLiteral("notahash"), QStringLiteral("Owner"), {}, {}});
  // The same running service now answers differently, so the accounts are looked up at each call.
  // The session is unexpired but names an address without an account, hence login.
  EXPECT_EQ(service().resolve_gate(), gate(GATE_LOGIN));
  EXPECT_FALSE(service().current_session());

  Orphan.session_email = QStringLiteral("ana@example.org");
  // Now is 09:00 UTC on 31 January. An end one microsecond later still counts, while 11:00+02:00
  // is that same instant written in another zone and has therefore ended. An end that is empty or
  // cannot be read closes the session instead of leaving it open.
  for (const auto& [End, Expected] : std::vector<std::pair<QString, const char*>>{
           {QStringLiteral("2025-01-31T09:00:00.000001+00:00"), GATE_SIGNED_IN},
           {QStringLiteral("2025-01-31T09:00:00+00:00"), GATE_LOGIN},  // its end is now: ended
           {QStringLiteral("2025-01-31T11:00:00+02:00"), GATE_LOGIN},
           {QStringLiteral("2025-02-01T09:00:00"), GATE_LOGIN},        // no offset: unreadable
           {QString(), GATE_LOGIN}}) {
    Orphan.session_expires_at = End;
    auth_state::save_state(Orphan, state_file());
    // The state file was written behind the service's back; a new service has to start from it.
    restart();
    EXPECT_EQ(service().resolve_gate(), gate(Expected)) << End.toStdString();
  }
}

TEST_F(AuthServiceTest, SessionsLastADayOrThirtyAcrossRestarts) {
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  struct Case {
    bool KeepSignedIn;
    hours After;
    const char* Gate;
  };
  // A plain session lasts 24 hours and a kept one 720. The last pair tries 719 hours and exactly
  // 720, which shows that the end itself is already outside the session.
  for (const Case& C : {Case{false, hours(23), GATE_SIGNED_IN}, Case{false, hours(25), GATE_LOGIN},
                        Case{true, hours(24 * 30 - 1), GATE_SIGNED_IN}, Case{true, hours(24 * 30), GATE_LOGIN}}) {
    const auto SignedInAt = Now;
    ASSERT_EQ(service().sign_in(QStringLiteral("ana@example.org"), PASSWORD, C.KeepSignedIn).Status, "ok");
    Now += C.After;
    restart();
    EXPECT_EQ(service().resolve_gate(), gate(C.Gate)) << C.After.count();
    // Moves past the longest possible session, so that no case can pass on a session left by the
    // one before.
    Now = SignedInAt + hours(24 * 31);
  }
  // Four sign-ins took place, each 31 days after the last. The fourth is 93 days after 31 January,
  // which is 4 May.
  EXPECT_EQ(repo().get_by_email(QStringLiteral("ana@example.org"))->LastLoginAt, QStringLiteral("2025-05-04T09:00:00+00:00"));
}

TEST_F(AuthServiceTest, SignInAnswersAndTheLockout) {
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  EXPECT_EQ(service().sign_in(QStringLiteral("  ANA@example.org "), PASSWORD).Status, "ok");
  // Only the e-mail is trimmed; a blank in the password is part of it.
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), PASSWORD + QLatin1Char(' ')).Status, "wrong_password");
  // Unknown addresses are never locked and leave no counter, so guesses at random addresses cannot
  // fill the state file.
  for (int I = 0; I < 10; ++I) EXPECT_EQ(service().sign_in(QStringLiteral("nobody@example.org"), PASSWORD).Status, "not_found");
  EXPECT_FALSE(stored_state().failed_attempts.count(QStringLiteral("nobody@example.org")));

  // One wrong already; a right password clears it.
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), PASSWORD).Status, "ok");
  EXPECT_FALSE(stored_state().failed_attempts.count(QStringLiteral("ana@example.org")));
  // Four failures stay below the limit of five only because the success above reset the count;
  // with the earlier failure still counted, the last of these would already lock.
  for (int I = 0; I < 4; ++I) EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral("x")).Status, "wrong_password");
  const AuthService::SignInResult Fifth = service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral("x"));
  EXPECT_EQ(Fifth.Status, "locked");
  EXPECT_EQ(Fifth.Info, (std::map<QString, int>{{QStringLiteral("seconds_remaining"), 60}}));

  Now += seconds(15);
  restart();  // the lockout is in the state file
  // The right password is refused too while the lock runs, with 60 - 15 = 45 seconds left.
  const AuthService::SignInResult Right = service().sign_in(QStringLiteral("ana@example.org"), PASSWORD);
  EXPECT_EQ(Right.Status, "locked");
  EXPECT_EQ(Right.Info.at(QStringLiteral("seconds_remaining")), 45);
  // The lock itself set the count back to 0, and an attempt made during the lock does not raise
  // it.
  EXPECT_EQ(stored_state().failed_attempts.at(QStringLiteral("ana@example.org")), 0);  // nothing counted

  // 15 + 45 = 60 seconds: at the exact end of the lock sign-in works again.
  Now += seconds(45);
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), PASSWORD).Status, "ok");
  // Success also forgets the doubled length, so a later lock starts from 60 seconds again.
  EXPECT_FALSE(stored_state().lockout_seconds.count(QStringLiteral("ana@example.org")));
}

TEST_F(AuthServiceTest, AStoredTextThatIsNoBcryptHashIsAWrongPassword) {
  repo().create(UserAccount{std::nullopt, QStringLiteral("Ana"), QStringLiteral("ana@example.org"), {}, {}, {},
                            QStringLiteral("notahash"), QStringLiteral("notahash"), QStringLiteral("Owner"), {}, {}});
  // The password typed here equals the stored text, so a plain comparison would let it in. A text
  // that bcrypt cannot parse has to count as a mismatch, neither a match nor an exception.
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral("notahash")).Status, "wrong_password");
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral("no")).Status, "wrong_password");
  // Such failures count toward the lockout like any other wrong password.
  EXPECT_EQ(stored_state().failed_attempts.at(QStringLiteral("ana@example.org")), 2);
  EXPECT_FALSE(service().reset_password_with_recovery_code(QStringLiteral("ana@example.org"), QStringLiteral("notahash"),
                                                           QStringLiteral("new")));
}

// bcrypt uses at most 72 bytes of a password. With 76 given at sign-up, the first 72 are enough, a
// different tail is ignored, and 71 are too few.
TEST_F(AuthServiceTest, OnlyThePasswordsFirstSeventyTwoBytesCount) {
  const QString Long = QString(72, QLatin1Char('p'));
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org"), Long + QStringLiteral("tail")).Success);
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), Long).Status, "ok");
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), Long + QStringLiteral("other")).Status, "ok");
  EXPECT_EQ(service().sign_in(QStringLiteral("ana@example.org"), Long.left(71)).Status, "wrong_password");
}

TEST_F(AuthServiceTest, SignOutEndsTheSessionAndKeepsLockouts) {
  service().sign_out();
  EXPECT_TRUE(QFile::exists(state_file().Path));  // written also without a session
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  // Three failures, fewer than the five that lock, leave a count for sign-out to preserve. If
  // sign-out wiped it, signing out would be a way to start guessing afresh.
  for (int I = 0; I < 3; ++I) service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral("x"));
  service().sign_out();
  restart();
  EXPECT_EQ(service().resolve_gate(), gate(GATE_LOGIN));
  EXPECT_EQ(stored_state().failed_attempts.at(QStringLiteral("ana@example.org")), 3);
}

TEST_F(AuthServiceTest, SuggestsTheAccountThatSignedInLast) {
  EXPECT_EQ(service().suggested_login_email(), QString());
  for (const char* Email : {"ana@example.org", "ben@example.org", "cleo@example.org"})
    ASSERT_TRUE(sign_up(QString::fromLatin1(Email)).Success);
  // No account has a login time yet, since sign-up records none; the answer is then the account
  // created first.
  EXPECT_EQ(service().suggested_login_email(), QStringLiteral("ana@example.org"));
  service().sign_in(QStringLiteral("cleo@example.org"), PASSWORD);
  // Without this step both logins would carry the same time and the latest could not be told.
  Now += seconds(1);
  service().sign_in(QStringLiteral("ben@example.org"), PASSWORD);
  EXPECT_EQ(service().suggested_login_email(), QStringLiteral("ben@example.org"));
}

TEST_F(AuthServiceTest, AFailedStateWriteAfterSignUpKeepsTheAccountAndItsCode) {
  // Has to precede sign_up(), because the first service() call copies the secret into the service.
  Secret.clear();  // the secure store could not be read: nothing can be saved
  const QString LogFile = crash_logger::LOG_FILE();
  // Starts with no log, so the text found below was written by this sign-up.
  QFile::remove(LogFile);
  const AuthService::SignUpResult Result = sign_up(QStringLiteral("ana@example.org"), QStringLiteral("pässword-1"));
  // The account is already in the database when the state write fails. Reporting failure would
  // lose the recovery code, which is stored only as a hash and could not be shown again.
  ASSERT_TRUE(Result.Success);
  EXPECT_EQ(Result.Message, QStringLiteral("Account created."));
  ASSERT_TRUE(Result.RecoveryCode);
  EXPECT_EQ(service().resolve_gate(), gate(GATE_SIGNED_IN));  // for this run
  EXPECT_FALSE(QFile::exists(state_file().Path));
  restart();
  // The session lived in memory only. The account outlasted the restart, so the gate asks for a
  // login and not for a sign-up.
  EXPECT_EQ(service().resolve_gate(), gate(GATE_LOGIN));

  QFile Log(LogFile);
  ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
  const QString Logged = QString::fromUtf8(Log.readAll());
  EXPECT_TRUE(Logged.contains(QStringLiteral("Saving the sign-in state")));
  const UserAccount Ana = *repo().get_by_email(QStringLiteral("ana@example.org"));
  // The failure is logged, but neither the password, the recovery code nor their hashes may appear
  // in the log.
  for (const QString& Secret : {QStringLiteral("pässword-1"), *Result.RecoveryCode, Ana.PasswordHash, Ana.RecoveryHash})
    EXPECT_FALSE(Logged.contains(Secret));
}

TEST_F(AuthServiceTest, SignInOnAWorkerBesideTheGate) {
  // Also creates the service before the thread starts; service() builds it on first use without a
  // lock, so two threads must not both make that first call.
  ASSERT_TRUE(sign_up(QStringLiteral("ana@example.org")).Success);
  service().sign_out();
  std::atomic<bool> Done{false};
  QString Status;
  std::thread Worker([&] {
    // Three failures stay under the limit of five, so the right password that follows is not met
    // by a lock.
    for (int I = 0; I < 3; ++I) service().sign_in(QStringLiteral("ana@example.org"), QStringLiteral("wrong"));
    Status = service().sign_in(QStringLiteral("ana@example.org"), PASSWORD, false).Status;
    Done = true;
  });
  QSet<QString> Seen;
  while (!Done) Seen << service().resolve_gate();
  // Status is a plain QString written by the worker; joining first makes it safe to read here.
  Worker.join();
  EXPECT_EQ(Status, QStringLiteral("ok"));
  EXPECT_TRUE(Seen.contains(gate(GATE_LOGIN)));
  // The account exists throughout, so a sign-up answer at any moment would mean the gate misread
  // the store while the worker was busy.
  EXPECT_FALSE(Seen.contains(gate(GATE_SIGNUP)));
  EXPECT_EQ(service().resolve_gate(), gate(GATE_SIGNED_IN));
  EXPECT_EQ(stored_state().session_email, QStringLiteral("ana@example.org"));
}

TEST(AuthServiceRulesTest, EmailRule) {
  struct Case {
    const char* Email;
    bool IsValid;
  };
  // After trimming, the address needs exactly one @ with text before it, a dot in the domain with
  // text on both sides, and no blank inside. The no-break space counts as a blank, which is why
  // the cases are decoded as UTF-8.
  for (const Case& C : {Case{"a@b.c", true}, Case{"  ana.lopez@mail.example.org\t", true}, Case{"a@b.c.d", true},
                        Case{"ana@example", false}, Case{"a@@b.c", false}, Case{"a@b@c.d", false},
                        Case{"an a@b.c", false}, Case{"a@b.c\u00a0x", false}, Case{"@b.c", false}, Case{"a@.c", false},
                        Case{"a@b.", false}, Case{"", false}})
    EXPECT_EQ(is_valid_email(QString::fromUtf8(C.Email)), C.IsValid) << C.Email;
  EXPECT_FALSE(is_valid_email(QString()));
}

TEST(AuthServiceRulesTest, RecoveryCodes) {
  QSet<QString> Codes;
  // Fifty codes without a repeat would catch a generator that returns a constant or has very few
  // outcomes.
  for (int I = 0; I < 50; ++I) {
    const QString Code = generate_recovery_code();
    EXPECT_EQ(Code.size(), RECOVERY_CODE_LENGTH);
    for (const QChar C : Code) EXPECT_TRUE(QString::fromLatin1(RECOVERY_CODE_ALPHABET).contains(C)) << Code.toStdString();
    Codes << Code;
  }
  EXPECT_EQ(Codes.size(), 50);
  // Hyphens, blanks and letter case are dropped, so a code may be typed in any of these ways and
  // still match the hash.
  for (const char* Typed : {"ABCD-EFGH-JKLM-NPQR-STUV-WXYZ", " abcd efgh jklm npqr stuv wxyz ", "abcdEFGHjklmNPQRstuvWXYZ"})
    EXPECT_EQ(normalize_recovery_code(QString::fromLatin1(Typed)), QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"));
  EXPECT_EQ(normalize_recovery_code(QString()), QString());
}

}  // namespace
}  // namespace qz
