/*
 * Edits a copy of one visual's record in a dialog whose controls depend on the record's kind: a
 * photo or pattern choice for pictures, a title, series and table for charts. The picture handlers
 * write to the working copy at once, while chart input stays in the widgets until a series edit or
 * Save reads it back. Save publishes the working copy in result_spec and accepts; the opened
 * record is kept beside it to tell whether sample figures were really changed.
 */
#include "screens/proposal_maker/dialogs/visual_editor.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "models/proposal_template.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/accessibility.h"
#include "widgets/feedback.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qz {

namespace visual_editor {

// "Project area, , State average" gives two names: the blank middle piece is dropped. Repeated
// names are kept, and an empty field gives an empty list.
QStringList series_names(const QString& FieldText) {
  QStringList Names;
  for (const QString& Piece : FieldText.split(QLatin1Char(','))) {
    const QString Name = text::strip(Piece);
    if (!Name.isEmpty()) Names << Name;
  }
  return Names;
}

namespace {

// Rows trimmed cell by cell, fitted to Width columns, rows left blank dropped.
QList<QStringList> fitted_rows(const QList<QStringList>& Rows, qsizetype Width) {
  // With Width 3 the row " Food ", "5" becomes "Food", "5" and an empty cell. Cells beyond Width
  // are not looked at, so a row with text only there counts as blank and is dropped.
  QList<QStringList> Kept;
  for (const QStringList& Row : Rows) {
    QStringList Cells;
    bool HasText = false;
    for (qsizetype Column = 0; Column < Width; ++Column) {
      Cells << (Column < Row.size() ? text::strip(Row[Column]) : QString());
      HasText = HasText || !Cells.back().isEmpty();
    }
    if (HasText) Kept << Cells;
  }
  return Kept;
}

}  // namespace

VisualSpec normalised(const VisualSpec& Spec) {
  VisualSpec Shaped = Spec;
  Shaped.Title = text::strip(Spec.Title);
  Shaped.Series.clear();
  for (const QString& Name : Spec.Series) {
    if (!text::strip(Name).isEmpty()) Shaped.Series << text::strip(Name);
  }
  // The width is asked of the copy after its series are cleaned, so that columns() works from the
  // same names that Save would store.
  Shaped.Rows = fitted_rows(Spec.Rows, Shaped.columns().size());
  return Shaped;
}

}  // namespace visual_editor

namespace {

using namespace visual_editor;
using proposal_template::VISUAL_BAND_ART;
using proposal_template::VISUAL_BAR;
using proposal_template::VISUAL_COVER_ART;
using proposal_template::VISUAL_LINE;
using proposal_template::VISUAL_PHOTO;

// An unlisted kind gives an empty label, which the window title replaces with "visual".
QString kind_label(const QString& Kind) {
  for (const auto& [Key, Label] : document_visuals::KIND_LABELS()) {
    if (Key == Kind) return Label;
  }
  return {};
}

QString hint_style() {
  return QStringLiteral("color:") + widgets_common::PALETTE().at(QStringLiteral("muted")) +
         QStringLiteral("; font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
         QStringLiteral("px;");
}

QPushButton* button(const QString& Text, const char* Kind, QWidget* Parent) {
  QPushButton* Button = widgets_common::make_button(Text, QString::fromLatin1(Kind));
  Button->setParent(Parent);
  return Button;
}

}  // namespace

// Two copies are taken: spec_ follows the edits, while original_ stays as opened, for the
// comparison in on_save and the kind that on_new_pattern restores.
VisualEditorDialog::VisualEditorDialog(const VisualSpec& Spec, QWidget* Parent)
    : QDialog(Parent), original_(Spec), spec_(Spec) {
  const QString Label = kind_label(Spec.Kind);
  setWindowTitle(QStringLiteral("Edit ") + (Label.isEmpty() ? QStringLiteral("visual") : Label.toLower()));
  setMinimumSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT);
  build_ui();
}

// Reads the working kind, which on_choose_photo changes to VISUAL_PHOTO. That is a picture kind
// too, so Save stays on the picture path after a photo is chosen.
bool VisualEditorDialog::is_picture() const {
  return spec_.Kind == VISUAL_COVER_ART || spec_.Kind == VISUAL_BAND_ART || spec_.Kind == VISUAL_PHOTO;
}

