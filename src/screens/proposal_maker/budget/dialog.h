#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QMetaObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/budget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;

Q_DECLARE_METATYPE(qz::BudgetLinePtr)

namespace qz {

class LocaleService;

namespace budget_dialog {

inline constexpr int COLUMN_CATEGORY = 0;
inline constexpr int COLUMN_AMOUNT = 1;
inline constexpr int COLUMN_PERCENT = 2;
// Always the last column.
inline constexpr int COLUMN_LOCK = 3;
inline constexpr int COLUMN_COUNT = 4;
inline constexpr const char* COLUMN_HEADERS[COLUMN_COUNT] = {"Category", "Amount", "%", "Lock"};
// The item role under which a cell gives its row's own record (a BudgetLinePtr).
inline constexpr int LINE_ROLE = Qt::UserRole + 1;

inline constexpr int MIN_DIALOG_WIDTH = 900;
inline constexpr int MIN_DIALOG_HEIGHT = 600;
inline constexpr double DIALOG_SCREEN_RATIO = 0.72;
inline constexpr const char* SETTINGS_GEOMETRY_KEY = "ZozozuviVazaz/BudgetEditorGeometry";
inline constexpr const char* ADD_CATEGORY_LABEL = "＋ Add category";
inline constexpr const char* ADD_SUBCATEGORY_LABEL = "＋ Add sub-category";
inline constexpr const char* REMOVE_ROW_LABEL = "🗑 Remove row";
inline constexpr const char* ADD_TAB_LABEL = "＋ Add section tab";
inline constexpr const char* ADD_TAB_TOOLTIP = "For donors who split the budget, e.g. Year 1 / Year 2";
inline constexpr int TOTAL_INPUT_MAX_DIGITS = 30;
inline constexpr int TOTAL_INPUT_MAX_LENGTH = 64;
inline constexpr int TOTAL_INPUT_PADDING_PX = 28;
inline constexpr int TOTAL_LIVE_RESCALE_DELAY_MS = 250;
inline constexpr double PIE_LABEL_RADIUS_RATIO = 0.62;
inline constexpr int PIE_HOVER_OFFSET_PX = 6;
inline constexpr int PIE_MARGIN_PX = 20;
inline constexpr const char* REMAINING_LABEL_ACCESSIBLE_NAME = "Remaining share of total grant";
inline constexpr const char* LOCK_ALL_LABEL = "Lock all";
inline constexpr const char* LOCK_ALL_TOOLTIP = "Lock every row's percentage. Unlocking any row clears this.";
inline constexpr const char* LOCK_TOOLTIP = "A locked row keeps its amount when another row is edited";
inline constexpr const char* NEW_CATEGORY_NAME = "New category";
inline constexpr const char* NEW_SUBCATEGORY_NAME = "New sub-category";
inline constexpr const char* NO_SUBCATEGORY_PARENT_HINT = "Select the category the sub-category belongs to first.";
inline constexpr const char* NO_ROW_TO_REMOVE_HINT = "Select a row to remove.";

// The dialog's preferred size on a screen whose available area is Available: 72 % of each side
// (whole pixels, truncated), never below the minimum size.
QSize size_hint_for(const QSize& Available);
// Where a window whose frame is Frame goes so that all of it lies in Available: its size capped
// at Available's, then moved in by the least distance. A frame that fits stays as it is.
QRect fitted_frame(const QRect& Frame, const QRect& Available);
// A percentage as the dialog writes it: the budget's percent places, no sign.
QString percent_text(double Percent);
// A new line named Name at the end of Budget, on SectionTab, under the line whose local id is
// ParentLocalId (0: a category of its own), with a local id of its own.
BudgetLinePtr append_line(ProposalBudget& Budget, const QString& Name, const QString& SectionTab,
                          std::int64_t ParentLocalId = 0);

}  // namespace budget_dialog

// The rows of one section tab of a budget as a table: each top-level row followed by its
// sub-categories. Every amount or percentage edit is handed to the budget arithmetic; the model
// itself only shows what the records hold.
class BudgetTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Budget is edited in place and must outlive the model.
  BudgetTableModel(ProposalBudget& Budget, QString SectionTab, int Decimals, QObject* Parent = nullptr);

