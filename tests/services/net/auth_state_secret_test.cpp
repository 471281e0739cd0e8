/*
 * Checks that the installation secret is made on first use, read back unchanged later, and
 * replaced when the stored value will not do. obtain() ties the secret's read and write callbacks
 * to one field of SecureStorage, which finds its folder through HOME, so HOME must point to the
 * temporary folder first.
 */
#include "core/auth_state.h"

#include "services/net/secure_storage.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qz {
namespace {

// The installation secret as start-up keeps it: in the secure store of the data folder.
QByteArray obtain(const SecureStorage& Store) {
  const QString Name = QString::fromLatin1(auth_state::SECRET_NAME);
  return auth_state::obtain_installation_secret([&] { return Store.get_sensitive_field(Name); },
                                                [&](const QString& Hex) { Store.add_sensitive_field(Name, Hex); });
}

TEST(AuthStateSecretTest, MadeOnceAndKeptInTheSecureStore) {
  QTemporaryDir Home;
  test::ScopedEnv Env;
  Env.set("HOME", Home.path().toStdString());
  SecureStorage{}.add_sensitive_field(QStringLiteral("donor_key"), QStringLiteral("kept"));

  const QByteArray First = obtain(SecureStorage{});
  EXPECT_EQ(First.size(), auth_state::SECRET_BYTES);
  EXPECT_EQ(obtain(SecureStorage{}), First);  // a later start reads the same secret
  EXPECT_EQ(SecureStorage{}.get_sensitive_field(QStringLiteral("donor_key")), QStringLiteral("kept"));

  // Read as hex, "abcd" gives two bytes, too few for a secret, so a new one is made and stored.
  SecureStorage{}.add_sensitive_field(QString::fromLatin1(auth_state::SECRET_NAME), QStringLiteral("abcd"));
  const QByteArray Replaced = obtain(SecureStorage{});
  EXPECT_EQ(Replaced.size(), auth_state::SECRET_BYTES);
  EXPECT_NE(Replaced, First);
  EXPECT_EQ(obtain(SecureStorage{}), Replaced);
}

}  // namespace
}  // namespace qz
