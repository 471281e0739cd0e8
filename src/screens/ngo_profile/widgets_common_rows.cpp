/*
 * Keeps a vertical list of caller-supplied widgets, each wrapped in a container with a remove
 * button. The container identifies a row for removal, and row_widgets hands back the callers' own
 * widgets in the order they were added.
 */
#include "screens/ngo_profile/widgets_common.h"

#include "core/qt_connect.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

DynamicRowsTable::DynamicRowsTable(QWidget* Parent) : QWidget(Parent) {
  rows_layout_ = new QVBoxLayout(this);
  rows_layout_->setContentsMargins(0, 0, 0, 0);
  rows_layout_->setSpacing(4);
}

// The layout reparents RowWidget into the container, so the row owns it from here on and it dies
// with the row. The same pointer is returned for the caller's convenience.
QWidget* DynamicRowsTable::add_row(QWidget* RowWidget) {
  QPushButton* RemoveButton = widgets_common::make_button(QStringLiteral("✕"), QStringLiteral("ghost"));
  RemoveButton->setFixedWidth(28);
  // The kit's padding is wider than the button itself and would clip the cross to a sliver.
  RemoveButton->setStyleSheet(RemoveButton->styleSheet() +
                              QStringLiteral("QPushButton{padding:0px;}QPushButton:focus{padding:0px;}"));
  RemoveButton->setToolTip(QStringLiteral("Remove"));
  auto* RowContainer = new QWidget();
  auto* RowLayout = new QHBoxLayout(RowContainer);
  RowLayout->setContentsMargins(0, 0, 0, 0);
  RowLayout->addWidget(RowWidget, 1);
  RowLayout->addWidget(RemoveButton);
  qz::connect(RemoveButton, &QPushButton::clicked, this, [this, RowContainer] { remove_row(RowContainer); },
              QStringLiteral("DynamicRowsTable.remove"));
  rows_layout_->addWidget(RowContainer);
  row_entries_.push_back({RowContainer, RowWidget});
  return RowWidget;
}

QList<QWidget*> DynamicRowsTable::row_widgets() const {
  QList<QWidget*> Rows;
  for (const auto& Entry : row_entries_) Rows << Entry.second;
  return Rows;
}

// Works on a copy because remove_row replaces row_entries_. RowRemoved is emitted once per row, so
// clearing three rows emits it three times.
void DynamicRowsTable::clear() {
  const auto Entries = row_entries_;
  for (const auto& Entry : Entries) remove_row(Entry.first);
}

void DynamicRowsTable::remove_row(QWidget* RowContainer) {
  QList<std::pair<QWidget*, QWidget*>> Kept;
  for (const auto& Entry : row_entries_) {
    if (Entry.first != RowContainer) Kept << Entry;
  }
  // Updated before the signal, so a RowRemoved handler that calls row_widgets sees just the
  // remaining rows.
  row_entries_ = Kept;
  RowContainer->hide();
  RowContainer->setParent(nullptr);
  // The row's own button may be the sender still on the stack: delete only at the loop's return.
  RowContainer->deleteLater();
  Q_EMIT RowRemoved();
}

}  // namespace qz
