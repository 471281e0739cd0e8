#include "services/document/print_layout.h"

#include "core/qt_connect.h"
#include "models/page_setup.h"
#include "models/proposal.h"
#include "support/page_rule_state.h"
#include "services/document/edit_block.h"
#include "services/document/print_break_prediction.h"
#include "services/document/print_page_rule_pass.h"
#include "services/document/print_layout_tracker.h"
#include "services/document/stored_html.h"
#include "services/export/docx_exporter.h"
#include "services/import/readers/proposal_import.h"
#include "services/visuals/document_visuals.h"
#include "support/proposal_shapes.h"
#include "support/table_row_pages.h"
#include "support/test_paths.h"
#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qz::print_layout {
namespace {

// What a paragraph of so many lines of the small pages says.
QString words(int Lines) {
  QString Text;
  for (int Line = 0; Line < Lines; ++Line) Text += QStringLiteral("Words of the section fill about a line here. ");
  return Text;
}

QString paragraph(int Lines) {
  return QStringLiteral("<p style='line-height:138%; margin-bottom:8pt'>%1</p>").arg(words(Lines));
}

QString heading(int Level, int Number, bool BreaksBefore = false) {
  return QStringLiteral("<h%1 style='line-height:138%; margin-top:16pt; margin-bottom:6pt%3'>Section %2</h%1>")
      .arg(Level)
      .arg(Number)
      .arg(BreaksBefore ? QStringLiteral("; page-break-before:always") : QString());
}

// Sections whose headings and paragraphs vary in length, so that many headings end a page. Extra
// adds something after the paragraphs of a section, by its number.
QString sections(int Count, int MaxLines, const std::function<QString(int)>& Extra = {}) {
  QString Html = QStringLiteral("<p>Title</p>");
  for (int Section = 0; Section < Count; ++Section) {
    Html += heading(1 + Section % 2, Section);
    if (Section % 3 == 1) Html += heading(3, 100 + Section);
    Html += paragraph(1 + (Section * 7) % MaxLines);
    Html += paragraph(1 + (Section * 5) % 4);
    if (Extra) Html += Extra(Section);
  }
  return Html;
}

// The document on small pages with margins on every side, as the printed page has them.
std::unique_ptr<QTextDocument> laid_out(const QString& Html) {
  std::unique_ptr<QTextDocument> Document = test::dejavu_document(Html);
  QImage Image(40, 60, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  Document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), Image);
  test::set_small_sheet(*Document);
  return Document;
}

QStringList pages_of(QTextDocument& Document) { return test::page_rule_state(Document); }

// Runs the pass with a runner that counts its changes: the layout runs once after each.
struct Counted {
  int Changes = 0;
  int Layouts = 0;
  QStringList Pages;
  // What each change wrote, for what the layout lays out again.
  test::ChangesWatched Watched;
  // After an edit: how many root items the pass worked out ahead of the layout, and how many lie
  // from the first the edit reached to the last whose place on its page it changed.
  std::size_t WorkedOut = 0;
  std::size_t Moving = 0;
};

using test::Relayout;

Relayout relayout_of(const Counted& Pass) { return test::relayout_of(Pass.Watched); }

// One pass of the page rules over Document (from From, with Memo, as the editor runs it after an
// edit; over the whole document without them), each change in an edit block of its own, counted.
Counted counted_pass(QTextDocument& Document, bool AheadOfTheLayout, int From = 0, PageRuleMemo* Memo = nullptr) {
  Counted Result;
  const FormatChangeRunner Watch = test::watching_runner(Document, Result.Watched);
  const FormatChangeRunner Run = [&](const std::function<void(QTextCursor&)>& Change) {
    ++Result.Layouts;
    Watch(Change);
  };
  Result.Changes = AheadOfTheLayout ? lay_out_pages(Document, Run, From, Memo)
                                    : lay_out_pages_one_break_a_layout(Document, Run, From, Memo);
  Result.Pages = pages_of(Document);
  return Result;
}

Counted run(const QString& Html, bool AheadOfTheLayout) { return counted_pass(*laid_out(Html), AheadOfTheLayout); }

// A bold title over a table with a bold header row, in every second section, long enough to cross
// a page.
QString long_table(int Section) {
  if (Section % 2 == 0) return QString();
  QString Html = QStringLiteral("<p><b>Table %1: Costs</b></p><table border='1' cellpadding='2'><tr><th>Activity</th><th>Cost</th></tr>")
                     .arg(Section);
  for (int Row = 0; Row < 12 + (Section * 5) % 9; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1%2</td><td>%3</td></tr>")
                .arg(Row)
                .arg(Row % 3 == 0 ? QStringLiteral(" with a name long enough to wrap in its cell") : QString())
                .arg(Row * 250);
  return Html + QStringLiteral("</table>");
}

// A plain proposal's furniture, by section: a short table under its bold title, a list, a picture
// now and then, and a long table that crosses a page.
QString plain_furniture(int Section) {
  QString Html;
  if (Section % 3 == 0) {
    Html += QStringLiteral("<p><b>Table %1: Staff</b></p><table border='1' cellpadding='2'><tr><th>Role</th><th>Days</th></tr>")
                .arg(Section);
    for (int Row = 0; Row < 2 + Section % 4; ++Row) Html += QStringLiteral("<tr><td>Officer %1</td><td>%2</td></tr>").arg(Row).arg(Row * 5);
    Html += QStringLiteral("</table>");
  }
  if (Section % 4 == 1) Html += QStringLiteral("<ul><li>Wells</li><li>Latrines</li><li>Training of the %1 committees</li></ul>").arg(Section);
  if (Section % 7 == 4) Html += QStringLiteral("<p><img src='chart.png' width='120' height='180'></p>");
  if (Section % 5 == 2) Html += long_table(1 + Section);
  return Html;
}

// The pass that works breaks out ahead sets what the walk of one break a layout sets, on as many
// pages, in no more layouts (in fewer than half when IsFaster); the walk makes over LeastChanges.
void expect_the_walks_breaks_ahead(const QString& Html, const char* Name, int LeastChanges, bool IsFaster) {
  const Counted Walk = run(Html, false);
  const Counted Ahead = run(Html, true);
  EXPECT_GT(Walk.Changes, LeastChanges) << Name;
  EXPECT_EQ(Ahead.Changes, Walk.Changes) << Name;
  EXPECT_EQ(Ahead.Pages, Walk.Pages) << Name;
  EXPECT_LE(Ahead.Layouts, Walk.Layouts) << Name;
  if (IsFaster) {
    EXPECT_LT(Ahead.Layouts * 2, Walk.Layouts) << Name;
  }
}

TEST(PageRulesAheadOfTheLayout, SetTheBreaksOfOneBreakALayoutWithFewerLayouts) {
  const auto picture = [](int Section) {
    return Section % 4 == 2 ? QStringLiteral("<p><img src='chart.png' width='120' height='180'></p>") : QString();
  };
  const auto table = [](int Section) {
    if (Section % 5 == 3) return QStringLiteral("<table><tr><td>Banner</td></tr></table>");
    if (Section % 5 == 1) return QStringLiteral("<table><tr><td>Cost</td></tr><tr><td>%1</td></tr></table>").arg(words(3));
    return QString();
  };
  const auto writers_break = [](int Section) {
    return Section % 6 == 5 ? QStringLiteral("<p style='page-break-after:always'>End of part</p>") : QString();
  };
  struct Case {
    const char* Name;
    QString Html;
    bool IsFaster;  // the paragraphs between the breaks are all plain
  };
  const Case Cases[] = {
      {"kept headings near page ends", sections(40, 9), true},
      {"long paragraphs crossing pages", sections(30, 23), true},
      {"breaks of the writer's between the stretches", sections(40, 9, writers_break), true},
      {"tables among the sections", sections(40, 9, table), false},
      {"pictures among the sections", sections(40, 9, picture), true},
  };
  for (const Case& C : Cases) expect_the_walks_breaks_ahead(C.Html, C.Name, 3, C.IsFaster);
}

// A run of Count headings, each kept with the next, behind the writer's break of a cover (InFront
// 'W'), under a paragraph ('T') or opening the document (0), with a paragraph behind it.
QString headings_run(char InFront, int Count) {
  QString Html = InFront == 'W'   ? QStringLiteral("<p style='page-break-after:always'>Cover</p>")
                 : InFront == 'T' ? paragraph(3)
                                  : QString();
  for (int Section = 0; Section < Count; ++Section) Html += heading(2, Section);
  return Html + paragraph(3);
}

// The page each heading's first line and, last, the first line of the paragraph behind them
// stand on.
std::vector<int> run_pages(QTextDocument& Document) {
  Document.pageCount();
  std::vector<int> Pages;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().headingLevel() > 0 || !Block.next().isValid())
      Pages.push_back(page_index_at(first_line_top(Document, Block), Document.pageSize().height()));
  return Pages;
}

// A run of headings over many pages fills them: the pass sets no break in it, but one before its
// last heading where the paragraph behind the run would open the next page, so that the two share
// it. Behind a writer's break (the rounds over stretches side by side) and where the run opens the
// document or stands under a paragraph (the walk over one stretch), with the breaks worked out
// ahead of the layout or one break a layout: the same pages in a layout or two, where sending
// on all but the first heading of each page took a break, and a layout, a page.
TEST(PageRulesAheadOfTheLayout, ARunOfHeadingsOverManyPagesFillsThemInALayoutOrTwo) {
  for (const char InFront : {'W', 'T', char(0)}) {
    // 80 headings, and as many more as bring the paragraph behind them to the top of a page.
    int Opening = 0;
    for (int Count = 80; Count < 120 && Opening == 0; ++Count) {
      std::vector<int> Pages = run_pages(*laid_out(headings_run(InFront, Count)));
      if (Pages.back() != Pages[Pages.size() - 2]) Opening = Count;
    }
    ASSERT_GT(Opening, 0);
    for (const int Count : {80, Opening}) {
      const std::string Name = std::string(InFront == 'W' ? "behind a writer's break, " : InFront == 'T' ? "under a paragraph, " : "") +
                               std::to_string(Count) + " headings";
      const std::unique_ptr<QTextDocument> Plain = laid_out(headings_run(InFront, Count));
      std::vector<int> Expected = run_pages(*Plain);
      ASSERT_GT(Expected.back(), Expected.front() + 3) << Name;
      const bool SendsTheLast = Count == Opening;
      if (SendsTheLast) Expected[Expected.size() - 2] = Expected.back();
      for (const bool Ahead : {true, false}) {
        const std::unique_ptr<QTextDocument> Document = laid_out(headings_run(InFront, Count));
        const Counted Pass = counted_pass(*Document, Ahead);
        const std::string Said = Name + (Ahead ? ", ahead of the layout" : ", one break a layout");
        EXPECT_EQ(run_pages(*Document), Expected) << Said;
        EXPECT_EQ(Pass.Changes, SendsTheLast ? 1 : 0) << Said;
        EXPECT_LE(Pass.Layouts, SendsTheLast ? 2 : 1) << Said;
      }
    }
  }
}

