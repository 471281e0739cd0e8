/*
 * Builds the SQL for the tables, indexes and triggers, and runs it in one immediate write
 * transaction per store. The table functions only return text, built once at first use; the
 * create_..._store_schema functions at the end execute it. Proposals and grant calls also pass
 * through add_missing_columns, which compares an existing table with a list of AddedColumn entries
 * and adds what it lacks. Tables, indexes and triggers are created only if absent, so a second run
 * on an up-to-date database changes nothing.
 */
#include "repositories/schema_sql.h"

#include "utils/numbers.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "core/db.h"
#include "models/proposal.h"

namespace qz::schema_sql {
namespace {

// Column definitions, each the name, one blank and the declaration.
using ColumnList = QStringList;

// "CREATE TABLE IF NOT EXISTS <table> (<column>, ..., <constraint>)".
QString create_table(const QString& Table, const ColumnList& Columns, const QString& Constraint = {}) {
  // IF NOT EXISTS leaves an existing table as it is, whatever its columns. A column written into
  // one of the lists below therefore reaches new databases only; an existing table gets it through
  // add_missing_columns. The constraint goes last because SQLite accepts table constraints only
  // after the column definitions. Names and declarations enter the SQL unescaped, so they must be
  // fixed text from the code.
  QString Sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + Table + QStringLiteral(" (\n");
  QStringList Lines;
  for (const QString& Column : Columns) Lines << QStringLiteral("    ") + Column;
  if (!Constraint.isEmpty()) Lines << QStringLiteral("    ") + Constraint;
  Sql += Lines.join(QStringLiteral(",\n"));
  Sql += QStringLiteral("\n)");
  return Sql;
}

// Makes an SQL string literal by doubling single quotes: it's becomes 'it''s'. A DEFAULT clause in
// a schema statement cannot take a bound parameter, so the value has to be written into the text.
QString quoted(const char* Text) {
  QString Value = QString::fromUtf8(Text);
  Value.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + Value + QLatin1Char('\'');
}

// SQLite has no boolean storage type, so flags are kept as 1 or 0 in INTEGER columns.
QString flag(bool Value) { return Value ? QStringLiteral("1") : QStringLiteral("0"); }

// Id to CustomSectionNames: the columns of `proposals` before the added ones.
ColumnList proposals_leading_columns(const QString& ThemeDefault) {
  // ThemeDefault is spliced in as it stands and must already be a quoted SQL literal.
  return {
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "OrganizationId TEXT NOT NULL",
      "GrantCallId INTEGER",
      "Title TEXT NOT NULL",
      "DonorName TEXT",
      "ContentHtml TEXT",
      "Status TEXT NOT NULL DEFAULT 'Draft'",
      QStringLiteral("ThemeName TEXT NOT NULL DEFAULT ") + ThemeDefault,
      "CustomSectionNames TEXT",
  };
}

const ColumnList& timestamp_columns() {
  static const ColumnList Columns{
      "CreatedAt TEXT NOT NULL",
      "UpdatedAt TEXT NOT NULL",
  };
  return Columns;
}

}  // namespace

// The result stands unquoted in DEFAULT clauses, so it must be a number in SQL's own notation; a
// decimal comma would break the statement.
QString real_literal(double Value) { return numbers::repr(Value); }

// UNIQUE allows one profile row per organization. SQLite backs it with an index of its own, so
// lookups by OrganizationId need no further one.
const QString& ngo_profiles_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "OrganizationId TEXT NOT NULL UNIQUE",
      "DataJson TEXT NOT NULL",
      "CreatedAt TEXT NOT NULL",
      "UpdatedAt TEXT NOT NULL",
  };
  static const QString Sql = create_table(QStringLiteral("ngo_profiles"), Columns);
  return Sql;
}

// This text is not the complete table. OrganizationId and the other columns of
// grant_calls_added_columns() are added by ALTER TABLE even on a new database, so running this
// statement alone leaves a table the organization index cannot be built on.
const QString& grant_calls_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "Title TEXT NOT NULL",
      "DonorName TEXT",
      "FocusAreas TEXT",
      "MaxFunding TEXT",
      "Deadline TEXT",
      "RequiredDocuments TEXT",
      "KeyPoints TEXT",
      "Checklist TEXT",
      "Status TEXT NOT NULL DEFAULT 'draft'",
      "CreatedAt TEXT NOT NULL",
      "UpdatedAt TEXT NOT NULL",
  };
  static const QString Sql = create_table(QStringLiteral("grant_calls"), Columns);
  return Sql;
}

