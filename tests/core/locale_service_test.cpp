/*
 * Checks how numbers, dates and money amounts are written and read under regional conventions, and
 * how the chosen currency and region are stored. The first group calls free functions that take a
 * format key and depend on no stored preference. The second builds a LocaleService for each test
 * over config.json in the data folder. A change of currency goes from memory to the file and then
 * to the CurrencyChanged signal, so the tests look at the service, the reloaded file and a signal
 * counter separately. The last tests use a second thread, to create the shared instance and to
 * read during a save.
 */
#include "core/locale_service.h"
#include "core/qt_connect.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {

using locale_service::format_date;
using locale_service::format_number;
using locale_service::parse_number;

// Table texts are UTF-8, so signs such as the rupee and the euro need this conversion; a Latin-1
// one would split them into several characters.
QString u8(const char* Text) { return QString::fromUtf8(Text); }

// The INDIAN key keeps the last three digits together and groups the rest in twos: 1234567 becomes
// 12,34,567. Negative decimals act as 0, so 1234.5 with -1 gives 1,234. A minus is written for
// values below zero, which negative zero is not: -0.004 gives -0.00, but -0.0 gives 0.00.
TEST(LocaleFormatsTest, FormatNumberTable) {
  struct Case {
    double Value;
    const char* Key;
    int Decimals;
    const char* Expected;
  };
  const Case Cases[] = {
      {1234567.891, "US", 2, "1,234,567.89"},
      {1234567.891, "EU", 2, "1.234.567,89"},
      {1234567.891, "SPACE", 2, "1 234 567,89"},
      {1234567.891, "INDIAN", 2, "12,34,567.89"},
      {-1234567.891, "EU", 2, "-1.234.567,89"},
      {0.125, "US", 2, "0.12"},  // an exact tie goes to the even digit
      {0.375, "US", 2, "0.38"},
      {2.5, "US", 0, "2"},
      {3.5, "US", 0, "4"},
      {2.675, "US", 2, "2.67"},  // stored just below the half
      {1.005, "US", 2, "1.00"},
      {-0.004, "US", 2, "-0.00"},  // the sign is decided before rounding
      {-0.4, "US", 0, "-0"},
      {-0.0, "US", 2, "0.00"},
      {-1234.5, "US", 0, "-1,234"},
      {999.999, "US", 2, "1,000.00"},  // the carry reaches the grouping
      {1.0e16, "US", 0, "10,000,000,000,000,000"},
      {1234.5, "US", -1, "1,234"},
      {0.0, "US", 0, "0"},
      {5.0, "us", 2, "5.00"},  // keys are matched exactly; unknown ones are "US"
      {123.0, "INDIAN", 2, "123.00"},
      {1234.0, "INDIAN", 0, "1,234"},
      {50000.0, "INDIAN", 2, "50,000.00"},
      {12345.678, "INDIAN", 2, "12,345.68"},
      {100000.0, "INDIAN", 2, "1,00,000.00"},
      {12345678.0, "INDIAN", 0, "1,23,45,678"},
      {std::numeric_limits<double>::infinity(), "US", 2, "inf"},
      {-std::numeric_limits<double>::infinity(), "EU", 2, "-inf"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(format_number(C.Value, u8(C.Key), C.Decimals), u8(C.Expected)) << C.Value << " " << C.Key;
  }
}

// The result is the first run of digits and separators, scaled by a unit word that may stand
// anywhere in the text. "FY24 target 5 lakh" takes the run 24 and the word lakh: 24 x 100,000 =
// 2,400,000. The key decides what a separator means before scaling: in "1,5 lakh" the comma groups
// under US, 15 x 100,000 = 1,500,000, but is the decimal sign under EU, 1.5 x 100,000 = 150,000.
TEST(LocaleFormatsTest, ParseNumberTable) {
  constexpr double NEG_ZERO = -0.0;
  struct Case {
    const char* Text;  // UTF-8; nullptr is a missing text
    const char* Key;
    std::optional<double> Expected;
  };
  // A hyphen negates only when nothing but spaces stands between it and the number: "- 5" and "Rs
  // -500" are negative, "-Rs 500" is not, and brackets do not negate. The letter k scales when it
  // follows the number and no further letter comes after it, so "5 K" is 5000 while "5 km" stays
  // 5.
  const Case Cases[] = {
      {"1,234.56", "US", 1234.56},
      {"1.234,56", "EU", 1234.56},
      {"1 234,56", "SPACE", 1234.56},
      {"1\u00A0000,5", "SPACE", 1000.5},
      {"12,34,567.50", "INDIAN", 1234567.5},
      {"1'234'567", "US", 1234567.0},
      {"12,50,000", "XX", 1250000.0},
      {"1.234", "US", 1.234},
      {"1.234.567", "US", 1234.567},
      {"1.2345", "US", 12345.0},  // four digits after the last separator: it groups
      {"1,234", "EU", 1.234},
      {"1,234.56", "EU", 123456.0},
      {"5.", "US", 5.0},
      {"Rs. 5,000.", "US", 5000.0},
      {"1.5", "SPACE", 1.5},
      {"1.000.000", "SPACE", std::nullopt},
      {"1.000,50", "SPACE", std::nullopt},
      {".5", "US", 5.0},
      {"FY24 target 5 lakh", "INDIAN", 2400000.0},  // only the first run counts
      {"Phase 2: INR 5,00,000", "INDIAN", 2.0},
      {"10%", "US", 10.0},
      {"2 2025", "US", 22025.0},
      {"1 000 000", "US", 1000000.0},
      {"1,000 \u2013 2,000", "US", 1000.0},
      {"-5", "US", -5.0},
      {"- 5", "US", -5.0},
      {"Rs -500", "US", -500.0},
      {"-Rs 500", "US", 500.0},
      {"(500)", "US", 500.0},
      {"5 - 3", "US", 5.0},
      {"\u22125", "US", 5.0},  // only the hyphen-minus is a sign
      {"-0", "US", NEG_ZERO},
      {"USD 1,000", "US", 1000.0},
      {"\u20B95,00,000", "INDIAN", 500000.0},
      {"\u20AC1.000,50", "EU", 1000.5},
      {"1\u2019000", "US", 1.0},
      {"\u0967\u0968\u0969", "US", 123.0},  // Devanagari digits
      {"2.5 lakh", "INDIAN", 250000.0},
      {"3 million", "US", 3000000.0},
      {"1.2 million", "US", 1200000.0},
      {"Up to 5 Crores", "INDIAN", 50000000.0},
      {"5 lacs", "INDIAN", 500000.0},
      {"5 bn", "US", 5.0e9},
      {"5k", "US", 5000.0},
      {"5 K", "US", 5000.0},
      {"USD 50k-100k", "US", 50000.0},
      {"5 km", "US", 5.0},
      {"5 black", "US", 5.0},
      {"5 thousand", "US", 5.0},
      {"5000 in Karnataka", "US", 5000.0},
      {"5 to 10 lakh", "INDIAN", 500000.0},
      {"INR 10 lakh to 25 lakh", "INDIAN", 1000000.0},
      {"5 lakh 3 crore", "INDIAN", 50000000.0},  // table order decides, not position
      {"1,5 lakh", "US", 1500000.0},
      {"1,5 lakh", "EU", 150000.0},
      {"", "US", std::nullopt},
      {nullptr, "INDIAN", std::nullopt},
      {"abc", "EU", std::nullopt},
  };
  for (const Case& C : Cases) {
    const QString Text = C.Text == nullptr ? QString() : u8(C.Text);
    const std::optional<double> Got = parse_number(Text, u8(C.Key));
    ASSERT_EQ(Got.has_value(), C.Expected.has_value()) << C.Text;
    // Both sides are known to be empty here, and dereferencing an empty optional is undefined.
    if (!Got) continue;
    EXPECT_EQ(*Got, *C.Expected) << C.Text;
    // Negative zero compares equal to zero, so the "-0" row needs the sign bit checked on its own.
    EXPECT_EQ(std::signbit(*Got), std::signbit(*C.Expected)) << C.Text;
  }
}

TEST(LocaleFormatsTest, FormatDateAndTheSampleLabels) {
  const QDate March4(2026, 3, 4);
  EXPECT_EQ(format_date(March4, u8("DMY")), u8("04/03/2026"));
  EXPECT_EQ(format_date(March4, u8("MDY")), u8("03/04/2026"));
  EXPECT_EQ(format_date(March4, u8("ISO")), u8("2026-03-04"));
  EXPECT_EQ(format_date(March4, u8("LONG")), u8("4 March 2026"));
  // Keys are case-sensitive: "long" is unknown and falls back to the ISO form.
  EXPECT_EQ(format_date(March4, u8("long")), u8("2026-03-04"));

  // The labels are fixed texts; they must still say what the formatter writes.
  for (const auto& [Key, Sample] : locale_service::NUMBER_FORMAT_SAMPLES()) {
    // The Indian label shows 1,00,000.00 and the other labels a million, so the value has to
    // follow the key.
    const double Value = Key == QLatin1String("INDIAN") ? 100000.0 : 1000000.0;
    EXPECT_EQ(format_number(Value, Key, 2), Sample) << Key.toStdString();
  }
  for (const auto& [Key, Sample] : locale_service::DATE_FORMAT_SAMPLES()) {
    EXPECT_EQ(format_date(QDate(2026, 12, 31), Key), Sample) << Key.toStdString();
  }
}

TEST(LocaleFormatsTest, ResultsIgnoreTheSystemLocale) {
  // A default-constructed QLocale takes the current default, so it has to be made before
  // setDefault changes it.
  const QLocale PreviousDefault;
  // The pointer from setlocale may be overwritten by the next call, hence the copy into a string.
  const std::string PreviousC = std::setlocale(LC_ALL, nullptr);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // setlocale returns null and changes nothing where the system lacks this locale. The checks
  // below still run under the German Qt default.
  const bool HasGermanC = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

  EXPECT_EQ(format_date(QDate(2026, 12, 31), u8("LONG")), u8("31 December 2026"));
  EXPECT_EQ(format_date(QDate(2026, 5, 1), u8("LONG")), u8("1 May 2026"));
  EXPECT_EQ(format_number(1234567.891, u8("US"), 2), u8("1,234,567.89"));
  EXPECT_EQ(parse_number(u8("1,234.56"), u8("US")), 1234.56);
  // "Mio" is not a unit word even with German locales set, so the number stays unscaled.
  EXPECT_EQ(parse_number(u8("2,5 Mio"), u8("EU")), 2.5);

  // Both locales are restored before the skip, because GTEST_SKIP returns from the test.
  std::setlocale(LC_ALL, PreviousC.c_str());
  QLocale::setDefault(PreviousDefault);
  if (!HasGermanC) GTEST_SKIP() << "no German C locale available; checked under the Qt default locale only";
}

// The order matters to a caller that tries the tokens one after another: with "Rs" ahead of "Rs.",
// the full stop would be left behind. Symbols and codes shared by several territories appear once.
TEST(LocaleFormatsTest, CurrencyTokensLongestFirst) {
  const QStringList& Tokens = locale_service::currency_tokens();
  ASSERT_EQ(Tokens.size(), 179);
  EXPECT_EQ(Tokens.front(), u8("F CFA"));
  EXPECT_EQ(Tokens.count(u8("$")), 1);
  EXPECT_EQ(Tokens.count(u8("INR")), 1);
  EXPECT_LT(Tokens.indexOf(u8("US$")), Tokens.indexOf(u8("$")));
  EXPECT_LT(Tokens.indexOf(u8("Rs.")), Tokens.indexOf(u8("Rs")));
  for (qsizetype I = 1; I < Tokens.size(); ++I) {
    EXPECT_GE(text::code_point_length(Tokens[I - 1]), text::code_point_length(Tokens[I])) << I;
  }
}

// Each test starts from a missing preferences file, so the service loads the defaults.
class LocaleServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(config_path());
    Service = std::make_unique<LocaleService>();
    // A direct connection runs the counter inside the emitting call, in the emitting thread.
    // Signals can therefore be read right after a change, without an event loop, even when another
    // thread made the change.
    qz::connect(Service.get(), &LocaleService::CurrencyChanged, Service.get(), [this] { ++Signals; }, Qt::DirectConnection);
  }
  // A test may have left a file or a folder at this path. The first removal deals with a folder,
  // the second with a file.
  void TearDown() override {
    Service.reset();
    QDir(config_path()).removeRecursively();
    QFile::remove(config_path());
  }

  static QString config_path() { return QDir(app_paths::data_dir()).filePath(QStringLiteral("config.json")); }
  static bool file_exists() { return QFile::exists(config_path()); }

  // Loads the stored config, edits it in memory and passes it to the service without saving. Each
  // call therefore starts from the file again and not from what an earlier configure set.
  void configure(const std::function<void(AppConfig&)>& Change) {
    AppConfig Config = AppConfig::load();
    Change(Config);
    Service->reload(Config);
  }

  std::unique_ptr<LocaleService> Service;
  int Signals = 0;
};

