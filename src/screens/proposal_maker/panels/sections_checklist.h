#pragma once

#include <QAbstractItemView>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <nlohmann/json_fwd.hpp>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "services/document/proposal_sections.h"

class QProgressBar;
class QPushButton;

// The Sections checklist of the proposal maker's right panel (rows, drag to reorder, generation
// controls) and the donor requirements list. The widgets own no document: they turn gestures
// into requests the screen carries out and are redrawn from the document afterwards.
namespace qz::side_panels {

// Item-data roles of a checklist row.
inline constexpr int SECTION_NAME_ROLE = Qt::UserRole;
inline constexpr int SECTION_DRAGGABLE_ROLE = Qt::UserRole + 1;

inline constexpr const char* GENERATE_LABEL_NONE = "⚡ Generate section";
inline constexpr const char* GENERATE_TOOLTIP_NONE = "Select a section to generate";
inline constexpr int GENERATE_LABEL_PADDING_PX = 36;
inline constexpr const char* PAUSE_LABEL = "⏸ Pause";
inline constexpr const char* RESUME_LABEL = "▶ Resume";
inline constexpr const char* CANCEL_LABEL = "✖ Cancel";
inline constexpr const char* PAUSE_TOOLTIP = "Pause after the current section";
inline constexpr const char* RESUME_TOOLTIP = "Resume generating the remaining sections";
inline constexpr const char* PAUSE_ACCESSIBLE_NAME = "Pause generation";
inline constexpr const char* RESUME_ACCESSIBLE_NAME = "Resume generation";
inline constexpr const char* CANCEL_TOOLTIP = "Cancel remaining — finished sections are kept";
inline constexpr const char* CANCEL_ACCESSIBLE_NAME = "Cancel remaining sections";

inline constexpr const char* DRAG_HANDLE_TEXT = "≡";
inline constexpr const char* DRAG_HANDLE_TOOLTIP = "Drag to reorder";
// The badges a row shows while a generation batch runs; the screen assigns them.
inline constexpr const char* GENERATION_BADGE_QUEUED = "◻ queued";
inline constexpr const char* GENERATION_BADGE_GENERATING = "⏳ generating…";
inline constexpr const char* GENERATION_BADGE_DONE = "✅ done";
inline constexpr const char* GENERATION_BADGE_REGENERATED = "♻ regenerated";
inline constexpr const char* GENERATION_BADGE_RETRY = "⚠ retry";
inline constexpr const char* DUPLICATE_BADGE_TEXT = "⚠ duplicate heading in document";
inline constexpr const char* EMPTY_BADGE_TEXT = "▫ empty";
// Origin to badge: auto, "✎ added", "⚡ generated".
const QMap<QString, QString>& ORIGIN_BADGE_TEXT();

inline constexpr const char* DONOR_REQS_EMPTY_TEXT = "No Grant Call linked — link one to see donor requirements.";

// The progress bars' sheet: a 6 px sunken track with an accent fill and no frame.
QString thin_progress_stylesheet();

// (label, tooltip) of the Generate button for the selected Names; with WidthPx > 0 and a font
// the label is elided on the right to WidthPx in that font and always ends in "…" when cut.
std::pair<QString, QString> generate_button_text(const QStringList& Names, int WidthPx = 0,
                                                 const std::optional<QFont>& Font = std::nullopt);

}  // namespace qz::side_panels

namespace qz {

// The checkbox icon of a row: a left press says Clicked at press time and then goes on to the
// label's own handling, so the list sees the same click.
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 Q_SIGNALS:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
};

// The status badge of a row: a few words of plain text on one line, often with an emoji, that
// comes and goes as a batch runs. Its size hints are kept for each text and font it has shown,
// so that a badge shown again is not measured again: measuring a colour emoji decodes its
// picture each time.
class BadgeLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  QString hint_key() const;
  QSize kept_hint(QHash<QString, QSize>& Hints, const std::function<QSize()>& Measure) const;
};

