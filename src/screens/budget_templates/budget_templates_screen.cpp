/*
 * Lets the user manage budget templates, named lists of categories with a default percentage and a
 * lock, in a list beside an editor. Picking a row loads that template into template_, and the
 * table then holds the edits until collect_categories reads them back. Leaving a changed template
 * saves it first, and a refused save keeps the user on it. The library operations write to the
 * repository, rebuild the list with refresh, which lands on the first row, and select the template
 * concerned again. Two flags, is_reloading_ and is_fitting_columns_, mark changes made by the
 * screen itself.
 */
#include "screens/budget_templates/budget_templates_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include <cmath>

#include "core/crash_logger.h"
#include "core/font_manager.h"
#include "core/store_failure.h"
#include "widgets/store_failure_box.h"
#include "widgets/font_manager_widgets.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "models/organization.h"
#include "repositories/budget_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/numbers.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "widgets/spinbox_arrows.h"

namespace qz {

namespace budget_templates {

// The order must match COLUMN_CATEGORY, COLUMN_PERCENT and COLUMN_LOCK, and the length sets the
// table's number of columns.
const QStringList& COLUMN_HEADERS() {
  static const QStringList Headers{QStringLiteral("Category"), QStringLiteral("Default %"), QStringLiteral("Lock")};
  return Headers;
}

// Totals within TOTAL_TOLERANCE of 100, both ends included, count as full; above that is over, and
// below it there is room. The over test comes first, so the second needs no upper bound.
QString total_percent_state(double Total) {
  if (Total > 100.0 + TOTAL_TOLERANCE) return QString::fromLatin1(TOTAL_OVER);
  if (Total >= 100.0 - TOTAL_TOLERANCE) return QString::fromLatin1(TOTAL_FULL);
  return QString::fromLatin1(TOTAL_ROOM);
}

// Selector is repeated because a comma in a style sheet separates whole selectors. Naming the
// :!active state too keeps the row in the accent colours while the focus is elsewhere, for example
// in the editor.
QString selected_row_stylesheet(const QString& Selector) {
  return Selector + QStringLiteral("::item:selected, ") + Selector +
         QStringLiteral("::item:selected:!active{background-color:") + theme::COLORS()[QStringLiteral("accent")] +
         QStringLiteral("; color:") + theme::COLORS()[QStringLiteral("on_accent")] + QStringLiteral(";}");
}

}  // namespace budget_templates

using namespace budget_templates;

namespace {

QString palette_color(const char* Key) { return widgets_common::PALETTE()[QString::fromLatin1(Key)]; }
int font_px(const char* Tier) { return font_manager::FONTS()[QString::fromLatin1(Tier)]; }

void warn(QWidget* Parent, const QString& Message) { feedback::show_toast(Parent, Message, QStringLiteral("warning")); }

// A write the database refused (another program holds it, the folder takes no change): said in a
// box with the file and what to do; the screen keeps what was on it.
void say_store_failure(QWidget* Parent, const QString& Title, const QString& WhatFailed, const db::DbError& Error,
                       const QString& DbPath) {
  store_failure::warn(Parent, QStringLiteral("budget templates"), Title, WhatFailed, Error,
                      QStringLiteral("Nothing was changed; try again once that is done."), DbPath);
}

// The prompt's answer trimmed; none when cancelled or blank.
std::optional<QString> ask_name(QWidget* Parent, const QString& Title, const QString& Label, const QString& Text) {
  const std::optional<QString> Answer = prompter::current().get_text(Parent, Title, Label, Text);
  if (!Answer) return std::nullopt;
  // Trimmed before the empty test, so an answer of blanks counts as none and "  Seed grant "
  // becomes "Seed grant". Callers can rely on a name that is not empty.
  const QString Name = text::strip(*Answer);
  if (Name.isEmpty()) return std::nullopt;
  return Name;
}

// A button as tall as its own font's lines with the padding its sheet gives, its text standing on
// its own font's baseline. A symbol that only a fallback face draws (the joined squares of
// "⧉ Duplicate" come from a mathematical font with very tall lines) would otherwise make the
// button far taller than the ones beside it, and, centred on those tall lines, its text sits low.
class FontHighButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

