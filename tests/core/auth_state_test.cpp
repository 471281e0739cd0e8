/*
 * Checks the signed sign-in record on disk and the lockout arithmetic done on it in memory. Tests
 * save a record with save_state, change the JSON through stored() and store(), and expect
 * load_state to return either the same record or a blank one. The signature depends on both the
 * installation secret and the machine hash, so the tests vary each of them. Lockout times are
 * passed in as arguments, so no test waits for a clock.
 */
#include "core/auth_state.h"

#include "errors.h"

#include "support/temp_dir.h"
#include "utils/dates.h"
#include "utils/json_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <filesystem>
#include <functional>

namespace qz {
namespace {

using namespace std::chrono;
using json_text::Json;

const system_clock::time_point T0 = sys_days(year_month_day{year(2025), month(1), day(31)}) + hours(9);

class AuthStateTest : public test::TempDirTest {
 protected:
  // The path is the same for every call; only the key material differs. Two calls with different
  // arguments therefore read one file with two keys.
  auth_state::StateFile file(QByteArray Secret = QByteArray(32, 's'), QString Machine = QString(64, 'a')) const {
    return {path(QStringLiteral("auth.state")), std::move(Secret), std::move(Machine)};
  }
  // Fills each member, so that one lost in saving shows up as a difference. The ë tests the
  // escaping and the half second tests that the time text is kept as it is.
  static AuthState sample() {
    AuthState State;
    State.session_token = QString(64, 'e');
    State.session_email = QStringLiteral("zoë@example.org");
    State.session_expires_at = QStringLiteral("2025-03-02T09:00:00.5+00:00");
    State.failed_attempts = {{QStringLiteral("ana@example.org"), 3}};
    State.lockout_until = {{QStringLiteral("ben@example.org"), QStringLiteral("2025-01-31T09:01:00+00:00")}};
    State.lockout_seconds = {{QStringLiteral("ben@example.org"), 120}};
    return State;
  }
  // Dereferences the parse result, so it may be called only while the file holds valid JSON.
  Json stored() const { return *json_text::loads(read_file(path(QStringLiteral("auth.state")))); }
  // Writes the object as given and does not sign it again; an edited object keeps its old hmac.
  void store(const Json& Object, int Indent = 2) const {
    write_file(QStringLiteral("auth.state"),
               QByteArray::fromStdString(json_text::dumps(Object, json_text::Layout::indented(Indent))));
  }
  // Signs Object the documented way (SHA-256 of secret and machine hash as the key, HMAC-SHA256
  // over the sorted, blank-free ASCII JSON) for files that save_state would never write.
  static Json resigned(Json Object, const auth_state::StateFile& File) {
    // The signature cannot cover itself, so it is removed before the text is built. Object is a
    // copy and the caller's stays as it was.
    Object.erase("hmac");
    const QByteArray Material = File.Secret + File.MachineHash.toUtf8();
    unsigned char Key[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(Material.constData()), size_t(Material.size()), Key);
    json_text::Layout Sorted = json_text::Layout::compact_tight();
    // Sorting makes the signed text independent of the order of members in the file.
    Sorted.SortKeys = true;
    const std::string Text = json_text::dumps(Object, Sorted);
    unsigned char Mac[32];
    unsigned Length = 0;
    HMAC(EVP_sha256(), Key, sizeof Key, reinterpret_cast<const unsigned char*>(Text.data()), Text.size(), Mac,
         &Length);
    // toHex gives lower-case digits, the only form load_state accepts.
    Object["hmac"] = QByteArray(reinterpret_cast<const char*>(Mac), int(Length)).toHex().toStdString();
    return Object;
  }
};

TEST_F(AuthStateTest, SavedRecordLoadsBackEqualFromAnOwnerOnlyAsciiFile) {
  // A missing file is the normal first start: it gives a blank record, and reading does not create
  // it.
  EXPECT_EQ(auth_state::load_state(file()), AuthState{});
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("auth.state"))));

  auth_state::save_state(sample(), file());
  EXPECT_EQ(auth_state::load_state(file()), sample());
  const QByteArray Bytes = read_file(path(QStringLiteral("auth.state")));
  EXPECT_TRUE(Bytes.startsWith("{\n  \"session_token\": \"eeee"));
  EXPECT_TRUE(Bytes.contains("\"session_email\": \"zo\\u00eb@example.org\""));
  EXPECT_TRUE(Bytes.contains("\"failed_attempts\": {\n    \"ana@example.org\": 3\n  },"));
  EXPECT_TRUE(Bytes.endsWith("\"\n}"));
  for (const char C : Bytes) EXPECT_LT(static_cast<unsigned char>(C), 0x80);
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(path(QStringLiteral("auth.state")).toStdString()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // The file keeps the members in their written order with hmac last, although the signature is
  // taken over sorted keys.
  EXPECT_EQ(stored().items().begin().key(), "session_token");
  EXPECT_EQ(std::prev(stored().end()).key(), "hmac");
  EXPECT_EQ(auth_state::load_state(file()).session_email, QStringLiteral("zoë@example.org"));

  auth_state::save_state(AuthState{}, file());
  const QByteArray Blank = read_file(path(QStringLiteral("auth.state")));
  // Compares only up to the hmac. Absent session values are written as null and empty maps as {},
  // so the members are the same in each file.
  EXPECT_EQ(Blank.left(Blank.indexOf("  \"hmac\": \"")),
            "{\n  \"session_token\": null,\n  \"session_email\": null,\n  \"session_expires_at\": null,\n"
            "  \"failed_attempts\": {},\n  \"lockout_until\": {},\n  \"lockout_seconds\": {},\n");
  EXPECT_EQ(stored()["hmac"].get<std::string>().size(), 64u);
}

