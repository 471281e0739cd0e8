// The checklist's list: where its row widgets are placed and when they are let go, drag to
// reorder, and the rows the panel builds, keeps, moves and drops in turns.
#include "screens/proposal_maker/panels/sections_checklist.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/guarded.h"
#include "core/qt_connect.h"

namespace qz {

using namespace side_panels;

// ---- List with drag to reorder -----------------------------------------------------------------

void SectionRowPlacing::updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                                             const QModelIndex& Index) const {
  guarded(QStringLiteral("section row placed"), [&] {
    if (Editor == nullptr) return;
    // The style places a row's widget from the row's place and the list's state alone: the items
    // carry no text, picture or check of their own.
    for (const Shape& Known : shapes_) {
      if (Known.Size == Option.rect.size() && Known.State == Option.state && Known.Direction == Option.direction &&
          Known.Font == Option.font) {
        Editor->setGeometry(Option.rect.marginsRemoved(Known.Inset));
        return;
      }
    }
    QStyledItemDelegate::updateEditorGeometry(Editor, Option, Index);
    const QRect Given = Option.rect;
    const QRect Placed = Editor->geometry();
    // A widget with a size limit of its own may not be where the style put it: it is asked each
    // time.
    if (Editor->minimumSize() != QSize(0, 0) || Editor->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
      return;
    // Rows come in a few heights: the name on one line, two or three.
    if (shapes_.size() >= 32) shapes_.clear();
    shapes_.push_back(Shape{Given.size(), Option.state, Option.direction, Option.font,
                            QMargins(Placed.left() - Given.left(), Placed.top() - Given.top(),
                                     Given.right() - Placed.right(), Given.bottom() - Placed.bottom())});
  });
}

QSize SectionRowPlacing::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  return guarded(QStringLiteral("section row size"), [&] {
           const QSize Hint = QStyledItemDelegate::sizeHint(Option, Index);
           const auto* List = qobject_cast<const QAbstractItemView*>(parent());
           const int Width = List != nullptr ? List->viewport()->width() : 0;
           if (Width <= 0 || !Index.data(Qt::SizeHintRole).isValid()) return Hint;
           return QSize(Width, Hint.height());
         })
      .value_or(QSize());
}

std::optional<QRect> SectionRowPlacing::known_place(const QStyleOptionViewItem& Option) const {
  for (const Shape& Known : shapes_)
    if (Known.Size == Option.rect.size() && Known.State == Option.state && Known.Direction == Option.direction &&
        Known.Font == Option.font)
      return Option.rect.marginsRemoved(Known.Inset);
  return std::nullopt;
}

void SectionRowPlacing::destroyEditor(QWidget* Editor, const QModelIndex& Index) const {
  Q_UNUSED(Index);
  guarded(QStringLiteral("section row let go"), [&] {
    if (Editor == nullptr) return;
    // The list has hidden it already.
    let_go_.emplace_back(Editor);
    if (!std::exchange(is_letting_go_, true)) schedule_let_go_share();
  });
}

void SectionRowPlacing::schedule_let_go_share() const {
  QTimer::singleShot(0, this, [this] { guarded(QStringLiteral("section rows let go"), [this] { let_go_share(); }); });
}

void SectionRowPlacing::let_go_later(QWidget* Editor, const QRect& Area) {
  if (Editor == nullptr) return;
  // No longer the list's: it takes no more of the list's editing keys.
  Editor->removeEventFilter(this);
  // Whether it was hidden itself, not whether it is seen: a panel behind another tab shows its
  // widgets again with the tab.
  if (!Editor->isHidden() && Editor->geometry().intersects(Area)) Editor->hide();
  let_go_.emplace_back(Editor);
  if (!std::exchange(is_letting_go_, true)) schedule_let_go_share();
}

void SectionRowPlacing::hide_within(const QRect& Area) {
  for (const QPointer<QWidget>& Editor : let_go_)
    if (!Editor.isNull() && !Editor->isHidden() && Editor->geometry().intersects(Area)) Editor->hide();
}

