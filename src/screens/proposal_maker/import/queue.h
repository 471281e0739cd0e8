#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/background_task.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/writing/generation.h"
#include "services/import/plan/plan.h"

class QTextEdit;
class QTimerEvent;

namespace qz {

// One section of an import to write: a copy of its plan item, the call that writes it (run on a
// worker thread; it holds copies and a share of the run's writer, never the screen) and its
// slots in slot order.
struct ImportJob {
  PlanItem Item;
  std::function<import_generation::SectionResult()> Job;
  std::vector<SlotInfo> Slots;
};

// The result of a job that threw: nothing written, the reason naming the kind of error.
import_generation::SectionResult failed_section_result(const QString& Kind);
// The kind of a caught error as describe_exception names it ("std::runtime_error", an own
// error's kind).
QString error_kind(const std::exception& Error);

// Writes an import's sections, up to max_parallel() at once on worker threads, the next one
// starting as soon as any running one is answered. Every answer is written into the editor on the
// interface thread, one at a time, into the plan's item of the section as it stands then. Fills
// run in a coalesced zero-interval timer, never inside the call that asked for one.
class ImportGenerationController : public QObject {
  Q_OBJECT
 public:
  // The plan the sections are written into, as its owner holds it now; null once it is gone, and
  // nothing is written then.
  using PlanRead = std::function<std::shared_ptr<const ImportPlan>()>;
  // Hands a section's item, as its answer left it, to the plan's owner, which puts it in place
  // of the plan's item of the same source id.
  using ItemWrite = std::function<void(const PlanItem& Item)>;

  ImportGenerationController(QTextEdit* Editor, PlanRead ReadPlan, ItemWrite WriteItem, std::vector<ImportJob> Jobs,
                             std::function<void()> OnSectionWritten, QObject* Parent = nullptr, int MaxParallel = 1);
  ~ImportGenerationController() override;

  void start();
  // Running sections go on and are written; nothing new starts and no progress or finish is
  // reported until resume().
  void pause();
  void resume();
  // Drops the pending sections and every answer still to come; never reports finished.
  void cancel();

  // From the queue's making until it says QueueFinished (false by then) or is cancelled.
  bool is_running() const;
  bool has_running_workers() const;
  std::vector<QThread*> running_workers() const;
  // The SourceIds of the sections with the model, by job order.
  QStringList active_ids() const;
  int max_parallel() const { return max_parallel_; }
  bool is_paused() const { return is_paused_; }
  bool is_cancelled() const { return is_cancelled_; }

 Q_SIGNALS:
  void SectionStarted(const QString& SourceId, int Ordinal, int Total);
  void SectionDone(const QString& SourceId);
  void ProgressChanged(const QStringList& ActiveIds, int Done, int Total);
  void QueueFinished();

 protected:
  void timerEvent(QTimerEvent* Event) override;

 private:
  bool is_alive() const;
  void schedule_next();
  void fill();
  void on_finished(int Index, const import_generation::SectionResult& Result);

  QPointer<QTextEdit> editor_;
  PlanRead read_plan_;
  ItemWrite write_item_;
  std::vector<ImportJob> jobs_;
  std::function<void()> on_written_;
  int max_parallel_ = 1;
  std::deque<int> pending_;
  // The sections on a worker, by job index, until their answer is taken in.
  std::map<int, QPointer<QThread>> workers_;
  std::vector<QPointer<QThread>> threads_;
  int started_ = 0;
  int done_ = 0;
  bool is_paused_ = false;
  bool is_cancelled_ = false;
  bool is_finished_ = false;
  int timer_id_ = 0;
};

}  // namespace qz
