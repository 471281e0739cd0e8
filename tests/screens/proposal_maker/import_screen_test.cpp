#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QTimer>

#include "core/ai_model_manager.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/imported_proposal.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/ai/skills.h"
#include "services/import/writing/flow.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "support/model_server_stand_in.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/yes_prompter.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {
namespace {

using test::ModelServerStandIn;
using test::probe;

namespace pms = proposal_maker_screen;

PlanItem item(const QString& Id, const QString& Action, std::optional<QString> OrgKey = std::nullopt) {
  PlanItem Item;
  Item.SourceId = Id;
  Item.Heading = QStringLiteral("Heading ") + Id;
  Item.Action = Action;
  Item.OrgKey = std::move(OrgKey);
  Item.Marker = QStringLiteral("FILLED");
  return Item;
}

class ImportScreenTest : public test::ImportedScreenTest {
 protected:
  // An imported proposal with sections a (to write), b (to write, no slots), c (a cover letter
  // kept from the source) and d (left empty).
  ZozozuviVazazScreen& open() {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    QString Html;
    for (const char* Id : {"a", "b", "c", "d"})
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1><p><a name=\"qz-slot-%1-0\">\u200B</a></p>")
                  .arg(QLatin1String(Id));
    ImportPlan Plan;
    Plan.Items = {item("a", "FILL_AI"), item("b", "FILL_AI"), item("c", "KEEP", QStringLiteral("cover letter")),
                  item("d", "EMPTY")};
    Slots = {{"a", {SlotInfo{"qz-slot-a-0", "a", 0, "paragraph"}}},
             {"b", {}},
             {"c", {SlotInfo{"qz-slot-c-0", "c", 0, "paragraph"}, SlotInfo{"qz-slot-c-1", "c", 1, "paragraph"}}},
             {"d", {SlotInfo{"qz-slot-d-0", "d", 0, "paragraph"}}}};
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, Slots);
    Id = test::open_imported(*Screen, Proposals, Html, Plan);
    return *Screen;
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
    if (Ollama) {
      // The shared manager goes back to having no model, as the tests after these expect.
      Ollama->uninstall();
      AiModelManager::instance()->ensure_ready();
      test::forget_model_server();
    }
    ImportedScreenTest::TearDown();
  }
  // The model server's stand-in on PATH and a local server that answers its checks and, slowly,
  // the writer's chats; true once the shared manager says the model is ready.
  bool make_model_ready() {
    Ollama.emplace();
    Model.emplace();
    Model->server().route("POST", "/api/chat", [](const test::RecordedRequest&) {
      return ModelServerStandIn::chat_reply("Every child in our districts learns to read.", 1500);
    });
    test::use_model_server(*Model, 1, AiModelManager::instance());
    return AiModelManager::instance()->ensure_ready() == AiModelState::READY;
  }
  // The queue the screen writes the import's sections on, held so that only the progress a test
  // reports reaches the screen; null when none runs.
  ImportGenerationController* held_queue() {
    ImportGenerationController* Queue = Screen->import_workflow().import_generation();
    if (Queue != nullptr) Queue->pause();
    return Queue;
  }
  import_flow::SlotLists Slots;
  std::optional<test::OllamaStandIn> Ollama;
  std::optional<ModelServerStandIn> Model;
};

TEST_F(ImportScreenTest, JobsGoToSectionsWithSlotsThatTheModelWritesAndTheCoverLetter) {
  auto& S = open();
  auto Writer = S.import_workflow().import_writer({}, nullptr);
  auto ids = [&](const std::optional<QSet<QString>>& Only) {
    QStringList Ids;
    for (const ImportJob& Job :
         S.import_workflow().import_jobs(*S.open_proposal().import_plan(), Slots, nullptr, nullptr, Writer, Only))
      Ids << Job.Item.SourceId + ":" + QString::number(Job.Slots.size());
    return Ids;
  };
  EXPECT_EQ(ids(std::nullopt), (QStringList{"a:1", "c:2"}));
  EXPECT_EQ(ids(QSet<QString>{"c", "d"}), QStringList{"c:2"});
  EXPECT_TRUE(ids(QSet<QString>{}).isEmpty());
  EXPECT_EQ(import_flow::slots_from_plan(*S.open_proposal().import_plan()), Slots);
}

