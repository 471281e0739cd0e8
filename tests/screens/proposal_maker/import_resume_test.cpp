#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QSettings>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/ai_model_manager.h"
#include "core/qt_connect.h"
#include "repositories/proposal_repository.h"
#include "repositories/grant_call_repository.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/ai/text_provider.h"
#include "services/import/writing/flow.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "support/model_server_stand_in.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/temp_dir.h"
#include "support/yes_prompter.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/history_restore.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;
using test::ModelServerStandIn;

const QString SETTINGS_MESSAGE = QStringLiteral(
    u"The sections are waiting for the AI model — set it up in Settings → AI. They will be written automatically "
    u"once it is ready.");
const QString WAITING = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);

PlanItem item(const char* Id, const char* Marker, const QString& Reason) { return test::import_item(Id, Marker, Reason); }
using test::one_slot;

// The screen over the shared model manager, made ready by the "ollama" stand-in on PATH and a
// scripted local server that answers the manager's checks and the writer's chats.
class ImportResumeTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    test::save_organisation_name(QStringLiteral("Asha Trust"));
    test::use_model_server(Model, 1, Manager);
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
    // The shared manager goes back to having no model, as the tests after these expect.
    Ollama.uninstall();
    Manager->ensure_ready();
    test::forget_model_server();
  }

  // True when the shared manager reached (or, for false, left) the ready state.
  bool make_ready(bool IsReady) {
    if (!IsReady) Ollama.uninstall();
    return (Manager->ensure_ready() == AiModelState::READY) == IsReady;
  }

  // A screen whose own first status check has ended, its message cleared, drawing from Source.
  ZozozuviVazazScreen& screen(ProviderSource Source) {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    Screen->ai_writing().set_provider_source(std::move(Source));
    EXPECT_TRUE(test::wait_until(
        [&] { return !probe(*Screen).ai_status_chip()->text().endsWith(QStringLiteral(u"Checking AI…")); }, 10000));
    test::spin(100);
    probe(*Screen).ai_action_label()->clear();
    return *Screen;
  }

  // An imported proposal: a waits (⚪ with the waiting reason and a slot), b waits without a
  // slot, c has the waiting reason under ⚠, d is written.
  // IsLong: the text is long enough to be read in on a worker (an annex of plain prose after d).
  void open(bool IsLong = false) {
    ImportPlan Plan;
    Plan.Items = {item("a", "EMPTY", WAITING), item("b", "EMPTY", WAITING), item("c", "REVIEW", WAITING),
                  item("d", "FILLED", "")};
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                   import_flow::SlotLists{{"a", one_slot("a")}, {"b", {}}, {"c", one_slot("c")},
                                                          {"d", one_slot("d")}});
    QString Html;
    for (const char* Id : {"a", "b", "c", "d"})
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1><p><a name=\"qz-slot-%1-0\">%2</a></p>")
                  .arg(QLatin1String(Id), *Id == 'd' ? QStringLiteral("Kept text of d") : QString(QChar(0x200B)));
    if (IsLong) {
      Html += QStringLiteral("<h1>Annex</h1>");
      for (int P = 0; P < 700; ++P)
        Html += QStringLiteral("<p>Paragraph %1 of the annex: the reading camps meet every week in each village, "
                               "and the volunteers keep a register of every child who comes to them.</p>")
                    .arg(P);
    }
    Proposal Record;
    Record.Title = QStringLiteral("Imported");
    Record.ImportKind = QStringLiteral("proposal");
    Record.ContentHtml = Html;
    Record.ImportPlanJson = Plan.to_json();
    EXPECT_TRUE(Screen->open_saved_proposal(int(Proposals.save(Record))));
  }
  QString state_of(const char* Id) const {
    const PlanItem* Item = Screen->open_proposal().import_plan()->item(QString::fromLatin1(Id));
    return Item->Marker + " " + Item->Reason;
  }
  // The phase of the import's layer over the editor; a layer not made yet has shown nothing.
  QString overlay_phase() const {
    const auto* Overlay = test::import_progress_layer(*Screen);
    return Overlay != nullptr ? Overlay->phase() : QString::fromLatin1(ImportProgressOverlay::PHASE_IDLE);
  }

  AiModelManager* Manager = AiModelManager::instance();
  test::OllamaStandIn Ollama;
  ModelServerStandIn Model;
  ProposalRepository Proposals;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(ImportResumeTest, WaitingSectionsAreThoseEmptyWithTheWaitingReasonAndSlots) {
  ASSERT_TRUE(make_ready(false)) << "a local model is ready on this machine";
  auto& S = screen({});
  ImportPlan Plan;
  Plan.Items = {item("full", "EMPTY", WAITING),
                item("prefix", "EMPTY", "Waiting for the AI model"),
                item("other", "EMPTY", "The model gave up"),
                item("review", "REVIEW", WAITING),
                item("filled", "FILLED", WAITING),
                item("no-slots", "EMPTY", WAITING),
                item("unlisted", "EMPTY", WAITING)};
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                 import_flow::SlotLists{{"full", one_slot("full")},
                                                        {"prefix", one_slot("prefix")},
                                                        {"other", one_slot("other")},
                                                        {"review", one_slot("review")},
                                                        {"filled", one_slot("filled")},
                                                        {"no-slots", {}}});
  S.open_proposal().set_import_plan(Plan);
  EXPECT_EQ(S.import_workflow().waiting_import_sections(), (QStringList{"full", "prefix"}));
  S.open_proposal().set_import_plan(std::nullopt);
  EXPECT_TRUE(S.import_workflow().waiting_import_sections().isEmpty());
}

