/*
 * Checks the import report first as a dialog on its own, then on the screen that opens it. The
 * dialog tests build it from a sample plan and record its callbacks as strings, so they can
 * compare which action named which section. The screen tests open a proposal with a plan and
 * follow a change through the report or the editor's context menu to the open plan, the stored
 * JSON and the review markers. Dialog and caller share one plan through a shared pointer, so a
 * change made to an item outside the dialog can show in its table.
 */
#include "screens/proposal_maker/import/report.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/imported_proposal.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "services/import/writing/flow.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/tooltip_text.h"

namespace qz {
namespace {

namespace pms = proposal_maker_screen;

using test::probe;

// Matched unless the caller changes the status afterwards. Leaving out OrgKey means that the
// heading has no reading, which the table shows as an empty cell.
PlanItem item(const QString& Id, const QString& Heading, const QString& Marker, std::optional<QString> OrgKey = {}) {
  PlanItem Item;
  Item.SourceId = Id;
  Item.Heading = Heading;
  Item.Marker = Marker;
  Item.OrgKey = std::move(OrgKey);
  Item.Match.Status = QStringLiteral("MATCHED");
  return Item;
}

std::shared_ptr<ImportPlan> sample_plan() {
  auto Plan = std::make_shared<ImportPlan>();
  // Its marker is still REVIEW; being checked takes precedence, and the row says "Checked".
  PlanItem Checked = item("a", "Problem", "REVIEW", QStringLiteral("problem statement"));
  Checked.IsChecked = true;
  PlanItem Untitled = item("b", "", "PARTIAL");
  Untitled.Match.Status = QStringLiteral("UNCLEAR");
  PlanItem Unmatched = item("c", "<b>Annex</b>", "EMPTY", QStringLiteral("any unmatched heading"));
  Unmatched.Match.Status = QStringLiteral("UNMATCHED");
  // The empty note in the middle must be skipped when the notes are joined: the row reads "first ·
  // third" without a doubled separator.
  Unmatched.Notes = {"first", "", "third"};
  PlanItem Odd = item("d", "Budget", "KEPT");
  Odd.Reason = "Automatic check: ends mid-sentence";
  Odd.Notes = {"Keep the donor's table"};
  Plan->Items = {Checked, Untitled, Unmatched, Odd};
  Plan->Notes = {"<i>Donor</i> call.docx had no headings on page 2"};
  return Plan;
}

// Each cell of the row must hold an item, since item() returns null for an unset cell and the
// result is dereferenced here.
QStringList row_texts(const QTableWidget& Table, int Row) {
  QStringList Texts;
  for (int Column = 0; Column < Table.columnCount(); ++Column) Texts << Table.item(Row, Column)->text();
  return Texts;
}

// A report whose callbacks record what they were given, as "mark:a", "change:a=objectives", ...
class ImportReportDialogTest : public test::TempDirTest {
 protected:
  // The callbacks write into this fixture, so a dialog must not outlive the test that made it.
  std::unique_ptr<ImportReportDialog> make(std::shared_ptr<ImportPlan> Plan, const QString& ScoreLine = {}) {
    return std::make_unique<ImportReportDialog>(
        std::move(Plan), ScoreLine, [this](const QString& Id) { Seen << "mark:" + Id; },
        [this](const QString& Id, const QString& Key) { Seen << "change:" + Id + "=" + Key; },
        [this](const QString& Id) { Seen << "again:" + Id; }, [this](const QString& Id) { Seen << "jump:" + Id; });
  }
  QStringList Seen;
};

TEST_F(ImportReportDialogTest, EveryItemIsOneRowOfReadingStatusAndWhatToDo) {
  auto D = make(sample_plan());
  EXPECT_EQ(D->windowTitle(), QStringLiteral("Import report"));
  EXPECT_FALSE(D->isModal());
  ASSERT_EQ(D->table_->rowCount(), 4);
  // The columns are heading with its sign, reading, status and what to do. Item d has a marker
  // without a label of its own, so KEPT appears as it is, and its reason comes before its note.
  const std::vector<QStringList> Expected = {
      {"✓ Problem", "Problem Statement", "Checked", ""},
      {"◐ (untitled)", "", "Partial", ""},
      {"⚪ <b>Annex</b>", "— not matched", "Empty", "first · third"},
      {" Budget", "", "KEPT", "Automatic check: ends mid-sentence · Keep the donor's table"},
  };
  for (int Row = 0; Row < 4; ++Row) {
    EXPECT_EQ(row_texts(*D->table_, Row), Expected[std::size_t(Row)]) << Row;
    for (int Column = 0; Column < 4; ++Column) {
      const QTableWidgetItem* Cell = D->table_->item(Row, Column);
      // Each cell carries its section's id, so a row can be traced to its item from whichever
      // column is used. A fresh sample plan serves for comparison because its ids are fixed.
      EXPECT_EQ(Cell->data(Qt::UserRole).toString(), sample_plan()->Items[std::size_t(Row)].SourceId);
      EXPECT_EQ(Cell->toolTip(), tooltip_text::from_plain(Cell->text()));
    }
  }
  EXPECT_EQ(make(std::make_shared<ImportPlan>())->table_->rowCount(), 0);
}

// A paragraph read as a heading wraps in a column of its own size instead of pushing the status
// and what to do out of view.
TEST_F(ImportReportDialogTest, ALongHeadingWrapsAndLeavesTheOtherColumnsInView) {
  auto Plan = sample_plan();
  // Fifty characters six times over, 300 in all, far more than fits on one line of the column.
  Plan->Items[0].Heading = QStringLiteral("The chemical name would be provided with its salt ").repeated(6);
  auto D = make(Plan);
  D->resize(820, 520);
  D->show();
  // At a width of 820 the heading column may take at most 205 pixels.
  EXPECT_LE(D->table_->columnWidth(0), 820 / 4);
  // Row 1 shows the one-line "(untitled)" and serves as the measure of an unwrapped row.
  EXPECT_GT(D->table_->rowHeight(0), D->table_->rowHeight(1));
  const QRect Last = D->table_->visualRect(D->table_->model()->index(0, 3));
  // Checks that the last column begins inside the visible area, not that it fits there whole.
  EXPECT_LT(Last.left(), D->table_->viewport()->width());
}

TEST_F(ImportReportDialogTest, TheSummaryEscapesImportedTextAndNotesArePlain) {
  auto Plan = sample_plan();
  const QString Score = QStringLiteral(u"Proposal strength 3.4 / 5 — raise it by: <i>Annex</i>: add a figure");
  auto D = make(Plan, Score);
  EXPECT_EQ(D->summary_label_->textFormat(), Qt::RichText);
  // The bold tags and the line break belong to the dialog and stay markup, while the tags in the
  // score line come out as entities and are shown as typed.
  EXPECT_EQ(D->summary_label_->text(),
            "<b>" + Plan->summary_text() + "</b><br>Proposal strength 3.4 / 5 — raise it by: &lt;i&gt;Annex&lt;/i&gt;: add a figure");
  EXPECT_EQ(make(Plan)->summary_label_->text(), "<b>" + Plan->summary_text() + "</b>");
  QStringList Notes;
  for (const QLabel* Label : D->findChildren<QLabel*>()) {
    if (Label == D->summary_label_) continue;
    EXPECT_EQ(Label->textFormat(), Qt::PlainText);
    Notes << Label->text();
  }
  // Comparing the whole list also shows that the dialog has no label besides the summary and this
  // one note.
  EXPECT_EQ(Notes, QStringList{"• <i>Donor</i> call.docx had no headings on page 2"});
}

TEST_F(ImportReportDialogTest, ActionsPassTheSelectedRowAndNothingWithoutOne) {
  auto Plan = sample_plan();
  auto D = make(Plan);
  QComboBox& Combo = *D->change_combo_;
  // The prompt plus 22 readings. Adding or removing a reading changes this number.
  ASSERT_EQ(Combo.count(), 23);
  EXPECT_EQ(Combo.itemText(0), QStringLiteral(u"Read this heading as…"));
  EXPECT_TRUE(Combo.itemData(0).toString().isEmpty());
  // The key for an unmatched heading can stand in a plan, but it is not offered as a choice.
  for (int I = 1; I < Combo.count(); ++I) EXPECT_NE(Combo.itemData(I).toString(), QStringLiteral("any unmatched heading"));
  const int Objectives = Combo.findData(QStringLiteral("objectives"));
  ASSERT_GT(Objectives, 0);

  D->mark_button_->click();
  D->regenerate_button_->click();
  // Emitted by hand because activated answers a user's choice; setting the index from code does
  // not send it.
  Q_EMIT Combo.activated(Objectives);
  EXPECT_TRUE(Seen.isEmpty());
  EXPECT_EQ(Combo.currentIndex(), 0);

  D->table_->selectRow(1);
  // A row is selected now, but the prompt has no key behind it, so nothing is reported.
  Q_EMIT Combo.activated(0);
  EXPECT_TRUE(Seen.isEmpty());
  Q_EMIT Combo.activated(Objectives);
  EXPECT_EQ(Combo.currentIndex(), 0);
  EXPECT_TRUE(D->table_->selectionModel()->selectedRows().isEmpty());
  D->table_->selectRow(2);
  D->regenerate_button_->click();
  // Writing a section again keeps the row selected, while choosing a reading and marking as
  // checked both clear the selection.
  EXPECT_EQ(D->table_->selectionModel()->selectedRows().size(), 1);
  // The screen marks the item on the shared plan; the table shows it at once.
  Plan->Items[3].IsChecked = true;
  D->table_->selectRow(3);
  D->mark_button_->click();
  EXPECT_EQ(row_texts(*D->table_, 3).mid(0, 3), (QStringList{"✓ Budget", "", "Checked"}));
  EXPECT_TRUE(D->table_->selectionModel()->selectedRows().isEmpty());
  Q_EMIT D->table_->cellDoubleClicked(2, 3);
  // The table has four rows, so row 9 has no section and adds nothing to the list.
  Q_EMIT D->table_->cellDoubleClicked(9, 0);
  EXPECT_EQ(Seen, (QStringList{"change:b=objectives", "again:c", "mark:d", "jump:c"}));
  D->show();
  D->close_button_->click();
  EXPECT_FALSE(D->isVisible());
}

TEST_F(ImportReportDialogTest, Screenshot) {
  auto Plan = sample_plan();
  Plan->Items[1].Heading = "Our approach";
  Plan->Items[2].Reason = "Automatic check: the text did not reach the document";
  auto D = make(Plan, QStringLiteral(u"Proposal strength 3.4 / 5 — raise it by: add figures to Problem"));
  test::grab_for_review(*D, "import_report_", "dialog");
}

// The report on the screen: one at a time, over the screen's plan.
class ImportReportScreenTest : public test::ImportedScreenTest {
 protected:
  // Items (section "a" alone unless told otherwise) each have their heading in the document.
  ZozozuviVazazScreen& open(bool IsImported, std::vector<PlanItem> Items = {item("a", "Problem", "REVIEW")}) {
    // Replaces the screen of an earlier call, so references into that one must not be used
    // afterwards.
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    std::optional<ImportPlan> Plan;
    QString Html;
    // Has to run before the items are moved into the plan below, which leaves this vector without
    // its contents.
    for (const PlanItem& Item : Items)
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>%2</h1><p>Text</p>").arg(Item.SourceId, Item.Heading);
    if (IsImported) {
      Plan.emplace();
      Plan->Items = std::move(Items);
      Plan->set_extra("score_line", "Proposal strength 2.5 / 5");
    }
    Id = test::open_imported(*Screen, Proposals, Html, Plan);
    return *Screen;
  }
  // Counts visible reports only, since a closed one can remain a child of the screen until its
  // deferred deletion runs.
  int shown_reports() const {
    int Count = 0;
    for (const ImportReportDialog* D : Screen->findChildren<ImportReportDialog*>()) Count += D->isVisible();
    return Count;
  }
  // The report the screen shows; null when it shows none.
  ImportReportDialog* shown_report() const {
    return test::shown_import_report(*Screen);
  }
  // The editor's context menu over the heading of section SourceId.
  std::unique_ptr<QMenu> menu_at(const QString& SourceId) const {
    ProposalEditor& Editor = *probe(*Screen).editor();
    // Goes from the section's anchor to a cursor at its heading, then builds the menu for the
    // middle of that cursor's rectangle, as if the user had clicked there.
    const QTextCursor Heading(import_flow::anchor_map(*Editor.document()).value(QStringLiteral("qz-sec-") + SourceId));
    return Editor.build_context_menu(Editor.cursorRect(Heading).center());
  }
  // Returns null when no entry has this text. The action belongs to the menu, so use it only while
  // the menu lives.
  static QAction* entry(const QMenu& Menu, const QString& Text) {
    for (QAction* Action : Menu.actions())
      if (Action->text() == Text) return Action;
    return nullptr;
  }
};

TEST_F(ImportReportScreenTest, OneReportAtATimeAndNoneWithoutAPlan) {
  auto& Plain = open(false);
  Plain.import_workflow().open_import_report();
  // Without a plan no report is created at all, not even a hidden one.
  EXPECT_TRUE(Plain.findChildren<ImportReportDialog*>().isEmpty());

  auto& S = open(true);
  S.import_workflow().open_import_report();
  // QPointer turns null when the dialog is deleted, which the last check of this test relies on.
  QPointer<ImportReportDialog> First = shown_report();
  ASSERT_TRUE(First);
  EXPECT_EQ(First->parentWidget(), &S);
  // The same plan object and not an equal copy.
  EXPECT_EQ(First->plan(), S.open_proposal().import_plan());
  EXPECT_TRUE(First->summary_label_->text().endsWith("<br>Proposal strength 2.5 / 5"));
  S.import_workflow().open_import_report();
  ASSERT_NE(shown_report(), nullptr);
  EXPECT_NE(shown_report(), First.data());
  EXPECT_EQ(shown_reports(), 1);
  // Delivers the pending deferred deletions at once, without waiting for the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(First.isNull());
}

TEST_F(ImportReportScreenTest, MarkingSavesThePlanAndAsksForOneRepaint) {
  const QString Mark = QStringLiteral(u"✓ Mark this section as checked");
  auto& S = open(true, {item("a", "Problem", "REVIEW"), item("gone", "Annex", "REVIEW")});
  S.show();
  S.import_workflow().ensure_review_markers();
  // A menu opened on a section that the plan no longer holds by the time its entry is chosen.
  const std::unique_ptr<QMenu> Stale = menu_at("gone");
  ASSERT_NE(entry(*Stale, Mark), nullptr);
  // A copy: the open proposal's plan changes only when it is set below. Removing the last item
  // takes out "gone" and leaves "a".
  ImportPlan Without = *S.open_proposal().import_plan();
  Without.Items.pop_back();
  S.open_proposal().set_import_plan(Without);
  // The changed plan may have asked for a repaint of its own. Waiting for it gives a steady count
  // to compare with later.
  ASSERT_TRUE(test::wait_until([&] { return !S.import_workflow().review_markers()->is_repaint_pending(); }));
  const int Repaints = S.import_workflow().review_markers()->repaint_count();
  const QString Stored = Proposals.get_by_id(Id)->ImportPlanJson;
  entry(*Stale, Mark)->trigger();
  // An entry whose section has left the plan asks for no repaint and leaves the stored JSON as it
  // was.
  EXPECT_FALSE(S.import_workflow().review_markers()->is_repaint_pending());
  EXPECT_EQ(Proposals.get_by_id(Id)->ImportPlanJson, Stored);

  const std::unique_ptr<QMenu> Menu = menu_at("a");
  ASSERT_NE(entry(*Menu, Mark), nullptr);
  entry(*Menu, Mark)->trigger();
  EXPECT_TRUE(S.open_proposal().import_plan()->item("a")->IsChecked);
  // Checking sets a flag of its own; the marker keeps what the import decided.
  EXPECT_EQ(S.open_proposal().import_plan()->item("a")->Marker, QStringLiteral("REVIEW"));
  // Read back from the repository straight after the trigger, so the save cannot be left for a
  // later turn.
  EXPECT_TRUE(load_plan(Proposals.get_by_id(Id)->ImportPlanJson)->item("a")->IsChecked);
  EXPECT_TRUE(S.import_workflow().review_markers()->is_repaint_pending());
  ASSERT_TRUE(test::wait_until([&] { return !S.import_workflow().review_markers()->is_repaint_pending(); }));
  // Leaves time for a second repaint, which would make the count Repaints + 2.
  test::spin(200);
  EXPECT_EQ(S.import_workflow().review_markers()->repaint_count(), Repaints + 1);
}

TEST_F(ImportReportScreenTest, AReportWhosePlanIsReplacedClosesAndReachesNoOtherPlan) {
  auto& S = open(true);
  S.import_workflow().open_import_report();
  QPointer<ImportReportDialog> Report = shown_report();
  ASSERT_TRUE(Report);
  // Another imported proposal opens with a plan of its own holding the same section.
  ImportPlan Next;
  Next.Items = {item("a", "Problem", "REVIEW")};
  test::open_imported(S, Proposals, QStringLiteral("<h1><a name=\"qz-sec-a\"></a>Problem</h1><p>Text</p>"), Next);
  // The replaced report is hidden but not yet deleted, so its buttons can still be pressed below.
  ASSERT_TRUE(Report);
  EXPECT_FALSE(Report->isVisible());
  // Its buttons still work until it goes, but they no longer reach the screen's plan.
  Report->table_->selectRow(0);
  Report->mark_button_->click();
  // Both plans hold a section "a", so a lookup by id alone would have marked the new proposal's
  // section.
  EXPECT_FALSE(S.open_proposal().import_plan()->item("a")->IsChecked);
  // The report still holds the old plan through its shared pointer, and that one stays unmarked
  // too.
  EXPECT_TRUE(Report->plan()->item("a") != nullptr && !Report->plan()->item("a")->IsChecked);
}

}  // namespace
}  // namespace qz
