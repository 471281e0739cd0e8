/*
 * Pins the colour tokens, the contrast arithmetic and the colour role shares to exact values, so a
 * changed colour or rule shows up as a failed number. Tests that need other colours take a copy
 * from ThemeManager::tokens(), change it and pass it in; the shared table behind COLORS() and
 * ThemeManager::color() must stay as it was. Token names link the parts: contract rows and roles
 * refer to colours by name, and an unknown name has to fail loudly instead of giving some default.
 */
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <set>

namespace qz {
namespace {

using theme::COLORS;

// A missing role is reported here, and the -1 then fails the caller's comparison too, since no
// share is negative.
double share_of(const theme::RoleShares& Shares, const char* Role) {
  for (const auto& [Name, Share] : Shares) {
    if (Name == QLatin1String(Role)) return Share;
  }
  ADD_FAILURE() << "no role " << Role;
  return -1;
}

// Catches the unknown token error alone; another exception passes through and fails the test. The
// marker text for no error cannot be mistaken for a real message.
QString error_of(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const UnknownColourTokenError& E) {
    return E.message();
  }
  return QStringLiteral("<no error>");
}

TEST(ThemeTokensTest, TableHoldsFiftyTwoLowerCaseTokensInOrder) {
  const ColorTable Tokens = ThemeManager::tokens();
  ASSERT_EQ(Tokens.size(), 52);
  const QStringList Names = Tokens.names();
  // A set drops repeats, so 52 here as well means that no name occurs twice.
  EXPECT_EQ(std::set<QString>(Names.begin(), Names.end()).size(), 52u);
  EXPECT_EQ(Names.first(), "window");
  EXPECT_EQ(Names.last(), "status_not_met_soft");
  // The sixteen navigation tokens stand, pair by pair, between nav_rail and accent_alt.
  const qsizetype Rail = Names.indexOf("nav_rail");
  // Each navigation token is followed by its soft partner: offsets 1 and 2 are the dashboard pair
  // and offset 3 opens the profile pair. Eight such pairs end at offset 16.
  EXPECT_EQ(Names.mid(Rail + 1, 3), (QStringList{"nav_dashboard", "nav_dashboard_soft", "nav_profile"}));
  EXPECT_EQ(Names.at(Rail + 16), "nav_sign_out_soft");
  EXPECT_EQ(Names.at(Rail + 17), "accent_alt");

  const QRegularExpression Shape(QStringLiteral("^#[0-9a-f]{6}$"));
  for (const auto& [Name, Value] : Tokens) EXPECT_TRUE(Shape.match(Value).hasMatch()) << Name.toStdString();

  EXPECT_EQ(ThemeManager::color("accent"), "#155dfc");
  EXPECT_EQ(ThemeManager::color("page"), "#ffffff");
  EXPECT_EQ(ThemeManager::color("nav_budget_soft"), "#fce7f3");
  EXPECT_EQ(ThemeManager::theme_name(), "light");
}

TEST(ThemeTokensTest, CopiesAreEqualAndIndependent) {
  ColorTable First = ThemeManager::tokens();
  const ColorTable Second = ThemeManager::tokens();
  EXPECT_EQ(First, Second);
  EXPECT_EQ(COLORS(), Second);
  // The write must reach this copy alone; the checks after it look at the other copy, the manager
  // and COLORS() in turn for a leak.
  First.set("accent", "#000000");
  EXPECT_EQ(First["accent"], "#000000");
  EXPECT_EQ(First.size(), 52);
  EXPECT_EQ(Second["accent"], "#155dfc");
  EXPECT_EQ(ThemeManager::color("accent"), "#155dfc");
  EXPECT_EQ(COLORS()["accent"], "#155dfc");
  EXPECT_EQ(COLORS(), ThemeManager::tokens());
}

TEST(ThemeTokensTest, UnknownTokenFailsWithSortedListOfKnownNames) {
  const QString Head = QStringLiteral(
      "Unknown colour token 'red'. Tokens are named by meaning, not hue -- see core/theme. Known: "
      "accent, accent_alt, accent_hover, ");
  const QString Message = error_of([] { ThemeManager::color("red"); });
  EXPECT_TRUE(Message.startsWith(Head)) << Message.toStdString();
  EXPECT_TRUE(Message.endsWith("warning, warning_soft, window")) << Message.toStdString();
  EXPECT_TRUE(Message.contains("nav_budget_soft, nav_call_intake, ")) << Message.toStdString();
  // Counts the names after the heading: 52 parts means the message lists the whole table, not just
  // a few suggestions.
  EXPECT_EQ(Message.section(QStringLiteral("Known: "), 1).split(QStringLiteral(", ")).size(), 52);

  // The same for a case variant, a colour passed where a token belongs, and the COLORS map.
  for (const char* Name : {"Accent", "#155dfc", "accent "}) {
    const QString Expected = Message;
    // Lookup is by exact text, with no case folding and no trimming, so "accent " with its
    // trailing blank is unknown. The message must differ from the one for 'red' in the quoted name
    // and nowhere else.
    EXPECT_EQ(error_of([&] { ThemeManager::color(Name); }),
              QString(Expected).replace("'red'", QStringLiteral("'%1'").arg(Name)));
  }
  // Reading through the map fails with the same message as the manager, where a map that inserts
  // on access would quietly add the token. find() is the way to ask without an error: it gives a
  // null pointer.
  EXPECT_EQ(error_of([] { (void)COLORS()["red"]; }), Message);
  EXPECT_EQ(error_of([] { (void)COLORS().at("red"); }), Message);
  EXPECT_EQ(COLORS().find("red"), nullptr);
  EXPECT_EQ(ThemeManager::color("accent"), "#155dfc");
}

TEST(ThemeContrastTest, LuminanceAndRatioFollowWcag) {
  EXPECT_DOUBLE_EQ(theme::relative_luminance("#ffffff"), 1.0);
  EXPECT_DOUBLE_EQ(theme::relative_luminance("#000000"), 0.0);
  const double Accent = theme::relative_luminance("#155dfc");
  EXPECT_NEAR(Accent, 0.1502, 5e-5);
  // Upper case, a missing or doubled # and digits after the first six make no difference: all
  // three read as 155dfc.
  for (const char* Same : {"155DFC", "##155dfc", "#155dfc00"}) EXPECT_EQ(theme::relative_luminance(Same), Accent) << Same;

  // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21 and
  // equal colours give 1. The lighter one goes on top whichever comes first, hence the swapped
  // pair below.
  EXPECT_DOUBLE_EQ(theme::contrast_ratio("#000000", "#ffffff"), 21.0);
  EXPECT_DOUBLE_EQ(theme::contrast_ratio("#155dfc", "#155dfc"), 1.0);
  EXPECT_EQ(theme::contrast_ratio("#155dfc", "#fdecec"), theme::contrast_ratio("#fdecec", "#155dfc"));

  // Too few digits, letters beyond f, a blank among the digits and no digits at all are refused.
  // The last text uses full-width digits, which Unicode counts as digits but which are not
  // hexadecimal characters here.
  for (const char* Bad : {"#fff", "#gg0000", "#12 456", "", "#", "#１２３４５６"}) {
    EXPECT_THROW(theme::relative_luminance(Bad), InvalidColourTextError) << Bad;
    EXPECT_THROW(theme::contrast_ratio("#ffffff", Bad), InvalidColourTextError) << Bad;
  }
  EXPECT_THROW(theme::token_contrast("text", "red"), UnknownColourTokenError);
}

TEST(ThemeContrastTest, ShippedTableMeetsTheContract) {
  const auto& Rows = theme::CONTRACT();
  ASSERT_EQ(Rows.size(), 76u);
  std::set<std::pair<QString, QString>> Distinct;
  for (const auto& Row : Rows) {
    EXPECT_TRUE(COLORS().contains(Row.Foreground)) << Row.Foreground.toStdString();
    EXPECT_TRUE(COLORS().contains(Row.Background)) << Row.Background.toStdString();
    Distinct.insert({Row.Foreground, Row.Background});
  }
  // 76 rows but 73 different pairs: some pairs stand in more than one row, so the contract must
  // not be treated as a map keyed by pair.
  EXPECT_EQ(Distinct.size(), 73u);
  // Fixed positions pin the row order, which is also the order in which failures are reported.
  EXPECT_EQ(Rows[42].Foreground, "nav_dashboard");
  EXPECT_EQ(Rows[65].Background, "nav_sign_out_soft");
  EXPECT_EQ(Rows[65].Minimum, 4.5);

  EXPECT_NO_THROW(theme::assert_contrast_floor());
  EXPECT_NEAR(theme::token_contrast("success", "success_soft"), 4.5016, 5e-5);
  // Very little room is left: this pair's floor is 1.25, so a slightly lighter border would
  // already fail.
  EXPECT_NEAR(theme::token_contrast("border", "surface"), 1.2597, 5e-5);
  EXPECT_NEAR(theme::token_contrast("focus_ring_on_accent", "accent"), 3.42, 5e-3);
  EXPECT_NEAR(theme::token_contrast("border_input", "surface_alt"), 3.30, 5e-3);
}

// Each case spoils one token and compares the whole message, which fixes the order of the rows,
// two decimals for the ratio and the floor's own decimals. Grey #777777 on white has a luminance
// near 0.1845, so 1.05 / 0.2345 gives 4.48, just short of 4.5.
TEST(ThemeContrastTest, FloorReportsEveryFailingRowInContractOrder) {
  struct Case {
    const char* Token;
    const char* Value;
    const char* Message;
  };
  const Case Cases[] = {
      {"text_muted", "#777777",
       "Colour tokens below their contrast floor:\n"
       "  text_muted on surface: 4.48:1 (needs 4.5:1)\n"
       "  text_muted on window: 4.48:1 (needs 4.5:1)\n"
       "  text_muted on surface_alt: 4.00:1 (needs 4.5:1)\n"
       "  text_muted on nav_rail: 4.00:1 (needs 4.5:1)\n"
       "  text_muted on chrome: 4.00:1 (needs 4.5:1)\n"
       "  text_muted on page_desk: 4.00:1 (needs 4.5:1)"},
      {"border", "#ebebeb", "Colour tokens below their contrast floor:\n  border on surface: 1.19:1 (needs 1.25:1)"},
      {"border_strong", "#f2f2f2",
       "Colour tokens below their contrast floor:\n  border_strong on surface: 1.12:1 (needs 2.0:1)"},
  };
  for (const Case& C : Cases) {
    // A fresh copy for each case, so the colour spoiled in one does not add rows to the next one's
    // message.
    ColorTable Tokens = ThemeManager::tokens();
    Tokens.set(C.Token, C.Value);
    try {
      theme::assert_contrast_floor(Tokens);
      ADD_FAILURE() << "no failure for " << C.Token;
    } catch (const ContrastFloorError& E) {
      EXPECT_EQ(E.message(), QString::fromLatin1(C.Message));
    }
  }
  // A repeated pair is reported once per row.
  ColorTable Tokens = ThemeManager::tokens();
  // This gives the background the same colour as the text token, so the ratio falls to 1.00 in
  // both rows that hold the pair.
  Tokens.set("warning_soft", "#171717");
  try {
    theme::assert_contrast_floor(Tokens);
    ADD_FAILURE() << "no failure";
  } catch (const ContrastFloorError& E) {
    EXPECT_EQ(E.message().count("text on warning_soft: 1.00:1 (needs 4.5:1)"), 2);
  }
}

TEST(ThemeRolesTest, SharesCountOnlyRolePixels) {
  struct Case {
    const char* Name;
    theme::PixelCounts Counts;
    double Dominant, Secondary, Accent;
  };
  // Shares are parts of the pixels that belong to some role, not of all pixels. In 60-30-10 the
  // counted total is 600 + 300 + 100 = 1000, and the 5000 text pixels stay out of it. With no role
  // pixels at all the shares are 0 and not the result of a division by zero. Keys match whatever
  // their case, but need the # and all six digits.
  const Case Cases[] = {
      {"empty", {}, 0, 0, 0},
      {"only text", {{"#171717", 500}}, 0, 0, 0},
      {"60-30-10", {{"#FFFFFF", 600}, {"#f2f2f2", 300}, {"#155dfc", 100}, {"#171717", 5000}}, 0.6, 0.3, 0.1},
      {"short and bare keys match nothing", {{"#fff", 50}, {"ffffff", 50}, {"#ebebeb", 1}}, 0, 1, 0},
      {"hover tint is accent", {{"#ffffff", 1}, {"#eff6ff", 3}}, 0.25, 0, 0.75},
  };
  for (const Case& C : Cases) {
    const auto Shares = theme::color_role_shares(C.Counts);
    ASSERT_EQ(Shares.size(), 3u);
    EXPECT_EQ(Shares[0].first, "dominant");
    EXPECT_EQ(Shares[2].first, "accent");
    // Compared exactly, without a tolerance: 600 / 1000 rounds to the same double as the literal
    // 0.6, while adding up rounded fractions could miss it.
    EXPECT_EQ(share_of(Shares, "dominant"), C.Dominant) << C.Name;
    EXPECT_EQ(share_of(Shares, "secondary"), C.Secondary) << C.Name;
    EXPECT_EQ(share_of(Shares, "accent"), C.Accent) << C.Name;
  }
}

TEST(ThemeRolesTest, CallerTablesAndBounds) {
  const theme::PixelCounts Counts{{"#ffffff", 10}, {"#f2f2f2", 30}};
  ColorTable Tokens = ThemeManager::tokens();
  // Now white stands for a secondary token as well as for dominant ones. The 10 white pixels of 40
  // still go to dominant alone, 0.25, and the other 30 give 0.75, so the shares add up to 1.
  Tokens.set("surface_alt", "#FFFFFF");
  // White belongs to the dominant role first, so it is never counted for secondary as well.
  auto Shares = theme::color_role_shares(Counts, Tokens);
  EXPECT_EQ(share_of(Shares, "dominant"), 0.25);
  EXPECT_EQ(share_of(Shares, "secondary"), 0.75);
  // The upper-case value was matched without being rewritten in the caller's table.
  EXPECT_EQ(Tokens["surface_alt"], "#FFFFFF");

  // An empty table means the live one.
  Shares = theme::color_role_shares(Counts, ColorTable{});
  EXPECT_EQ(share_of(Shares, "dominant"), 0.25);

  // A table with some entries is taken as it stands: the missing page token is an error and is not
  // filled in from the live table, unlike the empty table above.
  const ColorTable Partial(std::vector<ColorTable::Entry>{{"window", "#ffffff"}, {"surface", "#ffffff"}});
  try {
    theme::color_role_shares(Counts, Partial);
    ADD_FAILURE() << "no failure";
  } catch (const UnknownColourTokenError& E) {
    EXPECT_TRUE(E.message().startsWith("Unknown colour token 'page'.")) << E.message().toStdString();
  }

  // Each nominal share lies inside its default range, and the ranges cover the three roles.
  const auto& Targets = theme::ROLE_TARGETS();
  const auto& Bounds = theme::ROLE_SHARE_BOUNDS();
  ASSERT_EQ(Targets.size(), 3u);
  ASSERT_EQ(Bounds.size(), 3u);
  for (std::size_t I = 0; I < 3; ++I) {
    // The role tables are read side by side by index, so they must keep the same roles in the same
    // order.
    EXPECT_EQ(Targets[I].first, theme::COLOR_ROLES()[I].first);
    EXPECT_EQ(Bounds[I].first, Targets[I].first);
    EXPECT_LE(Bounds[I].second.Lower, Targets[I].second);
    EXPECT_GE(Bounds[I].second.Upper, Targets[I].second);
  }
  const auto& Overrides = theme::ROLE_SHARE_BOUND_OVERRIDES();
  ASSERT_EQ(Overrides.size(), 1u);
  EXPECT_EQ(Overrides[0].first, "Funders");
  // The override names two roles and leaves secondary out.
  EXPECT_EQ(Overrides[0].second, (theme::OrderedMap<theme::ShareBounds>{{"dominant", {0.4, 0.72}},
                                                                        {"accent", {0.02, 0.3}}}));
}

}  // namespace
}  // namespace qz
