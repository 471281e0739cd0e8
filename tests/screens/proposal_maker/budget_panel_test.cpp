/*
 * Checks three things: how free text is read as an amount, how the budget tab is labelled, and how
 * the panel with the template list and total box behaves. The panel tests mostly share one
 * fixture: templates and a budget go in through set_templates and set_budget, and results are read
 * from the child widgets or collected from the panel's signals. Signals of child widgets are often
 * emitted by hand, so the panel's handlers run without real input events. Tests that depend on
 * keyboard focus skip themselves where the platform grants none.
 */
#include "screens/proposal_maker/budget/panel.h"

#include <gtest/gtest.h>

#include <sstream>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/budget_rows.h"
#include "support/screenshots.h"
#include "utils/numbers.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {
namespace {

using namespace test::budget_rows;
using budget_panel::parse_amount;
using budget_panel::parse_first_amount;

TEST(ParseAmount, ReadsWhatTheWriterMeant) {
  // The last separator decides: one or two digits after it make it a decimal mark, three or more
  // make it grouping. So "1,50" is 1.5 and "1.000" is 1000, while "1,2,3" drops the first comma
  // and gives 12.3. Signs, letters and brackets are ignored, which turns "1e5" into 15. The
  // largest value accepted is 1e15, inclusive.
  const std::vector<std::pair<const char*, std::optional<double>>> Cases{
      {"1,00,000", 100000.0},     {"1.000.000", 1000000.0}, {"1000.50", 1000.5},      {"1,234.56", 1234.56},
      {"1.234,56", 1234.56},      {"1,5", 1.5},             {"1,50", 1.5},            {"1.000", 1000.0},
      {"12.3456", 123456.0},      {"0.125", 125.0},         {"₹ 1,00,000", 100000.0}, {"USD 2,500.00", 2500.0},
      {"1 000 000", 1000000.0},   {"-500", 500.0},          {"(1,200)", 1200.0},      {"10,-50", 10.5},
      {".50", 0.5},               {"5.", 5.0},              {"1,2,3", 12.3},          {"1e5", 15.0},
      {"0", 0.0},                 {"", std::nullopt},       {"   ", std::nullopt},    {"abc", std::nullopt},
      {".", std::nullopt},        {",.,", std::nullopt},    {"2²", std::nullopt},     {"١٢٣", 123.0},
      {"𝟏𝟐", 12.0},               {"1000000000000000", 1e15}, {"1000000000000001", std::nullopt},
  };
  // Optionals are compared whole and without tolerance: "0" must give 0.0 and "" must give
  // nullopt, and neither passes for the other.
  for (const auto& [Text, Value] : Cases) EXPECT_EQ(parse_amount(QString::fromUtf8(Text)), Value) << Text;
}

TEST(ParseAmount, FirstAmountOfAFundingText) {
  // Reading stops after the first number. Spaces between groups of three digits belong to it, but
  // a dash or a word ends it, and "million" does not scale the 0.5.
  const std::vector<std::pair<const char*, std::optional<double>>> Cases{
      {"USD 10,000 – 50,000", 10000.0}, {"Up to €50,000 for 2 years", 50000.0}, {"1 000 000", 1000000.0},
      {"€ 1 000 000 over 3 years", 1000000.0}, {"between 5 and 10", 5.0}, {"Not stated", std::nullopt},
      {"Up to .50 million", 0.5},
  };
  for (const auto& [Text, Value] : Cases) EXPECT_EQ(parse_first_amount(QString::fromUtf8(Text)), Value) << Text;
}

TEST(BudgetTabLabel, CountsTopLevelRowsOfAllTabsOnce) {
  const auto Label = [](ProposalBudget B) { return proposal_maker_screen::tab_label_for(B); };
  // A split row: its sub-categories are inside its amount and are not added again.
  EXPECT_EQ(Label(make_budget(10000, {row("Staff", 6000, 0, 1), row("A", 2000, 0, 2, 1), row("B", 4000, 0, 3, 1),
                                      row("Travel", 4000, 0, 4)})),
            "Budget (100%)");
  // Rows of both tabs count against the one total: 20000 of 10000 gives the warning sign instead
  // of a percentage.
  EXPECT_EQ(Label(make_budget(10000, {row("Y1", 10000, 0, 1, 0, "Year 1"), row("Y2", 10000, 0, 2, 0, "Year 2")})),
            QString::fromUtf8("Budget ⚠"));
  // One cent short already warns; the share is not rounded up to 100%.
  EXPECT_EQ(Label(make_budget(10000, {row("A", 9999.99)})), QString::fromUtf8("Budget ⚠"));
}

// The shares become the categories' default percents, whose sum the panel lists: {50, 10} shows as
// 60%. An empty Id stands for a template that has not been saved.
BudgetTemplate templ(std::optional<std::int64_t> Id, const QString& Name, std::vector<double> Shares) {
  BudgetTemplate T;
  T.Id = Id;
  T.Name = Name;
  for (double S : Shares) {
    BudgetTemplateCategory C;
    C.Name = "C";
    C.DefaultPercent = S;
    T.Categories.push_back(C);
  }
  return T;
}

QString fake_currency(double Amount) { return "$" + numbers::format_fixed(Amount, 2); }

class BudgetPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Panel.resize(300, 420);
    // A hidden widget cannot take keyboard focus, which one of the tests below needs.
    Panel.show();
  }
  // Each row as "name | amount text", then " | grey" for a greyed row and " | selected" for one
  // in the selection's text colour.
  QStringList rows() const {
    QStringList Out;
    const QString OnSelection = theme::COLORS().at("on_accent");
    for (int I = 0; I < Panel.template_list->count(); ++I) {
      QWidget* Row = Panel.template_list->itemWidget(Panel.template_list->item(I));
      // The labels are found by object name, so renaming them in the panel breaks this helper.
      const auto* Name = Row->findChild<QLabel*>("template_name_label");
      const auto* Amount = Row->findChild<QLabel*>("template_amount_label");
      Out << Name->text() + " | " + Amount->text() + (Name->styleSheet().contains("#a0a0a4") ? " | grey" : "") +
                 (Name->styleSheet().contains(OnSelection) && Amount->styleSheet().contains(OnSelection)
                      ? " | selected"
                      : "");
    }
    return Out;
  }
  void set(const std::optional<ProposalBudget>& Budget) { Panel.set_budget(Budget, fake_currency); }
  // The halves pin rounding to even: 12.5 is listed as 12% and 13.5 as 14%. Amounts use the
  // unrounded share, so 12.5% of 1000 is $125.00.
  const std::vector<BudgetTemplate> Templates{templ(1, "Standard", {50, 10}), templ(2, "Lean", {12.5}),
                                              templ(std::nullopt, "Unsaved", {13.5})};
  BudgetPanel Panel;
};

