/*
 * Shows an organization's grant calls as a strip of tabs and builds each editing form only when
 * its tab is first needed. A page starts with its stored record and a placeholder; ensure_form is
 * the one place that creates the form, wires its signals and loads the record. Pages are tracked
 * in pages_ through guarded pointers, and a page must be listed there to receive a form. Closing,
 * switching organization and leaving the screen all deal with unsaved edits through the forms. The
 * "+ New call" button floats over the strip and is repositioned as the tabs change.
 */
#include "screens/grant_call_intake/screen.h"

#include "core/crash_logger.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/grant_call_intake/form.h"
#include "screens/grant_call_intake/grant_call_intake_screen.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/close_tab_button.h"
#include "widgets/feedback.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/prompter.h"
#include "widgets/tooltip_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace qz::grant_call_intake {

// Values up to and including the ceiling are written in full, so 3 gives "(3)" as long as the
// ceiling is at least 3.
QString format_tab_count(int Count) {
  if (Count > TAB_COUNT_DISPLAY_CEILING) return QStringLiteral("(") + QString::number(TAB_COUNT_DISPLAY_CEILING) + QStringLiteral("+)");
  return QStringLiteral("(") + QString::number(Count) + QStringLiteral(")");
}

// Tab texts read a single "&" as the mark of a shortcut letter and hide it. Doubling it makes it
// show: "R&D" becomes "R&&D" and appears as "R&D".
QString escape_mnemonic(const QString& Text) {
  QString Escaped;
  Escaped.reserve(Text.size());
  for (const QChar Ch : Text) {
    Escaped.append(Ch);
    if (Ch == u'&') Escaped.append(Ch);
  }
  return Escaped;
}

}  // namespace qz::grant_call_intake

