// The main of every test binary. Before anything else runs it points HOME, the XDG folders and
// the settings store at a fresh temporary folder and selects the offscreen platform, so that no
// test can touch the real user's data or need a display. Build-time test listing runs without
// ctest's environment, which is why this is done here and not in CMake.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>
#ifdef QZ_TEST_WIDGETS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include "core/background_task.h"
#include "support/test_paths.h"

namespace {

std::string make_private_home() {
  std::string Template = (std::filesystem::temp_directory_path() / "qz-test-home-XXXXXX").string();
  if (::mkdtemp(Template.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return Template;
}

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
#ifdef QZ_TEST_WIDGETS
  auto App = std::make_unique<QApplication>(argc, argv);
#else
  auto App = std::make_unique<QGuiApplication>(argc, argv);
#endif
  const int Result = RUN_ALL_TESTS();
  // As the program's main does: no worker outlives the process's end.
  qz::background::cancel_and_join_all();
  App.reset();
  std::error_code Ignored;
  std::filesystem::remove_all(Home, Ignored);
  return Result;
}
