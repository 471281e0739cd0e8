#pragma once

#include <QFile>
#include <QFont>
#include <QString>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextDocument>

#include <memory>
#include <ostream>

#include "support/fonts.h"

// Texts in failure messages as UTF-8, not as a row of bytes.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace qz::test {

// A document loaded from editor HTML, as the editor and the exporters load proposals.
inline std::unique_ptr<QTextDocument> html_document(const QString& Html) {
  auto Document = std::make_unique<QTextDocument>();
  Document->setHtml(Html);
  return Document;
}

// The same in the bundled DejaVu Sans at 12 pt, so that layout measures agree on every machine.
inline std::unique_ptr<QTextDocument> dejavu_document(const QString& Html) {
  auto Document = html_document(Html);
  QFont Font(register_dejavu_fonts());
  Font.setPointSizeF(12.0);
  Document->setDefaultFont(Font);
  return Document;
}

// Document on a small sheet (420 x 310 px) with margins on every side, as a printed page has
// them: many pages from a short text, so page feet meet every shape of block.
inline void set_small_sheet(QTextDocument& Document) {
  Document.setDocumentMargin(0);
  QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  Root.setTopMargin(20.4);
  Root.setBottomMargin(17.7);
  Root.setLeftMargin(20);
  Root.setRightMargin(20);
  Document.rootFrame()->setFrameFormat(Root);
  Document.setPageSize(QSizeF(420, 310));
}

// A corpus HTML file (UTF-8) loaded with setHtml.
inline std::unique_ptr<QTextDocument> corpus_html_document(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return nullptr;
  return html_document(QString::fromUtf8(File.readAll()));
}

// The first block whose text is exactly Text, in document order (table cells included); an
// invalid block when there is none.
inline QTextBlock block_with_text(const QTextDocument& Document, const QString& Text) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    if (Block.text() == Text) return Block;
  }
  return {};
}

inline int position_of(const QTextDocument& Document, const QString& Text) {
  const QTextBlock Block = block_with_text(Document, Text);
  return Block.isValid() ? Block.position() : -1;
}

// The texts of every block, joined by "|", for comparing a document's order at a glance.
inline QString block_texts(const QTextDocument& Document) {
  QString Texts;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    if (Block != Document.firstBlock()) Texts += QLatin1Char('|');
    Texts += Block.text();
  }
  return Texts;
}

// How many undo steps the document holds, an edit block counting as one (availableUndoSteps
// counts single commands). Everything undone is redone before it returns.
inline int undo_steps(QTextDocument& Document) {
  int Steps = 0;
  for (; Document.isUndoAvailable(); ++Steps) Document.undo();
  for (int Step = 0; Step < Steps; ++Step) Document.redo();
  return Steps;
}

}  // namespace qz::test
