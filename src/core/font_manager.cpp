#include "core/font_manager.h"

#include "core/config.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <array>

namespace qz {

int FontSizeTable::at(const QString& Tier) const {
  for (const Entry& E : entries_) {
    if (E.first == Tier) return E.second;
  }
  throw UnknownFontTierError(QStringLiteral("Unknown font size tier '") + Tier +
                             QStringLiteral("'. The tiers are small, medium and large."));
}

bool FontSizeTable::contains(const QString& Tier) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& E) { return E.first == Tier; });
}

void FontSizeTable::set(const QString& Tier, int Px) {
  for (Entry& E : entries_) {
    if (E.first == Tier) {
      E.second = Px;
      return;
    }
  }
  entries_.emplace_back(Tier, Px);
}

}  // namespace qz

namespace qz::font_manager {
namespace {

struct State {
  FontSizeTable Sizes = DEFAULT_SIZES();
  QString Family;
  QString BaseTier = QStringLiteral("medium");
  // nullopt: not resolved yet; empty: resolved, none of the stack is installed.
  std::optional<QString> DesignedFamily;
  // Whether the preferences have been read into Sizes, Family and BaseTier yet.
  bool IsLoaded = false;
};

State& state() {
  static State S;
  return S;
}

// The state after the one-time initial reload, so no reader sees sizes the user never chose.
State& loaded_state() {
  State& S = state();
  if (!S.IsLoaded) FontManager::reload();
  return S;
}

std::optional<QStringList> FamiliesOverride;
std::optional<bool> ApplicationOverride;

bool application_present() {
  if (ApplicationOverride) return *ApplicationOverride;
  // The font database needs a GUI application; a bare core application has no fonts.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QStringList installed_families() {
  if (FamiliesOverride) return *FamiliesOverride;
  return QFontDatabase::families();
}

}  // namespace

const FontSizeTable& DEFAULT_SIZES() {
  static const FontSizeTable Table = [] {
    std::array<int, 3> Sizes = config::ALLOWED_FONT_SIZES;
    std::sort(Sizes.begin(), Sizes.end());
    return FontSizeTable{{QStringLiteral("small"), Sizes[0]},
                         {QStringLiteral("medium"), Sizes[1]},
                         {QStringLiteral("large"), Sizes[2]}};
  }();
  return Table;
}

const FontSizeTable& ICON_SIZES() {
  static const FontSizeTable Table{
      {QStringLiteral("small"), 22}, {QStringLiteral("medium"), 32}, {QStringLiteral("large"), 40}};
  return Table;
}

const QStringList& AVAILABLE_FONT_FAMILIES() {
  static const QStringList Families{QString(),
                                    QStringLiteral("Arial"),
                                    QStringLiteral("Georgia"),
                                    QStringLiteral("Verdana"),
                                    QStringLiteral("Times New Roman"),
                                    QStringLiteral("Courier New")};
  return Families;
}

const QHash<QString, QString>& FONT_FAMILY_DISPLAY_NAMES() {
  static const QHash<QString, QString> Names{{QString(), QStringLiteral("Modern")}};
  return Names;
}

const QStringList& DESIGNED_FAMILY_STACK() {
  // The first ships with macOS, the second with Windows.
  static const QStringList Stack{QStringLiteral("Avenir Next"), QStringLiteral("Segoe UI"),
                                 QStringLiteral("Helvetica Neue")};
  return Stack;
}

const FontSizeTable& FONTS() { return loaded_state().Sizes; }

void set_installed_families(std::optional<QStringList> Families) { FamiliesOverride = std::move(Families); }
void set_application_present(std::optional<bool> IsPresent) { ApplicationOverride = IsPresent; }
void reset_to_fresh_state() {
  State& S = state();
  // Refilled rather than replaced: references to FONTS stay valid across tests.
  S.Sizes.clear();
  for (const auto& [Tier, Px] : DEFAULT_SIZES()) S.Sizes.set(Tier, Px);
  S.Family.clear();
  S.BaseTier = QStringLiteral("medium");
  S.DesignedFamily.reset();
  S.IsLoaded = false;
}

}  // namespace qz::font_manager

namespace qz {

using font_manager::state;

void FontManager::reload(const AppConfig& Config) {
  auto& S = state();
  S.Sizes.clear();
  S.Sizes.set(QStringLiteral("small"), Config.font_small);
  S.Sizes.set(QStringLiteral("medium"), Config.font_medium);
  S.Sizes.set(QStringLiteral("large"), Config.font_large);
  S.Family = Config.font_family;
  S.BaseTier = Config.base_font_tier;
  S.IsLoaded = true;
}

void FontManager::reload() {
  // Loaded before anything changes, so a failure leaves the previous values in place.
  const AppConfig Config = AppConfig::load();
  reload(Config);
}

QString FontManager::resolve_designed_family() {
  if (!font_manager::application_present()) return {};
  const QStringList Installed = font_manager::installed_families();
  for (const QString& Candidate : font_manager::DESIGNED_FAMILY_STACK()) {
    if (Installed.contains(Candidate, Qt::CaseSensitive)) return Candidate;
  }
  return {};
}

QString FontManager::designed_family() {
  auto& S = state();
  if (S.DesignedFamily) return *S.DesignedFamily;
  QString Resolved = resolve_designed_family();
  // Before the application exists the database is empty; start-up asks again once it does.
  if (Resolved.isEmpty() && !font_manager::application_present()) return {};
  S.DesignedFamily = Resolved;
  return Resolved;
}

QString FontManager::family() {
  const QString& Own = font_manager::loaded_state().Family;
  return Own.isEmpty() ? designed_family() : Own;
}

QString FontManager::modern_style_name() {
  const QString Designed = designed_family();
  return Designed.isEmpty() ? QStringLiteral("Modern") : QStringLiteral("Modern (") + Designed + u')';
}

int FontManager::size(const QString& Tier) { return font_manager::FONTS().at(Tier); }

QString FontManager::css(const QString& Tier) {
  return QStringLiteral("font-size:") + QString::number(size(Tier)) + QStringLiteral("px;");
}

QFont FontManager::create_font(const QString& Tier, bool IsBold) {
  // Looked up first so that an unknown tier creates nothing.
  const int Px = size(Tier);
  const QString Family = family();
  QFont Font = Family.isEmpty() ? QFont() : QFont(Family);
  Font.setPixelSize(Px);
  Font.setBold(IsBold);
  polish(Font);
  return Font;
}

QFont FontManager::create_default_font() { return create_font(font_manager::loaded_state().BaseTier, false); }

void FontManager::polish(QFont& Font) {
  Font.setKerning(true);
  Font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
#ifdef Q_OS_MACOS
  // The platform's text engine does the rest; unhinted, the face looks as designed.
  Font.setHintingPreference(QFont::PreferNoHinting);
#else
  // Keeps 12 px text crisp instead of blurred.
  Font.setHintingPreference(QFont::PreferVerticalHinting);
#endif
}

}  // namespace qz
