// The editing operations: sections, bodies, pages and the budget table, each one undo step.
#include "editor_fixture.h"
#include "screens/proposal_maker/editor/section_writing.h"
#include "services/document/print_layout.h"
#include "support/writers_break.h"

#include "core/font_manager.h"
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace qz {
namespace {

using namespace test;

// The document's top-level items in order: "H<level>:text" for a heading, "T:<first cell>" for a
// table, the text of any other paragraph (a picture shown as "<img>"), "!" before an item that
// starts a new page.
QStringList structure(const QTextDocument& Document) {
  QStringList Out;
  for (auto It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    if (auto* Table = qobject_cast<QTextTable*>(It.currentFrame())) {
      const QString Break =
          (Table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0 ? u8("!") : QString();
      QString Cell = Table->cellAt(0, 0).firstCursorPosition().block().text();
      Cell.replace(QChar::ObjectReplacementCharacter, u8("<img>"));
      Out << Break + u8("T:") + Cell;
      continue;
    }
    const QTextBlock Block = It.currentBlock();
    QString Text = Block.text();
    Text.replace(QChar::ObjectReplacementCharacter, u8("<img>"));
    const int Level = Block.blockFormat().headingLevel();
    if (Level > 0) Text = u8("H") + QString::number(Level) + u8(":") + Text;
    if ((Block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0) Text.prepend(u8("!"));
    Out << Text;
  }
  return Out;
}

QString html_of(const ProposalEditor& Editor) { return Editor.document()->toHtml(); }

void ctrl_z(ProposalEditor& Editor) {
  QKeyEvent Undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(&Editor, &Undo);
}

int heading_position(const ProposalEditor& Editor, const char* Text) {
  return block_with_text(*Editor.document(), u8(Text)).position();
}

const char* const SECTIONS = "<h1>Summary</h1><p>Summary text.</p><h1>Budget</h1><p>Budget prose.</p><h1>Annexes</h1>";

TEST(ProposalEditorSections, AHeadingAndItsBodyGoIntoFreshBlocksAsOneUndoStep) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  const QString Before = html_of(*Editor);
  const int Budget = heading_position(*Editor, "Budget");
  const int At = Editor->insert_heading_and_body(Budget, u8("Activities"), 2, u8("We train teachers."));
  EXPECT_EQ(At, Budget);
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("H1:Summary"), u8("Summary text."), u8("H2:Activities"),
                                                         u8("We train teachers."), u8("H1:Budget"), u8("Budget prose."),
                                                         u8("H1:Annexes")}));
  const QTextBlock Heading = Editor->document()->findBlock(At);
  const QTextCharFormat HeadingFormat = Heading.begin().fragment().charFormat();
  EXPECT_EQ(HeadingFormat.fontWeight(), QFont::Bold);
  EXPECT_EQ(HeadingFormat.fontPointSize(), 13.0) << "the size it prints at";
  EXPECT_FALSE(HeadingFormat.hasProperty(QTextFormat::FontSizeAdjustment));
  EXPECT_EQ(Heading.next().blockFormat().headingLevel(), 0) << "the body does not inherit the heading";
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Before);

  // In the middle of a paragraph: both halves keep their format, and one undo joins them again.
  Editor->setHtml(u8("<p align='center'>Left half right half</p>"));
  const QString Split = html_of(*Editor);
  Editor->insert_heading_and_body(10, u8("Goals"));
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("Left half "), u8("H1:Goals"), QString(), u8("right half")}));
  EXPECT_EQ(Editor->document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
  EXPECT_EQ(Editor->document()->lastBlock().blockFormat().alignment(), Qt::AlignHCenter);
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Split) << "no split paragraph is left behind";
}

// A section written right after a section that ends with a table (its chart table, its data table)
// stands where the stored proposal puts it when opened again, in the preview and in every export:
// one empty paragraph below the table. Without it the editor's pages run a line short of the PDF's.
TEST(ProposalEditorSections, ASectionAfterATableStandsWhereTheStoredFormPutsIt) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<h1>Budget</h1><p>Budget prose.</p><table><tr><td>Item</td><td>Cost</td></tr></table>"));
  QTextCursor End(Editor->document());
  End.movePosition(QTextCursor::End);
  Editor->insert_heading_and_body(End.position(), u8("Risks"), 1, u8("Few."));
  const QStringList Written = structure(*Editor->document());
  EXPECT_EQ(Written.mid(Written.indexOf(u8("T:Item"))), (QStringList{u8("T:Item"), QString(), u8("H1:Risks"), u8("Few.")}));
  auto Reopened = make_editor();
  Reopened->setHtml(Editor->toHtml());
  EXPECT_EQ(structure(*Reopened->document()), Written);
  ctrl_z(*Editor);
  EXPECT_FALSE(structure(*Editor->document()).contains(u8("H1:Risks"))) << "one undo step takes the section away";
}

