#include "widgets/field_pair_row.h"

#include "core/guarded.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace qz {

namespace {

// Between the two columns: horizontal side by side, vertical when stacked.
constexpr int COLUMN_SPACING_PX = 12;
// Between the label, the field and each widget under it inside one column.
constexpr int ROW_SPACING_PX = 4;

}  // namespace

FieldPairRow::FieldPairRow(const FieldColumn& Left, const FieldColumn& Right, QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(COLUMN_SPACING_PX);
  left_column = build_column(Left);
  right_column = build_column(Right);
  // Equal shares of the width; a shorter column stays at the top beside a taller one.
  layout_->addWidget(left_column, 1, Qt::AlignTop);
  layout_->addWidget(right_column, 1, Qt::AlignTop);
}

bool FieldPairRow::is_stacked() const { return is_stacked_; }

void FieldPairRow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  guarded(QStringLiteral("laying out a field pair"), [&] { apply_width(Event->size().width()); });
}

QWidget* FieldPairRow::build_column(const FieldColumn& Column) {
  auto* Widget = new QWidget();
  Widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* Box = new QVBoxLayout(Widget);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(ROW_SPACING_PX);

  QLabel* Label = nullptr;
  if (const auto* Ready = std::get_if<QLabel*>(&Column.Label); Ready != nullptr && *Ready != nullptr) {
    Label = *Ready;
  } else if (const auto* Text = std::get_if<QString>(&Column.Label)) {
    Label = new QLabel(*Text);
  } else {
    Label = new QLabel();
  }
  Label->setBuddy(Column.Field);

  Box->addWidget(Label);
  if (Column.Field != nullptr) Box->addWidget(Column.Field);
  for (QWidget* Below : Column.BelowWidgets) {
    if (Below != nullptr) Box->addWidget(Below);
  }
  return Widget;
}

void FieldPairRow::apply_width(int Width) {
  // A width of 0 or less is a collapsed pane, not a narrow one.
  const bool IsStacked = 0 < Width && Width < field_pair_row::STACK_BELOW_WIDTH_PX;
  if (IsStacked == is_stacked_) return;
  is_stacked_ = IsStacked;
  layout_->setDirection(IsStacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

}  // namespace qz
