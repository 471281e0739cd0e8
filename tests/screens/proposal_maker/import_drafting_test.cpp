// The sections of an imported proposal that the section queue writes: what the writer sees of
// them (the chips beside the headings, Export's question) and what the stored plan says of them
// follow the draft at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "core/ai_model_manager.h"
#include "models/proposal.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/history_restore.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/import/writing/flow.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "support/held_database.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Says Ok to the regenerate question, picks the plain-text export into Path, and answers Export's
// question about the imported proposal with Review; records what Export asked. In the history it
// restores the version labelled RestoreLabel (Yes to the question), and records the boxes it
// was told.
class DraftingPrompter : public Prompter {
 public:
  QString ExportPath;
  QStringList RegenerateAsked;
  QStringList ExportAsked;
  QString RestoreLabel;
  QStringList Told;

  int exec_dialog(QDialog& Dialog) override {
    if (RestoreLabel.isEmpty()) return Prompter::exec_dialog(Dialog);
    EXPECT_TRUE(test::restore_in_history(Dialog, RestoreLabel)) << qPrintable(RestoreLabel);
    return QDialog::Rejected;
  }
  void information(QWidget*, const QString& Title, const QString&) override { Told << Title; }

  std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget*, QMessageBox::Icon, const QString& Title,
                                                                  const QString&, QMessageBox::StandardButtons,
                                                                  const QString&) override {
    RegenerateAsked << Title;
    return {QMessageBox::Ok, false};
  }
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions())
      if (Entry->text().startsWith(QStringLiteral("TXT"))) return Entry;
    return nullptr;
  }
  QString get_save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return ExportPath; }
  int choose(QWidget*, QMessageBox::Icon, const QString& Title, const QString& Text,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    if (Title == QStringLiteral("Imported proposal not fully checked")) ExportAsked << Text;
    return 0;  // Review: nothing is exported
  }
};

QString words(int Count) {
  QStringList Out;
  for (int I = 0; I < Count; ++I) Out << QStringLiteral("word");
  return Out.join(u' ');
}

class ImportDraftingTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    test::save_organisation_name(QStringLiteral("Asha Trust"));
    Ask = std::make_shared<DraftingPrompter>();
    Ask->ExportPath = path(QStringLiteral("out.txt"));
    prompter::set_current(Ask);
    Provider = std::make_shared<test::FakeProvider>();
  }
  void TearDown() override {
    Provider->release();
    Screen.reset();
    prompter::set_current(nullptr);
  }

  // An imported proposal with no model to write it: Objectives and Sustainability wait in their
  // empty slots, Methodology waits under the source's own text, Background is written (in
  // BackgroundWords words; enough of them and the text is read on a worker, waited for here).
  ZozozuviVazazScreen& open(int BackgroundWords = proposal::MINIMUM_EXPORT_WORD_COUNT) {
    const QString Waiting = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);
    ImportPlan Plan;
    Plan.Items = {test::import_item("bg", "FILLED"), test::import_item("obj", "EMPTY", Waiting),
                  test::import_item("met", "EMPTY", Waiting), test::import_item("sus", "EMPTY", Waiting)};
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                   import_flow::SlotLists{{"bg", test::one_slot("bg")},
                                                          {"obj", test::one_slot("obj")},
                                                          {"met", test::one_slot("met")},
                                                          {"sus", test::one_slot("sus")}});
    const QString Slot = QString(QChar(0x200B));
    const auto Section = [](const char* Id, const char* Heading, const QString& Body) {
      return QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>%2</h1><p><a name=\"qz-slot-%1-0\">%3</a></p>")
          .arg(QLatin1String(Id), QLatin1String(Heading), Body);
    };
    Proposal Record;
    Record.Title = QStringLiteral("Imported");
    Record.ImportedFrom = QStringLiteral("sloan.pdf");
    Record.ImportKind = QStringLiteral("proposal");
    Record.ContentHtml = Section("bg", "Background", words(BackgroundWords)) +
                         Section("obj", "Objectives", Slot) +
                         Section("met", "Methodology", QStringLiteral("The source's own methods, kept as read.")) +
                         Section("sus", "Sustainability", Slot);
    Record.ImportPlanJson = Plan.to_json();
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Screen->ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
    Screen->show();
    Id = Proposals.save(Record);
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    EXPECT_TRUE(is_text_read());
    return *Screen;
  }

  // Heading text -> the chip drawn beside it, once the markers have been painted from the plan
  // and the document as they are now.
  std::map<QString, QString> chips() const {
    ReviewMarkerPainter* Markers = Screen->import_workflow().review_markers();
    if (Markers == nullptr) return {};
    const int Repaints = Markers->repaint_count();
    Markers->schedule_repaint();
    EXPECT_TRUE(test::wait_until([&] { return Markers->repaint_count() > Repaints; }, 10000));
    std::map<QString, QString> Shown;
    const QTextDocument& Document = *probe(*Screen).editor()->document();
    for (const auto& [Position, Marker] : Markers->chips())
      Shown[import_flow::block_text_without_zw(Document.findBlock(Position))] = review_markers::chip_text(Marker);
    return Shown;
  }
  // True once the editor holds the open proposal's text.
  bool is_text_read() const {
    return test::wait_until([&] { return !Screen->open_proposal().is_text_in_record(); }, 30000);
  }
  // What Export asks about the imported proposal (empty when it asks nothing).
  QString export_question() {
    Ask->ExportAsked.clear();
    probe(*Screen).export_button()->click();
    // An export that asked nothing writes its file on a worker: the next one waits for it.
    EXPECT_TRUE(test::export_ends(*Screen));
    return Ask->ExportAsked.value(0);
  }
  // Source id -> "marker reason" of the plan the store holds for the proposal.
  std::map<QString, QString> stored_plan() const {
    EXPECT_TRUE(test::saves_settle(Screen->open_proposal(), 20000));
    std::map<QString, QString> Items;
    const std::optional<Proposal> Stored = Proposals.get_by_id(Id);
    const std::optional<ImportPlan> Plan = Stored ? import_flow::load_plan(*Stored) : std::nullopt;
    if (Plan)
      for (const PlanItem& Item : Plan->Items) Items[Item.SourceId] = Item.Marker + " " + Item.Reason;
    return Items;
  }

  ProposalRepository Proposals;
  std::int64_t Id = 0;
  std::shared_ptr<DraftingPrompter> Ask;
  std::shared_ptr<test::FakeProvider> Provider;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(ImportDraftingTest, ASectionTheQueueDraftsIsNoLongerEmptyNorWaiting) {
  ASSERT_NE(AiModelManager::instance()->state(), AiModelState::READY) << "a local model is ready on this machine";
  auto& S = open();
  const QString Empty = review_markers::chip_text(QStringLiteral("EMPTY"));
  const QString Check = review_markers::chip_text(QStringLiteral("REVIEW"));
  ASSERT_EQ(chips(), (std::map<QString, QString>{{"Objectives", Empty}, {"Methodology", Empty}, {"Sustainability", Empty}}));
  EXPECT_EQ(export_question(),
            "0 section(s) to cross-check · 3 empty section(s). Export anyway? Markers and frames never print.");

  // Objectives into its empty slot, the offline drafter standing in; Methodology over the source's
  // text after the regenerate question; Timeline under a heading of its own, in no imported section.
  Provider->OfflineSections = {"Objectives"};
  probe(S).sections_panel()->select_sections({"Objectives", "Methodology", "Timeline"});
  probe(S).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 20000));
  EXPECT_EQ(Ask->RegenerateAsked, QStringList{"Regenerate Section"});
  const QString Text = probe(S).editor()->toPlainText();
  for (const char* Draft : {"Draft of Objectives.", "Draft of Methodology.", "Draft of Timeline."})
    EXPECT_TRUE(Text.contains(QLatin1String(Draft))) << Draft;

  EXPECT_EQ(chips(), (std::map<QString, QString>{{"Objectives", Check}, {"Methodology", Check}, {"Sustainability", Empty}}));
  EXPECT_EQ(export_question(),
            "2 section(s) to cross-check · 1 empty section(s). Export anyway? Markers and frames never print.");
  const QString Waiting = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);
  const QString Drafted = QString::fromUtf8(DRAFTED_IMPORT_SECTION_REASON);
  EXPECT_EQ(stored_plan(), (std::map<QString, QString>{{"bg", "FILLED "},
                                                       {"obj", "REVIEW " + Drafted},
                                                       {"met", "REVIEW " + Drafted},
                                                       {"sus", "EMPTY " + Waiting}}));
  // What the model writes once it is ready: only the section still waiting.
  EXPECT_EQ(import_flow::waiting_section_ids(*S.open_proposal().import_plan()), QStringList{"sus"});
}


