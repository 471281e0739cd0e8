#pragma once

#include "core/config.h"
#include "core/currency_data.h"
#include "core/region_profile.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Numbers, amounts and dates in the conventions the user picked: the offered number and date
// formats, and the functions that write and read them. None of these reads the preferences; the
// caller passes the format key. Every table is built at first use and never changes, so any
// thread may call every function here.
namespace qz::locale_service {

struct NumberFormatSpec {
  QString GroupSep;    // between digit groups of the integer part
  QString DecimalSep;  // before the decimals
  // The last three digits form one group and the digits before them go in pairs.
  bool IsIndianGrouping = false;

  bool operator==(const NumberFormatSpec& Other) const = default;
};

// Number-format keys (the values of the "number_format" preference) in the order the settings
// screen offers them: "US", "EU", "SPACE", "INDIAN".
const std::vector<std::pair<QString, NumberFormatSpec>>& NUMBER_FORMATS();
// The same keys with their fixed sample labels ("1,000,000.00", ...).
const std::vector<std::pair<QString, QString>>& NUMBER_FORMAT_SAMPLES();
// Date-format keys (the values of the "date_format" preference) with their strftime pattern:
// "DMY", "MDY", "ISO", and "LONG", which has no pattern ("31 December 2026").
const std::vector<std::pair<QString, std::optional<QString>>>& DATE_FORMATS();
// The same keys with the fixed sample labels of 31 December 2026.
const std::vector<std::pair<QString, QString>>& DATE_FORMAT_SAMPLES();
// Scale words and their multipliers. When several follow a number, the earlier word in this
// list wins, wherever it stands in the text.
const std::vector<std::pair<QString, double>>& SCALE_WORDS();

// Value rounded half-to-even on its exact binary value to max(Decimals, 0) places, the integer
// digits grouped by the format (an unknown key is "US"), a "-" in front of a negative value (the
// sign decided before rounding, so -0.004 gives "-0.00" and negative zero "0.00"). Infinities and
// NaN are written "inf", "-inf" and "nan".
QString format_number(double Value, const QString& NumberFormatKey, int Decimals);

// The first number written in Text, read with the format's separators (an unknown key is "US"):
// currency symbols, stray spaces, apostrophes and a trailing scale word ("5 lakh") are
// tolerated, and a "-" right before the digits makes it negative. Only the first run of digits
// counts. None for a null or empty text, a text without digits, and (only in "SPACE") digits that
// do not form a number. A run too long for a double gives an infinity.
std::optional<double> parse_number(const QString& Text, const QString& NumberFormatKey);

// Value written in the date format (an unknown key is "ISO"); "LONG" uses the English month
// names whatever the system locale. An invalid date gives an empty text.
QString format_date(const QDate& Value, const QString& DateFormatKey);

// Whether amounts in CurrencyCode are written short in lakh and crore: the rupees of South Asia
// (INR, NPR, PKR, LKR), whose writers count in lakh and crore. Every other currency, and no
// currency, counts in thousands and millions. The code is matched exactly.
bool uses_lakh_and_crore(const QString& CurrencyCode);

// Every currency code and symbol of the territory table plus "Rs.", "INR", "US$" and "Rs", each
// once, longest (in code points) first, so an alternation built from them tries "US$" before "$".
const QStringList& currency_tokens();

}  // namespace qz::locale_service

namespace qz {

// The process-wide formatter and parser of money, numbers and dates in the user's stored
// conventions, and the one place that stores a currency or region choice.
//
// The service keeps its own copy of the preferences record: loaded by the constructor, replaced
// by reload(), and changed by the setters, which save it. The copy is read by worker threads
// (drafting asks region()) while the GUI thread changes it, so it sits behind one mutex that is
// held only to read or change the copy, never while the file is written: a reader never waits
// for the disk. Writers take a second lock for the whole change-and-save, so saves land in the
// order of the changes.
class LocaleService : public QObject {
  Q_OBJECT

