#include "services/net/connectivity_monitor.h"

#include "core/account_api.h"
#include "core/background_task.h"
#include "core/qt_connect.h"
#include "errors.h"
#include "core/guarded.h"
#include "core/secure_http.h"

#include <QCoreApplication>
#include <QNetworkInformation>

#include <iterator>
#include <mutex>

namespace qz::connectivity_monitor {
namespace {

std::mutex ProbeMutex;
Probe& installed_probe() {
  static Probe Installed;
  return Installed;
}

constexpr StateInfo STATES[] = {
    {ConnectivityState::CONNECTED, "connected", "Connected \u2014 online features available", "success", false, false},
    {ConnectivityState::DISCONNECTED, "disconnected", "Offline \u2014 app fully functional, sync paused",
     "text_disabled", true, false},
    {ConnectivityState::TRYING, "trying", "Trying to connect\u2026", "warning", false, true},
};
// A value outside the enumeration reads as the undecided state, the last entry.
static_assert(STATES[std::size(STATES) - 1].State == ConnectivityState::TRYING);

}  // namespace

const StateInfo& state_info(ConnectivityState State) {
  for (const StateInfo& Info : STATES) {
    if (Info.State == State) return Info;
  }
  return STATES[std::size(STATES) - 1];
}

QString state_value(ConnectivityState State) { return QString::fromLatin1(state_info(State).Value); }

bool head_reachable(double Timeout) {
  HttpRequest Request;
  Request.Url = account_api::base_url() + QStringLiteral("/");
  Request.Method = QStringLiteral("HEAD");
  Request.Headers.emplace_back("User-Agent", "Quillora-Desktop");
  try {
    HttpResponse Response = secure_http::urlopen(Request, Timeout);
    Response.close();
    return true;
  } catch (const HttpError&) {
    return true;  // any status proves that a server across the network answered
  } catch (const UrlError&) {
    return false;
  } catch (const OsError&) {
    return false;
  } catch (const std::exception&) {
    // An address that cannot be made into a request: unreachable. Polled, so logged once.
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("connectivity_monitor: head_reachable"));
    return false;
  }
}

void set_probe(Probe Replacement) {
  std::lock_guard Lock(ProbeMutex);
  installed_probe() = std::move(Replacement);
}

bool run_probe() {
  Probe Current;
  {
    std::lock_guard Lock(ProbeMutex);
    Current = installed_probe();
  }
  if (!Current) return head_reachable();
  try {
    return Current();
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("connectivity_monitor: run_probe"));
    return false;
  }
}

}  // namespace qz::connectivity_monitor

