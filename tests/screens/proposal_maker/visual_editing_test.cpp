/*
 * Drives the proposal screen through editing charts and inserting a budget, then checks that the
 * picture in the editor, the chart's stored record, the saved proposal and the undo history agree.
 * A fake prompter answers dialogs from a callback, so no test waits for a user. The fixture
 * renders charts into a temporary folder, saves a proposal that shows them and opens it in a
 * screen pointed at the same folder. Tests then call the screen's handlers directly and read
 * results back from the editor and the store.
 */
#include "models/budget.h"
#include "repositories/budget_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/toast_texts.h"
#include "screens/proposal_maker/dialogs/visual_editor.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

#include "support/budget_rows.h"
#include "support/file_size_limit.h"
#include "support/open_proposal_test_seam.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QTextDocument>

#include <functional>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

class DialogPrompter : public Prompter {
 public:
  // Until a test installs its own callback, a dialog behaves as if the user had cancelled it.
  std::function<int(QDialog&)> OnDialog = [](QDialog&) { return int(QDialog::Rejected); };
  int Runs = 0;
  int exec_dialog(QDialog& Dialog) override {
    // Counted before the callback runs, so a test can prove that no dialog was requested by
    // finding the number unchanged.
    ++Runs;
    return OnDialog(Dialog);
  }
};

// Starts as a sample with the single value "1", so a test can tell an untouched record from one
// redrawn with real figures by both its rows and its mark.
VisualSpec chart(const char* Kind) {
  VisualSpec Spec;
  Spec.Kind = u8(Kind);
  Spec.Rows = {{u8("Sample"), u8("1")}};
  Spec.IsSample = true;
  return Spec;
}

class VisualEditingTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    // Drops stored settings so that values left by an earlier test can't influence this one.
    QSettings().clear();
    Ask = std::make_shared<DialogPrompter>();
    prompter::set_current(Ask);
    Store = std::make_unique<VisualStore>(path(u8("visuals")));
  }
  void TearDown() override {
    // The screen goes first, while the fake prompter is still installed and the store still
    // exists.
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // Opens a saved proposal whose body holds a picture of each record, in order; their ids.
  QStringList open_with(const std::vector<VisualSpec>& Specs) {
    QString Html = u8("<h1>Budget</h1><p>Costs.</p>");
    QStringList Ids;
    for (const VisualSpec& Spec : Specs) {
      const auto [Id, Path] = Store->render(Spec, proposal::lookup_theme(u8("Classic")));
      Ids << Id;
      Html += document_visuals::visual_image_html(Path, Spec);
    }
    Proposal Record;
    Record.Title = u8("Wells");
    Record.ContentHtml = Html;
    ProposalId = Proposals.save(Record);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    // Points the screen at the folder Store uses, before the proposal is opened. Otherwise the
    // tests would look for redrawn records in a different place from the one the screen writes to.
    OpenProposalTestSeam::set_chart_folder(Screen->open_proposal(), path(u8("visuals")));
    EXPECT_TRUE(Screen->open_saved_proposal(int(ProposalId)));
    return Ids;
  }
  // Read from the live document on each call, so a result taken before an edit or undo has to be
  // fetched again to see the change.
  std::vector<std::pair<int, QString>> pictures() const {
    return document_visuals::image_positions(*probe(*Screen).editor()->document());
  }
  QStringList toasts() const { return test::toast_texts_over(*Screen, 21); }
  std::shared_ptr<DialogPrompter> Ask;
  std::unique_ptr<VisualStore> Store;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
  ProposalRepository Proposals;
  std::int64_t ProposalId = 0;
};

TEST_F(VisualEditingTest, SaveRedrawsInPlaceAndOneUndoShowsThePreviousPicture) {
  const QStringList Ids = open_with({chart("donut")});
  const auto [Position, Before] = pictures().front();
  Screen->page_dialogs().on_visual_edit_requested(Position, Ids[0]);  // cancelled
  EXPECT_EQ(pictures().front().second, Before);
  // Cancelling must leave no undo step. This also shows that opening the proposal left none, so
  // the single undo further down can only take back the redraw.
  EXPECT_FALSE(probe(*Screen).editor()->document()->isUndoAvailable());

  // Stands in for the user: types 250 over the sample value in the first row and saves. The cast
  // to a reference throws if some other dialog turns up, so the wrong dialog can't pass unnoticed.
  Ask->OnDialog = [](QDialog& Dialog) {
    auto& Editor = dynamic_cast<VisualEditorDialog&>(Dialog);
    Editor.table->item(0, 1)->setText(u8("250"));
    Editor.on_save();
    return Editor.result();
  };
  Screen->page_dialogs().on_visual_edit_requested(Position, Ids[0]);
  const QString After = pictures().front().second;
  EXPECT_NE(After, Before);
  // The parsed source is a pair of record id and revision; one save raises the revision by exactly
  // one.
  EXPECT_EQ(document_visuals::parse_visual_source(After)->second, document_visuals::parse_visual_source(Before)->second + 1);
  EXPECT_FALSE(Store->load(Ids[0])->IsSample);
  EXPECT_EQ(Store->load(Ids[0])->Rows, (QList<QStringList>{{u8("Sample"), u8("250")}}));
  EXPECT_TRUE(Proposals.get_by_id(ProposalId)->ContentHtml.contains(QFileInfo(After).fileName()));  // saved at once
  probe(*Screen).editor()->undo();
  EXPECT_EQ(pictures().front().second, Before);

  // The record's data file is gone: a warning, no dialog.
  QFile::remove(Store->sidecar_path(Ids[0]));
  // The dialog has already run twice here, so the check needs the current count rather than zero.
  const int Runs = Ask->Runs;
  Screen->page_dialogs().on_visual_edit_requested(Position, Ids[0]);
  EXPECT_EQ(Ask->Runs, Runs);
  EXPECT_TRUE(toasts().contains(u8("This chart's data file is missing, so it can't be edited. Delete the picture and "
                                   "insert the section's chart again.")));
}

