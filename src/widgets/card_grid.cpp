#include "widgets/card_grid.h"

#include "core/guarded.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QSizePolicy>

#include <algorithm>

namespace qz {

namespace {

// Between cards, both ways; also added to the width in the column rule.
constexpr int CARD_GRID_SPACING_PX = 10;
constexpr int CARD_GRID_MAX_COLUMNS = 4;

}  // namespace

CardGrid::CardGrid(QWidget* Parent) : QWidget(Parent), layout_(new QGridLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(CARD_GRID_SPACING_PX);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void CardGrid::set_cards(const QList<QWidget*>& Cards) {
  for (QWidget* Card : std::as_const(cards_)) {
    layout_->removeWidget(Card);
    // A card handed over again stays; deleting it would leave the grid holding a dead widget.
    if (!Cards.contains(Card)) Card->deleteLater();
  }
  cards_.clear();
  for (QWidget* Card : Cards) {
    if (Card != nullptr) cards_.append(Card);
  }
  for (QWidget* Card : std::as_const(cards_)) {
    Card->setParent(this);
    Card->setMinimumWidth(card_grid::CARD_GRID_CARD_MIN_WIDTH_PX);
    Card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  column_count_ = 0;
  place_cards();
}

QList<QWidget*> CardGrid::cards() const { return cards_; }

int CardGrid::column_count() const { return column_count_; }

void CardGrid::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  guarded(QStringLiteral("placing cards"), [this] { place_cards(); });
}

int CardGrid::columns_for_width(int Width) {
  // C++ division truncates toward zero; below one column that differs from flooring only where
  // the lower bound of 1 takes over anyway.
  const int Quotient = (Width + CARD_GRID_SPACING_PX) / card_grid::CARD_GRID_COLUMN_TARGET_PX;
  return std::max(1, std::min(CARD_GRID_MAX_COLUMNS, Quotient));
}

void CardGrid::place_cards() {
  const int Columns = columns_for_width(width());
  if (Columns == column_count_) return;
  column_count_ = Columns;
  for (QWidget* Card : std::as_const(cards_)) layout_->removeWidget(Card);
  for (qsizetype Index = 0; Index < cards_.size(); ++Index) {
    layout_->addWidget(cards_.at(Index), int(Index / Columns), int(Index % Columns));
  }
  for (int Column = 0; Column < CARD_GRID_MAX_COLUMNS; ++Column) {
    layout_->setColumnStretch(Column, Column < Columns ? 1 : 0);
  }
  for (QWidget* Card : std::as_const(cards_)) Card->show();
}

}  // namespace qz