namespace qz {
using namespace grant_call_intake;

namespace {
QString untitled() { return QString::fromUtf16(grant_call_form::UNTITLED_CALL_LABEL); }
QString quoted_call(const QString& Title) { return QStringLiteral("grant call \u201C") + Title + QStringLiteral("\u201D"); }
}  // namespace

// The record is only held here; it reaches a form when ensure_form loads it.
LazyTabPage::LazyTabPage(std::optional<GrantCall> Record_, QWidget* Parent) : QWidget(Parent), Record(std::move(Record_)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  placeholder_ = new QLabel(QStringLiteral("Opening\u2026"));
  placeholder_->setAlignment(Qt::AlignCenter);
  Layout->addWidget(placeholder_);
}

void LazyTabPage::install_form(GrantCallForm* NewForm) {
  Form = NewForm;
  if (placeholder_) {
    layout()->removeWidget(placeholder_);
    // Detaching the label takes it off the page at once, while deleteLater leaves its destruction
    // to the event loop. The pointer is nulled so that a second call skips this step.
    placeholder_->setParent(nullptr);
    placeholder_->deleteLater();
    placeholder_ = nullptr;
  }
  layout()->addWidget(NewForm);
}

// An empty id means the default organization, and a missing repository is replaced by a new one.
// The profile repository reads DbPath from repository_, so repository_ must be initialised first;
// members are initialised in the order of their declaration, not of this list.
GrantCallIntakeScreen::GrantCallIntakeScreen(QWidget* Parent, const QString& OrganizationId_,
                                             std::shared_ptr<GrantCallRepository> Repository)
    : QWidget(Parent),
      organization_id_(OrganizationId_.isEmpty() ? QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID) : OrganizationId_),
      repository_(Repository ? std::move(Repository) : std::make_shared<GrantCallRepository>()),
      profile_repository_(std::make_shared<NGOProfileRepository>(repository_->DbPath)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  tab_widget = new HoverBoldTabWidget;
  tab_widget->setTabsClosable(true);
  tab_widget->setMovable(true);
  tab_widget->setDocumentMode(true);
  tab_widget->setUsesScrollButtons(true);
  tab_widget->tabBar()->setElideMode(Qt::ElideRight);
  qz::connect(tab_widget, &QTabWidget::currentChanged, this, [this](int Index) { on_current_tab_changed(Index); });
  qz::connect(tab_widget, &QTabWidget::tabCloseRequested, this, [this](int Index) { on_tab_close_requested(Index); });
  tab_widget->setStyleSheet(QStringLiteral("QTabWidget::tab-bar{alignment:left; left:0px;}"));
  new_call_button = widgets_common::make_button(QStringLiteral("+ New call"), QStringLiteral("secondary"));
  // The button is a plain child of the tab widget, not its corner widget, so that it can sit right
  // after the last tab. The empty corner widget below only reserves the room it needs when the
  // tabs fill the strip.
  new_call_button->setParent(tab_widget);
  new_call_button->setAccessibleName(QStringLiteral("Add a new grant call"));
  new_call_button->setToolTip(QStringLiteral("Start another grant call in a new tab"));
  qz::connect(new_call_button, &QPushButton::clicked, this, [this] { add_blank_call(); });
  new_call_button->resize(new_call_button->sizeHint());
  new_call_button_room_ = new QWidget;
  auto* RoomLayout = new QHBoxLayout(new_call_button_room_);
  RoomLayout->setContentsMargins(0, 0, 0, 0);
  new_call_button_room_spacer_ = new QSpacerItem(new_call_button->width() + 2 * NEW_CALL_BUTTON_GAP,
                                                 new_call_button->height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
  RoomLayout->addItem(new_call_button_room_spacer_);
  tab_widget->setCornerWidget(new_call_button_room_, Qt::TopRightCorner);
  tab_widget->tabBar()->installEventFilter(this);
  tab_widget->installEventFilter(this);
  // Dragging a tab can change which one is last, and so where the button belongs, without resizing
  // the bar; the event filter alone could miss that.
  qz::connect(tab_widget->tabBar(), &QTabBar::tabMoved, this, [this] { position_new_call_button(); });
  Layout->addWidget(tab_widget);
  position_new_call_button();
  // Loading comes last because adding tabs triggers the handlers connected above and uses the
  // widgets created there.
  reload();
}

QString GrantCallIntakeScreen::organization_id() const { return organization_id_; }

// Tabs can be dragged and closed, so an index is looked up from the page when needed rather than
// stored. A null page or one no longer in the strip gives -1.
int GrantCallIntakeScreen::page_index(LazyTabPage* Page) const { return Page ? tab_widget->indexOf(Page) : -1; }

// Rebuilds the strip from the store. Edits still held in forms are lost here, so a caller that
// wants to keep them must store them first, as set_organization does.
void GrantCallIntakeScreen::reload() {
  while (tab_widget->count() > 0) {
    QWidget* Page = tab_widget->widget(0);
    tab_widget->removeTab(0);
    pages_.removeAll(QPointer<LazyTabPage>(qobject_cast<LazyTabPage*>(Page)));
    // removeTab takes the page out of the strip but does not delete it, so it has to be disposed
    // of separately.
    Page->deleteLater();
  }
  pages_.clear();
  const std::vector<GrantCall> Calls = repository_->list_by_organization(organization_id_);
  for (const GrantCall& Call : Calls) add_tab(Call);
  // An organization without calls starts with a blank one, so the user has a form to fill in
  // straight away.
  if (Calls.empty()) {
    add_blank_call();
  } else {
    tab_widget->setCurrentIndex(0);
    ensure_form(qobject_cast<LazyTabPage*>(tab_widget->currentWidget()));
  }
  emit_tab_count();
}

// Saves the changed forms as drafts and returns the names of those that could not be saved; an
// empty list means nothing failed.
QStringList GrantCallIntakeScreen::store_unsaved_tabs() {
  QStringList NotSaved;
  // Saving emits signals that run other handlers, so the loop walks a copy of the list and checks
  // each guarded pointer before use.
  const QList<QPointer<LazyTabPage>> Snapshot = pages_;
  for (const QPointer<LazyTabPage>& Page : Snapshot) {
    // A page without a form has not been opened, so it holds no edits to store.
    if (!Page || !Page->Form) continue;
    GrantCallForm* Form = Page->Form;
    try {
      if (!Form->has_unsaved_changes()) continue;
      // A blank title is filled in first, so that the draft has a name in the store and in the
      // list of failures.
      if (text::strip(Form->title_input->text()).isEmpty()) Form->title_input->setText(untitled());
      if (!Form->save(QStringLiteral("draft"), false)) NotSaved.append(quoted_call(Form->tab_title()));
    } catch (const std::exception& Error) {
      // One call the store refuses must not cost the tabs after it.
      log_exception(QStringLiteral("Saving a Call Intake tab failed"), Error);
      // The page and form are tested again because the failed save may have run code that removed
      // them.
      if (Page && Page->Form) NotSaved.append(quoted_call(Page->Form->tab_title()));
    }
  }
  return NotSaved;
}

void GrantCallIntakeScreen::set_organization(const QString& NewOrganizationId) {
  const QString Id = NewOrganizationId.isEmpty() ? QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID) : NewOrganizationId;
  // The comparison comes after the default is filled in, so an empty id counts as no change while
  // the default organization is showing.
  if (Id == organization_id_) return;
  // Switching rebuilds the strip; edits are stored first rather than dropped.
  const QStringList NotSaved = store_unsaved_tabs();
  if (!NotSaved.isEmpty()) {
    prompter::current().warning(this, QStringLiteral("Call Intake"),
                                QStringLiteral("Some Call Intake tabs could not be saved (") +
                                    NotSaved.join(QStringLiteral(", ")) +
                                    QStringLiteral("). Fix them or close them, then try again."));
    // Returning before the id changes keeps the old organization and its tabs, including the edits
    // that could not be stored.
    return;
  }
  // The new id has to be in place before reload, which lists the calls by it.
  organization_id_ = Id;
  reload();
}

