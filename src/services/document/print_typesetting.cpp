#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "services/document/edit_block.h"
#include "services/document/frames.h"
#include "services/document/picture_fit.h"
#include "services/document/print_layout_detail.h"
#include "services/document/proposal_text_format.h"
#include "utils/text.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The typesetting of the print copy: its heading sizes and fonts, its spacing, the lines only the
// editor shows taken out, and the same sizes and spacing shown in the editor.
namespace qz::print_layout {
using namespace detail;
namespace {

struct FragmentRange {
  int Position = 0;
  int Length = 0;
  QTextCharFormat Format;
};

// A block's fragments, gathered before any of them changes: a format change can merge fragments
// under a walk.
std::vector<FragmentRange> fragments_of(const QTextBlock& Block) {
  std::vector<FragmentRange> Ranges;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (Fragment.isValid() && Fragment.length() != 0)
      Ranges.push_back({Fragment.position(), Fragment.length(), Fragment.charFormat()});
  }
  return Ranges;
}

}  // namespace

double heading_point_size(int Level) {
  for (const auto& [Key, Size] : HEADING_POINT_SIZES) {
    if (Key == Level) return Size;
  }
  return BODY_POINT_SIZE;
}

void clear_heading_size_adjustments(QTextDocument& Document) {
  // Ranges are gathered first: changing a format while walking the fragments would merge them
  // under the walk.
  std::vector<std::pair<int, int>> Fragments;
  std::vector<int> Blocks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.charFormat().hasProperty(QTextFormat::FontSizeAdjustment)) Blocks.push_back(Block.position());
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(QTextFormat::FontSizeAdjustment))
        Fragments.emplace_back(Fragment.position(), Fragment.length());
    }
  }
  QTextCursor Cursor(&Document);
  // One edit block: the layout runs once at its end, not once per changed fragment.
  Cursor.beginEditBlock();
  for (const int Position : Blocks) {
    Cursor.setPosition(Position);
    QTextCharFormat Format = Cursor.block().charFormat();
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Cursor.setBlockCharFormat(Format);
  }
  for (const auto& [Position, Length] : Fragments) {
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat Format = Cursor.charFormat();
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + Length, QTextCursor::KeepAnchor);
    // setCharFormat replaces the whole format, so the cleared property stays gone.
    Cursor.setCharFormat(Format);
  }
  Cursor.endEditBlock();
}

// ---- The print copy.

const ThemeDefinition& theme_for(const Proposal& Record) { return proposal::lookup_theme(Record.ThemeName); }

int remove_editor_markers(QTextDocument& Document) {
  return remove_editor_markers(Document, proposal_text_format::EDITOR_ONLY_PREFIXES());
}

int remove_editor_markers(QTextDocument& Document, const QStringList& Prefixes) {
  std::vector<int> Positions;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    const QString Text = text::strip(Block.text());
    if (std::any_of(Prefixes.begin(), Prefixes.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); }))
      Positions.push_back(Block.position());
  }
  if (Positions.empty()) return 0;
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
    Cursor.setPosition(*It);
    Cursor.movePosition(QTextCursor::StartOfBlock);
    if (!Cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
      Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Cursor.removeSelectedText();
  }
  return int(Positions.size());
}

QTextCharFormat sized_char_format(const QTextCharFormat& SourceFormat, const QString& FontFamily, double PointSize,
                                  bool IsHeading) {
  QTextCharFormat Format = SourceFormat;
  // Removed, never set to 0: 0 is itself a size step, and a step is multiplied into whatever
  // point size is set when the text is painted.
  Format.clearProperty(QTextFormat::FontSizeAdjustment);
  Format.setFontFamilies(QStringList{FontFamily});
  Format.setFontPointSize(PointSize);
  if (IsHeading) Format.setFontWeight(QFont::Bold);
  return Format;
}

namespace {

// The space above and below a printed block outside the tables, and its line height.
void set_printed_spacing(QTextBlockFormat& Format) {
  const bool IsHeading = Format.headingLevel() != 0;
  Format.setLineHeight(LINE_HEIGHT_PERCENT, QTextBlockFormat::ProportionalHeight);
  Format.setTopMargin(IsHeading ? HEADING_SPACE_BEFORE_PT * PT_TO_LAYOUT_PX : 0.0);
  Format.setBottomMargin((IsHeading ? HEADING_SPACE_AFTER_PT : PARAGRAPH_SPACE_AFTER_PT) * PT_TO_LAYOUT_PX);
}

}  // namespace

bool has_printed_spacing(const QTextBlockFormat& Format) {
  const bool IsHeading = Format.headingLevel() != 0;
  const double Top = IsHeading ? HEADING_SPACE_BEFORE_PT * PT_TO_LAYOUT_PX : 0.0;
  const auto holds = [&Format](int Property, const QVariant& Value) {
    return Format.hasProperty(Property) && Format.property(Property) == Value;
  };
  return holds(QTextFormat::LineHeight, double(LINE_HEIGHT_PERCENT)) &&
         holds(QTextFormat::LineHeightType, int(QTextBlockFormat::ProportionalHeight)) &&
         // Of a heading the page rules gave a space above, the top margin it has of its own.
         (detail::has_space_above(Format) ? detail::own_top_margin(Format) == Top : holds(QTextFormat::BlockTopMargin, Top)) &&
         holds(QTextFormat::BlockBottomMargin,
               (IsHeading ? HEADING_SPACE_AFTER_PT : PARAGRAPH_SPACE_AFTER_PT) * PT_TO_LAYOUT_PX);
}

