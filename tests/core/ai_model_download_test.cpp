#include "core/ai_model_manager.h"
#include "core/qt_connect.h"

#include "support/http_stand_in.h"
#include "support/model_server_stand_in.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <memory>
#include <mutex>

namespace qz {
namespace {

using namespace ai_model_manager;
using test::StandInReply;

QString qs(const char* S) { return QString::fromUtf8(S); }

// A log that does not exist reads as empty text. SetUp removes the file, so an empty result means
// that the test has logged nothing so far.
QString log_text() {
  QFile File(LOG_FILE());
  return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// A progress object from name/value pairs.
QVariantMap chunk(std::initializer_list<std::pair<const char*, QVariant>> Members) {
  QVariantMap Map;
  for (const auto& [Name, Value] : Members) Map.insert(QString::fromUtf8(Name), Value);
  return Map;
}

// One ProgressChanged signal, with the members in the order of its arguments, so the handlers can
// fill it with a braced list. Done and Total are in units of 1048576 bytes, not in bytes.
struct Progress {
  int Percent;
  double Done;
  double Total;
  QString Status;
};

TEST(DownloadProgressTest, PercentOverTheLayersAnnouncedSoFar) {
  // The worker is not started. The test calls emit_progress directly and on its own thread, so the
  // handler has run by the time each call returns and Seen needs no lock.
  ModelDownloadWorker Worker(qs(MODEL_TAG_SMALL), qs("http://127.0.0.1:9"));
  std::vector<Progress> Seen;
  qz::connect(&Worker, &ModelDownloadWorker::ProgressChanged, &Worker,
                   [&Seen](int P, double D, double T, const QString& S) { Seen.push_back({P, D, T, S}); });
  Worker.emit_progress(chunk({{"status", qs(" pulling manifest ")}}));
  // Layers are summed by digest. Layer a gives 300 of 600, so 50; with b it is 700 of 1000, so 70;
  // c then adds 1000 bytes still to come, which takes the figure back to 700 of 2000, so 35. The
  // percentage may therefore fall while a pull goes on.
  Worker.emit_progress(chunk({{"status", qs("pulling a")}, {"digest", qs("a")}, {"total", 600}, {"completed", 300}}));
  Worker.emit_progress(chunk({{"digest", qs("b")}, {"total", 400}, {"completed", 400}}));
  Worker.emit_progress(chunk({{"digest", qs("c")}, {"total", 1000}}));
  Worker.emit_progress(chunk({{"digest", qs("d")}, {"completed", 5}}));  // no total: not recorded
  Worker.emit_progress(chunk({{"status", qs("verifying qwen2.5:0.5b")}}));
  // More bytes than the layer's total: the sum is 300 + 400 + 5000 of 2000, and the result is held
  // at 100. Capping c at its own 1000 first would give 1700 of 2000, which is 85.
  Worker.emit_progress(chunk({{"digest", qs("c")}, {"total", 1000}, {"completed", 5000}}));
  // One signal for each of the seven calls: the chunk without a total and the one with only a
  // status are reported too, both with the percentage unchanged at 35.
  ASSERT_EQ(Seen.size(), 7u);
  EXPECT_EQ(Seen[0].Percent, 0);
  EXPECT_EQ(Seen[0].Total, 0.0);
  EXPECT_EQ(Seen[0].Status, qs("pulling manifest"));
  EXPECT_EQ(Seen[1].Percent, 50);
  EXPECT_EQ(Seen[2].Percent, 70);
  EXPECT_EQ(Seen[3].Percent, 35);
  EXPECT_EQ(Seen[4].Percent, 35);
  // The announced layers a, b and c add up to 600 + 400 + 1000 = 2000 bytes; d adds nothing to the
  // total.
  EXPECT_DOUBLE_EQ(Seen[5].Total, 2000.0 / 1048576.0);
  EXPECT_EQ(Seen[5].Status, qs("verifying Verbanel Lite"));
  EXPECT_EQ(Seen[6].Percent, 100);
}

// The local server as a stand-in answering its root and its model list, with scripted pulls.
class DownloadTest : public ::testing::Test {
 protected:
  // Routes and settings come before the manager, so that nothing it does can go to a real server.
  // The readings of 16384 MB of memory, 8000 MB free and 50000 MB of disk are ample, which leaves
  // the pull itself to decide the outcome.
  void SetUp() override {
    Server.route("GET", "/", StandInReply::text("Ollama is running"));
    tags({});
    Registry.route("GET", "/", StandInReply::text("registry"));
    set_check_hosts({QString::fromStdString(Registry.base_url() + "/"), QString::fromStdString(Registry.base_url() + "/")});
    set_server_settings({QString::fromStdString(Server.base_url()), 1, 0.05, 2});
    set_machine_readings({[] { return std::optional<qint64>(16384); }, [] { return std::optional<qint64>(8000); },
                          [] { return std::optional<qint64>(50000); }});
    QFile::remove(LOG_FILE());
    Manager = std::make_unique<AiModelManager>(qs(MODEL_TAG_LARGE));
    // The direct connection runs the handler in the thread that emits. A queued call would wait
    // for an event loop in the manager's thread, and these tests block on the worker instead of
    // running one, so Seen would stay empty.
    qz::connect(Manager.get(), &AiModelManager::DownloadProgressChanged, Manager.get(),
                     [this](int P, double D, double T, const QString& S) {
                       std::lock_guard Lock(Mutex);
                       Seen.push_back({P, D, T, S});
                     },
                     Qt::DirectConnection);
  }
  void TearDown() override {
    Manager->shutdown();
    set_check_hosts({});
    set_server_settings({});
    set_machine_readings({});
  }
  // Sets the model list that the server reports, replacing the earlier route. No names gives
  // {"models":[]}, the state of a machine without a model.
  void tags(const QStringList& Names) {
    std::string Body = "{\"models\":[";
    for (const QString& Name : Names) Body += (Name == Names.front() ? "" : ",") + ("{\"name\":\"" + Name.toStdString() + "\"}");
    Server.route("GET", "/api/tags", StandInReply::json(Body + "]}"));
  }
  // The tests read state and diagnosis right after this returns, without running an event loop, so
  // the worker must have handed over its outcome before its thread ends. A failed ASSERT in here
  // leaves only this helper, not the calling test.
  void run_download() {
    ModelDownloadWorker* Worker = Manager->start_download();
    EXPECT_EQ(Manager->state(), AiModelState::DOWNLOADING);
    ASSERT_TRUE(Worker->wait(test::GENEROUS_WAIT_MS));
  }

  test::OllamaStandIn StandIn;  // "ollama" on PATH for the checks and the removal
  test::StandInServer Server;
  test::StandInServer Registry;
  std::unique_ptr<AiModelManager> Manager;
  std::mutex Mutex;
  std::vector<Progress> Seen;
};

TEST_F(DownloadTest, CompletePullIsVerifiedAndReady) {
  Server.route("POST", "/api/pull",
               StandInReply::ndjson({R"({"status":"pulling manifest"})", "not json at all",
                                     R"({"status":"pulling qwen2.5:1.5b","digest":"sha256:a","total":1000,"completed":250})",
                                     "", R"({"status":"success"})"}));
  // Takes the place of the empty list from SetUp. As the answer changes with the pull, READY has
  // to come from a look at the list made after the pull was requested.
  Server.route("GET", "/api/tags", [this](const test::RecordedRequest&) {
    // Listed only once the pull has been asked for.
    return StandInReply::json(Server.count("POST", "/api/pull") > 0 ? R"({"models":[{"name":"qwen2.5:1.5b"}]})"
                                                                     : R"({"models":[]})");
  });
  run_download();
  EXPECT_EQ(Manager->state(), AiModelState::READY);
  EXPECT_FALSE(Manager->diagnosis().IsProblem());
  // The search runs over one local copy, so both iterators belong to the same list even if the
  // server records more requests.
  const auto Pulls = Server.requests();
  const auto Pull = std::find_if(Pulls.begin(), Pulls.end(), [](const auto& R) { return R.Path == "/api/pull"; });
  ASSERT_NE(Pull, Pulls.end());
  EXPECT_EQ(Pull->Body, R"({"name":"qwen2.5:1.5b","stream":true})");
  EXPECT_EQ(Pull->header("Content-Type"), "application/json");
  std::lock_guard Lock(Mutex);
  // Five lines go in and three signals come out: the manifest, the layer at 250 of 1000 bytes,
  // which is 25 percent, and the final success.
  ASSERT_EQ(Seen.size(), 3u);  // the junk line and the empty one are skipped
  EXPECT_EQ(Seen[1].Percent, 25);
  EXPECT_EQ(Seen[1].Status, qs("pulling Verbanel Plus"));
  EXPECT_TRUE(log_text().isEmpty());
}

// An error object ends the pull although the HTTP answer itself went well. The tag in the server's
// text is replaced by the public name for the diagnosis, while the log gets two bare codes: one
// for the chunk and one for the outcome.
TEST_F(DownloadTest, ErrorObjectFailsWithTheServersTextHidden) {
  Server.route("POST", "/api/pull",
               StandInReply::ndjson({R"({"status":"pulling manifest"})", R"({"error":"pull qwen2.5:1.5b: max retries exceeded"})",
                                     R"({"status":"never read"})"}));
  run_download();
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Manager->diagnosis().Code, qs("download_failed"));
  EXPECT_EQ(Manager->diagnosis().Detail, qs("pull Verbanel Plus: max retries exceeded"));
  const QStringList Lines = log_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(Lines.size(), 2);
  EXPECT_TRUE(Lines[0].endsWith(qs("] download_chunk_error")));
  EXPECT_TRUE(Lines[1].endsWith(qs("] download_failed")));
}

TEST_F(DownloadTest, EarlyCloseIsATransferFailure) {
  StandInReply Reply = StandInReply::ndjson({R"({"status":"pulling manifest"})"});
  // The connection breaks after a valid line, with neither a success nor an error object. This
  // path logs a line with a reason after the colon and then the plain outcome code, where an error
  // object logs download_chunk_error first.
  Reply.AbortMidStream = true;
  Server.route("POST", "/api/pull", Reply);
  run_download();
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Manager->diagnosis().Code, qs("download_failed"));
  EXPECT_FALSE(Manager->diagnosis().Detail.isEmpty());
  EXPECT_TRUE(log_text().contains(qs("] download_failed:"))) << log_text().toStdString();
  EXPECT_TRUE(log_text().endsWith(qs("] download_failed\n")));
}

TEST_F(DownloadTest, CancelEndsEvenAStalledPull) {
  StandInReply Reply = StandInReply::ndjson({R"({"status":"pulling manifest"})", R"({"status":"late"})"});
  Reply.ChunkDelayMs = 2 * test::GENEROUS_WAIT_MS;
  Server.route("POST", "/api/pull", Reply);
  ModelDownloadWorker* Worker = Manager->start_download();
  // While a pull is under way, start_download hands back the running worker, so callers may call
  // it again without checking the state. The single pull counted below confirms it.
  EXPECT_EQ(Manager->start_download(), Worker) << "a second click starts nothing new";
  // Once the pull has reached the server the worker is inside the stalled transfer, whose first
  // line comes only after twice the generous wait: the cancel lands there, whatever the machine's
  // load, and only the cancel can end the pull within the wait.
  ASSERT_TRUE(Server.wait_for_requests(1, test::GENEROUS_WAIT_MS));
  Manager->cancel_download();
  ASSERT_TRUE(Worker->wait(test::GENEROUS_WAIT_MS));
  EXPECT_EQ(Server.count("POST", "/api/pull"), 1u);
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOAD_AVAILABLE);
  // A cancel is no failure: the state goes back to offering the download, with no diagnosis and no
  // log entry.
  EXPECT_FALSE(Manager->diagnosis().IsProblem());
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(DownloadTest, FailedVerificationRemovesThePartialModel) {
  StandIn.set_models({qs(MODEL_TAG_LARGE), qs(MODEL_TAG_SMALL)});
  Server.route("POST", "/api/pull", StandInReply::ndjson({R"({"status":"success"})"}));
  run_download();
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOAD_AVAILABLE);
  EXPECT_EQ(Manager->diagnosis().Code, qs("download_verification_failed"));
  EXPECT_EQ(StandIn.record(qs("models")), qs(MODEL_TAG_SMALL) + qs("\n")) << "ollama rm ran for the tag";
  EXPECT_TRUE(log_text().endsWith(qs("] download_verification_failed\n")));
}

