/*
 * Checks how SecureStorage keeps named text fields in one encrypted file beside a key file. The
 * store finds both under HOME, so the fixture swaps that variable to get an empty installation,
 * and the tests read or damage the files directly between calls. Loading is forgiving and gives an
 * empty map for content it cannot use, while saving under an invalid key throws.
 */
#include "services/net/secure_storage.h"

#include "services/net/fernet.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace qz {
namespace {

using Fields = QMap<QString, QString>;

// Each test gets its own home, so its own data folder: a fresh installation.
class SecureStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { use_new_home(); }
  void TearDown() override { qputenv("HOME", SavedHome); }

  // Adds a folder and keeps the earlier ones, since a QTemporaryDir deletes its folder when
  // destroyed. A store made before the switch can thus still find its files on disk.
  void use_new_home() {
    Homes.push_back(std::make_unique<QTemporaryDir>());
    qputenv("HOME", QFile::encodeName(Homes.back()->path()));
  }
  // Looks up the home folder on each call, so the path follows a switch made by use_new_home().
  static QString data_file(const QString& Name) { return QDir::home().filePath(QStringLiteral("Quillora_Data/") + Name); }
  // A file that cannot be opened reads as empty, so tests that need to know whether a file is
  // there ask QFileInfo::exists instead.
  static QByteArray read(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
  }
  // A failed ASSERT_TRUE leaves this helper but not the test that called it. The file is flushed
  // and closed when F goes out of scope.
  static void write(const QString& Path, const QByteArray& Bytes) {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Bytes);
  }

  QByteArray SavedHome = qgetenv("HOME");
  std::vector<std::unique_ptr<QTemporaryDir>> Homes;
};

TEST_F(SecureStorageTest, KeyFileIsMadeOwnerOnlyOnceAndReused) {
  // Constructing the store is enough to create the key file; the data file appears with the first
  // save.
  const SecureStorage Store;
  EXPECT_EQ(Store.key_file(), data_file("storage.key"));
  EXPECT_EQ(Store.secure_file(), data_file("secure_data.enc"));
  const QByteArray Key = read(Store.key_file());
  EXPECT_EQ(Key.size(), 44);
  EXPECT_TRUE(fernet::is_valid_key(Key));
  EXPECT_FALSE(QFileInfo::exists(Store.secure_file()));
  struct stat St {};
  ASSERT_EQ(::stat(QFile::encodeName(Store.key_file()).constData(), &St), 0);
  // The mask keeps the permission bits and drops the file type. 0600 is read and write for the
  // owner, nothing for group or others.
  EXPECT_EQ(St.st_mode & 0777, 0600u);

  Store.add_sensitive_field(QStringLiteral("a"), QStringLiteral("1"));
  const SecureStorage Again;
  EXPECT_EQ(read(Again.key_file()), Key);
  EXPECT_EQ(Again.get_sensitive_field(QStringLiteral("a")), QStringLiteral("1"));

  use_new_home();
  const SecureStorage Elsewhere;
  EXPECT_NE(read(Elsewhere.key_file()), Key);
}

TEST_F(SecureStorageTest, RoundTripAddReplaceAndSaveWhole) {
  const SecureStorage Store;
  EXPECT_TRUE(Store.load_sensitive().isEmpty());
  // An unknown field reads as an empty string. QString treats null and empty as equal, so this
  // does not tell the two apart.
  EXPECT_EQ(Store.get_sensitive_field(QStringLiteral("donor")), QString());

  const QString Secret = QStringLiteral("Kontonr. \u00fc\u00e9 \U0001F512 \"q\"");
  Store.add_sensitive_field(QStringLiteral("donor"), Secret);
  Store.add_sensitive_field(QStringLiteral("api"), QStringLiteral("api-key-one"));
  Store.add_sensitive_field(QStringLiteral("api"), QStringLiteral("api-key-two"));
  EXPECT_EQ(Store.load_sensitive(), (Fields{{"donor", Secret}, {"api", "api-key-two"}}));
  EXPECT_FALSE(read(Store.secure_file()).contains("api-key-two"));
  EXPECT_FALSE(read(Store.secure_file()).endsWith('\n'));

  Store.save_sensitive(Fields{{"only", "this"}});
  EXPECT_EQ(SecureStorage().load_sensitive(), (Fields{{"only", "this"}}));
}

