#pragma once

// Replacing chosen fields of a record from a JSON object keyed by field name, through the
// record's own fields() list, so no second table of field names exists.

#include "utils/record_json.h"

#include <string>
#include <type_traits>

namespace qz::record_json {

// Assigns, in the object's order, each named field of Target the value read from its member (by
// the reading rules of from_json_safe). A name that is no field of the record, or a value that
// does not fit, throws RecordJsonError naming the member; fields assigned before it stay
// assigned. Values that is not an object throws too.
template <RecordType Record>
void assign_fields(Record& Target, const Json& Values) {
  if (!Values.is_object()) {
    detail::fail(nullptr, QStringLiteral("expected an object of field values, found ") + detail::kind_name(Values));
  }
  for (const auto& [Name, Value] : Values.items()) {
    bool IsKnown = false;
    for_each_field<Record>([&](const auto& Descriptor) {
      if (IsKnown || Name != Descriptor.Name) return;
      IsKnown = true;
      using Member = std::remove_cvref_t<decltype(Target.*(Descriptor.Pointer))>;
      const detail::Path At{nullptr, Descriptor.Name, 0};
      Target.*(Descriptor.Pointer) = detail::read<Member>(Value, &At);
    });
    if (!IsKnown) {
      const std::string Text = Name;
      const detail::Path At{nullptr, Text.c_str(), 0};
      detail::fail(&At, QStringLiteral("no such field"));
    }
  }
}

}  // namespace qz::record_json
