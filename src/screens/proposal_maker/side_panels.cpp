/*
 * Shows a budget's top-level lines as an editable table of names and amounts and builds a new
 * budget from it on request. The constructor fills one row per top-level line through add_row,
 * which the button for a further category also uses, and budget() later reads the cells back. Rows
 * carry no id: a row belongs to the line at the same position in top_level_lines(), so the row
 * order must stay as it was filled.
 */
#include "screens/proposal_maker/side_panels.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/budget_document.h"
#include "utils/text.h"

namespace qz {

using budget_panel::parse_amount;

// ---- Budget Editor (least form) -------------------------------------------------------------

BudgetEditorDialog::BudgetEditorDialog(ProposalBudget Budget, std::vector<BudgetTemplate> Templates, int Decimals,
                                       QWidget* Parent)
    : QDialog(Parent), budget_(std::move(Budget)), decimals_(Decimals) {
  Q_UNUSED(Templates);
  setWindowTitle(QStringLiteral("Budget Editor"));
  resize(520, 420);
  auto* Layout = new QVBoxLayout(this);
  table = new QTableWidget(0, 2, this);
  table->setHorizontalHeaderLabels({QStringLiteral("Category"), QStringLiteral("Amount")});
  table->horizontalHeader()->setStretchLastSection(true);
  Layout->addWidget(table, 1);
  for (const BudgetLinePtr& Line : budget_.top_level_lines()) add_row(Line->Name, Line->Amount.to_double());
  auto* Add = new QPushButton(QStringLiteral("＋ Category"), this);
  Layout->addWidget(Add);
  qz::connect(Add, &QPushButton::clicked, this, [this] { add_row(); });
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Layout->addWidget(Buttons);
  qz::connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  qz::connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BudgetEditorDialog::add_row(const QString& Name, double Amount) {
  const int Row = table->rowCount();
  table->insertRow(Row);
  table->setItem(Row, 0, new QTableWidgetItem(Name));
  table->setItem(Row, 1, new QTableWidgetItem(QString::number(Amount, 'f', decimals_)));
}

ProposalBudget BudgetEditorDialog::budget() const {
  ProposalBudget Out = budget_;
  // Only the top-level rows are shown here: rows of sub-categories keep their place in Lines.
  BudgetLines Kept;
  // Either kind of parent reference marks a sub-row; these are set aside untouched and put back
  // after the top-level rows.
  for (const BudgetLinePtr& Line : Out.Lines)
    if (Line->ParentId || Line->ParentLocalId != 0) Kept.push_back(Line);
  BudgetLines Top;
  const BudgetLines Old = Out.top_level_lines();
  // Read once, then counted up in the loop: if it gives 7, the first two lines without a local id
  // get 7 and 8.
  std::int64_t NextLocal = budget::next_local_id(Out);
  for (int Row = 0; Row < table->rowCount(); ++Row) {
    const QString Name = table->item(Row, 0) ? text::strip(table->item(Row, 0)->text()) : QString();
    // A row whose name is blank after stripping is left out of the result. Old is indexed by Row,
    // not by rows kept, so with row 0 blank, row 1 still updates Old[1].
    if (Name.isEmpty()) continue;
    BudgetLinePtr Line = std::size_t(Row) < Old.size() ? Old[std::size_t(Row)] : make_line();
    if (Line->LocalId == 0) Line->LocalId = NextLocal++;
    Line->Name = Name;
    // An amount that cannot be parsed, or a missing cell, counts as 0.
    Line->Amount = budget::round_amount(
        parse_amount(table->item(Row, 1) ? table->item(Row, 1)->text() : QString()).value_or(0), decimals_);
    Top.push_back(Line);
  }
  Top.insert(Top.end(), Kept.begin(), Kept.end());
  Out.Lines = std::move(Top);
  // Must follow the assignment of Out.Lines, so that it works on the edited amounts.
  budget::roll_up_parent_amounts(Out);
  return Out;
}

}  // namespace qz