// The minus belongs to the number, not to the whole amount: a leading symbol gives $-1,234.50. A
// leading symbol is joined to the number, a trailing one is set off by a space, and the code comes
// last in both cases.
TEST_F(LocaleServiceTest, FormatsAmountsByTheStoredChoices) {
  struct Case {
    const char* Territory;
    const char* Code;
    const char* Position;
    int Decimals;
    bool ShowCode;
    const char* NumberFormat;
    double Amount;
    const char* Expected;
  };
  const Case Cases[] = {
      {"US", "USD", "before", 2, false, "US", 1234.5, "$1,234.50"},
      {"US", "USD", "before", 2, false, "US", -1234.5, "$-1,234.50"},
      {"US", "USD", "before", 2, true, "US", 1234.5, "$1,234.50 USD"},
      {"US", "USD", "after", 2, false, "US", 1234.5, "1,234.50 $"},
      {"US", "USD", "after", 2, true, "US", 1234.5, "1,234.50 $ USD"},
      {"US", "USD", "after", 2, false, "US", -1234.5, "-1,234.50 $"},
      {"IN", "INR", "before", 2, false, "INDIAN", 2500000, "\u20B925,00,000.00"},
      {"KE", "KES", "before", 2, false, "US", 1500, "KES1,500.00"},
      {"IN", "USD", "before", 2, false, "US", 10, "$10.00"},   // pair not in the table: first USD row
      {"US", "XYZ", "before", 2, true, "US", 10, "$10.00 USD"},  // unknown currency: the US row
      {"JP", "JPY", "before", 0, false, "US", 1500, "\u00A51,500"},
  };
  for (const Case& C : Cases) {
    // All six fields are set in each row, so none falls back to what the file holds.
    configure([&](AppConfig& Config) {
      Config.currency_territory = u8(C.Territory);
      Config.currency_code = u8(C.Code);
      Config.currency_symbol_position = u8(C.Position);
      Config.currency_decimals = C.Decimals;
      Config.currency_show_code = C.ShowCode;
      Config.number_format = u8(C.NumberFormat);
    });
    EXPECT_EQ(Service->format_currency(C.Amount), u8(C.Expected)) << C.Expected;
  }
  EXPECT_EQ(Signals, 0);
}

