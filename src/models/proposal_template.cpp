#include "models/proposal_template.h"

#include <algorithm>

namespace qz {

bool ProposalTemplate::IsFunderFormat() const { return Kind == proposal_template::TEMPLATE_KIND_FUNDER; }

bool ProposalTemplate::HasFunderNumbering() const {
  return std::any_of(Sections.begin(), Sections.end(),
                     [](const TemplateSection& Section) { return !Section.Number.isEmpty(); });
}

QString ProposalTemplate::search_text() const {
  QStringList Pieces{Name, Funder, Tip};
  for (const TemplateSection& Section : Sections) {
    Pieces.append(Section.Heading + QLatin1Char(' ') + Section.Guidance);
  }
  // Full Unicode lower-casing, so a search for "École" or "ÇOCUK" finds its lower-case text.
  return Pieces.join(QLatin1Char(' ')).toLower();
}

}  // namespace qz
