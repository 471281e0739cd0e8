#pragma once

#include "errors.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The one source of every colour the interface paints. Colours are tokens named by meaning
// (`danger`, `surface`), never by hue; code asks for a token and never writes a colour literal.
// Beside the table live the checks that keep it honest: the contrast contract every
// foreground/background pair must meet and the measure of how a rendered screen divides among
// the dominant, secondary and accent colour roles.

namespace qz {

// A token name the table does not hold. Raised instead of falling back to a default colour, so
// a widget built with a misspelt token fails at once rather than being painted black.
QZ_DECLARE_ERROR(UnknownColourTokenError, Error);
// A colour text whose three channels cannot be read as hexadecimal ("#fff", "#12zz56").
QZ_DECLARE_ERROR(InvalidColourTextError, Error);
// The token table misses one or more rows of the contrast contract.
QZ_DECLARE_ERROR(ContrastFloorError, Error);

// An insertion-ordered, read-only-by-convention map from token name to "#rrggbb" text.
// Looking up a name it does not hold throws UnknownColourTokenError.
class ColorTable {
 public:
  using Entry = std::pair<QString, QString>;

  ColorTable() = default;
  explicit ColorTable(std::vector<Entry> Entries);

  // The colour text of Name, matched exactly (case-sensitive, no trimming).
  const QString& at(const QString& Name) const;
  const QString& operator[](const QString& Name) const { return at(Name); }
  // The colour text of Name, or nullptr when the table does not hold it.
  const QString* find(const QString& Name) const;
  bool contains(const QString& Name) const { return find(Name) != nullptr; }

  // Replaces the value of an existing name in place, or appends a new one.
  void set(const QString& Name, const QString& Value);

  qsizetype size() const { return qsizetype(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  QStringList names() const;
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  bool operator==(const ColorTable& Other) const { return entries_ == Other.entries_; }

 private:
  std::vector<Entry> entries_;
  QHash<QString, qsizetype> index_;
};

// Only one theme exists, "light"; nothing switches themes at run time.
class ThemeManager {
 public:
  ThemeManager() = delete;

  // The colour text of TokenName; throws UnknownColourTokenError for a name the table lacks.
  static QString color(const QString& TokenName);
  static QString theme_name();
  // A fresh copy of the whole table, in table order, on every call.
  static ColorTable tokens();
};

}  // namespace qz

namespace qz::theme {

// The process-wide copy of ThemeManager::tokens(), taken at first use. Every module that
// builds its own colour table from it does so at its own first use, so this always exists first.
const ColorTable& COLORS();

// ---- Contrast contract -------------------------------------------------------------------

// One pair the interface paints together and the least contrast ratio it must reach.
struct ContrastRow {
  QString Foreground;
  QString Background;
  double Minimum;
};

// The 76 contract rows, in evaluation and report order.
const std::vector<ContrastRow>& CONTRACT();

// WCAG 2.2 relative luminance of "#rrggbb" (any number of leading "#", either letter case,
// characters after the sixth ignored). Throws InvalidColourTextError.
double relative_luminance(const QString& HexColor);
// WCAG 2.x contrast ratio, 1.0 to 21.0; the argument order does not matter.
double contrast_ratio(const QString& ForegroundHex, const QString& BackgroundHex);
// contrast_ratio of two tokens' colours taken from ThemeManager::color.
double token_contrast(const QString& ForegroundToken, const QString& BackgroundToken);
// Checks every contract row against the live table; throws ContrastFloorError listing every
// row under its minimum, in contract order.
void assert_contrast_floor();
// The same check against another table (a candidate theme, or a table under test).
void assert_contrast_floor(const ColorTable& Tokens);

// ---- Colour roles (60-30-10) -------------------------------------------------------------

struct ShareBounds {
  double Lower;
  double Upper;
  bool operator==(const ShareBounds&) const = default;
};

template <class Value>
using OrderedMap = std::vector<std::pair<QString, Value>>;

using PixelCounts = QHash<QString, qint64>;
using RoleShares = OrderedMap<double>;

// "dominant", "secondary", "accent", each with its tokens; where two roles share a colour the
// earlier role owns it.
const OrderedMap<QStringList>& COLOR_ROLES();
const OrderedMap<double>& ROLE_TARGETS();
const OrderedMap<ShareBounds>& ROLE_SHARE_BOUNDS();
// Screen name to the roles whose bounds differ on that screen.
const OrderedMap<OrderedMap<ShareBounds>>& ROLE_SHARE_BOUND_OVERRIDES();

// The share of each role among the pixels whose colour belongs to a role; pixels of no role
// (text, icons, antialiasing) stay out of the denominator. Tokens, when given and not empty,
// replaces the live table; a Tokens table lacking a role token throws UnknownColourTokenError.
RoleShares color_role_shares(const PixelCounts& Counts, const std::optional<ColorTable>& Tokens = std::nullopt);

}  // namespace qz::theme