TEST_F(ImportResumeTest, WithoutAModelAttemptsStartNothingAndOnlyTheOneAfterACheckSaysSo) {
  ASSERT_TRUE(make_ready(false)) << "a local model is ready on this machine";
  int Provided = 0;
  auto& S = screen([&Provided]() -> std::shared_ptr<AiTextProvider> {
    ++Provided;
    return nullptr;
  });
  open();
  test::spin(50);  // the attempt the opening asked for
  Q_EMIT Manager->StateChanged(QStringLiteral("downloading"));
  test::spin(50);
  EXPECT_EQ(probe(S).ai_action_label()->text(), QString());
  EXPECT_FALSE(S.import_workflow().resume_import_if_model_ready(false));
  EXPECT_EQ(probe(S).ai_action_label()->text(), QString());
  // Writing a section again without the model leaves it waiting behind the layer that says the
  // model is starting.
  prompter::set_current(std::make_shared<test::YesPrompter>());
  test::write_section_again(S, QStringLiteral("a"));
  ASSERT_NE(overlay_phase(), QStringLiteral("idle"));
  EXPECT_FALSE(S.import_workflow().resume_import_if_model_ready(true));
  EXPECT_EQ(probe(S).ai_action_label()->text(), SETTINGS_MESSAGE);
  EXPECT_EQ(overlay_phase(), QStringLiteral("idle"));
  EXPECT_EQ(Provided, 0);
  EXPECT_EQ(S.import_workflow().waiting_import_sections(), QStringList{"a"});
  EXPECT_EQ(state_of("a"), "EMPTY " + WAITING);
}

// Writing a section again while the model is not ready has the model's readiness checked; once
// that check has ended without a model, the layer that said the model was starting goes and the
// writer is told where to set it up, the section still waiting.
TEST_F(ImportResumeTest, AWriteWithoutTheModelHasItCheckedAndThenSaysWhereToSetItUp) {
  ASSERT_TRUE(make_ready(false)) << "a local model is ready on this machine";
  auto& S = screen({});
  open();
  prompter::set_current(std::make_shared<test::YesPrompter>());
  test::write_section_again(S, QStringLiteral("a"));
  ASSERT_NE(overlay_phase(), QStringLiteral("idle"));
  EXPECT_TRUE(test::wait_until([&] { return probe(S).ai_action_label()->text() == SETTINGS_MESSAGE; }, 20000))
      << qPrintable(probe(S).ai_action_label()->text());
  EXPECT_EQ(overlay_phase(), QStringLiteral("idle"));
  EXPECT_EQ(S.import_workflow().waiting_import_sections(), QStringList{"a"});
  EXPECT_EQ(state_of("a"), "EMPTY " + WAITING);
}