// One checklist row: drag handle, checkbox, name and status badge. A row keeps its name and
// level; its state and whether it may be dragged can be stated again, each time with the look a
// row built in that state has.
class SectionRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SectionRowWidget(const QString& Name, bool IsSubSection = false, bool IsDraggable = false,
                            QWidget* Parent = nullptr);
  void set_state(bool IsPresent, const QString& Origin, const std::optional<QString>& GenerationBadge = std::nullopt,
                 bool IsCurrent = false, bool IsDuplicate = false, bool HasBodyContent = true);
  void set_draggable(bool IsDraggable);
  // A selected row lies on the list's accent fill: its texts take the on-accent colour there.
  void set_selected(bool IsSelected);
  bool is_sub_section() const { return is_sub_section_; }
  const QString Name;
  QLabel* drag_handle_label = nullptr;
  ClickableLabel* checkbox_label = nullptr;
  QLabel* name_label = nullptr;
  BadgeLabel* badge_label = nullptr;

 private:
  struct State {
    bool IsPresent = false;
    QString Origin;
    std::optional<QString> GenerationBadge;
    bool IsCurrent = false;
    bool IsDuplicate = false;
    bool HasBodyContent = true;
  };
  void restyle();
  bool is_sub_section_ = false;
  bool is_selected_ = false;
  State state_;
};

// The checklist's rows: as the list's own, but the style is asked where a row's widget goes only
// once for each size of row (and state of the list): a row's widget goes to the same place within
// its row as any other row's of that size. Rows that move are placed again, thousands when a
// section moves to the end of a long list.
class SectionRowPlacing : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  // A row is as tall as its hint and as wide as the list's viewport: its name wraps to the list,
  // and a row whose hint was fitted to an earlier width (it waits for its turn after a resize)
  // widens no other row.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override;
  // The style is asked again (after the list's style changed).
  void forget_placements() { shapes_.clear(); }
  // Where a row's widget goes within Option's row, when the style was asked for a row of its size
  // and state already.
  std::optional<QRect> known_place(const QStyleOptionViewItem& Option) const;
  // The widgets of rows taken from the list are let go a share at a time, a turn of the event
  // loop each: thousands let go at once (the rows of another proposal) would hold the window.
  static constexpr int ROWS_LET_GO_PER_TURN = 100;
  // Widgets of rows taken from the list that are still to be let go.
  int rows_to_let_go() const { return int(let_go_.size()); }
  // Takes in the widget of a row the list no longer knows, still shown where the row was: hidden
  // now when it is in Area (the list's view), and otherwise hidden when its share is let go.
  void let_go_later(QWidget* Editor, const QRect& Area);
  // The widgets still to be let go that lie in Area are hidden: a scroll moves every widget in
  // the list's view, those no row holds too.
  void hide_within(const QRect& Area);

 private:
  void let_go_share() const;
  void schedule_let_go_share() const;
  mutable std::vector<QPointer<QWidget>> let_go_;
  mutable bool is_letting_go_ = false;
  // Where the style puts a widget within a row of one size, for one state of the list.
  struct Shape {
    QSize Size;
    QStyle::State State;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    QFont Font;
    QMargins Inset;
  };
  mutable std::vector<Shape> shapes_;
};

// The checklist: drag-to-reorder of whole sections, reported instead of performed.
class SectionsListWidget : public QListWidget {
  Q_OBJECT
 public:
  explicit SectionsListWidget(QWidget* Parent = nullptr);
  ~SectionsListWidget() override;
  using QAbstractItemView::AboveItem;
  using QAbstractItemView::BelowItem;
  using QAbstractItemView::DropIndicatorPosition;
  using QAbstractItemView::OnItem;
  using QAbstractItemView::OnViewport;
  void set_reorder_enabled(bool IsEnabled);
  // The name of the first draggable row from Row on ("" for after the last section).
  QString before_name_for_row(int Row) const;
  // The row a drop lands in front of, from the index row under the drop (-1 for none) and the
  // indicator: count() for none, that row when above it, the next row otherwise.
  int drop_row(int IndexRow, QAbstractItemView::DropIndicatorPosition Indicator) const;
  // What a drop of the dragged Name from Source asks for: the before-name, or none when the drop
  // is refused (another source, nothing dragged) or would not move anything.
  std::optional<QString> drop_decision(const QObject* Source, const QString& Name, int IndexRow,
                                       QAbstractItemView::DropIndicatorPosition Indicator) const;
  // Lays the rows out again as the list does, but repaints only the rows that moved, not the
  // whole list: a row becoming present moves a few rows, and each row repaints its own changes.
  void doItemsLayout() override;
  // While held, the layouts rows added or moved would run one by one (each one over every row,
  // for every row added to a shown list) are owed, and the last release runs one.
  class LayoutHold {
   public:
    explicit LayoutHold(SectionsListWidget& List);
    ~LayoutHold();
    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

