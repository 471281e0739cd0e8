/*
 * Drives a whole proposal screen from its side panels and checks what happens to the document, the
 * open record, the stored rows, the tab titles and the toasts. A test opens a proposal through the
 * fixture, then calls a panel's handler or emits its signal, and reads the outcome through the
 * probe or from a repository. Message boxes and dialogs go to a prompter installed by the fixture,
 * which answers from values the test has set. Those answers must be in place before the action,
 * because a dialog is answered inside the call that opens it. The screen, the prompter and the
 * temporary surroundings are renewed for each test, so no test builds on the result of another.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <deque>
#include <memory>

#include "widgets/hover_bold_tab_widget.h"
#include "core/guarded.h"
#include "repositories/answer_repository.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/proposal_repository.h"
#include "services/document/proposal_sections.h"
#include "screens/proposal_maker/answers/library_dialog.h"
#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/store_fault.h"
#include "screens/proposal_maker/budget_editor_clicks.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/toast_texts.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "support/template_picker_answer.h"
#include "services/import/checks/output_check.h"
#include "services/import/plan/plan.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "services/document/contents_table.h"
#include "services/document/section_page_break.h"
#include "support/proposal_shapes.h"
#include "support/wait.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Keeps the plan's own order, because the tests that use it compare where items stand and not just
// which ones are there.
QStringList source_ids(const ImportPlan& Plan) {
  QStringList Ids;
  for (const PlanItem& Item : Plan.Items) Ids << Item.SourceId;
  return Ids;
}

// Stands in for the real message boxes and dialogs. Each information or warning is noted as "Title
// | Text" in one shared list, so a test can compare the exact wording and count how often it was
// asked. Left as it is, it refuses everything: No to a warning, Rejected to a dialog. A test that
// needs consent has to set it.
class AnsweringPrompter : public Prompter {
 public:
  QStringList Asked;
  QMessageBox::StandardButton Answer = QMessageBox::No;
  // Runs while the caller's dialog is still alive, and its return value is what the caller gets as
  // the dialog's result. The pointer must not be kept: tests copy out the budget or the draft they
  // want to check afterwards.
  std::function<int(QDialog*)> OnDialog = [](QDialog*) { return int(QDialog::Rejected); };
  void information(QWidget*, const QString& Title, const QString& Text) override { Asked << Title + " | " + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Asked << Title + " | " + Text;
    return Answer;
  }
  // The dialog is handed over without being executed, so no event loop blocks the test. A callback
  // that needs visible widgets, for real clicks say, has to show the dialog itself.
  int exec_dialog(QDialog& Dialog) override { return OnDialog(&Dialog); }
};

// A numbered proposal: the cover line, then four top-level sections with a body each.
const char* NUMBERED =
    "<p>Cover of the proposal</p>"
    "<h1>1. Problem Statement</h1><p>Villages lack water.</p>"
    "<h1>2. Objectives</h1><p>Reach forty villages.</p>"
    "<h1>3. Timeline</h1><p>Two years.</p>"
    "<h1>4. Budget</h1><p>Costs in brief.</p>";

class SidePanelsScreenTest : public test::TempDirTest {
 protected:
  // The settings are emptied and the prompter is installed before a screen is built, so a screen
  // starts without remembered settings and finds the test's answers from its first question on.
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    Ask = std::make_shared<AnsweringPrompter>();
    prompter::set_current(Ask);
  }
  // The screen goes first, while the prompter is still installed, so a question raised during its
  // destruction would still be answered. Only then is the prompter, which is shared by the whole
  // process, taken away.
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // The open proposal's budget with one line, "Wells", that takes the whole total of 1,000.
  static ProposalBudget wells_budget(const ZozozuviVazazScreen& S) {
    // Changes a copy, so the open proposal is untouched until the caller saves the result and
    // opens the proposal again. The proposal must already have a budget, since it is dereferenced
    // without a check.
    ProposalBudget B = *S.open_proposal().budget();
    B.TotalAmount = Money::from_double(1000);
    ProposalBudgetLine Wells;
    Wells.Name = "Wells";
    Wells.Amount = Money::from_double(1000);
    // Amount and percentage are both written by hand and have to agree with the total: 1,000 of
    // 1,000 is 100 %.
    Wells.Percent = 100;
    B.Lines = {make_line(Wells)};
    return B;
  }
  // The template "Standard" (Staff 60 %, Travel 40 %) of the open proposal's organisation, stored.
  static BudgetTemplate stored_standard_template(const ZozozuviVazazScreen& S) {
    BudgetTemplate Template;
    Template.OrganizationId = S.open_proposal().organization_id();
    Template.Name = "Standard";
    Template.Categories = {{std::nullopt, std::nullopt, "Staff", 60, false, 0},
                           {std::nullopt, std::nullopt, "Travel", 40, false, 1}};
    // Callers go on to dereference the returned template's Id, which nothing here sets, so they
    // rely on the save writing it into this object. The repository is opened on the path of the
    // proposal's own budget store, so the screen reads the same templates.
    BudgetRepository(S.open_proposal().budgets().DbPath).save_template(Template);
    return Template;
  }
  // Stores a new proposal and opens it by its id, so the text takes the way through the store.
  // Each call replaces the screen, so a reference returned by an earlier call is dead afterwards.
  // The new screen is built before the old one is destroyed, which means that both exist for a
  // moment; a test that must not have this resets the screen first.
  ZozozuviVazazScreen& open(const QString& Html, std::optional<std::int64_t> CallId = std::nullopt) {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    Proposal Record;
    Record.Title = QStringLiteral("Clean water for Kheri");
    Record.ContentHtml = Html;
    Record.GrantCallId = CallId;
    const std::int64_t Id = Proposals.save(Record);
    // An EXPECT and not an ASSERT, because a fatal check may only stand in a function returning
    // void and this one returns the screen.
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return *Screen;
  }
  // Lists the headings in document order, each as its level, a space and its text. A top-level
  // heading reading "3. Timeline" becomes "1 3. Timeline", so one comparison covers level,
  // numbering, text and order. Body paragraphs have level 0 and are left out.
  QStringList headings() const {
    QStringList Out;
    for (QTextBlock B = probe(*Screen).editor()->document()->begin(); B.isValid(); B = B.next())
      if (B.blockFormat().headingLevel() > 0) Out << QString::number(B.blockFormat().headingLevel()) + " " + B.text();
    return Out;
  }
  // Gives the first match from the start of the document, and the search ignores case. A word that
  // also stands in an earlier paragraph is found there and not in the heading, so the test texts
  // are chosen with that in mind. Text that is not found gives -1.
  int position_of(const QString& Text) const {
    return probe(*Screen).editor()->document()->find(Text).selectionStart();
  }
  // A cursor made from the document is independent of the visible caret, so moving it has no
  // effect on the editor until it is handed back with setTextCursor.
  void caret_at(int Position) {
    QTextCursor C(probe(*Screen).editor()->document());
    C.setPosition(Position);
    probe(*Screen).editor()->setTextCursor(C);
  }
  QStringList toasts() const { return test::toast_texts_over(*Screen); }
  // The source ids of the plan stored with proposal Id, in its order.
  QStringList stored_source_ids(std::int64_t Id) const {
    // Reads the record from the store again and not from the open proposal, so a match shows that
    // the plan was really written. A plan that cannot be loaded comes back as one telling entry,
    // which makes the comparison fail with a readable message.
    const std::optional<ImportPlan> Stored = load_plan(Proposals.get_by_id(Id)->ImportPlanJson);
    return Stored ? source_ids(*Stored) : QStringList{"no stored plan"};
  }
  // Held here as well as by the installed prompter, so a test can change the answer or the dialog
  // callback between two actions without installing anything again.
  std::shared_ptr<AnsweringPrompter> Ask;
  ProposalRepository Proposals;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// Each writer into the document says when it starts or stops, and each part that must not move or
// replace sections meanwhile combines what it was told: the Sections list while either writes,
// Clear AI Labels while the import writes (its own queue it asks itself), a template while the
// section queue writes.
TEST_F(SidePanelsScreenTest, WhatTheWritersSayLocksTheSectionsTheLabelsAndTheTemplates) {
  // The expected lock of the section list is written out beside the two inputs: it is set as soon
  // as one of the writers is at work.
  struct Case {
    bool IsQueueRunning;
    bool IsImportWriting;
    bool IsBusy;
  };
  const QString LabelsLocked = "Wait for \u26a1 Generate to finish, then clear the AI labels.";
  const QString TemplateLocked = "Wait for \u26a1 Generate to finish, then apply the template.";
  for (const Case& C : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << "queue " << C.IsQueueRunning << ", import " << C.IsImportWriting);
    auto& S = open("<h1>Budget</h1><p>x</p><h1>Annexures</h1><p>y</p>");
    EXPECT_TRUE(probe(S).is_section_drag_enabled()) << "no writer said anything";
    // The signals are emitted by hand and no writer really runs. What is tested is how each
    // listener combines what it was told, including a plain "not running" in the first case.
    Q_EMIT S.ai_writing().QueueRunningChanged(C.IsQueueRunning);
    Q_EMIT S.import_workflow().WritingChanged(C.IsImportWriting);
    // Two booleans that must differ: dragging is possible exactly when nothing is writing. The
    // drag mode of the list itself is checked next, so the flag and the widget cannot drift apart.
    EXPECT_NE(probe(S).is_section_drag_enabled(), C.IsBusy);
    EXPECT_EQ(probe(S).sections_panel()->list_widget->dragDropMode(),
              C.IsBusy ? QAbstractItemView::NoDragDrop : QAbstractItemView::InternalMove);
    // In the case with only the queue reported as running, the locked toast must not appear,
    // because this handler asks the queue itself and the queue is in fact idle.
    S.ai_writing().on_clear_ai_labels_clicked();
    EXPECT_EQ(toasts().contains(LabelsLocked), C.IsImportWriting);
    // The template is applied as the Templates button does it: picked in the picker.
    auto Picker = std::make_shared<test::TemplatePickerAnswer>();
    Picker->TemplateId = QStringLiteral("T061");
    Picker->Action = QString::fromLatin1(TemplatePickerDialog::ACTION_APPLY);
    // The picker's prompter replaces the usual one for this single call and is taken out straight
    // after it, so later questions reach the fixture's answers again.
    prompter::set_current(Picker);
    const bool IsApplied = S.templates().open_template_picker();
    prompter::set_current(Ask);
    // The picker is run once in every case, the locked one too: the refusal comes after the choice
    // and not instead of the picker.
    EXPECT_EQ(Picker->Runs, 1);
    EXPECT_EQ(toasts().contains(TemplateLocked), C.IsQueueRunning);
    // Only the queue holds a template back; in the import case it is applied although the import
    // is reported as writing. An application may still be under way when the call returns, so the
    // loop waits for its end before the next case replaces the screen.
    EXPECT_EQ(IsApplied, !C.IsQueueRunning);
    // An application under way has its busy cursor up until its text is in.
    ASSERT_TRUE(test::wait_until([] { return !test::is_template_being_applied(); }, 20000));
  }
}

TEST_F(SidePanelsScreenTest, ATickInsertsTheSectionOnceAsOneUndoStepAndASecondTickJumps) {
  auto& S = open("<h1>Problem Statement</h1><p>Villages lack water.</p><h1>3. Objectives</h1><p>Forty villages.</p>");
  QTextDocument* Doc = probe(S).editor()->document();
  // Puts the caret into the middle of a paragraph, so that an insertion at the caret itself would
  // tear "Villages lack water." in two. The new heading has to come after that paragraph and
  // before "3. Objectives".
  caret_at(position_of("lack"));
  const QString Before = Doc->toHtml();
  S.side_panels().on_section_checkbox_clicked("Timeline");
  EXPECT_EQ(headings(), QStringList({"1 Problem Statement", "1 Timeline", "1 3. Objectives"}))
      << "goes after the caret's paragraph, never inside it";
  // The sections form a tree with subsections below their parents. Flattening it lets a plain
  // search by name find a row at either depth.
  const std::vector<SectionStatus> Read = proposal_sections::flatten_sections(S.open_proposal().sections());
  const auto Timeline = std::find_if(Read.begin(), Read.end(), [](const SectionStatus& Row) { return Row.Name == "Timeline"; });
  ASSERT_NE(Timeline, Read.end());
  EXPECT_EQ(Timeline->Origin, "manual");
  EXPECT_TRUE(Proposals.get_by_id(*S.open_proposal().record()->Id)->ContentHtml.contains("Timeline"))
      << "saved at once";
  S.side_panels().on_section_checkbox_clicked("Timeline");
  S.side_panels().on_section_checkbox_clicked("Objectives");  // already there as "3. Objectives"
  EXPECT_EQ(headings().size(), 3);
  EXPECT_EQ(probe(S).editor()->textCursor().block().text(), "Forty villages.") << "the jump puts the caret in the body";
  // Two jumps lie between the insertion and this undo. One undo gives back the exact HTML from
  // before only if the insertion was a single step and neither jump added a step of its own.
  Doc->undo();
  EXPECT_EQ(Doc->toHtml(), Before);

  // A known subsection is inserted at level 2, whereas the custom name added next comes in at
  // level 1 and is also kept in the record's list of custom names.
  S.side_panels().on_section_checkbox_clicked("Specific Objectives");
  EXPECT_TRUE(headings().contains("2 Specific Objectives"));
  S.side_panels().on_custom_section_add_requested("Our Team");
  EXPECT_TRUE(headings().contains("1 Our Team"));
  EXPECT_EQ(S.open_proposal().record()->CustomSectionNames, QStringList({"Our Team"}));

  // The panel redrawn from the document: rows in document order, the inserted ones ticked.
  probe(S).sections_panel()->render_sections({});
  test::wait_until([&] { return probe(S).sections_panel()->list_widget->count() > 0; });
  EXPECT_TRUE(probe(S).sections_panel()->item_of("Our Team"));
}

// The Sections tab keeps what it read of the document until the document changes, and every kind
// of change reaches it: a format that makes a paragraph a heading, one made inside an edit block
// after the tab was refreshed in the middle of that block, and the undo of the block.
TEST_F(SidePanelsScreenTest, TheSectionsTabFollowsEveryChangeOfTheDocument) {
  auto& S = open("<h1>Budget</h1><p>Our costs.</p><p>Timeline</p><p>Risk Analysis</p>");
  // What every other reader of the sections reads first, then what the tab shows: the two agree.
  const auto is_shown_present = [&](const char* Name) {
    // Both readers have to agree, and a row that is missing from the tab counts as not present.
    // Returning the tab's answer lets each call check the agreement and the expected state
    // together.
    bool IsRead = false;
    for (const SectionStatus& Row : proposal_sections::flatten_sections(S.open_proposal().sections()))
      IsRead = IsRead || (Row.Name == Name && Row.IsPresent);
    S.side_panels().refresh_sections_panel();
    const SectionRowWidget* Row = probe(S).sections_panel()->row_widget(Name);
    const bool IsShown = Row != nullptr && Row->checkbox_label->text() == "✓";
    EXPECT_EQ(IsRead, IsShown) << Name;
    return IsShown;
  };
  // Changes only the block format and leaves the text alone, so a reader that watches for changed
  // characters alone would miss it. The caller's cursor is used because the edit block opened
  // below belongs to that cursor.
  const auto make_heading = [&](QTextCursor& Cursor, const QString& Text) {
    Cursor.setPosition(position_of(Text));
    QTextBlockFormat Heading;
    Heading.setHeadingLevel(1);
    Cursor.mergeBlockFormat(Heading);
  };
  EXPECT_TRUE(is_shown_present("Budget"));
  EXPECT_FALSE(is_shown_present("Timeline"));
  // Asked a second time with the document unchanged, so this answer may come from what was kept
  // from the first reading and must be the same.
  EXPECT_FALSE(is_shown_present("Timeline"));

  QTextCursor Cursor(probe(S).editor()->document());
  make_heading(Cursor, "Timeline");
  EXPECT_TRUE(is_shown_present("Timeline"));

  Cursor.beginEditBlock();
  Cursor.setPosition(position_of("Our costs."));
  Cursor.insertText("All ");
  // Refreshes the tab in the middle of the open edit block, after a text change but before the
  // heading is made. What is kept from this reading is out of date by the end of the block, and
  // the next check would fail if it were still used.
  EXPECT_FALSE(is_shown_present("Risk Analysis"));
  make_heading(Cursor, "Risk Analysis");
  Cursor.endEditBlock();
  EXPECT_TRUE(is_shown_present("Risk Analysis"));

  // One undo takes back the whole block, the inserted "All " and the new heading together.
  // "Timeline" was made a heading in an earlier step of its own and must stay one.
  probe(S).editor()->document()->undo();
  EXPECT_FALSE(is_shown_present("Risk Analysis"));
  EXPECT_TRUE(is_shown_present("Timeline"));
}

TEST_F(SidePanelsScreenTest, ATickBelowAnAlmostFullPageOpensANewPage) {
  auto& S = open("<h1>Problem Statement</h1><p>Villages lack water.</p>");
  QTextDocument* Doc = probe(S).editor()->document();
  // Asks the page rule about the end of the document. The character count includes the closing
  // paragraph mark, so the last position a cursor can take is one less than the count.
  const auto starts_page = [&] {
    return page_setup::new_section_starts_page(*probe(S).editor(), S.open_proposal(), Doc->characterCount() - 1);
  };
  // Lines are added until the page rule says yes, because how many fit on a page depends on the
  // fonts of the machine. The limit of 200 keeps the loop from running on if the rule never does;
  // the assertion after it then reports that.
  for (int I = 0; I < 200 && !starts_page(); ++I) {
    QTextCursor End(Doc);
    End.movePosition(QTextCursor::End);
    End.insertBlock();
    End.insertText(QStringLiteral("Another line of the problem statement, written out."));
  }
  ASSERT_TRUE(starts_page());
  // The caret has to stand at the very end, the position the page rule was just asked about.
  // Higher up, the section would go to a place for which that answer does not hold.
  caret_at(Doc->characterCount() - 1);
  S.side_panels().on_section_checkbox_clicked("Timeline");
  const QTextBlock Heading = Doc->findBlock(position_of("Timeline"));
  // The policy is a set of flags, so the bit for a break before the block is tested and not the
  // whole value.
  EXPECT_TRUE(Heading.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

// The first section ticked after a proposal opens is asked whether it starts a page as every later
// one is: once the open has settled, its print clone was brought up to the text and laid out on
// its own thread, so the question reads a finished layout and lays nothing out while the window
// waits. Its answer is the one a clone of the document made there and then gives.
TEST_F(SidePanelsScreenTest, TheFirstSectionTickedAfterAnOpenReadsAPrintCloneLaidOutAhead) {
  // Builds a title page, a contents table naming thirty sections, and then the thirty sections
  // themselves, numbered 1 to 30 in both places so that the table's entries match the headings.
  QString Contents = QStringLiteral("<h1>Clean water</h1><p style='page-break-after:always'>Asha Trust</p><h1>Contents</h1>");
  QStringList Names;
  for (int H = 0; H < 30; ++H) Names << QStringLiteral("%1. Section").arg(H + 1);
  Contents += template_document::contents_table_html(Names);
  for (int H = 0; H < 30; ++H) Contents += QStringLiteral("<h1>%1. Section</h1>").arg(H + 1) + shapes::paragraph_html(H, 120);
  struct Case {
    const char* Name;
    QString Html;
    bool IsReadOnAWorker;
  };
  const Case Cases[] = {
      {"a short proposal", QString::fromUtf8(NUMBERED), false},
      {"a long proposal read in on a worker and laid out in turns", shapes::closing_lists_html(40, true), true},
      {"a proposal whose Contents numbers are written after the open", Contents, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& S = open(C.Html);
    // Checked right after the open, before events are processed, because only then can it be seen
    // which way the text is being read in. It makes sure that each case really exercises the route
    // its name promises.
    ASSERT_EQ(S.is_reading_text(), C.IsReadOnAWorker);
    S.show();
    ProposalEditor& Editor = *probe(S).editor();
    // Looked up by object name. A screen without such a timer is accepted and treated as having
    // nothing pending, hence the null test in the wait below.
    auto* Ahead = S.findChild<QTimer*>(QStringLiteral("PrintCloneTimer"));
    ASSERT_TRUE(test::wait_until(
        [&] {
          // All four conditions must hold at the same moment. A tick made while one of them is
          // still open would test the settling of the open and not the state after it.
          return !S.open_proposal().is_text_in_record() && !Editor.is_laying_out_in_turns() &&
                 !S.templates().is_contents_refresh_due() && (Ahead == nullptr || !Ahead->isActive());
        },
        test::GENEROUS_WAIT_MS))
        << "the open did not settle";
    QTextDocument& Document = *Editor.document();
    // The section must not be there yet, since ticking one that is present only jumps to it and
    // asks no question about a page break.
    ASSERT_FALSE(Document.find(QStringLiteral("Sustainability")).hasSelection());
    caret_at(Document.characterCount() - 1);
    // The expected answer is worked out first, for the same caret and the same sections the tick
    // will see. It also has to come before the hook is set, or its own measurement would be
    // counted with the one made by the tick.
    const int At = proposal_sections::insertion_position_at_cursor(Document, Editor.textCursor().position(),
                                                                   QStringLiteral("Sustainability"), S.open_proposal().sections());
    const bool Expected =
        section_page_break::should_start_new_page(Document, At, S.open_proposal().page_content_size());
    std::vector<bool> LaidOutAhead;
    // The hook is shared by the process and refers to a local vector. It is removed directly after
    // the tick, before the first assertion that could leave the function and destroy that vector.
    section_page_break::set_measurement_hook(
        [&LaidOutAhead](QTextDocument&, bool IsLaidOutAhead) { LaidOutAhead.push_back(IsLaidOutAhead); });
    S.side_panels().on_section_checkbox_clicked("Sustainability");
    section_page_break::set_measurement_hook({});
    ASSERT_EQ(LaidOutAhead.size(), 1u) << "one question for the tick";
    EXPECT_TRUE(LaidOutAhead.front()) << "the question waited for a print clone's layout";
    const QTextBlock Heading = Document.findBlock(position_of("Sustainability"));
    ASSERT_EQ(Heading.text(), QStringLiteral("Sustainability"));
    EXPECT_EQ(bool(Heading.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore), Expected);
    // Destroys this screen before the next round; otherwise the new one would be built while this
    // one is still alive.
    Screen.reset();
  }
}

TEST_F(SidePanelsScreenTest, AJumpLeavesTheDocumentItsModifiedFlagAndItsUndoHistoryAlone) {
  auto& S = open(NUMBERED);
  QTextDocument* Doc = probe(S).editor()->document();
  // Sets a known starting point, since opening the proposal may have left the flag set. The HTML
  // and the number of undo steps are noted for the same comparison after the jump.
  Doc->setModified(false);
  const QString Html = Doc->toHtml();
  const int Steps = Doc->availableUndoSteps();
  S.side_panels().on_section_jump_requested("Timeline");
  EXPECT_EQ(probe(S).editor()->textCursor().block().text(), "Two years.");
  ASSERT_EQ(probe(S).editor()->extraSelections().size(), 1) << "the heading is flashed";
  EXPECT_EQ(probe(S).editor()->extraSelections()[0].cursor.selectedText(), "3. Timeline");
  // The flash is an extra selection, which the editor paints over the text without changing the
  // document. The comparisons follow only after it has gone, so they cover both its appearance and
  // its removal.
  EXPECT_TRUE(test::wait_until([&] { return probe(S).editor()->extraSelections().isEmpty(); }));
  EXPECT_EQ(Doc->toHtml(), Html);
  EXPECT_FALSE(Doc->isModified());
  EXPECT_EQ(Doc->availableUndoSteps(), Steps);
  // A heading that is the document's last block keeps the caret at its start.
  probe(S).editor()->setHtml("<p>Intro</p><h1>Budget</h1>");
  S.side_panels().on_section_jump_requested("Budget");
  EXPECT_EQ(probe(S).editor()->textCursor().position(), position_of("Budget"));
}

TEST_F(SidePanelsScreenTest, ADuplicateCustomNameIsRefusedNamingTheExistingSection) {
  auto& S = open(NUMBERED);
  // The name differs from "2. Objectives" in case and lacks the number, yet counts as the same
  // section. Besides the message, the caret goes to the existing section's body, just as a tick on
  // it would do, and no custom name is recorded.
  S.side_panels().on_custom_section_add_requested("objectives");
  ASSERT_EQ(Ask->Asked.size(), 1);
  EXPECT_EQ(Ask->Asked[0], "Section Already Exists | \"objectives\" is the same section as \"Objectives\", which is "
                           "already in this proposal.");
  EXPECT_TRUE(S.open_proposal().record()->CustomSectionNames.isEmpty());
  EXPECT_EQ(probe(S).editor()->textCursor().block().text(), "Reach forty villages.");
}

TEST_F(SidePanelsScreenTest, RemovalAsksOnlyForWrittenTextAndOneUndoBringsItBack) {
  // Adds a fifth section that has only an empty paragraph below its heading, for the removal that
  // needs no question at the end.
  auto& S = open(NUMBERED + QString("<h1>Sustainability</h1><p></p>"));
  QTextDocument* Doc = probe(S).editor()->document();
  const QString Before = Doc->toPlainText();
  Ask->Answer = QMessageBox::No;
  S.side_panels().on_section_remove_requested("Timeline");
  EXPECT_EQ(Ask->Asked.last(), "Remove Section | \"Timeline\" has content. Remove the heading and its text?");
  EXPECT_EQ(Doc->toPlainText(), Before);
  Ask->Answer = QMessageBox::Yes;
  S.side_panels().on_section_remove_requested("Timeline");
  EXPECT_FALSE(Doc->toPlainText().contains("Two years."));
  EXPECT_FALSE(headings().contains("1 3. Timeline"));
  // The text noted at the start includes the numbers in the headings, so a single undo has to
  // bring back the numbering along with the heading and its paragraph.
  Doc->undo();
  EXPECT_EQ(Doc->toPlainText(), Before);
  // Two questions have been noted by now. Comparing the count before and after shows that the next
  // removal adds none.
  const qsizetype Questions = Ask->Asked.size();
  S.side_panels().on_section_remove_requested("Sustainability");
  EXPECT_EQ(Ask->Asked.size(), Questions) << "a heading alone goes without asking";
  EXPECT_FALSE(Doc->toPlainText().contains("Sustainability"));
}

TEST_F(SidePanelsScreenTest, AMoveTakesTheWholeSectionRenumbersAndIsOneUndoStep) {
  auto& S = open(NUMBERED);
  QTextDocument* Doc = probe(S).editor()->document();
  const QString Before = Doc->toHtml();
  EXPECT_EQ(S.open_proposal().movable_section_names(),
            QSet<QString>({"Problem Statement", "Objectives", "Timeline", "Budget"}));
  // The second name is the section to go in front of; an empty one means the end of the document.
  // Moving "4. Budget" before "3. Timeline" carries its paragraph along and swaps the numbers,
  // giving 3. Budget and 4. Timeline.
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Budget", "Timeline");
  EXPECT_EQ(headings(), QStringList({"1 1. Problem Statement", "1 2. Objectives", "1 3. Budget", "1 4. Timeline"}));
  EXPECT_TRUE(Doc->toPlainText().contains("3. Budget\nCosts in brief.\n4. Timeline\nTwo years."));
  EXPECT_TRUE(toasts().contains("Moved Budget before Timeline · Ctrl+Z to undo"));
  Doc->undo();
  EXPECT_EQ(Doc->toHtml(), Before);
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Problem Statement", "");
  EXPECT_TRUE(toasts().contains("Moved Problem Statement to the end · Ctrl+Z to undo"));
  const QString Moved = Doc->toHtml();
  // After the last move the order is Objectives, Timeline, Budget, Problem Statement. Timeline
  // already stands before Budget, and no section is called "Nowhere", so both requests must leave
  // the HTML exactly as it is.
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Timeline", "Budget");  // already in front of Budget
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Nowhere", "");
  EXPECT_EQ(Doc->toHtml(), Moved);

  ImportPlan Plan;
  // The order starts as b, gone, a. An item is tied to its heading by an anchor named "qz-sec-"
  // plus the item's source id. "gone" has no such anchor in the document below, so it shows what
  // becomes of an item without a heading.
  Plan.Items = {{"b", "", false, "B"}, {"gone", "", false, "Gone"}, {"a", "", false, "A"}};
  S.open_proposal().set_import_plan(Plan);
  // A move puts the plan in the order the document's headings now stand in.
  probe(S).editor()->setHtml("<h1><a name=\"qz-sec-b\"></a>Objectives</h1><p>y</p>"
                             "<h1><a name=\"qz-sec-a\"></a>Problem Statement</h1><p>x</p>");
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Problem Statement", "Objectives");
  QStringList Ids;
  for (const PlanItem& Item : S.open_proposal().import_plan()->Items) Ids << Item.SourceId;
  // After the move the headings read a, b, so the plan follows. The item without a heading is not
  // dropped but put behind those that have one.
  EXPECT_EQ(Ids, QStringList({"a", "b", "gone"}));
  EXPECT_EQ(stored_source_ids(*S.open_proposal().id()), Ids) << "stored at once";
  // A heading left twice counts where its last copy stands, as the import's check reads it.
  probe(S).editor()->setHtml("<h1><a name=\"qz-sec-a\"></a>Problem Statement</h1><p>x</p>"
                             "<h1><a name=\"qz-sec-b\"></a>Objectives</h1><p>y</p><h1>Timeline</h1><p>t</p>"
                             "<h1><a name=\"qz-sec-a\"></a>Problem Statement</h1><p>z</p>");
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Timeline", "");
  // The anchors now stand as a, b, a. Going by the last copy, a comes after b, so the plan becomes
  // b, a, gone; going by the first copy it would have stayed a, b, gone.
  EXPECT_EQ(source_ids(*S.open_proposal().import_plan()), QStringList({"b", "a", "gone"}));
}

// A section of an imported proposal moved in the checklist keeps its new place in the stored
// plan: reopened, the import's check finds every heading where the plan expects it.
TEST_F(SidePanelsScreenTest, AMovedImportedSectionKeepsItsPlaceOnceTheProposalIsReopened) {
  ImportPlan Plan;
  QString Html;
  // The plan and the document are built in the same loop, so they start in the same order and each
  // heading carries the anchor of its own item.
  for (const auto& [Id, Heading, Body] : std::vector<std::tuple<QString, QString, QString>>{
           {"p", "Problem Statement", "Villages lack water."},
           {"o", "Objectives", "Reach forty villages."},
           {"t", "Timeline", "Two years."}}) {
    PlanItem Item;
    Item.SourceId = Id;
    Item.Heading = Heading;
    Item.Marker = QStringLiteral("FILLED");
    Plan.Items.push_back(Item);
    Html += "<h1><a name=\"qz-sec-" + Id + "\"></a>" + Heading + "</h1><p>" + Body + "</p>";
  }
  // Saved by hand and not through the fixture's open, because the record needs the import fields
  // and the stored plan.
  Proposal Record;
  Record.Title = QStringLiteral("Clean water for Kheri");
  Record.ContentHtml = Html;
  Record.ImportedFrom = QStringLiteral("old.docx");
  Record.ImportKind = QStringLiteral("proposal");
  Record.ImportPlanJson = Plan.to_json();
  const std::int64_t Id = Proposals.save(Record);
  // Builds a new screen on the same stored id, so whatever it shows was read back from the store.
  // References to the screen before it end here.
  const auto reopen = [&]() -> ZozozuviVazazScreen& {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return *Screen;
  };
  // The problems the import's check, run as the end of a writing pass runs it, finds with the
  // document as a whole: the plan keeps them as its "Automatic check: " notes.
  const auto document_problems = [&] {
    test::finish_import(*Screen);
    const QString Prefix = QStringLiteral("Automatic check: ");
    // A single note can hold several problems joined by "; ". They are split into separate
    // entries, so the check below can look for one problem as a whole entry.
    QStringList Lines;
    for (const QString& Note : Screen->open_proposal().import_plan()->Notes)
      if (Note.startsWith(Prefix)) Lines << Note.mid(Prefix.size()).split(QStringLiteral("; "));
    return Lines;
  };
  const QString OutOfOrder = import_output_check::P_HEADING.toString();
  ZozozuviVazazScreen& S = reopen();
  // Makes sure the check has no complaint about the order before the move, so a complaint later on
  // could only come from the move or the reopening.
  ASSERT_FALSE(document_problems().contains(OutOfOrder));
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Timeline", "Problem Statement");
  ASSERT_EQ(headings(), QStringList({"1 Timeline", "1 Problem Statement", "1 Objectives"}));
  EXPECT_EQ(source_ids(*S.open_proposal().import_plan()), QStringList({"t", "p", "o"}));
  EXPECT_FALSE(document_problems().contains(OutOfOrder));
  EXPECT_EQ(stored_source_ids(Id), QStringList({"t", "p", "o"}));

  ZozozuviVazazScreen& Again = reopen();
  EXPECT_EQ(headings(), QStringList({"1 Timeline", "1 Problem Statement", "1 Objectives"}));
  EXPECT_EQ(source_ids(*Again.open_proposal().import_plan()), QStringList({"t", "p", "o"}));
  EXPECT_FALSE(document_problems().contains(OutOfOrder)) << qPrintable(document_problems().join(" | "));
}

TEST_F(SidePanelsScreenTest, DonorRequirementsCountTheMetPointsAndTheBudgetJudgesCaps) {
  GrantCallRepository Calls;
  GrantCall Call;
  Call.Title = "Water call";
  Call.MaxFunding = "USD 50,000";
  // One point is met by the text about committees, one by the cap being written in the text, and
  // the one about gender has nothing to match it. That gives the 2 of 3 in the tab's title.
  Call.Checklist = {{{"Category", "Narrative"}, {"Text", "Describe village water committees"}},
                    {{"Category", "Budget"}, {"Text", "Admin cost cap 10%"}},
                    {{"Category", "Narrative"}, {"Text", "Explain gender inclusion strategy"}}};
  const std::int64_t CallId = Calls.save(Call);
  auto& S = open("<h1>Problem Statement</h1><p>Our village water committees meet monthly. Admin cost cap 10%.</p>",
                 CallId);
  EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).donor_reqs_tab_index()), "Donor Reqs (2/3)");
  EXPECT_EQ(probe(S).donor_reqs_warning_label()->text(), "⚠ 1 donor requirement(s) pending");
  ASSERT_TRUE(S.open_proposal().budget());
  EXPECT_EQ(S.open_proposal().budget()->TotalAmount, Money::from_double(50000)) << "seeded from the call's maximum funding";
  // The total is known but no line takes any of it, so the tab carries the warning sign and not a
  // percentage.
  EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).budget_tab_index()), "Budget ⚠");
  EXPECT_FALSE(S.open_proposal().budgets().get_budget_for_proposal(*S.open_proposal().record()->Id))
      << "nothing stored yet";

  // A budget line over the cap turns the cap point back to pending.
  Ask->OnDialog = [](QDialog* Dialog) {
    // The writer adds Admin at 6,000 and locks it, then Wells at the rest.
    BudgetTableModel& Model = *static_cast<BudgetEditorDialog*>(Dialog)->current_model();
    const int Admin = Model.add_category("Admin");
    // 6,000 of 50,000 is 12 %, which is over the cap of 10 %. Wells takes the other 44,000, so the
    // budget is fully allocated and the only thing left to complain about is the cap.
    Model.setData(Model.index(Admin, budget_dialog::COLUMN_AMOUNT), 6000.0);
    Model.setData(Model.index(Admin, budget_dialog::COLUMN_LOCK), int(Qt::Checked), Qt::CheckStateRole);
    const int Wells = Model.add_category("Wells");
    Model.setData(Model.index(Wells, budget_dialog::COLUMN_AMOUNT), 44000.0);
    return int(QDialog::Accepted);
  };
  S.side_panels().on_budget_template_open(TemplateOpen::keep_current());
  EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).budget_tab_index()), "Budget (100%)");
  EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).donor_reqs_tab_index()), "Donor Reqs (1/3)");
  EXPECT_TRUE(probe(S).donor_reqs_panel()->list_widget->item(1)->text().endsWith(
      "— Admin 12.0% — over the cap in Budget (cap 10%)"));
  // Editing the total rescales every line, and the cap is judged again.
  probe(S).budget_panel()->total_input->setText("100,000");
  // Setting the text from code clears the field's modified flag, so it has to be set again before
  // the signal, which is emitted by hand too.
  probe(S).budget_panel()->total_input->setModified(true);  // as the writer's typing leaves it
  Q_EMIT probe(S).budget_panel()->total_input->editingFinished();
  // The total doubles from 50,000 to 100,000, so Admin goes from 6,000 to 12,000. Its share stays
  // at 12 %, and the new total is also found in the store.
  EXPECT_EQ(S.open_proposal().budget()->Lines[0]->Amount, Money::from_double(12000));
  EXPECT_EQ(S.open_proposal().budgets().get_budget_for_proposal(*S.open_proposal().record()->Id)->TotalAmount,
            Money::from_double(100000));
}

// The Budget tab's road on a 150,000 call: the template opened, a sub-category under Personnel
// saved, the template opened again. A sub-category then joins the budget the first save stored,
// and again once the proposal is opened anew from the store.
TEST_F(SidePanelsScreenTest, ASubCategoryJoinsTheBudgetEachTimeTheEditorOpensAgain) {
  GrantCallRepository Calls;
  GrantCall Call;
  Call.Title = "Youth skills call";
  Call.MaxFunding = "USD 150,000";
  auto& S = open("<h1>Budget</h1><p>Costs in brief.</p>", Calls.save(Call));
  BudgetTemplate Programme;
  Programme.OrganizationId = S.open_proposal().organization_id();
  Programme.Name = "Programme";
  int Order = 0;
  // The shares add up to 100, and the running number fixes the order in which the categories are
  // listed.
  for (const auto& [Name, Percent] : std::vector<std::pair<QString, double>>{
           {"Personnel", 40}, {"Activities", 35}, {"Equipment", 10}, {"Admin", 15}})
    Programme.Categories.push_back({std::nullopt, std::nullopt, Name, Percent, false, Order++});
  const std::int64_t TemplateId = BudgetRepository(S.open_proposal().budgets().DbPath).save_template(Programme);

  // Each opening: a click on row Row, "Add sub-category", and Save.
  int Row = 0;
  std::vector<std::string> Shown;
  QString Hint;
  // Captures by reference, so setting the row before an opening decides which line is clicked. The
  // categories are noted after the sub-category is added and before Save, which makes it possible
  // to compare what the editor showed with what was stored.
  Ask->OnDialog = [&](QDialog* Dialog) {
    auto& Editor = *static_cast<BudgetEditorDialog*>(Dialog);
    // The editor is shown and its events are processed first, because a click on a row needs a
    // table that is laid out.
    Editor.show();
    QApplication::processEvents();
    test::add_subcategory_under(Editor, Row);
    Shown = test::shown_categories(Editor);
    Hint = Editor.hint_label->isHidden() ? QString() : Editor.hint_label->text();
    Editor.save_button->click();
    return Editor.result();
  };
  // Writes the stored budget in the form the editor's list is noted in, children directly below
  // their parent and indented by four spaces, so both can be compared with the same expected list.
  const auto StoredShape = [&](const ZozozuviVazazScreen& On) {
    const ProposalBudget Stored = *On.open_proposal().budgets().get_budget_for_proposal(*On.open_proposal().record()->Id);
    std::vector<std::string> Out;
    for (const BudgetLinePtr& Top : Stored.top_level_lines()) {
      Out.push_back(Top->Name.toStdString());
      for (const BudgetLinePtr& Child : Stored.children_of(*Top)) Out.push_back("    " + Child->Name.toStdString());
    }
    return Out;
  };

  S.side_panels().on_budget_template_open(TemplateOpen::of(TemplateId));
  const std::vector<std::string> First{"Personnel", "    New sub-category", "Activities", "Equipment", "Admin"};
  ASSERT_EQ(Shown, First);
  EXPECT_EQ(StoredShape(S), First);

  // Rows count sub-categories too: 0 is Personnel, 1 its new sub-category, and 2 Activities. In
  // the next round Activities has one as well, which moves Equipment to row 4.
  Row = 2;  // Activities
  // The template is already the one applied, so opening it again must offer the stored budget with
  // its sub-category and not the bare four categories.
  S.side_panels().on_budget_template_open(TemplateOpen::of(TemplateId));
  const std::vector<std::string> Second{"Personnel", "    New sub-category", "Activities", "    New sub-category", "Equipment", "Admin"};
  EXPECT_EQ(Shown, Second);
  EXPECT_EQ(Hint, "") << "the row was selected";
  EXPECT_EQ(StoredShape(S), Second);
  EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).budget_tab_index()), QString::fromUtf8("Budget ⚠"))
      << "what Personnel and Activities held is unallocated until their sub-categories' amounts are entered";

  // The proposal opened anew: its budget is the one read back from the store.
  const int ProposalId = int(*S.open_proposal().record()->Id);
  Screen = std::make_unique<ZozozuviVazazScreen>();
  Screen->resize(1400, 900);
  ASSERT_TRUE(Screen->open_saved_proposal(ProposalId));
  Row = 4;  // Equipment
  Screen->side_panels().on_budget_template_open(TemplateOpen::of(TemplateId));
  const std::vector<std::string> Third{"Personnel",  "    New sub-category", "Activities", "    New sub-category",
                          "Equipment", "    New sub-category", "Admin"};
  EXPECT_EQ(Shown, Third);
  EXPECT_EQ(Hint, "");
  EXPECT_EQ(StoredShape(*Screen), Third);
}

TEST_F(SidePanelsScreenTest, TheBudgetTableGoesUnderTheBudgetHeadingAndASecondInsertReplacesIt) {
  auto& S = open("<h1>Problem Statement</h1><p>Text.</p><h1>Timeline</h1><p>Two years.</p>");
  // With no budget line there is nothing to put in a table, so the first click ends in a toast.
  S.side_panels().on_insert_budget_clicked();
  EXPECT_TRUE(toasts().contains("Add at least one budget category first."));
  ProposalBudget B = wells_budget(S);
  Ask->OnDialog = [B](QDialog*) { return int(QDialog::Accepted); };
  // Written to the store behind the screen's back, so the proposal has to be opened again before
  // the screen knows of the line.
  BudgetRepository(S.open_proposal().budgets().DbPath).save_budget(B);
  S.open_saved_proposal(int(*S.open_proposal().record()->Id));
  caret_at(position_of("Text."));
  // The first click finds no Budget section and has to create one after the caret's section; the
  // second finds the section and its table. Both clicks are needed to show that the table is
  // replaced and not added.
  S.side_panels().on_insert_budget_clicked();
  S.side_panels().on_insert_budget_clicked();
  QStringList Tables;
  int Count = 0;
  // A table is one kind of text frame, and child frames of other kinds may turn up too, so the
  // cast picks out the tables. Only those directly below the root frame are counted.
  for (QTextFrame* Frame : probe(S).editor()->document()->rootFrame()->childFrames())
    if (qobject_cast<QTextTable*>(Frame)) ++Count;
  EXPECT_EQ(Count, 1) << "the second insert replaced the first";
  EXPECT_EQ(headings(), QStringList({"1 Problem Statement", "1 Budget", "1 Timeline"}));
  const QString Plain = probe(S).editor()->toPlainText();
  EXPECT_LT(Plain.indexOf("Budget"), Plain.indexOf("Wells"));
  EXPECT_LT(Plain.indexOf("Wells"), Plain.indexOf("Timeline"));
  EXPECT_TRUE(toasts().contains("Budget table written into the Budget section."));
}

TEST_F(SidePanelsScreenTest, AnAnswerGoesBelowAHeadingAndCountsItsUse) {
  auto& S = open("<h1>Methodology</h1><p>We work with committees.</p>");
  AnswerSnippet Snippet;
  Snippet.OrganizationId = S.open_proposal().organization_id();
  Snippet.Label = "M&E approach";
  Snippet.BodyHtml = "<p>We measure <b>every</b> well.</p>";
  Snippet.SectionKey = "methodology";
  // The save has to write the new id into this object, because the use count is read by that id
  // further down.
  AnswerRepository().save(Snippet);
  // Position 2 lies inside the word "Methodology". An insertion at the caret would split the
  // heading, so the answer has to go below it and the heading has to keep its text and level.
  caret_at(2);
  S.side_panels().refresh_answer_panel();
  const auto Rows = probe(S).answer_panel()->list_container->findChildren<answer_panel::SnippetRow*>();
  ASSERT_EQ(Rows.size(), 1);
  Rows[0]->insert_button->click();
  const QTextBlock Heading = probe(S).editor()->document()->begin();
  EXPECT_EQ(Heading.text(), "Methodology");
  EXPECT_EQ(Heading.blockFormat().headingLevel(), 1);
  // The answer arrives as a paragraph of its own without a heading level, so it does not turn up
  // as a section in the checklist.
  EXPECT_EQ(Heading.next().text(), "We measure every well.");
  EXPECT_EQ(Heading.next().blockFormat().headingLevel(), 0);
  EXPECT_EQ(AnswerRepository().get(*Snippet.Id)->UsedCount, 1);
  EXPECT_EQ(probe(S).ai_action_label()->text(), "Inserted \"M&E approach\"");
  S.side_panels().on_answer_insert_requested(4242);  // deleted meanwhile: nothing happens
  EXPECT_EQ(AnswerRepository().get(*Snippet.Id)->UsedCount, 1);
}

// The refresh after every pause in typing reads the snippet store only while the Answers tab is
// the one shown; choosing the tab reads it.
TEST_F(SidePanelsScreenTest, TheAnswersTabReadsTheStoreOnlyWhileItIsShown) {
  auto& S = open("<h1>Methodology</h1><p>We work with committees.</p>");
  const auto rows = [&S] {
    return probe(S).answer_panel()->list_container->findChildren<answer_panel::SnippetRow*>().size();
  };
  const auto save = [&S](const QString& Label) {
    AnswerSnippet Snippet;
    Snippet.OrganizationId = S.open_proposal().organization_id();
    Snippet.Label = Label;
    Snippet.BodyHtml = "<p>We measure every well.</p>";
    Snippet.SectionKey = "methodology";
    AnswerRepository().save(Snippet);
  };
  // The first tab is shown, so the snippet saved next must stay unread even though the panels are
  // refreshed.
  probe(S).right_tabs()->setCurrentIndex(0);
  caret_at(2);
  save("M&E approach");
  S.side_panels().refresh_sections_panel();
  EXPECT_EQ(rows(), 0) << "read while another tab is shown";
  probe(S).right_tabs()->setCurrentIndex(probe(S).answers_tab_index());
  EXPECT_EQ(rows(), 1) << "choosing the tab reads the store";
  save("Field visits");
  S.side_panels().refresh_sections_panel();
  // The rows may come some time after the refresh, so the check waits for the second one.
  EXPECT_TRUE(test::wait_until([&] { return rows() == 2; }, 10000)) << "read while shown";
}

TEST_F(SidePanelsScreenTest, ATemplateMadeOnAnotherScreenIsListedWhenTheTabOrTheScreenIsShownAgain) {
  auto& S = open("<h1>Budget</h1><p>x</p>");
  S.show();
  const auto Listed = [&] {
    QStringList Names;
    for (int R = 0; R < probe(S).budget_panel()->template_list->count(); ++R)
      Names << probe(S).budget_panel()->template_list->item(R)->data(budget_panel::TEMPLATE_NAME_ROLE).toString();
    return Names;
  };
  ASSERT_FALSE(Listed().contains("From the Budget page"));
  const auto MakeTemplate = [&](const QString& Name) {
    BudgetTemplate Template;
    Template.OrganizationId = S.open_proposal().organization_id();
    Template.Name = Name;
    Template.Categories = {{std::nullopt, std::nullopt, "Staff", 100, false, 0}};
    BudgetRepository(S.open_proposal().budgets().DbPath).save_template(Template);
  };
  MakeTemplate("From the Budget page");
  // Choosing the tab that is already shown would not count as a change. The test therefore goes to
  // a different one first, index 1 if the Budget tab is at 0 and otherwise 0, and then comes back.
  probe(S).right_tabs()->setCurrentIndex(probe(S).budget_tab_index() == 0 ? 1 : 0);
  probe(S).right_tabs()->setCurrentIndex(probe(S).budget_tab_index());
  EXPECT_TRUE(Listed().contains("From the Budget page")) << "showing the Budget tab reads the templates again";

  MakeTemplate("Lean budget");
  // The Budget tab stays selected all the while, so hiding and showing the screen is the only
  // thing that can bring the second template into the list.
  S.hide();
  S.show();
  EXPECT_TRUE(Listed().contains("Lean budget")) << "coming back to the screen reads them again";
}

TEST_F(SidePanelsScreenTest, ATemplateIsAppliedToACopyThatOnlyTheEditorsOkKeeps) {
  auto& S = open("<h1>Budget</h1><p>x</p>");
  const BudgetTemplate Template = stored_standard_template(S);
  S.side_panels().on_budget_total_edited(5000);
  const ProposalBudget Before = *S.open_proposal().budget();
  std::optional<ProposalBudget> Offered;
  // Copies the budget offered by the editor and then cancels, so the offer and the budget the
  // proposal keeps can be compared separately.
  Ask->OnDialog = [&](QDialog* Dialog) {
    Offered = static_cast<BudgetEditorDialog*>(Dialog)->budget();
    return int(QDialog::Rejected);
  };
  S.side_panels().on_budget_template_open(TemplateOpen::of(*Template.Id));
  ASSERT_TRUE(Offered);
  EXPECT_EQ(Offered->SourceTemplateName, "Standard");
  EXPECT_EQ(Offered->Lines.size(), 2u);
  // Staff has 60 % of the 5,000 total, which is 3,000.
  EXPECT_EQ(Offered->Lines[0]->Amount, Money::from_double(3000));
  EXPECT_EQ(*S.open_proposal().budget(), Before) << "Cancel keeps the budget as it was";
  // Still not applied: chosen again, it is offered applied afresh, not the budget as it is.
  Offered.reset();
  S.side_panels().on_budget_template_open(TemplateOpen::of(*Template.Id));
  ASSERT_TRUE(Offered);
  EXPECT_EQ(Offered->SourceTemplateName, "Standard");
  EXPECT_EQ(Offered->Lines.size(), 2u);

  Ask->OnDialog = [](QDialog*) { return int(QDialog::Accepted); };
  S.side_panels().on_budget_template_open(TemplateOpen::of(*Template.Id));
  // Once the editor is accepted, the template's name is on the open budget, the template has a
  // date of last use, and both lines are in the store.
  EXPECT_EQ(S.open_proposal().budget()->SourceTemplateName, "Standard");
  EXPECT_FALSE(S.open_proposal().budgets().get_template(*Template.Id)->LastUsedAt.isEmpty()) << "marked used";
  EXPECT_EQ(S.open_proposal().budgets().get_budget_for_proposal(*S.open_proposal().record()->Id)->Lines.size(), 2u);
  EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).budget_tab_index()), "Budget (100%)");
  // The template already applied opens the editor on the budget as it is: hand edits survive.
  ProposalBudget Edited = *S.open_proposal().budget();
  Ask->OnDialog = [&](QDialog* Dialog) {
    Offered = static_cast<BudgetEditorDialog*>(Dialog)->budget();
    return int(QDialog::Rejected);
  };
  S.side_panels().on_budget_total_edited(6000);
  S.side_panels().on_budget_template_open(TemplateOpen::of(*Template.Id));
  // Staff follows the new total: 60 % of 6,000 is 3,600.
  EXPECT_EQ(Offered->Lines[0]->Amount, Money::from_double(3600));
}

// The budget editor's OK on a database that takes no write: the tab shows the budget as edited,
// the failure is said on the save banner (no error box), and the next save that works stores it.
TEST_F(SidePanelsScreenTest, ABudgetChangeTheStoreRefusesShowsInTheTabAndIsStoredLater) {
  auto& S = open("<h1>Budget</h1><p>x</p>");
  const BudgetTemplate Template = stored_standard_template(S);
  S.side_panels().on_budget_total_edited(5000);
  QStringList Reported;
  // The handler is shared by the process and writes to a local list, so it is taken out again
  // before the test ends.
  set_unexpected_error_handler([&](const QString&, const QString& Text) { Reported << Text; });
  Ask->OnDialog = [](QDialog*) { return int(QDialog::Accepted); };
  {
    // The fault lasts as long as this object, so the closing brace makes the store writable again.
    // The checks inside the block see the screen while writing fails.
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    S.side_panels().on_budget_template_open(TemplateOpen::of(*Template.Id));
    EXPECT_EQ(probe(S).right_panel_rail()->tabText(probe(S).budget_tab_index()), "Budget (100%)");
    // Reading still works on a read-only store, so the list of templates must not come up empty.
    EXPECT_EQ(probe(S).budget_panel()->template_list->count() > 0, true);
    EXPECT_TRUE(S.open_proposal().is_save_failing());
    EXPECT_TRUE(probe(S).save_failure_banner()->isVisibleTo(&S));
  }
  set_unexpected_error_handler({});
  EXPECT_TRUE(Reported.isEmpty()) << Reported.join('\n').toStdString();
  const std::int64_t Id = *S.open_proposal().record()->Id;
  // The budget row exists from the earlier edit of the total but has no lines, which shows that
  // nothing of the refused change got through. The save that follows brings in both lines and
  // takes the banner down.
  EXPECT_TRUE(BudgetRepository().get_budget_for_proposal(Id)->Lines.empty());
  ASSERT_TRUE(S.open_proposal().save());
  EXPECT_EQ(BudgetRepository().get_budget_for_proposal(Id)->Lines.size(), 2u);
  EXPECT_FALSE(probe(S).save_failure_banner()->isVisibleTo(&S));
}

// A budget that follows no template counts as having No template applied: choosing it opens the
// editor on the lines as they are, hand-made ones included.
TEST_F(SidePanelsScreenTest, NoTemplateChosenForABudgetWithoutOneKeepsItsLines) {
  auto& S = open("<h1>Budget</h1><p>x</p>");
  ProposalBudget B = wells_budget(S);
  BudgetRepository(S.open_proposal().budgets().DbPath).save_budget(B);
  S.open_saved_proposal(int(*S.open_proposal().record()->Id));
  // The test only makes sense for a budget without a template name, since that is what makes the
  // choice below count as already applied.
  ASSERT_TRUE(S.open_proposal().budget()->SourceTemplateName.isEmpty());
  std::optional<ProposalBudget> Offered;
  Ask->OnDialog = [&](QDialog* Dialog) {
    Offered = static_cast<BudgetEditorDialog*>(Dialog)->budget();
    return int(QDialog::Rejected);
  };
  S.side_panels().on_budget_template_open(TemplateOpen{});
  ASSERT_TRUE(Offered);
  ASSERT_EQ(Offered->Lines.size(), 1u);
  EXPECT_EQ(Offered->Lines[0]->Name, "Wells");
}

TEST_F(SidePanelsScreenTest, SavingASelectionOpensTheLibraryOnANewAnswerWithItsFormatting) {
  auto& S = open("<h1>Methodology</h1><p>We train <b>village</b> committees.</p>");
  // The search runs over the plain text of the paragraph, so it finds the sentence although one
  // word in it is bold. The cursor it returns has the whole sentence selected.
  QTextCursor Selection = probe(S).editor()->document()->find("We train village committees.");
  ASSERT_FALSE(Selection.isNull());
  probe(S).editor()->setTextCursor(Selection);
  std::optional<AnswerSnippet> Draft;
  // The answer is stored by the library's own save and not by the dialog's result, so Rejected at
  // the end must not undo it.
  Ask->OnDialog = [&](QDialog* Dialog) {
    auto* Library = static_cast<AnswerLibraryDialog*>(Dialog);
    Draft = Library->current();
    Library->label_field->setText("Training");
    Library->on_save();
    return int(QDialog::Rejected);
  };
  S.side_panels().on_save_snippet_requested();
  ASSERT_TRUE(Draft);
  // Bold may be written as a style or as a tag, and either one shows that the formatting came
  // along.
  EXPECT_TRUE(Draft->BodyHtml.contains("font-weight:700") || Draft->BodyHtml.contains("<b>"));
  // The key comes from the heading the selected text stands under, so the new answer is offered
  // for that section later.
  EXPECT_EQ(Draft->SectionKey, "methodology");
  auto [Matching, Others] =
      AnswerRepository().snippets_for_section(S.open_proposal().organization_id(), "methodology");
  EXPECT_TRUE(std::any_of(Matching.begin(), Matching.end(), [](const AnswerSnippet& A) { return A.Label == "Training"; }));
  // A selection of white space only opens nothing.
  Draft.reset();
  QTextCursor Blank(probe(S).editor()->document());
  // A fresh cursor stands at the start and selects nothing. If the library opened all the same,
  // the callback would fill the draft again.
  probe(S).editor()->setTextCursor(Blank);
  S.side_panels().on_save_snippet_requested();
  EXPECT_FALSE(Draft);
}

TEST_F(SidePanelsScreenTest, TheDocumentsOwnTopLevelHeadingsBecomeCustomSections) {
  auto& S = open("<h1>About Us</h1><p>x</p><h1>Problem Statement</h1><p>y</p><h1>Our Team</h1><p>z</p>");
  // "Problem Statement" is a known section and is left out, while the two other names are taken
  // over in document order.
  EXPECT_EQ(S.open_proposal().record()->CustomSectionNames, QStringList({"About Us", "Our Team"}));
  // Opening the proposal has already taken the names over, so a second call finds nothing new and
  // says so by returning false.
  EXPECT_FALSE(S.open_proposal().adopt_document_sections());
}

}  // namespace
}  // namespace qz
