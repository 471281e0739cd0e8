#include "views/splash.h"

#include "utils/bundled_files.h"

#include "core/config.h"
#include "constants.h"
#include "core/background_task.h"
#include "core/backup.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/qt_connect.h"
#include "core/temp_work_folder.h"
#include "errors.h"
#include "core/locale_service.h"
#include "migrations/upgrade.h"
#include "core/region_detect.h"
#include "core/theme.h"
#include "models/organization.h"
#include "repositories/db_location.h"
#include "repositories/ngo_profile_repository.h"
#include "views/startup_failure.h"

#include <QCoreApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace qz::splash {
namespace {

using ProfileStep = std::function<void(const QString&)>;
// Set by tests, read by the pipeline's worker thread.
std::atomic<std::shared_ptr<const ProfileStep>> ProfileStepOverride;
// Negative: none.
std::atomic<std::chrono::milliseconds::rep> CheckBudgetOverrideMs{-1};


}  // namespace

QString SPLASH_LOGO_PATH() {
  static const QString Path = [] {
    return bundled_files::path(QStringLiteral("resources/qrc/images/logo.png"));
  }();
  return Path;
}

QString FALLBACK_BACKGROUND_COLOR() { return theme::COLORS().at(QStringLiteral("hero")); }

QString STATUS_TEXT_COLOR() { return theme::COLORS().at(QStringLiteral("on_accent")); }

QPixmap splash_pixmap(const QString& LogoPath) {
  if (QFileInfo::exists(LogoPath)) {
    const QPixmap Logo(LogoPath);
    if (!Logo.isNull()) return Logo.scaledToWidth(SPLASH_WIDTH, Qt::SmoothTransformation);
  }
  QPixmap Fallback(SPLASH_WIDTH, SPLASH_MIN_HEIGHT);
  Fallback.fill(QColor(FALLBACK_BACKGROUND_COLOR()));
  return Fallback;
}

QString status_text(const QString& StepText) {
  return QString::fromUtf8(constants::APP_NAME) + QStringLiteral(" v") + QString::fromUtf8(constants::APP_VERSION) +
         QLatin1Char('\n') + StepText;
}

void check_database(const QString& DbPath) {
  if (!QFileInfo::exists(DbPath)) return;
  const std::chrono::milliseconds::rep Override = CheckBudgetOverrideMs.load();
  const std::chrono::milliseconds Budget(Override >= 0 ? Override : DATABASE_CHECK_BUDGET_MS);
  const db::FileCheck Found = db::quick_check(DbPath, Budget);
  if (Found.Result == db::FileCheck::Damaged) throw db::damaged_file_error(DbPath, Found.Finding);
  if (Found.Result == db::FileCheck::Unfinished) {
    log_exception(QStringLiteral("startup database check"),
                  QStringLiteral("The check of %1 did not end within %2 ms; the database is used unchecked.\n")
                      .arg(DbPath)
                      .arg(Budget.count()));
  }
}

void set_database_check_budget(std::optional<std::chrono::milliseconds> Budget) {
  CheckBudgetOverrideMs.store(Budget ? std::max<std::chrono::milliseconds::rep>(0, Budget->count()) : -1);
}

void load_default_profile(const QString& DbPath) {
  if (const auto Override = ProfileStepOverride.load()) {
    (*Override)(DbPath);
    return;
  }
  NGOProfileRepository(DbPath).get_or_create(QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID));
}

void set_profile_step(std::function<void(const QString& DbPath)> Step) {
  ProfileStepOverride.store(Step ? std::make_shared<const ProfileStep>(std::move(Step)) : nullptr);
}

}  // namespace qz::splash

