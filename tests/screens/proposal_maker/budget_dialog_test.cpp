/*
 * Opens the budget editor on small hand-made or template-made budgets, drives it as a writer
 * would, and compares tabs, table models, footer, pie and the resulting budget(). Closing a dialog
 * stores its geometry on a worker and the next dialog opens with it, so the fixture waits for
 * running workers and clears the stored value before each test. Prompts go to a scripted prompter,
 * so no message box blocks the run. Typing is imitated by setting the widget and calling the slot
 * by hand, and the pause before a rescale is cut short by firing its timer. Some tests also pass
 * the budget through a real store and reopen it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QLayout>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <QFile>

#include "core/background_task.h"
#include "core/font_manager.h"
#include "core/locale_service.h"
#include "repositories/budget_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "screens/proposal_maker/budget_editor_clicks.h"
#include "screens/proposal_maker/budget_model_signals.h"
#include "support/budget_rows.h"
#include "support/screenshots.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using namespace test::budget_rows;
using namespace budget_dialog;

// Expected texts are formatted by the same service the locale settings live in, so the checks hold
// for whatever territory and currency are set.
QString currency(double Amount) { return LocaleService::instance().format_currency(Amount); }
QString palette(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }

// Answers the section-name prompt and the template question from what the test put in.
class EditorPrompter : public Prompter {
 public:
  // Names is a queue: each prompt takes the next entry. An empty queue and a queued nullopt both
  // mean that the writer cancelled, while a blank string is an answer the dialog itself has to
  // turn down.
  std::optional<QString> get_text(QWidget*, const QString& Title, const QString& Label, const QString&) override {
    Asked << Title + "|" + Label;
    if (Names.empty()) return std::nullopt;
    std::optional<QString> Name = Names.front();
    Names.pop_front();
    return Name;
  }
  QMessageBox::StandardButton question_with_default(QWidget*, const QString& Title, const QString& Text,
                                                    QMessageBox::StandardButtons Buttons,
                                                    QMessageBox::StandardButton Default) override {
    // Records the question as "title|text", so a test can check both that it was asked and how it
    // was worded. The expectations below also hold the dialog to Yes and Cancel with Cancel as the
    // default.
    Asked << Title + "|" + Text;
    EXPECT_EQ(Buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(Default, QMessageBox::Cancel);
    return Answer;
  }
  std::deque<std::optional<QString>> Names;
  QMessageBox::StandardButton Answer = QMessageBox::Cancel;
  QStringList Asked;
};

BudgetTemplate make_template(std::int64_t Id, const QString& Name,
                             std::vector<std::pair<QString, double>> Categories) {
  BudgetTemplate T;
  T.Id = Id;
  T.Name = Name;
  // The sort order counts from 0 in the order the categories are listed: Standard gives Staff 0
  // and Travel 1.
  int Order = 0;
  for (const auto& [CategoryName, Percent] : Categories)
    T.Categories.push_back({std::nullopt, Id, CategoryName, Percent, false, Order++});
  return T;
}

std::vector<BudgetTemplate> templates() {
  return {make_template(11, "Standard", {{"Staff", 60}, {"Travel", 40}}), make_template(12, "Lean", {{"All", 100}}),
          make_template(13, "Field", {{"Wells", 70}, {"Admin", 30}})};
}

// A budget as the named template leaves it: 1000 with Standard becomes Staff 600 and Travel 400. A
// name that matches no template leaves the budget without rows.
ProposalBudget seeded(double Total, const QString& TemplateName = "Standard") {
  ProposalBudget B = make_budget(Total, {});
  for (const BudgetTemplate& T : templates())
    if (T.Name == TemplateName) budget::apply_template_to_budget(B, T, 2);
  return B;
}

class BudgetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An editor closed before writes its geometry on a worker: that write ends first.
    ASSERT_TRUE(test::wait_until([] { return background::running_count() == 0; }));
    // Cleared only after the wait above; a worker still writing could otherwise put the old
    // geometry back and change the size the test's dialog opens with.
    QSettings().remove(QString::fromUtf8(SETTINGS_GEOMETRY_KEY));
    Ask = std::make_shared<EditorPrompter>();
    prompter::set_current(Ask);
  }
  void TearDown() override { prompter::set_current(nullptr); }
  // What the writer's typing leaves: the text and one textEdited.
  static void type(BudgetEditorDialog& D, const QString& Text) {
    // setText() does not emit textEdited, the signal that marks a writer's own change, so the slot
    // is called directly after it.
    D.total_input->setText(Text);
    D.on_total_typed();
  }
  static void fire_rescale(BudgetEditorDialog& D) {
    // The check proves that typing started the pause. The timer is then stopped and its timeout
    // emitted by name, so the rescale runs once and at once, without waiting out the interval. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(D.total_rescale_timer_->isActive());
    D.total_rescale_timer_->stop();
    QMetaObject::invokeMethod(D.total_rescale_timer_, "timeout");
  }
  std::shared_ptr<EditorPrompter> Ask;
};

TEST_F(BudgetDialogTest, OpensWithOnePagePerSectionTab) {
  // A budget without rows still gets one page, named "Budget", but the tab bar stays hidden while
  // there is a single tab. Lock all is disabled because there is no row to lock.
  BudgetEditorDialog Empty(ProposalBudget{}, {}, 2);
  EXPECT_EQ(Empty.windowTitle(), "Budget Editor");
  EXPECT_TRUE(Empty.isModal());
  ASSERT_EQ(Empty.tabs->count(), 1);
  EXPECT_EQ(Empty.tabs->tabText(0), "Budget");
  EXPECT_TRUE(Empty.tabs->tabBar()->isHidden());
  ASSERT_TRUE(Empty.current_lock_all_toggle());
  EXPECT_FALSE(Empty.current_lock_all_toggle()->isChecked());
  EXPECT_FALSE(Empty.current_lock_all_toggle()->isEnabled());
  EXPECT_EQ(Empty.template_combo->count(), 1);
  EXPECT_EQ(Empty.template_combo->currentText(), "— None —");
  EXPECT_TRUE(Empty.hint_label->isHidden());
  EXPECT_EQ(Empty.save_button->text(), "Save");

  // The rows of the two sections are interleaved on purpose. Wells and Admin belong to Year 1 and
  // Pumps to Year 2, so the first model must hold two rows although Pumps stands between them in
  // the budget.
  ProposalBudget Split = make_budget(1000, {row("Wells", 400, 40, 1, 0, "Year 1"), row("Pumps", 300, 30, 2, 0, "Year 2"),
                                            row("Admin", 100, 10, 3, 0, "Year 1")});
  Split.SourceTemplateName = "Field";
  BudgetEditorDialog Dialog(Split, templates(), 2);
  ASSERT_EQ(Dialog.tabs->count(), 2);
  EXPECT_FALSE(Dialog.tabs->tabBar()->isHidden());
  for (int I = 0; I < 2; ++I) {
    EXPECT_EQ(Dialog.models()[std::size_t(I)]->section_tab(), Dialog.tabs->tabText(I));
    EXPECT_TRUE(Dialog.tabs->widget(I)->isAncestorOf(Dialog.views()[std::size_t(I)]));
    EXPECT_TRUE(Dialog.tabs->widget(I)->isAncestorOf(Dialog.lock_all_toggles()[std::size_t(I)]));
  }
  EXPECT_EQ(Dialog.tabs->tabText(0), "Year 1");
  EXPECT_EQ(Dialog.models()[0]->rowCount(), 2);
  // The chooser: no template first with no data, then each template with its id.
  EXPECT_EQ(Dialog.template_combo->currentIndex(), 3);
  EXPECT_FALSE(Dialog.template_combo->itemData(0).isValid());
  EXPECT_EQ(Dialog.template_combo->itemData(2).toLongLong(), 12);
  EXPECT_EQ(Dialog.budget().Lines.size(), 3u) << "selecting the entry at opening applies nothing";
  // The template name is matched with its letter case: "field" finds no entry, and the chooser
  // falls back to index 0, the entry for no template.
  Split.SourceTemplateName = "field";
  EXPECT_EQ(BudgetEditorDialog(Split, templates(), 2).template_combo->currentIndex(), 0);

  // The total box: the formatted total, right-aligned, room for thirty digits.
  EXPECT_EQ(Dialog.total_input->text(), currency(1000));
  EXPECT_EQ(Dialog.total_input->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(Dialog.total_input->maxLength(), 64);
  // The width is measured in the box's own font, so the expectation follows the platform's font: a
  // formatted zero for the currency sign and decimals, thirty wide digits and fifteen separators.
  const QString Sample = currency(0) + QString(30, u'8') + QString(15, u',');
  EXPECT_EQ(Dialog.total_input->minimumWidth(),
            QFontMetrics(Dialog.total_input->font()).horizontalAdvance(Sample) + 28);
  EXPECT_EQ(Dialog.add_category_button->text(), "＋ Add category");
  EXPECT_EQ(Dialog.add_tab_button->toolTip(), "For donors who split the budget, e.g. Year 1 / Year 2");
}

TEST_F(BudgetDialogTest, SizeFollowsTheScreenAndTheLastCloseIsRemembered) {
  const std::pair<QSize, QSize> Cases[] = {{{2000, 1000}, {1440, 720}},
                                           {{1000, 700}, {900, 600}},
                                           {{1920, 1040}, {1382, 748}},
                                           {{1280, 680}, {921, 600}}};
  // The hint is 72 percent of the usable screen, cut to whole pixels, and never under 900 by 600.
  // For 1280 x 680 that gives 921.6 and 489.6: the width becomes 921, while the height is raised
  // to 600.
  for (const auto& [Available, Hint] : Cases) EXPECT_EQ(size_hint_for(Available), Hint) << Available.width();
  {
    BudgetEditorDialog First(ProposalBudget{}, {}, 2);
    EXPECT_EQ(First.minimumSize(), QSize(900, 600));
    EXPECT_EQ(First.size(), First.sizeHint());
    First.resize(1000, 650);
    // Cancelling stores the size just as saving does. The write happens on a worker, so the test
    // waits for the key to appear before it opens the second dialog.
    First.reject();
  }
  ASSERT_TRUE(test::wait_until([] { return QSettings().contains(QString::fromUtf8(SETTINGS_GEOMETRY_KEY)); }));
  BudgetEditorDialog Second(ProposalBudget{}, {}, 2);
  EXPECT_EQ(Second.size(), QSize(1000, 650));
}

// Closing the editor writes the settings file, which waits for the disk, never on the interface
// thread (the Save's turn already waits a moment for the database), and not at all when the editor
// keeps the size and place it opened with; an editor opened meanwhile takes the newest one.
TEST_F(BudgetDialogTest, TheCloseWritesTheGeometryOnAWorkerAndOnlyWhenItChanged) {
  const QString Key = QString::fromUtf8(SETTINGS_GEOMETRY_KEY);
  const QString File = QSettings().fileName();
  // Asks for the file time without throwing. When the file cannot be read, the default time comes
  // back, so two failed readings compare equal.
  const auto written_at = [&File] {
    std::error_code Error;
    const auto At = std::filesystem::last_write_time(QFile::encodeName(File).toStdString(), Error);
    return Error ? std::filesystem::file_time_type() : At;
  };
  {
    BudgetEditorDialog First(seeded(1000), templates(), 2);
    First.show();
    ASSERT_TRUE(test::wait_until([&] { return First.isVisible(); }));
    First.accept();
  }
  // Both conditions are needed: no running worker alone does not show that the geometry was
  // written, and the key alone does not show that the worker has ended. The file time is taken
  // only after both hold.
  ASSERT_TRUE(test::wait_until([&] { return background::running_count() == 0 && QSettings().contains(Key); }));
  const auto FirstWrite = written_at();
  {
    BudgetEditorDialog Same(seeded(1000), templates(), 2);
    Same.show();
    ASSERT_TRUE(test::wait_until([&] { return Same.isVisible(); }));
    Same.accept();
  }
  // Read straight after the close, with no wait before it, so a write just started would still be
  // counted. The file time compared below covers a write that ended too quickly to be counted.
  EXPECT_EQ(background::running_count(), 0) << "the same size and place are not written again";
  ASSERT_TRUE(test::wait_until([] { return background::running_count() == 0; }));
  EXPECT_EQ(written_at(), FirstWrite);
}

// A size and place remembered on a larger screen are brought inside the usable area, so Save and
// Cancel stay in sight.
TEST_F(BudgetDialogTest, ARememberedGeometryIsFittedIntoTheScreenWithSaveInSight) {
  struct Case {
    QRect Frame, Available, Fitted;
  };
  const QRect Screen1400(0, 0, 1400, 900);
  // A frame is first cut down to the usable area and then moved the shortest way inside it. In the
  // first case the size fits, so only the position changes: x goes to 1400 - 1382 = 18 and y to
  // 900 - 777 = 123. In the fourth, only y is moved, to the 32 pixels where the usable area
  // begins.
  const Case Cases[] = {
      {{269, 151, 1382, 777}, Screen1400, {18, 123, 1382, 777}},         // centred on 1920 x 1080 before
      {{10, 10, 1900, 1000}, Screen1400, {0, 0, 1400, 900}},             // larger than the screen
      {{1500, 100, 1000, 650}, Screen1400, {400, 100, 1000, 650}},       // off to the right
      {{200, 0, 1000, 650}, {0, 32, 1400, 868}, {200, 32, 1000, 650}},   // under a top panel
      {{100, 100, 1008, 648}, Screen1400, {100, 100, 1008, 648}},        // fits: unchanged
  };
  for (const Case& C : Cases) EXPECT_EQ(fitted_frame(C.Frame, C.Available), C.Fitted) << C.Frame.x();

  {
    BudgetEditorDialog Earlier(seeded(1000), templates(), 2);
    // This dialog is never shown; it only leaves behind a geometry that reaches to 1651 across and
    // 928 down.
    Earlier.setGeometry(269, 151, 1382, 777);
    Earlier.reject();
  }
  BudgetEditorDialog Dialog(seeded(1000), templates(), 2);
  Dialog.show();
  ASSERT_NE(Dialog.screen(), nullptr);
  const QRect Available = Dialog.screen()->availableGeometry();
  // On a screen that holds the remembered frame whole, nothing would need fitting and the checks
  // below would prove nothing, so the test demands a screen that is smaller in at least one
  // direction.
  ASSERT_TRUE(Available.width() < 1382 + 269 || Available.height() < 777 + 151) << "needs a smaller screen";
  // Settles the layout first, because the button positions mapped below are read from it.
  Dialog.layout()->activate();
  EXPECT_TRUE(Available.contains(Dialog.frameGeometry())) << Dialog.frameGeometry().width();
  for (QPushButton* Button : {Dialog.save_button, Dialog.reset_button_}) {
    const QRect OnScreen(Button->mapToGlobal(QPoint(0, 0)), Button->size());
    EXPECT_TRUE(Available.contains(OnScreen)) << Button->text().toStdString();
    // Being on the screen is not enough: a button could lie there and yet be cut off by the
    // dialog's own edge, so its rectangle is also checked in the dialog's coordinates.
    EXPECT_TRUE(Dialog.rect().contains(QRect(Button->mapTo(&Dialog, QPoint(0, 0)), Button->size())));
  }
  Dialog.reject();
}

TEST_F(BudgetDialogTest, FooterAndCaptionTellWhatIsLeft) {
  struct Case {
    const char* Name;
    double Total;
    std::vector<double> Amounts;
    QString Footer, FooterKey, Caption, CaptionKey;
  };
  // The cases walk around the limit between full and over. An excess of 0.004 still counts as
  // fully allocated, while 0.01 is over, even though its share of 1000 rounds to 0.0%. Without a
  // total, the percentage is given as 0.0, the caption asks for a total in the muted colour, and
  // the footer keeps the warning colour and shows no tick even when nothing is allocated.
  const Case Cases[] = {
      {"short", 10000, {6000, 3000},
       "Allocated " + currency(9000) + " (90.0%)   Unallocated " + currency(1000), "warn",
       "10.0% of total grant left to allocate", "warn"},
      {"full", 1000, {600, 400}, "Allocated " + currency(1000) + " (100.0%)   Unallocated " + currency(0) + "   ✓", "ok",
       "0% left · fully allocated ✓", "ok"},
      {"within a hair", 1000, {600, 400.004}, "Allocated " + currency(1000.004) + " (100.0%)   Unallocated " + currency(0) + "   ✓",
       "ok", "0% left · fully allocated ✓", "ok"},
      {"over", 1000, {600, 400.01}, "Allocated " + currency(1000.01) + " (100.0%)   Over by " + currency(0.01),
       "warn", "Over-allocated by 0.0%", "warn"},
      {"well over", 1000, {700, 500}, "Allocated " + currency(1200) + " (120.0%)   Over by " + currency(200), "warn",
       "Over-allocated by 20.0%", "warn"},
      {"no total, rows", 0, {500}, "Allocated " + currency(500) + " (0.0%)   Over by " + currency(500), "warn",
       "Set a Total grant to see what's left", "muted"},
      {"no total, nothing", 0, {}, "Allocated " + currency(0) + " (0.0%)   Unallocated " + currency(0), "warn",
       "Set a Total grant to see what's left", "muted"},
  };
  for (const Case& C : Cases) {
    BudgetLines Lines;
    for (double A : C.Amounts) Lines.push_back(row("Row", A));
    BudgetEditorDialog Dialog(make_budget(C.Total, Lines), {}, 3);
    EXPECT_EQ(Dialog.footer_label->text(), C.Footer) << C.Name;
    EXPECT_EQ(Dialog.footer_label->styleSheet(), "color:" + palette(C.FooterKey.toLatin1().constData()) + "; font-weight:600;")
        << C.Name;
    EXPECT_EQ(Dialog.remaining_label->text(), C.Caption) << C.Name;
    // Only the colour at the start of the caption's style is fixed here; the footer's style is
    // compared whole.
    EXPECT_TRUE(Dialog.remaining_label->styleSheet().startsWith("color:" + palette(C.CaptionKey.toLatin1().constData()) + ";"))
        << C.Name;
  }
}

TEST_F(BudgetDialogTest, SwitchingTabsShowsThatTabsFiguresAndPie) {
  // Each tab is measured against the whole grant. Year 2 holds 300 of 1000, so 700 is shown as
  // unallocated there, although Year 1 uses 400 of it. The last slice of the pie is that
  // unallocated share.
  ProposalBudget Split =
      make_budget(1000, {row("Wells", 400, 40, 1, 0, "Year 1"), row("Pumps", 300, 30, 2, 0, "Year 2")});
  BudgetEditorDialog Dialog(Split, {}, 2);
  EXPECT_EQ(Dialog.chart->all_slices().front()->Name, "Wells");
  Dialog.tabs->setCurrentIndex(1);
  EXPECT_EQ(Dialog.footer_label->text(), "Allocated " + currency(300) + " (30.0%)   Unallocated " + currency(700));
  EXPECT_EQ(Dialog.chart->all_slices().front()->Name, "Pumps");
  EXPECT_EQ(Dialog.chart->all_slices().back()->Percent, 70.0);
  EXPECT_EQ(Dialog.remaining_label->text(), "70.0% of total grant left to allocate");
}

TEST_F(BudgetDialogTest, TheTypedTotalReallocatesFromWhereTheEditBegan) {
  ProposalBudget B = make_budget(5000, {row("A", 1666.67, 33.3, 1), row("B", 1666.67, 33.3, 2),
                                        row("C", 1666.66, 33.3, 3), row("Later", 0, 0, 4, 0, "Year 2")});
  BudgetEditorDialog Dialog(B, {}, 2);
  // Top holds pointers to the rows, so the later checks read through it what the rows hold at that
  // moment. Year 2's row has a zero amount and is there to show that the other tab is told about
  // changes too.
  const BudgetLines Top = Dialog.budget().top_level_lines("Budget");
  EXPECT_EQ(Dialog.total_rescale_timer_->interval(), 250);
  EXPECT_TRUE(Dialog.total_rescale_timer_->isSingleShot());
  type(Dialog, "5");
  EXPECT_TRUE(Dialog.is_total_edit_open());
  EXPECT_EQ(Dialog.budget().TotalAmount, money(5000)) << "nothing moves before the pause";
  fire_rescale(Dialog);
  // A third of 5 rounds to 1.67, and three of those make 5.01. One row therefore gives up a cent,
  // so that the rows add up to the total exactly.
  EXPECT_EQ(amounts(Top), std::vector<double>({1.66, 1.67, 1.67}));
  EXPECT_EQ(Dialog.total_input->text(), "5") << "a live step never rewrites the box";
  // The recorders are created after the first live step, so they count only the change that
  // follows. Three texts are typed, but they share one pending timer and lead to a single rescale.
  test::BudgetModelSignals Other(*Dialog.models()[1]);
  test::BudgetModelSignals Shown(*Dialog.models()[0]);
  type(Dialog, "50");
  type(Dialog, "500");
  type(Dialog, "5000");
  fire_rescale(Dialog);
  // Each live step scales from the amounts held when the edit began. Scaling up the rounded 1.67 a
  // thousandfold would give 1670 and lose the original split for good.
  EXPECT_EQ(amounts(Top), std::vector<double>({1666.67, 1666.67, 1666.66})) << "not 1670, 1670, 1660";
  EXPECT_EQ(Shown.Changes.size(), 1u);
  EXPECT_EQ(Shown.Resets, 0) << "numbers only: the view keeps its current cell";
  // One change covers the table to its last row and column, so that amounts and percentages are
  // redrawn together.
  EXPECT_EQ(Shown.Changes[0].To, Dialog.models()[0]->index(2, COLUMN_COUNT - 1));
  EXPECT_EQ(Other.Changes.size(), 1u) << "the tab not on show follows too";

  // Letters after a live step: the rows stay; committing puts back the total from before.
  type(Dialog, "7000");
  fire_rescale(Dialog);
  type(Dialog, "");
  fire_rescale(Dialog);
  // An empty box gives no number, so the step from 7000 stays in force for now. The commit that
  // follows does not settle on 7000 but returns to 5000, the total held when this edit opened.
  EXPECT_EQ(Dialog.budget().TotalAmount, money(7000));
  Dialog.on_total_edited();
  EXPECT_FALSE(Dialog.is_total_edit_open());
  EXPECT_EQ(Dialog.budget().TotalAmount, money(5000));
  EXPECT_EQ(amounts(Top), std::vector<double>({1666.67, 1666.67, 1666.66}));
  EXPECT_EQ(Dialog.total_input->text(), currency(5000)) << "the focus has left: formatted";

  // Pasted and committed at once, without waiting for the pause.
  type(Dialog, "25,000.50");
  // The commit has to read the grouping comma and also stop the pending timer, which would
  // otherwise rescale a second time after the edit has closed.
  Dialog.on_total_edited();
  EXPECT_FALSE(Dialog.total_rescale_timer_->isActive());
  EXPECT_EQ(Dialog.budget().TotalAmount, money(25000.5));
  EXPECT_EQ(Dialog.footer_label->text(), "Allocated " + currency(25000.5) + " (100.0%)   Unallocated " + currency(0) + "   ✓");

  // A cancelled edit keeps the last live step and drops the pending one.
  type(Dialog, "100");
  Dialog.cancel_total_edit();
  EXPECT_FALSE(Dialog.total_rescale_timer_->isActive());
  EXPECT_FALSE(Dialog.is_total_edit_open());
  EXPECT_EQ(Dialog.budget().TotalAmount, money(25000.5));
}

TEST_F(BudgetDialogTest, CommittingAnUntouchedThreeDecimalTotalKeepsIt) {
  LocaleService& Locale = LocaleService::instance();
  // The locale service is shared by the whole process, so the territory and currency are kept here
  // and put back at the end. The inner block destroys the dialog before the currency changes under
  // it.
  const QString Territory = Locale.territory(), Code = Locale.currency_code();
  Locale.set_currency("BH", "BHD");
  {
    BudgetEditorDialog Dialog(make_budget(1000.125, {row("Wells", 1000.125, 100, 1)}), {}, 3);
    ASSERT_TRUE(Dialog.total_input->text().contains("1,000.125")) << Dialog.total_input->text().toStdString();
    // The text goes from number to formatted text and back. If either way kept only two decimals,
    // the 5 in 1000.125 would be lost and the row rescaled, although the writer changed nothing.
    Dialog.on_total_edited();  // Enter on the formatted box
    EXPECT_EQ(Dialog.budget().TotalAmount, money(1000.125));
    EXPECT_EQ(Dialog.plain_total_text(), "1000.125");
    Dialog.total_input->setText(Dialog.plain_total_text());  // what a focus-in shows
    Dialog.on_total_edited();
    EXPECT_EQ(Dialog.budget().TotalAmount, money(1000.125));
    EXPECT_EQ(Dialog.budget().Lines[0]->Amount, money(1000.125));
  }
  Locale.set_currency(Territory, Code);
}

TEST_F(BudgetDialogTest, PlainTotalDropsTrailingZeros) {
  // Zeros are dropped only behind the decimal point: 1234.50 becomes 1234.5, but 5000 with no
  // decimals must not shrink to 5, and zero stays "0" and does not turn into an empty text.
  const struct {
    double Total;
    int Decimals;
    const char* Plain;
  } Cases[] = {{5000, 2, "5000"}, {1234.5, 2, "1234.5"}, {0, 2, "0"}, {5000, 0, "5000"}, {1000.125, 3, "1000.125"}};
  for (const auto& C : Cases)
    EXPECT_EQ(BudgetEditorDialog(make_budget(C.Total, {}), {}, C.Decimals).plain_total_text(), C.Plain) << C.Total;
}

TEST_F(BudgetDialogTest, FocusShowsThePlainTotalSelectedAndEnterKeepsTheDialogOpen) {
  BudgetEditorDialog Dialog(make_budget(5000, {row("A", 5000, 100, 1)}), {}, 2);
  Dialog.show();
  QApplication::setActiveWindow(&Dialog);
  Dialog.total_input->setFocus();
  // The window may become active only some turns later on a busy machine, and the box selects
  // its text a turn after it takes the focus.
  if (!test::wait_until([&] { return Dialog.total_input->hasFocus(); }))
    GTEST_SKIP() << "no keyboard focus on this platform";
  EXPECT_EQ(Dialog.total_input->text(), "5000");
  EXPECT_TRUE(test::wait_until([&] { return Dialog.total_input->hasSelectedText(); })) << "the total is selected";
  EXPECT_EQ(Dialog.total_input->selectedText(), "5000");
  Dialog.total_input->selectAll();
  // insert() replaces the selection and, unlike setText(), counts as an edit by the user, so here
  // the dialog's real signal connection is tested and not the slot alone.
  Dialog.total_input->insert("6000");
  EXPECT_TRUE(Dialog.is_total_edit_open()) << "typing opens an edit";
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // In a QDialog an Enter that the box does not consume can press the default button. The box has
  // to commit 6000 and keep the key to itself, so the dialog stays open with no result.
  QApplication::sendEvent(Dialog.total_input, &Enter);
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Dialog.result(), 0);
  EXPECT_EQ(Dialog.budget().TotalAmount, money(6000));
  // The focus is still in the box, so the committed total is shown plain and selected again, ready
  // for the next number.
  EXPECT_EQ(Dialog.total_input->text(), "6000");
  EXPECT_EQ(Dialog.total_input->selectedText(), "6000");
  // Leaving the box without an edit puts the formatted total back.
  Dialog.template_combo->setFocus();
  ASSERT_TRUE(test::wait_until([&] { return Dialog.template_combo->hasFocus(); }));
  EXPECT_EQ(Dialog.total_input->text(), currency(6000));
  // A second visit with nothing typed: entering swaps in the plain text, and leaving must bring
  // back the formatted one without changing the total.
  Dialog.total_input->setFocus();
  ASSERT_TRUE(test::wait_until([&] { return Dialog.total_input->hasFocus(); }));
  Dialog.template_combo->setFocus();
  ASSERT_TRUE(test::wait_until([&] { return Dialog.template_combo->hasFocus(); }));
  EXPECT_EQ(Dialog.total_input->text(), currency(6000));
  EXPECT_EQ(Dialog.budget().TotalAmount, money(6000));
  Dialog.reject();
}

// The editor of a cell as a double-click opens it, holding Value as if typed; null when the cell
// opens none.
QDoubleSpinBox* open_cell_editor(QTableView& View, int Row, int Column, double Value) {
  const QModelIndex Cell = View.model()->index(Row, Column);
  View.setCurrentIndex(Cell);
  View.edit(Cell);
  // For a cell being edited, indexWidget() returns its open editor. Any other result, such as a
  // cell that cannot be edited, gives null here.
  auto* Box = qobject_cast<QDoubleSpinBox*>(View.indexWidget(Cell));
  // Changes the editor only; the model gets the value when the edit is ended, by Enter or by the
  // loss of focus.
  if (Box) Box->setValue(Value);
  return Box;
}

// Qt's item delegates put off the commit and the closing of the editor until the key press has
// been handled. Processing events runs both, so callers can read the model and look for the editor
// right after this call.
void press_enter(QWidget* Target) {
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Target, &Enter);
  QApplication::processEvents();
}

// Qt's warnings that a view was handed an editor it no longer holds: an editor closing after the
// model was reset under it.
QStringList EditorWarnings;
// A Qt message handler is a plain function and cannot capture anything, so the list of warnings
// and the handler to pass messages on to are kept at file level.
QtMessageHandler PreviousHandler = nullptr;
void collect_editor_warnings(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Message.contains(QStringLiteral("closeEditor")) || Message.contains(QStringLiteral("commitData")))
    EditorWarnings << Message;
  // Messages still reach the handler that was there before, so collecting them hides nothing from
  // the test's output.
  if (PreviousHandler) PreviousHandler(Type, Context, Message);
}

// A cell's edit ends as the writer ends it, with Enter or by clicking Save while the cell is still
// open: its value is taken, its editor closes, and the view is never left with an editor it does
// not know.
TEST_F(BudgetDialogTest, ACellEditEndedByEnterOrBySaveTakesTheValueAndClosesItsEditor) {
  BudgetEditorDialog Dialog(make_budget(1000, {row("Staff", 600, 60, 1), row("Travel", 400, 40, 2)}), {}, 2);
  Dialog.show();
  QApplication::setActiveWindow(&Dialog);
  QApplication::processEvents();
  QTableView& View = *Dialog.current_view();
  EditorWarnings.clear();
  // Installed only around the two edits and taken out again before the results are checked.
  PreviousHandler = qInstallMessageHandler(collect_editor_warnings);

  QDoubleSpinBox* Percent = open_cell_editor(View, 0, COLUMN_PERCENT, 30);
  ASSERT_NE(Percent, nullptr) << "the % cell opens an editor";
  press_enter(Percent);
  EXPECT_EQ(View.indexWidget(View.model()->index(0, COLUMN_PERCENT)), nullptr) << "Enter closes the editor";
  // The percentage drives the amount: 30 percent of the total of 1000 is 300.
  EXPECT_EQ(View.model()->index(0, COLUMN_AMOUNT).data().toString(), currency(300));
  EXPECT_EQ(View.currentIndex(), View.model()->index(0, COLUMN_PERCENT)) << "the cell edited stays current";
  EXPECT_TRUE(Dialog.isVisible()) << "Enter in a cell is not Save";

  // The mouse gives Save the focus before it presses it: the open cell's value is taken first.
  QDoubleSpinBox* Amount = open_cell_editor(View, 1, COLUMN_AMOUNT, 500);
  ASSERT_NE(Amount, nullptr) << "the amount cell opens an editor";
  Dialog.save_button->setFocus(Qt::MouseFocusReason);
  Dialog.save_button->click();
  QApplication::processEvents();
  qInstallMessageHandler(PreviousHandler);
  EXPECT_TRUE(EditorWarnings.isEmpty()) << EditorWarnings.join(u'\n').toStdString();
  EXPECT_EQ(Dialog.result(), int(QDialog::Accepted));
  // Staff stood at 300 after the first edit. Giving Travel 500 leaves 500 of the 1000, and Staff
  // takes it, so both the typed value and the rebalancing reached the saved budget.
  EXPECT_EQ(amounts(Dialog.budget().Lines), std::vector<double>({500, 500}));
}

TEST_F(BudgetDialogTest, ATemplateReplacesHandEditedRowsOnlyAfterAYes) {
  BudgetEditorDialog Dialog(seeded(1000), templates(), 2);
  const auto Names = [&] {
    QStringList Out;
    for (const BudgetLinePtr& L : Dialog.budget().Lines) Out << L->Name;
    return Out;
  };
  EXPECT_EQ(Dialog.template_combo->currentText(), "Standard");
  // setCurrentIndex() changes what the chooser shows but does not emit activated, which Qt keeps
  // for a choice made by the user, so the slot is called by hand.
  Dialog.template_combo->setCurrentIndex(2);
  Dialog.on_template_activated(2);
  EXPECT_TRUE(Ask->Asked.isEmpty()) << "rows still as the template made them";
  EXPECT_EQ(Names(), QStringList({"All"}));
  EXPECT_EQ(Dialog.budget().TotalAmount, money(1000));
  EXPECT_EQ(Dialog.footer_label->text(), "Allocated " + currency(1000) + " (100.0%)   Unallocated " + currency(0) + "   ✓");

  // An amount typed by hand marks the rows as edited even though the template stays named. The
  // amount lies between two displayed percentages: 91.2 percent of 1000 would be 912.00, not
  // 912.34.
  Dialog.current_model()->setData(Dialog.current_model()->index(0, COLUMN_AMOUNT), 912.34);  // 91.2 % shown
  const ProposalBudget Edited = Dialog.budget();
  Dialog.template_combo->setCurrentIndex(1);
  Dialog.on_template_activated(1);
  // The prompter answers Cancel unless told otherwise, so this first try is refused: the chooser
  // goes back to Lean and the budget must equal the copy taken before.
  EXPECT_EQ(Ask->Asked, QStringList({"Apply template?|Applying a template replaces the current budget."}));
  EXPECT_EQ(Dialog.template_combo->currentText(), "Lean") << "back to the applied template";
  EXPECT_EQ(Dialog.budget(), Edited);
  Ask->Answer = QMessageBox::Yes;
  Dialog.on_template_activated(1);
  EXPECT_EQ(Names(), QStringList({"Staff", "Travel"}));
  EXPECT_EQ(Dialog.budget().SourceTemplateName, "Standard");

  // "— None —" on an untouched budget clears it at once.
  Ask->Asked.clear();
  Dialog.template_combo->setCurrentIndex(0);
  Dialog.on_template_activated(0);
  // The rows are again exactly as Standard made them after the Yes, so clearing them loses no
  // handwork and needs no question.
  EXPECT_TRUE(Ask->Asked.isEmpty());
  EXPECT_TRUE(Dialog.budget().Lines.empty());
  EXPECT_EQ(Dialog.tabs->count(), 1);
}

TEST_F(BudgetDialogTest, ARefusedSwitchLandsOnNoneWhenTheAppliedTemplateIsGone) {
  ProposalBudget B = make_budget(1000, {row("Hand", 512.34, 50, 1)});
  // The budget names a template that is not in the list. After the refusal there is no entry to go
  // back to, so the chooser ends on index 0 and the one row stays.
  B.SourceTemplateName = "Renamed since";
  BudgetEditorDialog Dialog(B, templates(), 2);
  Dialog.template_combo->setCurrentIndex(3);
  Dialog.on_template_activated(3);
  EXPECT_EQ(Dialog.template_combo->currentIndex(), 0);
  EXPECT_EQ(Dialog.budget().Lines.size(), 1u);
}

TEST_F(BudgetDialogTest, RowsSubCategoriesAndHints) {
  BudgetEditorDialog Dialog(seeded(1000), templates(), 2);
  BudgetTableModel* Model = Dialog.current_model();
  // No cell is current yet, so neither button knows which row is meant; both answer with a hint
  // and change nothing.
  Dialog.on_add_subcategory();
  EXPECT_EQ(Dialog.hint_label->text(), "Select the category the sub-category belongs to first.");
  EXPECT_FALSE(Dialog.hint_label->isHidden());
  Dialog.on_remove_row();
  EXPECT_EQ(Dialog.hint_label->text(), "Select a row to remove.");

  Dialog.on_add_category();
  EXPECT_EQ(Model->rowCount(), 3);
  // A new row takes the current cell in its amount column, where the writer types next. The
  // removal further down relies on this: it acts on the current row.
  EXPECT_EQ(Dialog.current_view()->currentIndex(), Model->index(2, COLUMN_AMOUNT));
  Dialog.focus_row(0);
  Dialog.on_add_subcategory();
  EXPECT_EQ(Model->line_at(1)->Name, "New sub-category");
  EXPECT_EQ(Dialog.current_view()->currentIndex(), Model->index(1, COLUMN_AMOUNT));
  EXPECT_EQ(Model->line_at(0)->Amount, Money{}) << "Staff holds the sum of its one empty sub-category";
  EXPECT_EQ(Model->line_at(1)->Amount, Money{});
  // Staff's 600 is no longer counted once its amount is the sum of an empty sub-category, so only
  // Travel's 400 of 1000 remains allocated.
  EXPECT_EQ(Dialog.footer_label->text(), "Allocated " + currency(400) + " (40.0%)   Unallocated " + currency(600));
  Dialog.on_remove_row();  // the sub-category
  EXPECT_EQ(Model->rowCount(), 3);
  EXPECT_EQ(Dialog.hint_label->text(), "Select a row to remove.") << "the hint stays until the dialog closes";
  EXPECT_FALSE(Dialog.hint_label->isHidden());
  // A locked row's refusal reaches the hint line.
  Model->setData(Model->index(1, COLUMN_LOCK), int(Qt::Checked), Qt::CheckStateRole);
  // Row 1 is Travel again, since the sub-category above it was removed. The model turns the change
  // down, and the dialog shows the reason.
  Model->setData(Model->index(1, COLUMN_AMOUNT), 5.0);
  EXPECT_EQ(Dialog.hint_label->text(), "This row is locked. Unlock it to change its amount.");
}

// The writer's first sub-category under a row: the row then holds the sum of its one empty
// sub-category, and what it held is unallocated until the sub-category's amount is entered.
TEST_F(BudgetDialogTest, TheFirstSubCategoryLeavesWhatItsParentHeldUnallocated) {
  BudgetEditorDialog Dialog(make_budget(150000, {row("Personnel", 90000, 60, 1), row("Admin", 60000, 40, 2)}), {}, 2);
  Dialog.show();
  QApplication::setActiveWindow(&Dialog);
  QApplication::processEvents();
  test::add_subcategory_under(Dialog, 0);
  QTableView& View = *Dialog.current_view();
  const auto shown_amount = [&](int Row) { return View.model()->index(Row, COLUMN_AMOUNT).data().toString(); };
  ASSERT_EQ(test::shown_categories(Dialog), std::vector<std::string>({"Personnel", "    New sub-category", "Admin"}));
  EXPECT_EQ(shown_amount(0), currency(0));
  EXPECT_EQ(shown_amount(1), currency(0));
  EXPECT_EQ(shown_amount(2), currency(60000));
  // Personnel's 90,000 is released and not handed to Admin, which keeps its 60,000, or 40 percent
  // of 150,000.
  EXPECT_EQ(Dialog.footer_label->text(), "Allocated " + currency(60000) + " (40.0%)   Unallocated " + currency(90000));
  EXPECT_EQ(Dialog.remaining_label->text(), "60.0% of total grant left to allocate");
  EXPECT_EQ(Dialog.chart->all_slices().back()->Percent, 60.0) << "the pie shows it unallocated";
  test::grab_for_review(Dialog, "budget_editor_", "first_subcategory");

  QDoubleSpinBox* Amount = open_cell_editor(View, 1, COLUMN_AMOUNT, 90000);
  ASSERT_NE(Amount, nullptr);
  press_enter(Amount);
  EXPECT_EQ(shown_amount(0), currency(90000)) << "the parent follows its sub-categories";
  EXPECT_EQ(Dialog.remaining_label->text(), "0% left · fully allocated ✓");
  Dialog.save_button->click();
  // The sub-category comes last in Lines, although the table shows it directly under Personnel.
  // Code that reads Lines must not take its order for the order on screen.
  EXPECT_EQ(amounts(Dialog.budget().Lines), std::vector<double>({90000, 60000, 90000}));
}

// A budget the store has saved holds rows with ids: the copy the save gave them to (what the open
// proposal keeps) and the one read back. A sub-category added to any of their rows shows under
// it at once, takes the current cell, and is stored under it.
TEST_F(BudgetDialogTest, ASubCategoryJoinsAnyRowOfABudgetTheStoreSaved) {
  // Declared before the store, so it is destroyed after it: the folder is removed only when the
  // store that uses it is gone.
  QTemporaryDir Folder;
  BudgetRepository Store(Folder.filePath("q.db"));
  const BudgetTemplate Programme =
      make_template(21, "Programme", {{"Personnel", 40}, {"Activities", 35}, {"Equipment", 10}, {"Admin", 15}});

  // The first session: the template at 150,000 and a sub-category under Personnel, saved.
  ProposalBudget Seeded = make_budget(150000, {});
  Seeded.ProposalId = 1;
  budget::apply_template_to_budget(Seeded, Programme, 2);
  ProposalBudget Saved;
  {
    BudgetEditorDialog First(Seeded, {Programme}, 2);
    First.show();
    QApplication::processEvents();
    test::add_subcategory_under(First, 0);
    ASSERT_EQ(test::shown_categories(First),
              std::vector<std::string>({"Personnel", "    New sub-category", "Activities", "Equipment", "Admin"}));
    First.save_button->click();
    ASSERT_EQ(First.result(), int(QDialog::Accepted));
    // Taken while the dialog still exists; the save below then gives ids to the rows of this copy.
    Saved = First.budget();
  }
  Store.save_budget(Saved);

  // Another stored budget: two tabs, a sub-category in the first.
  ProposalBudget Split = make_budget(1000, {row("Staff", 600, 60, 1, 0, "Year 1"), row("Lead", 600, 60, 2, 1, "Year 1"),
                                            row("Pumps", 300, 30, 3, 0, "Year 2"), row("Wells", 100, 10, 4, 0, "Year 2")});
  Split.ProposalId = 2;
  Store.save_budget(Split);

  struct Case {
    const char* Name;
    ProposalBudget Budget;
    int Tab;
    std::vector<int> Clicks;  // the row clicked before each press of the button
    std::vector<std::string> Shown;
  };
  const std::vector<std::string> Programmed{"Personnel", "    New sub-category", "Activities", "    New sub-category",
                               "    New sub-category", "Equipment", "    New sub-category", "Admin"};
  // Clicks name rows as they stand at that moment. In the first case Activities is row 2 and its
  // sub-category lands on 3; the click on 3 adds a sibling on 4; Equipment has moved from 3 to 5
  // by then, hence the last click. The budgets read back are fetched while this list is built,
  // before the loop saves anything, so they do not contain the rows added by the cases before
  // them.
  const std::vector<Case> Cases{
      // Activities, then the new sub-category (a sibling, never a third level), then Equipment.
      {"as saved", Saved, 0, {2, 3, 5}, Programmed},
      {"as read back", *Store.get_budget_for_proposal(1), 0, {2, 3, 5}, Programmed},
      {"a second tab, as saved", Split, 1, {1}, {"Pumps", "Wells", "    New sub-category"}},
      {"a second tab, as read back", *Store.get_budget_for_proposal(2), 1, {1}, {"Pumps", "Wells", "    New sub-category"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(C.Budget.Lines.front()->Id) << "rows the store has seen";
    BudgetEditorDialog Dialog(C.Budget, {Programme}, 2);
    Dialog.show();
    Dialog.tabs->setCurrentIndex(C.Tab);
    QApplication::processEvents();
    for (const int Row : C.Clicks) {
      const int Before = Dialog.current_model()->rowCount();
      test::add_subcategory_under(Dialog, Row);
      EXPECT_EQ(Dialog.current_model()->rowCount(), Before + 1) << "click on row " << Row;
      const QModelIndex Current = Dialog.current_view()->currentIndex();
      // Without a current cell there is no row to look up, so the loop over clicks ends here.
      // ADD_FAILURE with break, unlike ASSERT, still lets the checks below and the remaining cases
      // run.
      if (!Current.isValid()) {
        ADD_FAILURE() << "the current cell went with the click on row " << Row;
        break;
      }
      EXPECT_EQ(Current.column(), COLUMN_AMOUNT);
      EXPECT_EQ(Dialog.current_model()->line_at(Current.row())->Name, "New sub-category");
      EXPECT_TRUE(Dialog.hint_label->isHidden()) << Dialog.hint_label->text().toStdString();
    }
    EXPECT_EQ(test::shown_categories(Dialog), C.Shown);
    // The first row clicked keeps its number, because the rows added later all come below it.
    const int Parent = C.Clicks.front();
    EXPECT_EQ(Dialog.current_model()->index(Parent, COLUMN_AMOUNT).data().toString(), currency(0))
        << "a parent holds the sum of its new sub-categories";
    EXPECT_FALSE(Dialog.current_model()->flags(Dialog.current_model()->index(Parent, COLUMN_AMOUNT)) & Qt::ItemIsEditable)
        << "a parent's amount is the sum of its sub-categories";

    // Saved again and read back, every sub-category is under the row it was added to.
    Dialog.save_button->click();
    ProposalBudget Edited = Dialog.budget();
    Store.save_budget(Edited);
    ProposalBudget Stored = *Store.get_budget_for_proposal(*Edited.ProposalId);
    BudgetEditorDialog Reopened(Stored, {Programme}, 2);
    Reopened.tabs->setCurrentIndex(C.Tab);
    EXPECT_EQ(test::shown_categories(Reopened), C.Shown);
    // The table shows rows by section and parent, so a row stored under a missing parent could go
    // unseen there. Comparing the counts catches a row that was lost or added on the way through
    // the store.
    EXPECT_EQ(Stored.Lines.size(), Edited.Lines.size()) << "no row the table did not show";
  }
}

TEST_F(BudgetDialogTest, SectionTabsAndReset) {
  BudgetEditorDialog Dialog(seeded(1000), templates(), 2);
  // One entry for each prompt below, in order: a name to be trimmed, the same name again, a blank
  // one, a cancelled prompt, a name that differs only in letter case, and one with an ampersand.
  Ask->Names = {QString("  Year 2 "), QString("Year 2"), QString("   "), std::nullopt, QString("year 2"),
                QString("R&D")};
  Dialog.on_add_section_tab();
  EXPECT_EQ(Ask->Asked.front(), "Add section tab|Section name:");
  ASSERT_EQ(Dialog.tabs->count(), 2);
  EXPECT_EQ(Dialog.tabs->currentIndex(), 1);
  EXPECT_EQ(Dialog.tabs->tabText(1), "Year 2");
  EXPECT_FALSE(Dialog.tabs->tabBar()->isHidden());
  // A new section opens with one row of its own. Its sort order continues after the two template
  // rows and does not start again at 0 for the tab.
  EXPECT_EQ(Dialog.current_model()->rowCount(), 1);
  EXPECT_EQ(Dialog.current_model()->line_at(0)->Name, "New category");
  EXPECT_EQ(Dialog.current_model()->line_at(0)->SortOrder, 2);
  EXPECT_EQ(Dialog.footer_label->text(), "Allocated " + currency(0) + " (0.0%)   Unallocated " + currency(1000));
  Dialog.on_add_section_tab();
  EXPECT_EQ(Dialog.hint_label->text(), "A section tab named \"Year 2\" already exists.");
  Dialog.on_add_section_tab();
  Dialog.on_add_section_tab();
  EXPECT_EQ(Dialog.tabs->count(), 2) << "blank and cancelled names add nothing";
  Dialog.on_add_section_tab();
  EXPECT_EQ(Dialog.tabs->count(), 3) << "letter case makes another tab";
  // A name is shown as typed: "&" is no shortcut mark, and the hint line shows no markup.
  Dialog.on_add_section_tab();
  // A tab bar reads a single "&" as a shortcut mark, so the tab's text doubles it. The model keeps
  // the real name, and it is the model's name that rows have to be matched by.
  EXPECT_EQ(Dialog.tabs->tabText(3), "R&&D");
  EXPECT_EQ(Dialog.current_model()->section_tab(), "R&D");
  EXPECT_EQ(Dialog.chart->all_slices().back()->Percent, 100.0) << "the pie of the tab R&D";
  EXPECT_EQ(Dialog.hint_label->textFormat(), Qt::PlainText);

  // Reset: back to the template's rows in the one default tab, a pending total dropped.
  type(Dialog, "3000");
  Dialog.on_reset();
  EXPECT_FALSE(Dialog.total_rescale_timer_->isActive());
  EXPECT_FALSE(Dialog.is_total_edit_open());
  ASSERT_EQ(Dialog.tabs->count(), 1);
  EXPECT_EQ(Dialog.tabs->tabText(0), "Budget");
  // The rows are made from the total of 1000, not from the 3000 whose rescale was still pending:
  // 60 and 40 percent give 600 and 400.
  EXPECT_EQ(amounts(Dialog.budget().Lines), std::vector<double>({600, 400}));

  // This budget names no template, so a reset has no rows to return to and leaves only the empty
  // default tab.
  ProposalBudget Hand = make_budget(1000, {row("Hand", 500, 50, 1, 0, "Year 1")});
  BudgetEditorDialog Unseeded(Hand, templates(), 2);
  Ask->Names = {QString("Budget")};
  Unseeded.on_reset();
  EXPECT_TRUE(Unseeded.budget().Lines.empty());
  EXPECT_EQ(Unseeded.tabs->tabText(0), "Budget");
  // The default tab counts as a section even while it is empty, so its name is refused as well.
  Unseeded.on_add_section_tab();
  EXPECT_EQ(Unseeded.hint_label->text(), "A section tab named \"Budget\" already exists.");
  Ask->Names = {QString("Year 1")};
  // An empty default tab gives way to the first named section, so the count stays at 1 and does
  // not grow to 2.
  Unseeded.on_add_section_tab();
  ASSERT_EQ(Unseeded.tabs->count(), 1);
  EXPECT_EQ(Unseeded.tabs->tabText(0), "Year 1");
}

TEST_F(BudgetDialogTest, LockAllFollowsTheRowsOfItsTab) {
  // Salaries is a sub-category of Staff, so the tab shows three rows and Lock all has to reach
  // both levels. The row in Year 2 must stay as it is.
  ProposalBudget B = make_budget(1000, {row("Staff", 600, 60, 1), row("Salaries", 600, 60, 2, 1),
                                        row("Travel", 400, 40, 3), row("Later", 0, 0, 4, 0, "Year 2")});
  BudgetEditorDialog Dialog(B, {}, 2);
  QCheckBox* LockAll = Dialog.current_lock_all_toggle();
  EXPECT_EQ(LockAll->text(), "Lock all");
  EXPECT_EQ(LockAll->objectName(), "lock_all_checkbox");
  EXPECT_EQ(LockAll->toolTip(), "Lock every row's percentage. Unlocking any row clears this.");
  EXPECT_TRUE(LockAll->isEnabled());
  LockAll->click();
  for (int R = 0; R < 3; ++R) EXPECT_TRUE(Dialog.current_model()->line_at(R)->IsLocked) << R;
  EXPECT_FALSE(Dialog.budget().Lines[3]->IsLocked) << "the other tab";
  EXPECT_TRUE(LockAll->isChecked());
  BudgetTableModel* Model = Dialog.current_model();
  // The toggle reports the rows as well as setting them. Unlocking one row clears it, but that
  // change must not run back through the toggle and unlock the others; locking that row again
  // makes the tab fully locked and checks it.
  Model->setData(Model->index(1, COLUMN_LOCK), int(Qt::Unchecked), Qt::CheckStateRole);
  EXPECT_FALSE(LockAll->isChecked());
  EXPECT_TRUE(Dialog.budget().Lines[0]->IsLocked) << "no other row changes";
  Model->setData(Model->index(1, COLUMN_LOCK), int(Qt::Checked), Qt::CheckStateRole);
  EXPECT_TRUE(LockAll->isChecked());
  // An empty tab's toggle is enabled by its first row and disabled again by removing it.
  Dialog.tabs->setCurrentIndex(1);
  Dialog.focus_row(0);
  Dialog.on_remove_row();
  EXPECT_FALSE(Dialog.current_lock_all_toggle()->isEnabled());
  Dialog.on_add_category();
  EXPECT_TRUE(Dialog.current_lock_all_toggle()->isEnabled());
  // The new row starts unlocked, so the toggle becomes usable but not checked.
  EXPECT_FALSE(Dialog.current_lock_all_toggle()->isChecked());
}

// Only produces pictures for people to look at and checks nothing itself. The states build on one
// another, from short through full and over to no total, so their order matters.
TEST_F(BudgetDialogTest, Screenshots) {
  ProposalBudget B = make_budget(10000, {row("Staff", 4500, 45, 1), row("Salaries", 3000, 30, 2, 1),
                                         row("Benefits", 1500, 15, 3, 1), locked(row("Travel", 2000, 20, 4)),
                                         row("Admin", 1500, 15, 5), row("Pumps", 3000, 30, 6, 0, "Year 2")});
  B.SourceTemplateName = "Standard";
  BudgetEditorDialog Dialog(B, templates(), 2);
  Dialog.resize(1100, 640);
  Dialog.show();
  QApplication::processEvents();
  const QRectF Pie = Dialog.chart->pie_rect();
  // A quarter of the pie's width from its centre is halfway along the radius to the right, which
  // puts the pointer well inside a slice and shows its hover state.
  const QPointF Right = Pie.center() + QPointF(Pie.width() / 4, 0);
  QMouseEvent Move(QEvent::MouseMove, Right, Dialog.chart->mapToGlobal(Right), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Dialog.chart, &Move);
  Dialog.show_inline_hint("This row is locked. Unlock it to change its amount.");
  test::grab_for_review(Dialog, "budget_editor_", "short_hovered");
  Dialog.focus_row(4);
  // Staff's 4500 and Travel's 2000 leave 3500 of the 10,000, so this amount for Admin fills the
  // grant.
  Dialog.current_model()->setData(Dialog.current_model()->index(4, COLUMN_AMOUNT), 3500.0);
  test::grab_for_review(Dialog, "budget_editor_", "full");
  Dialog.current_model()->setData(Dialog.current_model()->index(0, COLUMN_LOCK), int(Qt::Checked), Qt::CheckStateRole);
  // The total is set on the budget itself and not typed, so no rescale follows: the rows still add
  // up to 10,000 and exceed the grant by 1000. Nothing announces such a change, hence the explicit
  // refresh.
  Dialog.budget().TotalAmount = money(9000);
  Dialog.refresh_footer();
  test::grab_for_review(Dialog, "budget_editor_", "over");
  Dialog.budget().TotalAmount = Money{};
  Dialog.refresh_footer();
  test::grab_for_review(Dialog, "budget_editor_", "no_total");
  Dialog.reject();
}

}  // namespace
}  // namespace qz