// Restoring the version that Generate took before it drafted Objectives leaves Objectives empty
// again: straight after the restore its chip is an empty section's, Export counts it among the
// empty ones, and the stored plan has it waiting for the model, which then writes it. Whether the
// draft came from the model or from the offline drafter standing in for it, and for a text long
// enough to be read on a worker.
TEST_F(ImportDraftingTest, ARestoreOfTheVersionBeforeADraftLeavesTheSectionEmptyAndWaitingAgain) {
  ASSERT_NE(AiModelManager::instance()->state(), AiModelState::READY) << "a local model is ready on this machine";
  const QString Empty = review_markers::chip_text(QStringLiteral("EMPTY"));
  const QString Waiting = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);
  struct Case {
    const char* Name;
    bool IsOffline;
    int BackgroundWords;
  };
  for (const Case& C : {Case{"drafted by the model", false, proposal::MINIMUM_EXPORT_WORD_COUNT},
                        Case{"drafted offline", true, proposal::MINIMUM_EXPORT_WORD_COUNT},
                        Case{"a long text, read on a worker", false, 30000}}) {
    SCOPED_TRACE(C.Name);
    const bool IsOffline = C.IsOffline;
    Screen.reset();
    Ask->Told.clear();
    auto& S = open(C.BackgroundWords);
    Provider->OfflineSections = IsOffline ? QSet<QString>{QStringLiteral("Objectives")} : QSet<QString>{};
    probe(S).sections_panel()->select_sections({"Objectives"});
    probe(S).sections_panel()->generate_button->click();
    ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 20000));
    ASSERT_TRUE(probe(S).editor()->toPlainText().contains(QStringLiteral("Draft of Objectives.")));
    ASSERT_EQ(chips().at("Objectives"), review_markers::chip_text(QStringLiteral("REVIEW")));
    const auto badge = [&] {
      const auto* Row = probe(S).sections_panel()->row_widget("Objectives");
      return Row != nullptr ? Row->badge_label->text() : QStringLiteral("(no row)");
    };
    ASSERT_EQ(badge(), "⚡ generated");

    Ask->RestoreLabel = QStringLiteral("Before regenerating section text");
    probe(S).history_button()->click();
    EXPECT_EQ(S.open_proposal().is_text_in_record(), C.BackgroundWords > 20000) << "read on a worker";
    ASSERT_TRUE(is_text_read());
    // A text read on a worker is said restored once it is in.
    ASSERT_TRUE(test::wait_until([&] { return !Ask->Told.isEmpty(); }, test::GENEROUS_WAIT_MS));
    ASSERT_EQ(Ask->Told, QStringList{"Restored"});
    ASSERT_FALSE(probe(S).editor()->toPlainText().contains(QStringLiteral("Draft of Objectives.")));
    EXPECT_NE(badge(), "⚡ generated") << "the restored text is not the one generated";
    EXPECT_EQ(chips(),
              (std::map<QString, QString>{{"Objectives", Empty}, {"Methodology", Empty}, {"Sustainability", Empty}}));
    EXPECT_EQ(export_question(),
              "0 section(s) to cross-check · 3 empty section(s). Export anyway? Markers and frames never print.");
    EXPECT_EQ(stored_plan().at("obj"), "EMPTY " + Waiting);
    EXPECT_EQ(import_flow::waiting_section_ids(*S.open_proposal().import_plan()),
              (QStringList{"obj", "met", "sus"}));

    // The draft restored in turn is there to be checked, and out of the writer's way; the source's
    // text under Methodology was there before and still waits.
    Ask->Told.clear();
    Ask->RestoreLabel = QStringLiteral("Before restore (safety snapshot)");
    probe(S).history_button()->click();
    ASSERT_TRUE(is_text_read());
    ASSERT_TRUE(test::wait_until([&] { return !Ask->Told.isEmpty(); }, test::GENEROUS_WAIT_MS));
    ASSERT_EQ(Ask->Told, QStringList{"Restored"});
    ASSERT_TRUE(probe(S).editor()->toPlainText().contains(QStringLiteral("Draft of Objectives.")));
    EXPECT_EQ(chips(), (std::map<QString, QString>{{"Objectives", review_markers::chip_text(QStringLiteral("REVIEW"))},
                                                   {"Methodology", Empty},
                                                   {"Sustainability", Empty}}));
    EXPECT_EQ(stored_plan().at("obj"), "REVIEW " + QString::fromUtf8(pms::RESTORED_SECTION_REASON));
    EXPECT_EQ(import_flow::waiting_section_ids(*S.open_proposal().import_plan()), (QStringList{"met", "sus"}));
  }
}

