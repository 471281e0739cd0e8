/*
 * Reshapes a proposal document to a template by running a fixed series of steps inside one edit
 * block. Sections are recognised by their heading text, so the steps look them up again in the
 * document as it stands after the edits before them. The order matters: old sections are cleared
 * and repeats merged before missing ones are added, numbers are written after the final order is
 * known, and the Contents page is filled after the numbers. Typography, pictures and page fitting
 * come last because they work on the finished text. The overloads that take an editor hand its
 * document, or the work itself, on.
 */
#include "screens/proposal_maker/templates/apply.h"

#include "core/background_task.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/body_typography.h"
#include "services/document/contents_fit.h"
#include "services/document/contents_page.h"
#include "services/visuals/document_visuals.h"
#include "services/document/edit_block.h"
#include "services/document/print_layout.h"
#include "services/document/proposal_sections.h"
#include "services/document/section_move.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "utils/text.h"

#include <QTextDocument>
#include <QTextTable>

namespace qz::template_apply {
using namespace detail;
namespace {

namespace td = template_document;

// The returned function holds a reference to Document, so it must not outlive it; the callers here
// use it only within the one merge call.
FreshBlock fresh_block_of(QTextDocument& Document) {
  return [&Document](int Position) { return section_move::cursor_in_fresh_block(Document, Position); };
}

// Unicode does not class the zero-width space (U+200B) as white space, so it is removed before the
// strip; a block holding nothing else then counts as blank.
bool is_blank(const QTextBlock& Block) {
  return text::strip(QString(Block.text()).remove(QChar(0x200B))).isEmpty();
}

// Compares Text both with the heading as the template would write it and with the bare heading, so
// a section is recognised in either form.
bool names_template_section(const ProposalTemplate& Template, const QString& Text) {
  for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
    const TemplateSection& Section = Template.Sections[Index - 1];
    if (proposal_sections::is_same_section(Text, td::section_heading_text(Template, Index, Section)) ||
        proposal_sections::is_same_section(Text, Section.Heading)) {
      return true;
    }
  }
  return false;
}

// Walks the template in order and puts each missing section before the nearest later one that the
// document has, or at the end when there is none. With four sections of which only 3 is present, 1
// goes before 3, then 2 goes before 3 and so after 1, and 4 goes to the end.
void add_missing_sections(QTextDocument& Document, const section_writing::Rules& With, const ProposalTemplate& Template,
                          VisualBuilder& Visuals, ApplyResult& Result) {
  const int Count = static_cast<int>(Template.Sections.size());
  for (int Index = 1; Index <= Count; ++Index) {
    if (locate_section(Document, Template, Index)) continue;
    std::optional<QTextBlock> Anchor;
    for (int Later = Index + 1; Later <= Count && !Anchor; ++Later) Anchor = locate_section(Document, Template, Later);
    // The anchor is searched for again on each pass because every insertion moves the positions
    // behind it. The last cursor position in a document is characterCount() - 1.
    const int Position = Anchor ? Anchor->position() : Document.characterCount() - 1;
    const TemplateSection& Section = Template.Sections[Index - 1];
    const int HeadingPosition = section_writing::insert_heading_and_body(
        Document, With, Position, td::section_heading_text(Template, Index, Section), 1);
    const QTextBlock Heading = Document.findBlock(HeadingPosition);
    // The body goes into the empty paragraph the heading was written with: a second fresh block
    // would leave that one empty below the body, and at the end of the document it can take a
    // page of its own.
    const QTextBlock Empty = Heading.next();
    // A length of 1 is the block separator alone, so the paragraph has no text. The table check
    // keeps the body out of an empty cell when a table follows the heading.
    const bool IsEmptyBody = Empty.isValid() && Empty.length() == 1 && !QTextCursor(Empty).currentTable();
    QTextCursor Body = section_move::cursor_in_fresh_block(
        Document, IsEmptyBody ? Empty.position() : Heading.position() + Heading.length() - 1);
    Body.insertHtml(td::section_body_html(Section, Index, Visuals));
    Result.AddedSectionNames.append(Section.Heading);
  }
}

// With funder numbering, a section takes the template's number for it, and a heading the template
// does not know loses its number. Otherwise all top-level headings count on from 1, custom ones
// included: "4. Budget" standing second becomes "2. Budget".
void renumber_top_level(QTextDocument& Document, const ProposalTemplate& Template) {
  int Ordinal = 0;
  for (const QTextBlock& Block : top_level_blocks(Document)) {
    const QString Words = strip_heading_number(Block.text());
    QString Number;
    if (Template.HasFunderNumbering()) {
      for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
        const TemplateSection& Section = Template.Sections[Index - 1];
        if (proposal_sections::is_same_section(Block.text(), td::section_heading_text(Template, Index, Section)) ||
            proposal_sections::is_same_section(Words, Section.Heading)) {
          Number = Section.Number;
          break;
        }
      }
    } else {
      Number = QString::number(++Ordinal) + QLatin1Char('.');
    }
    const QString NewText = Number.isEmpty() ? Words : text::strip(Number + QLatin1Char(' ') + Words);
    // Only a heading whose text really changes is rewritten, so one already numbered correctly
    // adds nothing to the undo step.
    if (Block.text() != NewText) replace_block_text(Block, NewText);
  }
}

}  // namespace