LazyTabPage* GrantCallIntakeScreen::add_tab(const std::optional<GrantCall>& Record) {
  auto* Page = new LazyTabPage(Record, tab_widget);
  // The page must be listed before addTab: the first tab added becomes current at once, and the
  // handler for that calls ensure_form, which refuses pages it does not find in pages_.
  pages_.append(QPointer<LazyTabPage>(Page));
  QString Title = Record ? text::strip(Record->Title) : QString();
  if (Title.isEmpty()) Title = untitled();
  // Only the tab text needs the doubled ampersands; the tooltip and the close button are given the
  // title as it is.
  const int Index = tab_widget->addTab(Page, escape_mnemonic(Title));
  tab_widget->setTabToolTip(Index, tooltip_text::from_plain(Title));
  CloseTabButton* Button = close_tab_button::install_close_button(tab_widget->tabBar(), Index, Title);
  QPointer<CloseTabButton> Guard(Button);
  qz::connect(Button, &QToolButton::clicked, this, [this, Guard] {
    if (Guard) on_close_button_clicked(Guard);
  });
  return Page;
}

// Making the page current may already have built its form through on_current_tab_changed;
// ensure_form then just returns it. The focus goes to the title so that typing can start there.
LazyTabPage* GrantCallIntakeScreen::add_blank_call() {
  LazyTabPage* Page = add_tab(std::nullopt);
  tab_widget->setCurrentWidget(Page);
  GrantCallForm* Form = ensure_form(Page);
  emit_tab_count();
  if (Form) Form->title_input->setFocus();
  return Page;
}

// Returns the page's form, creating it on first use, so repeated calls are harmless. A null page
// or one already dropped from pages_ gives null, which callers have to allow for.
GrantCallForm* GrantCallIntakeScreen::ensure_form(LazyTabPage* Page) {
  if (!Page || !pages_.contains(QPointer<LazyTabPage>(Page))) return nullptr;
  if (Page->Form) return Page->Form;
  auto* Form = new GrantCallForm(repository_, organization_id_, Page, profile_repository_);
  QPointer<LazyTabPage> Guard(Page);
  qz::connect(Form, &GrantCallForm::TitleChanged, this, [this, Guard](const QString& Title) {
    if (Guard) on_form_title_changed(Guard, Title);
  });
  qz::connect(Form, &GrantCallForm::DirtyChanged, this, [this, Guard] {
    if (Guard) on_form_dirty_changed(Guard);
  });
  qz::connect(Form, &GrantCallForm::Saved, this, [this] { on_form_saved(); });
  qz::connect(Form, &GrantCallForm::UseInProposalRequested, this,
              [this](int GrantCallId) { Q_EMIT UseInProposalRequested(GrantCallId); });
  // Installed before loading, because load can emit title and dirty signals and their handlers
  // read Page->Form to decide on the unsaved mark.
  Page->install_form(Form);
  if (Page->Record) Form->load(*Page->Record);
  return Form;
}

