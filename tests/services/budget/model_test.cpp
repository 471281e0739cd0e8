/*
 * Exercises the budget model's arithmetic, from rounding and summing money up to edits, rescaling
 * and template seeding that work on a whole budget. Most tests are tables: each case builds its
 * rows, passes them through one function of the budget namespace, and reads them back as plain
 * doubles with amounts and percents. The comparisons are exact, so a changed rounding rule shows
 * up as a changed cent. Rows are reached through pointers, which makes copying, identity and
 * in-place change part of what is tested.
 */
#include "models/budget.h"

#include <gtest/gtest.h>

#include "support/budget_rows.h"
#include "utils/numbers.h"

namespace qz {
namespace {

using namespace test::budget_rows;
namespace b = budget;

TEST(BudgetMoney, RoundsOnceToTheCurrencyAndSumsExactly) {
  // Values that a double holds exactly, such as 0.125, 0.375, 2.5 and 3.5, are true ties and go to
  // the even digit. 2.675 is stored slightly below its written value and goes down to 2.67.
  // Rounding it to thousandths first would turn it into a tie and give 2.68, so the value must be
  // rounded once, straight from the double.
  const std::vector<std::tuple<double, int, double>> Cases{
      {0.125, 2, 0.12}, {0.375, 2, 0.38}, {2.675, 2, 2.67}, {2.5, 0, 2.0}, {3.5, 0, 4.0}, {-1.0049, 3, -1.005}};
  for (const auto& [Value, Decimals, Expected] : Cases)
    EXPECT_EQ(b::round_amount(Value, Decimals).to_double(), Expected) << Value;
  // Money counts whole thousandths, so the sum is exactly 300, where adding the doubles 0.1 and
  // 0.2 gives slightly more than 0.3.
  EXPECT_EQ((money(0.1) + money(0.2)).Thousandths, 300);
  EXPECT_EQ(numbers::compensated_sum({0.1, 0.2, 0.3}), 0.6);
  EXPECT_EQ(numbers::compensated_sum({}), 0.0);
  // Plain addition from left to right loses the 1.0 beside 1e100 and ends at 0. The compensation
  // has to carry the lost part through to the end.
  EXPECT_EQ(numbers::compensated_sum({1e100, 1.0, -1e100}), 1.0);
  EXPECT_EQ(b::percent_of(money(1), money(3)), 33.3);
  // 1 of 16 is 6.25 percent, a tie that goes to the even digit, 6.2.
  EXPECT_EQ(b::percent_of(money(1), money(16)), 6.2);
  // A zero total yields 0 percent, so callers need no guard against dividing by zero.
  EXPECT_EQ(b::percent_of(money(5), money(0)), 0.0);
}

TEST(BudgetQueries, TabsTopLevelRowsAndAllocation) {
  ProposalBudget Empty = make_budget(250, {});
  // A budget without rows still reports one tab, "Budget", so there is a tab to show.
  EXPECT_EQ(Empty.section_tabs(), QStringList({"Budget"}));
  EXPECT_EQ(Empty.unallocated_amount(), money(250));
  // A total alone makes a budget non-empty; it takes a zero total and no rows to count as empty.
  EXPECT_FALSE(Empty.is_empty());
  EXPECT_TRUE(make_budget(0, {}).is_empty());

  ProposalBudget Tabs = make_budget(0, {row("a", 1, 0, 0, 0, "B"), row("b", 1, 0, 0, 0, "A"), row("c", 1, 0, 0, 0, "B"),
                                   row("d", 1, 0, 0, 0, "b")});
  // Tabs come in order of first appearance, not sorted, and differ by case: B, A, B, b gives B, A,
  // b.
  EXPECT_EQ(Tabs.section_tabs(), QStringList({"B", "A", "b"}));
  EXPECT_EQ(Tabs.lines_in_tab("B").size(), 2u);

  // Only top-level rows count towards the allocation: Staff 600 and Travel 400 make 1000. Lead and
  // Field are already inside Staff, and Orphan names parent 99, which no row has, so its 50 is
  // left out too.
  ProposalBudget Family = make_budget(1000, {row("Staff", 600, 0, 1), row("Lead", 200, 0, 2, 1), row("Field", 400, 0, 3, 1),
                                        row("Travel", 400, 0, 4), row("Orphan", 50, 0, 5, 99)});
  EXPECT_EQ(Family.allocated_amount(), money(1000));
  EXPECT_EQ(Family.allocated_percent(), 100.0);
  EXPECT_TRUE(Family.is_fully_allocated());
  EXPECT_EQ(Family.children_of(*Family.Lines[0]).size(), 2u);
  EXPECT_EQ(Family.top_level_lines()[0], Family.Lines[0]) << "queries hand out the budget's own rows";
  ProposalBudgetLine Saved;
  Saved.Id = 12;
  ProposalBudgetLine ChildOfSaved;
  ChildOfSaved.ParentId = 12;
  ProposalBudget Linked;
  Linked.Lines = {make_line(Saved), make_line(ChildOfSaved)};
  EXPECT_EQ(Linked.children_of(*Linked.Lines[0]).size(), 1u);
  // Top-level rows carry no parent number either. If two absent numbers were taken as a match, a
  // row without numbers would claim each of them as a child.
  EXPECT_TRUE(Linked.children_of(ProposalBudgetLine{}).empty()) << "no Id and no LocalId: no children";

  // A saved parent (Id 12, LocalId 3) is named by its Id, by its LocalId or by both; a number of
  // the other kind names nothing: an Id is never read as a LocalId, nor the other way round.
  struct Link {
    const char* Name;
    std::optional<std::int64_t> ParentId;
    std::int64_t ParentLocalId;
    bool IsChild;
  };
  const Link Links[] = {{"by its Id, as read back", 12, 0, true},
                        {"by its LocalId, added since the save", std::nullopt, 3, true},
                        {"by both, as the save left it", 12, 3, true},
                        {"its LocalId taken for an Id", 3, 0, false},
                        {"its Id taken for a LocalId", std::nullopt, 12, false}};
  for (const Link& L : Links) {
    ProposalBudgetLine Parent;
    Parent.Id = 12;
    Parent.LocalId = 3;
    ProposalBudgetLine Child;
    Child.Id = 40;
    // 40 differs from both of the parent's numbers, so a match can come only from the parent link
    // under test.
    Child.LocalId = 40;
    Child.ParentId = L.ParentId;
    Child.ParentLocalId = L.ParentLocalId;
    ProposalBudget Saved;
    Saved.Lines = {make_line(Parent), make_line(Child)};
    EXPECT_EQ(Saved.children_of(*Saved.Lines[0]).size(), L.IsChild ? 1u : 0u) << L.Name;
    // Also holds for the links that match nothing: such a row stays an orphan and is not promoted
    // to a category.
    EXPECT_EQ(Saved.top_level_lines().size(), 1u) << L.Name << ": a row with a parent is no category of its own";
  }

  struct Case {
    double Total;
    std::vector<double> Rows;
    bool IsFull, IsOver;
    double AllocatedPercent, UnallocatedPercent;
  };
  // Full means within less than half a cent of the total: 999.996 and 1000.004 pass, 999.995 and
  // 1000.005 do not. A gap of exactly 0.005 above is not yet over, while 1000.01 is. With a zero
  // total, 50 is over although both percents are 0. 49 of 400 is 12.25 percent, shown as 12.2, and
  // the other 87.75 as 87.8; both ties go to the even digit and still add up to 100.
  const std::vector<Case> Cases{
      {1000, {999.996}, true, false, 100.0, 0.0},  {1000, {1000.004}, true, false, 100.0, 0.0},
      {1000, {1000.01}, false, true, 100.0, 0.0},  {1000, {1000.005}, false, false, 100.0, 0.0},
      {1000, {999.995}, false, false, 100.0, 0.0}, {0, {50}, false, true, 0.0, 0.0},
      {400, {49}, false, false, 12.2, 87.8},       {10, {0.1, 0.2}, false, false, 3.0, 97.0},
  };
  for (const Case& C : Cases) {
    BudgetLines Rows;
    for (double A : C.Rows) Rows.push_back(row("r", A));
    const ProposalBudget B = make_budget(C.Total, Rows);
    EXPECT_EQ(B.is_fully_allocated(), C.IsFull) << C.Rows[0];
    EXPECT_EQ(B.is_over_allocated(), C.IsOver) << C.Rows[0];
    EXPECT_EQ(B.allocated_percent(), C.AllocatedPercent) << C.Rows[0];
    EXPECT_EQ(B.unallocated_percent(), C.UnallocatedPercent) << C.Rows[0];
  }
  EXPECT_EQ(make_budget(10, {row("a", 0.1), row("b", 0.2)}).allocated_amount(), money(0.3));
}

TEST(BudgetRecords, CopiesShareNoRowAndCompareByValue) {
  ProposalBudget A = make_budget(100, {row("Staff", 60, 60, 1)});
  ProposalBudget B = A;
  // Equality looks at the rows' contents, since the next check shows that the pointers differ.
  EXPECT_EQ(A, B);
  EXPECT_NE(A.Lines[0], B.Lines[0]);
  // The copy has rows of its own, so changing one through its pointer must leave the source at 60.
  B.Lines[0]->Amount = money(61);
  EXPECT_EQ(A.Lines[0]->Amount, money(60));
  EXPECT_FALSE(A == B);
  BudgetTemplate T;
  T.Categories = {{std::nullopt, std::nullopt, "a", 33.33}, {std::nullopt, std::nullopt, "b", 33.33},
                  {std::nullopt, std::nullopt, "c", 33.33}};
  // Three times 33.33 is 99.99, which the one-decimal total shows as 100.0.
  EXPECT_EQ(T.total_percent(), 100.0);
  // The next number is one above the largest in use, 3, wherever that row stands; the free 2 is
  // not reused. Rows that all have 0 start the count at 1.
  EXPECT_EQ(b::next_local_id(make_budget(0, {row("a", 0, 0, 0), row("b", 0, 0, 3), row("c", 0, 0, 1)})), 4);
  EXPECT_EQ(b::next_local_id(make_budget(0, {row("a", 0)})), 1);
}

TEST(BudgetEdits, AmountAndPercentEditsRedistributeAroundLocks) {
  struct Case {
    const char* Name;
    double Total;
    int Decimals;
    BudgetLines Rows;
    double Value;
    bool IsPercent, IsRedistributed;
    std::vector<double> Amounts;
    std::vector<double> Percents;  // empty: not checked
  };
  // In the first case row a gains 500, which the others give up 3000:2000:1000, that is 250,
  // 166.67 and 83.33. A locked row gives nothing, and a row that would fall below zero stops
  // there, so 80 + 0 + 40 may exceed the total. A leftover of 0.004 is ignored, one of 0.006 is
  // moved. A percent is rounded before use: 33.333 becomes 33.3, hence 3330. Negative percents
  // become 0, while 120 is accepted as it is.
  const std::vector<Case> Cases{
      {"proportional", 10000, 2, {row("a", 4000), row("b", 3000), row("c", 2000), row("d", 1000)}, 4500, false, true,
       {4500, 2750, 1833.33, 916.67}, {45.0, 27.5, 18.3, 9.2}},
      {"locked row stays", 10000, 2, {row("a", 5000), row("b", 3000), locked(row("c", 2000))}, 6000, false, true,
       {6000, 2000, 2000}, {60.0, 20.0, 20.0}},
      {"zero rows share equally", 100, 2, {row("a", 100), row("b", 0), row("c", 0)}, 40, false, true, {40, 30, 30}, {}},
      {"a row stops at zero", 100, 2, {row("a", 50), row("b", 10), locked(row("c", 40))}, 80, false, true,
       {80, 0, 40}, {}},
      {"below epsilon", 100, 3, {row("a", 50), row("b", 50)}, 50.004, false, true, {50.004, 50}, {}},
      {"above epsilon", 100, 3, {row("a", 50), row("b", 50)}, 50.006, false, true, {50.006, 49.994}, {}},
      {"cent settled away", 100, 2, {row("a", 50), row("b", 50)}, 50.01, false, false, {50, 50}, {}},
      {"cent redistributed", 100, 2, {row("a", 50), row("b", 50)}, 50.01, false, true, {50.01, 49.99}, {}},
      {"percent 33.333", 10000, 2, {row("a", 5000), row("b", 5000)}, 33.333, true, true, {3330, 6670}, {33.3, 66.7}},
      {"percent negative", 10000, 2, {row("a", 5000), row("b", 5000)}, -5, true, true, {0, 10000}, {}},
      {"percent 120", 10000, 2, {row("a", 5000), row("b", 5000)}, 120, true, true, {12000, 0}, {}},
  };
  // The case is const, yet its rows change, because the list holds pointers and the edit writes
  // through them. Each case therefore needs rows built for it alone.
  for (const Case& C : Cases) {
    // IsRedistributed decides who absorbs the difference. Without it, the edit to 50.01 leaves one
    // cent too much, and settling takes that cent from the largest row, the edited one, which
    // returns to 50. With it, the other row drops to 49.99.
    if (C.IsPercent)
      b::set_line_percent(C.Rows, C.Rows[0], C.Value, money(C.Total), C.Decimals, C.IsRedistributed);
    else
      b::set_line_amount(C.Rows, C.Rows[0], C.Value, money(C.Total), C.Decimals, C.IsRedistributed);
    EXPECT_EQ(amounts(C.Rows), C.Amounts) << C.Name;
    if (!C.Percents.empty()) {
      EXPECT_EQ(percents(C.Rows), C.Percents) << C.Name;
    }
  }
  BudgetLines Rows{locked(row("a", 10)), row("b", 20)};
  EXPECT_THROW(b::set_line_amount(Rows, Rows[0], 5, money(30), 2), LockedRowError);
  EXPECT_THROW(b::set_line_percent(Rows, Rows[0], 5, money(30), 2), LockedRowError);
  // Both refusals must come before any write: the locked row and its neighbour keep their amounts.
  EXPECT_EQ(amounts(Rows), std::vector<double>({10, 20}));
}

TEST(BudgetSettling, PutsTheRemainderOnTheLargestUnlockedRow) {
  struct Case {
    const char* Name;
    BudgetLines Rows;
    double Total;
    int Decimals;
    bool IsLockIgnored;
    std::vector<double> Amounts;
  };
  // Rows are first rounded to the currency, then a remainder of at most three minor units goes to
  // one row: 30.01 is settled, 30.04 is four cents off and left alone. Among equal rows the first
  // takes it. Without decimals, three times 333 leaves 1, making 334. Ignoring locks only opens
  // locked rows when no unlocked one exists, so the cent goes to the 5 and not to the larger
  // locked 10.
  const std::vector<Case> Cases{
      {"first of equal rows", {row("a", 10), row("b", 10), row("c", 10)}, 30.01, 2, false, {10.01, 10, 10}},
      {"too far to settle", {row("a", 10), row("b", 10), row("c", 10)}, 30.04, 2, false, {10, 10, 10}},
      {"all locked", {locked(row("a", 10)), locked(row("b", 10))}, 20.01, 2, false, {10, 10}},
      {"all locked, locks ignored", {locked(row("a", 10)), locked(row("b", 10))}, 20.01, 2, true, {10.01, 10}},
      {"unlocked preferred", {locked(row("a", 10)), row("b", 5)}, 15.01, 2, true, {10, 5.01}},
      {"no decimals", {row("a", 333.4), row("b", 333.3), row("c", 333.3)}, 1000, 0, false, {334, 333, 333}},
  };
  for (const Case& C : Cases) {
    b::settle_rounding(C.Rows, money(C.Total), C.Decimals, C.IsLockIgnored);
    EXPECT_EQ(amounts(C.Rows), C.Amounts) << C.Name;
  }
}

TEST(BudgetRescale, EveryRowKeepsItsShareLockedRowsAndSubRowsIncluded) {
  struct Case {
    const char* Name;
    ProposalBudget Budget;
    double NewTotal;
    std::vector<double> Amounts;
    std::vector<double> Percents;
  };
  // Halving 33.33 gives 16.665, a tie that goes to 16.66. The three rows then sum to 49.99, and
  // the missing cent lands on the largest, 16.67, making 16.68. Locks do not hold amounts here.
  // Without an earlier total the shares come from the stored percents, so 60 percent of 5000 is
  // 3000. A share left unallocated stays so: 90 percent before, 90 percent after. A negative total
  // counts as zero, but the percents survive it.
  const std::vector<Case> Cases{
      {"thirds", make_budget(100, {row("A", 33.33), row("B", 33.33), row("C", 33.34)}), 50, {16.66, 16.66, 16.68},
       {33.3, 33.3, 33.4}},
      {"thirds all locked", make_budget(100, {locked(row("A", 33.33)), locked(row("B", 33.33)), locked(row("C", 33.34))}),
       50, {16.66, 16.66, 16.68}, {33.3, 33.3, 33.4}},
      {"parent with sub-rows",
       make_budget(1000, {row("Staff", 600, 60, 1), row("Lead", 200, 20, 2, 1), row("Field", 400, 40, 3, 1),
                     row("Travel", 400, 40, 4)}),
       333, {199.8, 66.6, 133.2, 133.2}, {60.0, 20.0, 40.0, 40.0}},
      {"no total before", make_budget(0, {row("A", 0, 60), row("B", 0, 40)}), 5000, {3000, 2000}, {60.0, 40.0}},
      {"ten times", make_budget(5000, {locked(row("A", 3000, 60)), row("B", 1500, 30)}), 50000, {30000, 15000}, {60.0, 30.0}},
      {"negative total", make_budget(5000, {row("A", 3000, 60), row("B", 1500, 30)}), -5, {0, 0}, {60.0, 30.0}},
  };
  // Taken by value, because the rescale also writes the budget's total and the table is const.
  for (Case C : Cases) {
    b::rescale_to_total(C.Budget, C.NewTotal, 2);
    EXPECT_EQ(amounts(C.Budget.Lines), C.Amounts) << C.Name;
    EXPECT_EQ(percents(C.Budget.Lines), C.Percents) << C.Name;
  }
  ProposalBudget Rowless = make_budget(10, {});
  b::rescale_to_total(Rowless, 25, 2);
  EXPECT_EQ(Rowless.TotalAmount, money(25));
}

TEST(BudgetTemplateApply, DropsEveryTabAndSeedsTheDefaultTabInCategoryOrder) {
  ProposalBudget B = make_budget(100, {row("Old", 50, 50, 1), row("Year 2 staff", 20, 20, 2, 0, "Year 2")});
  BudgetTemplate T;
  T.Name = "Standard";
  T.Categories = {{std::nullopt, std::nullopt, "First", 33.3, false, 2},
                  {std::nullopt, std::nullopt, "Second", 33.3, true, 1},
                  {std::nullopt, std::nullopt, "Third", 33.3, false, 1}};
  b::apply_template_to_budget(B, T, 2);
  EXPECT_EQ(B.SourceTemplateName, "Standard");
  QStringList Names;
  std::vector<std::int64_t> LocalIds;
  for (const BudgetLinePtr& L : B.Lines) {
    Names << L->Name + "/" + L->SectionTab;
    LocalIds.push_back(L->LocalId);
  }
  // Categories are sorted by their order number, and those with the same number, Second and Third,
  // keep their place in the list.
  EXPECT_EQ(Names, QStringList({"Second/Budget", "Third/Budget", "First/Budget"}));
  // Numbering restarts at 1, which cannot clash because the old rows 1 and 2 are gone.
  EXPECT_EQ(LocalIds, std::vector<std::int64_t>({1, 2, 3}));
  EXPECT_EQ(amounts(B.Lines), std::vector<double>({33.3, 33.3, 33.3})) << "0.10 left is more than 3 minor units";
  EXPECT_TRUE(B.Lines[0]->IsLocked);
  // Applying no template clears the rows and the template name together.
  b::apply_template_to_budget(B, std::nullopt, 2);
  EXPECT_EQ(B.SourceTemplateName, "");
  EXPECT_TRUE(B.Lines.empty());

  ProposalBudget AtZero = make_budget(0, {});
  T.Categories = {{std::nullopt, std::nullopt, "Staff", 60}, {std::nullopt, std::nullopt, "Travel", 40}};
  b::apply_template_to_budget(AtZero, T, 2);
  // At a zero total the amounts are 0, and the percents alone keep the template's shares. The
  // rescale below depends on them to reach 3000 and 2000.
  EXPECT_EQ(amounts(AtZero.Lines), std::vector<double>({0, 0}));
  EXPECT_EQ(percents(AtZero.Lines), std::vector<double>({60, 40}));
  b::rescale_to_total(AtZero, 5000, 2);
  EXPECT_EQ(amounts(AtZero.Lines), std::vector<double>({3000, 2000}));
}

TEST(BudgetHandEdits, TellsSeededRowsFromEditedOnes) {
  ProposalBudget B = make_budget(10000, {row("a", 2500, 25), row("b", 7500, 75)});
  B.SourceTemplateName = "T";
  EXPECT_FALSE(b::has_hand_edited_rows(B));
  // 2513 of 10000 is 25.13 percent, stored as 25.1, which stands for 2510. That gap of 3 between
  // amount and percent is what marks the row as edited by hand.
  b::set_line_amount(B.Lines, B.Lines[0], 2513, B.TotalAmount, 2, false);
  EXPECT_EQ(B.Lines[0]->Percent, 25.1);
  EXPECT_TRUE(b::has_hand_edited_rows(B));
  // The accepted gap grows with the total, because one decimal of percent is coarser there: half
  // of ten million may be off by 7 but not by 11, while at 10000 a gap of 3 already counts.
  ProposalBudget Large = make_budget(10000000, {row("a", 5000007, 50)});
  Large.SourceTemplateName = "T";
  EXPECT_FALSE(b::has_hand_edited_rows(Large));
  Large.Lines[0]->Amount = money(5000011);
  EXPECT_TRUE(b::has_hand_edited_rows(Large));
  // Without a template name there is nothing the rows could have been seeded from, so having rows
  // is enough; a budget with no rows has no edits.
  EXPECT_TRUE(b::has_hand_edited_rows(make_budget(10, {row("a", 10, 100)}))) << "no template name";
  EXPECT_FALSE(b::has_hand_edited_rows(make_budget(10, {})));
}

}  // namespace
}  // namespace qz
