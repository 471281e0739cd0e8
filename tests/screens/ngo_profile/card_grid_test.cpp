/*
 * Drives ResponsiveCardGrid with real ProfileCards and reads the outcome back from its
 * QGridLayout. GridFixture fills a grid and shows it; the tests then resize it, filter it, fold a
 * card or hand in a new card list. Positions come from cell(), which asks the layout itself, so a
 * card counts as placed only when the layout holds it.
 */
#include "screens/ngo_profile/widgets_common.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QPointer>

#include <vector>

namespace qz {
namespace {

struct GridFixture {
  // Cards and Widgets hold the same pointers in the same order: the first typed for ProfileCard
  // calls, the second in the list type the grid is given.
  explicit GridFixture(int Count) {
    for (int I = 0; I < Count; ++I) {
      auto* Card = new ProfileCard(QStringLiteral("Card %1").arg(I));
      Cards << Card;
      Widgets << Card;
    }
    Grid.set_cards(Widgets);
    // A shown grid gets its resize events at once.
    Grid.show();
  }
  QGridLayout* layout() const { return static_cast<QGridLayout*>(Grid.layout()); }
  // Row and column of a placed card; (-1, -1) when it is not in the layout.
  std::pair<int, int> cell(QWidget* Card) const {
    const int Index = layout()->indexOf(Card);
    if (Index < 0) return {-1, -1};
    int Row = 0, Column = 0, RowSpan = 0, ColumnSpan = 0;
    layout()->getItemPosition(Index, &Row, &Column, &RowSpan, &ColumnSpan);
    return {Row, Column};
  }
  int columns_in_use() const {
    // Starting at -1 makes a grid without visible cards count as 0 columns; cards in columns 0 to
    // 2 give 3.
    int Highest = -1;
    for (QWidget* Card : Grid.visible_cards()) Highest = std::max(Highest, cell(Card).second);
    return Highest + 1;
  }

  ResponsiveCardGrid Grid;
  QList<ProfileCard*> Cards;
  QList<QWidget*> Widgets;
};

TEST(ResponsiveCardGridTest, ColumnsFollowTheGridsOwnWidthWithInclusiveBreakpoints) {
  GridFixture F(7);
  // Seven cards are more than the widest row takes, so the highest column in use equals the number
  // of columns the grid chose.
  for (const auto& [Width, Columns] : std::vector<std::pair<int, int>>{
           {899, 1}, {900, 2}, {1399, 2}, {1400, 3}, {2000, 3}}) {
    F.Grid.resize(Width, 600);
    EXPECT_EQ(F.columns_in_use(), Columns) << Width;
  }
  // Seven cards in three columns: rows 0 and 1 full, then the first cell of row 2.
  F.Grid.resize(1450, 600);
  EXPECT_EQ(F.cell(F.Cards[5]), std::make_pair(1, 2));
  EXPECT_EQ(F.cell(F.Cards[6]), std::make_pair(2, 0));
  for (int Column = 0; Column < 3; ++Column) EXPECT_EQ(F.layout()->columnStretch(Column), 1);
  // Back to two columns clears the third column's stretch.
  F.Grid.resize(1000, 600);
  EXPECT_EQ(F.layout()->columnStretch(2), 0);
  // Card 6 in two columns: 6 / 2 is row 3, remainder 0 is column 0.
  EXPECT_EQ(F.cell(F.Cards[6]), std::make_pair(3, 0));
}

TEST(ResponsiveCardGridTest, FilterHidesCardsAndFoldingPlacesThemAnewTopAligned) {
  GridFixture F(4);
  F.Grid.resize(1450, 600);
  F.Grid.set_card_filter([&F](QWidget* Card) { return Card != F.Cards[1]; });
  EXPECT_EQ(F.Grid.visible_cards(), (QList<QWidget*>{F.Cards[0], F.Cards[2], F.Cards[3]}));
  EXPECT_EQ(F.Grid.cards().size(), 4);
  EXPECT_TRUE(F.Cards[1]->isHidden());
  // With card 1 filtered out, card 2 moves up into its cell and leaves no gap.
  EXPECT_EQ(F.cell(F.Cards[2]), std::make_pair(0, 1));

  F.Grid.set_card_filter([](QWidget*) { return false; });
  EXPECT_TRUE(F.Grid.visible_cards().isEmpty());
  EXPECT_EQ(F.Grid.cards().size(), 4);
  F.Grid.set_card_filter(nullptr);
  EXPECT_EQ(F.Grid.visible_cards().size(), 4);
  EXPECT_FALSE(F.Cards[1]->isHidden());

  F.Cards[2]->set_collapsed(true);
  const int Index = F.layout()->indexOf(F.Cards[2]);
  ASSERT_GE(Index, 0);
  EXPECT_EQ(F.layout()->itemAt(Index)->alignment(), Qt::AlignTop);
  EXPECT_EQ(F.layout()->itemAt(F.layout()->indexOf(F.Cards[0]))->alignment(), Qt::Alignment());
}

TEST(ResponsiveCardGridTest, ReplacedCardsAreFreedButACardHandedInAgainIsKept) {
  GridFixture F(3);
  // A QPointer turns null when its object is destroyed, so the test can ask after a card without
  // touching freed memory.
  QPointer<ProfileCard> Dropped(F.Cards[0]);
  QPointer<ProfileCard> Kept(F.Cards[1]);
  auto* Fresh = new ProfileCard(QStringLiteral("Fresh"));
  EXPECT_EQ(Fresh->parent(), nullptr);
  F.Grid.set_cards({F.Cards[1], Fresh});
  EXPECT_EQ(Fresh->parentWidget(), &F.Grid);
  EXPECT_FALSE(Fresh->isWindow());
  QCoreApplication::processEvents();
  EXPECT_TRUE(Dropped.isNull());
  ASSERT_FALSE(Kept.isNull());
  EXPECT_EQ(Kept->parentWidget(), &F.Grid);
  // The kept card is watched once, not twice: one fold, one placement, still placed.
  Kept->set_collapsed(true);
  EXPECT_GE(F.layout()->indexOf(Kept.data()), 0);
}

}  // namespace
}  // namespace qz
