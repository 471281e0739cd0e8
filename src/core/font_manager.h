#pragma once

#include "errors.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// The interface's three text sizes and its font family. Screens take their sizes from here
// ("small", "medium", "large") instead of writing pixel sizes of their own, so the whole type
// scale follows the user's preferences from one place. Decorative icon and emoji glyphs have a
// separate fixed scale, ICON_SIZES, so that shrinking text never breaks an icon's layout.
// What the font manager does to widgets is declared in widgets/font_manager_widgets.h, which only
// the widget library compiles.

namespace qz {

struct AppConfig;

// A size tier other than "small", "medium" or "large".
QZ_DECLARE_ERROR(UnknownFontTierError, Error);

// Tier name to pixel size, in the order small, medium, large. Looking up a tier the table
// does not hold throws UnknownFontTierError.
class FontSizeTable {
 public:
  using Entry = std::pair<QString, int>;

  FontSizeTable() = default;
  FontSizeTable(std::initializer_list<Entry> Entries) : entries_(Entries) {}

  int at(const QString& Tier) const;
  int operator[](const QString& Tier) const { return at(Tier); }
  bool contains(const QString& Tier) const;

  // Replaces the size of an existing tier in place, or appends a new one.
  void set(const QString& Tier, int Px);
  void clear() { entries_.clear(); }

  qsizetype size() const { return qsizetype(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  bool operator==(const FontSizeTable&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace qz

namespace qz::font_manager {

// ALLOWED_FONT_SIZES sorted ascending, paired with small, medium, large: 12, 16, 18.
const FontSizeTable& DEFAULT_SIZES();
// Pixel sizes of decorative icon and emoji glyphs: 22, 32, 40. Not configurable.
const FontSizeTable& ICON_SIZES();
// The family choices of the settings screen; the empty text is the designed face.
const QStringList& AVAILABLE_FONT_FAMILIES();
// Display names of the choices not shown under their own name: "" -> "Modern".
const QHash<QString, QString>& FONT_FAMILY_DISPLAY_NAMES();
// Candidates for the designed face, most preferred first; the same on every platform.
const QStringList& DESIGNED_FAMILY_STACK();
// Tracking of upper-case labels, as a percentage of normal letter spacing.
inline constexpr int CAPS_LETTER_SPACING_PERCENT = 105;

// The shared size table every screen reads. It is one object for the life of the process:
// FontManager::reload refills it in place, so a reference taken once always reads the current
// sizes. The first use loads the stored preferences (and passes on an error doing so).
const FontSizeTable& FONTS();

// Stands in for the families of the platform's font database; nullopt asks Qt again.
void set_installed_families(std::optional<QStringList> Families);
// Pretends the GUI application object is absent (false) or present (true); nullopt asks Qt.
void set_application_present(std::optional<bool> IsPresent);
// Back to the state of a fresh process: default sizes, preferences not yet read, designed
// face not resolved.
void reset_to_fresh_state();

}  // namespace qz::font_manager

namespace qz {

// Never instantiated; the state is process-wide and touched on the GUI thread only.
class FontManager {
 public:
  FontManager() = delete;

  // Refills FONTS in place and takes the family and the default tier from Config. The resolved
  // designed face is kept.
  static void reload(const AppConfig& Config);
  // reload with the stored preferences. When loading them throws, nothing changes and the
  // error reaches the caller.
  static void reload();

  // The first installed face of DESIGNED_FAMILY_STACK, resolved once per process; empty when
  // none is installed. Asked before the GUI application exists it answers empty without
  // remembering, since the font database is empty until then.
  static QString designed_family();
  // The family the interface is drawn in: the user's named family unchanged (installed or
  // not), else the designed face.
  static QString family();
  // "Modern (<designed face>)", or "Modern" when no designed face is installed.
  static QString modern_style_name();

  // The tier's pixel size; throws UnknownFontTierError.
  static int size(const QString& Tier = QStringLiteral("medium"));
  // "font-size:<px>px;" for inline style sheets; throws UnknownFontTierError.
  static QString css(const QString& Tier = QStringLiteral("medium"));
  // A new font of the interface family at the tier's pixel size; throws UnknownFontTierError.
  static QFont create_font(const QString& Tier = QStringLiteral("medium"), bool IsBold = false);
  // create_font at the user's default tier, not bold: the application font.
  static QFont create_default_font();

 private:
  static QString resolve_designed_family();
  static void polish(QFont& Font);
};

}  // namespace qz
