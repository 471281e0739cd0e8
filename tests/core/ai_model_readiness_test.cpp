#include "core/ai_model_manager.h"
#include "core/qt_connect.h"

#include "core/app_paths.h"
#include "core/ollama_server_process.h"
#include "support/http_stand_in.h"
#include "support/model_server_stand_in.h"
#include "support/tls_fixture.h"
#include "support/wait.h"
#include "core/secure_http.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <memory>
#include <thread>

namespace qz {
namespace {

using namespace ai_model_manager;
using test::StandInReply;
using Mb = std::optional<qint64>;

QString qs(const char* S) { return QString::fromUtf8(S); }

QString log_text() {
  QFile File(LOG_FILE());
  return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// The file is closed, and so written out, when the function returns, so a check made afterwards
// reads the new contents. A failed ASSERT ends only this helper, not the test.
void write_config(const QByteArray& Json) {
  QDir().mkpath(app_paths::data_dir_path());
  QFile File(QDir(app_paths::data_dir_path()).filePath(qs("config.json")));
  ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
  File.write(Json);
}

// Signal 0 delivers nothing and only asks whether the process exists. One that has ended but has
// not been collected by its parent still exists, so a quit that stops its own child must also wait
// for it.
bool wait_until_gone(qint64 Pid) {
  return test::poll_until([Pid] { return ::kill(static_cast<pid_t>(Pid), 0) != 0; });
}

// The model registry and the public site as stand-ins; memory and disk as given.
class ReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry.route("GET", "/", StandInReply::text("registry"));
    Public.route("GET", "/", StandInReply::text("site"));
    set_check_hosts({QString::fromStdString(Registry.base_url() + "/"), QString::fromStdString(Public.base_url() + "/")});
    use_server(StandIn.base_url());
    machine(16384, 8000, 50000);
    QFile::remove(LOG_FILE());
  }
  void TearDown() override {
    // Comes before the settings are reset, so that the managers still address the server they were
    // used with.
    for (auto& M : Managers) M->shutdown();
    set_check_hosts({});
    set_server_settings({});
    set_machine_readings({});
  }
  // A start that succeeds ends as soon as the server answers: the long limit only keeps a busy
  // machine from failing it.
  static void use_server(const QString& BaseUrl) { set_server_settings({BaseUrl, 20, 0.05, 2}); }
  // The values are captured by copy, because the functions are called long after this one has
  // returned.
  static void machine(Mb Total, Mb Free, Mb Disk) {
    set_machine_readings({[Total] { return Total; }, [Free] { return Free; }, [Disk] { return Disk; }});
  }
  // The vector holds pointers, so a reference returned here stays valid when more managers are
  // added. Managers live until the end of the test, and TearDown shuts them all down.
  AiModelManager& manager(const char* Tag = MODEL_TAG_LARGE) {
    Managers.push_back(std::make_unique<AiModelManager>(qs(Tag)));
    return *Managers.back();
  }