void apply_word_typography(QTextDocument& Document, const ThemeDefinition& Theme) {
  const int CoverEnd = cover_end_position(Document);
  QTextCursor Cursor(&Document);
  // One edit block: a document that already has a layout lays out once at its end, not once per
  // changed block and fragment (each time from the frame's start).
  const EditBlockGuard Guard(Cursor);
  bool IsFirstBlock = true;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next(), IsFirstBlock = false) {
    const int HeadingLevel = Block.blockFormat().headingLevel();
    const bool IsHeading = HeadingLevel != 0;
    const double PointSize = heading_point_size(HeadingLevel);
    QTextBlockFormat BlockFormat = Block.blockFormat();
    Cursor.setPosition(Block.position());
    const bool IsInTable = Cursor.currentTable() != nullptr;
    // A run on the cover keeps a point size of its own, and so does a run in a table cell: the
    // theme gives the family and no size, and a banner's small tagline printed at the body size
    // would make the banner, and every page after it, longer than the editor shows it.
    const bool KeepsOwnSize = !IsHeading && (Block.position() < CoverEnd || IsInTable);
    // A table cell keeps the line height and spacing it has in the editor: banners and data
    // tables are laid out tight on purpose, and paragraph spacing in every cell would make each
    // table, and so the printed pages, longer than the editor shows them.
    if (!IsInTable) set_printed_spacing(BlockFormat);
    // The export never opens with an empty page.
    if (IsFirstBlock) BlockFormat.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    Cursor.setBlockFormat(BlockFormat);
    const QString& FontFamily = IsHeading ? Theme.HeaderFontFamily : Theme.BodyFontFamily;
    for (const FragmentRange& Range : fragments_of(Block)) {
      const double OwnSize = KeepsOwnSize ? Range.Format.fontPointSize() : 0.0;
      Cursor.setPosition(Range.Position);
      Cursor.setPosition(Range.Position + Range.Length, QTextCursor::KeepAnchor);
      Cursor.setCharFormat(sized_char_format(Range.Format, FontFamily, OwnSize != 0.0 ? OwnSize : PointSize, IsHeading));
    }
    // An empty cell's line stands at its block's size, as in the editor.
    const double OwnBlockSize = KeepsOwnSize && IsInTable ? Block.charFormat().fontPointSize() : 0.0;
    Cursor.setPosition(Block.position());
    Cursor.setBlockCharFormat(
        sized_char_format(Block.charFormat(), FontFamily, OwnBlockSize != 0.0 ? OwnBlockSize : PointSize, IsHeading));
  }
}

namespace {

std::unique_ptr<QTextDocument> print_copy(const Proposal& Record, bool HoldsLayout) {
  const ThemeDefinition& Theme = theme_for(Record);
  auto Document = std::make_unique<QTextDocument>();
  if (HoldsLayout) Document->setLayoutEnabled(false);
  QFont BodyFont(Theme.BodyFontFamily);
  BodyFont.setPointSizeF(BODY_POINT_SIZE);
  Document->setDefaultFont(BodyFont);
  Document->setHtml(import_frames::strip_editor_only_html(Record.ContentHtml));
  Document->setDocumentMargin(0);
  typeset_for_print(*Document, Record);
  return Document;
}

}  // namespace

std::unique_ptr<QTextDocument> build_print_document(const Proposal& Record) { return print_copy(Record, false); }

std::unique_ptr<QTextDocument> build_unlaid_print_document(const Proposal& Record) { return print_copy(Record, true); }

void typeset_for_print(QTextDocument& Document, const Proposal& Record) {
  remove_editor_markers(Document);
  if (Record.PreserveSourceFormatting) {
    clear_heading_size_adjustments(Document);
  } else {
    apply_word_typography(Document, theme_for(Record));
  }
  print_without_ligatures(Document);
  // Last: fitting the pictures gives the document its layout, and every format change made after
  // that would lay it out again.
  document_visuals::fit_pictures_to_text_width(Document);
}

int print_without_ligatures(QTextDocument& Document) {
  std::vector<FragmentRange> Ranges;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    for (FragmentRange& Range : fragments_of(Block))
      if (!Range.Format.hasProperty(QTextFormat::FontLetterSpacing)) Ranges.push_back(std::move(Range));
  if (Ranges.empty()) return 0;
  QTextCharFormat Plain;
  Plain.setFontLetterSpacingType(QFont::PercentageSpacing);
  Plain.setFontLetterSpacing(100.0);
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  for (const FragmentRange& Range : Ranges) {
    Cursor.setPosition(Range.Position);
    Cursor.setPosition(Range.Position + Range.Length, QTextCursor::KeepAnchor);
    Cursor.mergeCharFormat(Plain);
  }
  return int(Ranges.size());
}

