/*
 * Draws a small globe for each connectivity state and shows it in a label that follows a monitor.
 * A state change runs through apply_state(), which replaces the pixmap and texts and starts or
 * stops two timers: one flips the icon on and off, the other ends the flipping after a time limit.
 * Pixmaps come from one process-wide cache and are rendered from SVG text on first request. The
 * attach function fits the label into a panel with or without a layout of its own.
 */
#include "widgets/connectivity_indicator.h"

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"

#include <QBoxLayout>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include <cmath>

namespace qz::connectivity_indicator {

QString TOOLTIPS(ConnectivityState State) {
  return QString::fromUtf8(connectivity_monitor::state_info(State).Description);
}

}  // namespace qz::connectivity_indicator

namespace qz {
namespace {

using namespace connectivity_indicator;

// The names in braces are placeholders that svg_source() fills by plain text replacement;
// {GlobeColor} occurs twice and both places get the same colour.
const char* const GLOBE_SVG_TEMPLATE =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
    "<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"none\" stroke=\"{GlobeColor}\" stroke-width=\"1.7\"/>"
    "<path d=\"M2 10h16M10 2c2.6 2.5 2.6 13.5 0 16M10 2c-2.6 2.5-2.6 13.5 0 16\" stroke=\"{GlobeColor}\" "
    "stroke-width=\"1.3\" fill=\"none\"/>"
    "{SlashMarkup}"
    "</svg>";
const char* const SLASH_MARKUP =
    "<path d=\"M2 2l16 16\" stroke=\"{SlashColor}\" stroke-width=\"1.8\" stroke-linecap=\"round\"/>";

QHash<QString, QPixmap>& cache() {
  static QHash<QString, QPixmap> Cache;
  return Cache;
}

// Ratios that agree to two decimals share a cache entry: 1.5 becomes "1.50" and 1.3333 becomes
// "1.33".
QString ratio_key(double DevicePixelRatio) { return QString::number(std::round(DevicePixelRatio * 100) / 100, 'f', 2); }

int device_edge(int SizePx, double DevicePixelRatio) { return int(std::trunc(SizePx * DevicePixelRatio)); }

}  // namespace

QString ConnectivityIconFactory::svg_source(ConnectivityState State) {
  const connectivity_monitor::StateInfo& Info = connectivity_monitor::state_info(State);
  QString Slash;
  if (Info.IsSlashed) {
    Slash = QString::fromLatin1(SLASH_MARKUP);
    // Coloured before insertion, because nothing replaces {SlashColor} once the markup is in the
    // template. For a state without a slash the string stays empty and the placeholder just
    // disappears.
    Slash.replace(QStringLiteral("{SlashColor}"), ThemeManager::color(QStringLiteral("danger")));
  }
  QString Source = QString::fromLatin1(GLOBE_SVG_TEMPLATE);
  Source.replace(QStringLiteral("{GlobeColor}"), ThemeManager::color(QString::fromLatin1(Info.GlobeColorToken)));
  Source.replace(QStringLiteral("{SlashMarkup}"), Slash);
  return Source;
}

QPixmap ConnectivityIconFactory::pixmap(ConnectivityState State, int SizePx, double DevicePixelRatio) {
  // The theme name belongs in the key because the colours are baked into the pixmap; without it a
  // theme switch would keep returning globes in the old colours.
  const QString Key = connectivity_monitor::state_value(State) + QLatin1Char('|') + QString::number(SizePx) +
                      QLatin1Char('|') + ratio_key(DevicePixelRatio) + QLatin1Char('|') + ThemeManager::theme_name();
  auto Found = cache().constFind(Key);
  if (Found != cache().constEnd()) return *Found;
  QPixmap Rendered = render(State, SizePx, DevicePixelRatio);
  cache().insert(Key, Rendered);
  return Rendered;
}

QPixmap ConnectivityIconFactory::blank_pixmap(int SizePx, double DevicePixelRatio) {
  // No theme in this key, since a transparent pixmap looks the same in all of them. A 16 px blank
  // at ratio 2 is stored as "blank|16|2.00".
  const QString Key = QStringLiteral("blank|") + QString::number(SizePx) + QLatin1Char('|') + ratio_key(DevicePixelRatio);
  auto Found = cache().constFind(Key);
  if (Found != cache().constEnd()) return *Found;
  const int Edge = device_edge(SizePx, DevicePixelRatio);
  QPixmap Blank(Edge, Edge);
  Blank.setDevicePixelRatio(DevicePixelRatio);
  Blank.fill(Qt::transparent);
  cache().insert(Key, Blank);
  return Blank;
}

QPixmap ConnectivityIconFactory::render(ConnectivityState State, int SizePx, double DevicePixelRatio) {
  const int Edge = device_edge(SizePx, DevicePixelRatio);
  QPixmap Pixmap(Edge, Edge);
  // Must precede the painter, which then works in logical pixels: at ratio 2 a 16 px icon has 32
  // device pixels per side but is still drawn into a 16 by 16 rectangle.
  Pixmap.setDevicePixelRatio(DevicePixelRatio);
  Pixmap.fill(Qt::transparent);
  QSvgRenderer Renderer(svg_source(State).toUtf8());
  QPainter Painter(&Pixmap);
  Painter.setRenderHint(QPainter::Antialiasing, true);
  // The view box covers the whole pixmap in logical pixels, drawn at full device resolution.
  Renderer.render(&Painter, QRectF(0, 0, SizePx, SizePx));
  // Ended explicitly so that no painter is active on the pixmap when it is returned and cached.
  Painter.end();
  return Pixmap;
}

ConnectivityIndicatorWidget::ConnectivityIndicatorWidget(ConnectivityMonitor* Monitor, QWidget* Parent)
    : QLabel(Parent), monitor_(Monitor != nullptr ? Monitor : ConnectivityMonitor::instance()) {
  setObjectName(QStringLiteral("ConnectivityIndicator"));
  setFixedSize(ICON_SIZE_PX, ICON_SIZE_PX);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAlignment(Qt::AlignCenter);
  setAccessibleName(QString::fromLatin1(ACCESSIBLE_NAME));

  blink_timer_ = new QTimer(this);
  blink_timer_->setInterval(BLINK_INTERVAL_MS);
  qz::connect(blink_timer_, &QTimer::timeout, this, [this] { on_blink_tick(); }, QStringLiteral("connectivity_blink"));
  blink_stop_timer_ = new QTimer(this);
  blink_stop_timer_->setSingleShot(true);
  blink_stop_timer_->setInterval(BLINK_TIMEOUT_MS);
  qz::connect(blink_stop_timer_, &QTimer::timeout, this, [this] { stop_blinking(); }, QStringLiteral("connectivity_blink"));

  qz::connect(monitor_, &ConnectivityMonitor::StateChanged, this, [this](ConnectivityState State) { apply_state(State); },
              QStringLiteral("connectivity_indicator"));
  // Picks up the state the monitor already has, as the signal covers only later changes. It has to
  // follow the creation of both timers, which apply_state() uses.
  apply_state(monitor_->state());
}

// Tells whether the icon is flipping now, not whether the state is a blinking one: after the time
// limit it is false although state() is unchanged.
bool ConnectivityIndicatorWidget::IsBlinking() const { return blink_timer_->isActive(); }

void ConnectivityIndicatorWidget::apply_state(ConnectivityState State) {
  state_ = State;
  // Makes the new icon visible at once, even if the change arrives during the dark half of a
  // blink.
  is_blink_on_ = true;
  setPixmap(current_pixmap(State));
  const QString Text = TOOLTIPS(State);
  setToolTip(Text);
  setAccessibleDescription(Text);
  if (connectivity_monitor::state_info(State).IsBlinking) {
    blink_timer_->start();
    // Starting a running timer restarts it, so each blinking state applied gets the full 30 s,
    // about 60 flips at 500 ms.
    blink_stop_timer_->start();
  } else {
    blink_timer_->stop();
    blink_stop_timer_->stop();
  }
}

void ConnectivityIndicatorWidget::on_blink_tick() {
  is_blink_on_ = !is_blink_on_;
  setPixmap(is_blink_on_ ? current_pixmap(state_) : ConnectivityIconFactory::blank_pixmap(ICON_SIZE_PX, devicePixelRatioF()));
}

// Restores the icon as well as stopping the timer; otherwise blinking that ends in the dark half
// would leave the label blank until the next state change.
void ConnectivityIndicatorWidget::stop_blinking() {
  blink_timer_->stop();
  is_blink_on_ = true;
  setPixmap(current_pixmap(state_));
}

// Asks for the device pixel ratio on each call, so a repaint after a move to another screen uses a
// pixmap made for that screen.
QPixmap ConnectivityIndicatorWidget::current_pixmap(ConnectivityState State) const {
  return ConnectivityIconFactory::pixmap(State, ICON_SIZE_PX, devicePixelRatioF());
}

ConnectivityIndicatorWidget* ConnectivityIndicatorFactory::create(ConnectivityMonitor* Monitor, QWidget* Parent) {
  return new ConnectivityIndicatorWidget(Monitor, Parent);
}

// TopPanel must not be null, as its layout is read at once. ExistingContent is used only when the
// panel has no layout yet.
ConnectivityIndicatorWidget* ConnectivityIndicatorFactory::attach_to_top_panel(QWidget* TopPanel, QWidget* ExistingContent,
                                                                               ConnectivityMonitor* Monitor) {
  // The cast gives null both for a missing layout and for one that is not a box, so the uncast
  // pointer is kept too, to tell the two cases apart.
  auto* Layout = qobject_cast<QBoxLayout*>(TopPanel->layout());
  QLayout* Existing = TopPanel->layout();
  if (Existing == nullptr) {
    auto* Row = new QHBoxLayout(TopPanel);
    Row->setContentsMargins(10, 0, 12, 0);
    Row->setSpacing(8);
    if (ExistingContent != nullptr) {
      // Released from the form's fixed geometry, the content follows the window's width and
      // nothing at the right end is clipped on a narrow window.
      ExistingContent->setMinimumSize(0, 0);
      ExistingContent->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      // Stretch 1 against the indicator's 0 gives the content all spare width and thereby pushes
      // the indicator to the right end.
      Row->addWidget(ExistingContent, 1);
    }
    Layout = Row;
    Existing = Row;
  }
  ConnectivityIndicatorWidget* Indicator = create(Monitor, TopPanel);
  if (Layout != nullptr) {
    Layout->addWidget(Indicator, 0, Qt::AlignVCenter);
  } else {
    Existing->addWidget(Indicator);
    // The general QLayout::addWidget() takes no alignment, and setAlignment() finds the widget
    // only once it is in the layout, hence this order.
    Existing->setAlignment(Indicator, Qt::AlignVCenter);
  }
  return Indicator;
}

}  // namespace qz
