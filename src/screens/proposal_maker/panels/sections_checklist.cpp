// The Sections panel (its counts, gestures, generation controls and rows fitted to the list's
// width) and the Donor Reqs panel.
#include "screens/proposal_maker/panels/sections_checklist.h"

#include <nlohmann/json.hpp>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/panels/sections_checklist_detail.h"
#include "utils/text.h"
#include "widgets/interaction_polish.h"
#include "widgets/prompter.h"

namespace qz {

namespace side_panels {

// The map is built on the first call and lives until the program ends, so a caller may keep the
// reference. An origin without an entry has no text here.
const QMap<QString, QString>& ORIGIN_BADGE_TEXT() {
  static const QMap<QString, QString> Map{
      {QString::fromUtf8(proposal_sections::ORIGIN_AUTO), QStringLiteral("auto")},
      {QString::fromUtf8(proposal_sections::ORIGIN_MANUAL), QStringLiteral("✎ added")},
      {QString::fromUtf8(proposal_sections::ORIGIN_GENERATED), QStringLiteral("⚡ generated")},
  };
  return Map;
}

// The colours are read when the sheet is built, so a bar keeps those of the moment it was styled.
// With the 6 px height that build_ui gives both bars, the 3 px radius is half the height and
// rounds the ends fully.
QString thin_progress_stylesheet() {
  return QStringLiteral("QProgressBar{background:") + theme::COLORS().at(QStringLiteral("surface_sunken")) +
         QStringLiteral("; border:none; border-radius:3px;}QProgressBar::chunk{background:") +
         theme::COLORS().at(QStringLiteral("accent")) + QStringLiteral("; border-radius:3px;}");
}

// Returns the label and the tooltip of the generate button. Names are used in the order given, so
// they must already be in document order for the tooltip to be true; selected_generatable_names
// sees to that. For "Goals" and "Budget" the full label is "⚡ Generate Goals, Budget" and the
// tooltip "Writes 2 sections in document order: Goals · Budget". Without a positive width and a
// font the label is not shortened.
std::pair<QString, QString> generate_button_text(const QStringList& Names, int WidthPx, const std::optional<QFont>& Font) {
  if (Names.isEmpty()) return {QString::fromUtf8(GENERATE_LABEL_NONE), QString::fromUtf8(GENERATE_TOOLTIP_NONE)};
  const QString Full = QStringLiteral("⚡ Generate ") + Names.join(QStringLiteral(", "));
  QString Label = Full;
  if (WidthPx > 0 && Font) {
    Label = QFontMetrics(*Font).elidedText(Full, Qt::ElideRight, WidthPx);
    // A shortened label that does not already end with the ellipsis character gets one, so a cut
    // list of names is not taken for a complete one.
    if (Label != Full && !Label.endsWith(QChar(0x2026))) Label = text::rstrip(Label) + QChar(0x2026);
  }
  // The tooltip is built from Names and not from Label, so names cut off the button can still be
  // read there.
  const QString Tooltip = Names.size() == 1
                              ? QString(QStringLiteral("Writes the ") + Names.first() +
                                        QStringLiteral(" section from your profile and grant call"))
                              : QString(QStringLiteral("Writes ") + QString::number(Names.size()) +
                                        QStringLiteral(" sections in document order: ") + Names.join(QStringLiteral(" · ")));
  return {Label, Tooltip};
}

}  // namespace side_panels

using namespace side_panels;
using namespace side_panels::detail;

namespace {

// A bar's new range and value are drawn with the panel's other changes at the next paint:
// setValue itself paints at once, and with the bar every change the window holds so far, so one
// new state would reach the screen in two paints.
void set_bar(QProgressBar* Bar, int Maximum, int Value) {
  // Nothing is repainted when neither number changes.
  if (Bar->maximum() == Maximum && Bar->value() == Value) return;
  // A bar whose updates were already off stays off: whoever switched them off switches them on
  // again. Switching them on here asks for the one later paint.
  const bool WasUpdating = Bar->updatesEnabled();
  if (WasUpdating) Bar->setUpdatesEnabled(false);
  // The maximum goes first because QProgressBar ignores a value outside its range: going from 3 of
  // 5 to 8 of 9, an 8 set first would be dropped and the bar would stay at 3.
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

// ---- Sections panel -----------------------------------------------------------------------------

SectionsPanel::SectionsPanel(QWidget* Parent) : QWidget(Parent) { build_ui(); }

// Runs once, from the constructor, and leaves the panel idle: Generate shown but disabled, the
// widgets of a run hidden. The buttons are made before the list's signals are connected, because a
// selection change leads to refresh_generate_button_text, which reads them.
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
  // The list is the one widget with a stretch factor, so it gets the spare height and gives some
  // up when the progress bar and the status line appear for a run.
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
    // With equal stretch, and hidden buttons taking no room, Generate has the whole row while
    // idle, and Pause and Cancel share it during a run.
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
  // This filter catches Return and Enter on the list; the one on the viewport below catches
  // changes of width.
  list_widget->installEventFilter(this);
  // Rows wrap to the list's width: they never need a sideways scroll.
  list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows are fitted to the viewport and not to the list's outer width, so its own resize is
  // watched: it also changes when the vertical scroll bar comes or goes.
  list_widget->viewport()->installEventFilter(this);

  // With the Ignored policy the label's length has no say in the button's width. Otherwise a long
  // list of names could widen the panel, and each new label could change the very width it was
  // fitted to.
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
    // pause_button must be assigned by now: queue_button_min_width compares against it to choose
    // the labels it measures.
    Button->setMinimumWidth(queue_button_min_width(Button));
    Button->setProperty(interaction_polish::BUTTON_BOLD_WIDTH_RESERVED_PROPERTY, true);
    Button->hide();
  }
}

// The font is taken by value, so the caller's own font does not turn bold.
QFont SectionsPanel::bold_font(QFont Font) {
  Font.setBold(true);
  return Font;
}

void SectionsPanel::set_reorder_enabled(bool IsEnabled) {
  if (!list_widget) return;
  list_widget->set_reorder_enabled(IsEnabled);
}

// The label is cut for a width in pixels, so a new panel width needs a new cut. eventFilter does
// the same when the button itself is resized.
void SectionsPanel::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  guarded(QStringLiteral("sections panel resize"), [this] { refresh_generate_button_text(); });
}