QStringList detail::remove_untouched_sections(QTextDocument& Document, const ProposalTemplate& Template) {
  QStringList Removed;
  const std::vector<QTextBlock> Headings = heading_blocks(Document);
  // Going from the last heading to the first keeps the positions of the headings still to be
  // visited unchanged by each removal.
  for (auto It = Headings.rbegin(); It != Headings.rend(); ++It) {
    const QTextBlock& Heading = *It;
    if (names_template_section(Template, Heading.text())) continue;
    if (!is_untouched_template_section(Document, Heading)) continue;
    const int End = section_move::section_end(Document, Heading);
    const bool IsAtEnd = End >= Document.characterCount() - 1;
    // The final block's own separator cannot be removed, so a section at the end takes the
    // separator before its heading instead; otherwise an empty block would stay. With 100
    // characters and a heading at 80, the selection runs from 79 to 99. A heading at 0 has nothing
    // before it to take.
    const int Start = IsAtEnd && Heading.position() > 0 ? Heading.position() - 1 : Heading.position();
    QTextCursor Cursor(&Document);
    Cursor.setPosition(Start);
    Cursor.setPosition(End, QTextCursor::KeepAnchor);
    // The name is read before the removal, since the heading's block no longer exists after it.
    Removed.append(strip_heading_number(Heading.text()));
    Cursor.removeSelectedText();
  }
  return Removed;
}

void detail::write_contents(QTextDocument& Document, const section_writing::Rules& With, std::optional<int> At) {
  // Gathered before the insertion below, so the list is not affected by the heading that this
  // function writes.
  const QStringList Headings = top_level_headings(Document);
  const auto Rows = td::contents_rows(Document);
  if (Rows.empty()) {
    const auto Pages = contents_page::find_contents_pages(Document);
    if (!Pages.empty()) {
      // The place of the page being replaced overrides the caller's At.
      At = Pages.front().Start;
      contents_page::remove_contents_page(Document, Pages.front());
    }
  } else if (QTextTable* Table = QTextCursor(Rows.front().first).currentTable()) {
    QTextCursor Cursor(&Document);
    // One position outside the table on each side selects the table itself; a selection inside it
    // would only empty its cells. The heading and page breaks around it stay as they are, hence
    // the early return.
    Cursor.setPosition(Table->firstPosition() - 1);
    Cursor.setPosition(Table->lastPosition() + 1, QTextCursor::KeepAnchor);
    const int Start = Cursor.selectionStart();
    Cursor.removeSelectedText();
    section_move::cursor_in_fresh_block(Document, Start).insertHtml(td::contents_table_html(Headings));
    return;
  }
  if (!At) At = print_layout::cover_end_position(Document);
  const int HeadingPosition =
      section_writing::insert_heading_and_body(Document, With, *At, QString::fromLatin1(td::CONTENTS_HEADING), 1);
  const QTextBlock Heading = Document.findBlock(HeadingPosition);
  // The document's first block opens a page anyway, so it gets no break.
  if (Heading.isValid() && Heading != Document.firstBlock()) section_move::set_page_break_before(Heading, true);
  section_move::cursor_in_fresh_block(Document, Heading.position() + Heading.length() - 1)
      .insertHtml(td::contents_table_html(Headings));
  // The first visible block after the page opens the next page. Without rows (no top-level
  // heading to list) the look starts after the heading.
  const auto NewRows = td::contents_rows(Document);
  QTextBlock Block;
  if (NewRows.empty()) {
    Block = Document.findBlock(HeadingPosition).next();
  } else {
    const QTextBlock& LastRow = NewRows.back().first;
    QTextTable* Table = QTextCursor(LastRow).currentTable();
    Block = Table != nullptr ? Document.findBlock(Table->lastPosition() + 1) : LastRow.next();
  }
  while (Block.isValid() && is_blank(Block)) Block = Block.next();
  // When only blank blocks follow, nothing is left to push to a new page and no break is set.
  if (Block.isValid()) section_move::set_page_break_before(Block, true);
}

