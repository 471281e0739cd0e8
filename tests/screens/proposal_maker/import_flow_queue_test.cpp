/*
 * Drives ImportGenerationController with jobs that block on semaphores, so each test decides when
 * and in what order the sections are answered. The fixture writes the queue's signals into one
 * list of strings, and the tests compare that list with the editor's slots, the plan's items and
 * the number of written callbacks. A test builds the fixture, calls make() and start(), then
 * alternates let(), which opens one job's gate, with has(), which waits until an event is in the
 * list. The queue reports nothing until the event loop turns, so assertions on events follow such
 * a wait.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QTextEdit>
#include <QTimerEvent>

#include <atomic>
#include <stdexcept>

#include "core/qt_connect.h"
#include "screens/proposal_maker/import/queue.h"
#include "services/import/writing/flow.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

using import_generation::GeneratedBlock;
using import_generation::SectionResult;

// An editor with one section and one paragraph slot per id, the plan that goes with it, and jobs
// that wait until the test lets each of them answer.
struct QueueFixture {
  explicit QueueFixture(int Count) {
    auto Plan = std::make_shared<ImportPlan>();
    QString Html;
    for (int I = 0; I < Count; ++I) {
      const QString Id = QStringLiteral("s%1").arg(I);
      // For I = 0 this gives the heading anchor qz-sec-s0 and the text "Heading s0". The paragraph
      // holds a zero-width space, so it looks empty but still has a character for the slot's
      // anchor to sit on.
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>Heading %1</h1><p><a name=\"%2\">\u200B</a></p>")
                  .arg(Id, import_document_builder::slot_anchor(Id, 0));
      PlanItem Item;
      Item.SourceId = Id;
      Plan->Items.push_back(Item);
      Gates.push_back(std::make_shared<QSemaphore>());
    }
    Editor.setHtml(Html);
    this->Plan = Plan;
    for (int I = 0; I < Count; ++I) {
      const QString Id = QStringLiteral("s%1").arg(I);
      // The job captures the gate and the counters as shared pointers and not the fixture, so a
      // worker still running keeps alive what it uses.
      auto Gate = Gates[std::size_t(I)];
      auto Running = this->Running;
      Jobs.push_back(ImportJob{Plan->Items[std::size_t(I)],
                               [Gate, Running, Id] {
                                 const int Now = ++Running->Open;
                                 int Peak = Running->Peak.load();
                                 // Raises Peak to Now unless another job has stored a higher
                                 // number. A failed exchange reloads Peak, so the loop ends as
                                 // soon as the stored value is at least Now.
                                 while (Now > Peak && !Running->Peak.compare_exchange_weak(Peak, Now)) {}
                                 Gate->acquire();
                                 --Running->Open;
                                 // Thrown after Open is lowered, so a failed job no longer counts
                                 // as running. It takes a fixture of four or more sections to
                                 // reach this.
                                 if (Id == QLatin1String("s3")) throw std::runtime_error("model gone");
                                 SectionResult Result{Id};
                                 Result.Blocks.push_back(GeneratedBlock{0, QStringLiteral("paragraph"), "text of " + Id});
                                 Result.Marker = QStringLiteral("PARTIAL");
                                 return Result;
                               },
                               {SlotInfo{import_document_builder::slot_anchor(Id, 0), Id, 0, "paragraph"}}});
    }
  }
  ~QueueFixture() {
    // Opens the gates of jobs still blocked, as a failed assertion can leave them; otherwise the
    // wait below could not see the workers end. The members that the queue's callbacks use still
    // exist during that wait.
    for (auto& Gate : Gates) Gate->release(4);
    if (Queue) test::wait_until([&] { return !Queue->has_running_workers(); });
  }
  ImportGenerationController* make(int MaxParallel) {
    Queue = new ImportGenerationController(
        &Editor,
        [this]() -> std::shared_ptr<const ImportPlan> { return IsPlanGone ? nullptr : Plan; },
        [this](const PlanItem& Item) {
          // Copies the changed item over the plan's entry with the same id; an id the plan does
          // not hold changes nothing.
          if (PlanItem* Current = Plan->item(Item.SourceId)) *Current = Item;
        },
        Jobs, [this] { ++Written; }, &Editor, MaxParallel);
    qz::connect(Queue, &ImportGenerationController::SectionStarted, &Editor,
                [this](const QString& Id, int Ordinal, int Total) {
                  Events << QStringLiteral("start %1 %2/%3").arg(Id).arg(Ordinal).arg(Total);
                });
    qz::connect(Queue, &ImportGenerationController::SectionDone, &Editor,
                [this](const QString& Id) { Events << QStringLiteral("done ") + Id; });
    qz::connect(Queue, &ImportGenerationController::ProgressChanged, &Editor,
                [this](const QStringList& Ids, int Done, int Total) {
                  Events << QStringLiteral("progress [%1] %2/%3").arg(Ids.join(QLatin1Char(','))).arg(Done).arg(Total);
                });
    qz::connect(Queue, &ImportGenerationController::QueueFinished, &Editor,
                [this] { Events << QStringLiteral("finished"); });
    return Queue;
  }
  // A permit given before the job starts stays in the semaphore, and the job then passes its gate
  // at once.
  void let(int Index) { Gates[std::size_t(Index)]->release(); }
  // Searches the whole list, so an event that came earlier satisfies it immediately. Wait for a
  // string that can occur only after the step under test.
  bool has(const QString& Event, int TimeoutMs = 3000) {
    return test::wait_until([&] { return Events.contains(Event); }, TimeoutMs);
  }
  QString slot_text(int Index) const {
    const auto Map = import_flow::anchor_map(*Editor.document());
    return Map.value(import_document_builder::slot_anchor(QStringLiteral("s%1").arg(Index), 0)).text();
  }

  // Atomic because jobs on several workers change them while the test reads them.
  struct Counts {
    std::atomic<int> Open{0};
    std::atomic<int> Peak{0};
  };
  QTextEdit Editor;
  std::shared_ptr<ImportPlan> Plan;
  std::vector<ImportJob> Jobs;
  std::vector<std::shared_ptr<QSemaphore>> Gates;
  std::shared_ptr<Counts> Running = std::make_shared<Counts>();
  ImportGenerationController* Queue = nullptr;
  QStringList Events;
  int Written = 0;
  // The plan's owner holds another plan now: the queue's changes no longer reach this one.
  bool IsPlanGone = false;
};

TEST(ImportGenerationQueue, StartsUpToTheLimitAndTheNextAsSoonAsOneIsAnswered) {
  QueueFixture F(5);
  ImportGenerationController* Queue = F.make(2);
  Queue->start();
  EXPECT_TRUE(F.Events.isEmpty());  // nothing before the event loop turns
  ASSERT_TRUE(F.has("progress [s0,s1] 0/5"));
  EXPECT_EQ(F.Events, (QStringList{"start s0 1/5", "start s1 2/5", "progress [s0,s1] 0/5"}));
  // The second job is answered first: the free place goes to s2 while s0 is still running, so
  // progress names s0 and s2 with 1 of 5 done.
  F.let(1);
  ASSERT_TRUE(F.has("progress [s0,s2] 1/5"));
  EXPECT_EQ(F.Events.mid(3), (QStringList{"done s1", "start s2 3/5", "progress [s0,s2] 1/5"}));
  EXPECT_EQ(F.slot_text(1), QStringLiteral("text of s1"));
  EXPECT_EQ(F.Plan->item("s1")->Marker, QStringLiteral("PARTIAL"));
  EXPECT_TRUE(Queue->is_running());
  // s3 and s4 have not started yet; their permits wait for them.
  for (int I : {0, 2, 3, 4}) F.let(I);
  ASSERT_TRUE(F.has("finished"));
  EXPECT_EQ(F.Events.count("finished"), 1);
  // The callback runs for the failed s3 too, which makes five and not four.
  EXPECT_EQ(F.Written, 5);
  // An upper bound and not an exact number: the queue reports the starts, and two jobs need not
  // have been inside their bodies at the same moment.
  EXPECT_LE(F.Running->Peak.load(), 2);
  EXPECT_FALSE(Queue->is_running());
  // The job that threw: nothing written, the section waits empty with its reason.
  EXPECT_EQ(F.Plan->item("s3")->Marker, QStringLiteral("EMPTY"));
  // The plan gets a general reason, not the exception's "model gone".
  EXPECT_EQ(F.Plan->item("s3")->Reason, QStringLiteral("Generation failed"));
  EXPECT_TRUE(F.Events.contains("done s3"));
  EXPECT_TRUE(import_flow::slot_is_untouched(*F.Editor.document(), import_document_builder::slot_anchor("s3", 0)));
}

// A section written after it waited for the model loses the waiting reason; other reasons stay
// until the result gives one of its own.
TEST(ImportGenerationQueue, AWrittenSectionNoLongerSaysItWaits) {
  QueueFixture F(2);
  F.Plan->Items[0].Marker = QStringLiteral("EMPTY");
  F.Plan->Items[0].Reason = QStringLiteral("Waiting for the AI model — they are written automatically once it is ready");
  F.Plan->Items[1].Reason = QStringLiteral("Automatic check: ends mid-sentence");
  F.make(2)->start();
  F.let(0);
  F.let(1);
  ASSERT_TRUE(F.has("finished"));
  EXPECT_EQ(F.Plan->item("s0")->Marker, QStringLiteral("PARTIAL"));
  EXPECT_EQ(F.Plan->item("s0")->Reason, QString());
  // The result sets no reason of its own, so this one stays although the section was written.
  EXPECT_EQ(F.Plan->item("s1")->Reason, QStringLiteral("Automatic check: ends mid-sentence"));
}

// An answer that comes once the plan it was asked for is gone writes nothing into the editor.
TEST(ImportGenerationQueue, AnAnswerForAPlanThatIsGoneWritesNothing) {
  QueueFixture F(2);
  F.make(2)->start();
  ASSERT_TRUE(F.has("progress [s0,s1] 0/2"));
  // s0 is answered while the plan is still there, as the contrast to s1.
  F.let(0);
  ASSERT_TRUE(F.has("done s0"));
  F.IsPlanGone = true;
  F.let(1);
  ASSERT_TRUE(F.has("finished"));
  EXPECT_EQ(F.slot_text(0), QStringLiteral("text of s0"));
  EXPECT_TRUE(import_flow::slot_is_untouched(*F.Editor.document(), import_document_builder::slot_anchor("s1", 0)));
  // The fixture's update callback would still write into this plan, so this holds because the
  // queue does not call it with the result once the plan getter returns null.
  EXPECT_NE(F.Plan->item("s1")->Marker, QStringLiteral("PARTIAL"));
}

TEST(ImportGenerationQueue, EmptyListFinishesOnceAndZeroParallelMeansOne) {
  QueueFixture Empty(0);
  Empty.make(0)->start();
  ASSERT_TRUE(Empty.has("finished"));
  // With no jobs there is one progress of 0/0 and no start or done.
  EXPECT_EQ(Empty.Events, (QStringList{"progress [] 0/0", "finished"}));
  EXPECT_EQ(Empty.Queue->max_parallel(), 1);

  QueueFixture F(2);
  F.make(0)->start();
  ASSERT_TRUE(F.has("progress [s0] 0/2"));
  // With its permit already given, s1 would run through at once if it were started, so a missing
  // start event shows that the queue held it back.
  F.let(1);  // the second is not started until the first is answered
  test::spin(50);
  EXPECT_FALSE(F.Events.contains("start s1 2/2"));
  F.let(0);
  ASSERT_TRUE(F.has("finished"));
  EXPECT_EQ(F.Running->Peak.load(), 1);
}

TEST(ImportGenerationQueue, PauseHoldsNewStartsAndSignalsResumeFinishes) {
  QueueFixture F(3);
  ImportGenerationController* Queue = F.make(2);
  Queue->resume();  // not paused: nothing happens
  test::spin(20);
  EXPECT_TRUE(F.Events.isEmpty());
  Queue->start();
  ASSERT_TRUE(F.has("progress [s0,s1] 0/3"));
  Queue->pause();
  F.let(0);
  F.let(1);
  ASSERT_TRUE(F.has("done s1"));
  ASSERT_TRUE(F.has("done s0"));
  test::spin(30);
  // The five are two starts, one progress and two dones: answers still arrive during a pause.
  EXPECT_EQ(F.Events.size(), 5);  // no start, progress or finish while paused
  Queue->resume();
  ASSERT_TRUE(F.has("start s2 3/3"));
  F.let(2);
  ASSERT_TRUE(F.has("finished"));
}

TEST(ImportGenerationQueue, CancelDropsLateResultsAndNeverFinishes) {
  QueueFixture F(3);
  ImportGenerationController* Queue = F.make(2);
  Queue->start();
  ASSERT_TRUE(F.has("progress [s0,s1] 0/3"));
  Queue->cancel();
  EXPECT_FALSE(Queue->is_running());
  F.let(0);
  F.let(1);
  // Cancelling does not stop jobs that are already running. The workers must end first, and the
  // spin after it lets their queued results arrive, before the counts below can show that these
  // were dropped.
  ASSERT_TRUE(test::wait_until([&] { return !Queue->has_running_workers(); }));
  test::spin(30);
  // Two starts and one progress, all from before the cancel.
  EXPECT_EQ(F.Events.size(), 3);
  EXPECT_EQ(F.Written, 0);
  EXPECT_TRUE(import_flow::slot_is_untouched(*F.Editor.document(), import_document_builder::slot_anchor("s0", 0)));
  // Another timer of the queue object goes to the base class and starts nothing.
  QTimerEvent Other(12345);
  QCoreApplication::sendEvent(Queue, &Other);
  EXPECT_EQ(F.Events.size(), 3);
}

}  // namespace
}  // namespace qz
