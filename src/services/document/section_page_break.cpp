#include "services/document/section_page_break.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "services/document/clone.h"
#include "services/document/contents_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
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
  Clone->setDocumentMargin(0);
  QTextFrameFormat Root = Clone->rootFrame()->frameFormat();
  Root.setLeftMargin(0);
  Root.setRightMargin(0);
  Root.setTopMargin(0);
  Root.setBottomMargin(0);
  Clone->rootFrame()->setFrameFormat(Root);
  Clone->setPageSize(PageSize);
  return Clone;
}

namespace {

constexpr QTextFormat::PageBreakFlag BREAK_AFTER = QTextFormat::PageBreak_AlwaysAfter;

std::function<void(QTextDocument&)>& measurement_hook() {
  static std::function<void(QTextDocument&)> Hook;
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
  if (measurement_hook()) measurement_hook()(*Clone);
  return fill_of(*Clone, Position, ContentSize.height());
}

// ---- The kept clone -------------------------------------------------------------------------

namespace {

// The form a picture takes in the clone: an image, which the layout can size on any thread (a
// pixmap it sizes only on the interface thread).
QVariant picture_for_clone(const QVariant& Picture) {
  if (Picture.userType() == QMetaType::QPixmap) return qvariant_cast<QPixmap>(Picture).toImage();
  return Picture;
}

// The name a picture is looked up by, as the layout resolves it.
QUrl picture_name(const QTextImageFormat& Format) {
  QString Name = Format.name();
  if (Name.startsWith(QStringLiteral(":/"))) Name.prepend(QStringLiteral("qrc"));
  return QUrl(Name);
}

// Every picture from Block on that Document holds or loads, by name, in the clone's form.
std::vector<std::pair<QUrl, QVariant>> pictures_from(const QTextDocument& Document, QTextBlock Block) {
  std::vector<std::pair<QUrl, QVariant>> Pictures;
  for (; Block.isValid(); Block = Block.next()) {
    for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat Format = It.fragment().charFormat();
      if (!Format.isImageFormat()) continue;
      const QUrl Name = picture_name(Format.toImageFormat());
      const QVariant Picture = Document.resource(QTextDocument::ImageResource, Name);
      if (Picture.isValid()) Pictures.emplace_back(Name, picture_for_clone(Picture));
    }
  }
  return Pictures;
}

void add_pictures(QTextDocument& Clone, const std::vector<std::pair<QUrl, QVariant>>& Pictures) {
  for (const auto& [Name, Picture] : Pictures) Clone.addResource(QTextDocument::ImageResource, Name, Picture);
}

}  // namespace

struct KeptClone::Handover {
  // A new clone, already on the worker's thread, or nothing.
  std::unique_ptr<QTextDocument> Fresh;
  // The document from the paragraph end at Cut to its end, its pictures, and the size the clone
  // must have once it has taken the copy over.
  int Cut = 0;
  std::optional<QTextDocumentFragment> Tail;
  std::vector<std::pair<QUrl, QVariant>> Pictures;
  int Characters = 0;
  int Blocks = 0;
};

// The thread the clone lives on. It runs one job at a time: it brings the clone up to the
// document from a handover, measures a fill when asked to, and then lays the clone out whole.
// The interface thread reads the clone only while no job runs; it is then laid out whole, and
// nothing on the worker changes it.
class KeptClone::Worker : public QThread {
 public:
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
    quit();
    wait();
  }

  // Starts a job on From (held by the caller until the job has ended): the clone takes it over,
  // and with a Position the fill there is measured. False when the worker has ended.
  bool post(Handover& From, std::optional<int> Position, double PageHeight) {
    // Held while the job is handed over: the worker's end takes the same lock before its context goes.
    const std::lock_guard<std::mutex> Lock(mutex_);
    if (is_ended_) return false;
    is_busy_ = true;
    has_answer_ = false;
    answer_.reset();
    error_ = nullptr;
    Handover* Data = &From;
    QMetaObject::invokeMethod(
        context_,
        [this, Data, Position, PageHeight] {
          guarded(QStringLiteral("section page break"), [&] { perform(*Data, Position, PageHeight); });
        },
        Qt::QueuedConnection);
    return true;
  }

  // Waits for the fill the running job measures: nothing when the copy did not line up with the
  // document (the clone is dropped then). The job's error passes on.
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

  // The clone, laid out whole, or nothing; only while no job runs.
  QTextDocument* clone() const { return clone_.get(); }

 protected:
  void run() override {
    exec();
    {
      const std::lock_guard<std::mutex> Lock(mutex_);
      is_ended_ = true;
      is_busy_ = false;
    }
    changed_.notify_all();
    // No job can be handed over any more. The clone and its layout belong to this thread: they go
    // with it.
    clone_.reset();
    delete context_;
  }

 private:
  void perform(Handover& From, std::optional<int> Position, double PageHeight) {
    bool IsAnswered = false;
    try {
      if (From.Fresh) {
        clone_ = std::move(From.Fresh);
      } else if (clone_ && !take_over(*clone_, From)) {
        clone_.reset();
      }
      if (Position) {
        std::optional<double> Fill;
        if (clone_) {
          if (measurement_hook()) measurement_hook()(*clone_);
          Fill = fill_of(*clone_, *Position, PageHeight);
        }
        publish(Fill, nullptr);
        IsAnswered = true;
      }
      if (clone_) clone_->documentLayout()->documentSize();
    } catch (...) {
      clone_.reset();
      // A question still waiting takes the error over; otherwise nobody waits for it.
      if (Position && !IsAnswered)
        publish(std::nullopt, std::current_exception());
      else
        log_current_exception(QStringLiteral("section page break"));
    }
    {
      const std::lock_guard<std::mutex> Lock(mutex_);
      is_busy_ = false;
    }
    changed_.notify_all();
  }

  // The clone from the paragraph end at Cut on replaced by the handed-over copy; true when it
  // then lines up with the document.
  static bool take_over(QTextDocument& Clone, const Handover& From) {
    if (!From.Tail) return false;
    // The pictures first: the layout of the copy sizes them.
    add_pictures(Clone, From.Pictures);
    QTextCursor Target(&Clone);
    Target.beginEditBlock();
    Target.setPosition(From.Cut);
    Target.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    Target.removeSelectedText();
    Target.insertFragment(*From.Tail);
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
  std::unique_ptr<QTextDocument> clone_;
  QObject* context_;
};