void SectionRowPlacing::let_go_share() const {
  const std::size_t Share = std::min(let_go_.size(), std::size_t(ROWS_LET_GO_PER_TURN));
  // Each goes as the list lets its row widgets go: once the event loop is back where it was. One
  // taken from the list out of view is still shown there until now.
  for (std::size_t I = 0; I < Share; ++I) {
    if (let_go_[I].isNull()) continue;
    let_go_[I]->hide();
    let_go_[I]->deleteLater();
  }
  let_go_.erase(let_go_.begin(), let_go_.begin() + std::ptrdiff_t(Share));
  if (let_go_.empty()) {
    is_letting_go_ = false;
    return;
  }
  schedule_let_go_share();
}

SectionsListWidget::SectionsListWidget(QWidget* Parent) : QListWidget(Parent), placing_(new SectionRowPlacing(this)) {
  setItemDelegate(placing_);
  set_reorder_enabled(true);
  const QAbstractItemModel* Rows = model();
  qz::connect(Rows, &QAbstractItemModel::rowsInserted, this,
              [this](const QModelIndex&, int First, int) { note_changed_row(First); });
  qz::connect(Rows, &QAbstractItemModel::rowsRemoved, this,
              [this](const QModelIndex&, int First, int) { note_changed_row(First); });
  qz::connect(Rows, &QAbstractItemModel::rowsMoved, this,
              [this](const QModelIndex&, int First, int, const QModelIndex&, int To) {
                note_changed_row(std::min(First, To));
              });
  qz::connect(Rows, &QAbstractItemModel::dataChanged, this,
              [this](const QModelIndex& TopLeft, const QModelIndex&) { note_changed_row(std::max(TopLeft.row(), 0)); });
  qz::connect(Rows, &QAbstractItemModel::layoutChanged, this, [this] { note_changed_row(0); });
  qz::connect(Rows, &QAbstractItemModel::modelReset, this, [this] { note_changed_row(0); });
}

SectionsListWidget::~SectionsListWidget() {
  // The rows' model goes with the list's base, after this part of it: the reset it reports then
  // must not reach the handlers above, which read this part.
  if (QAbstractItemModel* Rows = model()) QObject::disconnect(Rows, nullptr, this, nullptr);
}

void SectionsListWidget::changeEvent(QEvent* Event) {
  // A new style or font may place the rows' widgets elsewhere in places that did not change.
  guarded(QStringLiteral("sections list restyled"), [&] {
    if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::FontChange) {
      placing_->forget_placements();
      is_placed_ = false;
    }
  });
  QListWidget::changeEvent(Event);
}

void SectionsListWidget::mouseReleaseEvent(QMouseEvent* Event) {
  // The release is what reports the click, so its keys are the ones the click was made with.
  guarded(QStringLiteral("sections list click"), [&] { click_modifiers_ = Event->modifiers(); });
  QListWidget::mouseReleaseEvent(Event);
}

int SectionsListWidget::first_unplaced_row() const {
  // Every row is as wide as the widest one or the list: a wider row widens all of them.
  const QPoint Scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  if (!is_placed_ || viewport()->size() != placed_size_ || Scrolled != placed_scroll_ ||
      contentsSize().width() != placed_width_)
    return 0;
  return std::min(first_changed_row_, count());
}

int SectionsListWidget::view_top() const { return count() > 0 ? visualRect(model()->index(0, 0)).top() : 0; }

void SectionsListWidget::updateEditorGeometries() {
  guarded(QStringLiteral("sections list rows placed"), [this] {
    // The layout the list owes places the rows when it runs.
    if (layout_holds_ > 0) {
      is_layout_owed_ = true;
      return;
    }
    if (first_unplaced_row() < count()) {
      // A layout still to run places the rows itself.
      executeDelayedItemsLayout();
      // The list scrolls a row at a time: rows that grow, shrink, come or go above the one on top
      // move every row, those above them too. A new size wraps every row again, and while rows
      // are fitted to it a share per turn each share moves them all: the rows out of view are
      // placed in later turns then.
      const bool IsShifted = is_placed_ && view_top() != placed_top_;
      const bool IsWaitingAllowed = is_placed_ && (viewport()->size() != placed_size_ || is_fitting_rows_);
      place_rows(IsShifted ? 0 : first_unplaced_row(), IsWaitingAllowed);
    }
    is_placed_ = true;
    placed_top_ = view_top();
    placed_size_ = viewport()->size();
    placed_scroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    placed_width_ = contentsSize().width();
    first_changed_row_ = std::numeric_limits<int>::max();
  });
}