   private:
    QPointer<SectionsListWidget> list_;
  };
  // The layouts run since the list was made.
  int layouts_run() const { return layouts_run_; }
  // The row widgets whose places a layout looked at since the list was made.
  int rows_looked_at() const { return rows_looked_at_; }
  // Once the list narrowed or widened, or rows above the one on top grew or shrank, a row widget
  // out of view is placed later, at most ROWS_PLACED_PER_TURN a turn of the event loop: a size
  // given to thousands of rows at once lays each of them out again. A row is placed at once when
  // it comes into view.
  static constexpr int ROWS_PLACED_PER_TURN = 200;
  // True while some rows out of view wait for their places.
  bool has_rows_to_place() const { return first_waiting_row_ < count(); }
  // While set, rows are being fitted to a new width a share per turn: each share moves the rows
  // out of view, which wait for their places as after a resize.
  void set_fitting_rows(bool IsFitting) { is_fitting_rows_ = IsFitting; }
  // Takes Count rows from First on out of the list. The list hides and hands over each row's
  // widget as it takes the row, thousands in one turn when a long plan gives way to a few rows:
  // here only the widgets in view are hidden at once, and the others are hidden and let go a
  // share per turn, as the list's own are.
  void drop_rows(int First, int Count);
  // The list's model takes the rows of one removal out one at a time, each time moving every row
  // after it: a long run is taken from its end, at most this many rows a removal.
  static constexpr int ROWS_PER_REMOVAL = 256;
  const SectionRowPlacing& placing() const { return *placing_; }
  // The keys held during the click the list reports last: read from that click, not from what
  // the application last saw, which a key sent elsewhere may have left behind.
  Qt::KeyboardModifiers click_modifiers() const { return click_modifiers_; }

 Q_SIGNALS:
  void SectionDropped(const QString& Name, const QString& BeforeName);

