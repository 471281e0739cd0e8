#pragma once

#include <QFontDatabase>
#include <QString>
#include <QTextDocument>
#include <QTextFrame>

#include <chrono>
#include <memory>

#include "bench_support.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/print_layout.h"

namespace qz::bench {

// The editor as the timings see it: shown at 860 x 900 with Html (by default the hundred-page
// placeholder proposal), A4 page metrics, 2.5 cm margins, the bundled DejaVu Sans at 12 pt and every block
// spaced as it prints.
inline void prepare_editor(ProposalEditor& Editor, const QString& Html = placeholder_proposal_html()) {
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  Editor.resize(860, 900);
  Editor.show();
  Editor.setHtml(Html);
  Editor.apply_document_margins_cm(2.5, 2.5, 2.5, 2.5);
  Editor.set_body_font(QStringLiteral("DejaVu Sans"), 12.0);
  // As the proposal maker shows a proposal that prints with the export typography.
  Editor.set_spaced_as_printed(true);
  Editor.set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, 2.5, 2.5, 1.905, 0.988);
}

// One layout of Document's content by the text layout alone (the floor of a hand-over or an
// open): a copy of it on the page and in the default font Document is laid out with, without
// what the page rules set, its page size set once.
inline double floor_layout_ms(const QTextDocument& Document) {
  const std::unique_ptr<QTextDocument> Copy(Document.clone());
  print_layout::clear_computed_layout(*Copy);
  Copy->setDefaultFont(Document.defaultFont());
  Copy->setDocumentMargin(Document.documentMargin());
  Copy->setDefaultTextOption(Document.defaultTextOption());
  Copy->rootFrame()->setFrameFormat(Document.rootFrame()->frameFormat());
  Copy->documentLayout();
  const auto Start = std::chrono::steady_clock::now();
  Copy->setPageSize(Document.pageSize());
  // The page count asks for the whole layout.
  Copy->pageCount();
  return ms_since(Start);
}

}  // namespace qz::bench