TEST_F(DownloadTest, RemovalFailuresAreLoggedAndTheCheckStillRuns) {
  StandIn.uninstall();
  // The removal cannot even start its program, yet the readiness check after it still runs and is
  // what sets the state to OLLAMA_NOT_INSTALLED.
  Manager->remove_model();
  EXPECT_EQ(log_text().count(qs("] remove_failed:not_found\n")), 1);
  EXPECT_EQ(Manager->state(), AiModelState::OLLAMA_NOT_INSTALLED);
}

TEST_F(DownloadTest, RemovalThatFailsOrHangs) {
  StandIn.set_models({qs(MODEL_TAG_LARGE)});
  StandIn.env().set("QZ_STAND_IN_RM", "fail");
  Manager->remove_model();
  EXPECT_TRUE(log_text().isEmpty()) << "an exit status is not looked at";
  StandIn.env().set("QZ_STAND_IN_RM", "hang");
  // The first four values repeat those of SetUp. The fifth gives the removal half a second, so it
  // is the limit that ends the hanging command.
  set_server_settings({server_settings().BaseUrl, 1, 0.05, 2, 0.5});
  // The hanging removal would end by itself only after 20 s, with no time-out logged.
  Manager->remove_model();
  EXPECT_TRUE(log_text().endsWith(qs("] remove_failed:timeout\n")));
  // Neither attempt took the model away: the record still holds its tag.
  EXPECT_EQ(StandIn.record(qs("models")), qs(MODEL_TAG_LARGE) + qs("\n"));
}

