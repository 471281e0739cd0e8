/*
 * Checks how AppConfig moves between memory and config.json: load() turns the file's bytes into a
 * normalised record, and save() merges that record back into the file. The tests share one data
 * folder, so SetUp() clears the preferences file and its kept copy before each of them. Most tests
 * plant raw bytes with write(), run load() or save(), then compare the bytes on disk or the parsed
 * values. Later tests hold several records at once, first in turn and then from threads, to show
 * that a save carries only the fields its own record changed.
 */
#include "core/config.h"

#include "core/app_paths.h"
#include "errors.h"
#include "utils/json_text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

namespace qz {
namespace {

using json_text::Json;

// The defaults in the preferences file's layout (four-space indent, ": " after keys, "," at line
// ends, no line break at the end), with the two paths in.
const char* const DEFAULT_FILE = R"({
    "db_path": "@DB@",
    "resources_path": "@RES@",
    "theme": "light",
    "auto_save": true,
    "use_slm": true,
    "slm_model": "qwen2.5:0.5b",
    "ai_model_choice": "auto",
    "has_completed_permission_setup": false,
    "font_family": "",
    "font_small": 12,
    "font_medium": 16,
    "font_large": 18,
    "base_font_tier": "medium",
    "region_source": "default",
    "currency_territory": "US",
    "currency_code": "USD",
    "currency_symbol_position": "before",
    "currency_decimals": 2,
    "currency_show_code": false,
    "number_format": "US",
    "date_format": "MDY",
    "language": "en",
    "paper_size": "A4",
    "fiscal_year_start_month": 1,
    "time_zone": "",
    "measurement_unit": "cm",
    "proposal_regenerate_warning_dismissed": false,
    "dashboard_hero": "deadlines"
})";

class AppConfigTest : public ::testing::Test {
 protected:
  // The damaged path is cleared both as a file and as a folder, because one test puts a folder
  // there and QFile::remove() does not delete folders.
  void SetUp() override {
    Dir = app_paths::data_dir();
    QFile::remove(file());
    QFile::remove(damaged());
    QDir(damaged()).removeRecursively();
  }

  QString file() const { return QDir(Dir).filePath(QStringLiteral("config.json")); }
  QString damaged() const { return file() + QStringLiteral(".damaged"); }
  QString default_db() const { return QDir(Dir).filePath(QStringLiteral("proposals.db")); }
  static QString default_resources() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
  }

  // The ASSERT ends only this method, not the calling test. F closes on return, so the bytes are
  // on disk before the caller runs load().
  void write(const QByteArray& Bytes) const {
    QFile F(file());
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Bytes);
  }
  // A file that cannot be opened reads as no bytes, the same as an empty one, so a test that cares
  // about existence has to ask QFile::exists().
  static QByteArray read(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
  }
  // The paths go in as they are, with no JSON escaping, so the byte comparisons hold only while
  // both paths are plain ASCII without quotes or backslashes.
  QByteArray default_file() const {
    return QString::fromUtf8(DEFAULT_FILE)
        .replace(QStringLiteral("@DB@"), default_db())
        .replace(QStringLiteral("@RES@"), default_resources())
        .toUtf8();
  }
  // Dereferences the parse result unchecked: call it only when the file is known to hold valid
  // JSON.
  Json stored() const { return *json_text::loads(read(file())); }

  QString Dir;
};

TEST_F(AppConfigTest, FreshInstallWritesTheDefaultsInTheirExactLayout) {
  const AppConfig Config = AppConfig::load();
  EXPECT_EQ(Config.db_path, default_db());
  EXPECT_EQ(Config.resources_path, default_resources());
  // With no file present, load() itself creates one; no save() has run at this point.
  EXPECT_EQ(read(file()), default_file());
  EXPECT_EQ(record_json::to_json_safe(Config), record_json::to_json_safe(AppConfig(default_db(), default_resources())));
}

