#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <optional>

#include "core/ai_model_manager.h"
#include "core/qt_connect.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/report.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/imported_proposal.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/toast_texts.h"
#include "services/ai/text_provider.h"
#include "services/import/writing/flow.h"
#include "support/model_server_stand_in.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/yes_prompter.h"
#include "utils/regex.h"
#include "widgets/prompter.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/queue.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

const QString GOOD = QStringLiteral("Our village water committees repair every hand pump within two days and keep a "
                                    "record of each repair.");
const QString META = QStringLiteral("Here is the section about the water work in the villages of the district.");
const QString MARKDOWN = QStringLiteral("**Water** for every family in the villages of the district is what we build.");
// A written section that passes the check beside one the model writes (whose answer is GOOD).
const QString OTHER = QStringLiteral("The district's schools teach every child to read with books in their own language.");
const QString META_LINE = QStringLiteral(
    "Automatic check: talks about the task instead of writing it (no 'Here is', 'As an AI', 'Note:')");
const QString MISSING_LINE = QStringLiteral("Automatic check: the text did not reach the document");
const QString REWRITE_VERSION = QStringLiteral("Before automatic rewrite");
const QString DEADLINE_NOTE =
    QStringLiteral(u"The automatic check stopped after 15 seconds — sections it did not reach are kept as written.");

// One section of the imported proposal: its heading in the document unless told otherwise, and
// one slot holding Text unless it has no slots.
struct Section {
  QString Id;
  QString Text{};
  QString Marker = QStringLiteral("FILLED");
  QString Action = QStringLiteral("FILL_AI");
  bool HasSlot = true;
  bool HasHeading = true;
};

QString slot_text(const QTextDocument& Document, const QString& Anchor) {
  const auto Anchors = import_flow::anchor_map(Document);
  return Anchors.contains(Anchor) ? Anchors.value(Anchor).text() : QStringLiteral("(gone)");
}

// Text typed over the slot's whole paragraph in the slot's own format, which keeps its anchor.
void type_over_slot(QTextDocument& Document, const QString& Anchor, const QString& Text) {
  QTextCursor Cursor(import_flow::anchor_map(Document).value(Anchor));
  const QTextCharFormat Format = Cursor.charFormat();
  Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Cursor.insertText(Text, Format);
}

class ImportFinishTest : public test::ImportedScreenTest {
 protected:
  ZozozuviVazazScreen& open(const std::vector<Section>& Sections) {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    QString Html;
    ImportPlan Plan;
    import_flow::SlotLists Slots;
    for (const Section& S : Sections) {
      if (S.HasHeading) Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1>").arg(S.Id);
      const QString Anchor = QStringLiteral("qz-slot-%1-0").arg(S.Id);
      if (S.HasSlot) {
        Html += QStringLiteral("<p><a name=\"%1\">%2</a></p>").arg(Anchor, S.Text.isEmpty() ? QStringLiteral("\u200B") : S.Text);
        Slots.emplace_back(S.Id, std::vector<SlotInfo>{SlotInfo{Anchor, S.Id, 0, "paragraph"}});
      }
      PlanItem Item;
      Item.SourceId = S.Id;
      Item.Heading = QStringLiteral("Heading ") + S.Id;
      Item.Action = S.Action;
      Item.Marker = S.Marker;
      Plan.Items.push_back(Item);
    }
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, Slots);
    Id = test::open_imported(*Screen, Proposals, Html, Plan);
    return *Screen;
  }
  std::optional<ImportPlan> stored_plan() { return load_plan(Proposals.get_by_id(Id)->ImportPlanJson); }
  // The rewrite rounds the import's check started on the open proposal: each saves a version of
  // its own before it empties the failing sections.
  int rewrite_rounds() {
    int Rounds = 0;
    for (const ProposalVersion& Version : Proposals.list_versions(Id))
      if (Version.Label == REWRITE_VERSION) ++Rounds;
    return Rounds;
  }
  static bool is_model_ready() { return AiModelManager::instance()->state() == AiModelState::READY; }
  static QString score_line(const ImportPlan& Plan) {
    const json_text::Json* Line = Plan.extra(QStringLiteral("score_line"));
    return Line && Line->is_string() ? QString::fromStdString(Line->get<std::string>()) : QString();
  }
};

