/*
 * Describes the root of the revision chain, with one CREATE TABLE statement for each of the four
 * first tables. Later revisions extend proposals and grant_calls with further columns, so the
 * definitions here are the starting shape and not the current one.
 */
#include "migrations/revision_ops.h"
#include "migrations/versions/versions.h"

namespace qz::migration_versions {

Revision revision_9625fa0ab9ea() {
  // The missing parent (std::nullopt) marks the start of the chain. IF NOT EXISTS passes over a
  // table that is already there without comparing its columns. GrantCallId and ProposalId are
  // plain integers with no foreign key, so SQLite neither checks them nor removes a proposal's
  // versions along with it.
  return revision_ops::script_revision(
      QStringLiteral("9625fa0ab9ea"), std::nullopt,
      QStringLiteral("baseline schema\n"
                     "\n"
                     "Organisation profiles, grant calls, proposals and their version snapshots."),
      {R"sql(CREATE TABLE IF NOT EXISTS ngo_profiles (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrganizationId TEXT NOT NULL UNIQUE,
    DataJson TEXT NOT NULL,
    CreatedAt TEXT NOT NULL,
    UpdatedAt TEXT NOT NULL
))sql",
       R"sql(CREATE TABLE IF NOT EXISTS grant_calls (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Title TEXT NOT NULL,
    DonorName TEXT,
    FocusAreas TEXT,
    MaxFunding TEXT,
    Deadline TEXT,
    RequiredDocuments TEXT,
    KeyPoints TEXT,
    Checklist TEXT,
    Status TEXT NOT NULL DEFAULT 'draft',
    CreatedAt TEXT NOT NULL,
    UpdatedAt TEXT NOT NULL
))sql",
       R"sql(CREATE TABLE IF NOT EXISTS proposals (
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
))sql",
       R"sql(CREATE TABLE IF NOT EXISTS proposal_versions (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ProposalId INTEGER NOT NULL,
    VersionNumber INTEGER NOT NULL,
    Label TEXT,
    CreatedBy TEXT,
    CreatedAt TEXT NOT NULL,
    Trigger TEXT NOT NULL,
    ContentCompressed BLOB NOT NULL,
    WordCount INTEGER NOT NULL DEFAULT 0,
    IsPinned INTEGER NOT NULL DEFAULT 0,
    IsManual INTEGER NOT NULL DEFAULT 0
))sql"});
}

}  // namespace qz::migration_versions
