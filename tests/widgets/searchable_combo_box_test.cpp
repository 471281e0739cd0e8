#include "widgets/searchable_combo_box.h"
#include "core/qt_connect.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QWindow>

#include <utility>

namespace qz {
namespace {

using searchable_combo_box::normalize_for_search;
using searchable_combo_box::ROLE_SEARCH_TEXT;
using searchable_combo_box::ROLE_SECONDARY_TEXT;
using searchable_combo_box::ROLE_VALUE;

using Pair = std::pair<QString, QString>;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// The box's own popup: the child frame holding the search field (QComboBox may keep a frame
// of its own for its stock list, which is never shown).
QFrame* popup_of(SearchableComboBox* Box) {
  for (QFrame* F : Box->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
    if (F->findChild<QLineEdit*>() != nullptr) return F;
  }
  return nullptr;
}

void press(QObject* Target, int Key, const QString& Text = {}) {
  QKeyEvent Event(QEvent::KeyPress, Key, Qt::NoModifier, Text);
  QApplication::sendEvent(Target, &Event);
}

TEST(NormalizeForSearch, DecomposesDropsMarksAndLowerCases) {
  const char* const Cases[][2] = {
      {"C\u00f4te d\u2019Ivoire", "cote d\u2019ivoire"},
      {"Cote\u0302", "cote"},               // a separate combining mark
      {"Stra\u00dfe", "stra\u00dfe"},       // lower-cased, not case-folded
      {"\u00d8ster\u00f8", "\u00f8ster\u00f8"},  // NFKD does not decompose the slashed o
      {"\ufb01ne", "fine"},                 // ligature
      {"\uff26\uff35\uff2c\uff2c", "full"}, // full-width
      {"  A  B ", "  a  b "},               // blanks untouched
      {"\U0001D400x", "ax"},                // mathematical bold A, outside the BMP
  };
  for (const auto& C : Cases) EXPECT_EQ(normalize_for_search(u8(C[0])), u8(C[1])) << C[0];
}

class SearchableComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Window.resize(500, 200);
    Box = new SearchableComboBox(u8("No currency matches '{}'"), &Window);
    Box->setGeometry(10, 10, 200, 30);
    qz::connect(Box, &SearchableComboBox::CurrentValueChanged, Box, [this](const QVariant& V) {
      ++Signals;
      LastValue = V;
    }, Qt::DirectConnection);
  }

  void fill() {
    Box->add_item(u8("C\u00f4te d\u2019Ivoire [XOF]"), QVariant::fromValue(Pair(u8("CI"), u8("XOF"))),
                  u8("CFA \u00b7 West African CFA franc"), u8("West African CFA franc"));
    Box->add_item(u8("India [INR]"), QVariant::fromValue(Pair(u8("IN"), u8("INR"))), u8("\u20b9 \u00b7 Indian Rupee"),
                  u8("Indian Rupee"));
    Box->add_item(u8("Germany [EUR]"), QVariant::fromValue(Pair(u8("DE"), u8("EUR"))), u8("\u20ac \u00b7 Euro"),
                  u8("Euro"));
    Box->add_item(u8("Stra\u00dfenland"), QVariant(u8("ST")));
    Box->add_item(u8("Norway \u00f8"), QVariant(u8("NO")));
  }

  void open() {
    Window.show();
    Box->showPopup();
    Popup = popup_of(Box);
    ASSERT_NE(Popup, nullptr);
    Search = Popup->findChild<QLineEdit*>();
    List = Popup->findChild<QListView*>();
    ASSERT_NE(Search, nullptr);
    ASSERT_NE(List, nullptr);
  }

  void type(const QString& Text) { Search->setText(Text); }

  QStringList listed() const {
    QStringList Out;
    for (int R = 0; R < List->model()->rowCount(); ++R) Out << List->model()->index(R, 0).data().toString();
    return Out;
  }

  QWidget Window;
  SearchableComboBox* Box = nullptr;
  QFrame* Popup = nullptr;
  QLineEdit* Search = nullptr;
  QListView* List = nullptr;
  int Signals = 0;
  QVariant LastValue;
};

