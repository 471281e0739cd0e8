#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "services/ai/provider_fixture.h"
#include "support/http_stand_in.h"
#include "support/model_server_stand_in.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <thread>

namespace qz {
namespace {

using namespace ai_text_provider;
using test::ModelServerStandIn;

QString qs(const char* S) { return QString::fromUtf8(S); }

// SetUp deletes the log, so an empty text here means that the test has logged nothing so far.
QString log_text() {
  QFile File(ai_model_manager::LOG_FILE());
  return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// The lines of the AI error log without their time stamps.
QStringList logged_codes() {
  QStringList Codes;
  for (const QString& Line : log_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) Codes << Line.mid(Line.indexOf(u"] ") + 2);
  return Codes;
}

// The provider's request road, reached from a test; the three writing operations are outside it.
class ChatProbe : public QwenTextProvider {
 public:
  using QwenTextProvider::QwenTextProvider;
  using QwenTextProvider::chat;
  using QwenTextProvider::post_json;
  using QwenTextProvider::send_chat_request;
  QString generate_section(const QString&, const NGOProfile&, const std::optional<GrantCall>&, bool, const QString&,
                           const QStringList&) override {
    return {};
  }
  QString polish(const QString& Text, const std::optional<AIWritingPreferences>&) override { return Text; }
  QString rewrite(const QString& Text, const QString&, const std::optional<AIWritingPreferences>&) override {
    return Text;
  }
};

// The thread count differs between machines, so the expected bodies take it from the provider's
// own rule.
std::string num_thread_text() { return std::to_string(detail::num_thread_for(std::thread::hardware_concurrency())); }

// The stand-in server, a manager of its own and free memory as each test says, with a provider
// whose chat steps the tests reach.
class ChatRequestTest : public test::ProviderServerTest {
 protected:
  // Hides the base fixture's member of the same name, so Provider in these tests is the probe. Its
  // tag is what the bodies show as "model".
  ChatProbe Provider{qs("qwen2.5:0.5b")};
};

TEST_F(ChatRequestTest, BodiesAreSentExactlyAndRepliesRead) {
  // The replies are handed out in order, one for each request below. The empty one must come back
  // as a present, empty string, which is not the same as no reply.
  Server.chat({ModelServerStandIn::chat_reply("First draft."), ModelServerStandIn::chat_reply(""),
               ModelServerStandIn::chat_reply("ok")});
  AIWritingPreferences Preferences;
  Preferences.Creativity = qs("Medium");
  // The section's High wins over the general Medium, so the first body carries temperature 0.6 and
  // not 0.45. The second chat names no section and starts from Medium; being a regenerate, it
  // reaches 0.6 as well.
  Preferences.SectionRules = {SectionRule{qs("Budget Narrative"), {}, 0, {}, qs("High")}};

  // A section draft: the section's own creativity, no seed, the full memory profile.
  EXPECT_EQ(Provider.chat(qs("You write grants."), qs("Caf\u00e9 \U0001F600 \"quoted\"\n"), true, 900, false, Preferences,
                          qs("Budget Narrative")),
            std::optional<QString>(qs("First draft.")));
  // A regenerate with a locked seed of 0, on the reduced profile: seed 1, warmer, num_ctx 1024.
  Preferences.LockSeed = true;
  // Free memory is read again for a later chat: the same provider sent num_ctx 2048 with 8000 MB
  // free and now sends 1024.
  free_memory(3000);
  EXPECT_EQ(Provider.chat(qs(""), qs("Again"), true, 600, true, Preferences), std::optional<QString>(qs("")));
  // The end-of-batch unload: keep_alive the number 0, straight through the request.
  const auto Unload = Provider.send_chat_request(qs(""), qs(""), 1024, 0, 1);
  // The outer variant tells a failed request from an answered one; the optional inside tells
  // whether the answer had any content.
  ASSERT_TRUE(std::holds_alternative<std::optional<QString>>(Unload));
  EXPECT_EQ(std::get<std::optional<QString>>(Unload), std::optional<QString>(qs("ok")));

  const std::vector<std::string> Bodies = Server.bodies();
  ASSERT_EQ(Bodies.size(), 3u);
  // The bodies are compared as text, so key order and the blanks after commas and colons count
  // too. Characters outside ASCII are escaped, and the emoji becomes a surrogate pair.
  EXPECT_EQ(Bodies[0],
            "{\"model\": \"qwen2.5:0.5b\", \"stream\": false, \"messages\": [{\"role\": \"system\", \"content\": "
            "\"You write grants.\"}, {\"role\": \"user\", \"content\": \"Caf\\u00e9 \\ud83d\\ude00 \\\"quoted\\\"\\n\"}], "
            "\"options\": {\"temperature\": 0.6, \"num_predict\": 900, \"num_ctx\": 2048, \"num_thread\": " +
                num_thread_text() + "}, \"keep_alive\": \"5m\"}");
  EXPECT_EQ(Bodies[1],
            "{\"model\": \"qwen2.5:0.5b\", \"stream\": false, \"messages\": [{\"role\": \"system\", \"content\": \"\"}, "
            "{\"role\": \"user\", \"content\": \"Again\"}], \"options\": {\"temperature\": 0.6, \"num_predict\": 600, "
            "\"num_ctx\": 1024, \"num_thread\": " +
                num_thread_text() + ", \"seed\": 1}, \"keep_alive\": \"5m\"}");
  // The call passes no temperature, so the body shows the default of 0.3. The keep_alive must be
  // the bare number 0, without quotes.
  EXPECT_EQ(Bodies[2],
            "{\"model\": \"qwen2.5:0.5b\", \"stream\": false, \"messages\": [{\"role\": \"system\", \"content\": \"\"}, "
            "{\"role\": \"user\", \"content\": \"\"}], \"options\": {\"temperature\": 0.3, \"num_predict\": 1, "
            "\"num_ctx\": 1024, \"num_thread\": " +
                num_thread_text() + "}, \"keep_alive\": 0}");
  const auto Requests = Server.server().requests();
  EXPECT_EQ(Requests[0].header("Content-Type"), "application/json");
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(ChatRequestTest, ReplyWithoutContentIsAbsentAndNotLogged) {
  // The first reply has a message without content, the second no message at all. Both are valid
  // JSON objects, so they count as answered, and the caller gets nullopt just as after a failure
  // but with no log entry.
  Server.chat({ModelServerStandIn::chat_without_content(), test::StandInReply::json(R"({"done":true})")});
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::nullopt);
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::nullopt);
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(ChatRequestTest, ReplyOfAnotherShapeReachesTheCaller) {
  // Both replies parse as JSON but have the wrong type, an array for the whole and a string for
  // the message. They raise an exception where a missing field gives nullopt.
  Server.chat({test::StandInReply::json("[1, 2]"), test::StandInReply::json(R"({"message":"text"})")});
  EXPECT_THROW(Provider.chat(qs("s"), qs("u")), ModelReplyError);
  EXPECT_THROW(Provider.chat(qs("s"), qs("u")), ModelReplyError);
  // The count must fall even when an exception leaves chat(), since the time limit of later
  // requests grows with it.
  EXPECT_EQ(detail::requests_in_flight(), 0);
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(ChatRequestTest, EveryFailureKindIsLoggedWithItsWord) {
  struct Case {
    const char* Name;
    test::StandInReply Reply;
    const char* Code;
  };
  const std::vector<Case> Cases{
      {"server error", ModelServerStandIn::status(500), "chat_failed:http_status"},
      {"not found", ModelServerStandIn::status(404), "chat_failed:http_status"},
      {"bad json", ModelServerStandIn::bad_json(), "chat_failed:bad_json"},
      {"bad utf-8", ModelServerStandIn::bad_utf8(), "chat_failed:bad_utf8"},
      {"dropped", ModelServerStandIn::dropped(), "chat_failed:dropped"},
      {"time-out", ModelServerStandIn::chat_reply("late", 1500), "chat_failed:timeout"},
  };
  // The late reply takes 1500 ms, far beyond 0.25 s, while the other cases answer at once.
  use(Server.base_url(), 0.25);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Emptied for each case, so the check below also proves that a failure is logged just once.
    QFile::remove(ai_model_manager::LOG_FILE());
    Server.chat({C.Reply});
    EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::nullopt);
    EXPECT_EQ(logged_codes(), QStringList{qs(C.Code)});
  }
  // Nothing listening, and the restart not allowed.
  QFile::remove(ai_model_manager::LOG_FILE());
  use(qs("http://127.0.0.1:") + QString::number(test::refused_port()), 0.25);
  // The last argument forbids the restart; without it the refused connection would make the
  // provider ask the manager for one.
  EXPECT_EQ(Provider.chat(qs("s"), qs("u"), false), std::nullopt);
  EXPECT_EQ(logged_codes(), QStringList{qs("chat_failed:connection")});
  EXPECT_EQ(detail::requests_in_flight(), 0);
}

TEST_F(ChatRequestTest, DirectRequestReportsItsFailureAndLogsNothing) {
  Server.chat({ModelServerStandIn::status(503)});
  // The arguments after the two texts are num_ctx, keep_alive and num_predict.
  const auto Result = Provider.send_chat_request(qs(""), qs("Hi"), 2048, qs("5m"), 1);
  ASSERT_TRUE(std::holds_alternative<RequestError>(Result));
  EXPECT_EQ(std::get<RequestError>(Result).Kind, RequestFailure::HTTP_STATUS);
  EXPECT_EQ(std::get<RequestError>(Result).Status, 503);
  use(qs("http://127.0.0.1:") + QString::number(test::refused_port()), 0.25);
  const auto Refused = Provider.send_chat_request(qs(""), qs("Hi"), 2048, qs("5m"), 1);
  ASSERT_TRUE(std::holds_alternative<RequestError>(Refused));
  EXPECT_EQ(std::get<RequestError>(Refused).Kind, RequestFailure::CONNECTION);
  // Refusal is reported apart from the kind CONNECTION, since it is the case in which chat() may
  // have the server restarted.
  EXPECT_TRUE(std::get<RequestError>(Refused).IsRefused);
  EXPECT_TRUE(log_text().isEmpty());
}

TEST_F(ChatRequestTest, RefusedServerIsRestartedOnceAndAskedAgain) {
  test::OllamaStandIn Ollama;
  // The server settings and the transport name the same address, so the server the manager starts
  // is the one the second attempt reaches.
  ai_model_manager::set_server_settings({Ollama.base_url(), 5, 0.05, 2});
  use(Ollama.base_url(), 2.0);
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::optional<QString>(qs("Stand-in reply.")));
  EXPECT_EQ(Ollama.record(qs("starts")).count(QLatin1Char('\n')), 1);
  EXPECT_EQ(Ollama.record(qs("chat.log")).count(QLatin1Char('\n')), 1);
  // A refusal mended by the restart leaves no failure entry; what counts is how the second attempt
  // ends.
  EXPECT_FALSE(logged_codes().join(u' ').contains(qs("chat_failed")));

