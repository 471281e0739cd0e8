#pragma once

#include "core/background_task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QNetworkInformation;

namespace qz {

// The process-wide answer to "is the internet reachable". TRYING is also the state before the
// first decision.
enum class ConnectivityState { CONNECTED, DISCONNECTED, TRYING };

}  // namespace qz

namespace qz::connectivity_monitor {

inline constexpr int RETRY_INTERVAL_MS = 5000;
inline constexpr int RETRY_CYCLE_MS = 60000;
inline constexpr int MIN_RECHECK_INTERVAL_MS = 10000;
inline constexpr int CLOCK_INTERVAL_MS = 1000;
inline constexpr double REQUEST_TIMEOUT_SECONDS = 3;

// Everything the program says or shows about one state. This table is the one place that
// maps a state to its name, its words and its globe; the indicator and every other reader
// take them from here instead of switching over the state themselves.
struct StateInfo {
  ConnectivityState State;
  // "connected", "disconnected", "trying": the state's name in logs and cache keys.
  const char* Value;
  // The tooltip and accessible description, UTF-8.
  const char* Description;
  // The theme colour token the globe is drawn in.
  const char* GlobeColorToken;
  // The globe is struck through (in the theme's "danger" colour).
  bool IsSlashed;
  // The globe blinks, for at most the indicator's blink time-out.
  bool IsBlinking;
};

// The entry of State; a value outside the enumeration reads as TRYING, the undecided state.
const StateInfo& state_info(ConnectivityState State);

// "connected", "disconnected", "trying".
QString state_value(ConnectivityState State);

// HEAD <account server>/ with a 3 s time-out; true on any answer, an HTTP error status
// included (a 404 still proves a server across the network answered). False on every other
// failure. The address is probed as configured, whatever its scheme. Never throws, logs nothing.
bool head_reachable(double Timeout = REQUEST_TIMEOUT_SECONDS);

// What a probe runs: head_reachable unless a replacement is installed. The probe thread looks
// it up each time it runs, so a replacement takes effect from the next probe on. An empty
// function restores head_reachable. Thread-safe.
using Probe = std::function<bool()>;
void set_probe(Probe Replacement);
bool run_probe();

}  // namespace qz::connectivity_monitor

namespace qz {

// The one judge of whether the internet is reachable. The operating system's reachability
// opinion comes first; only when it has none does the monitor probe the account server, and a
// failed probe cycle retries every 5 s for 60 s of pauses before it settles on DISCONNECTED.
// There is no periodic poll: a check runs at start(), at an operating-system change and at
// request_check(). Everything runs on the GUI thread except the probe itself.
class ConnectivityMonitor : public QObject {
  Q_OBJECT
 public:
  explicit ConnectivityMonitor(QObject* Parent = nullptr);
  ~ConnectivityMonitor() override;

  // Created on the first call, without a parent, on the GUI thread; lives until the process ends.
  static ConnectivityMonitor* instance();

  // The launch trigger; does nothing when already started. Listeners connect first: when the
  // operating system has an opinion, StateChanged is emitted inside this call.
  void start();
  // Stops both timers and cancels and joins a probe still running.
  void stop();

  ConnectivityState state() const { return state_; }
  bool is_online() const { return state_ == ConnectivityState::CONNECTED; }
  std::optional<int> seconds_since_last_success() const;
  // The trigger before an online action; cheap enough to call on every button press.
  void request_check(bool IsForced = false);
  bool is_started() const { return is_started_; }

 Q_SIGNALS:
  // Emitted only when the state really changes.
  void StateChanged(qz::ConnectivityState State);

 protected:
  // The operating system's reachability source; the default loads Qt's network-information
  // backend and subscribes to its changes. Tests replace both.
  virtual void load_network_information();
  // true, false, or no opinion.
  virtual std::optional<bool> is_reachable_according_to_os() const;
  void on_reachability_changed();
  void on_clock_tick();
  // How long the retry timer actually waits (RETRY_INTERVAL_MS; shortened by tests). The cycle
  // is counted in RETRY_INTERVAL_MS steps whatever this is.
  int retry_delay_ms_ = connectivity_monitor::RETRY_INTERVAL_MS;
  QTimer* retry_timer() const { return retry_timer_; }

 private:
  void evaluate();
  void begin_probe_cycle();
  void run_probe();
  void on_probe_result(bool IsReachable);
  void set_state(ConnectivityState NewState);

  ConnectivityState state_ = ConnectivityState::TRYING;
  QNetworkInformation* network_information_ = nullptr;
  QPointer<QThread> probe_thread_;
  // The running probe's answer until its result is handled; stop() hands on what a joined
  // probe found.
  std::shared_ptr<background::Handover<bool>> probe_answer_;
  qint64 cycle_elapsed_ms_ = 0;
  qint64 last_probe_started_ms_ = 0;
  std::optional<qint64> last_successful_check_ms_;
  bool is_started_ = false;
  bool is_probe_in_flight_ = false;
  QTimer* retry_timer_ = nullptr;
  QTimer* clock_ = nullptr;
  qint64 clock_ms_ = 0;
};

}  // namespace qz

Q_DECLARE_METATYPE(qz::ConnectivityState)