void SectionsListWidget::place_rows(int From, bool IsWaitingAllowed) {
  // As the list places its rows' widgets, from From on.
  QStyleOptionViewItem Option;
  initViewItemOption(&Option);
  const QRect View = viewport()->rect();
  std::vector<QWidget*> Hidden;
  for (int Row = From; Row < count(); ++Row) {
    const QModelIndex Index = model()->index(Row, 0);
    QWidget* Editor = indexWidget(Index);
    if (Editor == nullptr) continue;
    Option.rect = visualRect(Index);
    if (!Option.rect.isValid()) {
      ++rows_looked_at_;
      Hidden.push_back(Editor);
      continue;
    }
    // Out of view where it stands and where it goes: unseen either way until its turn comes.
    if (IsWaitingAllowed && Editor->isVisible() && !Option.rect.intersects(View) && !Editor->geometry().intersects(View)) {
      first_waiting_row_ = std::min(first_waiting_row_, Row);
      continue;
    }
    place_row(Editor, Option, Index);
  }
  for (QWidget* Editor : Hidden) Editor->hide();
  if (has_rows_to_place() && !std::exchange(is_share_scheduled_, true)) schedule_waiting_share();
}

void SectionsListWidget::schedule_waiting_share() {
  QTimer::singleShot(0, this, [this] {
    guarded(QStringLiteral("sections list rows placed in turns"), [this] { place_waiting_share(); });
  });
}

void SectionsListWidget::place_row(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex& Index) {
  ++rows_looked_at_;
  Editor->show();
  if (QAbstractItemDelegate* Delegate = itemDelegateForIndex(Index)) Delegate->updateEditorGeometry(Editor, Option, Index);
}

void SectionsListWidget::place_waiting_share() {
  is_share_scheduled_ = false;
  if (!has_rows_to_place()) return;
  // A layout still to run places them itself; one that runs now places the rows it moves.
  executeDelayedItemsLayout();
  if (!has_rows_to_place()) return;
  int Row = std::exchange(first_waiting_row_, std::numeric_limits<int>::max());
  QStyleOptionViewItem Option;
  initViewItemOption(&Option);
  std::vector<QWidget*> Hidden;
  // The rows from the first that waits: those not where the list draws them are placed, a share
  // of them, and the rest wait for the next turn.
  for (int Placed = 0; Row < count() && Placed < ROWS_PLACED_PER_TURN; ++Row) {
    const QModelIndex Index = model()->index(Row, 0);
    QWidget* Editor = indexWidget(Index);
    if (Editor == nullptr) continue;
    Option.rect = visualRect(Index);
    if (!Option.rect.isValid()) {
      Hidden.push_back(Editor);
      continue;
    }
    const std::optional<QRect> Place = placing_->known_place(Option);
    if (Place && *Place == Editor->geometry() && Editor->isVisible()) continue;
    ++Placed;
    place_row(Editor, Option, Index);
  }
  for (QWidget* Editor : Hidden) Editor->hide();
  if (Row >= count()) return;
  first_waiting_row_ = Row;
  is_share_scheduled_ = true;
  schedule_waiting_share();
}

void SectionsListWidget::drop_rows(int First, int Count) {
  const int End = std::min(First + Count, count());
  if (First < 0 || First >= End) return;
  const QRect View = viewport()->rect();
  for (int Row = First; Row < End; ++Row) {
    QWidget* Editor = indexWidget(model()->index(Row, 0));
    if (Editor == nullptr) continue;
    // The list forgets the widget as it forgets one that is gone: it no longer places it, nor
    // hides it and hands it over when its row is taken.
    editorDestroyed(Editor);
    placing_->let_go_later(Editor, View);
  }
  for (int Last = End; Last > First;) {
    const int From = std::max(First, Last - ROWS_PER_REMOVAL);
    model()->removeRows(From, Last - From);
    Last = From;
  }
}