namespace qz {

void StartupPipelineWorker::run() {
  try {
    // Every connection the steps open on this thread waits at most a moment for a held file.
    const db::BusyTimeoutLimit HeldFileWait(splash::STARTUP_BUSY_TIMEOUT_MS);
    // Copies of documents that an earlier run left in the temporary folder when it ended before
    // its work did (a crash, a kill); those of a copy still running stay.
    temp_work_folder::remove_leftovers();
    Q_EMIT StepStarted(QStringLiteral("Opening database\u2026"));
    // The preferences' database, checked: a moved data folder resolves to the user's own file,
    // and a missing one elsewhere is reported rather than replaced by a new, empty one.
    const QString DbPath = db_location::store_path(std::nullopt);
    // First of all: the daily backup, the migrations and the profile step all write to it.
    splash::check_database(DbPath);

    Q_EMIT StepStarted(QStringLiteral("Applying migrations\u2026"));
    QStringList Warnings;
    const backup::DailyBackupResult Daily = backup::run_daily_backup(DbPath);
    if (!Daily.Problem.isEmpty()) Warnings << Daily.Problem;
    migrations::run_migrations(DbPath);

    Q_EMIT StepStarted(QStringLiteral("Loading profiles\u2026"));
    splash::load_default_profile(DbPath);

    detect_region_on_first_run();

    Q_EMIT StepStarted(QStringLiteral("Ready"));
    Q_EMIT Finished(Warnings);
  } catch (const std::exception& E) {
    QString Trace = QStringLiteral("(error could not be described)\n");
    QString Text = QStringLiteral("unknown error");
    QString Problem;
    try {
      Trace = crash_logger::format_trace(E);
      Text = startup_failure::error_details(E);
      Problem = startup_failure::database_problem(E);
    } catch (...) {
      log_current_exception(QStringLiteral("StartupPipelineWorker::run"));
    }
    std::fputs(Trace.toLocal8Bit().constData(), stderr);
    const bool IsLogged = log_exception(QStringLiteral("startup"), E);
    Q_EMIT Failed(Text, Problem, IsLogged);
  } catch (...) {
    std::fputs("unknown error\n", stderr);
    const bool IsLogged = log_exception(QStringLiteral("startup"), QStringLiteral("unknown error\n"));
    Q_EMIT Failed(QStringLiteral("unknown error"), QString(), IsLogged);
  }
}

void StartupPipelineWorker::detect_region_on_first_run() {
  LocaleService& Locale = LocaleService::instance();
  if (!region_detect::should_detect(Locale.region_source())) return;
  try {
    if (const std::optional<QString> Territory = region_detect::detect_territory()) {
      Locale.apply_detected_territory(*Territory);
    }
  } catch (...) {
    log_current_exception(QStringLiteral("StartupPipelineWorker::detect_region_on_first_run"));
    // Offline is the normal case: no guess, tried again at the next start.
  }
}

StartupSplashScreen::StartupSplashScreen() : QSplashScreen(splash::splash_pixmap()) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The logo's rounded corners are transparent; where the desktop composites windows they stay so.
  setAttribute(Qt::WA_TranslucentBackground, true);
  thread_ = new QThread();
  worker_ = new StartupPipelineWorker();
  worker_->moveToThread(thread_);
  qz::connect(thread_, &QThread::started, worker_, &StartupPipelineWorker::run);
  qz::connect(worker_, &StartupPipelineWorker::StepStarted, this, &StartupSplashScreen::show_step);
  qz::connect(worker_, &StartupPipelineWorker::Finished, this, &StartupSplashScreen::on_finished);
  qz::connect(worker_, &StartupPipelineWorker::Failed, this, &StartupSplashScreen::on_failed);
  if (QCoreApplication* App = QCoreApplication::instance()) {
    qz::connect(App, &QCoreApplication::aboutToQuit, this, &StartupSplashScreen::stop_thread_at_exit);
  }
  // main's last join covers a splash that is never destroyed.
  background::track(thread_);
  show_step(QStringLiteral("Starting\u2026"));
}

StartupSplashScreen::~StartupSplashScreen() {
  stop_thread_at_exit();
  delete worker_;
  delete thread_;
}

void StartupSplashScreen::start() { thread_->start(); }

bool StartupSplashScreen::is_pipeline_running() const { return thread_->isRunning(); }

void StartupSplashScreen::show_step(const QString& StepText) {
  status_ = splash::status_text(StepText);
  update();
  Q_EMIT StatusChanged(status_);
}

void StartupSplashScreen::drawContents(QPainter* Painter) {
  Painter->setPen(QColor(splash::STATUS_TEXT_COLOR()));
  Painter->drawText(rect().adjusted(5, 5, -5, -5), Qt::AlignBottom | Qt::AlignHCenter, status_);
}

void StartupSplashScreen::on_finished(const QStringList& Warnings) {
  stop_thread();
  Q_EMIT Finished(Warnings);
}

void StartupSplashScreen::on_failed(const QString& ErrorMessage, const QString& Problem, bool IsLogged) {
  stop_thread();
  Q_EMIT Failed(ErrorMessage, Problem, IsLogged);
}

void StartupSplashScreen::stop_thread() {
  thread_->quit();
  thread_->wait();
}

void StartupSplashScreen::stop_thread_at_exit() {
  // The region look-up is cancelled; a database step still busy runs to its end, which is
  // waited for: a running thread is never destroyed, and none outlives main.
  background::cancel_and_join(thread_);
}

}  // namespace qz
