/*
 * Saves budget templates and proposal budgets through a BudgetRepository and reads them back,
 * mostly through a fresh get, because a save changes only part of the record in memory. Templates
 * are checked for name clashes, list order, copying and deletion; budgets for the links between
 * parent and child lines, which must survive repeated saves although the rows are replaced each
 * time. Direct connections to the same file set times or look at rows that the repository no
 * longer returns.
 */
#include "repositories/budget_repository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/db.h"
#include "support/budget_rows.h"
#include "support/temp_dir.h"
#include "utils/regex.h"

namespace qz {
namespace {

using namespace test::budget_rows;

class BudgetRepositoryTest : public test::TempDirTest {
 protected:
  // The template has no id yet, so the first save_template inserts it; the id that save stores in
  // it makes later saves updates.
  BudgetTemplate make(const QString& Org, const QString& Name, std::vector<BudgetTemplateCategory> Categories = {}) {
    BudgetTemplate T;
    T.OrganizationId = Org;
    T.Name = Name;
    T.Categories = std::move(Categories);
    return T;
  }
  // std::nullopt lists the templates of all organisations, whereas an empty string is matched as
  // an id of its own.
  QStringList names(const BudgetRepository& Store, const std::optional<QString>& Org = QString("org")) {
    QStringList Out;
    for (const BudgetTemplate& T : Store.list_templates(Org)) Out << T.Name;
    return Out;
  }
  // mark_template_used writes the current time, so fixed times for the order tests have to be set
  // in the table directly.
  void set_last_used(const BudgetRepository& Store, std::int64_t Id, const QString& When) {
    db::Connection Conn(Store.DbPath);
    Conn.run("UPDATE budget_templates SET LastUsedAt = ? WHERE Id = ?", {When, qlonglong(Id)});
  }
};

TEST_F(BudgetRepositoryTest, ConstructionMakesTheFolderAndTablesAndKeepsRows) {
  const QString Path = path("deep/er/q.db");
  {
    // The inner scope ends the first repository's life before the second one opens the same file,
    // so the row must come from disk.
    BudgetRepository Store(Path);
    BudgetTemplate T = make("org", "Core");
    Store.save_template(T);
  }
  BudgetRepository Again(Path);
  EXPECT_EQ(names(Again), QStringList({"Core"}));
  db::Connection Conn(Path);
  for (const char* Name : {"budget_templates", "budget_template_categories", "proposal_budgets", "proposal_budget_lines"})
    EXPECT_TRUE(Conn.table_exists(Name)) << Name;
}

TEST_F(BudgetRepositoryTest, ListsLastUsedFirstThenByNameIgnoringAsciiCase) {
  BudgetRepository Store(path("q.db"));
  std::map<QString, std::int64_t> Ids;
  for (const char* Name : {"Beta", "alpha", "Gamma", "b", "A"}) {
    BudgetTemplate T = make("org", Name);
    Ids[Name] = Store.save_template(T);
  }
  BudgetTemplate Elsewhere = make("other", "Other");
  Store.save_template(Elsewhere);
  set_last_used(Store, Ids["Beta"], "2026-03-13T10:00:00");
  set_last_used(Store, Ids["Gamma"], "2026-03-14T10:00:00");
  // Gamma was used a day after Beta. The other three have an empty LastUsedAt, come after the used
  // ones and are ordered by name.
  EXPECT_EQ(names(Store), QStringList({"Gamma", "Beta", "A", "alpha", "b"}));
  EXPECT_EQ(names(Store, std::nullopt).size(), 6);
  EXPECT_EQ(names(Store, QString()).size(), 0) << "the empty id is an organisation like any other";
  // Remembered to show that marking a template as used is not an edit: LastUsedAt changes,
  // UpdatedAt does not.
  const QString Updated = Store.get_template(Ids["b"])->UpdatedAt;
  Store.mark_template_used(Ids["b"]);
  EXPECT_EQ(names(Store).first(), "b");
  EXPECT_EQ(Store.get_template(Ids["b"])->UpdatedAt, Updated);
  EXPECT_TRUE(regex::make("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(Store.get_template(Ids["b"])->LastUsedAt).hasMatch());
  Store.mark_template_used(4242);  // nothing to do
  EXPECT_EQ(Store.find_template_by_name("GAMMA", "org")->Id, Ids["Gamma"]);
  EXPECT_FALSE(Store.find_template_by_name("Gamma", "other"));
}

TEST_F(BudgetRepositoryTest, NameClashesAreRefusedBeforeAnythingIsWritten) {
  BudgetRepository Store(path("q.db"));
  BudgetTemplate Budget = make("org", "Budget", {{std::nullopt, std::nullopt, "Staff", 60}});
  const std::int64_t Id = Store.save_template(Budget);
  struct Case {
    QString Org, Name;
    bool IsClash;
  };
  // Names clash only within one organisation and when they differ at most in ASCII case. The
  // leading blank in " Budget" is not trimmed and "ü" is another letter than "u", so both are
  // stored as new templates.
  const std::vector<Case> Cases{{"org", "budget", true},   {"org", "BUDGET", true}, {"other", "budget", false},
                                {"org", " Budget", false}, {"org", "Büdget", false}};
  for (const Case& C : Cases) {
    BudgetTemplate T = make(C.Org, C.Name);
    if (!C.IsClash) {
      EXPECT_NO_THROW(Store.save_template(T)) << C.Name.toStdString();
      continue;
    }
    try {
      Store.save_template(T);
      ADD_FAILURE() << C.Name.toStdString();
    } catch (const DuplicateTemplateNameError& E) {
      // The message quotes the name as the caller wrote it, not the stored spelling, and the
      // refused record stays without an id.
      EXPECT_EQ(E.message(), "A template named \"" + C.Name + "\" already exists.");
      EXPECT_FALSE(T.Id);
    }
  }
  BudgetTemplate ÄUmlaut = make("org", "ÄRZTE");
  Store.save_template(ÄUmlaut);
  BudgetTemplate Lower = make("org", "äRZTE");
  EXPECT_NO_THROW(Store.save_template(Lower)) << "non-ASCII letters keep their case";
  // Budget still has its id, so this renames its own row; the clash check has to leave that row
  // out or a change of case would be impossible.
  Budget.Name = "BUDGET";
  EXPECT_NO_THROW(Store.save_template(Budget)) << "its own row is no clash";
  EXPECT_EQ(Store.get_template(Id)->Name, "BUDGET");
  // The clash is with "Büdget", stored in the loop above: b and B count as equal, and ü is the
  // same in both.
  EXPECT_THROW(Store.duplicate_template(Id, "büdget"), DuplicateTemplateNameError);
}

TEST_F(BudgetRepositoryTest, SavingRewritesCategoriesInListOrderAndKeepsTheTimes) {
  BudgetRepository Store(path("q.db"));
  // The sort orders 7 and 3 are overwritten on saving by the place in the list, 0 and 1, so X
  // stays first although its number was higher.
  BudgetTemplate T = make("org", "Core", {{std::nullopt, std::nullopt, "X", 60, true, 7},
                                          {std::nullopt, std::nullopt, "Y", 40, false, 3}});
  const std::int64_t Id = Store.save_template(T);
  EXPECT_TRUE(T.CreatedAt.isEmpty()) << "in memory only the id changes";
  const BudgetTemplate Stored = *Store.get_template(Id);
  EXPECT_EQ(Stored.CreatedAt, Stored.UpdatedAt);
  EXPECT_EQ(Stored.LastUsedAt, "");
  ASSERT_EQ(Stored.Categories.size(), 2u);
  EXPECT_EQ(Stored.Categories[0].Name, "X");
  EXPECT_EQ(Stored.Categories[0].SortOrder, 0);
  EXPECT_TRUE(Stored.Categories[0].IsLocked);
  // The copy keeps the ids of the stored categories, yet saving does not reuse them: the category
  // rows are written anew, so Y has a different id afterwards. Code that holds category ids must
  // read them again after a save.
  BudgetTemplate Swapped = Stored;
  std::swap(Swapped.Categories[0], Swapped.Categories[1]);
  Store.save_template(Swapped);
  const BudgetTemplate Again = *Store.get_template(Id);
  EXPECT_EQ(Again.Categories[0].Name, "Y");
  EXPECT_EQ(Again.Categories[1].SortOrder, 1);
  EXPECT_NE(Again.Categories[0].Id, Stored.Categories[1].Id);
  EXPECT_EQ(Again.CreatedAt, Stored.CreatedAt);

  // The copy takes the categories as they are now, Y first, and stays in the source's
  // organisation, but starts as never used. A missing source gives no id instead of an exception.
  const std::optional<std::int64_t> Copy = Store.duplicate_template(Id, "Core (copy)");
  ASSERT_TRUE(Copy);
  const BudgetTemplate Copied = *Store.get_template(*Copy);
  EXPECT_EQ(Copied.OrganizationId, "org");
  EXPECT_EQ(Copied.Categories.size(), 2u);
  EXPECT_EQ(Copied.Categories[0].Name, "Y");
  EXPECT_EQ(Copied.LastUsedAt, "");
  EXPECT_FALSE(Store.duplicate_template(4242, "Nothing"));
  Store.delete_template(Id);
  EXPECT_FALSE(Store.get_template(Id));
  // With the template gone the repository cannot show its categories, so the table is counted
  // directly to prove that none were left behind.
  db::Connection Conn(Store.DbPath);
  auto Count = Conn.prepare("SELECT count(*) AS N FROM budget_template_categories WHERE TemplateId = ?");
  Count.bind_all({qlonglong(Id)});
  ASSERT_TRUE(Count.step());
  EXPECT_EQ(Count.integer("N"), 0);
}

TEST_F(BudgetRepositoryTest, StaleIdsAreRefusedAndWriteNothing) {
  BudgetRepository Store(path("q.db"));
  BudgetTemplate T = make("org", "Gone");
  const std::int64_t Id = Store.save_template(T);
  Store.delete_template(Id);
  // T still carries the id of the deleted row. Saving must fail instead of inserting it again, or
  // a deleted template would return.
  EXPECT_THROW(Store.save_template(T), BudgetTemplateNotFoundError);
  EXPECT_TRUE(names(Store).isEmpty());
  ProposalBudget B = make_budget(10, {});
  B.ProposalId = 3;
  Store.save_budget(B);
  Store.delete_budget_for_proposal(3);
  EXPECT_THROW(Store.save_budget(B), BudgetNotFoundError);
  EXPECT_FALSE(Store.get_budget_for_proposal(3));
  Store.delete_budget_for_proposal(3);  // nothing to do
}

TEST_F(BudgetRepositoryTest, ABudgetWithTabsSubCategoriesAndLocksRoundTripsAlsoSavedTwice) {
  BudgetRepository Store(path("q.db"));
  // The last two numbers of a row are its local id and its parent's local id, with 0 for no
  // parent. Lead (6) names Staff (5), which comes later in the list, so a parent's database id may
  // not be known yet when its child is reached. Orphan names 77, which no line has.
  ProposalBudget B = make_budget(1000, {row("Lead", 200, 20, 6, 5), row("Staff", 600, 60, 5), locked(row("Travel", 400, 40, 7)),
                                   row("Y2 Staff", 300, 30, 8, 0, "Year 2"), row("Y2 field", 300, 30, 9, 8, "Year 2"),
                                   row("Orphan", 1, 0.1, 10, 77), row("No tab", 2, 0.2, 11, 0, "")});
  B.ProposalId = 7;
  B.CurrencyCode = "EUR";
  B.SourceTemplateName = "Standard";
  const std::int64_t Id = Store.save_budget(B);
  EXPECT_EQ(B.Id, Id);
  EXPECT_EQ(B.Lines[0]->ParentId, B.Lines[1]->Id) << "a child before its parent is linked";
  EXPECT_FALSE(B.Lines[5]->ParentId) << "a parent that is not there makes a top-level row";
  EXPECT_EQ(B.Lines[6]->SectionTab, "") << "memory keeps the empty tab";
  EXPECT_EQ(B.Lines[3]->SortOrder, 3);

  // Reduces each line to text without ids, since ids change on every save and would hide whether
  // the content stayed the same.
  const auto shape = [](const ProposalBudget& Budget) {
    QStringList Out;
    for (const BudgetLinePtr& L : Budget.Lines) {
      const BudgetLines Kids = Budget.children_of(*L);
      Out << QString("%1|%2|%3|%4|%5|%6").arg(L->Name, L->SectionTab).arg(L->Amount.Thousandths).arg(L->Percent)
                 .arg(L->IsLocked).arg(Kids.size());
    }
    return Out;
  };
  ProposalBudget Read = *Store.get_budget_for_proposal(7);
  EXPECT_EQ(Read.CurrencyCode, "EUR");
  EXPECT_EQ(Read.TotalAmount, money(1000));
  EXPECT_EQ(Read.Lines[6]->SectionTab, "Budget");
  // A budget that was read uses database ids as local ids, with 0 for no parent, so its links can
  // be resolved again when it is saved.
  for (const BudgetLinePtr& L : Read.Lines) {
    EXPECT_EQ(L->LocalId, *L->Id);
    EXPECT_EQ(L->ParentLocalId, L->ParentId.value_or(0));
  }
  const QStringList First = shape(Read);
  // Staff's 600 is held as 600000 thousandths, and its one child is Lead.
  EXPECT_EQ(First[1], "Staff|Budget|600000|60|0|1");
  EXPECT_EQ(First[2], "Travel|Budget|400000|40|1|0");
  EXPECT_EQ(First[4], "Y2 field|Year 2|300000|30|0|0");
  const std::vector<std::int64_t> FirstIds{*Read.Lines[0]->Id, *Read.Lines[1]->Id};
  // Saved twice from the same object: the first save gives its lines new database ids, and the
  // second must still find each parent.
  Store.save_budget(Read);
  Store.save_budget(Read);
  const ProposalBudget Twice = *Store.get_budget_for_proposal(7);
  EXPECT_EQ(shape(Twice), First);
  EXPECT_NE(*Twice.Lines[0]->Id, FirstIds[0]) << "rows get new ids on every save";
  EXPECT_EQ(Twice.Id, Id);

  ProposalBudget Fresh = make_budget(5, {});  // a new record for the same proposal updates its one budget
  Fresh.ProposalId = 7;
  // Fresh has no id, but proposal 7 already has a budget, so that row is updated and its id
  // returned. Its lines are replaced too, here by none.
  EXPECT_EQ(Store.save_budget(Fresh), Id);
  EXPECT_TRUE(Store.get_budget_for_proposal(7)->Lines.empty());
  ProposalBudget NoProposal = make_budget(5, {});
  EXPECT_THROW(Store.save_budget(NoProposal), db::DbError);
  Store.delete_budget_for_proposal(7);
  EXPECT_FALSE(Store.get_budget_for_proposal(7));
}

}  // namespace
}  // namespace qz
