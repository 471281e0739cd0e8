/*
 * Tests how a proposal template is applied to a document already in the editor: repeated sections
 * merged, sections ordered and numbered as the template has them, the Contents page written, and
 * the whole change taken back by one undo. Most tests load HTML through the fixture, call
 * template_apply functions on the editor or its document, then read the result back through
 * headings, section bodies or toHtml(). Two tests hold a reference to compare with: the one-walk
 * merge is checked against a plain merge by repeated passes, and an application made on a worker
 * thread's copy against the same application made in place. load() has to come before the edit
 * under test, because it empties the undo stacks that the undo checks rely on.
 */
#include "screens/proposal_maker/templates/apply.h"

#include "models/ngo_profile.h"
#include "screens/editor_fixture.h"
#include "services/document/clone.h"
#include "services/document/contents_page.h"
#include "services/document/edit_block.h"
#include "services/document/proposal_sections.h"
#include "services/document/section_move.h"
#include "services/visuals/document_visuals.h"
#include "services/templates/document.h"
#include "services/templates/fixtures.h"
#include "utils/text.h"
#include "support/writers_break.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <map>
#include <tuple>
#include <optional>
#include <utility>
#include <vector>

namespace qz {
namespace {

using template_test::make_template;
using template_test::u8;
namespace ta = template_apply;
namespace td = template_document;

// Each top-level section's written text by its heading without number.
std::map<QString, QString> written_by_section(const QTextDocument& Document) {
  // Keys lose their heading number, so the map compares equal when sections are renumbered or
  // reordered. Two sections of the same name share one key and the later overwrites the earlier,
  // so compare maps only for documents without repeats.
  std::map<QString, QString> Written;
  for (const QTextBlock& Heading : ta::detail::top_level_blocks(Document)) {
    const QString Body = proposal_sections::text_between(Document, Heading.position() + Heading.length(),
                                                         section_move::section_end(Document, Heading));
    Written[ta::strip_heading_number(Heading.text())] = proposal_sections::written_text(Body);
  }
  return Written;
}

// A block's length counts its closing paragraph mark, so position plus length is where the first
// block after the heading starts. The text comes back raw, with U+2029 between paragraphs, which
// the tests below match on.
QString body_of(const QTextDocument& Document, const QTextBlock& Heading) {
  return proposal_sections::text_between(Document, Heading.position() + Heading.length(),
                                         section_move::section_end(Document, Heading));
}

class TemplateApplyTest : public template_test::StoreTest {
 protected:
  void SetUp() override { Editor = test::make_editor(); }
  QTextDocument& doc() { return *Editor->document(); }
  // Emptying the stacks makes the loaded text the state that undo ends at. A test can then call
  // undo() once and read isUndoAvailable() as false to show that the edit under test was a single
  // step.
  void load(const QString& Html) {
    Editor->setHtml(Html);
    Editor->document()->clearUndoRedoStacks();
  }
  // Lists level-1 headings with their numbers as they stand. A Contents heading does not appear:
  // KeepsOneContentsPage expects just "1. Aims" and "2. Plan" while a Contents page is in the
  // document.
  QStringList top_level_texts() {
    QStringList Texts;
    for (const QTextBlock& Block : ta::detail::top_level_blocks(doc())) Texts << Block.text();
    return Texts;
  }
  // Appends Text as a paragraph at the end of the section whose heading reads Heading.
  void write_into(const QString& Heading, const QString& Text) {
    // Heading must match exactly once the number is stripped, case included. The function returns
    // right after inserting, so with repeated names the first section gets the text. A name that
    // is not found records a failure but lets the test run on.
    for (const QTextBlock& Block : ta::detail::top_level_blocks(doc())) {
      if (ta::strip_heading_number(Block.text()) != Heading) continue;
      Editor->cursor_in_fresh_block(section_move::section_end(doc(), Block)).insertText(Text);
      return;
    }
    ADD_FAILURE() << "no section " << Heading.toStdString();
  }
  // Gives no page size, so no cover is fitted here. A test that needs one calls ta::apply_template
  // itself, as the worker-thread test does.
  ApplyResult apply(const ProposalTemplate& Template) {
    return ta::apply_template(*Editor, Template, Profile, nullptr, Theme, u8("Clean water"), &Store);
  }
  std::unique_ptr<ProposalEditor> Editor;
  NGOProfile Profile;
};

TEST_F(TemplateApplyTest, MergeMovesWrittenBodiesAndPicturesUnderTheFirstCopy) {
  const QString Picture = u8("<p><img src=\"") + write_file(u8("pic.png"), "x") + u8("\" width=\"20\" height=\"20\"></p>");
  load(u8("<h1>Budget</h1><p>Keep</p><h1>Risks</h1><p>r</p><h2>Budget</h2><p>sub</p><h1>4. Budget</h1><p>One</p>"
          "<p>Two</p><table border=\"1\"><tr><td>cell</td></tr></table><h1>Budget!</h1>") +
       Picture + u8("<h1>budget</h1><p>\U0001F4CB Guide \u2014 write</p>") + Picture);
  // The returned names are those of the copies, not of the section kept, in document order. The
  // number is dropped but the spelling stays, so "4. Budget", "Budget!" and "budget" come back as
  // three different strings.
  const QStringList Merged = ta::merge_duplicate_sections(*Editor);
  EXPECT_EQ(Merged, (QStringList{u8("Budget"), u8("Budget!"), u8("budget")}));
  EXPECT_EQ(top_level_texts(), (QStringList{u8("Budget"), u8("Risks")}));
  const QTextBlock Budget = ta::detail::top_level_blocks(doc()).front();
  const QTextBlock Risks = ta::detail::top_level_blocks(doc())[1];
  const QString Body = body_of(doc(), Budget);
  EXPECT_TRUE(Body.startsWith(u8("Keep\u2029One\u2029Two"))) << Body.toStdString();
  // The picture-only copy kept its picture; the untouched template copy left nothing.
  EXPECT_EQ(Body.count(QChar(QChar::ObjectReplacementCharacter)), 1);
  // Two pictures were loaded and one is left: the last copy holds a guide line besides its
  // picture, counts as untouched template text, and is dropped together with that picture.
  EXPECT_FALSE(Body.contains(u8("Guide")));
  const QTextCursor Cell = doc().find(u8("cell"));
  // Finding the word "cell" would not be enough, since a merge that flattened the table to text
  // would pass. The cursor has to be inside a real table, and that table has to stand before
  // Risks.
  EXPECT_NE(Cell.currentTable(), nullptr);
  EXPECT_LT(Cell.position(), Risks.position());
  // The level-2 repeat stays inside Risks, unmerged, and no empty heading is left at the end.
  EXPECT_TRUE(body_of(doc(), Risks).contains(u8("sub")));
  EXPECT_FALSE(doc().lastBlock().blockFormat().headingLevel() > 0 && doc().lastBlock().text().isEmpty());
  // A second merge finds nothing. It must not add an undo step either, or the undo below would
  // take back that step and leave two headings instead of the loaded five: Budget, Risks and the
  // three copies. The level-2 Budget is not counted.
  EXPECT_TRUE(ta::merge_duplicate_sections(*Editor).isEmpty());
  doc().undo();
  EXPECT_EQ(top_level_texts().size(), 5);
}

// Headings that hold no letter, the empty lines a layout gives a heading's size and a sheet's
// share; by block number, for the message.
QStringList empty_headings(const QTextDocument& Document) {
  // Walks the blocks of every heading level, those in table cells included. The zero-width space
  // is taken out first, so a heading that holds nothing else counts as empty too.
  QStringList Found;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.blockFormat().headingLevel() > 0 && text::strip(QString(Block.text()).remove(QChar(0x200B))).isEmpty())
      Found << u8("block %1").arg(Block.blockNumber());
  }
  return Found;
}