  // Keeps the width of the normal hint but works out the height anew: the style adds its padding
  // to the height of the button's own font, not to that of the tallest fallback face. If guarded
  // yields no value, the result is an invalid QSize.
  QSize sizeHint() const override {
    return guarded(QStringLiteral("sizing a button of the budget templates list"), [this] {
             QSize Hint = QPushButton::sizeHint();
             QStyleOptionButton Option;
             initStyleOption(&Option);
             const QFontMetrics Metrics = fontMetrics();
             const QSize Contents(Metrics.horizontalAdvance(text()), Metrics.height());
             Option.rect.setSize(Contents);
             Hint.setHeight(style()->sizeFromContents(QStyle::CT_PushButton, &Option, Contents, this).height());
             return Hint;
           })
        .value_or(QSize());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    guarded(QStringLiteral("painting a button of the budget templates list"), [this] {
      QStylePainter Painter(this);
      QStyleOptionButton Option;
      initStyleOption(&Option);
      // The bevel is drawn before the painter is moved, so the label alone shifts and the button's
      // outline stays in place.
      Painter.drawControl(QStyle::CE_PushButtonBevel, Option);
      // A text layout of the label picks the same kind of fallback faces as the drawing does, so
      // its line gives the real height and ascent, which the metrics of the button's font alone
      // don't show.
      QTextLayout Layout(text(), font());
      Layout.beginLayout();
      const QTextLine Line = Layout.createLine();
      Layout.endLayout();
      // The label's box grows by the line's height both ways: it stays centred where it was, and
      // the label, which is clipped to its box, is not cut by the tall line.
      const int Room = Line.isValid() ? int(std::ceil(Line.height())) : 0;
      Option.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &Option, this).adjusted(0, -Room, 0, Room);
      // How far down the label moves so that its line, laid out over every face it uses, stands
      // where a line of the button's own font would when centred.
      const QFontMetricsF Metrics(font());
      if (Line.isValid())
        Painter.translate(0, (Line.height() - Metrics.height()) / 2 - (Line.ascent() - Metrics.ascent()));
      Painter.drawControl(QStyle::CE_PushButtonLabel, Option);
    });
  }
};

// The button has no parent until the row layout it is added to gives it one.
QPushButton* make_list_button(const QString& Text, const QString& Kind) {
  auto* Button = new FontHighButton(Text);
  Button->setCursor(Qt::PointingHandCursor);
  Button->setStyleSheet(widgets_common::button_style_sheet(Kind));
  return Button;
}

}  // namespace

// Both panes must exist before refresh runs, because showing a template, or the lack of one,
// touches widgets of the editor as well as the list.
BudgetTemplatesScreen::BudgetTemplatesScreen(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  repository_ = std::make_unique<BudgetRepository>();
  organization_id_ = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID);
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(12, 12, 12, 12);
  Layout->setSpacing(12);
  Layout->addWidget(build_list_pane());
  Layout->addWidget(build_editor_pane(), 1);
  // Qualified with the class name, so this version runs without virtual dispatch, which inside a
  // constructor could not reach a derived class anyway.
  BudgetTemplatesScreen::refresh();
}

BudgetTemplatesScreen::~BudgetTemplatesScreen() = default;

// ---- List pane ----------------------------------------------------------------------------

QWidget* BudgetTemplatesScreen::build_list_pane() {
  auto* Pane = new QFrame(this);
  Pane->setObjectName(QStringLiteral("BudgetListPane"));
  // Tied to the object name so that the border is drawn round the pane and not round each frame
  // inside it.
  Pane->setStyleSheet(QStringLiteral("#BudgetListPane{background:") + theme::COLORS()[QStringLiteral("surface")] +
                      QStringLiteral("; border:1px solid ") + theme::COLORS()[QStringLiteral("border")] +
                      QStringLiteral("; border-radius:6px;}"));
  Pane->setMinimumWidth(LIST_MIN_WIDTH);
  Pane->setMaximumWidth(LIST_MAX_WIDTH);
  auto* Layout = new QVBoxLayout(Pane);
  Layout->setContentsMargins(8, 8, 8, 8);
  Layout->setSpacing(6);
  auto* Header = new QFrame(Pane);
  Header->setObjectName(QStringLiteral("BudgetListHeader"));
  Header->setStyleSheet(stylesheet::accent_band_stylesheet(QStringLiteral("BudgetListHeader"), 4));
  auto* HeaderLayout = new QHBoxLayout(Header);
  HeaderLayout->setContentsMargins(8, 6, 8, 6);
  auto* Title = new QLabel(QStringLiteral("Budget templates"), Header);
  Title->setStyleSheet(QStringLiteral("font-weight:600; font-size:") + QString::number(font_px("medium")) +
                       QStringLiteral("px; background:transparent;"));
  HeaderLayout->addWidget(Title);
  Layout->addWidget(Header);
  template_list = new QListWidget(Pane);
  template_list->setFrameShape(QFrame::NoFrame);
  template_list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;}") +
                               selected_row_stylesheet(QStringLiteral("QListWidget")));
  Layout->addWidget(template_list, 1);
  qz::connect(template_list, &QListWidget::currentItemChanged, this,
              [this](QListWidgetItem* Current, QListWidgetItem* Previous) { on_template_selected(Current, Previous); });
  // The button pointers come in by reference, since the row creates the buttons and stores them in
  // the members passed. The connections below therefore have to come after both rows.
  const auto button_row = [&](QPushButton*& First, const QString& FirstText, const QString& FirstKind,
                              QPushButton*& Second, const QString& SecondText, const QString& SecondKind) {
    auto* Row = new QHBoxLayout();
    Row->setSpacing(4);
    First = make_list_button(FirstText, FirstKind);
    Second = make_list_button(SecondText, SecondKind);
    Row->addWidget(First);
    Row->addWidget(Second);
    Layout->addLayout(Row);
  };
  button_row(new_button, QStringLiteral("＋ New"), QStringLiteral("primary"), duplicate_button,
             QStringLiteral("⧉ Duplicate"), QStringLiteral("ghost"));
  button_row(rename_button, QStringLiteral("✎ Rename"), QStringLiteral("ghost"), delete_button,
             QStringLiteral("\U0001F5D1 Delete"), QStringLiteral("danger"));
  qz::connect(new_button, &QPushButton::clicked, this, [this] { on_new_template(); });
  qz::connect(duplicate_button, &QPushButton::clicked, this, [this] { on_duplicate_template(); });
  qz::connect(rename_button, &QPushButton::clicked, this, [this] { on_rename_template(); });
  qz::connect(delete_button, &QPushButton::clicked, this, [this] { on_delete_template(); });
  return Pane;
}

