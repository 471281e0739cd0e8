/*
 * Checks the service that turns font preferences into pixel sizes, CSS text, a family name and
 * QFont objects. Its state is process-wide behind static calls: reload fills the size table and
 * the family from a config, and the readers answer from what was filled. If nothing was loaded
 * yet, the first read fetches the stored preferences. The designed face is looked up when first
 * needed and then kept, so the fixture resets the state around each test and replaces the list of
 * installed families.
 */
#include "core/font_manager.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "support/fonts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>

namespace qz {
namespace {

using font_manager::FONTS;

// Each test starts as a fresh process would, on a machine whose installed families the test
// names itself.
class FontManagerTest : public ::testing::Test {
 protected:
  // An empty list states that no family is installed; nullopt, as used in TearDown, withdraws the
  // override instead.
  void SetUp() override {
    font_manager::reset_to_fresh_state();
    font_manager::set_installed_families(QStringList{});
  }
  // The application override has to go too: left at false, it would keep the designed family empty
  // in later tests.
  void TearDown() override {
    font_manager::set_installed_families(std::nullopt);
    font_manager::set_application_present(std::nullopt);
    font_manager::reset_to_fresh_state();
  }

  // Builds the config in memory and leaves config.json alone. By default no family is named, so
  // the designed face applies, and the base tier is medium.
  static AppConfig record(int Small, int Medium, int Large, const QString& Family = {},
                          const QString& BaseTier = QStringLiteral("medium")) {
    AppConfig Config{QString(), QString()};
    Config.font_small = Small;
    Config.font_medium = Medium;
    Config.font_large = Large;
    Config.font_family = Family;
    Config.base_font_tier = BaseTier;
    return Config;
  }
};

// Sizes are taken as given and tiers may be equal, as in 18, 18, 18. Without an argument, size()
// and css() answer for the medium tier.
TEST_F(FontManagerTest, TiersTakeThePixelSizesOfThePreferences) {
  struct Case {
    int Small, Medium, Large;
    const char* LargeCss;
  };
  const Case Cases[] = {
      {12, 16, 18, "font-size:18px;"},
      {16, 16, 18, "font-size:18px;"},
      {12, 18, 18, "font-size:18px;"},
      {18, 18, 18, "font-size:18px;"},
      {12, 12, 16, "font-size:16px;"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.LargeCss);
    FontManager::reload(record(C.Small, C.Medium, C.Large));
    const FontSizeTable Expected{{"small", C.Small}, {"medium", C.Medium}, {"large", C.Large}};
    EXPECT_EQ(FONTS(), Expected);
    EXPECT_EQ(FontManager::size(QStringLiteral("small")), C.Small);
    EXPECT_EQ(FontManager::size(), C.Medium);
    EXPECT_EQ(FontManager::css(QStringLiteral("large")), QLatin1String(C.LargeCss));
    EXPECT_EQ(FontManager::css(), QStringLiteral("font-size:") + QString::number(C.Medium) + QStringLiteral("px;"));
  }
  // The icon scale is fixed and not part of the preferences.
  EXPECT_EQ(font_manager::ICON_SIZES(), (FontSizeTable{{"small", 22}, {"medium", 32}, {"large", 40}}));
  // The last row left 12, 12, 16 in force, so this also shows that reload does not touch the
  // defaults.
  EXPECT_EQ(font_manager::DEFAULT_SIZES(), (FontSizeTable{{"small", 12}, {"medium", 16}, {"large", 18}}));
}

// Tier names match exactly. The empty string is refused as well; it does not stand for the medium
// tier that a call without an argument gets.
TEST_F(FontManagerTest, UnknownTierIsAnErrorThatChangesNothing) {
  FontManager::reload(record(12, 16, 18));
  for (const char* Tier : {"huge", "Medium", "", " medium"}) {
    SCOPED_TRACE(Tier);
    EXPECT_THROW(FontManager::size(QLatin1String(Tier)), UnknownFontTierError);
    EXPECT_THROW(FontManager::css(QLatin1String(Tier)), UnknownFontTierError);
    EXPECT_THROW(FontManager::create_font(QLatin1String(Tier)), UnknownFontTierError);
  }
  try {
    FontManager::size(QStringLiteral("huge"));
  } catch (const UnknownFontTierError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("'huge'")));
  }
  // A lookup that inserted missing keys would have left the refused names in the table.
  EXPECT_EQ(FONTS().size(), 3);
}

// A caller may keep the reference it got from FONTS(), so reload has to refill the same object.
// With a new table in its place, Held would show the old 16 for medium or refer to a destroyed
// one.
TEST_F(FontManagerTest, ReloadRefillsTheSharedTableInPlace) {
  FontManager::reload(record(12, 16, 18));
  const FontSizeTable& Held = FONTS();
  FontManager::reload(record(12, 18, 18, QStringLiteral("Georgia"), QStringLiteral("large")));
  EXPECT_EQ(&Held, &FONTS());
  EXPECT_EQ(Held[QStringLiteral("medium")], 18);
  EXPECT_EQ(FontManager::family(), "Georgia");
  EXPECT_EQ(FontManager::create_default_font().pixelSize(), 18);
}

