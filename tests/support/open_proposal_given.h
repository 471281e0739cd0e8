#pragma once

#include "screens/proposal_maker/open_proposal.h"
#include "services/visuals/store.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qz::test {

// A clock a test sets: "now" is the time set last, the system's time until one is set. What it
// hands out reads it, so a proposal made before the test knows the time it wants follows each set.
class TestClock {
 public:
  void set(const QDateTime& Now) { *now_ = Now; }
  std::function<QDateTime()> reading() const {
    return [Now = now_] { return Now->isValid() ? *Now : QDateTime::currentDateTime(); };
  }

 private:
  std::shared_ptr<QDateTime> now_ = std::make_shared<QDateTime>();
};

// An open proposal on the data folder's stores, as the screen makes its own, but with its charts
// kept in ChartFolder (a folder of the test's own, not the data folder the test binary shares;
// none: the data folder's) and, when Now is given, its saved times read from Now.
inline std::unique_ptr<OpenProposal> open_proposal_with(std::optional<QString> ChartFolder,
                                                        std::function<QDateTime()> Now = {}) {
  OpenProposal::Stores Given = OpenProposal::data_folder_stores();
  if (ChartFolder) Given.Visuals = std::make_unique<VisualStore>(std::move(ChartFolder));
  if (Now) Given.Now = std::move(Now);
  return std::make_unique<OpenProposal>(std::move(Given));
}

}  // namespace qz::test