TEST_F(ImportResumeTest, OpeningWithAReadyModelWritesTheWaitingSectionsAndNoOther) {
  ASSERT_TRUE(make_ready(true));
  Model.chat({ModelServerStandIn::chat_reply(
      "Asha Trust helps every child in its districts learn to read, with reading camps run by village volunteers.",
      800)});
  auto& S = screen([] { return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)); });
  open();
  const QString C = state_of("c");
  const QString Kept = probe(S).editor()->toPlainText();
  ASSERT_TRUE(test::wait_until([&] { return S.import_workflow().import_generation() != nullptr; }));
  ImportGenerationController* Run = S.import_workflow().import_generation();
  // While the run writes, a further attempt starts nothing.
  EXPECT_FALSE(S.import_workflow().resume_import_if_model_ready(true));
  EXPECT_EQ(S.import_workflow().import_generation(), Run);
  ASSERT_TRUE(test::wait_until([&] { return !Run->is_running(); }, 20000));
  test::spin(50);
  EXPECT_FALSE(state_of("a").startsWith("EMPTY ")) << qPrintable(state_of("a"));
  // Written, it no longer says it waits for the model.
  EXPECT_FALSE(state_of("a").contains(WAITING)) << qPrintable(state_of("a"));
  EXPECT_TRUE(S.import_workflow().waiting_import_sections().isEmpty());
  EXPECT_EQ(state_of("b"), "EMPTY " + WAITING);
  EXPECT_EQ(state_of("c"), C);
  EXPECT_EQ(state_of("d"), "FILLED ");
  EXPECT_FALSE(Model.bodies().empty());
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("Kept text of d"));
  EXPECT_NE(probe(S).editor()->toPlainText(), Kept);
  // The stored plan carries what was written.
  const auto Stored = load_plan(Proposals.get_by_id(*S.open_proposal().record()->Id)->ImportPlanJson);
  ASSERT_TRUE(Stored);
  EXPECT_NE(Stored->item("a")->Marker, QStringLiteral("EMPTY"));
  EXPECT_EQ(Stored->item("b")->Marker, QStringLiteral("EMPTY"));
}

// A long text is read in on a worker: the waiting sections are not written while it is read
// (they would go into the empty editor, under the text read), and are written once it is in.
TEST_F(ImportResumeTest, OpeningALongTextWritesTheWaitingSectionsOnceItIsReadIn) {
  ASSERT_TRUE(make_ready(true));
  Model.chat({ModelServerStandIn::chat_reply(
      "Asha Trust helps every child in its districts learn to read, with reading camps run by village volunteers.",
      0)});
  auto& S = screen([] { return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)); });
  {
    // The worker reads the stored text only once the test lets it; a failing assertion lets it go too.
    struct ReadingsHeld {
      ReadingsHeld() { ZozozuviVazazScreen::hold_text_readings(true); }
      ~ReadingsHeld() { ZozozuviVazazScreen::hold_text_readings(false); }
    } Held;
    open(true);
    ASSERT_TRUE(S.is_reading_text()) << "the text is short enough to be read at once";
    test::spin(100);  // the attempt the opening asked for, at the loop's next turn
    EXPECT_EQ(S.import_workflow().import_generation(), nullptr) << "the sections were written while the text was read";
    EXPECT_EQ(S.import_workflow().waiting_import_sections(), QStringList{"a"});
  }
  ASSERT_TRUE(test::wait_until([&] { return !S.is_reading_text(); }, 60000)) << "the stored text was never read in";
  ASSERT_TRUE(test::wait_until([&] { return S.import_workflow().import_generation() != nullptr; }, 20000))
      << "the waiting sections were not written once the text was in";
  ImportGenerationController* Run = S.import_workflow().import_generation();
  ASSERT_TRUE(test::wait_until([&] { return !Run->is_running(); }, 20000));
  test::spin(50);
  EXPECT_FALSE(state_of("a").startsWith("EMPTY ")) << qPrintable(state_of("a"));
  EXPECT_TRUE(S.import_workflow().waiting_import_sections().isEmpty());
  const QString Shown = probe(S).editor()->toPlainText();
  EXPECT_TRUE(Shown.contains("reading camps run by village volunteers"));
  EXPECT_TRUE(Shown.contains("Kept text of d"));
  EXPECT_TRUE(Shown.contains("Paragraph 699 of the annex"));
}