// Under a face whose leading is below nothing the lines within a paragraph stand closer than
// their heights, and only its last line ends it at its own height: the places worked out ahead
// must follow the layout there too, or every break waits for a layout of its own again.
TEST(PageRulesAheadOfTheLayout, SetTheBreaksAheadUnderAFaceWhoseLeadingIsBelowNothing) {
  const QString Family = test::register_close_lines_font();
  ASSERT_FALSE(Family.isEmpty());
  QFont Font(Family);
  Font.setPointSizeF(12.0);
  struct Case {
    const char* Name;
    QString Html;
  };
  const Case Cases[] = {
      {"kept headings near page ends", sections(40, 9)},
      {"long paragraphs crossing pages", sections(30, 23)},
  };
  const auto document = [&Font](const QString& Html) {
    std::unique_ptr<QTextDocument> Document = laid_out(Html);
    Document->setDefaultFont(Font);
    return Document;
  };
  for (const Case& C : Cases) {
    {
      // What the case is about: lines whose leading is below nothing.
      const std::unique_ptr<QTextDocument> Document = document(C.Html);
      Document->pageCount();
      ASSERT_LT(Document->begin().layout()->lineAt(0).leading(), 0.0) << C.Name;
    }
    const Counted Walk = counted_pass(*document(C.Html), false);
    const Counted Ahead = counted_pass(*document(C.Html), true);
    EXPECT_GT(Walk.Changes, 3) << C.Name;
    EXPECT_EQ(Ahead.Changes, Walk.Changes) << C.Name;
    EXPECT_EQ(Ahead.Pages, Walk.Pages) << C.Name;
    EXPECT_LT(Ahead.Layouts * 2, Walk.Layouts) << C.Name;
  }
}

// Over the whole document tables are placed ahead too: where a table stands once the breaks in
// front of it are set, whether it fits on its page, crosses one or is sent on to the next page
// away from its title, is worked out from the layout at hand, so the breaks behind a table no
// longer wait for a layout of their own.
TEST(PageRulesAheadOfTheLayout, PlaceTablesAheadOverTheWholeDocument) {
  struct Case {
    const char* Name;
    QString Html;
  };
  const Case Cases[] = {
      {"long tables under their titles", sections(40, 9, long_table)},
      {"tables, lists and pictures of a plain proposal", sections(60, 9, plain_furniture)},
  };
  for (const Case& C : Cases) expect_the_walks_breaks_ahead(C.Html, C.Name, 5, true);
}

// A table the layout sends on to the next page, behind an empty line, the paragraph in front of
// that line lower down its page each time: with a break set before that paragraph, the table is
// placed ahead where the layout then has it. The distance between the empty line and the table
// is borrowed from copies of the two laid out alone, where the line stands first, as no copy of
// the page has it: there its top margin would move the table down under it.
TEST(PageRulesAheadOfTheLayout, PlaceATableSentOnBehindAnEmptyLineWhereABreakInFrontLeavesIt) {
  QString Rows = QStringLiteral("<tr><td>Activity 1</td><td>%1</td></tr>").arg(words(6));
  for (int Row = 2; Row < 5; ++Row) Rows += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(words(1));
  int SentOn = 0;
  for (int Lines = 10; Lines <= 22; ++Lines) {
    QString Html;
    for (int Line = 0; Line < Lines; ++Line) Html += QStringLiteral("<p>Line %1</p>").arg(Line);
    Html += QStringLiteral("<p>The plan follows.</p><p></p><table border='1' cellpadding='5'>") + Rows +
            QStringLiteral("</table><p>After the plan.</p>");
    const std::unique_ptr<QTextDocument> Document = laid_out(Html);
    Document->pageCount();
    const std::vector<detail::RootItem> Items = detail::root_items(*Document);
    const auto Table = std::find_if(Items.begin(), Items.end(), [](const detail::RootItem& Item) { return Item.Frame != nullptr; });
    ASSERT_NE(Table, Items.end());
    const std::size_t TableItem = std::size_t(Table - Items.begin());
    const std::size_t Paragraph = TableItem - 2;
    ASSERT_EQ(Items[Paragraph].Block.text(), QStringLiteral("The plan follows."));
    const double PageHeight = Document->pageSize().height();
    const QAbstractTextDocumentLayout& Layout = *Document->documentLayout();
    const auto page_of = [&](double Y) { return page_index_at(Y, PageHeight); };
    const double Top = Layout.frameBoundingRect(Items[TableItem].Frame).top();
    if (page_of(Layout.blockBoundingRect(Items[TableItem - 1].Block).top()) == page_of(Top)) continue;
    ++SentOn;
    const std::string Name = std::to_string(Lines) + " lines in front";
    RehearsedTables Tables;
    detail::PagePrediction Prediction(*Document, Items, detail::page_band(*Document), Tables);
    const std::optional<std::vector<detail::BlockPlace>> Places = Prediction.place(Paragraph, TableItem, {Paragraph});
    ASSERT_TRUE(Places && Places->size() == 3) << Name;
    detail::set_computed_break(Items[Paragraph], true, [&](const std::function<void(QTextCursor&)>& Change) {
      QTextCursor Cursor(Document.get());
      Change(Cursor);
    });
    Document->pageCount();
    EXPECT_EQ((*Places)[2].Top, detail::to_layout_units(Layout.frameBoundingRect(Items[TableItem].Frame).top())) << Name;
  }
  EXPECT_GT(SentOn, 0);
}

// An edit, made with the cursor at the start of a paragraph.
using Edit = std::function<void(QTextCursor&)>;

// A paragraph of Text added after the cursor's.
Edit paragraph_added_of(const QString& Text) {
  return [Text](QTextCursor& Cursor) {
    Cursor.movePosition(QTextCursor::EndOfBlock);
    Cursor.insertBlock();
    Cursor.insertText(Text);
  };
}

// The cursor's paragraph removed.
void remove_paragraph(QTextCursor& Cursor) {
  Cursor.select(QTextCursor::BlockUnderCursor);
  Cursor.removeSelectedText();
}

// The pass over the whole Document, then Make at the paragraph Place picks, then the pass after
// the edit (from the first position it touched, with the memo of the first pass, as the editor
// runs it), counted.
Counted pass_after_edit(QTextDocument& Document, const std::function<QTextBlock(QTextDocument&)>& Place,
                        const Edit& Make, bool AheadOfTheLayout) {
  PageRuleMemo Memo;
  lay_out_pages(Document, {}, 0, &Memo);
  int From = Document.characterCount();
  QObject Watching;
  qz::connect(&Document, &QTextDocument::contentsChange, &Watching, [&](int Position, int, int Added) {
    From = std::min(From, Position);
    Memo.UnchangedTail = std::min(Memo.UnchangedTail, std::max(Document.characterCount() - (Position + Added), 0));
  });
  QTextCursor Cursor(Place(Document));
  Make(Cursor);
  QObject::disconnect(&Document, nullptr, &Watching, nullptr);
  const std::vector<PageRuleMemo::Place> Before = Memo.Places;
  Counted Pass = counted_pass(Document, AheadOfTheLayout, std::max(From, 1), &Memo);
  Pass.WorkedOut = Memo.ItemsWorkedOut;
  // The items behind the edit keep their counts to the document's end (which fall item by item).
  const auto stood = [&Before](const PageRuleMemo::Place& Now) {
    const auto Found = std::lower_bound(Before.begin(), Before.end(), Now.FromEnd,
                                        [](const PageRuleMemo::Place& Was, int Key) { return Was.FromEnd > Key; });
    return Found != Before.end() && Found->FromEnd == Now.FromEnd && Found->TopOnPage == Now.TopOnPage;
  };
  const int Length = Document.characterCount();
  std::size_t Reached = Memo.Places.size();
  std::size_t LastMoved = 0;
  for (std::size_t Item = 0; Item < Memo.Places.size(); ++Item) {
    if (Length - Memo.Places[Item].FromEnd < From) continue;
    Reached = std::min(Reached, Item);
    if (!stood(Memo.Places[Item])) LastMoved = Item;
  }
  Pass.Moving = Reached < Memo.Places.size() ? std::max(LastMoved + 1, Reached + 1) - Reached : 0;
  return Pass;
}

// The pass after Make at the first paragraph of some length at Fraction of the blocks of Html.
Counted run_after_edit(const QString& Html, double Fraction, const Edit& Make, bool AheadOfTheLayout) {
  std::unique_ptr<QTextDocument> Document = laid_out(Html);
  const auto place = [Fraction](QTextDocument& Edited) {
    QTextBlock Block = Edited.findBlockByNumber(int(Edited.blockCount() * Fraction));
    while (Block.isValid() && Block.text().size() < 60) Block = Block.next();
    return Block;
  };
  return pass_after_edit(*Document, place, Make, AheadOfTheLayout);
}

TEST(PageRulesAheadOfTheLayout, AfterAnEditSetTheBreaksOfOneBreakALayoutWithFewerLayouts) {
  const auto writers_break = [](int Section) {
    return Section % 6 == 5 ? QStringLiteral("<p style='page-break-after:always'>End of part</p>") : QString();
  };
  const auto picture = [](int Section) {
    return Section % 4 == 2 ? QStringLiteral("<p><img src='chart.png' width='120' height='180'></p>") : QString();
  };
  const Edit paragraph_added = paragraph_added_of(words(3));
  const Edit lines_typed = [](QTextCursor& Cursor) { Cursor.insertText(words(2)); };
  const Edit paragraph_removed = remove_paragraph;
  struct Case {
    const char* Name;
    QString Html;
    double Fraction;  // where the edit is made, by blocks
    Edit Make;
  };
  const QString Kept = sections(40, 9);
  const QString Long = sections(30, 23);
  const QString Parts = sections(40, 9, writers_break);
  const QString Pictures = sections(40, 9, picture);
  const QString Tables = sections(40, 9, long_table);
  const Case Cases[] = {
      {"a paragraph added at the top of kept headings", Kept, 0.02, paragraph_added},
      {"a paragraph added in the middle of kept headings", Kept, 0.5, paragraph_added},
      {"lines typed at the top of kept headings", Kept, 0.02, lines_typed},
      {"a paragraph removed at the top of kept headings", Kept, 0.02, paragraph_removed},
      {"a paragraph added at the top of long paragraphs", Long, 0.02, paragraph_added},
      {"a paragraph added in the middle of long paragraphs", Long, 0.5, paragraph_added},
      {"a paragraph added at the top of parts", Parts, 0.02, paragraph_added},
      {"a paragraph added in the middle of parts", Parts, 0.5, paragraph_added},
      {"a paragraph added at the top of pictures", Pictures, 0.02, paragraph_added},
      {"a paragraph added in the middle of pictures", Pictures, 0.5, paragraph_added},
      {"lines typed at the top of pictures", Pictures, 0.02, lines_typed},
      {"a paragraph added at the top of tables crossing pages", Tables, 0.02, paragraph_added},
      {"lines typed at the top of tables crossing pages", Tables, 0.02, lines_typed},
      {"a paragraph removed in the middle of tables crossing pages", Tables, 0.5, paragraph_removed},
  };
  for (const Case& C : Cases) {
    const Counted Walk = run_after_edit(C.Html, C.Fraction, C.Make, false);
    const Counted Ahead = run_after_edit(C.Html, C.Fraction, C.Make, true);
    EXPECT_EQ(Ahead.Changes, Walk.Changes) << C.Name;
    EXPECT_EQ(Ahead.Pages, Walk.Pages) << C.Name;
    EXPECT_LT(Ahead.Layouts, Walk.Layouts) << C.Name;
  }
}

