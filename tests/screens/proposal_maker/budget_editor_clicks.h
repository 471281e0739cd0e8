#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <string>
#include <vector>

#include "screens/proposal_maker/budget/dialog.h"

namespace qz::test {

// A left click on the Category cell of Row, as the mouse gives it to the table: the row becomes
// the view's current and selected row. The view must be shown, so that the cell has a place.
inline void click_budget_row(QTableView& View, int Row) {
  View.scrollTo(View.model()->index(Row, budget_dialog::COLUMN_CATEGORY));
  const QPoint At = View.visualRect(View.model()->index(Row, budget_dialog::COLUMN_CATEGORY)).center();
  for (const QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent Click(Type, At, View.viewport()->mapToGlobal(At), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View.viewport(), &Click);
  }
}

// The writer's way to a new sub-category: a click on the row, then on "Add sub-category".
inline void add_subcategory_under(BudgetEditorDialog& Dialog, int Row) {
  click_budget_row(*Dialog.current_view(), Row);
  Dialog.add_subcategory_button->click();
}

// The Category column of the tab on show as the writer reads it (sub-categories indented).
inline std::vector<std::string> shown_categories(const BudgetEditorDialog& Dialog) {
  std::vector<std::string> Out;
  const QAbstractItemModel* Model = Dialog.current_view()->model();
  for (int R = 0; R < Model->rowCount(); ++R)
    Out.push_back(Model->index(R, budget_dialog::COLUMN_CATEGORY).data(Qt::DisplayRole).toString().toStdString());
  return Out;
}

}  // namespace qz::test
