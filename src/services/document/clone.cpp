#include "services/document/clone.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>

namespace qz::document_clone {

QTextDocument* clone_document(const QTextDocument& Source, QObject* Parent) {
  const QTextBlock First = Source.begin();
  if (!Source.isEmpty() || !First.blockFormat().hasProperty(QTextFormat::ObjectIndex)) return Source.clone(Parent);
  auto* Copy = new QTextDocument(Parent);
  for (const QTextDocument::MetaInformation Info :
       {QTextDocument::DocumentTitle, QTextDocument::DocumentUrl, QTextDocument::CssMedia})
    Copy->setMetaInformation(Info, Source.metaInformation(Info));
  Copy->setDefaultFont(Source.defaultFont());
  Copy->setDefaultStyleSheet(Source.defaultStyleSheet());
  Copy->setDefaultTextOption(Source.defaultTextOption());
  Copy->setIndentWidth(Source.indentWidth());
  Copy->setDocumentMargin(Source.documentMargin());
  Copy->setPageSize(Source.pageSize());
  Copy->setResourceProvider(Source.resourceProvider());
  QTextCursor Cursor(Copy);
  QTextBlockFormat Block = First.blockFormat();
  Block.clearProperty(QTextFormat::ObjectIndex);
  Cursor.setBlockFormat(Block);
  Cursor.setBlockCharFormat(First.charFormat());
  if (const QTextList* List = First.textList()) Cursor.createList(List->format());
  Copy->rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
  Copy->clearUndoRedoStacks();
  return Copy;
}

}  // namespace qz::document_clone