// Gives two lines, for example "Seed grant" and below it "1 category · never used". Of LastUsedAt
// the first ten characters are shown, which is the date alone when the text starts as YYYY-MM-DD.
QString BudgetTemplatesScreen::list_label(const BudgetTemplate& Template) {
  const qsizetype Count = qsizetype(Template.Categories.size());
  const QString Used = Template.LastUsedAt.isEmpty() ? QStringLiteral("never used") : Template.LastUsedAt.left(10);
  return Template.Name + QLatin1Char('\n') + QString::number(Count) +
         (Count == 1 ? QStringLiteral(" category") : QStringLiteral(" categories")) + QStringLiteral(" · ") + Used;
}

// Rebuilds the list from the repository and opens the first template. Edits still in the table are
// dropped without a save, since is_reloading_ turns off the save in on_template_selected, so
// callers that want them kept must save first.
void BudgetTemplatesScreen::refresh() {
  const std::vector<BudgetTemplate> Templates = repository_->list_templates(organization_id_);
  is_reloading_ = true;
  {
    // Clearing and filling would otherwise send selection signals for a list that is half built.
    // The block ends before a row is chosen, because that signal is what loads the template into
    // the editor.
    const QSignalBlocker Block(template_list);
    template_list->clear();
    for (const BudgetTemplate& Template : Templates) {
      auto* Item = new QListWidgetItem(list_label(Template), template_list);
      // The id travels with the item, so selecting a row doesn't depend on names or on the row's
      // position.
      Item->setData(TEMPLATE_ID_ROLE, QVariant::fromValue<qlonglong>(Template.Id.value_or(0)));
    }
  }
  // An empty list has no row to select and so sends no signal; the editor is then cleared
  // directly.
  if (!Templates.empty())
    template_list->setCurrentRow(0);
  else
    show_template(std::nullopt);
  is_reloading_ = false;
}

// Saves the template being left before the next one replaces its rows in the table. During a
// reload this is skipped, as the table may then show something that was deleted or has already
// been saved.
void BudgetTemplatesScreen::on_template_selected(QListWidgetItem* Current, QListWidgetItem* Previous) {
  if (!is_reloading_ && Current != Previous && !save_before_leaving()) {
    // Goes back to the row that could not be saved. Without the blocker this would call the
    // handler again and try the same save a second time.
    const QSignalBlocker Block(template_list);
    template_list->setCurrentItem(Previous);
    return;
  }
  if (Current == nullptr) {
    show_template(std::nullopt);
    return;
  }
  // Read anew from the repository, so the editor starts from what is stored and not from the list
  // as it was when it was filled.
  show_template(repository_->get_template(Current->data(TEMPLATE_ID_ROLE).toLongLong()));
}

// The one place that switches the editor between a template and the empty notice. template_ is set
// in both cases, so the handlers can tell from it whether there is anything to work on.
void BudgetTemplatesScreen::show_template(const std::optional<BudgetTemplate>& Template) {
  template_ = Template;
  const bool IsPresent = Template.has_value();
  for (QWidget* W : std::initializer_list<QWidget*>{editor_title_label, category_table, total_label, add_category_button,
                                                    remove_category_button, save_button})
    W->setVisible(IsPresent);
  empty_label->setVisible(!IsPresent);
  if (!IsPresent) return;
  editor_title_label->setText(Template->Name);
  render_categories(Template->Categories);
}

// Does nothing for a missing id or one that is not in the list, which leaves the row chosen by
// refresh in place.
void BudgetTemplatesScreen::select_template(std::optional<std::int64_t> TemplateId) {
  if (!TemplateId) return;
  for (int Row = 0; Row < template_list->count(); ++Row)
    if (template_list->item(Row)->data(TEMPLATE_ID_ROLE).toLongLong() == *TemplateId) {
      // Setting the row that is already current sends no signal, so there is nothing to load and
      // no need for the flag.
      if (template_list->currentRow() != Row) {
        is_reloading_ = true;  // the operation that asked has saved what there was to save
        template_list->setCurrentRow(Row);
        is_reloading_ = false;
      }
      return;
    }
}

// ---- Editor pane --------------------------------------------------------------------------