void SectionsListWidget::scrollContentsBy(int Dx, int Dy) {
  QListWidget::scrollContentsBy(Dx, Dy);
  guarded(QStringLiteral("sections list scrolled"), [this] {
    // The scroll moved every widget in the view, those of rows taken that are still shown out of
    // view too: one it brought into view is hidden before it is painted.
    if (placing_->rows_to_let_go() > 0) placing_->hide_within(viewport()->rect());
    // A waiting row brought into view, or brought there by the scroll where it stands, is placed
    // now; the others wait on.
    if (!has_rows_to_place() || layout_holds_ > 0) return;
    const int First = std::exchange(first_waiting_row_, std::numeric_limits<int>::max());
    place_rows(First, true);
    placed_scroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    placed_top_ = view_top();
  });
}

void SectionsListWidget::set_reorder_enabled(bool IsEnabled) {
  setDragEnabled(IsEnabled);
  setAcceptDrops(IsEnabled);
  setDropIndicatorShown(IsEnabled);
  setDragDropMode(IsEnabled ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

QString SectionsListWidget::before_name_for_row(int Row) const {
  for (int I = std::max(Row, 0); I < count(); ++I) {
    const QListWidgetItem* Row = item(I);
    if (Row->data(SECTION_DRAGGABLE_ROLE).toBool()) return Row->data(SECTION_NAME_ROLE).toString();
  }
  return {};
}

int SectionsListWidget::drop_row(int IndexRow, QAbstractItemView::DropIndicatorPosition Indicator) const {
  if (IndexRow < 0) return count();
  return Indicator == QAbstractItemView::AboveItem ? IndexRow : IndexRow + 1;
}

std::optional<QString> SectionsListWidget::drop_decision(const QObject* Source, const QString& Name, int IndexRow,
                                                         QAbstractItemView::DropIndicatorPosition Indicator) const {
  if (Source != this || Name.isEmpty()) return std::nullopt;
  const QString Before = before_name_for_row(drop_row(IndexRow, Indicator));
  if (Before == Name) return std::nullopt;
  return Before;
}

SectionsListWidget::LayoutHold::LayoutHold(SectionsListWidget& List) : list_(&List) { ++List.layout_holds_; }

SectionsListWidget::LayoutHold::~LayoutHold() {
  if (list_.isNull() || --list_->layout_holds_ > 0 || !std::exchange(list_->is_layout_owed_, false)) return;
  guarded(QStringLiteral("sections list layout"), [this] { list_->doItemsLayout(); });
}

void SectionsListWidget::doItemsLayout() {
  if (layout_holds_ > 0) {
    is_layout_owed_ = true;
    return;
  }
  ++layouts_run_;
  // The list lays every row out again after a row was added, taken or moved, and repaints the
  // whole viewport, every row widget with it. Here each row widget's place is compared before and
  // after, and only the places that changed are repainted; what a row shows repaints itself. The
  // rows above the first one changed keep their places.
  const int First = first_unplaced_row();
  std::vector<std::pair<QPointer<QWidget>, QRect>> Before;
  for (int I = First; I < count(); ++I)
    if (QWidget* Row = itemWidget(item(I))) Before.emplace_back(Row, Row->geometry());
  QWidget* Surface = viewport();
  const QPoint Scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const bool WasQuiet = Surface->testAttribute(Qt::WA_UpdatesDisabled);
  Surface->setAttribute(Qt::WA_UpdatesDisabled, true);
  QListWidget::doItemsLayout();
  Surface->setAttribute(Qt::WA_UpdatesDisabled, WasQuiet);
  if (WasQuiet) return;
  // A scroll or a row without a widget: the whole list, as the list would.
  bool IsWhole = Scrolled != QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()) ||
                 int(Before.size()) != count() - First;
  QRegion Changed;
  for (const auto& [Row, Was] : Before) {
    if (Row.isNull()) {
      IsWhole = true;
      break;
    }
    if (Row->geometry() != Was) Changed += QRegion(Was).united(Row->geometry());
  }
  if (IsWhole) {
    Surface->update();
  } else if (!Changed.isEmpty()) {
    Surface->update(Changed);
  }
}

void SectionsListWidget::startDrag(Qt::DropActions SupportedActions) {
  QListWidgetItem* Current = currentItem();
  if (Current == nullptr || !Current->data(SECTION_DRAGGABLE_ROLE).toBool()) return;
  dragged_name_ = Current->data(SECTION_NAME_ROLE).toString();
  QListWidget::startDrag(SupportedActions);
  dragged_name_.clear();
}

void SectionsListWidget::dropEvent(QDropEvent* Event) {
  guarded(QStringLiteral("section drop"), [&] {
    const QString Name = dragged_name_;
    if (Event->source() != this || Name.isEmpty()) {
      Event->ignore();
      return;
    }
    const QModelIndex Index = indexAt(Event->position().toPoint());
    const std::optional<QString> Before =
        drop_decision(Event->source(), Name, Index.isValid() ? Index.row() : -1, dropIndicatorPosition());
    // The list never moves a row itself: a row's widget would not travel with it, and the rows
    // are rebuilt from the document anyway.
    Event->setDropAction(Qt::IgnoreAction);
    Event->accept();
    if (Before) Q_EMIT SectionDropped(Name, *Before);
  });
}

// ---- The panel's rows ---------------------------------------------------------------------------

void SectionsPanel::fill_rows(std::vector<RowPlan> Plan, bool IsGoingOn) {
  bool IsComplete = true;
  {
    const SectionsListWidget::LayoutHold Hold(*list_widget);
    // A later turn of the same fill goes on after the rows the turn before it left in place,
    // unless the list changed meanwhile; anything else starts from the list's first row.
    const int Rows = list_widget->count();
    const bool IsInPlace =
        IsGoingOn && Rows == list_rows_left_ && filled_rows_ <= Rows && filled_rows_ <= int(Plan.size()) &&
        (filled_rows_ == 0 || list_widget->item(filled_rows_ - 1)->data(SECTION_NAME_ROLE).toString() ==
                                  Plan[std::size_t(filled_rows_ - 1)].Name);
    // Rows waiting to be fitted to a new width are fitted in the same layout as the rows built.
    if (is_fitting() && list_widget->viewport()->width() == fit_width_) fit_rows_share();
    if (!list_widget) return;
    if (IsInPlace && is_rebuilding_) {
      IsComplete = rebuild_rows(Plan, filled_rows_, ROWS_PER_TURN);
    } else if (update_rows(Plan, IsInPlace ? filled_rows_ : -1, ROWS_PER_TURN, IsComplete)) {
      is_rebuilding_ = false;
    } else {
      is_rebuilding_ = true;
      IsComplete = rebuild_rows(Plan, -1, ROWS_PER_TURN);
    }
  }
  if (!list_widget) return;
  if (!is_fitting()) list_widget->set_fitting_rows(false);
  if (IsComplete) {
    pending_rows_.clear();
    if (is_fitting()) schedule_fit_share();
    return;
  }
  list_rows_left_ = list_widget->count();
  pending_rows_ = std::move(Plan);
  if (is_fill_scheduled_) return;
  is_fill_scheduled_ = true;
  QPointer<SectionsPanel> Self(this);
  QTimer::singleShot(0, this, [Self] {
    guarded(QStringLiteral("sections rows"), [&] {
      if (!Self) return;
      Self->is_fill_scheduled_ = false;
      Self->fill_pending_rows();
    });
  });
}

void SectionsPanel::fill_pending_rows() {
  if (!list_widget || pending_rows_.empty()) return;
  // Taken out: the fill may finish and clear the pending rows it reads.
  std::vector<RowPlan> Plan = std::exchange(pending_rows_, {});
  fill_rows(std::move(Plan), true);
}

namespace {

// The longest run of Values, in their order, that rises (the values are distinct).
std::vector<int> longest_rising(const std::vector<int>& Values) {
  // Ends[L]: the index in Values of the least value that ends a rising run of L + 1 values.
  std::vector<int> Ends;
  std::vector<int> Before(Values.size(), -1);
  for (int I = 0; I < int(Values.size()); ++I) {
    const auto At = std::lower_bound(Ends.begin(), Ends.end(), Values[std::size_t(I)],
                                     [&Values](int End, int Value) { return Values[std::size_t(End)] < Value; });
    if (At != Ends.begin()) Before[std::size_t(I)] = *(At - 1);
    if (At == Ends.end())
      Ends.push_back(I);
    else
      *At = I;
  }
  std::vector<int> Run;
  for (int I = Ends.empty() ? -1 : Ends.back(); I >= 0; I = Before[std::size_t(I)]) Run.push_back(Values[std::size_t(I)]);
  std::reverse(Run.begin(), Run.end());
  return Run;
}

}  // namespace

bool SectionsPanel::update_rows(const std::vector<RowPlan>& Plan, int From, int MaxNewRows, bool& IsComplete) {
  IsComplete = true;
  const int PlanRows = int(Plan.size());
  const int Start = std::max(From, 0);
  // The rows shown from Start on, by name, with their level; a name shown twice (after a rebuild)
  // leaves the looks unknown.
  QHash<QString, bool> Shown;
  QSet<QString> Selected;
  QStringList ShownNames;
  for (int I = Start; I < list_widget->count(); ++I) {
    QListWidgetItem* Item = list_widget->item(I);
    const QString Name = Item->data(SECTION_NAME_ROLE).toString();
    const auto* Row = qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item));
    if (Shown.contains(Name) || Row == nullptr) return false;
    Shown.insert(Name, Row->is_sub_section());
    ShownNames << Name;
    if (Item->isSelected()) Selected.insert(Name);
  }
  // The place in Plan of each of its rows from Start on: a new render drops the rows Plan does not
  // list, and rows shown further down are moved to their places. A later turn of a fill that left
  // no row further down has no need of them.
  QHash<QString, int> Places;
  if (From < 0 || !Shown.isEmpty()) {
    Places.reserve(PlanRows - Start);
    for (int I = Start; I < PlanRows; ++I) {
      const QString& Name = Plan[std::size_t(I)].Name;
      if (Places.contains(Name)) return false;
      Places.insert(Name, I);
    }
  }
  QAbstractItemModel* Model = list_widget->model();
  if (From < 0) {
    // A row no longer listed goes, and one that changes level is built again. Each run of such
    // neighbours goes at once: the list and its model look over every row for each removal.
    int RunLast = -1;
    for (int I = list_widget->count() - 1; I >= -1; --I) {
      bool IsGoing = false;
      if (I >= 0) {
        const QString& Name = ShownNames[I];
        const auto Found = Places.constFind(Name);
        IsGoing = Found == Places.constEnd() || Plan[std::size_t(*Found)].IsSubSection != Shown.value(Name);
        if (IsGoing) {
          looks_.remove(Name);
          Shown.remove(Name);
        }
      }
      if (IsGoing) {
        if (RunLast < 0) RunLast = I;
      } else if (RunLast >= 0) {
        list_widget->drop_rows(I + 1, RunLast - I);
        RunLast = -1;
      }
    }
  }
  // The rows that stay where they stand: the most of them that are already in Plan's order. Only
  // the others move, each once or twice, however far.
  std::vector<char> IsStill(std::size_t(PlanRows), 0);
  if (!Shown.isEmpty()) {
    std::vector<int> Order;
    Order.reserve(std::size_t(Shown.size()));
    for (const QString& Name : std::as_const(ShownNames))
      if (Shown.contains(Name)) Order.push_back(Places.value(Name));
    for (const int Place : longest_rising(Order)) IsStill[std::size_t(Place)] = 1;
  }
  int Built = 0;
  for (int I = Start; I < PlanRows; ++I) {
    const RowPlan& Row = Plan[std::size_t(I)];
    int At = -1;
    // A row not shown yet is not looked for among the rows after it.
    for (int J = Shown.contains(Row.Name) ? I : list_widget->count(); J < list_widget->count(); ++J) {
      if (list_widget->item(J)->data(SECTION_NAME_ROLE).toString() == Row.Name) {
        At = J;
        break;
      }
    }
    if (At < 0) {
      if (Built == MaxNewRows) {
        IsComplete = false;
        filled_rows_ = I;
        return true;
      }
      ++Built;
      insert_row(I, Row);
      if (list_widget && Selected.contains(Row.Name)) list_widget->item(I)->setSelected(true);
    } else {
      // The item travels with its widget, its selection and the current row. A row that stays
      // waits for the rows in front of it to go to the list's end, from where each is brought to
      // its place in turn; any other row is brought up to its place.
      if (At != I) {
        const bool IsMoved = IsStill[std::size_t(I)]
                                 ? Model->moveRows(QModelIndex(), I, At - I, QModelIndex(), list_widget->count())
                                 : Model->moveRow(QModelIndex(), At, QModelIndex(), I);
        if (!IsMoved) return false;
      }
      QListWidgetItem* Item = list_widget->item(I);
      const auto Look = looks_.constFind(Row.Name);
      if (Look == looks_.constEnd() || *Look != Row.Look)
        apply_look(Item, qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item)), Row);
    }
    if (!list_widget) return true;
  }
  return true;
}

