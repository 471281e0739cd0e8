// The editing operations every other part of the program writes the proposal through: insert a
// section, fill or replace a section body, insert a page, insert the budget table. Each writes in
// one edit block (one undo step), into a fresh format-free block, so the formats of the blocks
// around it, the headings above all, survive. A section or body comes with its placeholders
// already coloured, in that same edit.
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/anchor_keys.h"
#include "screens/proposal_maker/editor/section_writing.h"
#include "services/document/section_move.h"

#include "core/font_manager.h"
#include "core/theme.h"
#include "services/document/print_layout.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QTextBlock>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <set>
#include <utility>
#include <vector>

namespace qz {

using namespace editor;

namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

struct Span {
  qsizetype Start;
  qsizetype End;  // exclusive
};

// Every outermost table of Html, balanced: a table nested in a cell ends where its own end tag
// is, and the outer table runs on to the end tag that closes it. A table whose end tag is missing
// is not matched.
std::vector<Span> table_spans(const QString& Html) {
  static const QRegularExpression Tag =
      regex::make(QStringLiteral("<table\\b|</table>"), QRegularExpression::CaseInsensitiveOption);
  std::vector<Span> Spans;
  std::vector<qsizetype> Open;
  for (auto It = Tag.globalMatch(Html); It.hasNext();) {
    const QRegularExpressionMatch Match = It.next();
    if (Match.captured().at(1) != QLatin1Char('/')) {
      Open.push_back(Match.capturedStart());
    } else if (!Open.empty()) {
      const qsizetype Start = Open.back();
      Open.pop_back();
      if (Open.empty()) Spans.push_back({Start, Match.capturedEnd()});
    }
  }
  return Spans;
}

std::vector<Span> pattern_spans(const QRegularExpression& Pattern, const QString& Html) {
  std::vector<Span> Spans;
  for (auto It = Pattern.globalMatch(Html); It.hasNext();) {
    const QRegularExpressionMatch Match = It.next();
    Spans.push_back({Match.capturedStart(), Match.capturedEnd()});
  }
  return Spans;
}

QString without_spans(const QString& Html, const std::vector<Span>& Spans) {
  QString Rest;
  qsizetype From = 0;
  for (const Span& S : Spans) {
    Rest += Html.mid(From, S.Start - From);
    From = S.End;
  }
  return Rest + Html.mid(From);
}

const QRegularExpression& image_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& link_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("<a\\b[^>]*href=[^>]*>.*?</a>"),
                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return Pattern;
}

// The outermost table that holds Position, or none.
QTextTable* outermost_table_at(QTextDocument* Document, int Position) {
  QTextCursor Cursor(Document);
  Cursor.setPosition(Position);
  QTextTable* Outermost = nullptr;
  for (QTextFrame* Frame = Cursor.currentFrame(); Frame != nullptr; Frame = Frame->parentFrame()) {
    if (auto* Table = qobject_cast<QTextTable*>(Frame)) Outermost = Table;
  }
  return Outermost;
}

// Characters that cannot carry an anchor through the stored HTML: block and line separators and
// the frame markers of tables.
bool is_structural(QChar Character) {
  return Character == QChar::ParagraphSeparator || Character == QChar::LineSeparator || Character == QChar(0xFDD0) ||
         Character == QChar(0xFDD1);
}

}  // namespace

// ---- Shared rules -----------------------------------------------------------------------------

QTextCursor ProposalEditor::cursor_in_fresh_block(int Position) {
  return section_move::cursor_in_fresh_block(*document(), Position);
}

QString ProposalEditor::body_html(const QString& BodyPlainText, bool IsAiGenerated) {
  return section_writing::body_html(BodyPlainText, IsAiGenerated);
}

std::pair<QTextBlockFormat, QTextCharFormat> ProposalEditor::heading_formats(int HeadingLevel) {
  return section_writing::heading_formats(HeadingLevel);
}

bool ProposalEditor::force_page_break_at(int Position) {
  return section_writing::force_page_break_at(*document(), Position);
}

void ProposalEditor::clear_page_break_on_first_block() {
  section_writing::clear_page_break_on_first_block(*document());
}

// ---- Sections and pages -----------------------------------------------------------------------

int ProposalEditor::insert_heading_and_body(int Position, const QString& HeadingText, int HeadingLevel,
                                            const QString& BodyPlainText, bool IsAiGenerated, const QString& ExtraHtml,
                                            bool IsPageBreakBefore) {
  return section_writing::insert_heading_and_body(*document(), writing_rules(), Position, HeadingText, HeadingLevel,
                                                  BodyPlainText, IsAiGenerated, ExtraHtml, IsPageBreakBefore);
}

