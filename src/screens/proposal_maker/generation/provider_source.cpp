/*
 * Hands out the application's default writing provider by calling the provider factory directly.
 */
#include "screens/proposal_maker/generation/provider_source.h"

#include "services/ai/text_provider.h"

namespace qz::provider_source {

std::shared_ptr<AiTextProvider> create_default() { return AiTextProviderFactory::create(); }

}  // namespace qz::provider_source
