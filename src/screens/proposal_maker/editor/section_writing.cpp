#include "screens/proposal_maker/editor/section_writing.h"

#include "core/font_manager.h"
#include "core/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "services/document/section_move.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QColor>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextDocument>

#include <algorithm>

namespace qz::section_writing {

using namespace editor;

namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

int clamp_position(const QTextDocument& Document, int Position) {
  return std::clamp(Position, 0, std::max(Document.characterCount() - 1, 0));
}

const QRegularExpression& leading_page_break_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("^") + regex::WS + QStringLiteral("*<div[^>]*page-break-before") + regex::WS +
                      QStringLiteral("*:") + regex::WS + QStringLiteral("*always"),
                  QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// The placeholder colour with the mark: merged into a placeholder's characters, so everything
// else they carry (font, size, bold, links) stays.
QTextCharFormat placeholder_format() {
  QTextCharFormat Format;
  Format.setForeground(QColor(PLACEHOLDER_COLOR()));
  Format.setProperty(PLACEHOLDER_FORMAT_PROPERTY, true);
  return Format;
}

// SourceFormat without the mark and without a foreground, so the text takes the default colour
// again. A merge can only add properties, so the format is rebuilt and set whole.
QTextCharFormat without_placeholder_mark(QTextCharFormat SourceFormat) {
  SourceFormat.clearProperty(PLACEHOLDER_FORMAT_PROPERTY);
  SourceFormat.clearForeground();
  return SourceFormat;
}

// A label's block format: one line of no height, right-aligned, no space around it.
QTextBlockFormat label_format(QTextBlockFormat Format) {
  Format.setLineHeight(0, QTextBlockFormat::FixedHeight);
  Format.setTopMargin(0);
  Format.setBottomMargin(0);
  Format.setAlignment(Qt::AlignRight);
  return Format;
}

bool has_no_height(const QTextBlockFormat& Format) {
  return Format.lineHeightType() == QTextBlockFormat::FixedHeight && Format.lineHeight() == 0;
}

// Format for Block as lay_labels_without_height wants it; the same format when it is right.
QTextBlockFormat wanted_label_format(const QTextBlock& Block) {
  const QTextBlockFormat Format = Block.blockFormat();
  if (is_ai_label(Block)) return label_format(Format);
  if (!has_no_height(Format)) return Format;
  // No label any more: the line height and alignment of an ordinary paragraph again (the page
  // pass gives it the printed spacing where the editor shows it).
  QTextBlockFormat Ordinary = Format;
  Ordinary.clearProperty(QTextFormat::LineHeight);
  Ordinary.clearProperty(QTextFormat::LineHeightType);
  Ordinary.clearProperty(QTextFormat::BlockAlignment);
  return Ordinary;
}

// How far, in per cent of its font's height, a label's characters in Format stand above their
// baseline: a line of no height has its baseline where the text under it starts, so unraised the
// label's descenders would reach into that text's first line (touching it once the zoom rounds
// the glyphs). Raised by its descent and one pixel, it stands wholly in the space above.
qreal label_baseline_offset(const QTextCharFormat& Format, const QFont& DocumentFont) {
  const QFontMetricsF Metrics(Format.font().resolve(DocumentFont));
  if (Metrics.height() <= 0) return 0;
  return 100.0 * (Metrics.descent() + 1.0) / Metrics.height();
}

// A change of one fragment's characters: merged into them, or set whole (a merge cannot take a
// property away).
struct CharacterChange {
  int Position = 0;
  int Length = 0;
  QTextCharFormat Format;
  bool IsWhole = false;
};

// The changes that give Block's characters the raise a label's want, or take it away from a block
// that is no label.
void add_character_changes(const QTextBlock& Block, bool IsLabel, const QFont& DocumentFont,
                           std::vector<CharacterChange>& Changes) {
  for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    const QTextCharFormat Format = Fragment.charFormat();
    if (IsLabel) {
      const qreal Wanted = label_baseline_offset(Format, DocumentFont);
      if (Format.hasProperty(QTextFormat::TextBaselineOffset) && Format.baselineOffset() == Wanted) continue;
      QTextCharFormat Raise;
      Raise.setBaselineOffset(Wanted);
      Changes.push_back({Fragment.position(), Fragment.length(), Raise, false});
    } else if (Format.hasProperty(QTextFormat::TextBaselineOffset)) {
      QTextCharFormat Level = Format;
      Level.clearProperty(QTextFormat::TextBaselineOffset);
      Changes.push_back({Fragment.position(), Fragment.length(), Level, true});
    }
  }
}