QWidget* BudgetTemplatesScreen::build_editor_pane() {
  auto* Frame = new QFrame(this);
  // This rule reaches the QFrame descendants too, and QLabel is one of those. That is why the
  // labels on the accent band set a transparent background of their own.
  Frame->setStyleSheet(QStringLiteral("QFrame{background:") + palette_color("panel") + QStringLiteral("; border-radius:6px;}"));
  auto* Layout = new QVBoxLayout(Frame);
  Layout->setContentsMargins(12, 12, 12, 12);
  Layout->setSpacing(8);
  auto* Band = new QFrame(Frame);
  Band->setObjectName(QStringLiteral("BudgetEditorHeader"));
  Band->setStyleSheet(stylesheet::accent_band_stylesheet(QStringLiteral("BudgetEditorHeader"), 4));
  Band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* BandLayout = new QVBoxLayout(Band);
  BandLayout->setContentsMargins(12, 10, 12, 10);
  BandLayout->setSpacing(4);
  editor_title_label = new QLabel(Band);
  // Template names are typed by the user; as plain text, a name with angle brackets is shown as
  // written and not taken for markup.
  editor_title_label->setTextFormat(Qt::PlainText);
  editor_title_label->setStyleSheet(QStringLiteral("font-weight:600; font-size:") + QString::number(font_px("large")) +
                                    QStringLiteral("px; background:transparent;"));
  BandLayout->addWidget(editor_title_label);
  auto* Explainer = new QLabel(QStringLiteral("A template holds categories and their default share — never amounts. "
                                              "Amounts appear when a proposal applies the template to its own grant "
                                              "total."),
                               Band);
  Explainer->setWordWrap(true);
  Explainer->setStyleSheet(QStringLiteral("color:") + palette_color("muted") + QStringLiteral("; font-size:") +
                           QString::number(font_px("small")) + QStringLiteral("px; background:transparent;"));
  BandLayout->addWidget(Explainer);
  Layout->addWidget(Band);

  category_table = new QTableWidget(0, int(COLUMN_HEADERS().size()), Frame);
  font_manager::apply_tabular_figures(category_table);
  category_table->setHorizontalHeaderLabels(COLUMN_HEADERS());
  category_table->verticalHeader()->hide();
  category_table->verticalHeader()->setDefaultSectionSize(CATEGORY_ROW_HEIGHT_PX);
  category_table->setStyleSheet(
      selected_row_stylesheet(QStringLiteral("QTableWidget")) + QStringLiteral("QHeaderView::section{background-color:") +
      theme::COLORS()[QStringLiteral("accent_soft")] + QStringLiteral("; color:") + theme::COLORS()[QStringLiteral("text")] +
      QStringLiteral("; border:none; border-bottom:1px solid ") + theme::COLORS()[QStringLiteral("border")] +
      QStringLiteral("; padding:6px 8px; font-weight:600;}"));
  category_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  category_table->setSelectionMode(QAbstractItemView::SingleSelection);
  QHeaderView* Header = category_table->horizontalHeader();
  Header->setSectionResizeMode(QHeaderView::Interactive);
  // The last column, Lock, takes up whatever width the other two leave, so no gap shows at the
  // right edge.
  Header->setStretchLastSection(true);
  Header->setMinimumSectionSize(COLUMN_MIN_WIDTH);
  Header->setCursor(Qt::SplitHCursor);
  // Both are set before the resize signal is connected, since on_category_column_resized reads the
  // flag on its first call.
  is_fitting_columns_ = false;
  column_fractions_.reset();
  qz::connect(Header, &QHeaderView::sectionResized, this,
              [this](int Index, int Old, int New) { on_category_column_resized(Index, Old, New); });
  // Two filters for two moments: the viewport reports the Resize that changes the room for
  // columns, and the table itself reports the Show.
  category_table->viewport()->installEventFilter(this);
  category_table->installEventFilter(this);
  // No scrolling sideways is offered; the columns are fitted to the viewport's width instead.
  category_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (QWidget* Source : std::initializer_list<QWidget*>{category_table, Header}) {
    Source->setContextMenuPolicy(Qt::CustomContextMenu);
    qz::connect(Source, &QWidget::customContextMenuRequested, this,
                [this, Source](const QPoint& Position) { show_column_menu(Source, Position); });
  }
  apply_column_layout();
  // Covers edits of the name and lock items. The percentages live in spin boxes, which are not
  // items, so each of those has its own connection.
  qz::connect(category_table, &QTableWidget::itemChanged, this, [this] { refresh_total_label(); });
  Layout->addWidget(category_table, 1);

  total_label = new QLabel(Frame);
  Layout->addWidget(total_label);
  auto* Actions = new QHBoxLayout();
  add_category_button = widgets_common::make_button(QStringLiteral("＋ Add category"), QStringLiteral("ghost"));
  remove_category_button =
      widgets_common::make_button(QStringLiteral("\U0001F5D1 Remove category"), QStringLiteral("ghost"));
  save_button = widgets_common::make_button(QStringLiteral("\U0001F4BE Save template"), QStringLiteral("primary"));
  Actions->addWidget(add_category_button);
  Actions->addWidget(remove_category_button);
  Actions->addStretch(1);
  Actions->addWidget(save_button);
  Layout->addLayout(Actions);
  qz::connect(add_category_button, &QPushButton::clicked, this, [this] { on_add_category(); });
  qz::connect(remove_category_button, &QPushButton::clicked, this, [this] { on_remove_category(); });
  qz::connect(save_button, &QPushButton::clicked, this, [this] { on_save_template(); });

  empty_label = new QLabel(QStringLiteral("\U0001F4CA\nNo template selected.\nPick one on the left, or create a new one."),
                           Frame);
  empty_label->setAlignment(Qt::AlignCenter);
  empty_label->setStyleSheet(QStringLiteral("color:") + palette_color("muted") + QStringLiteral("; font-size:") +
                             QString::number(font_manager::ICON_SIZES()[QStringLiteral("small")]) + QStringLiteral("px;"));
  Layout->addWidget(empty_label);
  return Frame;
}

