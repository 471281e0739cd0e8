/*
 * Offers the budget templates as a list beside a box for the grant total and a button that asks
 * for the table to be inserted. The panel changes no budget itself: set_templates and set_budget
 * store what it is given and redraw, and user actions leave as the signals TemplateOpenRequested,
 * TotalEdited and InsertRequested. Because template amounts depend on the current budget, both
 * setters redraw the list. The parsing functions turn typed or quoted money text into a number,
 * whichever of point and comma marks the decimals.
 */
#include "screens/proposal_maker/budget/panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/numbers.h"
#include "utils/text.h"

namespace qz {

void PrintTo(const TemplateOpen& Choice, std::ostream* Out) {
  switch (Choice.Choice) {
    case TemplateOpen::Kind::KeepCurrent: *Out << "KEEP_CURRENT"; break;
    case TemplateOpen::Kind::NoTemplate: *Out << "NoTemplate"; break;
    case TemplateOpen::Kind::Template: *Out << Choice.TemplateId; break;
  }
}

namespace budget_panel {

namespace {

bool is_separator(char32_t C) { return C == U'.' || C == U','; }
// digitValue knows the digits of other scripts too, so more than 0 to 9 passes.
bool is_digit(char32_t C) { return QChar::digitValue(C) >= 0; }
// A blank that may stand between digit groups: the space, the no-break space and the thin and
// narrow no-break spaces.
bool is_group_blank(char32_t C) { return C == U' ' || C == U'\u00A0' || C == U'\u2009' || C == U'\u202F'; }

// Works on whole code points, so a digit stored as a surrogate pair is still one element and the
// index arithmetic in the parsers holds.
std::u32string code_points(const QString& Text) {
  std::u32string Points;
  for (const uint C : Text.toUcs4()) Points += char32_t(C);
  return Points;
}

QString small_size_style() {
  return QStringLiteral(" font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
         QStringLiteral("px;");
}

QString muted_small_style() {
  return QStringLiteral("color:") + widgets_common::PALETTE().at(QStringLiteral("muted")) + QStringLiteral(";") +
         small_size_style();
}

QString color_style(const QString& Color) { return QStringLiteral("color:") + Color + QStringLiteral(";"); }

// The selected row is filled with the accent, whose text colour is the one on-accent colour;
// also when the list does not have the focus, so the row's text never meets another fill.
QString selected_row_style() {
  return QStringLiteral("QListWidget::item:selected, QListWidget::item:selected:!active{background-color:") +
         theme::COLORS().at(QStringLiteral("accent")) + QStringLiteral("; color:") +
         theme::COLORS().at(QStringLiteral("on_accent")) + QStringLiteral(";}");
}

// Marks a row's widget as deleted, so that refresh_row_colors can give it back its grey after a
// selection has painted over it.
constexpr const char* DELETED_ROW_PROPERTY = "IsDeletedTemplateRow";

}  // namespace

// Reads the last separator as the decimal mark only when one or two digits follow it; all others
// are grouping. "1,234.50" and "1.234,50" both give 1234.5, while "1.000" gives 1000. Returns
// nothing when no number is left or it exceeds MAX_AMOUNT.
std::optional<double> parse_amount(const QString& Text) {
  std::u32string Cleaned;
  // Currency codes, symbols and blanks fall away here, so "EUR 1 200" becomes "1200".
  for (const char32_t C : code_points(Text))
    if (is_digit(C) || is_separator(C)) Cleaned += C;
  if (Cleaned.empty()) return std::nullopt;
  std::u32string Digits;
  const std::size_t LastSeparator = Cleaned.find_last_of(U".,");
  const std::size_t After = LastSeparator == std::u32string::npos ? 0 : Cleaned.size() - LastSeparator - 1;
  // WholeEnd is where the whole part stops. For "1,234.50" the last separator is at 5 with two
  // characters after it, so the whole part is "1,234"; for "1.000" three follow and the entire
  // text is whole.
  const std::size_t WholeEnd = After == 1 || After == 2 ? LastSeparator : Cleaned.size();
  for (std::size_t I = 0; I < WholeEnd; ++I)
    if (!is_separator(Cleaned[I])) Digits += Cleaned[I];
  // The decimal mark is always written as a point, whichever separator was typed, so parse_decimal
  // sees a single format. ",5" has an empty whole part and becomes ".5".
  if (WholeEnd != Cleaned.size()) Digits += U'.' + Cleaned.substr(LastSeparator + 1);
  if (Digits.empty()) return std::nullopt;
  const std::optional<double> Value = text::parse_decimal(QString::fromUcs4(Digits.data(), qsizetype(Digits.size())));
  // Written as a negated comparison so that a NaN, which compares false with everything, is
  // refused as well.
  if (!Value || !(*Value <= MAX_AMOUNT)) return std::nullopt;
  return *Value;
}

// Takes the first number out of running text, where parse_amount alone would join every digit it
// meets. "Up to 10 000 over 2 years" gives the run "10 000" and so 10000, not 100002.
std::optional<double> parse_first_amount(const QString& Text) {
  const std::u32string Points = code_points(Text);
  std::size_t Start = 0;
  while (Start < Points.size() && !is_digit(Points[Start])) ++Start;
  // Without a digit only separators can survive cleaning, and parse_amount answers those with no
  // value.
  if (Start == Points.size()) return parse_amount(Text);
  // A separator right before the first digit belongs to it (".50").
  if (Start > 0 && is_separator(Points[Start - 1])) --Start;
  std::size_t End = Start;
  while (End < Points.size()) {
    const char32_t C = Points[End];
    // A blank continues the number only between two digits, so the one after "000" in "10 000
    // over" ends it. The bounds are tested before each neighbour is read.
    const bool IsGroupBlank = is_group_blank(C) && End > Start && is_digit(Points[End - 1]) &&
                              End + 1 < Points.size() && is_digit(Points[End + 1]);
    if (!is_digit(C) && !is_separator(C) && !IsGroupBlank) break;
    ++End;
  }
  return parse_amount(QString::fromUcs4(Points.data() + Start, qsizetype(End - Start)));
}

}  // namespace budget_panel

using namespace budget_panel;

// The widgets must exist before the list is rendered into them.
BudgetPanel::BudgetPanel(QWidget* Parent) : QWidget(Parent) {
  build_ui();
  render_template_list();
}

void BudgetPanel::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(6);
  auto* Caption = new QLabel(QStringLiteral("Templates"), this);
  Caption->setStyleSheet(muted_small_style());
  Layout->addWidget(Caption);

