/*
 * Builds the modal budget editor: a table page for each section tab beside a chart pane, with a
 * template list, a total field and the row actions around them. The dialog works on budget_, which
 * it takes by value, and the page models point into it, so their dataChanged and modelReset
 * signals are what bring refresh_footer() up to date. The tab widget, models_, views_ and
 * lock_all_toggles_ share one index and have to be filled and cleared together, as rebuild_tabs()
 * does. On closing, the window geometry passes through one process-wide holder to a worker that
 * writes the settings file, and the next opening looks in that holder before the file.
 */
#include "screens/proposal_maker/budget/dialog.h"
#include "core/guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

#include "core/background_task.h"
#include "core/font_manager.h"
#include "widgets/font_manager_widgets.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/budget/panel.h"
#include "utils/numbers.h"
#include "widgets/hairline_splitter.h"

namespace qz {

using namespace budget_dialog;

namespace {

// The geometry the editor last closed with while its write to the settings file is under way
// (empty once written): the editor's next opening and close read it here first. Any thread.
class PendingGeometry {
 public:
  void put(const QByteArray& Geometry) {
    const std::lock_guard<std::mutex> Lock(mutex_);
    geometry_ = Geometry;
  }
  QByteArray peek() const {
    const std::lock_guard<std::mutex> Lock(mutex_);
    return geometry_;
  }
  // Written is in the file now: unless a newer one came meanwhile, nothing is pending.
  void note_written(const QByteArray& Written) {
    // Compared by value: if A was written while a second close put B, A differs from B, so B stays
    // pending for the worker that second close started.
    const std::lock_guard<std::mutex> Lock(mutex_);
    if (geometry_ == Written) geometry_.clear();
  }

 private:
  mutable std::mutex mutex_;
  QByteArray geometry_;
};

// A function-local static, so its construction is thread-safe and dialogs and workers share the
// one instance.
PendingGeometry& pending_geometry() {
  static PendingGeometry Pending;
  return Pending;
}

}  // namespace

namespace budget_dialog {

// The share of the screen is cut to whole pixels and then raised to the minimum, so on a small
// screen the result can be larger than Available; fit_into() corrects that once the dialog is
// shown.
QSize size_hint_for(const QSize& Available) {
  return {std::max(MIN_DIALOG_WIDTH, int(Available.width() * DIALOG_SCREEN_RATIO)),
          std::max(MIN_DIALOG_HEIGHT, int(Available.height() * DIALOG_SCREEN_RATIO))};
}

// Shrinks first, then moves, so a frame that was too large still ends up wholly inside. A frame of
// 800x600 at (1500, 100) on a 1920x1040 screen keeps its size; its right edge, 2299, passes 1919,
// so it moves left to x = 1120. Because the size already fits, pulling in the right or bottom edge
// cannot push the left or top one out.
QRect fitted_frame(const QRect& Frame, const QRect& Available) {
  QRect Fitted(Frame.topLeft(), Frame.size().boundedTo(Available.size()));
  if (Fitted.right() > Available.right()) Fitted.moveRight(Available.right());
  if (Fitted.bottom() > Available.bottom()) Fitted.moveBottom(Available.bottom());
  if (Fitted.left() < Available.left()) Fitted.moveLeft(Available.left());
  if (Fitted.top() < Available.top()) Fitted.moveTop(Available.top());
  return Fitted;
}

QString percent_text(double Percent) { return numbers::format_fixed(Percent, budget::PERCENT_DECIMALS); }

BudgetLinePtr append_line(ProposalBudget& Budget, const QString& Name, const QString& SectionTab,
                          std::int64_t ParentLocalId) {
  ProposalBudgetLine New;
  New.Name = Name;
  New.SectionTab = SectionTab;
  New.ParentLocalId = ParentLocalId;
  // Taken before the line is added, so it is the line's own position: the fifth line of a budget
  // gets 4. The local id on the next line is likewise worked out from the lines already there.
  New.SortOrder = int(Budget.Lines.size());
  New.LocalId = budget::next_local_id(Budget);
  BudgetLinePtr Line = make_line(std::move(New));
  Budget.Lines.push_back(Line);
  return Line;
}

}  // namespace budget_dialog

BudgetEditorDialog::BudgetEditorDialog(ProposalBudget Budget, std::vector<BudgetTemplate> Templates, int Decimals,
                                       QWidget* Parent)
    : QDialog(Parent),
      budget_(std::move(Budget)),
      templates_(std::move(Templates)),
      decimals_(Decimals),
      locale_(LocaleService::instance()) {
  setWindowTitle(QStringLiteral("Budget Editor"));
  setModal(true);
  total_rescale_timer_ = new QTimer(this);
  total_rescale_timer_->setSingleShot(true);
  total_rescale_timer_->setInterval(TOTAL_LIVE_RESCALE_DELAY_MS);
  qz::connect(total_rescale_timer_, &QTimer::timeout, this, [this] { apply_typed_total(); });
  // The order matters: restore_geometry() may ask for the size hint of the finished layout, and
  // refresh_footer() needs the chart and labels that build_ui() makes.
  build_ui();
  restore_geometry();
  refresh_footer();
}

BudgetEditorDialog::~BudgetEditorDialog() {
  // The pages' models point at budget_, which goes before QObject's children do.
  if (total_input) total_input->removeEventFilter(this);
  // Each model is also a child of the dialog; deleting it here takes it off the child list, so the
  // base destructor does not delete it a second time.
  for (BudgetTableModel* Model : models_) delete Model;
  models_.clear();
}

void BudgetEditorDialog::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(12, 12, 12, 12);
  Layout->setSpacing(8);
  Layout->addLayout(build_top_row());