// Builds just one of the two groups of controls. The widget pointers of the other group stay null,
// so a handler must not use them without a check unless only its own group can call it.
void VisualEditorDialog::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(12, 12, 12, 12);
  Layout->setSpacing(8);
  if (spec_.IsSample) {
    Layout->addWidget(new Banner(this,
                                 QStringLiteral("This chart shows SAMPLE figures. Replace them with your own \u2014 it "
                                                "is marked \u201CSample data\u201D and counted in the export warning "
                                                "until you do."),
                                 QStringLiteral("warning"), QString(), false));
  }
  const bool IsPicture = is_picture();
  if (IsPicture) {
    build_picture_controls(Layout);
  } else {
    build_data_controls(Layout);
  }
  auto* Footer = new QHBoxLayout();
  Footer->addStretch(1);
  QPushButton* Cancel = button(QStringLiteral("Cancel"), "secondary", this);
  qz::connect(Cancel, &QPushButton::clicked, this, [this] { reject(); });
  Footer->addWidget(Cancel);
  QPushButton* Save =
      button(IsPicture ? QStringLiteral("Update picture") : QStringLiteral("Update chart"), "primary", this);
  // Return pressed in a line edit triggers this button, so Save can run straight from the title or
  // series field.
  Save->setDefault(true);
  qz::connect(Save, &QPushButton::clicked, this, [this] { on_save(); });
  Footer->addWidget(Save);
  Layout->addLayout(Footer);
}

void VisualEditorDialog::build_picture_controls(QVBoxLayout* Layout) {
  auto* Hint = new QLabel(QStringLiteral("Abstract art is drawn in the proposal theme's colours. Pick a photo of your "
                                         "own work instead, or draw a new pattern."),
                          this);
  Hint->setWordWrap(true);
  Hint->setStyleSheet(hint_style());
  Layout->addWidget(Hint);
  auto* Row = new QHBoxLayout();
  QPushButton* Photo = button(QStringLiteral("Choose a photo\u2026"), "secondary", this);
  qz::connect(Photo, &QPushButton::clicked, this, [this] { on_choose_photo(); });
  QPushButton* Pattern = button(QStringLiteral("New pattern"), "secondary", this);
  qz::connect(Pattern, &QPushButton::clicked, this, [this] { on_new_pattern(); });
  Row->addWidget(Photo);
  Row->addWidget(Pattern);
  Row->addStretch(1);
  Layout->addLayout(Row);
  picture_status = new QLabel(picture_status_text(), this);
  picture_status->setWordWrap(true);
  picture_status->setStyleSheet(QStringLiteral("font-size:") +
                                QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
                                QStringLiteral("px;"));
  Layout->addWidget(picture_status);
  Layout->addStretch(1);
}

void VisualEditorDialog::build_data_controls(QVBoxLayout* Layout) {
  auto* TitleRow = new QHBoxLayout();
  auto* TitleLabel = new QLabel(QStringLiteral("Title"), this);
  title_field = new QLineEdit(spec_.Title, this);
  title_field->setPlaceholderText(QStringLiteral("Optional \u2014 shown above the chart"));
  TitleLabel->setBuddy(title_field);
  TitleRow->addWidget(TitleLabel);
  TitleRow->addWidget(title_field, 1);
  Layout->addLayout(TitleRow);
  // Stays null for kinds other than bar and line; on_series_edited and on_save take that as "this
  // chart has no editable series".
  series_field = nullptr;
  if (spec_.Kind == VISUAL_BAR || spec_.Kind == VISUAL_LINE) {
    auto* SeriesRow = new QHBoxLayout();
    auto* SeriesLabel = new QLabel(QStringLiteral("Series"), this);
    series_field = new QLineEdit(spec_.Series.join(QStringLiteral(", ")), this);
    series_field->setPlaceholderText(QStringLiteral("Comma-separated, e.g. Project area, State average"));
    SeriesLabel->setBuddy(series_field);
    // editingFinished comes on Return or when focus leaves, not on each keystroke, so the columns
    // are not rebuilt for a half-typed name.
    qz::connect(series_field, &QLineEdit::editingFinished, this, [this] { on_series_edited(); });
    SeriesRow->addWidget(SeriesLabel);
    SeriesRow->addWidget(series_field, 1);
    Layout->addLayout(SeriesRow);
  }
  table = new QTableWidget(this);
  accessibility::name_control(table, QStringLiteral("Chart data"),
                              QStringLiteral("One row per bar, slice, activity or tile"));
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  fill_table();
  Layout->addWidget(table, 1);
  auto* Buttons = new QHBoxLayout();
  QPushButton* Add = button(QStringLiteral("\uFF0B Add row"), "secondary", this);
  qz::connect(Add, &QPushButton::clicked, this, [this] { on_add_row(); });
  QPushButton* Remove = button(QStringLiteral("Remove row"), "secondary", this);
  qz::connect(Remove, &QPushButton::clicked, this, [this] { on_remove_row(); });
  auto* Hint = new QLabel(QStringLiteral("Numbers can include \u20B9, commas or % \u2014 they are read as plain numbers."),
                          this);
  Hint->setWordWrap(true);
  Hint->setStyleSheet(hint_style());
  Buttons->addWidget(Add);
  Buttons->addWidget(Remove);
  Buttons->addWidget(Hint, 1);
  Layout->addLayout(Buttons);
}