TEST_F(BudgetPanelTest, ListsTemplatesWithAmountsSharesAndTheAppliedOne) {
  // The cases run on one panel, so the last also shows amounts turning back into percentages when
  // the total is 0. Its "standard" does not match "Standard": names are compared with case, and
  // the unmatched name gets a fourth row marked deleted.
  const struct {
    const char* Selected;
    std::optional<ProposalBudget> Budget;
    QStringList Rows;
    int Current;
  } Cases[] = {
      {"", std::nullopt, {"Standard | 60%", "Lean | 12%", "Unsaved | 14%"}, -1},
      {"Lean", make_budget(1000, {row("A", 1000)}),
       {"Standard | $600.00", "Lean | $125.00 | selected", "Unsaved | $135.00"}, 1},
      {"standard", make_budget(0, {row("A", 0)}),
       {"Standard | 60%", "Lean | 12%", "Unsaved | 14%", "standard | deleted | selected"}, 3},
  };
  for (const auto& C : Cases) {
    Panel.set_templates(Templates, C.Selected);
    set(C.Budget);
    EXPECT_EQ(rows(), C.Rows) << C.Selected;
    EXPECT_EQ(Panel.template_list->currentRow(), C.Current) << C.Selected;
  }
  // Off the selection the deleted row is greyed again.
  Panel.template_list->setCurrentRow(0);
  EXPECT_EQ(rows(), QStringList({"Standard | 60% | selected", "Lean | 12%", "Unsaved | 14%", "standard | deleted | grey"}));
  EXPECT_EQ(Panel.template_list->item(3)->toolTip(), "standard · deleted");
  EXPECT_EQ(Panel.template_list->item(0)->data(budget_panel::TEMPLATE_ID_ROLE).toLongLong(), 1);
  EXPECT_FALSE(Panel.template_list->item(3)->data(budget_panel::TEMPLATE_ID_ROLE).isValid());
}