TEST_F(AppConfigTest, SavedFileIsAsciiInDeclarationOrderWithoutUnknownKeys) {
  write(R"({"dashboard_hero": "resume", "zzz": 1, "font_family": "Noto \u00e9 \ud835\udc00", "currency_decimals": 9})");
  AppConfig Config = AppConfig::load();
  EXPECT_EQ(Config.font_family, QString::fromUtf8("Noto \xc3\xa9 \xf0\x9d\x90\x80"));
  EXPECT_EQ(Config.currency_decimals, 3);
  EXPECT_EQ(stored()["currency_decimals"], 9);  // load() writes nothing back
  Config.db_path = QDir(Dir).filePath(QString::fromUtf8("d\xc3\xbc.db"));
  Config.save();
  QByteArray Expected = default_file();
  Expected.replace("proposals.db", "d\\u00fc.db")
      .replace("\"font_family\": \"\"", "\"font_family\": \"Noto \\u00e9 \\ud835\\udc00\"")
      .replace("\"currency_decimals\": 2", "\"currency_decimals\": 3")
      .replace("\"dashboard_hero\": \"deadlines\"", "\"dashboard_hero\": \"resume\"");
  EXPECT_EQ(read(file()), Expected);
}

TEST_F(AppConfigTest, ReadingNormalisesAsTheTableSays) {
  // Sizes end as 12, 16 or 18 and never fall from small to large: 20, 13, 15 gives 18 three times,
  // since the first is capped and the others are lifted to it. The trio 12, 14, 16 reads as 12,
  // 16, 18 without base_font_tier but keeps 16 as its large size with it. Decimals are cut to
  // whole numbers and clamped to 0..3 (2.7 gives 2, 7 gives 3), while a month outside 1..12 goes
  // back to 1, as does 12.5. Fixed choices match case exactly; ai_model_choice keeps unlisted text
  // such as xl.
  const struct {
    const char* File;
    const char* Expected;  // the fields to check, as they read
  } Cases[] = {
      {R"({"use_slm": false})", R"({"use_slm": false, "theme": "light", "font_medium": 16, "db_path": "@DB@"})"},
      {R"({"font_small": 12, "font_medium": 14, "font_large": 16})", R"({"font_small": 12, "font_medium": 16, "font_large": 18})"},
      {R"({"font_small": 12, "font_medium": 14, "font_large": 16, "base_font_tier": "medium"})",
       R"({"font_small": 12, "font_medium": 16, "font_large": 16})"},
      {R"({"font_small": 20, "font_medium": 13, "font_large": 15})", R"({"font_small": 18, "font_medium": 18, "font_large": 18})"},
      {R"({"font_small": 0, "font_medium": 17, "font_large": 14.2})", R"({"font_small": 12, "font_medium": 18, "font_large": 18})"},
      {R"({"font_small": 13.99, "font_medium": 16.9, "font_large": 100})", R"({"font_small": 12, "font_medium": 16, "font_large": 18})"},
      {R"({"currency_decimals": 7, "fiscal_year_start_month": 0})", R"({"currency_decimals": 3, "fiscal_year_start_month": 1})"},
      {R"({"currency_decimals": -2, "fiscal_year_start_month": 13})", R"({"currency_decimals": 0, "fiscal_year_start_month": 1})"},
      {R"({"currency_decimals": 2.7, "fiscal_year_start_month": 12})", R"({"currency_decimals": 2, "fiscal_year_start_month": 12})"},
      {R"({"fiscal_year_start_month": 12.5})", R"({"fiscal_year_start_month": 1})"},
      {R"({"number_format": "us", "base_font_tier": "huge", "dashboard_hero": "Resume", "ai_model_choice": "xl"})",
       R"({"number_format": "US", "base_font_tier": "medium", "dashboard_hero": "deadlines", "ai_model_choice": "xl"})"},
      {R"({"number_format": "INDIAN", "date_format": "LONG", "paper_size": "Letter", "measurement_unit": "inch",)"
       R"( "currency_symbol_position": "after", "base_font_tier": "small", "dashboard_hero": "resume"})",
       R"({"number_format": "INDIAN", "date_format": "LONG", "paper_size": "Letter", "measurement_unit": "inch",)"
       R"( "currency_symbol_position": "after", "base_font_tier": "small", "dashboard_hero": "resume"})"},
      {R"({"date_format": "dmy", "paper_size": 4, "measurement_unit": null, "currency_symbol_position": ["after"]})",
       R"({"date_format": "MDY", "paper_size": "A4", "measurement_unit": "cm", "currency_symbol_position": "before"})"},
      // Other kinds where a text or a boolean is declared keep the default; numbers count as truth values.
      {R"({"theme": 5, "use_slm": 0, "auto_save": "no", "currency_show_code": 2, "db_path": "/x/y.db"})",
       R"({"theme": "light", "use_slm": false, "auto_save": true, "currency_show_code": true, "db_path": "/x/y.db"})"},
  };
  for (const auto& Case : Cases) {
    write(Case.File);
    const Json Got = record_json::to_json_safe(AppConfig::load());
    const Json Expected = *json_text::loads(QString::fromUtf8(Case.Expected).replace(QStringLiteral("@DB@"), default_db()));
    // Walks the expected keys only, so a row can leave out fields it makes no claim about.
    for (auto It = Expected.begin(); It != Expected.end(); ++It) {
      EXPECT_EQ(Got[It.key()], It.value()) << Case.File << " -> " << It.key();
    }
    EXPECT_EQ(read(file()), QByteArray(Case.File)) << "load() rewrote " << Case.File;
  }
}