int lay_blocks_without_height(QTextDocument& Document, QTextBlock Block, const QTextBlock& Last,
                              const print_layout::FormatChangeRunner& Run) {
  std::vector<std::pair<int, QTextBlockFormat>> Changes;
  std::vector<CharacterChange> CharacterChanges;
  int Changed = 0;
  const QFont DocumentFont = Document.defaultFont();
  for (; Block.isValid(); Block = Block.next()) {
    // Asked of every block at every page pass: a block that is no label and never was keeps its
    // format, unread further.
    if (!has_no_height(Block.blockFormat()) && !is_ai_label(Block)) {
      if (Block == Last) break;
      continue;
    }
    QTextBlockFormat Wanted = wanted_label_format(Block);
    const bool IsFormatChanged = Wanted != Block.blockFormat();
    if (IsFormatChanged) Changes.emplace_back(Block.position(), std::move(Wanted));
    const std::size_t Before = CharacterChanges.size();
    add_character_changes(Block, is_ai_label(Block), DocumentFont, CharacterChanges);
    if (IsFormatChanged || CharacterChanges.size() != Before) ++Changed;
    if (Block == Last) break;
  }
  if (Changed == 0) return 0;
  const auto Change = [&Changes, &CharacterChanges](QTextCursor& Cursor) {
    for (const auto& [Position, Format] : Changes) {
      Cursor.setPosition(Position);
      Cursor.setBlockFormat(Format);
    }
    for (const CharacterChange& Each : CharacterChanges) {
      Cursor.setPosition(Each.Position);
      Cursor.setPosition(Each.Position + Each.Length, QTextCursor::KeepAnchor);
      if (Each.IsWhole)
        Cursor.setCharFormat(Each.Format);
      else
        Cursor.mergeCharFormat(Each.Format);
    }
    Cursor.clearSelection();
  };
  if (Run) {
    Run(Change);
  } else {
    QTextCursor Cursor(&Document);
    const EditBlockGuard Guard(Cursor);
    Change(Cursor);
  }
  return Changed;
}

}  // namespace

bool is_ai_label(const QTextBlock& Block) {
  // Asked of every block at every page pass: the text is copied only when it may be a label.
  if (!AI_BANNER_PREFIX().startsWith(print_layout::first_kept_character(Block, false))) return false;
  return text::strip(Block.text()).startsWith(AI_BANNER_PREFIX());
}

int lay_labels_without_height(QTextDocument& Document, const print_layout::FormatChangeRunner& Run) {
  return lay_blocks_without_height(Document, Document.begin(), QTextBlock(), Run);
}

int lay_labels_without_height(QTextDocument& Document, int From, int To, const print_layout::FormatChangeRunner& Run) {
  return lay_blocks_without_height(Document, Document.findBlock(clamp_position(Document, From)),
                                   Document.findBlock(clamp_position(Document, To)), Run);
}

QString body_html(const QString& BodyPlainText, bool IsAiGenerated) {
  if (BodyPlainText.isEmpty()) return u8("<p></p>");
  const QString Body = build_body_html(BodyPlainText, QString());
  if (!IsAiGenerated) return Body;
  // An editor-only banner: ordinary editable text that the exports and the print path leave out.
  return u8("<p><span style=\"color:") + theme::COLORS().at(u8("success")) + u8("; font-size:") +
         QString::number(font_manager::FONTS().at(u8("small"))) + u8("px;\">") + AI_BANNER_PREFIX() +
         u8(" \u2014 edit freely, it's normal text now</span></p>") + Body;
}

std::pair<QTextBlockFormat, QTextCharFormat> heading_formats(int HeadingLevel) {
  QTextBlockFormat Block;
  Block.setHeadingLevel(HeadingLevel);
  QTextCharFormat Characters;
  Characters.setFontWeight(QFont::Bold);
  // The size the heading prints at, so that the editor shows it as the page will: a size step
  // would scale the editor's body size instead (24 pt for level 1 against 16 pt in print).
  Characters.setFontPointSize(print_layout::heading_point_size(HeadingLevel));
  return {Block, Characters};
}

bool force_page_break_at(QTextDocument& Document, int Position) {
  const QTextBlock Block = Document.findBlock(clamp_position(Document, Position));
  if (!Block.isValid() || Block == Document.firstBlock()) return false;
  QTextBlockFormat Format = Block.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  // Where the page rules broke already the break becomes the writer's: still marked as theirs, it
  // would go at their next clearing and with every save.
  Format.clearProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
  QTextCursor(Block).setBlockFormat(Format);
  return true;
}

void clear_page_break_on_first_block(QTextDocument& Document) {
  // The print path clears the same break, so the editor and the PDF agree on page 1.
  const QTextBlock First = Document.firstBlock();
  if (!First.isValid() || !section_move::has_page_break_before(First.blockFormat())) return;
  QTextBlockFormat Format = First.blockFormat();
  Format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  QTextCursor(First).setBlockFormat(Format);
}

bool is_fully_marked(const QTextDocument& Document, int Start, int End) {
  // Each character from Start up to End is read in the run of one format that holds it: a cursor
  // set on each would have the editor's layout lay the text out up to it, which on a text laid
  // out as far as its start is the whole text down to the last placeholder, in one turn.
  for (QTextBlock Block = Document.findBlock(Start); Block.isValid() && Block.position() < End; Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || Fragment.position() + Fragment.length() <= Start || Fragment.position() >= End) continue;
      if (!Fragment.charFormat().hasProperty(PLACEHOLDER_FORMAT_PROPERTY)) return false;
    }
  }
  return true;
}