TEST_F(ImportFinishTest, WithoutTheModelTheProblemsAreMarkedAtOnceAndTheImportEnds) {
  struct Case {
    const char* Name;
    std::vector<Section> Sections;
    // SourceId, marker and reason expected after the finish.
    std::vector<std::tuple<QString, QString, QString>> Items;
    QStringList PlanNotes;
    bool IsToast;
  };
  const std::vector<Case> Cases = {
      {"a passing check changes no marker and shows no toast", {{"a", GOOD}}, {{"a", "FILLED", ""}}, {}, false},
      {"a failing section is marked with its reason",
       {{"a", GOOD}, {"b", META}},
       {{"a", "FILLED", ""}, {"b", "REVIEW", META_LINE}},
       {},
       true},
      {"a section without slots is marked too", {{"a", GOOD}, {"b", "", "FILLED", "FILL_AI", false}},
       {{"b", "REVIEW", MISSING_LINE}}, {}, true},
      {"an empty section stays empty and gains the reason",
       {{"a", GOOD}, {"b", MARKDOWN, "EMPTY"}},
       {{"b", "EMPTY", "Automatic check: contains formatting symbols"}},
       {},
       true},
      {"a missing heading is one note on the plan",
       {{"a", GOOD}, {"z", GOOD, "FILLED", "KEEP", true, false}},
       {{"a", "FILLED", ""}, {"z", "REVIEW", MISSING_LINE}},
       {"Automatic check: a heading is missing or out of order"},
       true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& S = open(C.Sections);
    if (is_model_ready()) GTEST_SKIP() << "a local model is ready on this machine";
    // Twice: the same problems found again add no second note.
    test::finish_import(S);
    test::finish_import(S);
    const ImportPlan& Plan = *S.open_proposal().import_plan();
    for (const auto& [ItemId, Marker, Reason] : C.Items) {
      const PlanItem* Item = Plan.item(ItemId);
      EXPECT_EQ(Item->Marker, Marker) << qPrintable(ItemId);
      EXPECT_EQ(Item->Reason, Reason) << qPrintable(ItemId);
      EXPECT_EQ(Item->Notes, Reason.isEmpty() ? QStringList() : QStringList{Reason}) << qPrintable(ItemId);
    }
    EXPECT_EQ(Plan.Notes, C.PlanNotes);
    EXPECT_EQ(rewrite_rounds(), 0);
    EXPECT_TRUE(score_line(Plan).startsWith("Proposal strength ")) << qPrintable(score_line(Plan));
    EXPECT_TRUE(score_line(Plan).contains(regex::make(QStringLiteral(R"(^Proposal strength \d\.\d / 5)"))));
    const std::optional<ImportPlan> Stored = stored_plan();
    ASSERT_TRUE(Stored);
    EXPECT_EQ(Stored->to_json(), Plan.to_json());
    ASSERT_NE(test::import_progress_layer(S), nullptr);
    EXPECT_EQ(test::import_progress_layer(S)->phase(), QStringLiteral("idle"));
    const QTimer* Watchdog = test::import_timer(S, "ImportCheckWatchdog");
    ASSERT_NE(Watchdog, nullptr);
    EXPECT_FALSE(Watchdog->isActive());
    EXPECT_EQ(Watchdog->interval(), 15000);
    const QString Toast = QStringLiteral(u"Import written — ") + Plan.summary_text() +
                          QStringLiteral(u". Check the ⚠ sections before you send it.");
    const QStringList Toasts = test::toast_texts_over(S);
    EXPECT_EQ(Toasts.count(Toast), C.IsToast ? 2 : 0) << qPrintable(Toasts.join(" | "));
    EXPECT_EQ(test::toast_actions_over(S, "View report").size(), C.IsToast ? 2 : 0);
  }
}

TEST_F(ImportFinishTest, NothingScoredKeepsTheEarlierScoreLine) {
  auto& S = open({{"a", "", "EMPTY"}});
  S.open_proposal().set_plan_extra("score_line", "Proposal strength 3.0 / 5");
  test::finish_import(S);
  EXPECT_EQ(score_line(*S.open_proposal().import_plan()), QStringLiteral("Proposal strength 3.0 / 5"));
  auto& T = open({{"a", "", "EMPTY"}});
  test::finish_import(T);
  EXPECT_EQ(T.open_proposal().import_plan()->extra("score_line"), nullptr);
  // The empty section still asks for a look.
  EXPECT_EQ(test::toast_actions_over(T, "View report").size(), 1);
  test::toast_actions_over(T, "View report").value(0)->click();
  ASSERT_NE(test::shown_import_report(T), nullptr);
  EXPECT_EQ(test::shown_import_report(T)->plan(), T.open_proposal().import_plan());
}

TEST_F(ImportFinishTest, ACheckThatFailsIsNotedAndTheFinishStillScoresAndSaves) {
  auto& S = open({{"a", GOOD}});
  S.open_proposal().set_plan_extra("slots", "not slot lists");
  test::finish_import(S);
  EXPECT_EQ(S.open_proposal().import_plan()->Notes,
            QStringList{QStringLiteral(u"The automatic check could not run — the sections are kept as written.")});
  EXPECT_TRUE(score_line(*S.open_proposal().import_plan()).startsWith("Proposal strength "));
  EXPECT_EQ(stored_plan()->Notes, S.open_proposal().import_plan()->Notes);
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Marker, QStringLiteral("FILLED"));
  ASSERT_NE(test::import_progress_layer(S), nullptr);
  EXPECT_EQ(test::import_progress_layer(S)->phase(), QStringLiteral("idle"));
}