// The tables laid out alone that the rules keep for the next pass, by their count of characters to
// the document's end: the scratch document of each.
std::map<int, const QTextDocument*> tables_laid_out_alone(const PageRuleMemo& Memo) {
  std::map<int, const QTextDocument*> Tables;
  if (Memo.Tables)
    for (const auto& [FromEnd, Alone] : Memo.Tables->ByFromEnd)
      if (Alone.Document) Tables[FromEnd] = Alone.Document.get();
  return Tables;
}

// A document laid out with both rules over the whole, its memo followed as the editor follows it:
// every change from the pass on.
struct FollowedPasses {
  std::unique_ptr<QTextDocument> Document;
  PageRuleMemo Memo;
  int From = 0;
  QObject Watching;

  explicit FollowedPasses(const QString& Html) : Document(laid_out(Html)) {
    lay_out_pages(*Document, {}, 0, &Memo);
    keep_table_rows_whole(*Document, {}, 0, &Memo);
    From = Document->characterCount();
    qz::connect(Document.get(), &QTextDocument::contentsChange, &Watching, [this](int Position, int Removed, int Added) {
      const int Length = Document->characterCount();
      From = std::min(From, Position);
      Memo.UnchangedTail = std::min(Memo.UnchangedTail, std::max(Length - (Position + Added), 0));
      if (Memo.Tables) Memo.Tables->note_change(Length, Position, Removed, Added);
    });
  }
  FollowedPasses(const FollowedPasses&) = delete;
  FollowedPasses& operator=(const FollowedPasses&) = delete;

  // Both rules from the first position changed since the last pass, as the editor runs them.
  void pass_after_edit() {
    const int At = std::max(std::exchange(From, Document->characterCount()), 1);
    lay_out_pages(*Document, {}, At, &Memo);
    keep_table_rows_whole(*Document, {}, At, &Memo);
    From = Document->characterCount();
  }
  void stop_following() { QObject::disconnect(Document.get(), nullptr, &Watching, nullptr); }
};

// The pages of Document as they stand, and as a pass over the whole text leaves them.
std::pair<QStringList, QStringList> pages_and_those_of_a_whole_pass(QTextDocument& Document) {
  QStringList Now = pages_of(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  return {std::move(Now), pages_of(Document)};
}

// After a change that keeps the document's length, the rules keep the tables laid out alone in
// front of it, which it leaves as they were: a heading set in larger type, a cell set in larger
// type. Typing into a table drops the tables in front of it, whose counts to the document's end
// changed. Each time the pages are those of a pass over the whole document.
TEST(PageRulesAheadOfTheLayout, AChangeKeepsTheTablesLaidOutAloneThatItDoesNotTouch) {
  // Larger than any heading's type.
  const auto larger = [](QTextCursor& Cursor) {
    QTextCharFormat Type;
    Type.setFontPointSize(30);
    Cursor.mergeCharFormat(Type);
  };
  struct Case {
    const char* Name;
    bool InTable;      // the change is made in a table laid out alone, else in a heading
    bool KeepsLength;  // the tables in front of it keep their counts
    std::function<void(QTextCursor&)> Make;  // on the cursor selecting the block's text
  };
  const Case Cases[] = {
      {"a heading set in larger type", false, true, larger},
      {"a cell set in larger type", true, true, larger},
      {"words typed into a cell", true, false, [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("Wells and pumps")); }},
  };
  for (const Case& C : Cases) {
    FollowedPasses Passes(sections(40, 9, long_table));
    QTextDocument* const Document = Passes.Document.get();
    // A paragraph added at the top moves the tables: the pass after it lays them out alone.
    QTextCursor Top(Document->findBlockByNumber(2));
    paragraph_added_of(words(3))(Top);
    Passes.pass_after_edit();
    const std::map<int, const QTextDocument*> Before = tables_laid_out_alone(Passes.Memo);
    ASSERT_GE(Before.size(), 3u) << C.Name << ": the pass lays tables out alone";
    // A table halfway down those laid out alone, or a heading between it and the one in front of
    // it that follows no table.
    const int Length = Document->characterCount();
    const auto Middle = std::next(Before.begin(), std::ptrdiff_t(Before.size() / 2));
    const int Target = Middle->first;
    QTextBlock Block = Document->findBlock(Length - Target + 1);
    if (!C.InTable) {
      Block = Document->findBlock(Length - (Target + std::next(Middle)->first) / 2);
      while (Block.isValid() && (Block.blockFormat().headingLevel() == 0 || QTextCursor(Block.previous()).currentTable()))
        Block = Block.next();
      ASSERT_TRUE(Block.isValid() && Block.position() < Length - Target) << C.Name;
    }
    const int Changed = Block.position();
    QTextCursor Cursor(Block);
    Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    C.Make(Cursor);
    Passes.pass_after_edit();
    Passes.stop_following();
    const std::map<int, const QTextDocument*> After = tables_laid_out_alone(Passes.Memo);
    int Kept = 0;
    // Those behind it may be moved on to other rows kept whole, which touches them.
    for (const auto& [FromEnd, Alone] : Before) {
      if (!C.KeepsLength || Length - FromEnd >= Changed - 1) continue;
      const auto Found = After.find(FromEnd);
      EXPECT_TRUE(Found != After.end() && Found->second == Alone)
          << C.Name << ": the table " << FromEnd << " characters before the end is laid out alone again";
      ++Kept;
    }
    EXPECT_GE(Kept, C.KeepsLength ? 1 : 0) << C.Name;
    const auto [AfterChange, OfAWholePass] = pages_and_those_of_a_whole_pass(*Document);
    EXPECT_EQ(AfterChange, OfAWholePass) << C.Name;
  }
}

// Tables under their titles in every other section: long ones, and every fourth a short one with a
// table of its own in a cell of each row.
QString tables_some_nested(int Section) {
  if (Section % 4 == 1) {
    QString Html = QStringLiteral("<p><b>Table %1: Parts</b></p><table border='1' cellpadding='2'>").arg(Section);
    for (int Row = 0; Row < 2 + Section % 3; ++Row)
      Html += QStringLiteral("<tr><td>Activity %1</td><td><table border='1'><tr><td>Part %1</td><td>%2</td></tr></table></td></tr>")
                  .arg(Row)
                  .arg(Row * 250);
    return Html + QStringLiteral("</table>");
  }
  return long_table(Section);
}

// The rows rule is never worked out on a copy of a table that holds tables of its own: the spaces
// the copy alone would get move the table otherwise than they move the copy. The walk that spaces
// the rows as it goes therefore lays no such table out alone: a copy of it costs as much as the
// layout of the table itself, and tells the walk nothing.
TEST(PageRulesAheadOfTheLayout, AWalkThatSpacesRowsLaysNoTableThatHoldsTablesOutAlone) {
  const std::unique_ptr<QTextDocument> Document = laid_out(sections(40, 9, tables_some_nested));
  PageRuleMemo Memo;
  lay_out_pages_and_rows(*Document, {}, 0, &Memo);
  const std::map<int, const QTextDocument*> Alone = tables_laid_out_alone(Memo);
  int Plain = 0;
  int Nested = 0;
  for (QTextFrame::iterator It = Document->rootFrame()->begin(); !It.atEnd(); ++It) {
    const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame());
    // The rows rule's spaces drop a table laid out alone from those kept: only those without count.
    if (Table == nullptr || !detail::row_spaces_key(*Table).isEmpty()) continue;
    const bool IsAlone = Alone.count(Document->characterCount() - Table->firstPosition()) > 0;
    if (Table->childFrames().isEmpty()) {
      Plain += IsAlone ? 1 : 0;
      continue;
    }
    ++Nested;
    EXPECT_FALSE(IsAlone) << "the table at " << Table->firstPosition() << " holds tables of its own";
  }
  ASSERT_GE(Plain, 1) << "the walk lays tables out alone";
  ASSERT_GE(Nested, 5);
}

// The roads the editor, the preview, the print and the exports take over a whole document: the
// page rules and the rows rule together, with the memo the editor keeps and without one, and one
// after the other. On tables that hold tables of their own, of several sizes, on two sheets, with
// and without the spacing the editor gives every block, each road leaves the same breaks, header
// rows and row spaces and so the same pages, and no row that fits a page on two. Where the layout
// sends a table in a cell on to the next page whole, or the empty line under it alone, the short
// table with its title does not fit in the rest of its page, as the rows rule reads its last row:
// counted as fitting, the rows rule would space that row on, the title's break would then send
// the table on with that space, and the two rules would undo each other round after round, each
// road stopping at another round of it.
TEST(PageRulesAheadOfTheLayout, EveryRoadOverTablesThatHoldTablesLeavesTheSamePages) {
  struct Sheet {
    const char* Name;
    double Height;
  };
  const Sheet Sheets[] = {{"the small sheet", 310}, {"a taller sheet", 430}};
  const std::pair<int, int> Sizes[] = {{40, 9}, {30, 6}, {36, 11}};
  for (const Sheet& Paper : Sheets) {
    for (const auto& [Count, MaxLines] : Sizes) {
      for (const bool IsSpaced : {false, true}) {
        const std::string Case = std::string(Paper.Name) + ", " + std::to_string(Count) + " sections of up to " +
                                 std::to_string(MaxLines) + " lines" + (IsSpaced ? ", spaced as printed" : "");
        const auto make = [&] {
          std::unique_ptr<QTextDocument> Document = laid_out(sections(Count, MaxLines, tables_some_nested));
          Document->setPageSize(QSizeF(Document->pageSize().width(), Paper.Height));
          if (IsSpaced) {
            size_headings_as_printed(*Document);
            space_blocks_as_printed(*Document);
          }
          return Document;
        };
        const std::unique_ptr<QTextDocument> Editor = make();
        PageRuleMemo Memo;
        lay_out_pages_and_rows(*Editor, {}, 0, &Memo);
        const std::unique_ptr<QTextDocument> Print = make();
        lay_out_pages_and_rows(*Print);
        const std::unique_ptr<QTextDocument> Apart = make();
        lay_out_pages(*Apart);
        keep_table_rows_whole(*Apart);
        const QStringList Marks = QString::fromLatin1(detail::computed_marks(*Apart)).split(u'|');
        EXPECT_EQ(pages_of(*Editor), pages_of(*Apart)) << Case << ": with the editor's memo";
        EXPECT_EQ(QString::fromLatin1(detail::computed_marks(*Editor)).split(u'|'), Marks) << Case << ": with the editor's memo";
        EXPECT_EQ(pages_of(*Print), pages_of(*Apart)) << Case << ": without a memo";
        EXPECT_EQ(QString::fromLatin1(detail::computed_marks(*Print)).split(u'|'), Marks) << Case << ": without a memo";
        EXPECT_EQ(test::describe(test::split_rows(*Apart)), "") << Case;
      }
    }
  }
}

