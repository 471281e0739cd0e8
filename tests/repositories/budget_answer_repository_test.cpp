#include <gtest/gtest.h>

#include "repositories/answer_repository.h"
#include "repositories/budget_repository.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

class BudgetStoreTest : public test::TempDirTest {};

TEST_F(BudgetStoreTest, ABudgetRoundTripsWithItsSubCategoriesAndIsUpdatedInPlace) {
  BudgetRepository Store(path("q.db"));
  ProposalBudget B;
  B.ProposalId = 7;
  B.TotalAmount = 1000;
  B.CurrencyCode = "USD";
  B.SourceTemplateName = "Standard";
  ProposalBudgetLine Child;
  Child.Name = "Lead";
  Child.Amount = 200;
  Child.ParentLocalId = 5;
  ProposalBudgetLine Parent;
  Parent.Name = "Staff";
  Parent.Amount = 200;
  Parent.LocalId = 5;
  Parent.IsLocked = true;
  ProposalBudgetLine Other;
  Other.Name = "Year 2";
  Other.SectionTab = "Year 2";
  B.Lines = {Child, Parent, Other};
  Store.save_budget(B);
  ASSERT_TRUE(B.Id);
  const std::optional<ProposalBudget> Read = Store.get_budget_for_proposal(7);
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->SourceTemplateName, "Standard");
  ASSERT_EQ(Read->Lines.size(), 3u);
  EXPECT_EQ(Read->Lines[0].Name, "Lead");
  EXPECT_EQ(Read->Lines[0].ParentId, Read->Lines[1].Id);
  EXPECT_TRUE(Read->Lines[1].IsLocked);
  EXPECT_EQ(Read->Lines[2].SectionTab, "Year 2");
  EXPECT_EQ(Read->top_level_lines().size(), 2u);
  EXPECT_EQ(Read->children_of(Read->Lines[1]).size(), 1u);

  ProposalBudget Again;  // a second save for the same proposal updates its one row
  Again.ProposalId = 7;
  Again.TotalAmount = 5;
  Store.save_budget(Again);
  EXPECT_EQ(Again.Id, B.Id);
  EXPECT_EQ(Store.get_budget_for_proposal(7)->Lines.size(), 0u);
  EXPECT_FALSE(Store.get_budget_for_proposal(8));
}

TEST_F(BudgetStoreTest, TemplatesListMostRecentlyUsedFirstThenByName) {
  BudgetRepository Store(path("q.db"));
  for (const char* Name : {"beta", "Alpha", "Gamma"}) {
    BudgetTemplate T;
    T.OrganizationId = "org";
    T.Name = Name;
    T.Categories = {{std::nullopt, std::nullopt, "Staff", 60, false, 0}};
    Store.save_template(T);
  }
  BudgetTemplate Elsewhere;
  Elsewhere.OrganizationId = "other";
  Elsewhere.Name = "Other";
  Store.save_template(Elsewhere);
  const auto names = [&] {
    QStringList Out;
    for (const BudgetTemplate& T : Store.list_templates("org")) Out << T.Name;
    return Out;
  };
  EXPECT_EQ(names(), QStringList({"Alpha", "beta", "Gamma"}));
  const std::vector<BudgetTemplate> Listed = Store.list_templates("org");
  Store.mark_template_used(*Listed[2].Id);
  EXPECT_EQ(names(), QStringList({"Gamma", "Alpha", "beta"}));
  EXPECT_EQ(Store.get_template(*Listed[0].Id)->Categories.size(), 1u);
}

TEST_F(BudgetStoreTest, AnswersSplitIntoTheSectionsOwnAndTheRestInUseOrder) {
  AnswerRepository Store(path("q.db"));
  const auto add = [&](const char* Label, const QString& Key, const char* Body, const char* Org = "org") {
    AnswerSnippet S;
    S.OrganizationId = Org;
    S.Label = Label;
    S.SectionKey = Key;
    S.BodyHtml = Body;
    Store.save(S);
    return *S.Id;
  };
  const QString Budget = "budget";
  const std::int64_t Any = add("Who we are", "", "<p>We are <b>Riverbank</b>.</p>");
  const std::int64_t Costs = add("Costs", Budget, "<p>Costs rise 80% in monsoon.</p>");
  const std::int64_t Rates = add("Rates", Budget, "<p>Rates are flat.</p>");
  const std::int64_t Team = add("Team", "our team", "<p>Our team.</p>");
  add("Hidden", "", "<p>Not ours.</p>", "other");
  EXPECT_EQ(Store.record_use(Rates), 1);
  EXPECT_EQ(Store.record_use(Any), 1);
  EXPECT_EQ(Store.record_use(Any), 2);
  EXPECT_EQ(Store.record_use(999), 0);
  const auto ids = [](const std::vector<AnswerSnippet>& List) {
    std::vector<std::int64_t> Out;
    for (const AnswerSnippet& S : List) Out.push_back(*S.Id);
    return Out;
  };
  auto [Matching, Others] = Store.snippets_for_section("org", Budget);
  EXPECT_EQ(ids(Matching), std::vector<std::int64_t>({Rates, Costs, Any}));
  EXPECT_EQ(ids(Others), std::vector<std::int64_t>({Team}));
  auto [NoSection, All] = Store.snippets_for_section("org", "");
  EXPECT_TRUE(NoSection.empty());
  EXPECT_EQ(All.size(), 4u);
  // A search takes the writer's wildcards literally and looks at the plain text, not the markup.
  for (const auto& [Search, Expected] : std::vector<std::pair<QString, std::vector<std::int64_t>>>{
           {"80%", {Costs}}, {"_", {}}, {"b>", {}}, {"RIVERBANK", {Any}}, {"team", {Team}}}) {
    auto [M, O] = Store.snippets_for_section("org", Budget, Search);
    std::vector<std::int64_t> Found = ids(M);
    for (std::int64_t Id : ids(O)) Found.push_back(Id);
    EXPECT_EQ(Found, Expected) << Search.toStdString();
  }
  EXPECT_EQ(Store.get(Any)->body_text(), "We are Riverbank.");
  EXPECT_FALSE(Store.get(12345));
}

}  // namespace
}  // namespace qz
