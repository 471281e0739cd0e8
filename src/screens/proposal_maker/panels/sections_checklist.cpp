#include "screens/proposal_maker/panels/sections_checklist.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"
#include "widgets/prompter.h"

namespace qz {

namespace side_panels {

const QMap<QString, QString>& ORIGIN_BADGE_TEXT() {
  static const QMap<QString, QString> Map{
      {QString::fromUtf8(proposal_sections::ORIGIN_AUTO), QStringLiteral("auto")},
      {QString::fromUtf8(proposal_sections::ORIGIN_MANUAL), QStringLiteral("✎ added")},
      {QString::fromUtf8(proposal_sections::ORIGIN_GENERATED), QStringLiteral("⚡ generated")},
  };
  return Map;
}

QString thin_progress_stylesheet() {
  return QStringLiteral("QProgressBar{background:") + theme::COLORS().at(QStringLiteral("surface_sunken")) +
         QStringLiteral("; border:none; border-radius:3px;}QProgressBar::chunk{background:") +
         theme::COLORS().at(QStringLiteral("accent")) + QStringLiteral("; border-radius:3px;}");
}

std::pair<QString, QString> generate_button_text(const QStringList& Names, int WidthPx, const std::optional<QFont>& Font) {
  if (Names.isEmpty()) return {QString::fromUtf8(GENERATE_LABEL_NONE), QString::fromUtf8(GENERATE_TOOLTIP_NONE)};
  const QString Full = QStringLiteral("⚡ Generate ") + Names.join(QStringLiteral(", "));
  QString Label = Full;
  if (WidthPx > 0 && Font) {
    Label = QFontMetrics(*Font).elidedText(Full, Qt::ElideRight, WidthPx);
    if (Label != Full && !Label.endsWith(QChar(0x2026))) Label = text::rstrip(Label) + QChar(0x2026);
  }
  const QString Tooltip = Names.size() == 1
                              ? QString(QStringLiteral("Writes the ") + Names.first() +
                                        QStringLiteral(" section from your profile and grant call"))
                              : QString(QStringLiteral("Writes ") + QString::number(Names.size()) +
                                        QStringLiteral(" sections in document order: ") + Names.join(QStringLiteral(" · ")));
  return {Label, Tooltip};
}

}  // namespace side_panels

using namespace side_panels;

namespace {

QString color_of(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }
QString px(const char* Tier) { return QString::number(font_manager::FONTS().at(QString::fromLatin1(Tier))); }
QString small_text(const QString& Color) {
  return QStringLiteral("color:") + Color + QStringLiteral("; font-size:") + px("small") + QStringLiteral("px;");
}
// Setting a sheet restyles the widget even when it is the same text: a restated row skips that.
void set_sheet(QWidget* Widget, const QString& Sheet) {
  if (Widget->styleSheet() != Sheet) Widget->setStyleSheet(Sheet);
}
// No text is a cleared label, as a new one is: a label that once held text asks for less room.
// Clearing an empty label would still lay its row out and paint it again: it is left as it is.
void set_label_text(QLabel* Label, const QString& Text) {
  if (Text.isEmpty()) {
    if (!Label->text().isEmpty()) Label->clear();
  } else {
    Label->setText(Text);
  }
}

// A bar's new range and value are drawn with the panel's other changes at the next paint:
// setValue itself paints at once, and with the bar every change the window holds so far, so one
// new state would reach the screen in two paints.
void set_bar(QProgressBar* Bar, int Maximum, int Value) {
  if (Bar->maximum() == Maximum && Bar->value() == Value) return;
  const bool WasUpdating = Bar->updatesEnabled();
  if (WasUpdating) Bar->setUpdatesEnabled(false);
  Bar->setMaximum(Maximum);
  Bar->setValue(Value);
  if (WasUpdating) Bar->setUpdatesEnabled(true);
}

// The selected rows are filled with the accent, also while the list does not have the focus, so
// their on-accent texts never meet another fill.
QString selected_row_sheet() {
  return QStringLiteral("QListWidget::item:selected, QListWidget::item:selected:!active{background-color:") +
         theme::COLORS().at(QStringLiteral("accent")) + QStringLiteral(";}");
}

}  // namespace

// ---- Row widget -------------------------------------------------------------------------------

void ClickableLabel::mousePressEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("section checkbox press"), [&] {
    if (Event->button() == Qt::LeftButton) Q_EMIT Clicked();
  });
  QLabel::mousePressEvent(Event);
}

QString BadgeLabel::hint_key() const {
  const QMargins Margins = contentsMargins();
  QString Key = text() + QChar(0) + font().key() + QChar(0) + styleSheet() + QChar(0);
  for (const int Part : {int(alignment()), margin(), indent(), frameWidth(), Margins.left(), Margins.top(),
                         Margins.right(), Margins.bottom()})
    Key += QString::number(Part) + u',';
  return Key;
}

QSize BadgeLabel::kept_hint(QHash<QString, QSize>& Hints, const std::function<QSize()>& Measure) const {
  // A badge is never laid out across lines or shown with a picture; anything else is measured.
  if (wordWrap() || textFormat() != Qt::PlainText || !pixmap().isNull()) return Measure();
  const QString Key = hint_key();
  const auto Known = Hints.constFind(Key);
  if (Known != Hints.constEnd()) return *Known;
  return *Hints.insert(Key, Measure());
}

