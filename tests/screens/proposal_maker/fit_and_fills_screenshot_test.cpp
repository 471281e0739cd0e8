// Not a check: the Budget Editor on the screen, the version history under its "Restored" box,
// toasts over the Budget tab and a marked "At a glance" table, as a user sees them, for a person
// to look at. Run with a screen of the size to look at, for example as one command:
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='FitAndFillsScreenshot.*'
//     -platform offscreen:configfile=screen.json
// with screen.json {"screens":[{"name":"S","x":0,"y":0,"width":1400,"height":900}]}; the pictures
// go to QZ_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QSettings>

#include <memory>

#include "core/stylesheet.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "repositories/budget_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "screens/proposal_maker/budget/panel.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "services/templates/section_visuals.h"
#include "support/budget_rows.h"
#include "support/fonts.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

using namespace test::budget_rows;

// Stands in for real message boxes so that no dialog waits for a person. Questions are answered
// with the first choice (0) and dialogs passed to exec_dialog count as rejected, so a screen under
// test runs straight on.
class ShotPrompter : public Prompter {
 public:
  // May stay empty, in which case information() returns at once. When set, it runs inside the
  // caller's information() call, so the caller is still halted at its message box while the hook
  // works.
  std::function<void()> OnInformation;
  void information(QWidget*, const QString&, const QString&) override {
    if (OnInformation) OnInformation();
  }
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return 0;
  }
  int exec_dialog(QDialog&) override { return int(QDialog::Rejected); }
};

// Gives each test the app's font and stylesheet, the area of the primary screen and a prompter
// that does not block. The tests assert next to nothing; what they produce is a PNG per picture,
// named by save() or save_on_screen().
class FitAndFillsScreenshot : public test::TempDirTest {
 protected:
  void SetUp() override {
    const QString Family = test::register_dejavu_fonts();
    // With no family registered the application font stays as it was; a QFont with an empty family
    // name would leave the choice to Qt.
    if (!Family.isEmpty()) QApplication::setFont(QFont(Family, 10));
    qApp->setStyleSheet(stylesheet::app_stylesheet());
    Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
    Area = QGuiApplication::primaryScreen()->availableGeometry();
    // The screen width goes into each file name, for example "_1400", so runs at different widths
    // keep their pictures side by side. Runs at the same width overwrite each other, even if the
    // heights differ.
    Suffix = QStringLiteral("_") + QString::number(Area.width());
    prompter::set_current(Ask);
  }
  void TearDown() override {
    // The prompter and the stylesheet are shared by the whole process, so both are reset here or
    // the next test in the same run would inherit them.
    prompter::set_current(nullptr);
    qApp->setStyleSheet(QString());
  }
  // The screen as it shows Window: a grey desk with the window where it stands.
  void save_on_screen(QWidget& Window, const QString& Name) {
    // The image covers the available area only, so whatever part of the window lies outside it is
    // cut off in the picture, just as on a screen that is too small.
    QImage Screen(Area.size(), QImage::Format_RGB32);
    Screen.fill(QColor("#3c3f44"));
    QPainter Painter(&Screen);
    // frameGeometry() is in desktop coordinates and the image starts at the area's corner, hence
    // the subtraction. With an area starting at (0, 40), a window at (100, 90) is drawn at (100,
    // 50).
    Painter.drawPixmap(Window.frameGeometry().topLeft() - Area.topLeft(), Window.grab());
    // The painter has to finish with the image before it is saved.
    Painter.end();
    Screen.save(Folder + u'/' + Name + Suffix + QStringLiteral(".png"));
  }
  void save(QWidget& Widget, const QString& Name) {
    Widget.grab().save(Folder + u'/' + Name + Suffix + QStringLiteral(".png"));
  }
  QString Folder;
  QRect Area;
  QString Suffix;
  // Shared with the prompter registry by SetUp; the fixture keeps its own pointer so that a test
  // can set OnInformation later.
  std::shared_ptr<ShotPrompter> Ask = std::make_shared<ShotPrompter>();
};