TEST_F(BudgetPanelTest, ADoubleClickOpensTheRowOnce) {
  Panel.set_templates(Templates, "Gone");
  std::vector<TemplateOpen> Opened;
  qz::connect(&Panel, &BudgetPanel::TemplateOpenRequested, &Panel,
              [&](const TemplateOpen& Choice) { Opened.push_back(Choice); });
  // Row 2 has no id and row 3 is the deleted "Gone", so neither can name a template to open and
  // both give KEEP_CURRENT.
  const std::vector<std::pair<int, TemplateOpen>> Cases{
      {0, TemplateOpen::of(1)}, {2, budget_panel::KEEP_CURRENT}, {3, budget_panel::KEEP_CURRENT}};
  for (const auto& [Row, Expected] : Cases) {
    Opened.clear();
    QListWidgetItem* Item = Panel.template_list->item(Row);
    // A single click must open nothing: the count of one below covers all three signals.
    Q_EMIT Panel.template_list->itemClicked(Item);
    // A double-click gives both signals; only one of them opens the row.
    Q_EMIT Panel.template_list->itemDoubleClicked(Item);
    Q_EMIT Panel.template_list->itemActivated(Item);
    ASSERT_EQ(Opened.size(), 1u) << Row;
    EXPECT_EQ(Opened[0], Expected) << Row;
  }
  std::ostringstream Printed;
  // PrintTo is the hook googletest uses to show a value in a failure message.
  PrintTo(budget_panel::KEEP_CURRENT, &Printed);
  EXPECT_EQ(Printed.str(), "KEEP_CURRENT");
}

TEST_F(BudgetPanelTest, FinishingTheTotalBox) {
  ProposalBudget Bhd = make_budget(1000.5, {row("A", 1000.5)});
  const auto Bhd3 = [](double A) -> QString { return "BHD " + numbers::format_fixed(A, 3); };
  const struct {
    bool HasBudget;
    std::optional<QString> Typed;  // none: the box untouched since set_budget
    std::optional<double> Emitted;
    QString After;
  } Cases[] = {
      {true, std::nullopt, 1000.5, "BHD 1000.500"},  // read back, the text would give 1000500
      {true, QString("2,500"), 2500.0, "2,500"},
      {true, QString("BHD 1000.500"), 1000500.0, "BHD 1000.500"},  // typed: the decimal rule holds
      {true, QString("abc"), std::nullopt, "BHD 1000.500"},
      {false, QString("abc"), std::nullopt, "abc"},
  };
  std::vector<double> Emitted;
  qz::connect(&Panel, &BudgetPanel::TotalEdited, &Panel, [&](double Amount) { Emitted.push_back(Amount); });
  for (const auto& C : Cases) {
    Panel.set_budget(C.HasBudget ? std::optional(Bhd) : std::nullopt, Bhd3);
    if (C.Typed) {
      Panel.total_input->setText(*C.Typed);
      // setText clears the modified flag, so it has to be set afterwards for the text to count as
      // typed.
      Panel.total_input->setModified(true);
    }
    Emitted.clear();
    Q_EMIT Panel.total_input->editingFinished();
    // Refused text sends nothing. With a budget the box then returns to the formatted total;
    // without one, "abc" stays.
    ASSERT_EQ(Emitted.size(), C.Emitted ? 1u : 0u) << C.Typed.value_or("untouched").toStdString();
    if (C.Emitted) {
      EXPECT_DOUBLE_EQ(Emitted[0], *C.Emitted);
    }
    EXPECT_EQ(Panel.total_input->text(), C.After);
  }
}

