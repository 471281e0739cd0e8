/*
 * Saves answers for several sections and checks how snippets_for_section divides them for the
 * budget section, with and without a search text. The use counts are raised first, so that the
 * order inside each half depends on them and not only on the order of saving.
 */
#include <gtest/gtest.h>

#include "repositories/answer_repository.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

class BudgetStoreTest : public test::TempDirTest {};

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
  // Any has two uses and Rates one, yet Any comes last: the section's own answers go before those
  // without a section, and use counts order only within each group.
  EXPECT_EQ(ids(Matching), std::vector<std::int64_t>({Rates, Costs, Any}));
  EXPECT_EQ(ids(Others), std::vector<std::int64_t>({Team}));
  auto [NoSection, All] = Store.snippets_for_section("org", "");
  EXPECT_TRUE(NoSection.empty());
  // Four of the five saved answers; "Hidden" belongs to another organisation.
  EXPECT_EQ(All.size(), 4u);
  // A search takes the writer's wildcards literally and looks at the plain text, not the markup.
  for (const auto& [Search, Expected] : std::vector<std::pair<QString, std::vector<std::int64_t>>>{
           {"80%", {Costs}}, {"_", {}}, {"b>", {}}, {"RIVERBANK", {Any}}, {"team", {Team}}}) {
    // The search narrows both halves, so they are joined before comparing: "team" is found only in
    // the second one, "80%" only in the first. "b>" occurs in the stored markup of Any but not in
    // its plain text.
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
