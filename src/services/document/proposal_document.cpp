/*
 * Turns a rich-text document into a flat, ordered list of typed items by walking its root frame
 * once. Each entry point below builds a short-lived walk object, whose two switches decide whether
 * non-heading items are built and whether boxes are entered. For each frame or block the walk
 * settles the page-break state first, then lets the helpers read style, alignment, runs or cell
 * texts into a new item. The pending break and the item count are shared across nested frames, so
 * the order of the steps in the loop matters.
 */
#include "services/document/proposal_document.h"

#include "utils/text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace qz::proposal_document {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);

// Empty when the block is in no list. A list style other than the five numbered ones, an undefined
// one included, reads as a bullet.
QString list_style(const QTextBlock& Block) {
  const QTextList* List = Block.textList();
  if (List == nullptr) return {};
  switch (List->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
      return QStringLiteral("number");
    default:
      return QStringLiteral("bullet");
  }
}

// The centre test comes first: a format that sets both bits reads as centred.
QString alignment(const QTextBlock& Block) {
  const Qt::Alignment Align = Block.blockFormat().alignment();
  if (Align & Qt::AlignHCenter) return QStringLiteral("center");
  if (Align & Qt::AlignRight) return QStringLiteral("right");
  return {};
}

// Only a non-empty list of strings counts; the single-family property is never read.
QString first_family(const QTextCharFormat& Format) {
  const QVariant Families = Format.property(QTextFormat::FontFamilies);
  // The property may be held as a string list or as a list of variants; toList reads both, and the
  // next check turns away a first entry that is no string.
  if (Families.typeId() != QMetaType::QStringList && Families.typeId() != QMetaType::QVariantList) return {};
  const QVariantList Entries = Families.toList();
  if (Entries.isEmpty() || Entries.first().typeId() != QMetaType::QString) return {};
  return Entries.first().toString();
}

std::vector<TextRun> extract_runs(const QTextBlock& Block) {
  std::vector<TextRun> Runs;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    const QTextCharFormat Format = Fragment.charFormat();
    // Tested before the text, because an inline image's fragment also has text, the U+FFFC
    // placeholder, and would otherwise come out as a text run.
    if (Format.isImageFormat()) {
      const QTextImageFormat Image = Format.toImageFormat();
      TextRun Run;
      Run.ImageName = Image.name();
      Run.ImageWidthPx = Image.width();
      Run.ImageHeightPx = Image.height();
      Runs.push_back(std::move(Run));
      continue;
    }
    if (Fragment.text().isEmpty()) continue;
    TextRun Run;
    Run.Text = Fragment.text();
    Run.IsBold = Format.fontWeight() >= HEADING_FONT_WEIGHT_THRESHOLD;
    Run.IsItalic = Format.fontItalic();
    Run.IsUnderline = Format.fontUnderline();
    Run.FontFamily = first_family(Format);
    Run.PointSize = Format.fontPointSize();
    // An unset foreground reads as a default black brush, so without this test plain text could
    // not be told from text coloured "#000000".
    if (Format.hasProperty(QTextFormat::ForegroundBrush)) Run.Color = Format.foreground().color().name();
    Runs.push_back(std::move(Run));
  }
  return Runs;
}

DocumentBlock extract_table(const QTextDocument& Document, const QTextTable& Table) {
  DocumentBlock Result;
  Result.Kind = QString::fromLatin1(KIND_TABLE);
  QTextCursor Cursor(Document.firstBlock());
  for (int Row = 0; Row < Table.rows(); ++Row) {
    QStringList Texts;
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextTableCell Cell = Table.cellAt(Row, Column);
      // Moving without KeepAnchor drops the previous cell's selection, so one cursor serves the
      // whole table.
      Cursor.setPosition(Cell.firstCursorPosition().position());
      Cursor.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      Texts.append(Cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    }
    Result.TableRows.push_back(std::move(Texts));
  }
  Result.StartPosition = Table.firstPosition();
  Result.IsBorderless = Table.format().border() <= 0;
  return Result;
}

bool prints_text(const QTextBlock& Block) { return !text::strip(QString(Block.text()).remove(ZERO_WIDTH)).isEmpty(); }