TEST_F(LocaleServiceTest, DefaultsHintEditingTextAndPreview) {
  EXPECT_EQ(Service->sample_amount_hint(), u8("e.g. $50,000.00"));
  // The editing text carries the number format and the decimals but no currency symbol.
  EXPECT_EQ(Service->format_amount_for_editing(1234.5), u8("1,234.50"));
  EXPECT_EQ(Service->preview_sample(), u8("$1,234,567.89 \u00B7 03/04/2026"));
  EXPECT_EQ(Service->format_configured_date(QDate(2026, 3, 4)), u8("03/04/2026"));
  EXPECT_EQ(Service->parse_currency(u8("$1,234.50")), 1234.5);

  configure([](AppConfig& C) { C.currency_decimals = 0; });
  // Without decimals the sample rounds up: 1,234,567.89 becomes 1,234,568.
  EXPECT_EQ(Service->preview_sample(), u8("$1,234,568 \u00B7 03/04/2026"));

  // The 0 decimals set above were never saved, so this starts with 2 again and the preview shows
  // .89.
  configure([](AppConfig& C) {
    C.currency_territory = u8("IN");
    C.currency_code = u8("INR");
    C.number_format = u8("INDIAN");
    C.date_format = u8("DMY");
  });
  EXPECT_EQ(Service->preview_sample(), u8("\u20B912,34,567.89 \u00B7 04/03/2026"));

  configure([](AppConfig& C) {
    C.currency_territory = u8("DE");
    C.currency_code = u8("EUR");
    C.number_format = u8("EU");
    C.currency_symbol_position = u8("after");
    C.currency_show_code = true;
    C.date_format = u8("ISO");
  });
  EXPECT_EQ(Service->preview_sample(), u8("1.234.567,89 \u20AC EUR \u00B7 2026-03-04"));
  EXPECT_EQ(Service->parse_currency(u8("1.234,5 \u20AC")), 1234.5);
  EXPECT_EQ(Signals, 0);
}

