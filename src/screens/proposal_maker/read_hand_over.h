#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/opening_tidy.h"
#include "services/document/anchor_keys.h"

class QObject;
class QTextDocument;
class QTimer;

namespace qz {

// One document read on a worker and handed to an editor over turns of the event loop: a stored
// text opened, restored or shown again, an import's built document, the preview's printed copy.
// The worker reads the document and lays it out on the editor's sheet with the page rules; back on
// the interface thread the editor takes it in, the opening's tidy runs, the editor takes the
// worker's pages over when the tidy changed nothing, and lays the rest out a share per turn. The
// worker's document is copied out in the turn it comes and into the editor (and tidied there) in
// a later one, input read between them and the editor held throughout. The
// reading owns, from its start to its end: which reading it is (a later one, or one dropped,
// finds its generation gone), its worker (asked to stop when the reading is dropped, never waited
// for: the owner's end and the quit join it), its hold on the editor's write lock, and those steps.
// A worker (or a take-in) that fails has the document read on the interface thread instead,
// where the reading gives a way to (ReadHere), and gives up otherwise; a reading of an open
// proposal's text is dropped when that proposal is no longer open, and read again when its page
// or body type changed while the worker read. Another text put into the editor once this one is
// in ends it where it stands. The interface thread only.
class ReadHandOver {
 public:
  // What the worker hands back: the document read, now the interface thread's; the pages the page
  // rules left on it where it was laid out there; and the first pages as the worker settled them.
  struct Read {
    std::shared_ptr<QTextDocument> Document;
    std::optional<ProposalEditor::PagesLaidOut> Pass;
    std::optional<opening_tidy::FirstPagesApart> FirstPages;
  };

  // What one reading does besides the steps every reading takes. Made on the interface thread when
  // the reading starts, and made again when it is read again.
  struct Steps {
    // Names the worker and what the log says of a failure.
    QString Context;
    // The editor the document goes into.
    ProposalEditor* Editor = nullptr;
    // The open proposal whose text is read, none for a viewer's copy: the document goes in as one
    // load of it, its workers keep the worker, and it is read only for the record open at the start.
    OpenProposal* Open = nullptr;
    // The document read is a new text of the record (an import's built document), an edit from the
    // turn it goes in; otherwise it is the record's own text, which the record keeps until it is
    // laid out and which is wanted only while the record keeps it.
    bool IsNewText = false;
    // Whether the editor takes typing while the reading lasts: a writer's editor does not, since the
    // text that comes would replace what is typed; a read-only viewer has no lock to take.
    bool IsHolding = true;
    // On the worker: the document read, handed to the interface thread.
    std::function<std::shared_ptr<Read>()> Work;
    // The document read on the interface thread when the worker or the take-in failed; none: the
    // reading gives up (Failed).
    std::function<anchor_keys::HandedDocument()> ReadHere;
    // Runs on the document taken in, within its load, unless the worker's run of the same tidy
    // found the first pages settled as they were; a change it makes leaves the worker's pages behind, and
    // the rules run over the whole once the text is laid out.
    std::function<void()> Tidy;
    // The document is in, the worker's pages taken over where they hold; within its load.
    std::function<void()> TakenIn;
    // The last share is laid out; told on a turn after it. The reading lasts until its owner ends it.
    std::function<void()> LaidOut;
    // The reading gave up: the document read neither on the worker nor here.
    std::function<void()> Failed;
    // The reading ended, whatever way: done, dropped or given up; not when it is read again.
    std::function<void()> Ended;
  };

  // A proposal's HTML read as the editor reads it (its anchors keyed), with the editor's reading
  // settings, then laid out on its sheet with the page rules and tidied there as the opening tidies
  // it, so that the tidy at the hand-over finds nothing to change.
  struct HtmlReading {
    QString Html;
    // The size steps the HTML reader gives headings taken away (a text that keeps its source's
    // formatting).
    bool IsCleaned = false;
    // The rule that keeps one Contents page; none: the standard one.
    std::function<int(QTextDocument&)> Dedupe;
    // On the worker, before the read document is laid out: what the reading does to it besides.
    std::function<void(QTextDocument&)> Prepare;
    // On the worker, once the read document's pages are laid out: a change that moves no line.
    std::function<void(QTextDocument&)> AfterLayout;
    // A failing worker has the text read here (the window waits this once) rather than given up.
    bool IsReadHereOnFailure = true;
  };
  // The steps of reading Reading into Editor for Open's record: the worker, the reading here, the
  // tidy. The caller adds the rest.
  static Steps reading_of(ProposalEditor& Editor, OpenProposal& Open, HtmlReading Reading);