  template_list = new QListWidget(this);
  template_list->setFrameShape(QFrame::StyledPanel);
  template_list->setSelectionMode(QAbstractItemView::SingleSelection);
  template_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  template_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  template_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  template_list->setAccessibleName(QStringLiteral("Budget templates"));
  template_list->setToolTip(QStringLiteral("Double-click a template to open it in the Budget Editor"));
  template_list->setStyleSheet(selected_row_style());
  Layout->addWidget(template_list, 1);

  hint_label = new QLabel(QString::fromUtf8(OPEN_HINT_TEXT), this);
  hint_label->setWordWrap(true);
  hint_label->setStyleSheet(muted_small_style());
  Layout->addWidget(hint_label);

  auto* TotalRow = new QHBoxLayout();
  TotalRow->setSpacing(6);
  auto* TotalLabel = new QLabel(QStringLiteral("Total:"), this);
  TotalLabel->setStyleSheet(muted_small_style());
  TotalRow->addWidget(TotalLabel);
  total_input = new QLineEdit(this);
  total_input->setPlaceholderText(QStringLiteral("Grant amount"));
  total_input->setToolTip(QStringLiteral("The grant total this budget is allocated from"));
  total_input->setAccessibleName(QStringLiteral("Budget total"));
  TotalRow->addWidget(total_input, 1);
  Layout->addLayout(TotalRow);

  insert_button = widgets_common::make_button(QString::fromUtf8(INSERT_LABEL), QStringLiteral("link"));
  insert_button->setParent(this);
  insert_button->setToolTip(QStringLiteral("Writes the budget table into the proposal's Budget section"));
  Layout->addWidget(insert_button);