TEST_F(ImportResumeTest, ReadySignalsBeforeTheLoopTurnsGiveOneAttemptAndTheOfflineDrafterRestsTheSections) {
  ASSERT_TRUE(make_ready(true));
  int Provided = 0;
  auto& S = screen([&Provided]() -> std::shared_ptr<AiTextProvider> {
    ++Provided;
    return std::make_shared<OfflineTextProvider>();
  });
  int StateReports = 0;
  QObject Watcher;
  qz::connect(Manager, &AiModelManager::StateChanged, &Watcher, [&StateReports] { ++StateReports; });
  open();
  EXPECT_EQ(Provided, 0);  // the opening's attempt runs on the next turn of the loop
  ASSERT_TRUE(test::wait_until([&] { return Provided == 1; }));
  EXPECT_EQ(probe(S).ai_action_label()->text(), SETTINGS_MESSAGE);
  probe(S).ai_action_label()->clear();
  for (int Signal = 0; Signal < 3; ++Signal) Q_EMIT Manager->StateChanged(QStringLiteral("ready"));
  EXPECT_EQ(Provided, 1);
  test::spin(100);
  EXPECT_EQ(Provided, 2);
  // The model is ready yet the writer got the offline drafter: the sections rest, told once,
  // and no status check is started that would only bring the same attempt back.
  test::spin(700);
  EXPECT_EQ(Provided, 2);
  EXPECT_EQ(StateReports, 3);
  EXPECT_EQ(probe(S).ai_action_label()->text(), SETTINGS_MESSAGE);
  EXPECT_EQ(overlay_phase(), QStringLiteral("idle"));
  EXPECT_EQ(S.import_workflow().import_generation(), nullptr);
  EXPECT_EQ(state_of("a"), "EMPTY " + WAITING);
  EXPECT_EQ(state_of("d"), "FILLED ");
}


// Restores the version labelled RestoreLabel in the history, Yes to its question, and records the
// boxes it was told.
class RestoringPrompter : public Prompter {
 public:
  QString RestoreLabel;
  QStringList Told;
  int exec_dialog(QDialog& Dialog) override {
    EXPECT_TRUE(test::restore_in_history(Dialog, RestoreLabel)) << qPrintable(RestoreLabel);
    return QDialog::Rejected;
  }
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return 0;
  }
  void information(QWidget*, const QString& Title, const QString&) override { Told << Title; }
};

// The model wrote the sections that waited; a version taken before, restored, leaves them empty
// again: straight after the restore the plan has them waiting, and the model, still ready, writes
// them again without the writer doing anything. The section written before the import stays.
TEST_F(ImportResumeTest, SectionsTheModelWroteThatARestoreEmptiesAreWrittenAgain) {
  ASSERT_TRUE(make_ready(true));
  const std::string Reply =
      "Asha Trust helps every child in its districts learn to read, with reading camps run by village volunteers.";
  Model.chat({ModelServerStandIn::chat_reply(Reply, 200)});
  auto Ask = std::make_shared<RestoringPrompter>();
  prompter::set_current(Ask);
  auto& S = screen([] { return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)); });
  open();
  // Taken before the loop turns, so before the writing the opening asked for.
  S.open_proposal().create_version(QStringLiteral("As opened"), QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL));
  // Written, and the import's writing and its check over.
  const auto written_once_more = [&] {
    return test::wait_until(
        [&] {
          const ImportGenerationController* Run = S.import_workflow().import_generation();
          return !state_of("a").startsWith("EMPTY ") && (Run == nullptr || !Run->is_running()) &&
                 overlay_phase() == QStringLiteral("idle");
        },
        30000);
  };
  ASSERT_TRUE(written_once_more()) << qPrintable(state_of("a"));
  ASSERT_TRUE(probe(S).editor()->toPlainText().contains(QString::fromStdString(Reply)));
  const std::size_t Asked = Model.bodies().size();

  Ask->RestoreLabel = QStringLiteral("As opened");
  probe(S).history_button()->click();
  ASSERT_EQ(Ask->Told, QStringList{"Restored"});
  EXPECT_FALSE(probe(S).editor()->toPlainText().contains(QString::fromStdString(Reply)));
  EXPECT_EQ(state_of("a"), "EMPTY " + WAITING);
  EXPECT_EQ(state_of("c"), "EMPTY " + WAITING);
  EXPECT_EQ(state_of("d"), "FILLED ");
  EXPECT_EQ(S.import_workflow().waiting_import_sections(), (QStringList{"a", "c"}));
  const auto Stored = load_plan(Proposals.get_by_id(*S.open_proposal().record()->Id)->ImportPlanJson);
  ASSERT_TRUE(Stored);
  EXPECT_EQ(Stored->item("a")->Marker + " " + Stored->item("a")->Reason, "EMPTY " + WAITING);

  ASSERT_TRUE(written_once_more()) << "the sections a restore emptied are written again";
  EXPECT_GT(Model.bodies().size(), Asked);
  EXPECT_FALSE(state_of("a").startsWith("EMPTY ")) << qPrintable(state_of("a"));
  EXPECT_TRUE(S.import_workflow().waiting_import_sections().isEmpty());
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains(QString::fromStdString(Reply)));
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("Kept text of d"));
}