TEST_F(SearchableComboBoxTest, RowsCarryValueSecondaryAndNormalizedSearchText) {
  EXPECT_TRUE(Box->property("HasCustomDropdownPopup").toBool());
  EXPECT_FALSE(Box->isEditable());
  EXPECT_EQ(Box->current_value(), QVariant());
  fill();
  // Only the first row made itself current.
  EXPECT_EQ(Signals, 1);
  EXPECT_EQ(LastValue.value<Pair>(), Pair(u8("CI"), u8("XOF")));
  const QModelIndex India = Box->model()->index(1, 0);
  EXPECT_EQ(India.data(ROLE_SEARCH_TEXT).toString(), u8("india [inr] \u20b9 \u00b7 indian rupee indian rupee"));
  EXPECT_EQ(India.data(ROLE_SECONDARY_TEXT).toString(), u8("\u20b9 \u00b7 Indian Rupee"));
  EXPECT_EQ(Box->model()->index(3, 0).data(ROLE_SEARCH_TEXT).toString(), u8("stra\u00dfenland"));
  EXPECT_EQ(Box->model()->index(3, 0).data(ROLE_SECONDARY_TEXT), QVariant(QString()));
  EXPECT_FALSE(Box->model()->flags(India).testFlag(Qt::ItemIsEditable));
}

TEST_F(SearchableComboBoxTest, SetCurrentValueComparesByEquality) {
  fill();
  Box->add_item(u8("Second India"), QVariant::fromValue(Pair(u8("IN"), u8("INR"))));
  Signals = 0;
  EXPECT_TRUE(Box->set_current_value(QVariant::fromValue(Pair(u8("IN"), u8("INR")))));
  EXPECT_EQ(Box->currentIndex(), 1);  // the upper of two equal values
  EXPECT_EQ(Signals, 1);
  EXPECT_TRUE(Box->set_current_value(QVariant::fromValue(Pair(u8("IN"), u8("INR")))));
  EXPECT_FALSE(Box->set_current_value(QVariant(u8("nowhere"))));
  EXPECT_EQ(Signals, 1);
  EXPECT_EQ(Box->currentIndex(), 1);

  // The handler may select again from inside the signal; each change is reported synchronously.
  qz::connect(Box, &SearchableComboBox::CurrentValueChanged, Box, [this](const QVariant& V) {
    if (V == QVariant(u8("NO"))) Box->set_current_value(QVariant(u8("ST")));
  });
  Box->set_current_value(QVariant(u8("NO")));
  EXPECT_EQ(Signals, 3);
  EXPECT_EQ(Box->current_value(), QVariant(u8("ST")));
}

TEST_F(SearchableComboBoxTest, FilterKeepsMatchingRowsInSourceOrder) {
  fill();
  open();
  struct Case {
    const char* Typed;
    QStringList Rows;
  };
  const QString Cote = u8("C\u00f4te d\u2019Ivoire [XOF]");
  const QString NoMatch = u8("No currency matches '%1'");
  const Case Cases[] = {
      {"cote", {Cote}},
      {"C\u00d4TE", {Cote}},
      {"rupee", {u8("India [INR]")}},          // secondary / extra text only
      {"[inr] \u20b9", {u8("India [INR]")}},   // across the blank that joins label and secondary text
      {"e", {Cote, u8("India [INR]"), u8("Germany [EUR]"), u8("Stra\u00dfenland")}},
      {"ss", {NoMatch.arg(u8("ss"))}},          // \u00df is not "ss"
      {"Nor o", {NoMatch.arg(u8("Nor o"))}},    // nor is \u00f8 an "o"
      {" ", {Cote, u8("India [INR]"), u8("Germany [EUR]"), u8("Norway \u00f8")}},
      {"", {Cote, u8("India [INR]"), u8("Germany [EUR]"), u8("Stra\u00dfenland"), u8("Norway \u00f8")}},
  };
  for (const Case& C : Cases) {
    type(u8(C.Typed));
    EXPECT_EQ(listed(), C.Rows) << C.Typed;
  }
}

