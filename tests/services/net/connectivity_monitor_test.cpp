#include "services/net/connectivity_monitor.h"
#include "core/qt_connect.h"

#include "support/http_stand_in.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qz {
namespace {

using test::StandInReply;

// The operating system's opinion is scripted; the retry pause is cut to 1 ms (the cycle still
// counts 5000 ms per pause).
class ScriptedMonitor : public ConnectivityMonitor {
 public:
  ScriptedMonitor() {
    retry_delay_ms_ = 1;
    qz::connect(this, &ConnectivityMonitor::StateChanged, this, [this](ConnectivityState S) { Emitted.push_back(S); });
  }
  std::optional<bool> Opinion;
  int Loads = 0;
  std::vector<ConnectivityState> Emitted;

  void os_changes(std::optional<bool> NewOpinion) {
    Opinion = NewOpinion;
    on_reachability_changed();
  }
  void tick(int Times = 1) {
    for (int I = 0; I < Times; ++I) on_clock_tick();
  }
  bool is_retry_pending() const { return retry_timer()->isActive(); }

 protected:
  void load_network_information() override { ++Loads; }
  std::optional<bool> is_reachable_according_to_os() const override { return Opinion; }
};

// Probes answer from a script (the last answer repeats) and are counted.
class ConnectivityMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { script({true}); }
  void TearDown() override { connectivity_monitor::set_probe({}); }

