#include "widgets/field_pair_row.h"

#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace qz {
namespace {

QWidget* field(int Height = 24) {
  auto* Widget = new QWidget();
  Widget->setMinimumWidth(80);
  Widget->setFixedHeight(Height);
  return Widget;
}

// A row in a window's vertical layout, as the sign-up page holds it: the row gets its own
// height and the width of the window.
struct RowHost {
  explicit RowHost(FieldColumn Left, FieldColumn Right) {
    auto* Column = new QVBoxLayout(&Window);
    Column->setContentsMargins(0, 0, 0, 0);
    Row = new FieldPairRow(std::move(Left), std::move(Right));
    Column->addWidget(Row);
    Column->addStretch();
  }
  void show_at(int Width) {
    Window.resize(Width, 400);
    Window.show();
    settle();
  }
  void settle() {
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  }
  // Top of W in the row's coordinates.
  int top_in_row(const QWidget* W) const { return W->mapTo(Row, QPoint(0, 0)).y(); }
  int bottom_in_row(const QWidget* W) const { return top_in_row(W) + W->height(); }

  QWidget Window;
  FieldPairRow* Row;
};

TEST(FieldPairRow, StacksOnlyBelowTheThreshold) {
  RowHost H({"Title", field()}, {"Donor", field()});
  EXPECT_FALSE(H.Row->is_stacked());
  H.show_at(800);
  // The row's own width decides (a resize of a shown child is delivered at once).
  for (const auto& [Width, IsStacked] : std::vector<std::pair<int, bool>>{
           {459, true}, {300, true}, {1, true}, {460, false}, {459, true}, {0, false}, {800, false}}) {
    H.Row->resize(Width, 100);
    EXPECT_EQ(H.Row->is_stacked(), IsStacked) << Width;
  }
}

TEST(FieldPairRow, ColumnsHoldLabelFieldAndBelowWidgetsSpacedEvenly) {
  auto* Ready = new QLabel("Amount");
  QWidget* Amount = field();
  QWidget* Error = field(16);
  QWidget* Hint = field(12);
  QWidget* Deadline = field(30);
  RowHost H({Ready, Amount, {nullptr, Error, nullptr, Hint}}, {QString(), Deadline});
  H.show_at(400);
  ASSERT_TRUE(H.Row->is_stacked());

  // The ready label is used as it is, above its field and buddy of it.
  EXPECT_EQ(Ready->parentWidget(), H.Row->left_column);
  EXPECT_EQ(Ready->buddy(), Amount);
  Ready->setText("Amount (EUR)");
  EXPECT_EQ(qobject_cast<QLabel*>(H.Row->left_column->layout()->itemAt(0)->widget())->text(), "Amount (EUR)");
  EXPECT_EQ(H.Row->left_column->layout()->count(), 4);
  EXPECT_EQ(H.Row->left_column->layout()->itemAt(3)->widget(), Hint);

  EXPECT_EQ(H.top_in_row(Ready), 0);
  EXPECT_EQ(H.top_in_row(Amount), H.bottom_in_row(Ready) + 4);
  EXPECT_EQ(H.top_in_row(Error), H.bottom_in_row(Amount) + 4);
  EXPECT_EQ(H.top_in_row(Hint), H.bottom_in_row(Error) + 4);

  // An empty text still gives a label above the field; the right column starts 12 px below.
  auto* Empty = qobject_cast<QLabel*>(H.Row->right_column->layout()->itemAt(0)->widget());
  ASSERT_NE(Empty, nullptr);
  EXPECT_TRUE(Empty->text().isEmpty());
  EXPECT_EQ(Empty->buddy(), Deadline);
  EXPECT_EQ(H.top_in_row(Empty), H.bottom_in_row(Hint) + 12);
  EXPECT_EQ(H.top_in_row(Deadline), H.bottom_in_row(Empty) + 4);
  EXPECT_EQ(H.Row->height(), H.bottom_in_row(Deadline));

  // Side by side the columns share the top edge, 12 px apart.
  H.Window.resize(700, 400);
  H.settle();
  ASSERT_FALSE(H.Row->is_stacked());
  EXPECT_EQ(H.top_in_row(Empty), 0);
  EXPECT_EQ(H.Row->right_column->x(), H.Row->left_column->geometry().right() + 1 + 12);
  EXPECT_EQ(H.Row->left_column->width(), H.Row->right_column->width());
}

TEST(FieldPairRow, HiddenBelowWidgetTakesNoRoomUntilShown) {
  QWidget* Email = field();
  QWidget* Error = field(18);
  Error->hide();
  RowHost H({"E-mail", Email, {Error}}, {"Phone", field()});
  H.show_at(700);
  const int Before = H.Row->height();
  EXPECT_EQ(Before, H.bottom_in_row(Email));

  Error->show();
  H.settle();
  EXPECT_EQ(H.top_in_row(Error), H.bottom_in_row(Email) + 4);
  EXPECT_EQ(H.Row->height(), Before + 4 + 18);
}

}  // namespace
}  // namespace qz
