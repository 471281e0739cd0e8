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
#include <memory>
#include <mutex>
#include <utility>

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

ConnectivityMonitor::ConnectivityMonitor(QObject* Parent) : QObject(Parent) {
  qRegisterMetaType<ConnectivityState>();
  retry_timer_ = new QTimer(this);
  retry_timer_->setSingleShot(true);
  qz::connect(retry_timer_, &QTimer::timeout, this, &ConnectivityMonitor::run_probe, QStringLiteral("connectivity_retry"));
  clock_ = new QTimer(this);
  clock_->setInterval(CLOCK_INTERVAL_MS);
  qz::connect(clock_, &QTimer::timeout, this, &ConnectivityMonitor::on_clock_tick);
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
  if (is_started_) return;
  is_started_ = true;
  clock_->start();
  load_network_information();
  evaluate();
}

void ConnectivityMonitor::stop() {
  is_started_ = false;
  retry_timer_->stop();
  clock_->stop();
  // The probe's transfer ends within a fraction of a second once cancelled.
  background::cancel_and_join(this);
  // The joined probe's result is dropped with its worker, yet its answer still counts (the
  // probe ended, or its transfer was cut short and reads as unreachable). It arrives after this
  // returns, as any probe's result does.
  if (std::shared_ptr<background::Handover<bool>> Answer = std::exchange(probe_answer_, nullptr)) {
    QTimer::singleShot(0, this, [this, Answer] {
      guarded(QStringLiteral("connectivity_result"), [&] { on_probe_result(Answer->take().value_or(false)); });
    });
  }
}

std::optional<int> ConnectivityMonitor::seconds_since_last_success() const {
  if (!last_successful_check_ms_) return std::nullopt;
  return int(std::max<qint64>(0, (clock_ms_ - *last_successful_check_ms_) / 1000));
}

void ConnectivityMonitor::request_check(bool IsForced) {
  if (!is_started_) {
    start();
    return;
  }
  if (state_ == ConnectivityState::TRYING) return;
  if (!IsForced && clock_ms_ - last_probe_started_ms_ < MIN_RECHECK_INTERVAL_MS) return;
  evaluate();
}

void ConnectivityMonitor::load_network_information() {
  if (network_information_ != nullptr) return;
  if (!QNetworkInformation::loadDefaultBackend()) return;  // no backend: the probe decides
  network_information_ = QNetworkInformation::instance();
  if (network_information_ == nullptr) return;
  qz::connect(network_information_, &QNetworkInformation::reachabilityChanged, this,
              &ConnectivityMonitor::on_reachability_changed, QStringLiteral("connectivity_change"));
}

std::optional<bool> ConnectivityMonitor::is_reachable_according_to_os() const {
  if (network_information_ == nullptr) return std::nullopt;
  switch (network_information_->reachability()) {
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
  retry_timer_->stop();
  evaluate();
}

void ConnectivityMonitor::on_clock_tick() { clock_ms_ += CLOCK_INTERVAL_MS; }

void ConnectivityMonitor::evaluate() {
  const std::optional<bool> Opinion = is_reachable_according_to_os();
  if (!Opinion) {
    begin_probe_cycle();
  } else if (*Opinion) {
    retry_timer_->stop();
    last_successful_check_ms_ = clock_ms_;
    set_state(ConnectivityState::CONNECTED);
  } else {
    retry_timer_->stop();
    set_state(ConnectivityState::DISCONNECTED);
  }
}

void ConnectivityMonitor::begin_probe_cycle() {
  cycle_elapsed_ms_ = 0;
  set_state(ConnectivityState::TRYING);
  run_probe();
}

void ConnectivityMonitor::run_probe() {
  // A probe counts as in flight until its result has arrived, not until its thread has ended:
  // a retry due just after a result must not find the finishing thread and give up the cycle.
  if (is_probe_in_flight_) return;
  last_probe_started_ms_ = clock_ms_;
  is_probe_in_flight_ = true;
  // stop() and the end of the monitor cancel and join the probe. A probe that fails in an
  // unforeseen way still answers (unreachable), so the cycle goes on.
  auto Answer = std::make_shared<background::Handover<bool>>();
  probe_answer_ = Answer;
  probe_thread_ = background::run<bool>(
      this, QStringLiteral("connectivity_result"),
      [Answer] {
        bool IsReachable = false;
        guarded(QStringLiteral("connectivity_probe"), [&] { IsReachable = connectivity_monitor::run_probe(); });
        Answer->put(IsReachable);
        return IsReachable;
      },
      [this](bool IsReachable) {
        probe_answer_.reset();
        on_probe_result(IsReachable);
      });
}

void ConnectivityMonitor::on_probe_result(bool IsReachable) {
  is_probe_in_flight_ = false;
  // The operating system has given its opinion since this probe started; it is believed, and a
  // late failure must not restart the retry cycle behind its back.
  if (is_reachable_according_to_os().has_value()) return;
  if (IsReachable) {
    retry_timer_->stop();
    last_successful_check_ms_ = clock_ms_;
    set_state(ConnectivityState::CONNECTED);
  } else if (cycle_elapsed_ms_ >= RETRY_CYCLE_MS) {
    retry_timer_->stop();
    set_state(ConnectivityState::DISCONNECTED);
  } else if (is_started_) {
    // A stopped monitor schedules no further probe: stop() runs at exit.
    cycle_elapsed_ms_ += RETRY_INTERVAL_MS;
    retry_timer_->start(retry_delay_ms_);
  }
}

void ConnectivityMonitor::set_state(ConnectivityState NewState) {
  if (NewState == state_) return;
  state_ = NewState;
  Q_EMIT StateChanged(NewState);
}

}  // namespace qz
