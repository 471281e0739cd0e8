#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "errors.h"
#include "models/proposal.h"

namespace qz {

namespace db {
class Connection;
class Statement;
}  // namespace db

// Only manual snapshots may be deleted.
QZ_DECLARE_ERROR(VersionNotDeletableError, UserError);
// A save addressed a proposal whose row no longer exists; the edits were not stored.
QZ_DECLARE_ERROR(ProposalNotFoundError, UserError);
// A version whose stored snapshot cannot be read was asked to be restored.
QZ_DECLARE_ERROR(VersionDamagedError, UserError);
// An argument the store cannot act on (an unsaved proposal to snapshot, a missing restore source).
QZ_DECLARE_ERROR(ProposalArgumentError, Error);

// The one store of the `proposals` and `proposal_versions` tables. Holds only the database path:
// every operation opens its own connection and runs in one transaction, so store objects may be
// made freely and used from any thread.
class ProposalRepository {
 public:
  // Without a path (or with an empty one) the preferences' database is used. Creates the file's
  // folder, both tables and any column an older `proposals` lacks; database errors propagate.
  explicit ProposalRepository(const std::optional<QString>& Path = std::nullopt);

  // The database path in use.
  const QString DbPath;

  // What a save stored, which a caller that saves the same record again keeps in it (as the
  // record's UpdatedAt and StoredContentDigest).
  struct Saved {
    QString UpdatedAt;
    QByteArray ContentDigest;
  };
  // Inserts when the record has no Id, else updates that row; returns the row's id. The record is
  // not changed; Stored (when given) receives what the row now holds. Raises ProposalNotFoundError
  // when the Id names no row.
  // An update that would replace stored content changed since the record was read (or last
  // saved) first keeps that content as an automatic version (VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE),
  // in the same transaction, and logs it: the newer work stays in the history. The change is told
  // by the record's StoredContentDigest, so a write in the same second or one that left UpdatedAt
  // alone counts too; a record without the digest (one built from a listing) is told by its
  // UpdatedAt, and one with neither is saved as it is.
  std::int64_t save(const Proposal& Record, Saved* Stored = nullptr) const;
  // As save; then the record takes the row's Id and what was stored, so that its next save tells
  // its own earlier write from one made elsewhere since.
  std::int64_t save_in_place(Proposal& Record) const;
  // The StoredContentDigest of a record whose stored content is ContentHtml.
  static QByteArray content_digest(const QString& ContentHtml);
  std::optional<Proposal> get_by_id(std::int64_t Id) const;
  // Of the proposals linked to the grant call, the one saved last.
  std::optional<Proposal> get_by_grant_call_id(std::int64_t GrantCallId) const;
  // For each of the grant calls that has linked proposals, the one saved last (as
  // get_by_grant_call_id), read in one pass.
  std::map<std::int64_t, Proposal> latest_by_grant_call_ids(const std::vector<std::int64_t>& GrantCallIds) const;
  // The same choice of proposal, reading of it only Id, GrantCallId, UpdatedAt and ContentHtml:
  // the rest keeps the record's defaults. Only the chosen proposals' content is read, and none of
  // it is sorted.
  std::map<std::int64_t, Proposal> latest_contents_by_grant_call_ids(const std::vector<std::int64_t>& GrantCallIds) const;
  // What a visit of the latest proposals tells of one before its content is read.
  struct LinkedContent {
    std::int64_t GrantCallId = 0;
    std::int64_t ProposalId = 0;
    QString UpdatedAt;
    // The stored ContentHtml's length in UTF-8 bytes (the ContentBytes column the table's
    // triggers keep in step with every write of the content).
    std::int64_t ContentBytes = 0;
  };
  // The same proposals, each first offered to Wants; those it wants are read one at a time and
  // handed to Visit with their ContentHtml as stored (UTF-8; a copy of it shares the bytes, so a
  // caller may keep it past the call without copying them), so a caller that needs only something
  // computed from each content never holds them all at once, and one that kept it from an earlier
  // read reads none of it again.
  void visit_latest_contents_by_grant_call_ids(
      const std::vector<std::int64_t>& GrantCallIds, const std::function<bool(const LinkedContent&)>& Wants,
      const std::function<void(const LinkedContent&, const QByteArray& ContentHtmlUtf8)>& Visit) const;

