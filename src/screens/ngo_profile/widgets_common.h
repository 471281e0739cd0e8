#pragma once

#include "core/theme.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qz::plain_flow {
class FlowLayout;
}

// The small shared widget kit of the profile screen that other screens reuse: the short colour
// map and sizes, the push-button factory, the chip label, the profile card, the responsive card
// grid, the goal picker and the goal-reason chip. GUI thread only.
namespace qz::widgets_common {

// Padding of every kit button but the link kind, and the padding while it has keyboard focus:
// the focus ring is one pixel wider than the plain border, so the padding gives that pixel back
// and the label never moves.
inline constexpr char BUTTON_PADDING[] = "6px 14px";
inline constexpr char BUTTON_FOCUS_PADDING[] = "5px 13px";
inline constexpr int LINK_FOCUS_RADIUS_PX = 4;

inline constexpr int CARD_MIN_WIDTH = 300;
inline constexpr int PARAGRAPH_MIN_HEIGHT = 300;
// The card grid shows 2 columns from the narrow width and 3 from the wide one (both inclusive).
inline constexpr int GRID_BREAKPOINT_NARROW = 900;
inline constexpr int GRID_BREAKPOINT_WIDE = 1400;
inline constexpr int COLLAPSE_BUTTON_PX = 18;
inline constexpr int CARD_BOTTOM_PADDING_PX = 10;
inline constexpr int SDG_CHIP_RADIUS_PX = 10;
inline constexpr int SDG_CHIP_PADDING_H_PX = 10;
inline constexpr int SDG_CHIP_BOLD_SLACK_PX = 4;
inline constexpr int SDG_INFO_BUTTON_PX = 16;

// Short keys to theme colours, read once at first use: bg, panel, border, accent, accent_soft,
// text, muted, ok, warn, danger, chip. An unknown key throws like a colour token.
const ColorTable& PALETTE();

// A new parentless push button showing Text, with the pointing-hand cursor and the look of its
// kind: "primary" (default), "secondary", "ghost", "disabled", "danger" or "link", matched
// exactly. Any other kind keeps the application's look. The colours are taken when the button
// is made.
QPushButton* make_button(const QString& Text, const QString& Kind = QStringLiteral("primary"));

// The style sheet make_button gives a button of Kind, its rules written for Selector instead of
// every button; empty for a kind make_button does not style. A list of many buttons sets it once
// on the list, with a selector that picks its buttons, instead of one sheet per button.
QString button_style_sheet(const QString& Kind, const QString& Selector = QStringLiteral("QPushButton"));

// make_button without the button's own style sheet: its look comes from a sheet an ancestor holds
// (button_style_sheet with a selector that matches it).
QPushButton* make_sheetless_button(const QString& Text, const QString& Kind = QStringLiteral("primary"));

// A new parentless label showing Text as a small rounded, tinted chip. Kind "on", "sdg" or
// "danger" picks its colours; any other kind gets the "default" look.
QLabel* make_chip_label(const QString& Text, const QString& Kind = QStringLiteral("default"));

// Empties Layout: every widget is detached from its parent at once, nested layouts are emptied
// the same way, spacers and stretches are dropped. A detached widget that nobody has given a
// parent again by the time control returns to the event loop is deleted then, so a caller may
// keep one and place it again.
void clear_layout(QLayout* Layout);

// Detaches Widget from its parent now and deletes it when control returns to the event loop,
// unless it has a parent again by then. A null widget is ignored.
void release_widget(QWidget* Widget);

}  // namespace qz::widgets_common

// The collapsible card of the profile screen and the settings screen. It lives outside the
// project namespace on purpose: the style-sheet engine names a namespaced class with its
// namespace ("qz--ProfileCard"), and the card's own rule must read "ProfileCard{...}" so that it
// styles the card frame and none of its children.
class ProfileCard : public QFrame {
  Q_OBJECT
 public:
  explicit ProfileCard(const QString& Title, QWidget* Parent = nullptr);

  QString key() const { return key_; }
  bool is_collapsed() const { return is_collapsed_; }
  bool is_filled() const { return is_complete_ || is_badge_complete_; }

  // A card being edited in place never folds: a request to fold it is a request to unfold it.
  // Emits CollapsedChanged only when the state really changes.
  void set_collapsed(bool IsCollapsed);
  void toggle_collapsed();

  void set_editing_style(bool IsEditing);
  void set_complete(bool IsComplete);
  // Permanent: the card keeps the accent_alt border for good.
  void set_highlight_border();
  void set_complete_badge(bool IsComplete);
  // "+N%" beside the title; 0 or less hides it.
  void set_completeness_gain(int GainPercent, const std::optional<QStringList>& MissingLabels = std::nullopt);
  // Replace the header actions or the body with Widgets, in order; the old ones are given up
  // (deleted later unless the caller places them again).
  void set_header_actions(std::initializer_list<QWidget*> Widgets);
  void set_header_actions(const QList<QWidget*>& Widgets);
  void set_body(std::initializer_list<QWidget*> Widgets);
  void set_body(const QList<QWidget*>& Widgets);
  // The widgets of the current body, in order.
  QList<QWidget*> body_widgets() const;
  // An empty text hides the footer.
  void set_footer(const QString& Text, bool IsWarning = false);