QSize BadgeLabel::sizeHint() const {
  return guarded(QStringLiteral("section badge: size hint"), [&]() -> QSize {
    static QHash<QString, QSize> Hints;
    return kept_hint(Hints, [this] { return QLabel::sizeHint(); });
  }).value_or(QSize());
}

QSize BadgeLabel::minimumSizeHint() const {
  return guarded(QStringLiteral("section badge: minimum size hint"), [&]() -> QSize {
    static QHash<QString, QSize> Hints;
    return kept_hint(Hints, [this] { return QLabel::minimumSizeHint(); });
  }).value_or(QSize());
}

SectionRowWidget::SectionRowWidget(const QString& RowName, bool IsSubSection, bool IsDraggable, QWidget* Parent)
    : QWidget(Parent), Name(RowName), is_sub_section_(IsSubSection) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(IsSubSection ? 18 : 4, 2, 4, 2);
  Layout->setSpacing(6);
  drag_handle_label = new QLabel(this);
  drag_handle_label->setFixedWidth(10);
  drag_handle_label->setStyleSheet(QStringLiteral("color:") + color_of("muted") + QStringLiteral("; font-size:") +
                                   px("medium") + QStringLiteral("px;"));
  set_draggable(IsDraggable);
  Layout->addWidget(drag_handle_label);
  checkbox_label = new ClickableLabel(this);
  checkbox_label->setFixedSize(14, 14);
  checkbox_label->setCursor(Qt::PointingHandCursor);
  Layout->addWidget(checkbox_label);
  name_label = new QLabel(Name, this);
  name_label->setTextFormat(Qt::PlainText);
  // A long name wraps inside the panel instead of running past its edge.
  name_label->setWordWrap(true);
  name_label->setStyleSheet(QStringLiteral("font-size:") + px(IsSubSection ? "small" : "medium") + QStringLiteral("px;"));
  Layout->addWidget(name_label, 1);
  badge_label = new BadgeLabel(this);
  badge_label->setTextFormat(Qt::PlainText);
  badge_label->setStyleSheet(small_text(color_of("muted")));
  Layout->addWidget(badge_label);
}

void SectionRowWidget::set_draggable(bool IsDraggable) {
  set_label_text(drag_handle_label, IsDraggable ? QString::fromUtf8(DRAG_HANDLE_TEXT) : QString());
  drag_handle_label->setToolTip(IsDraggable ? QString::fromUtf8(DRAG_HANDLE_TOOLTIP) : QString());
  if (IsDraggable)
    drag_handle_label->setCursor(Qt::OpenHandCursor);
  else
    drag_handle_label->unsetCursor();
}

void SectionRowWidget::set_state(bool IsPresent, const QString& Origin, const std::optional<QString>& GenerationBadge,
                                 bool IsCurrent, bool IsDuplicate, bool HasBodyContent) {
  state_ = State{IsPresent, Origin, GenerationBadge, IsCurrent, IsDuplicate, HasBodyContent};
  restyle();
}

void SectionRowWidget::set_selected(bool IsSelected) {
  if (IsSelected == is_selected_) return;
  is_selected_ = IsSelected;
  restyle();
}

