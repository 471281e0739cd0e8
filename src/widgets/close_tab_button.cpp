#include "widgets/close_tab_button.h"
#include "core/guarded.h"

#include "core/font_manager.h"

#include "core/theme.h"
#include "widgets/tooltip_text.h"

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

namespace qz::close_tab_button {

namespace {

std::optional<double>& ratio_override() {
  static std::optional<double> Ratio;
  return Ratio;
}

// The small text tier in px, read when a button is built.
int small_tier_px() { return FontManager::size(QStringLiteral("small")); }

double primary_screen_ratio() {
  if (ratio_override().has_value()) return *ratio_override();
  const QScreen* Screen = QGuiApplication::primaryScreen();
  return Screen != nullptr ? Screen->devicePixelRatio() : 1.0;
}

QString token(const char* Name) { return theme::COLORS()[QString::fromLatin1(Name)]; }

}  // namespace

int cross_span_for(int SmallFontPx) { return std::max(SmallFontPx, CLOSE_CROSS_SPAN_PX); }

int close_cross_span() { return cross_span_for(small_tier_px()); }

int button_size_for(int SpanPx) { return SpanPx + CLOSE_BUTTON_PADDING_PX; }

int close_button_size() { return button_size_for(close_cross_span()); }

QIcon paint_cross_icon(int SpanPx, const QString& ColorHex, int BoxPx) {
  // Qt aborts the process on a pixmap made before the GUI application object.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  double Ratio = primary_screen_ratio();
  if (Ratio == 0.0) Ratio = 1.0;
  // Painted at the device pixel ratio, or a 12 px cross of 2 px strokes turns soft on dense screens.
  const int DevicePx = int(BoxPx * Ratio);
  QPixmap Pixmap(DevicePx, DevicePx);
  Pixmap.setDevicePixelRatio(Ratio);
  Pixmap.fill(Qt::transparent);
  {
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    QPen Pen{QColor(ColorHex)};
    Pen.setWidthF(CLOSE_CROSS_STROKE_PX);
    Pen.setCapStyle(Qt::RoundCap);
    Painter.setPen(Pen);
    const double Inset = (BoxPx - SpanPx) / 2.0;
    const int Near = int(Inset);
    const int Far = int(Inset + SpanPx);
    Painter.drawLine(QLine(Near, Near, Far, Far));
    Painter.drawLine(QLine(Far, Near, Near, Far));
  }
  return QIcon(Pixmap);
}

QTabBar::ButtonPosition close_button_position() {
  const QStyle* Style = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr ? QApplication::style()
                                                                                            : nullptr;
  if (Style == nullptr) return QTabBar::RightSide;
  return QTabBar::ButtonPosition(Style->styleHint(QStyle::SH_TabBar_CloseButtonPosition));
}

CloseTabButton* install_close_button(QTabBar* TabBar, int Index, const QString& TabLabel) {
  auto* Button = new CloseTabButton(TabLabel, TabBar);
  // Qt hides whatever stood on that side of the tab before: on closable tabs, the style's own
  // button, so each tab shows exactly one cross.
  TabBar->setTabButton(Index, close_button_position(), Button);
  return Button;
}

int index_of_close_button(const QTabBar* TabBar, const QToolButton* Button) {
  const QTabBar::ButtonPosition Side = close_button_position();
  const int Count = TabBar->count();
  for (int Index = 0; Index < Count; ++Index) {
    if (TabBar->tabButton(Index, Side) == Button) return Index;
  }
  return -1;
}

void set_device_pixel_ratio(std::optional<double> Ratio) { ratio_override() = Ratio; }

}  // namespace qz::close_tab_button

namespace qz {

CloseTabButton::CloseTabButton(const QString& TabLabel, QWidget* Parent)
    : QToolButton(Parent), span_(close_tab_button::close_cross_span()) {
  using namespace close_tab_button;
  const int Side = button_size_for(span_);
  idle_icon_ = paint_cross_icon(span_, token("danger"), Side);
  hover_icon_ = paint_cross_icon(span_, token("danger_hover"), Side);
  setIcon(idle_icon_);
  setIconSize(QSize(Side, Side));
  setFixedSize(Side, Side);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  set_tab_label(TabLabel);
  const QString Soft = token("danger_soft");
  setStyleSheet(QStringLiteral("QToolButton{background:transparent; border:none; padding:0; border-radius:") +
                QString::number(Side / 2) + QStringLiteral("px;}QToolButton:hover{background-color:") + Soft +
                QStringLiteral(";}QToolButton:pressed{background-color:") + Soft + QStringLiteral(";}"));
}

int CloseTabButton::cross_span() const { return span_; }

void CloseTabButton::set_tab_label(const QString& TabLabel) {
  // The button is only an icon, so it names what it closes: "Close" alone says nothing when
  // several tabs each carry a cross.
  const QString Suffix = TabLabel.isEmpty() ? QString() : QStringLiteral(" \u201C") + TabLabel + QStringLiteral("\u201D");
  const QString Tooltip = QStringLiteral("Close") + Suffix;
  // The title comes from outside; it must never be read as markup.
  setToolTip(TabLabel.isEmpty() ? Tooltip : tooltip_text::from_plain(Tooltip));
  setAccessibleName(QStringLiteral("Close this grant call") + Suffix);
}

void CloseTabButton::enterEvent(QEnterEvent* Event) {
  guarded(QStringLiteral("close tab button: hover"), [&] {
    setIcon(hover_icon_);
    QToolButton::enterEvent(Event);
  });
}

void CloseTabButton::leaveEvent(QEvent* Event) {
  guarded(QStringLiteral("close tab button: leave"), [&] {
    setIcon(idle_icon_);
    QToolButton::leaveEvent(Event);
  });
}

}  // namespace qz