  bool eventFilter(QObject* Watched, QEvent* Event) override;

  QToolButton* collapse_button = nullptr;
  QLabel* title_label = nullptr;
  QLabel* gain_label = nullptr;
  QLabel* badge_label = nullptr;
  QLabel* footer_label = nullptr;

 Q_SIGNALS:
  void CollapsedChanged(const QString& Key, bool IsCollapsed);

 private:
  void apply_border();
  void sync_collapse_button();
  static void replace_widgets(QLayout* Layout, const QList<QWidget*>& Widgets);

  QString key_;
  bool is_editing_ = false;
  bool is_complete_ = false;
  bool is_badge_complete_ = false;
  bool has_highlight_border_ = false;
  bool is_collapsed_ = false;

  QVBoxLayout* root_layout_ = nullptr;
  QFrame* header_frame_ = nullptr;
  QHBoxLayout* header_action_layout_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* body_container_ = nullptr;

};

namespace qz {

// The profile cards in 1, 2 or 3 equal columns by the grid's own width, in reading order; a
// filter hides cards; folding a card places the shown cards anew so a folded card keeps its own
// height. The grid owns the cards it holds.
class ResponsiveCardGrid : public QWidget {
  Q_OBJECT
 public:
  using CardFilter = std::function<bool(QWidget*)>;

  explicit ResponsiveCardGrid(QWidget* Parent = nullptr);

  // Every card becomes a child of the grid at once; the cards held before are given up and
  // deleted later, so a card handed in again is kept.
  void set_cards(const QList<QWidget*>& Cards);
  QList<QWidget*> cards() const { return cards_; }
  // None shows every card.
  void set_card_filter(CardFilter Predicate);
  QList<QWidget*> visible_cards() const;


 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  static int columns_for_width(int Width);
  void on_card_collapsed_changed();
  void relayout();

  QGridLayout* grid_layout_ = nullptr;
  QList<QWidget*> cards_;
  int column_count_ = 0;
  CardFilter card_filter_;
};

// One toggle chip per Sustainable Development Goal, in UN order, wrapping as the width needs.
// Values are goal labels of ALL_SDGS.
class SdgPickerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SdgPickerWidget(QWidget* Parent = nullptr);

  QStringList values() const;
  // Checks exactly the chips named in Values, then emits ValuesChanged once.
  void set_values(const QStringList& Values);

 Q_SIGNALS:
  void ValuesChanged();

 private:
  qz::plain_flow::FlowLayout* flow_layout_ = nullptr;
  QList<QPushButton*> buttons_;
};

// A vertical list of caller-made row widgets, each with a "✕" remove button at its right. The
// table never reads a row's content; callers read their rows back through row_widgets(). A
// removed row leaves the list and the screen at once and is deleted when control returns to the
// event loop.
class DynamicRowsTable : public QWidget {
  Q_OBJECT
 public:
  explicit DynamicRowsTable(QWidget* Parent = nullptr);

  // Appends RowWidget as the last row and returns it.
  QWidget* add_row(QWidget* RowWidget);
  template <class Row>
  Row* add_row(Row* RowWidget) {
    add_row(static_cast<QWidget*>(RowWidget));
    return RowWidget;
  }
  QList<QWidget*> row_widgets() const;
  // Every row widget of type Row, in display order.
  template <class Row>
  QList<Row*> rows_of() const {
    QList<Row*> Rows;
    for (QWidget* Each : row_widgets()) {
      if (auto* Typed = qobject_cast<Row*>(Each)) Rows << Typed;
    }
    return Rows;
  }
  // The records of the rows of type Row (their to_model()), in display order, that Keep accepts.
  template <class Row, class KeepFn>
  auto models_of(KeepFn Keep) const {
    QList<std::decay_t<decltype(std::declval<const Row&>().to_model())>> Models;
    for (const Row* Each : rows_of<Row>()) {
      auto Model = Each->to_model();
      if (Keep(Model)) Models << std::move(Model);
    }
    return Models;
  }
  void clear();
  bool is_empty() const { return row_entries_.isEmpty(); }

 Q_SIGNALS:
  void RowRemoved();

 private:
  void remove_row(QWidget* RowContainer);

  QVBoxLayout* rows_layout_ = nullptr;
  QList<std::pair<QWidget*, QWidget*>> row_entries_;
};

// One chosen goal as a compact chip ("SDG 4") with an "i" button that says why it is there.
class SdgReasonChip : public QFrame {
  Q_OBJECT
 public:
  SdgReasonChip(const QString& Label, const QString& ReasonText, QWidget* Parent = nullptr);

  QString reason_text() const { return reason_text_; }
  // Shows the explanation as a tool tip just under the "i" button.
  void show_reason();

  QLabel* code_label = nullptr;
  QToolButton* info_button = nullptr;

 private:
  QString reason_text_;
};

}  // namespace qz