void GrantCallIntakeScreen::on_current_tab_changed(int Index) {
  // The tab widget reports -1 when its last tab has gone.
  if (Index < 0) return;
  ensure_form(qobject_cast<LazyTabPage*>(tab_widget->widget(Index)));
}

GrantCallForm* GrantCallIntakeScreen::current_form() {
  return ensure_form(qobject_cast<LazyTabPage*>(tab_widget->currentWidget()));
}

void GrantCallIntakeScreen::on_form_title_changed(LazyTabPage* Page, const QString& Title) {
  const int Index = page_index(Page);
  // A signal can still arrive from a form whose page has left the strip; there is no tab to rename
  // then.
  if (Index < 0) return;
  const bool Dirty = Page->Form && Page->Form->is_dirty();
  tab_widget->setTabText(Index, (Dirty ? QString::fromUtf16(DIRTY_TAB_PREFIX) : QString()) + escape_mnemonic(Title));
  tab_widget->setTabToolTip(Index, tooltip_text::from_plain(Title));
  // The button is absent while a tab is still being added, in which case the cast gives null and
  // install_close_button supplies the label later.
  if (auto* Button = qobject_cast<CloseTabButton*>(
          tab_widget->tabBar()->tabButton(Index, close_tab_button::close_button_position())))
    Button->set_tab_label(Title);
}

void GrantCallIntakeScreen::on_form_dirty_changed(LazyTabPage* Page) {
  if (!Page || !Page->Form) return;
  // The unsaved mark is part of the tab text, so a change of state rewrites the whole title.
  on_form_title_changed(Page, Page->Form->tab_title());
}

// A saved call can bring in a new donor name, so the forms already open, not just the one saved,
// rebuild their suggestions.
void GrantCallIntakeScreen::on_form_saved() {
  const QList<QPointer<LazyTabPage>> Snapshot = pages_;
  for (const QPointer<LazyTabPage>& Page : Snapshot)
    if (Page && Page->Form) Page->Form->refresh_donor_suggestions();
  emit_tab_count();
}

void GrantCallIntakeScreen::emit_tab_count() { Q_EMIT TabCountChanged(tab_widget->count()); }

void GrantCallIntakeScreen::on_close_button_clicked(QToolButton* Button) {
  // The index is worked out from the button at the moment of the click, since moving or closing
  // tabs shifts it.
  const int Index = close_tab_button::index_of_close_button(tab_widget->tabBar(), Button);
  if (Index >= 0) on_tab_close_requested(Index);
}