  void script(std::vector<bool> Answers, int DelayMs = 0) {
    Probes = 0;
    connectivity_monitor::set_probe([this, Answers, DelayMs] {
      const int Index = Probes.fetch_add(1);
      if (DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
      return Answers[std::min<std::size_t>(Index, Answers.size() - 1)];
    });
  }
  // Runs the event loop until Done or two seconds passed.
  static void spin(int Ms) {
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  static bool settle(const std::function<bool()>& Done) {
    QElapsedTimer Timer;
    Timer.start();
    while (!Done() && Timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Done();
  }

  std::atomic<int> Probes{0};
};

TEST_F(ConnectivityMonitorTest, BeforeStartNothingIsDecided) {
  ScriptedMonitor M;
  M.Opinion = true;
  EXPECT_EQ(M.state(), ConnectivityState::TRYING);
  EXPECT_FALSE(M.is_online());
  EXPECT_FALSE(M.seconds_since_last_success().has_value());
  EXPECT_EQ(M.Loads, 0);
  EXPECT_TRUE(M.Emitted.empty());
}

TEST_F(ConnectivityMonitorTest, OperatingSystemOpinionDecidesWithoutProbing) {
  struct Case {
    std::optional<bool> Opinion;
    ConnectivityState Expected;
  };
  for (const Case& C : {Case{true, ConnectivityState::CONNECTED}, Case{false, ConnectivityState::DISCONNECTED}}) {
    ScriptedMonitor M;
    M.Opinion = C.Opinion;
    M.start();
    EXPECT_EQ(M.Emitted, std::vector<ConnectivityState>{C.Expected});  // emitted inside start()
    M.start();
    EXPECT_EQ(M.Loads, 1);
    EXPECT_EQ(M.Emitted.size(), 1u);
    EXPECT_EQ(M.is_online(), C.Expected == ConnectivityState::CONNECTED);
    EXPECT_EQ(Probes.load(), 0);
    M.stop();
  }
  ScriptedMonitor M;
  M.Opinion = true;
  M.start();
  EXPECT_EQ(M.seconds_since_last_success(), 0);
  M.tick(5);
  EXPECT_EQ(M.seconds_since_last_success(), 5);
  M.stop();
  M.tick(3);  // the clock only runs between start() and stop() in the program; ticks here are direct
}

TEST_F(ConnectivityMonitorTest, ProbeCyclesTable) {
  struct Case {
    const char* Name;
    std::vector<bool> Answers;
    int ExpectedProbes;
    ConnectivityState Expected;
  };
  const Case Cases[] = {
      {"first probe answers", {true}, 1, ConnectivityState::CONNECTED},
      {"fifth probe answers", {false, false, false, false, true}, 5, ConnectivityState::CONNECTED},
      // The first at once, then one per 5000 ms pause until 60000 ms of pauses: 13 in all.
      {"every probe fails", {false}, 13, ConnectivityState::DISCONNECTED},
  };
  for (const Case& C : Cases) {
    script(C.Answers);
    ScriptedMonitor M;
    M.start();
    EXPECT_EQ(M.state(), ConnectivityState::TRYING) << C.Name;
    EXPECT_TRUE(M.Emitted.empty()) << C.Name;  // already TRYING: nothing to announce
    ASSERT_TRUE(settle([&] { return M.state() != ConnectivityState::TRYING; })) << C.Name;
    EXPECT_EQ(M.Emitted, std::vector<ConnectivityState>{C.Expected}) << C.Name;
    EXPECT_FALSE(M.is_retry_pending()) << C.Name;
    spin(50);  // nothing further may be probed
    EXPECT_EQ(Probes.load(), C.ExpectedProbes) << C.Name;
    M.stop();
  }
}

TEST_F(ConnectivityMonitorTest, RequestCheckGates) {
  script({true});
  ScriptedMonitor M;
  M.request_check();  // not started: starts, and the start evaluates
  ASSERT_TRUE(settle([&] { return M.is_online(); }));
  EXPECT_EQ(Probes.load(), 1);

  M.request_check();  // within 10000 ms of the last probe start
  M.tick(9);
  M.request_check();
  EXPECT_EQ(Probes.load(), 1);
  EXPECT_EQ(M.Emitted.size(), 1u);

  script({false, true});
  M.request_check(true);  // forced: a new cycle announces TRYING first, then the verdict
  EXPECT_EQ(M.state(), ConnectivityState::TRYING);
  M.request_check(true);  // while TRYING nothing happens, forced or not
  ASSERT_TRUE(settle([&] { return M.is_online(); }));
  EXPECT_EQ(Probes.load(), 2);
  EXPECT_EQ(M.Emitted, (std::vector<ConnectivityState>{ConnectivityState::CONNECTED, ConnectivityState::TRYING,
                                                        ConnectivityState::CONNECTED}));

  script({true});
  M.tick(10);
  M.request_check();  // 10000 ms after the last probe start: evaluated again
  ASSERT_TRUE(settle([&] { return Probes.load() == 1 && M.is_online(); }));
  M.stop();
}

TEST_F(ConnectivityMonitorTest, OperatingSystemChangeEndsRetryCycle) {
  script({false}, 20);
  ScriptedMonitor M;
  M.start();
  ASSERT_TRUE(settle([&] { return M.is_retry_pending() || Probes.load() >= 2; }));
  M.os_changes(true);
  EXPECT_EQ(M.state(), ConnectivityState::CONNECTED);
  EXPECT_FALSE(M.is_retry_pending());
  const int ProbesAtChange = Probes.load();
  spin(60);  // the probe that was in flight fails late: dropped, no new cycle
  EXPECT_EQ(M.state(), ConnectivityState::CONNECTED);
  EXPECT_EQ(Probes.load(), ProbesAtChange);
  M.os_changes(false);
  M.os_changes(false);  // the same state twice is announced once
  EXPECT_EQ(M.Emitted, (std::vector<ConnectivityState>{ConnectivityState::CONNECTED, ConnectivityState::DISCONNECTED}));
  M.stop();
}

TEST_F(ConnectivityMonitorTest, StopWaitsForProbeInFlight) {
  script({true}, 150);
  ScriptedMonitor M;
  M.start();
  const auto Started = std::chrono::steady_clock::now();
  M.stop();
  EXPECT_GE(std::chrono::steady_clock::now() - Started, std::chrono::milliseconds(100));
  EXPECT_EQ(Probes.load(), 1);
  // The late result still arrives and is applied; no retry is scheduled by a stopped monitor.
  ASSERT_TRUE(settle([&] { return M.is_online(); }));
}

TEST_F(ConnectivityMonitorTest, DestroyedWhileProbingNeitherWaitsNorCrashes) {
  script({true}, 100);
  {
    ScriptedMonitor M;
    M.start();
  }
  spin(150);  // the orphaned probe finishes, its result is dropped
  EXPECT_EQ(Probes.load(), 1);
}

TEST(HeadReachableTest, AnswersTable) {
  test::ScopedEnv Env;
  Env.set("no_proxy", "*");
  test::StandInServer Server;
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url() + "//");
  for (int Status : {200, 404, 405, 500}) {
    Server.route("HEAD", "/", StandInReply::text("", Status));
    EXPECT_TRUE(connectivity_monitor::head_reachable(1)) << Status;
  }
  const auto Requests = Server.requests();
  ASSERT_FALSE(Requests.empty());
  EXPECT_EQ(Requests[0].Method, "HEAD");
  EXPECT_EQ(Requests[0].Path, "/");
  EXPECT_EQ(Requests[0].header("User-Agent"), "Quillora-Desktop");

  for (const std::string& Base : {"http://127.0.0.1:" + std::to_string(test::refused_port()), std::string("not a url"),
                                  std::string("accounts.example")}) {
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Base);
    EXPECT_FALSE(connectivity_monitor::head_reachable(0.5)) << Base;
  }
  test::SilentPort Silent;
  Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Silent.base_url());
  EXPECT_FALSE(connectivity_monitor::head_reachable(0.2));
}