void SectionRowWidget::restyle() {
  const State& S = state_;
  // On the selection's accent fill every text is drawn in the one on-accent colour; the badge's
  // own colours are made for the panel's light ground.
  const QString OnAccent = theme::COLORS().at(QStringLiteral("on_accent"));
  const auto TextColour = [&](const char* Key) { return is_selected_ ? OnAccent : color_of(Key); };
  if (S.IsPresent) {
    const bool IsAccent = S.Origin == QLatin1String(proposal_sections::ORIGIN_MANUAL) ||
                          S.Origin == QLatin1String(proposal_sections::ORIGIN_GENERATED);
    set_label_text(checkbox_label, QStringLiteral("✓"));
    set_sheet(checkbox_label, QStringLiteral("background:") + color_of(IsAccent ? "accent" : "ok") +
                                  QStringLiteral("; color:white; border-radius:3px; font-size:") + px("small") +
                                  QStringLiteral("px; qproperty-alignment:AlignCenter;") +
                                  (is_selected_ ? QStringLiteral(" border:1px solid ") + OnAccent + u';' : QString()));
  } else {
    set_label_text(checkbox_label, QString());
    set_sheet(checkbox_label, QStringLiteral("border:1.5px solid ") + (is_selected_ ? OnAccent : color_of("border")) +
                                  QStringLiteral("; border-radius:3px;"));
  }
  set_sheet(drag_handle_label, QStringLiteral("color:") + TextColour("muted") + QStringLiteral("; font-size:") +
                                   px("medium") + QStringLiteral("px;"));
  // A badge without a hint of its own carries none; no badge at all is an empty label.
  QString BadgeText;
  const char* BadgeColour = "muted";
  QString BadgeTip;
  if (S.GenerationBadge && !S.GenerationBadge->isEmpty()) {
    const QString& Badge = *S.GenerationBadge;
    if (Badge == QString::fromUtf8(GENERATION_BADGE_DONE))
      BadgeColour = "ok";
    else if (Badge == QString::fromUtf8(GENERATION_BADGE_GENERATING) ||
             Badge == QString::fromUtf8(GENERATION_BADGE_REGENERATED))
      BadgeColour = "accent";
    else if (Badge == QString::fromUtf8(GENERATION_BADGE_RETRY))
      BadgeColour = "warn";
    BadgeText = Badge;
  } else if (S.IsDuplicate) {
    BadgeText = QString::fromUtf8(DUPLICATE_BADGE_TEXT);
    BadgeColour = "warn";
    BadgeTip = QStringLiteral("This heading appears more than once in the document.");
  } else if (S.IsPresent && !S.HasBodyContent) {
    BadgeText = QString::fromUtf8(EMPTY_BADGE_TEXT);
    BadgeTip = QStringLiteral("Heading added, no text yet — ⚡ Generate will write into it.");
  } else if (S.IsPresent) {
    BadgeText = ORIGIN_BADGE_TEXT().value(S.Origin);
  }
  set_label_text(badge_label, BadgeText);
  set_sheet(badge_label, small_text(TextColour(BadgeColour)));
  badge_label->setToolTip(BadgeTip);
  // Read aloud, a row says what it shows: its name, whether the section is in the document, and
  // its badge in words. A section found in the document as it stands says no more than that.
  QString Spoken = Name + (S.IsPresent ? QStringLiteral(", in the document") : QStringLiteral(", not in the document"));
  const QString BadgeWords = accessibility::strip_decoration(BadgeText);
  if (!BadgeWords.isEmpty() && BadgeText != ORIGIN_BADGE_TEXT().value(QString::fromLatin1(proposal_sections::ORIGIN_AUTO)))
    Spoken += QStringLiteral(", ") + BadgeWords;
  if (accessibleName() != Spoken) accessibility::name_control(this, Spoken);
  // The current row's soft tint gives way to the selection's fill.
  set_sheet(this, S.IsCurrent && !is_selected_ ? QString(QStringLiteral("background:") + color_of("accent_soft") +
                                                         QStringLiteral("; border-radius:4px;"))
                                               : QString());
  set_sheet(name_label, (is_selected_ ? QStringLiteral("color:") + OnAccent + QStringLiteral("; ") : QString()) +
                            (S.IsCurrent ? QStringLiteral("font-weight:600; ") : QString()) +
                            QStringLiteral("font-size:") + px(is_sub_section_ ? "small" : "medium") +
                            QStringLiteral("px;"));
}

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

// ---- Sections panel -----------------------------------------------------------------------------

SectionsPanel::SectionsPanel(QWidget* Parent) : QWidget(Parent) { build_ui(); }