// The local model, its every reply held until the test lets it go.
class HeldModel : public QwenTextProvider {
 public:
  explicit HeldModel(QString Reply)
      : QwenTextProvider(QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)), reply_(std::move(Reply)) {}
  std::optional<QString> complete(const QString&, const QString&, int, double) override {
    std::unique_lock Lock(mutex_);
    ++asked_;
    changed_.notify_all();
    changed_.wait(Lock, [this] { return !is_held_; });
    return reply_;
  }
  std::optional<std::vector<ai_text_provider::Embedding>> embed(const QStringList&) override { return std::nullopt; }
  void release() {
    const std::lock_guard Lock(mutex_);
    is_held_ = false;
    changed_.notify_all();
  }
  int asked() const {
    const std::lock_guard Lock(mutex_);
    return asked_;
  }

 private:
  const QString reply_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool is_held_ = true;
  int asked_ = 0;
};

// The model is writing a waiting section when a version that holds that section's text is
// restored: the model's answer, for the text the restore replaced, is dropped. Straight after the
// restore the import writes nothing and neither its layer nor the status line says it does, and
// the section reads as restored text to check, in the editor, the plan and the store, also once
// the answer has come.
TEST_F(ImportResumeTest, AnAnswerTheModelWroteForTheTextARestoreReplacedIsDropped) {
  ASSERT_TRUE(make_ready(true));
  auto Ask = std::make_shared<RestoringPrompter>();
  prompter::set_current(Ask);
  const QString Reply = QStringLiteral(
      "Asha Trust helps every child in its districts learn to read, with reading camps run by village volunteers.");
  auto Drafter = std::make_shared<HeldModel>(Reply);
  // The held answer goes free however the test ends: the screen's end joins the run's worker.
  const std::unique_ptr<HeldModel, void (*)(HeldModel*)> Release(Drafter.get(), [](HeldModel* Held) { Held->release(); });
  auto& S = screen([Drafter]() -> std::shared_ptr<AiTextProvider> { return Drafter; });
  ImportPlan Plan;
  Plan.Items = {item("a", "EMPTY", WAITING), item("d", "FILLED", "")};
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                 import_flow::SlotLists{{"a", one_slot("a")}, {"d", one_slot("d")}});
  const auto html = [](const QString& TextOfA) {
    QString Html;
    for (const char* Id : {"a", "d"})
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1><p><a name=\"qz-slot-%1-0\">%2</a></p>")
                  .arg(QLatin1String(Id), *Id == 'd' ? QStringLiteral("Kept text of d") : TextOfA);
    return Html;
  };
  Proposal Record;
  Record.Title = QStringLiteral("Imported");
  Record.ImportKind = QStringLiteral("proposal");
  Record.ContentHtml = html(QString(QChar(0x200B)));
  Record.ImportPlanJson = Plan.to_json();
  Record.Id = Proposals.save(Record);
  Proposal Written = Record;
  Written.ContentHtml = html(QStringLiteral("The text of a that the version kept."));
  Proposals.create_version(Written, QStringLiteral("With a written"), QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL),
                           QStringLiteral("test"), true);
  ASSERT_TRUE(S.open_saved_proposal(int(*Record.Id)));
  ASSERT_TRUE(test::wait_until([&] { return Drafter->asked() > 0; }, test::GENEROUS_WAIT_MS)) << "the model writes nothing";
  ImportGenerationController* Run = S.import_workflow().import_generation();
  ASSERT_NE(Run, nullptr);
  ASSERT_EQ(Run->running_workers().size(), 1u);
  const QPointer<QThread> Worker = Run->running_workers().front();

  Ask->RestoreLabel = QStringLiteral("With a written");
  probe(S).history_button()->click();
  ASSERT_EQ(Ask->Told, QStringList{"Restored"});
  const QString Restored = probe(S).editor()->toPlainText();
  ASSERT_TRUE(Restored.contains(QStringLiteral("The text of a that the version kept.")));
  const std::string AsRestored = "REVIEW " + std::string(pms::RESTORED_SECTION_REASON);
  const ImportGenerationController* Writing = S.import_workflow().import_generation();
  EXPECT_TRUE(Writing == nullptr || !Writing->is_running()) << "the import still writes";
  EXPECT_EQ(overlay_phase().toStdString(), "idle");
  EXPECT_EQ(state_of("a").toStdString(), AsRestored);
  EXPECT_FALSE(probe(S).ai_action_label()->text().startsWith(QStringLiteral("Writing ")))
      << probe(S).ai_action_label()->text().toStdString();

  Drafter->release();
  ASSERT_TRUE(test::wait_until([&] { return Worker.isNull(); }, test::GENEROUS_WAIT_MS)) << "the model's answer never came";
  EXPECT_EQ(probe(S).editor()->toPlainText().toStdString(), Restored.toStdString());
  EXPECT_FALSE(probe(S).editor()->toPlainText().contains(Reply));
  EXPECT_EQ(state_of("a").toStdString(), AsRestored);
  EXPECT_EQ(state_of("d").toStdString(), "FILLED ");
  EXPECT_TRUE(S.import_workflow().waiting_import_sections().isEmpty());
  ASSERT_TRUE(test::saves_settle(S.open_proposal(), 20000));
  const std::optional<Proposal> Stored = Proposals.get_by_id(*Record.Id);
  ASSERT_TRUE(Stored);
  EXPECT_FALSE(Stored->ContentHtml.contains(Reply));
  const auto StoredPlan = load_plan(Stored->ImportPlanJson);
  ASSERT_TRUE(StoredPlan);
  EXPECT_EQ(QString(StoredPlan->item("a")->Marker + " " + StoredPlan->item("a")->Reason).toStdString(), AsRestored);
}

