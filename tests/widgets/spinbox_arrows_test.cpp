/*
 * Checks the stylesheet built for large spin boxes by comparing it, character for character, with
 * one assembled here from the theme colours and two arrow image paths. One test covers the default
 * selector, a narrower one and a real box that takes the sheet. The other turns the application
 * flag off and expects the same rules with empty image paths.
 */
#include "widgets/spinbox_arrows.h"

#include "core/arrow_icons.h"
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFileInfo>

namespace qz {
namespace {

using spinbox_arrows::large_spinbox_stylesheet;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// S is put in front of each rule, so the same text serves any selector. Spacing and rule order
// count, because the tests compare whole strings.
QString expected_sheet(const QString& S, const QString& Up, const QString& Down) {
  const auto T = [](const char* Name) { return theme::COLORS().at(QLatin1String(Name)); };
  return S + u8("{font-size:14px; min-height:32px; padding:0px 26px 0px 6px; border:1px solid ") + T("border") +
         u8("; border-radius:4px; background:") + T("surface") + u8("; color:") + T("text") + u8(";}") + S +
         u8("::up-button{subcontrol-origin:border; subcontrol-position:top right; width:22px; border-left:1px solid ") +
         T("border") + u8("; border-bottom:1px solid ") + T("border") +
         u8("; border-top-right-radius:4px; background:") + T("surface_alt") + u8(";}") + S +
         u8("::down-button{subcontrol-origin:border; subcontrol-position:bottom right; width:22px; "
            "border-left:1px solid ") +
         T("border") + u8("; border-bottom-right-radius:4px; background:") + T("surface_alt") + u8(";}") + S +
         u8("::up-button:hover, ") + S + u8("::down-button:hover{background:") + T("accent_soft") + u8(";}") + S +
         u8("::up-arrow{image:url(\"") + Up + u8("\"); width:10px; height:6px;}") + S +
         u8("::down-arrow{image:url(\"") + Down + u8("\"); width:10px; height:6px;}");
}

TEST(LargeSpinboxStylesheet, SixRulesWithTheCachedArrows) {
  const QString Up = ArrowIconFactory::url(u8("up"), 10, 6);
  const QString Down = ArrowIconFactory::url(u8("down"), 10, 6);
  ASSERT_FALSE(Up.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(Up));
  // Two equal paths would still pass the comparisons below while both buttons showed the same
  // arrow.
  EXPECT_NE(Up, Down);

  const QString Default = large_spinbox_stylesheet();
  EXPECT_EQ(Default, expected_sheet(u8("QAbstractSpinBox"), Up, Down));
  EXPECT_EQ(Default, large_spinbox_stylesheet());
  const QString Narrow = large_spinbox_stylesheet(u8("QDoubleSpinBox"));
  EXPECT_EQ(Narrow, expected_sheet(u8("QDoubleSpinBox"), Up, Down));
  // Six rules give seven mentions, since the hover rule names the selector twice, once per button.
  EXPECT_EQ(Narrow.count(u8("QDoubleSpinBox")), 7);
  EXPECT_FALSE(Narrow.contains(u8("QAbstractSpinBox")));

  // Qt takes the sheet: the box grows to the minimum height.
  QDoubleSpinBox Box;
  Box.setStyleSheet(Narrow);
  Box.ensurePolished();
  EXPECT_GE(Box.sizeHint().height(), spinbox_arrows::SPIN_BOX_MIN_HEIGHT_PX);
  // A budget category row: the box plus 8 px.
  EXPECT_EQ(spinbox_arrows::SPIN_BOX_MIN_HEIGHT_PX + 8, 40);
}

TEST(LargeSpinboxStylesheet, WithoutAnApplicationOnlyTheArrowsAreMissing) {
  arrow_icons::set_application_present(false);
  // Arrow paths cached by an earlier test could otherwise still turn up in the sheet. The override
  // is lifted straight after the call, so later tests don't inherit it.
  arrow_icons::clear_cache();
  const QString Sheet = large_spinbox_stylesheet();
  arrow_icons::set_application_present(std::nullopt);
  EXPECT_EQ(Sheet, expected_sheet(u8("QAbstractSpinBox"), {}, {}));
}

}  // namespace
}  // namespace qz