// The writer is made for the proposal that is open: only a proposal read from another
// organisation is written with the skill that says so, and the source's names are what the writer
// keeps out, never what it may state.
TEST_F(ImportScreenTest, TheWriterTakesTheOpenProposalsSkillAndNeverAllowsTheSourcesNames) {
  write_file(QStringLiteral("skills/import_existing_proposal.md"), "---\ndocs\n---\nThe old text is not ours.");
  ai_skills::set_skills_directory(path(QStringLiteral("skills")));
  AiSkillFactory::clear_cache();
  struct SkillsBack {
    ~SkillsBack() {
      ai_skills::set_skills_directory(QString());
      AiSkillFactory::clear_cache();
    }
  } const Back;
  const QString Skill = QStringLiteral("The old text is not ours.");
  const QString Foreign = QStringLiteral("Gram Vikas Trust");
  struct Case {
    const char* ImportedFrom;
    const char* Kind;
    QString SkillText;
  };
  for (const Case& C : {Case{"old.docx", "proposal", Skill}, Case{"old.docx", "", Skill},
                        Case{"call.docx", "template", QString()}, Case{"outline.docx", "outline", QString()},
                        Case{"", "", QString()}}) {
    SCOPED_TRACE(std::string(C.ImportedFrom) + " as " + C.Kind);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Proposal Record;
    Record.Title = QStringLiteral("Written for the call");
    Record.ImportedFrom = QString::fromLatin1(C.ImportedFrom);
    Record.ImportKind = QString::fromLatin1(C.Kind);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Proposals.save(Record))));
    const auto Writer = Screen->import_workflow().import_writer({Foreign}, nullptr);
    EXPECT_EQ(Writer->SkillText, C.SkillText);
    EXPECT_EQ(Writer->ForeignNames, QStringList{Foreign});
    EXPECT_FALSE(Writer->Allowed.Names.contains(Foreign.toLower()));
  }
}

TEST_F(ImportScreenTest, WithoutAModelTheSectionsWaitAndThePlanIsStored) {
  auto& S = open();
  if (AiModelManager::instance()->state() == AiModelState::READY)
    GTEST_SKIP() << "a local model is ready on this machine";
  // The writer asks for the sections the model writes to be written again.
  prompter::set_current(std::make_shared<test::YesPrompter>());
  for (const char* Section : {"a", "c"}) test::write_section_again(S, QString::fromLatin1(Section));
  EXPECT_EQ(S.import_workflow().import_generation(), nullptr);
  EXPECT_FALSE(S.is_importing());
  for (const char* Waiting : {"a", "c"}) {
    const PlanItem* Item = S.open_proposal().import_plan()->item(Waiting);
    EXPECT_EQ(Item->Marker, QStringLiteral("EMPTY"));
    EXPECT_EQ(Item->Icon(), QStringLiteral("⚪"));
    EXPECT_TRUE(Item->Reason.startsWith("Waiting for the AI model")) << qPrintable(Item->Reason);
  }
  EXPECT_EQ(S.open_proposal().import_plan()->item("d")->Marker, QStringLiteral("FILLED"));
  const auto Stored = load_plan(Proposals.get_by_id(Id)->ImportPlanJson);
  ASSERT_TRUE(Stored);
  EXPECT_EQ(Stored->item("a")->Reason, S.open_proposal().import_plan()->item("a")->Reason);
  EXPECT_NE(Stored->extra("slots"), nullptr);
  auto* Overlay = test::import_progress_layer(S);
  ASSERT_NE(Overlay, nullptr);
  EXPECT_EQ(Overlay->phase(), QStringLiteral("writing"));
  EXPECT_EQ(Overlay->title(), QStringLiteral("Starting the AI model…"));
  EXPECT_EQ(Overlay->total(), 0);
  EXPECT_EQ(probe(S).ai_action_label()->text(), QStringLiteral("Starting the AI model to write the sections…"));
  EXPECT_EQ(Overlay->parentWidget(), probe(S).editor());
  // Once the model is ready the waiting sections go on a queue. Its progress with nothing active
  // changes nothing; with sections it shows them by heading.
  ASSERT_TRUE(make_model_ready());
  if (S.import_workflow().import_generation() == nullptr) {
    ASSERT_TRUE(S.import_workflow().resume_import_if_model_ready(false));
  }
  ImportGenerationController* Queue = held_queue();
  ASSERT_NE(Queue, nullptr);
  Q_EMIT Queue->ProgressChanged({}, 0, 2);
  EXPECT_EQ(Overlay->title(), QStringLiteral("Starting the AI model…"));
  Q_EMIT Queue->ProgressChanged({"a"}, 0, 2);
  EXPECT_EQ(Overlay->title(), QStringLiteral("Writing 1 of 2"));
  EXPECT_EQ(Overlay->detail(), QStringLiteral("Heading a"));
  S.import_workflow().stop_import_progress();
  EXPECT_EQ(Overlay->phase(), QStringLiteral("idle"));
}