TEST_F(ImportFinishTest, ACheckPastItsDeadlineIsNotedAndCountsAsPassed) {
  auto& S = open({{"a", GOOD}, {"b", META}});
  // Nothing but this setter shortens a check's time limit.
  S.import_workflow().set_import_check_limit_s(-1.0);
  test::finish_import(S);
  // The check stopped at its deadline, and what it did not reach counts as passed: "b" talks
  // about the task and is neither marked nor given a reason.
  EXPECT_EQ(S.open_proposal().import_plan()->Notes, QStringList{DEADLINE_NOTE});
  EXPECT_EQ(S.open_proposal().import_plan()->item("b")->Marker, QStringLiteral("FILLED"));
  EXPECT_TRUE(S.open_proposal().import_plan()->item("b")->Reason.isEmpty());
  ImportPlan Cleared = *S.open_proposal().import_plan();
  Cleared.Notes.clear();
  S.open_proposal().set_import_plan(std::move(Cleared));
  test::finish_import(S);
  EXPECT_EQ(S.open_proposal().import_plan()->Notes, QStringList{DEADLINE_NOTE});
  EXPECT_EQ(S.open_proposal().import_plan()->item("b")->Marker, QStringLiteral("FILLED"));
  EXPECT_TRUE(S.open_proposal().import_plan()->item("b")->Reason.isEmpty());
}