  // Owner keeps the workers (its end cancels and joins them) and receives their results.
  explicit ReadHandOver(QObject& Owner);
  // Ends a reading under way without telling anyone: what it would tell goes with its owner.
  ~ReadHandOver();
  ReadHandOver(const ReadHandOver&) = delete;
  ReadHandOver& operator=(const ReadHandOver&) = delete;

  // Ends the reading under way, then starts the one Make makes; its worker, null when none started.
  QThread* start(std::function<Steps()> Make);
  // The reading under way ends: its result is dropped, its worker asked to stop, the layout of a
  // document put in stops, its hold on the editor ends and Ended is told. Nothing when none.
  void end();
  // What is left of the reading is done now: a document still on its worker is read here (the
  // worker stopped and waited for), and the layout in turns is done at once.
  void complete_at_once();

  // From the start until the end.
  bool is_active() const { return is_active_; }
  // From the turn the document went in until the end.
  bool is_in_editor() const { return is_active_ && is_in_editor_; }
  // From the turn the worker's document came, to go in a turn later, until the end.
  bool is_handed_over() const { return is_active_ && (is_in_editor_ || taking_in_ != nullptr); }
  std::uint64_t generation() const { return generation_; }
  // Whether the reading of Generation is the one under way.
  bool is_current(std::uint64_t Generation) const { return is_active_ && Generation == generation_; }

 private:
  // Ends the reading; IsTelling: Ended is told.
  void stop(bool IsTelling);
  // The reading starts again with the steps made anew, on the page and in the type now set.
  void read_again();
  // Whether the document read is still wanted: always without an open proposal.
  bool is_wanted() const;
  void on_read(std::shared_ptr<Read> Done);
  void on_failed();
  // Reads the document here and puts it in; false when that failed too (the reading gave up).
  bool read_here();
  // The worker's document, its content copied out, goes into the editor in a later turn.
  void take_in_later(std::shared_ptr<Read> Done);
  // That later turn: the document goes in, or is read again or dropped as in on_read.
  void take_in();
  // What was taken in is freed on a turn of its own, after the one that put it in.
  struct TakingIn;
  void release_later(std::unique_ptr<TakingIn> Spent);
  // Puts Content, copied out of Document, in with Pass; a failure falls back to a reading here
  // (unless this is it). IsTidiedApart: the worker tidied Document as the tidy would, which then
  // does not run again.
  bool put_in(const QTextDocument& Document, const anchor_keys::Content& Content,
              std::optional<ProposalEditor::PagesLaidOut> Pass, bool IsReadHere, bool IsTidiedApart = false);
  // The take-in failed: read here once, else given up; false when given up.
  bool put_in_failed(bool IsReadHere);
  void on_laid_out();
  // The reading ends and says it gave up.
  void give_up();

  QObject& owner_;
  std::function<Steps()> make_;
  Steps steps_;
  QPointer<ProposalEditor> editor_;
  std::uint64_t generation_ = 0;
  bool is_active_ = false;
  bool is_in_editor_ = false;
  // The editor lays the document out in turns for this reading, until on_laid_out runs.
  bool is_laying_out_ = false;
  ProposalEditor::WriteHold hold_;
  // The open proposal's timed saves wait while the editor is held: they could store only the text
  // on its way in, which a copy of would hold the window, and what is not stored when the reading
  // ends is saved after the pause then.
  OpenProposal::TimedSaveHold saves_hold_;
  // The worker's document on its way into the editor, its content copied out.
  struct TakingIn {
    std::shared_ptr<Read> Done;
    anchor_keys::Content Content;
  };
  std::unique_ptr<TakingIn> taking_in_;
  // Starts the turn that takes it in; goes with the reading, whatever its owner's end.
  std::unique_ptr<QTimer> take_in_timer_;
  // Starts the turn after the last share is laid out, which reads the pages and goes on with the
  // reading's own steps (on_laid_out); goes with the reading too.
  std::unique_ptr<QTimer> laid_out_timer_;
  QPointer<QThread> worker_;
  // The record the text is read for.
  std::optional<std::int64_t> record_id_;
  QMetaObject::Connection replacing_;
};

}  // namespace qz