TEST_F(FitAndFillsScreenshot, DISABLED_BudgetEditorOnTheScreen) {
  {
    // Last closed centred on a 1920 x 1080 screen.
    BudgetEditorDialog Earlier(ProposalBudget{}, {}, 2);
    // Centring gives (1920 - 1382) / 2 = 269 and (1080 - 777) / 2 = 151, rounded down. On a 1400 x
    // 900 screen this rectangle would reach 1651 across and 928 down, so the picture shows how the
    // next dialog copes with a remembered place that does not fit.
    Earlier.setGeometry(269, 151, 1382, 777);
    Earlier.reject();
  }
  // The four amounts add up to the total of 150000 and the percentages to 100, so the editor opens
  // on a balanced budget.
  ProposalBudget B = make_budget(150000, {row("Staff", 60000, 40, 1), row("Travel", 52500, 35, 2),
                                          row("Equipment", 15000, 10, 3), row("Admin", 22500, 15, 4)});
  BudgetEditorDialog Dialog(B, {}, 2);
  Dialog.show();
  test::spin(50);
  save_on_screen(Dialog, QStringLiteral("budget_editor_on_screen"));
  Dialog.reject();
  // Comes after the last reject(), because closing a dialog is what leaves a geometry behind;
  // removed earlier, the key could be written again and reach other tests.
  QSettings().remove(QString::fromUtf8(budget_dialog::SETTINGS_GEOMETRY_KEY));
}

TEST_F(FitAndFillsScreenshot, DISABLED_VersionHistoryUnderTheRestoredBox) {
  ProposalRepository Repo{path(QStringLiteral("proposals.db"))};
  Proposal Doc;
  Doc.Title = QStringLiteral("Clean water");
  Doc.ContentHtml = QStringLiteral("<h1>Intro</h1><p>v0</p>");
  // The id is kept in Doc before the loop copies it, so all four versions belong to this one
  // proposal.
  Doc.Id = Repo.save(Doc);
  for (int I = 1; I <= 4; ++I) {
    Proposal Copy = Doc;
    Copy.ContentHtml = QStringLiteral("<h1>Intro</h1><p>body %1</p>").arg(I);
    Repo.create_version(Copy, {}, QStringLiteral("auto-export"), QStringLiteral("You"));
  }
  // The restore callback needs the dialog whose constructor receives it, so it goes through this
  // pointer. It is null until the constructor has returned, and the callback must not run before
  // then.
  VersionHistoryDialog* Shown = nullptr;
  VersionHistoryDialog History(ProposalVersionEdits(Repo), *Repo.get_by_id(*Doc.Id), QStringLiteral("You"), nullptr,
                               [&](std::int64_t VersionId) {
                                 Shown->restore_ended(Repo.restore_version(*Doc.Id, VersionId, QStringLiteral("You")),
                                                      QString());
                                 return true;
                               });
  Shown = &History;
  History.show();
  // A version has to be ticked before the restore button is clicked; this ticks the second entry
  // of the list.
  History.checkboxes_by_version_id()[1].second->setChecked(true);
  // Runs while the restore is still inside its information() call, so the picture catches the
  // history as it looks behind the box. It refers to the local dialog, so it must not be called
  // once the test body has ended.
  Ask->OnInformation = [&] {
    test::spin(100);  // the box's own loop runs meanwhile
    save(History, QStringLiteral("version_history_restored_box_up"));
  };
  // The click is queued and happens inside the spin below. Those 400 ms leave room for the restore
  // and for the 100 ms that the hook spins itself.
  QTimer::singleShot(0, &History, [&] { History.restore_button->click(); });
  test::spin(400);
}