bool ProposalEditor::insert_body_under_heading(int HeadingStartPosition, const QString& BodyPlainText,
                                               bool IsAiGenerated, const QString& ExtraHtml) {
  const QTextBlock Heading = document()->findBlock(clamp_position(HeadingStartPosition));
  if (!Heading.isValid()) return false;
  const int HeadingEnd = Heading.position() + std::max(Heading.length() - 1, 0);
  QTextCursor Block(document());
  Block.setPosition(clamp_position(HeadingEnd));
  EditBlock Step(Block);
  QTextCursor Cursor = cursor_in_fresh_block(HeadingEnd);
  const int Written = Cursor.position();
  Cursor.insertHtml(body_html(BodyPlainText, IsAiGenerated) + ExtraHtml);
  colour_placeholders_written(Block, Written, Cursor.position());
  space_written(Block, Written, Cursor.position());
  return true;
}

void ProposalEditor::insert_page_html(int Position, const QString& Html) {
  section_writing::insert_page_html(*document(), Position, Html);
}

QString ProposalEditor::extract_pinned_fragments_html(int StartPosition, int EndPosition) const {
  if (EndPosition <= StartPosition) return QString();
  QTextCursor Cursor(document());
  Cursor.setPosition(StartPosition);
  Cursor.setPosition(EndPosition, QTextCursor::KeepAnchor);
  const QString Html = Cursor.selection().toHtml();

  QStringList Fragments;
  const std::vector<Span> Tables = table_spans(Html);
  for (const Span& S : Tables) Fragments << Html.mid(S.Start, S.End - S.Start);
  const QString WithoutTables = without_spans(Html, Tables);
  const std::vector<Span> Images = pattern_spans(image_pattern(), WithoutTables);
  for (const Span& S : Images) Fragments << WithoutTables.mid(S.Start, S.End - S.Start);
  const QString Rest = without_spans(WithoutTables, Images);
  for (const Span& S : pattern_spans(link_pattern(), Rest)) Fragments << Rest.mid(S.Start, S.End - S.Start);

  QString Out;
  for (const QString& Fragment : Fragments) Out += u8("<p></p>") + Fragment;
  return Out;
}

bool ProposalEditor::section_has_pinned_content(int HeadingStartPosition, int EndPosition) const {
  const QTextBlock Heading = document()->findBlock(clamp_position(HeadingStartPosition));
  if (!Heading.isValid()) return false;
  const int BodyStart = Heading.position() + Heading.length();
  const int BodyEnd = std::min(std::max(EndPosition, BodyStart), last_position());
  return !extract_pinned_fragments_html(BodyStart, BodyEnd).isEmpty();
}

bool ProposalEditor::replace_section_body(int HeadingStartPosition, int EndPosition, const QString& NewBodyPlainText,
                                          bool IsAiGenerated, const QString& ExtraHtml) {
  const QTextBlock Heading = document()->findBlock(clamp_position(HeadingStartPosition));
  if (!Heading.isValid()) return false;
  const int BodyStart = Heading.position() + Heading.length();
  const int BodyEnd = std::min(std::max(EndPosition, BodyStart), last_position());
  const QString PreservedHtml = extract_pinned_fragments_html(BodyStart, BodyEnd);
  // Stopping one short of a following block keeps its separator, so the next heading keeps its
  // own block and format.
  const bool HasFollowingBlock = BodyEnd < last_position();
  const int RemovalEnd = HasFollowingBlock ? std::max(BodyEnd - 1, BodyStart) : BodyEnd;

  QTextCursor Cursor(document());
  Cursor.setPosition(clamp_position(BodyStart));
  EditBlock Step(Cursor);
  if (RemovalEnd > BodyStart) {
    Cursor.setPosition(BodyStart);
    Cursor.setPosition(RemovalEnd, QTextCursor::KeepAnchor);
    Cursor.removeSelectedText();
  }
  QTextCursor Fresh = cursor_in_fresh_block(std::min(BodyStart, last_position()));
  const int Written = Fresh.position();
  // Pinned content comes back in place of the visuals: they never stack up. The visuals go in
  // with the body, as when a section is inserted, so their first paragraph keeps its own block;
  // pinned content follows in an insertion of its own, each fragment behind an empty paragraph.
  if (!PreservedHtml.isEmpty()) {
    Fresh.insertHtml(body_html(NewBodyPlainText, IsAiGenerated));
    Fresh.insertHtml(PreservedHtml);
  } else {
    Fresh.insertHtml(body_html(NewBodyPlainText, IsAiGenerated) + ExtraHtml);
  }
  colour_placeholders_written(Cursor, Written, Fresh.position());
  space_written(Cursor, Written, Fresh.position());
  return true;
}