// Says Ok to the question before a section with text is written again.
class RegeneratePrompter : public Prompter {
 public:
  std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget*, QMessageBox::Icon, const QString&,
                                                                  const QString&, QMessageBox::StandardButtons,
                                                                  const QString&) override {
    return {QMessageBox::Ok, false};
  }
};

// The model gets ready while the Sections tab's queue drafts a waiting section: nothing of the
// import writes meanwhile, and once the queue has ended the model writes the section still
// waiting, never the one the queue drafted.
TEST_F(ImportResumeTest, AModelReadyWhileTheSectionQueueDraftsWritesOnlyWhatStillWaitsOnceItEnds) {
  ASSERT_TRUE(make_ready(false)) << "a local model is ready on this machine";
  prompter::set_current(std::make_shared<RegeneratePrompter>());
  auto Drafter = std::make_shared<test::FakeProvider>();
  Drafter->hold();
  // The held draft goes free however the test ends: the screen's end joins the queue's worker.
  const std::unique_ptr<test::FakeProvider, void (*)(test::FakeProvider*)> Release(
      Drafter.get(), [](test::FakeProvider* Held) { Held->release(); });
  auto IsModelsTurn = std::make_shared<bool>(false);
  auto& S = screen([Drafter, IsModelsTurn]() -> std::shared_ptr<AiTextProvider> {
    if (*IsModelsTurn) return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL));
    return Drafter;
  });
  ImportPlan Plan;
  Plan.Items = {item("a", "EMPTY", WAITING), item("e", "EMPTY", WAITING)};
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                 import_flow::SlotLists{{"a", one_slot("a")}, {"e", one_slot("e")}});
  QString Html;
  for (const char* Id : {"a", "e"})
    Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1><p><a name=\"qz-slot-%1-0\">%2</a></p>")
                .arg(QLatin1String(Id), QString(QChar(0x200B)));
  Proposal Record;
  Record.Title = QStringLiteral("Imported");
  Record.ImportKind = QStringLiteral("proposal");
  Record.ContentHtml = Html;
  Record.ImportPlanJson = Plan.to_json();
  ASSERT_TRUE(S.open_saved_proposal(int(Proposals.save(Record))));
  test::spin(50);  // the attempt the opening asked for

  probe(S).sections_panel()->select_sections({QStringLiteral("Heading a")});
  probe(S).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return Drafter->running() > 0; }, 10000)) << "the queue drafts Heading a";
  test::OllamaStandIn Installed;  // the server's executable is on the machine again
  ASSERT_TRUE(make_ready(true));
  *IsModelsTurn = true;
  Model.chat({ModelServerStandIn::chat_reply(
      "Asha Trust helps every child in its districts learn to read, with reading camps run by village volunteers.",
      800)});
  Q_EMIT Manager->StateChanged(QStringLiteral("ready"));
  test::spin(200);
  EXPECT_EQ(S.import_workflow().import_generation(), nullptr) << "the import wrote while the queue drafted";

  Drafter->release();
  ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 20000));
  ASSERT_TRUE(test::wait_until([&] { return S.import_workflow().import_generation() != nullptr; }, 10000))
      << "the section still waiting is written once the queue has ended";
  ImportGenerationController* Run = S.import_workflow().import_generation();
  ASSERT_TRUE(test::wait_until([&] { return !Run->is_running(); }, 20000));
  test::spin(50);
  EXPECT_EQ(state_of("a"), "REVIEW " + QString::fromUtf8(DRAFTED_IMPORT_SECTION_REASON));
  EXPECT_FALSE(state_of("e").startsWith("EMPTY ")) << qPrintable(state_of("e"));
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("Draft of Heading a."));
}

