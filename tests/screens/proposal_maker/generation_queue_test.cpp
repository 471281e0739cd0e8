/*
 * Follows generation batches over a real editor, with a fake provider in place of a model. A batch
 * warms the provider up, then for each section reports progress, drafts on a worker and places the
 * result in the document, and at the end closes the provider's batch and reports that it finished.
 * The fixture writes the controller's signals into Events as short strings, so many tests compare
 * a whole run as one list. Holding and releasing the provider fixes the moment at which a test
 * pauses, cancels or changes something while a draft is in flight.
 */
#include "screens/proposal_maker/generation/queue.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "services/document/proposal_sections.h"
#include "services/document/proposal_text_format.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

using generation_queue::join_skill_text;
using generation_queue::ordered_batch;

TEST(GenerationQueueOrder, NamesRunInTheStandardOrderOnceEachWithCustomNamesLast) {
  // In the third case Budget is a standard name and moves to the front, its repeat is dropped, and
  // Zeta and Alpha follow in the order given, not sorted. In the fourth, lower-case "budget" does
  // not match the standard name, so it counts as a custom one and both stay.
  const struct {
    QStringList Given;
    QStringList Expected;
  } Cases[] = {
      {{"Budget", "Cover Letter", "Objectives"}, {"Cover Letter", "Objectives", "Budget"}},
      {{"Specific Objectives", "Objectives", "General Objective"},
       {"Objectives", "General Objective", "Specific Objectives"}},
      {{"Zeta", "Budget", "Alpha", "Budget"}, {"Budget", "Zeta", "Alpha"}},
      {{"budget", "Budget"}, {"Budget", "budget"}},
      {{}, {}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ordered_batch(Case.Given), Case.Expected) << Case.Given.join(",").toStdString();
  EXPECT_EQ(generation_queue::canonical_section_order().size(), 16);
}

TEST(GenerationQueueOrder, SkillTextAndHintJoinWithOneBlankLine) {
  EXPECT_EQ(join_skill_text("Skill", ""), "Skill");
  EXPECT_EQ(join_skill_text("", "Hint"), "Hint");
  // The separator appears only when both parts have text, so a missing hint or skill leaves no
  // stray blank lines in the prompt.
  EXPECT_EQ(join_skill_text("Skill", "Hint"), "Skill\n\nHint");
  EXPECT_EQ(join_skill_text("", ""), "");
}

// One controller over a real editor and a fake provider, with every signal recorded in order.
class GenerationQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Editor = std::make_unique<ProposalEditor>();
    Provider = std::make_shared<test::FakeProvider>();
  }
  void TearDown() override {
    // A test that stopped early may leave a draft held; it is let go before the queue is destroyed
    // so that no worker stays blocked.
    Provider->release();
    Queue.reset();
  }

  // Each call replaces the fixture's controller and destroys the earlier one, so a reference from
  // a previous call is dead afterwards. The editor, the provider and Events carry over; a test
  // that runs a second batch clears what it must not see again.
  GenerationQueueController& make_queue(const QString& SkillText = {}) {
    Profile.NGOName = "Riverbank Trust";
    Queue = std::make_unique<GenerationQueueController>(Editor.get(), Profile, std::nullopt, SkillText);
    Queue->get_sections = [this] { return proposal_sections::detect_sections(*Editor->document()); };
    // The weak pointer keeps the source function from prolonging the fake's life; once the fixture
    // has let go of the fake, the queue gets a null provider.
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Queue->provider_source_ = [Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); };
    GenerationQueueController* Q = Queue.get();
    // The controller is also the context object of these connections, so they end with it and a
    // replaced queue no longer writes into Events.
    qz::connect(Q, &GenerationQueueController::ProgressChanged, Q, [this](int I, int N, const QString& Name) {
      Events << QString("progress %1/%2 %3").arg(I).arg(N).arg(Name);
    });
    qz::connect(Q, &GenerationQueueController::SectionCompleted, Q, [this](const QString& N) { Events << "done " + N; });
    qz::connect(Q, &GenerationQueueController::SectionRegenerated, Q,
                [this](const QString& N) { Events << "regenerated " + N; });
    qz::connect(Q, &GenerationQueueController::SectionFailed, Q, [this](const QString& N) { Events << "failed " + N; });
    qz::connect(Q, &GenerationQueueController::QueueFinished, Q, [this] { Events << "finished"; });
    qz::connect(Q, &GenerationQueueController::WarmingUp, Q, [this] { Events << "warming"; });
    return *Queue;
  }

  bool wait_finished(int TimeoutMs = 6000) {
    // Looks at the whole list, so a "finished" left from an earlier batch would end the wait at
    // once. Clear Events before starting another batch.
    return test::wait_until([this] { return Events.contains("finished"); }, TimeoutMs);
  }

  QStringList headings() const {
    QStringList Names;
    // Each heading is written as text@level, such as Budget@1, so one comparison covers the order,
    // the names and the levels.
    for (QTextBlock B = Editor->document()->begin(); B.isValid(); B = B.next())
      if (B.blockFormat().headingLevel() > 0) Names << B.text() + "@" + QString::number(B.blockFormat().headingLevel());
    return Names;
  }

  NGOProfile Profile;
  std::unique_ptr<ProposalEditor> Editor;
  std::shared_ptr<test::FakeProvider> Provider;
  std::unique_ptr<GenerationQueueController> Queue;
  // Declared after Queue and so destroyed before it; TearDown resets the queue first, while the
  // handlers still have a list to write to.
  QStringList Events;
};

