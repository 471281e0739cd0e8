#pragma once

#include <QString>
#include <vector>

namespace qz::db {
class Connection;
}

// The one home of the stores' creating statements: each store's constructor creates its tables
// when missing and adds the columns an older table lacks. The revision chain (migrations/versions)
// does not use these texts: each revision keeps its own copy of the statements of its time, so a
// change here never changes what an old revision does. A test checks that both roads still end
// with the same declarations.
namespace qz::schema_sql {

// A column a store adds to an older table.
struct AddedColumn {
  QString Name;
  QString Type;
  QString DefaultText;  // SQL text as it stands after DEFAULT
};

// Creating statements ("CREATE TABLE IF NOT EXISTS" / "CREATE INDEX IF NOT EXISTS").
const QString& ngo_profiles_table();
const QString& grant_calls_table();  // the first twelve columns; the rest are added
// `proposals` as the proposal store creates it in one statement: ThemeName defaults to 'Classic'
// and the added columns stand between CustomSectionNames and CreatedAt.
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

// Every stored ContentHtml's length in bytes into ContentBytes.
const QString& proposals_content_bytes_fill();
// The two triggers that keep ContentBytes in step with every write of ContentHtml, then the two
// indexes the listings (by organisation, newest first) and each call's latest proposal are read
// from, in execution order.
const std::vector<QString>& proposals_content_bytes_statements();

// The budget store's script: four tables, then two indexes, in execution order.
const std::vector<QString>& budget_statements();
// The answer store's script: the table, then two indexes.
const std::vector<QString>& answer_statements();

// The thirteen columns added to an older `proposals` table, in addition order; every one NOT NULL.
const std::vector<AddedColumn>& proposals_added_columns();
// The six columns added to `grant_calls`, in addition order; none NOT NULL.
const std::vector<AddedColumn>& grant_calls_added_columns();

// "ALTER TABLE <table> ADD COLUMN <name> <type>[ NOT NULL] DEFAULT <default>".
QString add_column_statement(const QString& Table, const AddedColumn& Column, bool NotNull);

// The guarded column addition, inside BEGIN IMMEDIATE (the caller's, or its own when the caller
// holds none): the table's column names are read under the write lock, then each listed column
// whose exact name is missing is added, in list order. A second store opened on the same older
// file at the same moment waits for the lock and then finds the columns present. Returns the
// names it added.
std::vector<QString> add_missing_columns(db::Connection& Conn, const QString& Table,
                                         const std::vector<AddedColumn>& Columns, bool NotNull);

// What each store's constructor runs on its one connection: the whole creation in one
// BEGIN IMMEDIATE transaction, so that it takes effect completely or not at all and two stores
// opening at once take turns. Errors propagate unchanged.
void create_proposal_store_schema(db::Connection& Conn);
void create_grant_call_store_schema(db::Connection& Conn);
void create_ngo_profile_store_schema(db::Connection& Conn);
void create_user_store_schema(db::Connection& Conn);
void create_budget_store_schema(db::Connection& Conn);
void create_answer_store_schema(db::Connection& Conn);

// A number as SQL text in its shortest round-trip form ("2.5", "3.0").
QString real_literal(double Value);

}  // namespace qz::schema_sql