void GrantCallIntakeScreen::on_tab_close_requested(int Index) {
  QPointer<LazyTabPage> Page(qobject_cast<LazyTabPage*>(tab_widget->widget(Index)));
  if (!Page) return;
  QPointer<GrantCallForm> Form(Page->Form);
  // A tab that was never opened or has no unsaved edits closes without a question.
  if (!Form || !Form->is_dirty()) {
    close_tab(Index);
    return;
  }
  // The dialog runs its own event loop, during which the screen, the page or the form can be
  // destroyed. The guarded pointers turn null in that case and are tested once it returns.
  QPointer<GrantCallIntakeScreen> Self(this);
  QMessageBox Box(QMessageBox::Warning, QStringLiteral("Close this call?"),
                  QStringLiteral("\u201C") + Form->tab_title() + QStringLiteral("\u201D has unsaved changes."),
                  QMessageBox::NoButton, this);
  Box.setTextFormat(Qt::PlainText);
  Box.setInformativeText(
      QStringLiteral("Closing the tab leaves the saved copy alone \u2014 only the changes you have not saved are lost."));
  QPushButton* SaveButton = Box.addButton(QStringLiteral("Save and close"), QMessageBox::AcceptRole);
  QPushButton* DiscardButton = Box.addButton(QStringLiteral("Close without saving"), QMessageBox::DestructiveRole);
  QPushButton* KeepButton = Box.addButton(QStringLiteral("Keep editing"), QMessageBox::RejectRole);
  Box.setDefaultButton(SaveButton);
  Box.setEscapeButton(KeepButton);
  prompter::style_message_box(Box);
  prompter::current().exec_dialog(Box);
  if (!Self || !Page) return;
  QAbstractButton* Clicked = Box.clickedButton();
  // No clicked button means the dialog ended without a choice, which is treated like "Keep
  // editing".
  if (Clicked == nullptr || Clicked == KeepButton) return;
  if (Clicked == SaveButton) {
    if (!Form) return;
    bool Stored = false;
    try {
      Stored = Form->save(QStringLiteral("draft"), false);
    } catch (const std::exception& Error) {
      log_exception(QStringLiteral("Saving a Call Intake tab before closing failed"), Error);
      prompter::current().warning(this, QStringLiteral("Close this call?"), Form->store_failure_text(Error));
      return;
    }
    // A save that was refused keeps the tab open, so the edits are not lost with it.
    if (!Stored) return;
  }
  Q_UNUSED(DiscardButton);
  // Tabs may have shifted while the dialog was open: a page asked about at index 2 is at 1 once a
  // tab before it has gone. Using the old index could close another call.
  const int Now = page_index(Page);
  if (Now >= 0) close_tab(Now);
}

// Closes without asking, whatever the form holds; the question belongs to on_tab_close_requested.
void GrantCallIntakeScreen::close_tab(int Index) {
  auto* Page = qobject_cast<LazyTabPage*>(tab_widget->widget(Index));
  tab_widget->removeTab(Index);
  if (Page) {
    pages_.removeAll(QPointer<LazyTabPage>(Page));
    Page->deleteLater();
  }
  // Closing the last tab opens a blank call, so the strip does not stay empty.
  if (tab_widget->count() == 0) add_blank_call();
  emit_tab_count();
}

QStringList GrantCallIntakeScreen::save_pending_changes() { return store_unsaved_tabs(); }

QString GrantCallIntakeScreen::unsaved_work_name() const {
  QStringList Titles;
  for (const QPointer<LazyTabPage>& Page : pages_) {
    if (Page && Page->Form && Page->Form->has_unsaved_changes())
      Titles.append(QStringLiteral("\u201C") + Page->Form->tab_title() + QStringLiteral("\u201D"));
  }
  // The screen as the navigation names it.
  const QString Where = QStringLiteral(" in Call Intake");
  if (Titles.isEmpty()) return QStringLiteral("changes") + Where;
  return (Titles.size() == 1 ? QStringLiteral("grant call ") : QStringLiteral("grant calls ")) +
         Titles.join(QStringLiteral(", ")) + Where;
}

LazyTabPage* GrantCallIntakeScreen::page_for_grant_call(int GrantCallId) const {
  for (const QPointer<LazyTabPage>& Page : pages_) {
    if (!Page) continue;
    // Once a form exists its id decides, as the record only tells what the page was opened with; a
    // page begun as a blank call has no record at all.
    if (Page->Form) {
      if (Page->Form->grant_call_id() == GrantCallId) return Page;
    } else if (Page->Record && Page->Record->Id == GrantCallId) {
      return Page;
    }
  }
  return nullptr;
}

// Makes sure the call has a tab without switching to it, and leaves an existing tab as it is.
// False means the store has no such call.
bool GrantCallIntakeScreen::ensure_grant_call(int GrantCallId) {
  if (page_for_grant_call(GrantCallId)) return true;
  const std::optional<GrantCall> Call = repository_->get_by_id(GrantCallId);
  if (!Call) return false;
  add_tab(*Call);
  emit_tab_count();
  return true;
}

bool GrantCallIntakeScreen::open_grant_call(int GrantCallId) {
  if (!ensure_grant_call(GrantCallId)) return false;
  LazyTabPage* Page = page_for_grant_call(GrantCallId);
  if (!Page) return false;
  tab_widget->setCurrentWidget(Page);
  // Needed when the page was already current, since no change of tab is signalled then.
  ensure_form(Page);
  return true;
}

