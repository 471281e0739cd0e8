#pragma once

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdint>
#include <memory>
#include <optional>

#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/temp_dir.h"
#include "services/import/plan/plan.h"

namespace qz::test {

// Saves a proposal "Imported" of Html, with Plan stored beside it when there is one, and opens it
// on Screen; the saved proposal's id.
inline std::int64_t open_imported(ZozozuviVazazScreen& Screen, ProposalRepository& Proposals, const QString& Html,
                                  const std::optional<ImportPlan>& Plan) {
  Proposal Record;
  Record.Title = QStringLiteral("Imported");
  Record.ContentHtml = Html;
  if (Plan) Record.ImportPlanJson = Plan->to_json();
  const std::int64_t Id = Proposals.save(Record);
  EXPECT_TRUE(Screen.open_saved_proposal(int(Id)));
  return Id;
}

// A proposal maker screen made by each test on fresh settings and closed after it, with the
// repository its proposals are stored in and the id of the one it opened.
class ImportedScreenTest : public TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    QSettings().clear();
  }
  void TearDown() override { Screen.reset(); }

  ProposalRepository Proposals;
  std::int64_t Id = 0;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

}  // namespace qz::test