int size_headings_as_printed(QTextDocument& Document, const FormatChangeRunner& Run) {
  return size_headings_as_printed(Document, 0, std::numeric_limits<int>::max(), Run);
}

int size_headings_as_printed(QTextDocument& Document, int From, int To, const FormatChangeRunner& Run) {
  const auto as_printed = [](QTextCharFormat Format, int Level) {
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    if (!Format.hasProperty(QTextFormat::FontPointSize) && !Format.hasProperty(QTextFormat::FontPixelSize))
      Format.setFontPointSize(heading_point_size(Level));
    return Format;
  };
  std::vector<FragmentRange> Runs;
  std::vector<std::pair<int, QTextCharFormat>> Blocks;
  const int Last = std::max(Document.characterCount() - 1, 0);
  const QTextBlock End = Document.findBlock(std::clamp(To, 0, Last));
  for (QTextBlock Block = Document.findBlock(std::clamp(From, 0, Last)); Block.isValid(); Block = Block.next()) {
    const int Level = Block.blockFormat().headingLevel();
    if (Level == 0) {
      if (Block == End) break;
      continue;
    }
    for (FragmentRange& Range : fragments_of(Block)) {
      if (!Range.Format.hasProperty(QTextFormat::FontSizeAdjustment)) continue;
      Range.Format = as_printed(Range.Format, Level);
      Runs.push_back(std::move(Range));
    }
    if (Block.charFormat().hasProperty(QTextFormat::FontSizeAdjustment))
      Blocks.emplace_back(Block.position(), as_printed(Block.charFormat(), Level));
    if (Block == End) break;
  }
  if (Runs.empty() && Blocks.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const FragmentRange& Range : Runs) {
      Cursor.setPosition(Range.Position);
      Cursor.setPosition(Range.Position + Range.Length, QTextCursor::KeepAnchor);
      Cursor.setCharFormat(Range.Format);
    }
    for (const auto& [Position, Format] : Blocks) {
      Cursor.setPosition(Position);
      Cursor.setBlockCharFormat(Format);
    }
  });
  return int(Runs.size() + Blocks.size());
}

namespace {

// The blocks of Frame outside its tables, and those of the frames in it that are no tables, in
// document order.
void blocks_outside_tables(const QTextFrame& Frame, std::vector<QTextBlock>& Blocks) {
  for (QTextFrame::iterator It = Frame.begin(); !It.atEnd(); ++It) {
    if (const QTextFrame* Child = It.currentFrame()) {
      if (qobject_cast<const QTextTable*>(Child) == nullptr) blocks_outside_tables(*Child, Blocks);
    } else {
      Blocks.push_back(It.currentBlock());
    }
  }
}

bool is_editor_only(const QTextBlock& Block) {
  const QString Text = text::strip(Block.text());
  const QStringList& Prefixes = proposal_text_format::EDITOR_ONLY_PREFIXES();
  return std::any_of(Prefixes.begin(), Prefixes.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); });
}

// Gives each of Blocks (outside the tables) that is spaced otherwise the printed spacing, in one
// change. Returns how many changed.
int space_as_printed(QTextDocument& Document, const std::vector<QTextBlock>& Blocks, const FormatChangeRunner& Run) {
  // The editor asks this of every block at every pass, and nearly all are spaced already: those
  // are passed over before their text or the cover's end is read.
  std::optional<int> CoverEnd;
  std::vector<std::pair<int, QTextBlockFormat>> Changes;
  for (const QTextBlock& Block : Blocks) {
    const QTextBlockFormat Was = Block.blockFormat();
    if (has_printed_spacing(Was)) continue;
    if (!CoverEnd) CoverEnd = cover_end_position(Document);
    if (Block.position() < *CoverEnd || is_editor_only(Block)) continue;
    QTextBlockFormat Format = Was;
    set_printed_spacing(Format);
    if (Format != Was) Changes.emplace_back(Block.position(), Format);
  }
  if (Changes.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const auto& [Position, Format] : Changes) {
      Cursor.setPosition(Position);
      Cursor.setBlockFormat(Format);
    }
  });
  return int(Changes.size());
}

}  // namespace

int space_blocks_as_printed(QTextDocument& Document, const FormatChangeRunner& Run) {
  std::vector<QTextBlock> Blocks;
  blocks_outside_tables(*Document.rootFrame(), Blocks);
  return space_as_printed(Document, Blocks, Run);
}

int space_blocks_as_printed(QTextDocument& Document, int From, int To, const FormatChangeRunner& Run) {
  std::vector<QTextBlock> Blocks;
  const int Last = std::max(Document.characterCount() - 1, 0);
  const QTextBlock End = Document.findBlock(std::clamp(To, 0, Last));
  for (QTextBlock Block = Document.findBlock(std::clamp(From, 0, Last)); Block.isValid(); Block = Block.next()) {
    if (QTextCursor(Block).currentTable() == nullptr) Blocks.push_back(Block);
    if (Block == End) break;
  }
  return space_as_printed(Document, Blocks, Run);
}

}  // namespace qz::print_layout
