#pragma once

#include <cstdint>
#include <optional>

class QComboBox;
class QVariant;

namespace qz {

// The grant call the header's box holds at Index, or at its chosen entry when no Index is given:
// the call's id, none for the "No grant call linked" entry. The one reading of that box, for the
// screen and for the parts that link a new proposal to the chosen call.
std::optional<std::int64_t> grant_call_id(const QComboBox& Box, std::optional<int> Index = std::nullopt);

// The row id a box's entry holds as its data; none for an entry without one (a "none" entry).
// The header's boxes of calls and of saved proposals both read their entries so.
std::optional<std::int64_t> entry_id(const QVariant& Data);

}  // namespace qz
