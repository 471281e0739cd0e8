/*
 * Drives a CurrencyInput by focus, typing and the Return key under US, Indian and German settings,
 * and checks its text, its amount and how often it signals. Leaving the field or pressing Return
 * commits what was typed: the text is read as a number if possible, otherwise kept as free text.
 * An idle field shows the amount with its symbol, and a focused one shows the bare number for
 * editing. The settings live in the shared LocaleService, so the tests change them with
 * configure() and emit CurrencyChanged themselves.
 */
#include "widgets/currency_input.h"
#include "core/qt_connect.h"

#include "core/config.h"
#include "core/locale_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace qz {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// One set of currency settings, in the form configure() writes into the application's config.
struct Currency {
  const char* Territory;
  const char* Code;
  const char* Position;
  int Decimals;
  bool ShowCode;
  const char* NumberFormat;
};

void configure(const Currency& C) {
  // Starts from the loaded config and replaces just the currency and number fields; the other
  // settings stay as loaded.
  AppConfig Config = AppConfig::load();
  Config.currency_territory = u8(C.Territory);
  Config.currency_code = u8(C.Code);
  Config.currency_symbol_position = u8(C.Position);
  Config.currency_decimals = C.Decimals;
  Config.currency_show_code = C.ShowCode;
  Config.number_format = u8(C.NumberFormat);
  LocaleService::instance().reload(Config);
}

constexpr Currency US{"US", "USD", "before", 2, false, "US"};
constexpr Currency INDIA{"IN", "INR", "before", 2, false, "INDIAN"};
constexpr Currency GERMANY{"DE", "EUR", "after", 2, true, "EU"};

// The field sits in a shown, active window beside a second line edit, so focus really moves.
class CurrencyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure(US);
    auto* Layout = new QVBoxLayout(&Window);
    Field = new CurrencyInput();
    Other = new QLineEdit();
    Layout->addWidget(Field);
    Layout->addWidget(Other);
    Window.show();
    // A widget reports hasFocus() only in the active window, so the focus helpers depend on this
    // call.
    QApplication::setActiveWindow(&Window);
    leave_field();
    // Connected after the first leave_field(), so the focus changes of the setup are not counted.
    qz::connect(Field, &CurrencyInput::AmountChanged, Field, [this] { ++Signals; }, Qt::DirectConnection);
  }
  // LocaleService is one instance for the whole process, so a test that switched to another
  // currency must not leave it behind.
  void TearDown() override { configure(US); }

  void focus_field() {
    Field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Field->hasFocus());
  }
  void leave_field() {
    Other->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(Field->hasFocus());
  }
  // insert() replaces the selection, so an empty Text clears the field, which the steps with ""
  // rely on.
  void type_over(const QString& Text) {
    Field->selectAll();
    Field->insert(Text);
  }
  void press_return() {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the commit is finished when the helper
    // ends.
    QApplication::sendEvent(Field, &Press);
  }

  QWidget Window;
  // Adding both edits to the layout makes them children of Window, which deletes them.
  CurrencyInput* Field = nullptr;
  QLineEdit* Other = nullptr;
  int Signals = 0;
};

TEST_F(CurrencyInputTest, FormatsAndReadsByTheConfiguredCurrency) {
  // Idle is the text without focus, Editing the text with it. In the German case the point groups
  // and the comma starts the decimals: "1.234,5" is 1234.5, shown idle with symbol and code and
  // edited as "1.234,50".
  struct Case {
    Currency C;
    const char* Placeholder;
    const char* Typed;
    double Amount;
    const char* Idle;
    const char* Editing;
  };
  const Case Cases[] = {
      {US, "e.g. $50,000.00", "1234.5", 1234.5, "$1,234.50", "1,234.50"},
      {US, "e.g. $50,000.00", "-75", -75, "$-75.00", "-75.00"},
      {US, "e.g. $50,000.00", "USD 2.5 million", 2500000, "$2,500,000.00", "2,500,000.00"},
      {INDIA, "e.g. \u20b950,000.00", "5 lakh", 500000, "\u20b95,00,000.00", "5,00,000.00"},
      {INDIA, "e.g. \u20b950,000.00", "\u20b912,34,567.8", 1234567.8, "\u20b912,34,567.80", "12,34,567.80"},
      {GERMANY, "e.g. 50.000,00 \u20ac EUR", "1.234,5", 1234.5, "1.234,50 \u20ac EUR", "1.234,50"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Typed);
    configure(K.C);
    // Emptied first, so that no amount from the previous case is redrawn or counts as the old
    // value when this one is committed.
    Field->clear_value();
    Q_EMIT LocaleService::instance().CurrencyChanged();
    EXPECT_EQ(Field->placeholderText(), u8(K.Placeholder));
    EXPECT_EQ(Field->currency_code(), u8(K.C.Code));
    focus_field();
    type_over(u8(K.Typed));
    // Reset after typing and before the focus leaves, so the count covers the commit alone.
    Signals = 0;
    leave_field();
    EXPECT_EQ(Signals, 1);
    ASSERT_TRUE(Field->amount().has_value());
    EXPECT_DOUBLE_EQ(*Field->amount(), K.Amount);
    EXPECT_EQ(Field->text(), u8(K.Idle));
    EXPECT_EQ(Field->display_text(), u8(K.Idle));
    focus_field();
    EXPECT_EQ(Field->text(), u8(K.Editing));
    // Entering the field also selects the whole text, so the next key typed replaces the amount.
    EXPECT_EQ(Field->selectedText(), u8(K.Editing));
    leave_field();  // unchanged: the sign and the number survive the round trip
    EXPECT_EQ(Signals, 1);
    EXPECT_EQ(Field->text(), u8(K.Idle));
  }
}