TEST_F(FitAndFillsScreenshot, DISABLED_ToastsOverTheBudgetTab) {
  proposal_maker_screen::register_screen();
  ProposalRepository Proposals;
  auto Screen = std::make_unique<ZozozuviVazazScreen>();
  Screen->resize(Area.size());
  Proposal Record;
  Record.Title = QStringLiteral("Clean water for Kheri");
  Record.ContentHtml = QStringLiteral("<h1>Problem Statement</h1><p>Villages lack water.</p><h1>Budget</h1><p>x</p>");
  const std::int64_t Id = Proposals.save(Record);
  // The proposal must be open before the template and budget are written, since the organisation
  // id, the database path and the budget to change are all read from it.
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  BudgetTemplate Template;
  Template.OrganizationId = Screen->open_proposal().organization_id();
  Template.Name = QStringLiteral("Standard NGO");
  Template.Categories = {{std::nullopt, std::nullopt, QStringLiteral("Staff"), 60, false, 0},
                         {std::nullopt, std::nullopt, QStringLiteral("Travel"), 40, false, 1}};
  BudgetRepository(Screen->open_proposal().budgets().DbPath).save_template(Template);
  // Starts from a copy of the open proposal's own budget, so only the total, the template name and
  // the lines differ when it is saved.
  ProposalBudget B = *Screen->open_proposal().budget();
  B.TotalAmount = Money::from_double(50000);
  B.SourceTemplateName = Template.Name;
  B.Lines = {row("Staff", 30000, 60, 1), row("Travel", 20000, 40, 2)};
  BudgetRepository(Screen->open_proposal().budgets().DbPath).save_budget(B);
  // The budget was written through a separate repository, so the proposal is opened again to load
  // it into the screen.
  Screen->open_saved_proposal(int(Id));
  Screen->show();
  Screen->right_panel().expand_right_panel(probe(*Screen).budget_tab_index());
  test::spin(100);
  // Picks the only template saved above, so that the panel is pictured with a row selected and,
  // after the next line, with the focus on its insert button.
  probe(*Screen).budget_panel()->template_list->setCurrentRow(0);
  probe(*Screen).budget_panel()->insert_button->setFocus();
  Screen->side_panels().on_insert_budget_clicked();
  feedback::show_toast(Screen.get(),
                       QStringLiteral("Imported call.docx as a Word document \u2014 16 sections, 3 to check."),
                       QStringLiteral("success"), QStringLiteral("View report"), [] {}, 0);
  feedback::show_toast(Screen.get(),
                       QStringLiteral("Import written \u2014 12 sections filled, 3 to check. Check the \u26a0 sections "
                                      "before you send it."),
                       QStringLiteral("info"), {}, {}, 0);
  test::spin(100);
  save(*Screen, QStringLiteral("maker_toasts_over_budget_tab"));
}

TEST_F(FitAndFillsScreenshot, DISABLED_AtAGlanceUnderTheCrossCheckTint) {
  QTextEdit Editor;
  Editor.resize(std::min(900, Area.width()), 420);
  // The heading's anchor ends in "o", the same id as the plan item's SourceId below; the two must
  // stay in step for the mark to land on this section.
  Editor.setHtml(QStringLiteral("<h1><a name=\"qz-sec-o\"></a>Organisation Overview</h1><p>Who we are.</p>") +
                 section_visuals::data_table_html(
                     QStringLiteral("At a glance"), {QStringLiteral("Item"), QStringLiteral("Detail")},
                     section_visuals::detail::at_a_glance_rows(NGOProfile{}, nullptr), ThemeDefinition{}));
  Editor.show();
  auto Plan = std::make_shared<ImportPlan>();
  PlanItem Item;
  Item.SourceId = QStringLiteral("o");
  Item.Marker = QString::fromLatin1(import_plan::MARKER_REVIEW);
  Plan->Items = {Item};
  // The lambda holds its own shared pointer, so the plan lives as long as the painter can ask for
  // it.
  auto* Painter = new ReviewMarkerPainter(&Editor, [Plan] { return Plan; });
  Painter->schedule_repaint();
  // The repaint is only scheduled above, so the picture waits until the painter has counted one,
  // for at most five seconds.
  test::wait_until([&] { return Painter->repaint_count() >= 1; }, 5000);
  save(Editor, QStringLiteral("at_a_glance_cross_check"));
}

}  // namespace
}  // namespace qz