int ProposalEditor::cursor_position() const { return textCursor().position(); }

void ProposalEditor::insert_html_at_caret(const QString& Html) {
  QTextCursor Cursor = textCursor();
  if (Cursor.block().blockFormat().headingLevel() > 0) {
    Cursor.movePosition(QTextCursor::EndOfBlock);
    Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }
  Cursor.insertHtml(Html);
  setTextCursor(Cursor);
}

void ProposalEditor::show_cursor(const QTextCursor& Cursor) {
  setTextCursor(Cursor);
  ensureCursorVisible();
}

void ProposalEditor::take_in_read_document(const QTextDocument& Read) {
  take_in_read_document(anchor_keys::content_of(Read));
}

void ProposalEditor::take_in_read_document(const anchor_keys::Content& Read) {
  clear();
  // No caret while the content goes in: a caret the content moved (to its end, or with a
  // selection over all of it) would be read where it stood when the caret is set afterwards, and
  // reading the last block's place lays out the whole document at once.
  {
    const QSignalBlocker Quiet(this);
    setTextCursor(QTextCursor());
  }
  QTextDocument& Into = *document();
  const bool IsUndoing = Into.isUndoRedoEnabled();
  Into.setUndoRedoEnabled(false);
  anchor_keys::replace_content(Into, Read);
  Into.setUndoRedoEnabled(IsUndoing);
  Into.setModified(false);
  {
    const QSignalBlocker Quiet(this);
    setTextCursor(QTextCursor(&Into));
  }
  // What follows the caret (the format controls, the panels) reads it at its new text.
  Q_EMIT cursorPositionChanged();
}

ProposalEditor::WriteHold::WriteHold(ProposalEditor& Editor) : editor_(&Editor) {
  ++Editor.write_holds_;
  Editor.setReadOnly(true);
}

ProposalEditor::WriteHold::WriteHold(WriteHold&& Other) noexcept : editor_(std::exchange(Other.editor_, nullptr)) {}

ProposalEditor::WriteHold& ProposalEditor::WriteHold::operator=(WriteHold&& Other) noexcept {
  if (this != &Other) {
    end();
    editor_ = std::exchange(Other.editor_, nullptr);
  }
  return *this;
}

void ProposalEditor::WriteHold::end() noexcept {
  const QPointer<ProposalEditor> Editor = std::exchange(editor_, nullptr);
  if (Editor.isNull()) return;
  if (--Editor->write_holds_ == 0) Editor->setReadOnly(false);
}

// ---- Budget table -----------------------------------------------------------------------------

bool ProposalEditor::is_image_only_block(const QTextBlock& Block) {
  int Valid = 0;
  bool IsImage = false;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    ++Valid;
    IsImage = Fragment.charFormat().isImageFormat();
  }
  return Valid == 1 && IsImage;
}

int ProposalEditor::end_of_trailing_chart_block(int Position) const {
  const int Start = clamp_position(Position);
  int Consumed = Start;
  // Empty paragraphs are skipped; only the first non-empty block is looked at, and it is taken
  // only when its whole content is one picture.
  for (QTextBlock Block = document()->findBlock(Start); Block.isValid(); Block = Block.next()) {
    if (text::strip(Block.text()).isEmpty()) continue;
    if (is_image_only_block(Block)) Consumed = std::min(Block.position() + Block.length() - 1, last_position());
    break;
  }
  return std::max(Start, Consumed);
}