// Watches three objects: the generate button and the list's viewport for resizes, and the list for
// keys. Resizes are acted on but not consumed, because the widgets must still get them. If guarded
// gives no value, the event counts as unhandled and goes to the base class.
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
      // Return is the main key and Enter the keypad's. With a current row the press is consumed,
      // so the list does not react to it as well; without one it passes on.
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

// The common end of a click, a double click and the Return key. A section present in the document
// asks for a jump to it, an absent one reports a click on its checkbox.
void SectionsPanel::activate(const QString& Name) {
  if (Name.isEmpty()) return;
  // Both receivers redraw the panel at once, which would destroy the row whose click handler is
  // still running: the request leaves one turn of the event loop later.
  QPointer<SectionsPanel> Self(this);
  // Name is captured by copy because the row it came from may be gone when the timer fires.
  QTimer::singleShot(0, this, [Self, Name] {
    guarded(QStringLiteral("section row activated"), [&] {
      if (!Self) return;
      // Presence is read now and not at the click, so a render that came in between decides which
      // of the two requests leaves. A name that has lost its row counts as absent.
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

// Modifiers are not looked at here: a double click activates the section even with Ctrl or Shift
// held.
void SectionsPanel::on_item_double_clicked(QListWidgetItem* Item) {
  if (Item == nullptr) return;
  activate(Item->data(SECTION_NAME_ROLE).toString());
}

// Removal is offered for present sections alone. Empty space below the rows, and rows of absent
// sections, open no menu.
void SectionsPanel::on_context_menu_requested(const QPoint& Position) {
  QListWidgetItem* Item = list_widget->itemAt(Position);
  if (Item == nullptr) return;
  const QString Name = Item->data(SECTION_NAME_ROLE).toString();
  if (!is_present(Name)) return;
  QMenu Menu(this);
  QAction* Remove = Menu.addAction(QStringLiteral("✕ Remove Section"));
  // The action holds the name and not the item, since the rows may be rebuilt while the menu is
  // open.
  qz::connect(Remove, &QAction::triggered, this, [this, Name] { Q_EMIT SectionRemoveRequested(Name); });
  // The position arrives in the viewport's coordinates, as a scroll area reports it, so the
  // viewport and not the list must map it to the screen.
  prompter::current().exec_menu(&Menu, list_widget->viewport()->mapToGlobal(Position));
}

// No value from the prompt ends the gesture without a request, and so does a name that is empty
// once stripped. Whether the name is already in use is not looked at here.
void SectionsPanel::on_add_custom_section_clicked() {
  const std::optional<QString> Typed =
      prompter::current().get_text(this, QStringLiteral("Add Custom Section"), QStringLiteral("Section name:"), QString());
  if (!Typed) return;
  const QString Name = text::strip(*Typed);
  if (!Name.isEmpty()) Q_EMIT CustomSectionAddRequested(Name);
}

void SectionsPanel::on_section_dropped(const QString& Name, const QString& BeforeName) {
  QPointer<SectionsPanel> Self(this);
  // As in activate, the request waits one turn, so the list's code that emitted SectionDropped has
  // returned before a receiver can change the rows. Both names are copied for that reason.
  QTimer::singleShot(0, this, [Self, Name, BeforeName] {
    guarded(QStringLiteral("section dropped"), [&] {
      if (Self) Q_EMIT Self->SectionMoveRequested(Name, BeforeName);
    });
  });
}

// Flattens the sections into one plan, a section followed by its subsections, hands it to
// fill_rows and then rebuilds the lookups by name. Custom sections and subsections get rows but
// stay out of the count: with three standard sections of which two are present, plus one present
// custom section, the label reads "2 of 3 sections present".
void SectionsPanel::render_sections(const std::vector<SectionStatus>& Sections, const QString& CurrentSectionName,
                                    const std::optional<QMap<QString, QString>>& GenerationBadges,
                                    const std::optional<QSet<QString>>& DraggableNames) {
  if (!list_widget) return;
  const QMap<QString, QString> Badges = GenerationBadges.value_or(QMap<QString, QString>());
  // Tells a missing badge from an empty one: a name without an entry gives no value, while an
  // entry holding an empty string still counts as a badge.
  const auto BadgeOf = [&Badges](const QString& Name) -> std::optional<QString> {
    const auto It = Badges.constFind(Name);
    return It == Badges.constEnd() ? std::nullopt : std::optional<QString>(*It);
  };
  // The count marks a duplicate from 2 upwards; a section found once has a count of 1 and is not
  // marked.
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
    // No set of draggable names means that every present section may be dragged; an empty set
    // means that none may. Absent sections are not draggable in either case, nor are subsections,
    // which get false below.
    const bool IsDraggable = Section.IsPresent && (!DraggableNames || DraggableNames->contains(Section.Name));
    Plan.push_back(PlanOf(Section, false, IsDraggable));
    for (const SectionStatus& Sub : Section.SubSections) Plan.push_back(PlanOf(Sub, true, false));
  }
  fill_rows(Plan, false);
  if (!list_widget) return;
  // Rows still to be fitted may have moved: the next share looks from the first row again.
  if (is_fitting()) next_fit_row_ = 0;
  // is_present, is_generatable and badge_of answer from these maps without touching the rows, so
  // they must describe the same plan as the rows. They are keyed by name: if two rows share one,
  // the later row's state stays.
  row_state_.clear();
  badges_.clear();
  for (const RowPlan& Row : Plan) {
    row_state_.insert(Row.Name, RowState{Row.Look.IsPresent, Row.Look.HasBodyContent});
    if (Row.Look.Badge) badges_.insert(Row.Name, *Row.Look.Badge);
  }
  if (count_label == nullptr) return;
  count_label->setText(QString::number(Present) + QStringLiteral(" of ") + QString::number(Total) +
                       QStringLiteral(" sections present"));
  // A maximum of 0 would turn QProgressBar into its busy animation. With no sections the bar gets
  // 0 of 1 and is simply empty.
  set_bar(progress_bar, std::max(Total, 1), Present);
  // Comes after row_state_ is filled, because the button names only selected sections found there.
  refresh_generate_button_text();
}

// The size a row needs at the viewport's present width. The height does not fall below the row's
// minimum: at 240 px, a wrapped height of 38 and a minimum of 44 give 240 x 44. The width in the
// hint also marks the row as fitted, since fit_rows_share compares it with fit_width_. Without a
// usable width, or for a row that does not wrap, the plain hint is returned.
QSize SectionsPanel::fitted_row_hint(QWidget* Row) const {
  const int Width = list_widget->viewport()->width();
  if (Width <= 0 || !Row->hasHeightForWidth()) return Row->sizeHint();
  ++rows_measured_;
  return {Width, std::max(Row->heightForWidth(Width), Row->minimumSizeHint().height())};
}

// Leaves the item's hint as it is when the viewport has no width yet or the row's height does not
// depend on width.
void SectionsPanel::fit_row_to_width(QListWidgetItem* Item, QWidget* Row) const {
  const int Width = list_widget->viewport()->width();
  if (Width <= 0 || !Row->hasHeightForWidth()) return;
  const QSize Hint = fitted_row_hint(Row);
  if (Item->sizeHint() != Hint) Item->setSizeHint(Hint);
}

// Fits the whole list in a single call, so the cost grows with its length; refit_for_width spreads
// the same work over several turns.
void SectionsPanel::fit_rows_to_width() {
  if (!list_widget) return;
  for (int I = 0; I < list_widget->count(); ++I)
    if (QWidget* Row = list_widget->itemWidget(list_widget->item(I))) fit_row_to_width(list_widget->item(I), Row);
}

// Fits the rows in view at once, so that the user sees them right, and leaves the rest to
// fit_share. A width of 0 or less is ignored, as nothing can be wrapped to it.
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
    // If no row lies at the top edge, counting starts from the first one. Spacing counts twice,
    // above and below a row: with a view 300 px high, hints of 40 and a spacing of 2, a row takes
    // 44, and seven rows are fitted, since six fill only 264.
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
  // At most one timer is pending: further calls in the same turn find the flag set and return.
  if (std::exchange(is_fit_scheduled_, true)) return;
  QTimer::singleShot(0, this, [this] { guarded(QStringLiteral("sections rows fitted"), [this] { fit_share(); }); });
}

// Fits a limited number of rows, starting where the last share stopped, and tells whether any were
// handled, which is whether a new layout is worth making. Rows already at fit_width_, or without a
// widget, are passed by and do not use up the limit, so a share may run over many rows that need
// no work.
bool SectionsPanel::fit_rows_share() {
  int Fitted = 0;
  for (; next_fit_row_ < list_widget->count() && Fitted < ROWS_FITTED_PER_TURN; ++next_fit_row_) {
    QListWidgetItem* Item = list_widget->item(next_fit_row_);
    QWidget* Row = list_widget->itemWidget(Item);
    if (Row == nullptr || Item->sizeHint().width() == fit_width_) continue;
    fit_row_to_width(Item, Row);
    ++Fitted;
  }
  // Past the last row the width goes back to 0, which ends the fitting. next_fit_row_ is advanced
  // before the limit is tested, so a share that uses its limit on the last row ends it in the same
  // turn.
  if (next_fit_row_ >= list_widget->count()) set_fit_width(0);
  return Fitted > 0;
}

// A width of 0 means that no rows wait to be fitted. It leaves the list's own fitting state alone,
// because a layout of the last rows may still have to follow.
void SectionsPanel::set_fit_width(int Width) {
  fit_width_ = Width;
  // The list lets its rows out of view wait from the first share on, until the last share is
  // laid out (fit_share, fill_rows).
  if (list_widget && Width > 0) list_widget->set_fitting_rows(true);
}

void SectionsPanel::fit_share() {
  // Cleared first, so that the call to schedule_fit_share at the end can set the next timer. Left
  // set, it would stop the rows after this share from being fitted.
  is_fit_scheduled_ = false;
  // The fitting may have ended since the timer was set, for example when a fill's turns took the
  // last rows.
  if (!list_widget || fit_width_ <= 0) return;
  // The width changed again meanwhile: its own refit is on its way.
  if (list_widget->viewport()->width() != fit_width_) {
    set_fit_width(0);
    return;
  }
  // A fill's turns fit a share each, in their own layouts; the last of them hands the rest back.
  if (is_filling()) return;
  // The hold covers the fitting alone and ends with the block, before the layout is asked for. If
  // the share only passed rows by, no layout is made.
  bool IsFitted = false;
  {
    const SectionsListWidget::LayoutHold Hold(*list_widget);
    IsFitted = fit_rows_share();
  }
  // The share's one layout, in its own turn.
  if (list_widget && IsFitted) list_widget->doItemsLayout();
  if (!list_widget) return;
  // Asked after the share, which clears the width once it reaches the end of the list. Either
  // another turn is set, or the last rows are laid out and the list is told that fitting is over.
  if (is_fitting())
    schedule_fit_share();
  else
    list_widget->set_fitting_rows(false);
}

// A name that was not in the last render counts as absent.
bool SectionsPanel::is_present(const QString& Name) const {
  const auto It = row_state_.constFind(Name);
  return It != row_state_.constEnd() && It->IsPresent;
}

// Any rendered row can be generated, present or not, subsections included.
bool SectionsPanel::is_generatable(const QString& Name) const { return row_state_.contains(Name); }

// An empty string means no badge, or a badge that is itself empty.
QString SectionsPanel::badge_of(const QString& Name) const { return badges_.value(Name); }

// Searches the rows from the top, so the first of two rows with the same name is found. The list
// owns the item: the pointer must not be kept past a change of the rows. Null when no row has the
// name.
QListWidgetItem* SectionsPanel::item_of(const QString& Name) const {
  if (!list_widget) return nullptr;
  for (int I = 0; I < list_widget->count(); ++I)
    if (list_widget->item(I)->data(SECTION_NAME_ROLE).toString() == Name) return list_widget->item(I);
  return nullptr;
}

// Null when there is no such row, and also when the row has no widget or one of another type.
SectionRowWidget* SectionsPanel::row_widget(const QString& Name) const {
  QListWidgetItem* Item = item_of(Name);
  return Item == nullptr ? nullptr : qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item));
}

// Replaces the selection instead of adding to it. Names without a row are skipped.
void SectionsPanel::select_sections(const QStringList& Names) {
  if (!list_widget) return;
  list_widget->clearSelection();
  for (const QString& Name : Names)
    if (QListWidgetItem* Item = item_of(Name)) Item->setSelected(true);
}

// The selected names in the order of the rows, whatever the order of the clicks: picking row 4 and
// then row 1 gives row 1 first. This order reaches the tooltip and GenerateRequested, so it
// decides the order that the receiver is given.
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

// The room for the label in pixels, at least 40. A button that is hidden, or no wider than its
// padding, has no useful width, so the panel's width stands in for it, less the two queue buttons
// during a run.
int SectionsPanel::generate_label_width() const {
  int Width = generate_button->isVisible() ? generate_button->width() : 0;
  if (Width <= GENERATE_LABEL_PADDING_PX) {
    Width = this->width();
    if (is_generating_) Width -= pause_button->width() + cancel_button->width();
    Width = std::max(Width, 0);
  }
  return std::max(Width - GENERATE_LABEL_PADDING_PX, 40);
}

// Measures in bold, and for the pause button takes the wider of its two labels. Neither the bold
// face of hover nor the switch between Pause and Resume then needs more room than was reserved.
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
  // The button is hidden during a run. Changes of selection made meanwhile are caught up by the
  // refresh in set_generating(false).
  if (is_generating_) return;
  const QStringList Names = selected_generatable_names();
  // The label is fitted before its "&" is doubled, because the doubled sign is drawn as one and
  // would make the text measure too wide.
  const auto [Label, Tooltip] = generate_button_text(Names, generate_label_width(), bold_font(generate_button->font()));
  // A button reads "&" as the mark of its shortcut letter: a section named "M&E" shows its "&".
  generate_button->setText(QString(Label).replace(QLatin1Char('&'), QStringLiteral("&&")));
  generate_button->setToolTip(Tooltip);
  // Asked for without the button's width and font, and left with single "&" signs, as this text is
  // read out and not drawn on the button.
  generate_button->setAccessibleName(generate_button_text(Names).first);
  generate_button->setEnabled(!Names.isEmpty());
}

