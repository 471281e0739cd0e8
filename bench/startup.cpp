// Times the start of the program for a user who is still signed in, on a data folder of its own:
// from the launch of a fresh process to the main window mapped on the display, and to the last
// of its screens made. Each launch is a new process (this program again, in its launch mode)
// going the way the program goes: the application object, its style sheet, font and filters,
// the splash's pipeline over the data folder, then the sign-in gate, which passes at once, and
// the main window created by name and shown. One launch first, not counted, writes the day's
// backup and warms the disk.
//
//   build/bench/startup
//
// Aim: the main window mapped under 500 ms after the launch, and no screen made later than
// 300 ms after the window was mapped.
#include "bench_support.h"
#include "core/auth_service.h"
#include "core/auth_state.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "widgets/guarded_application.h"
#include "migrations/upgrade.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "repositories/db_location.h"
#include "repositories/user_repository.h"
#include "services/connectivity_monitor.h"
#include "services/secure_storage.h"
#include "viewmodels/main_viewmodel.h"
#include "views/main_window.h"
#include "views/splash.h"
#include "views/startup_sequence.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"
#include "widgets/wheel_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char* LAUNCH_MODE = "--launch";
// The launch's instant on the steady clock, handed from the timing process to the launched one.
constexpr const char* LAUNCH_CLOCK_VARIABLE = "QZ_BENCH_LAUNCHED_AT_NS";
constexpr double MAPPED_AIM_MS = 500.0;
constexpr double LAST_SCREEN_AIM_MS = 300.0;
// A launch that has not shown everything by then has failed.
constexpr int LAUNCH_DEADLINE_MS = 60000;

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The same network set-up in every process: an account server that refuses at once, and a
// connectivity probe that answers offline without asking anyone.
void go_offline() { ::setenv("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:9", 1); }

// The installation secret that signs the sign-in state, as the program obtains it.
void install_state_secret() {
  const QString Name = QString::fromLatin1(qz::auth_state::SECRET_NAME);
  const qz::SecureStorage Store;
  qz::auth_state::set_installation_secret(qz::auth_state::obtain_installation_secret(
      [&] { return Store.get_sensitive_field(Name); }, [&](const QString& Hex) { Store.add_sensitive_field(Name, Hex); }));
}

// An account signed in and kept signed in, so the next start passes the gate at once.
bool seed_signed_in_user() {
  qz::migrations::run_migrations(qz::db_location::store_path(std::nullopt));
  install_state_secret();
  qz::AuthServiceSetup Setup;
  Setup.OpenStore = qz::open_user_repository;
  Setup.BcryptCost = 4;  // the gate of a later start reads the session, never the password
  qz::AuthService Accounts(Setup);
  const auto Result = Accounts.sign_up(QStringLiteral("Ana Lopez"), QStringLiteral("ana@example.org"),
                                       QStringLiteral("+254 700 000000"), QStringLiteral("Kenya"),
                                       QStringLiteral("Helping Hands"), QStringLiteral("correct horse 1"));
  return Result.Success && Accounts.resolve_gate() == QLatin1String(qz::auth_service::GATE_SIGNED_IN);
}

// Milliseconds from the launch to the window mapped, from the launch to the window's creation
// and from the mapping to the last screen made.
struct LaunchTimes {
  double Mapped = 0;
  double WindowStarted = 0;
  double LastScreenAfterMapped = 0;
};

// Notes the first exposure of the main window's native window, and from then on, on every turn of
// the event loop, whether the window has made all of its screens.
class LaunchProbe : public QObject {
 public:
  LaunchProbe(std::int64_t LaunchedAt, qz::startup_sequence::MainWindowSlot& Slot) : LaunchedAt(LaunchedAt), Slot(Slot) {
    Poll.setInterval(0);
    qz::connect(&Poll, &QTimer::timeout, this, [this] { check_screens(); });
  }

  void window_started() { WindowStarted = ms_now(); }
  std::optional<LaunchTimes> times() const {
    if (!Mapped || !LastScreen) return std::nullopt;
    return LaunchTimes{*Mapped, WindowStarted, *LastScreen - *Mapped};
  }

 protected:
  bool eventFilter(QObject* Object, QEvent* Event) override {
    if (!Mapped && Event->type() == QEvent::Expose && Slot.Window != nullptr && Object == Slot.Window->windowHandle() &&
        Slot.Window->windowHandle()->isExposed()) {
      Mapped = ms_now();
      check_screens();
      if (!LastScreen) Poll.start();
    }
    return QObject::eventFilter(Object, Event);
  }

 private:
  double ms_now() const { return static_cast<double>(steady_ns() - LaunchedAt) / 1e6; }
  void check_screens() {
    auto* Window = qobject_cast<qz::MainWindow*>(Slot.Window.get());
    if (LastScreen || Window == nullptr || !Window->has_made_every_screen()) return;
    LastScreen = ms_now();
    Poll.stop();
    QCoreApplication::quit();
  }

  std::int64_t LaunchedAt;
  qz::startup_sequence::MainWindowSlot& Slot;
  QTimer Poll;
  double WindowStarted = 0;
  std::optional<double> Mapped;
  std::optional<double> LastScreen;
};