void SectionsPanel::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(4);
  progress_bar = new QProgressBar(this);
  progress_bar->setTextVisible(false);
  progress_bar->setFixedHeight(6);
  progress_bar->setStyleSheet(thin_progress_stylesheet());
  Layout->addWidget(progress_bar);
  count_label = new QLabel(QStringLiteral("0 of 0 sections present"), this);
  count_label->setStyleSheet(QStringLiteral("color:") + theme::COLORS().at(QStringLiteral("text_muted")) +
                             QStringLiteral("; font-size:") + px("small") + QStringLiteral("px; font-weight:500;"));
  Layout->addWidget(count_label);
  list_widget = new SectionsListWidget(this);
  Layout->addWidget(list_widget, 1);
  generation_progress_bar = new QProgressBar(this);
  generation_progress_bar->setTextVisible(false);
  generation_progress_bar->setFixedHeight(6);
  generation_progress_bar->setStyleSheet(thin_progress_stylesheet());
  generation_progress_bar->hide();
  Layout->addWidget(generation_progress_bar);
  generation_status_label = new QLabel(this);
  generation_status_label->setStyleSheet(small_text(color_of("muted")));
  generation_status_label->setAlignment(Qt::AlignCenter);
  // A long section name would otherwise be cut at both ends of the centred line.
  generation_status_label->setWordWrap(true);
  generation_status_label->hide();
  Layout->addWidget(generation_status_label);
  auto* Row = new QHBoxLayout();
  generate_button = widgets_common::make_button(QString::fromUtf8(GENERATE_LABEL_NONE), QStringLiteral("primary"));
  pause_button = widgets_common::make_button(QString::fromUtf8(PAUSE_LABEL), QStringLiteral("secondary"));
  cancel_button = widgets_common::make_button(QString::fromUtf8(CANCEL_LABEL), QStringLiteral("danger"));
  for (QPushButton* Button : {generate_button, pause_button, cancel_button}) {
    Button->setParent(this);
    Row->addWidget(Button, 1);
  }
  Layout->addLayout(Row);
  auto* Hint = new QLabel(QStringLiteral("Ctrl/Shift-click to multi-select · drag ≡ to reorder · runs in document order "
                                         "· ✖ Cancel keeps finished sections"),
                          this);
  Hint->setWordWrap(true);
  Hint->setStyleSheet(small_text(color_of("muted")));
  Layout->addWidget(Hint);
  add_custom_section_button = widgets_common::make_button(QStringLiteral("＋ Custom section"), QStringLiteral("ghost"));
  add_custom_section_button->setParent(this);
  Layout->addWidget(add_custom_section_button);
  qz::connect(add_custom_section_button, &QPushButton::clicked, this, &SectionsPanel::on_add_custom_section_clicked);

  qz::connect(list_widget.data(), &SectionsListWidget::SectionDropped, this, &SectionsPanel::on_section_dropped);
  list_widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_widget->setFrameShape(QFrame::NoFrame);
  list_widget->setStyleSheet(selected_row_sheet());
  // Only the rows whose selection changed are told: a row is built unselected, and a kept one
  // keeps its selection when it moves.
  qz::connect(list_widget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
              [this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                for (const QItemSelection* Ranges : {&Selected, &Deselected})
                  for (const QItemSelectionRange& Range : *Ranges)
                    if (Range.isValid()) mark_selected_rows(Range.top(), Range.bottom());
              });
  qz::connect(list_widget.data(), &QListWidget::itemSelectionChanged, this, [this] { refresh_generate_button_text(); });
  qz::connect(list_widget.data(), &QListWidget::itemClicked, this, &SectionsPanel::on_item_clicked);
  qz::connect(list_widget.data(), &QListWidget::itemDoubleClicked, this, &SectionsPanel::on_item_double_clicked);
  list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
  qz::connect(list_widget.data(), &QWidget::customContextMenuRequested, this, &SectionsPanel::on_context_menu_requested);
  list_widget->installEventFilter(this);
  // Rows wrap to the list's width: they never need a sideways scroll.
  list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_widget->viewport()->installEventFilter(this);

  generate_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  generate_button->setMinimumWidth(80);
  // The panel elides this label itself, in the bold face of hover.
  generate_button->setProperty(interaction_polish::BUTTON_BOLD_WIDTH_RESERVED_PROPERTY, true);
  generate_button->setToolTip(QString::fromUtf8(GENERATE_TOOLTIP_NONE));
  generate_button->setAccessibleName(QString::fromUtf8(GENERATE_LABEL_NONE));
  generate_button->setEnabled(false);
  qz::connect(generate_button, &QPushButton::clicked, this, &SectionsPanel::on_generate_clicked);
  // The button gets its width back from the row only after it is shown again: fit the label then.
  generate_button->installEventFilter(this);
  qz::connect(pause_button, &QPushButton::clicked, this, &SectionsPanel::on_pause_clicked);
  cancel_button->setToolTip(QString::fromUtf8(CANCEL_TOOLTIP));
  cancel_button->setAccessibleName(QString::fromUtf8(CANCEL_ACCESSIBLE_NAME));
  qz::connect(cancel_button, &QPushButton::clicked, this, [this] { Q_EMIT CancelRequested(); });
  set_pause_button_state(false);
  for (QPushButton* Button : {pause_button, cancel_button}) {
    Button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Button->setMinimumWidth(queue_button_min_width(Button));
    Button->setProperty(interaction_polish::BUTTON_BOLD_WIDTH_RESERVED_PROPERTY, true);
    Button->hide();
  }
}

QFont SectionsPanel::bold_font(QFont Font) {
  Font.setBold(true);
  return Font;
}

void SectionsPanel::set_reorder_enabled(bool IsEnabled) {
  if (!list_widget) return;
  list_widget->set_reorder_enabled(IsEnabled);
}

void SectionsPanel::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  guarded(QStringLiteral("sections panel resize"), [this] { refresh_generate_button_text(); });
}

bool SectionsPanel::eventFilter(QObject* Watched, QEvent* Event) {
  const std::optional<bool> Handled = guarded(QStringLiteral("sections list key"), [&] {
    if (Watched == generate_button && Event->type() == QEvent::Resize) refresh_generate_button_text();
    if (list_widget && Watched == list_widget->viewport() && Event->type() == QEvent::Resize) {
      // Only a new width wraps the names again.
      const auto* Resized = static_cast<QResizeEvent*>(Event);
      if (Resized->size().width() != Resized->oldSize().width()) refit_for_width();
    }
    if (Watched == list_widget.data() && Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (QListWidgetItem* Current = list_widget->currentItem()) {
          activate(Current->data(SECTION_NAME_ROLE).toString());
          return true;
        }
      }
    }
    return false;
  });
  if (Handled.value_or(false)) return true;
  return QWidget::eventFilter(Watched, Event);
}

void SectionsPanel::activate(const QString& Name) {
  if (Name.isEmpty()) return;
  // Both receivers redraw the panel at once, which would destroy the row whose click handler is
  // still running: the request leaves one turn of the event loop later.
  QPointer<SectionsPanel> Self(this);
  QTimer::singleShot(0, this, [Self, Name] {
    guarded(QStringLiteral("section row activated"), [&] {
      if (!Self) return;
      if (Self->is_present(Name))
        Q_EMIT Self->SectionJumpRequested(Name);
      else
        Q_EMIT Self->SectionCheckboxClicked(Name);
    });
  });
}

