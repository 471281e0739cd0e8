#include "services/document/print_layout_tracker.h"

#include "core/qt_connect.h"
#include "services/document/print_break_prediction.h"
#include "services/document/print_layout_detail.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>

#include <algorithm>

namespace qz::print_layout {

PageRuleTracker::Geometry PageRuleTracker::geometry_of(const QTextDocument& Document) {
  Geometry Now;
  Now.PageSize = Document.pageSize();
  Now.TextWidth = Document.textWidth();
  Now.DocumentMargin = Document.documentMargin();
  Now.Text = TextLayoutOptions::of(Document);
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  Now.Device = Layout->paintDevice();
  if (Now.Device != nullptr) {
    Now.DeviceDpiX = Now.Device->logicalDpiX();
    Now.DeviceDpiY = Now.Device->logicalDpiY();
  }
  Now.PictureHandler = Layout->handlerForObject(QTextFormat::ImageObject);
  return Now;
}

int PageRuleTracker::pending_from(const QTextDocument& Document) const {
  return changes_.is_following(Document) && geometry_ ? changes_.first_change() : 0;
}

std::pair<int, int> PageRuleTracker::pending_range(const QTextDocument& Document) const {
  const int Length = Document.characterCount();
  // Another geometry lays every line out anew.
  if (!changes_.is_following(Document) || !geometry_ || !(*geometry_ == geometry_of(Document))) return {0, Length};
  const int From = changes_.first_change();
  if (From == FirstChangeWatch::NO_CHANGE) return {From, From};
  if (From <= 0 || !memo_.IsValid) return {0, Length};
  return {From, std::clamp(Length - memo_.UnchangedTail, From, Length)};
}

PageRuleTracker::~PageRuleTracker() { QObject::disconnect(tail_connection_); }

bool PageRuleTracker::follow(QTextDocument& Document) {
  if (!changes_.follow(Document)) return false;
  geometry_.reset();
  QObject::disconnect(tail_connection_);
  // Every change shortens the end of the document that is as the last pass left it.
  tail_connection_ = qz::connect(&Document, &QTextDocument::contentsChange, &tail_context_,
                                 [this, &Document](int From, int Removed, int Added) {
                                   const int Length = Document.characterCount();
                                   memo_.UnchangedTail =
                                       std::min(memo_.UnchangedTail, std::max(Length - (From + Added), 0));
                                   // Followed from the pass that made them on.
                                   if (memo_.Tables) memo_.Tables->note_change(Length, From, Removed, Added);
                                 });
  return true;
}

void PageRuleTracker::adopt_pass(QTextDocument& Document, PageRuleMemo Memo) {
  follow(Document);
  Memo.Tables.reset();
  memo_ = std::move(Memo);
  geometry_ = geometry_of(Document);
  changes_.mark_seen();
}

int PageRuleTracker::lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run) {
  follow(Document);
  if (!geometry_ || !(*geometry_ == geometry_of(Document))) changes_.mark_all_changed();
  const int From = changes_.first_change();
  // Where the changes end, read before the pass's own changes shorten the untouched tail.
  const int TouchedTo = Document.characterCount() - memo_.UnchangedTail;
  // Until the pass has run to its end the next one looks at the whole document; the changes the
  // pass makes itself therefore never count.
  geometry_.reset();
  changes_.mark_all_changed();
  // The memo holds only while the geometry does.
  memo_.IsValid = memo_.IsValid && From > 0;
  // A pass over the whole document decides the tables' row spaces anew too, as every pass over a
  // document that never had any does: tables measured with the spaces an earlier layout gave
  // them would take breaks a whole pass does not set.
  // So does one after an edit for the tables the edit reached: their spaces were measured for other
  // rows, and a table a step reads with them may keep a break, or lose one, that the whole pass,
  // reading it without, decides otherwise, and end on other pages.
  // The clearing is laid out as the pass's own changes are: behind a line that runs past its page's
  // foot, what follows the line as a layout of the whole document lays it out, in the layout the
  // clearing makes where that is one of the whole document (see laying_out_after_overruns). The
  // pass then finds it so and lays nothing out again before it reads the pages.
  const FormatChangeRunner Clearing = [&Document, &Run](const std::function<void(QTextCursor&)>& Change) {
    Document.pageCount();
    detail::laying_out_after_overruns(Document, Run, detail::overruns(Document))(Change);
  };
  if (From <= 0) {
    detail::clear_row_space(Document, Clearing);
  } else if (memo_.IsValid && From < Document.characterCount()) {
    detail::clear_row_space(Document, Clearing, {From, std::max(TouchedTo, From + 1)});
  }
  const int Changes = print_layout::lay_out_pages_and_rows(Document, Run, From, &memo_);
  geometry_ = geometry_of(Document);
  changes_.mark_seen();
  return Changes;
}

}  // namespace qz::print_layout
