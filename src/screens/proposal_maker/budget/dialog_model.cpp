/*
 * Shows one section tab of a budget as a flat table and turns cell edits back into budget changes.
 * rebuild lists each top-level line followed by its children in rows_, and those rows point at the
 * budget's own lines, so editing a row edits the budget. A typed number goes from a delegate's
 * spin box through setData to set_number, which lets the budget functions spread it and then rolls
 * child amounts up into their parents. Adding, removing or resettling lines changes the budget
 * first and rebuilds rows_ afterwards, so row numbers and model indexes from before such a call no
 * longer hold.
 */
#include <QColor>
#include <QDoubleSpinBox>
#include <algorithm>

#include "core/locale_service.h"
#include "core/guarded.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "services/budget/document.h"
#include "utils/numbers.h"
#include "utils/text.h"

namespace qz {

using namespace budget_dialog;

// ---- Table model ----------------------------------------------------------------------------

BudgetTableModel::BudgetTableModel(ProposalBudget& Budget, QString SectionTab, int Decimals, QObject* Parent)
    : QAbstractTableModel(Parent), budget_(Budget), section_tab_(std::move(SectionTab)), decimals_(Decimals) {
  rebuild();
}

// The begin and end calls bracket the refill because views drop their indexes on a reset. Only two
// levels are walked: a top-level line, then its direct children. With A (children A1, A2) and B
// the rows are A, A1, A2, B, an order row_of and the add methods count on.
void BudgetTableModel::rebuild() {
  beginResetModel();
  rows_.clear();
  for (const BudgetLinePtr& Top : budget_.top_level_lines(section_tab_)) {
    rows_.push_back(Top);
    for (const BudgetLinePtr& Child : budget_.children_of(*Top)) rows_.push_back(Child);
  }
  endResetModel();
}

// Any row outside the list, such as -1, gives null rather than an out-of-range read, so callers
// test the pointer instead of the number. The cast to int in the check keeps a negative Row from
// being compared as a huge unsigned value.
BudgetLinePtr BudgetTableModel::line_at(int Row) const {
  if (Row < 0 || Row >= int(rows_.size())) return nullptr;
  return rows_[std::size_t(Row)];
}

// Either link makes a line a child: a nonzero ParentLocalId or a set ParentId. Testing just one
// would show lines linked the other way as top-level.
bool BudgetTableModel::is_child(const ProposalBudgetLine& Line) { return Line.ParentLocalId != 0 || Line.ParentId; }

bool BudgetTableModel::has_children(const ProposalBudgetLine& Line) const { return !budget_.children_of(Line).empty(); }

// An empty table counts as not locked; all_of alone would answer true for it.
bool BudgetTableModel::are_all_locked() const {
  return !rows_.empty() && std::all_of(rows_.begin(), rows_.end(), [](const BudgetLinePtr& L) { return L->IsLocked; });
}

// The early return matters for the signal below: with no rows the last index would be built from
// row -1. Only the lock column's check state is announced, so no amounts are refreshed.
void BudgetTableModel::set_all_locked(bool IsLocked) {
  if (rows_.empty()) return;
  for (const BudgetLinePtr& Line : rows_) Line->IsLocked = IsLocked;
  Q_EMIT dataChanged(index(0, COLUMN_LOCK), index(int(rows_.size()) - 1, COLUMN_LOCK), {Qt::CheckStateRole});
}

int BudgetTableModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(rows_.size()); }

int BudgetTableModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : COLUMN_COUNT; }

QVariant BudgetTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 || Section >= COLUMN_COUNT) return {};
  return QString::fromUtf8(COLUMN_HEADERS[Section]);
}

// The lock box stays clickable and the name stays editable even on a locked line, since the lock
// covers just the numbers. A line with children has no editable amount or percentage because its
// amount is the sum of theirs and the next roll-up would replace a typed one.
Qt::ItemFlags BudgetTableModel::flags(const QModelIndex& Index) const {
  const BudgetLinePtr Line = Index.isValid() ? line_at(Index.row()) : nullptr;
  if (!Line) return Qt::NoItemFlags;
  const Qt::ItemFlags Base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Index.column() == COLUMN_LOCK) return Base | Qt::ItemIsUserCheckable;
  if (Index.column() == COLUMN_CATEGORY) return Base | Qt::ItemIsEditable;
  if (has_children(*Line) || Line->IsLocked) return Base;
  return Base | Qt::ItemIsEditable;
}