const QString& proposals_table_store() {
  static const QString Sql = [] {
    ColumnList Columns = proposals_leading_columns(quoted(proposal::DEFAULT_THEME_NAME));
    // The added columns are declared here as the upgrade declares them, NOT NULL with a default,
    // so new and upgraded tables keep the same rules. The last entry, for example, becomes
    // "ContentBytes INTEGER NOT NULL DEFAULT 0".
    for (const AddedColumn& C : proposals_added_columns())
      Columns << C.Name + QLatin1Char(' ') + C.Type + QStringLiteral(" NOT NULL DEFAULT ") + C.DefaultText;
    // In a new table the timestamps follow the added columns, whereas ALTER TABLE puts a column at
    // the very end, after UpdatedAt. Column positions can thus differ between databases, and
    // queries should go by name.
    Columns << timestamp_columns();
    return create_table(QStringLiteral("proposals"), Columns);
  }();
  return Sql;
}

// ProposalId is a plain number with no foreign key, so the database does not remove versions along
// with their proposal; that is left to the code that deletes.
const QString& proposal_versions_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "ProposalId INTEGER NOT NULL",
      "VersionNumber INTEGER NOT NULL",
      "Label TEXT",
      "CreatedBy TEXT",
      "CreatedAt TEXT NOT NULL",
      "Trigger TEXT NOT NULL",
      "ContentCompressed BLOB NOT NULL",
      "WordCount INTEGER NOT NULL DEFAULT 0",
      "IsPinned INTEGER NOT NULL DEFAULT 0",
      "IsManual INTEGER NOT NULL DEFAULT 0",
  };
  static const QString Sql = create_table(QStringLiteral("proposal_versions"), Columns);
  return Sql;
}

// UNIQUE on email uses SQLite's default binary comparison, so two spellings that differ only in
// letter case count as different values.
const QString& users_table() {
  static const ColumnList Columns{
      "id INTEGER PRIMARY KEY AUTOINCREMENT",
      "full_name TEXT NOT NULL",
      "email TEXT NOT NULL UNIQUE",
      "phone TEXT NOT NULL",
      "country TEXT NOT NULL",
      "organization_name TEXT NOT NULL",
      "password_hash TEXT NOT NULL",
      "recovery_hash TEXT NOT NULL",
      "role TEXT NOT NULL",
      "is_verified INTEGER NOT NULL DEFAULT 0",
      "verified_at TEXT",
      "created_at TEXT NOT NULL",
      "last_login_at TEXT",
  };
  static const QString Sql = create_table(QStringLiteral("users"), Columns);
  return Sql;
}

const QString& budget_templates_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "OrganizationId TEXT NOT NULL",
      "Name TEXT NOT NULL",
      "CreatedAt TEXT NOT NULL",
      "UpdatedAt TEXT NOT NULL",
      "LastUsedAt TEXT NOT NULL DEFAULT ''",
  };
  static const QString Sql = create_table(QStringLiteral("budget_templates"), Columns);
  return Sql;
}

// ON DELETE CASCADE takes effect only on connections where SQLite's foreign_keys setting is on;
// SQLite's usual default is off.
const QString& budget_template_categories_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "TemplateId INTEGER NOT NULL",
      "Name TEXT NOT NULL",
      "DefaultPercent REAL NOT NULL DEFAULT 0",
      "IsLocked INTEGER NOT NULL DEFAULT 0",
      "SortOrder INTEGER NOT NULL DEFAULT 0",
  };
  static const QString Sql =
      create_table(QStringLiteral("budget_template_categories"), Columns,
                   QStringLiteral("FOREIGN KEY (TemplateId) REFERENCES budget_templates(Id) ON DELETE CASCADE"));
  return Sql;
}

// UNIQUE on ProposalId allows at most one budget per proposal. SourceTemplateName is plain text
// with no reference to budget_templates, so renaming or deleting a template leaves it unchanged.
const QString& proposal_budgets_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "ProposalId INTEGER NOT NULL UNIQUE",
      "TotalAmount REAL NOT NULL DEFAULT 0",
      "CurrencyCode TEXT NOT NULL DEFAULT ''",
      "SourceTemplateName TEXT NOT NULL DEFAULT ''",
      "CreatedAt TEXT NOT NULL",
      "UpdatedAt TEXT NOT NULL",
  };
  static const QString Sql = create_table(QStringLiteral("proposal_budgets"), Columns);
  return Sql;
}

