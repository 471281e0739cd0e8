#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "services/ai/provider_fixture.h"
#include "services/rules/sentence_meaning.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qz {
namespace {

using namespace ai_text_provider;
using test::ModelServerStandIn;

QString qs(const char* S) { return QString::fromUtf8(S); }

class CompletionTest : public test::ProviderServerTest {};

TEST_F(CompletionTest, ReplyComesBackAsReceivedWithTheTemperatureRaisedToTheDefault) {
  // The surrounding blank lines and spaces are part of the check: complete() must hand the reply
  // on untrimmed.
  Server.chat({ModelServerStandIn::chat_reply("\n\n  A paragraph.  \n"), ModelServerStandIn::chat_reply("Second.")});
  EXPECT_EQ(Provider.complete(qs("Write."), qs("A paragraph about water."), 250, 0.2),
            std::optional<QString>(qs("\n\n  A paragraph.  \n")));
  EXPECT_EQ(Provider.complete(qs("Write."), qs("More."), 120, 0.45), std::optional<QString>(qs("Second.")));
  const auto Bodies = Server.bodies();
  ASSERT_EQ(Bodies.size(), 2u);
  // The caller asked for 0.2, which lies under the default, so the body carries 0.3. The second
  // call's 0.45 is above it and goes out unchanged.
  EXPECT_EQ(Bodies[0], test::expected_chat_body(Provider.model_tag(), qs("Write."), qs("A paragraph about water."), 0.3,
                                                250, 2048, "5m"));
  EXPECT_NE(Bodies[1].find("\"temperature\": 0.45, \"num_predict\": 120"), std::string::npos);
  EXPECT_TRUE(test::ai_error_codes().isEmpty());

  // A usable completion function of the shape the expansion takes.
  const Complete Fn = [this](const QString& S, const QString& U, int N, double T) { return Provider.complete(S, U, N, T); };
  // This is the third request for two scripted replies: the last one is served again.
  EXPECT_EQ(Fn(qs("s"), qs("u"), 5, 0.3), std::optional<QString>(qs("Second.")));
}

TEST_F(CompletionTest, UnsafeOrMissingReplyIsAbsentNeverOfflineText) {
  // The request itself succeeds here. It is the content guard that turns the reply into an absent
  // result and logs its own code.
  Server.chat({ModelServerStandIn::chat_reply("Explicit content: porn links.")});
  EXPECT_EQ(Provider.complete(qs("s"), qs("u"), 50), std::nullopt);
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("guard_blocked_output:import")});
  // The codes are read from the log file, so it is removed to keep the guard's line out of the
  // next check.
  QFile::remove(ai_model_manager::LOG_FILE());
  use(test::refused_base_url(), 1.0);
  EXPECT_EQ(Provider.complete(qs("s"), qs("u"), 50), std::nullopt);
  // The refused server is restarted once first (there is none to start here).
  EXPECT_EQ(test::ai_error_codes().filter(qs("chat_failed")), QStringList{qs("chat_failed:connection")});
}

TEST_F(CompletionTest, WarmUpSendsOneTokenAndSwallowsFailures) {
  Server.chat({ModelServerStandIn::chat_reply("Hello")});
  // warm_up() returns nothing, so the recorded body is the evidence: an empty system prompt, "Hi"
  // as the user text and a limit of one token.
  Provider.warm_up();
  ASSERT_EQ(Server.bodies().size(), 1u);
  EXPECT_EQ(Server.bodies()[0], test::expected_chat_body(Provider.model_tag(), QString(), qs("Hi"), 0.3, 1, 2048, "5m"));

  // Three different failures: an HTTP error, a body that cannot be parsed and a connection that
  // breaks off.
  for (const auto& Reply : {ModelServerStandIn::status(500), ModelServerStandIn::bad_json(), ModelServerStandIn::dropped()}) {
    Server.chat({Reply});
    EXPECT_NO_THROW(Provider.warm_up());
  }
  use(test::refused_base_url(), 1.0);
  EXPECT_NO_THROW(Provider.warm_up());
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
  // A failure path that left its request counted would show up here as a number above zero.
  EXPECT_EQ(detail::requests_in_flight(), 0);
}