TEST(ProposalEditorSections, HeadingLevelsAndTheFirstBlocksPageBreak) {
  struct Case {
    int Asked;
    int Level;
    double PointSize;
  };
  const Case Cases[] = {{0, 1, 16}, {1, 1, 16}, {2, 2, 13}, {3, 3, 12}, {4, 4, 12}, {6, 6, 12}, {9, 6, 12}};
  for (const Case& C : Cases) {
    auto Editor = make_editor();
    const int At = Editor->insert_heading_and_body(0, u8("Title"), C.Asked, QString(), true, QString(), true);
    const QTextBlock Heading = Editor->document()->findBlock(At);
    EXPECT_EQ(Heading.blockFormat().headingLevel(), C.Level) << C.Asked;
    EXPECT_EQ(Heading.begin().fragment().charFormat().fontPointSize(), C.PointSize) << C.Asked;
    EXPECT_EQ(Heading.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore, 0)
        << "the first block opens no blank page";
    // An empty body is one empty paragraph, with no banner even for generated text.
    EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("H") + QString::number(C.Level) + u8(":Title"), QString()}));
  }
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  Editor->insert_heading_and_body(heading_position(*Editor, "Annexes"), u8("Risks"), 1, u8("Few."), false, QString(), true);
  EXPECT_TRUE(structure(*Editor->document()).contains(u8("!H1:Risks")));
}

TEST(ProposalEditorSections, GeneratedBodiesCarryTheEditorOnlyBanner) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  const QString Before = html_of(*Editor);
  ASSERT_TRUE(Editor->insert_body_under_heading(heading_position(*Editor, "Annexes"), u8("Our plan has three parts."), true,
                                                u8("<p>Extra visual</p>")));
  const QStringList Items = structure(*Editor->document());
  const qsizetype Banner = Items.indexOf(editor::AI_BANNER_PREFIX() + u8(" \u2014 edit freely, it's normal text now"));
  ASSERT_EQ(Banner, Items.indexOf(u8("H1:Annexes")) + 1);
  EXPECT_EQ(Items.mid(Banner + 1), (QStringList{u8("Our plan has three parts."), u8("Extra visual")}));
  const QTextBlock BannerBlock = block_with_text(*Editor->document(), Items[Banner]);
  const QTextCharFormat Format = BannerBlock.begin().fragment().charFormat();
  EXPECT_EQ(Format.foreground().color(), QColor(theme::COLORS().at(u8("success"))));
  EXPECT_EQ(Format.property(QTextFormat::FontPixelSize).toInt(), font_manager::FONTS().at(u8("small")));
  EXPECT_TRUE(editor::plain_text_to_html(u8("Dear [Name]")).contains(u8("[Name]")));
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Before) << "one undo step";
}

