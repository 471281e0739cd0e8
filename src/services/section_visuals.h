#pragma once

#include <QString>

namespace qz {

struct GrantCall;
struct NGOProfile;
struct ProposalBudget;
struct ThemeDefinition;
class VisualStore;

// The visuals block of one freshly written section.
struct SectionVisualsResult {
  QString Html;
  int VisualCount = 0;
  int SampleVisualCount = 0;

  bool operator==(const SectionVisualsResult&) const = default;
};

}  // namespace qz

// Icon banners, data tables and charts for a generated section, in the theme's colours. No
// section has a visual plan yet, so every section gets an empty block.
namespace qz::section_visuals {

// The visuals block for SectionName; empty Html for a section without a visual plan. Never fails.
SectionVisualsResult build_section_visuals_html(const QString& SectionName, const NGOProfile* Profile,
                                                const GrantCall* GrantCall_, const ThemeDefinition& Theme,
                                                const VisualStore* Store = nullptr,
                                                const ProposalBudget* Budget = nullptr);

}  // namespace qz::section_visuals