// The selection is read again at the click and not taken from the label, which may be cut. Nothing
// is sent for an empty selection.
void SectionsPanel::on_generate_clicked() {
  const QStringList Names = selected_generatable_names();
  if (!Names.isEmpty()) Q_EMIT GenerateRequested(Names);
}

// The panel flips its own state and label first and then sends the request; it waits for no
// answer. The next set_generating puts it back to not paused.
void SectionsPanel::on_pause_clicked() {
  is_paused_ = !is_paused_;
  set_pause_button_state(is_paused_);
  if (is_paused_)
    Q_EMIT PauseRequested();
  else
    Q_EMIT ResumeRequested();
}

// The button offers the opposite of the state: it reads Resume while paused. Text, tooltip and
// accessible name change together, so none of them tells the old action.
void SectionsPanel::set_pause_button_state(bool IsPaused) {
  pause_button->setText(QString::fromUtf8(IsPaused ? RESUME_LABEL : PAUSE_LABEL));
  pause_button->setToolTip(QString::fromUtf8(IsPaused ? RESUME_TOOLTIP : PAUSE_TOOLTIP));
  pause_button->setAccessibleName(QString::fromUtf8(IsPaused ? RESUME_ACCESSIBLE_NAME : PAUSE_ACCESSIBLE_NAME));
}