 public:
  // The shared service, created by the first call and then moved to the application's thread
  // when that call came from another thread, so its signal is emitted from and queued to the
  // GUI thread's event loop.
  static LocaleService& instance();

  // Loads the preferences (creating the file with its defaults when missing). Throws OsError.
  LocaleService();
  ~LocaleService() override;

  // Replaces the held record with Config, or with a fresh load when none is given. The record is
  // copied: a caller that changes its own record afterwards calls reload again. No signal.
  void reload(std::optional<AppConfig> Config = std::nullopt);

  QString territory() const;
  QString region_source() const;
  int decimals() const;
  QString number_format_key() const;
  // The stored pair's row; else the first row of the stored currency; else United States / USD.
  // The stored fields are never rewritten by this fallback.
  CurrencyRow current_currency_row() const;
  QString currency_symbol() const;
  QString currency_code() const;
  // The profile of the stored territory; the neutral one when it has none.
  const RegionProfile& region() const;

  // "$-1,234.50", "1,234.50 $ USD": symbol before (no blank) or after (one blank), the code last.
  QString format_currency(double Amount) const;
  // Grouped digits and decimals without symbol or code: what a currency field shows in focus.
  QString format_amount_for_editing(double Amount) const;
  // "e.g. $50,000.00": a currency field's placeholder.
  QString sample_amount_hint(double Amount = 50000.0) const;
  std::optional<double> parse_currency(const QString& Text) const;
  QString format_configured_date(const QDate& Value) const;
  // "$1,234,567.89 · 03/04/2026": the Settings card's live preview.
  QString preview_sample() const;

  // Stores a (territory, currency) pair that is in the table, with Decimals or else the
  // currency's own minor unit; the position and show-code choices only when given. Saves and
  // emits CurrencyChanged every time, also when nothing differs. An unknown pair changes
  // nothing. When the save fails the record keeps the new values, the OsError propagates and no
  // signal is emitted.
  void set_currency(const QString& TerritoryCode, const QString& CurrencyCode,
                    std::optional<QString> SymbolPosition = std::nullopt, std::optional<int> Decimals = std::nullopt,
                    std::optional<bool> ShowCode = std::nullopt);
  // The first-run guess: only while the region source is "default" and only for a territory
  // with a row (exact match). Stores the territory's first currency with its decimals, marks the
  // source "detected", saves and emits CurrencyChanged; true when applied.
  bool apply_detected_territory(const QString& TerritoryCode);
  // Marks the region as chosen in Settings ("user", final); saves only when it was not already.
  void mark_region_chosen_by_user();

 Q_SIGNALS:
  void CurrencyChanged();

 private:
  // The fields the formatting operations read, copied under the lock.
  struct Formats {
    QString Territory;
    QString CurrencyCode;
    QString SymbolPosition;
    int Decimals = 2;
    bool ShowCode = false;
    QString NumberFormat;
    QString DateFormat;
  };
  Formats formats() const;
  AppConfig record_copy() const;
  static CurrencyRow row_for(const Formats& F);
  static QString compose_currency(double Amount, const Formats& F);
  // Stores the row's pair and the optional choices in Record.
  static void store_currency(AppConfig& Record, const CurrencyRow& Row, const std::optional<QString>& SymbolPosition,
                             std::optional<int> Decimals, std::optional<bool> ShowCode);
  // Saves Record (a changed copy of Config) outside Mutex and then adopts it, so the copy also
  // knows what the file now holds. The caller holds write_mutex_; on failure Config keeps the
  // changed values and the OsError propagates.
  void save_and_adopt(AppConfig Record);

  // Guards Config; never held across file work.
  mutable std::mutex mutex_;
  // Serialises the writers (setters and reload) from their change to their save.
  std::mutex write_mutex_;
  AppConfig config_;
};

}  // namespace qz

namespace qz::locale_service {
// Destroys the shared service so the next instance() builds a fresh one from the preferences
// file, as a new process would. Only on the thread the service lives on, with no other thread
// using it (tests use it).
void reset_shared_instance();
}  // namespace qz::locale_service