TEST_F(ImportFinishTest, TheWatchdogEndsOnlyACheckThatIsStillShowing) {
  const QString Overdue =
      QStringLiteral(u"The automatic check took too long and was stopped — the sections are kept as written.");
  auto& S = open({{"a", GOOD}});
  // A finish whose check passed puts the progress layer over the editor and leaves no note.
  test::finish_import(S);
  ImportProgressOverlay* Overlay = test::import_progress_layer(S);
  ASSERT_NE(Overlay, nullptr);
  ASSERT_TRUE(S.open_proposal().import_plan()->Notes.isEmpty());
  const auto fire = [&] { ASSERT_TRUE(test::fire_import_timer(S, "ImportCheckWatchdog")); };
  Overlay->show_writing_many({"a"}, 0, 1, {"Heading a"});
  probe(S).ai_action_label()->setText("Writing sections: 0 of 1 done");
  fire();
  EXPECT_EQ(Overlay->phase(), QStringLiteral("writing"));
  EXPECT_TRUE(S.open_proposal().import_plan()->Notes.isEmpty());
  EXPECT_EQ(probe(S).ai_action_label()->text(), QStringLiteral("Writing sections: 0 of 1 done"));

  Overlay->show_checking();
  fire();
  EXPECT_EQ(Overlay->phase(), QStringLiteral("idle"));
  EXPECT_TRUE(probe(S).ai_action_label()->text().isEmpty());
  EXPECT_EQ(S.open_proposal().import_plan()->Notes, QStringList{Overdue});
  // The finish saved on the save's worker; the note is stored with what it wrote, or after it.
  ASSERT_TRUE(test::saves_settle(S.open_proposal()));
  EXPECT_EQ(stored_plan()->Notes, QStringList{Overdue});
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Marker, QStringLiteral("FILLED"));
  EXPECT_TRUE(test::toast_texts_over(S).isEmpty());
}

// The shared model manager made ready against a stand-in of the model server, which also
// answers the sections' chats.
class ImportFinishWithModelTest : public ImportFinishTest {
 protected:
  void SetUp() override {
    ImportFinishTest::SetUp();
    prompter::set_current(Yes);
    Server.chat({test::ModelServerStandIn::chat_reply(GOOD.toStdString())});
    Server.embed({test::ModelServerStandIn::status(500)});
    test::use_model_server(Server, 3, AiModelManager::instance());
    ASSERT_EQ(AiModelManager::instance()->ensure_ready(), AiModelState::READY);
  }
  void TearDown() override {
    ImportFinishTest::TearDown();
    prompter::set_current(nullptr);
    // The shared manager goes back to the state of a machine without the model server.
    Ollama.uninstall();
    AiModelManager::instance()->ensure_ready();
    test::forget_model_server();
  }
  ZozozuviVazazScreen& open_ready(const std::vector<Section>& Sections) {
    auto& S = open(Sections);
    S.ai_writing().set_provider_source([] {
      return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_LARGE));
    });
    return S;
  }
  // Lets the rounds run until the import has ended.
  void settle(ZozozuviVazazScreen& S) {
    ASSERT_TRUE(test::wait_until(
        [&] {
          return !(S.import_workflow().import_generation() != nullptr &&
                   S.import_workflow().import_generation()->is_running()) &&
                 test::import_progress_layer(S) != nullptr &&
                 test::import_progress_layer(S)->phase() == QStringLiteral("idle");
        },
        30000));
    test::spin(50);
  }

  // The sections the import's queue starts writing from now on, each with the count of sections
  // its pass writes.
  std::shared_ptr<QList<std::pair<QString, int>>> started_sections(ZozozuviVazazScreen& S) {
    auto Started = std::make_shared<QList<std::pair<QString, int>>>();
    ImportGenerationController* Queue = S.import_workflow().import_generation();
    if (Queue == nullptr) {
      ADD_FAILURE() << "no import queue";
      return Started;
    }
    qz::connect(Queue, &ImportGenerationController::SectionStarted, &S,
                [Started](const QString& SourceId, int, int Total) { Started->append({SourceId, Total}); });
    return Started;
  }

  // Says yes to every question: writing a section again asks first.
  std::shared_ptr<test::YesPrompter> Yes = std::make_shared<test::YesPrompter>();
  test::OllamaStandIn Ollama;
  test::ModelServerStandIn Server;
};

