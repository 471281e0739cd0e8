#pragma once

#include <QString>
#include <vector>

namespace qz::db {
class Connection;
}

// The one home of the database's creating statements. Both roads to the current schema use these
// texts: the revision chain (migrations/versions) and each store's constructor. Keeping a single
// copy is what makes a file built by either road end with the same column declarations.
namespace qz::schema_sql {

// A column added to an existing table by a guarded addition.
struct AddedColumn {
  QString Name;
  QString Type;
  QString DefaultText;  // SQL text as it stands after DEFAULT
  int Revision = 0;     // number of the chain revision that adds it
};

// Creating statements ("CREATE TABLE IF NOT EXISTS" / "CREATE INDEX IF NOT EXISTS").
const QString& ngo_profiles_table();
const QString& grant_calls_table();  // the twelve columns of the first revision
// `proposals` as the first revision creates it: ThemeName defaults to 'NGO Classic' and the
// later columns are appended after UpdatedAt by their own revisions.
const QString& proposals_table_chain();
// `proposals` as the proposal store creates it in one statement: ThemeName defaults to 'Classic'
// and the later columns stand between CustomSectionNames and CreatedAt.
const QString& proposals_table_store();
const QString& proposal_versions_table();
const QString& users_table();
const QString& budget_templates_table();
const QString& budget_template_categories_table();
const QString& proposal_budgets_table();
const QString& proposal_budget_lines_table();
const QString& budget_template_categories_index();
const QString& proposal_budget_lines_index();
const QString& answer_snippets_table();
const QString& answer_snippets_org_index();
const QString& answer_snippets_section_index();
const QString& grant_calls_organization_index();

// The budget store's script: four tables, then two indexes, in execution order.
const std::vector<QString>& budget_statements();
// The answer store's script: the table, then two indexes.
const std::vector<QString>& answer_statements();

// The twelve columns added to an older `proposals` table, in addition order; every one NOT NULL.
const std::vector<AddedColumn>& proposals_added_columns();
// The six columns added to `grant_calls`, in addition order; none NOT NULL.
const std::vector<AddedColumn>& grant_calls_added_columns();
// The entries of List that the given revision adds.
std::vector<AddedColumn> columns_of_revision(const std::vector<AddedColumn>& List, int Revision);

// "ALTER TABLE <table> ADD COLUMN <name> <type>[ NOT NULL] DEFAULT <default>".
QString add_column_statement(const QString& Table, const AddedColumn& Column, bool NotNull);

// The guarded column addition: reads the table's column names once, then adds each listed column
// whose exact name is missing, in list order. Returns the names it added.
std::vector<QString> add_missing_columns(db::Connection& Conn, const QString& Table,
                                         const std::vector<AddedColumn>& Columns, bool NotNull);

// What the other stores' constructors run on their one connection, statement by statement, each
// taking effect as it runs (the proposal store runs its own two tables and column additions).
// Errors propagate unchanged.
void create_grant_call_store_schema(db::Connection& Conn);
void create_ngo_profile_store_schema(db::Connection& Conn);
void create_user_store_schema(db::Connection& Conn);
void create_budget_store_schema(db::Connection& Conn);
void create_answer_store_schema(db::Connection& Conn);

// A number as SQL text in its shortest round-trip form ("2.5", "3.0").
QString real_literal(double Value);

}  // namespace qz::schema_sql