// Switches between the idle row and the run's widgets. Either way the paused state is dropped, so
// a run begins with the button offering Pause even if the last one ended while paused. Rows cannot
// be reordered during a run.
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
  // is_generating_ has to be cleared by now, or the refresh would return at once and leave the old
  // label on the button.
  if (!IsGenerating) refresh_generate_button_text();
}

void SectionsPanel::set_warming_up() {
  if (generation_progress_bar == nullptr) return;
  // With minimum and maximum both 0, QProgressBar shows its busy animation instead of a share. The
  // first set_generation_progress ends it by setting a maximum of at least 1.
  generation_progress_bar->setMaximum(0);
  generation_status_label->setText(QStringLiteral("Loading AI model…"));
}

// CurrentIndex is shown and drawn as given, so the caller counts from 1: 2, 5 and "Budget" give
// 'Generating 2 of 5 · "Budget" · streaming into editor' with the bar at two fifths. A Total of 0
// becomes a maximum of 1, which keeps the bar out of its busy animation.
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
  // The list is also the delegate's parent and deletes it, so list_ stays valid for as long as the
  // delegate is used.
  explicit WrappingRowDelegate(QListWidget* List) : QStyledItemDelegate(List), list_(List) {}

  // The base class wraps the text to the width of the option's rectangle, so that is set to the
  // viewport's width before the height is asked for. The width that comes back is then capped: in
  // a viewport of 220 px, a hint of 260 x 34 becomes 220 x 34.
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
  // Lays the rows out again whenever the view is resized, so that their wrapped heights follow the
  // new width.
  list_widget->setResizeMode(QListView::Adjust);
  list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // setItemDelegate does not take ownership; the parent passed to the delegate does.
  list_widget->setItemDelegate(new WrappingRowDelegate(list_widget));
  Layout->addWidget(list_widget);
}