// Tables under their titles in every other section, long enough to cross a page, with a picture in
// a cell of every third row.
QString tables_with_pictures(int Section) {
  if (Section % 2 == 0) return QString();
  QString Html = QStringLiteral("<p><b>Table %1: Sites</b></p><table border='1' cellpadding='2'><tr><th>Site</th><th>Plan</th></tr>")
                     .arg(Section);
  for (int Row = 0; Row < 6 + (Section * 5) % 7; ++Row)
    Html += QStringLiteral("<tr><td>Site %1</td><td>%2</td></tr>")
                .arg(Row)
                .arg(Row % 3 == 1 ? QStringLiteral("<img src='chart.png'>") : QStringLiteral("Wells and latrines"));
  return Html + QStringLiteral("</table>");
}

// The page rules place a table ahead from a copy of it laid out alone, which they take on its word
// on the layout they first ask it on and check where the table stands once the layout changed. A
// copy that does not stand as its table must be caught all the same: here the copies hold none of
// the document's pictures, so a table with a picture in a cell lays out otherwise alone. Through
// the print's road (both rules) and the editor's (the page rules with its memo) the pages, breaks
// and row spaces are those of the walk of one break a layout, and the copies are found out.
TEST(PageRulesAheadOfTheLayout, ACopyOfATableThatDoesNotStandAsTheTableIsCaught) {
  for (const auto& [Count, MaxLines] : {std::pair{40, 9}, std::pair{30, 6}, std::pair{36, 11}}) {
    const std::string Case = std::to_string(Count) + " sections of up to " + std::to_string(MaxLines) + " lines";
    const auto make = [&] { return laid_out(sections(Count, MaxLines, tables_with_pictures)); };
    const std::unique_ptr<QTextDocument> Walk = make();
    lay_out_pages_one_break_a_layout(*Walk);
    const QStringList WalkPages = pages_of(*Walk);
    keep_table_rows_whole(*Walk);
    const std::unique_ptr<QTextDocument> Print = make();
    lay_out_pages_and_rows(*Print);
    EXPECT_EQ(pages_of(*Print), pages_of(*Walk)) << Case << ": the print's road";
    EXPECT_EQ(detail::computed_marks(*Print), detail::computed_marks(*Walk)) << Case << ": the print's road";
    const std::unique_ptr<QTextDocument> Editor = make();
    PageRuleMemo Memo;
    lay_out_pages(*Editor, {}, 0, &Memo);
    EXPECT_EQ(pages_of(*Editor), WalkPages) << Case << ": the editor's road";
    int Caught = 0;
    if (Memo.Tables)
      for (const auto& [FromEnd, Alone] : Memo.Tables->ByFromEnd)
        Caught += int(std::count_if(Alone.Trusted.begin(), Alone.Trusted.end(),
                                    [](const auto& Verdict) { return !Verdict.second; }));
    EXPECT_GE(Caught, 1) << Case << ": no copy was found out";
  }
}

// The spaces the rows rule gave each table's rows, by the table's count of characters to the
// document's end.
std::map<int, QByteArray> row_spaces_by_end(const QTextDocument& Document) {
  std::map<int, QByteArray> Spaces;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (const auto* Table = qobject_cast<const QTextTable*>(It.currentFrame()))
      Spaces[Document.characterCount() - Table->firstPosition()] = detail::row_spaces_key(*Table);
  return Spaces;
}

// A paragraph added near the top or halfway down long tables under their titles, then taken away
// again, twice: the rows rule gives tables behind the edit other spaces each time, and every table
// laid out alone behind the edit is kept through them, those it spaced anew too, rather than laid
// out alone once more on the next pass. The pages are then those of a pass over the whole text.
TEST(PageRulesAheadOfTheLayout, TheTablesLaidOutAloneAreKeptThroughTheSpacesOfTheirRows) {
  int Respaced = 0;
  for (const double Fraction : {0.02, 0.5}) {
    FollowedPasses Passes(sections(40, 9, long_table));
    QTextDocument* const Document = Passes.Document.get();
    const int Edited = Document->findBlockByNumber(std::max(int(Document->blockCount() * Fraction), 2)).position();
    for (const bool IsUndo : {false, true, false, true}) {
      const std::string Case = QStringLiteral("at %1 %, %2").arg(Fraction * 100).arg(IsUndo ? "taken away" : "added").toStdString();
      const std::map<int, const QTextDocument*> Before = tables_laid_out_alone(Passes.Memo);
      const std::map<int, QByteArray> SpacesBefore = row_spaces_by_end(*Document);
      QTextCursor Cursor(Document->findBlock(Edited));
      if (IsUndo) {
        Cursor.movePosition(QTextCursor::NextBlock);
        remove_paragraph(Cursor);
      } else {
        paragraph_added_of(words(3))(Cursor);
      }
      const int Behind = Document->characterCount() - Document->findBlock(Edited).next().next().position();
      Passes.pass_after_edit();
      const std::map<int, const QTextDocument*> After = tables_laid_out_alone(Passes.Memo);
      const std::map<int, QByteArray> SpacesAfter = row_spaces_by_end(*Document);
      for (const auto& [FromEnd, Alone] : Before) {
        if (FromEnd >= Behind) continue;
        const auto Found = After.find(FromEnd);
        EXPECT_TRUE(Found != After.end() && Found->second == Alone)
            << Case << ": the table " << FromEnd << " characters before the end is laid out alone again";
        if (SpacesBefore.at(FromEnd) != SpacesAfter.at(FromEnd)) ++Respaced;
      }
    }
    Passes.stop_following();
    const auto [AfterEdits, OfAWholePass] = pages_and_those_of_a_whole_pass(*Document);
    EXPECT_EQ(AfterEdits, OfAWholePass) << "at " << Fraction * 100 << " %";
  }
  EXPECT_GE(Respaced, 2) << "the rows rule spaces tables laid out alone anew";
}

// A mix of the shapes proposals take drawn from Seed, on the small pages, with the spacing the
// editor gives every block, as the editor lays a proposal out. WithPictures adds pictures on a
// line of their own and tables right after a table.
std::unique_ptr<QTextDocument> spaced_mix(std::uint32_t Seed, bool WithPictures) {
  shapes::Furniture Small;
  if (WithPictures) Small.Picture = QStringLiteral("<p><img src='chart.png' width='120' height='180'></p>");
  Small.HasTablesInARow = WithPictures;
  Small.WordsMin = 5;
  Small.WordsMax = 60;
  Small.ListWords = 9;
  std::unique_ptr<QTextDocument> Document = laid_out(shapes::mixed_proposal_html(Seed, 14, Small));
  size_headings_as_printed(*Document);
  space_blocks_as_printed(*Document);
  return Document;
}

// The first paragraph of prose at or after Fraction of the blocks (table cells left out).
QTextBlock prose_at(QTextDocument& Document, double Fraction) {
  const auto is_prose = [](const QTextBlock& Block) {
    return Block.text().size() > 40 && QTextCursor(Block).currentTable() == nullptr;
  };
  for (QTextBlock Block = Document.findBlockByNumber(int((Document.blockCount() - 1) * Fraction)); Block.isValid();
       Block = Block.next())
    if (is_prose(Block)) return Block;
  for (QTextBlock Block = Document.lastBlock(); Block.isValid(); Block = Block.previous())
    if (is_prose(Block)) return Block;
  return {};
}

// The pass after Make at the prose at Fraction of generated mix Seed.
Counted mix_after_edit(std::uint32_t Seed, bool WithPictures, double Fraction, const Edit& Make, bool AheadOfTheLayout) {
  std::unique_ptr<QTextDocument> Document = spaced_mix(Seed, WithPictures);
  return pass_after_edit(
      *Document, [Fraction](QTextDocument& Edited) { return prose_at(Edited, Fraction); }, Make, AheadOfTheLayout);
}

// A run of generated mixes, with or without pictures.
struct Mixes {
  std::uint32_t FirstSeed = 1;
  std::uint32_t LastSeed = 1;
  bool WithPictures = false;
};

void PrintTo(const Mixes& Run, std::ostream* Out) {
  *Out << "seeds " << Run.FirstSeed << " to " << Run.LastSeed << (Run.WithPictures ? " with pictures" : "");
}

class PageRulesOnGeneratedMixes : public testing::TestWithParam<Mixes> {};

