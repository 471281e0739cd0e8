#pragma once

#include "services/net/connectivity_monitor.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

class QTimer;

// The 16 px globe at the right end of the main window's top panel that shows the connectivity
// monitor's state. It mirrors the monitor and nothing else: no network access, no dialog, no
// layout change (the dark half of a blink is a transparent pixmap of the same size).
namespace qz::connectivity_indicator {

inline constexpr int ICON_SIZE_PX = 16;
inline constexpr int BLINK_INTERVAL_MS = 500;
inline constexpr int BLINK_TIMEOUT_MS = 30000;

// Tooltip and accessible description of each state.
QString TOOLTIPS(ConnectivityState State);
inline constexpr const char* ACCESSIBLE_NAME = "Internet connection";

}  // namespace qz::connectivity_indicator

namespace qz {

// Renders the state globes from one SVG template coloured with theme tokens, and keeps every
// pixmap for the life of the process (GUI thread only).
class ConnectivityIconFactory {
 public:
  ConnectivityIconFactory() = delete;

  static QPixmap pixmap(ConnectivityState State, int SizePx = connectivity_indicator::ICON_SIZE_PX,
                        double DevicePixelRatio = 1.0);
  static QPixmap blank_pixmap(int SizePx = connectivity_indicator::ICON_SIZE_PX, double DevicePixelRatio = 1.0);
  static QString svg_source(ConnectivityState State);

 private:
  static QPixmap render(ConnectivityState State, int SizePx, double DevicePixelRatio);
};

class ConnectivityIndicatorWidget : public QLabel {
  Q_OBJECT
 public:
  // Monitor null: the process-wide ConnectivityMonitor::instance().
  explicit ConnectivityIndicatorWidget(ConnectivityMonitor* Monitor = nullptr, QWidget* Parent = nullptr);

  bool IsBlinking() const;
  ConnectivityState state() const { return state_; }

 protected:
  void on_blink_tick();
  void stop_blinking();

 private:
  void apply_state(ConnectivityState State);
  QPixmap current_pixmap(ConnectivityState State) const;

  ConnectivityMonitor* monitor_ = nullptr;
  bool is_blink_on_ = true;
  QTimer* blink_timer_ = nullptr;
  QTimer* blink_stop_timer_ = nullptr;
  ConnectivityState state_ = ConnectivityState::TRYING;
};

class ConnectivityIndicatorFactory {
 public:
  ConnectivityIndicatorFactory() = delete;

  static ConnectivityIndicatorWidget* create(ConnectivityMonitor* Monitor = nullptr, QWidget* Parent = nullptr);
  // Puts a new indicator at the right end of TopPanel and returns it. A panel without a layout
  // gets a horizontal one (margins 10, 0, 12, 0; spacing 8) in which ExistingContent, its size
  // limits lifted, takes all the stretch; a panel with a layout keeps it as it is.
  static ConnectivityIndicatorWidget* attach_to_top_panel(QWidget* TopPanel, QWidget* ExistingContent = nullptr,
                                                          ConnectivityMonitor* Monitor = nullptr);
};

}  // namespace qz