 protected:
  void startDrag(Qt::DropActions SupportedActions) override;
  void dropEvent(QDropEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  // Places the widgets of the rows whose places may have changed since the rows were last placed:
  // the list lays its rows out top to bottom, so the rows above the first row added, taken,
  // moved or resized keep theirs, as long as the list has the same size, scroll and widest row.
  void updateEditorGeometries() override;
  // Rows that come into view take their places at once.
  void scrollContentsBy(int Dx, int Dy) override;

 private:
  // Places the row widgets from From on; with IsWaitingAllowed those out of view that would take
  // another size wait, and the first of them is noted.
  void place_rows(int From, bool IsWaitingAllowed);
  // A share of the rows that wait, placed; the next share in the next turn.
  void place_waiting_share();
  void schedule_waiting_share();
  // Shows Editor at its place in Option's row, as the list places it.
  void place_row(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex& Index);
  int first_waiting_row_ = std::numeric_limits<int>::max();
  Qt::KeyboardModifiers click_modifiers_;
  bool is_fitting_rows_ = false;
  bool is_share_scheduled_ = false;
  // The first row whose place may have changed since the rows were last placed; 0 when none is known.
  int first_unplaced_row() const;
  // Where the list draws its first row, in the viewport.
  int view_top() const;
  void note_changed_row(int Row) { first_changed_row_ = std::min(first_changed_row_, Row); }
  SectionRowPlacing* placing_ = nullptr;
  bool is_placed_ = false;
  QSize placed_size_;
  QPoint placed_scroll_;
  int placed_top_ = 0;
  int placed_width_ = 0;
  int first_changed_row_ = 0;
  int rows_looked_at_ = 0;
  QString dragged_name_;
  int layout_holds_ = 0;
  bool is_layout_owed_ = false;
  int layouts_run_ = 0;
};

// The Sections tab: the checklist with its counts and the generation controls.
class SectionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SectionsPanel(QWidget* Parent = nullptr);
  void set_reorder_enabled(bool IsEnabled);
  // Shows the rows of Sections in the given order, keeping the selection by name. A row whose
  // section is listed again keeps its widget (moved when the order changed, the fewest rows
  // moved) and is restated only when its look changed; rows are built only for sections new to
  // the list, and all of them only when a name is listed twice. At most ROWS_PER_TURN new rows
  // are built at once; the rest are built in later turns of the event loop, so that the window
  // answers while a list of thousands of sections fills. A later turn goes on after the rows the
  // turn before it left in place: its work is its own rows', however long the list.
  void render_sections(const std::vector<SectionStatus>& Sections, const QString& CurrentSectionName = {},
                       const std::optional<QMap<QString, QString>>& GenerationBadges = std::nullopt,
                       const std::optional<QSet<QString>>& DraggableNames = std::nullopt);
  static constexpr int ROWS_PER_TURN = 60;
  // True while rows of the last render are still to be built.
  bool is_filling() const { return !pending_rows_.empty(); }
  // The selected rows that may be generated, top to bottom.
  QStringList selected_generatable_names() const;
  void set_generating(bool IsGenerating);
  void set_warming_up();
  void set_generation_progress(int CurrentIndex, int Total, const QString& SectionName);
  bool is_generating() const { return is_generating_; }
  bool is_paused() const { return is_paused_; }
  // The badge the last render gave a row, empty for none (for checks and the screenshots).
  QString badge_of(const QString& Name) const;
  // Selects exactly the rows of Names (as a Ctrl-click would).
  void select_sections(const QStringList& Names);
  SectionRowWidget* row_widget(const QString& Name) const;
  QListWidgetItem* item_of(const QString& Name) const;
  int generate_label_width() const;
  int queue_button_min_width(QPushButton* Button) const;
  // Gives every row the height its name takes wrapped to the list's width.
  void fit_rows_to_width();
  // After the list's width changed, the rows in view are fitted to it at once and the others at
  // most ROWS_FITTED_PER_TURN a turn of the event loop: measuring thousands of wrapped names in
  // one turn would hold the window while a user drags the panel's edge.
  static constexpr int ROWS_FITTED_PER_TURN = 200;
  // True while rows out of view are still to be fitted to the list's width.
  bool is_fitting() const { return fit_width_ > 0; }
  // The rows whose wrapped height was measured since the panel was made: a resize shows none of
  // that work, only its result.
  int rows_measured() const { return rows_measured_; }
  static QFont bold_font(QFont Font);

  QProgressBar* progress_bar = nullptr;
  QLabel* count_label = nullptr;
  QPointer<SectionsListWidget> list_widget;
  QProgressBar* generation_progress_bar = nullptr;
  QLabel* generation_status_label = nullptr;
  QPushButton* generate_button = nullptr;
  QPushButton* pause_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* add_custom_section_button = nullptr;

 Q_SIGNALS:
  void GenerateRequested(const QStringList& SectionNames);
  void SectionMoveRequested(const QString& Name, const QString& BeforeName);
  void CustomSectionAddRequested(const QString& Name);
  void SectionCheckboxClicked(const QString& Name);
  void SectionJumpRequested(const QString& Name);
  void SectionRemoveRequested(const QString& Name);
  void PauseRequested();
  void ResumeRequested();
  void CancelRequested();

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 public:
  // Return or Enter on the list routes its current row.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Gesture handlers, reached from the list's signals (public so checks can drive them).
  void activate(const QString& Name);
  void on_item_clicked(QListWidgetItem* Item);
  void on_item_double_clicked(QListWidgetItem* Item);
  void on_context_menu_requested(const QPoint& Position);
  void on_add_custom_section_clicked();
  void on_section_dropped(const QString& Name, const QString& BeforeName);
  void on_generate_clicked();
  void on_pause_clicked();

