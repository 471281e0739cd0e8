// The main of every test binary. Before anything else runs it points HOME, the XDG folders and
// the settings store at a fresh temporary folder and selects the offscreen platform, so that no
// test can touch the real user's data or need a display. Build-time test listing runs without
// ctest's environment, which is why this is done here and not in CMake. A Qt warning that an
// object was used from a thread it does not belong to fails the test it came in (thread_warnings.h).
// A single test that runs past its deadline ends the process with a report of where it hung
// (test_watchdog.h), well before ctest's timeout would stop it without a word.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>
#include <QStandardPaths>
#ifdef QZ_TEST_WIDGETS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "core/app_paths.h"
#include "core/font_manager.h"
#include "core/locale_service.h"
#include "repositories/db_location.h"
#include "repositories/user_repository.h"
#include "core/auth_service.h"
#include "core/background_task.h"
#ifdef QZ_TEST_SERVICES
#include "services/document/imported_fonts.h"
#endif
#include "support/fresh_state.h"
#include "support/test_paths.h"
#include "support/test_watchdog.h"
#include "support/thread_warnings.h"
#ifdef QZ_TEST_WIDGETS
#include "widgets/file_dialog_folder.h"
#include "widgets/prompter.h"
#endif

namespace {

// The folders the main makes in the private home; everything else in it belongs to a test.
const char* const HOME_FOLDERS[] = {".config", ".local", ".cache", "runtime", "tmp"};

std::string make_private_home() {
  std::string Template = (std::filesystem::temp_directory_path() / "qz-test-home-XXXXXX").string();
  if (::mkdtemp(Template.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return Template;
}

// Starts every test on the state a test process of its own starts on, as each test has under
// ctest: whatever an earlier test left in the home folder (the data folder with its database and
// preferences, a former data folder), the settings store, the database path lookup, the shared
// locale service, the font sizes, the application font, the fonts registered with the font
// database and the registry of faces imported from PDFs (their files may be gone with the test's
// folder, and a family registered from a deleted file lays text out in other metrics), the
// prompter and the folder the file dialogs open in are back to their first state.
// The temporary folder and the environment stay: the fixtures of a whole suite keep theirs
// there, and each test restores the variables it sets.
class FreshStateListener : public ::testing::EmptyTestEventListener {
 public:
  FreshStateListener(std::string Home, QFont ApplicationFont)
      : home_(std::move(Home)), application_font_(std::move(ApplicationFont)) {}

  // Before a suite's own fixture runs, so a suite that keeps its state builds it on a fresh one.
  void OnTestSuiteStart(const ::testing::TestSuite&) override { make_fresh(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { qz::test::end_kept_state(); }
  void OnTestStart(const ::testing::TestInfo&) override {
    if (!qz::test::is_state_kept_across_this_suite()) make_fresh();
  }

 private:
  void make_fresh() {
    std::error_code Ignored;
    std::vector<std::filesystem::path> Left;
    for (const auto& Entry : std::filesystem::directory_iterator(home_, Ignored)) {
      const std::string Name = Entry.path().filename().string();
      if (std::find(std::begin(HOME_FOLDERS), std::end(HOME_FOLDERS), Name) == std::end(HOME_FOLDERS))
        Left.push_back(Entry.path());
    }
    for (const auto& Path : Left) std::filesystem::remove_all(Path, Ignored);
    QSettings().clear();
    qz::db_location::set_preferences_db_path_lookup(nullptr);
    qz::app_paths::reset_legacy_move_decision();
    qz::locale_service::reset_shared_instance();
    qz::font_manager::reset_to_fresh_state();
    if (QGuiApplication::font() != application_font_) QGuiApplication::setFont(application_font_);
#ifdef QZ_TEST_SERVICES
    // The faces imported from PDFs point into the data folder just removed: forgotten with their
    // application fonts, so the next import registers its own files as a fresh process does.
    qz::imported_fonts::forget_registered_fonts();
#endif
    // Tests that lay text out register the bundled faces again when they ask for them.
    QFontDatabase::removeAllApplicationFonts();
#ifdef QZ_TEST_WIDGETS
    qz::prompter::set_current(nullptr);
    qz::file_dialog_folder::forget();
#endif
  }

  std::string home_;
  QFont application_font_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string Home = make_private_home();
  const auto Sub = [&](const char* Name) {
    const std::string Path = Home + "/" + Name;
    std::filesystem::create_directories(Path);
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return Path;
  };
  ::setenv("HOME", Home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", Sub(".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", Sub(".local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", Sub(".cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", Sub(".local/state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", Sub("runtime").c_str(), 1);
  ::setenv("TMPDIR", Sub("tmp").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LC_ALL", "C.UTF-8", 0);
  // Nothing animates under the test runner; the tests of motion itself lift this for their run.
  ::setenv("QZ_UNIT_TEST_PROCESS", "1", 1);
  // Locales compiled by the build (de_DE.UTF-8) for the tests that prove the system locale is ignored.
  if (std::filesystem::is_directory(qz::test::test_locale_dir())) ::setenv("LOCPATH", qz::test::test_locale_dir(), 1);
  // Environment overrides of the real program must not leak into tests from the developer's shell.
  ::unsetenv("QUILLORA_ACCOUNT_API_BASE_URL");
  ::unsetenv("TARNWELL_ACCOUNT_API_BASE_URL");

  ::testing::InitGoogleTest(&argc, argv);
  // Before anything can start a thread: a Qt thread warning fails the test it comes in.
  qz::test::install_thread_warning_handler();
  // First among the listeners, so that it is armed before a test's fresh state is made; it ends
  // after the application object.
  qz::test::TestWatchdog Watchdog(qz::test::test_deadline_from_environment());
  // As start-up does: the process-wide account service keeps its accounts in the database's table.
  qz::AuthServiceSetup Accounts;
  Accounts.OpenStore = qz::open_user_repository;
  qz::AuthService::set_default_setup(std::move(Accounts));
#ifdef QZ_TEST_WIDGETS
  auto App = std::make_unique<QApplication>(argc, argv);
#else
  auto App = std::make_unique<QGuiApplication>(argc, argv);
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateListener(Home, QGuiApplication::font()));
  ::testing::UnitTest::GetInstance()->listeners().Append(new qz::test::ThreadWarningListener);
  int Result = RUN_ALL_TESTS();
  // As the program's main does: no worker outlives the process's end.
  qz::background::cancel_and_join_all();
  App.reset();
  if (qz::test::report_thread_warnings_after_the_tests() > 0) Result = 1;
  std::error_code Ignored;
  std::filesystem::remove_all(Home, Ignored);
  return Result;
}