  void rebuild();
  BudgetLinePtr line_at(int Row) const;
  static bool is_child(const ProposalBudgetLine& Line);
  bool has_children(const ProposalBudgetLine& Line) const;
  bool are_all_locked() const;
  void set_all_locked(bool IsLocked);
  const QString& section_tab() const { return section_tab_; }

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

  int add_category(const QString& Name = QString::fromUtf8(budget_dialog::NEW_CATEGORY_NAME));
  // -1 when ParentRow is not a row.
  int add_subcategory(int ParentRow, const QString& Name = QString::fromUtf8(budget_dialog::NEW_SUBCATEGORY_NAME));
  bool remove_row(int Row);
  // Re-rounds the tab's top-level rows against the total after the total changed elsewhere.
  void resettle();

 Q_SIGNALS:
  void EditRejected(const QString& Message);

 private:
  bool set_number(const BudgetLinePtr& Line, int Column, double Value);
  int top_level_index(const BudgetLinePtr& Line) const;
  BudgetLines sibling_rows(const BudgetLinePtr& Line) const;
  Money total_for(const BudgetLinePtr& Line) const;
  BudgetLinePtr parent_of(const BudgetLinePtr& Line) const;
  // The line's row in the table; rowCount() when it is not shown.
  int row_of(const BudgetLinePtr& Line) const;

  ProposalBudget& budget_;
  QString section_tab_;
  int decimals_ = 2;
  BudgetLines rows_;
};

// The amount cell's editor: a number in the currency's decimals, no symbol.
class AmountDelegate : public QStyledItemDelegate {
 public:
  explicit AmountDelegate(int Decimals, QObject* Parent = nullptr);
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;

 private:
  int decimals_;
};

// The percentage cell's editor: one decimal, so a typed 12.5 stays 12.5.
class PercentDelegate : public QStyledItemDelegate {
 public:
  explicit PercentDelegate(QObject* Parent = nullptr);
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
};

// The allocation pie of one section tab: a slice per top-level row with an amount, in row order
// and in the row's swatch colour, and a grey last slice for what is not allocated yet. It only
// shows; it changes nothing and emits nothing.
class BudgetPieChart : public QWidget {
  Q_OBJECT
 public:
  // One slice's place in degrees (0 at three o'clock, counter-clockwise positive); spans run
  // clockwise from twelve o'clock, so they are negative.
  struct Span {
    BudgetLinePtr Line;
    double StartDegrees = 0;
    double SpanDegrees = 0;
  };

  explicit BudgetPieChart(QWidget* Parent = nullptr);
  void set_lines(const BudgetLines& Lines, Money TotalAmount = {}, double UnallocatedPercent = 0);
  bool is_unallocated(const BudgetLinePtr& Line) const;
  // The slice under Point (widget coordinates, the unmoved circle), or null.
  BudgetLinePtr line_at(const QPointF& Point) const;

  // The geometry and texts painting and hit testing share.
  BudgetLines all_slices() const;
  QString describe() const;
  QRectF pie_rect() const;
  std::vector<Span> slice_spans() const;
  QString hover_text(const ProposalBudgetLine& Line) const;
  // Where the label of a span is centred, with the hovered slice's outward move; the label is
  // left out (none) when its arc is too short for Text's width.
  std::optional<QPointF> label_centre(const Span& Slice, std::size_t SpanCount, double TextWidth) const;
  BudgetLinePtr hovered_line() const { return hovered_line_; }

 protected:
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  struct Slice {
    BudgetLinePtr Line;
    int ColorPosition = 0;
  };
  void paint(QPainter& Painter);
  void paint_labels(QPainter& Painter, const QRectF& Rect, const std::vector<Span>& Spans);
  QPointF hover_offset(const Span& Slice, std::size_t SpanCount) const;
  QString slice_color(const BudgetLinePtr& Line) const;

  std::vector<Slice> lines_;
  BudgetLinePtr unallocated_line_;
  BudgetLinePtr hovered_line_;
};