void BudgetTemplatesScreen::render_categories(const std::vector<BudgetTemplateCategory>& Categories) {
  {
    // Without the blocker each item put in would send itemChanged and have the total worked out
    // for a table that is only partly filled. The total is brought up to date once, after the
    // loop.
    const QSignalBlocker Block(category_table);
    category_table->setRowCount(0);
    for (const BudgetTemplateCategory& Category : Categories) append_category_row(Category);
  }
  refresh_total_label();
  apply_column_layout();
}

void BudgetTemplatesScreen::append_category_row(const BudgetTemplateCategory& Category) {
  const int Row = category_table->rowCount();
  category_table->insertRow(Row);
  category_table->setItem(Row, COLUMN_CATEGORY, new QTableWidgetItem(Category.Name));
  auto* Editor = new QDoubleSpinBox();
  // Decimals and range come before the value, because setValue rounds to the one and clamps to the
  // other: a share of 120 would be shown, and later collected, as 100.
  Editor->setDecimals(budget::PERCENT_DECIMALS);
  Editor->setRange(0.0, 100.0);
  Editor->setSuffix(QStringLiteral(" %"));
  Editor->setStyleSheet(spinbox_arrows::large_spinbox_stylesheet(QStringLiteral("QDoubleSpinBox")));
  Editor->setValue(Category.DefaultPercent);
  Editor->setAccessibleName(QStringLiteral("Default percentage for ") +
                            (Category.Name.isEmpty() ? QStringLiteral("new category") : Category.Name));
  // Connected after setValue, so the starting value does not trigger a new total.
  qz::connect(Editor, &QDoubleSpinBox::valueChanged, this, [this] { refresh_total_label(); });
  // Reached from the keyboard (Tab out of the name cell moves the focus here), the share typed
  // replaces the one shown, as in any cell the keyboard enters.
  Editor->installEventFilter(this);
  category_table->setCellWidget(Row, COLUMN_PERCENT, Editor);
  auto* Lock = new QTableWidgetItem();
  // Neither editable nor selectable: the cell offers nothing but its check box.
  Lock->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  Lock->setCheckState(Category.IsLocked ? Qt::Checked : Qt::Unchecked);
  Lock->setToolTip(QStringLiteral("A locked row keeps its amount when another row is edited in a proposal"));
  category_table->setItem(Row, COLUMN_LOCK, Lock);
}

// Reads the spin box in the cell, since the percent column has no items. A cell without one counts
// as 0.
double BudgetTemplatesScreen::percent_at(int Row) const {
  const auto* Editor = qobject_cast<const QDoubleSpinBox*>(category_table->cellWidget(Row, COLUMN_PERCENT));
  return Editor != nullptr ? Editor->value() : 0.0;
}

double BudgetTemplatesScreen::total_percent() const {
  std::vector<double> Shares;
  for (int Row = 0; Row < category_table->rowCount(); ++Row) Shares.push_back(percent_at(Row));
  // Rounded to the decimals the editors use, so that binary remainders, such as 0.1 + 0.2 giving
  // 0.30000000000000004, don't reach the label or the comparison with 100.
  return numbers::round_half_even(numbers::compensated_sum(Shares), budget::PERCENT_DECIMALS);
}

// Brings the label and the Add button in line with the rows. It has to be called after any change
// that sends no itemChanged or valueChanged signal, such as removing a row or filling the table
// with signals blocked.
void BudgetTemplatesScreen::refresh_total_label() {
  const double Total = total_percent();
  const QString State = total_percent_state(Total);
  QString Text = QStringLiteral("Defaults total ") + numbers::format_fixed(Total, budget::PERCENT_DECIMALS) +
                 QStringLiteral("%");
  QString Colour;
  if (State == QLatin1String(TOTAL_OVER)) {
    Text += QStringLiteral(" — over 100%. Lower a row before adding another category.");
    Colour = QStringLiteral("color:") + palette_color("danger") + QStringLiteral("; font-weight:bold;");
  } else if (State == QLatin1String(TOTAL_FULL)) {
    Text += QStringLiteral(" — fully allocated.");
    Colour = QStringLiteral("color:") + palette_color("ok") + QStringLiteral(";");
  } else {
    Colour = QStringLiteral("color:") + palette_color("muted") + QStringLiteral(";");
  }
  total_label->setText(Text);
  total_label->setStyleSheet(Colour + QStringLiteral(" font-size:") + QString::number(font_px("small")) +
                             QStringLiteral("px;"));
  const bool HasRoom = State == QLatin1String(TOTAL_ROOM);
  add_category_button->setEnabled(HasRoom);
  add_category_button->setToolTip(
      HasRoom ? QString() : QStringLiteral("The defaults already add up to 100% or more — lower a row to make room."));
}

