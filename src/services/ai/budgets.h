#pragma once

#include <optional>

// The token allocation of one request to the local model. The organisation gets a small fixed
// allowance, the grant call takes the rest of the window; the protected facts (credentials,
// geography, proof figures) and the grant-call floor are never cut to make room. A window that
// cannot fund the floor is reported through Squeezed rather than silently shortening the call.
// Integer arithmetic only; nothing is measured here. Pure; any thread.
namespace qz {

// How many tokens each part of one request may spend.
struct PromptBudget {
  const int PersonaAndRules;
  const int Identity;
  const int Credentials;
  const int Geography;
  const int Proof;
  const int PastWork;
  const int SectionRules;
  const int GrantCall;
  const int Skill = 0;
  const bool Squeezed = false;

  int Total() const {
    return PersonaAndRules + Identity + Credentials + Geography + Proof + PastWork + SectionRules + GrantCall + Skill;
  }
  // What the whole organisation block may spend.
  int Organisation() const { return Identity + Credentials + Geography + Proof + PastWork; }
  // The three blocks a squeeze never touches.
  int ProtectedFacts() const { return Credentials + Geography + Proof; }

  bool operator==(const PromptBudget&) const = default;
};

namespace ai_budgets {

inline constexpr int DEFAULT_NUM_CTX = 2048;
inline constexpr int DEFAULT_NUM_PREDICT = 900;
inline constexpr int PERSONA_AND_RULES_TOKENS = 180;
inline constexpr int IDENTITY_TOKENS = 60;
inline constexpr int CREDENTIALS_TOKENS = 40;
inline constexpr int GEOGRAPHY_TOKENS = 50;
inline constexpr int PROOF_TOKENS = 40;
inline constexpr int PAST_WORK_TOKENS = 150;
inline constexpr int SECTION_RULES_TOKENS = 120;
inline constexpr int GRANT_CALL_FLOOR_TOKENS = 400;
inline constexpr int SKILL_TOKENS = 90;
inline constexpr int IDENTITY_FLOOR_TOKENS = 30;
inline constexpr int SAFETY_MARGIN_TOKENS = 64;

// The tokens left for the prompt in a window that must also hold the reply; never negative.
int prompt_space(int NumCtx, int NumPredict);

// Fits the allowances into the window. IdentityBudget is the organisation's own override, clamped
// into [IDENTITY_FLOOR_TOKENS, IDENTITY_TOKENS]; only an absent value selects the default. When
// the grant call falls below its floor, past work is given back first, then identity down to its
// floor; what is still missing sets Squeezed and GrantCall never goes below 0.
PromptBudget allocate(int NumCtx, int NumPredict, std::optional<int> IdentityBudget = std::nullopt,
                      bool HasPastWork = false, bool HasSkill = false);

// The allocation of the roomy memory tier, for previews and callers without a live profile.
PromptBudget default_budget(std::optional<int> IdentityBudget = std::nullopt, bool HasPastWork = false,
                            bool HasSkill = false);

}  // namespace ai_budgets
}  // namespace qz