bool refill_template_contents(ProposalEditor& Editor) {
  QTextDocument& Document = *Editor.document();
  // Without this test write_contents would create a Contents page where there was none.
  if (td::contents_rows(Document).empty()) return false;
  write_contents(Document, Editor.writing_rules());
  return true;
}

QStringList merge_duplicate_sections(ProposalEditor& Editor) { return Editor.merge_repeated_sections(); }

QStringList merge_duplicate_sections_on_load(ProposalEditor& Editor) {
  // A document of exactly the limit is still merged; one character more and it is left alone.
  if (Editor.document()->characterCount() > MAX_LOAD_MERGE_CHARACTERS) return {};
  return merge_duplicate_sections(Editor);
}

QStringList merge_duplicate_sections_on_load(QTextDocument& Document) {
  if (Document.characterCount() > MAX_LOAD_MERGE_CHARACTERS) return {};
  QTextCursor Edit(&Document);
  // The guard closes the edit block on return, which makes the whole merge one undo step.
  const EditBlockGuard Guard(Edit);
  return merge_duplicate_sections(Document, fresh_block_of(Document));
}

ApplyResult apply_template(QTextDocument& Document, const section_writing::Rules& With,
                           const ProposalTemplate& Template, const NGOProfile& Profile, const GrantCall* GrantCall_,
                           const ThemeDefinition& Theme, const QString& Title, const VisualStore* Store,
                           const std::optional<QSizeF>& PageContentSize) {
  VisualBuilder Visuals(Template, Profile, GrantCall_, Theme, nullptr, Store);
  ApplyResult Result;
  // Read before the first edit, so the kept names describe the proposal as it was given. The
  // plan's keys count from 1, the Sections list from 0.
  const QMap<int, bool> Present = plan(Document, Template);
  for (auto It = Present.begin(); It != Present.end(); ++It) {
    if (It.value()) Result.KeptSectionNames.append(Template.Sections[It.key() - 1].Heading);
  }
  {
    QTextCursor Edit(&Document);
    const EditBlockGuard Guard(Edit);
    // On a worker the application is dropped between its steps once the worker is asked to stop
    // (the screen closes, the program quits); on the interface thread the checks do nothing.
    Result.RemovedSectionNames = remove_untouched_sections(Document, Template);
    // Repeats are merged before the gaps are filled, so new sections are placed among headings
    // that are already settled.
    Result.MergedSectionNames = merge_duplicate_sections(Document, fresh_block_of(Document));
    background::throw_if_cancel_requested();
    add_missing_sections(Document, With, Template, Visuals, Result);
    background::throw_if_cancel_requested();
    Result.MovedSectionNames = reorder_sections(Document, Template);
    renumber_top_level(Document, Template);
    std::optional<int> ContentsAt;
    Result.MergedContentsPages = contents_page::keep_one_contents_page(Document);
    if (print_layout::cover_page_count(Document) == 0 && !contents_page::has_contents_page(Document)) {
      const int Before = Document.characterCount();
      section_writing::insert_page_html(Document, 0, td::cover_html(Template, Profile, GrantCall_, Theme, Title, Visuals));
      Result.IsCoverAdded = Document.characterCount() > Before;
      // The cover goes in at 0, so the growth in characters is the position just after it: 5000
      // growing to 5300 puts the Contents page at 300.
      ContentsAt = Document.characterCount() - Before;
    }
    write_contents(Document, With, ContentsAt);
    background::throw_if_cancel_requested();
    Result.BodyPointSize = body_typography::apply_theme_typography(Document, Theme, print_layout::BODY_POINT_SIZE);
    background::throw_if_cancel_requested();
    document_visuals::rerender_document_visuals(Document, Theme, &Visuals.store());
    background::throw_if_cancel_requested();
    // Runs after the type sizes and pictures are set, since both change how much fits on a page.
    Result.IsCoverFitted = contents_fit::settle_first_pages(Document, PageContentSize).IsCoverFitted;
  }
  Result.VisualCount = Visuals.VisualCount;
  Result.SampleVisualCount = Visuals.SampleVisualCount;
  Result.CustomSectionNames = template_custom_names(Document, Template);
  return Result;
}

ApplyResult apply_template(ProposalEditor& Editor, const ProposalTemplate& Template, const NGOProfile& Profile,
                           const GrantCall* GrantCall_, const ThemeDefinition& Theme, const QString& Title,
                           const VisualStore* Store, const std::optional<QSizeF>& PageContentSize) {
  return apply_template(*Editor.document(), Editor.writing_rules(), Template, Profile, GrantCall_, Theme, Title, Store,
                        PageContentSize);
}

}  // namespace qz::template_apply