void SectionsPanel::on_item_clicked(QListWidgetItem* Item) {
  if (Item == nullptr) return;
  // A Ctrl or Shift click only adds to or extends the selection.
  if (list_widget->click_modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
  activate(Item->data(SECTION_NAME_ROLE).toString());
}

void SectionsPanel::on_item_double_clicked(QListWidgetItem* Item) {
  if (Item == nullptr) return;
  activate(Item->data(SECTION_NAME_ROLE).toString());
}

void SectionsPanel::on_context_menu_requested(const QPoint& Position) {
  QListWidgetItem* Item = list_widget->itemAt(Position);
  if (Item == nullptr) return;
  const QString Name = Item->data(SECTION_NAME_ROLE).toString();
  if (!is_present(Name)) return;
  QMenu Menu(this);
  QAction* Remove = Menu.addAction(QStringLiteral("✕ Remove Section"));
  qz::connect(Remove, &QAction::triggered, this, [this, Name] { Q_EMIT SectionRemoveRequested(Name); });
  prompter::current().exec_menu(&Menu, list_widget->viewport()->mapToGlobal(Position));
}

void SectionsPanel::on_add_custom_section_clicked() {
  const std::optional<QString> Typed =
      prompter::current().get_text(this, QStringLiteral("Add Custom Section"), QStringLiteral("Section name:"), QString());
  if (!Typed) return;
  const QString Name = text::strip(*Typed);
  if (!Name.isEmpty()) Q_EMIT CustomSectionAddRequested(Name);
}

void SectionsPanel::on_section_dropped(const QString& Name, const QString& BeforeName) {
  QPointer<SectionsPanel> Self(this);
  QTimer::singleShot(0, this, [Self, Name, BeforeName] {
    guarded(QStringLiteral("section dropped"), [&] {
      if (Self) Q_EMIT Self->SectionMoveRequested(Name, BeforeName);
    });
  });
}

void SectionsPanel::render_sections(const std::vector<SectionStatus>& Sections, const QString& CurrentSectionName,
                                    const std::optional<QMap<QString, QString>>& GenerationBadges,
                                    const std::optional<QSet<QString>>& DraggableNames) {
  if (!list_widget) return;
  const QMap<QString, QString> Badges = GenerationBadges.value_or(QMap<QString, QString>());
  const auto BadgeOf = [&Badges](const QString& Name) -> std::optional<QString> {
    const auto It = Badges.constFind(Name);
    return It == Badges.constEnd() ? std::nullopt : std::optional<QString>(*It);
  };
  const auto PlanOf = [&](const SectionStatus& Section, bool IsSubSection, bool IsDraggable) {
    return RowPlan{Section.Name, IsSubSection,
                   RowLook{Section.IsPresent, Section.Origin, BadgeOf(Section.Name), Section.Name == CurrentSectionName,
                           Section.DuplicateCount > 1, Section.HasBodyContent, IsDraggable}};
  };
  std::vector<RowPlan> Plan;
  int Present = 0;
  int Total = 0;
  for (const SectionStatus& Section : Sections) {
    if (!Section.IsCustom) {
      ++Total;
      if (Section.IsPresent) ++Present;
    }
    const bool IsDraggable = Section.IsPresent && (!DraggableNames || DraggableNames->contains(Section.Name));
    Plan.push_back(PlanOf(Section, false, IsDraggable));
    for (const SectionStatus& Sub : Section.SubSections) Plan.push_back(PlanOf(Sub, true, false));
  }
  fill_rows(Plan, false);
  if (!list_widget) return;
  // Rows still to be fitted may have moved: the next share looks from the first row again.
  if (is_fitting()) next_fit_row_ = 0;
  row_state_.clear();
  badges_.clear();
  for (const RowPlan& Row : Plan) {
    row_state_.insert(Row.Name, RowState{Row.Look.IsPresent, Row.Look.HasBodyContent});
    if (Row.Look.Badge) badges_.insert(Row.Name, *Row.Look.Badge);
  }
  if (count_label == nullptr) return;
  count_label->setText(QString::number(Present) + QStringLiteral(" of ") + QString::number(Total) +
                       QStringLiteral(" sections present"));
  set_bar(progress_bar, std::max(Total, 1), Present);
  refresh_generate_button_text();
}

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

void SectionsPanel::mark_selected_rows(int First, int Last) {
  if (!list_widget) return;
  for (int I = std::max(First, 0); I <= Last && I < list_widget->count(); ++I) {
    QListWidgetItem* Item = list_widget->item(I);
    if (auto* Row = qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item))) Row->set_selected(Item->isSelected());
  }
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