TEST_F(AppConfigTest, UnreadableFileGivesTheDefaultsAndIsKeptBesideTheNewOne) {
  // One bad value among these rejects the whole file, so even a valid custom db_path is dropped.
  // That differs from a number in theme, which costs only that field.
  const QByteArray Cases[] = {
      R"({"db_path": "/custom/p.db", "theme": "dark")",        // not JSON
      "\xef\xbb\xbf{\"db_path\": \"/custom/p.db\"}",           // byte-order mark
      R"([{"db_path": "/custom/p.db"}])",                      // not an object
      R"({"db_path": "/custom/p.db", "font_small": "12"})",    // size as text
      R"({"db_path": "/custom/p.db", "currency_decimals": true})",
      R"({"db_path": null, "theme": "dark"})",                 // path not text
      R"({"resources_path": 3, "theme": "dark"})",
      "{\"db_path\": \"/custom/p\xff.db\"}",                   // not UTF-8
      "",
  };
  for (const QByteArray& Bytes : Cases) {
    // Drops the copy made in the previous round; otherwise the check that load() makes none would
    // fail from the second case on.
    QFile::remove(damaged());
    write(Bytes);
    AppConfig Config = AppConfig::load();
    EXPECT_EQ(Config.db_path, default_db()) << Bytes.toStdString();
    EXPECT_EQ(Config.theme, QStringLiteral("light"));
    EXPECT_EQ(read(file()), Bytes);
    EXPECT_FALSE(QFile::exists(damaged()));
    // The first save keeps the damaged bytes, which may hold the only record of a custom database path.
    Config.save();
    EXPECT_EQ(read(damaged()), Bytes);
    EXPECT_EQ(read(file()), default_file());
  }
}

TEST_F(AppConfigTest, SaveKeepsWhatOtherRecordsSavedMeanwhile) {
  AppConfig Screen = AppConfig::load();  // a record kept for a long time
  AppConfig Wizard = AppConfig::load();
  Wizard.has_completed_permission_setup = true;
  Wizard.save();

  // Screen was loaded before the wizard's save and still holds false for the permission flag. Its
  // save must leave that field alone because Screen never changed it.
  Screen.font_family = QStringLiteral("Inter");
  Screen.save();
  EXPECT_EQ(stored()["has_completed_permission_setup"], true);
  EXPECT_EQ(stored()["font_family"], "Inter");

  // A field the long-lived record sets again after another save wins, like any change.
  Wizard.font_family = QStringLiteral("Lato");
  Wizard.save();
  // Inter was already saved by Screen, so it no longer counts as a change there. This save sends
  // only the currency code, and Lato stays.
  Screen.currency_code = QStringLiteral("EUR");
  Screen.save();
  const AppConfig Now = AppConfig::load();
  EXPECT_EQ(Now.font_family, QStringLiteral("Lato"));
  EXPECT_EQ(Now.currency_code, QStringLiteral("EUR"));
  EXPECT_TRUE(Now.has_completed_permission_setup);

  // A value normalised on reading reaches the file at the next save, even when unchanged.
  QByteArray Bytes = read(file());
  // replace() edits Bytes in place and returns it, so the file now holds 9 while Screen still
  // holds 2. The result must be 3, the clamped file value, not Screen's own.
  write(Bytes.replace("\"currency_decimals\": 2", "\"currency_decimals\": 9"));
  Screen.save();
  EXPECT_EQ(stored()["currency_decimals"], 3);
  EXPECT_EQ(stored()["currency_code"], "EUR");
}