 private:
  void fit_row_to_width(QListWidgetItem* Item, QWidget* Row) const;
  // The list's width changed: the rows in view are fitted now, the others in later turns.
  void refit_for_width();
  // Fits the next share of rows to fit_width_, true when any took a new hint; the list's layout
  // is the caller's.
  bool fit_rows_share();
  void fit_share();
  void schedule_fit_share();
  void set_fit_width(int Width);
  // The row's hint: its height wrapped to the list's width once the list has one.
  QSize fitted_row_hint(QWidget* Row) const;
  struct RowState {
    bool IsPresent = false;
    bool HasBodyContent = false;
  };
  // Everything a row shows; equal looks draw the same row.
  struct RowLook {
    bool IsPresent = false;
    QString Origin;
    std::optional<QString> Badge;
    bool IsCurrent = false;
    bool IsDuplicate = false;
    bool HasBodyContent = false;
    bool IsDraggable = false;
    bool operator==(const RowLook&) const = default;
  };
  struct RowPlan {
    QString Name;
    bool IsSubSection = false;
    RowLook Look;
  };
  void build_ui();
  // Moves, adds and drops rows until the list holds Plan's rows in Plan's order, building at most
  // MaxNewRows rows (IsComplete false when some are left); false, with the list as it was, when
  // Plan names a row twice. From >= 0 goes on after the list's first From rows, which are Plan's
  // own as the turn before this one left them.
  bool update_rows(const std::vector<RowPlan>& Plan, int From, int MaxNewRows, bool& IsComplete);
  // Brings the list to Plan: rows kept, moved and dropped, new ones built up to ROWS_PER_TURN; the
  // rest wait in pending_rows_ for the next turn. IsGoingOn: Plan is the pending rows of the turn
  // before.
  void fill_rows(std::vector<RowPlan> Plan, bool IsGoingOn);
  void fill_pending_rows();
  // Builds the list afresh for a Plan that names a row twice, at most MaxNewRows rows in one turn:
  // a list that already starts with Plan's first rows (an earlier turn of the same rebuild) goes
  // on after them, From of them when known. False while rows are left.
  bool rebuild_rows(const std::vector<RowPlan>& Plan, int From, int MaxNewRows);
  // Gives the rows of the list from First to Last their widgets' selected look.
  void mark_selected_rows(int First, int Last);
  // A new row for Plan at Index, in Plan's look.
  void insert_row(int Index, const RowPlan& Plan);
  void apply_look(QListWidgetItem* Item, SectionRowWidget* Row, const RowPlan& Plan);
  bool is_present(const QString& Name) const;
  bool is_generatable(const QString& Name) const;
  void refresh_generate_button_text();
  void set_pause_button_state(bool IsPaused);

  bool is_generating_ = false;
  bool is_paused_ = false;
  QHash<QString, RowState> row_state_;
  QHash<QString, QString> badges_;
  // The look each row was last given, by name.
  QHash<QString, RowLook> looks_;
  // The rows of the last render while some are still to be built.
  std::vector<RowPlan> pending_rows_;
  // While rows are pending: the list's first filled_rows_ rows are theirs, in their order and
  // looks, and the list held list_rows_left_ rows when the last turn ended; is_rebuilding_ says
  // the rows are built afresh (a name listed twice).
  int filled_rows_ = 0;
  int list_rows_left_ = 0;
  bool is_rebuilding_ = false;
  // The names selected when a rebuild began: the rows built for them in later turns are selected.
  QSet<QString> rebuild_selection_;
  bool is_fill_scheduled_ = false;
  // While rows are still to be fitted: the width they are fitted to and the next row to look at.
  int fit_width_ = 0;
  int next_fit_row_ = 0;
  bool is_fit_scheduled_ = false;
  mutable int rows_measured_ = 0;
};

// The Donor Reqs tab: the linked call's requirement points, met ones struck out in grey.
class DonorReqsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DonorReqsPanel(QWidget* Parent = nullptr);
  ~DonorReqsPanel() override;
  // Shows the rows. A panel behind another tab of a shown window takes them when it is shown
  // itself; rows equal to those shown leave the list as it is.
  void set_requirements(const std::vector<nlohmann::ordered_json>& Compliance);
  // (Met, Total).
  static std::pair<int, int> compliance_counts(const std::vector<nlohmann::ordered_json>& Compliance);
  QPointer<QListWidget> list_widget;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void rebuild(const std::vector<nlohmann::ordered_json>& Compliance);
  std::optional<std::vector<nlohmann::ordered_json>> shown_;
  std::optional<std::vector<nlohmann::ordered_json>> pending_;
};

}  // namespace qz