TEST_F(FontManagerTest, FirstReadLoadsTheStoredPreferences) {
  const QString File = QDir(app_paths::data_dir()).filePath(QStringLiteral("config.json"));
  // A leftover file would decide the fields that are not set below, such as the large size, which
  // is expected to be the default 18.
  QFile::remove(File);
  AppConfig Stored = AppConfig::load();
  Stored.font_small = 16;
  Stored.font_medium = 18;
  Stored.font_family = QStringLiteral("Verdana");
  Stored.base_font_tier = QStringLiteral("small");
  Stored.save();

  // Forgets what is in memory, so the next read has to go to the file; no reload is called before
  // it.
  font_manager::reset_to_fresh_state();
  EXPECT_EQ(FONTS(), (FontSizeTable{{"small", 16}, {"medium", 18}, {"large", 18}}));
  EXPECT_EQ(FontManager::family(), "Verdana");
  // The base tier is small, so the default font takes 16 and not the 18 of medium.
  EXPECT_EQ(FontManager::create_default_font().pixelSize(), 16);

  // A later change of the file is seen only through reload.
  Stored.font_medium = 16;
  Stored.save();
  EXPECT_EQ(FontManager::size(), 18);
  FontManager::reload();
  EXPECT_EQ(FontManager::size(), 16);
  QFile::remove(File);
}

// A configured family wins outright; otherwise the first installed face of the designed stack is
// taken, whatever the order of the installed list: Avenir Next is chosen although it is listed
// last. The modern style name follows the designed face even when another family is configured, so
// Georgia with Segoe UI installed gives "Modern (Segoe UI)".
TEST_F(FontManagerTest, FamilyFallsBackThroughTheDesignedStack) {
  struct Case {
    const char* Configured;
    QStringList Installed;
    const char* Family;
    const char* ModernName;
  };
  const Case Cases[] = {
      // A named family is used as it is, installed or not.
      {"Georgia", {}, "Georgia", "Modern"},
      {"Georgia", {"Segoe UI"}, "Georgia", "Modern (Segoe UI)"},
      {"", {"DejaVu Sans", "Segoe UI"}, "Segoe UI", "Modern (Segoe UI)"},
      {"", {"Helvetica Neue", "Segoe UI", "Avenir Next"}, "Avenir Next", "Modern (Avenir Next)"},
      {"", {"Helvetica Neue", "Arial"}, "Helvetica Neue", "Modern (Helvetica Neue)"},
      // Names match whole and case-sensitively.
      {"", {"segoe ui", "Segoe UI Light", "Avenir"}, "", "Modern"},
      {"", {"DejaVu Sans"}, "", "Modern"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.ModernName);
    // The designed face is cached, so without a reset a row would see the face found for an
    // earlier one.
    font_manager::reset_to_fresh_state();
    font_manager::set_installed_families(C.Installed);
    FontManager::reload(record(12, 16, 18, QLatin1String(C.Configured)));
    EXPECT_EQ(FontManager::family(), QLatin1String(C.Family));
    EXPECT_EQ(FontManager::modern_style_name(), QLatin1String(C.ModernName));
    // With no family at all the toolkit's default family is left alone.
    const QString Expected = *C.Family ? QString::fromLatin1(C.Family) : QFont().family();
    EXPECT_EQ(FontManager::create_font().family(), Expected);
  }
}

TEST_F(FontManagerTest, DesignedFaceIsResolvedOnceTheApplicationExists) {
  FontManager::reload(record(12, 16, 18));
  font_manager::set_installed_families(QStringList{"Segoe UI"});
  // An empty answer given before the application exists must not be cached, or the lookup after
  // the switch to true would still be empty.
  font_manager::set_application_present(false);
  EXPECT_EQ(FontManager::designed_family(), "");
  EXPECT_EQ(FontManager::family(), "");

  font_manager::set_application_present(true);
  EXPECT_EQ(FontManager::designed_family(), "Segoe UI");

  // Cached for the process: neither a newly installed face nor reload changes it.
  font_manager::set_installed_families(QStringList{"Avenir Next"});
  FontManager::reload(record(12, 16, 18));
  EXPECT_EQ(FontManager::family(), "Segoe UI");

  // An empty answer given while the application exists is cached too.
  font_manager::reset_to_fresh_state();
  font_manager::set_installed_families(QStringList{});
  EXPECT_EQ(FontManager::designed_family(), "");
  font_manager::set_installed_families(QStringList{"Avenir Next"});
  EXPECT_EQ(FontManager::designed_family(), "");
}

TEST_F(FontManagerTest, CreatedFontsCarryTierWeightAndRendering) {
  const QString DejaVu = test::register_dejavu_fonts();
  ASSERT_FALSE(DejaVu.isEmpty());
  FontManager::reload(record(12, 16, 18, DejaVu, QStringLiteral("large")));

  const QFont Small = FontManager::create_font(QStringLiteral("small"), true);
  EXPECT_EQ(Small.pixelSize(), 12);
  EXPECT_TRUE(Small.bold());
  EXPECT_TRUE(Small.kerning());
  EXPECT_EQ(Small.styleStrategy(), QFont::PreferAntialias | QFont::PreferQuality);
#ifdef Q_OS_MACOS
  EXPECT_EQ(Small.hintingPreference(), QFont::PreferNoHinting);
#else
  EXPECT_EQ(Small.hintingPreference(), QFont::PreferVerticalHinting);
#endif
  // QFontInfo reports the face Qt really matched, not the one requested, so the DejaVu fonts have
  // to be registered before this can hold.
  EXPECT_EQ(QFontInfo(Small).family(), DejaVu);

  const QFont Default = FontManager::create_default_font();
  // The base tier was set to large, hence 18 and not the 16 of medium.
  EXPECT_EQ(Default.pixelSize(), 18);
  EXPECT_FALSE(Default.bold());
  EXPECT_TRUE(Default.kerning());
}

}  // namespace
}  // namespace qz