// Views call this many times per repaint, so each role is answered separately and anything not
// handled returns an empty QVariant. The same empty value stands in when guarded yields no result.
QVariant BudgetTableModel::data(const QModelIndex& Index, int Role) const {
  return guarded(QStringLiteral("budget table: data"), [&]() -> QVariant {
    const BudgetLinePtr Line = Index.isValid() ? line_at(Index.row()) : nullptr;
    if (!Line) return {};
    const int Column = Index.column();
    if (Role == LINE_ROLE) return QVariant::fromValue(Line);
    switch (Column) {
      case COLUMN_CATEGORY:
        if (Role == Qt::DisplayRole) return is_child(*Line) ? QStringLiteral("    ") + Line->Name : Line->Name;
        if (Role == Qt::EditRole) return Line->Name;
        // Only top-level lines get a colour swatch, picked by their position among the tab's
        // top-level lines. Children return nothing here and are set apart by the four leading
        // spaces, which are left out of the EditRole text so that they never end up in the name.
        if (Role == Qt::DecorationRole && !is_child(*Line))
          return QColor(budget_document::slice_color_for(top_level_index(Line)));
        return {};
      case COLUMN_AMOUNT:
      case COLUMN_PERCENT: {
        const bool IsAmount = Column == COLUMN_AMOUNT;
        if (Role == Qt::DisplayRole)
          return IsAmount ? LocaleService::instance().format_currency(Line->Amount.to_double())
                          : percent_text(Line->Percent);
        // Editors get the raw number, not the locale-formatted text shown in the cell, so opening
        // and closing an editor involves no parsing of currency text.
        if (Role == Qt::EditRole) return IsAmount ? Line->Amount.to_double() : Line->Percent;
        if (Role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
      }
      case COLUMN_LOCK:
        if (Role == Qt::CheckStateRole) return int(Line->IsLocked ? Qt::Checked : Qt::Unchecked);
        if (Role == Qt::ToolTipRole) return QString::fromUtf8(LOCK_TOOLTIP);
        return {};
      default: return {};
    }
  }).value_or(QVariant());
}

// Returns true only when the change was accepted. Lock and name edits touch one cell and announce
// that cell; amounts and percentages go to set_number, which may alter many rows and does its own
// signalling.
bool BudgetTableModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  return guarded(QStringLiteral("budget table: edit"), [&]() -> bool {
    const BudgetLinePtr Line = Index.isValid() ? line_at(Index.row()) : nullptr;
    if (!Line) return false;
    const int Column = Index.column();
    if (Role == Qt::CheckStateRole && Column == COLUMN_LOCK) {
      Line->IsLocked = Value.toInt() == int(Qt::Checked);
      Q_EMIT dataChanged(Index, Index);
      return true;
    }
    if (Role != Qt::EditRole) return false;
    if (Column == COLUMN_CATEGORY) {
      // A name that is blank after stripping is refused, so the line keeps the name it had.
      const QString Name = text::strip(Value.toString());
      if (Name.isEmpty()) return false;
      Line->Name = Name;
      Q_EMIT dataChanged(Index, Index);
      return true;
    }
    if (Column != COLUMN_AMOUNT && Column != COLUMN_PERCENT) return false;
    return set_number(Line, Column, Value.toDouble());
  }).value_or(false);
}

