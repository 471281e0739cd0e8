// Start fresh: which drafts are the Funders screen's, the plan, and a run that deletes only
// after a verified backup.
#include "core/db.h"
#include "models/budget.h"
#include "models/proposal.h"
#include "services/funders/workspace_reset.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

using workspace_reset::is_finder_draft;

// Sets the two fields that the draft rules are tested on; callers that save the result fill in the
// status, and the organisation where it matters.
GrantCall call(const QString& Title, const QString& Description) {
  GrantCall Call;
  Call.Title = Title;
  Call.Description = Description;
  return Call;
}

// A blank title is refused before anything else, even with a valid source line. A description
// ending in a separate paragraph with just a web address marks a draft under any other title. A
// source line with free text counts when the title is one of the known funds.
TEST(FinderDraftTest, RulesInOrder) {
  // Fund names are compared trimmed and without regard to case. The sharp s must equal "SS", which
  // lower-casing both sides would not achieve.
  const QStringList Funds{QStringLiteral("  Water Fund "), QStringLiteral("Straße Fund")};
  struct Case {
    const char* Title;
    const char* Description;
    bool IsDraft;
  };
  // The rows differ in small ways. "Kenya GRANT CALL" passes with the match phrase but a bare
  // "grant call" does not, so something must stand before those words. A word after the address, a
  // further line, or a single line break before "Source:" each spoil the address rule, while
  // trailing spaces and blank lines do not.
  const std::vector<Case> Cases{
      {"", "x\n\nSource: https://a.example/b", false},
      {"   ", "Country match from Quillora", false},
      {"Kenya GRANT CALL", "made by COUNTRY MATCH FROM QUILLORA", true},
      {"grant call", "country match from quillora", false},
      {"Anything", "Text\n\nSOURCE: HTTPS://a.example/b  \n\n", true},
      {"Anything", "Text\n\nSource: http://a.example/b", true},
      {"Anything", "Text\n\nSource: https://a.example/b c", false},
      {"Anything", "Text\n\nSource: https://a.example/b\nmore", false},
      {"Anything", "Text\nSource: https://a.example/b", false},
      {"water fund", "Text\n\nsource: see the page. Edited later.", true},
      {"STRASSE FUND", "Text\n\nSource: the call", true},
      {"Water Fund", "Text without a source line", false},
      {"Other Fund", "Text\n\nSource: the call", false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(is_finder_draft(call(QString::fromUtf8(C.Title), QString::fromUtf8(C.Description)), Funds), C.IsDraft)
        << C.Title << " | " << C.Description;
  }
}

// Repositories and cache work on real files in the test's temporary folder. The base class is
// constructed before the members, so path() can already be used in their initialisers.
class WorkspaceResetTest : public test::TempDirTest {
 protected:
  QString db() const { return path(QStringLiteral("proposals.db")); }
  ProposalRepository Proposals{db()};
  GrantCallRepository Calls{db()};
  BudgetRepository Budgets{db()};
  FundCallCache Cache{path(QStringLiteral("fund_calls"))};
  // Collects the database path of each backup attempt, failed ones included, so a test can check
  // how often a backup was asked for.
  QStringList BackedUp;
  // Read when the backup is requested, so a test can change it after make(). An empty optional
  // stands for a backup that did not succeed.
  std::optional<QString> BackupAnswer = QStringLiteral("/backups/copy.db");
  bool IsBackupThrowing = false;

  WorkspaceReset make() {
    return WorkspaceReset(Proposals, Calls, Budgets, Cache, [this](const QString& DbPath) -> std::optional<QString> {
      // Recorded before the throw, otherwise a throwing backup would look as if it had not been
      // tried.
      BackedUp << DbPath;
      if (IsBackupThrowing) throw std::runtime_error("disk full");
      return BackupAnswer;
    });
  }
  std::int64_t proposal(const QString& Organization = QStringLiteral("default")) {
    Proposal P;
    P.Title = QStringLiteral("P");
    P.OrganizationId = Organization;
    const std::int64_t Id = Proposals.save(P);
    // Each proposal gets a budget, so that the run test can see budgets go with their proposals
    // and stay with those of another organisation.
    ProposalBudget B;
    B.ProposalId = Id;
    Budgets.save_budget(B);
    return Id;
  }
  std::int64_t draft(const QString& Title, const QString& Status = QStringLiteral("draft"),
                     const QString& Organization = QStringLiteral("default")) {
    // This description passes the address rule whatever the title is, so status, organisation and
    // later edits alone decide whether the plan takes the draft.
    GrantCall C = call(Title, QStringLiteral("About\n\nSource: https://funder.example/call"));
    C.Status = Status;
    C.OrganizationId = Organization;
    return Calls.save(C);
  }
  void mark_edited(std::int64_t Id) {
    // Writes the column directly, past the repository, with a time far ahead. The draft then
    // counts as edited without the test having to wait for the clock to move on.
    db::Connection Conn(db());
    Conn.run(QStringLiteral("UPDATE grant_calls SET UpdatedAt='2099-01-01T00:00:00' WHERE Id=?"), {qlonglong(Id)});
  }
  void save_page(const char* Id) { Cache.save(QString::fromLatin1(Id), json_text::Json{{"fund_id", Id}}); }
};

TEST_F(WorkspaceResetTest, PlanCountsOnlyTheOrganisationsUneditedFinderDrafts) {
  const WorkspaceReset Reset = make();
  // An empty organisation id is planned as "default", and a workspace with nothing in it gives an
  // empty plan.
  ResetPlan Empty = Reset.plan(QString(), {});
  EXPECT_EQ(Empty, ResetPlan{QStringLiteral("default")});
  EXPECT_TRUE(Empty.IsEmpty());

  proposal();
  proposal(QStringLiteral("other"));
  // Four of the six calls saved here must be left out, each for its own reason: one was edited,
  // one is submitted, one belongs to another organisation, and one has a description without a
  // source line.
  const std::int64_t Kept = draft(QStringLiteral("Edited"));
  mark_edited(Kept);
  const std::int64_t First = draft(QStringLiteral("First"));
  draft(QStringLiteral("Submitted"), QStringLiteral("submitted"));
  draft(QStringLiteral("Elsewhere"), QStringLiteral("draft"), QStringLiteral("other"));
  GrantCall Typed = call(QStringLiteral("Typed"), QStringLiteral("my own words"));
  Typed.Status = QStringLiteral("draft");
  Calls.save(Typed);
  const std::int64_t Second = draft(QStringLiteral(" Second "));
  save_page("a");

  const ResetPlan Plan = Reset.plan(QStringLiteral("default"), {});
  EXPECT_EQ(Plan.OrganizationId, QStringLiteral("default"));
  EXPECT_EQ(Plan.ProposalCount, 1);
  // Ids and titles run in parallel and in the order of saving. The spaces around " Second " stay,
  // so the plan shows titles as they are stored.
  EXPECT_EQ(Plan.DraftCallIds, (std::vector<std::int64_t>{First, Second}));
  EXPECT_EQ(Plan.DraftCallTitles, (QStringList{QStringLiteral("First"), QStringLiteral(" Second ")}));
  EXPECT_EQ(Plan.SavedFileCount, 1);
  EXPECT_FALSE(Plan.IsEmpty());
  EXPECT_FALSE((ResetPlan{QStringLiteral("x"), 0, {}, {}, 1}).IsEmpty()) << "saved files alone are something to clear";
}

TEST_F(WorkspaceResetTest, AFailedBackupDeletesNothing) {
  proposal();
  draft(QStringLiteral("D"));
  save_page("a");
  const WorkspaceReset Reset = make();
  const ResetPlan Plan = Reset.plan(QString(), {});
  // The two ways a backup can fail, an empty answer and an exception, must end in the same
  // ResetBackupError.
  for (const bool IsThrowing : {false, true}) {
    BackupAnswer = std::nullopt;
    IsBackupThrowing = IsThrowing;
    try {
      Reset.run(Plan);
      ADD_FAILURE() << "no error";
    } catch (const ResetBackupError& E) {
      // The error carries the database path, not the text of the exception thrown by the backup.
      EXPECT_EQ(E.message(), db());
    }
  }
  EXPECT_EQ(BackedUp, (QStringList{db(), db()}));
  // A fresh plan equal to the first one compares counts, ids and titles in one step.
  EXPECT_EQ(Reset.plan(QString(), {}), Plan) << "every proposal, draft and file is still there";
}

TEST_F(WorkspaceResetTest, RunDeletesAfterTheBackupAndKeepsADraftSavedInBetween) {
  const std::int64_t Old = proposal();
  const std::int64_t Other = proposal(QStringLiteral("other"));
  const std::int64_t Gone = draft(QStringLiteral("Gone"));
  const std::int64_t SavedLater = draft(QStringLiteral("Saved later"));
  save_page("a");
  save_page("b");
  // A leftover temporary file in the cache folder has to be cleared and counted too. Opening a
  // file does not create its folder, so this follows the two saves.
  QFile(path(QStringLiteral("fund_calls/c.json.tmp"))).open(QIODevice::WriteOnly);
  const WorkspaceReset Reset = make();
  const ResetPlan Plan = Reset.plan(QString(), {});
  ASSERT_EQ(Plan.DraftCallIds, (std::vector<std::int64_t>{Gone, SavedLater}));

  // From here the workspace no longer matches the plan: one proposal and one draft are new, and a
  // planned draft has been edited.
  const std::int64_t New = proposal();
  const std::int64_t AddedLater = draft(QStringLiteral("Added later"));
  mark_edited(SavedLater);
  const ResetResult Result = Reset.run(Plan);

  EXPECT_EQ(BackedUp, QStringList{db()});
  EXPECT_EQ(Result.BackupPath, QStringLiteral("/backups/copy.db"));
  // Proposals are deleted by organisation at the time of the run, so the one added after the plan
  // goes as well. Drafts are held to the planned ids and checked again for edits, which leaves
  // Gone as the one deleted.
  EXPECT_EQ(Result.DeletedProposalIds, (std::vector<std::int64_t>{Old, New}));
  EXPECT_EQ(Result.DeletedCallIds, std::vector<std::int64_t>{Gone});
  // Pages a and b plus the temporary file make three.
  EXPECT_EQ(Result.DeletedFileCount, 3);
  EXPECT_FALSE(Budgets.get_budget_for_proposal(Old).has_value());
  EXPECT_TRUE(Budgets.get_budget_for_proposal(Other).has_value());
  EXPECT_TRUE(Proposals.get_by_id(Other).has_value());
  EXPECT_FALSE(Calls.get_by_id(Gone).has_value());
  EXPECT_TRUE(Calls.get_by_id(SavedLater).has_value()) << "the user's edits survive";
  EXPECT_TRUE(Calls.get_by_id(AddedLater).has_value());
  EXPECT_EQ(Cache.count(), 0);
}

TEST_F(WorkspaceResetTest, NoDatabaseFileMeansNoBackup) {
  const WorkspaceReset Reset = make();
  // The repositories have already created the database, so it is removed together with SQLite's
  // two side files.
  for (const char* Suffix : {"", "-wal", "-shm"}) QFile::remove(db() + QString::fromLatin1(Suffix));
  // The deletions go on without a backup; here they meet a file without tables, whose error passes unchanged.
  try {
    // The plan is written by hand, because asking for one would go to the database that was just
    // removed. Returning normally is accepted too; what counts is that no backup was requested.
    Reset.run(ResetPlan{QStringLiteral("default")});
  } catch (const ResetBackupError&) {
    ADD_FAILURE() << "no backup is attempted";
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(BackedUp.isEmpty());
}

}  // namespace
}  // namespace qz
