#include "services/document/section_page_break.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "services/document/clone.h"
#include "services/document/contents_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaObject>
#include <QThread>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>
#include <cmath>
#include <exception>
#include <memory>

namespace qz::section_page_break {

std::unique_ptr<QTextDocument> text_area_clone(const QTextDocument& Document, const QSizeF& PageSize) {
  std::unique_ptr<QTextDocument> Clone(document_clone::clone_document(Document));
  document_clone::lay_out_as_text_area(*Clone, PageSize);
  return Clone;
}

namespace {

constexpr QTextFormat::PageBreakFlag BREAK_AFTER = QTextFormat::PageBreak_AlwaysAfter;

std::function<void(QTextDocument&, bool)>& measurement_hook() {
  static std::function<void(QTextDocument&, bool)> Hook;
  return Hook;
}

// Hands the clone to the event loop for deletion when the measurement ends, on every path.
struct DeferredDelete {
  void operator()(QTextDocument* Document) const { Document->deleteLater(); }
};

std::unique_ptr<QTextDocument, DeferredDelete> paginating_clone(const QTextDocument& Document,
                                                                const QSizeF& ContentSize) {
  return std::unique_ptr<QTextDocument, DeferredDelete>(text_area_clone(Document, ContentSize).release());
}

// The block whose content ends just before Position: the block Position splits (or ends), or the
// block before the one Position starts.
QTextBlock block_before(const QTextDocument& Document, int Position) {
  const int Clamped = std::clamp(Position, 0, std::max(Document.characterCount() - 1, 0));
  const QTextBlock Block = Document.findBlock(Clamped);
  if (Block.isValid() && Block.position() < Clamped) return Block;
  return Block.isValid() ? Block.previous() : Document.lastBlock();
}

// The last block before Position that prints something, or nothing when a section inserted at
// Position would open a page anyway.
std::optional<QTextBlock> last_printed_block_before(const QTextDocument& Document, int Position) {
  for (QTextBlock Block = block_before(Document, Position); Block.isValid(); Block = Block.previous()) {
    if (!contents_fit::is_blank(Block)) {
      if (Block.blockFormat().pageBreakPolicy() & BREAK_AFTER) return std::nullopt;
      const QTextTable* Table = QTextCursor(Block).currentTable();
      if (Table != nullptr && (Table->format().pageBreakPolicy() & BREAK_AFTER)) return std::nullopt;
      return Block;
    }
    if (contents_fit::has_break_before(Block)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The decision from the fill Measure gives: a failed measurement is logged and starts no page.
template <typename Measure>
bool starts_new_page(int Position, const std::optional<QSizeF>& ContentSize, Measure&& Fill) {
  if (!ContentSize || Position <= 0) return false;
  try {
    return Fill(*ContentSize) >= NEW_PAGE_FILL_RATIO;
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("section page break"), Error);
  } catch (...) {
    log_exception(QStringLiteral("section page break"), QStringLiteral("unknown error"));
  }
  return false;
}

}  // namespace

bool should_start_new_page(const QTextDocument& Document, int Position, const std::optional<QSizeF>& ContentSize) {
  return starts_new_page(Position, ContentSize,
                         [&](const QSizeF& Size) { return page_fill_ratio_at(Document, Position, Size); });
}

namespace {

// The fill measured on a paginating clone whose pages are PageHeight tall.
double fill_of(QTextDocument& Clone, int Position, double PageHeight) {
  const std::optional<QTextBlock> Previous = last_printed_block_before(Clone, Position);
  if (!Previous) return 0.0;
  QAbstractTextDocumentLayout* Layout = Clone.documentLayout();
  QRectF Rect = Layout->blockBoundingRect(*Previous);
  // For a cell, the bottom of the whole table counts.
  if (QTextTable* Table = QTextCursor(*Previous).currentTable()) Rect = Rect.united(Layout->frameBoundingRect(Table));
  // Pages lie one below the other without gaps, so the floored remainder is the fill of the page
  // on which the printed content ends.
  double Used = std::fmod(Rect.bottom(), PageHeight);
  if (Used < 0) Used += PageHeight;
  return std::clamp(Used / PageHeight, 0.0, 1.0);
}

bool has_text_area(const QSizeF& ContentSize) { return ContentSize.height() > 0 && ContentSize.width() > 0; }

bool is_in_root_frame(const QTextDocument& Document, const QTextBlock& Block) {
  return QTextCursor(Block).currentFrame() == Document.rootFrame();
}

// Whether everything from Block on can be copied over by itself: Block and the one before it lie
// in the root frame, outside every table, and a plain paragraph end parts them.
bool is_top_level_boundary(const QTextDocument& Document, const QTextBlock& Block) {
  const QTextBlock Before = Block.previous();
  return Before.isValid() && Document.characterAt(Block.position() - 1) == QChar::ParagraphSeparator &&
         is_in_root_frame(Document, Block) && is_in_root_frame(Document, Before);
}

// The earliest first item of a list with an item at or after From, when it lies before From.
QTextBlock list_start_before(const QTextBlock& From) {
  QTextBlock Earliest;
  for (QTextBlock Block = From; Block.isValid(); Block = Block.next()) {
    const QTextList* List = Block.textList();
    if (List == nullptr || List->count() == 0) continue;
    const QTextBlock First = List->item(0);
    if (First.position() < From.position() && (!Earliest.isValid() || First.position() < Earliest.position()))
      Earliest = First;
  }
  return Earliest;
}

// Ends the kept clone with one plain empty paragraph of its own after the document's last. Qt lays
// the last paragraph of a document out with its bottom margin taken as the space above the next
// one once text is added after it, a few pixels lower than a fresh layout of the same text does;
// with a paragraph that is never measured always at the end, every paragraph of the document
// lies where a fresh clone puts it.
void append_closing_block(QTextDocument& Clone) {
  QTextCursor End(&Clone);
  End.movePosition(QTextCursor::End);
  End.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

}  // namespace

double page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize) {
  if (!has_text_area(ContentSize)) return 0.0;
  const auto Clone = paginating_clone(Document, ContentSize);
  if (measurement_hook()) measurement_hook()(*Clone, false);
  return fill_of(*Clone, Position, ContentSize.height());
}

// ---- The kept clone -------------------------------------------------------------------------

struct KeptClone::Handover {
  // A new clone, or nothing.
  std::unique_ptr<QTextDocument> Fresh;
  // The document from the paragraph end at Cut to its end, as a document of its own holding the
  // pictures that text shows as images (which the layout can size on any thread), and the size
  // the clone must have once it has taken the copy over.
  int Cut = 0;
  std::unique_ptr<QTextDocument> Tail;
  int Characters = 0;
  int Blocks = 0;
};

// The thread the clone lives on, from its first job to its end. It runs one job at a time: it
// brings the clone up to the document from a handover, measures a fill or lets a check read the
// clone when asked to, and then lays the clone out whole. A document and its frames belong to one
// thread at a time: what a job brings goes to this thread with the job, and the interface thread
// never touches the clone; it gets values back.
class KeptClone::Worker : public QThread {
 public:
  // One job: the handover the clone takes over first (nothing: the clone as it is, laid out whole
  // by the job before), the position to measure the fill at, and a check's look at the clone.
  struct Job {
    std::unique_ptr<Handover> From;
    std::optional<int> Position;
    double PageHeight = 0;
    std::function<void(const QTextDocument&)> Read;
  };

  Worker() : context_(new QObject) {
    setObjectName(QStringLiteral("print clone"));
    context_->moveToThread(this);
    // The quit ends it with the other workers; a later question starts another.
    background::track(this);
    start();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() override {
    // A layout under way stops between two of its steps.
    requestInterruption();
    quit();
    wait();
    // The thread's last step is under this lock: what it changed before it ended is seen here
    // through a lock of our own, not only through the one inside wait(), which the thread
    // sanitizer cannot see into.
    const std::lock_guard<std::mutex> Lock(mutex_);
  }

  // Starts Work; the documents it brings go to this thread first. False when the worker has ended:
  // Work then stays with the caller, untouched.
  bool post(std::unique_ptr<Job>& Work) {
    // Held while the job is handed over: the worker's end takes the same lock before its context
    // goes, and drops a job it never started, on its own thread.
    const std::lock_guard<std::mutex> Lock(mutex_);
    if (is_ended_) return false;
    if (Work->From && Work->From->Fresh) Work->From->Fresh->moveToThread(this);
    if (Work->From && Work->From->Tail) Work->From->Tail->moveToThread(this);
    is_busy_ = true;
    has_answer_ = false;
    answer_.reset();
    error_ = nullptr;
    job_ = std::move(Work);
    // The posted call carries no value: Qt hands it over under a lock of its own, which the thread
    // sanitizer cannot see, so a value it carried would be written here and read on the worker
    // with nothing the sanitizer knows of between. It finds its worker as the thread it runs on,
    // and the job under our lock.
    QMetaObject::invokeMethod(
        context_,
        [] {
          guarded(QStringLiteral("section page break"),
                  [] { static_cast<Worker*>(QThread::currentThread())->perform(); });
        },
        Qt::QueuedConnection);
    return true;
  }

  // Waits for the fill the running job measures, or for its check: nothing when the copy did not
  // line up with the document (the clone is dropped then) or there is no clone. The job's error
  // passes on.
  std::optional<double> answer() {
    std::unique_lock<std::mutex> Lock(mutex_);
    changed_.wait(Lock, [this] { return has_answer_ || !is_busy_; });
    if (error_) std::rethrow_exception(error_);
    if (!has_answer_) throw std::runtime_error("the print clone's worker ended before it measured");
    return answer_;
  }

  void wait_idle() {
    std::unique_lock<std::mutex> Lock(mutex_);
    changed_.wait(Lock, [this] { return !is_busy_; });
  }

  bool has_ended() const {
    const std::lock_guard<std::mutex> Lock(mutex_);
    return is_ended_;
  }

  // The clone's character count after the last job, or nothing when there is no clone; only while
  // no job runs.
  std::optional<int> clone_characters() const {
    const std::lock_guard<std::mutex> Lock(mutex_);
    return clone_characters_;
  }

 protected:
  void run() override {
    exec();
    std::unique_ptr<Job> Unstarted;
    {
      const std::lock_guard<std::mutex> Lock(mutex_);
      is_ended_ = true;
      is_busy_ = false;
      clone_characters_.reset();
      Unstarted = std::move(job_);
    }
    changed_.notify_all();
    // No job can be handed over any more. The clone, its layout and the documents of a job the
    // quit left unstarted belong to this thread: they go with it.
    Unstarted.reset();
    clone_.reset();
    delete context_;
    // The destructor takes the lock after this last step.
    const std::lock_guard<std::mutex> Last(mutex_);
  }

 private:
  void perform() {
    std::unique_ptr<Job> Work;
    {
      const std::lock_guard<std::mutex> Lock(mutex_);
      Work = std::move(job_);
    }
    const bool IsLaidOutAhead = !Work->From;
    const bool IsAsked = Work->Position || Work->Read;
    bool IsAnswered = false;
    try {
      if (Work->From) {
        if (Work->From->Fresh) {
          clone_ = std::move(Work->From->Fresh);
        } else if (clone_ && !take_over(*clone_, *Work->From)) {
          clone_.reset();
        }
        // The copy belongs to this thread and goes here.
        Work->From.reset();
      }
      std::optional<double> Fill;
      if (Work->Position && clone_) {
        if (measurement_hook()) measurement_hook()(*clone_, IsLaidOutAhead);
        Fill = fill_of(*clone_, *Work->Position, Work->PageHeight);
      }
      if (Work->Read && clone_) Work->Read(*clone_);
      if (IsAsked) {
        publish(Fill, nullptr);
        IsAnswered = true;
      }
      if (clone_ && !lay_out_whole(*clone_)) clone_.reset();
    } catch (...) {
      Work->From.reset();
      clone_.reset();
      // A question still waiting takes the error over; otherwise nobody waits for it.
      if (IsAsked && !IsAnswered)
        publish(std::nullopt, std::current_exception());
      else
        log_current_exception(QStringLiteral("section page break"));
    }
    {
      const std::lock_guard<std::mutex> Lock(mutex_);
      clone_characters_ = clone_ ? std::optional<int>(clone_->characterCount()) : std::nullopt;
      is_busy_ = false;
    }
    changed_.notify_all();
  }

  // Lays the clone out to its end, a share of blocks at a time, and stops between two shares when
  // the worker is asked to stop (the screen going, the quit), so that its join waits for one share
  // at most: false then, and the clone, laid out only in part, is dropped.
  bool lay_out_whole(QTextDocument& Clone) const {
    QAbstractTextDocumentLayout* Layout = Clone.documentLayout();
    int Blocks = 0;
    for (QTextBlock Block = Clone.firstBlock(); Block.isValid(); Block = Block.next()) {
      if (++Blocks % LAYOUT_SHARE_BLOCKS != 0) continue;
      if (isInterruptionRequested()) return false;
      // Lays the text out as far as the end of Block, as a measurement there does.
      (void)Layout->blockBoundingRect(Block);
    }
    if (isInterruptionRequested()) return false;
    (void)Layout->documentSize();
    return true;
  }

  static constexpr int LAYOUT_SHARE_BLOCKS = 200;

  // The clone from the paragraph end at Cut on replaced by the handed-over copy; true when it
  // then lines up with the document.
  static bool take_over(QTextDocument& Clone, const Handover& From) {
    if (!From.Tail) return false;
    // The pictures first: the layout of the copy sizes them.
    document_clone::copy_pictures(*From.Tail, Clone, 0, From.Tail->characterCount(), true);
    // The fragment is made here, from the copy that came with the job: a fragment keeps a
    // document of its own, which must belong to the thread that reads it.
    QTextCursor Source(From.Tail.get());
    Source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QTextDocumentFragment Copy(Source);
    QTextCursor Target(&Clone);
    Target.beginEditBlock();
    Target.setPosition(From.Cut);
    Target.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    Target.removeSelectedText();
    Target.insertFragment(Copy);
    append_closing_block(Clone);
    Target.endEditBlock();
    // The closing paragraph is the one block the clone has beyond the document.
    return Clone.characterCount() == From.Characters + 1 && Clone.blockCount() == From.Blocks + 1;
  }

  void publish(std::optional<double> Fill, std::exception_ptr Error) {
    {
      const std::lock_guard<std::mutex> Lock(mutex_);
      answer_ = Fill;
      error_ = std::move(Error);
      has_answer_ = true;
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool is_busy_ = false;
  bool is_ended_ = false;
  bool has_answer_ = false;
  std::optional<double> answer_;
  std::exception_ptr error_;
  // The job handed over and not started yet.
  std::unique_ptr<Job> job_;
  std::optional<int> clone_characters_;
  // Touched only on this thread.
  std::unique_ptr<QTextDocument> clone_;
  QObject* context_;
};

KeptClone::KeptClone() = default;

// The worker goes first: it ends any job still running, and the clone with it.
KeptClone::~KeptClone() { worker_.reset(); }

bool KeptClone::should_start_new_page(const QTextDocument& Document, int Position,
                                      const std::optional<QSizeF>& ContentSize) {
  return starts_new_page(Position, ContentSize,
                         [&](const QSizeF& Size) { return page_fill_ratio_at(Document, Position, Size); });
}

double KeptClone::page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize) {
  if (!has_text_area(ContentSize)) return 0.0;
  try {
    return bring_up_to_date(Document, ContentSize, Position).value_or(0.0);
  } catch (...) {
    forget();
    throw;
  }
}

void KeptClone::prepare(const QTextDocument& Document, const QSizeF& ContentSize) {
  if (!has_text_area(ContentSize)) return;
  try {
    bring_up_to_date(Document, ContentSize, std::nullopt);
  } catch (...) {
    forget();
    log_current_exception(QStringLiteral("section page break"));
  }
}

std::vector<KeptClone::LaidOutBlock> KeptClone::settled_layout() {
  std::vector<LaidOutBlock> Blocks;
  auto Look = std::make_unique<Worker::Job>();
  Look->Read = [&Blocks](const QTextDocument& Clone) {
    QAbstractTextDocumentLayout* Layout = Clone.documentLayout();
    for (QTextBlock Block = Clone.firstBlock(); Block.isValid(); Block = Block.next())
      Blocks.push_back({Block.text(), Layout->blockBoundingRect(Block)});
  };
  Worker& Work = idle_worker();
  if (!Work.post(Look)) return Blocks;
  Work.answer();
  return Blocks;
}

KeptClone::Settings KeptClone::settings_of(const QTextDocument& Document, const QSizeF& ContentSize) {
  Settings Now;
  Now.PageSize = ContentSize;
  Now.Text = TextLayoutOptions::of(Document);
  Now.BaseUrl = Document.baseUrl();
  Now.DocumentUrl = Document.metaInformation(QTextDocument::DocumentUrl);
  return Now;
}

void KeptClone::forget() { settings_.reset(); }

KeptClone::Worker& KeptClone::idle_worker() {
  if (worker_) worker_->wait_idle();
  if (!worker_ || worker_->has_ended()) {
    worker_ = std::make_unique<Worker>();
    forget();
  }
  return *worker_;
}

bool KeptClone::plan_tail(const QTextDocument& Document, int CloneCharacters, int From, Handover& Tail) {
  QTextBlock Start = Document.findBlock(std::clamp(From, 0, std::max(Document.characterCount() - 1, 0)));
  while (Start.isValid()) {
    if (!is_top_level_boundary(Document, Start)) {
      Start = Start.previous();
      continue;
    }
    const QTextBlock ListStart = list_start_before(Start);
    if (!ListStart.isValid()) break;
    Start = ListStart;
  }
  // The clone's front up to the boundary is the document's: positions agree up to there.
  if (!Start.isValid() || CloneCharacters <= Start.position()) return false;
  Tail.Cut = Start.position() - 1;
  // From the paragraph end before Start: the copy carries Start's own block and character formats.
  // It travels to the worker as a document of its own, which can go there with the job. Made
  // without a cursor of the document moved past the change: a layout short of the text's end (a
  // read text laid out a share per turn, a page set up anew) would lay all the rest out here
  // first. Where the cut itself has no lines yet, a fresh clone takes the whole text instead.
  Tail.Tail = document_clone::copy_from(Document, Tail.Cut);
  if (!Tail.Tail) return false;
  // The pictures the document holds itself, as a fresh clone takes them over.
  document_clone::copy_pictures(Document, *Tail.Tail, Start.position(), Document.characterCount(), true);
  Tail.Characters = Document.characterCount();
  Tail.Blocks = Document.blockCount();
  return true;
}

std::optional<double> KeptClone::bring_up_to_date(const QTextDocument& Document, const QSizeF& ContentSize,
                                                  std::optional<int> Position) {
  Worker& Work = idle_worker();
  const std::optional<int> CloneCharacters = Work.clone_characters();
  if (changes_.follow(Document) || !CloneCharacters) forget();
  const Settings Now = settings_of(Document, ContentSize);
  const double PageHeight = ContentSize.height();
  if (settings_ && *settings_ == Now) {
    if (changes_.first_change() == FirstChangeWatch::NO_CHANGE) {
      last_update_ = Update::Unchanged;
      if (!Position) return std::nullopt;
      // The clone is laid out whole already: the worker only reads it.
      const std::optional<double> Fill = hand_over(Work, nullptr, Position, PageHeight);
      if (Fill) return Fill;
    } else {
      auto Tail = std::make_unique<Handover>();
      if (plan_tail(Document, *CloneCharacters, changes_.first_change(), *Tail)) {
        changes_.mark_seen();
        last_update_ = Update::Tail;
        const std::optional<double> Fill = hand_over(Work, std::move(Tail), Position, PageHeight);
        // Nothing measured with a Position: the copy did not line up, and a fresh clone follows.
        if (Fill || !Position) return Fill;
      }
    }
  }
  // A fresh clone, copied here and laid out on the worker.
  forget();
  Worker& Idle = idle_worker();
  auto Whole = std::make_unique<Handover>();
  // Its pictures are images, which the layout can size on any thread (a pixmap it sizes only on
  // the interface thread).
  Whole->Fresh.reset(document_clone::clone_for_worker(Document));
  document_clone::lay_out_as_text_area(*Whole->Fresh, ContentSize);
  Whole->Fresh->setUndoRedoEnabled(false);
  append_closing_block(*Whole->Fresh);
  settings_ = Now;
  changes_.mark_seen();
  last_update_ = Update::Fresh;
  const std::optional<double> Fill = hand_over(Idle, std::move(Whole), Position, PageHeight);
  if (Position && !Fill) throw std::runtime_error("a fresh print clone did not line up with the document");
  return Fill;
}

std::optional<double> KeptClone::hand_over(Worker& Work, std::unique_ptr<Handover> From, std::optional<int> Position,
                                           double PageHeight) {
  auto Next = std::make_unique<Worker::Job>();
  Next->From = std::move(From);
  Next->Position = Position;
  Next->PageHeight = PageHeight;
  if (!Work.post(Next)) throw std::runtime_error("the print clone's worker has ended");
  return Position ? Work.answer() : std::nullopt;
}

void set_measurement_hook(std::function<void(QTextDocument& Clone, bool IsLaidOutAhead)> Hook) {
  measurement_hook() = std::move(Hook);
}

}  // namespace qz::section_page_break