// The walk itself. With IsHeadingsOnly the same items are counted and the same breaks passed on,
// but only headings are built in full: the page-break flag of a heading depends on which other
// items were emitted, never on their contents. With IsIntoBoxes the items inside a frame that is
// no table are walked in their place, the frame's own breaks passed on as a block's.
class Walk {
 public:
  Walk(const QTextDocument& Document, bool IsHeadingsOnly, bool IsIntoBoxes)
      : document_(Document), is_headings_only_(IsHeadingsOnly), is_into_boxes_(IsIntoBoxes) {}

  // Call once per object: the result is moved out, and the count and pending break are not reset.
  std::vector<DocumentBlock> run() {
    walk_frame(*document_.rootFrame());
    return std::move(result_);
  }

 private:
  void walk_frame(const QTextFrame& Parent) {
    for (QTextFrame::iterator It = Parent.begin(); !It.atEnd(); ++It) {
      const QTextFrame* Frame = It.currentFrame();
      const QTextBlock Block = It.currentBlock();
      const QTextFormat::PageBreakFlags Policy =
          Frame != nullptr ? Frame->frameFormat().pageBreakPolicy() : Block.blockFormat().pageBreakPolicy();
      if (Policy & QTextFormat::PageBreak_AlwaysBefore) is_break_pending_ = true;
      const int Count = emitted_;
      bool IsAppended = false;
      bool IsBuilt = false;
      if (Frame != nullptr) {
        if (const auto* Table = qobject_cast<const QTextTable*>(Frame)) {
          IsAppended = true;
          // A table left unbuilt still counts and uses up the pending break: with break, table,
          // heading, the heading is not flagged in either mode.
          if (!is_headings_only_) {
            result_.push_back(extract_table(document_, *Table));
            IsBuilt = true;
          }
        } else if (is_into_boxes_) {
          walk_frame(*Frame);
        }
      } else if (Block.isValid() && prints_text(Block)) {
        IsAppended = true;
        const int Level = Block.blockFormat().headingLevel();
        if (!is_headings_only_ || Level != 0) {
          DocumentBlock Item;
          Item.Kind = QString::fromLatin1(Level != 0 ? KIND_HEADING : KIND_PARAGRAPH);
          Item.HeadingLevel = Level;
          Item.ListStyle = list_style(Block);
          Item.Text = Block.text();
          Item.Runs = extract_runs(Block);
          Item.StartPosition = Block.position();
          Item.Alignment = alignment(Block);
          result_.push_back(std::move(Item));
          IsBuilt = true;
        }
      }
      if (IsAppended) {
        // IsBuilt guards back(): for an item only counted, it would be an earlier heading or an
        // empty vector's end. Example: a paragraph, an empty block with a break before it, then a
        // heading. The heading finds Count at 1 and the break pending, so it is flagged; as the
        // first item it would find 0.
        if (IsBuilt && is_break_pending_ && Count > 0) result_.back().PageBreakBefore = true;
        ++emitted_;
        is_break_pending_ = false;
      }
      // Must follow the reset above, which would otherwise clear this break before the next item
      // could receive it.
      if (Policy & QTextFormat::PageBreak_AlwaysAfter) is_break_pending_ = true;
    }
  }

  const QTextDocument& document_;
  const bool is_headings_only_;
  const bool is_into_boxes_;
  std::vector<DocumentBlock> result_;
  // Items met, built or not, so in a headings-only walk it can exceed the size of result_.
  int emitted_ = 0;
  bool is_break_pending_ = false;
};

}  // namespace

std::vector<TextRun> block_runs(const QTextBlock& Block) { return extract_runs(Block); }

std::vector<DocumentBlock> walk_document_blocks(const QTextDocument& Document) { return Walk(Document, false, false).run(); }

std::vector<DocumentBlock> walk_blocks_into_boxes(const QTextDocument& Document) { return Walk(Document, false, true).run(); }

std::vector<DocumentBlock> extract_headings(const QTextDocument& Document) { return Walk(Document, true, false).run(); }

}  // namespace qz::proposal_document