// The lookup goes from the exact pair to the first row with that currency, and then to the US
// dollar row. The stored territory is not changed by this: IN with USD shows the dollar sign,
// while the region is still India.
TEST_F(LocaleServiceTest, StoredPairOutsideTheTableFallsBackWithoutRewriting) {
  configure([](AppConfig& C) {
    C.currency_territory = u8("IN");
    C.currency_code = u8("USD");
  });
  EXPECT_EQ(Service->current_currency_row().TerritoryCode, u8("AS"));  // American Samoa, the first USD row
  EXPECT_EQ(Service->currency_symbol(), u8("$"));
  EXPECT_EQ(Service->currency_code(), u8("USD"));
  EXPECT_EQ(Service->territory(), u8("IN"));
  EXPECT_EQ(Service->region().Country, u8("India"));

  // The territory is the default US again here, since the IN above was not saved; the code XYZ
  // alone forces the last fallback.
  configure([](AppConfig& C) { C.currency_code = u8("XYZ"); });
  EXPECT_EQ(Service->current_currency_row(), *currency_data::find_row(u8("US"), u8("USD")));
  EXPECT_EQ(Service->currency_code(), u8("USD"));
}

TEST_F(LocaleServiceTest, SetCurrencyStoresSavesAndSignalsOnlyForKnownPairs) {
  // Loading the defaults can leave a file behind, so it is removed to let file_exists show what
  // the next call does.
  QFile::remove(config_path());
  // A pair that is not in the table is ignored as a whole: nothing is stored, saved or signalled.
  Service->set_currency(u8("IN"), u8("USD"));
  EXPECT_FALSE(file_exists());
  EXPECT_EQ(Signals, 0);
  EXPECT_EQ(Service->territory(), u8("US"));

  Service->set_currency(u8("US"), u8("USD"), u8("after"));
  Service->set_currency(u8("IN"), u8("INR"));
  EXPECT_EQ(Signals, 2);
  EXPECT_EQ(Service->decimals(), 2);
  EXPECT_EQ(AppConfig::load().currency_symbol_position, u8("after"));  // kept: not given
  EXPECT_EQ(AppConfig::load().currency_territory, u8("IN"));
  // Choosing a currency does not count as choosing the region, so detection is not ruled out by
  // it.
  EXPECT_EQ(Service->region_source(), u8("default"));

  QFile::remove(config_path());
  Service->set_currency(u8("IN"), u8("INR"));  // the same again still saves and signals
  EXPECT_TRUE(file_exists());
  EXPECT_EQ(Signals, 3);

  Service->set_currency(u8("JP"), u8("JPY"));
  // Decimals that are not given come from the currency's own row, 0 for the yen, unlike the symbol
  // position, which is kept.
  EXPECT_EQ(Service->decimals(), 0);
  EXPECT_EQ(Service->format_currency(1500), u8("1,500 \u00A5"));  // the position stored earlier stays
  // Given decimals override the row's 0, and nullopt leaves the position as it was.
  Service->set_currency(u8("JP"), u8("JPY"), std::nullopt, 2, true);
  EXPECT_EQ(Service->format_currency(1500), u8("1,500.00 \u00A5 JPY"));
}

