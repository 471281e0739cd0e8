// The editing operations the parts' actions change written text through: AI Polish All and Clear
// AI Labels, a selection shortened or rewritten, a section removed or moved, the charts drawn
// again, an imported section's slots emptied, a frame filled, the cover's title, a template's
// text taken in and the repeated sections merged. Each is one edit block (one undo step), so a
// part never opens an edit block or edits with a cursor of its own on the editor's document.
#include "screens/proposal_maker/editor/editor.h"

#include "services/document/print_layout.h"
#include "services/document/section_move.h"
#include "services/templates/merge.h"
#include "services/visuals/document_visuals.h"
#include "utils/text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>

#include <vector>

namespace qz {

namespace editor {

QString plain_text_of(const QTextCursor& Cursor) {
  QString Text = Cursor.selectedText();
  Text.replace(QChar(0x2029), QLatin1Char('\n'));
  Text.replace(QChar(0x2028), QLatin1Char('\n'));
  return Text;
}

}  // namespace editor

namespace {

// A paragraph whose text cannot be put back as plain text without losing something: an inline
// picture (or other inline object), a link, or one of the program's own anchors.
bool holds_inline_content(const QTextBlock& Block) {
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    const QTextCharFormat Format = Fragment.charFormat();
    if (Format.objectType() != QTextFormat::NoObject || Format.isImageFormat()) return true;
    if (!Format.anchorHref().isEmpty()) return true;
    for (const QString& Name : Format.anchorNames())
      if (Name.startsWith(QLatin1String("qz-"))) return true;
  }
  return false;
}

}  // namespace

// ---- Whole-document actions -------------------------------------------------------------------

int ProposalEditor::polish_paragraphs(const std::function<QString(const QString& Text)>& Polish) {
  QTextDocument& Document = *document();
  QTextCursor Cursor(&Document);
  EditBlock Step(Cursor);
  int Count = 0;
  for (QTextBlock Paragraph = Document.begin(); Paragraph.isValid(); Paragraph = Paragraph.next()) {
    if (Paragraph.blockFormat().headingLevel() != 0) continue;
    const QString Original = Paragraph.text();
    if (text::strip(Original).isEmpty()) continue;
    if (holds_inline_content(Paragraph)) continue;
    const QString Polished = Polish(Original);
    if (Polished.isEmpty() || Polished == Original) continue;
    Cursor.setPosition(Paragraph.position());
    Cursor.setPosition(Paragraph.position() + Paragraph.length() - 1, QTextCursor::KeepAnchor);
    Cursor.insertText(Polished);
    ++Count;
  }
  return Count;
}

int ProposalEditor::remove_ai_labels() {
  QTextDocument& Document = *document();
  std::vector<QTextBlock> Labels;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (section_writing::is_ai_label(Block)) Labels.push_back(Block);
  if (Labels.empty()) return 0;
  // Last label first, so the earlier positions stay valid.
  QTextCursor Cursor(&Document);
  EditBlock Step(Cursor);
  for (auto It = Labels.rbegin(); It != Labels.rend(); ++It) {
    const int Start = It->position();
    const int End = Start + It->length() - 1;
    if (It->next().isValid()) {
      Cursor.setPosition(Start);
      Cursor.setPosition(End + 1, QTextCursor::KeepAnchor);
    } else {
      Cursor.setPosition(Start > 0 ? Start - 1 : Start);
      Cursor.setPosition(End, QTextCursor::KeepAnchor);
    }
    Cursor.removeSelectedText();
  }
  return int(Labels.size());
}

// ---- The selection ----------------------------------------------------------------------------

void ProposalEditor::replace_selection(const QString& Text) {
  QTextCursor Cursor = textCursor();
  Cursor.insertText(Text);
}

QTextCursor ProposalEditor::keep_selection() const {
  const QTextCursor Caret = textCursor();
  QTextCursor Range(document());
  Range.setPosition(Caret.selectionStart());
  Range.setPosition(Caret.selectionEnd(), QTextCursor::KeepAnchor);
  return Range;
}

