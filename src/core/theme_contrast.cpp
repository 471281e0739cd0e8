// The contrast contract and the colour-role measure of the token table (declared in theme.h).
#include "core/theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace qz::theme {
namespace {

// WCAG 2.2 linearisation of one 8-bit sRGB channel (threshold 0.04045, not 2.0's 0.03928).
double channel(int Value) {
  // Value is expected in 0 to 255. 10 gives 0.0392 and takes the linear branch, 11 gives 0.0431
  // and takes the power branch; 255 gives exactly 1.
  const double C = Value / 255.0;
  return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

// Accepts ASCII digits only, in either letter case; -1 cannot be mistaken for a digit, since real
// ones run from 0 to 15.
int hex_digit(QChar Ch) {
  const char16_t U = Ch.unicode();
  if (U >= u'0' && U <= u'9') return U - u'0';
  if (U >= u'a' && U <= u'f') return U - u'a' + 10;
  if (U >= u'A' && U <= u'F') return U - u'A' + 10;
  return -1;
}

// One channel of one or two hex digits; -1 when it has none or a character that is no digit.
int read_channel(QStringView Digits) {
  if (Digits.isEmpty()) return -1;
  int Value = 0;
  for (const QChar Ch : Digits) {
    const int D = hex_digit(Ch);
    if (D < 0) return -1;
    // Shifts the earlier digit up one hexadecimal place: "5d" becomes 5 * 16 + 13 = 93.
    Value = Value * 16 + D;
  }
  return Value;
}

// Rounds for display only. std::to_chars ignores the locale, so the decimal mark is a dot
// everywhere, and it writes no terminating zero, hence the explicit length.
QString fixed_two(double Value) {
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, 2);
  return QString::fromLatin1(Buffer, int(Result.ptr - Buffer));
}

// Shortest round-trip text that keeps one fractional digit: 4.5, 3.0, 1.25.
QString short_decimal(double Value) {
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  std::string Text(Buffer, Result.ptr);
  // Whole numbers come out bare, so 3 becomes "3.0". A dot or an exponent marks text that is left
  // alone, and the "n" catches "inf" and "nan".
  if (Text.find_first_of(".eEn") == std::string::npos) Text += ".0";
  return QString::fromStdString(Text);
}

}  // namespace

const std::vector<ContrastRow>& CONTRACT() {
  // Built once by the lambda and shared by later calls. Rows hold token names, not colours, so the
  // same contract can be checked against another table; a name that table lacks is noticed during
  // the check, not here.
  static const std::vector<ContrastRow> Rows = [] {
    std::vector<ContrastRow> R;
    const auto add = [&R](const char* Fg, const char* Bg, double Min) {
      R.push_back({QString::fromLatin1(Fg), QString::fromLatin1(Bg), Min});
    };
    for (const char* Bg : {"surface", "window", "surface_alt", "surface_sunken", "accent_soft", "success_soft",
                           "warning_soft", "danger_soft"})
      add("text", Bg, 4.5);
    for (const char* Bg : {"surface", "window", "surface_alt", "nav_rail"}) add("text_muted", Bg, 4.5);
    add("text", "chrome", 4.5);
    add("text_muted", "chrome", 4.5);
    add("accent", "chrome", 4.5);
    add("focus_ring", "chrome", 3.0);
    for (const char* Bg : {"accent", "accent_hover", "hero", "danger", "success"}) add("on_accent", Bg, 4.5);
    add("accent", "surface", 4.5);
    add("accent", "accent_soft", 4.5);
    add("danger", "surface", 4.5);
    add("danger", "danger_soft", 4.5);
    add("success", "surface", 4.5);
    add("success", "success_soft", 4.5);
    add("warning", "surface", 4.5);
    add("warning", "warning_soft", 4.5);
    add("info", "surface", 4.5);
    add("info", "info_soft", 4.5);
    add("text_muted", "page_desk", 4.5);
    // Three of these repeat earlier rows; the contract keeps them as written.
    for (const char* Bg : {"danger_soft", "warning_soft", "info_soft", "accent_soft"}) add("text", Bg, 4.5);
    add("panel_expanded", "surface", 3.0);
    add("panel_collapsed", "surface", 3.0);
    add("panel_expanded", "chrome", 3.0);
    add("panel_collapsed", "chrome", 3.0);
    add("status_not_met", "surface", 4.5);
    add("status_not_met", "status_not_met_soft", 4.5);
    // Each navigation entry brings three rows: its glyph on the rail, its glyph on its own soft
    // ground, and normal text on that ground. A name added here needs both "nav_<name>" and
    // "nav_<name>_soft" in the colour table, or the check throws.
    for (const char* D :
         {"dashboard", "profile", "call_intake", "proposal", "budget", "funders", "settings", "sign_out"}) {
      const QString Glyph = QStringLiteral("nav_") + QString::fromLatin1(D);
      const QString Soft = Glyph + QStringLiteral("_soft");
      R.push_back({Glyph, QStringLiteral("nav_rail"), 3.0});
      R.push_back({Glyph, Soft, 3.0});
      R.push_back({QStringLiteral("text"), Soft, 4.5});
    }
    // A tight floor: the light table's #e5e5e5 on white reaches about 1.26, while one step
    // lighter, #e6e6e6, would give about 1.248 and fail.
    add("border", "surface", 1.25);
    add("accent", "surface_sunken", 3.0);
    add("border_strong", "surface", 2.0);
    add("focus_ring", "surface", 3.0);
    add("focus_ring", "window", 3.0);
    for (const char* Bg : {"surface", "window", "surface_alt"}) add("border_input", Bg, 3.0);
    add("focus_ring_on_accent", "accent", 3.0);
    add("focus_ring_on_accent", "surface", 3.0);
    return R;
  }();
  return Rows;
}

