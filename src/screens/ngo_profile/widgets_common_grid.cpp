/*
 * Arranges cards in one to three equal columns depending on its width, showing those the filter
 * accepts. Everything that affects the arrangement ends in relayout, which returns early while the
 * column count is unchanged. Other changes therefore set column_count_ to 0 first, a value
 * columns_for_width never returns.
 */
#include "screens/ngo_profile/widgets_common.h"
#include "core/guarded.h"

#include "core/qt_connect.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace qz {

ResponsiveCardGrid::ResponsiveCardGrid(QWidget* Parent) : QWidget(Parent) {
  grid_layout_ = new QGridLayout(this);
  grid_layout_->setContentsMargins(0, 0, 0, 0);
  grid_layout_->setSpacing(10);
}

// Both limits are inclusive, and the wider one has to be tested first because such a width also
// passes the narrower test.
int ResponsiveCardGrid::columns_for_width(int Width) {
  if (Width >= widgets_common::GRID_BREAKPOINT_WIDE) return 3;
  if (Width >= widgets_common::GRID_BREAKPOINT_NARROW) return 2;
  return 1;
}

// The grid becomes the parent of the cards, which must not be null. A card present in both lists
// is released and then adopted again, so it is not deleted.
void ResponsiveCardGrid::set_cards(const QList<QWidget*>& Cards) {
  for (QWidget* Card : cards_) {
    grid_layout_->removeWidget(Card);
    // Without this, a card that stays in the grid would be connected a second time below.
    QObject::disconnect(Card, nullptr, this, nullptr);
    widgets_common::release_widget(Card);
  }
  cards_ = Cards;
  for (QWidget* Card : cards_) {
    // A card shown before it has a parent would open as a window of its own.
    Card->setParent(this);
    if (auto* Collapsible = qobject_cast<ProfileCard*>(Card)) {
      qz::connect(Collapsible, &ProfileCard::CollapsedChanged, this, [this] { on_card_collapsed_changed(); });
    }
  }
  column_count_ = 0;
  relayout();
}

// An empty predicate shows all cards. The predicate runs only during a real relayout, so call this
// again when the data it looks at has changed.
void ResponsiveCardGrid::set_card_filter(CardFilter Predicate) {
  card_filter_ = std::move(Predicate);
  column_count_ = 0;
  relayout();
}

QList<QWidget*> ResponsiveCardGrid::visible_cards() const {
  if (!card_filter_) return cards_;
  QList<QWidget*> Shown;
  for (QWidget* Card : cards_) {
    if (card_filter_(Card)) Shown << Card;
  }
  return Shown;
}

void ResponsiveCardGrid::resizeEvent(QResizeEvent* Event) {
  guarded(QStringLiteral("card grid: resize"), [&] {
    QWidget::resizeEvent(Event);
    relayout();
  });
}

// Alignment depends on the folded state, so the cells are rebuilt although the column count is the
// same.
void ResponsiveCardGrid::on_card_collapsed_changed() {
  column_count_ = 0;
  relayout();
}

void ResponsiveCardGrid::relayout() {
  const int Columns = columns_for_width(width());
  if (Columns == column_count_) return;
  column_count_ = Columns;
  while (QLayoutItem* Item = grid_layout_->takeAt(0)) delete Item;
  // QGridLayout keeps its column count after being emptied. Going from three columns to one would
  // otherwise leave stretch on the two unused columns.
  for (int Column = 0; Column < std::max(Columns, grid_layout_->columnCount()); ++Column) {
    grid_layout_->setColumnStretch(Column, 0);
  }
  const QList<QWidget*> Shown = visible_cards();
  for (QWidget* Card : cards_) Card->setVisible(Shown.contains(Card));
  for (qsizetype Index = 0; Index < Shown.size(); ++Index) {
    QWidget* Card = Shown[Index];
    const auto* Collapsible = qobject_cast<ProfileCard*>(Card);
    const bool IsFolded = Collapsible != nullptr && Collapsible->is_collapsed();
    // Cells fill row by row: with three columns, index 4 lands in row 1, column 1. A folded card
    // is pinned to the top of its cell, while an open one fills it.
    grid_layout_->addWidget(Card, int(Index / Columns), int(Index % Columns), IsFolded ? Qt::AlignTop : Qt::Alignment());
  }
  for (int Column = 0; Column < Columns; ++Column) grid_layout_->setColumnStretch(Column, 1);
}

}  // namespace qz
