#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/proposal_maker_screen.h"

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

}  // namespace qz::test
