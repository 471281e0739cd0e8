/*
 * Looks a template up by id and returns its guidance for one section. A miss and an exception both
 * give an empty string, so only the log tells a caller's empty result from a failed read.
 */
#include "screens/proposal_maker/template_guidance.h"

#include <optional>

#include "core/crash_logger.h"
#include "models/proposal_template.h"
#include "repositories/proposal_template_repository.h"
#include "services/templates/document.h"

namespace qz::template_guidance {

QString for_section(const ProposalTemplateRepository& Catalogue, const QString& TemplateId,
                    const QString& SectionName) {
  // Without an id the catalogue is not queried at all.
  if (TemplateId.isEmpty()) return QString();
  try {
    const std::optional<ProposalTemplate> Template = Catalogue.get_by_id(TemplateId);
    if (!Template) return QString();
    return template_document::section_guidance(*Template, SectionName);
  } catch (...) {
    // A draft without its template's guidance is still a draft.
    log_current_exception(QStringLiteral("template_guidance::for_section"));
    return QString();
  }
}

}  // namespace qz::template_guidance
