/*
 * Exercises a field that turns typed lines into removable chips and lays them out in wrapping rows
 * with the line edit at the end. The fixture owns one field, finds its line edit as a child widget
 * and counts change signals through a direct connection, so a count can be checked as soon as the
 * call returns. Tests drive the field by synthetic key presses, chip clicks or direct calls, then
 * compare the value list, the signal count and the layout. A test that needs a count for one
 * action sets the counter back to zero first.
 */
#include "widgets/chip_field.h"
#include "core/qt_connect.h"

#include "core/theme.h"
#include "event_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace qz {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

class ChipFieldTest : public ::testing::Test {
 protected:
  // The line edit is reached through the widget tree, and the fatal assertion ends the test here
  // when there is none, since later helpers dereference it.
  void SetUp() override {
    Input = Field.findChild<QLineEdit*>();
    ASSERT_NE(Input, nullptr);
    qz::connect(&Field, &ChipField::ValuesChanged, &Field, [this] { ++Signals; }, Qt::DirectConnection);
  }

  // Replaces whatever the line edit holds, then delivers Return by sendEvent, which handles the
  // key before it returns, so no event loop or keyboard focus is needed.
  void type_and_return(const QString& Text) {
    Input->setText(Text);
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Input, &Press);
  }

  // Finds a chip by the value stored in its property, because its caption also carries the cross.
  // Gives null when no button has that value.
  QPushButton* chip(const QString& Value) const {
    for (auto* B : Field.findChildren<QPushButton*>()) {
      if (B->property(chip_field::CHIP_TEXT_PROPERTY).toString() == Value) return B;
    }
    return nullptr;
  }

  // The layout's widgets in order; the line edit must be last.
  QList<QWidget*> items() const {
    QList<QWidget*> Out;
    for (int I = 0; I < Field.layout()->count(); ++I) Out << Field.layout()->itemAt(I)->widget();
    return Out;
  }

  ChipField Field{u8("Add focus area\u2026")};
  QLineEdit* Input = nullptr;
  int Signals = 0;
};

TEST_F(ChipFieldTest, ReturnAddsTrimmedEntriesOnce) {
  EXPECT_EQ(Input->placeholderText(), u8("Add focus area\u2026"));
  EXPECT_EQ(Input->styleSheet(), u8("QLineEdit{border:1px solid ") + theme::COLORS().at(u8("border")) +
                                     u8("; border-radius:8px; padding:4px 8px;}"));
  struct Case {
    const char* Typed;
    QStringList After;
    int Signals;
  };
  // The rows share one field, so After is the running total: the second "Water" is refused because
  // the first row already added it, and "water" joins as a second entry.
  const Case Cases[] = {
      {"  Water \t", {u8("Water")}, 1},
      {"   ", {u8("Water")}, 0},
      {"", {u8("Water")}, 0},
      {"Water", {u8("Water")}, 0},
      {"water", {u8("Water"), u8("water")}, 1},  // case-sensitive
  };
  for (const Case& C : Cases) {
    Signals = 0;
    type_and_return(u8(C.Typed));
    EXPECT_EQ(Field.values(), C.After) << C.Typed;
    EXPECT_EQ(Signals, C.Signals) << C.Typed;
    EXPECT_TRUE(Input->text().isEmpty()) << C.Typed;
    EXPECT_EQ(items().last(), Input);
  }
  QPushButton* Chip = chip(u8("Water"));
  ASSERT_NE(Chip, nullptr);
  // The caption is the value, three spaces and a multiplication sign, which is why lookups go by
  // the property.
  EXPECT_EQ(Chip->text(), u8("Water   \u00d7"));
  EXPECT_EQ(Chip->cursor().shape(), Qt::PointingHandCursor);
  const QString Accent = theme::COLORS().at(u8("accent"));
  EXPECT_EQ(Chip->styleSheet(), u8("QPushButton{background-color:") + theme::COLORS().at(u8("accent_soft")) +
                                    u8("; color:") + Accent +
                                    u8("; border:1px solid transparent; border-radius:12px; padding:4px 10px;}"
                                       "QPushButton:hover{border-color:") +
                                    Accent + u8(";}"));
  // Typed but unconfirmed text is no value.
  Input->setText(u8("Health"));
  EXPECT_EQ(Field.values().size(), 2);
}

