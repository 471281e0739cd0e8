#include "screens/proposal_maker/import/queue.h"

#include <QCoreApplication>
#include <QTextEdit>
#include <QTimerEvent>

#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/background_task.h"
#include "core/qt_connect.h"
#include "errors.h"
#include "screens/proposal_maker/generation/queue.h"
#include "services/import/writing/flow.h"

namespace qz {

using import_generation::GeneratedBlock;
using import_generation::SectionResult;

SectionResult failed_section_result(const QString& Kind) {
  SectionResult Result{QString()};
  GeneratedBlock Block{-1, QStringLiteral("paragraph")};
  Block.IsEmpty = true;
  Block.Reason = QStringLiteral("Generation failed (") + Kind + QLatin1Char(')');
  Result.Blocks.push_back(std::move(Block));
  Result.Marker = QString::fromLatin1(import_plan::MARKER_EMPTY);
  Result.Reason = QStringLiteral("Generation failed");
  return Result;
}

QString error_kind(const std::exception& Error) {
  const QString Described = describe_exception(Error);
  const qsizetype Colon = Described.indexOf(QStringLiteral(": "));
  return Colon < 0 ? Described : Described.left(Colon);
}

namespace {

// One job's answer, on its worker: a job that throws writes nothing, and says why. A stop is no
// failure: its answer is dropped.
SectionResult write_section(const std::function<SectionResult()>& Job) {
  try {
    if (!Job) throw std::logic_error("no job");
    return Job();
  } catch (const background::CancelledError&) {
    throw;
  } catch (const std::exception& E) {
    log_current_exception(QStringLiteral("import section worker"));
    return failed_section_result(error_kind(E));
  } catch (...) {
    log_current_exception(QStringLiteral("import section worker"));
    return failed_section_result(QStringLiteral("unknown"));
  }
}

}  // namespace

ImportGenerationController::ImportGenerationController(QTextEdit* Editor, PlanRead ReadPlan, ItemWrite WriteItem,
                                                       std::vector<ImportJob> Jobs,
                                                       std::function<void()> OnSectionWritten, QObject* Parent,
                                                       int MaxParallel)
    : QObject(Parent),
      editor_(Editor),
      read_plan_(std::move(ReadPlan)),
      write_item_(std::move(WriteItem)),
      jobs_(std::move(Jobs)),
      on_written_(std::move(OnSectionWritten)),
      max_parallel_(std::max(1, MaxParallel)) {
  for (int I = 0; I < int(jobs_.size()); ++I) pending_.push_back(I);
}

ImportGenerationController::~ImportGenerationController() {
  for (const QPointer<QThread>& Worker : threads_) background::release(Worker.data());
}

void ImportGenerationController::start() { schedule_next(); }

void ImportGenerationController::pause() { is_paused_ = true; }

void ImportGenerationController::resume() {
  if (!is_paused_) return;
  is_paused_ = false;
  schedule_next();
}

void ImportGenerationController::cancel() {
  is_cancelled_ = true;
  pending_.clear();
}

bool ImportGenerationController::is_running() const {
  // Until the fill that says QueueFinished, not only until the last answer is taken in: between
  // the two nothing is pending and no worker runs, yet the run has not ended, and whoever it told
  // otherwise in that turn would unlock the sections it locks and lock them again.
  return !is_cancelled_ && !is_finished_;
}

bool ImportGenerationController::has_running_workers() const { return !running_workers().empty(); }

std::vector<QThread*> ImportGenerationController::running_workers() const {
  std::vector<QThread*> Running;
  for (const QPointer<QThread>& Worker : threads_)
    if (Worker && Worker->isRunning()) Running.push_back(Worker.data());
  return Running;
}

QStringList ImportGenerationController::active_ids() const {
  QStringList Ids;
  for (const auto& [Index, Worker] : workers_) Ids << jobs_[std::size_t(Index)].Item.SourceId;
  return Ids;
}

bool ImportGenerationController::is_alive() const {
  return !editor_.isNull() && read_plan_ != nullptr && write_item_ != nullptr;
}

void ImportGenerationController::schedule_next() {
  if (timer_id_ == 0) timer_id_ = startTimer(0);
}

void ImportGenerationController::timerEvent(QTimerEvent* Event) {
  if (Event->timerId() != timer_id_) {
    QObject::timerEvent(Event);
    return;
  }
  guarded(QStringLiteral("import section queue"), [this] {
    killTimer(timer_id_);
    timer_id_ = 0;
    fill();
  });
}

void ImportGenerationController::fill() {
  if (!is_alive() || is_cancelled_ || is_paused_) return;
  const int Total = int(jobs_.size());
  while (!pending_.empty() && int(workers_.size()) < max_parallel_) {
    const int Index = pending_.front();
    pending_.pop_front();
    QThread* Worker = background::run<SectionResult>(
        this, QStringLiteral("import section worker"),
        [Job = jobs_[std::size_t(Index)].Job] { return write_section(Job); },
        [this, Index](SectionResult Result) { on_finished(Index, Result); });
    std::erase_if(threads_, [](const QPointer<QThread>& W) { return W.isNull(); });
    threads_.emplace_back(Worker);
    workers_[Index] = Worker;
    ++started_;
    Q_EMIT SectionStarted(jobs_[std::size_t(Index)].Item.SourceId, started_, Total);
  }
  Q_EMIT ProgressChanged(active_ids(), done_, Total);
  if (pending_.empty() && workers_.empty() && !is_finished_) {
    is_finished_ = true;
    Q_EMIT QueueFinished();
  }
}

void ImportGenerationController::on_finished(int Index, const SectionResult& Result) {
  workers_.erase(Index);
  if (!is_alive() || is_cancelled_ || Index < 0 || Index >= int(jobs_.size())) return;
  const ImportJob& Job = jobs_[std::size_t(Index)];
  if (const std::shared_ptr<const ImportPlan> Plan = read_plan_()) {
    // The item as the plan holds it now (the job's copy when the plan has none any more).
    const PlanItem* Current = Plan->item(Job.Item.SourceId);
    PlanItem Item = Current != nullptr ? *Current : Job.Item;
    // A section that waited for the model has its answer now: the waiting reason goes with the
    // marker, and only a reason the result gives takes its place.
    if (Item.Reason.startsWith(import_generation::WAITING_REASON_PREFIX)) Item.Reason.clear();
    try {
      import_flow::apply_section_result(*editor_->document(), Item, Result, Job.Slots);
    } catch (const std::exception& E) {
      log_exception(QStringLiteral("import section write"), E);
      Item.set_marker(QString::fromLatin1(import_plan::MARKER_EMPTY), QStringLiteral("Generation failed"));
    } catch (...) {
      log_exception(QStringLiteral("import section write"), QStringLiteral("unknown error"));
      Item.set_marker(QString::fromLatin1(import_plan::MARKER_EMPTY), QStringLiteral("Generation failed"));
    }
    write_item_(Item);
  }
  ++done_;
  if (on_written_) guarded(QStringLiteral("import section written"), on_written_);
  Q_EMIT SectionDone(Job.Item.SourceId);
  schedule_next();
}

}  // namespace qz
