#include "widgets/interaction_polish.h"

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "widgets/hover_bold_tab_widget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QTabBar>

#include <algorithm>
#include <typeinfo>

namespace qz::interaction_polish {

namespace {

bool is_marked(const QObject* Object, const char* Property) { return Object->property(Property).toBool(); }

QPointer<InteractionPolishFilter>& installed_filter() {
  static QPointer<InteractionPolishFilter> Filter;
  return Filter;
}

// Whether the class declares a signal named exactly Clicked; answered once per class, since the
// filter asks on every watched event of every widget that no earlier policy took.
bool declares_clicked_signal(const QMetaObject* Meta) {
  static QHash<const QMetaObject*, bool> Known;
  const auto Found = Known.constFind(Meta);
  if (Found != Known.constEnd()) return *Found;
  bool IsDeclared = false;
  for (int I = 0; I < Meta->methodCount() && !IsDeclared; ++I) {
    const QMetaMethod Method = Meta->method(I);
    IsDeclared = Method.methodType() == QMetaMethod::Signal && Method.name() == QByteArrayLiteral("Clicked");
  }
  Known.insert(Meta, IsDeclared);
  return IsDeclared;
}

}  // namespace

int bold_width_delta(const QString& Text, const QFont& BaseFont) {
  if (Text.isEmpty()) return 0;
  QFont Bold = BaseFont;
  Bold.setBold(true);
  return std::max(0, QFontMetrics(Bold).horizontalAdvance(Text) - QFontMetrics(BaseFont).horizontalAdvance(Text));
}

QString visible_action_text(const QString& Text) {
  QString Result;
  Result.reserve(Text.size());
  for (qsizetype I = 0; I < Text.size(); ++I) {
    if (Text.at(I) != QLatin1Char('&')) {
      Result.append(Text.at(I));
    } else if (I + 1 < Text.size() && Text.at(I + 1) == QLatin1Char('&')) {
      Result.append(QLatin1Char('&'));
      ++I;
    }
  }
  return Result;
}

void install_bold_row_view(QComboBox* ComboBox) {
  if (ComboBox == nullptr || is_marked(ComboBox, BOLD_ROW_VIEW_INSTALLED_PROPERTY)) return;
  ComboBox->setProperty(BOLD_ROW_VIEW_INSTALLED_PROPERTY, true);
  ComboBox->setView(new BoldRowListView(ComboBox));
}

void apply_click_cursor(QWidget* Widget) {
  const bool HasOwnCursor = Widget->testAttribute(Qt::WA_SetCursor);
  const bool IsManaged = is_marked(Widget, POINTER_CURSOR_MANAGED_PROPERTY);
  if (HasOwnCursor && !IsManaged) return;
  if (Widget->isEnabled()) {
    if (IsManaged) return;
    Widget->setCursor(Qt::PointingHandCursor);
    Widget->setProperty(POINTER_CURSOR_MANAGED_PROPERTY, true);
  } else if (IsManaged) {
    Widget->unsetCursor();
    Widget->setProperty(POINTER_CURSOR_MANAGED_PROPERTY, false);
  }
}

InteractionPolishFilter* install_interaction_polish(QApplication& Application) {
  QPointer<InteractionPolishFilter>& Filter = installed_filter();
  if (Filter.isNull()) {
    Filter = new InteractionPolishFilter(&Application);
    Application.installEventFilter(Filter);
  }
  return Filter;
}

}  // namespace qz::interaction_polish

namespace qz {

using namespace interaction_polish;

HoverBoldItemDelegate::HoverBoldItemDelegate(QObject* Parent) : QStyledItemDelegate(Parent) {}

void HoverBoldItemDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const {
  QStyledItemDelegate::initStyleOption(Option, Index);
  // Selection is shown by weight: the selected row keeps the normal text colour.
  Option->palette.setColor(QPalette::All, QPalette::HighlightedText, Option->palette.color(QPalette::Active, QPalette::Text));
  const bool IsMarked = Option->state.testFlag(QStyle::State_MouseOver) || Option->state.testFlag(QStyle::State_Selected);
  if (IsMarked && Option->state.testFlag(QStyle::State_Enabled)) {
    Option->font.setBold(true);
    Option->fontMetrics = QFontMetrics(Option->font);
  }
}

// Measured with the regular font, a row would elide its text the moment it turns bold.
QSize HoverBoldItemDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  QSize Hint = QStyledItemDelegate::sizeHint(Option, Index);
  guarded(QStringLiteral("bold row size"), [&] {
    const QString Text = Index.data(Qt::DisplayRole).toString();
    if (!Text.isEmpty()) Hint.rwidth() += bold_width_delta(Text, Option.font);
  });
  return Hint;
}

BoldRowListView::BoldRowListView(QWidget* Parent) : QListView(Parent), bold_row_delegate_(new HoverBoldItemDelegate(this)) {
  setMouseTracking(true);
  viewport()->setCursor(Qt::PointingHandCursor);
}

