/*
 * Describes the revision that creates the table of local accounts, placed directly after the
 * baseline and handed to script_revision as a single statement.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_39ddf2193d5a() {
  // IF NOT EXISTS leaves a users table that is already there as it is, so a changed column needs a
  // revision of its own. verified_at and last_login_at may be NULL, for an account that has
  // reached neither event.
  return revision_ops::script_revision(QStringLiteral("39ddf2193d5a"), QStringLiteral("9625fa0ab9ea"),
                                       QStringLiteral("users table (login/sign-up gate)\n"
                                                      "\n"
                                                      "The local accounts of the sign-in and sign-up gate."),
                                       {R"sql(CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    full_name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE,
    phone TEXT NOT NULL,
    country TEXT NOT NULL,
    organization_name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    recovery_hash TEXT NOT NULL,
    role TEXT NOT NULL,
    is_verified INTEGER NOT NULL DEFAULT 0,
    verified_at TEXT,
    created_at TEXT NOT NULL,
    last_login_at TEXT
))sql"});
}

}  // namespace qz::migration_versions