  qz::connect(insert_button, &QPushButton::clicked, this, [this] { Q_EMIT InsertRequested(); });
  // Both signals are connected because styles differ in which click activates an item; the two
  // handlers check the style so that a double click opens a template once.
  qz::connect(template_list.data(), &QListWidget::itemActivated, this, &BudgetPanel::on_template_activated);
  qz::connect(template_list.data(), &QListWidget::itemDoubleClicked, this, &BudgetPanel::on_template_double_clicked);
  qz::connect(template_list.data(), &QListWidget::itemSelectionChanged, this, [this] { refresh_row_colors(); });
  qz::connect(total_input, &QLineEdit::editingFinished, this, &BudgetPanel::on_total_edited);
}

void BudgetPanel::set_templates(const std::vector<BudgetTemplate>& Templates, const QString& SelectedName) {
  templates_ = Templates;
  selected_template_name_ = SelectedName;
  render_template_list();
}

// The budget and formatter are stored before the list is rendered, since each row's amount is
// worked out from them. A missing or empty budget clears the total box and turns off inserting.
void BudgetPanel::set_budget(const std::optional<ProposalBudget>& Budget,
                             const std::function<QString(double)>& FormatCurrency) {
  if (!template_list) return;
  budget_ = Budget;
  format_currency_ = FormatCurrency;
  render_template_list();
  if (!budget_ || budget_->is_empty()) {
    total_input->clear();
    insert_button->setEnabled(false);
    return;
  }
  // While the user is typing in the box its text is left alone. Otherwise setText also resets the
  // box's modified flag, which on_total_edited relies on.
  if (!total_input->hasFocus()) total_input->setText(format_currency_(budget_->TotalAmount.to_double()));
  // Without a top-level line there would be no row to write into the proposal.
  insert_button->setEnabled(!budget_->top_level_lines().empty());
}

void BudgetPanel::set_enabled_for_proposal(bool HasOpenProposal) { setEnabled(HasOpenProposal); }

// Rebuilds every row, then restores the selection by name. If the applied template is no longer in
// the list, an extra row without an id is added for it, so the user still sees which one the
// budget came from.
void BudgetPanel::render_template_list() {
  if (!template_list) return;
  // Clearing and selecting would otherwise fire itemSelectionChanged while rows are half built;
  // the colours are refreshed once by hand at the end instead.
  const QSignalBlocker Blocker(template_list.data());
  template_list->clear();
  bool IsListed = false;
  for (const BudgetTemplate& Template : templates_) {
    add_template_row(Template.Name, Template.Id, template_total_text(Template), false);
    IsListed = IsListed || Template.Name == selected_template_name_;
  }
  if (!selected_template_name_.isEmpty() && !IsListed)
    add_template_row(selected_template_name_, std::nullopt, QString::fromUtf8(DELETED_TEXT), true);
  select_applied_template();
  refresh_row_colors();
}

// The list's style sheet colours item text but not the labels laid over the items, so their
// colours are set here on each selection change. Selected wins over deleted, because grey would be
// hard to read on the accent fill.
void BudgetPanel::refresh_row_colors() {
  if (!template_list) return;
  const QString OnSelection = theme::COLORS().at(QStringLiteral("on_accent"));
  const QString Grey = QColor(Qt::gray).name();
  for (int Row = 0; Row < template_list->count(); ++Row) {
    QListWidgetItem* Item = template_list->item(Row);
    QWidget* RowWidget = template_list->itemWidget(Item);
    if (RowWidget == nullptr) continue;
    const bool IsSelected = Item->isSelected();
    const bool IsDeleted = RowWidget->property(DELETED_ROW_PROPERTY).toBool();
    auto* NameLabel = RowWidget->findChild<QLabel*>(QStringLiteral("template_name_label"));
    auto* AmountLabel = RowWidget->findChild<QLabel*>(QStringLiteral("template_amount_label"));
    if (NameLabel == nullptr || AmountLabel == nullptr) continue;
    if (IsSelected) {
      NameLabel->setStyleSheet(color_style(OnSelection));
      AmountLabel->setStyleSheet(color_style(OnSelection) + small_size_style());
    } else if (IsDeleted) {
      NameLabel->setStyleSheet(color_style(Grey));
      AmountLabel->setStyleSheet(color_style(Grey) + small_size_style());
    } else {
      NameLabel->setStyleSheet(QString());
      AmountLabel->setStyleSheet(muted_small_style());
    }
  }
}

// The item carries the id and name for later lookup, while the visible text lives in the labels of
// a row widget. A row without an id stores an invalid QVariant, which on_template_open reads as
// keeping the current budget.
QListWidgetItem* BudgetPanel::add_template_row(const QString& Name, std::optional<std::int64_t> TemplateId,
                                               const QString& TotalText, bool IsDeleted) {
  auto* Item = new QListWidgetItem();
  Item->setData(TEMPLATE_ID_ROLE, TemplateId ? QVariant::fromValue<qint64>(*TemplateId) : QVariant());
  Item->setData(TEMPLATE_NAME_ROLE, Name);
  // The item has to be in the list before setItemWidget can attach a widget to it.
  template_list->addItem(Item);

  auto* Row = new QWidget();
  auto* Layout = new QHBoxLayout(Row);
  Layout->setContentsMargins(6, 2, 6, 2);
  Layout->setSpacing(8);
  auto* NameLabel = new QLabel(Name, Row);
  // Plain text keeps a name containing markup from being rendered as rich text.
  NameLabel->setTextFormat(Qt::PlainText);
  NameLabel->setTextInteractionFlags(Qt::NoTextInteraction);
  // Ignoring the width hint lets a long name be cut off rather than push the amount out of the
  // row; the tooltip holds the full name.
  NameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  NameLabel->setToolTip(Name);
  NameLabel->setObjectName(QStringLiteral("template_name_label"));
  auto* AmountLabel = new QLabel(TotalText, Row);
  AmountLabel->setTextFormat(Qt::PlainText);
  AmountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  AmountLabel->setStyleSheet(muted_small_style());
  AmountLabel->setObjectName(QStringLiteral("template_amount_label"));
  Row->setProperty(DELETED_ROW_PROPERTY, IsDeleted);
  if (IsDeleted) {
    NameLabel->setStyleSheet(color_style(QColor(Qt::gray).name()));
    AmountLabel->setStyleSheet(color_style(QColor(Qt::gray).name()) + small_size_style());
  }
  // The labels must not take mouse events themselves, or clicks on the text could miss the list's
  // selection and opening.
  for (QLabel* Label : {NameLabel, AmountLabel}) Label->setAttribute(Qt::WA_TransparentForMouseEvents);
  Layout->addWidget(NameLabel, 1);
  Layout->addWidget(AmountLabel);

  // The item has no text of its own, so the row's height must come from the widget.
  Item->setSizeHint(Row->sizeHint());
  Item->setToolTip(TotalText.isEmpty() ? Name : Name + QStringLiteral(" · ") + TotalText);
  template_list->setItemWidget(Item, Row);
  return Item;
}

// Shows money when there is a positive total and a formatter, otherwise the bare percentage. A
// template allocating 90 percent of a 20,000 budget shows 18,000 as currency; without a budget it
// shows "90%".
QString BudgetPanel::template_total_text(const BudgetTemplate& Template) const {
  const double Percent = Template.total_percent();
  const bool HasTotal = budget_ && !budget_->is_empty() && budget_->TotalAmount > Money{} && format_currency_;
  if (HasTotal) return format_currency_(budget_->TotalAmount.to_double() * Percent / 100.0);
  return numbers::format_fixed(Percent, 0) + QStringLiteral("%");
}

// Matches by name, so the row added for a deleted template is found too, and with duplicate names
// the first row wins. No applied name clears the current row.
void BudgetPanel::select_applied_template() {
  if (selected_template_name_.isEmpty()) {
    template_list->setCurrentRow(-1);
    return;
  }
  for (int Row = 0; Row < template_list->count(); ++Row) {
    if (template_list->item(Row)->data(TEMPLATE_NAME_ROLE).toString() == selected_template_name_) {
      template_list->setCurrentRow(Row);
      return;
    }
  }
}

bool BudgetPanel::is_single_click_activation() const {
  return template_list->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr,
                                           template_list.data()) != 0;
}