// The cascade runs through BudgetId alone. ParentId may be NULL and has no foreign key, so
// deleting a line does not delete the lines that name it as their parent. Amount and Percent are
// stored separately, and no constraint keeps them in step.
const QString& proposal_budget_lines_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "BudgetId INTEGER NOT NULL",
      "Name TEXT NOT NULL",
      "Amount REAL NOT NULL DEFAULT 0",
      "Percent REAL NOT NULL DEFAULT 0",
      "IsLocked INTEGER NOT NULL DEFAULT 0",
      "ParentId INTEGER",
      "SectionTab TEXT NOT NULL DEFAULT 'Budget'",
      "SortOrder INTEGER NOT NULL DEFAULT 0",
  };
  static const QString Sql =
      create_table(QStringLiteral("proposal_budget_lines"), Columns,
                   QStringLiteral("FOREIGN KEY (BudgetId) REFERENCES proposal_budgets(Id) ON DELETE CASCADE"));
  return Sql;
}

// SQLite does not index the referencing side of a foreign key by itself. Without this index, each
// cascading delete of a template would scan the whole category table.
const QString& budget_template_categories_index() {
  static const QString Sql = QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_budget_template_categories_template ON budget_template_categories(TemplateId)");
  return Sql;
}

// Serves the cascade from proposal_budgets in the same way, as well as reading the lines of one
// budget.
const QString& proposal_budget_lines_index() {
  static const QString Sql =
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_proposal_budget_lines_budget ON proposal_budget_lines(BudgetId)");
  return Sql;
}

const QString& answer_snippets_table() {
  static const ColumnList Columns{
      "Id INTEGER PRIMARY KEY AUTOINCREMENT",
      "OrganizationId TEXT NOT NULL",
      "Label TEXT NOT NULL",
      "BodyHtml TEXT NOT NULL DEFAULT ''",
      "BodyText TEXT NOT NULL DEFAULT ''",
      "SectionKey TEXT NOT NULL DEFAULT ''",
      "Tags TEXT NOT NULL DEFAULT ''",
      "UsedCount INTEGER NOT NULL DEFAULT 0",
      "CreatedAt TEXT NOT NULL",
      "UpdatedAt TEXT NOT NULL",
  };
  static const QString Sql = create_table(QStringLiteral("answer_snippets"), Columns);
  return Sql;
}

const QString& answer_snippets_org_index() {
  static const QString Sql =
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_answer_snippets_org ON answer_snippets(OrganizationId)");
  return Sql;
}

// Column order matters: the index serves lookups by organization and section together, but not by
// section alone.
const QString& answer_snippets_section_index() {
  static const QString Sql = QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_answer_snippets_section ON answer_snippets(OrganizationId, SectionKey)");
  return Sql;
}

const QString& grant_calls_organization_index() {
  static const QString Sql =
      QStringLiteral("CREATE INDEX IF NOT EXISTS ix_grant_calls_organization ON grant_calls(OrganizationId)");
  return Sql;
}

// The cast makes length() count bytes: in a UTF-8 database "é" is one character as text but two
// bytes as a BLOB. NULL content counts as 0. There is no WHERE clause, so every row is rewritten.
const QString& proposals_content_bytes_fill() {
  static const QString Sql =
      QStringLiteral("UPDATE proposals SET ContentBytes = coalesce(length(CAST(ContentHtml AS BLOB)), 0)");
  return Sql;
}

// Suppose a row is inserted with the content "abc" and the default length 0. The insert trigger
// writes 3, which fires the update trigger, whose guard finds 3 already there and writes nothing.
// The update trigger watches ContentBytes as well, so a wrong length written directly is put
// right. The second index ends in ContentBytes so that a query needing only its columns can be
// answered from the index, without loading rows that hold long content.
const std::vector<QString>& proposals_content_bytes_statements() {
  // A trigger, not the store's own statements, keeps the length: a write of the content by any
  // other means (another tool, a hand edit) cannot leave it stale. The guard spares the second
  // write when the length is already right.
  static const std::vector<QString> Statements{
      QStringLiteral(R"sql(CREATE TRIGGER IF NOT EXISTS tr_proposals_content_bytes_insert AFTER INSERT ON proposals
BEGIN
    UPDATE proposals SET ContentBytes = coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0)
    WHERE Id = NEW.Id AND ContentBytes IS NOT coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0);
END)sql"),
      QStringLiteral(R"sql(CREATE TRIGGER IF NOT EXISTS tr_proposals_content_bytes_update AFTER UPDATE OF ContentHtml, ContentBytes ON proposals
BEGIN
    UPDATE proposals SET ContentBytes = coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0)
    WHERE Id = NEW.Id AND ContentBytes IS NOT coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0);