// What each commit emits: only a change of the amount counts, free text included.
TEST_F(CurrencyInputTest, AmountChangedOnlyWhenTheCommittedAmountChanges) {
  struct Step {
    const char* Typed;
    int Signals;
    bool HasAmount;
    const char* Display;
  };
  // The steps run on one field and each depends on the one before: "$40,000" gives no signal only
  // because 40000 was committed just before it.
  const Step Steps[] = {
      {"", 0, false, ""},
      {"up to fifty thousand", 0, false, "up to fifty thousand"},
      {"  about ten thousand  ", 0, false, "about ten thousand"},
      {"", 0, false, ""},                // emptying free text
      {"40000", 1, true, "$40,000.00"},
      {"$40,000", 0, true, "$40,000.00"},  // the same number retyped
      {"", 1, false, ""},                // emptying an amount
  };
  for (const Step& S : Steps) {
    focus_field();
    type_over(u8(S.Typed));
    Signals = 0;
    leave_field();
    EXPECT_EQ(Signals, S.Signals) << S.Typed;
    EXPECT_EQ(Field->amount().has_value(), S.HasAmount) << S.Typed;
    EXPECT_EQ(Field->display_text(), u8(S.Display)) << S.Typed;
    EXPECT_EQ(Field->text(), u8(S.Display)) << S.Typed;
  }
}

TEST_F(CurrencyInputTest, ReturnCommitsAndKeepsTheEditingText) {
  focus_field();
  // Lakh is understood under US settings too: 5 times 100,000 is 500,000, then grouped the US way.
  type_over(u8("5 lakh"));
  Signals = 0;
  press_return();
  EXPECT_TRUE(Field->hasFocus());
  EXPECT_EQ(Signals, 1);
  EXPECT_EQ(Field->text(), u8("500,000.00"));
  press_return();  // the rendered text reads back as the same amount
  EXPECT_EQ(Signals, 1);

  type_over(u8("  TBC by the funder "));
  press_return();
  // Going from an amount to free text is a change of the amount, from a value to none, so it
  // signals.
  EXPECT_EQ(Signals, 2);
  EXPECT_EQ(Field->text(), u8("TBC by the funder"));
  EXPECT_FALSE(Field->amount().has_value());
}

TEST_F(CurrencyInputTest, SettersAreSilentAndSeedTheValue) {
  struct Case {
    QString Text;
    bool HasAmount;
    double Amount;
    const char* Shown;
  };
  // Blank text counts as empty, an amount is picked out of a sentence, and text without a number
  // is kept as it stands.
  const Case Cases[] = {
      {QString(), false, 0, ""},
      {u8("   "), false, 0, ""},
      {u8("Up to USD 1.5 million per project"), true, 1500000, "$1,500,000.00"},
      {u8("Not stated"), false, 0, "Not stated"},
  };
  for (const Case& C : Cases) {
    Field->set_text_value(C.Text);
    EXPECT_EQ(Field->amount().has_value(), C.HasAmount) << C.Text.toStdString();
    if (C.HasAmount) {
      EXPECT_DOUBLE_EQ(*Field->amount(), C.Amount);
    }
    EXPECT_EQ(Field->text(), u8(C.Shown));
  }
  Field->set_amount(1234.567);
  EXPECT_EQ(Field->text(), u8("$1,234.57"));
  EXPECT_EQ(Field->display_text(), u8("$1,234.57"));
  Field->clear_value();
  EXPECT_EQ(Field->text(), QString());
  EXPECT_EQ(Signals, 0);

  // The shown digits are what the first commit reads back.
  Field->set_amount(1234.567);
  // The setter keeps 1234.567 but shows 1,234.57. The commit on leaving reads the shown text, gets
  // 1234.57, finds it differs from the stored amount and signals once.
  focus_field();
  leave_field();
  EXPECT_EQ(Signals, 1);
  EXPECT_DOUBLE_EQ(*Field->amount(), 1234.57);
}

TEST_F(CurrencyInputTest, CurrencyChangeKeepsTheNumberAndDropsUncommittedTyping) {
  Field->set_amount(100000);
  // The number is regrouped, not converted: 100000 stays 100000 and becomes 1,00,000.00 in Indian
  // grouping.
  configure(INDIA);
  Q_EMIT LocaleService::instance().CurrencyChanged();
  EXPECT_EQ(Field->text(), u8("\u20b91,00,000.00"));
  EXPECT_EQ(Field->placeholderText(), u8("e.g. \u20b950,000.00"));
  EXPECT_DOUBLE_EQ(*Field->amount(), 100000);

  focus_field();
  type_over(u8("777"));
  Q_EMIT LocaleService::instance().CurrencyChanged();
  // The typed 777 was never committed, so the field returns to the committed amount. It still has
  // the focus, so the text comes without the symbol.
  EXPECT_EQ(Field->text(), u8("1,00,000.00"));
  EXPECT_EQ(Signals, 0);

  // A field destroyed earlier is simply no longer told.
  auto* Gone = new CurrencyInput(&Window);
  delete Gone;
  Q_EMIT LocaleService::instance().CurrencyChanged();
}

TEST_F(CurrencyInputTest, PlainLineEditWithClearButton) {
  EXPECT_TRUE(Field->isClearButtonEnabled());
  EXPECT_EQ(Field->validator(), nullptr);
  EXPECT_EQ(Field->alignment(), QLineEdit().alignment());
  // The second argument is the example amount for the placeholder, not a starting value, so the
  // field stays empty.
  CurrencyInput Custom(nullptr, 2500.0);
  EXPECT_EQ(Custom.placeholderText(), u8("e.g. $2,500.00"));
  EXPECT_TRUE(Custom.text().isEmpty());
  EXPECT_EQ(Custom.display_text(), QString());
}

}  // namespace
}  // namespace qz
