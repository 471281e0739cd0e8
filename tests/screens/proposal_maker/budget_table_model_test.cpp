/*
 * Checks the budget table model and its two number editors against small budgets held in memory.
 * Each test hands a budget to a model, edits through setData, the add and remove calls or a
 * delegate, then reads both the model's cells and the budget's Lines, since the model works on the
 * budget's own records. A signal recorder is attached before the edits wherever the number or
 * range of signals matters. Model rows and Lines positions agree only at the start: a new
 * sub-category is shown inside its family but stored at the end of Lines.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QWidget>

#include "core/locale_service.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "services/budget/document.h"
#include "screens/proposal_maker/budget_model_signals.h"
#include "support/budget_rows.h"

namespace qz {
namespace {

using namespace test::budget_rows;
using namespace budget_dialog;

// Expected amounts are formatted by the same locale service, so no check depends on one currency
// format.
QString currency(double Amount) { return LocaleService::instance().format_currency(Amount); }

// Staff 600 split into Salaries 200 and Benefits 400, a locked empty Travel row and Admin 300,
// against a total of 1,000; a row of another tab is never shown.
ProposalBudget family_budget() {
  // A row's fourth number is the id a sub-category points to with its fifth: Salaries and Benefits
  // carry 1, which is Staff's. The tab holds 600 + 0 + 300 = 900, because sub-categories are
  // already inside Staff, so 100 of the 1,000 stays unallocated.
  return make_budget(1000, {row("Staff", 600, 60, 1), row("Salaries", 200, 20, 2, 1), row("Benefits", 400, 40, 3, 1),
                            locked(row("Travel", 0, 0, 4)), row("Admin", 300, 30, 5),
                            row("Later", 50, 5, 6, 0, "Year 2")});
}

TEST(BudgetTableModel, ShowsEachRowBelowItsParentWithItsRolesAndFlags) {
  ProposalBudget B = family_budget();
  BudgetTableModel Model(B, "Budget", 2);
  ASSERT_EQ(Model.rowCount(), 5);
  EXPECT_EQ(Model.columnCount(), 4);
  // A cell has no children of its own; the family is shown by row order and indent, not as a tree.
  EXPECT_EQ(Model.rowCount(Model.index(0, 0)), 0);
  EXPECT_EQ(Model.columnCount(Model.index(0, 0)), 0);
  // One above Qt::UserRole (256), so it cannot clash with a role that Qt defines.
  EXPECT_EQ(LINE_ROLE, 257);
  QStringList Headers;
  for (int C = 0; C < COLUMN_COUNT; ++C) Headers << Model.headerData(C, Qt::Horizontal).toString();
  EXPECT_EQ(Headers, QStringList({"Category", "Amount", "%", "Lock"}));
  EXPECT_FALSE(Model.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(Model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

  const auto Cell = [&](int Row, int Column, int Role) { return Model.data(Model.index(Row, Column), Role); };
  QStringList Shown;
  for (int R = 0; R < Model.rowCount(); ++R) Shown << Cell(R, COLUMN_CATEGORY, Qt::DisplayRole).toString();
  EXPECT_EQ(Shown, QStringList({"Staff", "    Salaries", "    Benefits", "Travel", "Admin"}));
  // The indent belongs to the display text only; an editor fed with it would write the spaces back
  // into the name.
  EXPECT_EQ(Cell(1, COLUMN_CATEGORY, Qt::EditRole).toString(), "Salaries");
  EXPECT_EQ(Cell(1, COLUMN_AMOUNT, LINE_ROLE).value<BudgetLinePtr>(), B.Lines[1]) << "the budget's own record";
  EXPECT_EQ(Cell(0, COLUMN_AMOUNT, Qt::DisplayRole).toString(), currency(600));
  EXPECT_EQ(Cell(0, COLUMN_AMOUNT, Qt::EditRole).toDouble(), 600.0);
  EXPECT_EQ(Cell(0, COLUMN_PERCENT, Qt::DisplayRole).toString(), "60.0");
  EXPECT_EQ(Cell(0, COLUMN_PERCENT, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(Cell(3, COLUMN_LOCK, Qt::CheckStateRole).toInt(), int(Qt::Checked));
  EXPECT_EQ(Cell(4, COLUMN_LOCK, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  EXPECT_EQ(Cell(4, COLUMN_LOCK, Qt::ToolTipRole).toString(), "A locked row keeps its amount when another row is edited");
  EXPECT_FALSE(Cell(0, COLUMN_LOCK, Qt::DisplayRole).isValid());
  EXPECT_FALSE(Model.data(QModelIndex(), Qt::DisplayRole).isValid());
  // Swatches by place among the tab's top-level rows, sub-categories not counted.
  EXPECT_EQ(Cell(0, COLUMN_CATEGORY, Qt::DecorationRole).value<QColor>(), QColor(budget_document::slice_color_for(0)));
  EXPECT_FALSE(Cell(1, COLUMN_CATEGORY, Qt::DecorationRole).isValid());
  // Admin sits in table row 4 but is the third top-level row after Staff and Travel, hence colour
  // 2.
  EXPECT_EQ(Cell(4, COLUMN_CATEGORY, Qt::DecorationRole).value<QColor>(), QColor(budget_document::slice_color_for(2)));

  const auto Editable = [&](int Row, int Column) {
    return Model.flags(Model.index(Row, Column)).testFlag(Qt::ItemIsEditable);
  };
  const struct {
    int Row;
    // Staff's numbers are the sum of its sub-categories and Travel is locked, so neither takes a
    // typed amount or percentage, yet both can still be renamed.
    bool Name, Amount, Percent;
  } Cases[] = {{0, true, false, false}, {1, true, true, true}, {3, true, false, false}, {4, true, true, true}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Editable(C.Row, COLUMN_CATEGORY), C.Name) << C.Row;
    EXPECT_EQ(Editable(C.Row, COLUMN_AMOUNT), C.Amount) << C.Row;
    EXPECT_EQ(Editable(C.Row, COLUMN_PERCENT), C.Percent) << C.Row;
    // The whole flag set is compared: the lock cell is toggled by its check box and must not open
    // a text editor.
    EXPECT_EQ(Model.flags(Model.index(C.Row, COLUMN_LOCK)), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  }
  EXPECT_EQ(Model.flags(QModelIndex()), Qt::NoItemFlags);
  // Five rows are numbered 0 to 4, so 5 and -1 are the nearest values outside on either side.
  EXPECT_EQ(Model.line_at(5), nullptr);
  EXPECT_EQ(Model.line_at(-1), nullptr);
}

TEST(BudgetTableModel, NameAndLockEditsSignalOneCell) {
  ProposalBudget B = family_budget();
  BudgetTableModel Model(B, "Budget", 2);
  test::BudgetModelSignals Signals(Model);
  // Spaces and tabs around a typed name are trimmed before it is stored.
  EXPECT_TRUE(Model.setData(Model.index(1, COLUMN_CATEGORY), "  Wages \t"));
  EXPECT_EQ(B.Lines[1]->Name, "Wages");
  // Nothing is left of this name after trimming, so the edit is refused and the old name stays.
  EXPECT_FALSE(Model.setData(Model.index(1, COLUMN_CATEGORY), "   "));
  EXPECT_EQ(B.Lines[1]->Name, "Wages");
  EXPECT_TRUE(Model.setData(Model.index(4, COLUMN_LOCK), int(Qt::Checked), Qt::CheckStateRole));
  EXPECT_TRUE(B.Lines[4]->IsLocked);
  EXPECT_FALSE(Model.flags(Model.index(4, COLUMN_AMOUNT)).testFlag(Qt::ItemIsEditable));
  EXPECT_TRUE(Model.setData(Model.index(4, COLUMN_LOCK), int(Qt::Unchecked), Qt::CheckStateRole));
  EXPECT_FALSE(B.Lines[4]->IsLocked);
  // The rename, the lock and the unlock give one signal each; the refused blank name gives none.
  ASSERT_EQ(Signals.Changes.size(), 3u);
  EXPECT_EQ(Signals.Changes[2].From, Model.index(4, COLUMN_LOCK));
  EXPECT_EQ(Signals.Changes[2].To, Model.index(4, COLUMN_LOCK));
  EXPECT_EQ(Signals.Resets, 0);
  // Roles and columns that take no edit.
  EXPECT_FALSE(Model.setData(Model.index(4, COLUMN_LOCK), 5.0));
  EXPECT_FALSE(Model.setData(Model.index(4, COLUMN_AMOUNT), 5.0, Qt::DisplayRole));
  EXPECT_FALSE(Model.setData(QModelIndex(), 5.0));
  // Admin still has its 300, so none of the refused calls reached the amount.
  EXPECT_EQ(B.Lines[4]->Amount, money(300));
}

// Traced for "admin amount": 300 to 400 needs 100 more, and with Travel locked only Staff can give
// it, so Staff falls to 500. Salaries gets 500 x 200 / 600 = 166.67 and Benefits 333.33. The tab
// stays at 900, so the unallocated 100 is not drawn on. For "sub percent", 30 % of 1,000 is 300,
// and Staff becomes 300 + 400 = 700 while Admin keeps its 300.
TEST(BudgetTableModel, NumberEditsGoThroughTheArithmetic) {
  struct Case {
    const char* Name;
    int Row, Column;
    double Value;
    std::vector<double> Amounts;  // every line of the budget afterwards, in Lines order
  };
  // Staff 600 = 200 + 400 of 1,000; Admin 300; Travel locked at 0.
  const Case Cases[] = {
      // A top-level edit takes its difference from the other unlocked top-level rows; a
      // parent's share is handed on to its sub-categories by their amounts.
      {"admin amount", 4, COLUMN_AMOUNT, 400, {500, 166.67, 333.33, 0, 400, 50}},
      {"admin percent", 4, COLUMN_PERCENT, 10, {800, 266.67, 533.33, 0, 100, 50}},
      // A sub-category's edit is not spread over its siblings: the parent follows.
      {"sub amount", 1, COLUMN_AMOUNT, 250, {650, 250, 400, 0, 300, 50}},
      // A sub-category's percentage is its share of the whole total.
      {"sub percent", 1, COLUMN_PERCENT, 30, {700, 300, 400, 0, 300, 50}},
  };
  for (const Case& C : Cases) {
    // A new budget for each case, so that one edit's spread does not become the next one's
    // starting point.
    ProposalBudget B = family_budget();
    BudgetTableModel Model(B, "Budget", 2);
    test::BudgetModelSignals Signals(Model);
    EXPECT_TRUE(Model.setData(Model.index(C.Row, C.Column), C.Value)) << C.Name;
    EXPECT_EQ(Signals.Resets, 0) << C.Name << ": numbers only, the rows stay";
    ASSERT_EQ(Signals.Changes.size(), 1u) << C.Name;
    EXPECT_EQ(Signals.Changes[0].From, Model.index(0, 0)) << C.Name;
    // One range over the whole table, since a single number can move the amounts and percentages
    // of other rows too.
    EXPECT_EQ(Signals.Changes[0].To, Model.index(Model.rowCount() - 1, COLUMN_COUNT - 1)) << C.Name;
    std::vector<double> Expected;
    // Expected values pass through money as well, so the exact comparison of doubles sees the same
    // rounding on both sides.
    for (double A : C.Amounts) Expected.push_back(money(A).to_double());
    EXPECT_EQ(amounts(B.Lines), Expected) << C.Name;
  }
}

TEST(BudgetTableModel, ASubCategoryEditWithinACentStaysAndTheParentFollows) {
  ProposalBudget B = make_budget(100, {row("Staff", 100, 100, 1), row("A", 50, 50, 2, 1), row("B", 50, 50, 3, 1)});
  BudgetTableModel Model(B, "Budget", 2);
  ASSERT_TRUE(Model.setData(Model.index(1, COLUMN_AMOUNT), 50.01));
  // The parent goes to 100.01, a cent above the total of 100; that cent is not taken back from the
  // sibling.
  EXPECT_EQ(amounts(B.Lines), std::vector<double>({100.01, 50.01, 50.0}));
  ProposalBudget C = make_budget(1000, {row("Staff", 600, 60, 1), row("A", 200, 20, 2, 1), row("B", 400, 40, 3, 1)});
  BudgetTableModel Shares(C, "Budget", 2);
  ASSERT_TRUE(Shares.setData(Shares.index(1, COLUMN_PERCENT), 30.0));
  // 30 % of the 1,000 is 300, and the parent becomes 300 + 400. Measured against the parent's 600
  // it would have been 180.
  EXPECT_EQ(amounts(C.Lines), std::vector<double>({700, 300, 400}));
  EXPECT_EQ(Shares.data(Shares.index(1, COLUMN_PERCENT)).toString(), "30.0") << "the share shown is the one typed";
}

TEST(BudgetTableModel, ALockedRowsNumberEditIsRefusedWithTheMessage) {
  ProposalBudget B = family_budget();
  const ProposalBudget Before = B;
  BudgetTableModel Model(B, "Budget", 2);
  test::BudgetModelSignals Signals(Model);
  for (const int Column : {COLUMN_AMOUNT, COLUMN_PERCENT})
    EXPECT_FALSE(Model.setData(Model.index(3, Column), 100.0));
  ASSERT_EQ(Signals.Rejected.size(), 2);
  EXPECT_EQ(Signals.Rejected[0], "This row is locked. Unlock it to change its amount.");
  EXPECT_EQ(Signals.Resets, 0);
  EXPECT_EQ(B, Before);
}

TEST(BudgetTableModel, AddingAndRemovingRows) {
  ProposalBudget Empty;
  BudgetTableModel Fresh(Empty, "Budget", 2);
  EXPECT_EQ(Fresh.rowCount(), 0);
  // The add calls return the table row of the new line, which the caller can use to select or edit
  // it.
  EXPECT_EQ(Fresh.add_category(), 0);
  EXPECT_EQ(Empty.Lines[0]->Name, "New category");
  EXPECT_EQ(Empty.Lines[0]->LocalId, 1);

  ProposalBudget B = family_budget();
  B.Lines[4]->LocalId = 0;  // Admin as read from the store before links were given
  BudgetTableModel Model(B, "Budget", 2);
  test::BudgetModelSignals Signals(Model);
  // Under a sub-category's row the new row joins the same parent, last of its family.
  EXPECT_EQ(Model.add_subcategory(1), 3);
  EXPECT_EQ(B.Lines.back()->ParentLocalId, 1);
  EXPECT_EQ(B.Lines.back()->Name, "New sub-category");
  EXPECT_EQ(B.Lines.back()->SortOrder, 6);
  EXPECT_EQ(B.Lines[0]->Amount, money(600));
  // Admin gets a link id first; it then holds the sum of its one empty sub-category, and what it
  // held is unallocated.
  EXPECT_EQ(Model.add_subcategory(5), 6);
  // The highest id was 6, on the other tab's row, and the first new row took the next one. Admin
  // therefore gets 8 and its sub-category 9; ids must be unique over the whole budget, as parents
  // are found by them.
  EXPECT_EQ(B.Lines[4]->LocalId, 8);
  EXPECT_EQ(B.Lines.back()->LocalId, 9);
  EXPECT_EQ(B.Lines.back()->ParentLocalId, 8);
  EXPECT_EQ(B.Lines[4]->Amount, money(0));
  EXPECT_EQ(B.Lines[4]->Percent, 0.0);
  EXPECT_EQ(B.Lines.back()->Amount, money(0));
  // 1,000 less Staff's 600, with Travel and Admin at 0; the 50 on the other tab does not count
  // here.
  EXPECT_EQ(B.unallocated_amount("Budget"), money(400));
  EXPECT_FALSE(Model.flags(Model.index(5, COLUMN_AMOUNT)).testFlag(Qt::ItemIsEditable));
  // Seven rows are shown now, 0 to 6, so row 7 does not exist and nothing is added.
  EXPECT_EQ(Model.add_subcategory(7), -1);
  // Each successful add resets the model, and the refused one does not. Indexes taken before an
  // add are stale after it, which is why each call here asks for a new one.
  EXPECT_EQ(Signals.Resets, 2);

  // A parent goes with its sub-categories; a sub-category alone lowers its parent.
  EXPECT_TRUE(Model.remove_row(2));  // Benefits
  // Salaries' 200 and the empty new row are what is left to sum.
  EXPECT_EQ(B.Lines[0]->Amount, money(200));
  EXPECT_TRUE(Model.remove_row(0));  // Staff, Salaries and the new one
  EXPECT_EQ(Model.rowCount(), 3);
  EXPECT_FALSE(Model.remove_row(3));
  // Eight lines, less Benefits, less Staff with its two remaining sub-categories.
  EXPECT_EQ(B.Lines.size(), 4u) << "Travel, Admin, its sub-category, the other tab's row";
}

TEST(BudgetTableModel, ATopLevelEditBesideAParentKeepsTheTabAtItsAllocation) {
  // 40/35/10/15 % of 150,000 with a sub-category under the first category, then a new category
  // of 7,500: the parent's share of the reduction goes to its sub-categories.
  ProposalBudget B = make_budget(150000, {row("Personnel", 60000, 40, 1), row("Programme", 52500, 35, 2),
                                          row("Equipment", 15000, 10, 3), row("Admin", 22500, 15, 4)});
  BudgetTableModel Model(B, "Budget", 2);
  ASSERT_EQ(Model.add_subcategory(0), 1);
  EXPECT_EQ(B.Lines[0]->Amount, money(0)) << "the parent holds the sum of its one empty sub-category";
  EXPECT_EQ(B.unallocated_amount("Budget"), money(60000));
  // Programme has moved down to row 2, so row 1 is the new sub-category.
  ASSERT_TRUE(Model.setData(Model.index(1, COLUMN_AMOUNT), 60000.0));  // the writer enters it
  EXPECT_EQ(B.Lines[0]->Amount, money(60000));
  EXPECT_TRUE(B.is_fully_allocated());
  ASSERT_EQ(Model.add_subcategory(0), 2);
  const int Added = Model.add_category();
  // The 7,500 is spread over the 150,000 held by the other rows, 5 % each: Personnel gives 3,000,
  // Programme 2,625, Equipment 750 and Admin 1,125.
  ASSERT_TRUE(Model.setData(Model.index(Added, COLUMN_AMOUNT), 7500.0));
  EXPECT_TRUE(B.is_fully_allocated()) << B.unallocated_percent();
  EXPECT_FALSE(B.is_over_allocated());
  EXPECT_EQ(B.allocated_percent(), 100.0);
  EXPECT_EQ(B.Lines.back()->Amount, money(7500));
  EXPECT_EQ(B.Lines[0]->Amount, money(57000)) << "the parent gave 5 % of its amount like every other row";
  EXPECT_EQ(B.Lines[4]->Amount + B.Lines[5]->Amount, B.Lines[0]->Amount);

  // A parent whose sub-categories are all locked keeps its amount as a locked row does.
  ProposalBudget L = make_budget(1000, {row("Staff", 600, 60, 1), locked(row("Salaries", 600, 60, 2, 1)),
                                        row("Admin", 300, 30, 3), row("Travel", 100, 10, 4)});
  BudgetTableModel Locked(L, "Budget", 2);
  // Admin gives up 100. Staff cannot take a part, as its only sub-category is locked, so Travel
  // takes it all and goes from 100 to 200.
  ASSERT_TRUE(Locked.setData(Locked.index(2, COLUMN_AMOUNT), 200.0));
  EXPECT_EQ(amounts(L.Lines), std::vector<double>({600, 600, 200, 200}));
  EXPECT_FALSE(L.Lines[0]->IsLocked) << "the hold lasts only for the edit";
}

// Summing the sub-categories that remain would leave the parent at 0. With none left it keeps its
// 600 as an ordinary row and can be edited again.
TEST(BudgetTableModel, RemovingTheLastSubCategoryKeepsTheParentsAmount) {
  ProposalBudget B = make_budget(1000, {row("Staff", 600, 60, 1), row("Salaries", 600, 60, 2, 1)});
  BudgetTableModel Model(B, "Budget", 2);
  EXPECT_TRUE(Model.remove_row(1));
  EXPECT_EQ(B.Lines[0]->Amount, money(600));
  EXPECT_TRUE(Model.flags(Model.index(0, COLUMN_AMOUNT)).testFlag(Qt::ItemIsEditable));
}

TEST(BudgetTableModel, LockAllLocksEveryRowOfTheTabInOneSignal) {
  ProposalBudget B = family_budget();
  BudgetTableModel Model(B, "Budget", 2);
  test::BudgetModelSignals Signals(Model);
  EXPECT_FALSE(Model.are_all_locked());
  Model.set_all_locked(true);
  EXPECT_TRUE(Model.are_all_locked());
  ASSERT_EQ(Signals.Changes.size(), 1u);
  EXPECT_EQ(Signals.Changes[0].From, Model.index(0, COLUMN_LOCK));
  EXPECT_EQ(Signals.Changes[0].To, Model.index(4, COLUMN_LOCK));
  // Only the check state is announced, for the lock column alone, because locking changes no
  // number.
  EXPECT_EQ(Signals.Changes[0].Roles, QList<int>({Qt::CheckStateRole}));
  EXPECT_FALSE(B.Lines[5]->IsLocked) << "another tab's row";
  // Changed on the record, not through the model, so the answer below must be read from the budget
  // each time and not from a remembered state.
  B.Lines[2]->IsLocked = false;
  EXPECT_FALSE(Model.are_all_locked()) << "one sub-category unlocked";

  ProposalBudget Empty;
  BudgetTableModel None(Empty, "Budget", 2);
  test::BudgetModelSignals Quiet(None);
  None.set_all_locked(true);
  // A tab without rows counts as not locked, and with no cell to name as a range it sends no
  // signal.
  EXPECT_FALSE(None.are_all_locked());
  EXPECT_TRUE(Quiet.Changes.empty());
}

// Three times 33.33 makes 99.99. The missing cent has to land on some row; which one is left open
// here.
TEST(BudgetTableModel, ResettleRoundsTheTabAgainstTheTotal) {
  ProposalBudget B = make_budget(100, {row("A", 33.33, 33.3, 1), row("B", 33.33, 33.3, 2), row("C", 33.33, 33.3, 3)});
  BudgetTableModel Model(B, "Budget", 2);
  Model.resettle();
  EXPECT_EQ(B.allocated_amount(), money(100));
}

TEST(BudgetCellEditors, EditorsHoldNumbersAndCommitWhatWasTyped) {
  ProposalBudget B = family_budget();
  BudgetTableModel Model(B, "Budget", 3);
  QWidget Host;
  AmountDelegate Amounts(3);
  PercentDelegate Percents;
  // The cast relies on the delegate creating a QDoubleSpinBox. Host owns the editors as their
  // parent and deletes them at the end of the test.
  auto* Amount = static_cast<QDoubleSpinBox*>(Amounts.createEditor(&Host, {}, Model.index(4, COLUMN_AMOUNT)));
  EXPECT_EQ(Amount->parent(), &Host);
  EXPECT_EQ(Amount->decimals(), 3);
  EXPECT_EQ(Amount->minimum(), 0.0);
  EXPECT_EQ(Amount->maximum(), 1e15);
  EXPECT_TRUE(Amount->isGroupSeparatorShown());
  EXPECT_TRUE(Amount->prefix().isEmpty() && Amount->suffix().isEmpty());
  EXPECT_EQ(Amount->accessibleName(), "Amount");
  auto* Percent = static_cast<QDoubleSpinBox*>(Percents.createEditor(&Host, {}, Model.index(4, COLUMN_PERCENT)));
  EXPECT_EQ(Percent->decimals(), 1);
  EXPECT_EQ(Percent->maximum(), 100.0);
  EXPECT_EQ(Percent->suffix(), " %");
  EXPECT_EQ(Percent->accessibleName(), "Percentage");

  Amounts.setEditorData(Amount, Model.index(4, COLUMN_AMOUNT));
  EXPECT_EQ(Amount->value(), 300.0);
  Percents.setEditorData(Percent, Model.index(4, COLUMN_PERCENT));
  EXPECT_EQ(Percent->value(), 30.0);
  // Typed but not yet read back by the box: the typed value is what reaches the row.
  Amount->findChild<QLineEdit*>()->setText("350");
  Amounts.setModelData(Amount, &Model, Model.index(4, COLUMN_AMOUNT));
  EXPECT_EQ(B.Lines[4]->Amount, money(350));
  // Typed with its suffix, as the box shows it, so the text must be read back without the percent
  // sign.
  Percent->findChild<QLineEdit*>()->setText("12.5 %");
  Percents.setModelData(Percent, &Model, Model.index(4, COLUMN_PERCENT));
  EXPECT_EQ(B.Lines[4]->Percent, 12.5) << "one decimal, not rounded to 13";
}

}  // namespace
}  // namespace qz
