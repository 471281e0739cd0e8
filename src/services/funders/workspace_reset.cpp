/*
 * Plans and carries out the reset of one organisation's workspace. plan only reads: it collects
 * the ids and titles of the drafts that is_finder_draft accepts and counts proposals and cached
 * files. run copies the database file first if there is one, then deletes proposals, their
 * budgets, the planned drafts and the cached files, in that order. Drafts go by the ids in the
 * plan, but proposals go by organisation, so the plan's proposal count does not limit what run
 * deletes.
 */
#include "services/funders/workspace_reset.h"

#include "core/backup.h"
#include "models/organization.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace qz {
namespace {

// Earlier versions of the Funders screen named their drafts "<fund> grant call" and wrote this
// phrase into the description.
const QString LEGACY_TITLE_SUFFIX = QStringLiteral(" grant call");
// The marks here must stay in lower case, because is_finder_draft looks for them in casefolded
// text.
const QString LEGACY_DESCRIPTION_MARK = QStringLiteral("country match from quillora");
// The line a Funders draft's description ends with, compared folded.
const QString FINDER_SOURCE_MARK = QStringLiteral("\n\nsource: ");

const QRegularExpression& finder_source_line() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("\n\nsource: https?://") + regex::NOT_WS.toString() +
                                                        QStringLiteral("+") + regex::WS.toString() + QStringLiteral("*$"));
  return Pattern;
}

QString folded_title(const QString& Text) { return text::casefold(text::strip(Text)); }

}  // namespace

WorkspaceReset::WorkspaceReset(ProposalRepository Proposals, GrantCallRepository Calls, BudgetRepository Budgets,
                               FundCallCache Cache, Backup MakeBackup)
    : proposals_(std::move(Proposals)),
      calls_(std::move(Calls)),
      budgets_(std::move(Budgets)),
      cache_(std::move(Cache)),
      make_backup_(MakeBackup ? std::move(MakeBackup) : Backup(&backup::create_backup)) {}

ResetPlan WorkspaceReset::plan(const QString& OrganizationId, const QStringList& FundNames) const {
  ResetPlan Plan{OrganizationId.isEmpty() ? QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID) : OrganizationId};
  for (const GrantCall& Call : calls_.list_unedited_drafts(Plan.OrganizationId)) {
    // Drafts are deleted by id, so one without an id cannot be planned.
    if (!Call.Id || !workspace_reset::is_finder_draft(Call, FundNames)) continue;
    Plan.DraftCallIds.push_back(*Call.Id);
    Plan.DraftCallTitles.append(Call.Title);
  }
  Plan.ProposalCount = int(proposals_.count_for_organization(Plan.OrganizationId));
  Plan.SavedFileCount = cache_.count();
  return Plan;
}

ResetResult WorkspaceReset::run(const ResetPlan& Plan) const {
  ResetResult Result;
  const QString DbPath = proposals_.DbPath;
  if (QFileInfo::exists(DbPath)) {
    std::optional<QString> Copy;
    try {
      // A throw and an empty result both end as ResetBackupError, raised before the first delete.
      Copy = make_backup_(DbPath);
    } catch (...) {
      throw ResetBackupError(DbPath);
    }
    if (!Copy) throw ResetBackupError(DbPath);
    Result.BackupPath = *Copy;
  }
  Result.DeletedProposalIds = proposals_.delete_for_organization(Plan.OrganizationId);
  // The ids come from the delete just done, so budgets go for exactly the proposals it reported.
  for (const std::int64_t Id : Result.DeletedProposalIds) budgets_.delete_budget_for_proposal(Id);
  // Only the planned drafts still unsaved go: one the user saved after the plan keeps its edits.
  Result.DeletedCallIds = calls_.delete_unedited_drafts(Plan.DraftCallIds, Plan.OrganizationId);
  Result.DeletedFileCount = cache_.clear();
  return Result;
}

namespace workspace_reset {

bool is_finder_draft(const GrantCall& Call, const QStringList& FundNames) {
  const QString Title = folded_title(Call.Title);
  // Without this, a draft with a blank title would equal a blank entry in FundNames below.
  if (Title.isEmpty()) return false;
  const QString Description = text::casefold(Call.Description);
  if (Title.endsWith(LEGACY_TITLE_SUFFIX) && Description.contains(LEGACY_DESCRIPTION_MARK)) return true;
  if (finder_source_line().match(Description).hasMatch()) return true;
  // A source mark that does not end the description in a web address is weaker evidence, so the
  // title must also equal a fund name.
  return Description.contains(FINDER_SOURCE_MARK) &&
         std::any_of(FundNames.begin(), FundNames.end(),
                     [&Title](const QString& Name) { return folded_title(Name) == Title; });
}

}  // namespace workspace_reset
}  // namespace qz
