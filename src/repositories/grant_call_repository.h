#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

#include "errors.h"
#include "models/grant_call.h"

namespace qz {

namespace db {
class Statement;
}  // namespace db

// A save addressed a grant call whose row no longer exists; the edits were not stored.
QZ_DECLARE_ERROR(GrantCallNotFoundError, UserError);

// The one store of the `grant_calls` table, one row per call, each scoped to an organisation.
// Holds only the database path; every operation opens its own connection and runs in one
// transaction, so store objects may be made freely and used from any thread. Database and
// parsing errors reach the caller.
class GrantCallRepository {
 public:
  // Without a path (or with an empty one) the preferences' database is used. Creates the file's
  // folder, the table, every column an older table lacks and the organisation index.
  explicit GrantCallRepository(const std::optional<QString>& Path = std::nullopt);

  const QString DbPath;

  // Inserts when the record has no Id, else updates that row (CreatedAt stays); returns the
  // row's id. The record is not changed. Raises GrantCallNotFoundError when the Id names no row.
  std::int64_t save(const GrantCall& Call) const;
  // Any organisation's call.
  std::optional<GrantCall> get_by_id(std::int64_t Id) const;
  // Every organisation's calls, most recently saved first.
  std::vector<GrantCall> list_all() const;
  // The organisation's calls, oldest first (then by id). The id is matched exactly: an empty
  // one matches only rows stored with an empty organisation.
  std::vector<GrantCall> list_by_organization(
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const;
  std::int64_t count_by_organization(
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const;
  // The organisation's drafts never saved again after their insert, in id order; an empty
  // organisation means the default one.
  std::vector<GrantCall> list_unedited_drafts(
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const;
  // Deletes the given ids (duplicates allowed) in one transaction; returns how many rows went.
  // No ids: returns 0 without opening the database.
  std::int64_t delete_many(const std::vector<std::int64_t>& Ids) const;
  // Deletes, in one transaction, those of Ids that are still the organisation's drafts never
  // saved again after their insert (the test of list_unedited_drafts made inside the DELETE, so a
  // draft saved in between stays); returns the ids that went, in the order given. No ids:
  // returns none without opening the database.
  std::vector<std::int64_t> delete_unedited_drafts(
      const std::vector<std::int64_t>& Ids,
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const;
  // A missing id deletes nothing.
  void delete_(std::int64_t Id) const;

 private:
  static GrantCall row_to_model(const db::Statement& Row);
  std::vector<GrantCall> select(const QString& Sql, const std::vector<QVariant>& Params) const;
};

// What may be read of a GrantCallRepository, and nothing that writes (its writes are const
// members, so even a const store writes): the open proposal hands its store out so and stays the
// one writer of the rows. A view reads through the store it is made from, which outlives it.
class GrantCallReads {
 public:
  explicit GrantCallReads(const GrantCallRepository& Store) : DbPath(Store.DbPath), store_(Store) {}

  const QString& DbPath;

  std::optional<GrantCall> get_by_id(std::int64_t Id) const { return store_.get_by_id(Id); }
  std::vector<GrantCall> list_all() const { return store_.list_all(); }
  std::vector<GrantCall> list_by_organization(
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const {
    return store_.list_by_organization(OrganizationId);
  }
  std::int64_t count_by_organization(
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const {
    return store_.count_by_organization(OrganizationId);
  }
  std::vector<GrantCall> list_unedited_drafts(
      const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) const {
    return store_.list_unedited_drafts(OrganizationId);
  }

 private:
  const GrantCallRepository& store_;
};

}  // namespace qz
