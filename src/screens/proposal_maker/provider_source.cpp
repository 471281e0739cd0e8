/*
 * Supplies the default AI text provider by asking AiTextProviderFactory to create it.
 */
#include "screens/proposal_maker/provider_source.h"

#include "services/ai_text_provider.h"

namespace qz::provider_source {

std::shared_ptr<AiTextProvider> create_default() { return AiTextProviderFactory::create(); }

}  // namespace qz::provider_source
