/*
 * Runs the settings migration against real QSettings stores and checks the returned count, the
 * keys and the values that arrive. Each test starts from wiped stores, fills them through
 * short-lived QSettings objects, calls the migration and reads the result back through new ones.
 * The helpers share no object and meet only in the stores behind the four names below. The
 * migration is given the current pair alone, so OLD_ORG and OLD_APP must match the names it looks
 * up by itself.
 */
#include "core/settings_migration.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace qz {
namespace {

using Entries = std::initializer_list<std::pair<const char*, QVariant>>;

const QString ORG = QStringLiteral("Quillora");
const QString APP = QStringLiteral("Scrivanta");
const QString OLD_ORG = QStringLiteral("Tarnwell");
const QString OLD_APP = QStringLiteral("Pellandry");

// The stores' own keys, without what fallbacks would add.
QStringList own_keys(const QString& Org, const QString& App) {
  QSettings S(Org, App);
  S.setFallbacksEnabled(false);
  QStringList Keys = S.allKeys();
  // Sorting makes the comparison independent of the backend's order, so expected lists have to be
  // written sorted: "right_panel/mode" comes before "right_panel/width".
  Keys.sort();
  return Keys;
}

// Adds to what the store already holds; a key from an earlier call stays unless it is named again.
void fill(const QString& Org, const QString& App, Entries Values) {
  QSettings S(Org, App);
  for (const auto& [Key, Value] : Values) S.setValue(QString::fromLatin1(Key), Value);
  S.sync();
}

void wipe(const QString& Org, const QString& App) {
  QSettings S(Org, App);
  // This empties the named store alone and not the organisation-wide one behind it, which is why
  // SetUp wipes that one separately.
  S.clear();
  S.sync();
}

class SettingsMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The organisation-wide stores (no application) are where fallback keys come from.
    for (const QString& Org : {ORG, OLD_ORG}) {
      wipe(Org, QString());
    }
    wipe(ORG, APP);
    wipe(OLD_ORG, OLD_APP);
  }
};

struct CarryOverCase {
  const char* Name;
  Entries Current;
  Entries Former;
  Entries OrganisationWide;  // in both organisations' shared stores, seen only through fallbacks
  // The expected return value; 0 stands both for an empty former store and for a current store
  // that is already in use.
  int Copied;
  QStringList CurrentAfter;
};

// The length is given because the data holds zero bytes: read as a C string it would end after
// four bytes instead of eight.
const QByteArray GEOMETRY("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);

TEST_F(SettingsMigrationTest, CarryOverCases) {
  const CarryOverCase Cases[] = {
      {"upgrade", {}, {{"geometry", GEOMETRY}, {"right_panel/width", 320}, {"right_panel/mode", "outline"}}, {}, 3,
       {"geometry", "right_panel/mode", "right_panel/width"}},
      {"current store already in use", {{"tab", 2}}, {{"geometry", GEOMETRY}}, {}, 0, {"tab"}},
      {"fresh installation", {}, {}, {}, 0, {}},
      {"fallback keys do not count and are not copied", {}, {{"tab", 1}}, {{"shared", "x"}}, 1, {"tab"}},
      {"only fallback keys in the former store", {}, {}, {{"shared", "x"}}, 0, {}},
  };
  for (const CarryOverCase& Case : Cases) {
    // GoogleTest calls SetUp once per test, not per row. Without this call the "tab" key of the
    // second row would still be there for "fresh installation".
    SetUp();
    fill(ORG, APP, Case.Current);
    fill(OLD_ORG, OLD_APP, Case.Former);
    fill(ORG, QString(), Case.OrganisationWide);
    fill(OLD_ORG, QString(), Case.OrganisationWide);
    const QStringList FormerBefore = own_keys(OLD_ORG, OLD_APP);

    EXPECT_EQ(settings_migration::migrate_qsettings(ORG, APP), Case.Copied) << Case.Name;
    EXPECT_EQ(own_keys(ORG, APP), Case.CurrentAfter) << Case.Name;
    EXPECT_EQ(own_keys(OLD_ORG, OLD_APP), FormerBefore) << Case.Name;
  }
}

TEST_F(SettingsMigrationTest, ValuesArriveWithTheirTypesAndOnDisk) {
  fill(OLD_ORG, OLD_APP, {{"geometry", GEOMETRY}, {"dock/visible", true}, {"tabs", QStringList{"a", "b"}}});
  ASSERT_EQ(settings_migration::migrate_qsettings(ORG, APP), 3);
  // A store opened afterwards reads what was flushed.
  QSettings Current(ORG, APP);
  Current.setFallbacksEnabled(false);
  EXPECT_EQ(Current.value(QStringLiteral("geometry")).toByteArray(), GEOMETRY);
  EXPECT_TRUE(Current.value(QStringLiteral("dock/visible")).toBool());
  EXPECT_EQ(Current.value(QStringLiteral("tabs")).toStringList(), (QStringList{"a", "b"}));
}

TEST_F(SettingsMigrationTest, RunsOnceUntilTheCurrentStoreIsEmptiedAgain) {
  fill(OLD_ORG, OLD_APP, {{"a", 1}});
  EXPECT_EQ(settings_migration::migrate_qsettings(ORG, APP), 1);
  fill(ORG, APP, {{"a", 5}});  // the user changes it afterwards
  fill(OLD_ORG, OLD_APP, {{"b", 2}});
  // The current store holds "a", so the new "b" in the former store is not picked up and the value
  // 5 is not set back to 1.
  EXPECT_EQ(settings_migration::migrate_qsettings(ORG, APP), 0);
  EXPECT_EQ(own_keys(ORG, APP), QStringList{"a"});
  EXPECT_EQ(QSettings(ORG, APP).value(QStringLiteral("a")).toInt(), 5);

  wipe(ORG, APP);
  // The former store has gathered "a" and "b" over the two fills, so an emptied current store now
  // receives both.
  EXPECT_EQ(settings_migration::migrate_qsettings(ORG, APP), 2);
  EXPECT_EQ(own_keys(ORG, APP), (QStringList{"a", "b"}));
}

}  // namespace
}  // namespace qz
