#include "views/splash.h"

#include "config.h"
#include "constants.h"
#include "core/backup.h"
#include "core/crash_logger.h"
#include "core/qt_connect.h"
#include "errors.h"
#include "core/locale_service.h"
#include "core/migrations.h"
#include "core/region_detect.h"
#include "core/theme.h"
#include "models/organization.h"
#include "repositories/ngo_profile_repository.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace qz::splash {
namespace {

std::function<void(const QString&)>& profile_step_override() {
  static std::function<void(const QString&)> Step;
  return Step;
}

QString program_folder() {
  QString Folder = QCoreApplication::applicationDirPath();
  const QString Resolved = QFileInfo(Folder).canonicalFilePath();
  return Resolved.isEmpty() ? Folder : Resolved;
}

}  // namespace

QString SPLASH_LOGO_PATH() {
  static const QString Path = [] {
    const QString Relative = QStringLiteral("resources/qrc/images/logo.png");
    const QString BesideProgram = QDir(program_folder()).filePath(Relative);
    if (QFileInfo::exists(BesideProgram)) return BesideProgram;
    const QString InSources = QDir(QStringLiteral(QZ_SOURCE_DIR)).filePath(Relative);
    return QFileInfo::exists(InSources) ? QDir::cleanPath(InSources) : BesideProgram;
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

void load_default_profile(const QString& DbPath) {
  const auto& Override = profile_step_override();
  if (Override) {
    Override(DbPath);
    return;
  }
  NGOProfileRepository(DbPath).get_or_create(QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID));
}

namespace testing {
void set_profile_step(std::function<void(const QString& DbPath)> Step) { profile_step_override() = std::move(Step); }
}  // namespace testing

}  // namespace qz::splash

namespace qz {

void StartupPipelineWorker::run() {
  try {
    Q_EMIT StepStarted(QStringLiteral("Opening database\u2026"));
    const QString DbPath = AppConfig::load().db_path;

    Q_EMIT StepStarted(QStringLiteral("Applying migrations\u2026"));
    backup::backup_if_needed_today(DbPath);
    migrations::run_migrations(DbPath);

    Q_EMIT StepStarted(QStringLiteral("Loading profiles\u2026"));
    splash::load_default_profile(DbPath);

    detect_region_on_first_run();

    Q_EMIT StepStarted(QStringLiteral("Ready"));
    Q_EMIT Finished();
  } catch (const std::exception& E) {
    QString Trace = QStringLiteral("(error could not be described)\n");
    QString Text = QStringLiteral("Error: unknown error");
    try {
      Trace = crash_logger::format_trace(E);
      Text = describe_exception(E);
    } catch (...) {
    }
    std::fputs(Trace.toLocal8Bit().constData(), stderr);
    log_exception(QStringLiteral("startup"), E);
    Q_EMIT Failed(Text);
  } catch (...) {
    std::fputs("unknown error\n", stderr);
    log_exception(QStringLiteral("startup"), QStringLiteral("unknown error\n"));
    Q_EMIT Failed(QStringLiteral("Error: unknown error"));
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
    // Offline is the normal case: no guess, tried again at the next start.
  }
}

StartupSplashScreen::StartupSplashScreen() : QSplashScreen(splash::splash_pixmap()) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The logo's rounded corners are transparent; where the desktop composites windows they stay so.
  setAttribute(Qt::WA_TranslucentBackground, true);
  Thread = new QThread();
  Worker = new StartupPipelineWorker();
  Worker->moveToThread(Thread);
  qz::connect(Thread, &QThread::started, Worker, &StartupPipelineWorker::run);
  qz::connect(Worker, &StartupPipelineWorker::StepStarted, this, &StartupSplashScreen::show_step);
  qz::connect(Worker, &StartupPipelineWorker::Finished, this, &StartupSplashScreen::on_finished);
  qz::connect(Worker, &StartupPipelineWorker::Failed, this, &StartupSplashScreen::on_failed);
  if (QCoreApplication* App = QCoreApplication::instance()) {
    qz::connect(App, &QCoreApplication::aboutToQuit, this, &StartupSplashScreen::stop_thread_at_exit);
  }
  show_step(QStringLiteral("Starting\u2026"));
}

StartupSplashScreen::~StartupSplashScreen() {
  stop_thread_at_exit();
  if (Thread->isRunning()) {
    // A step is still busy after the bounded wait: destroying a running thread would abort
    // the process, so both are left to the end of the process.
    return;
  }
  delete Worker;
  delete Thread;
}

void StartupSplashScreen::start() { Thread->start(); }

bool StartupSplashScreen::is_pipeline_running() const { return Thread->isRunning(); }

void StartupSplashScreen::show_step(const QString& StepText) {
  showMessage(splash::status_text(StepText), Qt::AlignBottom | Qt::AlignHCenter, QColor(splash::STATUS_TEXT_COLOR()));
  // Painted now, also before the event loop runs (the first step comes from the constructor).
  QApplication::processEvents();
}

void StartupSplashScreen::on_finished() {
  stop_thread();
  Q_EMIT Finished();
}

void StartupSplashScreen::on_failed(const QString& ErrorMessage) {
  stop_thread();
  Q_EMIT Failed(ErrorMessage);
}

void StartupSplashScreen::stop_thread() {
  Thread->quit();
  Thread->wait();
}

void StartupSplashScreen::stop_thread_at_exit() {
  if (!Thread->isRunning()) return;
  Thread->quit();
  Thread->wait(10000);
}

}  // namespace qz
