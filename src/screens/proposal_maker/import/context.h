#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "screens/proposal_maker/import/workflow.h"
#include "services/import/plan/section_map.h"

namespace qz {

// What an import click froze: the organisation context (profile, grant call, no budget), the
// outline built from it, and the selected grant call's id (none without one).
struct ImportWorkflow::ImportContext {
  OrgContext Context;
  OrgOutline Outline;
  std::optional<std::int64_t> GrantCallId;

  static std::shared_ptr<ImportContext> frozen(const NGOProfile& Profile, std::optional<GrantCall> Call,
                                               std::optional<std::int64_t> GrantCallId);
};

}  // namespace qz