TEST_F(VisualEditingTest, ARedrawTheDiskRefusesLeavesTheChartAndItsFiguresAsTheyWere) {
  const QStringList Ids = open_with({chart("donut")});
  const auto [Position, Before] = pictures().front();
  const QString SavedHtml = Proposals.get_by_id(ProposalId)->ContentHtml;
  Ask->OnDialog = [](QDialog& Dialog) {
    auto& Editor = dynamic_cast<VisualEditorDialog&>(Dialog);
    Editor.table->item(0, 1)->setText(u8("250"));
    Editor.on_save();
    return Editor.result();
  };
  {
    // The limit lasts only to the end of this block, so the failure is confined to one edit and
    // the retry at the end can write again.
    const test::FileSizeLimit DiskFull(64);
    Screen->page_dialogs().on_visual_edit_requested(Position, Ids[0]);
  }
  EXPECT_TRUE(toasts().contains(u8("Couldn't redraw the chart. Check there is free disk space, then try again.")));
  EXPECT_EQ(pictures().front().second, Before);
  // A failed redraw must not touch the document, not even with a change that undo could take back.
  EXPECT_FALSE(probe(*Screen).editor()->document()->isUndoAvailable());
  // The record keeps its figures and its sample mark; no half-written picture is left behind.
  const std::optional<VisualSpec> Kept = Store->load(Ids[0]);
  ASSERT_TRUE(Kept.has_value());
  EXPECT_EQ(Kept->Rows, (QList<QStringList>{{u8("Sample"), u8("1")}}));
  EXPECT_TRUE(Kept->IsSample);
  // The one picture is the original; a leftover from the failed attempt would make it two.
  EXPECT_EQ(QDir(path(u8("visuals"))).entryList({u8("*.png")}, QDir::Files).size(), 1);
  EXPECT_EQ(Proposals.get_by_id(ProposalId)->ContentHtml, SavedHtml);
  // With room again the same edit goes through.
  Screen->page_dialogs().on_visual_edit_requested(Position, Ids[0]);
  EXPECT_NE(pictures().front().second, Before);
  EXPECT_EQ(Store->load(Ids[0])->Rows, (QList<QStringList>{{u8("Sample"), u8("250")}}));
}

TEST_F(VisualEditingTest, TheBudgetRedrawsEveryDonutFromItsTopLevelLinesInOneUndoStep) {
  // Four pictures cover the cases: 0 and 2 are donuts to redraw, 1 is a bar chart to leave alone,
  // and 3 is a donut whose data file is removed next.
  const QStringList Ids = open_with({chart("donut"), chart("bar"), chart("donut"), chart("donut")});
  QFile::remove(Store->sidecar_path(Ids[3]));  // skipped, not counted
  ProposalBudget Budget;
  Budget.ProposalId = ProposalId;
  Budget.TotalAmount = test::budget_rows::money(12500);
  // The lines add up to the total of 12500, but only Staff is expected in the chart: Travel is
  // zero and the last line has no name.
  Budget.Lines = {test::budget_rows::row(u8("Staff"), 12000), test::budget_rows::row(u8("Travel"), 0),
                  test::budget_rows::row(QString(), 500)};
  BudgetRepository().save_budget(Budget);
  // Opened again after the budget is stored, so the insert below works on a proposal loaded with
  // its budget in place.
  ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalId)));
  Ask->OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  Screen->side_panels().on_insert_budget_clicked();
  EXPECT_TRUE(toasts().contains(
      u8("Budget table written into the Budget section. The budget chart now shows these figures.")));
  for (int I : {0, 2}) {
    const VisualSpec Spec = *Store->load(Ids[I]);
    EXPECT_EQ(Spec.Rows, (QList<QStringList>{{u8("Staff"), u8("12000.00")}})) << I;
    EXPECT_FALSE(Spec.IsSample) << I;
  }
  EXPECT_TRUE(Store->load(Ids[1])->IsSample);
  // The revision each of the opened pictures shows now.
  const auto revisions = [this, &Ids] {
    // An id whose picture isn't found keeps -1. Pictures whose name doesn't parse, or whose id
    // isn't among the opened ones, are passed over.
    QList<int> Revisions(Ids.size(), -1);
    for (const auto& [Position, Name] : pictures()) {
      const auto Parsed = document_visuals::parse_visual_source(Name);
      if (Parsed && Ids.contains(Parsed->first)) Revisions[Ids.indexOf(Parsed->first)] = Parsed->second;
    }
    return Revisions;
  };
  const QList<int> Redrawn = revisions();
  probe(*Screen).editor()->undo();  // the two swaps go back together
  const QList<int> Undone = revisions();
  for (int I = 0; I < Ids.size(); ++I) {
    // One undo must lower the revision of both redrawn donuts. For the bar chart and the donut
    // without a data file the revision must not have been higher before the undo.
    EXPECT_EQ(Redrawn[I] > Undone[I], I == 0 || I == 2) << I;
  }
}

}  // namespace
}  // namespace qz