// On the shapes proposals take (headings, prose, bulleted and numbered lists, tables of 3 to 40
// rows with and without a title, after prose, a heading, a list or another table, pictures on a
// line of their own, empty paragraphs), a word typed, a paragraph added and a paragraph removed
// at five places of each mix: the pass after the edit leaves the breaks and picture sizes of the
// walk of one break a layout, and writes them in one change, so that the layout walks the document
// behind them once. Most edits move breaks the walk sets one a layout. The
// pass works out ahead of the layout only what its walk reads: the items the edit moves on their
// pages, and as far again behind them as its breaks reach ahead and a first stretch; not the rest
// of the document.
TEST_P(PageRulesOnGeneratedMixes, AnEditAnywhereSetsTheBreaksOfTheWalkLayingOutAsLittleAsItMust) {
  const Edit word_typed = [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("more ")); };
  const Edit paragraph_added = paragraph_added_of(shapes::prose(3, 40));
  const Edit paragraph_removed = remove_paragraph;
  const std::pair<const char*, Edit> Edits[] = {
      {"a word typed", word_typed}, {"a paragraph added", paragraph_added}, {"a paragraph removed", paragraph_removed}};
  const Mixes Run = GetParam();
  int Edited = 0;
  int Moving = 0;
  for (std::uint32_t Seed = Run.FirstSeed; Seed <= Run.LastSeed; ++Seed) {
    for (const auto& [Name, Make] : Edits) {
      for (const double Fraction : {0.01, 0.25, 0.5, 0.75, 0.99}) {
        const Counted Walk = mix_after_edit(Seed, Run.WithPictures, Fraction, Make, false);
        const Counted Ahead = mix_after_edit(Seed, Run.WithPictures, Fraction, Make, true);
        const std::string Case =
            QStringLiteral("mix %1, %2 at %3 %").arg(Seed).arg(QLatin1String(Name)).arg(Fraction * 100).toStdString();
        EXPECT_EQ(Ahead.Pages, Walk.Pages) << Case;
        const Relayout Again = relayout_of(Ahead);
        EXPECT_EQ(Again.Extra, 0) << Case << ": " << Again.Detail << "(the walk: " << Walk.Layouts << ")";
        EXPECT_LE(Ahead.WorkedOut, 2 * Ahead.Moving + detail::PREDICTION_REACH)
            << Case << ": " << Ahead.Moving << " items move on their pages";
        ++Edited;
        Moving += Walk.Layouts > 1 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(Moving * 4, Edited) << "the edits move breaks";
}

// Over the whole of each mix (no break of the writer's: one stretch) the pass leaves the breaks
// and picture sizes of the walk of one break a layout, and writes them, after the change that gives
// the tables their header rows, in one change. Most mixes take the walk several.
TEST_P(PageRulesOnGeneratedMixes, APassOverTheWholeMixSetsTheBreaksOfTheWalkLayingOutAsLittleAsItMust) {
  const Mixes Run = GetParam();
  int Moving = 0;
  for (std::uint32_t Seed = Run.FirstSeed; Seed <= Run.LastSeed; ++Seed) {
    const Counted Walk = counted_pass(*spaced_mix(Seed, Run.WithPictures), false);
    const Counted Ahead = counted_pass(*spaced_mix(Seed, Run.WithPictures), true);
    EXPECT_EQ(Ahead.Changes, Walk.Changes) << "mix " << Seed;
    EXPECT_EQ(Ahead.Pages, Walk.Pages) << "mix " << Seed;
    const Relayout Again = relayout_of(Ahead);
    EXPECT_LE(Again.Extra, 1) << "mix " << Seed << ": " << Again.Detail << "(the walk: " << Walk.Layouts << ")";
    Moving += Walk.Layouts > 2 ? 1 : 0;
  }
  EXPECT_GT(Moving * 2, int(Run.LastSeed - Run.FirstSeed + 1)) << "the walk sets breaks a layout at a time";
}

// Both rules over the whole of each mix as the editor, the preview and the exports run them
// (lay_out_pages_and_rows): the breaks, picture sizes, header rows, rows' spaces and pages of the
// page rules and then the rows rule run one after the other, written, after the change that gives
// the tables their header rows, in one change on every mix: a break the walk would set and take
// away again ends nothing the rules work out ahead. Run one after the other, the two write the
// rows' spaces and the breaks those move in changes of their own in half the mixes or more.
TEST_P(PageRulesOnGeneratedMixes, BothRulesOverTheWholeMixLeaveWhatTheTwoLeaveOneAfterTheOtherInOneChange) {
  const Mixes Run = GetParam();
  int Fewer = 0;
  int MoreThanOne = 0;
  std::string Detail;
  for (std::uint32_t Seed = Run.FirstSeed; Seed <= Run.LastSeed; ++Seed) {
    std::unique_ptr<QTextDocument> Apart = spaced_mix(Seed, Run.WithPictures);
    test::ChangesWatched ApartWatched;
    const FormatChangeRunner Watching = test::watching_runner(*Apart, ApartWatched);
    lay_out_pages(*Apart, Watching);
    keep_table_rows_whole(*Apart, Watching);
    std::unique_ptr<QTextDocument> Together = spaced_mix(Seed, Run.WithPictures);
    test::ChangesWatched Watched;
    lay_out_pages_and_rows(*Together, test::watching_runner(*Together, Watched));
    EXPECT_EQ(pages_of(*Together), pages_of(*Apart)) << "mix " << Seed;
    EXPECT_EQ(QString::fromLatin1(detail::computed_marks(*Together)).split(u'|'),
              QString::fromLatin1(detail::computed_marks(*Apart)).split(u'|'))
        << "mix " << Seed;
    const Relayout Again = test::relayout_of(Watched);
    if (Again.Extra > 1) {
      ++MoreThanOne;
      Detail += "mix " + std::to_string(Seed) + ": " + Again.Detail + "\n";
    }
    Fewer += Watched.Touched.size() < ApartWatched.Touched.size() ? 1 : 0;
  }
  const int Mixed = int(Run.LastSeed - Run.FirstSeed + 1);
  EXPECT_EQ(MoreThanOne, 0) << Detail;
  EXPECT_GE(Fewer * 2, Mixed) << "the rows rule spaces tables after the page rules";
}

// The rules as the editor runs them (the page rules, then the rows kept whole, from where the
// document changed) on Document, then Make at the prose Place picks and the rules again: the
// state they leave, and the one a pass over the whole edited document leaves on it.
std::pair<QStringList, QStringList> after_edit_and_whole(QTextDocument& Document,
                                                         const std::function<QTextBlock(QTextDocument&)>& Place,
                                                         const Edit& Make, test::ChangesWatched* Watched = nullptr) {
  PageRuleTracker Rules;
  Rules.lay_out_pages(Document);
  QTextCursor Cursor(Place(Document));
  Make(Cursor);
  Rules.lay_out_pages(Document, Watched != nullptr ? test::watching_runner(Document, *Watched) : FormatChangeRunner());
  const QStringList AfterEdit = pages_of(Document);
  clear_computed_layout(Document);
  lay_out_pages(Document);
  keep_table_rows_whole(Document);
  return {AfterEdit, pages_of(Document)};
}

const std::pair<const char*, Edit>* mix_edits() {
  static const std::pair<const char*, Edit> Edits[] = {
      {"a word typed", [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("more ")); }},
      {"a paragraph added",
       [](QTextCursor& Cursor) {
         Cursor.movePosition(QTextCursor::EndOfBlock);
         Cursor.insertBlock();
         Cursor.insertText(shapes::prose(3, 40));
       }},
      {"a paragraph removed",
       [](QTextCursor& Cursor) {
         Cursor.select(QTextCursor::BlockUnderCursor);
         Cursor.removeSelectedText();
       }},
      {nullptr, {}}};
  return Edits;
}

// A run of generated mixes and one of mix_edits(), by its place there. Each edit makes a case of
// its own: the three on ten mixes, each with two passes over the whole mix, take a case far too
// near its deadline on a busy machine.
struct MixesEdited {
  Mixes Run;
  int Which = 0;
};

void PrintTo(const MixesEdited& Case, std::ostream* Out) {
  PrintTo(Case.Run, Out);
  *Out << ", " << mix_edits()[Case.Which].first;
}

class PageRulesAfterAnEditOnGeneratedMixes : public testing::TestWithParam<MixesEdited> {};

// A word typed, a paragraph added and a paragraph removed at five places of each mix: the rules
// after the edit leave every break, picture size and page of a pass over the whole edited mix, and
// write what they set and take away, the spaces of the tables' rows too, in one change: a second
// one only where the layout does not bear out what they worked out ahead, for one edit in ten at
// most.
// Among them are edits that move by whole pages a heading that held a break, with the picture the
// rule made smaller a paragraph below it: the heading keeps its break as the picture is sized
// again for its new page.
TEST_P(PageRulesAfterAnEditOnGeneratedMixes, AfterAnEditTheRulesLeaveWhatAPassOverTheWholeMixLeaves) {
  const Mixes Run = GetParam().Run;
  const std::pair<const char*, Edit>& Made = mix_edits()[GetParam().Which];
  int Edits = 0;
  int MoreThanOne = 0;
  std::string Detail;
  for (std::uint32_t Seed = Run.FirstSeed; Seed <= Run.LastSeed; ++Seed) {
    for (const double Fraction : {0.01, 0.25, 0.5, 0.75, 0.99}) {
      std::unique_ptr<QTextDocument> Document = spaced_mix(Seed, Run.WithPictures);
      test::ChangesWatched Watched;
      const auto [AfterEdit, Whole] = after_edit_and_whole(
          *Document, [Fraction](QTextDocument& Edited) { return prose_at(Edited, Fraction); }, Made.second, &Watched);
      const std::string Case =
          QStringLiteral("mix %1, %2 at %3 %").arg(Seed).arg(QLatin1String(Made.first)).arg(Fraction * 100).toStdString();
      EXPECT_EQ(AfterEdit, Whole) << Case;
      ++Edits;
      if (test::relayout_of(Watched).Extra > 0) {
        ++MoreThanOne;
        Detail += Case + ": " + test::relayout_of(Watched).Detail + "\n";
      }
    }
  }
  EXPECT_LE(MoreThanOne * 10, Edits) << Detail;
}

// Enter at the start of a heading that holds the rules' break: the new empty paragraph takes
// the heading's format over, break and all. It prints nothing, and no step sets a break on it:
// the pass after the edit takes it away, as a pass over the whole text never sets it, or the
// heading would open its page an empty line lower.
TEST_P(PageRulesOnGeneratedMixes, EnterBeforeAHeadingThatHoldsABreakLeavesWhatAPassOverTheWholeMixLeaves) {
  const Mixes Run = GetParam();
  int Tried = 0;
  for (std::uint32_t Seed = Run.FirstSeed; Seed <= Run.LastSeed; ++Seed) {
    std::unique_ptr<QTextDocument> Document = spaced_mix(Seed, Run.WithPictures);
    const auto broken_heading = [](QTextDocument& Edited) {
      for (QTextBlock Block = Edited.begin(); Block.isValid(); Block = Block.next())
        if (Block.blockFormat().headingLevel() > 0 && Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY))
          return Block;
      return QTextBlock();
    };
    bool IsFound = false;
    const auto [AfterEdit, Whole] = after_edit_and_whole(
        *Document,
        [&](QTextDocument& Edited) {
          const QTextBlock Heading = broken_heading(Edited);
          IsFound = Heading.isValid();
          return IsFound ? Heading : Edited.lastBlock();
        },
        [&](QTextCursor& Cursor) {
          if (IsFound) Cursor.insertBlock();
        });
    if (!IsFound) continue;
    ++Tried;
    EXPECT_EQ(AfterEdit, Whole) << "mix " << Seed;
  }
  EXPECT_GT(Tried, 0);
}

