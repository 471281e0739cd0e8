#pragma once

// What the page rules leave on a document, as lines two runs can be compared by: the page count,
// each table's break policy and mark, and each block's break policy and mark with the scale of
// every picture in it.

#include "services/document/print_layout.h"
#include "services/visuals/document_visuals.h"

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>

namespace qz::test {

inline QStringList page_rule_state(QTextDocument& Document) {
  QStringList State{QString::number(Document.pageCount())};
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    if (const QTextFrame* Table = It.currentFrame())
      State << QStringLiteral("table at %1: %2 %3")
                   .arg(Table->firstPosition())
                   .arg(int(Table->frameFormat().pageBreakPolicy()))
                   .arg(Table->frameFormat().intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY));
  }
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    QString Line = QStringLiteral("%1 %2 %3")
                       .arg(Block.text().left(12))
                       .arg(int(Format.pageBreakPolicy()))
                       .arg(Format.intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY));
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Line += QStringLiteral(" scale %1")
                    .arg(Fragment.charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY));
    }
    State << Line;
  }
  return State;
}

}  // namespace qz::test
