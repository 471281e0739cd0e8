/*
 * Copies a document's layout-wide settings into one value, which KeptClone compares with its last
 * one to decide whether its clone can stay.
 */
#include "services/document/text_layout_options.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

namespace qz {

TextLayoutOptions TextLayoutOptions::of(const QTextDocument& Document) {
  TextLayoutOptions Now;
  Now.DefaultFont = Document.defaultFont();
  Now.IndentWidth = Document.indentWidth();
  Now.RootFormat = Document.rootFrame()->frameFormat();
  const QTextOption Option = Document.defaultTextOption();
  // QTextOption has no equality operator, so these settings are taken out as plain numbers.
  Now.Alignment = int(Option.alignment());
  Now.WrapMode = int(Option.wrapMode());
  Now.Flags = int(Option.flags());
  Now.Direction = int(Option.textDirection());
  Now.TabStopDistance = Option.tabStopDistance();
  return Now;
}

}  // namespace qz
