#pragma once

#include "services/document/first_change_watch.h"
#include "services/document/print_layout.h"
#include "services/document/text_layout_options.h"

#include <QMetaObject>
#include <QObject>
#include <QSizeF>
#include <QTextDocument>

#include <optional>
#include <utility>

class QPaintDevice;
class QTextObjectInterface;

namespace qz::print_layout {

// Runs the page rules (lay_out_pages, then keep_table_rows_whole) on one document again and again, each time only from where
// the document changed since the last pass: the first position any edit touched (the writer's,
// an undo, a colouring, any format change), or the whole document when the geometry the layout
// measures with changed (page size, text width, margins, default font and text options, the
// paint device, the picture handler) or the last pass failed. Changes the pass makes itself are
// not counted. Lives on the document's thread; the document may be replaced or deleted between
// passes. A pass after an edit leaves the breaks it need not move where they are (see
// print_layout::lay_out_pages and PageRuleMemo).
class PageRuleTracker {
 public:
  PageRuleTracker() = default;
  PageRuleTracker(const PageRuleTracker&) = delete;
  PageRuleTracker& operator=(const PageRuleTracker&) = delete;
  ~PageRuleTracker();

  // lay_out_pages and keep_table_rows_whole on Document from where it changed. An error passes on;
  // the next pass then looks at the whole document.
  int lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run = {});

  // Takes Document as laid out by a pass made elsewhere, on a document of the same content and
  // geometry, which left Memo: the next pass starts from the first change after this, as after a
  // pass of its own. Memo's rehearsed tables, laid out on another document, are not kept.
  void adopt_pass(QTextDocument& Document, PageRuleMemo Memo);
  // The next pass looks at the whole document again.
  void forget_pass() {
    geometry_.reset();
    changes_.mark_all_changed();
  }

  // Where the next pass on Document would start looking again: 0 for the whole document, INT_MAX
  // when nothing changed since the last pass.
  int pending_from(const QTextDocument& Document) const;

  // The stretch of Document the next pass looks at again: from where it changed to the end of the
  // last change, (0, its length) for the whole document, (INT_MAX, INT_MAX) when nothing changed
  // since the last pass. What lies outside it is as the last pass left it, formats included.
  std::pair<int, int> pending_range(const QTextDocument& Document) const;

 private:
  struct Geometry {
    QSizeF PageSize;
    double TextWidth = 0;
    double DocumentMargin = 0;
    TextLayoutOptions Text;
    const QPaintDevice* Device = nullptr;
    int DeviceDpiX = 0;
    int DeviceDpiY = 0;
    const QTextObjectInterface* PictureHandler = nullptr;
    bool operator==(const Geometry&) const = default;
  };
  static Geometry geometry_of(const QTextDocument& Document);
  // Follows Document's changes from now on; true when it was not followed before.
  bool follow(QTextDocument& Document);

  FirstChangeWatch changes_;
  std::optional<Geometry> geometry_;
  // Where the items stood after the last pass, and how much of the document's end no change has
  // touched since.
  PageRuleMemo memo_;
  QObject tail_context_;
  QMetaObject::Connection tail_connection_;
};

}  // namespace qz::print_layout