// The new values are set in memory first, then saved, then signalled. A save that throws therefore
// leaves the service on GB, and listeners are not told.
TEST_F(LocaleServiceTest, SaveFailureKeepsTheNewValuesAndStaysSilent) {
  QFile::remove(config_path());
  ASSERT_TRUE(QDir().mkpath(config_path()));  // a folder where the file should be: writing fails
  EXPECT_THROW(Service->set_currency(u8("GB"), u8("GBP")), OsError);
  EXPECT_EQ(Service->territory(), u8("GB"));
  EXPECT_EQ(Signals, 0);
  EXPECT_THROW(Service->mark_region_chosen_by_user(), OsError);
  EXPECT_EQ(Service->region_source(), u8("user"));
}

// Detection applies while the region source is "default" and the territory code is known exactly;
// "gb" is refused. Applying it takes the territory's first currency row and sets the source to
// "detected", which blocks any later detection.
TEST_F(LocaleServiceTest, ApplyDetectedTerritoryOnlyOnFirstRun) {
  struct Case {
    const char* Source;
    const char* Territory;
    bool IsApplied;
    const char* Currency;  // stored afterwards
  };
  const Case Cases[] = {
      {"default", "GB", true, "GBP"},
      {"default", "ZW", true, "USD"},  // the territory's first row
      {"default", "gb", false, "USD"},
      {"default", "QQ", false, "USD"},
      {"detected", "GB", false, "USD"},
      {"user", "GB", false, "USD"},
  };
  for (const Case& C : Cases) {
    configure([&](AppConfig& Config) {
      // An applied row saves its territory, and configure loads that file for the next row.
      // Rebuilding from the two paths brings the defaults back.
      Config = AppConfig(Config.db_path, Config.resources_path);
      Config.region_source = u8(C.Source);
    });
    // Removed after configure, so a file found later can only come from the detection call.
    QFile::remove(config_path());
    Signals = 0;
    EXPECT_EQ(Service->apply_detected_territory(u8(C.Territory)), C.IsApplied) << C.Source << " " << C.Territory;
    EXPECT_EQ(Service->currency_code(), u8(C.Currency)) << C.Territory;
    EXPECT_EQ(Signals, C.IsApplied ? 1 : 0);
    EXPECT_EQ(file_exists(), C.IsApplied);
    EXPECT_EQ(Service->region_source(), C.IsApplied ? u8("detected") : u8(C.Source));
    if (C.IsApplied) {
      const AppConfig Saved = AppConfig::load();
      EXPECT_EQ(Saved.region_source, u8("detected"));
      EXPECT_EQ(Saved.currency_territory, u8(C.Territory));
      EXPECT_EQ(Saved.currency_code, u8(C.Currency));
      EXPECT_EQ(Saved.currency_decimals, 2);
    }
  }
}

