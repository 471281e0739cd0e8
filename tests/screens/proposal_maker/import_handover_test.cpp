// The built document of an import handed to the editor over several turns of the event loop: the
// window answers between them, the pages that stand afterwards are those of a whole layout, and a
// save, another proposal opened or another import asked for in the middle loses nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/background_task.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "import_start_fixture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/open_proposal.h"
#include "services/docx/docx_fixtures.h"
#include "services/export/docx_exporter.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "support/editor_block_pages.h"
#include "support/proposal_maker_probe.h"
#include "support/proposal_shapes.h"
#include "support/wait.h"
#include "utils/numbers.h"

namespace qz {
namespace {

using test::ImportStartTest;
using test::probe;

// A Word file's body: Paragraphs paragraphs of prose whose lengths follow Seed, a bold short
// heading every HeadingEvery-th, a 14-point paragraph now and then. The import builds a section
// to be written under each heading.
QByteArray mixed_body(int Seed, int Paragraphs, int HeadingEvery) {
  QByteArray Body;
  for (int I = 0; I < Paragraphs; ++I) {
    if (I % HeadingEvery == 0) {
      Body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Section " + QByteArray::number(I / HeadingEvery + 1) +
              "</w:t></w:r></w:p>";
      continue;
    }
    const int Words = 4 + (Seed * 31 + I * 17) % 90;
    const QByteArray Size = (Seed + I) % 11 == 0 ? "28" : "22";
    Body += "<w:p><w:r><w:rPr><w:sz w:val=\"" + Size + "\"/></w:rPr><w:t>" +
            shapes::prose(Seed + I, Words).toUtf8() + ".</w:t></w:r></w:p>";
  }
  return Body;
}

using test::pages_of_blocks;

class ImportHandOverTest : public ImportStartTest {
 protected:
  QString write_case(int Seed, int Paragraphs, int HeadingEvery) {
    const QString Path = Dir.filePath(QStringLiteral("mix_%1.docx").arg(Seed));
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(test::make_docx(mixed_body(Seed, Paragraphs, HeadingEvery)));
    return Path;
  }
  ProposalEditor& editor() const { return *probe(*Screen).editor(); }
  // The editor menu's entry that reads the open import's kept copy again as a donor's template;
  // null when the menu offers none.
  QAction* read_as_template_entry() {
    QString Label;
    for (const auto& [Kind, Each] : import_template::SCENARIO_LABELS())
      if (Kind == QLatin1String(import_template::KIND_TEMPLATE)) Label = Each;
    menu_ = editor().build_context_menu(QPoint(1, 1));
    for (QAction* Action : menu_->actions())
      if (Action->menu() != nullptr)
        for (QAction* Entry : Action->menu()->actions())
          if (Entry->text() == Label && Entry->isEnabled()) return Entry;
    return nullptr;
  }
  void TearDown() override {
    menu_.reset();
    ImportStartTest::TearDown();
  }
  std::unique_ptr<QMenu> menu_;
  // Runs Action on the turn after the one that put the built document into the editor, while
  // Context lives.
  void on_turn_after_put_in(QObject& Context, std::function<void()> Action) {
    qz::connect(editor().document(), &QTextDocument::contentsChange, &Context,
                [&Context, Action = std::move(Action), IsDone = false](int, int, int Added) mutable {
                  if (IsDone || Added < 2000) return;
                  IsDone = true;
                  QTimer::singleShot(0, &Context, [Action] { guarded(QStringLiteral("hand-over action"), Action); });
                });
  }
};

// A ping on every turn: the built document goes in on one turn, its plan is stored turns later,
// and the pages that then stand are the ones the text laid out whole gets.
TEST_F(ImportHandOverTest, TheHandOverTakesSeveralTurnsAndLeavesThePagesOfAWholeLayout) {
  struct Case {
    int Seed;
    int Paragraphs;
    int HeadingEvery;
  };
  // The built document holds the headings, each section left for the writing: many of them.
  for (const Case& C : {Case{3, 1200, 2}, Case{8, 1500, 3}, Case{13, 1800, 2}}) {
    SCOPED_TRACE(testing::Message() << "seed " << C.Seed);
    const QString Path = write_case(C.Seed, C.Paragraphs, C.HeadingEvery);
    int Turns = 0;
    QTimer Ping;
    Ping.setInterval(0);
    qz::connect(&Ping, &QTimer::timeout, Screen.get(), [&Turns] { ++Turns; });
    Ping.start();
    std::optional<int> TurnPutIn;
    std::optional<int> TurnPlanStored;
    QObject Context;
    qz::connect(editor().document(), &QTextDocument::contentsChange, &Context, [&](int, int, int Added) {
      if (!TurnPutIn && Added > 2000) TurnPutIn = Turns;
    });
    qz::connect(&Screen->open_proposal(), &OpenProposal::PlanChanged, &Context, [&] {
      const std::shared_ptr<const ImportPlan> Plan = Screen->open_proposal().import_plan();
      if (TurnPutIn && !TurnPlanStored && Plan && Plan->extra(QStringLiteral("body_size_pt")) != nullptr)
        TurnPlanStored = Turns;
    });
    ASSERT_TRUE(import(Path));
    Ping.stop();
    ASSERT_TRUE(TurnPutIn.has_value());
    ASSERT_TRUE(TurnPlanStored.has_value());
    // The window answered between the document going in and its plan being stored: the pages
    // and the plan follow on turns of their own (the pages at once where the worker's stand).
    EXPECT_GE(*TurnPlanStored - *TurnPutIn, 1);
    EXPECT_FALSE(editor().is_write_locked());
    EXPECT_FALSE(Screen->is_importing());
    EXPECT_TRUE(buttons_enabled());
    // What the editor shows is what was stored.
    const QString Html = editor().toHtml();
    EXPECT_TRUE(Proposals.get_by_id(*Screen->open_proposal().id())->ContentHtml == Html);
    const std::vector<int> Handed = pages_of_blocks(editor());
    EXPECT_GT(Handed.back(), 5);
    editor().setHtml(Html);
    editor().recompute_page_breaks();
    EXPECT_EQ(pages_of_blocks(editor()), Handed);
  }
}

// Generated mixes, Word files and PDFs with pictures, read again as a donor's template (their text
// and pictures kept, laid out on the worker with the page rules): the pages the hand-over leaves
// are those of a whole layout too.
TEST_F(ImportHandOverTest, ReadAsATemplateTheirPagesAreThoseOfAWholeLayout) {
  const QStringList Files{write_case(21, 600, 5), write_case(34, 900, 7),
                          test::corpus_path(QStringLiteral("docx/poi_60329_research-protocol-summary.docx")),
                          test::corpus_path(QStringLiteral("pdf/ogrants_barker_michelle_2021_sloan.pdf")),
                          test::corpus_path(QStringLiteral("pdf/ogrants_reisinger_alexander_2022_nsf.pdf"))};
  int WithPictures = 0;
  for (const QString& File : Files) {
    SCOPED_TRACE(File.toStdString());
    ASSERT_TRUE(import(File));
    ASSERT_TRUE(Screen->open_proposal().record().has_value()) << Ask->Boxes.join('\n').toStdString();
    // A file read as a template at once is not read again.
    if (Screen->open_proposal().record()->ImportKind != QLatin1String(import_template::KIND_TEMPLATE)) {
      QAction* AsTemplate = read_as_template_entry();
      if (AsTemplate == nullptr) GTEST_SKIP() << "the kept copy is not looked up on this build";
      AsTemplate->trigger();
      menu_.reset();
      ASSERT_TRUE(import_settles());
    }
    ASSERT_EQ(Screen->open_proposal().record()->ImportKind, QString::fromLatin1(import_template::KIND_TEMPLATE));
    bool HasPictures = false;
    for (QTextBlock Block = editor().document()->begin(); Block.isValid(); Block = Block.next())
      for (auto It = Block.begin(); !It.atEnd(); ++It)
        if (It.fragment().isValid() && It.fragment().charFormat().isImageFormat()) HasPictures = true;
    WithPictures += HasPictures ? 1 : 0;
    const std::vector<int> Handed = pages_of_blocks(editor());
    editor().setHtml(editor().toHtml());
    editor().recompute_page_breaks();
    EXPECT_EQ(pages_of_blocks(editor()), Handed);
  }
  EXPECT_GE(WithPictures, 1) << "no file kept its pictures";
}

// A donor's template of one long table (its rows kept whole across the pages) with text before
// and after it, written by the Word export and read as a template: the pages the hand-over leaves
// are those of a whole layout of the same text, and those the proposal shows when opened again.
TEST_F(ImportHandOverTest, ALongTableReadAsATemplateLeavesThePagesOfAWholeLayout) {
  struct Case {
    int Seed;
    int Rows;
    int After;
  };
  for (const Case& C : {Case{1, 180, 12}, Case{6, 110, 4}}) {
    SCOPED_TRACE(testing::Message() << "seed " << C.Seed << ", " << C.Rows << " rows");
    Proposal Template;
    Template.Title = QStringLiteral("Budget template");
    Template.ContentHtml = QStringLiteral("<h1>Budget</h1><p>Please describe the work of this section (maximum 500 "
                                          "words).</p><p>Person responsible: ________</p>") +
                           shapes::paragraph_html(C.Seed, 80) +
                           shapes::table_html(C.Seed, C.Rows, QStringLiteral("Table 1: Costs of the activities"));
    for (int P = 0; P < C.After; ++P) Template.ContentHtml += shapes::paragraph_html(C.Seed + P + 5, 90);
    const QString Path = Dir.filePath(QStringLiteral("table_%1.docx").arg(C.Seed));
    docx_exporter::export_docx(Template, Path);
    ASSERT_TRUE(import(Path));
    ASSERT_TRUE(Screen->open_proposal().record().has_value()) << Ask->Boxes.join('\n').toStdString();
    ASSERT_EQ(Screen->open_proposal().record()->ImportKind, QString::fromLatin1(import_template::KIND_TEMPLATE));
    const std::int64_t Id = *Screen->open_proposal().id();
    const std::vector<int> Handed = pages_of_blocks(editor());
    ASSERT_GT(Handed.back(), 3);
    const QString Html = editor().toHtml();
    editor().setHtml(Html);
    editor().recompute_page_breaks();
    EXPECT_EQ(pages_of_blocks(editor()), Handed);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ASSERT_TRUE(test::wait_until([this] { return !Screen->is_reading_text(); }, 120000));
    ASSERT_TRUE(test::wait_until([&] { return pages_of_blocks(editor()) == Handed; }, 30000))
        << "opened again it shows " << pages_of_blocks(editor()).back() << " pages, not " << Handed.back();
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  }
}

// Something the writer does on a turn in the middle of the hand-over: what the editor shows of
// the built document then is never lost.
TEST_F(ImportHandOverTest, ASaveAnotherOpenOrAnotherImportInTheMiddleLosesNothing) {
  Proposal Other;
  Other.Title = QStringLiteral("Another proposal");
  Other.ContentHtml = QStringLiteral("<p>Our own words.</p>");
  const std::int64_t OtherId = Proposals.save(Other);
  enum class Step { Save, OpenAnother, ImportAgain };
  for (const Step Each : {Step::Save, Step::OpenAnother, Step::ImportAgain}) {
    SCOPED_TRACE(testing::Message() << "step " << int(Each));
    const QString Path = write_case(5 + int(Each), 1200, 2);
    std::optional<std::int64_t> ImportId;
    QString Shown;
    bool IsHandingOver = false;
    std::optional<bool> IsAnotherImportStarted;
    QObject Context;
    on_turn_after_put_in(Context, [&] {
      IsHandingOver = Screen->import_workflow().is_handing_over();
      ImportId = Screen->open_proposal().id();
      Shown = editor().toPlainText();
      switch (Each) {
        case Step::Save:
          EXPECT_TRUE(Screen->open_proposal().save());
          break;
        case Step::OpenAnother:
          EXPECT_TRUE(Screen->open_saved_proposal(int(OtherId)));
          break;
        case Step::ImportAgain:
          Ask->Paths.push_back(Path);
          IsAnotherImportStarted = Screen->import_existing_proposal();
          Ask->Paths.clear();
          break;
      }
    });
    ASSERT_TRUE(import(Path));
    ASSERT_TRUE(ImportId.has_value());
    EXPECT_TRUE(IsHandingOver) << "the action came after the hand-over";
    ASSERT_FALSE(Shown.isEmpty());
    EXPECT_FALSE(editor().is_write_locked());
    EXPECT_FALSE(Screen->is_importing());
    EXPECT_TRUE(buttons_enabled());
    // Another import waits for this one: none starts while its document is handed over.
    if (Each == Step::ImportAgain) {
      EXPECT_EQ(IsAnotherImportStarted, std::optional<bool>(false));
    }
    if (Each == Step::OpenAnother) {
      EXPECT_EQ(Screen->open_proposal().id(), OtherId);
      EXPECT_EQ(editor().toPlainText().toStdString(), "Our own words.");
    } else {
      EXPECT_EQ(editor().toPlainText(), Shown);
      const std::shared_ptr<const ImportPlan> Plan = Screen->open_proposal().import_plan();
      ASSERT_TRUE(Plan);
      EXPECT_NE(Plan->extra(QStringLiteral("body_size_pt")), nullptr) << "the hand-over did not end";
    }
    // The import's row holds the built document it showed: opened again, it shows the same text.
    ASSERT_TRUE(Screen->open_saved_proposal(int(*ImportId)));
    ASSERT_TRUE(test::wait_until([this] { return !Screen->is_reading_text(); }));
    EXPECT_EQ(editor().toPlainText(), Shown);
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  }
}

// The pause's save comes due while the built document is laid out in turns, as on a busy machine,
// where the hand-over outlasts the pause that follows the put-in. It waits: its copy of the text
// on its way in would hold the window, the editor takes no typing meanwhile, and the save at the
// hand-over's end stores that text. It is not asked for again after that save.
TEST_F(ImportHandOverTest, ASaveComingDueWhileTheBuiltDocumentIsLaidOutWaitsForTheHandOversOwn) {
  const QString Path = write_case(21, 1800, 2);
  OpenProposal& Open = Screen->open_proposal();
  QTimer* const Pause = test::pause_save_timer(Open);
  ASSERT_NE(Pause, nullptr);
  QObject Context;
  std::optional<bool> IsLaidOutInTurns;
  std::optional<int> SavesRunning;
  // Connected after the proposal's own: told once the timer's save was asked for.
  qz::connect(Pause, &QTimer::timeout, &Context, [&] {
    if (IsLaidOutInTurns) return;
    IsLaidOutInTurns = editor().is_laying_out_in_turns();
    SavesRunning = background::running_count(&Open);
  });
  // Once the untouched import's version is written (its save would take the timer's in turn),
  // and while the text is laid out a share per turn, the pause ends; tried on each turn of the
  // layout, which ends. The pause ends on this very turn, as its timer ends it: a timer started
  // here would fire on a later turn, which on a busy machine may come after the layout's last.
  std::function<void()> WhenNoSaveRuns = [&] {
    if (!editor().is_laying_out_in_turns()) return;
    if (background::running_count(&Open) != 0) {
      QTimer::singleShot(0, &Context, [&] { guarded(QStringLiteral("waiting for the version's save"), WhenNoSaveRuns); });
      return;
    }
    Pause->stop();
    ASSERT_TRUE(QMetaObject::invokeMethod(Pause, "timeout"));
  };
  on_turn_after_put_in(Context, WhenNoSaveRuns);
  ASSERT_TRUE(import(Path));
  ASSERT_TRUE(IsLaidOutInTurns.has_value()) << "the pause did not end during the layout";
  ASSERT_TRUE(*IsLaidOutInTurns);
  EXPECT_EQ(SavesRunning, std::optional<int>(0)) << "the pause's save copied the text while it was laid out";
  EXPECT_FALSE(Pause->isActive()) << "a save is due again after the hand-over's own";
  // The hand-over's save stored what the editor shows.
  const std::shared_ptr<const ImportPlan> Plan = Open.import_plan();
  ASSERT_TRUE(Plan);
  EXPECT_NE(Plan->extra(QStringLiteral("body_size_pt")), nullptr) << "the hand-over did not end";
  EXPECT_TRUE(Proposals.get_by_id(*Open.id())->ContentHtml == editor().toHtml());
  EXPECT_FALSE(Open.has_unsaved_changes());
}

// The plan is changed on one turn after the built document is in, then stored over the turns
// that follow it. Another proposal opened (a stored one, or a new blank one) on any turn between
// them leaves the import's row holding the text it showed and the plan whole, its sections
// written or waiting, and nothing of the import in the other proposal's row.
TEST_F(ImportHandOverTest, AnotherOpenWhileThePlanIsStoredLeavesTheImportsRowWholeAndTheOtherUntouched) {
  Proposal Other;
  Other.Title = QStringLiteral("Another proposal");
  Other.ContentHtml = QStringLiteral("<p>Our own words.</p>");
  const QString Path = write_case(21, 400, 2);
  // The turns between the plan's change and the end of the hand-over, told apart by what they
  // leave: the record's JSON of the plan, the save due after a pause. The action is taken on the
  // Gap-th of them that differs from the one before, until a gap past the hand-over's last.
  for (const bool IsBlank : {false, true}) {
    bool IsPastLast = false;
    for (int Gap = 0; Gap < 8 && !IsPastLast; ++Gap) {
      SCOPED_TRACE(testing::Message() << (IsBlank ? "a blank proposal" : "a stored proposal") << ", gap " << Gap);
      const std::int64_t StoredOtherId = Proposals.save(Other);
      // The import of the turn before stays open until this one opens its proposal.
      const std::optional<std::int64_t> Before = Screen->open_proposal().id();
      std::optional<std::int64_t> ImportId;
      QString Shown;
      QString PlanJson;
      QStringList Waiting;
      int Seen = -1;
      QString Last;
      QTimer Ping;
      Ping.setInterval(0);
      qz::connect(&Ping, &QTimer::timeout, &Ping, [&] {
        OpenProposal& Open = Screen->open_proposal();
        const std::shared_ptr<const ImportPlan> Plan = Open.import_plan();
        if (ImportId || !Screen->import_workflow().is_handing_over() || !Plan || !Open.record() ||
            Open.id() == Before || Plan->extra(QStringLiteral("body_size_pt")) == nullptr)
          return;
        const QTimer* Pause = test::pause_save_timer(Open);
        const QString Now = QString::number(Open.record()->ImportPlanJson.size()) +
                            (Pause != nullptr && Pause->isActive() ? "due" : "");
        if (Now == std::exchange(Last, Now) || ++Seen < Gap) return;
        ImportId = Open.id();
        Shown = editor().toPlainText();
        PlanJson = Plan->to_json();
        Waiting = Screen->import_workflow().waiting_import_sections();
        if (IsBlank)
          EXPECT_TRUE(Screen->open_blank_proposal());
        else
          EXPECT_TRUE(Screen->open_saved_proposal(int(StoredOtherId)));
      });
      Ping.start();
      ASSERT_TRUE(import(Path));
      Ping.stop();
      if (!ImportId) {
        IsPastLast = true;
        ASSERT_GT(Gap, 1) << "the plan was stored on fewer turns than it takes";
        continue;
      }
      // Without a model every section the import writes waits for it, from the turn the plan changed.
      EXPECT_FALSE(Waiting.isEmpty());
      ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
      EXPECT_FALSE(Screen->is_importing());
      EXPECT_TRUE(buttons_enabled());
      EXPECT_NE(Screen->open_proposal().id(), ImportId);
      EXPECT_EQ(editor().toPlainText().toStdString(), IsBlank ? "" : "Our own words.");
      const std::optional<Proposal> Untouched = Proposals.get_by_id(StoredOtherId);
      ASSERT_TRUE(Untouched);
      EXPECT_EQ(Untouched->ContentHtml, Other.ContentHtml);
      EXPECT_TRUE(Untouched->ImportPlanJson.isEmpty());
      if (const std::optional<std::int64_t> BlankId = Screen->open_proposal().id(); IsBlank && BlankId) {
        const std::optional<Proposal> Blank = Proposals.get_by_id(*BlankId);
        ASSERT_TRUE(Blank);
        EXPECT_TRUE(Blank->ImportPlanJson.isEmpty());
        EXPECT_FALSE(Blank->ContentHtml.contains(QStringLiteral("Section 1")));
      }
      // The import's row: the plan as the import left it, the text it showed, and opened again
      // the sections still to be written wait for the model.
      const std::optional<Proposal> Stored = Proposals.get_by_id(*ImportId);
      ASSERT_TRUE(Stored);
      EXPECT_EQ(Stored->ImportPlanJson, PlanJson);
      ASSERT_TRUE(Screen->open_saved_proposal(int(*ImportId)));
      ASSERT_TRUE(test::wait_until([this] { return !Screen->is_reading_text(); }));
      EXPECT_EQ(editor().toPlainText(), Shown);
      EXPECT_EQ(Screen->import_workflow().waiting_import_sections(), Waiting);
      ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
    }
    EXPECT_TRUE(IsPastLast) << "the hand-over did not end within the gaps tried";
  }
}

// A key typed into the editor, as the keyboard sends it.
void type_key(ProposalEditor& Editor, const QString& Text) {
  QKeyEvent Event(QEvent::KeyPress, 0, Qt::NoModifier, Text);
  QApplication::sendEvent(&Editor, &Event);
}

// A donor's template every section of which the organisation has answered already: the import
// writes nothing, and its pass ends straight after the hand-over. That end (the check, then the
// body size, the Contents numbers, the score and the save) takes turns of its own, each waiting
// on a timer of its own so that what the writer types is read in between and kept. It finds the
// body at one size already and changes none of the text, which would have it laid out whole
// again; its save is written on the save's worker.
TEST_F(ImportHandOverTest, ATemplateWithNothingToWriteEndsItsPassOnTurnsOfItsOwnAndChangesNoText) {
  for (const int Seed : {2, 9}) {
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    Proposal Template;
    Template.Title = QStringLiteral("Answered template");
    // The title's section is answered too.
    Template.ContentHtml = shapes::paragraph_html(Seed, 30);
    for (int Section = 0; Section < 12; ++Section) {
      Template.ContentHtml += QStringLiteral("<h1>%1. Section of the proposal</h1><p>Please describe the work of this "
                                             "section (maximum 500 words).</p>")
                                  .arg(Section + 1);
      for (int P = 0; P < 3 + (Seed + Section) % 4; ++P)
        Template.ContentHtml += shapes::paragraph_html(Seed * 100 + Section * 7 + P, 40 + (Seed * P * 13) % 60);
    }
    const QString Path = Dir.filePath(QStringLiteral("answered_%1.docx").arg(Seed));
    docx_exporter::export_docx(Template, Path);

    QObject Context;
    QTimer* const Finish = test::import_timer(*Screen, "ImportFinishTimer");
    QTimer* const Tidy = test::import_timer(*Screen, "ImportTidyTimer");
    ASSERT_TRUE(Finish != nullptr && Tidy != nullptr);
    bool IsChecked = false;
    bool IsTidied = false;
    int FormatChanges = 0;
    // Whether, as a step ended, the next one waited on its own timer instead of running with it.
    std::optional<bool> IsCheckQueued;
    std::optional<bool> IsTidyQueued;
    // Whether the tidy's save had written the proposal before it returned, on the interface thread.
    std::optional<bool> IsStoredAtOnce;
    std::optional<qsizetype> KeysBefore;
    const auto type_in_between = [&] {
      if (!KeysBefore) KeysBefore = editor().toPlainText().count(QLatin1Char('q'));
      // Posted as the keyboard's input is.
      QCoreApplication::postEvent(&editor(), new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("q")));
    };
    qz::connect(editor().document(), &QTextDocument::contentsChange, &Context, [&](int, int Removed, int) {
      if (IsChecked && !IsTidied && Removed > 0) ++FormatChanges;
    });
    // The pass's end is queued on the turn that stores the plan: the sections lock until it has run.
    qz::connect(&Screen->import_workflow(), &ImportWorkflow::WritingChanged, &Context, [&](bool IsWriting) {
      if (!IsWriting || IsCheckQueued || !Screen->open_proposal().import_plan() ||
          Screen->open_proposal().import_plan()->extra(QStringLiteral("body_size_pt")) == nullptr)
        return;
      IsCheckQueued = Finish->isActive() && !IsChecked;
      type_in_between();
    });
    // Connected after the flow's own slots: each runs once the step has returned.
    qz::connect(Finish, &QTimer::timeout, &Context, [&] {
      IsChecked = true;
      IsTidyQueued = Tidy->isActive() && !IsTidied;
      type_in_between();
    });
    qz::connect(Tidy, &QTimer::timeout, &Context, [&] {
      IsTidied = true;
      IsStoredAtOnce = !Screen->open_proposal().has_unsaved_changes();
    });

    ASSERT_TRUE(import(Path));
    ASSERT_EQ(Screen->open_proposal().record()->ImportKind, QString::fromLatin1(import_template::KIND_TEMPLATE));
    EXPECT_EQ(IsCheckQueued, std::optional<bool>(true)) << "the check ran on the turn that stored the plan";
    EXPECT_EQ(IsTidyQueued, std::optional<bool>(true)) << "the tidy ran on the turn of the check";
    ASSERT_TRUE(IsChecked && IsTidied);
    EXPECT_EQ(FormatChanges, 0) << "the body size was set again on the editor's text";
    EXPECT_EQ(IsStoredAtOnce, std::optional<bool>(false)) << "the tidy wrote the proposal on the interface thread";
    // The keys typed meanwhile are the proposal's, stored with it.
    ASSERT_TRUE(KeysBefore.has_value());
    EXPECT_EQ(editor().toPlainText().count(QLatin1Char('q')), *KeysBefore + 2);
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
    EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().id())->ContentHtml, editor().toHtml());
  }
}