  // The run's one restart is spent: the next refusal is logged once and nothing starts.
  Manager.shutdown();
  // The old server may still answer for a moment after the shutdown, and the next chat would then
  // succeed. The loop polls up to 100 times with 20 ms between the tries and goes on as soon as
  // the port is silent.
  for (int I = 0; I < 100 && ai_model_manager::is_server_responding(Ollama.base_url(), 0.2); ++I) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  QFile::remove(ai_model_manager::LOG_FILE());
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::nullopt);
  EXPECT_EQ(logged_codes(), QStringList{qs("chat_failed:connection")});
  EXPECT_EQ(Ollama.record(qs("starts")).count(QLatin1Char('\n')), 1);
}

TEST_F(ChatRequestTest, RetryAfterARestartIsNotRestartedAgain) {
  // The chat goes where nothing listens, while the restart brings up the server elsewhere: never on
  // the chat's port, which is held before the server's port is chosen and for the whole test.
  const test::HeldRefusedPort Nowhere;
  test::OllamaStandIn Ollama;
  ai_model_manager::set_server_settings({Ollama.base_url(), 5, 0.05, 2});
  use(qs("http://127.0.0.1:") + QString::number(Nowhere.port()), 2.0);
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::nullopt);
  // The restart itself works, yet the second attempt is refused too. One start shows that this
  // second refusal does not set off another.
  EXPECT_EQ(Ollama.record(qs("starts")).count(QLatin1Char('\n')), 1);
  // Filtered because entries of other kinds are not this test's concern. One entry for two refused
  // attempts shows that only the final outcome is logged.
  QStringList Failures = logged_codes().filter(qs("chat_failed"));
  EXPECT_EQ(Failures, QStringList{qs("chat_failed:connection")});
}