// A restore while something still writes for the text it replaces: a Generate batch drafting
// Objectives, a rewrite of Methodology's text. Straight after the restore nothing of it shows (the
// Sections tab generates nothing, the editor takes typing, the status line speaks of no rewrite),
// the chips and the stored plan are those of the restored text; the draft or rewrite that then
// comes back is dropped; and Generate drafts the restored text's section.
TEST_F(ImportDraftingTest, WhatStillWritesForTheTextARestoreReplacesWritesNothingIntoTheRestoredText) {
  ASSERT_NE(AiModelManager::instance()->state(), AiModelState::READY) << "a local model is ready on this machine";
  const QString Empty = review_markers::chip_text(QStringLiteral("EMPTY"));
  const QString Waiting = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);
  const std::map<QString, QString> AllEmpty{{"Objectives", Empty}, {"Methodology", Empty}, {"Sustainability", Empty}};
  for (const bool IsQueue : {true, false}) {
    SCOPED_TRACE(IsQueue ? "a Generate batch drafting a section" : "a rewrite of a selection");
    Screen.reset();
    Provider->release();
    Ask->Told.clear();
    Ask->RestoreLabel.clear();
    auto& S = open();
    ProposalEditor& Editor = *probe(S).editor();
    const auto line_speaks_of_the_rewrite = [&] {
      const QString Line = probe(S).ai_action_label()->text();
      return Line.contains(QStringLiteral("Rewrite")) || Line.contains(QStringLiteral("nothing replaced"));
    };
    S.open_proposal().create_version(QStringLiteral("As opened"), QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL));
    Provider->hold();
    QPointer<QThread> Held;
    if (IsQueue) {
      probe(S).sections_panel()->select_sections({"Objectives"});
      probe(S).sections_panel()->generate_button->click();
      ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }, test::GENEROUS_WAIT_MS));
      Held = S.ai_writing().generation_queue()->active_worker();
      Ask->RestoreLabel = QStringLiteral("Before regenerating section text");
    } else {
      QTextCursor Found = Editor.document()->find(QStringLiteral("The source's own methods, kept as read."));
      ASSERT_FALSE(Found.isNull());
      Editor.setTextCursor(Found);
      Q_EMIT Editor.SelectionActionRequested(QStringLiteral("rewrite"));
      ASSERT_TRUE(Editor.is_write_locked());
      Held = Provider->take_rewrite_thread(test::GENEROUS_WAIT_MS);
      Ask->RestoreLabel = QStringLiteral("As opened");
    }
    ASSERT_FALSE(Held.isNull()) << "nothing is being written";

    probe(S).history_button()->click();
    ASSERT_EQ(Ask->Told, QStringList{"Restored"});
    const QString Restored = Editor.toPlainText();
    EXPECT_FALSE(probe(S).sections_panel()->is_generating());
    EXPECT_FALSE(Editor.is_write_locked());
    EXPECT_FALSE(line_speaks_of_the_rewrite()) << probe(S).ai_action_label()->text().toStdString();
    EXPECT_EQ(chips(), AllEmpty);
    EXPECT_EQ(stored_plan().at("obj").toStdString(), "EMPTY " + Waiting.toStdString());

    Provider->release();
    ASSERT_TRUE(test::wait_until([&] { return Held.isNull(); }, test::GENEROUS_WAIT_MS)) << "the held writing did not end";
    EXPECT_EQ(Editor.toPlainText().toStdString(), Restored.toStdString());
    EXPECT_FALSE(probe(S).sections_panel()->is_generating());
    EXPECT_FALSE(line_speaks_of_the_rewrite()) << probe(S).ai_action_label()->text().toStdString();
    EXPECT_EQ(chips(), AllEmpty);
    EXPECT_EQ(stored_plan().at("obj").toStdString(), "EMPTY " + Waiting.toStdString());

    probe(S).sections_panel()->select_sections({"Objectives"});
    probe(S).sections_panel()->generate_button->click();
    ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 20000));
    EXPECT_EQ(Editor.toPlainText().count(QStringLiteral("Draft of Objectives.")), 1);
    EXPECT_EQ(stored_plan().at("obj").toStdString(), "REVIEW " + std::string(DRAFTED_IMPORT_SECTION_REASON));
  }
}


