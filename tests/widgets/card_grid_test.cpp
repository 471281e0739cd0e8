#include "widgets/card_grid.h"

#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QPointer>

#include <vector>

namespace qz {
namespace {

// A shown host, so that setting the grid's geometry delivers its resize at once, as in a screen.
struct GridHost {
  GridHost() : Grid(new CardGrid(&Host)) {
    Host.resize(2000, 800);
    Host.show();
  }
  void width(int Width) { Grid->setGeometry(0, 0, Width, 600); }
  QList<QWidget*> make_cards(int Count) {
    QList<QWidget*> Cards;
    for (int I = 0; I < Count; ++I) Cards.append(new QWidget());
    return Cards;
  }
  QGridLayout* grid_layout() const { return qobject_cast<QGridLayout*>(Grid->layout()); }
  // Row and column of a card in the grid's layout, or (-1, -1).
  QPoint cell_of(QWidget* Card) const {
    const int Index = grid_layout()->indexOf(Card);
    if (Index < 0) return {-1, -1};
    int Row = 0, Column = 0, RowSpan = 0, ColumnSpan = 0;
    grid_layout()->getItemPosition(Index, &Row, &Column, &RowSpan, &ColumnSpan);
    return {Column, Row};
  }

  QWidget Host;
  CardGrid* Grid;
};

TEST(CardGrid, ColumnsFollowTheGridWidth) {
  EXPECT_EQ(CardGrid().column_count(), 0);
  GridHost H;
  H.Grid->set_cards(H.make_cards(2));
  const std::vector<std::pair<int, int>> Table{{589, 1}, {590, 2}, {889, 2},  {890, 3},  {1189, 3},
                                               {1190, 4}, {5000, 4}, {0, 1}, {300, 1}, {1500, 4}};
  for (const auto& [Width, Columns] : Table) {
    H.width(Width);
    EXPECT_EQ(H.Grid->column_count(), Columns) << Width;
  }
}

TEST(CardGrid, SetCardsAdoptsAndPlacesRowMajor) {
  GridHost H;
  H.width(900);
  QList<QWidget*> Cards = H.make_cards(7);
  Cards[4]->hide();
  H.Grid->set_cards(Cards);
  EXPECT_EQ(H.Grid->column_count(), 3);
  for (int I = 0; I < Cards.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(H.cell_of(Cards[I]), QPoint(I % 3, I / 3));
    EXPECT_EQ(Cards[I]->parentWidget(), H.Grid);
    EXPECT_EQ(Cards[I]->minimumWidth(), 200);
    EXPECT_EQ(Cards[I]->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(Cards[I]->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_FALSE(Cards[I]->isHidden());
  }
  EXPECT_EQ(H.cell_of(Cards[6]), QPoint(0, 2));

  QList<QWidget*> Copy = H.Grid->cards();
  EXPECT_EQ(Copy, Cards);
  Copy.append(new QWidget(&H.Host));
  EXPECT_EQ(H.Grid->cards().size(), 7);

  // Cards stand 10 px apart both ways; the grid adds no margins.
  H.grid_layout()->activate();
  EXPECT_EQ(Cards[0]->pos(), QPoint(0, 0));
  EXPECT_EQ(Cards[1]->x(), Cards[0]->geometry().right() + 1 + 10);
  EXPECT_EQ(Cards[3]->y(), Cards[0]->geometry().bottom() + 1 + 10);
}

TEST(CardGrid, ResizeWithinOneColumnBandPlacesNothing) {
  GridHost H;
  H.width(700);
  QList<QWidget*> Cards = H.make_cards(4);
  H.Grid->set_cards(Cards);
  // Every placement shows every card, so a card hidden meanwhile tells whether one ran.
  Cards[1]->hide();
  H.width(800);
  EXPECT_TRUE(Cards[1]->isHidden());
  EXPECT_EQ(H.cell_of(Cards[1]), QPoint(1, 0));

  H.width(500);
  EXPECT_FALSE(Cards[1]->isHidden());
  for (int I = 0; I < Cards.size(); ++I) EXPECT_EQ(H.cell_of(Cards[I]), QPoint(0, I));
  EXPECT_EQ(H.grid_layout()->columnStretch(0), 1);
  for (int Column = 1; Column < 4; ++Column) EXPECT_EQ(H.grid_layout()->columnStretch(Column), 0);
}

TEST(CardGrid, ReplacedCardsLeaveAtOnceAndAreDeletedLater) {
  GridHost H;
  H.width(700);
  QList<QWidget*> Old = H.make_cards(3);
  H.Grid->set_cards(Old);
  QPointer<QWidget> Gone = Old[0];
  QPointer<QWidget> Kept = Old[2];

  // The last old card is handed over again: it must survive the replacement.
  H.Grid->set_cards({Old[2]});
  EXPECT_EQ(H.cell_of(Old[0]), QPoint(-1, -1));
  EXPECT_FALSE(Gone.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Gone.isNull());
  ASSERT_FALSE(Kept.isNull());
  EXPECT_EQ(H.cell_of(Kept), QPoint(0, 0));

  H.Grid->set_cards({});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Kept.isNull());
  EXPECT_TRUE(H.Grid->cards().isEmpty());
  EXPECT_EQ(H.Grid->column_count(), 2);
  EXPECT_EQ(H.grid_layout()->count(), 0);
}

}  // namespace
}  // namespace qz