TEST_F(ChatRequestTest, InFlightCountRisesWhileWaitingAndFallsAfterAFailure) {
  // Both replies are held back for 500 ms, so both requests are still open when the count is read,
  // and both end well within the 2 s limit.
  Server.chat({ModelServerStandIn::chat_reply("slow", 500), ModelServerStandIn::status(500, 500)});
  std::optional<QString> A;
  std::optional<QString> B;
  std::thread First([&] { A = Provider.chat(qs("s"), qs("one")); });
  std::thread Second([&] { B = Provider.chat(qs("s"), qs("two")); });
  EXPECT_TRUE(Server.server().wait_for_requests(2));
  EXPECT_EQ(detail::requests_in_flight(), 2);
  // A and B are written by the threads, so they may be read only after both joins.
  First.join();
  Second.join();
  EXPECT_EQ(detail::requests_in_flight(), 0);
  // Which thread gets which reply is not fixed. The checks therefore ask for exactly one success
  // and take the text from whichever has it.
  EXPECT_EQ(A.has_value() + B.has_value(), 1);
  EXPECT_EQ((A ? *A : *B), qs("slow"));
  EXPECT_EQ(logged_codes(), QStringList{qs("chat_failed:http_status")});

  // Warm-up and unload requests go straight through and are never counted.
  Server.chat({ModelServerStandIn::chat_reply("x", 300)});
  std::thread Direct([&] { (void)Provider.send_chat_request(qs(""), qs("Hi"), 2048, qs("5m"), 1); });
  EXPECT_TRUE(Server.server().wait_for_requests(3));
  EXPECT_EQ(detail::requests_in_flight(), 0);
  Direct.join();
}