KeptClone::KeptClone() = default;

// The worker goes first: it ends any job still reading the handover.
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

const QTextDocument* KeptClone::settled_clone() { return idle_worker().clone(); }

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
  handover_.reset();
  if (!worker_ || worker_->has_ended()) {
    worker_ = std::make_unique<Worker>();
    forget();
  }
  return *worker_;
}

bool KeptClone::plan_tail(const QTextDocument& Document, const QTextDocument& Clone, int From, Handover& Tail) {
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
  if (!Start.isValid() || Clone.characterCount() <= Start.position()) return false;
  Tail.Cut = Start.position() - 1;
  QTextCursor Source(Document.findBlock(Tail.Cut));
  Source.setPosition(Tail.Cut);
  Source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  // From the paragraph end before Start: the copy carries Start's own block and character formats.
  Tail.Tail.emplace(Source);
  // The pictures the document holds itself, as a fresh clone would take them over.
  Tail.Pictures = pictures_from(Document, Start);
  Tail.Characters = Document.characterCount();
  Tail.Blocks = Document.blockCount();
  return true;
}

std::optional<double> KeptClone::bring_up_to_date(const QTextDocument& Document, const QSizeF& ContentSize,
                                                  std::optional<int> Position) {
  Worker& Work = idle_worker();
  if (changes_.follow(Document) || Work.clone() == nullptr) forget();
  const Settings Now = settings_of(Document, ContentSize);
  const double PageHeight = ContentSize.height();
  if (settings_ && *settings_ == Now) {
    if (changes_.first_change() == FirstChangeWatch::NO_CHANGE) {
      last_update_ = Update::Unchanged;
      if (!Position) return std::nullopt;
      QTextDocument& Clone = *Work.clone();
      if (measurement_hook()) measurement_hook()(Clone);
      return fill_of(Clone, *Position, PageHeight);
    }
    auto Tail = std::make_unique<Handover>();
    if (plan_tail(Document, *Work.clone(), changes_.first_change(), *Tail)) {
      changes_.mark_seen();
      last_update_ = Update::Tail;
      const std::optional<double> Fill = hand_over(Work, std::move(Tail), Position, PageHeight);
      // Nothing measured with a Position: the copy did not line up, and a fresh clone follows.
      if (Fill || !Position) return Fill;
    }
  }
  // A fresh clone, copied here and laid out on the worker.
  forget();
  Worker& Idle = idle_worker();
  auto Whole = std::make_unique<Handover>();
  Whole->Fresh = text_area_clone(Document, ContentSize);
  Whole->Fresh->setUndoRedoEnabled(false);
  append_closing_block(*Whole->Fresh);
  add_pictures(*Whole->Fresh, pictures_from(*Whole->Fresh, Whole->Fresh->begin()));
  Whole->Fresh->moveToThread(&Idle);
  settings_ = Now;
  changes_.mark_seen();
  last_update_ = Update::Fresh;
  const std::optional<double> Fill = hand_over(Idle, std::move(Whole), Position, PageHeight);
  if (Position && !Fill) throw std::runtime_error("a fresh print clone did not line up with the document");
  return Fill;
}

std::optional<double> KeptClone::hand_over(Worker& Work, std::unique_ptr<Handover> From, std::optional<int> Position,
                                           double PageHeight) {
  handover_ = std::move(From);
  if (!Work.post(*handover_, Position, PageHeight)) throw std::runtime_error("the print clone's worker has ended");
  return Position ? Work.answer() : std::nullopt;
}

void set_measurement_hook(std::function<void(QTextDocument&)> Hook) { measurement_hook() = std::move(Hook); }

}  // namespace qz::section_page_break
