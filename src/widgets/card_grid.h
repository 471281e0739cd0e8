#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;
class QResizeEvent;

// A grid of cards whose column count follows its own width, about one column per 300 px, with
// no fixed breakpoints. A grid layout with a fixed column count would pin the window at the sum
// of its cards' minimum widths; here a card's minimum lies below the column target, so a
// narrowing window always reaches the next smaller column count first.

namespace qz::card_grid {

// The width one column is meant to take; the divisor of the column rule.
inline constexpr int CARD_GRID_COLUMN_TARGET_PX = 300;
// The minimum width given to every card.
inline constexpr int CARD_GRID_CARD_MIN_WIDTH_PX = 200;

}  // namespace qz::card_grid

namespace qz {

class CardGrid : public QWidget {
  Q_OBJECT

 public:
  explicit CardGrid(QWidget* Parent = nullptr);

  // Replaces every card. The grid becomes the cards' parent; the previous cards leave the grid
  // at once and are deleted when control returns to the event loop.
  void set_cards(const QList<QWidget*>& Cards);
  // A copy of the cards in display order.
  QList<QWidget*> cards() const;
  // Columns of the current placement; 0 before the first one.
  int column_count() const;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  static int columns_for_width(int Width);
  void place_cards();

  QGridLayout* layout_;
  QList<QWidget*> cards_;
  int column_count_ = 0;
};

}  // namespace qz