  // Writes to proposal rows made by this process, counted across every store: the count now. A
  // caller keeping something computed from a row takes it before the read, and the row is as it
  // was read while last_write_of(ProposalId) is not above it. Every write through a store (a
  // save, a restore, a deletion, the import plan) counts once it is committed.
  static std::uint64_t writes_so_far();
  // The count just after this process's last write to the row in this database; 0 before any.
  std::uint64_t last_write_of(std::int64_t ProposalId) const;
  // How many proposals the organisation has, whatever their status.
  std::int64_t count_for_organization(const QString& OrganizationId) const;
  // The same count for every organisation that has proposals, in one read.
  std::map<QString, std::int64_t> counts_by_organization() const;
  // Newest UpdatedAt first, proposals saved in the same second by id; an empty organisation lists
  // every organisation's proposals.
  std::vector<Proposal> list_all(const QString& OrganizationId = {}) const;
  // As list_all, in the same order, reading only what a listing shows: Id, OrganizationId,
  // GrantCallId, Title, DonorName, Status, CreatedAt and UpdatedAt. The content and every other
  // field keep the record's defaults, so a long document costs nothing here.
  std::vector<Proposal> list_headings(const QString& OrganizationId = {}) const;
  // For each of the organisations in turn, the first Limit of its list_headings, in that order;
  // read on one connection.
  std::vector<Proposal> latest_headings(const QStringList& OrganizationIds, std::size_t Limit) const;
  // Deletes the organisation's proposals and their snapshots in one transaction; returns the ids.
  // An empty organisation means the default one.
  std::vector<std::int64_t> delete_for_organization(
      const QString& OrganizationId = QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID)) const;
  // Stores the import plan alone; UpdatedAt and so the listing order stay. Raises
  // ProposalNotFoundError when the id names no row.
  void update_import_plan(std::int64_t ProposalId, const QString& PlanJson) const;

  // Version history.
  ProposalVersion create_version(const Proposal& Record, const QString& Label, const QString& Trigger,
                                 const QString& CreatedBy, bool IsManual = false, bool IsPinned = false) const;
  // Highest VersionNumber first. A snapshot whose stored content cannot be read is listed with
  // IsDamaged set and empty content; the others read as usual.
  std::vector<ProposalVersion> list_versions(std::int64_t ProposalId) const;
  std::optional<ProposalVersion> get_version(std::int64_t VersionId) const;
  void rename_version(std::int64_t VersionId, const QString& NewLabel) const;
  void set_pinned(std::int64_t VersionId, bool IsPinned) const;
  // Raises VersionNotDeletableError for an automatic snapshot; a missing id does nothing.
  void delete_version(std::int64_t VersionId) const;
  // Snapshots the current content, puts the version's content into the proposal, saves it and
  // snapshots the result; returns the restored proposal. Raises ProposalArgumentError when the
  // proposal or the version is missing or the version belongs to another proposal, and
  // VersionDamagedError, changing nothing, when the version's snapshot cannot be read.
  Proposal restore_version(std::int64_t ProposalId, std::int64_t VersionId, const QString& CreatedBy) const;

 private:
  static Proposal row_to_proposal(const db::Statement& Row);
  static Proposal row_to_heading(const db::Statement& Row);
  static ProposalVersion row_to_version(const db::Statement& Row);
  // Inserts one snapshot of ContentHtml on Conn, inside the caller's transaction: its id, number
  // and word count.
  static std::tuple<std::int64_t, std::int64_t, std::int64_t> insert_version(db::Connection& Conn, std::int64_t ProposalId,
                                                              const QString& ContentHtml, const QString& Label,
                                                              const QString& Trigger, const QString& CreatedBy,
                                                              const QString& CreatedAt, bool IsManual, bool IsPinned);
  void prune_auto_versions(std::int64_t ProposalId) const;
  // Counts a committed write to each of the rows.
  void count_writes(const std::vector<std::int64_t>& ProposalIds) const;
};

