#pragma once

#include <QEvent>
#include <QListView>
#include <QObject>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QApplication;
class QComboBox;
class QFont;
class QMenu;

// How controls react to the mouse. Hover and selection are shown by weight, never by colour: the
// item under the pointer and the selected one are drawn bold in the normal text colour, and every
// widget that bolds reserves the bold width up front so that nothing re-flows, elides or shifts.
// Anything clickable and enabled shows the hand cursor.
namespace qz::interaction_polish {

// Boolean marker properties on a widget; a property never set reads as false.
// The cursor is the hand cursor that apply_click_cursor set.
inline constexpr const char* POINTER_CURSOR_MANAGED_PROPERTY = "IsPointerCursorManaged";
// Set by a combo box that brings its own popup: the bold-row popup is not installed.
inline constexpr const char* CUSTOM_DROPDOWN_POPUP_PROPERTY = "HasCustomDropdownPopup";
// The combo box's popup list is already a BoldRowListView.
inline constexpr const char* BOLD_ROW_VIEW_INSTALLED_PROPERTY = "HasBoldRowDropdownView";
// The menu already has its BoldHoverMenu.
inline constexpr const char* MENU_HOVER_BOLD_INSTALLED_PROPERTY = "HasBoldHoverMenuItems";
// The tab bar already has its widened side padding.
inline constexpr const char* TAB_BOLD_WIDTH_RESERVED_PROPERTY = "HasReservedBoldTabWidth";
// The item view already has the bold-row delegate.
inline constexpr const char* ITEM_VIEW_BOLD_ROWS_PROPERTY = "HasBoldHoverRows";
// The button's bold label already has room, reserved here or in advance by its screen.
inline constexpr const char* BUTTON_BOLD_WIDTH_RESERVED_PROPERTY = "HasReservedBoldLabelWidth";

// The left and right padding of every tab in the application style sheet (stylesheet::TAB_PADDING).
inline constexpr int TAB_SIDE_PADDING_PX = 14;

// How many pixels wider Text is in the bold form of BaseFont: 0 for empty text, never negative.
// Every reservation of bold width goes through it.
int bold_width_delta(const QString& Text, const QFont& BaseFont);

// A label as the user reads it: each "&&" is one "&", every other "&" (a mnemonic) is removed.
QString visible_action_text(const QString& Text);

// Gives a combo box the bold-row popup list; only the first call for a box does anything.
void install_bold_row_view(QComboBox* ComboBox);

// The hand cursor while Widget is enabled, none once it is disabled; a widget that chose a cursor
// of its own keeps it.
void apply_click_cursor(QWidget* Widget);

}  // namespace qz::interaction_polish

namespace qz {

// Draws the hovered and the selected enabled row bold in the normal text colour and widens each
// row's size hint by its text's bold reserve.
class HoverBoldItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit HoverBoldItemDelegate(QObject* Parent = nullptr);
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};

// A combo box's popup list whose rows are painted and measured by its own bold delegate. The
// delegate is handed out through itemDelegateForIndex, never set: a combo box puts its private
// delegate back on its view at every style change.
class BoldRowListView : public QListView {
  Q_OBJECT
 public:
  explicit BoldRowListView(QWidget* Parent = nullptr);
  QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& Index) const override;

 private:
  HoverBoldItemDelegate* bold_row_delegate_ = nullptr;
};

// Attached to one menu (its parent): bolds the hovered enabled action through the action's own
// font and widens the menu before every show so the bold label fits.
class BoldHoverMenu : public QObject {
  Q_OBJECT
 public:
  explicit BoldHoverMenu(QMenu* Menu);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void reserve_bold_width();

 private:
  void on_action_hovered(QAction* HoveredAction);
  void clear_bold();
  static void set_action_bold(QAction* Action, bool IsBold);

  QMenu* menu_;
};

// One rule about how one kind of widget reacts to the mouse.
class WidgetInteractionPolicy {
 public:
  virtual ~WidgetInteractionPolicy() = default;
  virtual bool matches(QWidget* Widget) const = 0;
  virtual void apply(QWidget* Widget) const = 0;
};

// Combo boxes: the hand cursor and, unless they bring their own, the bold-row popup.
class DropdownInteractionPolicy : public WidgetInteractionPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Menus: one BoldHoverMenu each; the cursor is left alone.
class MenuInteractionPolicy : public WidgetInteractionPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Tab bars: the hand cursor; a plain bar without a style sheet of its own gets side padding that
// holds its widest tab's bold reserve.
class TabBarInteractionPolicy : public WidgetInteractionPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Item views with Qt's default delegate: mouse tracking and the bold-row delegate.
class ItemViewInteractionPolicy : public WidgetInteractionPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Buttons of every kind: the hand cursor and a minimum width that holds the bold label.
class ClickableCursorPolicy : public WidgetInteractionPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;

 private:
  static void reserve_bold_label_width(QWidget* Widget);
};

// The program's own clickable widgets, which declare a signal named Clicked: the hand cursor.
class CustomClickableCursorPolicy : public WidgetInteractionPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// The first matching policy of an ordered list, more specific policies first.
class InteractionPolicyFactory {
 public:
  // An empty list means the default one: dropdown, menu, tab bar, item view, button, Clicked.
  explicit InteractionPolicyFactory(std::vector<std::shared_ptr<WidgetInteractionPolicy>> Policies = {});
  WidgetInteractionPolicy* policy_for(QWidget* Widget) const;

 private:
  std::vector<std::shared_ptr<WidgetInteractionPolicy>> policies_;
};

// Applies each widget's interaction policy at its Polish, Show and EnabledChange events; never
// consumes one.
class InteractionPolishFilter : public QObject {
  Q_OBJECT
 public:
  // The only events it acts on.
  static constexpr std::array<QEvent::Type, 3> WATCHED_EVENT_TYPES{QEvent::Polish, QEvent::Show, QEvent::EnabledChange};

  explicit InteractionPolishFilter(QObject* Parent = nullptr, std::shared_ptr<InteractionPolicyFactory> Factory = {});
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::shared_ptr<InteractionPolicyFactory> factory_;
};

namespace interaction_polish {
// Installs the interaction filter on the application once; every later call returns that filter.
InteractionPolishFilter* install_interaction_polish(QApplication& Application);
}  // namespace interaction_polish

}  // namespace qz
