#pragma once

#include <QObject>
#include <QPixmap>
#include <QSplashScreen>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QThread;

// The first window of the program and the start-up pipeline it runs on a worker thread: the
// work folders an earlier run left behind, the preferences, the daily verified backup, the schema
// upgrade, the default organisation's profile row and, while the region is unsettled, a guess of
// it from the network. The pipeline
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

// The longest the check of the database at start may take: a file of some hundred megabytes is
// checked well within it; a larger one is used unchecked rather than keep the user waiting.
inline constexpr int DATABASE_CHECK_BUDGET_MS = 10000;

// The longest the start waits for a database that another program holds (a database viewer with
// a transaction open, a sync tool copying the file): a moment, so that the box that says so and
// what to do comes at once instead of after the stores' five seconds.
inline constexpr int STARTUP_BUSY_TIMEOUT_MS = 1000;

// The check of the "Opening database…" step, made before anything writes to the database: a
// damaged file is refused as it is (a DbError that names it); one whose check did not end
// within the budget is logged and used. Nothing to check while there is no file yet.
void check_database(const QString& DbPath);

// Replaces the check's budget (none restores DATABASE_CHECK_BUDGET_MS), so a test can run out of
// it. May be changed while a pipeline runs on its worker thread.
void set_database_check_budget(std::optional<std::chrono::milliseconds> Budget);

// The "Loading profiles…" step: makes sure the default organisation has its profile row.
void load_default_profile(const QString& DbPath);

// Replaces the profile step (an empty function restores it), so a test can make it fail. May be
// changed while a pipeline runs on its worker thread.
void set_profile_step(std::function<void(const QString& DbPath)> Step);

}  // namespace qz::splash

namespace qz {

// The pipeline; lives in the splash's worker thread and holds no state of its own.
class StartupPipelineWorker : public QObject {
  Q_OBJECT

 public:
  StartupPipelineWorker() : QObject(nullptr) {}

  // The steps in order, each label emitted before its work; the database is checked before the
  // first step that writes to it, and a file another program holds is waited for no longer than
  // STARTUP_BUSY_TIMEOUT_MS at each step. Any error ends the run with its trace on standard error, a
  // crash-log entry under "startup" and Failed(the error's own message, what the user can do about
  // it when that is known, whether that entry was written); otherwise "Ready" and Finished with
  // the warnings for the main window. Exactly one of the two is emitted. The daily backup never stops the start: a
  // copy that could not be written or failed its check becomes a warning (and a crash-log
  // entry); only the safety copy before pending migrations is a failure.
  void run();
  // The region guess: only while the region source is "default"; a failed or empty lookup is
  // silent and tried again at the next start.
  static void detect_region_on_first_run();

 Q_SIGNALS:
  void StepStarted(const QString& StepText);
  void Finished(const QStringList& Warnings);
  void Failed(const QString& ErrorMessage, const QString& Problem, bool IsLogged);
};

class StartupSplashScreen : public QSplashScreen {
  Q_OBJECT

 public:
  // Builds the window, the thread and the worker and shows "Starting…"; the pipeline waits for
  // start(). The splash never closes itself. Show it from the running event loop: Qt handles the
  // waiting events from inside the show of a splash window shown before the loop runs.
  StartupSplashScreen();
  ~StartupSplashScreen() override;

  // Starts the worker thread and returns at once.
  void start();
  bool is_pipeline_running() const;
  // The status text drawn at the bottom ("<APP_NAME> v<APP_VERSION>\n<step>").
  QString status() const { return status_; }

 Q_SIGNALS:
  // The status text changed to Status.
  void StatusChanged(const QString& Status);
  // The pipeline completed, with the warnings for the main window; the worker thread has ended.
  void Finished(const QStringList& Warnings);
  // The pipeline failed with this one-line text and, when known, a plain sentence of what the
  // user can do (IsLogged: its crash-log entry was written); the worker thread has ended.
  void Failed(const QString& ErrorMessage, const QString& Problem, bool IsLogged);

 protected:
  void drawContents(QPainter* Painter) override;

 private:
  // Shows the step at the next paint; the event loop paints it, so no event is handled from
  // inside this call (the splash's own message would repaint and process events at once).
  void show_step(const QString& StepText);
  void on_finished(const QStringList& Warnings);
  void on_failed(const QString& ErrorMessage, const QString& Problem, bool IsLogged);
  // Ends the worker thread and waits for it (it is returning already when this is called).
  void stop_thread();
  // At quit or destruction: cancels what can be cancelled and joins the thread.
  void stop_thread_at_exit();

  // Parentless and owned here: the thread must never be destroyed while it runs.
  QThread* thread_ = nullptr;
  StartupPipelineWorker* worker_ = nullptr;
  QString status_;
};

}  // namespace qz
