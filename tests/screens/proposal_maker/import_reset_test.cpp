/*
 * Checks how an imported proposal's sections are emptied before they are written again, and what
 * the writer is asked and what is saved beforehand. The fixture stores a proposal together with
 * its import plan and slot lists, opens it on a real screen, and then drives the clearing through
 * the screen's own signals and its import report. A prompter standing in for the message boxes
 * records every question and gives the scripted answer. Results are read back from the editor's
 * blocks, the open plan and the stored versions. open() has to come first in a test, since the
 * other helpers work on the screen it makes.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTableWidget>
#include <QTextDocument>

#include <stdexcept>

#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/imported_proposal.h"
#include "screens/proposal_maker/import/report.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/import/writing/flow.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/editor/sheet_controls.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Answers every box with its first button (Yes) or, when told, its last; keeps what it was shown.
class AnsweringPrompter : public Prompter {
 public:
  int ask(QWidget*, const Box& Question) override {
    Asked.push_back(Question);
    // The answer is a button index: with two buttons, Yes gives 0 and a refusal gives 1.
    return IsYes ? 0 : int(Question.Buttons.size()) - 1;
  }
  bool IsYes = true;
  std::vector<Box> Asked;
};

// "·" for a block holding only the placeholder, "|" between blocks.
QString blocks(const QTextDocument& Document) {
  QStringList Texts;
  // The cells of a table are blocks too, and Qt keeps a block after a table. "Budget|·||Donor
  // cell|" therefore reads as heading, cleared slot, empty cell, filled cell, and the empty block
  // that ends the document.
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    Texts << (Block.text() == QString(QChar(0x200B)) ? QStringLiteral("·") : Block.text());
  return Texts.join('|');
}

class ImportResetTest : public test::ImportedScreenTest {
 protected:
  void SetUp() override {
    ImportedScreenTest::SetUp();
    // Set after the base set-up, so the boxes raised by the test body reach Answers.
    prompter::set_current(Answers);
  }
  void TearDown() override {
    // The base is torn down while Answers is still the current prompter; only then is the prompter
    // taken away.
    ImportedScreenTest::TearDown();
    prompter::set_current(nullptr);
  }
  // A proposal of the heading of section "a" followed by Body, with the slots given and the
  // items given (section "a" written by the model unless told otherwise).
  ZozozuviVazazScreen& open(const QString& Body, std::vector<SlotInfo> SlotsOfA,
                            std::vector<PlanItem> Items = {}, const QString& ImportedFrom = {},
                            const QString& ImportKind = {}) {
    // A further call replaces the screen, so a reference returned by an earlier open() must not be
    // used after it.
    Screen = std::make_unique<ZozozuviVazazScreen>();
    ImportPlan Plan;
    // An empty list means the one default item, a ticked "a" for the model to write. Tests that
    // need another heading or action pass their own items.
    if (Items.empty()) {
      PlanItem A;
      A.SourceId = QStringLiteral("a");
      A.Heading = QStringLiteral("Budget");
      A.Action = QStringLiteral("FILL_AI");
      A.IsChecked = true;
      Items.push_back(A);
    }
    Plan.Items = std::move(Items);
    // The slots are filed under "a" alone. A test that needs slots for another section has to set
    // that plan extra after opening.
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, import_flow::SlotLists{{"a", SlotsOfA}});
    Proposal Record;
    Record.Title = QStringLiteral("Imported");
    // The heading in the text is "Budget" whatever the plan item's Heading says, so the expected
    // blocks begin with "Budget" even where the plan has a different or empty heading.
    Record.ContentHtml = QStringLiteral("<h1><a name=\"qz-sec-a\"></a>Budget</h1>") + Body;
    Record.ImportPlanJson = Plan.to_json();
    Record.ImportedFrom = ImportedFrom;
    Record.ImportKind = ImportKind;
    // Saved and then opened by id, so the plan goes through its JSON form as it does for a stored
    // proposal. Id is kept for looking up the versions.
    Id = Proposals.save(Record);
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return *Screen;
  }
  // The import report the screen shows for the open proposal, opened afresh.
  ImportReportDialog& report() {
    Screen->import_workflow().open_import_report();
    ImportReportDialog* Shown = test::shown_import_report(*Screen);
    // Thrown because a fatal gtest assertion needs a function returning void, and this one must
    // return a reference.
    if (Shown == nullptr) throw std::runtime_error("no import report is shown");
    return *Shown;
  }
  // Selects the report's row of SourceId; false when it has none.
  static bool select_row(ImportReportDialog& Report, const QString& SourceId) {
    const int Row = test::import_report_row(Report, SourceId);
    if (Row >= 0) Report.table_->selectRow(Row);
    return Row >= 0;
  }
  // Asks for section a to be written again from the import report, as the writer does.
  void write_a_again() { test::write_section_again(*Screen, QStringLiteral("a")); }
  // The outline the proposal was read with, one node for each of Ids under its plan heading.
  void keep_outline(const QStringList& Ids) {
    json_text::Json Sections = json_text::Json::array();
    for (const QString& SourceId : Ids) {
      // Read from the open proposal's plan, so open() must have run. An id the plan lacks gets an
      // empty heading.
      const PlanItem* Item = Screen->open_proposal().import_plan()->item(SourceId);
      Sections.push_back(json_text::Json{{"id", SourceId.toStdString()},
                                         {"heading", Item != nullptr ? Item->Heading.toStdString() : std::string()}});
    }
    Screen->open_proposal().set_plan_extra(QStringLiteral("outline"), json_text::Json{{"sections", Sections}});
  }
  static SlotInfo slot(int Index, const char* Kind = "paragraph") {
    // The anchor follows from the index: slot(1) gives "qz-slot-a-1", the name used in the test's
    // HTML.
    return SlotInfo{QStringLiteral("qz-slot-a-%1").arg(Index), "a", Index, Kind};
  }
  std::shared_ptr<AnsweringPrompter> Answers = std::make_shared<AnsweringPrompter>();
};

TEST_F(ImportResetTest, ClearingASectionEmptiesItsSlotsAndStopsWhereTheWrittenTextStops) {
  const QString Slot0 = QStringLiteral("<p><a name=\"qz-slot-a-0\">Written text</a></p>");
  const QString Slot1 = QStringLiteral("<p><a name=\"qz-slot-a-1\">Second slot</a></p>");
  const QString List0 = QStringLiteral("<ul><li><a name=\"qz-slot-a-0\">One</a></li><li>Two</li><li>Three</li></ul>");
  const QString Grid = QStringLiteral("<table><tr><td></td><td>Donor cell</td></tr></table>");
  const QString Break = QStringLiteral("<p style=\"page-break-before:always\">Next page</p>");
  struct Case {
    const char* Name;
    QString Body;
    std::vector<SlotInfo> Slots;
    QString Expected;
  };
  // In the second case the items One, Two and Three shrink to one placeholder, and the next slot
  // gets its own: "Budget|·|·". The index matters as well: a paragraph slot of index 0 leaves
  // "Kept paragraph" alone, while one of index -1 also takes "More" and "Still more".
  const std::vector<Case> Cases = {
      {"paragraph slot takes the blank blocks after it only", Slot0 + "<p></p><p> </p><p>Kept paragraph</p>",
       {slot(0)}, "Budget|·|Kept paragraph"},
      {"list slot takes every item up to the next slot", List0 + Slot1, {slot(0, "bullet"), slot(1)}, "Budget|·|·"},
      {"list slot takes every item up to the section's end",
       List0 + "<h1><a name=\"qz-sec-b\"></a>Next</h1><p>Other</p>", {slot(0, "bullet")}, "Budget|·|Next|Other"},
      {"slot of a negative index takes written paragraphs too", Slot0 + "<p>More</p><p>Still more</p>",
       {SlotInfo{"qz-slot-a-0", "a", -1, "paragraph"}}, "Budget|·"},
      {"empty cells of a following table stay", Slot0 + Grid, {slot(0)}, "Budget|·||Donor cell|"},
      {"a list slot never runs into a table", List0 + Grid, {slot(0, "bullet")}, "Budget|·||Donor cell|"},
      {"a list slot stops at a page break", List0 + Break, {slot(0, "bullet")}, "Budget|·|Next page"},
      {"a slot whose anchor is gone is skipped", Slot1, {slot(0), slot(1)}, "Budget|·"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& S = open(C.Body, C.Slots);
    QTextDocument& Document = *probe(S).editor()->document();
    const QString Before = blocks(Document);
    // Taken before any clearing, because in the last case the anchor of slot 0 is missing from the
    // start and must simply stay missing.
    const QHash<QString, QTextBlock> AnchorsBefore = import_flow::anchor_map(Document);
    // Writing the section again empties it first, in one undo step.
    write_a_again();
    EXPECT_EQ(blocks(Document), C.Expected);
    // A single undo has to bring back the whole text; clearing in several steps would leave part
    // of it emptied here.
    Document.undo();
    EXPECT_EQ(blocks(Document), Before);
    // A cleared slot keeps its anchor, so clearing again finds it and changes nothing more.
    write_a_again();
    const QHash<QString, QTextBlock> Anchors = import_flow::anchor_map(Document);
    for (const SlotInfo& Slot : C.Slots)
      EXPECT_EQ(Anchors.contains(Slot.Anchor), AnchorsBefore.contains(Slot.Anchor)) << qPrintable(Slot.Anchor);
    write_a_again();
    EXPECT_EQ(blocks(Document), C.Expected);
  }
}

TEST_F(ImportResetTest, ClearingNeedsSlotsAndTheSectionHeading) {
  // The anchor is in the text but the plan lists no slots for "a", so the written text must stay.
  auto& S = open(QStringLiteral("<p><a name=\"qz-slot-a-0\">Written</a></p>"), {});
  write_a_again();
  EXPECT_EQ(blocks(*probe(S).editor()->document()), QStringLiteral("Budget|Written"));
  auto& T = open(QStringLiteral("<p><a name=\"qz-slot-a-0\">Written</a></p>"), {slot(0)});
  // The slot and its anchor are there this time, but the new HTML has no heading anchor for "a",
  // so again nothing may be cleared.
  probe(T).editor()->setHtml(QStringLiteral("<p><a name=\"qz-slot-a-0\">Written</a></p>"));
  write_a_again();
  EXPECT_EQ(blocks(*probe(T).editor()->document()), QStringLiteral("Written"));
  // Jumping to a section whose heading is gone leaves the cursor where it was.
  QTextCursor Cursor = probe(T).editor()->textCursor();
  // Position 3 lies inside "Written", so a jump to the start or the end of the text would show.
  Cursor.setPosition(3);
  probe(T).editor()->setTextCursor(Cursor);
  const int Before = probe(T).editor()->textCursor().position();
  // The report's row of the section, double-clicked.
  ImportReportDialog* Report = &report();
  const int Row = test::import_report_row(*Report, QStringLiteral("a"));
  ASSERT_GE(Row, 0);
  Q_EMIT Report->table_->cellDoubleClicked(Row, 0);
  EXPECT_EQ(probe(T).editor()->textCursor().position(), Before);
}

TEST_F(ImportResetTest, WritingOneSectionAgainAsksInPlainWordsSavesAVersionAndEmptiesIt) {
  struct Case {
    QString Heading;
    bool IsYes;
    QString Question;
    QString Version;
  };
  // Markup in the heading must appear letter for letter, hence the check for plain text. With an
  // empty heading the question falls back to "this section" and the version label to the source id
  // "a". An empty Version marks the refused case.
  const std::vector<Case> Cases = {
      {"<b>Budget</b> & costs", true,
       "Write “<b>Budget</b> & costs” again from your Profile? Your edits to it will be replaced (a version is saved first).",
       "Before writing again · <b>Budget</b> & costs"},
      {"", true, "Write “this section” again from your Profile? Your edits to it will be replaced (a version is saved first).",
       "Before writing again · a"},
      {"Budget", false, "Write “Budget” again from your Profile? Your edits to it will be replaced (a version is saved first).",
       ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Heading.toStdString());
    PlanItem A;
    A.SourceId = "a";
    A.Heading = C.Heading;
    A.Action = "FILL_AI";
    A.IsChecked = true;
    // Answers outlives the screens opened in this loop, so the questions of the previous case are
    // dropped first.
    Answers->Asked.clear();
    Answers->IsYes = C.IsYes;
    auto& S = open(QStringLiteral("<p><a name=\"qz-slot-a-0\">Written</a></p>"), {slot(0)}, {A});
    write_a_again();
    ASSERT_EQ(Answers->Asked.size(), 1u);
    EXPECT_EQ(Answers->Asked[0].Title, QStringLiteral("Write this section again"));
    EXPECT_EQ(Answers->Asked[0].Text, C.Question);
    EXPECT_TRUE(Answers->Asked[0].IsPlainText);
    const std::vector<ProposalVersion> Versions = Proposals.list_versions(Id);
    // After a refusal nothing may have changed: no version, the text still written and the item
    // still ticked.
    if (C.Version.isEmpty()) {
      EXPECT_TRUE(Versions.empty());
      EXPECT_EQ(blocks(*probe(S).editor()->document()), QStringLiteral("Budget|Written"));
      EXPECT_TRUE(S.open_proposal().import_plan()->item("a")->IsChecked);
      continue;
    }
    ASSERT_EQ(Versions.size(), 1u);
    EXPECT_EQ(Versions[0].Label, C.Version);
    EXPECT_EQ(Versions[0].Trigger, QStringLiteral("auto-before-regenerate"));
    // The version must hold the old text, which proves it was saved before the section was
    // emptied.
    EXPECT_TRUE(Versions[0].ContentHtml.contains("Written"));
    EXPECT_EQ(blocks(*probe(S).editor()->document()), QStringLiteral("Budget|·"));
    EXPECT_FALSE(S.open_proposal().import_plan()->item("a")->IsChecked);
  }
  // Confirmed beforehand, by choosing in the report what the heading is read as: nothing is asked.
  Answers->Asked.clear();
  // IsYes is still false from the last case, so an unexpected question would be refused and the
  // section would stay written.
  auto& S = open(QStringLiteral("<p><a name=\"qz-slot-a-0\">Written</a></p>"), {slot(0)});
  keep_outline({"a"});
  ImportReportDialog& Report = report();
  ASSERT_TRUE(select_row(Report, QStringLiteral("a")));
  const int Objectives = Report.change_combo_->findData(QStringLiteral("objectives"));
  // findData gives -1 for a missing entry; asking for more than 0 also rules out the first entry
  // of the list.
  ASSERT_GT(Objectives, 0);
  // Emitted by hand, since Qt sends activated for a user's choice and not when code changes the
  // index.
  Q_EMIT Report.change_combo_->activated(Objectives);
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Match.Key, QStringLiteral("objectives"));
  EXPECT_TRUE(Answers->Asked.empty());
  EXPECT_EQ(blocks(*probe(S).editor()->document()), QStringLiteral("Budget|·"));
}

TEST_F(ImportResetTest, WritingEverySectionAgainWarnsInPlainWordsAndClearsOnlyModelWrittenSections) {
  PlanItem A;
  A.SourceId = "a";
  A.Heading = "Budget";
  A.Action = "FILL_AI";
  A.IsChecked = true;
  PlanItem B = A;
  B.SourceId = "b";
  B.Action = "FILL_DATA";
  auto& S = open(QStringLiteral("<p><a name=\"qz-slot-a-0\">Written</a></p>"
                                "<h1><a name=\"qz-sec-b\"></a>Data</h1><p><a name=\"qz-slot-b-0\">Figures</a></p>"),
                 {slot(0)}, {A, B}, QStringLiteral("<i>Donor</i> report.docx"));
  // Section "b" gets slots too, so that its text survives because of its FILL_DATA action and not
  // for want of anything to clear.
  import_flow::SlotLists Both{{"a", {slot(0)}}, {"b", {SlotInfo{"qz-slot-b-0", "b", 0, "paragraph"}}}};
  // A scratch plan that serves to turn the slot lists into their stored form, which is then copied
  // into the open proposal.
  ImportPlan WithSlots;
  import_flow::store_plan_extras(WithSlots, std::nullopt, std::nullopt, Both);
  S.open_proposal().set_plan_extra("slots", *WithSlots.extra("slots"));
  // Read with an outline: the import writes its own sections again when the writer asks for the
  // whole proposal to be rewritten.
  keep_outline({"a", "b"});
  Answers->IsYes = false;
  Q_EMIT S.ai_writing().ImportRewriteWanted();
  ASSERT_EQ(Answers->Asked.size(), 1u);
  // Refers into Asked, so it is valid until the next box is recorded; the second request below
  // adds one.
  const Prompter::Box& Warning = Answers->Asked[0];
  EXPECT_EQ(Warning.Icon, QMessageBox::Warning);
  EXPECT_EQ(Warning.Title, QStringLiteral("Write the imported proposal again"));
  EXPECT_TRUE(Warning.IsPlainText);
  EXPECT_TRUE(Warning.Text.startsWith(QStringLiteral("Write every section of this imported proposal again?\n\n")))
      << qPrintable(Warning.Text);
  EXPECT_TRUE(Warning.Text.contains(QStringLiteral("in the structure and tone of <i>Donor</i> report.docx.")));
  EXPECT_TRUE(Warning.Text.endsWith(QStringLiteral(u"A version is saved first — 🕒 History restores the current text.")));
  EXPECT_TRUE(Proposals.list_versions(Id).empty());
  EXPECT_EQ(blocks(*probe(S).editor()->document()), QStringLiteral("Budget|Written|Data|Figures"));

  Answers->IsYes = true;
  Q_EMIT S.ai_writing().ImportRewriteWanted();
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(Id);
  ASSERT_EQ(Versions.size(), 1u);
  EXPECT_EQ(Versions[0].Label, QStringLiteral(u"Before AI regenerate · imported <i>Donor</i> report.docx"));
  EXPECT_EQ(Versions[0].Trigger, QStringLiteral("auto-before-polish"));
  // "Figures" stays although "b" is ticked and has a slot, while the text of "a" is emptied.
  EXPECT_EQ(blocks(*probe(S).editor()->document()), QStringLiteral("Budget|·|Data|Figures"));
  // Unlike writing a single section again, rewriting the whole proposal leaves the item ticked.
  EXPECT_TRUE(S.open_proposal().import_plan()->item("a")->IsChecked);
}

TEST_F(ImportResetTest, OnlyAProposalImportCountsAsAnImportedProposal) {
  // A source name is required, and the kind must be "proposal" or empty: "donor.docx" with no kind
  // counts, while "proposal" with no source name does not.
  const std::vector<std::tuple<QString, QString, bool>> Cases = {
      {"donor.docx", "", true},        {"donor.docx", "proposal", true}, {"donor.docx", "template", false},
      {"donor.docx", "outline", false}, {"", "proposal", false},
  };
  for (const auto& [From, Kind, Expected] : Cases) {
    auto& S = open({}, {}, {}, From, Kind);
    EXPECT_EQ(S.open_proposal().is_imported(), Expected) << qPrintable(From + "/" + Kind);
  }
}

}  // namespace
}  // namespace qz