// The AI label never prints, so in the editor it adds no height either: the body under it stands
// where it stands without the label, for a written section, for one opened from stored text and
// in the printed spacing or not. The label stays text the writer can edit; once edited into an
// ordinary paragraph, or split with Enter, every paragraph takes its own height again.
TEST(ProposalEditorSections, AnAiLabelTakesNoHeightAndAnEditedOneTakesItsLineBack) {
  const auto top_of = [](const ProposalEditor& Editor, const char* Text) {
    return Editor.document()->documentLayout()->blockBoundingRect(block_with_text(*Editor.document(), u8(Text))).top();
  };
  const QString Label = editor::AI_BANNER_PREFIX() + u8(" \u2014 edit freely, it's normal text now");
  for (const bool IsSpaced : {true, false}) {
    for (const bool IsOpened : {false, true}) {
      SCOPED_TRACE(std::string(IsSpaced ? "spaced as printed" : "own spacing") + (IsOpened ? ", opened" : ", written"));
      // The section as written or as stored, and the same without its label, as the print copy
      // leaves it.
      const auto section = [&](bool IsLabelRemoved) {
        auto Shown = make_editor();
        const QString Body = u8("Our plan has three parts.\n\nIt starts in May.");
        if (IsOpened) Shown->setHtml(u8("<h1>Summary</h1>") + section_writing::body_html(Body, true));
        set_up_pages(*Shown);
        Shown->set_spaced_as_printed(IsSpaced);
        if (!IsOpened) Shown->insert_heading_and_body(0, u8("Summary"), 1, Body, true);
        if (IsLabelRemoved) {
          EXPECT_EQ(print_layout::remove_editor_markers(*Shown->document()), 1);
        }
        Shown->recompute_page_breaks();
        return Shown;
      };
      const auto Printed = section(true);
      const auto Editor = section(false);
      ASSERT_TRUE(block_with_text(*Editor->document(), Label).isValid());
      EXPECT_DOUBLE_EQ(top_of(*Editor, "Our plan has three parts."), top_of(*Printed, "Our plan has three parts."));
      EXPECT_DOUBLE_EQ(top_of(*Editor, "It starts in May."), top_of(*Printed, "It starts in May."));
      EXPECT_EQ(Editor->page_count(), Printed->page_count());

      // Edited: the prefix's symbol deleted, the line is an ordinary paragraph again.
      QTextCursor Cursor(block_with_text(*Editor->document(), Label));
      Cursor.deleteChar();
      Editor->recompute_page_breaks();
      const QString Edited = Label.mid(1);
      const QTextBlock Ordinary = block_with_text(*Editor->document(), Edited);
      ASSERT_TRUE(Ordinary.isValid());
      EXPECT_NE(Ordinary.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
      EXPECT_GT(top_of(*Editor, "Our plan has three parts."),
                top_of(*Printed, "Our plan has three parts.") + Ordinary.layout()->lineAt(0).height() - 1);
    }
  }
  // Enter inside a label: the label keeps no height, the text split off it takes its own line.
  auto Editor = make_editor();
  set_up_pages(*Editor);
  Editor->insert_heading_and_body(0, u8("Summary"), 1, u8("Our plan."), true);
  QTextCursor Cursor(block_with_text(*Editor->document(), Label));
  Cursor.movePosition(QTextCursor::EndOfBlock);
  Cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
  Cursor.clearSelection();
  Cursor.insertBlock();
  Editor->recompute_page_breaks();
  const QTextBlock Kept = Editor->document()->findBlock(Cursor.position()).previous();
  const QTextBlock Split = Editor->document()->findBlock(Cursor.position());
  ASSERT_TRUE(Kept.text().startsWith(editor::AI_BANNER_PREFIX()));
  EXPECT_EQ(Kept.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
  EXPECT_NE(Split.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
  EXPECT_EQ(Split.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

// The AI label stands in the space under its heading, right-aligned, over a first line of text
// that runs under it: at every zoom the writer can choose, a blank row of pixels at least parts
// the label's lowest inked row from the highest of that line. Unraised, its descenders reached
// into the line and touched it at 50 %.
TEST(ProposalEditorSections, AnAiLabelStaysClearOfTheLineUnderItAtEveryZoom) {
  auto Editor = make_editor(900, 700);
  set_up_pages(*Editor);
  Editor->insert_heading_and_body(
      0, u8("Summary"), 1,
      u8("Our plan has three parts, and this first line of it runs on well under the label at the right."), true);
  Editor->recompute_page_breaks();
  Editor->clearFocus();
  const QColor Green(theme::COLORS().at(u8("success")));
  ASSERT_GT(Green.green() - Green.red(), 60) << "the label's colour is told from the text's by its green";
  for (int Zoom = editor::ZOOM_MIN_PERCENT; Zoom <= editor::ZOOM_MAX_PERCENT; Zoom += 10) {
    SCOPED_TRACE(testing::Message() << Zoom << " %");
    ASSERT_EQ(Editor->set_zoom_percent(Zoom), Zoom);
    QApplication::processEvents();
    const QImage Shot = Editor->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The label's inked pixels lean to its green; the text's are grey to black.
    const auto is_label = [](QRgb P) { return qGreen(P) - qRed(P) > 25; };
    const auto is_text = [](QRgb P) {
      return qRed(P) < 200 && std::abs(qGreen(P) - qRed(P)) < 12 && std::abs(qBlue(P) - qRed(P)) < 12;
    };
    int Left = Shot.width(), Right = -1, Top = Shot.height(), Bottom = -1;
    for (int Y = 0; Y < Shot.height(); ++Y)
      for (int X = 0; X < Shot.width(); ++X)
        if (is_label(Shot.pixel(X, Y))) {
          Left = std::min(Left, X);
          Right = std::max(Right, X);
          Top = std::min(Top, Y);
          Bottom = std::max(Bottom, Y);
        }
    ASSERT_GE(Right, Left) << "the label is drawn";
    // The highest inked row of text under the label's top, in the label's columns: the first line.
    int LineTop = Shot.height();
    for (int Y = Top; Y < Shot.height() && LineTop == Shot.height(); ++Y)
      for (int X = Left; X <= Right; ++X)
        if (is_text(Shot.pixel(X, Y))) {
          LineTop = Y;
          break;
        }
    ASSERT_LT(LineTop, Shot.height()) << "the first line runs under the label";
    EXPECT_GE(LineTop - Bottom, 2) << "label inked down to row " << Bottom << ", the line from row " << LineTop;
  }
}

// A heading at a page's foot goes to the next page with the text under it, as it prints, when
// an AI label stands between them in the editor: the label is nothing to keep the heading with.
// Every height of text above the section, a line at a time, over a page's end.
TEST(ProposalEditorSections, AHeadingAtAPageFootGoesOnWithItsTextPastItsLabel) {
  const auto page_of = [](const ProposalEditor& Editor, const QString& Text) {
    const QTextDocument& Document = *Editor.document();
    return print_layout::page_index_at(print_layout::first_line_top(Document, block_with_text(Document, Text)),
                                       Document.pageSize().height());
  };
  int Pushed = 0;
  for (int Lines = 30; Lines <= 70; ++Lines) {
    const auto section = [&](bool IsLabelRemoved) {
      auto Shown = make_editor();
      QString Html;
      for (int Line = 0; Line < Lines; ++Line) Html += u8("<p style='margin:0px'>Line ") + QString::number(Line) + u8("</p>");
      Shown->setHtml(Html);
      set_up_pages(*Shown);
      Shown->insert_heading_and_body(Shown->document()->characterCount() - 1, u8("Summary"), 1,
                                     u8("Our plan has three parts."), true);
      if (IsLabelRemoved) {
        EXPECT_EQ(print_layout::remove_editor_markers(*Shown->document()), 1);
      }
      Shown->recompute_page_breaks();
      return Shown;
    };
    const auto Printed = section(true);
    const auto Editor = section(false);
    const QString Last = u8("Line ") + QString::number(Lines - 1);
    EXPECT_EQ(page_of(*Editor, u8("Summary")), page_of(*Printed, u8("Summary"))) << Lines << " lines";
    EXPECT_EQ(page_of(*Editor, u8("Our plan has three parts.")), page_of(*Printed, u8("Our plan has three parts.")))
        << Lines << " lines";
    if (page_of(*Printed, u8("Summary")) > page_of(*Printed, Last)) ++Pushed;
  }
  EXPECT_GT(Pushed, 0) << "no section started a page";
}

TEST(ProposalEditorSections, APageKeepsItsLeadingBreakExceptAtTheTop) {
  const QString Page = u8("<div style='page-break-before:always'><p>Annex A</p></div><p>Annex text</p>");
  auto Editor = make_editor();
  Editor->insert_page_html(0, Page);
  EXPECT_EQ(structure(*Editor->document()).first(), u8("Annex A")) << "no blank first page";

  Editor->setHtml(u8("<p>Body.</p>"));
  set_up_pages(*Editor);
  const QString Before = html_of(*Editor);
  Editor->insert_page_html(Editor->document()->characterCount() - 1, Page);
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("Body."), u8("!Annex A"), u8("Annex text")}));
  Editor->recompute_page_breaks();
  EXPECT_EQ(Editor->page_count(), 2);
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Before) << "one undo step, the break with it";

  Editor->setHtml(u8("<p style='page-break-before:always'>Top</p><p>More</p>"));
  Editor->insert_page_html(Editor->document()->characterCount() - 1, u8("<div><p>No break</p></div>"));
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("Top"), u8("More"), u8("No break")}))
      << "a break already on the first block is cleared too";
}

