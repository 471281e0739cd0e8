#pragma once

// An editor the way the tests need it: DejaVu as its body font, shown offscreen with a viewport of
// a fixed size, so widths, line breaks and page counts do not depend on the machine.

#include "screens/proposal_maker/editor/editor.h"
#include "support/fonts.h"
#include "support/text_documents.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

namespace qz::test {

inline QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Shows Editor with a viewport of exactly Width x Height pixels.
inline void size_viewport(ProposalEditor& Editor, int Width, int Height) {
  Editor.resize(Width + 60, Height + 20);
  Editor.show();
  const QSize Extra = Editor.size() - Editor.viewport()->size();
  Editor.resize(QSize(Width, Height) + Extra);
}

inline std::unique_ptr<ProposalEditor> make_editor(int Width = 800, int Height = 600) {
  auto Editor = std::make_unique<ProposalEditor>();
  const QString Family = register_dejavu_fonts();
  Editor->set_body_font(Family.isEmpty() ? u8("Sans Serif") : Family, 12.0);
  size_viewport(*Editor, Width, Height);
  return Editor;
}

// The page set-up the proposal maker gives an opened proposal: margins, then the body font, then
// the page metrics.
inline void set_up_pages(ProposalEditor& Editor, double MarginCm = 2.0, double StripsCm = 2.0,
                         std::optional<double> HeaderCm = std::nullopt) {
  Editor.apply_document_margins_cm(MarginCm, MarginCm, MarginCm, MarginCm);
  Editor.set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, MarginCm, MarginCm, StripsCm, HeaderCm);
}

inline QString words(int Count, const char* Word = "word") {
  QStringList List;
  for (int I = 0; I < Count; ++I) List << u8(Word);
  return List.join(u' ');
}

// Paragraphs of ordinary prose, numbered so each line is different.
inline QString paragraphs_html(int Count) {
  QString Html;
  for (int I = 0; I < Count; ++I) {
    Html += u8("<p>Paragraph ") + QString::number(I) +
            u8(" lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
               "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation.</p>");
  }
  return Html;
}

inline QTextFrameFormat root_format(const ProposalEditor& Editor) {
  return Editor.document()->rootFrame()->frameFormat();
}

// The line breaks of every block: the length of each line, block after block.
inline QList<int> line_lengths(const ProposalEditor& Editor) {
  QList<int> Lengths;
  for (QTextBlock Block = Editor.document()->begin(); Block.isValid(); Block = Block.next()) {
    const QTextLayout* Layout = Block.layout();
    for (int I = 0; I < Layout->lineCount(); ++I) Lengths << Layout->lineAt(I).textLength();
  }
  return Lengths;
}

}  // namespace qz::test
