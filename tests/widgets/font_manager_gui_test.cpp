/*
 * Checks that the small-caps and tabular-figures helpers change only their own part of a label's
 * font. The fixture loads a registered test family into FontManager and gives the parent the
 * medium font; one child label goes on inheriting, while the other can be given a font of its own.
 * Both tests apply the helpers and then enlarge the parent's font to see that the inheriting label
 * still follows it.
 */
#include "widgets/font_manager_widgets.h"

#include "core/config.h"
#include "core/font_manager.h"
#include "support/fonts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace qz {
namespace {

// A label inside a parent that carries the interface font, as on every screen.
class FontManagerWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The family has to be registered before the reload names it, and the parent's font is created
    // after the reload so that it carries that family.
    Family = test::register_dejavu_fonts();
    ASSERT_FALSE(Family.isEmpty());
    AppConfig Config{QString(), QString()};
    Config.font_family = Family;
    FontManager::reload(Config);
    Parent.setFont(FontManager::create_font(QStringLiteral("medium")));
  }
  void TearDown() override { font_manager::reset_to_fresh_state(); }

  QString Family;
  QWidget Parent;
  QLabel* Inheriting = new QLabel(QStringLiteral("Budget Lines"), &Parent);
  QLabel* Owning = new QLabel(QStringLiteral("Total"), &Parent);
};

TEST_F(FontManagerWidgetTest, SmallCapsDrawCapitalsAndKeepWhatTheLabelInherits) {
  font_manager::apply_small_caps_label(Inheriting);
  EXPECT_EQ(Inheriting->text(), "Budget Lines");
  EXPECT_EQ(Inheriting->font().capitalization(), QFont::AllUppercase);
  EXPECT_EQ(Inheriting->font().letterSpacingType(), QFont::PercentageSpacing);
  // 100 percent is normal spacing, so 105 widens each advance by 5 percent and stays right when
  // the size goes from 16 to 18 px.
  EXPECT_DOUBLE_EQ(Inheriting->font().letterSpacing(), 105.0);
  EXPECT_EQ(Inheriting->font().family(), Family);
  EXPECT_EQ(Inheriting->font().pixelSize(), 16);

  // The tracking follows a later size change of the parent.
  Parent.setFont(FontManager::create_font(QStringLiteral("large")));
  EXPECT_EQ(Inheriting->font().pixelSize(), 18);
  EXPECT_EQ(Inheriting->font().capitalization(), QFont::AllUppercase);
}

TEST_F(FontManagerWidgetTest, LabelsWithTheirOwnFontKeepIt) {
  Owning->setFont(FontManager::create_font(QStringLiteral("small"), true));
  font_manager::apply_tabular_figures(Owning);
  font_manager::apply_small_caps_label(Owning);
  EXPECT_EQ(Owning->font().family(), Family);
  EXPECT_EQ(Owning->font().pixelSize(), 12);
  EXPECT_TRUE(Owning->font().bold());
  EXPECT_EQ(Owning->font().capitalization(), QFont::AllUppercase);

  // Tabular figures must not pin the size on an inheriting label: it still moves to 18 px with the
  // parent.
  font_manager::apply_tabular_figures(Inheriting);
  Parent.setFont(FontManager::create_font(QStringLiteral("large")));
  EXPECT_EQ(Inheriting->font().family(), Family);
  EXPECT_EQ(Inheriting->font().pixelSize(), 18);

  font_manager::apply_tabular_figures(nullptr);
  font_manager::apply_small_caps_label(nullptr);
}

}  // namespace
}  // namespace qz
