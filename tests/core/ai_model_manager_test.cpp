/*
 * Checks the life of the shared manager and the two basic HTTP probes. The first test needs a
 * process in which nobody has asked for the shared manager yet, and leaves it shut down but alive.
 * The probe tests send requests to local servers that answer with a chosen status, refuse or stay
 * silent, and compare the results.
 */
#include "core/ai_model_manager.h"

#include "support/http_stand_in.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qz {
namespace {

using test::StandInReply;

// Must run before anything else in the process calls instance(): the manager is not destroyed at
// shutdown, so a second run in the same process would stop at the first assertion.
TEST(AiModelManagerTest, QuitHookNeverCreatesAndIsSafeTwice) {
  ASSERT_FALSE(AiModelManager::has_shared_instance());
  AiModelManager::shutdown_shared_instance();
  EXPECT_FALSE(AiModelManager::has_shared_instance());

  // Threads that ask for the first time together all get the one manager.
  std::atomic<bool> Go{false};
  // The size is fixed before the threads start and each thread writes its own element, so no lock
  // is needed; the joins come before the reading.
  std::vector<AiModelManager*> Seen(8, nullptr);
  std::vector<std::thread> Threads;
  for (std::size_t I = 0; I < Seen.size(); ++I) {
    Threads.emplace_back([&, I] {
      while (!Go.load()) std::this_thread::yield();
      Seen[I] = AiModelManager::instance();
    });
  }
  Go = true;
  for (std::thread& T : Threads) T.join();
  AiModelManager* Manager = AiModelManager::instance();
  for (AiModelManager* M : Seen) EXPECT_EQ(M, Manager);
  // Whichever thread came first, the manager belongs to the application's main thread, where its
  // queued signals are delivered.
  EXPECT_EQ(Manager->thread(), QCoreApplication::instance()->thread());
  EXPECT_FALSE(Manager->is_shut_down());
  AiModelManager::shutdown_shared_instance();
  AiModelManager::shutdown_shared_instance();
  EXPECT_TRUE(Manager->is_shut_down());
  EXPECT_EQ(AiModelManager::instance(), Manager);  // released, not destroyed
}

class ModelServerProbeTest : public ::testing::Test {
 protected:
  // Keeps a proxy set in the environment from standing between the probes and the local servers.
  ModelServerProbeTest() { Env.set("no_proxy", "*"); }
  QString url(const std::string& Path = "/") const { return QString::fromStdString(Server.base_url() + Path); }

  test::ScopedEnv Env;
  test::StandInServer Server;
};

TEST_F(ModelServerProbeTest, ProbeHostReasons) {
  struct Case {
    int Status;
    bool Reachable;
    const char* Reason;
  };
  for (const Case& C : {Case{200, true, ""}, Case{403, false, "http_403"}, Case{500, false, "http_500"}}) {
    Server.route("GET", "/", StandInReply::text("ok", C.Status));
    const auto [Reachable, Reason] = ai_model_manager::probe_host(url(), 1);
    EXPECT_EQ(Reachable, C.Reachable) << C.Status;
    EXPECT_EQ(Reason, QString::fromLatin1(C.Reason)) << C.Status;
  }
  const QString Refused = QStringLiteral("http://127.0.0.1:%1/").arg(test::refused_port());
  EXPECT_EQ(ai_model_manager::probe_host(Refused, 1), std::make_pair(false, QStringLiteral("refused")));
  // Nothing answers on this port, so the probe runs into its limit of 0.2 seconds. The reason has
  // to differ from that of a refused connection.
  test::SilentPort Silent;
  EXPECT_EQ(ai_model_manager::probe_host(QString::fromStdString(Silent.base_url()), 0.2),
            std::make_pair(false, QStringLiteral("timeout")));
}

TEST_F(ModelServerProbeTest, ServerRespondsOnlyWithStatus200) {
  struct Case {
    int Status;
    bool Expected;
  };
  // The 204 case shows that a success status other than 200 is not enough.
  for (const Case& C : {Case{200, true}, Case{204, false}, Case{404, false}, Case{500, false}}) {
    Server.route("GET", "/", StandInReply::text("Ollama is running", C.Status));
    EXPECT_EQ(ai_model_manager::is_server_responding(url(""), 1), C.Expected) << C.Status;
  }
  EXPECT_FALSE(ai_model_manager::is_server_responding(QStringLiteral("http://127.0.0.1:%1").arg(test::refused_port()), 1));
}

}  // namespace
}  // namespace qz