namespace qz {

using namespace connectivity_monitor;

void ConnectivityProbeThread::run() {
  bool IsReachable = false;
  guarded(QStringLiteral("connectivity_probe"), [&] { IsReachable = connectivity_monitor::run_probe(); });
  Q_EMIT Result(IsReachable);
}

ConnectivityMonitor::ConnectivityMonitor(QObject* Parent) : QObject(Parent) {
  qRegisterMetaType<ConnectivityState>();
  RetryTimer = new QTimer(this);
  RetryTimer->setSingleShot(true);
  qz::connect(RetryTimer, &QTimer::timeout, this, &ConnectivityMonitor::run_probe, QStringLiteral("connectivity_retry"));
  Clock = new QTimer(this);
  Clock->setInterval(CLOCK_INTERVAL_MS);
  qz::connect(Clock, &QTimer::timeout, this, &ConnectivityMonitor::on_clock_tick);
}

// A probe still running is cancelled and joined; its result is dropped with this receiver.
ConnectivityMonitor::~ConnectivityMonitor() { background::cancel_and_join(this); }

ConnectivityMonitor* ConnectivityMonitor::instance() {
  static ConnectivityMonitor* Instance = [] {
    auto* Monitor = new ConnectivityMonitor();
    // Closing the main window stops the monitor; this covers a quit that closes no window.
    if (QCoreApplication* App = QCoreApplication::instance()) {
      qz::connect(App, &QCoreApplication::aboutToQuit, Monitor, &ConnectivityMonitor::stop);
    }
    return Monitor;
  }();
  return Instance;
}

void ConnectivityMonitor::start() {
  if (IsStarted) return;
  IsStarted = true;
  Clock->start();
  load_network_information();
  evaluate();
}

void ConnectivityMonitor::stop() {
  IsStarted = false;
  RetryTimer->stop();
  Clock->stop();
  // The probe's transfer ends within a fraction of a second once cancelled.
  background::cancel_and_join(this);
}

std::optional<int> ConnectivityMonitor::seconds_since_last_success() const {
  if (!LastSuccessfulCheckMs) return std::nullopt;
  return int(std::max<qint64>(0, (ClockMs - *LastSuccessfulCheckMs) / 1000));
}

void ConnectivityMonitor::request_check(bool IsForced) {
  if (!IsStarted) {
    start();
    return;
  }
  if (State_ == ConnectivityState::TRYING) return;
  if (!IsForced && ClockMs - LastProbeStartedMs < MIN_RECHECK_INTERVAL_MS) return;
  evaluate();
}

void ConnectivityMonitor::load_network_information() {
  if (NetworkInformation != nullptr) return;
  if (!QNetworkInformation::loadDefaultBackend()) return;  // no backend: the probe decides
  NetworkInformation = QNetworkInformation::instance();
  if (NetworkInformation == nullptr) return;
  qz::connect(NetworkInformation, &QNetworkInformation::reachabilityChanged, this,
              &ConnectivityMonitor::on_reachability_changed, QStringLiteral("connectivity_change"));
}

std::optional<bool> ConnectivityMonitor::is_reachable_according_to_os() const {
  if (NetworkInformation == nullptr) return std::nullopt;
  switch (NetworkInformation->reachability()) {
    case QNetworkInformation::Reachability::Online:
      return true;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:  // a network with no route out of it
    case QNetworkInformation::Reachability::Site:
      return false;
    case QNetworkInformation::Reachability::Unknown:
      break;
  }
  return std::nullopt;
}

void ConnectivityMonitor::on_reachability_changed() {
  RetryTimer->stop();
  evaluate();
}

void ConnectivityMonitor::on_clock_tick() { ClockMs += CLOCK_INTERVAL_MS; }

void ConnectivityMonitor::evaluate() {
  const std::optional<bool> Opinion = is_reachable_according_to_os();
  if (!Opinion) {
    begin_probe_cycle();
  } else if (*Opinion) {
    RetryTimer->stop();
    LastSuccessfulCheckMs = ClockMs;
    set_state(ConnectivityState::CONNECTED);
  } else {
    RetryTimer->stop();
    set_state(ConnectivityState::DISCONNECTED);
  }
}

void ConnectivityMonitor::begin_probe_cycle() {
  CycleElapsedMs = 0;
  set_state(ConnectivityState::TRYING);
  run_probe();
}

void ConnectivityMonitor::run_probe() {
  // A probe counts as in flight until its result has arrived, not until its thread has ended:
  // a retry due just after a result must not find the finishing thread and give up the cycle.
  if (IsProbeInFlight) return;
  LastProbeStartedMs = ClockMs;
  // Parentless: it deletes itself once run() has returned; stop() and the end of the monitor
  // cancel and join it, so no running thread is ever destroyed.
  auto* Thread = new ConnectivityProbeThread();
  ProbeThread = Thread;
  IsProbeInFlight = true;
  qz::connect(Thread, &ConnectivityProbeThread::Result, this, &ConnectivityMonitor::on_probe_result,
              QStringLiteral("connectivity_result"));
  background::adopt(this, Thread);
  Thread->start();
}

void ConnectivityMonitor::on_probe_result(bool IsReachable) {
  IsProbeInFlight = false;
  // The operating system has given its opinion since this probe started; it is believed, and a
  // late failure must not restart the retry cycle behind its back.
  if (is_reachable_according_to_os().has_value()) return;
  if (IsReachable) {
    RetryTimer->stop();
    LastSuccessfulCheckMs = ClockMs;
    set_state(ConnectivityState::CONNECTED);
  } else if (CycleElapsedMs >= RETRY_CYCLE_MS) {
    RetryTimer->stop();
    set_state(ConnectivityState::DISCONNECTED);
  } else if (IsStarted) {
    // A stopped monitor schedules no further probe: stop() runs at exit.
    CycleElapsedMs += RETRY_INTERVAL_MS;
    RetryTimer->start(RetryDelayMs);
  }
}

void ConnectivityMonitor::set_state(ConnectivityState NewState) {
  if (NewState == State_) return;
  State_ = NewState;
  Q_EMIT StateChanged(NewState);
}

}  // namespace qz
