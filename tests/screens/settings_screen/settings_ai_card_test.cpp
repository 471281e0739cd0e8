#include "screens/settings_screen/settings_fixture.h"

#include "support/wait.h"
#include "widgets/choice_field.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>

namespace qz::settings_test {
namespace {

using namespace ai_model_manager;
using test::StandInReply;

// card(0) is the AI card throughout; the helpers read the current Screen on every call, so they
// stay valid when a test replaces it.
class AiCardTest : public SettingsFixture {
 protected:
  QString status() const { return Screen->ai_status_label()->text(); }
  // Looks the label up by object name, so the result follows whatever the latest rebuild of the
  // card put there.
  bool has_diagnosis() { return child<QLabel>(card(0), u8("AiDiagnosisDetail")) != nullptr; }
  // A pull that announces its size, then stalls until cancelled.
  void stalled_pull() {
    // The reported size works out to 440926208 / 1048576 = 420.5 MB of 1000 MB, or 42%, which is
    // what the progress assertions expect.
    StandInReply Reply = StandInReply::ndjson(
        {R"({"status":"pulling manifest"})",
         R"({"status":"pulling qwen2.5:1.5b","digest":"sha256:a","total":1048576000,"completed":440926208})",
         R"({"status":"late"})"});
    Reply.Chunks.pop_back();
    Reply.Chunks.insert(Reply.Chunks.end(), 60, "\n");  // then nothing but blank lines
    // With 60 blank chunks at 100 ms the pull stays open for about 6 s, so a test has to make its
    // assertions and cancel within that time.
    Reply.ChunkDelayMs = 100;
    Server.route("POST", "/api/pull", Reply);
  }
};

TEST_F(AiCardTest, FreshStartShowsTheCheckUntilItEnds) {
  // Built directly, not through open_screen(), so that the next assertions run before the check
  // has reported anything.
  Screen = std::make_unique<SettingsScreen>();
  // The check's state signal is queued: until events run, the card shows the unchecked state.
  EXPECT_EQ(status(), u8("Checking AI availability…"));
  EXPECT_FALSE(Screen->ai_progress_bar()->isVisibleTo(card(0)));
  EXPECT_TRUE(buttons(card(0)).isEmpty());
  ASSERT_TRUE(wait_until([this] { return !Screen->is_ai_check_running(); }));
  EXPECT_EQ(status(), u8("AI model not downloaded yet."));
  EXPECT_EQ(buttons(card(0)), QStringList{u8("Download AI Model (~1000 MB)")}) << "the first check downloads nothing";
  EXPECT_EQ(Server.count("POST", "/api/pull"), 0u);
}

TEST_F(AiCardTest, EachReadinessOutcomeWithItsLineButtonsAndDiagnosis) {
  // A row describes one arrangement and the card it must lead to; Arrange runs on a fresh fixture
  // before the screen opens.
  struct Case {
    const char* Name;
    std::function<void(AiCardTest&)> Arrange;
    QString Line;  // empty: the diagnosis headline, whatever it says
    QStringList Buttons;
    bool HasDiagnosis;
  };
  // The machine() arguments are total memory, available memory and free disk in MB: 100 in the
  // second place gives low memory, 10 in the third a full disk.
  const std::vector<Case> Cases = {
      {"low memory", [](AiCardTest&) { machine(16384, 100, 50000); }, {}, {u8("Retry"), u8("Copy details")}, true},
      {"full disk", [](AiCardTest&) { machine(16384, 8000, 10); }, {}, {u8("Retry"), u8("Copy details")}, true},
      {"no registry", [](AiCardTest& T) { T.Registry.stop(); }, {}, {u8("Retry"), u8("Copy details")}, true},
      {"ready", [](AiCardTest& T) { T.StandIn.set_models({u8(MODEL_TAG_LARGE)}); }, u8("AI model ready (Verbanel Plus)."),
       {u8("Remove AI Model")}, false},
      // Last: taking the stand-in off PATH lasts for the rest of the test.
      {"not installed", [](AiCardTest& T) { T.StandIn.uninstall(); }, {},
       {u8("Install Ollama…"), u8("Retry"), u8("Copy details")}, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The framework sets the fixture up once per test, not once per row, so the loop tears down
    // the previous state and builds a new one. The last row is left for the framework's own
    // teardown.
    TearDown();
    SetUp();
    C.Arrange(*this);
    open_screen();
    // For an empty Line the expectation is the manager's own headline, so the card must repeat it
    // while its wording stays free to change.
    EXPECT_EQ(status(), C.Line.isEmpty() ? Manager->diagnosis().Headline : C.Line);
    EXPECT_EQ(buttons(card(0)), C.Buttons);
    EXPECT_EQ(has_diagnosis(), C.HasDiagnosis);
    // The tooltip is checked only where Retry stands with Copy details alone; the ready row has no
    // Retry and the not-installed row has three buttons.
    if (QPushButton* Retry = button(card(0), u8("Retry")); Retry && C.Buttons.size() == 2) {
      EXPECT_EQ(Retry->toolTip(), u8("Check again and, if everything is in order, download the model."));
    }
  }
}

TEST_F(AiCardTest, InstallOpensTheDownloadPage) {
  StandIn.uninstall();
  // Has to exist before the click, since it captures the address the button opens.
  UrlRecorder Recorder;
  open_screen();
  button(card(0), u8("Install Ollama…"))->click();
  ASSERT_EQ(Recorder.Urls.size(), 1u);
  EXPECT_EQ(Recorder.Urls[0], QUrl(u8(OLLAMA_INSTALL_URL)));
  EXPECT_EQ(Manager->state(), AiModelState::OLLAMA_NOT_INSTALLED) << "nothing else happens";
}

TEST_F(AiCardTest, StateMessagesNameTheCurrentModel) {
  // The state is passed in, so a message can be checked without bringing the manager into that
  // state; only the model name and sizes come from the manager.
  EXPECT_EQ(settings_screen::ai_state_message(AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD, *Manager),
            u8("Connect to the internet once to download the AI model (~1000 MB)."));
  // Switching the tag changes the later texts: the name becomes Verbanel Lite and the disk message
  // asks for about 1.5 GB.
  Manager->set_model_tag(u8(MODEL_TAG_SMALL));
  EXPECT_EQ(settings_screen::ai_state_message(AiModelState::READY, *Manager), u8("AI model ready (Verbanel Lite)."));
  EXPECT_EQ(settings_screen::ai_state_message(AiModelState::INSUFFICIENT_DISK, *Manager),
            u8("Not enough free disk space to download the AI model (~1.5 GB needed)."));
}

TEST_F(AiCardTest, RetryChecksThenDownloadsAndCancelStopsIt) {
  stalled_pull();
  // Too little available memory makes the opening check end in LOW_MEMORY, which puts Retry on the
  // card without starting a download.
  machine(16384, 100, 50000);
  open_screen();
  ASSERT_EQ(Manager->state(), AiModelState::LOW_MEMORY);
  // Memory is raised before the click so that the check started by Retry passes and goes on to the
  // download.
  machine(16384, 8000, 50000);
  button(card(0), u8("Retry"))->click();
  EXPECT_EQ(status(), u8("Checking Ollama, memory, connection and disk space…"));
  // A QProgressBar whose minimum and maximum are both 0 draws a busy indicator instead of a
  // percentage.
  EXPECT_EQ(Screen->ai_progress_bar()->maximum(), 0) << "a moving busy bar";
  // isVisibleTo ignores whether the window itself is shown, which isVisible() would require.
  EXPECT_TRUE(Screen->ai_progress_bar()->isVisibleTo(card(0)));
  EXPECT_TRUE(buttons(card(0)).isEmpty());
  // Both conditions are needed: the download must have started and the check before it must be
  // over, or the card could still show the checking line.
  ASSERT_TRUE(wait_until([this] { return Manager->state() == AiModelState::DOWNLOADING && !Screen->is_ai_check_running(); }));
  ASSERT_TRUE(wait_until([this] { return Screen->ai_progress_bar()->value() == 42; }));
  EXPECT_EQ(status(), u8("Downloading AI model…"));
  EXPECT_EQ(buttons(card(0)), QStringList{u8("Cancel Download")});
  EXPECT_EQ(Screen->ai_progress_bar()->text(), u8("420 / 1000 MB (42%) — pulling Verbanel Plus"));
  EXPECT_FALSE(Screen->model_choice_field()->isEnabled()) << "no switch while a download runs";
  // The stalled pull sends no further numbers, so after this rebuild the 42 can only come from a
  // remembered report.
  Screen->refresh();
  EXPECT_EQ(Screen->ai_progress_bar()->value(), 42) << "a rebuilt bar shows the last report at once";
  button(card(0), u8("Cancel Download"))->click();
  ASSERT_TRUE(wait_until([this] { return Manager->state() == AiModelState::DOWNLOAD_AVAILABLE; }));
  // The wait ends as soon as the manager's state changes; the card follows through a queued
  // signal, which is delivered here.
  QCoreApplication::processEvents();
  EXPECT_EQ(buttons(card(0)), QStringList{u8("Download AI Model (~1000 MB)")});
  EXPECT_TRUE(Screen->model_choice_field()->isEnabled());
}

TEST_F(AiCardTest, RetryWhileTheFirstCheckRunsChangesNothing) {
  machine(16384, 100, 50000);
  Manager->ensure_ready();  // the card opens on a state that offers Retry
  machine(16384, 8000, 50000);
  // The 300 ms delay keeps the constructor's check running long enough for the click on Retry to
  // land inside it.
  Server.route("GET", "/", [](const test::RecordedRequest&) {
    StandInReply Slow = StandInReply::text("Ollama is running");
    Slow.DelayMs = 300;
    return Slow;
  });
  // A pull that would succeed is on offer, so an unwanted download would show up both in the count
  // and in the final state.
  Server.route("POST", "/api/pull", StandInReply::ndjson({R"({"status":"success"})"}));
  Screen = std::make_unique<SettingsScreen>();
  ASSERT_TRUE(Screen->is_ai_check_running());
  const QString Line = status();
  button(card(0), u8("Retry"))->click();
  EXPECT_EQ(status(), Line) << "no busy line";
  ASSERT_TRUE(wait_until([this] { return !Screen->is_ai_check_running(); }));
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Server.count("POST", "/api/pull"), 0u) << "no download follows the constructor's check";
}

TEST_F(AiCardTest, DownloadButtonStartsAnEmptyBar) {
  stalled_pull();
  open_screen();
  button(card(0), u8("Download AI Model (~1000 MB)"))->click();
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOADING);
  EXPECT_TRUE(Screen->ai_progress_bar()->isVisibleTo(card(0)));
  // A QProgressBar without a value reports its minimum minus one, here 0 - 1 = -1, which tells "no
  // report yet" apart from a real 0%.
  EXPECT_EQ(Screen->ai_progress_bar()->value(), -1) << "no value until the first report";
  // Ends the stalled pull before the fixture is torn down.
  Manager->cancel_download();
  ASSERT_TRUE(wait_until([this] { return Manager->state() == AiModelState::DOWNLOAD_AVAILABLE; }));
}

TEST_F(AiCardTest, ProgressTexts) {
  struct Case {
    int Percent;
    double Done, Total;
    const char* Phase;
    const char* Text;
  };
  // A total of 0 means the size is unknown, so only the phase is shown, or "Starting…" without
  // one. Amounts are rounded, not cut: 999.6 gives 1000, yet the exact half 420.5 gives 420, so
  // rounding half up would break the fourth row.
  for (const Case& C : std::vector<Case>{{0, 0, 0, "", "Starting…"},
                                         {0, 0, 0, "pulling manifest", "pulling manifest"},
                                         {42, 420.4, 1000.0, "", "420 / 1000 MB (42%)"},
                                         {42, 420.5, 1000.0, "", "420 / 1000 MB (42%)"},
                                         {99, 999.6, 1000.0, "pulling manifest", "1000 / 1000 MB (99%) — pulling manifest"}}) {
    EXPECT_EQ(settings_screen::progress_text(C.Percent, C.Done, C.Total, u8(C.Phase)), u8(C.Text));
  }
}

TEST_F(AiCardTest, ModelRowFollowsChoiceAndMemory) {
  struct Case {
    const char* Choice;
    std::optional<qint64> TotalMb;
    const char* Selected;
    bool IsEnabled;
    const char* Tooltip;
  };
  // The larger model needs 6144 MB: exactly that much enables the row, while 6000 does not,
  // although 6000 / 1024 = 5.86 is displayed as 6 GB. 2560 / 1024 = 2.5 is displayed as 2 GB. Too
  // little or unknown memory overrides a stored "1.5b", and an unrecognised choice behaves like
  // "auto".
  const std::vector<Case> Cases = {
      {"auto", 8192, "1.5b", true, ""},
      {"1.5b", 4096, "0.5b", false, "Better quality needs 6 GB of RAM — this computer has 4 GB."},
      {"auto", std::nullopt, "0.5b", false, "Better quality needs 6 GB of RAM — this computer has less than 6 GB."},
      {"auto", 6000, "0.5b", false, "Better quality needs 6 GB of RAM — this computer has 6 GB."},
      {"auto", 2560, "0.5b", false, "Better quality needs 6 GB of RAM — this computer has 2 GB."},
      {"auto", 6144, "1.5b", true, ""},
      {"0.5b", 16384, "0.5b", true, ""},
      {"other", 16384, "1.5b", true, ""},
  };
  open_screen();
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Choice) + " " + std::to_string(C.TotalMb.value_or(-1)));
    machine(C.TotalMb, 8000, 50000);
    // Loading, changing one field and saving keeps the other settings; it must precede the
    // constructor, which picks up the stored choice.
    AppConfig Stored = AppConfig::load();
    Stored.ai_model_choice = u8(C.Choice);
    Stored.save();
    // The new screen is constructed before the assignment destroys the old one, so both exist for
    // a moment.
    Screen = std::make_unique<SettingsScreen>();
    ChoiceField* Field = Screen->model_choice_field();
    EXPECT_EQ(Field->currentData(), u8(C.Selected));
    EXPECT_EQ(Field->itemText(0), u8("Better quality (1.5B)"));
    EXPECT_EQ(Field->isEnabled(), C.IsEnabled);
    EXPECT_EQ(Field->toolTip(), u8(C.Tooltip));
    // Lets this row's check finish before the next row changes the machine and replaces the
    // screen.
    wait_until([this] { return !Screen->is_ai_check_running(); });
  }
}