// Top-level lines are settled against the whole budget, children against their parent. When a
// locked row blocks the change, the reason goes out through EditRejected and the method returns
// before any roll-up or dataChanged.
bool BudgetTableModel::set_number(const BudgetLinePtr& Line, int Column, double Value) {
  try {
    const BudgetLines Siblings = sibling_rows(Line);
    if (!is_child(*Line)) {
      // A parent's share of the spread goes on to its sub-categories, so the roll-up that
      // closes the edit keeps it and the tab stays as fully allocated as it was.
      if (Column == COLUMN_AMOUNT)
        budget::set_top_level_amount(budget_, Siblings, Line, Value, decimals_);
      else
        budget::set_top_level_percent(budget_, Siblings, Line, Value, decimals_);
    } else {
      // A sub-category's percentage is its share of the whole total, so a typed one is the
      // amount it stands for. The family is then settled against the parent's amount with this
      // row's new amount in it: the parent grows or shrinks by the edit and no sibling moves.
      double NewAmount = Value;
      if (Column == COLUMN_PERCENT) {
        // The percentage is rounded and floored at zero before use. With a budget total of 20,000,
        // typing 12.5 for a child gives 20,000 * 12.5 / 100 = 2,500, whatever its parent holds.
        const double Percent = std::max(0.0, numbers::round_half_even(Value, budget::PERCENT_DECIMALS));
        NewAmount = budget_.TotalAmount.to_double() * Percent / 100.0;
      }
      const Money Rounded = std::max(Money{}, budget::round_amount(NewAmount, decimals_));
      const BudgetLinePtr Parent = parent_of(Line);
      // Swaps the old amount for the new one inside the parent's sum. With a parent of 1,000 and a
      // child going from 300 to 450, the family total becomes 1,000 - 300 + 450 = 1,150, leaving
      // the other children their 700. The rounded amount is used so that the total matches what
      // the line will hold. A child whose parent is not in this tab falls back to total_for.
      const Money FamilyTotal = Parent ? Parent->Amount - Line->Amount + Rounded : total_for(Line);
      budget::set_line_amount(Siblings, Line, NewAmount, FamilyTotal, decimals_, false);
    }
  } catch (const LockedRowError& Error) {
    Q_EMIT EditRejected(Error.message());
    return false;
  }
  // Parents must be summed again before the signal below, or the view would read their old
  // amounts.
  budget::roll_up_parent_amounts(budget_);
  // Only numbers moved: the rows are said to have changed, never reset. The edit is still being
  // closed when this runs (an editor's Enter, or its focus going to Save), and a reset would take
  // that editor from the view before the view closes it.
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, COLUMN_COUNT - 1));
  return true;
}

// Serves as the colour position, so it counts top-level lines only and ignores the children
// between them. A line that is not found gets position 0.
int BudgetTableModel::top_level_index(const BudgetLinePtr& Line) const {
  const BudgetLines Top = budget_.top_level_lines(section_tab_);
  const auto At = std::find(Top.begin(), Top.end(), Line);
  return At == Top.end() ? 0 : int(At - Top.begin());
}

// Finds the parent by asking each top-level line of this tab for its children, which leaves the
// choice between local and stored ids to children_of. Null means that no top-level line here
// claims the line.
BudgetLinePtr BudgetTableModel::parent_of(const BudgetLinePtr& Line) const {
  for (const BudgetLinePtr& Top : budget_.top_level_lines(section_tab_)) {
    const BudgetLines Children = budget_.children_of(*Top);
    if (std::find(Children.begin(), Children.end(), Line) != Children.end()) return Top;
  }
  return nullptr;
}

// The group a number is spread over, the line itself included. A child without a parent in this
// tab forms a group of one.
BudgetLines BudgetTableModel::sibling_rows(const BudgetLinePtr& Line) const {
  if (!is_child(*Line)) return budget_.top_level_lines(section_tab_);
  const BudgetLinePtr Parent = parent_of(Line);
  return Parent ? budget_.children_of(*Parent) : BudgetLines{Line};
}

Money BudgetTableModel::total_for(const BudgetLinePtr& Line) const {
  if (!is_child(*Line)) return budget_.TotalAmount;
  const BudgetLinePtr Parent = parent_of(Line);
  return Parent ? Parent->Amount : budget_.TotalAmount;
}

// Gives rows_.size(), one past the last row, when the line is absent, so callers rebuild first.
int BudgetTableModel::row_of(const BudgetLinePtr& Line) const {
  return int(std::find(rows_.begin(), rows_.end(), Line) - rows_.begin());
}

int BudgetTableModel::add_category(const QString& Name) {
  const BudgetLinePtr Line = append_line(budget_, Name, section_tab_);
  rebuild();
  return row_of(Line);
}

