#include "services/document/stored_html.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

#include "utils/numbers.h"

namespace qz::stored_html {
namespace {

// A cell as the writer leaves it when it holds only an empty paragraph.
const QRegularExpression& empty_cell_pattern() {
  static const QRegularExpression Pattern(QStringLiteral("<td([^>]*)></td>"));
  return Pattern;
}

// True for the empty paragraph that alone fills its table cell.
bool is_lone_empty_cell_block(const QTextBlock& Block) {
  if (Block.length() != 1) return false;
  QTextTable* Table = QTextCursor(Block).currentTable();
  if (Table == nullptr) return false;
  const QTextTableCell Cell = Table->cellAt(Block.position());
  return Cell.isValid() && Cell.firstPosition() == Block.position() && Cell.lastPosition() == Block.position();
}

// True when the paragraph's height is its own: a line height or a type size in pixels set on it.
bool has_own_height(const QTextBlock& Block) {
  const QTextBlockFormat Format = Block.blockFormat();
  const bool HasLineHeight =
      Format.hasProperty(QTextFormat::LineHeightType) && Format.lineHeightType() != QTextBlockFormat::SingleHeight;
  return HasLineHeight || Block.charFormat().hasProperty(QTextFormat::FontPixelSize);
}

// The paragraph with what gives it its height: its spacing, line height and type size, in the
// form the reader takes them in inside a cell.
QString paragraph_html(const QTextBlock& Block) {
  const QTextBlockFormat Format = Block.blockFormat();
  const QTextCharFormat Type = Block.charFormat();
  QString Style = QStringLiteral("margin-top:%1px; margin-bottom:%2px; margin-left:0px; margin-right:0px;")
                      .arg(numbers::format_g(Format.topMargin(), 6), numbers::format_g(Format.bottomMargin(), 6));
  const QString Height = numbers::format_g(Format.lineHeight(), 6);
  switch (Format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight: Style += QStringLiteral(" line-height:%1%;").arg(Height); break;
    case QTextBlockFormat::FixedHeight: Style += QStringLiteral(" line-height:%1px; -qt-line-height-type:fixed;").arg(Height); break;
    case QTextBlockFormat::MinimumHeight: Style += QStringLiteral(" line-height:%1px;").arg(Height); break;
    default: break;
  }
  if (Type.hasProperty(QTextFormat::FontPixelSize))
    Style += QStringLiteral(" font-size:%1px;").arg(Type.intProperty(QTextFormat::FontPixelSize));
  else if (Type.hasProperty(QTextFormat::FontPointSize))
    Style += QStringLiteral(" font-size:%1pt;").arg(numbers::format_g(Type.fontPointSize(), 6));
  return QStringLiteral("<p style=\"") + Style + QStringLiteral("\"></p>");
}

}  // namespace

QString write(const QTextDocument& Document) {
  const QString Html = Document.toHtml();
  // The lone empty paragraphs of the cells in document order, the order the writer writes cells in.
  std::vector<QTextBlock> Lone;
  bool IsAnyOwnHeight = false;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (!is_lone_empty_cell_block(Block)) continue;
    Lone.push_back(Block);
    IsAnyOwnHeight = IsAnyOwnHeight || has_own_height(Block);
  }
  if (!IsAnyOwnHeight) return Html;
  std::vector<QRegularExpressionMatch> Cells;
  for (auto It = empty_cell_pattern().globalMatch(Html); It.hasNext();) Cells.push_back(It.next());
  // Written otherwise than expected: the writer's own HTML, as it is.
  if (Cells.size() != Lone.size()) return Html;
  QString Out;
  Out.reserve(Html.size() + 256);
  qsizetype Done = 0;
  for (std::size_t Index = 0; Index < Cells.size(); ++Index) {
    const QRegularExpressionMatch& Cell = Cells[Index];
    if (!has_own_height(Lone[Index])) continue;
    Out += QStringView(Html).mid(Done, Cell.capturedStart() - Done);
    Out += QStringLiteral("<td") + Cell.captured(1) + QStringLiteral(">") + paragraph_html(Lone[Index]) +
           QStringLiteral("</td>");
    Done = Cell.capturedEnd();
  }
  Out += QStringView(Html).mid(Done);
  return Out;
}

}  // namespace qz::stored_html