TEST_F(AuthStateTest, AnyChangedValueOrOtherKeyGivesABlankRecord) {
  auth_state::save_state(sample(), file());
  const Json Good = stored();
  struct Case {
    const char* Name;
    std::function<void(Json&)> Edit;
  };
  const Case Cases[] = {
      {"count", [](Json& J) { J["failed_attempts"]["ana@example.org"] = 0; }},
      {"lockout end", [](Json& J) { J["lockout_until"]["ben@example.org"] = "2025-01-31T09:00:00+00:00"; }},
      {"lockout length", [](Json& J) { J["lockout_seconds"]["ben@example.org"] = 60; }},
      {"session e-mail", [](Json& J) { J["session_email"] = "mallory@example.org"; }},
      {"session end", [](Json& J) { J["session_expires_at"] = "2035-03-02T09:00:00+00:00"; }},
      {"cleared lockout", [](Json& J) { J["lockout_until"] = Json::object(); }},
      {"no hmac", [](Json& J) { J.erase("hmac"); }},
      {"other hmac", [](Json& J) { J["hmac"] = std::string(64, '0'); }},
      {"upper-case hmac", [](Json& J) { J["hmac"] = QString::fromStdString(J["hmac"]).toUpper().toStdString(); }},
      {"hmac not text", [](Json& J) { J["hmac"] = 7; }},
  };
  // Each edit starts from the good record and leaves the signature stale, or damages the signature
  // itself. One changed value discards the whole record, not just that member.
  for (const Case& C : Cases) {
    Json Edited = Good;
    C.Edit(Edited);
    store(Edited);
    EXPECT_EQ(auth_state::load_state(file()), AuthState{}) << C.Name;
  }
  // Puts the good file back, so the next three checks fail on the key alone.
  store(Good);
  EXPECT_EQ(auth_state::load_state(file(QByteArray(32, 't'))), AuthState{}) << "another installation";
  EXPECT_EQ(auth_state::load_state(file(QByteArray(32, 's'), QString(64, 'b'))), AuthState{}) << "another computer";
  EXPECT_EQ(auth_state::load_state(file(QByteArray())), AuthState{}) << "no secret";
  // In turn: valid JSON that is not an object, text that is not JSON, bytes that are not UTF-8,
  // and an empty file. Each yields a blank record without an exception.
  for (const QByteArray& Junk : {QByteArray("[1, 2]"), QByteArray("not json"), QByteArray("\xff\xfe"), QByteArray()}) {
    write_file(QStringLiteral("auth.state"), Junk);
    EXPECT_EQ(auth_state::load_state(file()), AuthState{});
  }
}

TEST_F(AuthStateTest, LayoutAndUnknownMembersDoNotMatter) {
  auth_state::save_state(sample(), file());
  Json Reordered = Json::object();
  const Json Good = stored();
  // Reverses the members, which puts hmac first, and then writes them with a different indent; the
  // values are the same, so the signature still fits.
  for (auto It = Good.rbegin(); It != Good.rend(); ++It) Reordered[It.key()] = It.value();
  store(Reordered, 7);
  EXPECT_EQ(auth_state::load_state(file()), sample());

  Json Extra = Good;
  Extra["written_by"] = "a later version";
  // The signature covers members this code does not know, so the added one needs a new signature.
  // A loader that signed only the known members would reject this file.
  store(resigned(Extra, file()));
  EXPECT_EQ(auth_state::load_state(file()), sample());

  QByteArray Crlf = read_file(path(QStringLiteral("auth.state")));
  // Line ends lie between JSON tokens and vanish in parsing, so converting them does not break the
  // signature.
  write_file(QStringLiteral("auth.state"), Crlf.replace("\n", "\r\n"));
  EXPECT_EQ(auth_state::load_state(file()), sample());
}

