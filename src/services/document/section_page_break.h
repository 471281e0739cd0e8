#pragma once

#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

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

// Called with the paginating clone of every measurement, before it is measured; lets a test
// hold on to the clone or make the measurement fail. An empty function removes the hook.
void set_measurement_hook(std::function<void(QTextDocument&)> Hook);

}  // namespace qz::section_page_break
