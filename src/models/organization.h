#pragma once

// The organisation every top-level record belongs to. Several organisations can share one
// installation; the first one, and the one screens and services use when no other is chosen,
// has this id.
namespace qz::organization {

inline constexpr const char* DEFAULT_ORGANIZATION_ID = "default";

}  // namespace qz::organization