TEST_F(CompletionTest, BatchEndUnloadsOnlyWhenTheMemoryProfileAsks) {
  // Scripted now but not used by the first end_batch(), which must send nothing; it answers the
  // second one.
  Server.chat({ModelServerStandIn::chat_reply("")});
  EXPECT_EQ(Provider.end_batch(), std::nullopt);
  EXPECT_TRUE(Server.bodies().empty());

  // With 3000 MB free the profile asks for the model to be released after a batch.
  free_memory(3000);
  EXPECT_EQ(Provider.end_batch(), std::nullopt);
  ASSERT_EQ(Server.bodies().size(), 1u);
  // Both prompts are empty and keep_alive is the number 0 instead of "5m", which tells the server
  // to unload the model at once.
  EXPECT_EQ(Server.bodies()[0], test::expected_chat_body(Provider.model_tag(), QString(), QString(), 0.3, 1, 1024, 0));

  // The failure reaches the caller as a result; nothing is logged.
  use(test::refused_base_url(), 1.0);
  const std::optional<RequestError> Refused = Provider.end_batch();
  // Stops the test on an empty optional, because the next line dereferences it.
  ASSERT_TRUE(Refused.has_value());
  EXPECT_EQ(Refused->Kind, RequestFailure::CONNECTION);
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
}

TEST_F(CompletionTest, BatchEndOnAStalledServerGivesUpAfterTheShortUnloadTimeOut) {
  // The chat time-out here is 60 s; a server that never answers must not hold the window that long.
  // Its answer comes only after the generous wait: a time-out before it is the unload's own.
  free_memory(3000);
  use(Server.base_url(), 60.0);
  Server.chat({ModelServerStandIn::chat_reply("late", test::GENEROUS_WAIT_MS)});
  // A monotonic clock, so that a change of the system time cannot distort the measured wait.
  const auto Start = std::chrono::steady_clock::now();
  const std::optional<RequestError> Failure = Provider.end_batch();
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  ASSERT_TRUE(Failure.has_value());
  EXPECT_EQ(Failure->Kind, RequestFailure::TIMEOUT);
  // The 0.2 s of slack allows for a timer that fires a little early. No upper limit is needed
  // here: had the call waited for the late reply, the kind above would not be TIMEOUT.
  EXPECT_GE(Seconds, ai_model_manager::UNLOAD_TIMEOUT_S - 0.2) << "it waited its time-out";
}

class EmbedTest : public test::ProviderServerTest {
 protected:
  // The accented third text shows how characters beyond ASCII travel in the request body.
  const QStringList Three{qs("first"), qs("second"), qs("caf\u00e9")};
};

TEST_F(EmbedTest, BatchedRequestGivesOneVectorPerText) {
  // An empty list is a success with no vectors, not an absent result, and costs no request.
  EXPECT_EQ(Provider.embed({}), std::optional<std::vector<Embedding>>(std::vector<Embedding>{}));
  EXPECT_TRUE(Server.server().requests().empty());

  Server.embed({ModelServerStandIn::embeddings({{0.1, 2}, {-3.5, 0}, {1e-7, 4}})});
  const auto Vectors = Provider.embed(Three);
  ASSERT_TRUE(Vectors.has_value());
  EXPECT_EQ(*Vectors, (std::vector<Embedding>{{0.1, 2}, {-3.5, 0}, {1e-7, 4}}));
  EXPECT_EQ(Server.bodies("/api/embed"),
            std::vector<std::string>{"{\"model\": \"qwen2.5:0.5b\", \"input\": [\"first\", \"second\", \"caf\\u00e9\"], "
                                     "\"keep_alive\": \"5m\"}"});
  EXPECT_TRUE(Server.bodies("/api/embeddings").empty());
  EXPECT_TRUE(Server.bodies("/api/chat").empty());
}

TEST_F(EmbedTest, UnknownOrUnacceptedBatchFallsBackToOneTextPerRequest) {
  // Three answers that make the provider turn to the older route: an unknown address, two vectors
  // for three texts, and an object without the expected key.
  for (const auto& Batched : {ModelServerStandIn::status(404), ModelServerStandIn::embeddings({{1}, {2}}),
                              test::StandInReply::json(R"({"vectors":[]})")}) {
    Server.server().clear_requests();
    Server.embed({Batched});
    Server.legacy_embed({ModelServerStandIn::embedding({1, 0}), ModelServerStandIn::embedding({0, 1}),
                         ModelServerStandIn::embedding({0.5, 0.5})});
    const auto Vectors = Provider.embed(Three);
    ASSERT_TRUE(Vectors.has_value());
    EXPECT_EQ(*Vectors, (std::vector<Embedding>{{1, 0}, {0, 1}, {0.5, 0.5}}));
    // The older route takes one text per request under "prompt", so three texts mean three
    // requests in the order given.
    EXPECT_EQ(Server.bodies("/api/embeddings"),
              (std::vector<std::string>{"{\"model\": \"qwen2.5:0.5b\", \"prompt\": \"first\"}",
                                        "{\"model\": \"qwen2.5:0.5b\", \"prompt\": \"second\"}",
                                        "{\"model\": \"qwen2.5:0.5b\", \"prompt\": \"caf\\u00e9\"}"}));
  }
  // Falling back is normal operation and leaves no line in the log.
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
}

