/*
 * Keeps each organisation's profile as one JSON document in its row of ngo_profiles. The
 * organisation, not the record's Id, is the key: a save looks up the organisation's row inside its
 * transaction and then updates it or inserts a new one. On reading, the row's own columns override
 * what the document says. Asking for a profile with get_or_create may write, since it saves a
 * blank one where none exists, and seeding from an account builds on that before it fills blank
 * fields.
 */
#include "repositories/ngo_profile_repository.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"
#include "utils/json_text.h"
#include "utils/text.h"

namespace qz {
namespace {

// The stored document: one line, ", " and ": ", members in field order, pure ASCII.
QString to_data_json(const NGOProfile& Profile) {
  return json_text::dumps_q(record_json::to_json_safe(Profile));
}

using store_access::text_value;

}  // namespace

NGOProfileRepository::NGOProfileRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_ngo_profile_store_schema)) {}

NGOProfile NGOProfileRepository::row_to_model(const db::Statement& Row) {
  QString Reason;
  const std::optional<json_text::Json> Document = json_text::loads(Row.text(QStringLiteral("DataJson")), &Reason);
  if (!Document) throw RecordJsonError(QStringLiteral("DataJson: ") + Reason);
  NGOProfile Profile = record_json::from_json_safe<NGOProfile>(*Document);
  // The document is serialised before a new row has its id, so only the column is sure to hold it.
  Profile.Id = Row.integer(QStringLiteral("Id"));
  // The row's column decides the organisation: a document that lacks the member must not turn
  // into the default organisation's profile, which its next save would then overwrite.
  Profile.OrganizationId = Row.text(QStringLiteral("OrganizationId"));
  return Profile;
}

std::optional<NGOProfile> NGOProfileRepository::get_by_organization(const QString& OrganizationId) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM ngo_profiles WHERE OrganizationId=?"),
                                  {text_value(OrganizationId)}, &row_to_model);
}

NGOProfile NGOProfileRepository::get_or_create(const QString& OrganizationId) const {
  if (std::optional<NGOProfile> Stored = get_by_organization(OrganizationId)) return std::move(*Stored);
  NGOProfile Profile;
  Profile.OrganizationId = OrganizationId;
  try {
    // When the save is refused by the folder, this assignment does not happen and the Id stays as
    // a new NGOProfile has it.
    Profile.Id = save(Profile);
  } catch (const db::DbError& Error) {
    // Where nothing can be saved the organisation reads as a blank profile, not stored: asking
    // to read it must not fail, and the first call once the folder takes changes stores it.
    if (!store_access::is_refused_by_folder(Error, DbPath)) throw;
  }
  return Profile;
}

bool NGOProfileRepository::seed_from_account(const QString& NgoName, const QString& Country,
                                             const QString& OrganizationId) const {
  const QString Name = text::strip(NgoName);
  const QString Place = text::strip(Country);
  // Returns before get_or_create, so blank input does not leave a blank profile behind in the
  // database.
  if (Name.isEmpty() && Place.isEmpty()) return false;
  NGOProfile Profile = get_or_create(OrganizationId);
  bool IsChanged = false;
  // Only a field that is blank after stripping is filled. With NgoName " Aid ", a stored name of
  // two spaces becomes "Aid", while a stored "Relief" stays.
  if (!Name.isEmpty() && text::strip(Profile.NGOName).isEmpty()) {
    Profile.NGOName = Name;
    IsChanged = true;
  }
  if (!Place.isEmpty() && text::strip(Profile.Country).isEmpty()) {
    Profile.Country = Place;
    IsChanged = true;
  }
  // Without a change nothing is written and UpdatedAt stays as it was. An error of this save
  // reaches the caller, even one of the kind that get_or_create passes over.
  if (IsChanged) save(Profile);
  return IsChanged;
}

std::vector<NGOProfile> NGOProfileRepository::list_all() const {
  return store_access::select_all(DbPath, QStringLiteral("SELECT * FROM ngo_profiles ORDER BY Id"), {}, &row_to_model);
}

QStringList NGOProfileRepository::list_organization_ids() const {
  QStringList Out;
  // Reads only the one column and parses no document, so a row whose DataJson cannot be read is
  // still listed.
  for (QString& Id : store_access::select_all(DbPath, QStringLiteral("SELECT OrganizationId FROM ngo_profiles"), {},
                                              [](const db::Statement& Row) {
                                                return Row.text(QStringLiteral("OrganizationId"));
                                              }))
    Out << std::move(Id);
  return Out;
}

std::int64_t NGOProfileRepository::save(const NGOProfile& Profile) const {
  const QString Now = dates::iso_seconds(QDateTime::currentDateTime());
  // Serialised before the database is opened, so the transaction spans only the lookup and the
  // write.
  const QString Document = to_data_json(Profile);
  const db::Value Organization = text_value(Profile.OrganizationId);
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::optional<std::int64_t> Found;
  {
    // The inner block ends this SELECT before the row is written and the transaction committed, so
    // no read is left pending on the table.
    auto Row = Conn.prepare(QStringLiteral("SELECT Id FROM ngo_profiles WHERE OrganizationId=?"));
    Row.bind(1, Organization);
    if (Row.step()) Found = Row.integer(QStringLiteral("Id"));
  }
  std::int64_t Id = 0;
  if (!Found) {
    // CreatedAt is set only here. The UPDATE below leaves it alone, so it keeps the time of the
    // organisation's first save.
    Conn.run(QStringLiteral("INSERT INTO ngo_profiles (OrganizationId, DataJson, CreatedAt, UpdatedAt) "
                            "VALUES (?, ?, ?, ?)"),
             {Organization, Document, Now, Now});
    Id = Conn.last_insert_rowid();
  } else {
    Id = *Found;
    Conn.run(QStringLiteral("UPDATE ngo_profiles SET DataJson=?, UpdatedAt=? WHERE Id=?"),
             {Document, Now, qlonglong(Id)});
  }
  T.commit();
  return Id;
}

bool NGOProfileRepository::delete_(const QString& OrganizationId, const QString& ConfirmationNgoName) const {
  // The name to compare with lies inside the document, so the whole profile is read first. A
  // document that cannot be parsed throws here, and the row stays.
  const std::optional<NGOProfile> Profile = get_by_organization(OrganizationId);
  if (!Profile) return false;
  if (text::strip(ConfirmationNgoName) != text::strip(Profile->NGOName))
    throw OrganizationNameMismatchError(
        QStringLiteral("Typed name does not match the organization name on this profile."));
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("DELETE FROM ngo_profiles WHERE OrganizationId=?"), {text_value(OrganizationId)});
  T.commit();
  return true;
}

}  // namespace qz