// Another program holds the database while the section is drafted: the writer sees the section
// marked at once all the same, and the plan reaches the store with the next save.
TEST_F(ImportDraftingTest, ADraftMadeWhileTheDatabaseIsHeldIsMarkedAtOnceAndStoredByTheNextSave) {
  auto& S = open();
  const QString Check = review_markers::chip_text(QStringLiteral("REVIEW"));
  {
    test::HeldDatabase Held(Proposals.DbPath);
    probe(S).sections_panel()->select_sections({"Objectives"});
    probe(S).sections_panel()->generate_button->click();
    ASSERT_TRUE(test::wait_until([&] { return !probe(S).sections_panel()->is_generating(); }, 30000));
    EXPECT_EQ(chips().at("Objectives"), Check);
    EXPECT_EQ(export_question(),
              "1 section(s) to cross-check · 2 empty section(s). Export anyway? Markers and frames never print.");
  }
  ASSERT_TRUE(test::saves_settle(S.open_proposal(), 30000));
  EXPECT_TRUE(S.open_proposal().save());
  EXPECT_EQ(stored_plan().at("obj"), "REVIEW " + QString::fromUtf8(DRAFTED_IMPORT_SECTION_REASON));
}

// Not a check: the corpus's Sloan proposal imported with no model, then its Objectives drafted
// through the Sections tab with the program's own offline drafter, for a person to look at: the
// chip beside the heading and Export's question before and after the draft. Run on a screen of the
// size to look at, for example
//   QZ_SCREENSHOT_DIR=<folder> xvfb-run -s '-screen 0 1400x900x24' build/tests/test_ui -platform xcb
//     --gtest_also_run_disabled_tests --gtest_filter='ImportDraftingCorpus.*'
class CorpusPrompter : public test::ImportPrompter {
 public:
  QString Shot;  // the name of the next picture of Export's question
  std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget*, QMessageBox::Icon, const QString&,
                                                                  const QString&, QMessageBox::StandardButtons,
                                                                  const QString&) override {
    return {QMessageBox::Ok, false};
  }
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions())
      if (Entry->text().startsWith(QStringLiteral("TXT"))) return Entry;
    return nullptr;
  }
  QString get_save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
    return QDir::temp().filePath(QStringLiteral("drafting_corpus.txt"));
  }
  // The question as a box over the window, pictured with the screen behind it, then Review.
  int choose(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>& Buttons) override {
    QMessageBox Box(Icon, Title, Text, QMessageBox::NoButton, Parent);
    for (const auto& [Label, Role] : Buttons) Box.addButton(Label, Role);
    Box.show();
    test::spin(500);
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (!Folder.isEmpty()) QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(Folder).filePath(Shot));
    std::cout << Title.toStdString() << ": " << Text.toStdString() << std::endl;
    return 0;
  }
};