TEST_F(ImportFinishWithModelTest, FailingSectionsWithSlotsAreEmptiedAfterAVersionAndWrittenAgain) {
  auto& S = open_ready({{"a", META}, {"b", "", "FILLED", "FILL_AI", false}, {"c", MARKDOWN}, {"d", GOOD}});
  ASSERT_TRUE(is_model_ready());
  test::finish_import(S);
  EXPECT_EQ(rewrite_rounds(), 1);
  // The round spends one rewrite on each failing section with slots: "a" and "c" are written
  // once more, "b" (no slots) and "d" (passed) not at all.
  const auto Started = started_sections(S);
  EXPECT_EQ(probe(S).ai_action_label()->text(),
            QStringLiteral(u"Checking the result — 2 section(s) did not pass; writing them again…"));
  // The text the round replaces is kept in a version saved before the sections were emptied.
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(Id);
  ASSERT_EQ(Versions.size(), 1u);
  EXPECT_EQ(Versions[0].Label, QStringLiteral("Before automatic rewrite"));
  EXPECT_EQ(Versions[0].Trigger, QStringLiteral("auto-before-regenerate"));
  EXPECT_TRUE(Versions[0].ContentHtml.contains("Here is the section"));
  EXPECT_EQ(slot_text(*probe(S).editor()->document(), "qz-slot-a-0"), QStringLiteral("\u200B"));
  EXPECT_EQ(slot_text(*probe(S).editor()->document(), "qz-slot-c-0"), QStringLiteral("\u200B"));
  EXPECT_EQ(slot_text(*probe(S).editor()->document(), "qz-slot-d-0"), GOOD);
  // The round is on its way: nothing is scored, marked or told yet.
  EXPECT_TRUE(S.import_workflow().import_generation() != nullptr &&
              S.import_workflow().import_generation()->is_running());
  EXPECT_EQ(S.open_proposal().import_plan()->extra("score_line"), nullptr);
  EXPECT_EQ(S.open_proposal().import_plan()->item("b")->Marker, QStringLiteral("FILLED"));
  EXPECT_TRUE(test::toast_texts_over(S).isEmpty());
  settle(S);
  EXPECT_EQ(*Started, (QList<std::pair<QString, int>>{{"a", 2}, {"c", 2}}));
  // The chats asked for the two sections carry what to fix.
  bool IsFeedbackSent = false;
  for (const std::string& Body : Server.bodies()) IsFeedbackSent |= Body.find("talks about the task") != std::string::npos;
  EXPECT_TRUE(IsFeedbackSent);
  // The section without slots never enters a round; once none starts it is marked.
  EXPECT_EQ(S.open_proposal().import_plan()->item("b")->Marker, QStringLiteral("REVIEW"));
  EXPECT_EQ(S.open_proposal().import_plan()->item("b")->Reason, MISSING_LINE);
  EXPECT_FALSE(score_line(*S.open_proposal().import_plan()).isEmpty());
}

// While the import writes into its sections, in a rewrite round as in the first pass, the
// sections cannot be dragged or moved; once the writing ends or is cancelled they can again.
TEST_F(ImportFinishWithModelTest, TheSectionOrderIsLockedWhileTheImportWrites) {
  auto& S = open_ready({{"a", META}, {"d", GOOD}});
  const auto DragMode = [&] { return probe(S).sections_panel()->list_widget->dragDropMode(); };
  EXPECT_TRUE(probe(S).is_section_drag_enabled());
  test::finish_import(S);
  ASSERT_TRUE(S.import_workflow().import_generation() != nullptr &&
              S.import_workflow().import_generation()->is_running());
  EXPECT_FALSE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(DragMode(), QAbstractItemView::NoDragDrop);
  const QString Before = probe(S).editor()->toHtml();
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Heading d", "Heading a");
  EXPECT_EQ(probe(S).editor()->toHtml(), Before);
  EXPECT_TRUE(test::toast_texts_over(S).contains("Sections can be moved once the writing has finished."));
  settle(S);
  EXPECT_TRUE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(DragMode(), QAbstractItemView::InternalMove);

  // Writing a section again locks the order; cancelling that writing unlocks it.
  test::write_section_again(S, "a");
  ASSERT_TRUE(S.import_workflow().import_generation() != nullptr &&
              S.import_workflow().import_generation()->is_running());
  EXPECT_FALSE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(DragMode(), QAbstractItemView::NoDragDrop);
  S.import_workflow().retire_import_generation();
  EXPECT_TRUE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(DragMode(), QAbstractItemView::InternalMove);
}

