#pragma once

#include "services/document/first_change_watch.h"
#include "services/document/text_layout_options.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

// Whether a new section's heading starts a new page: yes when the printed page on which it
// would start is already at least NEW_PAGE_FILL_RATIO full, so that no heading prints alone at
// the foot of a sheet. The fill is measured on the printed text area (the exported page less
// margins and strips), on a throw-away clone of the document; the writer's document, its layout
// and its undo history are never touched. Asked once per inserted section, from user actions,
// on the GUI thread.
namespace qz::section_page_break {

inline constexpr double NEW_PAGE_FILL_RATIO = 0.85;

// True when the heading inserted at Position should carry a page break before it. False without
// a ContentSize (one printed page's text area in layout pixels) or at the document start. Never
// fails: an error while measuring is logged with the context "section page break" and the answer
// is false, since a layout tidy-up must not stop the writer.
bool should_start_new_page(const QTextDocument& Document, int Position, const std::optional<QSizeF>& ContentSize);

// How full, from 0.0 to 1.0, the printed page is where a section inserted at Position would
// start: the bottom of the last printed block before Position (of its whole table, for a cell)
// within its page. 0.0 when that section would open a page anyway (nothing printed before it, a
// blank paragraph with a break before it in between, or a break after the last printed block)
// and for a text area without height or width. The clone is released on every path; an error
// passes on after the release.
double page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize);

// A clone whose every page is exactly one printed text area of PageSize: no document margin, no
// root-frame margins. Cover, Contents and explicit breaks then push the content down exactly as
// on paper. The writer's document is not touched.
std::unique_ptr<QTextDocument> text_area_clone(const QTextDocument& Document, const QSizeF& PageSize);

// Answers the same questions as the functions above for one document again and again, on one
// print-sized clone kept between questions. Before each measurement the clone takes over only the
// part of the writer's document from the first position any change touched since the last
// question (the writer's edits, undo, format changes: contentsChange), widened back to a paragraph
// boundary of the document's top level outside every table and to the first item of every list
// reaching into it, so that the unchanged front keeps its layout; a plain empty paragraph after the
// document's last one keeps that layout equal to a fresh clone's. It starts again from a fresh
// clone when the document was replaced, when what the layout measures with changed (page size,
// default font, text options, indent width, the root frame's format, the base URL), when no such
// boundary exists, when the copied clone does not line up with the document, and after any
// failure.
//
// The clone lives on a worker thread of its own, where it is changed, laid out and measured: this
// thread reads from the writer's document only what the clone takes over, and waits for the
// worker only as long as a question needs its answer. prepare() brings the clone up to the
// document ahead of a question, so that the question itself only reads the finished layout. A
// document and its frames belong to one thread at a time: the copies a job brings go to the
// worker's thread with it, and only values come back; this thread never touches the clone. The
// public functions are called on the document's thread; the document may be replaced or deleted
// between questions. The destruction, and the application's quit, end the worker and the clone
// with it.
class KeptClone {
 public:
  // How the clone was made ready for the last measurement.
  enum class Update { Fresh, Tail, Unchanged };

  KeptClone();
  KeptClone(const KeptClone&) = delete;
  KeptClone& operator=(const KeptClone&) = delete;
  ~KeptClone();

  // As the free should_start_new_page, on the kept clone.
  bool should_start_new_page(const QTextDocument& Document, int Position, const std::optional<QSizeF>& ContentSize);
  // As the free page_fill_ratio_at, on the kept clone. An error passes on; the next question
  // then starts from a fresh clone.
  double page_fill_ratio_at(const QTextDocument& Document, int Position, const QSizeF& ContentSize);
  // Brings the clone up to Document for pages of ContentSize and has the worker lay it out whole;
  // returns without waiting for the layout. A question about Document, unchanged since, then
  // reads that layout and lays nothing out. Never fails: an error is logged with the context
  // "section page break", and the next question starts from a fresh clone.
  void prepare(const QTextDocument& Document, const QSizeF& ContentSize);

  Update last_update() const { return last_update_; }
  // Each block of the clone, once the worker has finished laying it out, with the rectangle the
  // layout gives it (nothing before the first question). For checks only.
  struct LaidOutBlock {
    QString Text;
    QRectF Rect;
  };
  std::vector<LaidOutBlock> settled_layout();

 private:
  class Worker;
  // What a job takes over to the worker: a whole new clone, or the document's changed tail as a
  // document of its own.
  struct Handover;
  struct Settings {
    QSizeF PageSize;
    TextLayoutOptions Text;
    QUrl BaseUrl;
    QString DocumentUrl;
    bool operator==(const Settings&) const = default;
  };
  static Settings settings_of(const QTextDocument& Document, const QSizeF& ContentSize);
  // The worker, a new one when the last has ended (the quit ends it), once no job runs on it.
  Worker& idle_worker();
  // Brings the clone up to Document and, with a Position, measures the fill there.
  std::optional<double> bring_up_to_date(const QTextDocument& Document, const QSizeF& ContentSize,
                                         std::optional<int> Position);
  // The copy of Document from the first top-level paragraph boundary at or before From (and
  // before the first item of every list reaching past it) to its end, with its pictures, for a
  // clone of CloneCharacters whose front up to that boundary is the document's; false when there
  // is no such boundary.
  static bool plan_tail(const QTextDocument& Document, int CloneCharacters, int From, Handover& Tail);
  // Hands From (nothing: the clone as it is) over to Work; with a Position, waits for the fill
  // measured there (nothing when the copy did not line up).
  std::optional<double> hand_over(Worker& Work, std::unique_ptr<Handover> From, std::optional<int> Position,
                                  double PageHeight);
  void forget();

  FirstChangeWatch changes_;
  std::unique_ptr<Worker> worker_;
  std::optional<Settings> settings_;
  Update last_update_ = Update::Fresh;
};

// Called with the paginating clone of every measurement, before it is measured, on the thread the
// clone belongs to; lets a test hold on to the clone or make the measurement fail. IsLaidOutAhead:
// the kept clone was laid out whole before the question (prepared, or asked about and unchanged
// since), so that measuring it lays nothing out. An empty function removes the hook.
void set_measurement_hook(std::function<void(QTextDocument& Clone, bool IsLaidOutAhead)> Hook);

}  // namespace qz::section_page_break