// The editor's page break before a heading the page rules already break before (kept with what
// follows, at a page's foot): the break becomes the writer's. Left marked as the pass's, it went
// at the pass's next clearing and with the save.
TEST(ProposalEditorSections, APageBreakWhereThePassBrokeAlreadyBecomesTheWriters) {
  QTextDocument Document;
  print_layout::PageRuleTracker Tracker;
  bool IsSentOn = false;
  for (int Lines = 1; Lines < 60 && !IsSentOn; ++Lines) {
    Document.setHtml(u8("<p>Proposal</p>") + test::lines_html(u8("Line"), Lines) + test::heading_html(u8("Aims")) +
                     test::lines_html(u8("Aims line"), 6));
    test::set_up_small_pages(Document);
    test::whole_page_pass(Document);
    IsSentOn = test::is_pass_break_before(block_with_text(Document, u8("Aims")));
  }
  ASSERT_TRUE(IsSentOn);
  Tracker.lay_out_pages(Document);
  ASSERT_TRUE(section_writing::force_page_break_at(Document, block_with_text(Document, u8("Aims")).position()));
  test::expect_writers_break_stays(Document, Tracker, u8("Aims"));
}

TEST(ProposalEditorSections, ReplacingABodyKeepsTheNextHeadingAndUndoesExactly) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  const QString Before = html_of(*Editor);
  const int Summary = heading_position(*Editor, "Summary");
  ASSERT_TRUE(Editor->replace_section_body(Summary, heading_position(*Editor, "Budget"), u8("New summary."), false,
                                           u8("<p>Visual</p>")));
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("H1:Summary"), u8("New summary."), u8("Visual"), u8("H1:Budget"),
                                                         u8("Budget prose."), u8("H1:Annexes")}));
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Before);

  // The last section runs to the document's end; a heading that is the last block gets a body.
  Editor->setHtml(u8("<h1>Summary</h1><p>Old one.</p><p>Old two.</p>"));
  Editor->replace_section_body(0, Editor->document()->characterCount(), u8("Fresh."));
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("H1:Summary"), u8("Fresh.")}));
  Editor->setHtml(u8("<p>Intro</p><h1>Annexes</h1>"));
  Editor->replace_section_body(heading_position(*Editor, "Annexes"), Editor->document()->characterCount(), u8("Listed."));
  EXPECT_EQ(structure(*Editor->document()), (QStringList{u8("Intro"), u8("H1:Annexes"), u8("Listed.")}));
}

