#pragma once

// Fixture databases for both roads to the schema and small readers that compare their shapes.

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/db.h"
#include "migrations/runner.h"
#include "repositories/proposal_repository.h"
#include "repositories/schema_sql.h"

namespace qz::test {

// The ten tables of the current schema.
inline const std::set<QString>& ten_tables() {
  static const std::set<QString> Names{"ngo_profiles",
                                       "grant_calls",
                                       "proposals",
                                       "proposal_versions",
                                       "users",
                                       "budget_templates",
                                       "budget_template_categories",
                                       "proposal_budgets",
                                       "proposal_budget_lines",
                                       "answer_snippets"};
  return Names;
}

inline const std::set<QString>& seven_indexes() {
  static const std::set<QString> Names{"idx_budget_template_categories_template",
                                       "idx_proposal_budget_lines_budget",
                                       "idx_answer_snippets_org",
                                       "idx_answer_snippets_section",
                                       "ix_grant_calls_organization",
                                       "ix_proposals_organization_updated",
                                       "ix_proposals_grant_call_updated"};
  return Names;
}

inline const std::set<QString>& two_triggers() {
  static const std::set<QString> Names{"tr_proposals_content_bytes_insert", "tr_proposals_content_bytes_update"};
  return Names;
}

// `proposals` as the first schema had it, for building an older file: ThemeName defaults to
// 'NGO Classic' and every later column is missing.
inline const QString& first_proposals_table() {
  static const QString Sql = QStringLiteral(R"sql(CREATE TABLE IF NOT EXISTS proposals (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrganizationId TEXT NOT NULL,
    GrantCallId INTEGER,
    Title TEXT NOT NULL,
    DonorName TEXT,
    ContentHtml TEXT,
    Status TEXT NOT NULL DEFAULT 'Draft',
    ThemeName TEXT NOT NULL DEFAULT 'NGO Classic',
    CustomSectionNames TEXT,
    CreatedAt TEXT NOT NULL,
    UpdatedAt TEXT NOT NULL
))sql");
  return Sql;
}

// The chain's road: the runner brings a new file to the head.
inline void build_chain_database(const QString& DbPath) {
  MigrationRunner(RunnerConfig::for_database(DbPath)).upgrade();
}

// The stores' road: every store's constructor, without the chain.
inline void build_store_database(const QString& DbPath) {
  ProposalRepository Proposals(DbPath);
  db::Connection Conn(DbPath);
  schema_sql::create_ngo_profile_store_schema(Conn);
  schema_sql::create_grant_call_store_schema(Conn);
  schema_sql::create_user_store_schema(Conn);
  schema_sql::create_budget_store_schema(Conn);
  schema_sql::create_answer_store_schema(Conn);
}

struct ColumnInfo {
  QString Name;
  QString Type;
  bool NotNull = false;
  QString Default;  // "<NULL>" when none
  int Pk = 0;
  bool operator==(const ColumnInfo&) const = default;
};

inline std::vector<ColumnInfo> table_info(db::Connection& Conn, const QString& Table) {
  std::vector<ColumnInfo> Out;
  auto S = Conn.prepare(QStringLiteral("PRAGMA table_info(") + Table + QStringLiteral(")"));
  while (S.step()) {
    Out.push_back({S.text("name"), S.text("type"), S.integer("notnull") != 0,
                   S.is_null("dflt_value") ? QStringLiteral("<NULL>") : S.text("dflt_value"),
                   static_cast<int>(S.integer("pk"))});
  }
  return Out;
}

inline std::vector<QString> column_order(db::Connection& Conn, const QString& Table) {
  std::vector<QString> Names;
  for (const ColumnInfo& C : table_info(Conn, Table)) Names.push_back(C.Name);
  return Names;
}

inline std::map<QString, ColumnInfo> columns_by_name(db::Connection& Conn, const QString& Table) {
  std::map<QString, ColumnInfo> Out;
  for (const ColumnInfo& C : table_info(Conn, Table)) Out[C.Name] = C;
  return Out;
}

// Name -> creating SQL of every table or index of the given type, SQLite's own excluded.
inline std::map<QString, QString> schema_objects(db::Connection& Conn, const QString& Type) {
  std::map<QString, QString> Out;
  auto S = Conn.prepare(QStringLiteral(
      "SELECT name, sql FROM sqlite_master WHERE type=? AND name NOT LIKE 'sqlite_%' AND sql IS NOT NULL"));
  S.bind(1, Type);
  while (S.step()) Out[S.text("name")] = S.text("sql");
  return Out;
}

inline std::set<QString> names_of(const std::map<QString, QString>& Objects) {
  std::set<QString> Names;
  for (const auto& [Name, Sql] : Objects) Names.insert(Name);
  return Names;
}

// Every table's declarations and every row, as text: equal dumps mean nothing changed.
inline QString dump(const QString& DbPath) {
  db::Connection Conn(DbPath);
  QString Out;
  for (const QString& Type : {QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("trigger")}) {
    for (const auto& [Name, Sql] : schema_objects(Conn, Type)) Out += Sql + QStringLiteral(";\n");
  }
  for (const auto& [Name, Sql] : schema_objects(Conn, QStringLiteral("table"))) {
    auto S = Conn.prepare(QStringLiteral("SELECT * FROM ") + Name + QStringLiteral(" ORDER BY rowid"));
    while (S.step()) {
      QStringList Cells;
      for (int I = 0; I < S.column_count(); ++I)
        Cells << S.column_name(I) + QLatin1Char('=') + S.value_at(I).toString();
      Out += Name + QStringLiteral(": ") + Cells.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
  }
  return Out;
}

inline QString scalar_text(db::Connection& Conn, const QString& Sql) {
  auto S = Conn.prepare(Sql);
  if (!S.step()) return QStringLiteral("<no row>");
  return S.value_at(0).isValid() ? S.value_at(0).toString() : QStringLiteral("<NULL>");
}

}  // namespace qz::test