// The modal Budget Editor: one table per section tab of the budget it is given, the pie of the
// tab on show, the template chooser and the grant total that re-allocates every row while it is
// typed. It edits its own budget in place; the opener keeps it only on Save. It never touches
// the database or the document.
class BudgetEditorDialog : public QDialog {
  Q_OBJECT
 public:
  BudgetEditorDialog(ProposalBudget Budget, std::vector<BudgetTemplate> Templates, int Decimals,
                     QWidget* Parent = nullptr);
  ~BudgetEditorDialog() override;

  const ProposalBudget& budget() const { return budget_; }
  ProposalBudget& budget() { return budget_; }
  BudgetTableModel* current_model() const;
  QTableView* current_view() const;
  QCheckBox* current_lock_all_toggle() const;
  const std::vector<BudgetTableModel*>& models() const { return models_; }
  const std::vector<QTableView*>& views() const { return views_; }
  const std::vector<QCheckBox*>& lock_all_toggles() const { return lock_all_toggles_; }
  // Makes row Row's amount cell current in the tab on show, without opening an editor.
  void focus_row(int Row);
  QSize sizeHint() const override;
  void done(int Result) override;
  // Shrinks and moves the dialog, frame included, into Available (a screen's usable area), so
  // that a size or place remembered from a larger screen never hides Save and Cancel.
  void fit_into(const QRect& Available);

  // What the controls run, reachable so that tests drive the dialog without a person.
  void on_template_activated(int Index);
  void on_total_typed();
  bool apply_typed_total();
  void on_total_edited();
  void cancel_total_edit();
  bool is_total_edit_open() const { return total_edit_anchor_.has_value(); }
  void refresh_all_rows();
  void refresh_footer();
  void show_inline_hint(const QString& Message);
  void on_add_category();
  void on_add_subcategory();
  void on_remove_row();
  void on_add_section_tab();
  void on_reset();
  QString plain_total_text() const;
  int total_input_width() const;
  static void sync_lock_all(BudgetTableModel& Model, QCheckBox& LockAllToggle);

  QComboBox* template_combo = nullptr;
  QLineEdit* total_input = nullptr;
  QSplitter* splitter = nullptr;
  QTabWidget* tabs = nullptr;
  BudgetPieChart* chart = nullptr;
  QLabel* remaining_label = nullptr;
  QLabel* footer_label = nullptr;
  QLabel* hint_label = nullptr;
  QPushButton* add_category_button = nullptr;
  QPushButton* add_subcategory_button = nullptr;
  QPushButton* remove_row_button = nullptr;
  QPushButton* add_tab_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* reset_button_ = nullptr;
  QTimer* total_rescale_timer_ = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // The budget as a total edit found it: the total and every row's amount and share, the rows
  // held by identity.
  struct AnchorLine {
    BudgetLinePtr Line;
    Money Amount;
    double Percent = 0;
  };
  struct TotalAnchor {
    Money AnchorTotal;
    std::vector<AnchorLine> AnchorLines;
  };

  void build_ui();
  QLayout* build_top_row();
  void rebuild_tabs();
  QWidget* build_section_page(const QString& SectionTab);
  QTableView* build_table(BudgetTableModel* Model);
  bool restore_total_anchor();
  void select_total_text();
  void restore_geometry();
  QString current_section_tab() const;
  std::pair<QString, QString> remaining_text_and_color(const QString& SectionTab) const;
  void refresh_remaining_label(const QString& SectionTab);
  void select_applied_template();
  // The row of the current cell of the tab on show; none, with Hint shown, when there is none.
  std::optional<int> selected_row(const char* Hint);

  ProposalBudget budget_;
  std::vector<BudgetTemplate> templates_;
  int decimals_ = 2;
  std::vector<BudgetTableModel*> models_;
  std::vector<QTableView*> views_;
  std::vector<QCheckBox*> lock_all_toggles_;
  LocaleService& locale_;
  std::optional<TotalAnchor> total_edit_anchor_;
  QMetaObject::Connection tab_change_connection_;
};

}  // namespace qz
