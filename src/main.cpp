// The start-up sequence: from the process's start to a shown main window. The data folder is
// checked first of all; everything before the splash is cheap set-up; the database work runs in
// the splash's pipeline, and the heavy loading (compiled images, the registration of the main
// window and its screens) waits until the pipeline has finished. Each step after the splash is
// queued to the event loop, so no event is ever handled from inside another step.
#include "constants.h"
#include "core/ai_model_manager.h"
#include "core/app_paths.h"
#include "core/auth_service.h"
#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "widgets/crash_logger_widgets.h"
#include "core/qt_connect.h"
#include "errors.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "widgets/guarded_application.h"
#include "core/macos_app_name.h"
#include "core/registries.h"
#include "core/settings_migration.h"
#include "core/stylesheet.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/user_repository.h"
#include "screens/auth/auth_window.h"
#include "screens/auth/widgets_common.h"
#include "services/net/auth_api_client.h"
#include "services/document/imported_fonts.h"
#include "services/net/secure_storage.h"
#include "viewmodels/main_viewmodel.h"
#include "views/already_open.h"
#include "views/main_window.h"
#include "widgets/permission_wizard.h"
#include "views/splash.h"
#include "views/startup_failure.h"
#include "views/startup_sequence.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"
#include "widgets/wheel_focus.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <memory>