void SectionsPanel::apply_look(QListWidgetItem* Item, SectionRowWidget* Row, const RowPlan& Plan) {
  const RowLook& Look = Plan.Look;
  {
    // Whether a row may be dragged changes nothing the list draws (the row's widget shows the
    // handle), but the list answers any change of an item's data by laying out and painting
    // every row again: it is not told. A drag reads the item's flags when it starts.
    const QSignalBlocker Quiet(Item->listWidget() != nullptr ? Item->listWidget()->model() : nullptr);
    Item->setData(SECTION_DRAGGABLE_ROLE, Look.IsDraggable);
    Qt::ItemFlags Flags = Item->flags() & ~Qt::ItemIsDropEnabled;
    Flags = Look.IsDraggable ? (Flags | Qt::ItemIsDragEnabled) : (Flags & ~Qt::ItemIsDragEnabled);
    if (Flags != Item->flags()) Item->setFlags(Flags);
  }
  Row->set_draggable(Look.IsDraggable);
  Row->set_state(Look.IsPresent, Look.Origin, Look.Badge, Look.IsCurrent, Look.IsDuplicate, Look.HasBodyContent);
  // A screen reader reads the list's rows from their items, which show nothing of their own.
  if (Item->data(Qt::AccessibleTextRole).toString() != Row->accessibleName()) {
    const QSignalBlocker Quiet(Item->listWidget() != nullptr ? Item->listWidget()->model() : nullptr);
    Item->setData(Qt::AccessibleTextRole, Row->accessibleName());
  }
  // Only the hint the row ends with is given: every new hint lays the whole list out again,
  // which paints every row once more.
  const QSize Hint = fitted_row_hint(Row);
  if (Item->sizeHint() != Hint) Item->setSizeHint(Hint);
  looks_.insert(Plan.Name, Look);
}

QSize SectionsPanel::fitted_row_hint(QWidget* Row) const {
  const int Width = list_widget->viewport()->width();
  if (Width <= 0 || !Row->hasHeightForWidth()) return Row->sizeHint();
  ++rows_measured_;
  return {Width, std::max(Row->heightForWidth(Width), Row->minimumSizeHint().height())};
}

void SectionsPanel::fit_row_to_width(QListWidgetItem* Item, QWidget* Row) const {
  const int Width = list_widget->viewport()->width();
  if (Width <= 0 || !Row->hasHeightForWidth()) return;
  const QSize Hint = fitted_row_hint(Row);
  if (Item->sizeHint() != Hint) Item->setSizeHint(Hint);
}

void SectionsPanel::fit_rows_to_width() {
  if (!list_widget) return;
  for (int I = 0; I < list_widget->count(); ++I)
    if (QWidget* Row = list_widget->itemWidget(list_widget->item(I))) fit_row_to_width(list_widget->item(I), Row);
}

void SectionsPanel::refit_for_width() {
  if (!list_widget) return;
  const int Width = list_widget->viewport()->width();
  if (Width <= 0) return;
  {
    const SectionsListWidget::LayoutHold Hold(*list_widget);
    // The rows a user sees: from the top one, which keeps its place, down until their new heights
    // fill the view (rows that grow shorter bring more rows into it).
    const QModelIndex Top = list_widget->indexAt(QPoint(0, 0));
    const int Height = list_widget->viewport()->height();
    int Filled = 0;
    for (int I = Top.isValid() ? Top.row() : 0; I < list_widget->count() && Filled < Height; ++I) {
      QListWidgetItem* Item = list_widget->item(I);
      if (QWidget* Row = list_widget->itemWidget(Item)) fit_row_to_width(Item, Row);
      Filled += Item->sizeHint().height() + 2 * list_widget->spacing();
    }
  }
  if (!list_widget) return;
  // The others, in later turns from the first row; one fitted to this width already is passed by.
  set_fit_width(Width);
  next_fit_row_ = 0;
  schedule_fit_share();
}

void SectionsPanel::schedule_fit_share() {
  if (std::exchange(is_fit_scheduled_, true)) return;
  QTimer::singleShot(0, this, [this] { guarded(QStringLiteral("sections rows fitted"), [this] { fit_share(); }); });
}

bool SectionsPanel::fit_rows_share() {
  int Fitted = 0;
  for (; next_fit_row_ < list_widget->count() && Fitted < ROWS_FITTED_PER_TURN; ++next_fit_row_) {
    QListWidgetItem* Item = list_widget->item(next_fit_row_);
    QWidget* Row = list_widget->itemWidget(Item);
    if (Row == nullptr || Item->sizeHint().width() == fit_width_) continue;
    fit_row_to_width(Item, Row);
    ++Fitted;
  }
  if (next_fit_row_ >= list_widget->count()) set_fit_width(0);
  return Fitted > 0;
}

void SectionsPanel::set_fit_width(int Width) {
  fit_width_ = Width;
  // The list lets its rows out of view wait from the first share on, until the last share is
  // laid out (fit_share, fill_rows).
  if (list_widget && Width > 0) list_widget->set_fitting_rows(true);
}

void SectionsPanel::fit_share() {
  is_fit_scheduled_ = false;
  if (!list_widget || fit_width_ <= 0) return;
  // The width changed again meanwhile: its own refit is on its way.
  if (list_widget->viewport()->width() != fit_width_) {
    set_fit_width(0);
    return;
  }
  // A fill's turns fit a share each, in their own layouts; the last of them hands the rest back.
  if (is_filling()) return;
  bool IsFitted = false;
  {
    const SectionsListWidget::LayoutHold Hold(*list_widget);
    IsFitted = fit_rows_share();
  }
  // The share's one layout, in its own turn.
  if (list_widget && IsFitted) list_widget->doItemsLayout();
  if (!list_widget) return;
  if (is_fitting())
    schedule_fit_share();
  else
    list_widget->set_fitting_rows(false);
}