END)sql"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS ix_proposals_organization_updated ON proposals(OrganizationId, UpdatedAt DESC)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS ix_proposals_grant_call_updated ON proposals(GrantCallId, UpdatedAt "
                     "DESC, ContentBytes)"),
  };
  return Statements;
}

// Execution follows this order. An index can be created only once its table exists, so both
// indexes come last.
const std::vector<QString>& budget_statements() {
  static const std::vector<QString> Statements{budget_templates_table(),           budget_template_categories_table(),
                                               proposal_budgets_table(),           proposal_budget_lines_table(),
                                               budget_template_categories_index(), proposal_budget_lines_index()};
  return Statements;
}

const std::vector<QString>& answer_statements() {
  static const std::vector<QString> Statements{answer_snippets_table(), answer_snippets_org_index(),
                                               answer_snippets_section_index()};
  return Statements;
}

// Both the new table's text and the upgrade read this list, so a new column needs just one entry.
// DefaultText is SQL, not a bare value: empty text is written as two single quotes. Since these
// columns are added as NOT NULL, SQLite accepts them on an existing table only with a constant
// default other than NULL. ContentBytes must stay in the list, because the triggers and an index
// name it.
const std::vector<AddedColumn>& proposals_added_columns() {
  using namespace proposal;
  static const std::vector<AddedColumn> Columns{
      {QStringLiteral("MarginTopCm"), QStringLiteral("REAL"), real_literal(DEFAULT_MARGIN_TOP_CM)},
      {QStringLiteral("MarginBottomCm"), QStringLiteral("REAL"), real_literal(DEFAULT_MARGIN_BOTTOM_CM)},
      {QStringLiteral("MarginLeftCm"), QStringLiteral("REAL"), real_literal(DEFAULT_MARGIN_LEFT_CM)},
      {QStringLiteral("MarginRightCm"), QStringLiteral("REAL"), real_literal(DEFAULT_MARGIN_RIGHT_CM)},
      {QStringLiteral("HeaderText"), QStringLiteral("TEXT"), quoted(DEFAULT_HEADER_TEXT)},
      {QStringLiteral("FooterText"), QStringLiteral("TEXT"), quoted(DEFAULT_FOOTER_TEXT)},
      {QStringLiteral("ShowPageNumbers"), QStringLiteral("INTEGER"), flag(DEFAULT_SHOW_PAGE_NUMBERS)},
      {QStringLiteral("ImportedFrom"), QStringLiteral("TEXT"), quoted(DEFAULT_IMPORTED_FROM)},
      {QStringLiteral("PreserveSourceFormatting"), QStringLiteral("INTEGER"), flag(DEFAULT_PRESERVE_SOURCE_FORMATTING)},
      {QStringLiteral("ImportKind"), QStringLiteral("TEXT"), QStringLiteral("''")},
      {QStringLiteral("ImportPlanJson"), QStringLiteral("TEXT"), QStringLiteral("''")},
      {QStringLiteral("TemplateId"), QStringLiteral("TEXT"), QStringLiteral("''")},
      {QStringLiteral("ContentBytes"), QStringLiteral("INTEGER"), QStringLiteral("0")},
  };
  return Columns;
}

// These columns are added without NOT NULL, which the NULL default of MaxFundingAmount requires.
// Rows already in an older table take the default organization id as their OrganizationId.
const std::vector<AddedColumn>& grant_calls_added_columns() {
  static const std::vector<AddedColumn> Columns{
      {QStringLiteral("OrganizationId"), QStringLiteral("TEXT"), quoted(proposal::DEFAULT_ORGANIZATION_ID)},
      {QStringLiteral("MaxFundingAmount"), QStringLiteral("REAL"), QStringLiteral("NULL")},
      {QStringLiteral("MaxFundingCurrency"), QStringLiteral("TEXT"), QStringLiteral("''")},
      {QStringLiteral("Description"), QStringLiteral("TEXT"), QStringLiteral("''")},
      {QStringLiteral("Sdgs"), QStringLiteral("TEXT"), QStringLiteral("'[]'")},
      {QStringLiteral("IsSdgSelectionManual"), QStringLiteral("INTEGER"), QStringLiteral("0")},
  };
  return Columns;
}