// Turns the rows back into categories without changing template_ or the store. Both the comparison
// for unsaved edits and the saves work from this result.
std::vector<BudgetTemplateCategory> BudgetTemplatesScreen::collect_categories() const {
  std::vector<BudgetTemplateCategory> Out;
  for (int Row = 0; Row < category_table->rowCount(); ++Row) {
    const QTableWidgetItem* NameItem = category_table->item(Row, COLUMN_CATEGORY);
    const QString Name = text::strip(NameItem != nullptr ? NameItem->text() : QString());
    // A row with a blank name is left out, so clearing a name and saving removes that category.
    if (Name.isEmpty()) continue;
    BudgetTemplateCategory C;
    C.Name = Name;
    C.DefaultPercent = percent_at(Row);
    const QTableWidgetItem* Lock = category_table->item(Row, COLUMN_LOCK);
    C.IsLocked = Lock != nullptr && Lock->checkState() == Qt::Checked;
    // The row number, counted before blank rows drop out: with rows "Staff", blank and "Travel"
    // the orders are 0 and 2. The gap keeps the sequence intact.
    C.SortOrder = Row;
    Out.push_back(C);
  }
  return Out;
}

void BudgetTemplatesScreen::on_add_category() {
  if (!template_) return;
  // Checked again here and not left to the button's enabled state. The refresh then brings the
  // button and its tooltip up to date.
  if (total_percent_state(total_percent()) != QLatin1String(TOTAL_ROOM)) {
    refresh_total_label();
    return;
  }
  {
    const QSignalBlocker Block(category_table);
    BudgetTemplateCategory New;
    New.Name = QStringLiteral("New category");
    append_category_row(New);
  }
  // The cell edited is the current one: Tab goes on from the current cell, to the share of this
  // row, and with no current cell the view would start again at the first name.
  const int Row = category_table->rowCount() - 1;
  category_table->setCurrentCell(Row, COLUMN_CATEGORY);
  category_table->editItem(category_table->item(Row, COLUMN_CATEGORY));
  refresh_total_label();
}

void BudgetTemplatesScreen::on_remove_category() {
  const int Row = category_table->currentRow();
  // With no current cell the row is -1. Otherwise the row goes from the table at once, but the
  // stored template keeps the category until the next save.
  if (Row < 0) {
    warn(this, QStringLiteral("Select a category to remove."));
    return;
  }
  category_table->removeRow(Row);
  refresh_total_label();
}

// ---- Column layout ------------------------------------------------------------------------

bool BudgetTemplatesScreen::eventFilter(QObject* Watched, QEvent* Event) {
  guarded(QStringLiteral("budget category table layout"), [&] {
    if (category_table == nullptr) return;
    if (Event->type() == QEvent::Resize && Watched == category_table->viewport()) {
      apply_column_layout();
    } else if (Event->type() == QEvent::Show && Watched == category_table) {
      // Put off to the next turn of the event loop, when the layout has given the viewport its
      // real width. The inner guarded is needed because the timer runs after the outer one has
      // returned, and passing this as context drops the call if the screen goes first.
      QTimer::singleShot(0, this, [this] { guarded(QStringLiteral("fitting budget columns"), [this] { apply_column_layout(); }); });
    } else if (Event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(Event)->reason() != Qt::MouseFocusReason) {
      // A click places the cursor where it lands; any other way in selects the share.
      if (auto* Share = qobject_cast<QDoubleSpinBox*>(Watched)) Share->selectAll();
    }
  });
  // The events are watched, not consumed: the base filter's answer lets them go on to the table or
  // spin box.
  return QWidget::eventFilter(Watched, Event);
}

// Gives the widths of the category and percent columns for a viewport of Available pixels, keeping
// the lock column's default width free. Neither falls below COLUMN_MIN_WIDTH, so in a very narrow
// viewport the sum can be wider than the room.
std::pair<int, int> BudgetTemplatesScreen::column_widths_for(int Available) const {
  const int Room = std::max(2 * COLUMN_MIN_WIDTH, Available - LOCK_COLUMN_DEFAULT_WIDTH);
  int Category = 0;
  int Percent = 0;
  if (!column_fractions_) {
    // Until the user drags a column, the percent column gets a third of the room, at least the
    // minimum and at most its default width. The category column takes the rest.
    Percent = std::min(PERCENT_COLUMN_DEFAULT_WIDTH, std::max(COLUMN_MIN_WIDTH, Room / 3));
    Category = Room - Percent;
  } else {
    // Dragged widths are kept as shares of the viewport, so they grow with it: 300 of 600 px is
    // 0.5 and becomes 450 at 900 px.
    Category = int(numbers::round_to_int(double(Available) * column_fractions_->first));
    Percent = int(numbers::round_to_int(double(Available) * column_fractions_->second));
    const int Overflow = Category + Percent - Room;
    if (Overflow > 0) {
      // The category column gives way first, down to its minimum, and the percent column covers
      // what remains. With an overflow of 50 and a category column 30 above its minimum, the cut
      // is 30 and the percent column loses 20.
      const int Cut = std::min(Overflow, std::max(0, Category - COLUMN_MIN_WIDTH));
      Category -= Cut;
      Percent -= Overflow - Cut;
    }
  }
  return {std::max(COLUMN_MIN_WIDTH, Category), std::max(COLUMN_MIN_WIDTH, Percent)};
}