TEST_F(ChipFieldTest, ClickRemovesExactlyThatChip) {
  Field.set_values({u8("a"), u8("b"), u8("c")});
  Signals = 0;
  // QPointer turns null when the button is destroyed, so the test can watch for deletion without
  // holding a dangling pointer.
  QPointer<QPushButton> Middle = chip(u8("b"));
  Middle->click();
  EXPECT_EQ(Field.values(), (QStringList{u8("a"), u8("c")}));
  EXPECT_EQ(Signals, 1);
  // Deletion may happen after the click has returned, so the test waits for it, whereas the values
  // and the signal are checked at once.
  EXPECT_TRUE(test::wait_until([&] { return Middle.isNull(); }));
}

TEST_F(ChipFieldTest, AddChipTakesTextAsGiven) {
  Field.add_chip(u8("  spaced "));
  // Unlike typed input, a direct add keeps spaces and accepts an empty value. The second empty add
  // is a duplicate, so two signals come from three calls.
  Field.add_chip(QString());
  Field.add_chip(QString());
  EXPECT_EQ(Field.values(), (QStringList{u8("  spaced "), QString()}));
  EXPECT_EQ(Signals, 2);
}

TEST_F(ChipFieldTest, SetValuesReplacesAllAndSignalsOnce) {
  // Each pair is input and expected result. Duplicates keep their first position, and setting an
  // unchanged or empty list still signals once.
  const QStringList Cases[][2] = {
      {{u8("a"), u8("b"), u8("a"), u8("c")}, {u8("a"), u8("b"), u8("c")}},
      {{u8("a"), u8("b"), u8("c")}, {u8("a"), u8("b"), u8("c")}},
      {{}, {}},
      {{u8("z")}, {u8("z")}},
  };
  for (const auto& C : Cases) {
    Signals = 0;
    Field.set_values(C[0]);
    EXPECT_EQ(Field.values(), C[1]);
    EXPECT_EQ(Signals, 1);
    EXPECT_EQ(items().size(), C[1].size() + 1);
    EXPECT_EQ(items().last(), Input);
  }
  // Bulk updates are over: a single add notifies again.
  Field.add_chip(u8("y"));
  // One signal is left over from the last row of the loop and one comes from the add.
  EXPECT_EQ(Signals, 2);
}

TEST_F(ChipFieldTest, ChipsFlowAndWrapSixPixelsApart) {
  Field.set_values({u8("Education"), u8("Health"), u8("Water and sanitation")});
  auto* A = chip(u8("Education"));
  auto* B = chip(u8("Health"));
  auto* C = chip(u8("Water and sanitation"));
  // Leaves room for two chips and half of the third, so the third must wrap whatever the font's
  // widths are.
  const int RowWidth = A->sizeHint().width() + 6 + B->sizeHint().width() + 6 + C->sizeHint().width() / 2;
  Field.resize(RowWidth, Field.heightForWidth(RowWidth));
  Field.show();
  // Applies the geometry now instead of waiting for a posted layout request.
  Field.layout()->activate();
  EXPECT_EQ(A->geometry().topLeft(), QPoint(0, 0));
  // QRect::right() is left + width - 1, hence the extra 1: a chip 80 wide at 0 has right 79, and
  // the next starts at 86.
  EXPECT_EQ(B->geometry().left(), A->geometry().right() + 1 + 6);
  const int RowHeight = std::max(A->height(), B->height());
  EXPECT_EQ(C->geometry().topLeft(), QPoint(0, RowHeight + 6));
}

}  // namespace
}  // namespace qz