TEST_F(ChatRequestTest, TimeOutFollowsTheManagersModelNotTheProvidersTag) {
  // 0.15 s for the small model, 0.45 s for the large one: a reply after 0.3 s tells them apart.
  use(Server.base_url(), 0.15);
  // This one scripted reply serves both chats, each time after 300 ms.
  Server.chat({ModelServerStandIn::chat_reply("in time", 300)});
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::nullopt);
  EXPECT_EQ(logged_codes(), QStringList{qs("chat_failed:timeout")});
  AiModelManager Large(qs(ai_model_manager::MODEL_TAG_LARGE));
  // The provider keeps its small tag; only the manager in the transport changes. Its model makes
  // the limit 0.15 * 3 = 0.45 s, enough for the reply.
  set_transport({Server.base_url(), 0.15, 0.15, &Large});
  EXPECT_EQ(Provider.chat(qs("s"), qs("u")), std::optional<QString>(qs("in time")));
  Large.shutdown();
}

// The limit is the base times the speed factor times the requests in flight, so 150 * 3 * 3 gives
// 1350 s. A count of 0 is taken as 1, or the limit would be zero.
TEST(ChatTimeoutTest, ScalesWithSpeedAndRequestsInFlight) {
  EXPECT_DOUBLE_EQ(detail::chat_timeout_s(SECTION_TIMEOUT_S, 1.0, 1), 150);
  EXPECT_DOUBLE_EQ(detail::chat_timeout_s(SECTION_TIMEOUT_S, 3.0, 1), 450);
  EXPECT_DOUBLE_EQ(detail::chat_timeout_s(SECTION_TIMEOUT_S, 3.0, 3), 1350);
  EXPECT_DOUBLE_EQ(detail::chat_timeout_s(SECTION_TIMEOUT_S, 1.0, 0), 150);
}

// One less than the processors, but at least 1. The 0 matters because hardware_concurrency() may
// return it when the number can't be found.
TEST(ChatOptionsTest, ThreadsLeaveOneProcessorFree) {
  EXPECT_EQ(detail::num_thread_for(8), 7);
  EXPECT_EQ(detail::num_thread_for(2), 1);
  EXPECT_EQ(detail::num_thread_for(1), 1);
  EXPECT_EQ(detail::num_thread_for(0), 1);  // unknown counts as 2
}

