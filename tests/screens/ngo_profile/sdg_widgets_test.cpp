/*
 * Drives two widgets through their public members and reads back what Qt shows: the picker, with a
 * checkable chip for each goal in ALL_SDGS, and the small chip that shows one goal with the reason
 * it was added. The picker tests find chips by their "SdgLabel" property, change the selection by
 * set_values or by a click, then read values(), geometry or painted pixels. Tests that need
 * positions or pixels fix a width, take the height from heightForWidth and show the picker first,
 * since chips get their places when the layout runs.
 */
#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "models/ngo_profile.h"
#include "screens/ngo_profile/widgets_common.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace qz {
namespace {

// Expected colours are read from the theme at run time, so the tests pin which token is used and
// not its value.
QString c(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// Matches the property and not the button text, because the text has its ampersands doubled.
// Returns null when no chip has exactly this label, so a label used without a null check must be
// spelled as in ALL_SDGS.
QPushButton* chip_for(const SdgPickerWidget& Picker, const QString& Label) {
  for (QPushButton* Chip : Picker.findChildren<QPushButton*>()) {
    if (Chip->property("SdgLabel").toString() == Label) return Chip;
  }
  return nullptr;
}

TEST(SdgPickerWidgetTest, ChipsCarryTheirLabelGroupAndLook) {
  SdgPickerWidget Picker;
  const QList<QPushButton*> Chips = Picker.findChildren<QPushButton*>();
  ASSERT_EQ(Chips.size(), ngo_profile::ALL_SDGS().size());
  QPushButton* First = chip_for(Picker, QStringLiteral("1 No Poverty"));
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->toolTip(), QStringLiteral("People — 1 No Poverty"));
  EXPECT_EQ(First->accessibleDescription(), QStringLiteral("SDG group: People"));
  EXPECT_TRUE(First->isCheckable());
  EXPECT_EQ(First->cursor().shape(), Qt::PointingHandCursor);
  const int Small = font_manager::FONTS().at(QStringLiteral("small"));
  // The three-argument arg calls fill the lowest free markers in one pass: %1 to %3, then %4 for
  // the size, then %5 to %8. %8 occurs twice, so a checked chip has its border and text in the
  // same accent colour.
  EXPECT_EQ(First->styleSheet(),
            QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %3; border-radius:10px; "
                           "padding:3px 10px; font-size:%4px;}QPushButton:hover{background-color:%5; border-color:%6;}"
                           "QPushButton:checked{background-color:%7; border-color:%8; color:%8;}")
                .arg(c("surface"), c("text"), c("border"))
                .arg(Small)
                .arg(c("surface_alt"), c("border_strong"), c("accent_soft"), c("accent")));
  const QFontMetrics Bold(FontManager::create_font(QStringLiteral("small"), true));
  for (QPushButton* Chip : Chips) {
    const QString Label = Chip->property("SdgLabel").toString();
    // The width is measured on the raw label in the bold small font: a label 100 px wide needs a
    // minimum of 126 px. The sheet's side padding and borders take 22 of the extra 26 px.
    EXPECT_EQ(Chip->minimumWidth(), Bold.horizontalAdvance(Label) + 26) << Label.toStdString();
    // An ampersand is shown, not taken as a mnemonic.
    EXPECT_EQ(Chip->text(), QString(Label).replace(u'&', QStringLiteral("&&")));
  }
}

TEST(SdgPickerWidgetTest, ValuesInUnOrderAndOneSignalPerChangeOrSet) {
  SdgPickerWidget Picker;
  int Emitted = 0;
  QStringList SeenInHandler;
  qz::connect(&Picker, &SdgPickerWidget::ValuesChanged, &Picker, [&] {
    ++Emitted;
    // Reading values() inside the handler shows that the selection is already updated when the
    // signal goes out.
    SeenInHandler = Picker.values();
  });
  EXPECT_TRUE(Picker.values().isEmpty());
  const QString Health = ngo_profile::ALL_SDGS()[2];
  // Passed as tenth, unknown, third and fourth goal, the values come back as third, fourth, tenth.
  // The unknown label is dropped, and three chips checked together give one signal.
  Picker.set_values({QStringLiteral("10 Reduced Inequalities"), QStringLiteral("Not a goal"), Health,
                     QStringLiteral("4 Quality Education")});
  EXPECT_EQ(Emitted, 1);
  EXPECT_EQ(Picker.values(), (QStringList{Health, QStringLiteral("4 Quality Education"),
                                          QStringLiteral("10 Reduced Inequalities")}));
  // Setting the selection it already has still signals: the count follows calls of set_values, not
  // differences.
  Picker.set_values(Picker.values());
  EXPECT_EQ(Emitted, 2);
  chip_for(Picker, QStringLiteral("1 No Poverty"))->click();
  EXPECT_EQ(Emitted, 3);
  // Clicked last, yet first in the list: the order is that of the goals, not of the clicks.
  EXPECT_EQ(SeenInHandler.front(), QStringLiteral("1 No Poverty"));
  // Four chips are checked at this point, and clearing them all is again a single signal.
  Picker.set_values({});
  EXPECT_EQ(Emitted, 4);
  EXPECT_TRUE(Picker.values().isEmpty());
}

