/*
 * Describes the revision that creates two parent and child pairs of tables: templates with their
 * categories, and proposal budgets with their lines. The pairs are not linked by a key; a budget
 * keeps only the name of its template as text, so deleting or renaming a template leaves existing
 * budgets alone.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_c4a71f2b6e08() {
  // UNIQUE on ProposalId holds each proposal to one budget. The cascades work only on connections
  // where SQLite's foreign_keys setting is on. ParentId and ProposalId have no foreign key, so
  // deleting a parent line or a proposal does not remove what hangs on it. Both indexes cover the
  // child's key, which loading by parent and the cascades search on.
  return revision_ops::script_revision(
      QStringLiteral("c4a71f2b6e08"), QStringLiteral("7b3e1d0c9f42"),
      QStringLiteral("budget templates & per-proposal budgets\n"
                     "\n"
                     "Budget templates with their categories, and one budget with its lines per proposal."),
      {R"sql(CREATE TABLE IF NOT EXISTS budget_templates (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrganizationId TEXT NOT NULL,
    Name TEXT NOT NULL,
    CreatedAt TEXT NOT NULL,
    UpdatedAt TEXT NOT NULL,
    LastUsedAt TEXT NOT NULL DEFAULT ''
))sql",
       R"sql(CREATE TABLE IF NOT EXISTS budget_template_categories (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    TemplateId INTEGER NOT NULL,
    Name TEXT NOT NULL,
    DefaultPercent REAL NOT NULL DEFAULT 0,
    IsLocked INTEGER NOT NULL DEFAULT 0,
    SortOrder INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (TemplateId) REFERENCES budget_templates(Id) ON DELETE CASCADE
))sql",
       R"sql(CREATE TABLE IF NOT EXISTS proposal_budgets (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ProposalId INTEGER NOT NULL UNIQUE,
    TotalAmount REAL NOT NULL DEFAULT 0,
    CurrencyCode TEXT NOT NULL DEFAULT '',
    SourceTemplateName TEXT NOT NULL DEFAULT '',
    CreatedAt TEXT NOT NULL,
    UpdatedAt TEXT NOT NULL
))sql",
       R"sql(CREATE TABLE IF NOT EXISTS proposal_budget_lines (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    BudgetId INTEGER NOT NULL,
    Name TEXT NOT NULL,
    Amount REAL NOT NULL DEFAULT 0,
    Percent REAL NOT NULL DEFAULT 0,
    IsLocked INTEGER NOT NULL DEFAULT 0,
    ParentId INTEGER,
    SectionTab TEXT NOT NULL DEFAULT 'Budget',
    SortOrder INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (BudgetId) REFERENCES proposal_budgets(Id) ON DELETE CASCADE
))sql",
       "CREATE INDEX IF NOT EXISTS idx_budget_template_categories_template ON budget_template_categories(TemplateId)",
       "CREATE INDEX IF NOT EXISTS idx_proposal_budget_lines_budget ON proposal_budget_lines(BudgetId)"});
}

}  // namespace qz::migration_versions
