#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {
namespace {

const revision_ops::ColumnAddition& ADDED() {
  static const revision_ops::ColumnAddition Addition{
      "proposals", {{"ContentBytes", "INTEGER NOT NULL DEFAULT 0"}}, true};
  return Addition;
}

// The statements of this revision's time, after the column: the length of every stored content,
// the triggers that keep it in step with any later write of the content, whoever writes it, and
// the two indexes the listings and the choice of each call's latest proposal are read from.
const char* const STATEMENTS[] = {
    "UPDATE proposals SET ContentBytes = coalesce(length(CAST(ContentHtml AS BLOB)), 0)",
    R"sql(CREATE TRIGGER IF NOT EXISTS tr_proposals_content_bytes_insert AFTER INSERT ON proposals
BEGIN
    UPDATE proposals SET ContentBytes = coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0)
    WHERE Id = NEW.Id AND ContentBytes IS NOT coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0);
END)sql",
    R"sql(CREATE TRIGGER IF NOT EXISTS tr_proposals_content_bytes_update AFTER UPDATE OF ContentHtml, ContentBytes ON proposals
BEGIN
    UPDATE proposals SET ContentBytes = coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0)
    WHERE Id = NEW.Id AND ContentBytes IS NOT coalesce(length(CAST(NEW.ContentHtml AS BLOB)), 0);
END)sql",
    "CREATE INDEX IF NOT EXISTS ix_proposals_organization_updated ON proposals(OrganizationId, UpdatedAt DESC)",
    "CREATE INDEX IF NOT EXISTS ix_proposals_grant_call_updated ON proposals(GrantCallId, UpdatedAt DESC, "
    "ContentBytes)",
};

void upgrade(MigrationContext& Op) {
  if (!revision_ops::add_missing_columns(Op, ADDED())) return;
  for (const char* Statement : STATEMENTS) Op.execute(QString::fromUtf8(Statement));
}

// The column stays (see column_revision); the triggers and indexes go.
void downgrade(MigrationContext& Op) {
  for (const char* Statement :
       {"DROP INDEX IF EXISTS ix_proposals_grant_call_updated", "DROP INDEX IF EXISTS ix_proposals_organization_updated",
        "DROP TRIGGER IF EXISTS tr_proposals_content_bytes_update",
        "DROP TRIGGER IF EXISTS tr_proposals_content_bytes_insert"}) {
    Op.execute(QString::fromUtf8(Statement));
  }
}

}  // namespace

Revision revision_4f8b2d6e1a93() {
  return {QStringLiteral("4f8b2d6e1a93"), QStringLiteral("c9d4e1f7a2b6"),
          QStringLiteral("proposal content length and listing indexes\n"
                         "\n"
                         "The stored content's length in bytes in its own column, filled for every row and kept in\n"
                         "step by triggers, so that the listings and the readiness of the calls read short index\n"
                         "entries instead of each row's whole content."),
          &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