// A donor's template of many sections, each asking for an answer: its built document keeps the
// text, and the review markers tint the sections to write.
QString write_long_template(const QTemporaryDir& Dir, int Seed, int Sections) {
  Proposal Template;
  Template.Title = QStringLiteral("Long template");
  for (int Section = 0; Section < Sections; ++Section) {
    Template.ContentHtml += QStringLiteral("<h1>%1. Section of the proposal</h1><p>Please describe the work of this "
                                           "section (maximum 500 words).</p>")
                                .arg(Section + 1);
    for (int P = 0; P < 3; ++P)
      Template.ContentHtml += shapes::paragraph_html(Seed * 1000 + Section * 7 + P, 50 + (Section * 13 + P) % 40);
  }
  const QString Path = Dir.filePath(QStringLiteral("long_template_%1.docx").arg(Seed));
  docx_exporter::export_docx(Template, Path);
  return Path;
}

// On a busy machine the built text's layout, a share per turn, lasts past the delays of what the
// put-in asked for: the pass over the pages, the placeholders' colours, the review markers of the
// proposal imported before. Each of them, run then, would lay all the rest out in its own turn
// (reading the pages, changing the text, placing the tints): they wait for the last share, and
// then stand as after a layout in one go.
TEST_F(ImportHandOverTest, WhatThePutInAsksForWaitsForTheLastShareOfTheLayout) {
  Screen->show();
  // The first import leaves review markers on the editor.
  ASSERT_TRUE(import(write_long_template(Dir, 1, 20)));
  ASSERT_NE(Screen->import_workflow().review_markers(), nullptr);
  const ReviewMarkerPainter& Markers = *Screen->import_workflow().review_markers();

  const QString Path = write_long_template(Dir, 2, 160);
  QObject Context;
  bool IsPutIn = false;
  int RepaintsAtPutIn = 0;
  // What ran while the editor laid the text out in turns.
  int Passes = 0;
  int Changes = 0;
  int Repaints = 0;
  int Turns = 0;
  qz::connect(&editor(), &ProposalEditor::PagesChanged, &Context, [&] {
    if (editor().is_laying_out_in_turns()) ++Passes;
  });
  qz::connect(editor().document(), &QTextDocument::contentsChange, &Context, [&](int, int, int Added) {
    if (editor().is_laying_out_in_turns()) ++Changes;
    if (IsPutIn || Added < 10000) return;
    IsPutIn = true;
    RepaintsAtPutIn = Markers.repaint_count();
    // The turn after the put-in is a long one of other work, as on a busy machine: every delay
    // the put-in started has passed by its end.
    QTimer::singleShot(0, &Context, [] {
      guarded(QStringLiteral("a long turn"), [] {
        const auto Start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(600)) {
        }
      });
    });
  });
  QTimer Ping;
  Ping.setInterval(0);
  qz::connect(&Ping, &QTimer::timeout, &Context, [&] {
    if (!IsPutIn || !editor().is_laying_out_in_turns()) return;
    ++Turns;
    Repaints = Markers.repaint_count() - RepaintsAtPutIn;
  });
  Ping.start();
  ASSERT_TRUE(import(Path));
  Ping.stop();
  ASSERT_TRUE(IsPutIn);
  // The layout took turns after the long one.
  EXPECT_GE(Turns, 2);
  EXPECT_EQ(Passes, 0) << "the pages were read while the text was laid out in turns";
  EXPECT_EQ(Changes, 0) << "the text was changed while it was laid out in turns";
  EXPECT_EQ(Repaints, 0) << "the review markers were placed while the text was laid out in turns";
  // Once the text is laid out, the markers tint the sections left to write.
  ASSERT_TRUE(test::wait_until([&] { return !Markers.is_repaint_pending(); }));
  EXPECT_GT(Markers.repaint_count(), RepaintsAtPutIn);
  EXPECT_FALSE(Markers.chips().empty());
  const QString Html = editor().toHtml();
  EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().id())->ContentHtml, Html);
  const std::vector<int> Handed = pages_of_blocks(editor());
  EXPECT_GT(Handed.back(), 20);
  editor().setHtml(Html);
  editor().recompute_page_breaks();
  EXPECT_EQ(pages_of_blocks(editor()), Handed);
}