namespace {

void shutdown_model_manager() { qz::AiModelManager::shutdown_shared_instance(); }

// The font programs kept from earlier PDF imports, registered for this process so that imported
// proposals draw in their own faces.
void register_saved_fonts() { qz::imported_fonts::register_saved_fonts(); }

// The main view model and the main window, which registers the seven content screens first.
void register_main_window() {
  qz::main_viewmodel::register_main_viewmodel();
  qz::main_window::register_main_window();
}

// The installation secret that signs the sign-in state: made once, kept in the secure store.
// Without it the state is never trusted (every start asks for a sign-in) and cannot be saved.
void install_auth_state_secret() {
  namespace auth_state = qz::auth_state;
  const QString Name = QString::fromLatin1(auth_state::SECRET_NAME);
  try {
    const qz::SecureStorage Store;
    auth_state::set_installation_secret(auth_state::obtain_installation_secret(
        [&] { return Store.get_sensitive_field(Name); },
        [&](const QString& Hex) { Store.add_sensitive_field(Name, Hex); }));
  } catch (const std::exception& Failure) {
    qz::log_exception(QStringLiteral("Reading the secret of the sign-in state"), Failure);
  }
}

// The account service of this run: the installation secret and the account server's client.
void configure_accounts() {
  install_auth_state_secret();
  qz::AuthServiceSetup Setup;
  Setup.OpenStore = qz::open_user_repository;
  Setup.Client.RequestOtp = [](const QString& Email, const QString& Phone, const QString& OrganizationName,
                               const QString& Country, const QString& MachineHash, const QString& AppVersion) {
    return qz::auth_api_client::request_otp(Email, Phone, OrganizationName, Country, MachineHash, AppVersion);
  };
  Setup.Client.VerifyOtp = [](const QString& Email, const QString& Code, const QString& MachineHash,
                              const QString& Nonce) {
    return qz::auth_api_client::verify_otp(Email, Code, MachineHash, Nonce);
  };
  qz::AuthService::set_default_setup(std::move(Setup));
}

// The sign-up page promises that the organisation named there starts the profile: a blank
// profile name and country take the signed-in account's. A failure leaves the profile as it was
// (the user can type both on the Profile page) and is only logged.
void seed_profile_from_account() {
  qz::guarded(QStringLiteral("starting the profile from the account"), [] {
    const std::optional<qz::AuthService::SessionMap> Session = qz::AuthService::instance().current_session();
    if (!Session) return;
    const std::optional<qz::UserAccount> Account =
        qz::UserRepository().get_by_email(Session->value(QStringLiteral("email")));
    qz::NGOProfileRepository().seed_from_account(Session->value(QStringLiteral("organization_name")),
                                                 Account ? Account->Country : QString());
  });
}

// True when the user may go on to the main window: at once with a kept session, otherwise when
// the sign-in window was accepted (signed in or signed up).
bool run_auth_gate(QApplication& /*App*/) {
  configure_accounts();
  qz::auth_window::register_pages();
  if (qz::AuthService::instance().resolve_gate() == QLatin1String(qz::auth_service::GATE_SIGNED_IN)) return true;
  qz::AuthWindow Window;
  const bool IsAccepted = Window.exec() == QDialog::Accepted;
  // A password-reset request may still wait on the account server: give it a moment to end.
  if (!IsAccepted) qz::auth_widgets::wait_for_running_calls();
  if (IsAccepted) seed_profile_from_account();
  return IsAccepted;
}

// The daily backup's warnings in the main window's banner.
void show_startup_warnings(QWidget& Window, const QStringList& Warnings) {
  if (auto* Main = qobject_cast<qz::MainWindow*>(&Window)) Main->show_startup_warnings(Warnings);
}

// The report for a data folder the program cannot use: nothing else has run, so nothing can
// have been written anywhere; the log is named only when this entry reached it, and the reveal
// shows the folder that refused.
int report_unusable_data_folder(qz::GuardedApplication& App, const qz::app_paths::DataDirCheck& Check) {
  const qz::startup_failure::FailureReport Report = qz::startup_failure::unusable_data_folder_report(Check);
  qz::startup_failure::on_startup_failed(App, nullptr, Report);
  return 1;
}

int run_with(qz::GuardedApplication& App, const qz::app_paths::DataDirCheck& DataDir,
             qz::app_paths::DataDirLock& DataDirLock) {
  QCoreApplication::setOrganizationName(QString::fromUtf8(qz::constants::ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromUtf8(qz::constants::APPLICATION_NAME));
  // The style sheet reads no preferences, so even the data folder's report is styled.
  App.setStyleSheet(qz::stylesheet::app_stylesheet());
  if (!DataDir.IsUsable) return report_unusable_data_folder(App, DataDir);
  if (!qz::already_open::settle_data_dir_lock(DataDirLock)) return 1;
  // A folder whose lock named another computer gets its fault log once the user opened it anyway.
  qz::crash_logger::install_segfault_handler();

  qz::connect(&App, &QCoreApplication::aboutToQuit, &App, [] { shutdown_model_manager(); });
  std::atexit(&shutdown_model_manager);

  qz::settings_migration::migrate_qsettings(QString::fromUtf8(qz::constants::ORGANIZATION_NAME),
                                            QString::fromUtf8(qz::constants::APPLICATION_NAME));
  QApplication::setFont(qz::FontManager::create_default_font());
  register_saved_fonts();
  // The application-wide filters, before any window exists: hand cursor and bold-on-hover, then
  // derived accessible names (the filter installed last sees each event first).
  qz::interaction_polish::install_interaction_polish(App);
  qz::accessibility::install_accessibility(App);
  qz::wheel_focus::install_wheel_focus(App);

  qz::startup_sequence::MainWindowSlot MainWindow;
  qz::startup_sequence::LaunchSteps Steps{
      &register_main_window, [&App] { return run_auth_gate(App); },
      [] { qz::permission_wizard::maybe_run_permission_wizard(); }, QStringLiteral("MainWindow"),
      &show_startup_warnings};
  qz::StartupSplashScreen Splash;

  // Queued, so the launch and the report run from the event loop itself rather than inside the
  // splash's handling of its last step.
  qz::connect(
      &Splash, &qz::StartupSplashScreen::Finished, &App,
      [&](const QStringList& Warnings) {
        qz::startup_sequence::launch_main_window(App, Splash, MainWindow, Steps, Warnings);
      },
      QStringLiteral("startup"), Qt::QueuedConnection);
  qz::connect(
      &Splash, &qz::StartupSplashScreen::Failed, &App,
      [&App, &Splash](const QString& ErrorMessage, const QString& Problem, bool IsLogged) {
        qz::startup_failure::FailureReport Report;
        Report.Details = ErrorMessage;
        Report.Problem = Problem;
        Report.IsLogWritten = IsLogged;
        qz::startup_failure::on_startup_failed(App, &Splash, Report);
      },
      QStringLiteral("startup"), Qt::QueuedConnection);
  qz::startup_sequence::show_splash_when_the_loop_runs(Splash);

  const int Status = QApplication::exec();
  MainWindow.Window.reset();
  return Status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: every later step writes into the data folder, and a folder that cannot
  // hold files must end in a plain report, not in an error from the first step that tries. All
  // that is created in it is owner-only.
  qz::app_paths::keep_new_files_private();
  const qz::app_paths::DataDirCheck DataDir = qz::app_paths::check_data_dir();
  // One running copy per data folder, held to the end of main; a second copy reports and ends
  // before anything opens the database, and a lock that names another computer is the user's to
  // take over once the application can ask.
  qz::app_paths::DataDirLock DataDirLock;
  if (DataDir.IsUsable) DataDirLock = qz::app_paths::lock_data_dir();
  if (DataDir.IsUsable && !DataDirLock.IsHeldElsewhere && !DataDirLock.IsHeldOnAnotherComputer)
    qz::crash_logger::install_segfault_handler();
  qz::crash_logger::install_global_excepthook();
  // An error that escapes the start-up itself is logged under "Unhandled exception", shown
  // while the application object exists, and ends the process with a failure status.
  try {
    qz::macos_app_name::set_macos_menu_bar_name(QString::fromUtf8(qz::constants::APP_DISPLAY_NAME));
    qz::GuardedApplication App(argc, argv);
    // Destroyed before the application, however run_with ends: every worker still registered is
    // cancelled and joined, so none runs past main (the TLS library's exit clean-up would pull
    // its state from under a thread still inside a TLS call).
    struct JoinWorkersAtEnd {
      ~JoinWorkersAtEnd() { qz::background::cancel_and_join_all(); }
    } const JoinWorkers;
    // Every write the interface thread makes, on any screen, waits only a moment for a database
    // another program holds: the window never freezes for the stores' whole wait, and the screen
    // that asked says what could not be saved. Workers keep the stores' own wait.
    const qz::db::BusyTimeoutLimit InterfaceWaits(qz::db::INTERFACE_BUSY_TIMEOUT_MS);
    try {
      return run_with(App, DataDir, DataDirLock);
    } catch (...) {
      qz::crash_logger::handle_current_exception();
      return 1;
    }
  } catch (...) {
    qz::crash_logger::handle_current_exception();
    return 1;
  }
}
