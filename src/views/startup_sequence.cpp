/*
 * Takes the program from the splash to a visible main window and turns an exception on that path
 * into a failure report. show_splash_when_the_loop_runs only queues the splash's start, while
 * launch_main_window runs the caller's steps in a fixed order and leaves the window and its view
 * model in the caller's slot. Progress goes to standard output through console_line.
 */
#include "views/startup_sequence.h"

#include "core/crash_logger.h"
#include "errors.h"
#include "core/registries.h"
#include "resources/resources_rc.h"
#include "views/splash.h"
#include "views/startup_failure.h"

#include <QApplication>
#include <QMetaObject>
#include <QSplashScreen>
#include <QWidget>

#include "core/guarded.h"

#include <cstdio>

namespace qz::startup_sequence {

void console_line(const QString& Line) {
  // The byte array made by toUtf8 lives until the end of this statement, so the pointer stays
  // valid for the whole call.
  std::fputs((Line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

void load_compiled_resources() {
  if (resources_rc::qInitResources()) {
    console_line(QStringLiteral("\u2705 Resources loaded successfully"));
    return;
  }
  console_line(QStringLiteral("\u26A0\uFE0F Resource import warning: the compiled image collection \":/images/\" "
                              "is not available"));
  console_line(QStringLiteral("   Icons may not show until fixed."));
}

void launch_main_window(QApplication& App, QSplashScreen& Splash, MainWindowSlot& Slot, const LaunchSteps& Steps,
                        const QStringList& Warnings) {
  const auto report_failure = [&](const QString& Description, bool IsLogged) {
    // Without the report the splash may already be gone and no window would ever appear.
    Slot.Window.reset();
    // The window goes first, so it is destroyed while the slot still holds the model.
    Slot.Model.reset();
    startup_failure::FailureReport Report;
    Report.Details = Description;
    Report.IsLogWritten = IsLogged;
    startup_failure::on_startup_failed(App, &Splash, Report);
  };
  try {
    load_compiled_resources();
    // Calling an empty std::function throws std::bad_function_call, so each optional step is
    // tested first. A missing AuthGate counts as passed.
    if (Steps.RegisterViews) Steps.RegisterViews();
    Splash.close();
    if (Steps.AuthGate && !Steps.AuthGate()) {
      // Queued because quit does nothing while no event loop is running; the posted call waits for
      // the loop. The slot stays empty on this path.
      QMetaObject::invokeMethod(&App, &QCoreApplication::quit, Qt::QueuedConnection);
      return;
    }
    if (Steps.PermissionWizard) Steps.PermissionWizard();
    auto [Window, Model] = registries::create_view_with_viewmodel(Steps.ViewName);
    // The slot owns the window before show runs, so a later exception lets report_failure destroy
    // it through the slot.
    Slot.Window.reset(Window);
    Slot.Model = std::move(Model);
    Slot.Window->show();
    if (!Warnings.isEmpty() && Steps.ShowWarnings) Steps.ShowWarnings(*Slot.Window, Warnings);
    console_line(QStringLiteral("\U0001F680 Quillora started successfully!"));
    console_line(QStringLiteral("\U0001F4CB View-ViewModel registry loaded"));
  } catch (const std::exception& E) {
    const bool IsLogged = log_exception(QStringLiteral("startup"), E);
    report_failure(startup_failure::error_details(E), IsLogged);
  } catch (...) {
    const bool IsLogged = log_exception(QStringLiteral("startup"), QStringLiteral("unknown error\n"));
    report_failure(QStringLiteral("unknown error"), IsLogged);
  }
}

void show_splash_when_the_loop_runs(StartupSplashScreen& Splash) {
  // The splash is also the context object, so Qt drops the queued call if the splash is destroyed
  // first and the captured reference is not used after that.
  QMetaObject::invokeMethod(
      &Splash,
      [&Splash] {
        guarded(QStringLiteral("startup"), [&] {
          Splash.show();
          Splash.start();
        });
      },
      Qt::QueuedConnection);
}

}  // namespace qz::startup_sequence