void BudgetTemplatesScreen::apply_column_layout() {
  const int Available = category_table->viewport()->width();
  // Before the table has been laid out there may be no width to share; the later Resize or Show
  // event fits the columns.
  if (Available <= 0) return;
  const auto [Category, Percent] = column_widths_for(Available);
  // Each setColumnWidth sends sectionResized. The flag stops on_category_column_resized from
  // storing these computed widths as if the user had dragged them.
  is_fitting_columns_ = true;
  category_table->setColumnWidth(COLUMN_CATEGORY, Category);
  category_table->setColumnWidth(COLUMN_PERCENT, Percent);
  category_table->setColumnWidth(COLUMN_LOCK, std::max(LOCK_COLUMN_DEFAULT_WIDTH, Available - Category - Percent));
  is_fitting_columns_ = false;
}

// The widest a column may be dragged while the other keeps its width and the lock column its
// default one.
int BudgetTemplatesScreen::max_column_width(int LogicalIndex) const {
  const int Other = LogicalIndex == COLUMN_CATEGORY ? COLUMN_PERCENT : COLUMN_CATEGORY;
  return std::max(COLUMN_MIN_WIDTH,
                  category_table->viewport()->width() - LOCK_COLUMN_DEFAULT_WIDTH - category_table->columnWidth(Other));
}

void BudgetTemplatesScreen::on_category_column_resized(int LogicalIndex, int /*OldSize*/, int NewSize) {
  if (is_fitting_columns_ || LogicalIndex == COLUMN_LOCK) return;
  const int Limit = max_column_width(LogicalIndex);
  if (NewSize > Limit) {
    // Setting the width back sends the resize signal again from inside its own handler; the flag
    // makes that inner call return at once.
    is_fitting_columns_ = true;
    category_table->setColumnWidth(LogicalIndex, Limit);
    is_fitting_columns_ = false;
  }
  const int Available = category_table->viewport()->width();
  // Reads the columns' actual widths and not NewSize, which may just have been cut to the limit. A
  // viewport without width is skipped, as it would mean dividing by zero.
  if (Available > 0)
    column_fractions_ = std::make_pair(double(category_table->columnWidth(COLUMN_CATEGORY)) / Available,
                                      double(category_table->columnWidth(COLUMN_PERCENT)) / Available);
}

void BudgetTemplatesScreen::reset_category_column_widths() {
  // With no stored shares, column_widths_for falls back to its default split.
  column_fractions_.reset();
  apply_column_layout();
}

void BudgetTemplatesScreen::show_column_menu(QWidget* Source, const QPoint& Position) {
  QMenu Menu(this);
  QAction* Reset = Menu.addAction(QStringLiteral("Reset column widths"));
  qz::connect(Reset, &QAction::triggered, this, [this] { reset_category_column_widths(); });
  prompter::current().exec_menu(&Menu, Source->mapToGlobal(Position));
}

// ---- Library operations -------------------------------------------------------------------

BudgetTemplatesScreen::Signature BudgetTemplatesScreen::category_signature(
    const std::vector<BudgetTemplateCategory>& Categories) {
  Signature Out;
  // Four decimals are compared, so 33.33333 and 33.33334 are the same share and stray float digits
  // don't cause a save.
  for (const BudgetTemplateCategory& C : Categories)
    Out.emplace_back(C.Name, numbers::round_half_even(C.DefaultPercent, 4), C.IsLocked);
  return Out;
}

// Writes the open template under the given name and categories, and returns false after telling
// the user when the store refuses. template_ must hold a value, since it is dereferenced without a
// test.
bool BudgetTemplatesScreen::save_open_template(const QString& Name, const std::vector<BudgetTemplateCategory>& Categories) {
  // The changes go into a copy, and template_ takes them over once the write has succeeded. After
  // a failure it still matches the store, so the edits in the table go on counting as unsaved.
  BudgetTemplate Changed = *template_;
  Changed.Name = Name;
  Changed.Categories = Categories;
  try {
    store_failure::briefly([&] { repository_->save_template(Changed); });
  } catch (const DuplicateTemplateNameError& E) {
    warn(this, E.message());
    return false;
  } catch (const db::DbError& E) {
    say_store_failure(this, QStringLiteral("Template Not Saved"), QStringLiteral("The budget template could not be saved in"),
                      E, repository_->DbPath);
    return false;
  }
  template_ = Changed;
  return true;
}

// True means the caller may go on: there is no template, nothing has changed, or the save
// succeeded. False means the save was refused and the user has been told, so the caller must stop
// before the table is refilled.
bool BudgetTemplatesScreen::save_before_leaving() {
  if (!template_) return true;
  const std::vector<BudgetTemplateCategory> Rows = collect_categories();
  if (category_signature(Rows) == category_signature(template_->Categories)) return true;
  return save_open_template(template_->Name, Rows);
}

