// Not a check: lays out every input widget on one form so that a person can look at it.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='InputWidgets.DISABLED_*'
// writes inputs_form.png and inputs_popup.png into QZ_SCREENSHOT_DIR.
#include "core/stylesheet.h"
#include "core/theme.h"
#include "event_wait.h"
#include "support/fonts.h"
#include "widgets/chip_field.h"
#include "widgets/choice_field.h"
#include "widgets/currency_input.h"
#include "widgets/searchable_combo_box.h"
#include "widgets/spinbox_arrows.h"
#include "widgets/stable_width.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cstdio>

namespace qz {
namespace {

// Reads each literal as UTF-8, which the accents, dots and currency signs below need. The
// parenthesis in a call matters: u8 directly before a quote is the language's own literal prefix
// and would not reach this function.
QString u8(const char* Text) { return QString::fromUtf8(Text); }

TEST(InputWidgets, DISABLED_Screenshot) {
  const QString Family = test::register_dejavu_fonts();
  QWidget Form;
  // When no family comes back, the form simply keeps the application font.
  if (!Family.isEmpty()) Form.setFont(QFont(Family, 10));
  // The background rule names the object "form", so it colours the form itself and is not
  // inherited as a rule by the fields on it. It matches through the object name set below, which
  // must stay the same word.
  Form.setStyleSheet(stylesheet::app_stylesheet() + u8("QWidget#form{background:") + theme::COLORS().at(u8("window")) +
                     u8(";}"));
  Form.setObjectName(u8("form"));
  Form.setAttribute(Qt::WA_StyledBackground);
  auto* Layout = new QFormLayout(&Form);

  Layout->addRow(u8("Paper size"), choice_field::make_choice_field({u8("A4"), u8("Letter"), u8("Legal")}, u8("Letter")));
  // The third argument pairs each stored value with the longer label that a person reads; the
  // second names the value chosen at the start.
  Layout->addRow(u8("Symbol"), choice_field::make_choice_field({u8("before"), u8("after")}, u8("before"),
                                                               {{u8("before"), u8("Before amount ($100,000.00)")},
                                                                {u8("after"), u8("After amount (100,000.00 $)")}}));
  // The empty braces fill the place of the label pairs so that the fourth argument can be given.
  auto* Disabled = choice_field::make_choice_field({u8("cm"), u8("in")}, u8("in"), {}, u8("(default)"));
  Disabled->setEnabled(false);
  Layout->addRow(u8("Unit (disabled)"), Disabled);
  Layout->addRow(u8("Date format"),
                 choice_field::make_choice_field({u8("DMY"), u8("MDY"), u8("ISO"), u8("LONG"), u8("A"), u8("B")}));
  Layout->addRow(u8("Long labels"),
                 choice_field::make_choice_field({u8("Use the organisation's default for every section"),
                                                  u8("Ask each time")}));

  auto* Chips = new ChipField(u8("Add focus area\u2026"));
  Chips->set_values({u8("Water"), u8("Sanitation"), u8("Girls' education"), u8("Climate resilience")});
  Layout->addRow(u8("Focus areas"), Chips);

  auto* Amount = new CurrencyInput();
  // Over a million and with a fraction, so the picture shows how the field writes both. The two
  // fields after it show the same class empty and holding words in place of a number.
  Amount->set_amount(1250000.5);
  Layout->addRow(u8("Maximum funding"), Amount);
  Layout->addRow(u8("Empty amount"), new CurrencyInput());
  auto* Words = new CurrencyInput();
  Words->set_text_value(u8("Not stated in the call"));
  Layout->addRow(u8("Free text"), Words);

  auto* Currency = new SearchableComboBox(u8("No currency matches '{}'"));
  Currency->add_item(u8("C\u00f4te d\u2019Ivoire [XOF]"), u8("XOF"), u8("CFA \u00b7 West African CFA franc"));
  Currency->add_item(u8("India [INR]"), u8("INR"), u8("\u20b9 \u00b7 Indian Rupee"));
  Currency->add_item(u8("Indonesia [IDR]"), u8("IDR"), u8("Rp \u00b7 Indonesian Rupiah"));
  Currency->add_item(u8("Kenya [KES]"), u8("KES"), u8("KSh \u00b7 Kenyan Shilling"));
  Currency->add_item(u8("United States [USD]"), u8("USD"), u8("$ \u00b7 US Dollar"));
  Layout->addRow(u8("Currency"), Currency);

  auto* Spin = new QDoubleSpinBox();
  Spin->setSuffix(u8(" %"));
  // Fits the default range of a QDoubleSpinBox, which ends at 99.99; a larger share would be cut
  // to that unless the maximum were raised.
  Spin->setValue(12.5);
  Spin->setStyleSheet(spinbox_arrows::large_spinbox_stylesheet(u8("QDoubleSpinBox")));
  Layout->addRow(u8("Share"), Spin);

  auto* Status = stable_width::make_stable_number_widget(new QLabel(u8("12 words \u00b7 Page 1 of 1")),
                                                         {u8("88,888 words \u00b7 Page 888 of 888")});
  // The dashed border makes the label's full width visible, so the room beyond its short text can
  // be seen.
  Status->setStyleSheet(u8("QLabel{border:1px dashed #999;}"));
  Layout->addRow(u8("Status (reserved)"), Status);

  // The height comes from the size hint, so this has to follow the last row.
  Form.resize(560, Form.sizeHint().height());
  Form.show();
  test::spin(50);

  // The temporary folder is used when the variable is unset. A variable set to an empty text
  // counts as set, and QDir then means the current folder. The folder must exist, because saving a
  // picture does not create it.
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  const QString FormPath = QDir(Folder).filePath(u8("inputs_form.png"));
  ASSERT_TRUE(Form.grab().save(FormPath));
  std::printf("screenshot: %s\n", FormPath.toLocal8Bit().constData());

  // The closed box and the spin box, three times enlarged, for their borders and arrows.
  const QPixmap Box = Currency->grab();
  const QPixmap Spinner = Spin->grab();
  // Both pictures stand one above the other with a gap of 12. A box 30 high and a spin box 28 high
  // need (30 + 28) * 3 + 12 = 186: the second starts at 30 * 3 + 12 = 102 and ends at 186.
  QImage Details(Box.width() * 3, (Box.height() + Spinner.height()) * 3 + 12, QImage::Format_ARGB32);
  Details.fill(Qt::white);
  {
    // The painter lives in a block of its own so that painting has ended before the image is
    // saved.
    QPainter Painter(&Details);
    Painter.drawPixmap(0, 0, Box.scaled(Box.size() * 3));
    Painter.drawPixmap(0, Box.height() * 3 + 12, Spinner.scaled(Spinner.size() * 3));
  }
  const QString DetailsPath = QDir(Folder).filePath(u8("inputs_details.png"));
  ASSERT_TRUE(Details.save(DetailsPath));
  std::printf("screenshot: %s\n", DetailsPath.toLocal8Bit().constData());

  Currency->setCurrentIndex(1);
  Currency->showPopup();
  QFrame* Popup = nullptr;
  // The popup is recognised by its make-up: a frame directly under the box that holds a line edit.
  // If that structure changes, the assertion after the loop stops the test before the null pointer
  // is used.
  for (QFrame* F : Currency->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
    if (F->findChild<QLineEdit*>() != nullptr) Popup = F;
  }
  ASSERT_NE(Popup, nullptr);
  // Among the five rows the letters "ind" occur, in either case, just in those of India and
  // Indonesia, so a narrowed list is easy to tell from a full one.
  Popup->findChild<QLineEdit*>()->setText(u8("ind"));
  test::spin(50);
  const QString PopupPath = QDir(Folder).filePath(u8("inputs_popup.png"));
  ASSERT_TRUE(Popup->grab().save(PopupPath));
  std::printf("screenshot: %s\n", PopupPath.toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