TEST_F(SearchableComboBoxTest, KeyboardFlowTypeArrowDownEnter) {
  fill();
  open();
  EXPECT_TRUE(Popup->isVisible());
  EXPECT_TRUE(Popup->windowFlags().testFlag(Qt::Popup));
  EXPECT_EQ(List->currentIndex().row(), 0);  // the box's current row
  Signals = 0;
  type(u8("an"));  // India [INR], Germany [EUR], Stra\u00dfenland
  EXPECT_EQ(List->currentIndex().row(), 0);
  press(Search, Qt::Key_Down);
  press(Search, Qt::Key_Down);
  press(Search, Qt::Key_Down);  // stays on the last row
  EXPECT_EQ(List->currentIndex().data().toString(), u8("Stra\u00dfenland"));
  press(Search, Qt::Key_Up);
  EXPECT_EQ(List->currentIndex().data().toString(), u8("Germany [EUR]"));
  EXPECT_EQ(Signals, 0);  // nothing is picked while moving
  press(Search, Qt::Key_Return);
  EXPECT_FALSE(Popup->isVisible());
  EXPECT_EQ(Signals, 1);
  EXPECT_EQ(LastValue.value<Pair>(), Pair(u8("DE"), u8("EUR")));
  EXPECT_EQ(Box->currentText(), u8("Germany [EUR]"));

  // Opening again starts from an empty search with the box's row current; Up on the first
  // row stays there; Enter on the current row closes without a signal.
  Box->setCurrentIndex(0);
  Signals = 0;
  Box->showPopup();
  EXPECT_TRUE(Search->text().isEmpty());
  EXPECT_EQ(listed().size(), 5);
  press(Search, Qt::Key_Up);
  EXPECT_EQ(List->currentIndex().row(), 0);
  press(List, Qt::Key_Enter);
  EXPECT_FALSE(Popup->isVisible());
  EXPECT_EQ(Signals, 0);
}

TEST_F(SearchableComboBoxTest, NoMatchRowIsInertAndNeverSelected) {
  fill();
  open();
  Signals = 0;
  type(u8("Z\u00fcrich  x"));
  ASSERT_EQ(listed(), QStringList{u8("No currency matches 'Z\u00fcrich  x'")});
  EXPECT_FALSE(List->model()->flags(List->model()->index(0, 0)).testFlag(Qt::ItemIsEnabled));
  EXPECT_FALSE(List->currentIndex().isValid());
  press(Search, Qt::Key_Down);
  press(Search, Qt::Key_Return);
  Q_EMIT List->clicked(List->model()->index(0, 0));
  EXPECT_TRUE(Popup->isVisible());
  type(u8("Z\u00fcrich  xy"));
  EXPECT_EQ(listed(), QStringList{u8("No currency matches 'Z\u00fcrich  xy'")});
  EXPECT_EQ(Box->count(), 6);
  type(u8("Ind"));
  EXPECT_EQ(listed(), QStringList{u8("India [INR]")});
  EXPECT_EQ(List->currentIndex().row(), 0);
  EXPECT_EQ(Box->count(), 5);

  // Escape after a failed search: the row stays in the model until the next opening.
  type(u8("qqq"));
  press(Search, Qt::Key_Escape);
  EXPECT_FALSE(Popup->isVisible());
  EXPECT_EQ(Box->count(), 6);
  EXPECT_EQ(Signals, 0);
  // A null value must not pick the value-less no-match row.
  EXPECT_FALSE(Box->set_current_value(QVariant()));
  // Stepping the closed box passes over it; a later row goes in before it.
  Box->add_item(u8("Kenya [KES]"), QVariant(u8("KE")));
  EXPECT_EQ(Box->itemText(5), u8("Kenya [KES]"));
  EXPECT_EQ(Box->count(), 7);
  for (int I = 0; I < 8; ++I) press(Box, Qt::Key_Down);
  EXPECT_EQ(Box->currentIndex(), 5);
  EXPECT_EQ(Box->current_value(), QVariant(u8("KE")));
  Box->showPopup();
  EXPECT_EQ(Box->count(), 6);
  EXPECT_EQ(listed().size(), 6);
}

TEST_F(SearchableComboBoxTest, EmptyBoxOpensNothing) {
  Window.show();
  Box->showPopup();
  press(Box, Qt::Key_F4);
  press(Box, Qt::Key_Space, u8(" "));
  EXPECT_EQ(popup_of(Box), nullptr);
}