TEST_F(GenerationQueueTest, DraftsEachSectionInOrderAndPlacesItAtItsStandardPlace) {
  auto& Q = make_queue("House style");
  Q.get_section_hint = [](const QString& Name) { return Name == "Budget" ? QString("Cover the totals") : QString(); };
  // Four names with one repeat make a batch of three, hence the "/3" in the progress events.
  Q.start({"Budget", "Cover Letter", "General Objective", "Budget"});
  // True as soon as start returns, before the event loop has turned.
  EXPECT_TRUE(Q.is_running());
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(Events, (QStringList{"warming", "progress 1/3 Cover Letter", "done Cover Letter",
                                 "progress 2/3 General Objective", "done General Objective", "progress 3/3 Budget",
                                 "done Budget", "finished"}));
  EXPECT_FALSE(Q.is_running());
  EXPECT_EQ(Provider->WarmUps, 1);
  EXPECT_EQ(Provider->EndBatches, 1);
  const auto Calls = Provider->calls();
  ASSERT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Calls[0].SkillText, "House style");
  // Only Budget has a hint. It is joined to the house style for that call alone, while a section
  // without a hint gets the skill text unchanged.
  EXPECT_EQ(Calls[2].SkillText, "House style\n\nCover the totals");
  EXPECT_FALSE(Calls[0].IsRegenerate);
  // A missing sub-section is a level-1 heading like any other new section.
  EXPECT_EQ(headings(), (QStringList{"Cover Letter@1", "General Objective@1", "Budget@1"}));
  const QString Text = Editor->toPlainText();
  EXPECT_TRUE(Text.contains("Draft of Budget."));
  EXPECT_TRUE(Text.contains(proposal_text_format::AI_BANNER_PREFIX()));
}