// Where the style activates on a double click, this signal covers it and
// on_template_double_clicked stays silent. Where a single click activates, this one is ignored so
// that merely selecting a template does not open it.
void BudgetPanel::on_template_activated(QListWidgetItem* Item) {
  if (!is_single_click_activation()) on_template_open(Item);
}

void BudgetPanel::on_template_double_clicked(QListWidgetItem* Item) {
  if (is_single_click_activation()) on_template_open(Item);
}

// A deleted template has no id to open, so its row asks to keep the current budget.
void BudgetPanel::on_template_open(QListWidgetItem* Item) {
  if (!Item) return;
  const QVariant Id = Item->data(TEMPLATE_ID_ROLE);
  Q_EMIT TemplateOpenRequested(Id.isValid() ? TemplateOpen::of(Id.toLongLong()) : KEEP_CURRENT);
}

BudgetPanel::~BudgetPanel() {
  // The base destructor hides the panel and takes the focus from the total box, which then
  // reports its edit; by then the panel is no longer whole, so nothing inside it reaches it.
  for (QObject* Child : findChildren<QObject*>()) QObject::disconnect(Child, nullptr, this, nullptr);
}

// editingFinished fires on Enter and on loss of focus, even when nothing was typed. Typed text is
// parsed, and text that holds no usable amount is replaced by the budget's formatted total, with
// no signal sent.
void BudgetPanel::on_total_edited() {
  // A box untouched since set_budget holds the formatted total: reading that text back could
  // misread a three-decimal currency ("BHD 1,000.500" reads as 1000500), so the budget's own
  // total is what was meant.
  if (budget_ && !budget_->is_empty() && !total_input->isModified()) {
    Q_EMIT TotalEdited(budget_->TotalAmount.to_double());
    return;
  }
  const std::optional<double> Amount = parse_amount(total_input->text());
  if (Amount) {
    Q_EMIT TotalEdited(*Amount);
    return;
  }
  if (budget_ && format_currency_) total_input->setText(format_currency_(budget_->TotalAmount.to_double()));
}

}  // namespace qz