TEST(ProposalEditorSections, RegeneratingKeepsTablesPicturesAndLinks) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<h1>Plan</h1><p>Old prose.</p>"
                     "<table border='1'><tr><td>First</td></tr></table>"
                     "<p>More <img src='chart.png' width='20' height='20'> prose "
                     "<a href='annex.pdf'>Annex 1</a> and <a name='mark'>no link</a></p>"
                     "<table border='1'><tr><td>Second <img src='in-table.png' width='8' height='8'></td></tr>"
                     "<tr><td>Nested: <table border='1'><tr><td>inner</td></tr></table></td></tr>"
                     "<tr><td>Last row of the outer table</td></tr></table>"
                     "<h1>Next</h1>"));
  const int Plan = heading_position(*Editor, "Plan");
  const int Next = heading_position(*Editor, "Next");
  EXPECT_TRUE(Editor->section_has_pinned_content(Plan, Next));
  ASSERT_TRUE(Editor->replace_section_body(Plan, Next, u8("New prose."), false, u8("<p>Unwanted visual</p>")));
  const QStringList Items = structure(*Editor->document());
  EXPECT_EQ(Items.first(2), (QStringList{u8("H1:Plan"), u8("New prose.")}));
  EXPECT_FALSE(Items.contains(u8("Unwanted visual"))) << "no visuals on top of pinned content";
  const QString Plain = Editor->toPlainText();
  EXPECT_TRUE(Plain.contains(u8("First")));
  EXPECT_TRUE(Plain.contains(u8("inner")));
  EXPECT_TRUE(Plain.contains(u8("Last row of the outer table"))) << "a nested table does not cut the outer one short";
  EXPECT_TRUE(Plain.contains(u8("Annex 1")));
  EXPECT_FALSE(Plain.contains(u8("no link"))) << "a link without a target is not pinned";
  EXPECT_FALSE(Plain.contains(u8("Old prose")));
  // Tables, then the picture outside them, then the link, each behind an empty paragraph; the
  // picture inside the second table travels with it and is not added again.
  const qsizetype First = Items.indexOf(u8("T:First"));
  ASSERT_GT(First, 0);
  QStringList Pinned = Items.mid(First);
  Pinned.removeAll(QString());
  EXPECT_EQ(Pinned, (QStringList{u8("T:First"), u8("T:Second <img>"), u8("<img>"), u8("Annex 1"), u8("H1:Next")}));
  for (const qsizetype Item : {Items.indexOf(u8("T:Second <img>")), Items.indexOf(u8("<img>")), Items.indexOf(u8("Annex 1"))}) {
    EXPECT_EQ(Items[Item - 1], QString()) << "behind an empty paragraph";
  }
  EXPECT_EQ(Plain.count(QChar::ObjectReplacementCharacter), 2);

  Editor->setHtml(u8("<h1>Plan</h1><h1>Next</h1>"));
  EXPECT_FALSE(Editor->section_has_pinned_content(0, heading_position(*Editor, "Next")));
  Editor->setHtml(u8("<h1>Plan</h1><p>Only prose.</p><h1>Next</h1>"));
  EXPECT_FALSE(Editor->section_has_pinned_content(0, heading_position(*Editor, "Next")));
}

TEST(ProposalEditorSections, TheCaretPositionIsReported) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  QTextCursor Cursor(Editor->document());
  Cursor.setPosition(heading_position(*Editor, "Budget") + 2);
  Editor->setTextCursor(Cursor);
  EXPECT_EQ(Editor->cursor_position(), heading_position(*Editor, "Budget") + 2);
  Editor->moveCursor(QTextCursor::Start);
  EXPECT_EQ(Editor->cursor_position(), 0);
}

// ---- Budget table -----------------------------------------------------------------------------

QString chart_data_uri() {
  QImage Chart(32, 32, QImage::Format_RGB32);
  Chart.fill(Qt::darkCyan);
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Chart.save(&Buffer, "PNG");
  return u8("data:image/png;base64,") + QString::fromLatin1(Png.toBase64());
}

// Budget HTML of the budget service's shape: per tab a bordered table of Category, Amount and %
// with a Total row (a bold tab name before each when there are several), the pie chart alone in
// a centred paragraph, and a centred italic caption when part of the grant is unallocated.
QString budget_html(const QString& Label, const QStringList& Tabs = {}, bool HasCaption = true) {
  const auto table = [&](const QString& Tab) -> QString {
    return u8("<table border='1' cellpadding='4'><tr><th>Category ") + Label + Tab +
           u8("</th><th>Amount</th><th>%</th></tr><tr><td>Staff</td><td>Rs. 6,00,000</td><td>50</td></tr>"
              "<tr><td><b>Total</b></td><td><b>Rs. 12,00,000</b></td><td><b>100</b></td></tr></table>");
  };
  QString Html;
  if (Tabs.isEmpty()) Html = table(QString());
  for (const QString& Tab : Tabs) Html += u8("<p><b>") + Tab + u8("</b></p>") + table(u8(" ") + Tab);
  Html += u8("<p align='center'><img src='") + chart_data_uri() + u8("' width='320'></p>");
  if (HasCaption) Html += u8("<p align='center'><i>Unallocated ") + Label + u8("</i></p>");
  return Html;
}

