#include "screens/proposal_maker/read_hand_over.h"

#include <QObject>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTimer>

#include <exception>
#include <utility>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/print_layout.h"

namespace qz {

ReadHandOver::Steps ReadHandOver::reading_of(ProposalEditor& Editor, OpenProposal& Open, HtmlReading Reading) {
  // Read with the settings the editor's document has once its page is set up, the reading gives
  // the blocks and formats reading the HTML into the editor would; the anchors are keyed, so
  // putting the document in takes time in step with its text.
  const anchor_keys::ReadingSettings Settings = anchor_keys::reading_settings(*Editor.document());
  const ProposalEditor::PagesApart Page = Editor.pages_apart();
  const opening_tidy::FirstPagesApart FirstPages = opening_tidy::first_pages_apart(Open, !Reading.Dedupe);
  QThread* const Receiver = Editor.thread();
  Steps Made;
  Made.Editor = &Editor;
  Made.Open = &Open;
  Made.Work = [Html = Reading.Html, Settings, Page, FirstPages, Receiver, IsCleaned = Reading.IsCleaned,
               Prepare = Reading.Prepare, AfterLayout = Reading.AfterLayout] {
    auto Result = std::make_shared<Read>();
    Result->FirstPages = FirstPages;
    // The headings' sizes and the blocks' spacing the editor shows are set by the layout on the
    // editor's sheet, with its page rules run, and the opening's tidy follows: on the editor's
    // document that is one long layout the window would wait for.
    const auto Clean = [IsCleaned, &Prepare, &AfterLayout, &Page, &Settings, &Result](QTextDocument& Document) {
      if (IsCleaned) print_layout::clear_heading_size_adjustments(Document);
      if (Prepare) Prepare(Document);
      background::throw_if_cancel_requested();
      Result->Pass = opening_tidy::lay_out_tidied_apart(Document, Page, Settings.PageSize, *Result->FirstPages);
      if (AfterLayout) AfterLayout(Document);
    };
    Result->Document = std::shared_ptr<QTextDocument>(anchor_keys::read_keyed(Html, Settings, Receiver, Clean));
    return Result;
  };
  if (Reading.IsReadHereOnFailure) {
    Made.ReadHere = [Html = Reading.Html, Settings, IsCleaned = Reading.IsCleaned] {
      std::function<void(QTextDocument&)> Clean;
      if (IsCleaned) Clean = print_layout::clear_heading_size_adjustments;
      return anchor_keys::read_keyed(Html, Settings, nullptr, Clean);
    };
  }
  // The tidy measures the first pages on the editor's page.
  Made.Tidy = [&Editor, &Open, Dedupe = std::move(Reading.Dedupe)] { opening_tidy::tidy_first_pages(Editor, Open, Dedupe); };
  return Made;
}

ReadHandOver::ReadHandOver(QObject& Owner)
    : owner_(Owner), take_in_timer_(std::make_unique<QTimer>()), laid_out_timer_(std::make_unique<QTimer>()) {
  take_in_timer_->setSingleShot(true);
  qz::connect(take_in_timer_.get(), &QTimer::timeout, take_in_timer_.get(), [this] {
    guarded(QStringLiteral("a read document taken in"), [this] { take_in(); });
  });
  laid_out_timer_->setSingleShot(true);
  qz::connect(laid_out_timer_.get(), &QTimer::timeout, laid_out_timer_.get(), [this] {
    guarded(QStringLiteral("a read document laid out"), [this] {
      if (is_active_ && std::exchange(is_laying_out_, false)) on_laid_out();
    });
  });
}

ReadHandOver::~ReadHandOver() { stop(false); }

QThread* ReadHandOver::start(std::function<Steps()> Make) {
  end();
  make_ = std::move(Make);
  steps_ = make_();
  editor_ = steps_.Editor;
  if (editor_.isNull() || !steps_.Work) {
    steps_ = {};
    make_ = {};
    return nullptr;
  }
  is_active_ = true;
  is_in_editor_ = false;
  const std::uint64_t Generation = ++generation_;
  record_id_.reset();
  if (steps_.Open != nullptr && steps_.Open->record()) record_id_ = steps_.Open->record()->Id;
  // Until the text is in, the editor takes no typing: the text that comes would replace it.
  if (steps_.IsHolding) hold_ = editor_->hold_write_lock();
  if (steps_.IsHolding && steps_.Open != nullptr) saves_hold_ = steps_.Open->hold_timed_saves();
  const QString Context = steps_.Context;
  worker_ = background::run<std::shared_ptr<Read>>(
      // The work goes to the worker whole: the steps keep nothing of what it holds (a copy on its
      // way there), which goes with the worker.
      &owner_, Context, std::exchange(steps_.Work, {}),
      [this, Generation](std::shared_ptr<Read> Done) {
        if (is_current(Generation)) on_read(std::move(Done));
      },
      [this, Generation, Context](std::exception_ptr Error) {
        log_exception(Context, Error);
        if (is_current(Generation)) on_failed();
      });
  if (steps_.Open != nullptr) steps_.Open->keep_worker(worker_);
  return worker_;
}

void ReadHandOver::end() { stop(true); }

void ReadHandOver::stop(bool IsTelling) {
  if (!is_active_) return;
  is_active_ = false;
  is_in_editor_ = false;
  ++generation_;
  // Its worker ends at its next step; the interface does not wait for it: it is joined with the
  // owner's other workers, at the quit or when the owner goes.
  background::cancel_worker(worker_);
  worker_.clear();
  QObject::disconnect(replacing_);
  take_in_timer_->stop();
  laid_out_timer_->stop();
  taking_in_.reset();
  // Only the layout this reading started: another text's is that text's.
  if (std::exchange(is_laying_out_, false) && !editor_.isNull()) editor_->stop_laying_out_in_turns();
  hold_.end();
  saves_hold_.end();
  const Steps Ending = std::exchange(steps_, {});
  make_ = {};
  if (IsTelling && Ending.Ended) Ending.Ended();
}

void ReadHandOver::read_again() {
  std::function<Steps()> Make = make_;
  stop(false);
  start(std::move(Make));
}

bool ReadHandOver::is_wanted() const {
  if (editor_.isNull()) return false;
  const OpenProposal* Open = steps_.Open;
  if (Open == nullptr) return true;
  // Another record opened, or this one closed, meanwhile: the text read is not its own.
  if (Open->is_ending() || !Open->record() || Open->record()->Id != record_id_) return false;
  return steps_.IsNewText || Open->is_text_in_record();
}

void ReadHandOver::on_read(std::shared_ptr<Read> Done) {
  if (!is_wanted()) {
    end();
    return;
  }
  // The page or the body type changed while the text was read: read again for the new one.
  if (Done->FirstPages && steps_.Open != nullptr && !opening_tidy::is_settled_for(*Done->FirstPages, *steps_.Open)) {
    read_again();
    return;
  }
  if (!Done->Document) {
    on_failed();
    return;
  }
  take_in_later(std::move(Done));
}

void ReadHandOver::take_in_later(std::shared_ptr<Read> Done) {
  // Copying the document out and copying it into the editor (then tidying it) are each a long
  // wait of the window: this turn takes the first, and the window reads what came meanwhile
  // before the second. The editor stays held between them. The tidy stays in the turn of the copy
  // in: no turn shows the text it has not tidied yet. The text copied in is laid out in the turns
  // after both, unless the tidy changes it: from its change on, it is then laid out in that turn.
  auto Taking = std::make_unique<TakingIn>();
  try {
    Taking->Content = anchor_keys::content_of(*Done->Document);
  } catch (const std::exception& Error) {
    log_exception(steps_.Context, Error);
    put_in_failed(false);
    return;
  } catch (...) {
    log_exception(steps_.Context, QStringLiteral("unknown error"));
    put_in_failed(false);
    return;
  }
  Taking->Done = std::move(Done);
  taking_in_ = std::move(Taking);
  take_in_timer_->start(proposal_maker_screen::INPUT_FIRST_MS);
}

void ReadHandOver::take_in() {
  std::unique_ptr<TakingIn> Taking = std::move(taking_in_);
  if (!Taking || !is_active_) return;
  // Freeing the copy of a large document is a wait of its own: it goes on a later turn.
  const auto Release = qScopeGuard([this, &Taking] { release_later(std::move(Taking)); });
  // What was checked when the worker's document came holds until it goes in.
  if (!is_wanted()) {
    end();
    return;
  }
  const Read& Done = *Taking->Done;
  if (Done.FirstPages && steps_.Open != nullptr && !opening_tidy::is_settled_for(*Done.FirstPages, *steps_.Open)) {
    read_again();
    return;
  }
  // The worker ran the opening's tidy on this very text and it changed nothing (the first pages
  // settled with the standard rule, on the page and in the type still set): run again here, it
  // would change nothing either and only measure the first pages once more.
  const bool IsTidiedApart = Done.FirstPages && Done.FirstPages->IsSettled && !Done.FirstPages->IsChanged;
  put_in(*Done.Document, Taking->Content, std::move(Taking->Done->Pass), false, IsTidiedApart);
}

void ReadHandOver::release_later(std::unique_ptr<TakingIn> Spent) {
  if (!Spent) return;
  QTimer::singleShot(proposal_maker_screen::INPUT_FIRST_MS, &owner_,
                     [Held = std::shared_ptr<TakingIn>(std::move(Spent))]() mutable {
                       guarded(QStringLiteral("a read document's copy freed"), [&Held] { Held.reset(); });
                     });
}

void ReadHandOver::on_failed() {
  if (!is_wanted()) {
    end();
    return;
  }
  read_here();
}

bool ReadHandOver::read_here() {
  if (!steps_.ReadHere) {
    give_up();
    return false;
  }
  anchor_keys::HandedDocument Read;
  anchor_keys::Content Content;
  try {
    const auto ReadHere = steps_.ReadHere;
    Read = ReadHere();
    if (Read) Content = anchor_keys::content_of(*Read);
  } catch (const std::exception& Error) {
    log_exception(steps_.Context, Error);
    Read.reset();
  } catch (...) {
    log_exception(steps_.Context, QStringLiteral("unknown error"));
    Read.reset();
  }
  if (!Read) {
    give_up();
    return false;
  }
  // Read here, the window waits for all of it this once.
  return put_in(*Read, Content, std::nullopt, true);
}

bool ReadHandOver::put_in(const QTextDocument& Document, const anchor_keys::Content& Content,
                          std::optional<ProposalEditor::PagesLaidOut> Pass, bool IsReadHere, bool IsTidiedApart) {
  ProposalEditor& Editor = *editor_;
  OpenProposal* const Open = steps_.Open;
  is_in_editor_ = true;
  try {
    std::optional<OpenProposal::Loading> Loading;
    if (Open != nullptr) Loading.emplace(*Open);
    // As the editor takes HTML in: emptied, the content put in with no undo step, not modified,
    // the caret at the start; the sheets keep the page they were set up on.
    Editor.take_in_read_document(Content);
    // From here a new text is the proposal's, whatever fails next: a save or a close before the
    // reading ends stores it.
    if (steps_.IsNewText && Open != nullptr) Open->take_text_from_document();
    bool IsTidied = false;
    // A body the worker read in another type than the editor's now has its type set by the tidy.
    if (IsTidiedApart && Document.defaultFont() != Editor.document()->defaultFont()) IsTidiedApart = false;
    if (steps_.Tidy && !IsTidiedApart) {
      QObject Watch;
      qz::connect(Editor.document(), &QTextDocument::contentsChange, &Watch, [&IsTidied] { IsTidied = true; });
      const auto Tidy = steps_.Tidy;
      Tidy();
    }
    // The worker's pass holds for the text it was given: a tidy that changed it (a proposal
    // stored before its first pages were tidied) has the rules run over the whole once the text
    // is laid out.
    if (Pass && !IsTidied) Editor.adopt_pages_laid_out_apart(Document, std::move(*Pass));
    if (steps_.TakenIn) {
      const auto TakenIn = steps_.TakenIn;
      TakenIn();
    }
    // Taken in, the text is not undone step by step.
    Editor.document()->clearUndoRedoStacks();
  } catch (const std::exception& Error) {
    log_exception(steps_.Context, Error);
    return put_in_failed(IsReadHere);
  } catch (...) {
    log_exception(steps_.Context, QStringLiteral("unknown error"));
    return put_in_failed(IsReadHere);
  }
  if (!is_active_) return false;
  // The record's row holds another text until the next save: a save asked for meanwhile, or the
  // one made before another proposal opens, stores this one.
  if (steps_.IsNewText && Open != nullptr) Open->note_edited();
  // Another text put into the editor meanwhile ends the reading where it stands: what it put in
  // is that text's to keep or replace.
  replacing_ = qz::connect(&Editor, &ProposalEditor::ContentReplacing, &owner_, [this] {
    guarded(QStringLiteral("a read document replaced"), [this] { end(); });
  });
  // The record keeps its own text and the editor its lock until the last share is laid out;
  // the pages are read, and the rules run where the worker's pass was not taken over, in a later
  // turn than the copy and the tidy: in theirs the window would wait for all three.
  const std::uint64_t Generation = generation_;
  is_laying_out_ = true;
  // The steps that follow the last share (the pages read at once, the import's plan) take a turn
  // of their own after it: in the last share's, they would add up with it to the longest turn of
  // the hand-over.
  Editor.lay_out_in_turns([this, Generation] {
    if (is_current(Generation)) laid_out_timer_->start(proposal_maker_screen::INPUT_FIRST_MS);
  });
  return true;
}

bool ReadHandOver::put_in_failed(bool IsReadHere) {
  is_in_editor_ = false;
  if (!is_active_) return false;
  if (IsReadHere || !steps_.ReadHere) {
    give_up();
    return false;
  }
  return read_here();
}

void ReadHandOver::on_laid_out() {
  if (!steps_.IsNewText && steps_.Open != nullptr) {
    const OpenProposal::Loading Loading(*steps_.Open);
    steps_.Open->take_text_from_document();
  }
  if (steps_.LaidOut) {
    const auto LaidOut = steps_.LaidOut;
    LaidOut();
  }
}

void ReadHandOver::complete_at_once() {
  if (!is_active_) return;
  // A document the worker handed over goes in now.
  if (taking_in_) {
    take_in_timer_->stop();
    take_in();
    if (!is_active_) return;
  }
  if (!is_in_editor_) {
    // The worker's document is not waited for as it comes: the worker is stopped and joined, and
    // the document read here.
    background::cancel_and_join(worker_.data());
    worker_.clear();
    // A result it had already handed over finds its generation gone.
    ++generation_;
    if (!read_here()) return;
  }
  if (!std::exchange(is_laying_out_, false)) return;
  laid_out_timer_->stop();
  if (!editor_.isNull()) editor_->stop_laying_out_in_turns();
  on_laid_out();
}

void ReadHandOver::give_up() {
  const auto Failed = steps_.Failed;
  end();
  if (Failed) Failed();
}

}  // namespace qz
