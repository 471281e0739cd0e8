/*
 * Shows an import plan as a table and turns the user's clicks into callbacks that carry a
 * section's SourceId. refresh() stores that id under Qt::UserRole in the cells of a row, and
 * selected() and jump() read it back from column 0, so nothing has to match row numbers to plan
 * items. The constructor builds the widgets first and fills the table last. Marking and changing
 * call out and then rebuild the rows, which drops the selection, so the id is copied out of the
 * table before the call.
 */
#include "screens/proposal_maker/import/report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/qt_connect.h"
#include "screens/proposal_maker/import/markers.h"
#include "services/import/plan/section_map.h"
#include "utils/html.h"
#include "widgets/tooltip_text.h"

namespace qz {

namespace {

constexpr int REPORT_WIDTH = 820;
// 820 / 4 gives 205 pixels: the first three columns take at most 615 together when the rows are
// filled, which leaves about a quarter of the opening width to the last one.
constexpr int COLUMN_MAX_WIDTH = REPORT_WIDTH / 4;
constexpr int REPORT_HEIGHT = 520;

// The label comes from the section map's row for the item's key. A key the map doesn't know falls
// through to the match status, and the cell stays blank when that isn't unmatched either.
QString read_as_text(const PlanItem& Item) {
  const QString Unmatched = QString::fromLatin1(import_section_map::UNMATCHED_KEY);
  if (Item.OrgKey && *Item.OrgKey != Unmatched)
    if (const RegistryRow* Row = import_section_map::registry_row(*Item.OrgKey)) return Row->Label;
  return Item.Match.Status == QLatin1String(import_matcher::UNMATCHED) ? QStringLiteral(u"— not matched") : QString();
}

// A checked item reads "Checked" whatever its marker says. A marker without a label is shown as
// its raw value, so the cell still tells something.
QString status_text(const PlanItem& Item) {
  if (Item.IsChecked) return QStringLiteral("Checked");
  const QString Label = review_markers::marker_label(Item.Marker);
  return Label.isEmpty() ? Item.Marker : Label;
}

// Empty parts are dropped before joining, so no separator is left hanging: the reason "A" with the
// notes "" and "B" gives "A · B".
QString what_to_do_text(const PlanItem& Item) {
  QStringList Parts;
  for (const QString& Part : QStringList{Item.Reason} + Item.Notes)
    if (!Part.isEmpty()) Parts << Part;
  return Parts.join(QStringLiteral(u" · "));
}

}  // namespace

// A null plan is allowed: the summary is then empty and the table has no rows. Callbacks may be
// empty too, as each handler tests its own before calling it.
ImportReportDialog::ImportReportDialog(std::shared_ptr<const ImportPlan> Plan, const QString& ScoreLine,
                                       SectionAction OnMarkChecked, MatchAction OnChangeMatch,
                                       SectionAction OnRegenerate, SectionAction OnJumpTo, QWidget* Parent)
    : QDialog(Parent),
      plan_(std::move(Plan)),
      on_mark_(std::move(OnMarkChecked)),
      on_change_(std::move(OnChangeMatch)),
      on_regenerate_(std::move(OnRegenerate)),
      on_jump_(std::move(OnJumpTo)) {
  setWindowTitle(QStringLiteral("Import report"));
  setModal(false);
  auto* Layout = new QVBoxLayout(this);

  // The summary and the score line carry imported headings and file names: escaped, so a heading
  // that looks like markup reads as written.
  QString Summary = QStringLiteral("<b>") + html::escape(plan_ ? plan_->summary_text() : QString()) +
                    QStringLiteral("</b>");
  if (!ScoreLine.isEmpty()) Summary += QStringLiteral("<br>") + html::escape(ScoreLine);
  summary_label_ = new QLabel(Summary, this);
  summary_label_->setTextFormat(Qt::RichText);
  summary_label_->setWordWrap(true);
  Layout->addWidget(summary_label_);
  if (plan_) {
    for (const QString& Note : plan_->Notes) {
      auto* Label = new QLabel(QStringLiteral(u"• ") + Note, this);
      // Plain text format does for the notes what escaping does for the summary: markup in them is
      // shown as typed.
      Label->setTextFormat(Qt::PlainText);
      Label->setWordWrap(true);
      Layout->addWidget(Label);
    }
  }

  table_ = new QTableWidget(0, 4, this);
  table_->setHorizontalHeaderLabels({QStringLiteral("Section"), QStringLiteral("Read as"), QStringLiteral("Status"),
                                    QStringLiteral("What to do")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  // Rows follow their wrapped text as the columns settle, not the widths they had when filled.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Interactive mode lets refresh() set a capped width and the user drag the column afterwards.
  // With ResizeToContents or Stretch the header would ignore setColumnWidth().
  for (int Column = 0; Column < 3; ++Column)
    table_->horizontalHeader()->setSectionResizeMode(Column, QHeaderView::Interactive);
  table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  table_->setWordWrap(true);
  Layout->addWidget(table_, 1);
  // The double-clicked row is passed on directly, so jumping doesn't depend on the selection.
  qz::connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) { jump(Row); });

  auto* Controls = new QHBoxLayout();
  mark_button_ = new QPushButton(QStringLiteral(u"✓ Mark as checked"), this);
  change_combo_ = new QComboBox(this);
  regenerate_button_ = new QPushButton(QStringLiteral(u"↻ Write this section again"), this);
  close_button_ = new QPushButton(QStringLiteral("Close"), this);
  Controls->addWidget(mark_button_);
  Controls->addWidget(change_combo_);
  Controls->addWidget(regenerate_button_);
  Controls->addStretch(1);
  Controls->addWidget(close_button_);
  Layout->addLayout(Controls);
  qz::connect(mark_button_, &QPushButton::clicked, this, [this] { mark(); });
  qz::connect(regenerate_button_, &QPushButton::clicked, this, [this] { regenerate(); });
  qz::connect(close_button_, &QPushButton::clicked, this, [this] { close(); });

  // The prompt has an empty key, by which change() knows that no section was picked.
  change_combo_->addItem(QStringLiteral(u"Read this heading as…"), QString());
  const QString Unmatched = QString::fromLatin1(import_section_map::UNMATCHED_KEY);
  // The unmatched row is left out, so a heading can be given a section here but not be turned back
  // to unmatched.
  for (const RegistryRow& Row : import_section_map::SECTION_SOURCE_MAP())
    if (Row.Key != Unmatched) change_combo_->addItem(Row.Label, Row.Key);
  // activated fires only on a user's choice. change() sets the index back to 0 itself, and with
  // currentIndexChanged that would call it again.
  qz::connect(change_combo_, &QComboBox::activated, this, [this](int Index) { change(Index); });

  resize(REPORT_WIDTH, REPORT_HEIGHT);
  refresh();
}

void ImportReportDialog::refresh() {
  // Removing the rows deletes their cells and clears the selection; with no plan the table stays
  // empty.
  table_->setRowCount(0);
  if (!plan_) return;
  for (const PlanItem& Item : plan_->Items) {
    const QString Icon = Item.IsChecked ? QStringLiteral(u"✓") : Item.Icon();
    const QString Heading = Item.Heading.isEmpty() ? QStringLiteral("(untitled)") : Item.Heading;
    const QString Cells[] = {Icon + QLatin1Char(' ') + Heading, read_as_text(Item), status_text(Item),
                             what_to_do_text(Item)};
    const int Row = table_->rowCount();
    table_->insertRow(Row);
    for (int Column = 0; Column < 4; ++Column) {
      auto* Cell = new QTableWidgetItem(Cells[Column]);
      Cell->setToolTip(tooltip_text::from_plain(Cells[Column]));
      // The id is kept apart from the shown text, so two sections with the same heading, or two
      // untitled ones, can still be told apart.
      Cell->setData(Qt::UserRole, Item.SourceId);
      table_->setItem(Row, Column, Cell);
    }
  }
  // A heading read from a document can run to a paragraph: its column stops at a share of the
  // report and the text wraps, so the status and what to do stay in view.
  for (int Column = 0; Column < 3; ++Column) {
    // Sizing to the contents comes first, so the cap works on the width the new text needs: 600
    // pixels become 205, while 90 stay 90. A width the user dragged is replaced at each rebuild.
    table_->resizeColumnToContents(Column);
    table_->setColumnWidth(Column, std::min(table_->columnWidth(Column), COLUMN_MAX_WIDTH));
  }
}

// Gives nullopt when no row is selected. A row whose item has an empty SourceId gives an empty
// string, which the callers test for separately.
std::optional<QString> ImportReportDialog::selected() const {
  const QModelIndexList Rows = table_->selectionModel()->selectedRows();
  if (Rows.isEmpty()) return std::nullopt;
  const QTableWidgetItem* Cell = table_->item(Rows.first().row(), 0);
  if (Cell == nullptr) return std::nullopt;
  return Cell->data(Qt::UserRole).toString();
}

void ImportReportDialog::jump(int Row) {
  const QTableWidgetItem* Cell = table_->item(Row, 0);
  if (Cell == nullptr || !on_jump_) return;
  on_jump_(Cell->data(Qt::UserRole).toString());
}

void ImportReportDialog::mark() {
  const std::optional<QString> SourceId = selected();
  if (!SourceId || SourceId->isEmpty()) return;
  if (on_mark_) on_mark_(*SourceId);
  refresh();
}

// The key is read before the box goes back to its prompt, since Index is the only link to the
// pick. The prompt returns even when no row is selected, and the pick is then dropped.
void ImportReportDialog::change(int Index) {
  const std::optional<QString> SourceId = selected();
  const QString Key = change_combo_->itemData(Index).toString();
  change_combo_->setCurrentIndex(0);
  if (!SourceId || SourceId->isEmpty() || Key.isEmpty()) return;
  if (on_change_) on_change_(*SourceId, Key);
  refresh();
}

// The rows aren't rebuilt here, so the selection stays and the table shows the earlier status
// until the next refresh().
void ImportReportDialog::regenerate() {
  const std::optional<QString> SourceId = selected();
  if (!SourceId || SourceId->isEmpty()) return;
  if (on_regenerate_) on_regenerate_(*SourceId);
}

}  // namespace qz