// The visuals of a section are drawn on a worker while its draft is on its way and placed with
// it; the interface draws them itself only when what they were drawn from changed meanwhile.
TEST_F(GenerationQueueTest, TheVisualsAreDrawnOnAWorkerAndPlacedWithTheDraft) {
  const struct {
    const char* What;
    bool IsDrawnAfterTheDraft;
    bool IsCurrent;
    bool IsDrawingFailing;
    // The text expected from the visuals; empty means the draft is placed without any.
    const char* Placed;
    // How often the queue must fall back to build_section_extras, which runs when the drawn
    // visuals are out of date but not when drawing them failed.
    int BuiltHere;
  } Cases[] = {
      {"drawn while the queue pauses", false, true, false, "Drawn chart", 0},
      {"drawn after the draft arrived", true, true, false, "Drawn chart", 0},
      {"inputs changed meanwhile", false, false, false, "Built here", 1},
      {"drawing fails", false, true, true, "", 0},
  };
  for (const auto& C : Cases) {
    Events.clear();
    Editor = std::make_unique<ProposalEditor>();
    auto& Q = make_queue();
    int BuiltHere = 0;
    Q.build_section_extras = [&BuiltHere](const QString&) {
      ++BuiltHere;
      return QString("<p>Built here</p>");
    };
    // The gate decides when drawing may end. If it is opened here the worker passes straight
    // through; otherwise the draft arrives first and has to wait for its visuals.
    auto Gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> Open = Gate->get_future().share();
    if (!C.IsDrawnAfterTheDraft) Gate->set_value();
    // Written on the worker and read by the test, hence atomic; the shared pointer keeps it alive
    // for as long as the job holds a copy.
    auto DrawnOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    const bool IsCurrent = C.IsCurrent, IsFailing = C.IsDrawingFailing;
    Q.prepare_section_extras_ = [=](const QString& Name) -> std::optional<SectionExtrasJob> {
      // The job has two parts: the first draws on a worker, and the second tells whether its
      // inputs still hold. When the second answers false, the drawn chart is discarded and the
      // section's extras are built again on the interface thread.
      return SectionExtrasJob{[=]() -> SectionVisualsResult {
                                DrawnOn->store(QThread::currentThread());
                                (void)Open.wait_for(std::chrono::seconds(20));
                                // The exception is thrown on the worker and must cost only the
                                // chart: the section is still placed and reported as done.
                                if (IsFailing) throw std::runtime_error("chart failed");
                                SectionVisualsResult Drawn;
                                Drawn.Html = "<p>Drawn chart for " + Name + "</p>";
                                return Drawn;
                              },
                              [=] { return IsCurrent; }};
    };
    Q.start({"Budget"});
    if (C.IsDrawnAfterTheDraft) {
      // One recorded call and no active worker mean that the draft has arrived, so the closed gate
      // is all that holds the placement back.
      ASSERT_TRUE(test::wait_until([&] { return Provider->calls().size() == 1 && Q.active_worker() == nullptr; }, 10000))
          << C.What;
      // Gives the queue a chance to place the draft too early; checking straight away would prove
      // little.
      test::spin(20);
      EXPECT_FALSE(Editor->toPlainText().contains("Draft of Budget.")) << C.What << ": placed before its visuals";
      EXPECT_TRUE(Q.is_running()) << C.What;
      Gate->set_value();
    }
    ASSERT_TRUE(wait_finished(10000)) << C.What;
    EXPECT_EQ(Events, (QStringList{"warming", "progress 1/1 Budget", "done Budget", "finished"})) << C.What;
    const QString Text = Editor->toPlainText();
    EXPECT_TRUE(Text.contains("Draft of Budget.")) << C.What;
    // Every string contains the empty string, so the check would say nothing in the failing case.
    if (*C.Placed != '\0') {
      EXPECT_TRUE(Text.contains(C.Placed)) << C.What;
    }
    // Looks for the text that must be absent. Where a drawn chart is expected that is "Built
    // here"; in the other two cases it is "Drawn chart", and the count below shows that the
    // failing case built nothing either.
    EXPECT_FALSE(Text.contains(*C.Placed == 'D' ? "Built here" : "Drawn chart")) << C.What;
    EXPECT_EQ(BuiltHere, C.BuiltHere) << C.What;
    // The worker draws in every case, even when its result is then dropped or it throws. The null
    // check comes first because a null thread would also differ from the current one.
    ASSERT_NE(DrawnOn->load(), nullptr) << C.What;
    EXPECT_NE(DrawnOn->load(), QThread::currentThread()) << C.What;
    // The queue points at the editor, so it has to go before the next round replaces the editor.
    Queue.reset();
  }
}

TEST_F(GenerationQueueTest, EachPlacementIsOneUndoStepAndTextUnderAHeadingIsRegenerated) {
  Editor->setHtml("<h1>Budget</h1><p>The writer's own budget notes.</p>");
  // With an empty history the placement is the only thing to undo. One undo that brings back the
  // old text and leaves nothing more to undo shows that removing the old text and inserting the
  // new was a single step.
  Editor->document()->clearUndoRedoStacks();
  const QString Before = Editor->toPlainText();
  auto& Q = make_queue();
  Q.start({"Budget"});
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(Events, (QStringList{"warming", "progress 1/1 Budget", "regenerated Budget", "finished"}));
  EXPECT_TRUE(Provider->calls().at(0).IsRegenerate);
  EXPECT_FALSE(Editor->toPlainText().contains("own budget notes"));
  EXPECT_TRUE(Editor->toPlainText().contains("Draft of Budget."));
  Editor->undo();
  EXPECT_EQ(Editor->toPlainText(), Before);
  EXPECT_FALSE(Editor->document()->isUndoAvailable());
}

