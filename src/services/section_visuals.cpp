/*
 * Returns a default result for every call, with empty Html and both counts at zero, whatever the
 * arguments, null pointers included.
 */
#include "services/section_visuals.h"

namespace qz::section_visuals {

SectionVisualsResult build_section_visuals_html(const QString& SectionName, const NGOProfile* Profile,
                                                const GrantCall* GrantCall_, const ThemeDefinition& Theme,
                                                const VisualStore* Store, const ProposalBudget* Budget) {
  return {};
}

}  // namespace qz::section_visuals