  splitter = hairline_splitter::make_splitter(Qt::Horizontal, this);
  tabs = new QTabWidget(splitter);
  // Runs before the chart, the footer and the hint exist, so nothing in it may lead to
  // refresh_footer() yet.
  rebuild_tabs();
  splitter->addWidget(tabs);
  auto* ChartPane = new QWidget(splitter);
  auto* ChartLayout = new QVBoxLayout(ChartPane);
  ChartLayout->setContentsMargins(8, 8, 8, 8);
  chart = new BudgetPieChart(ChartPane);
  ChartLayout->addWidget(chart);
  remaining_label = new QLabel(ChartPane);
  remaining_label->setTextFormat(Qt::PlainText);
  remaining_label->setAlignment(Qt::AlignCenter);
  remaining_label->setWordWrap(true);
  remaining_label->setAccessibleName(QString::fromUtf8(REMAINING_LABEL_ACCESSIBLE_NAME));
  ChartLayout->addWidget(remaining_label);
  ChartLayout->addStretch(1);
  splitter->addWidget(ChartPane);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  Layout->addWidget(splitter, 1);

  footer_label = new QLabel(this);
  footer_label->setTextFormat(Qt::PlainText);
  footer_label->setAccessibleName(QStringLiteral("Budget allocation summary"));
  Layout->addWidget(footer_label);
  hint_label = new QLabel(this);
  hint_label->setTextFormat(Qt::PlainText);
  hint_label->setWordWrap(true);
  hint_label->hide();
  hint_label->setStyleSheet(QStringLiteral("color:") + widgets_common::PALETTE().at(QStringLiteral("warn")) +
                            QStringLiteral("; font-size:") +
                            QString::number(font_manager::FONTS().at(QStringLiteral("small"))) + QStringLiteral("px;"));
  Layout->addWidget(hint_label);

