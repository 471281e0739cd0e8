#include "migrations/versions/versions.h"
#include "repositories/schema_sql.h"

namespace qz::migration_versions {
namespace {

const std::vector<QString>& STATEMENTS() { return schema_sql::answer_statements(); }

void upgrade(MigrationContext& Op) {
  for (const QString& Statement : STATEMENTS()) Op.execute(Statement);
}

void downgrade(MigrationContext& Op) {
  Op.execute(QStringLiteral("DROP INDEX IF EXISTS idx_answer_snippets_section"));
  Op.execute(QStringLiteral("DROP INDEX IF EXISTS idx_answer_snippets_org"));
  Op.execute(QStringLiteral("DROP TABLE IF EXISTS answer_snippets"));
}

}  // namespace

Revision revision_b8f2c6a41d37() {
  return {
      QStringLiteral("b8f2c6a41d37"), QStringLiteral("a91c4d7e2b05"),
      QStringLiteral("answer library snippets\n"
                     "\n"
                     "The answer library's one table, with the same statements the answer store runs itself. No\n"
                     "foreign key points at it or out of it: inserting an answer copies its text into the proposal."),
      &upgrade, &downgrade};
}

}  // namespace qz::migration_versions