TEST_F(AiCardTest, SwitchingTheModel) {
  StandIn.set_models({u8(MODEL_TAG_SMALL)});
  open_screen();  // "auto" adopts the installed small model, and the row shows the model in use
  ASSERT_EQ(Manager->model_tag(), u8(MODEL_TAG_SMALL));
  EXPECT_EQ(Screen->model_choice_field()->currentData(), u8("0.5b"));
  const QString StoredChoice = Screen->config().ai_model_choice;
  // Another model, answered No: nothing stored, the row shows the model in use again.
  Screen->model_choice_field()->setCurrentData(u8("1.5b"));
  // A count of one also shows that putting the row back to the model in use does not raise a
  // second question.
  ASSERT_EQ(Script->Asked.size(), 1u);
  EXPECT_EQ(Script->Asked[0], u8("Change writing model | Switch to Better quality (1.5B)? It is a one-time download of "
                                 "about 1000 MB if it is not on this computer yet. The model you use now stays installed "
                                 "until you remove it."));
  EXPECT_EQ(Screen->config().ai_model_choice, StoredChoice);
  EXPECT_EQ(Screen->model_choice_field()->currentData(), u8("0.5b"));
  // Yes: stored, the manager switched, and the check-then-download runs for the new model.
  Server.route("POST", "/api/pull", StandInReply::ndjson({R"({"status":"success"})"}));
  Script->Answers = {QMessageBox::Yes};
  Screen->model_choice_field()->setCurrentData(u8("1.5b"));
  EXPECT_EQ(Manager->model_tag(), u8(MODEL_TAG_LARGE));
  EXPECT_TRUE(config_text().contains(u8("\"ai_model_choice\": \"1.5b\"")));
  EXPECT_EQ(status(), u8("Checking Ollama, memory, connection and disk space…"));
  ASSERT_TRUE(wait_until([this] { return Server.count("POST", "/api/pull") == 1; }));
  // Kept in a local so that begin, end and the found iterator all refer to the same list.
  const auto Requests = Server.requests();
  const auto Pull = std::find_if(Requests.begin(), Requests.end(), [](const auto& R) { return R.Path == "/api/pull"; });
  ASSERT_NE(Pull, Requests.end());
  EXPECT_NE(Pull->Body.find("qwen2.5:1.5b"), std::string::npos);
  EXPECT_TRUE(Screen->ai_enable_checkbox()->text().contains(u8("Verbanel Plus")));
  // Lets the download end before teardown.
  ASSERT_TRUE(wait_until([this] { return Manager->state() != AiModelState::DOWNLOADING; }));
}