QAbstractItemDelegate* BoldRowListView::itemDelegateForIndex(const QModelIndex& /*Index*/) const { return bold_row_delegate_; }

BoldHoverMenu::BoldHoverMenu(QMenu* Menu) : QObject(Menu), menu_(Menu) {
  qz::connect(Menu, &QMenu::hovered, this, &BoldHoverMenu::on_action_hovered);
  qz::connect(Menu, &QMenu::aboutToShow, this, &BoldHoverMenu::reserve_bold_width);
  qz::connect(Menu, &QMenu::aboutToHide, this, &BoldHoverMenu::clear_bold);
  Menu->installEventFilter(this);
}

bool BoldHoverMenu::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == menu_ && Event->type() == QEvent::Leave) guarded(QStringLiteral("menu hover"), [this] { clear_bold(); });
  return false;
}

// A menu is sized from its regular labels and some are rebuilt at every click, so the room for
// the widest bold label is measured again before each show.
void BoldHoverMenu::reserve_bold_width() {
  int Extra = 0;
  bool HasLabel = false;
  for (QAction* Action : menu_->actions()) {
    if (Action->isSeparator() || Action->text().isEmpty()) continue;
    HasLabel = true;
    Extra = std::max(Extra, bold_width_delta(visible_action_text(Action->text()), menu_->font()));
  }
  if (!HasLabel || Extra <= 0) return;
  menu_->setMinimumWidth(menu_->sizeHint().width() + Extra);
}

void BoldHoverMenu::on_action_hovered(QAction* HoveredAction) {
  for (QAction* Action : menu_->actions()) set_action_bold(Action, Action == HoveredAction && Action->isEnabled());
}

void BoldHoverMenu::clear_bold() {
  for (QAction* Action : menu_->actions()) set_action_bold(Action, false);
}

void BoldHoverMenu::set_action_bold(QAction* Action, bool IsBold) {
  QFont Font = Action->font();
  if (Font.bold() == IsBold) return;
  Font.setBold(IsBold);
  Action->setFont(Font);
}

bool DropdownInteractionPolicy::matches(QWidget* Widget) const { return qobject_cast<QComboBox*>(Widget) != nullptr; }

void DropdownInteractionPolicy::apply(QWidget* Widget) const {
  apply_click_cursor(Widget);
  if (is_marked(Widget, CUSTOM_DROPDOWN_POPUP_PROPERTY)) return;
  install_bold_row_view(qobject_cast<QComboBox*>(Widget));
}

bool MenuInteractionPolicy::matches(QWidget* Widget) const { return qobject_cast<QMenu*>(Widget) != nullptr; }

void MenuInteractionPolicy::apply(QWidget* Widget) const {
  if (is_marked(Widget, MENU_HOVER_BOLD_INSTALLED_PROPERTY)) return;
  Widget->setProperty(MENU_HOVER_BOLD_INSTALLED_PROPERTY, true);
  new BoldHoverMenu(static_cast<QMenu*>(Widget));
}

bool TabBarInteractionPolicy::matches(QWidget* Widget) const { return qobject_cast<QTabBar*>(Widget) != nullptr; }

void TabBarInteractionPolicy::apply(QWidget* Widget) const {
  apply_click_cursor(Widget);
  if (qobject_cast<HoverBoldTabBar*>(Widget) != nullptr) return;
  if (is_marked(Widget, TAB_BOLD_WIDTH_RESERVED_PROPERTY) || !Widget->styleSheet().isEmpty()) return;
  auto* Bar = static_cast<QTabBar*>(Widget);
  int Extra = 0;
  for (int I = 0; I < Bar->count(); ++I) Extra = std::max(Extra, bold_width_delta(Bar->tabText(I), Bar->font()));
  if (Extra <= 0) return;
  Bar->setProperty(TAB_BOLD_WIDTH_RESERVED_PROPERTY, true);
  // Each side of the tab takes half the reserve, rounded up. The style sheet draws a label inside
  // the tab less its padding, so a bold tab, sized while regular, goes back to the common padding:
  // its bold label gets the reserve instead of being cut at both ends. The application's sheet
  // draws the selected tab bold as well as the hovered one, so both take it, whatever the pointer
  // does.
  const QString Padding = QString::number(TAB_SIDE_PADDING_PX + (Extra + 1) / 2);
  const QString Common = QString::number(TAB_SIDE_PADDING_PX);
  const QString Bold = QStringLiteral("{padding-left:") + Common + QStringLiteral("px; padding-right:") + Common +
                       QStringLiteral("px;}");
  Bar->setStyleSheet(QStringLiteral("QTabBar::tab{padding-left:") + Padding + QStringLiteral("px; padding-right:") + Padding +
                     QStringLiteral("px;}QTabBar::tab:hover") + Bold + QStringLiteral("QTabBar::tab:selected") + Bold);
  // A bar lays its tabs out again on a change of the current tab only when the new one's size
  // differs from its place; the tab left would keep the bold tab's room, too narrow for its
  // regular label with the wider padding. Each change measures every tab again, as a change of
  // font does.
  qz::connect(Bar, &QTabBar::currentChanged, Bar, [Bar] {
        QEvent Remeasure(QEvent::FontChange);
        QCoreApplication::sendEvent(Bar, &Remeasure);
      },
      QStringLiteral("tab_bar_remeasure"));
}