// While the import writes its own sections, in its first pass as in a rewrite round, ⚡ Generate
// is refused in words, with no batch and no version: two writers would write over each other in
// the same sections. Once the import's writing ends, Generate runs.
TEST_F(ImportFinishWithModelTest, GenerateIsRefusedWhileTheImportWritesItsSections) {
  const QString REFUSED = QStringLiteral(
      "The import is still writing the sections of this proposal. ⚡ Generate is available once it has finished.");
  test::save_organisation_name(QStringLiteral("River Valley Trust"));
  auto& S = open_ready({{"a", META}, {"d", GOOD}});
  const auto ImportWrites = [&] {
    return S.import_workflow().import_generation() != nullptr && S.import_workflow().import_generation()->is_running();
  };
  const auto Batch = [&] { return S.ai_writing().generation_queue(); };
  const auto GenerateVersions = [&] {
    int Count = 0;
    for (const ProposalVersion& Version : Proposals.list_versions(Id))
      Count += Version.Label == QStringLiteral("Before batch section generation");
    return Count;
  };
  // Sections not in the document yet: no question before they are written.
  const auto Generate = [&](const char* Name) {
    Q_EMIT probe(S).sections_panel()->GenerateRequested({QString::fromUtf8(Name)});
  };
  test::finish_import(S);
  ASSERT_TRUE(ImportWrites()) << "the first round rewrites the section that talks about the task";
  Generate("Budget");
  EXPECT_TRUE(test::toast_texts_over(S).contains(REFUSED)) << test::toast_texts_over(S).join(u" | ").toStdString();
  EXPECT_EQ(Batch(), nullptr) << "no batch beside the import's writing";
  // AI Polish All writes every section again (or rewords every paragraph): refused the same way.
  S.ai_writing().on_ai_polish_all_clicked();
  EXPECT_TRUE(test::toast_texts_over(S).contains(
      QStringLiteral("The import is still writing the sections of this proposal. ✨ AI Polish All is available once "
                     "it has finished.")))
      << test::toast_texts_over(S).join(u" | ").toStdString();
  EXPECT_EQ(Batch(), nullptr) << "no rewrite of every section beside the import's writing";
  test::grab_at_window_sizes(S, QStringLiteral("generate_refused_while_the_import_writes_"));
  settle(S);
  ASSERT_TRUE(test::saves_settle(S.open_proposal()));
  EXPECT_EQ(GenerateVersions(), 0) << "no version for a refused Generate";
  for (const ProposalVersion& Version : Proposals.list_versions(Id))
    EXPECT_FALSE(Version.Label.startsWith(QStringLiteral("Before AI"))) << "no version for a refused polish";

  ASSERT_FALSE(ImportWrites());
  Generate("Timeline");
  ASSERT_NE(Batch(), nullptr) << "the import has finished: Generate runs";
  EXPECT_TRUE(Batch()->is_running());
  ASSERT_TRUE(test::saves_settle(S.open_proposal()));
  EXPECT_EQ(GenerateVersions(), 1);
  S.ai_writing().on_cancel_requested();
  EXPECT_TRUE(test::wait_until([&] { return Batch() == nullptr || !Batch()->is_running(); }));
}

