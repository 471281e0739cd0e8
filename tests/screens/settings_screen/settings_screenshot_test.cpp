// Not a check: the Settings page as a user sees it, for a person to look at.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='SettingsScreenshot*'
// writes settings_*.png into QZ_SCREENSHOT_DIR: the page wide and narrow, the AI card not
// installed, downloadable, downloading and ready, the region card after India [INR], and the two
// about cards.
#include "screens/settings_screen/settings_fixture.h"

#include "support/fonts.h"

namespace qz::settings_test {
namespace {

using namespace ai_model_manager;

class SettingsScreenshot : public SettingsFixture {
 protected:
  static void shoot(QWidget* Widget, const char* Name) {
    QCoreApplication::processEvents();
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
    ASSERT_TRUE(Widget->grab().save(QDir(Folder).filePath(u8("settings_") + u8(Name) + u8(".png"))));
  }
  void show(int Width, int Height) {
    Screen->resize(Width, Height);
    Screen->show();
    QCoreApplication::processEvents();
  }
};

TEST_F(SettingsScreenshot, DISABLED_Page) {
  test::register_dejavu_fonts();
  StandIn.uninstall();
  open_screen();
  show(1300, 1000);
  shoot(Screen.get(), "wide");
  shoot(card(0), "ai_not_installed");
  shoot(card(3), "about_data");
  shoot(card(4), "about_us");
  show(380, 900);
  shoot(Screen.get(), "narrow");
}

TEST_F(SettingsScreenshot, DISABLED_AiStatesAndRegion) {
  test::register_dejavu_fonts();
  test::StandInReply Pull = test::StandInReply::ndjson(
      {R"({"status":"pulling qwen2.5:1.5b","digest":"sha256:a","total":1048576000,"completed":440926208})"});
  Pull.Chunks.insert(Pull.Chunks.end(), 60, "\n");
  Pull.ChunkDelayMs = 100;
  Server.route("POST", "/api/pull", Pull);
  open_screen();
  show(1300, 1000);
  shoot(card(0), "ai_downloadable");
  button(card(0), u8("Download AI Model (~1000 MB)"))->click();
  ASSERT_TRUE(wait_until([this] { return Screen->ai_progress_bar()->value() == 42; }));
  shoot(card(0), "ai_downloading");
  Manager->cancel_download();
  ASSERT_TRUE(wait_until([this] { return Manager->state() == AiModelState::DOWNLOAD_AVAILABLE; }));
  StandIn.set_models({u8(MODEL_TAG_LARGE)});
  Manager->ensure_ready();
  shoot(card(0), "ai_ready");
  Script->Answers = {QMessageBox::Yes};
  Screen->currency_combo()->set_current_value(QStringList{u8("IN"), u8("INR")});
  Screen->number_format_combo()->setCurrentData(u8("INDIAN"));
  shoot(card(2), "region_india");
}

}  // namespace
}  // namespace qz::settings_test