bool SectionsPanel::is_present(const QString& Name) const {
  const auto It = row_state_.constFind(Name);
  return It != row_state_.constEnd() && It->IsPresent;
}

bool SectionsPanel::is_generatable(const QString& Name) const { return row_state_.contains(Name); }

QString SectionsPanel::badge_of(const QString& Name) const { return badges_.value(Name); }

QListWidgetItem* SectionsPanel::item_of(const QString& Name) const {
  if (!list_widget) return nullptr;
  for (int I = 0; I < list_widget->count(); ++I)
    if (list_widget->item(I)->data(SECTION_NAME_ROLE).toString() == Name) return list_widget->item(I);
  return nullptr;
}

SectionRowWidget* SectionsPanel::row_widget(const QString& Name) const {
  QListWidgetItem* Item = item_of(Name);
  return Item == nullptr ? nullptr : qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item));
}

void SectionsPanel::select_sections(const QStringList& Names) {
  if (!list_widget) return;
  list_widget->clearSelection();
  for (const QString& Name : Names)
    if (QListWidgetItem* Item = item_of(Name)) Item->setSelected(true);
}

QStringList SectionsPanel::selected_generatable_names() const {
  if (!list_widget) return {};
  std::vector<std::pair<int, QString>> Rows;
  for (QListWidgetItem* Item : list_widget->selectedItems())
    Rows.emplace_back(list_widget->row(Item), Item->data(SECTION_NAME_ROLE).toString());
  std::sort(Rows.begin(), Rows.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  QStringList Names;
  for (const auto& [Row, Name] : Rows)
    if (is_generatable(Name)) Names << Name;
  return Names;
}

int SectionsPanel::generate_label_width() const {
  int Width = generate_button->isVisible() ? generate_button->width() : 0;
  if (Width <= GENERATE_LABEL_PADDING_PX) {
    Width = this->width();
    if (is_generating_) Width -= pause_button->width() + cancel_button->width();
    Width = std::max(Width, 0);
  }
  return std::max(Width - GENERATE_LABEL_PADDING_PX, 40);
}

int SectionsPanel::queue_button_min_width(QPushButton* Button) const {
  const QFontMetrics Metrics(bold_font(Button->font()));
  const QStringList Labels = Button == pause_button
                                 ? QStringList{QString::fromUtf8(PAUSE_LABEL), QString::fromUtf8(RESUME_LABEL)}
                                 : QStringList{QString::fromUtf8(CANCEL_LABEL)};
  int Widest = 0;
  for (const QString& Label : Labels) Widest = std::max(Widest, Metrics.horizontalAdvance(Label));
  return Widest + GENERATE_LABEL_PADDING_PX;
}

void SectionsPanel::refresh_generate_button_text() {
  if (is_generating_) return;
  const QStringList Names = selected_generatable_names();
  const auto [Label, Tooltip] = generate_button_text(Names, generate_label_width(), bold_font(generate_button->font()));
  // A button reads "&" as the mark of its shortcut letter: a section named "M&E" shows its "&".
  generate_button->setText(QString(Label).replace(QLatin1Char('&'), QStringLiteral("&&")));
  generate_button->setToolTip(Tooltip);
  generate_button->setAccessibleName(generate_button_text(Names).first);
  generate_button->setEnabled(!Names.isEmpty());
}

void SectionsPanel::on_generate_clicked() {
  const QStringList Names = selected_generatable_names();
  if (!Names.isEmpty()) Q_EMIT GenerateRequested(Names);
}

void SectionsPanel::on_pause_clicked() {
  is_paused_ = !is_paused_;
  set_pause_button_state(is_paused_);
  if (is_paused_)
    Q_EMIT PauseRequested();
  else
    Q_EMIT ResumeRequested();
}

void SectionsPanel::set_pause_button_state(bool IsPaused) {
  pause_button->setText(QString::fromUtf8(IsPaused ? RESUME_LABEL : PAUSE_LABEL));
  pause_button->setToolTip(QString::fromUtf8(IsPaused ? RESUME_TOOLTIP : PAUSE_TOOLTIP));
  pause_button->setAccessibleName(QString::fromUtf8(IsPaused ? RESUME_ACCESSIBLE_NAME : PAUSE_ACCESSIBLE_NAME));
}

void SectionsPanel::set_generating(bool IsGenerating) {
  if (generate_button == nullptr) return;
  is_generating_ = IsGenerating;
  is_paused_ = false;
  set_reorder_enabled(!IsGenerating);
  set_pause_button_state(false);
  generate_button->setVisible(!IsGenerating);
  for (QWidget* W : {static_cast<QWidget*>(pause_button), static_cast<QWidget*>(cancel_button),
                     static_cast<QWidget*>(generation_progress_bar), static_cast<QWidget*>(generation_status_label)})
    W->setVisible(IsGenerating);
  if (!IsGenerating) refresh_generate_button_text();
}

void SectionsPanel::set_warming_up() {
  if (generation_progress_bar == nullptr) return;
  generation_progress_bar->setMaximum(0);
  generation_status_label->setText(QStringLiteral("Loading AI model…"));
}

void SectionsPanel::set_generation_progress(int CurrentIndex, int Total, const QString& SectionName) {
  if (generation_progress_bar == nullptr) return;
  set_bar(generation_progress_bar, std::max(Total, 1), CurrentIndex);
  generation_status_label->setText(QStringLiteral("Generating ") + QString::number(CurrentIndex) + QStringLiteral(" of ") +
                                   QString::number(Total) + QStringLiteral(" · \"") + SectionName +
                                   QStringLiteral("\" · streaming into editor"));
}

// ---- Donor requirements ------------------------------------------------------------------------

namespace {

// Rows of a list that wrap to its width: each row is as tall as its text wrapped to the
// viewport, so a long line never needs a sideways scroll.
class WrappingRowDelegate : public QStyledItemDelegate {
 public:
  explicit WrappingRowDelegate(QListWidget* List) : QStyledItemDelegate(List), list_(List) {}

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return guarded(QStringLiteral("wrapped row size"), [&] {
             QStyleOptionViewItem Wrapped(Option);
             const int Width = list_->viewport()->width();
             Wrapped.rect.setWidth(Width);
             Wrapped.features |= QStyleOptionViewItem::WrapText;
             QSize Hint = QStyledItemDelegate::sizeHint(Wrapped, Index);
             Hint.setWidth(std::min(Hint.width(), Width));
             return Hint;
           })
        .value_or(QSize());
  }

 private:
  QListWidget* list_;
};

}  // namespace