void BudgetTemplatesScreen::on_new_template() {
  const std::optional<QString> Name =
      ask_name(this, QStringLiteral("New budget template"), QStringLiteral("Template name:"), QString());
  // The name is asked for first, so cancelling the prompt saves nothing. Pending edits of the open
  // template are then stored, because the refresh below would drop them.
  if (!Name || !save_before_leaving()) return;
  BudgetTemplate New;
  New.OrganizationId = organization_id_;
  New.Name = *Name;
  std::int64_t Id = 0;
  try {
    Id = store_failure::briefly([&] { return repository_->save_template(New); });
  } catch (const DuplicateTemplateNameError& E) {
    warn(this, E.message());
    return;
  } catch (const db::DbError& E) {
    say_store_failure(this, QStringLiteral("Template Not Made"), QStringLiteral("The budget template could not be made in"),
                      E, repository_->DbPath);
    return;
  }
  // refresh opens the first template; select_template then moves on to the new one.
  refresh();
  select_template(Id);
}

void BudgetTemplatesScreen::on_duplicate_template() {
  if (!template_) return;
  const std::optional<QString> Name = ask_name(this, QStringLiteral("Duplicate template"), QStringLiteral("New name:"),
                                               template_->Name + QStringLiteral(" (copy)"));
  // Saving first also matters for the copy itself: duplicate_template is given just an id and a
  // name, so edits still in the table would not be in what it copies.
  if (!Name || !save_before_leaving()) return;
  std::optional<std::int64_t> Id;
  try {
    Id = store_failure::briefly([&] { return repository_->duplicate_template(*template_->Id, *Name); });
  } catch (const DuplicateTemplateNameError& E) {
    warn(this, E.message());
    return;
  } catch (const db::DbError& E) {
    say_store_failure(this, QStringLiteral("Template Not Duplicated"),
                      QStringLiteral("The budget template could not be duplicated in"), E, repository_->DbPath);
    return;
  }
  refresh();
  select_template(Id);
}

void BudgetTemplatesScreen::on_rename_template() {
  if (!template_) return;
  const std::optional<QString> Name =
      ask_name(this, QStringLiteral("Rename template"), QStringLiteral("Template name:"), template_->Name);
  // An unchanged name ends here without a write, and edits to the categories stay pending in the
  // table.
  if (!Name || *Name == template_->Name) return;
  // Stores the rows of the table along with the new name, so renaming also saves pending edits.
  if (!save_open_template(*Name, collect_categories())) return;
  // Copied before refresh, which replaces template_ with the first template in the list.
  const std::optional<std::int64_t> Id = template_->Id;
  refresh();
  select_template(Id);
}

void BudgetTemplatesScreen::on_delete_template() {
  if (!template_) return;
  // Cancel is the default, so a stray Return deletes nothing.
  const QMessageBox::StandardButton Answer = prompter::current().question_with_default(
      this, QStringLiteral("Delete template?"),
      QStringLiteral("Delete \"") + template_->Name +
          QStringLiteral("\"?\n\nProposals already built from it keep their own copy of the numbers."),
      QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
  if (Answer != QMessageBox::Yes) return;
  try {
    store_failure::briefly([&] { repository_->delete_template(*template_->Id); });
  } catch (const db::DbError& E) {
    say_store_failure(this, QStringLiteral("Template Not Deleted"),
                      QStringLiteral("The budget template could not be deleted in"), E, repository_->DbPath);
    return;
  }
  // Emptied before the list is rebuilt, so that save_before_leaving finds no edits to write for
  // the template just deleted.
  template_.reset();
  refresh();
}

void BudgetTemplatesScreen::on_save_template() {
  if (!template_) return;
  // Writes even when nothing has changed, so the button always ends in either the success toast or
  // the message about a failure.
  if (!save_open_template(template_->Name, collect_categories())) return;
  // The id and name are taken before refresh, after which template_ is the first template and the
  // toast would name the wrong one.
  const std::optional<std::int64_t> Id = template_->Id;
  const QString Name = template_->Name;
  refresh();
  select_template(Id);
  feedback::show_toast(this, QStringLiteral("Saved \"") + Name + QStringLiteral("\"."), QStringLiteral("success"));
}

// Saves pending edits without showing a message and returns the names of what could not be saved,
// so an empty list means nothing is left over. A name clash is reported this way; a db::DbError is
// not caught here and passes on to the caller.
QStringList BudgetTemplatesScreen::save_pending_changes() {
  if (!template_) return {};
  const std::vector<BudgetTemplateCategory> Rows = collect_categories();
  if (category_signature(Rows) == category_signature(template_->Categories)) return {};
  BudgetTemplate Changed = *template_;
  Changed.Categories = Rows;
  try {
    store_failure::briefly([&] { repository_->save_template(Changed); });
  } catch (const DuplicateTemplateNameError&) {
    return {QStringLiteral("budget template “") + template_->Name + QStringLiteral("”")};
  }
  template_ = Changed;
  return {};
}

// Names the open template whether or not it has unsaved edits, so the caller decides when the text
// applies. An example is: budget template “Seed grant” in Budget.
QString BudgetTemplatesScreen::unsaved_work_name() const {
  // The screen as the navigation names it.
  const QString Where = QStringLiteral(" in Budget");
  if (!template_) return QStringLiteral("changes") + Where;
  return QStringLiteral("budget template \u201C") + template_->Name + QStringLiteral("\u201D") + Where;
}

}  // namespace qz

namespace qz::budget_templates_screen {
void register_screen() { registries::register_screen<BudgetTemplatesScreen>(QStringLiteral("BudgetTemplates")); }
}  // namespace qz::budget_templates_screen
