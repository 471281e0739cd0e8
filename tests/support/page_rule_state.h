#pragma once

// What the page rules leave on a document, as lines two runs can be compared by: the page count,
// each table's break policy and mark, and each block's break policy and mark with the scale of
// every picture in it. And what the layout lays out again after the changes a pass makes.

#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "services/visuals/document_visuals.h"

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextCursor>
#include <QTextFrame>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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
    if (Format.hasProperty(print_layout::COMPUTED_SPACE_ABOVE_PROPERTY)) Line += QStringLiteral(" space");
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

// The breaks and picture sizes of every block and table, by the position of the block that holds
// each (a table's break counts at the block in front of it): what a change of the page rules writes.
inline std::vector<std::pair<int, QString>> page_rule_marks(QTextDocument& Document) {
  std::vector<std::pair<int, QString>> Marks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    QString Line = QStringLiteral("%1 %2")
                       .arg(int(Format.pageBreakPolicy()))
                       .arg(Format.intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY));
    for (auto It = Block.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Line += QStringLiteral(" %1").arg(
            It.fragment().charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY));
    Marks.emplace_back(Block.position(), Line);
  }
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (const QTextFrame* Table = It.currentFrame())
      Marks.emplace_back(Document.findBlock(Table->firstPosition() - 1).position(),
                         QStringLiteral("table %1 %2")
                             .arg(int(Table->frameFormat().pageBreakPolicy()))
                             .arg(Table->frameFormat().intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY)));
  return Marks;
}

// The changes a pass made through a runner of watching_runner: of each in turn, the positions of
// the blocks whose break or picture size it changed; and the document's length.
struct ChangesWatched {
  std::vector<std::vector<int>> Touched;
  int Length = 0;
};

// A runner that makes each change in an edit block of its own, as the pass's own runner does, and
// notes in Watched what it changed.
inline print_layout::FormatChangeRunner watching_runner(QTextDocument& Document, ChangesWatched& Watched) {
  Watched.Length = Document.characterCount();
  return [&Document, &Watched](const std::function<void(QTextCursor&)>& Change) {
    const std::vector<std::pair<int, QString>> Before = page_rule_marks(Document);
    {
      QTextCursor Cursor(&Document);
      const EditBlockGuard Guard(Cursor);
      Change(Cursor);
    }
    const std::vector<std::pair<int, QString>> After = page_rule_marks(Document);
    std::vector<int> Touched;
    for (std::size_t Mark = 0; Mark < std::min(Before.size(), After.size()); ++Mark)
      if (Before[Mark] != After[Mark]) Touched.push_back(After[Mark].first);
    std::sort(Touched.begin(), Touched.end());
    Touched.erase(std::unique(Touched.begin(), Touched.end()), Touched.end());
    Watched.Touched.push_back(std::move(Touched));
    Watched.Length = Document.characterCount();
  };
}

// What the layout lays out again after the changes of a pass. After each change it lays out anew,
// line by line, every block from the first the change touched to its last, and then walks the
// whole document behind that, moving its blocks and laying out again those that cross a page's
// foot and every table: a second change walks again, from where it starts, all that the first
// walked past there. So a pass writes what it sets and takes away in one change.
struct Relayout {
  // Changes made past the first: each walks the document behind it once more.
  int Extra = 0;
  std::string Detail;
};

inline Relayout relayout_of(const ChangesWatched& Pass) {
  Relayout Result;
  for (std::size_t Change = 1; Change < Pass.Touched.size(); ++Change) {
    const std::vector<int>& Touched = Pass.Touched[Change];
    ++Result.Extra;
    Result.Detail += "change " + std::to_string(Change + 1) + " of " + std::to_string(Pass.Touched.size()) +
                     (Touched.empty() ? std::string(" touches nothing")
                                      : " touches " + std::to_string(Touched.front()) + " to " +
                                            std::to_string(Touched.back())) +
                     " of " + std::to_string(Pass.Length) + "; ";
  }
  return Result;
}

}  // namespace qz::test