TEST_F(SecureStorageTest, UnreadableFileLoadsEmptyAndStaysUntouched) {
  const SecureStorage Store;
  Store.save_sensitive(Fields{{"a", "1"}});
  const QByteArray Token = read(Store.secure_file());
  QByteArray Flipped = Token;
  // The swapped character is still valid base64. It changes byte 15 of the token, which lies in
  // the IV (bytes 9 to 24) and is covered by the signature.
  Flipped[20] = Flipped[20] == 'A' ? 'B' : 'A';
  // The first three are broken as tokens. The others are signed with the right key but hold an
  // array, a number as field value, or bytes that are not UTF-8.
  const QByteArray Damaged[] = {Flipped, Token.left(30), "not a token", fernet::encrypt(read(Store.key_file()), "[1]"),
                                fernet::encrypt(read(Store.key_file()), "{\"a\":1}"),
                                fernet::encrypt(read(Store.key_file()), "\xff\xfe")};
  for (const QByteArray& Bytes : Damaged) {
    write(Store.secure_file(), Bytes);
    EXPECT_TRUE(Store.load_sensitive().isEmpty()) << Bytes.constData();
    // Loading must leave the bytes alone, because the content may still be recoverable with
    // another key.
    EXPECT_EQ(read(Store.secure_file()), Bytes);
  }

  // Any age is accepted.
  write(Store.secure_file(), fernet::encrypt_at(read(Store.key_file()), "{\"old\":\"yes\"}", 0, QByteArray(16, 'i')));
  EXPECT_EQ(Store.get_sensitive_field(QStringLiteral("old")), QStringLiteral("yes"));
}

TEST_F(SecureStorageTest, ExistingKeyFileIsNeverReplacedEvenWhenInvalid) {
  // No store has been constructed yet in this home, so the data folder has to be made by hand
  // before the key file can be written.
  QDir().mkpath(QFileInfo(data_file("storage.key")).path());
  write(data_file("storage.key"), "not a key");
  const SecureStorage Store;
  EXPECT_TRUE(Store.load_sensitive().isEmpty());
  EXPECT_THROW(Store.save_sensitive(Fields{{"a", "1"}}), fernet::InvalidKeyError);
  EXPECT_THROW(Store.add_sensitive_field(QStringLiteral("a"), QStringLiteral("1")), fernet::InvalidKeyError);
  EXPECT_EQ(read(Store.key_file()), QByteArray("not a key"));
  EXPECT_FALSE(QFileInfo::exists(Store.secure_file()));
}

TEST_F(SecureStorageTest, AddingToAFileOfAnotherKeyMovesItAsideFirst) {
  SecureStorage(/*creates the key*/).save_sensitive(Fields{{"a", "1"}});
  const QByteArray FirstKey = read(data_file("storage.key"));
  const QByteArray FirstToken = read(data_file("secure_data.enc"));

  // The key is lost: every later store works under a new one.
  for (int Round = 0; Round < 2; ++Round) {
    // Round 0 sets aside the file written under FirstKey. Round 1 loses the key again and sets
    // aside the file from round 0, which must take the suffix .1 and not overwrite the first.
    QFile::remove(data_file("storage.key"));
    const SecureStorage Store;
    const QByteArray Before = read(Store.secure_file());
    // Loading with the wrong key gives nothing and moves nothing; the move happens in the add that
    // follows.
    EXPECT_TRUE(Store.load_sensitive().isEmpty());
    Store.add_sensitive_field(QStringLiteral("b"), QString::number(Round));
    EXPECT_EQ(Store.load_sensitive(), (Fields{{"b", QString::number(Round)}}));
    const QString Aside = Round == 0 ? data_file("secure_data.enc.unreadable") : data_file("secure_data.enc.unreadable.1");
    EXPECT_EQ(read(Aside), Before);
  }
  // The first file is still there, whole, and opens with its own key.
  EXPECT_EQ(read(data_file("secure_data.enc.unreadable")), FirstToken);
  EXPECT_EQ(fernet::decrypt(FirstKey, FirstToken).Plain, QByteArray("{\"a\":\"1\"}"));
}

}  // namespace
}  // namespace qz