// Whether the empty line the layout keeps after a table stands on a later page than its box's top
// somewhere in Document: the layout moved it on to the next page, its box left on the page before.
bool has_empty_line_after_a_table_past_its_box(QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  bool IsAfterTable = false;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextBlock Block = It.currentBlock();
    if (IsAfterTable && Block.isValid() && Block.length() <= 1 && Block.layout()->lineCount() > 0) {
      const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
      if (page_index_at(Top + Block.layout()->lineAt(0).y(), PageHeight) > page_index_at(Top, PageHeight)) return true;
    }
    IsAfterTable = qobject_cast<QTextTable*>(It.currentFrame()) != nullptr;
  }
  return false;
}

// A paragraph added near the top moves a table behind down to a page's foot, with a section's
// heading right behind it: the empty line the layout keeps after the table does not fit there and
// stands on the next page, lower than its box, which stays on the page the table ends on. The
// heading starts under that box, away from its text, and the walk works its break out ahead of
// the layout. A break behind that line starts from the page its box starts on, so the heading
// opens the next page; its check placed it from the page of the line instead, a page further,
// took the break away as not borne out and set it again, in changes of their own.
TEST(PageRulesAfterAnEdit, AHeadingBehindAnEmptyLineMovedOnFromATablesFootIsSetInOneChange) {
  struct Case {
    int MaxLines;  // of the sections' first paragraphs
    int Shift;     // of the tables' rows
    double Fraction;
  };
  const Case Cases[] = {{3, 6, 0.1}, {4, 4, 0.01}, {5, 3, 0.1}, {6, 7, 0.1}, {9, 5, 0.3}};
  for (const Case& C : Cases) {
    const std::string Name = "paragraphs of up to " + std::to_string(C.MaxLines) + " lines, tables shifted by " +
                             std::to_string(C.Shift) + ", a paragraph added at " + std::to_string(int(C.Fraction * 100)) +
                             " %";
    // Every odd section closes with a table, the next section's heading right behind it.
    const auto table = [&C](int Section) -> QString {
      if (Section % 2 == 0) return QString();
      QString Html = QStringLiteral("<table border='1' cellpadding='2'><tr><th>Activity</th><th>Cost</th></tr>");
      for (int Row = 0; Row < 2 + (C.Shift + Section * 5) % 9; ++Row)
        Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td></tr>").arg(Row).arg(Row * 250);
      return Html + QStringLiteral("</table>");
    };
    std::unique_ptr<QTextDocument> Document = laid_out(sections(8, C.MaxLines, table));
    test::ChangesWatched Watched;
    const auto [AfterEdit, Whole] = after_edit_and_whole(
        *Document, [&C](QTextDocument& Edited) { return prose_at(Edited, C.Fraction); }, mix_edits()[1].second,
        &Watched);
    EXPECT_EQ(AfterEdit, Whole) << Name;
    EXPECT_TRUE(has_empty_line_after_a_table_past_its_box(*Document)) << Name << ": what the case is about";
    EXPECT_EQ(test::relayout_of(Watched).Extra, 0) << Name << ": " << test::relayout_of(Watched).Detail;
  }
}

// The lines of Document that hold a picture and do not stand within their page's text: the
// layout leaves a line taller than that text where it starts, and print cuts off what falls in
// the margins. By block number and the line's top and bottom on its page.
std::vector<std::string> pictures_past_their_page(QTextDocument& Document) {
  const double PageHeight = Document.pageSize().height();
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  const double TextTop = std::round(Root.topMargin());
  const double TextBottom = PageHeight - std::round(Root.bottomMargin());
  std::vector<std::string> Past;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (!Block.text().contains(QChar(0xFFFC))) continue;
    const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
    for (int Line = 0; Line < Block.layout()->lineCount(); ++Line) {
      const QTextLine Each = Block.layout()->lineAt(Line);
      const int Page = page_index_at(Top + Each.y(), PageHeight);
      const double OnPage = Top + Each.y() - Page * PageHeight;
      if (OnPage < TextTop - 0.5 || OnPage + Each.height() > TextBottom + 0.5)
        Past.push_back("block " + std::to_string(Block.blockNumber()) + " from " + std::to_string(OnPage) + " to " +
                       std::to_string(OnPage + Each.height()));
    }
  }
  return Past;
}

// The picture at At keeps the size the writer gave it, Width x Height, in the text and in what is
// stored; and the text built from Html again, with a paragraph added in front of the picture,
// has the pages of a pass over the whole text and no picture past its page.
void expect_writers_size_and_a_whole_pass_after_an_edit(const QTextDocument& Document, int At, const QString& Html,
                                                        int Width, int Height, const std::string& Name) {
  QTextCursor Cursor(const_cast<QTextDocument*>(&Document));
  Cursor.setPosition(At + 1);
  const QTextImageFormat Format = Cursor.charFormat().toImageFormat();
  EXPECT_EQ(Format.width(), Width) << Name;
  EXPECT_EQ(Format.height(), Height) << Name;
  const QString Stored = stored_html::write(Document);
  EXPECT_TRUE(Stored.contains(QStringLiteral("width=\"%1\" height=\"%2\"").arg(Width).arg(Height))) << Name;
  std::unique_ptr<QTextDocument> Edited = laid_out(Html);
  const auto [AfterEdit, Whole] = after_edit_and_whole(
      *Edited, [](QTextDocument& In) { return prose_at(In, 0.0); }, mix_edits()[1].second);
  EXPECT_EQ(AfterEdit, Whole) << Name;
  EXPECT_EQ(pictures_past_their_page(*Edited), std::vector<std::string>()) << Name << ", after the edit";
}

// A picture on a line of its own that is taller than a page's text, below text of so many lines,
// the headings of a section right above it or not: at its own size its line would run on across
// the page's foot, and the margins would hide part of it. It is shown smaller to fit on a page
// whole: in the room left on its page where the picture rule's bounds allow, otherwise at the top
// of the next page as tall as a page's text. The size the writer gave it is what the text keeps
// and stores, and after an edit in front of it the pages are those of a pass over the whole text.
TEST(KeepPictureOnItsPage, APictureTallerThanAPagesTextIsShownSmallerToFitOnAPageWhole) {
  // On the small sheet a page's text is 272 px tall.
  constexpr int WIDTH = 200;
  constexpr int HEIGHT = 400;
  int InTheRoom = 0;
  int OnTheNextPage = 0;
  for (const bool UnderHeadings : {false, true}) {
    for (const int Lines : {0, 1, 2, 3, 5, 7, 9, 11}) {
      const std::string Name = std::to_string(Lines) + " lines above" + (UnderHeadings ? ", under headings" : "");
      QString Html = QStringLiteral("<p>Title</p>");
      if (Lines > 0) Html += paragraph(Lines);
      if (UnderHeadings) Html += heading(1, 1) + heading(3, 101);
      Html += QStringLiteral("<p><img src='chart.png' width='%1' height='%2'/></p>").arg(WIDTH).arg(HEIGHT);
      Html += paragraph(2) + heading(2, 2) + paragraph(3);
      std::unique_ptr<QTextDocument> Document = laid_out(Html);
      lay_out_pages(*Document);
      keep_table_rows_whole(*Document);
      EXPECT_EQ(pictures_past_their_page(*Document), std::vector<std::string>()) << Name;
      QTextBlock Picture = Document->begin();
      while (Picture.isValid() && !Picture.text().contains(QChar(0xFFFC))) Picture = Picture.next();
      ASSERT_TRUE(Picture.isValid()) << Name;
      const QTextLine Line = Picture.layout()->lineAt(0);
      const double Top = Document->documentLayout()->blockBoundingRect(Picture).top();
      const double PageHeight = Document->pageSize().height();
      // Never below the rule's least scale of a page's text.
      EXPECT_GE(Line.height(), MIN_PICTURE_SCALE * 271) << Name;
      if (page_index_at(Top + Line.y(), PageHeight) == page_index_at(Top, PageHeight)) {
        ++InTheRoom;
      } else {
        ++OnTheNextPage;
        EXPECT_NEAR(Top + Line.y() - page_index_at(Top + Line.y(), PageHeight) * PageHeight, 20, 0.5) << Name;
        EXPECT_GE(Line.height(), 270) << Name;
      }
      // The writer's size stays; a paragraph added in front moves it down its page, or on to the next.
      expect_writers_size_and_a_whole_pass_after_an_edit(*Document, Picture.position(), Html, WIDTH, HEIGHT, Name);
    }
  }
  EXPECT_GT(InTheRoom, 0);
  EXPECT_GT(OnTheNextPage, 0);
}

// A picture that shares its line with words (a caption behind it, words in front, or both in a
// larger type), so tall that the line would be taller than a page's text: the picture itself
// taller than that text, or as tall as a picture alone on its line may be, where only the depth
// of the words below the line's base takes the line past; the paragraph at the body's line height
// or at 138 %, below text of so many lines. The layout would leave that line across the page's
// foot and print would cut off what falls in the margins: the picture is shown smaller, in
// proportion, so that its line fits on a page whole. The size the writer gave it is what the text
// keeps and stores, and after an edit in front of it the pages are those of a pass over the whole
// text.
TEST(KeepPictureOnItsPage, APictureWhoseLineWithTheWordsBesideItIsTallerThanAPagesTextIsShownSmallerToFitOnAPage) {
  // On the small sheet a page's text is 272 px tall; a picture alone on its line may be 271.
  constexpr int WIDTH = 100;
  constexpr double TEXT_HEIGHT = 272;
  const struct {
    const char* Name;
    const char* Before;
    const char* After;
  } Besides[] = {
      {"a caption behind it", "", " Figure 1. Water budget."},
      {"words in front", "Budget: ", ""},
      {"both, in a larger type", "<span style='font-size:16pt'>Budget </span>",
       "<span style='font-size:16pt'> by district</span>"},
  };
  for (const int Height : {400, 271}) {
    for (const auto& Beside : Besides) {
      for (const char* LineHeight : {"", "line-height:138%"}) {
        for (const int Lines : {0, 2, 5, 11}) {
          const std::string Name = std::to_string(Height) + " px, " + Beside.Name + (*LineHeight ? ", at 138 %" : "") +
                                   ", " + std::to_string(Lines) + " lines above";
          QString Html = QStringLiteral("<p>Title</p>");
          if (Lines > 0) Html += paragraph(Lines);
          Html += QStringLiteral("<p style='%1'>%2<img src='chart.png' width='%3' height='%4'/>%5</p>")
                      .arg(QString::fromLatin1(LineHeight), QString::fromUtf8(Beside.Before))
                      .arg(WIDTH)
                      .arg(Height)
                      .arg(QString::fromUtf8(Beside.After));
          Html += paragraph(2) + heading(2, 2) + paragraph(3);
          std::unique_ptr<QTextDocument> Document = laid_out(Html);
          lay_out_pages(*Document);
          keep_table_rows_whole(*Document);
          EXPECT_EQ(pictures_past_their_page(*Document), std::vector<std::string>()) << Name;
          QTextBlock Picture = Document->begin();
          while (Picture.isValid() && !Picture.text().contains(QChar(0xFFFC))) Picture = Picture.next();
          ASSERT_TRUE(Picture.isValid()) << Name;
          const int At = Picture.position() + int(Picture.text().indexOf(QChar(0xFFFC)));
          // The words stay beside it, and it is made no smaller than its line needs.
          const QTextLine Line = Picture.layout()->lineForTextPosition(At - Picture.position());
          EXPECT_EQ(Line.textLength(), Picture.length() - 1) << Name;
          EXPECT_LE(Line.height(), TEXT_HEIGHT) << Name;
          EXPECT_GE(Line.height(), TEXT_HEIGHT - 2) << Name;
          // The writer's size stays; a paragraph added in front moves it down its page, or on to the next.
          expect_writers_size_and_a_whole_pass_after_an_edit(*Document, At, Html, WIDTH, Height, Name);
        }
      }
    }
  }
}