// Answers every box with its first button (Yes), or its last when told; keeps what it showed.
class AnsweringPrompter : public Prompter {
 public:
  int ask(QWidget*, const Box& Question) override {
    Asked << Question.Title + " | " + Question.Text;
    EXPECT_TRUE(Question.IsPlainText);
    return IsYes ? 0 : int(Question.Buttons.size()) - 1;
  }
  std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget*, QMessageBox::Icon, const QString& Title,
                                                                  const QString& Text, QMessageBox::StandardButtons,
                                                                  const QString&) override {
    Asked << Title + " | " + Text;
    return {QMessageBox::Ok, false};
  }
  bool IsYes = true;
  QStringList Asked;
};

// "✨ AI Polish All" on an imported proposal without a stored outline.
class ImportRegenerateTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    Proposals.delete_for_organization();
    test::save_organisation_name(QStringLiteral("Riverbank Trust"));
    prompter::set_current(Ask);
  }
  void TearDown() override {
    Provider->release();
    Screen.reset();
    prompter::set_current(nullptr);
  }
  ZozozuviVazazScreen& open(const QString& Html, std::optional<std::int64_t> GrantCallId = std::nullopt) {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Screen->ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
    Proposal Record;
    Record.Title = QStringLiteral("Water for Kheri");
    Record.ContentHtml = Html;
    Record.ImportedFrom = QStringLiteral("kheri <b>2023</b>.docx");
    Record.ImportKind = QStringLiteral("proposal");
    Record.GrantCallId = GrantCallId;
    EXPECT_TRUE(Screen->open_saved_proposal(int(Proposals.save(Record))));
    return *Screen;
  }
  QStringList versions() const {
    QStringList Labels;
    for (const ProposalVersion& V : Proposals.list_versions(*Screen->open_proposal().record()->Id))
      Labels << V.Label + " | " + V.Trigger;
    return Labels;
  }

  std::shared_ptr<AnsweringPrompter> Ask = std::make_shared<AnsweringPrompter>();
  std::shared_ptr<test::FakeProvider> Provider = std::make_shared<test::FakeProvider>();
  ProposalRepository Proposals;
  GrantCallRepository Calls;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

