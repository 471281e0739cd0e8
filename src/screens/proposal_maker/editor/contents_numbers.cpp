// The page numbers of the Contents tables in the editor's document, read from its pages.
#include "screens/proposal_maker/editor/contents_numbers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <utility>
#include <vector>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "services/document/import_anchors.h"
#include "services/import/writing/flow.h"
#include "services/document/contents_table.h"
#include "services/templates/document.h"
#include "utils/text.h"

namespace qz::contents_numbers {

namespace {

// One undo step over the document, begun only before the first change (an empty block still
// counts as an edit of the document) and ended however the work ends, so a failure leaves no
// open undo step.
class LazyEditBlock {
 public:
  explicit LazyEditBlock(QTextDocument& Document) : cursor_(&Document) {}
  ~LazyEditBlock() {
    if (is_open_) cursor_.endEditBlock();
  }
  LazyEditBlock(const LazyEditBlock&) = delete;
  LazyEditBlock& operator=(const LazyEditBlock&) = delete;
  void open() {
    if (is_open_) return;
    cursor_.beginEditBlock();
    is_open_ = true;
  }

 private:
  QTextCursor cursor_;
  bool is_open_ = false;
};

// Closes an edit block already opened on a cursor, on every path.
class EditBlockEnd {
 public:
  explicit EditBlockEnd(QTextCursor& Cursor) : cursor_(Cursor) {}
  ~EditBlockEnd() { cursor_.endEditBlock(); }
  EditBlockEnd(const EditBlockEnd&) = delete;
  EditBlockEnd& operator=(const EditBlockEnd&) = delete;

 private:
  QTextCursor& cursor_;
};

}  // namespace

int refresh_import_contents(ProposalEditor& Editor) {
  QTextDocument& Document = *Editor.document();
  const QString Prefix = QString::fromLatin1(import_document_builder::TOC_ANCHOR_PREFIX);
  std::vector<std::pair<QString, QTextBlock>> Rows;
  const QHash<QString, QTextBlock> Anchors = import_flow::anchor_map(Document);
  for (auto It = Anchors.constBegin(); It != Anchors.constEnd(); ++It)
    if (It.key().startsWith(Prefix)) Rows.emplace_back(It.key(), It.value());
  if (Rows.empty()) return 0;
  // The hash keeps no order: the rows go in the document order of their blocks.
  std::sort(Rows.begin(), Rows.end(), [](const auto& A, const auto& B) {
    return std::pair(A.second.blockNumber(), A.first) < std::pair(B.second.blockNumber(), B.first);
  });
  const auto Ranges = import_flow::section_ranges(Document);
  const int Cover = Editor.cover_page_count();
  // Every page is read from the layout before the first cell changes: inside the edit block the
  // layout would not follow the edits yet.
  std::vector<std::pair<QTextBlock, QString>> Numbers;
  for (const auto& [Name, Block] : Rows) {
    const QString SourceId = Name.mid(Prefix.size());
    const import_flow::SectionRange* Range = import_flow::find_entry(Ranges, SourceId);
    if (Range == nullptr) continue;  // its heading is gone: the row keeps its number
    const int Page = std::max(1, Editor.page_of_block(Document.findBlockByNumber(Range->Start)) - Cover);
    Numbers.emplace_back(Block, QString::number(Page));
  }
  int Changed = 0;
  LazyEditBlock Step(Document);
  for (const auto& [Block, PageText] : Numbers) {
    const QTextCursor At(Block);
    QTextTable* Table = At.currentTable();
    if (Table == nullptr) continue;
    const QTextTableCell Cell = Table->cellAt(At);
    if (!Cell.isValid() || Table->columns() < 2) continue;
    const QTextTableCell Target = Table->cellAt(Cell.row(), Table->columns() - 1);
    if (!Target.isValid()) continue;
    QTextCursor Selection = Target.firstCursorPosition();
    Selection.setPosition(Target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    if (text::strip(Selection.selectedText().remove(QChar(import_document_builder::ZERO_WIDTH))) == PageText) continue;
    Step.open();
    Selection.insertText(PageText);
    ++Changed;
  }
  return Changed;
}

int refresh_template_contents(ProposalEditor& Editor, const OpenProposal& Open) {
  if (Open.is_ending() || !Open.record()) return 0;
  QTextDocument& Document = *Editor.document();
  if (!template_document::has_contents_table(Document)) return 0;
  const int Cover = Editor.cover_page_count();
  const template_document::PageOfBlock PageOf = [&Editor, Cover](const QTextBlock& Block) {
    return Editor.page_of_block(Block) - Cover;
  };
  // Numbers already right leave the document untouched: even an empty edit block would tell the
  // editor that the text changed, and the proposal would be saved for nothing.
  if (template_document::stale_contents_numbers(Document, PageOf).empty()) return 0;
  // Page numbers follow from the layout, as the placeholder colours do: they join the edit that
  // moved the pages, so one Ctrl+Z takes back an applied template together with its numbers
  // (instead of only the numbers), and a freshly opened proposal keeps an empty history.
  const bool HasHistory = Document.availableUndoSteps() > 0;
  const bool WasModified = Document.isModified();
  QTextCursor Joined(&Document);
  int Changed = 0;
  {
    if (HasHistory) {
      Joined.joinPreviousEditBlock();
    } else {
      Joined.beginEditBlock();
    }
    const EditBlockEnd End(Joined);
    Changed = template_document::refresh_contents_numbers(Document, PageOf, &Joined);
  }
  if (!HasHistory) {
    Document.clearUndoRedoStacks();
    Document.setModified(WasModified);
  }
  return Changed;
}

}  // namespace qz::contents_numbers