TEST_F(AiCardTest, RemovalRunsOnceAndAFailedOneLeavesTheCardReady) {
  for (const bool IsFailing : {false, true}) {
    SCOPED_TRACE(IsFailing ? "failing rm" : "working rm");
    TearDown();
    SetUp();
    if (IsFailing) StandIn.env().set("QZ_STAND_IN_RM", "fail");
    StandIn.set_models({u8(MODEL_TAG_LARGE)});
    open_screen();
    // Two answers are queued although one question is expected: a wrongly repeated question would
    // be accepted and then show up in the count.
    Script->Answers = {QMessageBox::Yes, QMessageBox::Yes};
    button(card(0), u8("Remove AI Model"))->click();
    ASSERT_EQ(Script->Asked.size(), 1u);
    EXPECT_EQ(Script->Asked[0], u8("Remove AI Model | This deletes the downloaded Verbanel Plus model (~1000 MB) from "
                                   "disk. You can download it again later. Continue?"));
    EXPECT_TRUE(Screen->is_ai_removal_running());
    Screen->refresh();
    // The rebuilt card may have no remove button at all, so its state is checked only if it is
    // there. Clicking a disabled button has no effect in Qt.
    if (Screen->remove_model_button()) {
      EXPECT_FALSE(Screen->remove_model_button()->isEnabled()) << "a rebuild during the removal keeps it disabled";
      Screen->remove_model_button()->click();
    }
    EXPECT_EQ(Script->Asked.size(), 1u) << "a second removal is never asked for";
    ASSERT_TRUE(wait_until([this] { return !Screen->is_ai_removal_running(); }));
    // A failed removal returns to the ready card with a usable button and no diagnosis block; a
    // successful one offers the download again.
    if (IsFailing) {
      EXPECT_EQ(status(), u8("AI model ready (Verbanel Plus)."));
      ASSERT_NE(Screen->remove_model_button(), nullptr);
      EXPECT_TRUE(Screen->remove_model_button()->isEnabled());
      EXPECT_FALSE(has_diagnosis());
    } else {
      EXPECT_EQ(status(), u8("AI model not downloaded yet."));
      EXPECT_EQ(buttons(card(0)), QStringList{u8("Download AI Model (~1000 MB)")});
    }
  }
}

