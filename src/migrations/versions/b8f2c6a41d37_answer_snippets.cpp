/*
 * Describes the revision that creates the answer library's table with its two indexes, and
 * supplies the statements that take them away again.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_b8f2c6a41d37() {
  // The second list undoes the first in reverse: the indexes go before the table, and with the
  // table go the stored answers. IF EXISTS lets it run where some of them are already gone. The
  // section index begins with OrganizationId, so it serves lookups of one section within one
  // organisation.
  return revision_ops::script_revision(
      QStringLiteral("b8f2c6a41d37"), QStringLiteral("a91c4d7e2b05"),
      QStringLiteral("answer library snippets\n"
                     "\n"
                     "The answer library's one table, with the same statements the answer store runs itself. No\n"
                     "foreign key points at it or out of it: inserting an answer copies its text into the proposal."),
      {R"sql(CREATE TABLE IF NOT EXISTS answer_snippets (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrganizationId TEXT NOT NULL,
    Label TEXT NOT NULL,
    BodyHtml TEXT NOT NULL DEFAULT '',
    BodyText TEXT NOT NULL DEFAULT '',
    SectionKey TEXT NOT NULL DEFAULT '',
    Tags TEXT NOT NULL DEFAULT '',
    UsedCount INTEGER NOT NULL DEFAULT 0,
    CreatedAt TEXT NOT NULL,
    UpdatedAt TEXT NOT NULL
))sql",
       "CREATE INDEX IF NOT EXISTS idx_answer_snippets_org ON answer_snippets(OrganizationId)",
       "CREATE INDEX IF NOT EXISTS idx_answer_snippets_section ON answer_snippets(OrganizationId, SectionKey)"},
      {"DROP INDEX IF EXISTS idx_answer_snippets_section", "DROP INDEX IF EXISTS idx_answer_snippets_org",
       "DROP TABLE IF EXISTS answer_snippets"});
}

}  // namespace qz::migration_versions
