#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/ai/text_provider.h"
#include "services/import/plan/fact_check.h"
#include "services/import/plan/section_map.h"

namespace qz {

// What rewrites one selection on a worker: its own share of the provider, so it may outlive the
// screen that started it.
using SelectionRewrite = std::function<QString(const QString& Text, const QString& Mode,
                                               const std::optional<AIWritingPreferences>& Preferences)>;

// Lets Expand travel through the rewrite worker: its rewrite lengthens the passage with new
// sentences from the model (when it is in use), the organisation's facts and neutral sentences.
class ExpandProvider {
 public:
  ExpandProvider(Complete CompleteFn, std::vector<std::pair<QString, QString>> Facts,
                 std::optional<AllowedFacts> Allowed);
  QString rewrite(const QString& Text, const QString& Mode = QStringLiteral("expand"),
                  const std::optional<AIWritingPreferences>& Preferences = std::nullopt) const;

 private:
  Complete complete_;
  std::vector<std::pair<QString, QString>> facts_;
  std::optional<AllowedFacts> allowed_;
};


}  // namespace qz