TEST_F(DownloadTest, QuitUnloadsTheModelOfAnyAnsweringServerOnce) {
  Manager->shutdown();
  Manager->shutdown();
  // No check has run and this manager has started no server, yet the unload request goes out; the
  // second shutdown adds none. The path has no route here, so the request gets no success status,
  // and that is not logged either.
  EXPECT_EQ(Server.count("POST", "/api/generate"), 1u);
  const auto Requests = Server.requests();
  for (const auto& R : Requests) {
    if (R.Path == "/api/generate") {
      EXPECT_EQ(R.Body, R"({"model":"qwen2.5:1.5b","keep_alive":0})");
      EXPECT_EQ(R.header("Content-Type"), "application/json");
    }
  }
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(DownloadTest, QuitDuringAStalledDownloadGoesOn) {
  StandInReply Reply = StandInReply::ndjson({R"({"status":"pulling manifest"})", R"({"status":"late"})"});
  Reply.ChunkDelayMs = 2 * test::GENEROUS_WAIT_MS;
  Server.route("POST", "/api/pull", Reply);
  ModelDownloadWorker* Worker = Manager->start_download();
  ASSERT_TRUE(Server.wait_for_requests(1, test::GENEROUS_WAIT_MS));
  // The stalled pull's first line would come only after twice the generous wait: a quit that
  // waited for it would not end within the wait.
  QElapsedTimer Clock;
  Clock.start();
  Manager->shutdown();
  EXPECT_LT(Clock.elapsed(), test::GENEROUS_WAIT_MS) << "the quit waited for the stalled pull";
  // The pointer is used after the quit, so shutdown must leave the worker object alive while its
  // thread winds down.
  EXPECT_TRUE(Worker->wait(test::GENEROUS_WAIT_MS));
  EXPECT_EQ(Server.count("POST", "/api/generate"), 1u);
  EXPECT_EQ(Manager->state(), AiModelState::DOWNLOADING) << "a late outcome after the quit changes nothing";
}

}  // namespace
}  // namespace qz
