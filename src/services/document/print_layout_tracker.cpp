#include "services/document/print_layout_tracker.h"

#include "core/flag_guard.h"
#include "core/qt_connect.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextFrame>
#include <QTextOption>

#include <algorithm>

namespace qz::print_layout {

PageRuleTracker::~PageRuleTracker() { QObject::disconnect(watch_); }

PageRuleTracker::Geometry PageRuleTracker::geometry_of(QTextDocument& Document) {
  Geometry Now;
  Now.PageSize = Document.pageSize();
  Now.TextWidth = Document.textWidth();
  Now.DocumentMargin = Document.documentMargin();
  Now.IndentWidth = Document.indentWidth();
  Now.DefaultFont = Document.defaultFont();
  Now.RootFormat = Document.rootFrame()->frameFormat();
  const QTextOption Option = Document.defaultTextOption();
  Now.Alignment = int(Option.alignment());
  Now.WrapMode = int(Option.wrapMode());
  Now.Flags = int(Option.flags());
  Now.TabStopDistance = Option.tabStopDistance();
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  Now.Device = Layout->paintDevice();
  if (Now.Device != nullptr) {
    Now.DeviceDpiX = Now.Device->logicalDpiX();
    Now.DeviceDpiY = Now.Device->logicalDpiY();
  }
  Now.PictureHandler = Layout->handlerForObject(QTextFormat::ImageObject);
  return Now;
}

void PageRuleTracker::watch(QTextDocument& Document) {
  if (document_ == &Document) return;
  QObject::disconnect(watch_);
  document_ = &Document;
  geometry_.reset();
  first_change_ = 0;
  watch_ = qz::connect(&Document, &QTextDocument::contentsChange, &context_, [this](int From, int, int) {
    if (!is_passing_) first_change_ = std::min(first_change_, std::max(From, 0));
  });
}

int PageRuleTracker::pending_from(const QTextDocument& Document) const {
  return document_ == &Document && geometry_ ? first_change_ : 0;
}

int PageRuleTracker::lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run) {
  watch(Document);
  if (!geometry_ || !(*geometry_ == geometry_of(Document))) first_change_ = 0;
  const int From = first_change_;
  geometry_.reset();
  first_change_ = 0;
  int Changes = 0;
  {
    const FlagGuard Passing(is_passing_);
    Changes = print_layout::lay_out_pages(Document, Run, From);
  }
  // Only a pass that ran to its end leaves the document as laid out.
  geometry_ = geometry_of(Document);
  first_change_ = INT_MAX;
  return Changes;
}

}  // namespace qz::print_layout
