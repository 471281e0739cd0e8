#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

#include "models/budget.h"

// A grant call's percentage caps judged against the proposal's budget rather than by keywords.
namespace qz::budget_compliance {

inline constexpr const char* MET_NOTE = "met in Budget";
inline constexpr const char* OVER_NOTE = "over the cap in Budget";

// A new list of the same entries in the same order. With a budget that has lines and a total
// above 0, each entry whose "Text" states a percentage, reads as a cap (not a floor) and names a
// line the budget has gets "IsMet" from that line's percentage (met up to the cap plus 0.05) and
// a "Note" naming the line, its percentage, the verdict and the cap. The input is not changed.
std::vector<nlohmann::ordered_json> evaluate_budget_caps(const std::vector<nlohmann::ordered_json>& Compliance,
                                                         const std::optional<ProposalBudget>& Budget);

}  // namespace qz::budget_compliance