// A record that did not come from load() has no earlier state to compare with, so its save writes
// unchanged defaults too: the stored true becomes false.
TEST_F(AppConfigTest, RecordsBuiltInCodeWriteEveryField) {
  write(R"({"has_completed_permission_setup": true})");
  AppConfig Built(QStringLiteral("/data/p.db"), QStringLiteral("/res"));
  Built.font_small = 14;
  // Normalising is an explicit call for a record built in code; 14 then becomes 16, as it does on
  // reading.
  Built.normalize();
  EXPECT_EQ(Built.font_small, 16);
  Built.save();
  EXPECT_EQ(stored()["has_completed_permission_setup"], false);
  EXPECT_EQ(stored()["db_path"], "/data/p.db");
}

// The copy of the damaged bytes has to succeed before config.json is replaced. If it cannot be
// made, save() throws and the old bytes stay where they were.
TEST_F(AppConfigTest, SaveFailsWithoutReplacingWhenTheDamagedCopyCannotBeKept) {
  write("not json");
  AppConfig Config = AppConfig::load();
  ASSERT_TRUE(QDir().mkpath(damaged()));  // a folder where the copy would go
  EXPECT_THROW(Config.save(), OsError);
  EXPECT_EQ(read(file()), QByteArray("not json"));
}

TEST_F(AppConfigTest, ConcurrentSavesOfDifferentFieldsAllLand) {
  // Creates the file up front, so the threads compete over updates and not over the first write.
  AppConfig::load();
  // Each thread owns one text field and saves it again and again from its own record; a save
  // that read the file before another thread's write and wrote after it would undo that write.
  using Field = QString AppConfig::*;
  // These are all text fields that keep whatever they are given; a field with fixed choices would
  // be reset to its default and fail the final comparison.
  const std::vector<Field> Fields{&AppConfig::theme,          &AppConfig::slm_model,   &AppConfig::ai_model_choice,
                                  &AppConfig::font_family,    &AppConfig::time_zone,   &AppConfig::language,
                                  &AppConfig::region_source,  &AppConfig::currency_territory};
  constexpr int ROUNDS = 25;
  // Holds the threads back until all of them exist, so that their saves overlap instead of the
  // first thread finishing early.
  std::atomic<bool> Go{false};
  std::vector<std::thread> Threads;
  for (std::size_t I = 0; I < Fields.size(); ++I) {
    Threads.emplace_back([&, I] {
      while (!Go.load()) std::this_thread::yield();
      for (int Round = 0; Round < ROUNDS; ++Round) {
        AppConfig Mine = AppConfig::load();
        // The index binds before the member access, so this sets the field that Fields[I] points
        // to. Thread 3 in round 24 stores t3-r24.
        Mine.*Fields[I] = QStringLiteral("t%1-r%2").arg(I).arg(Round);
        Mine.save();
      }
    });
  }
  Go = true;
  for (std::thread& T : Threads) T.join();
  // Read only after every join, so each field must show its thread's last round; an older round
  // number means that a save was undone.
  const AppConfig Final = AppConfig::load();
  for (std::size_t I = 0; I < Fields.size(); ++I) {
    EXPECT_EQ(Final.*Fields[I], QStringLiteral("t%1-r%2").arg(I).arg(ROUNDS - 1)) << I;
  }
}

}  // namespace
}  // namespace qz