TEST_F(AuthStateTest, WithoutTheSecretNothingIsSaved) {
  // With an empty secret nothing could be signed, so saving throws before it creates a file.
  EXPECT_THROW(auth_state::save_state(sample(), file(QByteArray())), Error);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("auth.state"))));
  auth_state::StateFile Unwritable = file();
  // The parent folders are not created on demand; the failed write is reported as an OsError.
  Unwritable.Path = path(QStringLiteral("no/such/folder/auth.state"));
  EXPECT_THROW(auth_state::save_state(sample(), Unwritable), OsError);
}

TEST_F(AuthStateTest, LockoutsDoubleFromSixtyToNineHundredSeconds) {
  AuthState State;
  const QString Ana = QStringLiteral("ana@example.org");
  // The address is trimmed and lower-cased before it becomes a key, so other spellings share one
  // count. Four failures do not lock yet.
  for (int I = 0; I < 4; ++I) auth_state::record_failed_attempt(State, QStringLiteral(" ANA@Example.org "), T0);
  EXPECT_EQ(State.failed_attempts[Ana], 4);
  EXPECT_EQ(auth_state::lockout_seconds_remaining(State, Ana, T0), 0);

  system_clock::time_point Now = T0;
  // Each lock is twice as long as the last until 480 * 2 = 960 is cut to 900; the second 900 shows
  // that it stays there.
  for (const int Expected : {60, 120, 240, 480, 900, 900}) {
    // Fills the count up to five. The first round needs one more failure after the four above;
    // later rounds start from 0 because locking resets the count.
    for (int I = State.failed_attempts[Ana]; I < 5; ++I) auth_state::record_failed_attempt(State, Ana, Now);
    EXPECT_EQ(State.failed_attempts[Ana], 0);
    EXPECT_EQ(State.lockout_until[Ana], dates::iso_utc_micro(Now + seconds(Expected)));
    // lockout_seconds holds the length of the next lock, not of this one: during the 60-second
    // lock it is already 120.
    EXPECT_EQ(State.lockout_seconds[Ana], std::min(Expected * 2, 900));
    EXPECT_EQ(auth_state::lockout_seconds_remaining(State, QStringLiteral("Ana@example.org"), Now), Expected);
    // 59.5 seconds left are reported as 59: fractions are dropped.
    EXPECT_EQ(auth_state::lockout_seconds_remaining(State, Ana, Now + milliseconds(500)), Expected - 1);
    Now += seconds(Expected);
    EXPECT_EQ(auth_state::lockout_seconds_remaining(State, Ana, Now), 0);
    EXPECT_TRUE(State.lockout_until.count(Ana));  // a past end stays
  }
  auth_state::clear_failed_attempts(State, QStringLiteral("ANA@EXAMPLE.ORG"));
  // Clearing empties the count, the end and the stored length together, so the next lock below is
  // 60 seconds again and not 900.
  EXPECT_EQ(State, AuthState{});
  for (int I = 0; I < 5; ++I) auth_state::record_failed_attempt(State, Ana, Now);
  EXPECT_EQ(auth_state::lockout_seconds_remaining(State, Ana, Now), 60);
  EXPECT_EQ(auth_state::lockout_seconds_remaining(State, QStringLiteral("ben@example.org"), Now), 0);
  // An end that cannot be read as a time counts as no lock.
  State.lockout_until[Ana] = QStringLiteral("soon");
  EXPECT_EQ(auth_state::lockout_seconds_remaining(State, Ana, Now), 0);
}

TEST(MachineHashTest, IsStableHexAndNeverTheRawId) {
  const QString Hash = auth_state::get_machine_hash();
  // The hash is part of the signing key; if it changed between calls, a saved record would no
  // longer load.
  EXPECT_EQ(Hash, auth_state::get_machine_hash());
  EXPECT_EQ(Hash.size(), 64);
  EXPECT_EQ(Hash, Hash.toLower());
  EXPECT_FALSE(Hash.contains(QString::fromLatin1(QSysInfo::machineUniqueId())));
  // Fixed ids show what a single computer cannot: different machines get different hashes, and the
  // same id gets the same one.
  EXPECT_NE(auth_state::machine_hash_for("machine-a"), auth_state::machine_hash_for("machine-b"));
  EXPECT_EQ(auth_state::machine_hash_for("machine-a"), auth_state::machine_hash_for("machine-a"));
}

}  // namespace
}  // namespace qz
