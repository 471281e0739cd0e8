#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QSplashScreen;
class QWidget;

namespace qz {
class ViewModel;
class StartupSplashScreen;
}

// Everything from the end of the splash pipeline to the shown main window: the compiled images,
// the registration of the main window and its screens, the sign-in gate, the first-run
// permission wizard and the main window created by name. The entry script supplies the steps
// that belong to other parts of the program.
namespace qz::startup_sequence {

// Keeps the main window and its view model alive for the rest of the run.
struct MainWindowSlot {
  std::unique_ptr<QWidget> Window;
  std::shared_ptr<ViewModel> Model;
};

struct LaunchSteps {
  // Registers the main view model and the main window (which brings in its screens).
  std::function<void()> RegisterViews;
  // True when the user may go on to the main window.
  std::function<bool()> AuthGate;
  // Shows the permission wizard where it applies; its outcome does not matter.
  std::function<void()> PermissionWizard;
  QString ViewName = QStringLiteral("MainWindow");
  // Shows the start-up pipeline's warnings (a daily backup that failed) in the shown window.
  std::function<void(QWidget& Window, const QStringList& Warnings)> ShowWarnings;
};

// A developer line on standard output ("✅ ...", "⚠️ ..."); nothing reads it.
void console_line(const QString& Line);

// Registers the compiled images; on failure writes the two warning lines and goes on.
void load_compiled_resources();

// The launch, in order: images, registration, splash closed, gate (false: quit, nothing else),
// wizard, the view created by name and shown, the pipeline's Warnings shown in it (when there
// are any), the two success lines. Any error on the way ends in the start-up failure report and
// a quit, so the process is never left running with no window; it is logged under "startup".
void launch_main_window(QApplication& App, QSplashScreen& Splash, MainWindowSlot& Slot, const LaunchSteps& Steps,
                        const QStringList& Warnings = {});

// Shows the splash and starts its pipeline at the event loop's first step: a splash window shown
// before the loop runs makes Qt handle the events already waiting, from inside the show.
void show_splash_when_the_loop_runs(StartupSplashScreen& Splash);

}  // namespace qz::startup_sequence
