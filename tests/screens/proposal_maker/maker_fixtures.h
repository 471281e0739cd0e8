#pragma once

#include <QString>

#include <vector>

#include "repositories/ngo_profile_repository.h"
#include "services/import_document_builder.h"
#include "services/import_plan.h"

namespace qz::test {

// Stores the default organisation's profile under Name, everything else as it was.
inline void save_organisation_name(const QString& Name) {
  NGOProfileRepository Profiles;
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName = Name;
  Profiles.save(Profile);
}

// A plan item "Heading <Id>" that the model writes, under Marker.
inline PlanItem import_item(const char* Id, const char* Marker, const QString& Reason = {}, bool IsChecked = false) {
  PlanItem Item;
  Item.SourceId = QString::fromLatin1(Id);
  Item.Heading = QStringLiteral("Heading ") + Item.SourceId;
  Item.Action = QStringLiteral("FILL_AI");
  Item.Marker = QString::fromLatin1(Marker);
  Item.Reason = Reason;
  Item.IsChecked = IsChecked;
  return Item;
}

// The one paragraph slot "qz-slot-<Id>-0" of section Id.
inline std::vector<SlotInfo> one_slot(const char* Id) {
  return {SlotInfo{QStringLiteral("qz-slot-%1-0").arg(QLatin1String(Id)), QString::fromLatin1(Id), 0,
                   QStringLiteral("paragraph")}};
}

}  // namespace qz::test