DonorReqsPanel::DonorReqsPanel(QWidget* Parent) : QWidget(Parent) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  list_widget = new QListWidget(this);
  list_widget->setFrameShape(QFrame::NoFrame);
  list_widget->setSelectionMode(QAbstractItemView::NoSelection);
  // Requirements are sentences: they wrap to the panel's width instead of running off its side.
  list_widget->setWordWrap(true);
  list_widget->setTextElideMode(Qt::ElideNone);
  list_widget->setResizeMode(QListView::Adjust);
  list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_widget->setItemDelegate(new WrappingRowDelegate(list_widget));
  Layout->addWidget(list_widget);
}

namespace {
QString json_text(const nlohmann::ordered_json& Row, const char* Key) {
  const auto It = Row.find(Key);
  return It != Row.end() && It->is_string() ? QString::fromStdString(It->get<std::string>()) : QString();
}
bool json_met(const nlohmann::ordered_json& Row) {
  const auto It = Row.find("IsMet");
  return It != Row.end() && It->is_boolean() && It->get<bool>();
}
}  // namespace

DonorReqsPanel::~DonorReqsPanel() = default;

void DonorReqsPanel::set_requirements(const std::vector<nlohmann::ordered_json>& Compliance) {
  if (!list_widget) return;
  // Judged on every refresh (the tab's label and the warning count the points), drawn only where
  // it can be seen.
  if (window()->isVisible() && !isVisible()) {
    pending_ = Compliance;
    return;
  }
  pending_.reset();
  if (shown_ == Compliance) return;
  shown_ = Compliance;
  rebuild(Compliance);
}

void DonorReqsPanel::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  guarded(QStringLiteral("donor requirements shown"), [this] {
    if (!pending_) return;
    const std::vector<nlohmann::ordered_json> Rows = std::move(*pending_);
    pending_.reset();
    set_requirements(Rows);
  });
}

void DonorReqsPanel::rebuild(const std::vector<nlohmann::ordered_json>& Compliance) {
  list_widget->clear();
  if (Compliance.empty()) {
    auto* Item = new QListWidgetItem(QString::fromUtf8(DONOR_REQS_EMPTY_TEXT), list_widget);
    Item->setForeground(QColor(Qt::gray));
    return;
  }
  for (const nlohmann::ordered_json& Row : Compliance) {
    const QString Label = json_text(Row, "Category") + QStringLiteral(": ") + json_text(Row, "Text");
    const bool IsMet = json_met(Row);
    QString Text = (IsMet ? QStringLiteral("✔ ") : QStringLiteral("◻ ")) + Label;
    const QString Note = json_text(Row, "Note");
    auto* Item = new QListWidgetItem();
    if (!Note.isEmpty()) {
      Item->setToolTip(Note);
      Text += QStringLiteral("  — ") + Note;
    }
    Item->setText(Text);
    if (IsMet) {
      QFont Font = Item->font();
      Font.setStrikeOut(true);
      Item->setFont(Font);
      Item->setForeground(QColor(Qt::gray));
    }
    list_widget->addItem(Item);
  }
}

std::pair<int, int> DonorReqsPanel::compliance_counts(const std::vector<nlohmann::ordered_json>& Compliance) {
  int Met = 0;
  for (const nlohmann::ordered_json& Row : Compliance)
    if (json_met(Row)) ++Met;
  return {Met, int(Compliance.size())};
}

}  // namespace qz