bool ItemViewInteractionPolicy::matches(QWidget* Widget) const {
  return qobject_cast<QAbstractItemView*>(Widget) != nullptr && qobject_cast<BoldRowListView*>(Widget) == nullptr;
}

void ItemViewInteractionPolicy::apply(QWidget* Widget) const {
  if (is_marked(Widget, ITEM_VIEW_BOLD_ROWS_PROPERTY)) return;
  auto* View = static_cast<QAbstractItemView*>(Widget);
  // Any delegate but Qt's default one is the screen's own and paints what it wants. Told apart
  // by its C++ type: a subclass without a meta-object of its own shares Qt's class name.
  if (QAbstractItemDelegate* Delegate = View->itemDelegate();
      Delegate != nullptr && typeid(*Delegate) != typeid(QStyledItemDelegate))
    return;
  View->setProperty(ITEM_VIEW_BOLD_ROWS_PROPERTY, true);
  View->setMouseTracking(true);
  View->setItemDelegate(new HoverBoldItemDelegate(View));
}

bool ClickableCursorPolicy::matches(QWidget* Widget) const { return qobject_cast<QAbstractButton*>(Widget) != nullptr; }

void ClickableCursorPolicy::apply(QWidget* Widget) const {
  apply_click_cursor(Widget);
  reserve_bold_label_width(Widget);
}

// Without the room a row of buttons in a wrapping layout would re-flow under the pointer: the
// layout follows the size hint, and a label that turns bold pushes every button after it.
void ClickableCursorPolicy::reserve_bold_label_width(QWidget* Widget) {
  if (is_marked(Widget, BUTTON_BOLD_WIDTH_RESERVED_PROPERTY)) return;
  if (Widget->maximumWidth() < QWIDGETSIZE_MAX) return;
  const QString Text = static_cast<QAbstractButton*>(Widget)->text();
  if (Text.isEmpty()) return;
  const int Extra = bold_width_delta(Text, Widget->font());
  if (Extra <= 0) return;
  Widget->setProperty(BUTTON_BOLD_WIDTH_RESERVED_PROPERTY, true);
  Widget->setMinimumWidth(std::max(Widget->minimumWidth(), Widget->sizeHint().width() + Extra));
}

bool CustomClickableCursorPolicy::matches(QWidget* Widget) const { return declares_clicked_signal(Widget->metaObject()); }

void CustomClickableCursorPolicy::apply(QWidget* Widget) const { apply_click_cursor(Widget); }

InteractionPolicyFactory::InteractionPolicyFactory(std::vector<std::shared_ptr<WidgetInteractionPolicy>> Policies)
    : policies_(std::move(Policies)) {
  if (policies_.empty())
    policies_ = {std::make_shared<DropdownInteractionPolicy>(), std::make_shared<MenuInteractionPolicy>(),
                std::make_shared<TabBarInteractionPolicy>(),   std::make_shared<ItemViewInteractionPolicy>(),
                std::make_shared<ClickableCursorPolicy>(),     std::make_shared<CustomClickableCursorPolicy>()};
}

WidgetInteractionPolicy* InteractionPolicyFactory::policy_for(QWidget* Widget) const {
  for (const auto& Policy : policies_) {
    if (Policy->matches(Widget)) return Policy.get();
  }
  return nullptr;
}

InteractionPolishFilter::InteractionPolishFilter(QObject* Parent, std::shared_ptr<InteractionPolicyFactory> Factory)
    : QObject(Parent), factory_(Factory ? std::move(Factory) : std::make_shared<InteractionPolicyFactory>()) {}

bool InteractionPolishFilter::eventFilter(QObject* Watched, QEvent* Event) {
  if (std::find(WATCHED_EVENT_TYPES.begin(), WATCHED_EVENT_TYPES.end(), Event->type()) == WATCHED_EVENT_TYPES.end()) return false;
  if (!Watched->isWidgetType()) return false;
  auto* Widget = static_cast<QWidget*>(Watched);
  // A failed policy leaves the widget as it was, and is logged; it never disturbs the event.
  guarded(QStringLiteral("interaction polish"), [&] {
    if (WidgetInteractionPolicy* Policy = factory_->policy_for(Widget)) Policy->apply(Widget);
  });
  return false;
}

}  // namespace qz