TEST(ConnectivityStateTest, Values) {
  EXPECT_EQ(connectivity_monitor::state_value(ConnectivityState::CONNECTED), QStringLiteral("connected"));
  EXPECT_EQ(connectivity_monitor::state_value(ConnectivityState::DISCONNECTED), QStringLiteral("disconnected"));
  EXPECT_EQ(connectivity_monitor::state_value(ConnectivityState::TRYING), QStringLiteral("trying"));
}

// The one table of the states: each state finds its own entry (not a neighbour's), only
// DISCONNECTED is struck through, only TRYING blinks, and a value outside the enumeration reads
// as TRYING, the undecided state.
TEST(ConnectivityStateTest, EachStateHasItsOwnEntryAndUnknownReadsAsTrying) {
  using connectivity_monitor::state_info;
  const struct {
    ConnectivityState State;
    const char* Value;
    const char* Token;
    bool IsSlashed;
    bool IsBlinking;
  } Cases[] = {
      {ConnectivityState::CONNECTED, "connected", "success", false, false},
      {ConnectivityState::DISCONNECTED, "disconnected", "text_disabled", true, false},
      {ConnectivityState::TRYING, "trying", "warning", false, true},
  };
  for (const auto& C : Cases) {
    const connectivity_monitor::StateInfo& Info = state_info(C.State);
    EXPECT_EQ(Info.State, C.State) << C.Value;
    EXPECT_STREQ(Info.Value, C.Value);
    EXPECT_STREQ(Info.GlobeColorToken, C.Token) << C.Value;
    EXPECT_EQ(Info.IsSlashed, C.IsSlashed) << C.Value;
    EXPECT_EQ(Info.IsBlinking, C.IsBlinking) << C.Value;
    EXPECT_FALSE(QString::fromUtf8(Info.Description).isEmpty()) << C.Value;
  }
  EXPECT_EQ(state_info(static_cast<ConnectivityState>(7)).State, ConnectivityState::TRYING);
  EXPECT_EQ(connectivity_monitor::state_value(static_cast<ConnectivityState>(7)), QStringLiteral("trying"));
}

}  // namespace
}  // namespace qz