TEST_F(EmbedTest, FailuresGiveAbsentWithTheirCode) {
  struct Case {
    const char* Name;
    std::vector<test::StandInReply> Batched;
    std::vector<test::StandInReply> Legacy;
    const char* Code;  // "" for no line
    // Requests made on the older route up to the first failure. When the second text times out
    // this is 2, since the third is not asked for.
    std::size_t LegacyRequests;
  };
  // A batch that fails with 500, a wrong shape or unreadable JSON ends the call without a
  // fallback; a 404 leads on to the older route. The first row scripts a good older reply on
  // purpose: a wrong fallback would return vectors instead of nothing.
  const std::vector<Case> Cases{
      {"batched 500", {ModelServerStandIn::status(500)}, {ModelServerStandIn::embedding({1})}, "embed_failed:500", 0},
      {"batched not an object", {test::StandInReply::json("[1]")}, {}, "embed_failed:not_object", 0},
      {"batched unreadable", {ModelServerStandIn::bad_json()}, {}, "embed_failed:bad_json", 0},
      {"legacy empty vector", {ModelServerStandIn::status(404)}, {ModelServerStandIn::embedding({})}, "", 1},
      {"legacy 404", {ModelServerStandIn::status(404)}, {ModelServerStandIn::status(404)}, "embed_failed:http_status", 1},
      {"legacy time-out on the second text",
       {ModelServerStandIn::status(404)},
       {ModelServerStandIn::embedding({1}), ModelServerStandIn::status(200, 1500)},
       "embed_failed:timeout",
       2},
  };
  // Half a second is shorter than the 1500 ms delay of the last row, which is what makes that row
  // time out.
  use(Server.base_url(), 0.5);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(ai_model_manager::LOG_FILE());
    Server.server().clear_requests();
    Server.embed(C.Batched);
    if (!C.Legacy.empty()) Server.legacy_embed(C.Legacy);
    EXPECT_EQ(Provider.embed(Three), std::nullopt);
    // The first character decides: an empty code string means that no line is expected.
    EXPECT_EQ(test::ai_error_codes(), *C.Code ? QStringList{qs(C.Code)} : QStringList{});
    EXPECT_EQ(Server.bodies("/api/embeddings").size(), C.LegacyRequests);
  }
  QFile::remove(ai_model_manager::LOG_FILE());
  use(test::refused_base_url(), 0.5);
  EXPECT_EQ(Provider.embed(Three), std::nullopt);
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("embed_failed:connection")});
}

TEST_F(EmbedTest, MeaningCheckerDropsAParaphraseThroughTheServerAndFallsBackWithoutIt) {
  const QString Girls = qs("Girls attend school every morning now.");
  const QString Daughters = qs("Daughters go to class each day.");
  const QString Text = Girls + u' ' + Daughters;
  // An absent result from embed() is how the checker learns that the server gave no vectors.
  const sentence_meaning::EmbedFn Embed = [this](const QStringList& Texts) { return Provider.embed(Texts); };

  // One batch per sentence, so that no baseline lifts the threshold; both vectors point one way.
  Server.embed({ModelServerStandIn::embeddings({{0.6, 0.8}}), ModelServerStandIn::embeddings({{0.6, 0.8}})});
  EmbeddingMeaningChecker Checker(Embed);
  Checker.prepare({Girls});
  Checker.prepare({Daughters});
  EXPECT_EQ(Server.bodies("/api/embed").size(), 2u);
  // The result pairs the remaining text with the sentences taken out: the first sentence stays and
  // its later paraphrase goes.
  EXPECT_EQ(Checker.drop_repeats(Text), (std::pair<QString, QStringList>{Girls, {Daughters}}));

  // The server fails: the checker keeps to its word rule and the paraphrase stays.
  Server.embed({ModelServerStandIn::status(500)});
  EmbeddingMeaningChecker Lexical(Embed);
  Lexical.prepare({Girls, Daughters});
  // The failed prepare() switches the vector comparison off for this checker.
  EXPECT_FALSE(Lexical.IsAvailable.load());
  EXPECT_EQ(Lexical.drop_repeats(Text).first, Text);
  // A sentence repeated word for word is still caught by the word rule.
  EXPECT_EQ(Lexical.drop_repeats(Girls + u' ' + Girls).first, Girls);
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("embed_failed:500")});
}

}  // namespace
}  // namespace qz
