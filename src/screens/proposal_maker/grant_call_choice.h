#pragma once

#include <cstdint>
#include <optional>

class QComboBox;

namespace qz {

// The grant call the header's box holds at Index, or at its chosen entry when no Index is given:
// the call's id, none for the "No grant call linked" entry. The one reading of that box, for the
// screen and for the parts that link a new proposal to the chosen call.
std::optional<std::int64_t> grant_call_id(const QComboBox& Box, std::optional<int> Index = std::nullopt);

}  // namespace qz