const QString SECTIONS_HTML = QStringLiteral(
    "<h1>Budget</h1><p>Pumps and pipes.</p><h2>Specific Objectives</h2><p>Forty villages.</p>"
    "<h1>Objectives</h1><p>Safe water.</p>");

TEST_F(ImportRegenerateTest, NoRecognisedSectionTellsWhyAndStartsNothing) {
  auto& S = open("<p>Only a paragraph of the imported file.</p>");
  S.ai_writing().on_ai_polish_all_clicked();
  EXPECT_EQ(Ask->Asked,
            QStringList{QStringLiteral(u"AI Polish All | There are no recognised sections to regenerate yet.\n\nNothing "
                                       u"in kheri <b>2023</b>.docx was detected as a proposal section heading, so "
                                       u"there is nothing to rewrite section by section.\n\nTick the sections you "
                                       u"want in the 📋 Sections tab (or select a heading and apply H1), then click "
                                       u"✨ AI Polish All again.")});
  EXPECT_EQ(S.ai_writing().generation_queue(), nullptr);
  EXPECT_TRUE(versions().isEmpty());
}

TEST_F(ImportRegenerateTest, TheWarningNamesTheSourceAndTheCallAndOnlyYesRewrites) {
  GrantCall Call;
  Call.Title = QStringLiteral("Clean Water Fund");
  const std::int64_t CallId = Calls.save(Call);
  struct Case {
    const char* Name;
    std::optional<std::int64_t> CallId;
    bool IsYes;
    QString Middle;
  };
  const std::vector<Case> Cases = {
      {"no call, cancelled", std::nullopt, false,
       ". No grant call is linked, so donor-specific detail will be generic."},
      {"linked call, accepted", CallId, true, " and the linked grant call \"Clean Water Fund\"."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Ask->Asked.clear();
    Ask->IsYes = C.IsYes;
    Provider->hold();
    auto& S = open(SECTIONS_HTML, C.CallId);
    S.ai_writing().on_ai_polish_all_clicked();
    ASSERT_EQ(Ask->Asked.size(), 1);
    EXPECT_EQ(Ask->Asked[0],
              QStringLiteral(u"Regenerate Imported Proposal | Rewrite all 3 section(s) of this imported proposal?\n\n"
                             u"Every section of kheri <b>2023</b>.docx will be rewritten from \"Riverbank Trust\"") +
                  C.Middle +
                  QStringLiteral(u"\n\nA version is saved first — 🕒 History restores the imported text, and Ctrl+Z "
                                 u"undoes one section at a time."));
    if (!C.IsYes) {
      EXPECT_EQ(S.ai_writing().generation_queue(), nullptr);
      EXPECT_TRUE(versions().isEmpty());
      Provider->release();
      continue;
    }
    EXPECT_EQ(versions(), QStringList{QStringLiteral(u"Before AI regenerate · imported kheri <b>2023</b>.docx | "
                                                     u"auto-before-polish")});
    ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
    // A second click while the queue writes asks nothing.
    S.ai_writing().on_ai_polish_all_clicked();
    EXPECT_EQ(Ask->Asked.size(), 1);
    Provider->release();
    ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 6000));
    QStringList Written;
    for (const auto& Each : Provider->calls()) Written << Each.Name;
    EXPECT_EQ(Written, (QStringList{"Objectives", "Specific Objectives", "Budget"}));
    // Writing one of them again does not warn a second time for this proposal.
    probe(S).sections_panel()->select_sections({"Budget"});
    probe(S).sections_panel()->generate_button->click();
    ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 6000));
    EXPECT_EQ(Ask->Asked.size(), 1) << qPrintable(Ask->Asked.join("\n"));
  }
}

}  // namespace
}  // namespace qz