namespace {
// A missing key, or a value that is not a string, gives an empty string instead of an exception
// from get.
QString json_text(const nlohmann::ordered_json& Row, const char* Key) {
  const auto It = Row.find(Key);
  return It != Row.end() && It->is_string() ? QString::fromStdString(It->get<std::string>()) : QString();
}
// Only a boolean true counts as met: a missing key, the number 1 or the text "true" do not.
bool json_met(const nlohmann::ordered_json& Row) {
  const auto It = Row.find("IsMet");
  return It != Row.end() && It->is_boolean() && It->get<bool>();
}
}  // namespace

DonorReqsPanel::~DonorReqsPanel() = default;

// Draws the list now, or keeps it for showEvent when the window is on screen but this panel is
// not. While the window itself is hidden the list is drawn at once.
void DonorReqsPanel::set_requirements(const std::vector<nlohmann::ordered_json>& Compliance) {
  if (!list_widget) return;
  // Judged on every refresh (the tab's label and the warning count the points), drawn only where
  // it can be seen.
  if (window()->isVisible() && !isVisible()) {
    pending_ = Compliance;
    return;
  }
  // A list that was waiting is older than this one and must not replace it at the next show.
  pending_.reset();
  // The same requirements again leave the rows, and with them the scroll position, untouched.
  if (shown_ == Compliance) return;
  shown_ = Compliance;
  rebuild(Compliance);
}

