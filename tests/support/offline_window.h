#pragma once

// What every test suite of the real main window sets up once and takes down at its end: the
// connectivity monitor and the update check ask an account server on a port that refuses at
// once, the monitor's probe answers offline without asking anyone, the compiled resources are
// loaded, and closing a window never quits the test.
#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <string>

#include "core/font_manager.h"
#include "core/stylesheet.h"
#include "migrations/upgrade.h"
#include "repositories/db_location.h"
#include "resources/resources_rc.h"
#include "services/net/connectivity_monitor.h"
#include "support/fresh_state.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"
#include "widgets/wheel_focus.h"

namespace qz::test {

// Lets the window handle what is queued (layouts, polish, timers) for Ms milliseconds.
inline void settle(int Ms = 50) {
  QElapsedTimer Clock;
  Clock.start();
  while (Clock.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline QString u8(const char* Text) { return QString::fromUtf8(Text); }

// The environment it changed, to hand back to end_offline_window_suite.
inline ScopedEnv* start_offline_window_suite() {
  // The window built next holds the shared services for the whole suite.
  keep_state_across_this_suite();
  auto* Env = new ScopedEnv;
  Env->set("QUILLORA_ACCOUNT_API_BASE_URL", "http://127.0.0.1:" + std::to_string(refused_port()));
  connectivity_monitor::set_probe([] { return false; });
  resources_rc::qInitResources();
  QApplication::setQuitOnLastWindowClosed(false);
  return Env;
}

// What the program's start installs on the application before its first window: the style
// sheet, the font, the interaction polish, the accessible names, the wheel rule, and the
// database at its newest revision.
struct ProgramFilters {
  InteractionPolishFilter* Polish = nullptr;
  AccessibilityFilter* Naming = nullptr;
};
inline ProgramFilters dress_as_the_program_starts() {
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QApplication::setFont(FontManager::create_default_font());
  ProgramFilters Filters;
  Filters.Polish = interaction_polish::install_interaction_polish(*qApp);
  Filters.Naming = accessibility::install_accessibility(*qApp);
  wheel_focus::install_wheel_focus(*qApp);
  migrations::run_migrations(db_location::store_path(std::nullopt));
  return Filters;
}

inline void end_offline_window_suite(ScopedEnv* Env) {
  ConnectivityMonitor::instance()->stop();
  connectivity_monitor::set_probe({});
  QApplication::setQuitOnLastWindowClosed(true);
  delete Env;
}

}  // namespace qz::test