// A picture in a table's cell that would make its line taller than the room a cell's line gets
// on a page, in the first row, a later one, under a header row the table repeats, beside words,
// under words in its cell, or in a table inside a table, below text of so many lines: the layout
// leaves such a line where it starts, across the page's foot. It is shown smaller, in proportion,
// to stand on a page whole; the writer's size stays in the text and what is stored, and after an
// edit in front of it the pages are those of a pass over the whole text (the pass's copies lay
// its table out with the same sizes).
TEST(KeepPictureOnItsPage, APictureInATableCellStaysWholeOnItsPageAfterAnEditInFront) {
  // On the small sheet a page's text is 272 px tall.
  constexpr int WIDTH = 100;
  const struct {
    const char* Name;
    const char* Table;
  } Places[] = {
      {"in the first row", "<table border='1' cellpadding='2'><tr><td>PICTURE</td><td>Water</td></tr>"
                           "<tr><td>Wells</td><td>12</td></tr></table>"},
      {"in a later row", "<table border='1' cellpadding='2'><tr><td>Activity 1</td><td>250</td></tr>"
                         "<tr><td>Activity 2</td><td>500</td></tr><tr><td>PICTURE</td><td>Water</td></tr>"
                         "<tr><td>Activity 3</td><td>750</td></tr></table>"},
      {"under a repeated header row", "<table border='1' cellpadding='2'><thead><tr><th>Figure</th><th>Notes</th></tr>"
                                      "</thead><tr><td>Activity 1</td><td>250</td></tr><tr><td>PICTURE</td>"
                                      "<td>Water</td></tr><tr><td>Activity 2</td><td>500</td></tr></table>"},
      {"beside words", "<table border='1' cellpadding='2'><tr><td>Activity 1</td></tr>"
                       "<tr><td><p style='line-height:138%'>Figure 1: PICTURE by district</p></td></tr></table>"},
      {"under words in its cell, the row taller than a page",
       "<table border='1' cellpadding='2'><tr><td>Activity 1</td><td>250</td></tr><tr><td><p>Figure 1, the water "
       "budget</p><p>PICTURE</p></td><td>Water</td></tr><tr><td>Activity 2</td><td>500</td></tr></table>"},
      {"in a table inside a table", "<table border='1' cellpadding='2'><tr><td>Budgets</td></tr><tr><td><p>North</p>"
                                    "<table border='1' cellpadding='3' cellspacing='3'><tr><td>Wells</td></tr>"
                                    "<tr><td>PICTURE</td></tr></table></td></tr></table>"},
  };
  for (const int Height : {271, 272, 400, 544}) {
    for (const auto& Place : Places) {
      for (const int Lines : {0, 2, 5, 11}) {
        const std::string Name =
            std::to_string(Height) + " px, " + Place.Name + ", " + std::to_string(Lines) + " lines above";
        QString Html = QStringLiteral("<p>Title</p>");
        if (Lines > 0) Html += paragraph(Lines);
        Html += QString::fromLatin1(Place.Table)
                    .replace(QStringLiteral("PICTURE"),
                             QStringLiteral("<img src='chart.png' width='%1' height='%2'/>").arg(WIDTH).arg(Height));
        Html += paragraph(2) + heading(2, 2) + paragraph(3);
        std::unique_ptr<QTextDocument> Document = laid_out(Html);
        lay_out_pages(*Document);
        keep_table_rows_whole(*Document);
        EXPECT_EQ(pictures_past_their_page(*Document), std::vector<std::string>()) << Name;
        QTextBlock Picture = Document->begin();
        while (Picture.isValid() && !Picture.text().contains(QChar(0xFFFC))) Picture = Picture.next();
        ASSERT_TRUE(Picture.isValid()) << Name;
        const int At = Picture.position() + int(Picture.text().indexOf(QChar(0xFFFC)));
        expect_writers_size_and_a_whole_pass_after_an_edit(*Document, At, Html, WIDTH, Height, Name);
      }
    }
  }
}

// On generated mixes of the shapes proposals take, with now and then a table holding a picture
// in a cell (under a header row the table repeats or not, beside words or not, from a small one
// to one twice as tall as a page's text): no picture's line runs past its page, and after a
// paragraph added the rules leave what a pass over the whole text leaves.
TEST(KeepPictureOnItsPage, NoPictureInATableCellRunsPastItsPageOnGeneratedMixes) {
  int WithPictures = 0;
  for (std::uint32_t Seed = 1; Seed <= 14; ++Seed) {
    const int Height = 120 + int(Seed * 97) % 450;
    shapes::Furniture Small;
    Small.Picture = QStringLiteral("<table border='1' cellpadding='3'>%1<tr><td>Site %2</td><td>Plan</td></tr>"
                                   "<tr><td>%3<img src='chart.png' width='90' height='%4'/></td><td>Wells</td></tr>"
                                   "</table>")
                        .arg(Seed % 2 == 0 ? QStringLiteral("<thead><tr><th>Figure</th><th>Notes</th></tr></thead>")
                                           : QString())
                        .arg(Seed)
                        .arg(Seed % 3 == 0 ? QStringLiteral("Figure %1: ").arg(Seed) : QString())
                        .arg(Height);
    Small.WordsMin = 5;
    Small.WordsMax = 60;
    Small.ListWords = 9;
    const QString Html = shapes::mixed_proposal_html(Seed, 14, Small);
    // Some mixes have no pictures.
    if (!Html.contains(QStringLiteral("<img"))) continue;
    ++WithPictures;
    std::unique_ptr<QTextDocument> Document = laid_out(Html);
    size_headings_as_printed(*Document);
    space_blocks_as_printed(*Document);
    lay_out_pages(*Document);
    keep_table_rows_whole(*Document);
    EXPECT_EQ(pictures_past_their_page(*Document), std::vector<std::string>()) << "mix " << Seed;
    std::unique_ptr<QTextDocument> Edited = laid_out(Html);
    size_headings_as_printed(*Edited);
    space_blocks_as_printed(*Edited);
    const auto [AfterEdit, Whole] = after_edit_and_whole(
        *Edited, [](QTextDocument& In) { return prose_at(In, 0.3); }, mix_edits()[1].second);
    EXPECT_EQ(AfterEdit, Whole) << "mix " << Seed;
    EXPECT_EQ(pictures_past_their_page(*Edited), std::vector<std::string>()) << "mix " << Seed << ", after the edit";
  }
  EXPECT_GE(WithPictures, 8);
}

// The Word export writes a picture taller than a page's text at the size the writer gave it (the
// height in its own proportions, as it writes every picture), alone on its line or with a caption
// beside it: only the page layout shows it smaller, on its own pages.
TEST(KeepPictureOnItsPage, TheWordExportKeepsTheWritersSizeOfAPictureTallerThanAPage) {
  QImage Image(30, 90, QImage::Format_RGB32);
  Image.fill(Qt::blue);
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  for (const QString& Beside : {QString(), QStringLiteral(" Figure 1. Water budget.")}) {
    Proposal Record;
    Record.ContentHtml = QStringLiteral("<p>Words in front.</p><p><img src='data:image/png;base64,%1' width='400' "
                                        "height='1200'/>%2</p><p>Words behind.</p>")
                             .arg(QString::fromLatin1(Png.toBase64()), Beside);
    const docx::Document Doc = docx_exporter::build_docx(Record);
    EXPECT_EQ(Doc.body().xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cx")),
              QStringList({QString::number(400 * 9525)}))
        << Beside.toStdString();
    EXPECT_EQ(Doc.body().xpath_strings(QStringLiteral(".//wp:inline/wp:extent/@cy")),
              QStringList({QString::number(1200 * 9525)}))
        << Beside.toStdString();
  }
}

// The Word 2003 XML file of the corpus (two tables, a header and footer with page fields) as the
// import reads it, on its own page set-up and on the small sheet: after a line typed, a paragraph
// added or removed anywhere, the rules leave what a pass over the whole edited text leaves.
TEST(PageRulesAfterAnEdit, LeaveTheWordXmlFileOfTheCorpusAsAPassOverItsWholeText) {
  const ImportedProposal Imported =
      import_proposal_document(test::corpus_path(QStringLiteral("doc/tika_testWORDML_tableInsideParagraph.doc")));
  ASSERT_FALSE(Imported.ContentHtml.isEmpty());
  std::vector<std::pair<const char*, Edit>> Edits{{"lines typed", [](QTextCursor& Cursor) { Cursor.insertText(words(2)); }}};
  for (const std::pair<const char*, Edit>* E = mix_edits(); E->first != nullptr; ++E) Edits.push_back(*E);
  for (const bool OnItsOwnPages : {true, false}) {
    for (const std::pair<const char*, Edit>& Made : Edits) {
      {
        for (int Step = 0; Step <= 10; ++Step) {
          const double Fraction = 0.01 + Step * 0.098;
          Proposal Record;
          apply_source_page_setup(Record, Imported);
          Record.ContentHtml = Imported.ContentHtml;
          Record.PreserveSourceFormatting = Imported.PreserveSourceFormatting;
          std::unique_ptr<QTextDocument> Document = build_print_document(Record);
          if (OnItsOwnPages) {
            set_on_sheet(*Document, Record);
          } else {
            test::set_small_sheet(*Document);
          }
          const auto place = [Fraction](QTextDocument& Edited) {
            QTextBlock Block = Edited.findBlockByNumber(int((Edited.blockCount() - 1) * Fraction));
            while (Block.isValid() && Block.text().trimmed().isEmpty()) Block = Block.next();
            return Block.isValid() ? Block : Edited.lastBlock();
          };
          const auto [AfterEdit, Whole] = after_edit_and_whole(*Document, place, Made.second);
          EXPECT_EQ(AfterEdit, Whole) << (OnItsOwnPages ? "its own pages, " : "small sheet, ") << Made.first << " at "
                                      << Fraction * 100 << " %";
        }
      }
    }
  }
}