void DonorReqsPanel::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  guarded(QStringLiteral("donor requirements shown"), [this] {
    if (!pending_) return;
    // The rows are moved out before the call, because set_requirements clears pending_ and would
    // otherwise destroy the list it is reading. The panel already counts as visible in its show
    // event, so this time the rows are drawn and not put aside again.
    const std::vector<nlohmann::ordered_json> Rows = std::move(*pending_);
    pending_.reset();
    set_requirements(Rows);
  });
}

// Starts from an empty list. No requirements give a single grey line of placeholder text instead
// of a blank panel.
void DonorReqsPanel::rebuild(const std::vector<nlohmann::ordered_json>& Compliance) {
  list_widget->clear();
  if (Compliance.empty()) {
    auto* Item = new QListWidgetItem(QString::fromUtf8(DONOR_REQS_EMPTY_TEXT), list_widget);
    Item->setForeground(QColor(Qt::gray));
    return;
  }
  for (const nlohmann::ordered_json& Row : Compliance) {
    // A met row with Category "Budget", Text "Overheads under 10%" and Note "see table" reads "✔
    // Budget: Overheads under 10%  — see table", struck out and grey, with the note as its tooltip
    // too.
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
    // The item joins the list once it is complete, so the list hears of one new row and not of
    // each change to its text, font and colour.
    list_widget->addItem(Item);
  }
}

// Returns the met rows first and the total second, from the data alone, so the result does not
// depend on whether the panel has been drawn. Five rows with IsMet true on two of them give {2,
// 5}.
std::pair<int, int> DonorReqsPanel::compliance_counts(const std::vector<nlohmann::ordered_json>& Compliance) {
  int Met = 0;
  for (const nlohmann::ordered_json& Row : Compliance)
    if (json_met(Row)) ++Met;
  return {Met, int(Compliance.size())};
}

}  // namespace qz
