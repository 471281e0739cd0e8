#pragma once

// A writer's page break given by an editor action where the page rules had set theirs: whether it
// is the writer's, and the checks that it stays so through a pass, an edit, the save, the
// reopening and the DOCX export.

#include "models/proposal.h"
#include "services/docx/document.h"
#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_tracker.h"
#include "services/document/stored_html.h"
#include "services/export/docx_exporter.h"
#include "support/page_rule_state.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace qz::test {

// Small type, no margin, a page 300 px high: a page holds some twenty lines.
inline void set_up_small_pages(QTextDocument& Document) {
  Document.setDocumentMargin(0);
  Document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  Document.setPageSize(QSizeF(400, 300));
}

// A heading of level 1 reading Text, or Lines numbered lines of Text.
inline QString heading_html(const QString& Text) { return QStringLiteral("<h1>") + Text + QStringLiteral("</h1>"); }
inline QString lines_html(const QString& Text, int Lines) {
  QString Html;
  for (int Line = 0; Line < Lines; ++Line) Html += QStringLiteral("<p>%1 %2</p>").arg(Text).arg(Line + 1);
  return Html;
}

// The whole pass of the page rules, as a print or an export runs it.
inline void whole_page_pass(QTextDocument& Document) {
  print_layout::lay_out_pages(Document);
  print_layout::keep_table_rows_whole(Document);
}

inline bool is_breaks_before(const QTextBlock& Block) {
  return Block.isValid() && (Block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
}
inline bool is_pass_break_before(const QTextBlock& Block) {
  const int Mark = Block.blockFormat().intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY);
  return is_breaks_before(Block) && (Mark & QTextFormat::PageBreak_AlwaysBefore) != 0;
}
inline bool is_writers_break_before(const QTextBlock& Block) {
  return Block.isValid() &&
         print_layout::writers_page_breaks(Block.blockFormat()).testFlag(QTextFormat::PageBreak_AlwaysBefore);
}

// The first paragraph reading Text outside any table (a Contents row may read the same).
inline QTextBlock paragraph_with_text(const QTextDocument& Document, const QString& Text) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    if (Block.text() == Text && QTextCursor(Block).currentTable() == nullptr) return Block;
  return {};
}

// The proposal as the editor saves it: the pass's marks taken off a copy first.
inline QString saved_proposal_html(const QTextDocument& Document) {
  const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
  print_layout::clear_computed_layout(*Copy);
  return stored_html::write(*Copy);
}

// The writer's break before the paragraph reading Text (outside tables), which an action just gave: it is there
// straight after the action, after the walk of the page rules that follows (Tracker saw the
// document before the action), after an edit and its walk, through the save and the reopening,
// and in the DOCX export, where a page break stands in front of the paragraph. The walk leaves
// the pages of a whole pass.
inline void expect_writers_break_stays(QTextDocument& Document, print_layout::PageRuleTracker& Tracker,
                                       const QString& Text) {
  const auto writers = [&] { return is_writers_break_before(paragraph_with_text(Document, Text)); };
  EXPECT_TRUE(writers()) << "straight after the action";
  Tracker.lay_out_pages(Document);
  EXPECT_TRUE(writers()) << "after the pass";
  QTextCursor(Document.lastBlock()).insertText(QStringLiteral("Typed "));
  Tracker.lay_out_pages(Document);
  EXPECT_TRUE(writers()) << "after an edit and its pass";
  const QStringList AfterEdit = page_rule_state(Document);
  const QString Saved = saved_proposal_html(Document);
  print_layout::clear_computed_layout(Document);
  EXPECT_TRUE(writers()) << "the pass's marks cleared";
  whole_page_pass(Document);
  EXPECT_EQ(AfterEdit, page_rule_state(Document)) << "the pages of a whole pass";

  QTextDocument Reopened;
  Reopened.setHtml(Saved);
  EXPECT_TRUE(is_breaks_before(paragraph_with_text(Reopened, Text))) << "the reopened proposal";

  Proposal Record;
  Record.ContentHtml = Saved;
  Record.ShowPageNumbers = false;
  const docx::Document Exported = docx_exporter::build_docx(Record);
  docx::Element InFront;
  bool IsFound = false;
  for (const docx::Element& Child : Exported.body().children()) {
    if (Child.is(u"w:p") && Child.xpath_strings(QStringLiteral("string(.)")).value(0) == Text) {
      IsFound = true;
      break;
    }
    InFront = Child;
  }
  ASSERT_TRUE(IsFound) << "the paragraph in the export";
  ASSERT_TRUE(InFront) << "something in front of it in the export";
  EXPECT_EQ(InFront.xpath_strings(QStringLiteral("count(.//w:br[@w:type='page'])")).value(0), QStringLiteral("1"))
      << "the export breaks the page before it";
}

}  // namespace qz::test
