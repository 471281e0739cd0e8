#pragma once

#include "errors.h"
#include "models/grant_call.h"
#include "repositories/budget_repository.h"
#include "services/funders/call_cache.h"
#include "repositories/grant_call_repository.h"
#include "repositories/proposal_repository.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Start fresh for one organisation: its proposals with their versions and budgets, the drafts
// the Funders screen added that nobody has saved since, and the Funders caches, deleted only
// after a verified backup of the database. The plan counts and changes nothing, so the user can
// be told exactly what goes before anything does.
namespace qz {

struct ResetPlan {
  QString OrganizationId;
  int ProposalCount = 0;
  std::vector<std::int64_t> DraftCallIds{};
  QStringList DraftCallTitles{};
  int SavedFileCount = 0;
  bool IsEmpty() const { return ProposalCount == 0 && DraftCallIds.empty() && SavedFileCount == 0; }
  bool operator==(const ResetPlan&) const = default;
};

struct ResetResult {
  // Absent when there was no database file to back up.
  std::optional<QString> BackupPath;
  std::vector<std::int64_t> DeletedProposalIds{};
  // The planned drafts that were deleted: one saved after the plan was made is kept and not listed.
  std::vector<std::int64_t> DeletedCallIds{};
  int DeletedFileCount = 0;
  bool operator==(const ResetResult&) const = default;
};

// The backup was not made, so nothing was deleted. The message is the database path.
class ResetBackupError : public Error {
 public:
  explicit ResetBackupError(const QString& DbPath) : Error(DbPath) {}
  QString kind() const override { return QStringLiteral("ResetBackupError"); }
};

// What the Funders screen needs of a reset; tests hand in their own.
class Reset {
 public:
  virtual ~Reset() = default;
  virtual ResetPlan plan(const QString& OrganizationId, const QStringList& FundNames) const = 0;
  virtual ResetResult run(const ResetPlan& Plan) const = 0;
};

class WorkspaceReset : public Reset {
 public:
  // The database file's path in, a verified copy's path (or nothing) out.
  using Backup = std::function<std::optional<QString>(const QString& DbPath)>;

  WorkspaceReset(ProposalRepository Proposals, GrantCallRepository Calls, BudgetRepository Budgets,
                 FundCallCache Cache, Backup MakeBackup = {});

  ResetPlan plan(const QString& OrganizationId, const QStringList& FundNames) const override;
  // Throws ResetBackupError when a database file exists and its backup is not made; every other
  // error of a store passes unchanged, leaving what earlier steps deleted deleted.
  ResetResult run(const ResetPlan& Plan) const override;

 private:
  ProposalRepository proposals_;
  GrantCallRepository calls_;
  BudgetRepository budgets_;
  FundCallCache cache_;
  Backup make_backup_;
};

}  // namespace qz

namespace qz::workspace_reset {

// A draft the Funders screen added: by the ending of its description ("Source:" and an address),
// by its title among FundNames with a source line in it, or by the mark of earlier versions.
bool is_finder_draft(const GrantCall& Call, const QStringList& FundNames);

}  // namespace qz::workspace_reset