// An import's built document is still being read when another proposal opens whose stored text
// is read on a worker too; the import's reading ends after that open and before the other text
// is in. The editor takes no typing until that text is in: a key typed meanwhile is refused
// there and then instead of going into a document the text that comes replaces.
TEST_F(ImportHandOverTest, AnImportsReadingEndingAfterAnotherOpenLeavesTheEditorLockedUntilThatTextIsIn) {
  Proposal Other;
  Other.Title = QStringLiteral("A long proposal");
  // Headings of their own each: the opening's tidy leaves the text as it is.
  for (int Chapter = 0; Chapter < 60; ++Chapter) {
    Other.ContentHtml += QStringLiteral("<h1>Water, chapter %1</h1>").arg(Chapter + 1);
    for (int P = 0; P < 6; ++P) Other.ContentHtml += shapes::paragraph_html(Chapter * 6 + P, 60);
  }
  ASSERT_GE(Other.ContentHtml.size(), 100000) << "short enough to be read at once";
  const std::int64_t OtherId = Proposals.save(Other);
  QTextDocument OtherText;
  OtherText.setHtml(Other.ContentHtml);
  const QString Key = QStringLiteral("\u00a4");
  Screen->show();
  struct Seen {
    bool IsReadingOther = false;
    bool IsLocked = false;
    QString Shown;
  };
  std::optional<Seen> AfterImportEnded;
  QObject Context;
  bool IsImportOpened = false;
  qz::connect(Screen.get(), &ZozozuviVazazScreen::ProposalOpened, &Context, [&] {
    if (std::exchange(IsImportOpened, true)) return;
    // The import opened its proposal; on the next turn its built document is being read.
    QMetaObject::invokeMethod(
        &Context,
        [&] {
          guarded(QStringLiteral("open another proposal"), [&] {
            QThread* const Reading = Screen->import_workflow().import_worker();
            ASSERT_NE(Reading, nullptr) << "the import's document is not being read";
            // The reading ends here; its result is queued to this thread, ahead of the check below,
            // which is queued ahead of the other text's reading (its worker starts after it).
            ASSERT_TRUE(Reading->wait(test::GENEROUS_WAIT_MS)) << "the import's document reading did not end";
            QMetaObject::invokeMethod(
                &Context,
                [&] {
                  guarded(QStringLiteral("type while the other text is read"), [&] {
                    Seen Now;
                    Now.IsReadingOther = Screen->is_reading_text();
                    Now.IsLocked = editor().is_write_locked();
                    type_key(editor(), Key);
                    Now.Shown = editor().toPlainText();
                    AfterImportEnded = Now;
                  });
                },
                Qt::QueuedConnection);
            EXPECT_TRUE(Screen->open_saved_proposal(int(OtherId)));
          });
        },
        Qt::QueuedConnection);
  });
  Ask->Paths.push_back(write_case(4, 300, 3));
  ASSERT_TRUE(Screen->import_existing_proposal());
  ASSERT_TRUE(test::wait_until([&] { return AfterImportEnded.has_value(); }))
      << "the turn after the import's reading ended was never reached";
  ASSERT_TRUE(AfterImportEnded->IsReadingOther) << "the other proposal's text was in before the import's reading ended";
  EXPECT_TRUE(AfterImportEnded->IsLocked);
  EXPECT_FALSE(AfterImportEnded->Shown.contains(Key)) << "the key went into the editor while the other text was read";
  ASSERT_TRUE(test::wait_until([&] { return !Screen->is_reading_text(); }))
      << "the other proposal's text was not in within the deadline";
  EXPECT_EQ(Screen->open_proposal().id(), OtherId);
  EXPECT_EQ(editor().toPlainText(), OtherText.toPlainText());
  EXPECT_FALSE(editor().is_write_locked());
  EXPECT_FALSE(Screen->is_importing());
  EXPECT_TRUE(buttons_enabled());
  type_key(editor(), Key);
  EXPECT_EQ(editor().toPlainText().count(Key), 1);
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
}