TEST_F(LocaleServiceTest, MarkRegionChosenByUserSavesOnceAndIsFinal) {
  QFile::remove(config_path());
  Service->mark_region_chosen_by_user();
  EXPECT_TRUE(file_exists());
  EXPECT_EQ(AppConfig::load().region_source, u8("user"));
  QFile::remove(config_path());
  // The source is already "user", so this call returns without writing the file again.
  Service->mark_region_chosen_by_user();
  EXPECT_FALSE(file_exists());
  EXPECT_FALSE(Service->apply_detected_territory(u8("GB")));
  Service->set_currency(u8("GB"), u8("GBP"));
  EXPECT_EQ(Service->region_source(), u8("user"));
  // Marking the region sends no signal; the one counted here comes from set_currency.
  EXPECT_EQ(Signals, 1);
}

TEST_F(LocaleServiceTest, ReloadReadsTheFileAgainWithoutSignal) {
  AppConfig OnDisk = AppConfig::load();
  OnDisk.number_format = u8("EU");
  OnDisk.date_format = u8("LONG");
  OnDisk.save();
  // The file was changed through a separate AppConfig, and the service keeps its own copy until
  // reload.
  EXPECT_EQ(Service->number_format_key(), u8("US"));
  Service->reload();
  EXPECT_EQ(Service->number_format_key(), u8("EU"));
  EXPECT_EQ(Service->format_configured_date(QDate(2026, 3, 4)), u8("4 March 2026"));
  EXPECT_EQ(Signals, 0);
}