bool SectionsPanel::rebuild_rows(const std::vector<RowPlan>& Plan, int From, int MaxNewRows) {
  // The rows an earlier turn of this rebuild left: Plan's first ones, by name and level, as built.
  int Kept = std::max(From, 0);
  if (From < 0 && !pending_rows_.empty() && list_widget->count() <= int(Plan.size())) {
    while (Kept < list_widget->count()) {
      QListWidgetItem* Item = list_widget->item(Kept);
      const auto* Row = qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item));
      const RowPlan& Wanted = Plan[std::size_t(Kept)];
      if (Row == nullptr || Item->data(SECTION_NAME_ROLE).toString() != Wanted.Name ||
          Row->is_sub_section() != Wanted.IsSubSection)
        break;
      ++Kept;
    }
  }
  if (Kept < list_widget->count()) {
    rebuild_selection_.clear();
    for (const QListWidgetItem* Item : list_widget->selectedItems())
      rebuild_selection_.insert(Item->data(SECTION_NAME_ROLE).toString());
    list_widget->drop_rows(0, list_widget->count());
    looks_.clear();
    Kept = 0;
  }
  // A name listed twice leaves the look kept by name unknown: a kept row is restated when the
  // render before gave its place another row or look. A later turn of the same rebuild keeps the
  // rows the turn before it built, in their looks.
  for (int I = 0; From < 0 && I < Kept; ++I) {
    const RowPlan& Row = Plan[std::size_t(I)];
    const bool IsSame = std::size_t(I) < pending_rows_.size() && pending_rows_[std::size_t(I)].Name == Row.Name &&
                        pending_rows_[std::size_t(I)].Look == Row.Look;
    if (IsSame) continue;
    QListWidgetItem* Item = list_widget->item(I);
    apply_look(Item, qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item)), Row);
    if (!list_widget) return true;
  }
  const int End = std::min(int(Plan.size()), Kept + MaxNewRows);
  for (int I = Kept; I < End; ++I) {
    const RowPlan& Row = Plan[std::size_t(I)];
    insert_row(list_widget->count(), Row);
    if (!list_widget) return true;
    if (rebuild_selection_.contains(Row.Name)) list_widget->item(list_widget->count() - 1)->setSelected(true);
  }
  const bool IsWhole = End == int(Plan.size());
  if (IsWhole)
    rebuild_selection_.clear();
  else
    filled_rows_ = End;
  return IsWhole;
}

void SectionsPanel::insert_row(int Index, const RowPlan& Plan) {
  auto* Item = new QListWidgetItem();
  Item->setData(SECTION_NAME_ROLE, Plan.Name);
  // Made in the list's viewport, where it is shown: a row styled anywhere else is styled again,
  // with all its labels, when the list takes it in.
  auto* Row = new SectionRowWidget(Plan.Name, Plan.IsSubSection, Plan.Look.IsDraggable, list_widget->viewport());
  const QString Name = Plan.Name;
  qz::connect(Row->checkbox_label, &ClickableLabel::Clicked, this, [this, Name] { activate(Name); });
  apply_look(Item, Row, Plan);
  list_widget->insertItem(Index, Item);
  list_widget->setItemWidget(Item, Row);
}

}  // namespace qz