TEST_F(ImportFinishWithModelTest, NoRoundStartsOnceTheRoundsOrASectionsRewritesAreUsedUp) {
  // A section kept from the source has nothing for the model to write, so every round ends at
  // once in the next finish: the rounds stop at five.
  auto& S = open_ready({{"a", META, "FILLED", "KEEP"}});
  test::finish_import(S);
  EXPECT_EQ(rewrite_rounds(), import_output_check::MAX_RECHECK_ROUNDS);
  EXPECT_EQ(Proposals.list_versions(Id).size(), std::size_t(import_output_check::MAX_RECHECK_ROUNDS));
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Marker, QStringLiteral("REVIEW"));
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Reason, MISSING_LINE);
  EXPECT_EQ(test::toast_actions_over(S, "View report").size(), 1);

  // A section that has used its rewrites, the writer's own retries included, is left out: here
  // the section's writer spends them all on writing it again, every answer talking about the
  // task; then the writer types such a text into it, and the next finish writes nothing again.
  auto& T = open_ready({{"a", META}});
  Server.chat({test::ModelServerStandIn::chat_reply(META.toStdString())});
  const std::size_t ChatsBefore = Server.bodies().size();
  test::write_section_again(T, "a");
  settle(T);
  EXPECT_EQ(Server.bodies().size() - ChatsBefore, std::size_t(import_output_check::MAX_ATTEMPTS));
  type_over_slot(*probe(T).editor()->document(), "qz-slot-a-0", META);
  test::finish_import(T);
  EXPECT_EQ(Server.bodies().size() - ChatsBefore, std::size_t(import_output_check::MAX_ATTEMPTS));
  EXPECT_EQ(rewrite_rounds(), 0);
  // The one version is the one writing the section again saved first.
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(Id);
  ASSERT_EQ(Versions.size(), 1u);
  EXPECT_EQ(Versions[0].Label, QStringLiteral(u"Before writing again · Heading a"));
  EXPECT_EQ(T.open_proposal().import_plan()->item("a")->Reason, META_LINE);
  EXPECT_EQ(slot_text(*probe(T).editor()->document(), "qz-slot-a-0"), META);
}

// When a pass's queue has written its last section, the pass's check is queued: until it runs
// the import still counts as writing, so the order stays locked in between.
TEST_F(ImportFinishWithModelTest, TheOrderStaysLockedWhileAPassesCheckIsQueued) {
  auto& S = open_ready({{"a", META}, {"d", GOOD}});
  test::write_section_again(S, "a");
  ImportGenerationController* Queue = S.import_workflow().import_generation();
  ASSERT_TRUE(Queue != nullptr && Queue->is_running());
  struct Seen {
    bool IsQueueRunning;
    bool IsFinishQueued;
    bool IsLocked;
  };
  // What the import last said of its writing.
  bool IsImportWriting = true;
  qz::connect(&S.import_workflow(), &ImportWorkflow::WritingChanged, &S,
              [&IsImportWriting](bool IsWriting) { IsImportWriting = IsWriting; });
  std::optional<Seen> AtEnd;
  qz::connect(Queue, &ImportGenerationController::QueueFinished, &S, [&] {
    // The import writes while its queue does not: its finish is what is queued.
    AtEnd = Seen{Queue->is_running(), IsImportWriting && !Queue->is_running(), !probe(S).is_section_drag_enabled()};
  });
  ASSERT_TRUE(test::wait_until([&] { return AtEnd.has_value(); }, 30000));
  EXPECT_FALSE(AtEnd->IsQueueRunning);
  EXPECT_TRUE(AtEnd->IsFinishQueued);
  EXPECT_TRUE(AtEnd->IsLocked);
  settle(S);
  EXPECT_TRUE(probe(S).is_section_drag_enabled());
}

