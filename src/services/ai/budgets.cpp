/*
 * Divides a context window among the parts of a prompt: fixed parts are subtracted first, the
 * grant call gets the remainder, and optional parts shrink when that remainder is too small.
 */
#include "services/ai/budgets.h"

#include <algorithm>

namespace qz::ai_budgets {

int prompt_space(int NumCtx, int NumPredict) {
  return std::max(0, NumCtx - NumPredict - SAFETY_MARGIN_TOKENS);
}

PromptBudget allocate(int NumCtx, int NumPredict, std::optional<int> IdentityBudget, bool HasPastWork,
                      bool HasSkill) {
  const int Space = prompt_space(NumCtx, NumPredict);
  int Identity = IdentityBudget ? std::max(IDENTITY_FLOOR_TOKENS, std::min(IDENTITY_TOKENS, *IdentityBudget))
                                : IDENTITY_TOKENS;
  int PastWork = HasPastWork ? PAST_WORK_TOKENS : 0;
  const int Skill = HasSkill ? SKILL_TOKENS : 0;
  const int Fixed = PERSONA_AND_RULES_TOKENS + SECTION_RULES_TOKENS + CREDENTIALS_TOKENS + GEOGRAPHY_TOKENS +
                    PROOF_TOKENS + Skill;
  int GrantCall = Space - (Fixed + Identity + PastWork);
  if (GrantCall < GRANT_CALL_FLOOR_TOKENS) {
    int Shortfall = GRANT_CALL_FLOOR_TOKENS - GrantCall;
    // With the default window, past work and a skill, Space is 1084 and the grant call gets 354.
    // It lacks 46, so past work drops from 150 to 104.
    int Released = std::min(PastWork, Shortfall);
    PastWork -= Released;
    Shortfall -= Released;
    GrantCall += Released;
    Released = std::min(Identity - IDENTITY_FLOOR_TOKENS, Shortfall);
    Identity -= Released;
    GrantCall += Released;
  }
  const bool Squeezed = GrantCall < GRANT_CALL_FLOOR_TOKENS;
  // If this raises a negative value to 0, Total() exceeds Space.
  GrantCall = std::max(0, GrantCall);
  // Filled by position: swapping two of these ints would still compile.
  return PromptBudget{PERSONA_AND_RULES_TOKENS, Identity,  CREDENTIALS_TOKENS, GEOGRAPHY_TOKENS, PROOF_TOKENS,
                      PastWork,                 SECTION_RULES_TOKENS, GrantCall, Skill, Squeezed};
}

PromptBudget default_budget(std::optional<int> IdentityBudget, bool HasPastWork, bool HasSkill) {
  return allocate(DEFAULT_NUM_CTX, DEFAULT_NUM_PREDICT, IdentityBudget, HasPastWork, HasSkill);
}

}  // namespace qz::ai_budgets
