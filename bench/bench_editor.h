#pragma once

#include <QFontDatabase>
#include <QString>

#include "bench_support.h"
#include "screens/proposal_maker/editor/editor.h"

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

}  // namespace qz::bench