// Goes straight to close_tab, so unsaved edits in these calls are discarded without a question.
// Each id is looked up afresh because closing one tab shifts the others; ids without a tab are
// skipped.
void GrantCallIntakeScreen::drop_grant_calls(const QList<int>& GrantCallIds) {
  for (int Id : GrantCallIds) {
    LazyTabPage* Page = page_for_grant_call(Id);
    if (!Page) continue;
    const int Index = page_index(Page);
    if (Index >= 0) close_tab(Index);
  }
}

// These are the texts as the strip holds them, so they include the unsaved mark and doubled
// ampersands.
QStringList GrantCallIntakeScreen::tab_titles() const {
  QStringList Titles;
  for (int I = 0; I < tab_widget->count(); ++I) Titles.append(tab_widget->tabText(I));
  return Titles;
}

void GrantCallIntakeScreen::sync_new_call_button_size() {
  const QSize ButtonSize = new_call_button->sizeHint();
  if (new_call_button->size() != ButtonSize) new_call_button->resize(ButtonSize);
  const int RoomWidth = ButtonSize.width() + 2 * NEW_CALL_BUTTON_GAP;
  const QSize Hint = new_call_button_room_spacer_->sizeHint();
  // Stopping when nothing has changed also ends a loop: updateGeometry below leads to a layout
  // request, which the event filter answers by calling this again.
  if (Hint.width() == RoomWidth && Hint.height() == ButtonSize.height()) return;
  new_call_button_room_spacer_->changeSize(RoomWidth, ButtonSize.height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A layout does not notice changeSize by itself; it has to be invalidated before the new room
  // takes effect.
  new_call_button_room_->layout()->invalidate();
  new_call_button_room_->updateGeometry();
}

void GrantCallIntakeScreen::position_new_call_button() {
  if (!new_call_button || !new_call_button_room_spacer_) return;
  sync_new_call_button_size();
  QTabBar* Bar = tab_widget->tabBar();
  const QRect BarGeometry = Bar->geometry();
  int TabsWidth = 0;
  for (int I = 0; I < Bar->count(); ++I) TabsWidth += Bar->tabRect(I).width();
  int Left = 0;
  // When the tabs are wider than the bar they scroll, so the last tab's edge may lie out of view
  // and the button goes after the bar itself.
  if (TabsWidth > Bar->width())
    Left = BarGeometry.right() + 1 + NEW_CALL_BUTTON_GAP;
  else if (Bar->count() > 0)
    Left = Bar->mapTo(tab_widget, Bar->tabRect(Bar->count() - 1).topRight()).x() + NEW_CALL_BUTTON_GAP;
  else
    Left = BarGeometry.left() + NEW_CALL_BUTTON_GAP;
  // Keeps the button inside the widget on the right, then on the left if the widget is too narrow.
  // With a width of 400, a button of 90 and a gap of 4, the position stops at 306.
  Left = std::max(0, std::min(Left, tab_widget->width() - new_call_button->width() - NEW_CALL_BUTTON_GAP));
  const int StripHeight = std::max(BarGeometry.height(), new_call_button_room_->sizeHint().height());
  const int Difference = StripHeight - new_call_button->height();
  // Integer division rounds toward zero, so the negative case is written out to round down
  // instead: a difference of 5 gives 2, and -3 gives -2.
  const int Half = Difference >= 0 ? Difference / 2 : -((-Difference + 1) / 2);
  const int Top = std::max(0, BarGeometry.top() + Half);
  new_call_button->move(Left, Top);
  // The button shares its parent with the tab bar and the pages, so it is lifted above them to
  // stay visible and clickable.
  new_call_button->raise();
}

// Watches the tab bar and the tab widget for events that can move the end of the strip. The event
// is then handed to the base class, so both widgets still process it as usual.
bool GrantCallIntakeScreen::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::Show:
      guarded(QStringLiteral("GrantCallIntakeScreen::eventFilter"), [this] { position_new_call_button(); });
      break;
    default:
      break;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace qz

namespace qz::grant_call_intake_screen {
void register_screen() { registries::register_screen<GrantCallIntakeScreen>(QStringLiteral("GrantCallIntake")); }
}  // namespace qz::grant_call_intake_screen