class ImportDraftingCorpus : public test::ImportStartTest {
 protected:
  void SetUp() override {
    ImportStartTest::SetUp();
    Corpus = std::make_shared<CorpusPrompter>();
    Ask = Corpus;
    prompter::set_current(Ask);
  }
  std::shared_ptr<CorpusPrompter> Corpus;
};

TEST_F(ImportDraftingCorpus, DISABLED_TheSloanObjectivesDraftedOffline) {
  const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
  Screen->setGeometry(Area);
  Screen->show();
  ASSERT_TRUE(import(test::corpus_path(QStringLiteral("pdf/ogrants_barker_michelle_2021_sloan.pdf"))));
  ASSERT_TRUE(test::wait_until([&] { return !import_flow::waiting_section_ids(*Screen->open_proposal().import_plan()).isEmpty(); }, 60000));
  QString Objectives;
  for (const PlanItem& Item : Screen->open_proposal().import_plan()->Items)
    if (Item.Heading.contains(QStringLiteral("Objectives"), Qt::CaseInsensitive)) Objectives = Item.SourceId;
  ASSERT_FALSE(Objectives.isEmpty());
  const QString Width = QString::number(Area.width());
  const auto look = [&](const QString& Name) {
    ProposalEditor& Editor = *probe(*Screen).editor();
    const QTextBlock Heading = import_flow::anchor_map(*Editor.document())
                                   .value(QLatin1String(import_flow::SECTION_ANCHOR_PREFIX) + Objectives);
    if (Heading.isValid()) {
      Editor.setTextCursor(QTextCursor(Heading));
      Editor.ensureCursorVisible();
    }
    test::spin(800);
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (!Folder.isEmpty()) Screen->grab().save(QDir(Folder).filePath(Name + QStringLiteral("_") + Width + QStringLiteral(".png")));
    Corpus->Shot = Name + QStringLiteral("_export_") + Width + QStringLiteral(".png");
    probe(*Screen).export_button()->click();
    EXPECT_TRUE(test::export_ends(*Screen));
    Screen->import_workflow().close_import_report();
  };
  look(QStringLiteral("sloan_objectives_waiting"));
  probe(*Screen).sections_panel()->select_sections({QStringLiteral("Objectives")});
  probe(*Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !probe(*Screen).sections_panel()->is_generating(); }, 60000));
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  look(QStringLiteral("sloan_objectives_drafted"));
  const PlanItem* Item = Screen->open_proposal().import_plan()->item(Objectives);
  ASSERT_NE(Item, nullptr);
  std::cout << "Objectives: " << Item->Marker.toStdString() << " " << Item->Reason.toStdString() << std::endl;
  // What finding the drafted section's plan item costs each draft: one reading of the sections'
  // headings (median of five).
  std::vector<qint64> Times;
  for (int Run = 0; Run < 5; ++Run) {
    QElapsedTimer Clock;
    Clock.start();
    const auto Ranges = import_flow::section_ranges(*probe(*Screen).editor()->document());
    Times.push_back(Clock.nsecsElapsed());
    EXPECT_FALSE(Ranges.empty());
  }
  std::sort(Times.begin(), Times.end());
  std::cout << "sections' headings read in " << double(Times[2]) / 1e6 << " ms over "
            << probe(*Screen).editor()->document()->blockCount() << " blocks" << std::endl;
}

}  // namespace
}  // namespace qz