// Rebuilds the table from spec_ alone: anything typed but not yet read back is lost, so a caller
// must run read_table first.
void VisualEditorDialog::fill_table() {
  const QStringList Columns = spec_.columns();
  // clear() removes the header labels along with the cells, and labels are only taken for existing
  // columns; hence the order of clearing, column count, then labels.
  table->clear();
  table->setColumnCount(int(Columns.size()));
  table->setHorizontalHeaderLabels(Columns);
  table->setRowCount(int(spec_.Rows.size()));
  for (int Row = 0; Row < spec_.Rows.size(); ++Row) {
    const QStringList& Cells = spec_.Rows[Row];
    for (int Column = 0; Column < Columns.size(); ++Column) {
      // The table takes ownership of each item. A row shorter than the columns is filled up with
      // empty cells.
      table->setItem(Row, Column, new QTableWidgetItem(Column < Cells.size() ? Cells[Column] : QString()));
    }
  }
}

QList<QStringList> VisualEditorDialog::read_table() const {
  QList<QStringList> Rows;
  for (int Row = 0; Row < table->rowCount(); ++Row) {
    QStringList Cells;
    bool HasText = false;
    for (int Column = 0; Column < table->columnCount(); ++Column) {
      const QTableWidgetItem* Item = table->item(Row, Column);
      // A row added by insertRow has no items until something is typed in it, so a null item is
      // read as an empty cell.
      Cells << (Item != nullptr ? text::strip(Item->text()) : QString());
      HasText = HasText || !Cells.back().isEmpty();
    }
    if (HasText) Rows << Cells;
  }
  return Rows;
}

// A photo path wins over the seed: the text reads "Pattern 5" for seed 5 only while no path is
// set.
QString VisualEditorDialog::picture_status_text() const {
  if (!spec_.PhotoPath.isEmpty()) return QStringLiteral("Photo: ") + spec_.PhotoPath;
  return QStringLiteral("Pattern ") + QString::number(spec_.Seed);
}

void VisualEditorDialog::on_choose_photo() {
  const QString Path = file_dialog_folder::get_open_file_name(this, QStringLiteral("Choose a photo"),
                                                             QString::fromLatin1(IMAGE_FILE_FILTER));
  // A cancelled file dialog returns an empty path; the picture then stays as it was.
  if (Path.isEmpty()) return;
  spec_.Kind = QString(VISUAL_PHOTO);
  spec_.PhotoPath = Path;
  if (picture_status != nullptr) picture_status->setText(picture_status_text());
}

void VisualEditorDialog::on_new_pattern() {
  // A seed of 1 becomes 7920, so the status text shows a new number after each click.
  spec_.Seed += 7919;
  spec_.PhotoPath.clear();
  // Undoes the switch to VISUAL_PHOTO: cover art that was replaced by a photo becomes cover art
  // again.
  spec_.Kind = original_.Kind;
  if (picture_status != nullptr) picture_status->setText(picture_status_text());
}

void VisualEditorDialog::on_series_edited() {
  if (series_field == nullptr) return;
  // Must come first: the table is read with its old columns before the new series reshape it.
  // Cells are kept by position, not by series name, and rows still blank disappear here.
  spec_.Rows = read_table();
  spec_.Series = series_names(series_field->text());
  fill_table();
}

void VisualEditorDialog::on_add_row() {
  // With 11 rows a twelfth is added; with 12 nothing happens. A record opened with more rows keeps
  // them all.
  if (table->rowCount() < MAX_ROWS) table->insertRow(table->rowCount());
}

void VisualEditorDialog::on_remove_row() {
  if (table->rowCount() == 0) return;
  const int Current = table->currentRow();
  // currentRow() is -1 when no cell is current; then the last row goes, index 4 of five.
  table->removeRow(Current >= 0 ? Current : table->rowCount() - 1);
}

void VisualEditorDialog::on_save() {
  if (!is_picture()) {
    // Read again from the field, because Save does not rely on editingFinished having been
    // handled.
    if (series_field != nullptr) spec_.Series = series_names(series_field->text());
    spec_.Title = text::strip(title_field->text());
    spec_.Rows = read_table();
    // Compared with the opened record in the same shape, so an unchanged Save of a sample whose
    // stored rows or title were not trimmed keeps it marked as sample figures.
    const VisualSpec Before = normalised(original_);
    // The sample mark is only ever removed here, never set, and a picture's mark is left alone.
    if (spec_.Rows != Before.Rows || spec_.Title != Before.Title || spec_.Series != Before.Series) {
      spec_.IsSample = false;
    }
  }
  // Filled before accept(), so a handler of the acceptance finds it; after Cancel it stays empty.
  result_spec = spec_;
  accept();
}

}  // namespace qz