// From the turn the import opens its proposal until its built document is in, the band says the
// text is being opened, not that the proposal holds no words on one page, whatever pages are read
// meanwhile; once the document is in, the band counts its words.
TEST_F(ImportHandOverTest, TheBandSaysOpeningUntilTheBuiltDocumentIsInThenCountsIt) {
  Screen->show();
  const QLabel& Count = *probe(*Screen).word_count_label();
  const std::string Opening = "Opening…";
  // The band straight after the import opened its proposal, after pages read then, and on the next
  // turn while the document is still to follow.
  QStringList Seen;
  bool IsStillToFollow = false;
  QObject Context;
  qz::connect(Screen.get(), &ZozozuviVazazScreen::ProposalOpened, &Context, [&] {
    if (!Seen.isEmpty()) return;
    Seen << Count.text();
    Q_EMIT editor().PagesChanged();
    Seen << Count.text();
    QMetaObject::invokeMethod(
        &Context,
        [&] {
          guarded(QStringLiteral("read the band on the next turn"), [&] {
            IsStillToFollow = Screen->open_proposal().is_text_in_record();
            Q_EMIT editor().PagesChanged();
            Seen << Count.text();
          });
        },
        Qt::QueuedConnection);
  });
  ASSERT_TRUE(import(write_case(41, 600, 3)));
  ASSERT_EQ(Seen.size(), 3) << "the import opened no proposal";
  EXPECT_EQ(Seen[0].toStdString(), Opening);
  EXPECT_EQ(Seen[1].toStdString(), Opening);
  // Asked for before the document's reading started, that turn comes before its result.
  EXPECT_TRUE(IsStillToFollow) << "the document was in on the turn after the import opened its proposal";
  EXPECT_EQ(Seen[2].toStdString(), Opening);
  // The headings, each section left for the writing.
  EXPECT_GT(editor().word_count(), 100);
  EXPECT_TRUE(Count.text().startsWith(numbers::group_int(editor().word_count()) + QStringLiteral(" words · ")))
      << Count.text().toStdString();
}

}  // namespace
}  // namespace qz