bool ProposalEditor::replace_kept_range(const QTextCursor& Range, const QString& Source, const QString& NewText) {
  // The range followed every edit made meanwhile; it is replaced only while it still holds the
  // very text that was rewritten, so nothing else is overwritten and nothing is duplicated.
  if (Range.isNull() || Range.document() != document() || editor::plain_text_of(Range) != Source) return false;
  QTextCursor Cursor = Range;
  const int Start = Cursor.selectionStart();
  {
    EditBlock Step(Cursor);
    Cursor.insertText(NewText);
  }
  const int End = Cursor.position();
  Cursor.setPosition(Start);
  Cursor.setPosition(End, QTextCursor::KeepAnchor);
  setTextCursor(Cursor);
  return true;
}

// ---- Sections ---------------------------------------------------------------------------------

void ProposalEditor::remove_range(int Start, int End) {
  QTextCursor Cursor(document());
  Cursor.setPosition(Start);
  Cursor.setPosition(std::min(End, document()->characterCount() - 1), QTextCursor::KeepAnchor);
  EditBlock Step(Cursor);
  Cursor.removeSelectedText();
}

bool ProposalEditor::move_section(int HeadingPosition, std::optional<int> BeforePosition,
                                  const std::function<void()>& After) {
  QTextDocument& Document = *document();
  QTextCursor Cursor(&Document);
  EditBlock Step(Cursor);
  if (!section_move::move_section(Document, HeadingPosition, BeforePosition)) return false;
  section_move::renumber_sections(Document);
  if (After) After();
  return true;
}

QStringList ProposalEditor::merge_repeated_sections() {
  QTextCursor Cursor(document());
  EditBlock Step(Cursor);
  return template_apply::detail::merge_duplicate_sections(
      *document(), [this](int Position) { return cursor_in_fresh_block(Position); });
}

// ---- Pictures ---------------------------------------------------------------------------------

int ProposalEditor::redraw_visuals(const std::function<std::optional<RedrawnVisual>(const QString& VisualId)>& Redraw) {
  QTextDocument& Document = *document();
  QTextCursor Cursor(&Document);
  // Closed whatever happens below, so pictures swapped before a failing drawing are undone
  // together.
  EditBlock Step(Cursor);
  int Count = 0;
  for (const auto& [Position, Name] : document_visuals::image_positions(Document)) {
    const std::optional<std::pair<QString, int>> Parsed = document_visuals::parse_visual_source(Name);
    if (!Parsed) continue;
    const std::optional<RedrawnVisual> Drawn = Redraw(Parsed->first);
    if (!Drawn) continue;
    document_visuals::replace_visual_image(Document, Position, Drawn->ImagePath, Drawn->Spec, &Cursor);
    ++Count;
  }
  return Count;
}

void ProposalEditor::replace_picture(const QTextCursor& Frame, const QTextImageFormat& Picture) {
  QTextCursor Cursor = Frame;
  EditBlock Step(Cursor);
  Cursor.removeSelectedText();
  Cursor.insertImage(Picture);
}

// ---- Imported and templated text --------------------------------------------------------------

void ProposalEditor::fill_block_runs(const std::vector<std::pair<QTextBlock, QTextBlock>>& Runs,
                                     const QString& Filler) {
  QTextCursor Edit(document());
  EditBlock Step(Edit);
  for (const auto& [First, Last] : Runs) {
    const QTextCharFormat Format = QTextCursor(First).charFormat();
    QTextCursor Cursor(document());
    Cursor.setPosition(First.position());
    Cursor.setPosition(Last.position() + Last.length() - 1, QTextCursor::KeepAnchor);
    Cursor.insertText(Filler, Format);
  }
}

bool ProposalEditor::replace_cover_line(const QStringList& Texts, const QString& NewText) {
  QTextDocument& Document = *document();
  const int End = print_layout::cover_end_position(Document);
  for (QTextBlock Block = Document.begin(); Block.isValid() && Block.position() < End; Block = Block.next()) {
    const QString Text = text::strip(Block.text());
    if (Text.isEmpty() || !Texts.contains(Text)) continue;
    QTextCursor Cursor(Block);
    Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QTextCharFormat Format = Cursor.charFormat();
    Cursor.insertText(NewText, Format);
    return true;
  }
  return false;
}

// The copy's text comes in as one change, after the application: Qt knows the tables of inserted
// text only once the edit block that inserted them has closed, so no step could follow it in the
// same block.
void ProposalEditor::take_text_of(const QTextDocument& Applied) {
  QTextCursor All(document());
  EditBlock Step(All);
  All.select(QTextCursor::Document);
  All.insertFragment(QTextDocumentFragment(&Applied));
}

}  // namespace qz