PlaceholderChanges placeholder_changes(const QTextDocument& Document, QTextBlock Block, int End) {
  PlaceholderChanges Changes;
  for (; Block.isValid() && Block.position() <= End; Block = Block.next()) {
    const int BlockStart = Block.position();
    std::vector<PlaceholderSpan> Wanted;
    for (auto It = PLACEHOLDER_PATTERN().globalMatch(Block.text()); It.hasNext();) {
      const QRegularExpressionMatch Match = It.next();
      Wanted.push_back({BlockStart + int(Match.capturedStart()), BlockStart + int(Match.capturedEnd())});
    }
    for (const PlaceholderSpan& Placeholder : Wanted) {
      if (!is_fully_marked(Document, Placeholder.Start, Placeholder.End)) Changes.ToHighlight.push_back(Placeholder);
    }
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().hasProperty(PLACEHOLDER_FORMAT_PROPERTY)) continue;
      const PlaceholderSpan Run{Fragment.position(), Fragment.position() + Fragment.length()};
      const bool IsInside = std::any_of(Wanted.begin(), Wanted.end(), [&](const PlaceholderSpan& Placeholder) {
        return Placeholder.Start <= Run.Start && Run.End <= Placeholder.End;
      });
      if (!IsInside) Changes.ToClear.push_back(Run);
    }
  }
  return Changes;
}

void apply_placeholder_changes(QTextCursor& Cursor, const PlaceholderChanges& Changes) {
  // Formats change, never text, so every collected position stays valid; clears go first.
  for (const PlaceholderSpan& Run : Changes.ToClear) {
    Cursor.setPosition(Run.Start);
    Cursor.setPosition(Run.End, QTextCursor::KeepAnchor);
    Cursor.setCharFormat(without_placeholder_mark(Cursor.charFormat()));
  }
  for (const PlaceholderSpan& Placeholder : Changes.ToHighlight) {
    Cursor.setPosition(Placeholder.Start);
    Cursor.setPosition(Placeholder.End, QTextCursor::KeepAnchor);
    Cursor.mergeCharFormat(placeholder_format());
  }
}

void colour_placeholders_written(QTextDocument& Document, QTextCursor& Cursor, int Start, int End) {
  // Written text is coloured in the edit that wrote it: the editor lays it out and paints it
  // once, in its final colours, and the refresh after the pause finds nothing left to change.
  apply_placeholder_changes(Cursor, placeholder_changes(Document, Document.findBlock(clamp_position(Document, Start)), End));
}

void space_written(QTextDocument& Document, const Rules& With, QTextCursor& Cursor, int Start, int End) {
  const auto In = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
  lay_labels_without_height(Document, Start, End, In);
  if (!With.IsSpacedAsPrinted) return;
  // Written text takes its spacing in the edit that wrote it, as it takes its placeholder colours:
  // the page pass after it finds nothing left to change. The block before it may be a paragraph
  // the writing left between it and a table.
  print_layout::space_blocks_as_printed(Document, Start - 1, End, In);
}

int insert_heading_and_body(QTextDocument& Document, const Rules& With, int Position, const QString& HeadingText,
                            int HeadingLevel, const QString& BodyPlainText, bool IsAiGenerated, const QString& ExtraHtml,
                            bool IsPageBreakBefore) {
  const int Level = std::clamp(HeadingLevel, 1, 6);
  // The edit block opens before the fresh block is split off, so one undo also joins the split.
  // It opens at the place of the edit, where an undo leaves the caret.
  QTextCursor Block(&Document);
  Block.setPosition(clamp_position(Document, Position));
  const EditBlockGuard Writing(Block);
  QTextCursor Cursor = section_move::cursor_in_fresh_block(Document, Position);
  const int Written = Cursor.position();
  auto [BlockFormat, CharFormat] = heading_formats(Level);
  if (IsPageBreakBefore) BlockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  Cursor.setBlockFormat(BlockFormat);
  Cursor.setCharFormat(CharFormat);
  Cursor.insertText(HeadingText);
  const int HeadingPosition = Cursor.block().position();
  // The body never inherits the heading level, its page break or its bold size.
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  Cursor.insertHtml(body_html(BodyPlainText, IsAiGenerated) + ExtraHtml);
  colour_placeholders_written(Document, Block, Written, Cursor.position());
  space_written(Document, With, Block, Written, Cursor.position());
  if (IsPageBreakBefore) clear_page_break_on_first_block(Document);
  return HeadingPosition;
}

void insert_page_html(QTextDocument& Document, int Position, const QString& Html) {
  QTextCursor Block(&Document);
  Block.setPosition(clamp_position(Document, Position));
  const EditBlockGuard Writing(Block);
  QTextCursor Cursor = section_move::cursor_in_fresh_block(Document, Position);
  const int FirstBlockPosition = Cursor.block().position();
  Cursor.insertHtml(Html);
  // Inserting merges the first imported block into the fresh one, which keeps its own format:
  // the page's leading break would otherwise be lost and the page run on from the one before.
  if (regex::match(leading_page_break_pattern(), Html).hasMatch()) force_page_break_at(Document, FirstBlockPosition);
  // A page inserted into an empty document must not open it with a blank page.
  clear_page_break_on_first_block(Document);
}

}  // namespace qz::section_writing