std::pair<int, int> budget_range(const ProposalEditor& Editor) {
  return {heading_position(Editor, "Budget"), heading_position(Editor, "Annexes")};
}

int count_of(const QStringList& Items, const QString& Prefix) {
  return int(std::count_if(Items.begin(), Items.end(), [&](const QString& Item) { return Item.startsWith(Prefix); }));
}

TEST(ProposalEditorBudget, TheFirstInsertGoesAfterTheProseAndLaterOnesReplaceIt) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  auto [Start, End] = budget_range(*Editor);
  EXPECT_TRUE(Editor->insert_budget_table(Start, End, budget_html(u8("v1"))));
  const QStringList First = structure(*Editor->document());
  EXPECT_EQ(First.mid(First.indexOf(u8("H1:Budget"))),
            (QStringList{u8("H1:Budget"), u8("Budget prose."), QString(), u8("T:Category v1"), QString(), u8("<img>"),
                         u8("Unallocated v1"), u8("H1:Annexes")}));

  // Again while open, and again after the proposal is saved and reopened: one table, the prose
  // around it unchanged, no caption or chart left behind.
  for (const char* Label : {"v2", "v3"}) {
    if (QString::fromLatin1(Label) == u8("v3")) Editor->setHtml(Editor->toHtml());
    std::tie(Start, End) = budget_range(*Editor);
    Editor->insert_budget_table(Start, End, budget_html(u8(Label)));
    QStringList Expected = First;
    Expected.replaceInStrings(u8("v1"), u8(Label));
    EXPECT_EQ(structure(*Editor->document()), Expected) << Label;
  }

  // A budget without a caption ends with its chart, whose picture carries the end mark.
  std::tie(Start, End) = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v4"), {}, false));
  Editor->setHtml(Editor->toHtml());
  std::tie(Start, End) = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v5"), {}, false));
  QStringList Expected = First;
  Expected.replaceInStrings(u8("v1"), u8("v5"));
  Expected.removeAll(u8("Unallocated v5"));
  EXPECT_EQ(structure(*Editor->document()), Expected);

  // The whole replacement is one undo step.
  const QString Before = html_of(*Editor);
  std::tie(Start, End) = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v6")));
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Before);
}

TEST(ProposalEditorBudget, AWritersOwnTablesAreNeverReplacedOrTagged) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<h1>Budget</h1><p>Our costs:</p><table border='1'><tr><td>Writer's table</td></tr></table>"
                     "<p>More prose.</p><h1>Annexes</h1><table border='1'><tr><td>Annex table</td></tr></table>"));
  auto [Start, End] = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v1")));
  for (const char* Label : {"v2", "v3"}) {
    if (QString::fromLatin1(Label) == u8("v3")) Editor->setHtml(Editor->toHtml());
    std::tie(Start, End) = budget_range(*Editor);
    Editor->insert_budget_table(Start, End, budget_html(u8(Label)));
    const QStringList Items = structure(*Editor->document());
    EXPECT_EQ(count_of(Items, u8("T:Writer's table")), 1) << Label;
    EXPECT_EQ(count_of(Items, u8("T:Category")), 1) << Label;
    EXPECT_EQ(count_of(Items, u8("Unallocated")), 1) << Label;
    EXPECT_EQ(count_of(Items, u8("T:Annex table")), 1) << Label;
    EXPECT_LT(Items.indexOf(u8("More prose.")), Items.indexOf(u8("T:Category ") + u8(Label)));
  }
  for (QTextBlock Block = Editor->document()->begin(); Block.isValid(); Block = Block.next()) {
    const QTextTable* Table = QTextCursor(Block).currentTable();
    if (Table == nullptr) continue;
    const bool IsInserted = Table->cellAt(0, 0).firstCursorPosition().block().text().startsWith(u8("Category"));
    EXPECT_EQ(Table->format().hasProperty(editor::BUDGET_TABLE_PROPERTY), IsInserted) << Block.text().toStdString();
  }
}

TEST(ProposalEditorBudget, ABudgetOfSeveralTabsIsReplacedWhole) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  auto [Start, End] = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v1"), {u8("Year 1"), u8("Year 2")}));
  const QStringList First = structure(*Editor->document());
  EXPECT_EQ(count_of(First, u8("T:Category")), 2);
  Editor->setHtml(Editor->toHtml());
  std::tie(Start, End) = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v2"), {u8("Year 1"), u8("Year 2")}));
  QStringList Expected = First;
  Expected.replaceInStrings(u8("v1"), u8("v2"));
  EXPECT_EQ(structure(*Editor->document()), Expected);
}

