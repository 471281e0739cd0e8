#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "errors.h"
#include "models/ngo_profile.h"

namespace qz {

namespace db {
class Statement;
}  // namespace db

// The typed confirmation of a profile deletion did not match the organisation's name.
QZ_DECLARE_ERROR(OrganizationNameMismatchError, UserError);

// The one store of the `ngo_profiles` table: one row per organisation, the whole profile kept
// as one JSON document in DataJson. Holds only the database path; every operation opens its
// own connection and runs in one transaction, so store objects may be made freely and used
// from any thread. Database and document errors reach the caller.
class NGOProfileRepository {
 public:
  // Without a path (or with an empty one) the preferences' database is used. Creates the file's
  // folder and the table when missing.
  explicit NGOProfileRepository(const std::optional<QString>& Path = std::nullopt);

  const QString DbPath;

  std::optional<NGOProfile> get_by_organization(const QString& OrganizationId) const;
  // The stored profile, or a new blank one for the organisation, stored at once; where the data
  // folder takes no changes, the blank one unstored (a later call stores it).
  NGOProfile get_or_create(
      const QString& OrganizationId = QString::fromLatin1(ngo_profile::DEFAULT_ORGANIZATION_ID)) const;
  // Starts the organisation's profile (made when missing) from the account made at sign-up: a
  // blank name takes NgoName and a blank country takes Country; what the profile already holds,
  // and blank texts given, change nothing. True when something was written.
  bool seed_from_account(const QString& NgoName, const QString& Country,
                         const QString& OrganizationId = QString::fromLatin1(ngo_profile::DEFAULT_ORGANIZATION_ID)) const;
  // Every profile, oldest row first.
  std::vector<NGOProfile> list_all() const;
  // The organisation of every row, in the order the database yields them.
  QStringList list_organization_ids() const;
  // Writes the profile into its organisation's row (inserted when missing) and returns that
  // row's id; the record's own Id plays no part and the record is not changed.
  std::int64_t save(const NGOProfile& Profile) const;
  // Deletes the organisation's profile when ConfirmationNgoName equals its NGOName, both
  // stripped of white space (case counts). False when the organisation has no profile; raises
  // OrganizationNameMismatchError, deleting nothing, when the names differ.
  bool delete_(const QString& OrganizationId, const QString& ConfirmationNgoName) const;

 private:
  static NGOProfile row_to_model(const db::Statement& Row);
};

// What may be read of an NGOProfileRepository, and nothing that writes (its writes are const
// members, so even a const store writes): the open proposal hands its store out so and stays the
// one writer of the rows. It has no get_or_create, which stores a missing profile: a reader gets
// none for it. A view reads through the store it is made from, which outlives it.
class NGOProfileReads {
 public:
  explicit NGOProfileReads(const NGOProfileRepository& Store) : DbPath(Store.DbPath), store_(Store) {}

  const QString& DbPath;

  std::optional<NGOProfile> get_by_organization(const QString& OrganizationId) const {
    return store_.get_by_organization(OrganizationId);
  }
  std::vector<NGOProfile> list_all() const { return store_.list_all(); }
  QStringList list_organization_ids() const { return store_.list_organization_ids(); }

 private:
  const NGOProfileRepository& store_;
};

}  // namespace qz
