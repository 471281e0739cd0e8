#pragma once

#include <QObject>
#include <QPixmap>
#include <QSplashScreen>
#include <QString>

#include <functional>

class QThread;

// The first window of the program and the start-up pipeline it runs on a worker thread: the
// preferences, the daily verified backup, the schema upgrade, the default organisation's
// profile row and, while the region is unsettled, a guess of it from the network. The pipeline
// touches only files, the database and the network: never a widget, never the local AI model.
namespace qz::splash {

// "resources/qrc/images/logo.png" in the program folder (the source tree's copy when the
// program folder has none, as for tests). Read from the file: the compiled image resources are
// loaded only after the pipeline.
QString SPLASH_LOGO_PATH();
inline constexpr int SPLASH_WIDTH = 480;
// Height of the picture drawn when there is no usable logo.
inline constexpr int SPLASH_MIN_HEIGHT = 260;
// The "hero" and "on_accent" colours (contrast at least 4.5 : 1 by the theme's own table).
QString FALLBACK_BACKGROUND_COLOR();
QString STATUS_TEXT_COLOR();

// The logo scaled to SPLASH_WIDTH with its own aspect ratio, or a SPLASH_WIDTH x
// SPLASH_MIN_HEIGHT picture in the fallback colour when the file is missing or not a picture.
QPixmap splash_pixmap(const QString& LogoPath = SPLASH_LOGO_PATH());

// The status text: "<APP_NAME> v<APP_VERSION>\n<StepText>".
QString status_text(const QString& StepText);

// The "Loading profiles…" step: makes sure the default organisation has its profile row.
void load_default_profile(const QString& DbPath);

namespace testing {
// Replaces the profile step (an empty function restores it), so a test can make it fail.
void set_profile_step(std::function<void(const QString& DbPath)> Step);
}  // namespace testing

}  // namespace qz::splash

namespace qz {

// The pipeline; lives in the splash's worker thread and holds no state of its own.
class StartupPipelineWorker : public QObject {
  Q_OBJECT

 public:
  StartupPipelineWorker() : QObject(nullptr) {}

  // The steps in order, each label emitted before its work. Any error ends the run with its
  // trace on standard error, a crash-log entry under "startup" and Failed("<Kind>: <message>");
  // otherwise "Ready" and Finished. Exactly one of the two is emitted.
  void run();
  // The region guess: only while the region source is "default"; a failed or empty lookup is
  // silent and tried again at the next start.
  static void detect_region_on_first_run();

 Q_SIGNALS:
  void StepStarted(const QString& StepText);
  void Finished();
  void Failed(const QString& ErrorMessage);
};

class StartupSplashScreen : public QSplashScreen {
  Q_OBJECT

 public:
  // Builds the window, the thread and the worker and shows "Starting…"; the pipeline waits for
  // start(). The splash never closes itself.
  StartupSplashScreen();
  ~StartupSplashScreen() override;

  // Starts the worker thread and returns at once.
  void start();
  bool is_pipeline_running() const;

 Q_SIGNALS:
  // The pipeline completed; the worker thread has ended.
  void Finished();
  // The pipeline failed with this one-line text; the worker thread has ended.
  void Failed(const QString& ErrorMessage);

 private:
  void show_step(const QString& StepText);
  void on_finished();
  void on_failed(const QString& ErrorMessage);
  // Ends the worker thread and waits for it (it is returning already when this is called).
  void stop_thread();
  // At quit or destruction: a bounded wait, since a step may still be busy.
  void stop_thread_at_exit();

  // Parentless and owned here: the thread must never be destroyed while it runs.
  QThread* Thread = nullptr;
  StartupPipelineWorker* Worker = nullptr;
};

}  // namespace qz