// When the writer has removed the text that carried the end mark, the earlier insert is its first
// table and the chart paragraph right after it, if that paragraph is the picture alone.
TEST(ProposalEditorBudget, WithoutItsEndMarkTheTableAndAPictureOnlyChartAreReplaced) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  auto [Start, End] = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v1")));
  QTextCursor Caption(block_with_text(*Editor->document(), u8("Unallocated v1")));
  Caption.select(QTextCursor::BlockUnderCursor);
  Caption.removeSelectedText();
  std::tie(Start, End) = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v2"), {}, false));
  QStringList Items = structure(*Editor->document());
  EXPECT_EQ(count_of(Items, u8("T:Category")), 1);
  EXPECT_EQ(count_of(Items, u8("<img>")), 1) << "the old chart went with its table";

  // The writer typed over the chart picture: their text stops the removal and stays.
  QTextCursor Chart(block_with_text(*Editor->document(), QString(QChar::ObjectReplacementCharacter)));
  Chart.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Chart.insertText(u8("Writer's note"), QTextCharFormat());
  std::tie(Start, End) = budget_range(*Editor);
  Editor->insert_budget_table(Start, End, budget_html(u8("v3"), {}, false));
  Items = structure(*Editor->document());
  EXPECT_EQ(count_of(Items, u8("T:Category")), 1);
  EXPECT_TRUE(Items.contains(u8("Writer's note")));
  EXPECT_LT(Items.indexOf(u8("T:Category v3")), Items.indexOf(u8("Writer's note")));
}

TEST(ProposalEditorBudget, AnEmptyOrInvertedRangeInsertsAtItsStart) {
  auto Editor = make_editor();
  Editor->setHtml(u8(SECTIONS));
  const int Budget = heading_position(*Editor, "Budget");
  Editor->insert_budget_table(Budget, Budget - 5, budget_html(u8("v1")));
  const QStringList Items = structure(*Editor->document());
  EXPECT_LT(Items.indexOf(u8("T:Category v1")), Items.indexOf(u8("H1:Budget")));
  EXPECT_EQ(Items[Items.indexOf(u8("H1:Budget")) - 1], u8("Unallocated v1"));
  EXPECT_EQ(Items[Items.indexOf(u8("H1:Budget")) + 1], u8("Budget prose.")) << "the heading keeps its block";
  // The fresh block split off the heading's start keeps none of the heading's formats.
  const QTextBlock Fresh = block_with_text(*Editor->document(), u8("Summary text.")).next();
  ASSERT_TRUE(Fresh.text().isEmpty());
  EXPECT_EQ(Fresh.blockFormat().headingLevel(), 0);
  EXPECT_FALSE(Fresh.charFormat().hasProperty(QTextFormat::FontWeight));
  EXPECT_FALSE(Fresh.charFormat().hasProperty(QTextFormat::FontSizeAdjustment));
}

// ---- The operations of the parts' actions on text already written -----------------------------

