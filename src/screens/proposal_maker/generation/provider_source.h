#pragma once

#include <functional>
#include <memory>

namespace qz {

class AiTextProvider;

// Where section generation and the editor's AI actions get their writing provider. Every such
// caller holds one of these and tests put their own in place; an empty result means that no
// provider can be had, which every caller treats as the end of what it was doing.
using ProviderSource = std::function<std::shared_ptr<AiTextProvider>()>;

namespace provider_source {
// The application's provider: the model-backed one when the model may be used and is ready,
// otherwise the offline drafter. May block for seconds while the model server is probed.
std::shared_ptr<AiTextProvider> create_default();
}  // namespace provider_source

}  // namespace qz