// Returns the new line's row, or -1 when ParentRow is out of range. Called on a child, it adds a
// sibling under the same parent, which keeps the tree at two levels.
int BudgetTableModel::add_subcategory(int ParentRow, const QString& Name) {
  BudgetLinePtr Parent = line_at(ParentRow);
  if (!Parent) return -1;
  if (is_child(*Parent)) {
    if (BudgetLinePtr Top = parent_of(Parent)) Parent = Top;
  }
  // The new child refers to its parent by local id, and 0 stands for none. The parent therefore
  // needs an id before the child is appended, or the child would count as top-level.
  if (Parent->LocalId == 0) Parent->LocalId = budget::next_local_id(budget_);
  const BudgetLinePtr Line = append_line(budget_, Name, section_tab_, Parent->LocalId);
  // A parent holds the sum of its sub-categories, and a new one holds nothing: after the first,
  // what the parent held is unallocated until the writer enters the sub-categories' amounts.
  budget::roll_up_parent_amounts(budget_);
  rebuild();
  return row_of(Line);
}

bool BudgetTableModel::remove_row(int Row) {
  const BudgetLinePtr Line = line_at(Row);
  if (!Line) return false;
  // The children are collected before anything is erased, while the budget can still list them;
  // removing the parent alone would leave them pointing at a line that is gone.
  BudgetLines Doomed = budget_.children_of(*Line);
  Doomed.push_back(Line);
  std::erase_if(budget_.Lines,
                [&](const BudgetLinePtr& L) { return std::find(Doomed.begin(), Doomed.end(), L) != Doomed.end(); });
  budget::roll_up_parent_amounts(budget_);
  rebuild();
  return true;
}

// Rounding is settled on the top-level lines first, then parents are summed from their children,
// and the rows are rebuilt last so that the view sees the final numbers.
void BudgetTableModel::resettle() {
  budget::settle_rounding(budget_.top_level_lines(section_tab_), budget_.TotalAmount, decimals_);
  budget::roll_up_parent_amounts(budget_);
  rebuild();
}

// ---- Cell editors ---------------------------------------------------------------------------

namespace {

// Shared by both delegates. The cast is unchecked, so it must only be given the spin boxes their
// createEditor methods make.
void load_editor(QWidget* Editor, const QModelIndex& Index) {
  auto* Box = static_cast<QDoubleSpinBox*>(Editor);
  const QVariant Value = Index.data(Qt::EditRole);
  Box->setValue(Value.isValid() ? Value.toDouble() : 0.0);
}

void commit_editor(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) {
  auto* Box = static_cast<QDoubleSpinBox*>(Editor);
  // Text typed but not yet read back counts.
  Box->interpretText();
  Model->setData(Index, Box->value(), Qt::EditRole);
}

}  // namespace

AmountDelegate::AmountDelegate(int Decimals, QObject* Parent) : QStyledItemDelegate(Parent), decimals_(Decimals) {}

// The maximum is set explicitly because a QDoubleSpinBox stops at 99.99 by default and would clamp
// larger amounts.
QWidget* AmountDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* Box = new QDoubleSpinBox(Parent);
  Box->setDecimals(decimals_);
  Box->setMinimum(0.0);
  Box->setMaximum(1e15);
  Box->setGroupSeparatorShown(true);
  Box->setAccessibleName(QStringLiteral("Amount"));
  return Box;
}

void AmountDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const { load_editor(Editor, Index); }

void AmountDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  commit_editor(Editor, Model, Index);
}

PercentDelegate::PercentDelegate(QObject* Parent) : QStyledItemDelegate(Parent) {}

QWidget* PercentDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* Box = new QDoubleSpinBox(Parent);
  Box->setDecimals(budget::PERCENT_DECIMALS);
  Box->setRange(0.0, 100.0);
  Box->setSuffix(QStringLiteral(" %"));
  Box->setAccessibleName(QStringLiteral("Percentage"));
  return Box;
}

void PercentDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const { load_editor(Editor, Index); }

void PercentDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  commit_editor(Editor, Model, Index);
}

}  // namespace qz
