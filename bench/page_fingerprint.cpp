// A developer tool, not a timing: writes what the page rules and the PDF export make of the
// benches' proposals and of Word files given on the command line, so that a change to the
// pagination can be checked to leave every page where it was. For each document it writes
// <name>.pdf into the output folder and prints, for the editor's page view and for the print
// preview, the page count and every break and picture scale the page rules set, first as loaded
// and then after each of a series of edits (a line typed at 1 %, 50 % and 99 %, a paragraph
// removed, a sub-heading added). bench/page_fingerprint.sh runs it and adds each PDF's text page
// by page.
//
//   build/bench/page_fingerprint OUTPUT_FOLDER [FILE.docx ...]
#include "bench_editor.h"
#include "models/proposal.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/editor/editor.h"
#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/proposal_import.h"
#include "services/visuals/document_visuals.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace qz;

QString layout_state(QTextDocument& Document, int Pages) {
  QStringList State{QStringLiteral("pages %1").arg(Pages)};
  // A break before a table behind an empty line is set on the table itself.
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextFrame* Table = It.currentFrame();
    if (Table != nullptr && Table->frameFormat().hasProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY))
      State << QStringLiteral("table break %1").arg(Document.findBlock(Table->firstPosition()).blockNumber());
  }
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    if (Format.hasProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY))
      State << QStringLiteral("break %1/%2").arg(Block.blockNumber()).arg(Format.intProperty(print_layout::COMPUTED_PAGE_BREAK_PROPERTY));
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        State << QStringLiteral("scale %1/%2").arg(Block.blockNumber()).arg(
                     Fragment.charFormat().doubleProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY), 0, 'g', 9);
    }
  }
  return State.join(QStringLiteral(", "));
}

QTextBlock block_at(QTextDocument& Document, double Fraction) {
  QTextBlock Block = Document.findBlockByNumber(int((Document.blockCount() - 1) * Fraction));
  while (Block.isValid() && Block.text().trimmed().isEmpty()) Block = Block.next();
  return Block.isValid() ? Block : Document.lastBlock();
}

void print_states(const char* Name, ProposalEditor& Editor) {
  QTextDocument& Document = *Editor.document();
  const auto show = [&](const char* Step) {
    Editor.recompute_page_breaks();
    const QString State = layout_state(Document, Editor.page_count());
    std::printf("  %s %s: %s\n", Name, Step, qPrintable(State));
    // The same document laid out as a whole, on a copy with the same geometry.
    const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
    Copy->documentLayout()->setPaintDevice(Document.documentLayout()->paintDevice());
    Copy->setDocumentMargin(Document.documentMargin());
    Copy->setDefaultFont(Document.defaultFont());
    Copy->setDefaultTextOption(Document.defaultTextOption());
    Copy->setTextWidth(Document.textWidth());
    Copy->setPageSize(Document.pageSize());
    print_layout::clear_computed_layout(*Copy);
    print_layout::lay_out_pages(*Copy);
    const QString Whole = layout_state(*Copy, std::max(Copy->pageCount(), 1));
    if (Whole != State) std::printf("  %s %s, over the whole document: %s\n", Name, Step, qPrintable(Whole));
  };
  show("loaded");
  const std::pair<const char*, std::function<void()>> Edits[] = {
      {"line typed at 1 %",
       [&] { QTextCursor(block_at(Document, 0.01)).insertText(bench::paragraph_words(1).mid(0, 14).join(u' ')); }},
      {"line typed at 50 %",
       [&] { QTextCursor(block_at(Document, 0.5)).insertText(bench::paragraph_words(2).mid(0, 14).join(u' ')); }},
      {"line typed at 99 %",
       [&] { QTextCursor(block_at(Document, 0.99)).insertText(bench::paragraph_words(3).mid(0, 14).join(u' ')); }},
      {"paragraph removed at 30 %",
       [&] {
         QTextCursor Cursor(block_at(Document, 0.3));
         Cursor.select(QTextCursor::BlockUnderCursor);
         Cursor.removeSelectedText();
       }},
      {"sub-heading added at 70 %",
       [&] {
         QTextCursor Cursor(block_at(Document, 0.7));
         Cursor.movePosition(QTextCursor::EndOfBlock);
         QTextBlockFormat Heading;
         Heading.setHeadingLevel(2);
         Cursor.insertBlock(Heading);
         Cursor.insertText(QStringLiteral("Added sub-heading"));
       }},
  };
  for (const auto& [Step, Make] : Edits) {
    Make();
    show(Step);
  }
}

void fingerprint(const QString& Name, const Proposal& Record, const QString& OutDir) {
  std::printf("%s\n", qPrintable(Name));
  PdfExporter().export_(Record, QDir(OutDir).filePath(Name + QStringLiteral(".pdf")));
  ProposalEditor Editor;
  bench::prepare_editor(Editor, Record.ContentHtml);
  Editor.apply_document_margins_cm(Record.MarginTopCm, Record.MarginBottomCm, Record.MarginLeftCm, Record.MarginRightCm);
  Editor.set_spaced_as_printed(!Record.PreserveSourceFormatting);
  Editor.set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, Record.MarginTopCm, Record.MarginBottomCm,
                          print_layout::header_footer_height_cm(Record), print_layout::header_height_cm(Record));
  PreviewDialog Preview(Record, *Editor.document());
  Preview.show();
  std::printf("  preview pages %d\n", Preview.page_count());
  print_states("preview", *Preview.viewer);
  print_states("editor", Editor);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_fingerprint OUTPUT_FOLDER [FILE.docx ...]\n");
    return 2;
  }
  const QString OutDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(OutDir);
  fingerprint(QStringLiteral("export-100"), bench::bench_proposal(bench::export_proposal_html(20)), OutDir);
  fingerprint(QStringLiteral("export-200"), bench::bench_proposal(bench::export_proposal_html(40)), OutDir);
  fingerprint(QStringLiteral("placeholders"), bench::bench_proposal(bench::placeholder_proposal_html()), OutDir);
  fingerprint(QStringLiteral("kept-headings-10-sections"), bench::bench_proposal(bench::kept_headings_proposal_html(10)), OutDir);
  fingerprint(QStringLiteral("kept-headings-38-sections"), bench::bench_proposal(bench::kept_headings_proposal_html(38)), OutDir);
  for (int Index = 2; Index < argc; ++Index) {
    const QString Path = QString::fromLocal8Bit(argv[Index]);
    try {
      const ImportedProposal Imported =
          DocxProposalImporter(Path.toStdString()).load();
      Proposal Record;
      apply_source_page_setup(Record, Imported);
      Record.Title = Imported.Title;
      Record.ContentHtml = Imported.ContentHtml;
      Record.PreserveSourceFormatting = Imported.PreserveSourceFormatting;
      fingerprint(QFileInfo(Path).completeBaseName(), Record, OutDir);
    } catch (const std::exception& Error) {
      std::printf("%s: not read (%s)\n", qPrintable(Path), Error.what());
    }
  }
  return 0;
}