  auto* ActionRow = new QHBoxLayout;
  const auto AddAction = [&](const char* Text, void (BudgetEditorDialog::*Slot)()) {
    QPushButton* Button = widgets_common::make_button(QString::fromUtf8(Text), QStringLiteral("ghost"));
    Button->setParent(this);
    ActionRow->addWidget(Button);
    // Slot is captured by value, since AddAction's parameters are gone by the time the button is
    // clicked.
    qz::connect(Button, &QPushButton::clicked, this, [this, Slot] { (this->*Slot)(); });
    return Button;
  };
  add_category_button = AddAction(ADD_CATEGORY_LABEL, &BudgetEditorDialog::on_add_category);
  add_subcategory_button = AddAction(ADD_SUBCATEGORY_LABEL, &BudgetEditorDialog::on_add_subcategory);
  remove_row_button = AddAction(REMOVE_ROW_LABEL, &BudgetEditorDialog::on_remove_row);
  add_tab_button = AddAction(ADD_TAB_LABEL, &BudgetEditorDialog::on_add_section_tab);
  add_tab_button->setToolTip(QString::fromUtf8(ADD_TAB_TOOLTIP));
  ActionRow->addStretch(1);
  Layout->addLayout(ActionRow);

  auto* Buttons =
      new QDialogButtonBox(QDialogButtonBox::Reset | QDialogButtonBox::Cancel | QDialogButtonBox::Save, this);
  save_button = Buttons->button(QDialogButtonBox::Save);
  reset_button_ = Buttons->button(QDialogButtonBox::Reset);
  // The button box reports Save as accepted and Cancel as rejected, but Reset belongs to neither,
  // so it needs a connection of its own.
  qz::connect(reset_button_, &QPushButton::clicked, this, [this] { on_reset(); });
  qz::connect(Buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
  qz::connect(Buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
  Layout->addWidget(Buttons);
}

QLayout* BudgetEditorDialog::build_top_row() {
  auto* Row = new QHBoxLayout;
  Row->setSpacing(8);
  Row->addWidget(new QLabel(QStringLiteral("Template:"), this));
  template_combo = new QComboBox(this);
  template_combo->addItem(QString::fromUtf8(budget_panel::NO_TEMPLATE_LABEL), QVariant());
  // Entry 0 is the "none" choice, so a template sits one place further on in the list than in
  // templates_: templates_[1] is entry 2. A template without an id carries an empty value, just as
  // "none" does.
  for (const BudgetTemplate& Template : templates_)
    template_combo->addItem(Template.Name, Template.Id ? QVariant::fromValue<qint64>(*Template.Id) : QVariant());
  select_applied_template();
  // activated comes from the user's choice alone; selecting an entry in code, as
  // select_applied_template() does, does not apply a template.
  qz::connect(template_combo, &QComboBox::activated, this, [this](int Index) { on_template_activated(Index); });
  Row->addWidget(template_combo);
  Row->addSpacing(16);
  Row->addWidget(new QLabel(QStringLiteral("Total grant:"), this));
  total_input = new QLineEdit(locale_.format_currency(budget_.TotalAmount.to_double()), this);
  total_input->setAccessibleName(QStringLiteral("Total grant amount"));
  total_input->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  font_manager::apply_tabular_figures(total_input);
  total_input->setMaxLength(TOTAL_INPUT_MAX_LENGTH);
  // Measured after the tabular figures are applied, because the width is taken from the field's
  // current font.
  total_input->setMinimumWidth(total_input_width());
  // textEdited is sent for the user's typing and not for setText(), so writing a formatted total
  // back into the field does not count as typing.
  qz::connect(total_input, &QLineEdit::textEdited, this, [this] { on_total_typed(); });
  total_input->installEventFilter(this);
  // Sent on Enter and when the field loses focus, so a typed total is also taken in when the user
  // simply moves on.
  qz::connect(total_input, &QLineEdit::editingFinished, this, [this] { on_total_edited(); });
  Row->addWidget(total_input);
  Row->addStretch(1);
  return Row;
}

void BudgetEditorDialog::select_applied_template() {
  // The entry named by the budget's template (exact, case-sensitive), else "— None —".
  const QString Name = budget_.SourceTemplateName.isEmpty() ? QString::fromUtf8(budget_panel::NO_TEMPLATE_LABEL)
                                                            : budget_.SourceTemplateName;
  const int Found = template_combo->findText(Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // findText() gives -1 for a name no longer among the templates, which becomes entry 0, the
  // "none" choice.
  template_combo->setCurrentIndex(std::max(Found, 0));
}

int BudgetEditorDialog::total_input_width() const {
  // The widest text to expect: the currency's own signs and decimals from a formatted zero, the
  // full count of digits, and one comma for every two digits. Grouping by thousands needs one for
  // every three, so some room is left over.
  const QString Sample = locale_.format_currency(0) + QString(TOTAL_INPUT_MAX_DIGITS, u'8') +
                         QString(TOTAL_INPUT_MAX_DIGITS / 2, u',');
  return QFontMetrics(total_input->font()).horizontalAdvance(Sample) + TOTAL_INPUT_PADDING_PX;
}

void BudgetEditorDialog::rebuild_tabs() {
  // Removing pages changes the current tab, which would otherwise refresh the footer for each page
  // taken out.
  if (tab_change_connection_) QObject::disconnect(tab_change_connection_);
  while (tabs->count() > 0) {
    QWidget* Page = tabs->widget(0);
    tabs->removeTab(0);
    // removeTab() leaves the page alive. It is deleted later rather than at once, so a rebuild
    // started from a signal of one of its widgets does not destroy the sender while it is still
    // sending.
    Page->deleteLater();
  }
  for (BudgetTableModel* Model : models_) {
    // The old model lives on until the event loop deletes it; cut off here, it can no longer
    // refresh the footer or show a hint.
    Model->disconnect(this);
    Model->deleteLater();
  }
  models_.clear();
  views_.clear();
  lock_all_toggles_.clear();
  // build_section_page() appends to the three lists just before its page becomes a tab, which
  // keeps list index and tab index equal.
  for (const QString& SectionTab : budget_.section_tabs()) {
    QWidget* Page = build_section_page(SectionTab);
    // A tab text shows "&" as a shortcut mark; the name is shown as typed.
    tabs->addTab(Page, QString(SectionTab).replace(u'&', QStringLiteral("&&")));
  }
  // Connected once the tabs are in: adding the first one already sends currentChanged, and on the
  // first build the footer's widgets are not there yet.
  tab_change_connection_ = qz::connect(tabs, &QTabWidget::currentChanged, this, [this] { refresh_footer(); });
  tabs->tabBar()->setHidden(models_.size() <= 1);
  // The tab widget hands its focus to its bar, and a hidden bar takes none: left reachable, the
  // hidden bar would hold Tab in the control before it.
  tabs->tabBar()->setFocusPolicy(models_.size() <= 1 ? Qt::NoFocus : Qt::TabFocus);
}

QWidget* BudgetEditorDialog::build_section_page(const QString& SectionTab) {
  auto* Model = new BudgetTableModel(budget_, SectionTab, decimals_, this);
  QTableView* View = build_table(Model);
  auto* Page = new QWidget;
  auto* PageLayout = new QVBoxLayout(Page);
  PageLayout->setContentsMargins(0, 0, 0, 0);
  PageLayout->setSpacing(2);
  auto* ToggleRow = new QHBoxLayout;
  ToggleRow->setContentsMargins(0, 0, 4, 0);
  ToggleRow->addStretch(1);
  auto* LockAll = new QCheckBox(QString::fromUtf8(LOCK_ALL_LABEL), Page);
  LockAll->setObjectName(QStringLiteral("lock_all_checkbox"));
  LockAll->setAccessibleName(QStringLiteral("Lock all rows"));
  LockAll->setToolTip(QString::fromUtf8(LOCK_ALL_TOOLTIP));
  ToggleRow->addWidget(LockAll);
  PageLayout->addLayout(ToggleRow);
  View->setParent(Page);
  PageLayout->addWidget(View, 1);
  // clicked comes from the user, not from setChecked(), so the box following the rows does not
  // lock or unlock them in turn.
  qz::connect(LockAll, &QCheckBox::clicked, Model, [Model](bool IsChecked) { Model->set_all_locked(IsChecked); });
  const auto SyncLockAll = [Model, LockAll] { sync_lock_all(*Model, *LockAll); };
  // With LockAll as the receiver, the connection ends when either the model or the box goes, so
  // the captured pointers are not used after that.
  qz::connect(Model, &QAbstractItemModel::dataChanged, LockAll, SyncLockAll);
  qz::connect(Model, &QAbstractItemModel::modelReset, LockAll, SyncLockAll);
  SyncLockAll();
  models_.push_back(Model);
  views_.push_back(View);
  lock_all_toggles_.push_back(LockAll);
  return Page;
}

QTableView* BudgetEditorDialog::build_table(BudgetTableModel* Model) {
  auto* View = new QTableView;
  font_manager::apply_tabular_figures(View);
  // Arrow keys move between cells; Tab leaves the table, so a keyboard user is never held in it.
  View->setTabKeyNavigation(false);
  View->setAccessibleName(QStringLiteral("Budget rows: ") + Model->section_tab());
  qz::connect(Model, &BudgetTableModel::EditRejected, this, [this](const QString& Message) { show_inline_hint(Message); });
  qz::connect(Model, &QAbstractItemModel::dataChanged, this, [this] { refresh_footer(); });
  qz::connect(Model, &QAbstractItemModel::modelReset, this, [this] { refresh_footer(); });
  // Has to come before the header calls below: a resize mode is set on an existing column, and the
  // header has none until the view has its model.
  View->setModel(Model);
  View->setSelectionBehavior(QAbstractItemView::SelectRows);
  View->setSelectionMode(QAbstractItemView::SingleSelection);
  View->setAlternatingRowColors(true);
  View->verticalHeader()->hide();
  QHeaderView* Header = View->horizontalHeader();
  Header->setSectionResizeMode(COLUMN_CATEGORY, QHeaderView::Stretch);
  Header->setSectionResizeMode(COLUMN_AMOUNT, QHeaderView::ResizeToContents);
  Header->setSectionResizeMode(COLUMN_PERCENT, QHeaderView::ResizeToContents);
  Header->setSectionResizeMode(COLUMN_LOCK, QHeaderView::ResizeToContents);
  // The view does not take ownership of a delegate, so each one is made its child and goes with
  // it.
  View->setItemDelegateForColumn(COLUMN_AMOUNT, new AmountDelegate(decimals_, View));
  View->setItemDelegateForColumn(COLUMN_PERCENT, new PercentDelegate(View));
  return View;
}

void BudgetEditorDialog::sync_lock_all(BudgetTableModel& Model, QCheckBox& LockAllToggle) {
  // Keeps the box silent while it is brought in line with its rows. A page without rows gets a
  // disabled box, as there is nothing to lock.
  const QSignalBlocker Block(&LockAllToggle);
  LockAllToggle.setChecked(Model.are_all_locked());
  LockAllToggle.setEnabled(Model.rowCount() > 0);
}

BudgetTableModel* BudgetEditorDialog::current_model() const {
  const int Index = tabs ? tabs->currentIndex() : -1;
  // currentIndex() is -1 when there are no tabs, so callers have to expect null; the two getters
  // below follow the same rule.
  return Index >= 0 && Index < int(models_.size()) ? models_[std::size_t(Index)] : nullptr;
}

QTableView* BudgetEditorDialog::current_view() const {
  const int Index = tabs ? tabs->currentIndex() : -1;
  return Index >= 0 && Index < int(views_.size()) ? views_[std::size_t(Index)] : nullptr;
}

QCheckBox* BudgetEditorDialog::current_lock_all_toggle() const {
  const int Index = tabs ? tabs->currentIndex() : -1;
  return Index >= 0 && Index < int(lock_all_toggles_.size()) ? lock_all_toggles_[std::size_t(Index)] : nullptr;
}

void BudgetEditorDialog::focus_row(int Row) {
  QTableView* View = current_view();
  if (!View || Row < 0) return;
  const QModelIndex Index = View->model()->index(Row, COLUMN_AMOUNT);
  View->setCurrentIndex(Index);
  View->scrollTo(Index);
}

// ---- Size and geometry ----------------------------------------------------------------------

QSize BudgetEditorDialog::sizeHint() const {
  // Qt calls this itself, so an exception must not leave it; if the lambda fails, guarded() yields
  // no value and the minimum size is used.
  return guarded(QStringLiteral("budget editor: size hint"), [&]() -> QSize {
    if (const QScreen* Screen = screen()) return size_hint_for(Screen->availableGeometry().size());
    return QDialog::sizeHint().expandedTo(QSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT));
  }).value_or(QSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT));
}

void BudgetEditorDialog::restore_geometry() {
  setMinimumSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT);
  // A geometry still on its way to the settings file is the newest.
  const QByteArray Pending = pending_geometry().peek();
  // The file is read just when nothing is pending; with neither, as on a first opening, the dialog
  // takes its size hint.
  const QVariant Stored = Pending.isEmpty() ? QSettings().value(QString::fromUtf8(SETTINGS_GEOMETRY_KEY)) : QVariant(Pending);
  if (Stored.isValid())
    restoreGeometry(Stored.toByteArray());
  else
    resize(sizeHint());
}

