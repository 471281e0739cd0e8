#include "screens/proposal_maker/editor/section_writing.h"

#include "core/font_manager.h"
#include "core/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "services/document/section_move.h"
#include "utils/regex.h"

#include <QColor>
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

}  // namespace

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
  QTextCursor Cursor(const_cast<QTextDocument*>(&Document));
  // The cursor's format at P is that of the character just before P.
  for (int Position = Start + 1; Position <= End; ++Position) {
    Cursor.setPosition(Position);
    if (!Cursor.charFormat().hasProperty(PLACEHOLDER_FORMAT_PROPERTY)) return false;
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
  if (!With.IsSpacedAsPrinted) return;
  // Written text takes its spacing in the edit that wrote it, as it takes its placeholder colours:
  // the page pass after it finds nothing left to change. The block before it may be a paragraph
  // the writing left between it and a table.
  print_layout::space_blocks_as_printed(Document, Start - 1, End,
                                        [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); });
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