// The placeholders of Document that are not wholly red and marked as the editor's own colouring,
// after the count of all of them.
QStringList uncoloured_placeholders(const QTextDocument& Document, int* Count = nullptr) {
  QStringList Uncoloured;
  int Found = 0;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    // Matching goes block by block, so table cells are covered too, each being a block of its own,
    // while a placeholder split over two paragraphs is not found.
    for (auto It = proposal_text_format::PLACEHOLDER_PATTERN().globalMatch(Block.text()); It.hasNext();) {
      const QRegularExpressionMatch Match = It.next();
      ++Found;
      bool IsColoured = true;
      for (qsizetype At = Match.capturedStart(); At < Match.capturedEnd(); ++At) {
        QTextCursor Cursor(Block);
        // charFormat describes the character before the cursor, hence the +1. For a character at
        // offset 10 in a block that starts at 50, the cursor goes to 61 to read the character at
        // 60.
        Cursor.setPosition(Block.position() + int(At) + 1);
        const QTextCharFormat Format = Cursor.charFormat();
        // One character without the mark or the colour is enough to report the whole placeholder.
        IsColoured = IsColoured && Format.hasProperty(editor::PLACEHOLDER_FORMAT_PROPERTY) &&
                     Format.foreground().color() == QColor(proposal_text_format::PLACEHOLDER_COLOR());
      }
      if (!IsColoured) Uncoloured << Match.captured();
    }
  }
  if (Count != nullptr) *Count = Found;
  return Uncoloured;
}

// A placed section shows its placeholders red the moment it lands, coloured in the edit that
// placed it: the editor lays the new text out once, the refresh after the pause changes nothing,
// and one undo takes back the section with its colour.
TEST_F(GenerationQueueTest, APlacedSectionsPlaceholdersAreColouredInTheEditThatPlacesIt) {
  const struct {
    const char* What;
    const char* Html;
    const char* Reported;
  } Cases[] = {
      {"a new section", "<p>Opening words.</p>", "done Budget"},
      {"under an empty heading", "<h1>Budget</h1>", "done Budget"},
      {"regenerated", "<h1>Budget</h1><p>The writer's own notes.</p><h1>Annexes</h1>", "regenerated Budget"},
  };
  for (const auto& C : Cases) {
    Events.clear();
    Editor = std::make_unique<ProposalEditor>();
    Editor->setHtml(C.Html);
    Editor->document()->clearUndoRedoStacks();
    const QString Before = Editor->toPlainText();
    // Three placeholders come from the draft and [Amount] comes from the extras table, which makes
    // the four counted below. The table shows that inserted visuals are coloured as well as the
    // draft's own words.
    Provider->Drafts["Budget"] = "Funds for [Partner Name] reach [Village] by [Month].";
    auto& Q = make_queue();
    Q.build_section_extras = [](const QString&) { return QString("<table><tr><td>[Amount]</td></tr></table>"); };
    QTimer* Refresh = nullptr;
    // The timer is recognised by its interval alone, so another timer in the editor with the same
    // interval would make the choice ambiguous.
    for (QTimer* Timer : Editor->findChildren<QTimer*>())
      if (Timer->interval() == editor::PLACEHOLDER_REFRESH_MS) Refresh = Timer;
    ASSERT_NE(Refresh, nullptr);
    int Placeholders = 0;
    // Starts non-empty so that the check fails if on_placed is not called at all.
    QStringList UncolouredOnPlacing{"not placed"};
    bool IsRefreshDue = false;
    int Changes = 0;
    // Runs inside the placement's own signal, before the refresh timer can fire, and so sees the
    // colours the placement itself set. Changes are counted from this point on, which leaves the
    // placement's edits out.
    const auto on_placed = [&] {
      UncolouredOnPlacing = uncoloured_placeholders(*Editor->document(), &Placeholders);
      IsRefreshDue = Refresh->isActive();
      qz::connect(Editor->document(), &QTextDocument::contentsChange, Editor.get(), [&] { ++Changes; });
    };
    // A section is reported by one signal or the other depending on whether it had text before, so
    // both lead to the same check.
    qz::connect(&Q, &GenerationQueueController::SectionCompleted, Editor.get(), on_placed);
    qz::connect(&Q, &GenerationQueueController::SectionRegenerated, Editor.get(), on_placed);
    Q.start({"Budget"});
    ASSERT_TRUE(wait_finished(10000)) << C.What;
    EXPECT_TRUE(Events.contains(C.Reported)) << C.What << ": " << Events.join(", ").toStdString();
    EXPECT_EQ(Placeholders, 4) << C.What;
    EXPECT_TRUE(UncolouredOnPlacing.isEmpty()) << C.What << ": " << UncolouredOnPlacing.join(", ").toStdString();
    // The refresh is still due after the placement, for the writer's own typing; it finds nothing.
    EXPECT_TRUE(IsRefreshDue) << C.What;
    ASSERT_TRUE(test::wait_until([&] { return !Refresh->isActive(); }, 10000)) << C.What;
    // contentsChange is also emitted for pure format changes, so zero means that the refresh did
    // not even set the same colours again.
    EXPECT_EQ(Changes, 0) << C.What << ": the refresh changed formats the placement had set";

    Editor->undo();
    // The undo comes after the refresh has run. A single step back to the old text with an empty
    // history therefore also shows that the refresh added no step of its own.
    EXPECT_EQ(Editor->toPlainText(), Before) << C.What;
    EXPECT_FALSE(Editor->document()->isUndoAvailable()) << C.What;
    Editor->redo();
    EXPECT_TRUE(uncoloured_placeholders(*Editor->document()).isEmpty()) << C.What << ": redone with its colour";
    Queue.reset();
  }
}