TEST_F(SearchableComboBoxTest, PopupSizeFollowsBoxWidthAndRowHeight) {
  fill();
  open();
  const int RowHeight = List->sizeHintForRow(0);
  EXPECT_EQ(RowHeight, 28);  // the default font's own hint is lower
  EXPECT_EQ(Popup->size(), QSize(320, 268));
  EXPECT_EQ(Popup->windowHandle()->framePosition(), Box->mapToGlobal(QPoint(0, Box->height())));
  EXPECT_EQ(Search->placeholderText(), u8("Type to search\u2026"));

  Box->resize(400, 30);
  QFont Large = Box->font();
  Large.setPixelSize(36);  // rows of 40 px or more
  Box->setFont(Large);
  Box->showPopup();
  EXPECT_GE(List->sizeHintForRow(0), 40);
  EXPECT_EQ(Popup->size(), QSize(400, 360));
}

// Opened near the screen's lower right corner, the popup stays inside the work area: it moves
// left, and opens above the box rather than below the bottom edge.
TEST_F(SearchableComboBoxTest, PopupIsKeptOnTheScreen) {
  fill();
  const QRect Area = Window.screen()->availableGeometry();
  Window.setWindowFlags(Qt::FramelessWindowHint);
  Window.setGeometry(Area.right() - 220, Area.bottom() - 60, 220, 60);
  open();
  const QRect Shown = Popup->windowHandle()->frameGeometry();
  EXPECT_TRUE(Area.contains(Shown)) << Shown.x() << "," << Shown.y() << " " << Shown.width() << "x" << Shown.height();
  const QRect BoxOnScreen(Box->mapToGlobal(QPoint(0, 0)), Box->size());
  EXPECT_EQ(Shown.bottom(), BoxOnScreen.top() - 1);
  EXPECT_EQ(Shown.right(), Area.right());
}

// The matched part of the label is drawn in bold: the row paints exactly as "C\u00f4te" in bold
// followed by the rest in the normal font. A match only in the secondary text bolds nothing.
TEST_F(SearchableComboBoxTest, RowPaintsFirstMatchOfTheLabelInBold) {
  fill();
  open();
  QAbstractItemDelegate* Delegate = List->itemDelegate();
  const auto render = [&](const QString& Typed, int Row) {
    type(Typed);
    QStyleOptionViewItem Option;
    Option.initFrom(List);
    Option.font = List->font();
    Option.state = QStyle::State_Enabled;  // neither selected nor hovered
    Option.rect = QRect(0, 0, 300, 28);
    Option.widget = List;
    QImage Image(300, 28, QImage::Format_ARGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Delegate->paint(&Painter, Option, List->model()->index(Row, 0));
    return std::make_pair(Image, Option);
  };
  // The row of "India [INR]" with a search that matches only its secondary text, and without one.
  const QImage SecondaryOnly = render(u8("rupee"), 0).first;
  ASSERT_EQ(listed(), QStringList{u8("India [INR]")});
  EXPECT_EQ(SecondaryOnly, render(QString(), 1).first);

  const auto [Painted, Opt] = render(u8("COTE"), 0);
  QImage Expected(300, 28, QImage::Format_ARGB32);
  Expected.fill(Qt::white);
  {
    QPainter Painter(&Expected);
    List->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &Opt, &Painter, List);
    const QString SecondaryText = u8("CFA \u00b7 West African CFA franc");
    Painter.setFont(Opt.font);
    const int SecondaryWidth = Painter.fontMetrics().horizontalAdvance(SecondaryText);
    Painter.setPen(Opt.palette.color(QPalette::PlaceholderText));
    Painter.drawText(QRect(292 - SecondaryWidth, 0, SecondaryWidth, 28), Qt::AlignRight | Qt::AlignVCenter,
                     SecondaryText);
    const QRect Label(8, 0, 284 - SecondaryWidth - 12, 28);
    QFont Bold = Opt.font;
    Bold.setBold(true);
    Painter.setPen(Opt.palette.color(QPalette::Text));
    Painter.setFont(Bold);
    Painter.drawText(Label, Qt::AlignLeft | Qt::AlignVCenter, u8("C\u00f4te"));
    const int X = 8 + Painter.fontMetrics().horizontalAdvance(u8("C\u00f4te"));
    Painter.setFont(Opt.font);
    Painter.drawText(Label.adjusted(X - 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, u8(" d\u2019Ivoire [XOF]"));
  }
  EXPECT_EQ(Painted, Expected);
}

}  // namespace
}  // namespace qz