// For grant_calls, Sdgs and NotNull false this gives: ALTER TABLE grant_calls ADD COLUMN Sdgs TEXT
// DEFAULT '[]'. Nothing is escaped, so the names must be fixed identifiers.
QString add_column_statement(const QString& Table, const AddedColumn& Column, bool NotNull) {
  return QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" ADD COLUMN ") + Column.Name + QLatin1Char(' ') +
         Column.Type + (NotNull ? QStringLiteral(" NOT NULL DEFAULT ") : QStringLiteral(" DEFAULT ")) +
         Column.DefaultText;
}

// Returns the names added by this call, not those already present, so that the caller can fill
// just the new columns. An empty result means the table was already complete.
std::vector<QString> add_missing_columns(db::Connection& Conn, const QString& Table,
                                         const std::vector<AddedColumn>& Columns, bool NotNull) {
  // SQLite cannot start a transaction inside another, so one is opened only when none is running.
  // Otherwise the additions join the caller's transaction and last only if it commits; that
  // transaction should already hold the write lock, as the immediate ones below do.
  std::optional<db::Transaction> Own;
  if (!Conn.in_transaction()) Own.emplace(Conn, db::Transaction::Mode::Immediate);
  // Read under the write lock: no other connection can add a column between this read and the
  // additions below. The comparison is exact, so a column present in another letter case fails
  // with SQLite's duplicate-column error.
  const std::vector<QString> Names = Conn.column_names(Table);
  const std::set<QString> Existing(Names.begin(), Names.end());
  std::vector<QString> Added;
  for (const AddedColumn& C : Columns) {
    if (Existing.count(C.Name) != 0) continue;
    // Existing rows take the column's default without being rewritten.
    Conn.exec(add_column_statement(Table, C, NotNull));
    Added.push_back(C.Name);
  }
  if (Own) Own->commit();
  return Added;
}

namespace {

// Immediate mode takes the write lock at the start, so two programs opening the same database set
// it up one after the other, and the second finds the work done. If a step throws, the commit is
// not reached.
template <class Steps>
void in_write_transaction(db::Connection& Conn, Steps Run) {
  db::Transaction T(Conn, db::Transaction::Mode::Immediate);
  Run();
  T.commit();
}

void exec_all(db::Connection& Conn, const std::vector<QString>& Statements) {
  for (const QString& Statement : Statements) Conn.exec(Statement);
}

}  // namespace

void create_proposal_store_schema(db::Connection& Conn) {
  in_write_transaction(Conn, [&] {
    Conn.exec(proposals_table_store());
    Conn.exec(proposal_versions_table());
    // The columns must be in place before the fill and the statements that follow, which use
    // ContentBytes. On a new database the table already has them, Added stays empty and the fill
    // is skipped. On an older table the fill runs before the triggers exist, so they do not fire
    // for each row.
    const std::vector<QString> Added =
        add_missing_columns(Conn, QStringLiteral("proposals"), proposals_added_columns(), true);
    // An older table's rows get their length before anything reads it.
    if (std::find(Added.begin(), Added.end(), QStringLiteral("ContentBytes")) != Added.end())
      Conn.exec(proposals_content_bytes_fill());
    exec_all(Conn, proposals_content_bytes_statements());
  });
}

void create_grant_call_store_schema(db::Connection& Conn) {
  // The table, the column guard, then the index: on an older table it is the guard that adds
  // OrganizationId, which the index needs.
  in_write_transaction(Conn, [&] {
    Conn.exec(grant_calls_table());
    // The returned names are not needed, since the column defaults are all that older rows
    // receive.
    add_missing_columns(Conn, QStringLiteral("grant_calls"), grant_calls_added_columns(), false);
    Conn.exec(grant_calls_organization_index());
  });
}

// No column guard runs here, so a column added later to the table text would not reach a database
// that already has the table. The same holds for the user, budget and answer stores below.
void create_ngo_profile_store_schema(db::Connection& Conn) {
  in_write_transaction(Conn, [&] { Conn.exec(ngo_profiles_table()); });
}

void create_user_store_schema(db::Connection& Conn) {
  in_write_transaction(Conn, [&] { Conn.exec(users_table()); });
}

void create_budget_store_schema(db::Connection& Conn) {
  in_write_transaction(Conn, [&] { exec_all(Conn, budget_statements()); });
}

void create_answer_store_schema(db::Connection& Conn) {
  in_write_transaction(Conn, [&] { exec_all(Conn, answer_statements()); });
}

}  // namespace qz::schema_sql