// Where every root item stands on its page, as the memo keeps it, measured on the layout at hand.
std::vector<PageRuleMemo::Place> places_measured(QTextDocument& Document) {
  std::vector<PageRuleMemo::Place> Places;
  const double PageHeight = Document.pageSize().height();
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    QTextFrame* Frame = It.currentFrame();
    const double Top = Frame != nullptr ? Document.documentLayout()->frameBoundingRect(Frame).top()
                                        : Document.documentLayout()->blockBoundingRect(It.currentBlock()).top();
    const int Start = Frame != nullptr ? Frame->firstPosition() : It.currentBlock().position();
    const int Page = page_index_at(Top, PageHeight);
    Places.push_back({Document.characterCount() - Start, Top - Page * as_laid_out(PageHeight), Page});
  }
  return Places;
}

std::string describe_places(const std::vector<PageRuleMemo::Place>& Kept, const std::vector<PageRuleMemo::Place>& Measured) {
  if (Kept.size() != Measured.size())
    return "the memo keeps " + std::to_string(Kept.size()) + " items of " + std::to_string(Measured.size());
  for (std::size_t Item = 0; Item < Kept.size(); ++Item) {
    const PageRuleMemo::Place& A = Kept[Item];
    const PageRuleMemo::Place& B = Measured[Item];
    if (A.FromEnd != B.FromEnd || A.TopOnPage != B.TopOnPage || A.Page != B.Page)
      return "item " + std::to_string(Item) + ": kept " + std::to_string(A.FromEnd) + " at " + std::to_string(A.TopOnPage) +
             " on page " + std::to_string(A.Page) + ", measured " + std::to_string(B.FromEnd) + " at " +
             std::to_string(B.TopOnPage) + " on page " + std::to_string(B.Page);
  }
  return {};
}

// A series of edits on each mix, each followed by the rules as the editor runs them (the page
// rules and the rows kept whole, from where the edit reached, with the memo the pass before
// left): however little of it the pass measures again, the memo it leaves holds where every item
// of the root frame stands, so the next pass decides from the pages as they are.
TEST(PageRuleMemoAfterEdits, HoldsWhereEveryItemStandsAfterEachEditOfASeries) {
  const Edit word_typed = [](QTextCursor& Cursor) { Cursor.insertText(QStringLiteral("more words ")); };
  const Edit paragraph_added = paragraph_added_of(shapes::prose(3, 40));
  const Edit paragraph_removed = remove_paragraph;
  const std::pair<double, Edit> Series[] = {{0.99, word_typed},      {0.5, paragraph_added}, {0.97, paragraph_added},
                                            {0.25, paragraph_removed}, {0.75, word_typed},    {0.01, paragraph_added},
                                            {0.6, paragraph_removed},  {0.99, paragraph_removed}};
  for (const bool WithPictures : {false, true}) {
    for (std::uint32_t Seed = 1; Seed <= 8; ++Seed) {
      std::unique_ptr<QTextDocument> Document = spaced_mix(Seed, WithPictures);
      PageRuleMemo Memo;
      lay_out_pages(*Document, {}, 0, &Memo);
      keep_table_rows_whole(*Document, {}, 0, &Memo);
      int Step = 0;
      for (const auto& [Fraction, Make] : Series) {
        int From = Document->characterCount();
        QObject Watching;
        qz::connect(Document.get(), &QTextDocument::contentsChange, &Watching, [&](int Position, int, int Added) {
          From = std::min(From, Position);
          Memo.UnchangedTail = std::min(Memo.UnchangedTail, std::max(Document->characterCount() - (Position + Added), 0));
        });
        QTextCursor Cursor(prose_at(*Document, Fraction));
        Make(Cursor);
        QObject::disconnect(Document.get(), nullptr, &Watching, nullptr);
        lay_out_pages(*Document, {}, std::max(From, 1), &Memo);
        keep_table_rows_whole(*Document, {}, std::max(From, 1), &Memo);
        EXPECT_EQ(describe_places(Memo.Places, places_measured(*Document)), std::string())
            << "mix " << Seed << (WithPictures ? " with pictures" : "") << ", edit " << Step << " at " << Fraction * 100
            << " %";
        ++Step;
      }
    }
  }
}

// Every suite of generated mixes runs on these.
const Mixes MIX_RUNS[] = {{1, 10, false}, {11, 20, false}, {21, 30, false}, {31, 40, false},
                          {1, 10, true},  {11, 20, true},  {21, 30, true},  {31, 40, true}};

std::string name_of(const Mixes& Run) {
  return QStringLiteral("%1Seeds%2To%3")
      .arg(Run.WithPictures ? QStringLiteral("WithPictures") : QStringLiteral("Prose"))
      .arg(Run.FirstSeed)
      .arg(Run.LastSeed)
      .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Mixes, PageRulesOnGeneratedMixes, testing::ValuesIn(MIX_RUNS),
                         [](const testing::TestParamInfo<Mixes>& Info) { return name_of(Info.param); });

std::vector<MixesEdited> mixes_each_edited() {
  std::vector<MixesEdited> Cases;
  for (const Mixes& Run : MIX_RUNS)
    for (int Which = 0; mix_edits()[Which].first != nullptr; ++Which) Cases.push_back({Run, Which});
  return Cases;
}

// Its name in CamelCase: "a word typed" is AWordTyped.
std::string camel_case(const char* Words) {
  std::string Name;
  bool IsWordStart = true;
  for (const char* C = Words; *C != 0; ++C) {
    if (*C == ' ') {
      IsWordStart = true;
      continue;
    }
    Name += IsWordStart ? char(std::toupper(static_cast<unsigned char>(*C))) : *C;
    IsWordStart = false;
  }
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Mixes, PageRulesAfterAnEditOnGeneratedMixes, testing::ValuesIn(mixes_each_edited()),
                         [](const testing::TestParamInfo<MixesEdited>& Info) {
                           return name_of(Info.param.Run) + camel_case(mix_edits()[Info.param.Which].first);
                         });


// A page whose height is not a whole number of the layout's units: the layout cuts it to its
// unit, so its pages drift from whole multiples of the height as given, a unit a page. A break
// before a paragraph sends a table of one row behind it to the next page, the second or one many
// pages down, where it is asked to start a few units either side of where the layout starts
// sending it on once more: the table is placed ahead where the layout then has it.
TEST(PageRulesAheadOfTheLayout, PlaceATableAheadAtAPageFootOnPagesTheLayoutCutsToItsUnit) {
  for (const int Parts : {0, 12}) {
    const std::string Case = std::to_string(Parts) + " pages in front: ";
    QString Html;
    for (int Page = 0; Page < Parts; ++Page) Html += QStringLiteral("<p style='page-break-after:always'>Part %1</p>").arg(Page);
    Html += QStringLiteral("<p>Introduction</p><p>The plan follows.</p><p>Plan</p>"
                           "<table border='0' cellpadding='6' width='100%'><tr><td><b>PLAN</b></td></tr></table>"
                           "<p>After the plan.</p>");
    const std::unique_ptr<QTextDocument> Document = laid_out(Html);
    // Nine tenths of a unit over a whole number of them.
    Document->setPageSize(QSizeF(Document->pageSize().width(), (std::floor(Document->pageSize().height() * 64.0) + 0.9) / 64.0));
    Document->pageCount();
    const std::vector<detail::RootItem> Items = detail::root_items(*Document);
    const auto Table = std::find_if(Items.begin(), Items.end(), [](const detail::RootItem& Item) { return Item.Frame != nullptr; });
    ASSERT_NE(Table, Items.end());
    const std::size_t TableItem = std::size_t(Table - Items.begin());
    const std::size_t Broken = TableItem - 2;
    ASSERT_EQ(Items[Broken].Block.text(), QStringLiteral("The plan follows."));
    const QAbstractTextDocumentLayout& Layout = *Document->documentLayout();
    const double PageHeight = Document->pageSize().height();
    const auto page_of = [&](double Y) { return int(std::floor(Y / PageHeight)); };
    const auto set_top_margin = [&](double Margin) {
      QTextBlockFormat Format = Items[TableItem - 1].Block.blockFormat();
      Format.setTopMargin(Margin);
      QTextCursor(Items[TableItem - 1].Block).setBlockFormat(Format);
      Document->pageCount();
    };
    const auto set_break = [&](bool IsBreak) {
      detail::set_computed_break(Items[Broken], IsBreak, [&](const std::function<void(QTextCursor&)>& Change) {
        QTextCursor Cursor(Document.get());
        Change(Cursor);
      });
      Document->pageCount();
    };
    const auto table_top = [&] { return Layout.frameBoundingRect(Items[TableItem].Frame).top(); };
    const auto is_sent_on = [&] { return page_of(table_top()) != page_of(Layout.blockBoundingRect(Items[Broken].Block).top()); };
    // The first whole pixel of margin in front of the table that sends it on behind the break.
    set_break(true);
    int SendsOn = 0;
    for (set_top_margin(0); !is_sent_on() && SendsOn < 1000; set_top_margin(++SendsOn)) {
    }
    ASSERT_TRUE(SendsOn > 0 && SendsOn < 1000) << Case;
    set_break(false);
    int Placed = 0;
    int SentOn = 0;
    for (int Units = -72; Units <= 8; ++Units) {
      set_top_margin(SendsOn + Units / 64.0);
      RehearsedTables Tables;
      detail::PagePrediction Prediction(*Document, Items, detail::page_band(*Document), Tables);
      const std::optional<std::vector<detail::BlockPlace>> Places = Prediction.place(Broken, TableItem, {Broken});
      set_break(true);
      const detail::LayoutUnits Laid = detail::to_layout_units(table_top());
      const bool IsSentOn = is_sent_on();
      set_break(false);
      if (!Places || Places->size() != 3) continue;
      ++Placed;
      if (IsSentOn) ++SentOn;
      EXPECT_EQ((*Places)[2].Top, Laid) << Case << Units << " units from the first pixel that sends the table on";
    }
    EXPECT_GT(SentOn, 0) << Case;
    EXPECT_GT(Placed, SentOn) << Case;
  }
}

}  // namespace
}  // namespace qz::print_layout
