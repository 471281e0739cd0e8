// Times building and showing the main window with its real screens, with the two application-wide
// filters (interaction polish, derived accessible names) and with none, alternating runs.
//
//   build/bench/polish_filters
//
// Aim: the filters add under 10 % to the window's build and show.
#include "bench_support.h"
#include "core/font_manager.h"
#include "migrations/upgrade.h"
#include "core/stylesheet.h"
#include "repositories/db_location.h"
#include "resources/resources_rc.h"
#include "services/net/connectivity_monitor.h"
#include "views/main_window.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double build_and_show() {
  const auto Start = std::chrono::steady_clock::now();
  auto* Window = new qz::MainWindow(nullptr);
  Window->resize(1280, 820);
  Window->show();
  QApplication::processEvents();
  const double Ms = qz::bench::ms_since(Start);
  delete Window;
  QApplication::processEvents();
  return Ms;
}

}  // namespace

int main(int argc, char** argv) {
  // A private home, so the user's own data is never touched; an account server that refuses at once.
  qz::bench::PrivateHome Home;
  ::setenv("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:9", 1);
  QApplication App(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  qz::connectivity_monitor::set_probe([] { return false; });
  qz::resources_rc::qInitResources();
  App.setStyleSheet(qz::stylesheet::app_stylesheet());
  QApplication::setFont(qz::FontManager::create_default_font());
  qz::migrations::run_migrations(qz::db_location::store_path(std::nullopt));
  qz::main_window::register_main_window();
  build_and_show();  // warm-up: fonts, style sheet and database caches

  qz::InteractionPolishFilter Polish;
  qz::AccessibilityFilter Naming;
  std::vector<double> Without;
  std::vector<double> With;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    Without.push_back(build_and_show());
    App.installEventFilter(&Polish);
    App.installEventFilter(&Naming);
    With.push_back(build_and_show());
    App.removeEventFilter(&Naming);
    App.removeEventFilter(&Polish);
  }
  const double Plain = qz::bench::median(Without);
  const double Filtered = qz::bench::median(With);
  std::printf("main window built and shown: without filters median %.1f ms, with both %.1f ms (%+.1f %%) over %d runs\n",
              Plain, Filtered, 100.0 * (Filtered - Plain) / Plain, qz::bench::RUNS);
  qz::ConnectivityMonitor::instance()->stop();
  return 0;
}