TEST_F(LocaleServiceTest, SharedInstanceLivesOnTheApplicationThread) {
  // Drops an instance made earlier, so that the worker's call is the one that creates it.
  locale_service::reset_shared_instance();
  LocaleService* FromWorker = nullptr;
  std::thread Worker([&] { FromWorker = &LocaleService::instance(); });
  Worker.join();
  EXPECT_EQ(FromWorker, &LocaleService::instance());
  // A QObject belongs to the thread that creates it unless it is moved. Left with the worker, the
  // service would be tied to a thread that has ended, and queued calls to it would never run.
  EXPECT_EQ(FromWorker->thread(), QCoreApplication::instance()->thread());
  locale_service::reset_shared_instance();
}

TEST_F(LocaleServiceTest, ReadersDoNotWaitForASaveOnTheDisk) {
  // A pipe in place of the preferences file holds the next save inside its read of the file,
  // as a slow disk would, until the test writes the file's text into it.
  AppConfig::load();
  ASSERT_TRUE(QFile::remove(config_path()));
  ASSERT_EQ(::mkfifo(QFile::encodeName(config_path()).constData(), 0600), 0);
  // Opening a pipe for reading blocks until someone opens it for writing, which keeps this thread
  // inside the save.
  std::thread Writer([&] { Service->set_currency(u8("KE"), u8("KES")); });

  // Meanwhile another thread reads: it sees the new choice as soon as it is made, without
  // waiting for the disk.
  auto Reader = std::async(std::launch::async, [&] {
    QString Code;
    // This limit is shorter than the wait of eight seconds below. A reader that keeps getting the
    // old code still finishes in time and fails on the value; one that is blocked inside
    // currency_code fails on the wait.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((Code = Service->currency_code()) != u8("KES") && std::chrono::steady_clock::now() < Deadline) {
      std::this_thread::yield();
    }
    return Code;
  });
  // The outcome is only noted here and asserted after the join: leaving the test now would destroy
  // a joinable std::thread, which ends the process.
  const bool IsAnswered = Reader.wait_for(std::chrono::seconds(8)) == std::future_status::ready;

  // Opening for writing waits in turn for a reader, so this returns once the save has opened the
  // pipe.
  const int Fd = ::open(QFile::encodeName(config_path()).constData(), O_WRONLY);
  ASSERT_GE(Fd, 0);
  const QByteArray Text = QByteArrayLiteral("{\"theme\": \"dark\"}");
  ASSERT_EQ(::write(Fd, Text.constData(), size_t(Text.size())), Text.size());
  ::close(Fd);
  // The signal is counted in the writer's thread; the join makes that count visible to the check
  // at the end.
  Writer.join();
  ASSERT_TRUE(IsAnswered) << "a reader waited for the save";
  EXPECT_EQ(Reader.get(), u8("KES"));
  // A pipe without a writer would block this load, so the save has put a regular file in its
  // place.
  EXPECT_EQ(AppConfig::load().currency_code, u8("KES"));
  EXPECT_EQ(AppConfig::load().theme, u8("dark"));  // what the file held when the save read it
  EXPECT_EQ(Signals, 1);
}

}  // namespace
}  // namespace qz