  test::OllamaStandIn StandIn;
  test::StandInServer Registry;
  test::StandInServer Public;
  std::vector<std::unique_ptr<AiModelManager>> Managers;
};

TEST_F(ReadinessTest, WithoutTheExecutableNothingIsProbed) {
  test::StandInServer Running;
  Running.route("GET", "/", StandInReply::text("Ollama is running"));
  use_server(QString::fromStdString(Running.base_url()));
  StandIn.uninstall();
  AiModelManager& Manager = manager();
  QStringList Seen;
  qz::connect(&Manager, &AiModelManager::StateChanged, &Manager, [&Seen](const QString& S) { Seen << S; });
  // A server is answering at the configured address, but the missing executable settles the matter
  // first, so that server sees no request. The signal is sent on both checks although the state is
  // the same, and neither check writes to the log.
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::OLLAMA_NOT_INSTALLED);
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::OLLAMA_NOT_INSTALLED);
  EXPECT_EQ(Seen, QStringList({"ollama_not_installed", "ollama_not_installed"}));
  EXPECT_EQ(Manager.diagnosis().Code, qs("ollama_not_installed"));
  EXPECT_EQ(Running.requests().size(), 0u);
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(ReadinessTest, StartsTheServerWithItsVariablesAndStopsItAtQuit) {
  StandIn.set_models({qs(MODEL_TAG_LARGE)});
  AiModelManager& Manager = manager();
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::READY);
  EXPECT_FALSE(Manager.diagnosis().IsProblem());
  EXPECT_EQ(StandIn.served(qs("OLLAMA_MODELS")), MODEL_DATA_DIR());
  EXPECT_EQ(StandIn.served(qs("OLLAMA_MAX_LOADED_MODELS")), qs("1"));
  // Three slots follow from the readings in SetUp: 16384 MB in total is above the 12288 needed,
  // and 8000 MB free does not limit it.
  EXPECT_EQ(StandIn.served(qs("OLLAMA_NUM_PARALLEL")), qs("3"));
  const qint64 Pid = StandIn.served(qs("PID")).toLongLong();
  // The process number is stored on disk so that a later run can find a server left behind by this
  // one.
  EXPECT_EQ(ollama_server_process::read_pid_file(SERVER_PID_FILE()), Pid);
  // A second check finds it answering and starts nothing.
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::READY);
  EXPECT_EQ(StandIn.served(qs("PID")).toLongLong(), Pid);
  Manager.shutdown();
  EXPECT_TRUE(wait_until_gone(Pid));
  EXPECT_FALSE(QFile::exists(SERVER_PID_FILE()));
  // The model is installed, so there was no download to prepare and no reason to ask the registry.
  EXPECT_EQ(Registry.requests().size(), 0u);
}

TEST_F(ReadinessTest, TwoChecksAtOnceStartOneServer) {
  StandIn.set_models({qs(MODEL_TAG_LARGE)});
  AiModelManager& Manager = manager();
  AiModelState First = AiModelState::NOT_CHECKED;
  AiModelState Second = AiModelState::NOT_CHECKED;
  // Each thread writes its own variable, read after the joins. The second check has to wait for
  // the first or find its server answering: two starts would leave two lines in the record.
  std::thread A([&] { First = Manager.ensure_ready(); });
  std::thread B([&] { Second = Manager.ensure_ready(); });
  A.join();
  B.join();
  EXPECT_EQ(First, AiModelState::READY);
  EXPECT_EQ(Second, AiModelState::READY);
  EXPECT_EQ(StandIn.record(qs("starts")).count(QLatin1Char('\n')), 1);
}

TEST_F(ReadinessTest, AdoptsTheServerOfAKilledRun) {
  StandIn.set_models({qs(MODEL_TAG_LARGE)});
  qint64 Orphan = 0;
  // Started detached, so it is not a child of this process, just like a server whose program was
  // killed. The file written below supplies the number that the killed run would have left.
  ASSERT_TRUE(QProcess::startDetached(qs("ollama"), {qs("serve")}, QString(), &Orphan));
  // Ended however the test ends: a server left running would outlive the test binary.
  struct KillAtEnd {
    qint64 Pid;
    ~KillAtEnd() {
      if (Pid > 0) ::kill(static_cast<pid_t>(Pid), SIGKILL);
    }
  } Reaper{Orphan};
  QDir().mkpath(MODEL_DATA_DIR());
  QFile PidFile(SERVER_PID_FILE());
  ASSERT_TRUE(PidFile.open(QIODevice::WriteOnly));
  PidFile.write(QByteArray::number(Orphan));
  PidFile.close();
  // The check must find the server already running; without this wait the manager might look
  // before the process had come up.
  ASSERT_TRUE(test::poll_until([&] { return !StandIn.served(qs("PID")).isEmpty(); }))
      << "the orphan server never started";

  AiModelManager& Manager = manager();
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::READY);
  EXPECT_TRUE(log_text().contains(qs("] orphan_server_adopted\n")));
  // An adopted server is stopped at quit just like one the manager started itself.
  Manager.shutdown();
  // Once the process is gone its number may be given to another one, so the clean-up is told to
  // kill nothing.
  if (wait_until_gone(Orphan)) Reaper.Pid = 0;
  else ADD_FAILURE() << "the adopted server outlived the quit";
}