// The provider hears what the other sections already say, so its house rules can drop repeats.
TEST_F(GenerationQueueTest, EachDraftIsGivenTheTextOfTheOtherSectionsAsTheyStandThen) {
  Editor->setHtml("<h1>Budget</h1><p>The writer's own budget notes.</p><h1>Timeline</h1><p>Twelve months of work.</p>");
  auto& Q = make_queue();
  Q.start({"Budget", "Cover Letter"});
  ASSERT_TRUE(wait_finished());
  const auto Calls = Provider->calls();
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Name, "Cover Letter");
  // The list holds the text under each heading, without the heading itself, in document order.
  EXPECT_EQ(Calls[0].Earlier, (QStringList{"The writer's own budget notes.", "Twelve months of work."}));
  // The cover letter just placed counts for the next draft; the section's own old text does not.
  EXPECT_EQ(Calls[1].Name, "Budget");
  ASSERT_EQ(Calls[1].Earlier.size(), 2);
  // The sections are read anew for each draft. By the second one the cover letter stands first in
  // the document, and Budget is left out because it is the section being written.
  EXPECT_TRUE(Calls[1].Earlier[0].contains("Draft of Cover Letter."));
  EXPECT_EQ(Calls[1].Earlier[1], "Twelve months of work.");
}

TEST_F(GenerationQueueTest, TheSectionUnderTheCaretGoesLastUnlessItIsTheOnlyOneLeft) {
  Editor->setHtml("<h1>Cover Letter</h1><p>Dear funder,</p><h1>Budget</h1><p>Totals.</p>");
  QTextCursor Caret(Editor->document());
  // The caret marks where the writer is working, and the queue avoids replacing text there while
  // other sections remain.
  Caret.setPosition(3);  // inside the Cover Letter heading's section
  Editor->setTextCursor(Caret);
  auto& Q = make_queue();
  Q.start({"Cover Letter", "Budget"});
  ASSERT_TRUE(wait_finished());
  // Cover Letter would come first in the standard order but is put off. When it is the last one
  // left it is drafted although the caret is still in it, so the batch cannot stall. The progress
  // number counts sections begun, not standard places.
  EXPECT_EQ(Events, (QStringList{"warming", "progress 1/2 Budget", "regenerated Budget", "progress 2/2 Cover Letter",
                                 "regenerated Cover Letter", "finished"}));
}