TEST_F(AiCardTest, CopyDetailsTakesTheDiagnosisOfTheClick) {
  StandIn.uninstall();
  open_screen();
  const QString Log = u8("Log: ") + LOG_FILE();
  button(card(0), u8("Copy details"))->click();
  // The copied text is the manager's full diagnosis, a line break and the log location, so it
  // begins with the headline.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Manager->diagnosis().as_text() + u8("\n") + Log);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(Manager->diagnosis().Headline + u8("\n")));
  // Cleared meanwhile: an empty first line, then the log line.
  QPushButton* Copy = button(card(0), u8("Copy details"));
  StandIn.set_models({u8(MODEL_TAG_LARGE)});
  Copy->click();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(Log));
}

TEST_F(AiCardTest, DiagnosisBlockLines) {
  const AiDiagnosis Full{u8("low_memory"), u8("Head"), u8("Measured 1 GB."), {u8("Other apps"), u8("A big file")},
                         u8("Close some.")};
  // The label comes back without a parent, so the caller owns it. Its text leaves out the headline
  // "Head", which the card shows in the status line.
  std::unique_ptr<QLabel> Block(SettingsScreen::ai_detail_label(Full));
  EXPECT_EQ(Block->text(), u8("Measured 1 GB.\nLikely causes:\n  • Other apps\n  • A big file\nClose some."));
  // Plain text makes Qt show any markup characters in a diagnosis literally.
  EXPECT_EQ(Block->textFormat(), Qt::PlainText);
  // With only a code set, the block must stay empty: neither the code nor a "Likely causes:"
  // heading without entries may appear.
  AiDiagnosis CodeOnly;
  CodeOnly.Code = u8("x_only");
  Block.reset(SettingsScreen::ai_detail_label(CodeOnly));
  EXPECT_EQ(Block->text(), QString());
}

