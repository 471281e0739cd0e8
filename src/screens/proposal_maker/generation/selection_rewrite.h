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

// Rewrites one selection on a worker thread and reports once through Completed, with the empty
// text when the rewrite failed. It holds its own share of the provider, so it may outlive the
// screen that started it.
class SelectionRewriteWorker : public QThread {
  Q_OBJECT
 public:
  using Rewrite = std::function<QString(const QString& Text, const QString& Mode,
                                        const std::optional<AIWritingPreferences>& Preferences)>;
  SelectionRewriteWorker(Rewrite Provider, QString Text, QString Mode, std::optional<AIWritingPreferences> Preferences,
                         QObject* Parent = nullptr);

 Q_SIGNALS:
  void Completed(const QString& Mode, const QString& Result);

 protected:
  void run() override;

 private:
  Rewrite provider_;
  QString text_;
  QString mode_;
  std::optional<AIWritingPreferences> preferences_;
};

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