// Each operation a part changes written text through: what it changes, and one Ctrl+Z that gives
// the document back exactly as it was (so an operation that edited in several steps fails here).
TEST(ProposalEditorTextEdits, EachOperationChangesTheWrittenTextAsOneUndoStep) {
  const char* Labelled =
      "<h1>Summary</h1><p>\u26a1 AI-generated \u2014 edit freely</p><p>We dig wells.</p>"
      "<h1>Budget</h1><p>\u26a1 AI-generated \u2014 edit freely</p>";
  struct Case {
    const char* Name;
    const char* Html;
    std::function<void(ProposalEditor&)> Edit;
    QStringList After;
  };
  const auto select = [](ProposalEditor& Editor, const char* Text) {
    const QTextBlock Block = block_with_text(*Editor.document(), u8(Text));
    QTextCursor Cursor(Block);
    Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Editor.setTextCursor(Cursor);
  };
  const std::vector<Case> Cases = {
      {"AI Polish All", SECTIONS,
       [](ProposalEditor& E) {
         EXPECT_EQ(E.polish_paragraphs([](const QString& Text) { return Text.toUpper(); }), 2);
       },
       {u8("H1:Summary"), u8("SUMMARY TEXT."), u8("H1:Budget"), u8("BUDGET PROSE."), u8("H1:Annexes")}},
      {"Clear AI Labels, the last block's too", Labelled,
       [](ProposalEditor& E) { EXPECT_EQ(E.remove_ai_labels(), 2); },
       {u8("H1:Summary"), u8("We dig wells."), u8("H1:Budget")}},
      {"a selection shortened", SECTIONS,
       [&select](ProposalEditor& E) {
         select(E, "Budget prose.");
         E.replace_selection(u8("Costs."));
       },
       {u8("H1:Summary"), u8("Summary text."), u8("H1:Budget"), u8("Costs."), u8("H1:Annexes")}},
      {"a selection rewritten on a worker, put back where it went meanwhile", SECTIONS,
       [&select](ProposalEditor& E) {
         select(E, "Budget prose.");
         const QTextCursor Kept = E.keep_selection();
         QTextCursor(E.document()).insertText(u8("Typed meanwhile. "));
         E.document()->clearUndoRedoStacks();
         EXPECT_FALSE(E.replace_kept_range(Kept, u8("Other text."), u8("Lost."))) << "not the text rewritten";
         EXPECT_TRUE(E.replace_kept_range(Kept, u8("Budget prose."), u8("What it costs.")));
         EXPECT_EQ(E.textCursor().selectedText(), u8("What it costs.")) << "the new text is the selection";
       },
       {u8("H1:Typed meanwhile. Summary"), u8("Summary text."), u8("H1:Budget"), u8("What it costs."),
        u8("H1:Annexes")}},
      {"a section removed", SECTIONS,
       [](ProposalEditor& E) { E.remove_range(heading_position(E, "Budget"), heading_position(E, "Annexes")); },
       {u8("H1:Summary"), u8("Summary text."), u8("H1:Annexes")}},
      {"a section moved, with what lists the sections in the same step", SECTIONS,
       [](ProposalEditor& E) {
         bool IsAfterRun = false;
         EXPECT_TRUE(E.move_section(heading_position(E, "Budget"), heading_position(E, "Summary"), [&] {
           IsAfterRun = true;
           QTextCursor End(E.document());
           End.movePosition(QTextCursor::End);
           End.insertText(u8(" (listed)"));
         }));
         EXPECT_TRUE(IsAfterRun);
       },
       {u8("H1:Budget"), u8("Budget prose."), u8("H1:Summary"), u8("Summary text."), u8("H1:Annexes (listed)")}},
      {"an imported section's slots emptied", "<h1>Summary</h1><p>One.</p><p>Two.</p><h1>Budget</h1><p>Three.</p>",
       [](ProposalEditor& E) {
         const QTextDocument& D = *E.document();
         E.fill_block_runs({{block_with_text(D, u8("One.")), block_with_text(D, u8("Two."))},
                            {block_with_text(D, u8("Three.")), block_with_text(D, u8("Three."))}},
                           u8("_"));
       },
       {u8("H1:Summary"), u8("_"), u8("H1:Budget"), u8("_")}},
      {"a template's text taken in", SECTIONS,
       [](ProposalEditor& E) {
         QTextDocument Applied;
         Applied.setHtml(u8("<h1>Cover Letter</h1><p>Dear funder.</p>"));
         E.take_text_of(Applied);
       },
       {u8("H1:Cover Letter"), u8("Dear funder.")}},
      {"the repeated sections merged", "<h1>Summary</h1><p>One.</p><h1>Budget</h1><p>B.</p><h1>Summary</h1><p>Two.</p>",
       [](ProposalEditor& E) { EXPECT_EQ(E.merge_repeated_sections().size(), 1); },
       {}},
  };
  auto Editor = make_editor();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Editor->setHtml(u8(C.Html));
    Editor->document()->clearUndoRedoStacks();
    const QString Before = html_of(*Editor);
    C.Edit(*Editor);
    const QStringList After = structure(*Editor->document());
    if (C.After.isEmpty()) {
      EXPECT_EQ(After.count(u8("H1:Summary")), 1) << After.join(u8(" | ")).toStdString();
    } else {
      EXPECT_EQ(After, C.After);
    }
    ctrl_z(*Editor);
    if (QString::fromUtf8(C.Name).startsWith(u8("a selection rewritten"))) {
      // Back to the text as it was once typed meanwhile.
      EXPECT_EQ(structure(*Editor->document()).value(3), u8("Budget prose."));
      continue;
    }
    EXPECT_EQ(html_of(*Editor), Before);
  }
}

// A frame's picture put in as one step, and the stale or foreign range of a rewrite refused.
TEST(ProposalEditorTextEdits, AFramesPictureIsOneStepAndAForeignRangeIsRefused) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<p>Before</p><p><img src=\"frame.png\" width=\"40\" height=\"30\"></p><p>After</p>"));
  Editor->document()->clearUndoRedoStacks();
  const QString Before = html_of(*Editor);
  QTextCursor Frame(block_with_text(*Editor->document(), QString(QChar::ObjectReplacementCharacter)));
  Frame.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  QTextImageFormat Picture;
  Picture.setName(u8("filled.png"));
  Picture.setWidth(40);
  Picture.setHeight(30);
  Editor->replace_picture(Frame, Picture);
  EXPECT_TRUE(html_of(*Editor).contains(u8("filled.png")));
  EXPECT_FALSE(html_of(*Editor).contains(u8("frame.png")));
  ctrl_z(*Editor);
  EXPECT_EQ(html_of(*Editor), Before);

  QTextDocument Elsewhere;
  Elsewhere.setPlainText(u8("Before"));
  QTextCursor Foreign(&Elsewhere);
  Foreign.select(QTextCursor::Document);
  EXPECT_FALSE(Editor->replace_kept_range(Foreign, u8("Before"), u8("Replaced")));
  EXPECT_FALSE(Editor->replace_kept_range(QTextCursor(), QString(), u8("Replaced")));
  EXPECT_EQ(html_of(*Editor), Before);
}

}  // namespace
}  // namespace qz