// What may be read of a ProposalRepository, and nothing that writes (its writes are const
// members, so even a const store writes): the open proposal hands its store out so and stays the
// one writer of its rows. A view reads through the store it is made from, which outlives it.
class ProposalReads {
 public:
  explicit ProposalReads(const ProposalRepository& Store) : DbPath(Store.DbPath), store_(Store) {}

  const QString& DbPath;

  using LinkedContent = ProposalRepository::LinkedContent;
  std::optional<Proposal> get_by_id(std::int64_t Id) const { return store_.get_by_id(Id); }
  std::optional<Proposal> get_by_grant_call_id(std::int64_t GrantCallId) const {
    return store_.get_by_grant_call_id(GrantCallId);
  }
  std::map<std::int64_t, Proposal> latest_by_grant_call_ids(const std::vector<std::int64_t>& GrantCallIds) const {
    return store_.latest_by_grant_call_ids(GrantCallIds);
  }
  std::map<std::int64_t, Proposal> latest_contents_by_grant_call_ids(
      const std::vector<std::int64_t>& GrantCallIds) const {
    return store_.latest_contents_by_grant_call_ids(GrantCallIds);
  }
  void visit_latest_contents_by_grant_call_ids(
      const std::vector<std::int64_t>& GrantCallIds, const std::function<bool(const LinkedContent&)>& Wants,
      const std::function<void(const LinkedContent&, const QByteArray& ContentHtmlUtf8)>& Visit) const {
    store_.visit_latest_contents_by_grant_call_ids(GrantCallIds, Wants, Visit);
  }
  std::uint64_t last_write_of(std::int64_t ProposalId) const { return store_.last_write_of(ProposalId); }
  std::int64_t count_for_organization(const QString& OrganizationId) const {
    return store_.count_for_organization(OrganizationId);
  }
  std::map<QString, std::int64_t> counts_by_organization() const { return store_.counts_by_organization(); }
  std::vector<Proposal> list_all(const QString& OrganizationId = {}) const { return store_.list_all(OrganizationId); }
  std::vector<Proposal> list_headings(const QString& OrganizationId = {}) const {
    return store_.list_headings(OrganizationId);
  }
  std::vector<Proposal> latest_headings(const QStringList& OrganizationIds, std::size_t Limit) const {
    return store_.latest_headings(OrganizationIds, Limit);
  }
  std::vector<ProposalVersion> list_versions(std::int64_t ProposalId) const { return store_.list_versions(ProposalId); }
  std::optional<ProposalVersion> get_version(std::int64_t VersionId) const { return store_.get_version(VersionId); }

 private:
  const ProposalRepository& store_;
};

// What the version history changes of a ProposalRepository, and nothing else: the label, the pin
// and the deletion of a version, beside reading the list. The open proposal hands it out so; a
// restore changes the record, so the open proposal makes it itself. A view works through the
// store it is made from, which outlives it.
class ProposalVersionEdits {
 public:
  explicit ProposalVersionEdits(const ProposalRepository& Store) : DbPath(Store.DbPath), store_(&Store) {}

  const QString DbPath;

  std::vector<ProposalVersion> list_versions(std::int64_t ProposalId) const { return store_->list_versions(ProposalId); }
  void rename_version(std::int64_t VersionId, const QString& NewLabel) const {
    store_->rename_version(VersionId, NewLabel);
  }
  void set_pinned(std::int64_t VersionId, bool IsPinned) const { store_->set_pinned(VersionId, IsPinned); }
  void delete_version(std::int64_t VersionId) const { store_->delete_version(VersionId); }

 private:
  const ProposalRepository* store_;
};

}  // namespace qz
