#pragma once

// A proposal and a run of edits built from bytes, as the page-rule fuzz target (fuzz/page_rules.cpp)
// builds them, and laid out as the editor lays its pages out; the tests replay the inputs the
// fuzz target found faults with through the same builder. Header only.
//
// The input, read byte by byte (a byte past its end reads as 0):
//   sheet:  margins (low nibble top and bottom, high nibble left and right, 1 to 4.75 cm), page
//           height (A4 when below 128, else 50 to 96 % of it), type (family of the default font,
//           its size, a running header, the spacing the editor gives printed blocks), block count;
//   blocks: two bytes each, kind (low nibble: a heading of level 1 to 3, a paragraph, a bold
//           caption, a one-row banner table, a table of rows, a list, a picture, a paragraph with
//           a break of the writer's, a template guide line, an empty paragraph; high nibble: its
//           font family) and detail (its length, line height, size);
//   edits:  an edit count, then three bytes each: kind (words typed or deleted, a paragraph added,
//           removed, joined or split, a section inserted or removed, a picture resized, a break of
//           the writer's set or taken away), where by blocks, detail.

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "models/proposal.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_tracker.h"
#include "services/document/proposal_text_format.h"
#include "services/visuals/document_visuals.h"
#include "support/proposal_shapes.h"

