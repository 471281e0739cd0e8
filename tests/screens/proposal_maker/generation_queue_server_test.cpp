#include "screens/proposal_maker/generation/queue.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

#include "core/ai_model_manager.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/proposal_sections.h"
#include "services/ai/text_provider.h"
#include "support/model_server_stand_in.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

// One batch through the local-model provider against the model-server stand-in: the model is
// loaded once before the first section, each section is one chat, and on a machine short of
// memory the batch ends by unloading the model.
class GenerationQueueServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(ai_model_manager::LOG_FILE());
    // The transport keeps a pointer to this fixture's Manager, so TearDown has to withdraw it
    // before Manager is destroyed.
    ai_text_provider::set_transport({Server.base_url(), 5.0, 5.0, &Manager});
    Profile.NGOName = "Riverbank Trust";
    Profile.AIPreferences.MinWords = 0;  // one chat per section: no continuation is asked
  }
  void TearDown() override {
    // The queue goes first, while the editor, the manager and the transport it works with still
    // exist.
    Queue.reset();
    Manager.shutdown();
    ai_text_provider::set_transport({});
    ai_model_manager::set_machine_readings({});
  }

  void run_batch(qint64 FreeMb) {
    // Only the second reading, the free memory, differs between the tests; the other two are fixed
    // so that the real machine has no say in whether the model is unloaded.
    ai_model_manager::set_machine_readings({[] { return std::optional<qint64>(16384); },
                                            [FreeMb] { return std::optional<qint64>(FreeMb); },
                                            [] { return std::optional<qint64>(50000); }});
    Queue = std::make_unique<GenerationQueueController>(&Editor, Profile, std::nullopt, QString());
    Queue->get_sections = [this] { return proposal_sections::detect_sections(*Editor.document()); };
    Queue->provider_source_ = [] {
      return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL));
    };
    bool IsFinished = false;
    qz::connect(Queue.get(), &GenerationQueueController::QueueFinished, Queue.get(), [&IsFinished] { IsFinished = true; });
    // Replies are scripted in the order the requests come: warm-up, Cover Letter, Budget, unload.
    // With memory to spare the last one is not asked for.
    Server.chat({test::ModelServerStandIn::chat_reply("ok"),
                 test::ModelServerStandIn::chat_reply("Our cover letter introduces the work in the villages."),
                 test::ModelServerStandIn::chat_reply("The budget covers pumps, training and monitoring visits."),
                 test::ModelServerStandIn::chat_reply("")});
    Queue->start({"Budget", "Cover Letter"});
    ASSERT_TRUE(test::wait_until([&IsFinished] { return IsFinished; }, 15000));
  }

  test::ModelServerStandIn Server;
  AiModelManager Manager{QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)};
  NGOProfile Profile;
  ProposalEditor Editor;
  std::unique_ptr<GenerationQueueController> Queue;
};

TEST_F(GenerationQueueServerTest, WarmUpThenOneChatPerSectionThenTheUnloadOnASmallMachine) {
  run_batch(2000);
  const auto Bodies = Server.bodies();
  ASSERT_EQ(Bodies.size(), 4u);
  // The searches match the raw JSON text, including the space after each colon. The warm-up says
  // "Hi" and asks for at most one token, enough to get the model loaded.
  EXPECT_NE(Bodies[0].find("\"content\": \"Hi\""), std::string::npos);
  EXPECT_NE(Bodies[0].find("\"num_predict\": 1,"), std::string::npos);
  EXPECT_NE(Bodies[0].find("\"keep_alive\": \"5m\""), std::string::npos);
  // Cover Letter is drafted first although Budget was given first, because the batch runs in the
  // standard order.
  EXPECT_NE(Bodies[1].find("Cover Letter"), std::string::npos);
  EXPECT_NE(Bodies[2].find("Budget"), std::string::npos);
  // A keep_alive of 0 tells the server to unload the model at once.
  EXPECT_NE(Bodies[3].find("\"keep_alive\": 0"), std::string::npos);
  EXPECT_TRUE(Editor.toPlainText().contains("The budget covers pumps, training and monitoring visits."));
}

TEST_F(GenerationQueueServerTest, AMachineWithMemoryToSpareKeepsTheModelLoaded) {
  run_batch(8000);
  const auto Bodies = Server.bodies();
  ASSERT_EQ(Bodies.size(), 3u);  // warm-up and two sections, no unload
  for (const auto& Body : Bodies) EXPECT_NE(Body.find("\"keep_alive\": \"5m\""), std::string::npos);
}

}  // namespace
}  // namespace qz
