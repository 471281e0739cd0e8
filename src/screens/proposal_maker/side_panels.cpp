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

namespace side_panels {

std::optional<double> parse_amount(const QString& Text) {
  QString Kept;
  for (const QChar C : Text)
    if (C.isDigit() || C == QLatin1Char('.') || C == QLatin1Char(',') || C == QLatin1Char('-')) Kept += C;
  bool IsNegative = Kept.startsWith(QLatin1Char('-'));
  Kept.remove(QLatin1Char('-'));
  const qsizetype LastSeparator = std::max(Kept.lastIndexOf(QLatin1Char('.')), Kept.lastIndexOf(QLatin1Char(',')));
  QString Whole = Kept;
  QString Fraction;
  if (LastSeparator >= 0) {
    const qsizetype After = Kept.size() - LastSeparator - 1;
    if (After == 1 || After == 2) {
      Whole = Kept.left(LastSeparator);
      Fraction = Kept.mid(LastSeparator + 1);
    }
  }
  Whole.remove(QLatin1Char('.'));
  Whole.remove(QLatin1Char(','));
  if (Whole.isEmpty() && Fraction.isEmpty()) return std::nullopt;
  const std::optional<double> Value =
      text::parse_decimal((Whole.isEmpty() ? QStringLiteral("0") : Whole) +
                          (Fraction.isEmpty() ? QString() : QStringLiteral(".") + Fraction));
  if (!Value) return std::nullopt;
  return IsNegative ? -*Value : *Value;
}

}  // namespace side_panels

using namespace side_panels;

// ---- Budget tab -----------------------------------------------------------------------------

BudgetPanel::BudgetPanel(QWidget* Parent) : QWidget(Parent) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 8, 4, 4);
  Layout->setSpacing(6);
  auto* Caption = new QLabel(QStringLiteral("Templates (double-click to open the Budget Editor)"), this);
  Caption->setWordWrap(true);
  Layout->addWidget(Caption);
  template_list = new QListWidget(this);
  Layout->addWidget(template_list, 1);
  auto* TotalRow = new QHBoxLayout();
  TotalRow->addWidget(new QLabel(QStringLiteral("Total"), this));
  total_input = new QLineEdit(this);
  TotalRow->addWidget(total_input, 1);
  Layout->addLayout(TotalRow);
  insert_button = widgets_common::make_button(QString::fromUtf8(INSERT_BUDGET_LABEL), QStringLiteral("secondary"));
  insert_button->setParent(this);
  Layout->addWidget(insert_button);
  qz::connect(insert_button, &QPushButton::clicked, this, [this] { Q_EMIT InsertRequested(); });
  qz::connect(total_input, &QLineEdit::editingFinished, this, &BudgetPanel::on_total_edited);
  qz::connect(template_list, &QListWidget::itemActivated, this,
              [this](QListWidgetItem* Item) { open_row(template_list->row(Item)); });
}

void BudgetPanel::set_templates(const std::vector<BudgetTemplate>& Templates, const QString& SelectedName) {
  templates_ = Templates;
  template_list->clear();
  bool IsFound = false;
  for (const BudgetTemplate& Template : Templates) {
    auto* Item = new QListWidgetItem(Template.Name, template_list);
    Item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(Template.Id.value_or(0)));
    if (!SelectedName.isEmpty() && Template.Name == SelectedName) {
      Item->setSelected(true);
      Item->setText(QStringLiteral("● ") + Template.Name);
      IsFound = true;
    }
  }
  if (!SelectedName.isEmpty() && !IsFound) {
    auto* Item = new QListWidgetItem(QStringLiteral("● ") + SelectedName + QStringLiteral(" (deleted)"), template_list);
    Item->setData(Qt::UserRole, QVariant());
    Item->setForeground(QColor(Qt::gray));
    Item->setSelected(true);
  }
}

void BudgetPanel::set_budget(const std::optional<ProposalBudget>& Budget,
                             const std::function<QString(double)>& FormatCurrency) {
  total_ = Budget ? std::optional<double>(Budget->TotalAmount.to_double()) : std::nullopt;
  shown_total_ = Budget ? FormatCurrency(Budget->TotalAmount.to_double()) : QString();
  total_input->setText(shown_total_);
  for (int I = 0; I < template_list->count() && I < int(templates_.size()); ++I) {
    double Percent = 0;
    for (const BudgetTemplateCategory& C : templates_[std::size_t(I)].Categories) Percent += C.DefaultPercent;
    const QString Amount = Budget ? FormatCurrency(Budget->TotalAmount.to_double() * Percent / 100.0) : QString();
    template_list->item(I)->setToolTip(Amount.isEmpty() ? QString() : Amount + QStringLiteral(" on this total"));
  }
}

void BudgetPanel::set_enabled_for_proposal(bool HasOpenProposal) { setEnabled(HasOpenProposal); }

void BudgetPanel::on_total_edited() {
  if (total_input->text() == shown_total_) return;
  const std::optional<double> Amount = parse_amount(total_input->text());
  if (!Amount) {
    total_input->setText(shown_total_);
    return;
  }
  Q_EMIT TotalEdited(*Amount);
}

void BudgetPanel::open_row(int Row) {
  if (Row < 0 || Row >= template_list->count()) return;
  const QVariant Id = template_list->item(Row)->data(Qt::UserRole);
  Q_EMIT TemplateOpenRequested(Id.isValid() ? TemplateOpen::of(Id.toLongLong()) : TemplateOpen::keep_current());
}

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
  for (const BudgetLinePtr& Line : Out.Lines)
    if (Line->ParentId || Line->ParentLocalId != 0) Kept.push_back(Line);
  BudgetLines Top;
  const BudgetLines Old = Out.top_level_lines();
  std::int64_t NextLocal = budget::next_local_id(Out);
  for (int Row = 0; Row < table->rowCount(); ++Row) {
    const QString Name = table->item(Row, 0) ? text::strip(table->item(Row, 0)->text()) : QString();
    if (Name.isEmpty()) continue;
    BudgetLinePtr Line = std::size_t(Row) < Old.size() ? Old[std::size_t(Row)] : make_line();
    if (Line->LocalId == 0) Line->LocalId = NextLocal++;
    Line->Name = Name;
    Line->Amount = budget::round_amount(
        parse_amount(table->item(Row, 1) ? table->item(Row, 1)->text() : QString()).value_or(0), decimals_);
    Top.push_back(Line);
  }
  Top.insert(Top.end(), Kept.begin(), Kept.end());
  Out.Lines = std::move(Top);
  budget::roll_up_parent_amounts(Out);
  return Out;
}

}  // namespace qz