TEST_F(BudgetPanelTest, TotalBoxAndInsertActionFollowTheBudget) {
  // Inserting depends on there being rows, not on the total: 500 without rows cannot be inserted,
  // a zero total with a row can. The box is empty only when there is neither.
  const struct {
    std::optional<ProposalBudget> Budget;
    QString Text;
    bool CanInsert;
  } Cases[] = {
      {std::nullopt, "", false},
      {make_budget(500, {}), "$500.00", false},
      {make_budget(0, {row("A", 0)}), "$0.00", true},
      {make_budget(0, {}), "", false},
  };
  for (const auto& C : Cases) {
    set(C.Budget);
    EXPECT_EQ(Panel.total_input->text(), C.Text);
    EXPECT_EQ(Panel.insert_button->isEnabled(), C.CanInsert) << C.Text.toStdString();
  }
  int Inserts = 0;
  qz::connect(&Panel, &BudgetPanel::InsertRequested, &Panel, [&] { ++Inserts; });
  set(make_budget(500, {row("A", 500)}));
  Panel.insert_button->click();
  EXPECT_EQ(Inserts, 1);
  Panel.set_enabled_for_proposal(false);
  for (QWidget* W : {(QWidget*)Panel.template_list.data(), (QWidget*)Panel.hint_label, (QWidget*)Panel.total_input,
                     (QWidget*)Panel.insert_button})
    EXPECT_FALSE(W->isEnabled());
  Panel.set_enabled_for_proposal(true);
  // Enabling the panel again brings the button back because the budget still has a row.
  EXPECT_TRUE(Panel.insert_button->isEnabled());
}

TEST_F(BudgetPanelTest, ARefreshNeverOverwritesWhatIsBeingTyped) {
  Panel.activateWindow();
  QApplication::setActiveWindow(&Panel);
  Panel.total_input->setFocus();
  // Activation and focus arrive as events, so they must be processed before hasFocus is asked.
  QCoreApplication::processEvents();
  if (!Panel.total_input->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
  set(make_budget(500, {row("A", 500)}));
  // setText leaves the box unmodified, so it is the focus alone that protects the "7" from the
  // refresh to 700.
  Panel.total_input->setText("7");
  set(make_budget(700, {row("A", 700)}));
  EXPECT_EQ(Panel.total_input->text(), "7");
  set(make_budget(0, {}));
  EXPECT_EQ(Panel.total_input->text(), "") << "an empty budget clears the box even while it has focus";
}

TEST(BudgetPanelEnd, ThePanelsEndSendsNoTotalFromTheBoxThatHadTheFocus) {
  auto* Panel = new BudgetPanel;
  // The receiver outlives the panel, so a total sent during the panel's destruction would still be
  // recorded.
  QObject Owner;
  std::vector<double> Sent;
  qz::connect(Panel, &BudgetPanel::TotalEdited, &Owner, [&Sent](double Amount) { Sent.push_back(Amount); });
  Panel->show();
  Panel->activateWindow();
  QApplication::setActiveWindow(Panel);
  Panel->total_input->setFocus();
  QCoreApplication::processEvents();
  if (!Panel->total_input->hasFocus()) {
    // GTEST_SKIP returns from the test, so the panel has to be deleted first.
    delete Panel;
    GTEST_SKIP() << "no keyboard focus on this platform";
  }
  Panel->total_input->setText("1200");
  // The box now holds a valid, modified amount that finishing the edit would send as 1200; only
  // the destruction must keep it back.
  Panel->total_input->setModified(true);
  delete Panel;
  EXPECT_TRUE(Sent.empty()) << "a panel being destroyed sent " << Sent.size() << " total(s)";
}

TEST_F(BudgetPanelTest, Screenshot) {
  Panel.set_templates({templ(1, "Standard NGO budget with a rather long name", {50, 10}), templ(2, "Lean", {40})},
                      "Old template");
  set(make_budget(25000, {row("A", 25000)}));
  // Nothing is asserted here. The picture shows a long name, amounts such as $15000.00 for 60% of
  // 25000, and a deleted row.
  test::grab_for_review(Panel, "budget_panel_", "amounts_and_deleted");
}

}  // namespace
}  // namespace qz