std::optional<std::pair<int, int>> ProposalEditor::find_budget_block(int StartPosition, int EndPosition) const {
  QTextDocument* Document = document();
  const QString StartName = u8(BUDGET_BLOCK_START_ANCHOR);
  const QString EndName = u8(BUDGET_BLOCK_END_ANCHOR);
  // The start of the earlier insert: its start anchor, or (should the writer have deleted the
  // anchored text) the first table it tagged. No other table is ever taken for it.
  std::optional<int> RemoveStart;
  QTextTable* StartTable = nullptr;
  for (QTextBlock Block = Document->findBlock(StartPosition); Block.isValid() && Block.position() < EndPosition && !RemoveStart;
       Block = Block.next()) {
    QTextTable* Table = outermost_table_at(Document, Block.position());
    if (Table != nullptr && Table->format().hasProperty(BUDGET_TABLE_PROPERTY)) {
      StartTable = Table;
      RemoveStart = std::max(Table->firstPosition() - 1, 0);
      break;
    }
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().anchorNames().contains(StartName)) continue;
      StartTable = Table;
      RemoveStart = Table != nullptr ? std::max(Table->firstPosition() - 1, 0) : Block.position();
      break;
    }
  }
  if (!RemoveStart) return std::nullopt;

  // Its end: the end anchor, through the end of its table or paragraph.
  for (QTextBlock Block = Document->findBlock(*RemoveStart); Block.isValid() && Block.position() <= EndPosition;
       Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().anchorNames().contains(EndName)) continue;
      const QTextTable* Table = outermost_table_at(Document, Fragment.position());
      const int End = Table != nullptr ? Table->lastPosition() + 1 : Block.position() + Block.length() - 1;
      return std::pair{*RemoveStart, std::min(End, last_position())};
    }
  }
  // Without the end anchor: the first table of the insert and the chart paragraph right after it.
  if (StartTable == nullptr) {
    for (QTextBlock Block = Document->findBlock(*RemoveStart); Block.isValid() && Block.position() < EndPosition;
         Block = Block.next()) {
      StartTable = outermost_table_at(Document, Block.position());
      if (StartTable != nullptr) break;
    }
  }
  if (StartTable == nullptr) {
    const QTextBlock Block = Document->findBlock(*RemoveStart);
    return std::pair{*RemoveStart, Block.position() + Block.length() - 1};
  }
  return std::pair{*RemoveStart, end_of_trailing_chart_block(std::min(StartTable->lastPosition() + 1, last_position()))};
}

void ProposalEditor::mark_budget_block(int StartPosition, int EndPosition) {
  QTextDocument* Document = document();
  // Named anchors on the first and last character written: they survive the stored HTML, so the
  // block is found again after the proposal is reopened.
  std::optional<int> First;
  std::optional<int> Last;
  for (int Position = StartPosition; Position < EndPosition; ++Position) {
    if (is_structural(Document->characterAt(Position))) continue;
    if (!First) First = Position;
    Last = Position;
  }
  if (!First) return;
  const auto add_anchor = [&](int Position, const QString& Name) {
    QTextCursor Cursor(Document);
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat Format;
    Format.setAnchor(true);
    Format.setAnchorNames(Cursor.charFormat().anchorNames() << Name);
    Cursor.mergeCharFormat(Format);
  };
  add_anchor(*First, u8(BUDGET_BLOCK_START_ANCHOR));
  add_anchor(*Last, u8(BUDGET_BLOCK_END_ANCHOR));
}

void ProposalEditor::tag_budget_tables(int StartPosition, int EndPosition) {
  QTextDocument* Document = document();
  std::set<QTextTable*> Seen;
  for (QTextBlock Block = Document->findBlock(StartPosition); Block.isValid() && Block.position() < EndPosition;
       Block = Block.next()) {
    QTextTable* Table = outermost_table_at(Document, Block.position());
    if (Table == nullptr || !Seen.insert(Table).second) continue;
    QTextTableFormat Format = Table->format();
    Format.setProperty(BUDGET_TABLE_PROPERTY, true);
    Table->setFormat(Format);
  }
}

bool ProposalEditor::insert_budget_table(int StartPosition, int EndPosition, const QString& TableHtml) {
  const int Start = clamp_position(StartPosition);
  const int End = std::min(std::max(EndPosition, Start), last_position());
  QTextCursor Cursor(document());
  Cursor.setPosition(Start);
  int From = 0;
  int To = 0;
  {
    EditBlock Step(Cursor);
    int InsertPosition = End;
    if (const std::optional<std::pair<int, int>> Existing = find_budget_block(Start, End)) {
      Cursor.setPosition(Existing->first);
      Cursor.setPosition(Existing->second, QTextCursor::KeepAnchor);
      InsertPosition = Cursor.selectionStart();
      Cursor.removeSelectedText();
    }
    QTextCursor Fresh = cursor_in_fresh_block(std::min(InsertPosition, last_position()));
    From = Fresh.position();
    Fresh.insertHtml(TableHtml);
    To = Fresh.position();
    mark_budget_block(From, To);
  }
  // Qt knows the new tables only once an edit block has closed; tagging them joins that block,
  // so the insert stays one undo step. Only the tables this insert wrote are tagged.
  EditBlock Joined(Cursor, true);
  tag_budget_tables(From, To);
  return true;
}

}  // namespace qz
