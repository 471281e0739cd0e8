#include "views/main_window_network.h"

#include "services/net/connectivity_monitor.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "widgets/connectivity_indicator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <memory>
#include <thread>

namespace qz {
namespace {

using main_window_network::UpdateAnswer;
using Json = update_check::Json;

class SteeredMonitor : public ConnectivityMonitor {
 protected:
  void load_network_information() override {}
  std::optional<bool> is_reachable_according_to_os() const override { return true; }
};

bool settle(const std::function<bool()>& Done, int Ms = 2000) {
  QElapsedTimer Timer;
  Timer.start();
  while (!Done() && Timer.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return Done();
}

// The part of the main window's form these steps reach: the top panel with its content
// container and search field, and the vertical layout that stacks it above the content area.
struct FakeForm {
  FakeForm() {
    Window.resize(700, 300);
    Column = new QVBoxLayout(&Window);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);
    TopPanel = new QWidget(&Window);
    TopPanel->setObjectName(QStringLiteral("widgetTopSearchPanel"));
    TopPanel->setMinimumHeight(48);
    LayoutWidget = new QWidget(TopPanel);
    LayoutWidget->setGeometry(0, 0, 400, 40);
    auto* Inner = new QHBoxLayout(LayoutWidget);
    Heading = new QLabel(QStringLiteral("Dashboard"), LayoutWidget);
    Inner->addWidget(Heading);
    SearchField = new QLineEdit(LayoutWidget);
    Inner->addWidget(SearchField);
    OutputArea = new QWidget(&Window);
    OutputArea->setObjectName(QStringLiteral("widgetMainOutPutArea"));
    Column->addWidget(TopPanel);
    Column->addWidget(OutputArea, 1);
  }

  QWidget Window;
  QVBoxLayout* Column = nullptr;
  QWidget* TopPanel = nullptr;
  QWidget* LayoutWidget = nullptr;
  QLabel* Heading = nullptr;
  QLineEdit* SearchField = nullptr;
  QWidget* OutputArea = nullptr;
};

UpdateAnswer answer(const char* JsonText) { return json_text::loads(JsonText); }

TEST(ConnectivitySetupTest, SearchHiddenIndicatorRightMostMonitorStarted) {
  FakeForm Form;
  SteeredMonitor Monitor;
  ConnectivityIndicatorWidget* Indicator =
      main_window_network::setup_connectivity_indicator(Form.TopPanel, Form.LayoutWidget, Form.SearchField, &Monitor);
  EXPECT_TRUE(Monitor.is_started());
  EXPECT_EQ(Indicator->toolTip(), connectivity_indicator::TOOLTIPS(ConnectivityState::CONNECTED));
  EXPECT_EQ(Form.SearchField->minimumWidth(), 220);
  EXPECT_TRUE(Form.SearchField->styleSheet().startsWith(QStringLiteral("QLineEdit{padding-left:20px; border:1px solid #")));
  EXPECT_TRUE(Form.SearchField->styleSheet().endsWith(QStringLiteral("; padding-left:19px;}")));

  Form.Window.show();
  for (int Width : {320, 700, 1400}) {
    Form.Window.resize(Width, 300);
    QApplication::processEvents();
    EXPECT_FALSE(Form.SearchField->isVisible()) << Width;
    const QRect Box = Indicator->geometry();
    EXPECT_EQ(Box.right(), Form.TopPanel->width() - 12 - 1) << Width;
    EXPECT_GE(Box.left(), Form.LayoutWidget->geometry().right()) << Width;
    EXPECT_EQ(Box.center().y(), Form.TopPanel->rect().center().y()) << Width;
  }
  Monitor.stop();
}

TEST(UpdateBannerTest, BuiltHiddenBelowTopPanel) {
  FakeForm Form;
  UpdateBanner* Banner = main_window_network::setup_update_banner(Form.Column, [] { return UpdateAnswer(); });
  EXPECT_EQ(Form.Column->indexOf(Banner), 1);
  EXPECT_EQ(Form.Column->indexOf(Form.OutputArea), 2);
  EXPECT_EQ(Banner->objectName(), QStringLiteral("UpdateBanner"));
  EXPECT_TRUE(Banner->label()->text().isEmpty());
  EXPECT_TRUE(Banner->label()->wordWrap());
  EXPECT_EQ(Banner->download_button()->text(), QStringLiteral("Download\u2026"));
  EXPECT_EQ(Banner->dismiss_button()->text(), QStringLiteral("Dismiss"));
  EXPECT_TRUE(Banner->styleSheet().startsWith(QStringLiteral("#UpdateBanner{background-color:#")));
  Form.Window.show();
  ASSERT_TRUE(settle([&] { return Banner->update_check_thread() == nullptr; }));  // ended and deleted itself
  EXPECT_FALSE(Banner->isVisible());
}

TEST(UpdateBannerTest, ResultsTable) {
  struct Case {
    const char* Name;
    UpdateAnswer Answer;
    bool IsShown;
    const char* Label;
    bool IsDownloadEnabled;
  };
  const Case Cases[] = {
      {"no answer", std::nullopt, false, "", false},
      {"empty", answer("{}"), false, "", false},
      {"up to date", answer(R"({"latest_version": "2.4.0", "update_available": false})"), false, "", false},
      {"flag missing", answer(R"({"latest_version": "2.4.0"})"), false, "", false},
      {"flag as text", answer(R"({"latest_version": "2.4.0", "update_available": "true"})"), false, "", false},
      {"update", answer(R"({"latest_version": "2.4.0", "update_available": true, "download_url": "https://quillora.example/dl"})"),
       true, "Quillora 2.4.0 is available.", true},
      {"no address", answer(R"({"latest_version": "2.4.0", "update_available": true})"), true,
       "Quillora 2.4.0 is available.", false},
      {"no version", answer(R"({"update_available": true, "download_url": "https://quillora.example/dl"})"), true,
       "Quillora  is available.", true},
      {"address refused", answer(R"({"latest_version": "3", "update_available": true, "download_url": "file:///etc/passwd"})"),
       true, "Quillora 3 is available.", false},
      // The server's text reads as sent: no markup, no link the download check never saw.
      {"markup", answer(R"({"latest_version": "<b>bold</b><img src=x>", "update_available": true})"), true,
       "Quillora <b>bold</b><img src=x> is available.", false},
      {"link", answer(R"({"latest_version": "<a href=\"https://evil.example/\">4.0</a>", "update_available": true})"), true,
       "Quillora <a href=\"https://evil.example/\">4.0</a> is available.", false},
  };
  for (const Case& C : Cases) {
    QWidget Host;
    auto* Banner = new UpdateBanner(&Host);
    Host.show();
    Banner->on_update_check_result(C.Answer);
    EXPECT_EQ(Banner->isVisible(), C.IsShown) << C.Name;
    EXPECT_EQ(Banner->label()->text(), QString::fromUtf8(C.Label)) << C.Name;
    EXPECT_EQ(Banner->label()->textFormat(), Qt::PlainText) << C.Name;
    if (C.IsShown) {
      EXPECT_EQ(Banner->download_button()->isEnabled(), C.IsDownloadEnabled) << C.Name;
    }
  }
}

TEST(UpdateBannerTest, DownloadOpensPageAndDismissHidesForGood) {
  QWidget Host;
  auto* Banner = new UpdateBanner(&Host);
  std::vector<QUrl> Opened;
  Banner->set_opener([&Opened](const QUrl& Url) {
    Opened.push_back(Url);
    return true;
  });
  Host.show();
  Banner->download_button()->click();  // hidden, nothing offered yet: nothing opens
  EXPECT_TRUE(Opened.empty());

  Banner->on_update_check_result(
      answer(R"({"latest_version": "2.4.0", "update_available": true, "download_url": "https://quillora.example/dl?os=linux"})"));
  Banner->download_button()->click();
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toString(), QStringLiteral("https://quillora.example/dl?os=linux"));
  EXPECT_TRUE(Banner->isVisible());

  Banner->dismiss_button()->click();
  EXPECT_FALSE(Banner->isVisible());

  auto* NoAddress = new UpdateBanner(&Host);
  NoAddress->set_opener([&Opened](const QUrl& Url) {
    Opened.push_back(Url);
    return true;
  });
  NoAddress->on_update_check_result(answer(R"({"latest_version": "2.4.0", "update_available": true})"));
  NoAddress->on_update_download_clicked();
  EXPECT_EQ(Opened.size(), 1u);
}

TEST(UpdateBannerTest, DownloadAddressCheck) {
  struct Case {
    const char* Url;
    bool IsOpenable;
  };
  const Case Cases[] = {
      {"https://quillora.example/download", true},
      {"https://quillora.example/download?os=windows&v=2.4.0", true},
      {"http://127.0.0.1:8123/download", true},
      {"http://localhost:8123/download", true},
      {"", false},
      {"http://quillora.example/download", false},
      {"http://localhost.evil.example/download", false},
      {"https://user:secret@quillora.example/download", false},
      {"https://quillora.example@evil.example/", false},
      {"HTTPS://quillora.example/download", true},  // the scheme is read, not compared as typed
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://quillora.example/setup.exe", false},
      {"//quillora.example/download", false},
      {"quillora.example/download", false},
      {"https:///download", false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(main_window_network::is_openable_download_url(QString::fromLatin1(C.Url)), C.IsOpenable) << C.Url;
  }
}

TEST(UpdateBannerTest, LateResultAfterWindowClosedIsDropped) {
  std::atomic<bool> Release{false};
  std::atomic<bool> Ran{false};
  QPointer<QThread> Thread;
  {
    FakeForm Form;
    UpdateBanner* Banner = main_window_network::setup_update_banner(Form.Column, [&] {
      while (!Release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Ran = true;
      return answer(R"({"latest_version": "9", "update_available": true})");
    });
    Thread = Banner->update_check_thread();
    ASSERT_TRUE(Thread);
  }  // the window goes while the check still waits: no wait, no crash
  EXPECT_TRUE(Thread);
  EXPECT_TRUE(Thread->isRunning());
  Release = true;
  ASSERT_TRUE(settle([&] { return Thread.isNull(); }));  // finished and deleted itself
  EXPECT_TRUE(Ran.load());
}

TEST(UpdateBannerTest, EndToEndAgainstStandInServer) {
  test::ScopedEnv Env;
  Env.set("no_proxy", "*");
  test::StandInServer Server;
  Server.route("GET", "/version",
               test::StandInReply::json(R"({"latest_version": "2.4.0", "minimum_supported_version": "1.0.0", )"
                                        R"("update_available": true, "download_url": "https://quillora.example/dl"})"));
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
  FakeForm Form;
  Form.Window.show();
  UpdateBanner* Banner = main_window_network::setup_update_banner(Form.Column);
  ASSERT_TRUE(settle([&] { return Banner->isVisible(); }));
  EXPECT_EQ(Banner->label()->text(), QStringLiteral("Quillora 2.4.0 is available."));
  EXPECT_EQ(Banner->download_url(), QStringLiteral("https://quillora.example/dl"));
  EXPECT_EQ(Server.count("GET", "/version"), 1u);
  EXPECT_TRUE(settle([&] { return Banner->update_check_thread() == nullptr; }));
}

// Run with --gtest_also_run_disabled_tests; writes update_banner.png into QZ_SCREENSHOT_DIR.
TEST(UpdateBannerTest, DISABLED_Screenshot) {
  FakeForm Form;
  Form.Window.setStyleSheet(QString());
  SteeredMonitor Monitor;
  main_window_network::setup_connectivity_indicator(Form.TopPanel, Form.LayoutWidget, Form.SearchField, &Monitor);
  UpdateBanner* Banner = main_window_network::setup_update_banner(Form.Column, [] { return UpdateAnswer(); });
  Banner->on_update_check_result(
      answer(R"({"latest_version": "2.4.0", "update_available": true, "download_url": "https://quillora.example/dl"})"));
  Form.Window.resize(640, 200);
  Form.Window.show();
  settle([&] { return Banner->update_check_thread() == nullptr; });
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  ASSERT_TRUE(Form.Window.grab().save(QDir(Folder).filePath(QStringLiteral("update_banner.png"))));
  // The three globes side by side, at four times their size so the slash can be seen.
  QWidget Strip;
  auto* Row = new QHBoxLayout(&Strip);
  for (ConnectivityState S : {ConnectivityState::CONNECTED, ConnectivityState::TRYING, ConnectivityState::DISCONNECTED}) {
    auto* Big = new QLabel(&Strip);
    Big->setPixmap(ConnectivityIconFactory::pixmap(S, 64));
    Row->addWidget(Big);
  }
  Strip.show();
  ASSERT_TRUE(Strip.grab().save(QDir(Folder).filePath(QStringLiteral("globes.png"))));
  Monitor.stop();
}

}  // namespace
}  // namespace qz