TEST(SdgPickerWidgetTest, ChipsWrapWhenNarrow) {
  SdgPickerWidget Picker;
  Picker.resize(300, Picker.heightForWidth(300));
  Picker.show();
  QPushButton* First = chip_for(Picker, ngo_profile::ALL_SDGS().front());
  QPushButton* Last = chip_for(Picker, ngo_profile::ALL_SDGS().back());
  // A last chip lower than the first proves a second row, and the right edge shows that no width
  // was gained by overflowing.
  EXPECT_GT(Last->y(), First->y());
  EXPECT_LE(Last->geometry().right(), 300);
}

// Also leaves a picture of the picker in QZ_SCREENSHOT_DIR for a look.
TEST(SdgPickerWidgetTest, CheckedChipsPaintInTheAccentTint) {
  SdgPickerWidget Picker;
  Picker.set_values({QStringLiteral("4 Quality Education"), QStringLiteral("13 Climate Action")});
  Picker.resize(520, Picker.heightForWidth(520));
  Picker.show();
  const QImage Shot = Picker.grab().toImage();
  Shot.save(QDir(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath())).filePath(QStringLiteral("sdg_picker.png")));
  for (const auto& [Label, Ground] : std::vector<std::pair<QString, QString>>{
           {QStringLiteral("4 Quality Education"), c("accent_soft")}, {QStringLiteral("1 No Poverty"), c("surface")}}) {
    const QRect Box = chip_for(Picker, Label)->geometry();
    // The point 5 px in, at half height, lies between the 1 px border and the text, which starts
    // after 10 px of padding, so it hits the plain ground. QColor::name() gives lower-case
    // #rrggbb, the form the theme value must have to match.
    EXPECT_EQ(Shot.pixelColor(Box.left() + 5, Box.center().y()).name(), Ground) << Label.toStdString();
  }
}

TEST(SdgReasonChipTest, CodeTooltipAndAccessibleTexts) {
  struct Case {
    QString Label, Code;
  };
  // A leading number followed by a space becomes the code, "4 Quality Education" giving "SDG 4".
  // Without a number, or with a letter joined to it as in "4a Odd", the whole label serves as the
  // code.
  for (const Case& Each : {Case{QStringLiteral("4 Quality Education"), QStringLiteral("SDG 4")},
                           Case{QStringLiteral("Climate Action"), QStringLiteral("Climate Action")},
                           Case{QStringLiteral("4a Odd"), QStringLiteral("4a Odd")}}) {
    SdgReasonChip Chip(Each.Label, QStringLiteral("Because."));
    EXPECT_EQ(Chip.code_label->text(), Each.Code);
    EXPECT_EQ(Chip.code_label->toolTip(), Each.Label);
    EXPECT_EQ(Chip.info_button->toolTip(), QStringLiteral("Because."));
    EXPECT_EQ(Chip.info_button->accessibleName(), QStringLiteral("Why ") + Each.Code + QStringLiteral(" was added"));
    EXPECT_EQ(Chip.info_button->accessibleDescription(), QStringLiteral("Because."));
    EXPECT_EQ(Chip.accessibleName(), Each.Label + QStringLiteral(". Because."));
    EXPECT_EQ(Chip.reason_text(), QStringLiteral("Because."));
  }
  SdgReasonChip Chip(QStringLiteral("4 Quality Education"), QStringLiteral("x"));
  // The id selector keeps the ground and border on the chip itself; a bare declaration would also
  // reach the label and button inside it.
  EXPECT_EQ(Chip.styleSheet(), QStringLiteral("#SdgReasonChip{background-color:%1; border:1px solid %2; border-radius:10px;}")
                                   .arg(c("accent_soft"), c("accent")));
  // The chip is never shown or laid out here, so this size has to be set on construction.
  EXPECT_EQ(Chip.info_button->size(), QSize(16, 16));
}

}  // namespace
}  // namespace qz