// One start of the program, in this process; prints "<mapped> <window started> <last screen>".
int launch(int argc, char** argv) {
  const char* LaunchedAt = std::getenv(LAUNCH_CLOCK_VARIABLE);
  if (LaunchedAt == nullptr) return 2;
  qz::GuardedApplication App(argc, argv);
  qz::connectivity_monitor::set_probe([] { return false; });
  App.setStyleSheet(qz::stylesheet::app_stylesheet());
  QApplication::setFont(qz::FontManager::create_default_font());
  qz::interaction_polish::install_interaction_polish(App);
  qz::accessibility::install_accessibility(App);
  qz::wheel_focus::install_wheel_focus(App);

  qz::startup_sequence::MainWindowSlot Slot;
  LaunchProbe Probe(std::strtoll(LaunchedAt, nullptr, 10), Slot);
  App.installEventFilter(&Probe);
  qz::startup_sequence::LaunchSteps Steps;
  Steps.RegisterViews = [] {
    qz::main_viewmodel::register_main_viewmodel();
    qz::main_window::register_main_window();
  };
  Steps.AuthGate = [&Probe] {
    install_state_secret();
    qz::AuthServiceSetup Setup;
    Setup.OpenStore = qz::open_user_repository;
    qz::AuthService::set_default_setup(std::move(Setup));
    const bool IsSignedIn = qz::AuthService::instance().resolve_gate() == QLatin1String(qz::auth_service::GATE_SIGNED_IN);
    Probe.window_started();
    return IsSignedIn;
  };
  qz::StartupSplashScreen Splash;
  qz::connect(
      &Splash, &qz::StartupSplashScreen::Finished, &App,
      [&](const QStringList& Warnings) { qz::startup_sequence::launch_main_window(App, Splash, Slot, Steps, Warnings); },
      QStringLiteral("startup"), Qt::QueuedConnection);
  qz::connect(&Splash, &qz::StartupSplashScreen::Failed, &App, [] { QCoreApplication::exit(3); }, QStringLiteral("startup"),
              Qt::QueuedConnection);
  qz::startup_sequence::show_splash_when_the_loop_runs(Splash);
  QTimer::singleShot(LAUNCH_DEADLINE_MS, &App, [] { QCoreApplication::exit(4); });

  const int Status = QApplication::exec();
  App.removeEventFilter(&Probe);
  const std::optional<LaunchTimes> Times = Probe.times();
  Slot.Window.reset();
  qz::ConnectivityMonitor::instance()->stop();
  if (Status != 0 || !Times) return Status != 0 ? Status : 5;
  std::printf("%.3f %.3f %.3f\n", Times->Mapped, Times->WindowStarted, Times->LastScreenAfterMapped);
  return 0;
}

std::optional<LaunchTimes> time_one_launch(const QString& Program) {
  QProcess Launch;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QString::fromLatin1(LAUNCH_CLOCK_VARIABLE), QString::number(steady_ns()));
  Launch.setProcessEnvironment(Env);
  Launch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Launch.start(Program, {QString::fromLatin1(LAUNCH_MODE)});
  if (!Launch.waitForFinished(LAUNCH_DEADLINE_MS + 10000) || Launch.exitStatus() != QProcess::NormalExit || Launch.exitCode() != 0) {
    std::fprintf(stderr, "a launch failed (exit code %d)\n", Launch.exitCode());
    return std::nullopt;
  }
  LaunchTimes Times;
  const QByteArray Out = Launch.readAllStandardOutput();
  const QList<QByteArray> Lines = Out.trimmed().split('\n');
  if (std::sscanf(Lines.last().constData(), "%lf %lf %lf", &Times.Mapped, &Times.WindowStarted, &Times.LastScreenAfterMapped) != 3) {
    std::fprintf(stderr, "a launch printed no timings\n");
    return std::nullopt;
  }
  return Times;
}

}  // namespace

int main(int argc, char** argv) {
  // A launch works in the home its timing process made.
  if (argc > 1 && std::strcmp(argv[1], LAUNCH_MODE) == 0) return launch(argc, argv);
  // A private home, so the user's own data is never touched.
  qz::bench::PrivateHome Home;
  ::setenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toLocal8Bit().constData(), 1);
  ::setenv("XDG_DATA_HOME", (Home.path() + "/.local/share").toLocal8Bit().constData(), 1);
  go_offline();

  QCoreApplication App(argc, argv);
  if (!seed_signed_in_user()) {
    std::fprintf(stderr, "could not sign the bench's user in\n");
    return 1;
  }
  const QString Program = QCoreApplication::applicationFilePath();
  if (!time_one_launch(Program)) return 1;  // the day's backup, disk caches
  std::vector<double> Mapped, WindowStarted, LastScreen;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const std::optional<LaunchTimes> Times = time_one_launch(Program);
    if (!Times) return 1;
    Mapped.push_back(Times->Mapped);
    WindowStarted.push_back(Times->WindowStarted);
    LastScreen.push_back(Times->LastScreenAfterMapped);
    std::printf("  run %d: mapped %.1f ms (window begun at %.1f ms), last screen %.1f ms after\n", Run + 1, Times->Mapped,
                Times->WindowStarted, Times->LastScreenAfterMapped);
  }
  const double MappedMedian = qz::bench::median(Mapped);
  const double LastMedian = qz::bench::median(LastScreen);
  const double LastWorst = *std::max_element(LastScreen.begin(), LastScreen.end());
  std::printf("launch -> main window mapped: median %.1f ms over %d runs (window begun at %.1f ms); aim under %.0f ms: %s\n",
              MappedMedian, qz::bench::RUNS, qz::bench::median(WindowStarted), MAPPED_AIM_MS,
              MappedMedian < MAPPED_AIM_MS ? "met" : "missed");
  std::printf("main window mapped -> last screen made: median %.1f ms, worst %.1f ms; aim at most %.0f ms: %s\n", LastMedian,
              LastWorst, LAST_SCREEN_AIM_MS, LastWorst <= LAST_SCREEN_AIM_MS ? "met" : "missed");
  return 0;
}