TEST(ChatOptionsTest, TemperatureTable) {
  // Returns an optional, so that rows with and without preferences fit the same field.
  const auto prefs = [](const char* Creativity) {
    AIWritingPreferences P;
    P.Creativity = qs(Creativity);
    return std::optional<AIWritingPreferences>(P);
  };
  struct Case {
    std::optional<AIWritingPreferences> Preferences;
    bool IsRegenerate;
    double Floor;
    double Expected;
  };
  const std::vector<Case> Cases{
      {std::nullopt, false, 0.0, 0.3},  {std::nullopt, true, 0.0, 0.6},  {prefs("Low"), false, 0.0, 0.3},
      {prefs("Medium"), false, 0.0, 0.45}, {prefs("High"), false, 0.0, 0.6}, {prefs("Low"), true, 0.0, 0.6},
      {prefs("Medium"), true, 0.0, 0.6}, {prefs("High"), true, 0.0, 0.75}, {prefs("Low"), false, 0.4, 0.4},
      {prefs("High"), false, 0.4, 0.6},  {std::nullopt, false, 0.2, 0.3},  {std::nullopt, false, 0.45, 0.45},
      {prefs("Wild"), false, 0.0, 0.3},  {std::nullopt, false, 0.555, 0.56},
  };
  for (std::size_t I = 0; I < Cases.size(); ++I) {
    SCOPED_TRACE(I);
    const Case& C = Cases[I];
    // The exact comparison relies on the result being rounded to two decimals, as 0.555 giving
    // 0.56 shows. The floor can raise a value but not lower it: Low goes from 0.3 to 0.4, while
    // High stays at 0.6. An unknown word such as "Wild" counts as Low.
    EXPECT_EQ(QwenTextProvider::resolve_temperature(C.Preferences, QString(), C.IsRegenerate, C.Floor), C.Expected);
  }
  // A section's own rule decides over the general creativity.
  auto WithRule = prefs("Low");
  WithRule->SectionRules = {SectionRule{qs("Budget"), {}, 0, {}, qs("High")}};
  // The rule for Budget gives High, 0.6. Other has no rule and falls back to the general Low, 0.3.
  EXPECT_EQ(QwenTextProvider::resolve_temperature(WithRule, qs("Budget"), false), 0.6);
  EXPECT_EQ(QwenTextProvider::resolve_temperature(WithRule, qs("Other"), false), 0.3);
}

TEST(ChatOptionsTest, SeedTable) {
  AIWritingPreferences Locked;
  Locked.LockSeed = true;
  Locked.Seed = 42;
  AIWritingPreferences LockedZero = Locked;
  LockedZero.Seed = 0;
  AIWritingPreferences Unlocked;
  Unlocked.Seed = 42;
  EXPECT_EQ(QwenTextProvider::resolve_seed(std::nullopt, false), std::nullopt);
  EXPECT_EQ(QwenTextProvider::resolve_seed(Unlocked, false), std::nullopt);
  // A locked seed holds for a regenerate as well, and a locked 0 is sent as 1. Unlocked, a first
  // draft has no seed even though one is stored.
  EXPECT_EQ(QwenTextProvider::resolve_seed(Locked, true), 42);
  EXPECT_EQ(QwenTextProvider::resolve_seed(LockedZero, false), 1);
  // The seed of an unlocked regenerate is not fixed in advance, so 200 draws are checked against
  // the range only.
  for (int I = 0; I < 200; ++I) {
    const std::optional<qint64> Seed = QwenTextProvider::resolve_seed(Unlocked, true);
    ASSERT_TRUE(Seed.has_value());
    EXPECT_GE(*Seed, 1);
    EXPECT_LE(*Seed, 2000000000);
  }
}

TEST_F(ChatRequestTest, JsonPostSendsThePayloadAndReadsTheReply) {
  Server.embed({ModelServerStandIn::embeddings({{0.5, -1.25}}), ModelServerStandIn::status(404)});
  json_text::Json Payload = json_text::Json::object();
  Payload["model"] = "m";
  Payload["input"] = json_text::Json::array({"na\u00efve"});
  Payload["keep_alive"] = "5m";
  const auto Reply = ChatProbe::post_json(embed_url(), Payload);
  ASSERT_TRUE(std::holds_alternative<json_text::Json>(Reply));
  // The value -1.25 is exact in binary, so it can be compared without a tolerance.
  EXPECT_EQ(std::get<json_text::Json>(Reply)["embeddings"][0][1].get<double>(), -1.25);
  // The keys appear in the order in which they were set above.
  EXPECT_EQ(Server.bodies("/api/embed").at(0), "{\"model\": \"m\", \"input\": [\"na\\u00efve\"], \"keep_alive\": \"5m\"}");
  const auto Missing = ChatProbe::post_json(embed_url(), Payload);
  ASSERT_TRUE(std::holds_alternative<RequestError>(Missing));
  EXPECT_EQ(std::get<RequestError>(Missing).Status, 404);
  EXPECT_EQ(detail::requests_in_flight(), 0);
  EXPECT_EQ(embed_url(), Server.base_url() + qs("/api/embed"));
  set_transport({});
  EXPECT_EQ(chat_url(), qs(OLLAMA_CHAT_URL));
  EXPECT_EQ(embed_url(), qs(OLLAMA_EMBED_URL));
  EXPECT_EQ(legacy_embed_url(), qs(OLLAMA_LEGACY_EMBED_URL));
}

}  // namespace
}  // namespace qz
