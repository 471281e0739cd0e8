#pragma once

#include <QString>

namespace qz {

class ProposalTemplateRepository;

// What a catalogue template says a section must cover. The section queue hands it to the writer
// with each draft; the templates' actions keep the catalogue it is read from. It depends only on
// the record's template id and the catalogue, so each reads it here, without asking another.
namespace template_guidance {

// The guidance of the template TemplateId of Catalogue for SectionName; "" without an id, such a
// template or such a section, and when the catalogue cannot be read (logged: a draft without its
// template's guidance is still a draft). Read on the interface thread, as the catalogue is.
QString for_section(const ProposalTemplateRepository& Catalogue, const QString& TemplateId,
                    const QString& SectionName);

}  // namespace template_guidance

}  // namespace qz