double relative_luminance(const QString& HexColor) {
  QStringView Digits(HexColor);
  while (Digits.startsWith(u'#')) Digits = Digits.mid(1);
  int Rgb[3];
  // Reads two digits per channel from positions 0, 2 and 4. "#fff" yields "ff", then "f", then
  // nothing at position 4, and that missing third channel is what makes it throw.
  for (int I = 0; I < 3; ++I) {
    const qsizetype From = I * 2;
    Rgb[I] = From < Digits.size() ? read_channel(Digits.mid(From, 2)) : -1;
    if (Rgb[I] < 0) {
      throw InvalidColourTextError(QStringLiteral("Invalid colour text '") + HexColor +
                                   QStringLiteral("': expected \"#rrggbb\""));
    }
  }
  // The weights add up to 1, so white gives 1.0, black gives 0.0, and a grey gives the linear
  // value of its single channel level.
  return 0.2126 * channel(Rgb[0]) + 0.7152 * channel(Rgb[1]) + 0.0722 * channel(Rgb[2]);
}

double contrast_ratio(const QString& ForegroundHex, const QString& BackgroundHex) {
  const double A = relative_luminance(ForegroundHex);
  const double B = relative_luminance(BackgroundHex);
  const double Lighter = std::max(A, B);
  const double Darker = std::min(A, B);
  // The 0.05 terms keep a black colour from causing a division by zero and set the upper limit:
  // white on black is 1.05 / 0.05 = 21.
  return (Lighter + 0.05) / (Darker + 0.05);
}

// Reads the live theme only; to measure another table, pass its colour texts to contrast_ratio.
double token_contrast(const QString& ForegroundToken, const QString& BackgroundToken) {
  return contrast_ratio(ThemeManager::color(ForegroundToken), ThemeManager::color(BackgroundToken));
}

void assert_contrast_floor() { assert_contrast_floor(ThemeManager::tokens()); }

// Gathers all failing rows before throwing, so one run shows everything to correct. A missing
// token or an unreadable colour is different: its exception leaves the loop at once and the rows
// gathered so far are lost.
void assert_contrast_floor(const ColorTable& Tokens) {
  QStringList Failures;
  for (const ContrastRow& Row : CONTRACT()) {
    const double Ratio = contrast_ratio(Tokens.at(Row.Foreground), Tokens.at(Row.Background));
    // Compares the unrounded ratio, so 4.499 fails a floor of 4.5 even though the message prints
    // it as 4.50. A ratio equal to the minimum passes.
    if (Ratio < Row.Minimum) {
      Failures << Row.Foreground + QStringLiteral(" on ") + Row.Background + QStringLiteral(": ") +
                      fixed_two(Ratio) + QStringLiteral(":1 (needs ") + short_decimal(Row.Minimum) +
                      QStringLiteral(":1)");
    }
  }
  if (Failures.isEmpty()) return;
  throw ContrastFloorError(QStringLiteral("Colour tokens below their contrast floor:\n  ") +
                           Failures.join(QStringLiteral("\n  ")));
}