TEST_F(AiCardTest, SwitchStoresAtOnceAndBuildingNeverWrites) {
  open_screen();
  const QString Before = config_text();
  // A rebuild sets the widgets from the stored settings; if that were taken for a user's change,
  // the file would be rewritten.
  Screen->refresh();
  EXPECT_EQ(config_text(), Before);
  Screen->ai_enable_checkbox()->setChecked(false);
  EXPECT_TRUE(config_text().contains(u8("\"use_slm\": false")));
  EXPECT_FALSE(AppConfig::load().use_slm);
}

TEST_F(AiCardTest, ARepeatedStateStillRebuildsTheCard) {
  open_screen();
  // Kept only to compare addresses; it must not be dereferenced after the rebuild, which may have
  // deleted the widget.
  QWidget* Body = card(0)->body_widgets().value(0);
  Manager->ensure_ready();  // the same state again, on this thread
  EXPECT_NE(card(0)->body_widgets().value(0), Body);
}

TEST_F(AiCardTest, ScreenGoingAwayWaitsForARunningCheck) {
  // The 500 ms delay guarantees that the check is still waiting for its reply when the screen is
  // destroyed.
  Server.route("GET", "/", [](const test::RecordedRequest&) {
    StandInReply Slow = StandInReply::text("Ollama is running");
    Slow.DelayMs = 500;
    return Slow;
  });
  Screen = std::make_unique<SettingsScreen>();
  ASSERT_TRUE(Screen->is_ai_check_running());
  Screen.reset();  // must neither abort nor block for long
  SUCCEED();
}

TEST_F(AiCardTest, ScreenGoingAwayDuringAHangingRemovalDoesNotWaitForIt) {
  set_server_settings({QString::fromStdString(Server.base_url()), 1, 0.05, 2, 4});
  StandIn.env().set("QZ_STAND_IN_RM", "hang");
  StandIn.set_models({u8(MODEL_TAG_LARGE)});
  open_screen();
  Script->Answers = {QMessageBox::Yes};
  button(card(0), u8("Remove AI Model"))->click();
  // QPointer turns null when the thread object is deleted, so the test can follow the thread past
  // the life of the screen and see it delete itself.
  QPointer<QThread> Removal = Screen->ai_removal_thread();
  ASSERT_TRUE(Removal && Removal->isRunning());
  // The thread must not be destroyed along with the screen, since Qt aborts the program when a
  // running QThread is deleted.
  Screen.reset();
  // The hanging removal command is given 4 s: still running, it was not waited for.
  ASSERT_TRUE(Removal && Removal->isRunning()) << "the screen waited for the removal";
  ASSERT_TRUE(wait_until([&] { return Removal.isNull(); }, test::GENEROUS_WAIT_MS)) << "it ends and deletes itself";
}

}  // namespace
}  // namespace qz::settings_test
