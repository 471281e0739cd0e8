#include "screens/proposal_maker/provider_source.h"

#include "services/ai_text_provider.h"

namespace qz::provider_source {

// No provider factory is linked into this build yet: every caller takes the road of a provider
// that cannot be obtained.
std::shared_ptr<AiTextProvider> create_default() { return nullptr; }

}  // namespace qz::provider_source