TEST_F(ReadinessTest, ServerThatNeverAnswersIsUnavailable) {
  use_server(qs("http://127.0.0.1:") + QString::number(test::refused_port()));
  // Only the address just set is kept. The limit for a start falls from 20 to 0.4 seconds, as this
  // test has to wait it out in full.
  set_server_settings({server_settings().BaseUrl, 0.4, 0.05, 1});
  AiModelManager& Manager = manager();
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::UNAVAILABLE);
  EXPECT_EQ(Manager.diagnosis().Code, qs("server_unreachable"));
  EXPECT_EQ(log_text().count(qs("server_unreachable")), 1);
  // The restart is tried once per run, whatever the first attempt gave.
  EXPECT_FALSE(Manager.try_restart_server());
  EXPECT_FALSE(Manager.try_restart_server());
}

TEST_F(ReadinessTest, OutcomesAgainstARunningServer) {
  test::StandInServer Running;
  Running.route("GET", "/", StandInReply::text("Ollama is running"));
  use_server(QString::fromStdString(Running.base_url()));
  // The tag is joined in from the constant, so that the listed name is the one the manager looks
  // for.
  const std::string Small = std::string(R"({"models":[{"name":")") + MODEL_TAG_SMALL + R"("}]})";
  const std::string Large = std::string(R"({"models":[{"name":")") + MODEL_TAG_LARGE + R"("}]})";
  struct Case {
    const char* Name;
    StandInReply Tags;
    Mb Free;
    Mb Disk;
    int RegistryStatus;  // 0: refused, like the public site then
    AiModelState State;
    const char* Code;
  };
  // One port for the whole table, used for both hosts in the offline case.
  const int Refused = test::refused_port();
  // The rows show the order of the decisions. Too little memory wins over an installed model, with
  // 2200 MB just enough and an unknown figure let through. A list that cannot be read counts as
  // holding no models and is not an error. With the model missing, a full disk or an unreachable
  // registry each gives its own state; a 403 blames the registry because the public site answers.
  const Case Cases[] = {
      {"installed", StandInReply::json(Large), 8000, 50000, 200, AiModelState::READY, ""},
      {"no models key", StandInReply::json(R"({"other":[]})"), 8000, 50000, 200, AiModelState::DOWNLOAD_AVAILABLE, ""},
      {"not an object", StandInReply::json(R"([{"name":"qwen2.5:1.5b"}])"), 8000, 50000, 200,
       AiModelState::DOWNLOAD_AVAILABLE, ""},
      {"bad utf-8", StandInReply::json("{\"models\":[{\"name\":\"qwen2.5:1.5b\xff\"}]}"), 8000, 50000, 200,
       AiModelState::DOWNLOAD_AVAILABLE, ""},
      {"bad json", StandInReply::json("{\"models\":["), 8000, 50000, 200, AiModelState::DOWNLOAD_AVAILABLE, ""},
      {"low memory", StandInReply::json(Large), 2199, 50000, 200, AiModelState::LOW_MEMORY, "low_memory"},
      {"memory at the floor", StandInReply::json(Large), 2200, 50000, 200, AiModelState::READY, ""},
      {"memory unknown", StandInReply::json(Large), std::nullopt, 50000, 200, AiModelState::READY, ""},
      {"full disk", StandInReply::json(R"({"models":[]})"), 8000, 1000, 200, AiModelState::INSUFFICIENT_DISK,
       "insufficient_disk"},
      {"registry blocked", StandInReply::json(R"({"models":[]})"), 8000, 50000, 403,
       AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD, "registry_unreachable:http_403"},
      {"offline", StandInReply::json(R"({"models":[]})"), 8000, 50000, 0, AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD,
       "offline:refused"},
      {"small only, large chosen by auto", StandInReply::json(Small), 8000, 50000, 200, AiModelState::READY, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Running.route("GET", "/api/tags", C.Tags);
    Registry.route("GET", "/", StandInReply::text("registry", C.RegistryStatus == 0 ? 200 : C.RegistryStatus));
    const QString Dead = qs("http://127.0.0.1:") + QString::number(Refused) + qs("/");
    set_check_hosts({C.RegistryStatus == 0 ? Dead : QString::fromStdString(Registry.base_url() + "/"),
                     C.RegistryStatus == 0 ? Dead : QString::fromStdString(Public.base_url() + "/")});
    machine(16384, C.Free, C.Disk);
    // A new manager for each case, so that neither the state nor a changed tag carries over to the
    // next.
    AiModelManager& Manager = manager();
    EXPECT_EQ(Manager.ensure_ready(), C.State);
    EXPECT_EQ(Manager.diagnosis().Code, qs(C.Code));
  }
  // Of all the cases only the last falls back to the small model, so there is one such line, and
  // the last manager is the one with the changed tag. New cases belong before that row.
  EXPECT_EQ(log_text().count(qs("model_fallback:qwen2.5:0.5b\n")), 1);
  EXPECT_EQ(Managers.back()->model_tag(), qs(MODEL_TAG_SMALL));
}

TEST_F(ReadinessTest, FallbackOnlyUnderAutoAndOnlyToTheSmallModel) {
  test::StandInServer Running;
  Running.route("GET", "/", StandInReply::text("Ollama is running"));
  use_server(QString::fromStdString(Running.base_url()));
  Running.route("GET", "/api/tags", StandInReply::json(std::string(R"({"models":[{"name":")") + MODEL_TAG_SMALL + R"("}]})"));

  write_config(R"({"ai_model_choice": "1.5b"})");
  AiModelManager& Explicit = manager();
  // The small model is installed, but an explicit choice of the large one is not replaced: the
  // manager keeps its tag and offers the download, having asked the registry once.
  EXPECT_EQ(Explicit.ensure_ready(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Explicit.model_tag(), qs(MODEL_TAG_LARGE));
  EXPECT_EQ(Registry.count("GET", "/"), 1u);

  write_config(R"({"ai_model_choice": "auto"})");
  Running.route("GET", "/api/tags", StandInReply::json(std::string(R"({"models":[{"name":")") + MODEL_TAG_LARGE + R"("}]})"));
  AiModelManager& Small = manager(MODEL_TAG_SMALL);
  // The fallback goes one way. A manager for the small model does not take the installed large
  // one, even under "auto".
  EXPECT_EQ(Small.ensure_ready(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Small.model_tag(), qs(MODEL_TAG_SMALL));
  EXPECT_TRUE(Small.is_tag_installed(qs(MODEL_TAG_LARGE)));
  EXPECT_FALSE(log_text().contains(qs("model_fallback")));

  // Switching tags: only to the other profile, with no signal.
  QStringList Seen;
  qz::connect(&Small, &AiModelManager::StateChanged, &Small, [&Seen](const QString& S) { Seen << S; });
  // An unknown tag resolves to the small profile, which is already in use, so neither this call
  // nor the next changes anything and the state is kept.
  Small.set_model_tag(qs("qwen2.5:7b"));
  Small.set_model_tag(qs(MODEL_TAG_SMALL));
  EXPECT_EQ(Small.state(), AiModelState::DOWNLOAD_AVAILABLE);
  // A real change drops the old result, which was about the other model; the next check has to
  // find out anew, and it finds the large one in the list.
  Small.set_model_tag(qs(MODEL_TAG_LARGE));
  EXPECT_EQ(Small.state(), AiModelState::NOT_CHECKED);
  EXPECT_EQ(Small.model_tag(), qs(MODEL_TAG_LARGE));
  EXPECT_TRUE(Seen.isEmpty());
  EXPECT_EQ(Small.ensure_ready(), AiModelState::READY);
}

TEST_F(ReadinessTest, CertificateTroubleStillOffersTheDownload) {
  test::StandInServer Running;
  Running.route("GET", "/", StandInReply::text("Ollama is running"));
  Running.route("GET", "/api/tags", StandInReply::json(R"({"models":[]})"));
  use_server(QString::fromStdString(Running.base_url()));
  // A registry whose certificate nobody trusts, the public site answering.
  QTemporaryDir Folder;
  const test::TestCa Ca = test::make_test_ca(Folder.path().toStdString());
  test::StandInServer Untrusted(Ca.ServerCertFile, Ca.ServerKeyFile);
  Untrusted.route("GET", "/", StandInReply::text("registry"));
  set_check_hosts({QString::fromStdString(Untrusted.base_url() + "/"), QString::fromStdString(Public.base_url() + "/")});
  // The store has authorities, so the diagnosis is about the certificate and not about an empty
  // store.
  set_trust_store_reader([] { return TrustStoreStatus{true, std::nullopt}; });
  AiModelManager& Manager = manager();
  // The download is offered although a diagnosis is set: the probe's verdict on the certificate
  // does not bind Ollama, which makes the download itself. State and diagnosis have to be read
  // together here.
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Manager.diagnosis().Code, qs("certificate_rejected"));
  // Certificate trouble does not skip the disk check: 100 MB is below the 1500 needed.
  machine(16384, 8000, 100);
  EXPECT_EQ(Manager.ensure_ready(), AiModelState::INSUFFICIENT_DISK);
  // TearDown does not restore this reader, so the test has to.
  set_trust_store_reader({});
}

TEST(LoopbackRequestTest, AProxyNeverStandsBeforeTheLocalServer) {
  test::StandInServer Running;
  Running.route("GET", "/", StandInReply::text("Ollama is running"));
  Running.route("GET", "/none", StandInReply::text("", 204));
  test::ScopedEnv Env;
  const std::string Dead = "http://127.0.0.1:" + std::to_string(test::refused_port());
  // The proxies lead to a port that refuses, and the exceptions are removed below, so a request
  // that obeyed these variables would fail. A true result means that the local server was reached
  // directly.
  for (const char* Name : {"http_proxy", "HTTP_PROXY", "all_proxy"}) Env.set(Name, Dead);
  for (const char* Name : {"no_proxy", "NO_PROXY"}) Env.set(Name, std::nullopt);
  const QString Base = QString::fromStdString(Running.base_url());
  EXPECT_TRUE(is_server_responding(Base, 2));
  EXPECT_FALSE(is_server_responding(Base + qs("/none"), 2)) << "only status 200 counts";
  // Giving a body turns the request into a POST. An error status still counts as a reply, so the
  // result holds a value.
  const auto Reply = loopback_request(Base + qs("/"), 2, "{}");
  ASSERT_TRUE(Reply.has_value());
  EXPECT_EQ(Reply->Status, 404);  // POST / is not routed: the stand-in itself answered
}

TEST_F(ReadinessTest, MemoryPolicyOfTheManager) {
  AiModelManager& Manager = manager();
  // The readings change after the manager was made, and its answers follow them: memory is read at
  // the call and not kept. With 12288 MB in total, 4000 free allows 3 slots and 3500 only 1.
  machine(12288, 4000, 50000);
  EXPECT_EQ(Manager.parallel_slots(), 3);
  EXPECT_EQ(Manager.current_ram_profile().NumCtx, 2048);
  machine(12288, 3500, 50000);
  EXPECT_EQ(Manager.parallel_slots(), 1);
  EXPECT_TRUE(Manager.current_ram_profile().UnloadImmediatelyAfterBatch);
  EXPECT_EQ(Manager.profile().PublicName, qs("Verbanel Plus"));
}

}  // namespace
}  // namespace qz