void BudgetEditorDialog::fit_into(const QRect& Available) {
  if (!Available.isValid()) return;
  const QRect Frame = frameGeometry();
  const QRect Inner = geometry();
  // What the title bar and borders add: a frame of 1010x640 around an inner area of 1000x600 gives
  // 10x40. resize() counts the inner area, so a target frame of 800x600 is asked for as 790x560,
  // while move() places the frame's corner and needs no correction.
  const QSize FrameExtra = Frame.size() - Inner.size();
  // On a screen smaller than the usual minimum the dialog takes what there is.
  setMinimumSize(QSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT).boundedTo(Available.size() - FrameExtra));
  const QRect Target = fitted_frame(Frame, Available);
  if (Target == Frame) return;
  resize(Target.size() - FrameExtra);
  move(Target.topLeft());
}

void BudgetEditorDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Done on showing rather than in the constructor, since the window's frame and its screen are
  // not settled before. It also brings back a stored geometry that lies outside the present
  // screen.
  guarded(QStringLiteral("budget editor: fit to screen"), [this] {
    if (const QScreen* Screen = screen()) fit_into(Screen->availableGeometry());
  });
}

// QDialog's accept() and reject() both end here, so the geometry is kept after Save and Cancel
// alike. The return inside the lambda skips just the writing; QDialog::done() runs in every case,
// even when the geometry could not be handled.
void BudgetEditorDialog::done(int Result) {
  guarded(QStringLiteral("budget editor close"), [&] {
    // Writing the settings file waits for the disk (it is synced), which a disk busy with other
    // programs makes last up to a second, and the Save that closes the editor already waits a
    // moment for the database: the file is written on a worker, and only when the size or place
    // changed.
    const QByteArray Geometry = saveGeometry();
    // Compared with the newest known geometry, pending or stored: while B is on its way to the
    // file, closing at B again starts no second write, though the file may still hold A.
    const QByteArray Known = pending_geometry().peek();
    if ((Known.isEmpty() ? QSettings().value(QString::fromUtf8(SETTINGS_GEOMETRY_KEY)).toByteArray() : Known) ==
        Geometry)
      return;
    // Put before the worker starts, because the worker captures nothing and finds the geometry
    // there.
    pending_geometry().put(Geometry);
    // Owned by the application, not the dialog, which may be gone before the write is done.
    background::run<bool>(
        QCoreApplication::instance(), QStringLiteral("budget editor geometry"),
        [] {
          // Whichever writer runs last writes the newest geometry, so two closes in quick
          // succession never leave the older one stored.
          const QByteArray Newest = pending_geometry().peek();
          // Empty when an earlier worker has already written the newest one: after closes with A
          // and then B, the first worker may find and store B, and the second then has nothing to
          // write.
          if (!Newest.isEmpty()) QSettings().setValue(QString::fromUtf8(SETTINGS_GEOMETRY_KEY), Newest);
          pending_geometry().note_written(Newest);
          return true;
        },
        {}, {}, background::Lifetime::APPLICATION);
  });
  QDialog::done(Result);
}

}  // namespace qz
