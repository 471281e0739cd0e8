#pragma once

#include <QIcon>
#include <QString>
#include <QTabBar>
#include <QToolButton>

#include <optional>

class QEnterEvent;
class QEvent;

// The round button with a painted cross that closes one tab of a tab bar, in the theme's danger
// colour. The tab bar's own close button draws the style's glyph, whose colour no style sheet
// can change, and a text cross at 12 px shows only about 6 px of mark; so the cross is painted
// as two strokes exactly the cross span long, and hovering swaps in a second painted icon.

namespace qz::close_tab_button {

// The smallest span of the cross, px.
inline constexpr int CLOSE_CROSS_SPAN_PX = 12;
// Added once to the span for the side of the square button (4 px clear on each side).
inline constexpr int CLOSE_BUTTON_PADDING_PX = 8;
// Pen width of each stroke, px.
inline constexpr int CLOSE_CROSS_STROKE_PX = 2;

// The larger of SmallFontPx and CLOSE_CROSS_SPAN_PX.
int cross_span_for(int SmallFontPx);
// cross_span_for of the small text tier as it is now.
int close_cross_span();
int button_size_for(int SpanPx);
int close_button_size();
// A transparent BoxPx square with a cross SpanPx across centred in it, stroked in ColorHex,
// painted at the primary screen's device pixel ratio. Without a GUI application object there is
// nothing to paint on and the icon is empty.
QIcon paint_cross_icon(int SpanPx, const QString& ColorHex, int BoxPx);
// The side on which the current style puts tab close buttons (the right without a style).
QTabBar::ButtonPosition close_button_position();

}  // namespace qz::close_tab_button

namespace qz {

class CloseTabButton : public QToolButton {
  Q_OBJECT

 public:
  // TabLabel, the title of the tab the button closes, goes only into the tooltip and the
  // accessible name; the button shows no text. Its clicked() is the only close signal.
  explicit CloseTabButton(const QString& TabLabel = {}, QWidget* Parent = nullptr);

  int cross_span() const;
  // Renews the tooltip and the accessible name for a new tab title.
  void set_tab_label(const QString& TabLabel);

 protected:
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  int span_;
  QIcon idle_icon_;
  QIcon hover_icon_;
};

namespace close_tab_button {

// Puts a new button on tab Index, on the style's close-button side, in place of the style's own
// close button there. The caller connects its clicked().
CloseTabButton* install_close_button(QTabBar* TabBar, int Index, const QString& TabLabel = {});
// The index of the tab that carries Button now, or -1. Look it up at click time: the user may
// have dragged the tabs into a new order since the button was installed.
int index_of_close_button(const QTabBar* TabBar, const QToolButton* Button);

// Stands in for the primary screen's device pixel ratio; nullopt reads the screen again.
void set_device_pixel_ratio(std::optional<double> Ratio);

}  // namespace close_tab_button

}  // namespace qz