namespace qz::test::page_rule_input {

inline constexpr int MAX_BLOCKS = 40;
inline constexpr int MAX_EDITS = 8;
inline const char* const PICTURE = "picture.png";

// The families a block or the default font is set in, by the input's choice: none (the default
// font's own) and the three the writer's documents name most.
using Families = std::array<const char*, 4>;
inline constexpr Families OFFICE_FAMILIES{nullptr, "Arial", "Helvetica", "Times New Roman"};

class Bytes {
 public:
  Bytes(const std::uint8_t* Data, std::size_t Size) : data_(Data), size_(Size) {}
  int next() { return at_ < size_ ? data_[at_++] : 0; }
  bool at_end() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline QString family_style(const Families& Names, int Which) {
  const char* Family = Names[std::size_t(Which % 4)];
  return Family == nullptr ? QString() : QStringLiteral("font-family:\"%1\";").arg(QLatin1String(Family));
}

// Proportional line heights from single to double and beyond, and the fixed and least heights a
// source document can carry.
inline QString line_height_style(int Which) {
  switch (Which % 6) {
    case 0: return QString();
    case 1: return QStringLiteral("line-height:138%;");
    case 2: return QStringLiteral("line-height:115%;");
    case 3: return QStringLiteral("line-height:250%;");
    case 4: return QStringLiteral("line-height:%1px; -qt-line-height-type:fixed;").arg(14 + Which % 23);
    default: return QStringLiteral("line-height:%1px; -qt-line-height-type:minimum;").arg(18 + Which % 29);
  }
}

inline QString heading_html(const Families& Names, int Level, int Number, int Kind, int Detail) {
  return QStringLiteral("<h%1 style='%2 margin-top:16pt; margin-bottom:6pt'>Section %3 %4</h%1>")
      .arg(Level)
      .arg(family_style(Names, Kind >> 4))
      .arg(Number)
      .arg(shapes::prose(Number, Detail % 7));
}

inline QString paragraph_html(const Families& Names, int Number, int Kind, int Detail) {
  return QStringLiteral("<p style='%1 %2 margin-bottom:8pt'>%3.</p>")
      .arg(family_style(Names, Kind >> 4))
      .arg(line_height_style(Detail >> 5))
      .arg(shapes::prose(Number, 1 + (Detail % 32) * 4));
}

inline QString table_html(int Number, int Detail) {
  const int Rows = 2 + Detail % 24;
  const bool HasHeader = (Detail & 0x80) != 0;
  QString Html = QStringLiteral("<table border='1' cellpadding='%1' width='100%'>").arg(2 + Detail % 5);
  if (HasHeader) Html += QStringLiteral("<tr><th>Activity</th><th>Means of verification</th><th>Cost</th></tr>");
  for (int Row = 0; Row < Rows; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                .arg(Row + 1)
                .arg(shapes::prose(Number + Row, 1 + (Row * 7 + Detail) % (Detail % 3 == 0 ? 40 : 9)))
                .arg((Row + 1) * 250);
  return Html + QStringLiteral("</table>");
}

inline QString block_html(const Families& Names, int Number, int Kind, int Detail) {
  switch (Kind & 15) {
    case 0:
    case 1:
    case 2: return heading_html(Names, 1 + (Kind & 15), Number, Kind, Detail);
    case 3:
    case 4:
    case 5:
    case 14:
    case 15: return paragraph_html(Names, Number, Kind, Detail);
    case 6:
      return QStringLiteral("<p style='%1'><b>Table %2: %3</b></p>")
          .arg(family_style(Names, Kind >> 4))
          .arg(Number)
          .arg(shapes::prose(Number, 1 + Detail % 12));
    case 7:
      return QStringLiteral("<table border='0' cellpadding='6' width='100%' bgcolor='#1f4e79'><tr><td><b>%1</b></td></tr></table>")
          .arg(shapes::prose(Number, 1 + Detail % 5).toUpper());
    case 8: return table_html(Number, Detail);
    case 9: return shapes::list_html(Number, 1 + Detail % 6, 2 + (Detail >> 3) % 20, (Detail & 0x80) != 0);
    case 10:
      return QStringLiteral("<p><img src='%1' width='%2' height='%3'></p>")
          .arg(QLatin1String(PICTURE))
          .arg(40 + (Detail % 16) * 40)
          .arg(40 + (Detail >> 4) * 60);
    case 11:
      return QStringLiteral("<p style='page-break-%1:always'>%2.</p>")
          .arg((Detail & 1) != 0 ? QStringLiteral("before") : QStringLiteral("after"))
          .arg(shapes::prose(Number, 1 + Detail % 20));
    case 12:
      return QStringLiteral("<p style='color:#6b7280'><i>%1: %2</i></p>")
          .arg(proposal_text_format::TEMPLATE_GUIDE_PREFIX())
          .arg(shapes::prose(Number, 3 + Detail % 30));
    default: return QStringLiteral("<p></p>");  // an empty line
  }
}

// The block Where (0 to 255) points at, by its share of the blocks, table cells included.
inline QTextBlock block_at(QTextDocument& Document, int Where) {
  const QTextBlock Block = Document.findBlockByNumber(Document.blockCount() * Where / 256);
  return Block.isValid() ? Block : Document.lastBlock();
}

// The cursor at Detail's share of Block's text.
inline QTextCursor cursor_in(const QTextBlock& Block, int Detail) {
  QTextCursor Cursor(Block);
  Cursor.setPosition(Block.position() + Detail % Block.length());
  return Cursor;
}

// The top-level heading at or after Block, and where its section ends: at the next heading of
// its level or above, or at the document's end.
inline void remove_section(QTextDocument& Document, QTextBlock Block) {
  while (Block.isValid() && (Block.blockFormat().headingLevel() == 0 || QTextCursor(Block).currentTable() != nullptr))
    Block = Block.next();
  if (!Block.isValid()) return;
  const int Level = Block.blockFormat().headingLevel();
  QTextBlock End = Block.next();
  while (End.isValid() && !(End.blockFormat().headingLevel() > 0 && End.blockFormat().headingLevel() <= Level &&
                            QTextCursor(End).currentTable() == nullptr))
    End = End.next();
  QTextCursor Cursor(Block);
  Cursor.setPosition(End.isValid() ? End.position() : Document.characterCount() - 1, QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
}

inline void resize_picture(QTextDocument& Document, int Which, int Detail) {
  const std::vector<std::pair<int, QString>> Pictures = document_visuals::image_positions(Document);
  if (Pictures.empty()) return;
  const int Position = Pictures[std::size_t(Which) % Pictures.size()].first;
  QTextCursor Cursor(&Document);
  Cursor.setPosition(Position);
  Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
  QTextImageFormat Format = Cursor.charFormat().toImageFormat();
  if (!Format.isValid()) return;
  Format.setWidth(40 + (Detail % 16) * 40);
  Format.setHeight(40 + (Detail >> 4) * 60);
  Cursor.setCharFormat(Format);
}

// A break of the writer's before the block, or before the table it stands in, set or taken away
// as the editor's own actions do it: what the writer turns on or off is theirs. Whether one is
// there is read from the writer's breaks alone, and a mark of the page rules' goes with the
// change: a break they set there becomes the writer's when it is turned on, and none is left with
// their mark on a break that is gone.
template <typename Format>
void toggle_writers_break(Format& Own) {
  const bool IsBreak = !print_layout::writers_page_breaks(Own).testFlag(QTextFormat::PageBreak_AlwaysBefore);
  Own.setPageBreakPolicy(IsBreak ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  Own.clearProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
}

inline void toggle_break(const QTextBlock& Block) {
  QTextCursor Cursor(Block);
  if (QTextTable* Table = Cursor.currentTable()) {
    QTextTableFormat Format = Table->format();
    toggle_writers_break(Format);
    Table->setFormat(Format);
    return;
  }
  QTextBlockFormat Format = Block.blockFormat();
  toggle_writers_break(Format);
  Cursor.setBlockFormat(Format);
}

inline void make_edit(const Families& Names, QTextDocument& Document, int Kind, int Where, int Detail, int Number) {
  const QTextBlock Block = block_at(Document, Where);
  QTextCursor Cursor = cursor_in(Block, Detail);
  switch (Kind % 10) {
    case 0: Cursor.insertText(QStringLiteral(" %1 ").arg(shapes::prose(Number, 1 + Detail % 24))); break;
    case 1:
      Cursor.setPosition(std::min(Cursor.position() + 1 + Detail % 60, Document.characterCount() - 1),
                         QTextCursor::KeepAnchor);
      Cursor.removeSelectedText();
      break;
    case 2:
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.insertBlock();
      Cursor.insertText(shapes::prose(Number, 1 + Detail % 80));
      break;
    case 3:
      Cursor.select(QTextCursor::BlockUnderCursor);
      Cursor.removeSelectedText();
      break;
    case 4:
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.insertBlock();
      Cursor.insertHtml(heading_html(Names, 1 + Detail % 3, Number, Detail, Detail) +
                        paragraph_html(Names, Number, Detail, Detail) +
                        ((Detail & 0x40) != 0 ? table_html(Number, Detail) : QString()));
      break;
    case 5: remove_section(Document, Block); break;
    case 6: resize_picture(Document, Where, Detail); break;
    case 7: toggle_break(Block); break;
    case 8:
      // Two paragraphs joined, as a delete at a paragraph's end joins them.
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.deleteChar();
      break;
    default: Cursor.insertBlock(); break;  // a paragraph split where the writer pressed Enter
  }
}

// The proposal an input's sheet and blocks describe, on its sheet, with the editor's pass over it
// to come; the edits are read after it from the same bytes.
struct Built {
  std::unique_ptr<QTextDocument> Document;
  qz::Proposal Record;
  int Blocks = 0;
  bool IsSpacedAsPrinted = false;
  print_layout::PageRuleTracker Rules;
  int SpacedCoverEnd = -1;
};

inline std::unique_ptr<Built> read_proposal(Bytes& In, const Families& Names) {
  auto Made = std::make_unique<Built>();
  const int Margins = In.next();
  const int Height = In.next();
  const int Type = In.next();
  Made->Blocks = 1 + In.next() % MAX_BLOCKS;
  Made->Record.MarginTopCm = Made->Record.MarginBottomCm = 1.0 + (Margins & 15) * 0.25;
  Made->Record.MarginLeftCm = Made->Record.MarginRightCm = 1.0 + (Margins >> 4) * 0.25;
  if ((Type & 0x40) != 0) Made->Record.HeaderText = QStringLiteral("{title}");
  QString Html;
  for (int Number = 0; Number < Made->Blocks; ++Number) {
    const int Kind = In.next();
    Html += block_html(Names, Number, Kind, In.next());
  }
  Made->Document = std::make_unique<QTextDocument>();
  QTextDocument& Document = *Made->Document;
  Document.setHtml(Html);
  QImage Picture(60, 40, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  Document.addResource(QTextDocument::ImageResource, QUrl(QLatin1String(PICTURE)), Picture);
  QFont Font = Document.defaultFont();
  if (Names[std::size_t(Type % 4)] != nullptr) Font.setFamily(QLatin1String(Names[std::size_t(Type % 4)]));
  Font.setPointSizeF(10.0 + ((Type >> 2) & 3));
  Document.setDefaultFont(Font);
  print_layout::set_on_sheet(Document, Made->Record);
  if (Height >= 128) {
    const QSizeF Sheet = print_layout::sheet_size_px();
    Document.setPageSize(QSizeF(Sheet.width(), Sheet.height() * (0.5 + (Height - 128) * 0.0036)));
  }
  Made->IsSpacedAsPrinted = (Type & 0x80) != 0;
  return Made;
}

// The heading sizes and, when the writer has it on, the spacing of printed blocks, from where the
// document changed, then the page rules from there: as the editor lays its pages out after an edit.
// Run, when given, makes the page rules' changes.
inline void lay_out_as_the_editor(Built& Made, const print_layout::FormatChangeRunner& Run = {}) {
  QTextDocument& Document = *Made.Document;
  Document.pageCount();
  const auto [From, To] = Made.Rules.pending_range(Document);
  print_layout::size_headings_as_printed(Document, From, To);
  if (Made.IsSpacedAsPrinted) {
    const int CoverEnd = print_layout::cover_end_position(Document);
    if (From > 0 && CoverEnd == Made.SpacedCoverEnd) {
      print_layout::space_blocks_as_printed(Document, From, To);
    } else {
      print_layout::space_blocks_as_printed(Document);
    }
    Made.SpacedCoverEnd = CoverEnd;
  }
  Made.Rules.lay_out_pages(Document, Run);
}

// The edits the rest of the input describes, the pages laid out as the editor lays them out after
// each; After runs once the pages of each are laid out. Run, when given, makes the page rules'
// changes.
inline void make_edits(Built& Made, Bytes& In, const Families& Names, const std::function<void()>& After = {},
                       const print_layout::FormatChangeRunner& Run = {}) {
  const int Edits = In.at_end() ? 0 : 1 + In.next() % MAX_EDITS;
  for (int Edit = 0; Edit < Edits && !In.at_end(); ++Edit) {
    const int Kind = In.next();
    const int Where = In.next();
    make_edit(Names, *Made.Document, Kind, Where, In.next(), Made.Blocks + Edit);
    lay_out_as_the_editor(Made, Run);
    if (After) After();
  }
}

// The proposal a fuzz input given as hex digits builds, laid out as the editor lays it out, with
// the input's edits made and laid out after each.
inline std::unique_ptr<Built> edited_proposal(const QByteArray& Hex, const Families& Names) {
  const QByteArray Data = QByteArray::fromHex(Hex);
  Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
  std::unique_ptr<Built> Made = read_proposal(In, Names);
  lay_out_as_the_editor(*Made);
  make_edits(*Made, In, Names);
  return Made;
}

}  // namespace qz::test::page_rule_input
