#include "services/document/print_layout_tracker.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>

namespace qz::print_layout {

PageRuleTracker::Geometry PageRuleTracker::geometry_of(QTextDocument& Document) {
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

int PageRuleTracker::lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run) {
  if (changes_.follow(Document)) geometry_.reset();
  if (!geometry_ || !(*geometry_ == geometry_of(Document))) changes_.mark_all_changed();
  const int From = changes_.first_change();
  // Until the pass has run to its end the next one looks at the whole document; the changes the
  // pass makes itself therefore never count.
  geometry_.reset();
  changes_.mark_all_changed();
  const int Changes = print_layout::lay_out_pages(Document, Run, From);
  geometry_ = geometry_of(Document);
  changes_.mark_seen();
  return Changes;
}

}  // namespace qz::print_layout
