#include "screens/proposal_maker/editor/heading_chip.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "screens/proposal_maker/editor/editor.h"

namespace qz::heading_chip {

namespace {

// The proposal editor paints its document scaled by its zoom; a plain editor at 100 %.
double zoom_of(const QTextEdit& Editor) {
  const auto* Paged = qobject_cast<const ProposalEditor*>(&Editor);
  return Paged != nullptr ? Paged->zoom_percent() / 100.0 : 1.0;
}

QRect caret_rect(const QTextEdit& Editor, const QTextCursor& Cursor) {
  const auto* Paged = qobject_cast<const ProposalEditor*>(&Editor);
  return Paged != nullptr ? Paged->cursorRect(Cursor) : Editor.cursorRect(Cursor);
}

// A rectangle of the document's layout in the viewport, as the editor's caret is placed.
QRect to_viewport(const QTextEdit& Editor, const QRectF& InDocument, double Zoom) {
  const QRectF Shown = InDocument.translated(-Editor.horizontalScrollBar()->value(), -Editor.verticalScrollBar()->value());
  return QRectF(Shown.x() * Zoom, Shown.y() * Zoom, Shown.width() * Zoom, Shown.height() * Zoom).toAlignedRect();
}

// How many blocks either side of the heading are looked at for text in the chip's way.
constexpr int NEIGHBOUR_BLOCKS = 6;

}  // namespace

std::vector<QRect> text_line_rects(const QTextEdit& Editor, const QTextBlock& Block) {
  std::vector<QRect> Lines;
  const QTextLayout* Layout = Block.isValid() ? Block.layout() : nullptr;
  if (Layout == nullptr || Block.length() <= 1) return Lines;
  const QPointF At = Editor.document()->documentLayout()->blockBoundingRect(Block).topLeft();
  const double Zoom = zoom_of(Editor);
  for (int I = 0; I < Layout->lineCount(); ++I) {
    const QRectF Text = Layout->lineAt(I).naturalTextRect();
    if (Text.width() > 0) Lines.push_back(to_viewport(Editor, Text.translated(At), Zoom));
  }
  return Lines;
}

QRect place(const QTextEdit& Editor, const QTextBlock& Heading, QSize Size) {
  QTextCursor End(Heading);
  End.movePosition(QTextCursor::EndOfBlock);
  const QRect Caret = caret_rect(Editor, End);
  const QRect Area = Editor.viewport()->rect();
  const int Width = Size.width();
  const int Height = Size.height();
  const QRect Beside(Caret.right() + GAP_PX, Caret.top() + std::max(0, int(std::floor((Caret.height() - Height) / 2.0))),
                     Width, Height);

  // The text near the heading: its own lines and those of the blocks around it that reach the
  // rows the chip may take.
  const std::vector<QRect> Own = text_line_rects(Editor, Heading);
  const int FirstTop = Own.empty() ? Caret.top() : std::min(Own.front().top(), Caret.top());
  const int Reach = Height + ROW_GAP_PX + 1;
  std::vector<QRect> Text = Own;
  QTextBlock Before = Heading.previous();
  for (int I = 0; I < NEIGHBOUR_BLOCKS && Before.isValid(); ++I, Before = Before.previous()) {
    const std::vector<QRect> Lines = text_line_rects(Editor, Before);
    Text.insert(Text.end(), Lines.begin(), Lines.end());
    if (!Lines.empty() && Lines.front().top() < FirstTop - Reach) break;
  }
  QTextBlock After = Heading.next();
  for (int I = 0; I < NEIGHBOUR_BLOCKS && After.isValid(); ++I, After = After.next()) {
    const std::vector<QRect> Lines = text_line_rects(Editor, After);
    Text.insert(Text.end(), Lines.begin(), Lines.end());
    if (!Lines.empty() && Lines.back().bottom() > Caret.bottom() + Reach) break;
  }
  const auto is_clear = [&](const QRect& Chip) {
    return std::none_of(Text.begin(), Text.end(), [&](const QRect& Line) { return Line.intersects(Chip); });
  };

  if (Beside.right() <= Area.right() - EDGE_PX && is_clear(Beside)) return Beside;
  // As near the end of the heading as the viewport's right edge leaves room for.
  const int X = std::max(Area.left(), std::min(Beside.left(), Area.right() - EDGE_PX - Width + 1));
  const QRect Below(X, Caret.bottom() + 1 + ROW_GAP_PX, Width, Height);
  if (is_clear(Below)) return Below;
  // Above the first heading of the document there is no row to take.
  const int DocumentTop = to_viewport(Editor, QRectF(0, 0, 1, 1), zoom_of(Editor)).top();
  const QRect Above(X, FirstTop - ROW_GAP_PX - Height, Width, Height);
  if (Above.top() >= DocumentTop && is_clear(Above)) return Above;
  return Beside;
}

}  // namespace qz::heading_chip
