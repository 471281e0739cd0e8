#include "services/ai/budgets.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace ai_budgets;

struct AllocationCase {
  int NumCtx;
  int NumPredict;
  std::optional<int> IdentityBudget;
  bool HasPastWork;
  bool HasSkill;
  int Identity;
  int PastWork;
  int Skill;
  int GrantCall;
  bool Squeezed;
  int Total;
};

TEST(PromptBudgetTest, WorkedAllocations) {
  const AllocationCase Cases[] = {
      {2048, 900, std::nullopt, false, false, 60, 0, 0, 594, false, 1084},
      {2048, 900, std::nullopt, true, false, 60, 150, 0, 444, false, 1084},
      {2048, 900, std::nullopt, false, true, 60, 0, 90, 504, false, 1084},
      {2048, 900, std::nullopt, true, true, 60, 104, 90, 400, false, 1084},
      {2048, 900, 45, true, true, 45, 119, 90, 400, false, 1084},
      {2048, 900, 0, false, false, 30, 0, 0, 624, false, 1084},
      {1024, 900, std::nullopt, false, false, 30, 0, 0, 0, true, 460},
      {1600, 900, std::nullopt, true, true, 30, 0, 90, 86, true, 636},
      // Identity override clamped into [30, 60]: 800 is no override, 10 is raised to the floor.
      {2048, 900, 800, false, false, 60, 0, 0, 594, false, 1084},
      {2048, 900, 10, false, false, 30, 0, 0, 624, false, 1084},
      // A window smaller than the reply reserve has no prompt space at all.
      {900, 900, std::nullopt, true, true, 30, 0, 90, 0, true, 550},
  };
  for (const AllocationCase& C : Cases) {
    const PromptBudget B = allocate(C.NumCtx, C.NumPredict, C.IdentityBudget, C.HasPastWork, C.HasSkill);
    const std::string Where = std::to_string(C.NumCtx) + "/" + std::to_string(C.NumPredict) + " id " +
                              (C.IdentityBudget ? std::to_string(*C.IdentityBudget) : "absent") + " past " +
                              std::to_string(C.HasPastWork) + " skill " + std::to_string(C.HasSkill);
    EXPECT_EQ(B.Identity, C.Identity) << Where;
    EXPECT_EQ(B.PastWork, C.PastWork) << Where;
    EXPECT_EQ(B.Skill, C.Skill) << Where;
    EXPECT_EQ(B.GrantCall, C.GrantCall) << Where;
    EXPECT_EQ(B.Squeezed, C.Squeezed) << Where;
    EXPECT_EQ(B.Total(), C.Total) << Where;
    // A squeeze never touches the persona, the section rules or the protected facts.
    EXPECT_EQ(B.PersonaAndRules, PERSONA_AND_RULES_TOKENS) << Where;
    EXPECT_EQ(B.SectionRules, SECTION_RULES_TOKENS) << Where;
    EXPECT_EQ(B.ProtectedFacts(), CREDENTIALS_TOKENS + GEOGRAPHY_TOKENS + PROOF_TOKENS) << Where;
    EXPECT_GE(B.GrantCall, 0) << Where;
  }
}

TEST(PromptBudgetTest, DefaultBudgetIsTheRoomyTier) {
  const PromptBudget B = default_budget();
  EXPECT_EQ(B, (PromptBudget{180, 60, 40, 50, 40, 0, 120, 594, 0, false}));
  EXPECT_EQ(B.Total(), 1084);
  EXPECT_EQ(B.Organisation(), 190);
  EXPECT_EQ(B.ProtectedFacts(), 130);
  EXPECT_EQ(default_budget(std::nullopt, true, true), allocate(DEFAULT_NUM_CTX, DEFAULT_NUM_PREDICT, std::nullopt, true, true));
}

TEST(PromptBudgetTest, PromptSpaceNeverNegative) {
  EXPECT_EQ(prompt_space(1024, 900), 60);
  EXPECT_EQ(prompt_space(900, 900), 0);
  EXPECT_EQ(prompt_space(100, 900), 0);
  EXPECT_EQ(prompt_space(2048, 900), 1084);
}

TEST(PromptBudgetTest, ShortCallGivesUpPastWorkBeforeIdentity) {
  // Space 984: the call starts 56 short and the past work alone pays for it.
  const PromptBudget A = allocate(1948, 900, std::nullopt, true, false);
  EXPECT_EQ(A.PastWork, 94);
  EXPECT_EQ(A.Identity, 60);
  EXPECT_EQ(A.GrantCall, 400);
  EXPECT_FALSE(A.Squeezed);  // exactly at the floor is not squeezed
  // Space 804: the call starts 236 short; past work gives 150, identity 30, and 56 are still
  // missing, so the budget is squeezed with the largest call the window leaves.
  const PromptBudget B = allocate(1768, 900, std::nullopt, true, false);
  EXPECT_EQ(B.PastWork, 0);
  EXPECT_EQ(B.Identity, IDENTITY_FLOOR_TOKENS);
  EXPECT_EQ(B.GrantCall, 344);
  EXPECT_TRUE(B.Squeezed);
}

}  // namespace
}  // namespace qz