// What an import leaves for the writer to know stays in the status line for its whole time: the
// writing's progress lines wait behind it, the latest shown once its time is up.
TEST_F(ImportScreenTest, TheNoCallWarningIsNotReplacedByTheProgressLine) {
  ASSERT_TRUE(make_model_ready());
  test::save_organisation_name(QStringLiteral("Riverbank Trust"));
  const auto Ask = std::make_shared<test::ImportPrompter>();
  prompter::set_current(Ask);
  Screen = std::make_unique<ZozozuviVazazScreen>();
  auto& S = *Screen;
  const QString Warning =
      QStringLiteral("No grant call selected — donor name, amount asked and donor alignment are left as ⚠ blanks.");
  // A file imported with no grant call selected, its sections written on a queue at once.
  const auto import_file = [&]() -> ImportGenerationController* {
    Ask->Paths.push_back(test::corpus_path(QStringLiteral("docx/hhs-nofo_lists.docx")));
    EXPECT_TRUE(S.import_existing_proposal());
    EXPECT_TRUE(test::wait_until(
        [&] { return S.import_workflow().import_worker() == nullptr && !S.import_workflow().is_handing_over(); },
        120000));
    return held_queue();
  };
  ImportGenerationController* Queue = import_file();
  ASSERT_NE(Queue, nullptr);
  EXPECT_TRUE(probe(S).ai_action_label()->text().contains(Warning)) << qPrintable(probe(S).ai_action_label()->text());
  const QString Shown = probe(S).ai_action_label()->text();
  Q_EMIT Queue->ProgressChanged({"a"}, 0, 2);
  Q_EMIT Queue->ProgressChanged({"a"}, 1, 2);
  EXPECT_EQ(probe(S).ai_action_label()->text(), Shown);
  QTimer* const Hold = S.action_line().findChild<QTimer*>(QStringLiteral("ActionLineHoldTimer"));
  ASSERT_TRUE(Hold != nullptr && Hold->isActive());
  EXPECT_GT(Hold->remainingTime(), pms::AI_ACTION_MESSAGE_MS) << "held for its own time";
  Hold->start(1);  // its time up
  ASSERT_TRUE(test::wait_until([&] { return probe(S).ai_action_label()->text() != Shown; }, 10000));
  EXPECT_TRUE(probe(S).ai_action_label()->text().startsWith("Writing a section from"))
      << qPrintable(probe(S).ai_action_label()->text());
  EXPECT_TRUE(probe(S).ai_action_label()->text().endsWith("1 of 2 done…"));
  // Once another message has replaced the warning, progress shows at once again.
  Queue = import_file();
  ASSERT_NE(Queue, nullptr);
  EXPECT_TRUE(probe(S).ai_action_label()->text().contains(Warning)) << qPrintable(probe(S).ai_action_label()->text());
  probe(S).ai_action_label()->setText(QStringLiteral("Checking the result"));
  Q_EMIT Queue->ProgressChanged({"a"}, 2, 2);
  EXPECT_TRUE(probe(S).ai_action_label()->text().endsWith("2 of 2 done…"));
}

}  // namespace
}  // namespace qz