const OrderedMap<QStringList>& COLOR_ROLES() {
  // The order of the roles decides who owns a shared colour and sets the order of the computed
  // shares. Tokens of one role may share a colour freely, as the three dominant ones do in the
  // light table.
  static const OrderedMap<QStringList> Roles{
      {QStringLiteral("dominant"), {QStringLiteral("window"), QStringLiteral("surface"), QStringLiteral("page")}},
      {QStringLiteral("secondary"),
       {QStringLiteral("chrome"), QStringLiteral("surface_alt"), QStringLiteral("nav_rail"),
        QStringLiteral("page_desk"), QStringLiteral("surface_sunken")}},
      {QStringLiteral("accent"),
       {QStringLiteral("accent"), QStringLiteral("accent_hover"), QStringLiteral("accent_pressed"),
        QStringLiteral("accent_soft"), QStringLiteral("hero"), QStringLiteral("focus_ring")}},
  };
  return Roles;
}

const OrderedMap<double>& ROLE_TARGETS() {
  // The targets add up to 1, and each lies inside its role's default bounds.
  static const OrderedMap<double> Targets{
      {QStringLiteral("dominant"), 0.6}, {QStringLiteral("secondary"), 0.3}, {QStringLiteral("accent"), 0.1}};
  return Targets;
}

const OrderedMap<ShareBounds>& ROLE_SHARE_BOUNDS() {
  static const OrderedMap<ShareBounds> Bounds{{QStringLiteral("dominant"), {0.5, 0.72}},
                                              {QStringLiteral("secondary"), {0.2, 0.4}},
                                              {QStringLiteral("accent"), {0.02, 0.15}}};
  return Bounds;
}

const OrderedMap<OrderedMap<ShareBounds>>& ROLE_SHARE_BOUND_OVERRIDES() {
  // Screens named by their navigation label; roles not named keep the default bounds.
  static const OrderedMap<OrderedMap<ShareBounds>> Overrides{
      {QStringLiteral("Funders"), {{QStringLiteral("dominant"), {0.4, 0.72}}, {QStringLiteral("accent"), {0.02, 0.3}}}}};
  return Overrides;
}

RoleShares color_role_shares(const PixelCounts& Counts, const std::optional<ColorTable>& Tokens) {
  // An empty table counts as none given; used as it is, it would throw at the first role token.
  const ColorTable Table = Tokens && !Tokens->empty() ? *Tokens : ThemeManager::tokens();
  const auto& Roles = COLOR_ROLES();

  // Colour to role index; a colour shared by two roles belongs to the earlier one, so no pixel
  // is counted twice.
  QHash<QString, std::size_t> RoleOfColour;
  for (std::size_t R = 0; R < Roles.size(); ++R) {
    for (const QString& Name : Roles[R].second) {
      // Lower case on both sides lets "#FFFFFF" in the counts match "#ffffff" in the table.
      // Nothing else is normalised, so a key without the leading "#" matches no role.
      const QString Colour = Table.at(Name).toLower();
      if (!RoleOfColour.contains(Colour)) RoleOfColour.insert(Colour, R);
    }
  }

  std::vector<qint64> Totals(Roles.size(), 0);
  for (auto It = Counts.constBegin(); It != Counts.constEnd(); ++It) {
    const auto Found = RoleOfColour.constFind(It.key().toLower());
    // Adds rather than assigns, because several colours belong to one role and keys differing only
    // in letter case meet here.
    if (Found != RoleOfColour.constEnd()) Totals[*Found] += It.value();
  }
  qint64 Sum = 0;
  for (const qint64 T : Totals) Sum += T;

  RoleShares Shares;
  for (std::size_t R = 0; R < Roles.size(); ++R) {
    // With 600 white, 300 #f2f2f2, 100 #155dfc and 50 #171717 pixels in the light table, the last
    // belong to no role, the sum is 1000 and the shares are 0.6, 0.3 and 0.1. With no matching
    // pixel each share is 0.0 instead of a division by zero, so the shares then do not add up to
    // 1.
    Shares.emplace_back(Roles[R].first, Sum == 0 ? 0.0 : double(Totals[R]) / double(Sum));
  }
  return Shares;
}

}  // namespace qz::theme