// A repeat moved under its first copy leaves no empty heading where it went in, whatever its body
// ends with before the next heading; an imported repeat of empty writing places only (a
// zero-width space each) is dropped like an empty one, and one that holds more moves whole.
TEST_F(TemplateApplyTest, AMergeLeavesNoEmptyHeadingAndDropsCopiesOfEmptyWritingPlaces) {
  const QString Place = u8("<p>\u200B</p>");
  struct Case {
    const char* Name;
    QString Html;
    QString FirstBody;  // the first copy's paragraphs that hold anything after the merge, joined by '|'
  };
  const std::vector<Case> Cases{
      {"a written repeat before another heading",
       u8("<h1>1. Budget</h1><p>Keep</p><h1>2. Budget</h1><p>One</p><p align=\"center\">Two</p><h1>Risks</h1><p>r</p>"),
       u8("Keep|One|Two")},
      {"a repeat that ends with a table",
       u8("<h1>Budget</h1><p>Keep</p><h1>Budget</h1><p>One</p><table border=\"1\"><tr><td>cell</td></tr></table>"
          "<h1>Risks</h1><p>r</p>"),
       u8("Keep|One|cell")},
      {"a repeat that ends with a list",
       u8("<h1>Budget</h1><p>Keep</p><h1>Budget</h1><ul><li>a</li><li>b</li></ul><h1>Risks</h1>"), u8("Keep|a|b")},
      {"repeats of empty writing places", u8("<h1>1. Budget</h1>") + Place + u8("<h1>2. Budget</h1>") + Place + Place +
                                              u8("<h1>3. Budget</h1>") + Place + u8("<h1>Risks</h1>") + Place,
       u8("\u200B")},
      {"empty writing places beside a table shell",
       u8("<h1>1. Budget</h1>") + Place + u8("<h1>2. Budget</h1>") + Place +
           u8("<table border=\"1\"><tr><td>Activity</td></tr></table><h1>Risks</h1>") + Place,
       u8("\u200B|\u200B|Activity")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    load(C.Html);
    ta::merge_duplicate_sections(*Editor);
    EXPECT_EQ(top_level_texts().size(), 2) << top_level_texts().join(u8(" / ")).toStdString();
    // The body comparison below skips empty parts and so cannot see a stray blank heading; this
    // check can.
    EXPECT_EQ(empty_headings(doc()).join(u8(", ")).toStdString(), "");
    const QTextBlock First = ta::detail::top_level_blocks(doc()).front();
    // Qt marks cell starts and table ends with U+FDD0 and U+FDD1 rather than a paragraph mark.
    // Splitting at those as well makes a cell's text a part of its own, as in "Keep|One|cell".
    static const QRegularExpression Breaks(u8("[\u2029\uFDD0\uFDD1]+"));
    EXPECT_EQ(body_of(doc(), First).split(Breaks, Qt::SkipEmptyParts).join(u'|').toStdString(),
              C.FirstBody.toStdString());
  }
}

// The merge as first written: after every merge the whole document is searched again for the
// first heading that repeats an earlier one, comparing it with every heading before it. Plain and
// slow; the merge made in one walk must leave the same document and give the same names.
QStringList merge_by_passes(QTextDocument& Document, const ta::FreshBlock& Fresh) {
  // Finds the first heading that repeats an earlier one and pairs it with the earliest heading it
  // matches. That choice matters because matching does not carry over: "Budget narrative" and
  // "Budget justification" can each match "Budget" without matching one another, so "Budget" goes
  // to whichever of them stands first.
  const auto FirstPair = [&Document]() -> std::optional<std::pair<QTextBlock, QTextBlock>> {
    std::vector<QTextBlock> Seen;
    for (const QTextBlock& Block : ta::detail::top_level_blocks(Document)) {
      const QString Words = ta::strip_heading_number(Block.text());
      for (const QTextBlock& Earlier : Seen) {
        if (proposal_sections::is_same_section(Words, ta::strip_heading_number(Earlier.text())))
          return std::pair{Earlier, Block};
      }
      Seen.push_back(Block);
    }
    return std::nullopt;
  };
  QStringList Merged;
  // Each merge takes away one heading, so n headings allow at most n - 1 merges and the last pass
  // finds no pair. The bound also ends the loop if a removal ever failed to take its heading away.
  const std::size_t Limit = ta::detail::top_level_blocks(Document).size();
  for (std::size_t Pass = 0; Pass < Limit; ++Pass) {
    const auto Pair = FirstPair();
    if (!Pair) break;
    const auto& [Keeper, Duplicate] = *Pair;
    // Kept as a plain position because the edits below change the document. Keeper stands before
    // Duplicate, so removing Duplicate does not shift it.
    const int KeeperPosition = Keeper.position();
    const int BodyStart = Duplicate.position() + Duplicate.length();
    const int DuplicateEnd = section_move::section_end(Document, Duplicate);
    // When the duplicate's heading is the last block there is no body, and BodyStart is not below
    // DuplicateEnd. The body is then empty and the copy is simply removed.
    const QString Body = BodyStart < DuplicateEnd ? proposal_sections::text_between(Document, BodyStart, DuplicateEnd)
                                                  : QString();
    // Zero-width spaces are taken out first so that empty writing places do not count as writing.
    // A picture has no text and shows up as an object replacement character, so it is looked for
    // separately; without that, a copy holding just a picture would be lost.
    const bool HasOwnContent = !proposal_sections::written_text(QString(Body).remove(QChar(0x200B))).isEmpty() ||
                               Body.contains(QChar(QChar::ObjectReplacementCharacter));
    QTextDocumentFragment Fragment;
    if (HasOwnContent && !ta::detail::is_untouched_template_section(Document, Duplicate)) {
      QTextCursor Cursor(&Document);
      // Elsewhere than at the document's end, DuplicateEnd is where the next heading starts and
      // the character before it is the body's last paragraph mark. If a body "One" runs from 10 to
      // 14 with its mark, 10 to 13 is selected; taking the mark too would give the fragment an
      // extra block at its end. At the document's end no mark follows, so nothing is cut off.
      Cursor.setPosition(BodyStart);
      // Up to the end of the body's last block, short of the next heading's paragraph mark.
      Cursor.setPosition(DuplicateEnd >= Document.characterCount() - 1 ? DuplicateEnd : DuplicateEnd - 1,
                         QTextCursor::KeepAnchor);
      Fragment = Cursor.selection();
    }
    // The name, like the fragment above, has to be read before the next line removes the section
    // they come from.
    Merged.append(ta::strip_heading_number(Duplicate.text()));
    section_move::remove_range(Document, Duplicate.position(), DuplicateEnd);
    if (!Fragment.isEmpty()) {
      // The keeper's block is looked up again by position, and its section's end is measured after
      // the removal, so that the body goes in at a place valid in the shortened document.
      const QTextBlock KeeperBlock = Document.findBlock(KeeperPosition);
      QTextCursor Into = Fresh(section_move::section_end(Document, KeeperBlock));
      Into.insertFragment(Fragment);
    }
  }
  return Merged;
}

// Sections headed by Names in turn (with a number on every third), each with two paragraphs and,
// on every fourth, a table; every other one is followed by a section of its own name.
QString cycled_sections_html(int Sections, const QStringList& Names) {
  // Index 2 gives a numbered heading, "3. " and the third name; Index 3 gives a section with a
  // table. Even indexes add a "Visit report" section whose number makes its name unique, so these
  // stand between the repeats and are not merged. With 40 sections that makes 60 level-1 headings.
  QString Html;
  for (int Index = 0; Index < Sections; ++Index) {
    const QString& Name = Names[Index % Names.size()];
    Html += Index % 3 == 2 ? u8("<h1>%1. %2</h1>").arg(Index % 9 + 1).arg(Name) : u8("<h1>%1</h1>").arg(Name);
    // arg() fills every occurrence of the lowest marker, so one Name and one Index serve both
    // paragraphs. The index makes each section's text different, and a body moved to the wrong
    // place or in the wrong order shows in the comparison.
    Html += u8("<p>%1 one, part %2.</p><p>%1 two, part %2.</p>").arg(Name).arg(Index);
    if (Index % 4 == 3) Html += u8("<table border=\"1\"><tr><td>cell %1</td></tr></table>").arg(Index);
    if (Index % 2 == 0) Html += u8("<h1>Visit report %1</h1><p>Seen on visit %1.</p>").arg(Index);
  }
  return Html;
}

TEST_F(TemplateApplyTest, TheMergeInOneWalkLeavesWhatTheMergeByPassesLeft) {
  const QStringList Names{u8("Budget"), u8("Risks"), u8("Timeline"), u8("Problem Statement"), u8("Team"),
                          u8("Need statement"), u8("Work plan")};
  const std::vector<std::pair<const char*, QString>> Cases{
      {"no heading", u8("<p>Only text.</p><p>More.</p>")},
      {"no repeat", u8("<h1>Budget</h1><p>b</p><h1>Risks</h1><p>r</p>")},
      {"pairs in between one another",
       u8("<h1>Budget</h1><p>b1</p><h1>Risks</h1><p>r1</p><h1>2. Budget</h1><p>b2</p><h1>Risk assessment</h1>"
          "<p>r2</p><h2>Budget</h2><p>sub</p><h1>Budget</h1><p>b3</p><h1>Risks</h1><p>r3</p>")},
      {"names that each repeat a third but not one another",
       u8("<h1>Budget narrative</h1><p>n1</p><h1>Budget justification</h1><p>j1</p><h1>Budget</h1><p>b</p>"
          "<h1>Budget narrative</h1><p>n2</p><h1>Budget justification</h1><p>j2</p>")},
      {"template copies, empty copies and pictures",
       u8("<h1>Objectives</h1><p>o</p><h1>Objectives</h1><p>\U0001F4CB Guide \u2014 write</p>"
          "<h1>Goals and objectives</h1><h1>Timeline</h1><p>t</p><h1>Work plan</h1><p>w</p>"
          "<h1>Schedule</h1><p><img src=\"") +
           write_file(u8("pic.png"), "x") + u8("\" width=\"20\" height=\"20\"></p>")},
      {"a Contents heading and a blank heading between them",
       u8("<h1>Summary</h1><p>s</p><h1>Team</h1><p>t</p><h1>Contents</h1><p>c</p><h1> </h1><p>after blank</p>"
          "<h1>Summary</h1><p>s2</p><h1>Team</h1><p>t2</p><table border=\"1\"><tr><td>x</td></tr></table>")},
      {"an import's empty writing places, alone and beside a table shell",
       u8("<h1>1. Budget</h1><p>\u200B</p><h1>Risks</h1><p>\u200B</p><h1>2. Budget</h1><p>\u200B</p><p>\u200B</p>"
          "<h1>3. Budget</h1><p>\u200B</p><table border=\"1\"><tr><td>Activity</td></tr></table><h1>2. Risks</h1>"
          "<p>\u200B</p>")},
      {"a repeat that runs to the end with its sub-sections",
       u8("<h1>Annex</h1><p>a</p><h1>Budget</h1><p>b</p><h1>Annexes</h1><h2>Letters</h2><p>l</p><h3>One</h3>")},
      {"a cover, then many repeats", u8("<p>Cover</p><h1 style=\"page-break-before:always;\">Budget</h1>") +
                                         cycled_sections_html(40, Names)},
  };
  for (const auto& [What, Html] : Cases) {
    SCOPED_TRACE(What);
    load(Html);
    const QStringList Merged = ta::merge_duplicate_sections(*Editor);
    // Taken as HTML before the same source is loaded again for the reference merge, since both
    // merges work on the one editor document.
    const QString Result = doc().toHtml();
    load(Html);
    QStringList Expected;
    {
      // The braces end the guard's scope before the document is read for the comparison. The
      // reference gets its fresh blocks from the same editor function as the merge under test, so
      // a difference has to come from how repeats are found and moved.
      QTextCursor Cursor(&doc());
      const EditBlockGuard Guard(Cursor);
      Expected = merge_by_passes(doc(), [this](int Position) { return Editor->cursor_in_fresh_block(Position); });
    }
    EXPECT_EQ(Merged, Expected);
    EXPECT_EQ(Result, doc().toHtml());
  }
}

TEST_F(TemplateApplyTest, TheMergeReadsEachBlockAFewTimesHoweverManySectionsRepeat) {
  const QStringList Names{u8("Budget"), u8("Risks"), u8("Timeline"), u8("Team"), u8("Objectives"),
                          u8("Methodology"), u8("Sustainability"), u8("Annexes"), u8("Our Partners"), u8("Summary")};
  // Two sizes with limits in proportion to the document: work that grows with the square of the
  // section count could fit the limits at 100 and still break them at 300.
  for (const int Sections : {100, 300}) {
    SCOPED_TRACE(Sections);
    load(cycled_sections_html(Sections, Names));
    // Blocks and headings are counted before the merge, because the limits below are measured
    // against the document as it was loaded.
    const int Blocks = doc().blockCount();
    const int Headings = static_cast<int>(ta::detail::top_level_blocks(doc()).size());
    ta::detail::MergeWork Work;
    const QStringList Merged = ta::detail::merge_duplicate_sections(
        doc(), [this](int Position) { return Editor->cursor_in_fresh_block(Position); }, &Work);
    // The first section of each of the ten names stays and the others merge. For 100 sections that
    // is 90 merges, and with the 50 visit reports the 150 headings come down to 60.
    EXPECT_EQ(Merged.size(), Sections - Names.size());
    EXPECT_EQ(static_cast<int>(ta::detail::top_level_blocks(doc()).size()), Headings - Merged.size());
    // Searching the document again after each merge would read every block once per merge.
    EXPECT_LE(Work.BlocksRead, std::size_t(6) * std::size_t(Blocks));
    // With 300 sections there are 450 headings, so the limit is 9000 lookups, while comparing
    // every pair of headings would take 101025.
    EXPECT_LE(Work.KeysLookedUp, std::size_t(20) * std::size_t(Headings));
  }
}

TEST_F(TemplateApplyTest, ALoadMergesUnlessTheDocumentIsTooLongToMergeInAMoment) {
  const QString Repeat = u8("<h1>Budget</h1><p>First.</p><h1>Risks</h1><p>r</p><h1>Budget</h1><p>Second.</p>");
  load(Repeat);
  EXPECT_EQ(ta::merge_duplicate_sections_on_load(*Editor), QStringList{u8("Budget")});
  // Past the limit the load changes nothing, and the text is all there.
  QString Long;
  // 99 letters and the paragraph mark make 100 characters, so the loop below fills the document up
  // to a limit divisible by 100, and Repeat takes it past.
  const QString Line = u8("<p>") + QString(99, u'x') + u8("</p>");
  for (int Count = 0; Count < ta::MAX_LOAD_MERGE_CHARACTERS / 100; ++Count) Long += Line;
  load(Repeat + Long);
  const QString Before = doc().toHtml();
  EXPECT_TRUE(ta::merge_duplicate_sections_on_load(*Editor).isEmpty());
  // The comparison sits inside EXPECT_TRUE, so a failure does not print two very long documents as
  // EXPECT_EQ would.
  EXPECT_TRUE(doc().toHtml() == Before);
  EXPECT_FALSE(doc().isUndoAvailable());
  // The limit belongs to the merge on load. Called directly on the same long document, the merge
  // still does its work.
  EXPECT_EQ(ta::merge_duplicate_sections(*Editor), QStringList{u8("Budget")});
}

TEST_F(TemplateApplyTest, ReorderKeepsTheWritersSectionsWithTheirNeighbour) {
  const ProposalTemplate T = make_template(u8("O"), u8("O"), {{"Summary"}, {"Problem"}, {"Budget"}});
  load(u8("<h1>Intro</h1><h1>Budget</h1><h1>Our Partners</h1><h1>Problem</h1><h1>Summary</h1>"));
  // Template positions count from 1, which leaves 0 for sections that stand before the first one
  // the template knows.
  EXPECT_EQ(ta::detail::template_index_of(T, u8("3. Budget")), 3);
  EXPECT_EQ(ta::detail::template_index_of(T, u8("Our Partners")), std::nullopt);
  const auto Order = ta::detail::section_order(doc(), T);
  QList<int> Keys;
  for (const auto& Entry : Order) Keys << std::get<1>(Entry);
  // A section the template does not know takes the key of the one before it. Intro has none before
  // it and gets 0, Budget gets 3 and passes it on to Our Partners, Problem gets 2 and Summary 1.
  // Sorted with equal keys left in their order, Intro stays first and Our Partners still follows
  // Budget.
  EXPECT_EQ(Keys, (QList<int>{0, 3, 3, 2, 1}));
  EXPECT_EQ(ta::detail::reorder_sections(doc(), T),
            (QStringList{u8("Summary"), u8("Problem"), u8("Budget"), u8("Our Partners")}));
  EXPECT_EQ(top_level_texts(),
            (QStringList{u8("Intro"), u8("Summary"), u8("Problem"), u8("Budget"), u8("Our Partners")}));
  EXPECT_TRUE(ta::detail::reorder_sections(doc(), T).isEmpty());
}

TEST_F(TemplateApplyTest, SwitchingTemplatesAndBackKeepsEveryWrittenWord) {
  const ProposalTemplate A = make_template(
      u8("A"), u8("A"),
      {{"Executive Summary", "", "", {u8("kpi")}}, {"Problem Statement"}, {"Partnerships"}, {"Budget", "", "", {u8("donut")}}});
  const ProposalTemplate B = make_template(
      u8("B"), u8("B"), {{"Budget"}, {"Problem statement & need"}, {"Timeline", "", "", {u8("gantt")}}, {"Summary"}});
  load(td::build_template_proposal(A, Profile, nullptr, Theme, u8("T"), nullptr, &Store).Html);
  write_into(u8("Problem Statement"), u8("Wells run dry."));
  write_into(u8("Partnerships"), u8("With the panchayat."));
  // Taken after both writes, so it holds the text that has to survive the switch to B and back.
  const auto Before = written_by_section(doc());

  const ApplyResult ToB = apply(B);
  // Kept sections are reported under the template's names, while the headings keep the document's
  // own wording: "Summary" is reported, yet the heading still reads "5. Executive Summary".
  EXPECT_EQ(ToB.KeptSectionNames, (QStringList{u8("Budget"), u8("Problem statement & need"), u8("Summary")}));
  EXPECT_EQ(ToB.AddedSectionNames, QStringList{u8("Timeline")});
  EXPECT_TRUE(ToB.RemovedSectionNames.isEmpty());  // Partnerships holds written text
  EXPECT_EQ(ToB.BodyPointSize, 12.0);
  EXPECT_EQ(ToB.VisualCount, 1);
  EXPECT_EQ(ToB.SampleVisualCount, 1);
  EXPECT_FALSE(ToB.IsCoverAdded);
  // Partnerships is unknown to B and travels with Problem Statement, the section before it, so it
  // lands ahead of the added Timeline.
  EXPECT_EQ(top_level_texts(), (QStringList{u8("1. Budget"), u8("2. Problem Statement"), u8("3. Partnerships"),
                                            u8("4. Timeline"), u8("5. Executive Summary")}));
  EXPECT_EQ(ta::detail::top_level_headings(doc()).size(), 5);
  // One Contents table listing the headings as they now read.
  const auto Rows = td::contents_rows(doc());
  ASSERT_EQ(Rows.size(), 5u);
  EXPECT_EQ(Rows[3].second, u8("4. Timeline"));

  // Timeline goes because nothing was written in it, whereas Partnerships stayed through B because
  // it holds text.
  const ApplyResult BackToA = apply(A);
  EXPECT_EQ(BackToA.RemovedSectionNames, QStringList{u8("Timeline")});
  EXPECT_TRUE(BackToA.AddedSectionNames.isEmpty());
  EXPECT_EQ(top_level_texts(), (QStringList{u8("1. Executive Summary"), u8("2. Problem Statement"),
                                            u8("3. Partnerships"), u8("4. Budget")}));
  EXPECT_EQ(written_by_section(doc()), Before);
  EXPECT_EQ(td::contents_rows(doc()).size(), 4u);
}

TEST_F(TemplateApplyTest, OneUndoRestoresTheExactDocument) {
  const ProposalTemplate T =
      make_template(u8("U"), u8("U"), {{"Summary"}, {"Budget", "", "", {u8("bar")}}, {"Partnerships"}});
  load(u8("<h1>Budget</h1><p>Our costs.</p><h1>Budget</h1><p>More costs.</p><h1>Annex</h1><p>Maps.</p>"));
  const QString Html = doc().toHtml();
  const ApplyResult Result = apply(T);
  EXPECT_TRUE(Result.IsCoverAdded);
  EXPECT_EQ(Result.MergedSectionNames, QStringList{u8("Budget")});
  EXPECT_EQ(Result.AddedSectionNames, (QStringList{u8("Summary"), u8("Partnerships")}));
  EXPECT_TRUE(Result.MovedSectionNames.isEmpty());  // Annex travels with Budget; Partnerships went to the end
  EXPECT_EQ(Result.CustomSectionNames, QStringList{u8("Partnerships")});
  // Without this check, an application that changed nothing would also pass the undo comparison
  // below.
  EXPECT_NE(doc().toHtml(), Html);
  doc().undo();
  EXPECT_EQ(doc().toHtml(), Html);
  EXPECT_FALSE(doc().isUndoAvailable());
}

// The application made on a copy that a worker thread takes over and gives back, its text then
// taken into the editor, leaves the document and the report the application makes in place on
// the editor's document; one undo restores the document exactly.
TEST_F(TemplateApplyTest, AnApplicationMadeOnACopyElsewhereGivesWhatItMakesInPlace) {
  const ProposalTemplate A = make_template(
      u8("A"), u8("A"), {{"Executive Summary", "", "", {u8("kpi")}}, {"Problem Statement"}, {"Partnerships"}, {"Budget"}});
  const ProposalTemplate B = make_template(u8("B"), u8("B"), {{"Budget", "", "", {u8("donut")}}, {"Timeline"}});
  const QString Picture = u8("<p><img src=\"") + write_file(u8("pic.png"), "x") + u8("\" width=\"20\" height=\"20\"></p>");
  // A picture the document holds in memory, as a generated section's are.
  const QString Held = u8("qz-held-picture.png");
  QImage HeldImage(40, 30, QImage::Format_RGB32);
  HeldImage.fill(Qt::darkGreen);
  struct Case {
    const char* Name;
    QString Html;
    ProposalTemplate Template;
    std::optional<QSizeF> PageSize;
  };
  const std::vector<Case> Cases{
      {"repeats with a table, pictures, a list and a last section",
       u8("<h1 style=\"page-break-before:always;\">Budget</h1><p>Keep</p><p><img src=\"") + Held +
           u8("\"></p><h1>Risks</h1><ul><li>floods</li><li>heat</li></ul><h1>4. Budget</h1><p>One</p><table "
              "border=\"1\"><tr><td>cell</td></tr></table><h1>Budget!</h1>") +
           Picture,
       B, QSizeF(600, 800)},
      {"an earlier template's untouched and written sections, one repeated",
       td::build_template_proposal(A, Profile, nullptr, Theme, u8("T"), nullptr, &Store).Html +
           u8("<h1>Problem Statement</h1><p>Wells run dry.</p>"),
       B, QSizeF(600, 800)},
      {"nothing to remove or merge, no page size", u8("<h1>Budget</h1><p>Costs.</p>"), B, std::nullopt},
  };
  // Each application draws its pictures anew, under names of their own.
  const auto html_of = [this] {
    // Reduces generated names such as "qzv-1a2b-3" to "qzv", so that two applications can be
    // compared by everything except those names.
    return doc().toHtml().replace(QRegularExpression(QStringLiteral("qzv-[0-9a-f]+-[0-9]+")), QStringLiteral("qzv"));
  };
  const auto same = [](const ApplyResult& X, const ApplyResult& Y) {
    // Compares just the fields listed here; a field added to ApplyResult has to be added to both
    // ties or a difference in it goes unnoticed.
    return std::tie(X.KeptSectionNames, X.AddedSectionNames, X.RemovedSectionNames, X.MergedSectionNames,
                    X.MovedSectionNames, X.BodyPointSize, X.MergedContentsPages, X.IsCoverFitted, X.IsCoverAdded,
                    X.VisualCount, X.SampleVisualCount, X.CustomSectionNames) ==
           std::tie(Y.KeptSectionNames, Y.AddedSectionNames, Y.RemovedSectionNames, Y.MergedSectionNames,
                    Y.MovedSectionNames, Y.BodyPointSize, Y.MergedContentsPages, Y.IsCoverFitted, Y.IsCoverAdded,
                    Y.VisualCount, Y.SampleVisualCount, Y.CustomSectionNames);
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto load_with_picture = [&] {
      load(C.Html);
      document_visuals::provide_pictures(doc(), {{Held, HeldImage}});
    };
    load_with_picture();
    const QString Original = doc().toHtml();
    const ApplyResult InPlace =
        ta::apply_template(*Editor, C.Template, Profile, nullptr, Theme, u8("Clean water"), &Store, C.PageSize);
    const QString Applied = html_of();

    load_with_picture();
    // Both runs must start from the same document, or comparing their results would say nothing.
    ASSERT_EQ(doc().toHtml(), Original);
    std::unique_ptr<QTextDocument> Copy(document_clone::clone_for_worker(doc()));
    // Qt lets an object be moved from the thread it belongs to, with one exception: an object that
    // belongs to no thread may be taken over by the current one. Letting go of the copy here is
    // what allows the worker to claim it.
    Copy->moveToThread(nullptr);
    QThread* const Home = QThread::currentThread();
    ApplyResult OnCopy;
    std::unique_ptr<QThread> Worker(QThread::create([&] {
      Copy->moveToThread(QThread::currentThread());
      OnCopy = ta::apply_template(*Copy, Editor->writing_rules(), C.Template, Profile, nullptr, Theme, u8("Clean water"),
                                  &Store, C.PageSize);
      // The worker has to hand the copy back itself while it still runs, because the main thread
      // could not pull it over afterwards.
      Copy->moveToThread(Home);
    }));
    Worker->start();
    // The lambda writes OnCopy by reference, so it may be read only once wait() has reported that
    // the thread finished. The time is in milliseconds, thirty seconds here.
    ASSERT_TRUE(Worker->wait(30000));
    ASSERT_EQ(Copy->thread(), Home);
    Editor->take_text_of(*Copy);
    EXPECT_EQ(html_of(), Applied);
    EXPECT_TRUE(same(OnCopy, InPlace));
    doc().undo();
    EXPECT_EQ(doc().toHtml(), Original);
    EXPECT_FALSE(doc().isUndoAvailable());
  }
}

TEST_F(TemplateApplyTest, FunderNumbersReplaceTheApplicationsNumbers) {
  const ProposalTemplate T =
      make_template(u8("F"), u8("F"), {{"Summary", "A1"}, {"Budget", "C."}}, u8("funder"), u8("EU"));
  load(u8("<p>Cover</p><h1 style=\"page-break-before:always;\">1. Summary</h1><p>s</p><h1>5. Our Partners</h1>"
          "<p>p</p><h1>3. Budget</h1><p>b</p>"));
  const ApplyResult Result = apply(T);
  EXPECT_FALSE(Result.IsCoverAdded);
  // The funder's number takes the place of the old one and keeps its own punctuation: "1. Summary"
  // becomes "A1 Summary" and "3. Budget" becomes "C. Budget". Our Partners is not in the template,
  // so it loses its "5." and gets no other number.
  EXPECT_EQ(top_level_texts(), (QStringList{u8("A1 Summary"), u8("Our Partners"), u8("C. Budget")}));
  // The Contents page goes right after the cover, its heading opening page 2.
  const auto Pages = contents_page::find_contents_pages(doc());
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_EQ(doc().findBlock(Pages[0].Start).text(), u8("Contents"));
  EXPECT_TRUE(section_move::has_page_break_before(doc().findBlock(Pages[0].Start).blockFormat()));
}

TEST_F(TemplateApplyTest, KeepsOneContentsPage) {
  const ProposalTemplate T = make_template(u8("K"), u8("K"), {{"Aims"}, {"Plan"}});
  // "Contents" and "Table of Contents" both count as Contents pages, so one of the two is merged
  // away and the count is 1.
  load(u8("<h1>Contents</h1><p>Aims</p><h1 style=\"page-break-before:always;\">Aims</h1><p>a</p>"
          "<h1 style=\"page-break-before:always;\">Table of Contents</h1><p>Plan</p>"
          "<h1 style=\"page-break-before:always;\">Plan</h1><p>p</p>"));
  const ApplyResult Result = apply(T);
  EXPECT_EQ(Result.MergedContentsPages, 1);
  EXPECT_FALSE(Result.IsCoverAdded);  // a Contents page without a cover gets no cover
  EXPECT_FALSE(Result.IsCoverFitted);  // no page size was given
  EXPECT_EQ(contents_page::find_contents_pages(doc()).size(), 1u);
  EXPECT_EQ(td::contents_rows(doc()).size(), 2u);
  EXPECT_EQ(top_level_texts(), (QStringList{u8("1. Aims"), u8("2. Plan")}));
}

// A Contents page written afresh in place of a page of plain lines, over a section the page
// rules sent to the next page (its heading at the old page's foot): the break the writing puts
// before the section found theirs there and left it so, marked as theirs, and it went once the
// pass no longer needed it and with the save, running the new Contents page on into the section.
// The section's break is the writer's now, through the passes, an edit, the save, the reopening
// and the export.
TEST(TemplateContentsBreaks, ContentsWrittenOverASectionThePassSendsOnGiveItTheWritersBreak) {
  QTextDocument Document;
  print_layout::PageRuleTracker Tracker;
  bool IsSentOn = false;
  // How many lines bring the Aims heading to the foot of a page depends on the layout, so lines
  // are added one at a time until the page pass puts its own break before the heading. The
  // assertion after the loop stops the test if 59 lines were not enough.
  for (int Lines = 1; Lines < 60 && !IsSentOn; ++Lines) {
    Document.setHtml(u8("<h1>Contents</h1>") + test::lines_html(u8("Line"), Lines) + test::heading_html(u8("Aims")) +
                     test::lines_html(u8("Aims line"), 6));
    test::set_up_small_pages(Document);
    test::whole_page_pass(Document);
    IsSentOn = test::is_pass_break_before(test::paragraph_with_text(Document, u8("Aims")));
  }
  ASSERT_TRUE(IsSentOn);
  // The pages are laid out through the tracker before the Contents page is written, so that the
  // writing meets a break set by the page rules, which is the situation under test.
  Tracker.lay_out_pages(Document);
  ta::detail::write_contents(Document, section_writing::Rules{});
  ASSERT_EQ(td::contents_rows(Document).size(), 1u);
  test::expect_writers_break_stays(Document, Tracker, u8("Aims"));
}

TEST_F(TemplateApplyTest, WritesContentsInPlaceOfAnotherKindAndRefillsATemplateTable) {
  load(u8("<h1>Table of Contents</h1><p>Old line</p><h1 style=\"page-break-before:always;\">Aims</h1><p>a</p>"
          "<h1>Plan</h1><p>p</p>"));
  ta::detail::write_contents(doc(), Editor->writing_rules());
  EXPECT_FALSE(doc().toPlainText().contains(u8("Old line")));
  EXPECT_EQ(doc().firstBlock().text(), u8("Contents"));
  EXPECT_FALSE(section_move::has_page_break_before(doc().firstBlock().blockFormat()));
  auto Rows = td::contents_rows(doc());
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[1].second, u8("Plan"));

  // Moves Plan to where Aims starts. The Contents table still lists the old order until it is
  // refilled, so the row check below shows that the refill read the headings again.
  ASSERT_TRUE(section_move::move_section(doc(), ta::detail::top_level_blocks(doc())[1].position(),
                                         ta::detail::top_level_blocks(doc())[0].position()));
  EXPECT_TRUE(ta::refill_template_contents(*Editor));
  Rows = td::contents_rows(doc());
  EXPECT_EQ(Rows[0].second, u8("Plan"));
  EXPECT_EQ(doc().firstBlock().text(), u8("Contents"));

  // A document with no Contents page has nothing to refill, and the call reports that by returning
  // false.
  load(u8("<h1>Aims</h1>"));
  EXPECT_FALSE(ta::refill_template_contents(*Editor));
}

}  // namespace
}  // namespace qz