TEST_F(GenerationQueueTest, AFailedDraftIsRetriedOnceSilentlyThenReportedAndTheBatchGoesOn) {
  {
    auto& Q = make_queue();
    // One failure uses up the first attempt and the retry succeeds. The only trace is the progress
    // event, which comes twice with the same number.
    Provider->FailuresLeft["Cover Letter"] = 1;
    Q.start({"Cover Letter", "Budget"});
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(Events, (QStringList{"warming", "progress 1/2 Cover Letter", "progress 1/2 Cover Letter",
                                   "done Cover Letter", "progress 2/2 Budget", "done Budget", "finished"}));
  }
  Events.clear();
  // Sections left from the first batch would be reported as regenerated instead of done, and the
  // heading check below would find them.
  Editor->clear();
  auto& Q = make_queue();
  // Two failures use up both the attempt and the retry, so the section is reported as failed.
  Provider->FailuresLeft["Cover Letter"] = 2;
  Q.start({"Cover Letter", "Budget"});
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(Events, (QStringList{"warming", "progress 1/2 Cover Letter", "progress 1/2 Cover Letter",
                                 "failed Cover Letter", "progress 2/2 Budget", "done Budget", "finished"}));
  // The failed section leaves nothing behind, not even an empty heading.
  EXPECT_EQ(headings(), (QStringList{"Budget@1"}));
}

TEST_F(GenerationQueueTest, PauseLetsTheDraftInFlightLandAndResumeGoesOn) {
  auto& Q = make_queue();
  Provider->hold();
  Q.start({"Cover Letter", "Budget"});
  // Waits until the worker is inside the held draft, so that the calls below really meet a draft
  // in flight.
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  Q.pause();
  Q.resume();  // the draft is still in flight: nothing more starts
  Q.pause();
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return Events.contains("done Cover Letter"); }));
  // Leaves time for a queue that ignored the pause to start Budget, which would add another
  // progress event.
  test::spin(600);
  EXPECT_EQ(Events.last(), "done Cover Letter");
  // A paused batch still counts as running, although nothing is being drafted.
  EXPECT_TRUE(Q.is_running());
  Q.resume();
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(Events.mid(Events.size() - 3), (QStringList{"progress 2/2 Budget", "done Budget", "finished"}));
}

TEST_F(GenerationQueueTest, CancelEndsAtOnceAndALateDraftIsDroppedWhileALateFailureIsReported) {
  {
    auto& Q = make_queue();
    Provider->hold();
    Q.start({"Cover Letter", "Budget"});
    ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
    Q.cancel();
    // Cancel reports the end before it returns; the event loop has not turned and the draft is
    // still held.
    EXPECT_EQ(Events.last(), "finished");
    EXPECT_FALSE(Q.is_running());
    Provider->release();
    // The worker outlives the cancel and goes only when its draft has returned, so the checks for
    // a late placement have to wait for that.
    ASSERT_TRUE(test::wait_until([&] { return Q.active_worker() == nullptr; }));
    test::spin(600);
    EXPECT_EQ(Events.last(), "finished");
    EXPECT_TRUE(headings().isEmpty()) << "a cancelled batch's draft landed in the document";
    // Budget was still waiting when the batch was cancelled and must not be asked for.
    EXPECT_EQ(Provider->drafted(), QStringList{"Cover Letter"});
  }
  Events.clear();
  auto& Q = make_queue();
  Provider->hold();
  // One failure would normally be retried in silence. After a cancel there is no retry, so this
  // single failure is reported.
  Provider->FailuresLeft["Cover Letter"] = 1;
  Q.start({"Cover Letter"});
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  Q.cancel();
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return Events.contains("failed Cover Letter"); }));
  // The late failure comes directly after "finished", with no second progress event or other
  // signal between them.
  EXPECT_EQ(Events.indexOf("finished"), Events.indexOf("failed Cover Letter") - 1);
}

