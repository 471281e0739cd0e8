#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "core/ai_model_manager.h"
#include "repositories/ngo_profile_repository.h"
#include "services/ai/text_provider.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/plan/plan.h"
#include "support/model_server_stand_in.h"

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

// Server answers the model server's root and lists both of the program's models; the manager
// waits StartTimeoutS for it to start, the machine has 16 GB of memory, 8 GB free and 50 GB of
// disk, and the provider reaches Server through Manager.
inline void use_model_server(ModelServerStandIn& Server, double StartTimeoutS, AiModelManager* Manager) {
  Server.server().route("GET", "/", StandInReply::text("Ollama is running"));
  Server.server().route("GET", "/api/tags",
                        StandInReply::json(std::string(R"({"models":[{"name":")") + ai_model_manager::MODEL_TAG_LARGE +
                                           R"("},{"name":")" + ai_model_manager::MODEL_TAG_SMALL + R"("}]})"));
  ai_model_manager::set_server_settings({Server.base_url(), StartTimeoutS, 0.05, 2});
  ai_model_manager::set_machine_readings({[] { return std::optional<qint64>(16384); },
                                          [] { return std::optional<qint64>(8000); },
                                          [] { return std::optional<qint64>(50000); }});
  ai_text_provider::set_transport({Server.base_url(), 5.0, 5.0, Manager});
}

// The provider's transport, the machine and the server settings back to the program's own.
inline void forget_model_server() {
  ai_text_provider::set_transport({});
  ai_model_manager::set_machine_readings({});
  ai_model_manager::set_server_settings({});
}

}  // namespace qz::test