// The turn between a pass's last section written and its queue's end is still the pass's: the
// import never says it stopped writing in between, so the sections stay locked and ⚡ Generate
// asked in that turn is refused.
TEST_F(ImportFinishWithModelTest, TheTurnAfterThePassesLastSectionIsStillItsWriting) {
  const QString REFUSED = QStringLiteral(
      "The import is still writing the sections of this proposal. ⚡ Generate is available once it has finished.");
  test::save_organisation_name(QStringLiteral("River Valley Trust"));
  auto& S = open_ready({{"a", META}, {"d", OTHER}});
  test::write_section_again(S, "a");
  ImportGenerationController* Queue = S.import_workflow().import_generation();
  ASSERT_TRUE(Queue != nullptr && Queue->is_running());
  bool IsFinished = false;
  int SaidStoppedBeforeTheEnd = 0;
  qz::connect(&S.import_workflow(), &ImportWorkflow::WritingChanged, &S, [&](bool IsWriting) {
    if (!IsWriting && !IsFinished) ++SaidStoppedBeforeTheEnd;
  });
  qz::connect(Queue, &ImportGenerationController::QueueFinished, &S, [&] { IsFinished = true; });
  struct Seen {
    bool IsQueueRunning;
    bool IsLocked;
    bool IsGenerateRefused;
    bool HasBatch;
  };
  std::optional<Seen> InBetween;
  // The pass's one section is written: what the writer does from here until the queue's end
  // meets the state this slot sees, its end being queued behind this answer.
  qz::connect(Queue, &ImportGenerationController::SectionDone, &S, [&] {
    const bool IsLocked = !probe(S).is_section_drag_enabled();
    Q_EMIT probe(S).sections_panel()->GenerateRequested({QStringLiteral("Budget")});
    InBetween = Seen{Queue->is_running(), IsLocked, test::toast_texts_over(S).contains(REFUSED),
                     S.ai_writing().generation_queue() != nullptr};
  });
  ASSERT_TRUE(test::wait_until([&] { return IsFinished; }, 30000));
  ASSERT_TRUE(InBetween.has_value());
  EXPECT_TRUE(InBetween->IsQueueRunning);
  EXPECT_TRUE(InBetween->IsLocked);
  EXPECT_TRUE(InBetween->IsGenerateRefused) << test::toast_texts_over(S).join(u" | ").toStdString();
  EXPECT_FALSE(InBetween->HasBatch) << "a batch beside the import's writing";
  EXPECT_EQ(SaidStoppedBeforeTheEnd, 0);
  if (AiWriting& Writing = S.ai_writing(); Writing.generation_queue() != nullptr) Writing.on_cancel_requested();
  settle(S);
  EXPECT_TRUE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Marker, QStringLiteral("FILLED"));
}

// A pass that writes some sections only, here one written again, is checked on those: the other
// sections are the writer's, and what fails in them starts no round that would empty them.
TEST_F(ImportFinishWithModelTest, ASectionWrittenAgainIsCheckedAloneAndTheOthersStayAsTheyAre) {
  auto& S = open_ready({{"a", META}, {"c", MARKDOWN}, {"d", OTHER}});
  const PlanItem C = *S.open_proposal().import_plan()->item("c");
  test::write_section_again(S, "a");
  settle(S);
  ASSERT_TRUE(test::saves_settle(S.open_proposal()));
  EXPECT_EQ(rewrite_rounds(), 0);
  EXPECT_EQ(slot_text(*probe(S).editor()->document(), "qz-slot-a-0"), GOOD);
  EXPECT_EQ(slot_text(*probe(S).editor()->document(), "qz-slot-c-0"), MARKDOWN);
  const PlanItem* After = S.open_proposal().import_plan()->item("c");
  ASSERT_NE(After, nullptr);
  EXPECT_EQ(After->Marker + " " + After->Reason, C.Marker + " " + C.Reason);
  EXPECT_TRUE(*After == C);
}

}  // namespace
}  // namespace qz