TEST_F(GenerationQueueTest, AnEndBatchThatRaisesOrFailsStillEndsTheBatch) {
  // The first round makes end-of-batch throw and the second makes it return a failure. Both must
  // still reach "finished", or the controller would stay busy.
  for (const bool IsRaising : {true, false}) {
    Events.clear();
    auto& Q = make_queue();
    Provider->IsEndBatchFailing = IsRaising;
    Provider->IsEndBatchReturningFailure = !IsRaising;  // a timed-out unload, reported as a value
    Provider->IsWarmUpFailing = true;                   // a failed warm-up holds nothing up either
    Q.start({"Budget"});
    ASSERT_TRUE(wait_finished());
    // The second run finds the section of the first one in place and regenerates it.
    const QString Placed = IsRaising ? "done Budget" : "regenerated Budget";
    EXPECT_EQ(Events, (QStringList{"warming", "progress 1/1 Budget", Placed, "finished"}));
  }
}

TEST_F(GenerationQueueTest, AProviderThatCannotBeObtainedEndsTheBatchSoTheNextOneCanStart) {
  for (const bool IsThrowing : {false, true}) {
    Events.clear();
    auto& Q = make_queue();
    // A source may fail by returning null or by throwing, and both must lead to the same ending.
    Q.provider_source_ = [IsThrowing]() -> std::shared_ptr<AiTextProvider> {
      if (IsThrowing) throw std::runtime_error("model server probe failed");
      return nullptr;
    };
    Q.start({"Cover Letter", "Budget"});
    ASSERT_TRUE(wait_finished());
    // Warming up is announced before the provider is asked for, so it appears even here, but no
    // section gets as far as a progress event.
    EXPECT_EQ(Events, (QStringList{"warming", "finished"}));
    // The waiting names are dropped and the controller is idle again, which is what lets a later
    // batch begin.
    EXPECT_FALSE(Q.is_running());
    EXPECT_TRUE(Q.queue().isEmpty());
  }
}

TEST_F(GenerationQueueTest, ADraftForAnotherProposalOrADestroyedEditorIsDropped) {
  {
    std::int64_t OpenId = 1;
    auto& Q = make_queue();
    Q.get_open_proposal_id_ = [&OpenId] { return std::optional<std::int64_t>(OpenId); };
    Provider->hold();
    Q.start({"Budget"});
    ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
    // Another proposal is opened while the draft is in flight. The id no longer matches the one
    // the batch began with, so the draft must not land in the new document, yet the batch still
    // finishes.
    OpenId = 2;
    Provider->release();
    ASSERT_TRUE(wait_finished());
    EXPECT_TRUE(headings().isEmpty());
    EXPECT_FALSE(Events.contains("done Budget"));
  }
  Events.clear();
  auto& Q = make_queue();
  Provider->hold();
  Q.start({"Budget"});
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  // The controller outlives the editor here and has to notice that it is gone before placing the
  // draft.
  Editor.reset();
  Provider->release();
  // No "finished" will come in this case, so the test waits a fixed time instead of using
  // wait_finished.
  test::spin(300);
  EXPECT_EQ(Events, (QStringList{"warming", "progress 1/1 Budget"})) << "nothing is emitted after the editor went";
}

TEST_F(GenerationQueueTest, RetryAddsANameOnlyOnceAndCancelOnANewControllerEndsIt) {
  auto& Q = make_queue();
  // Nothing has been started, so no provider was obtained and there is no batch to close:
  // "finished" is reported and EndBatches stays at 0.
  Q.cancel();
  EXPECT_EQ(Events, QStringList{"finished"});
  EXPECT_EQ(Provider->EndBatches, 0);
  Events.clear();
  auto& R = make_queue();
  Provider->hold();
  R.start({"Cover Letter", "Budget"});
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  // Budget is still waiting in the queue, so retrying it changes neither the queue nor the total.
  R.retry("Budget");
  EXPECT_EQ(R.total(), 2);
  R.retry("Annexures");
  EXPECT_EQ(R.total(), 3);
  // The name added by retry goes ahead of Budget. Cover Letter is already in flight and no longer
  // in the queue but still counts in the total: one running and two waiting make 3.
  EXPECT_EQ(R.queue(), (QStringList{"Annexures", "Budget"}));
  Provider->release();
  ASSERT_TRUE(wait_finished());
  EXPECT_EQ(Provider->drafted(), (QStringList{"Cover Letter", "Annexures", "Budget"}));
}

}  // namespace
}  // namespace qz
