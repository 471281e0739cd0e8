/*
 * Moves grant calls between GrantCall records and rows of the grant_calls table. Reads share one
 * row-to-record function, which puts up with columns an older table lacks but throws on a list or
 * deadline it cannot parse; a save turns the record into one positional list of values that serves
 * both the INSERT and the UPDATE. Lists travel as JSON text and the deadline as ISO text. The
 * methods share only the database path, whose table the constructor prepares. A draft counts as
 * unedited while its CreatedAt equals its UpdatedAt, so both stamps of a new row must come from
 * one clock reading.
 */
#include "repositories/grant_call_repository.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/record_json.h"
#include "utils/dates.h"
#include "utils/json_text.h"

namespace qz {
namespace {

QString default_organization() { return QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID); }

using store_access::text_value;

template <class List>
QString list_to_json(const List& Items) {
  return json_text::dumps_q(record_json::to_json_safe(Items));
}

// A list column: NULL or empty reads as "[]"; text that is no JSON array fails the read.
template <class List>
List list_from_column(const db::Statement& Row, const QString& Column) {
  QString Text = Row.text(Column);
  if (Text.isEmpty()) Text = QStringLiteral("[]");
  QString Reason;
  const std::optional<json_text::Json> Parsed = json_text::loads(Text, &Reason);
  // The column's name goes in front of the reason, because a row holds several JSON columns and
  // the parser knows nothing of which one it was given.
  if (!Parsed) throw RecordJsonError(Column + QStringLiteral(": ") + Reason);
  try {
    return record_json::from_json_safe<List>(*Parsed);
  } catch (const RecordJsonError& E) {
    throw RecordJsonError(Column + QStringLiteral(": ") + E.message());
  }
}

// The column's text when the row has the column and it is not empty; Fallback otherwise.
QString added_text(const db::Statement& Row, const QString& Column, const QString& Fallback) {
  // A missing column and an empty text both end as an empty string here, so a row stored with an
  // empty OrganizationId reads as the default organisation's.
  const QString Text = store_access::added_text(Row, Column).value_or(QString());
  return Text.isEmpty() ? Fallback : Text;
}

// Stored flags are 1 or 0. Any other value is set unless it is NULL, a zero number, an empty
// text or an empty blob.
bool flag_from(const db::Value& Stored) {
  if (!Stored.isValid()) return false;
  // The stored type decides what counts as empty: the integer 0 and the real 0.0 are unset, while
  // the text "0" is not empty and therefore reads as set.
  switch (Stored.typeId()) {
    case QMetaType::LongLong:
      return Stored.toLongLong() != 0;
    case QMetaType::Double:
      return Stored.toDouble() != 0.0;
    case QMetaType::QByteArray:
      return !Stored.toByteArray().isEmpty();
    default:
      return !Stored.toString().isEmpty();
  }
}

}  // namespace

GrantCallRepository::GrantCallRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_grant_call_store_schema)) {}

// Throws when a list column or the deadline cannot be parsed, so one such row fails the read it is
// part of.
GrantCall GrantCallRepository::row_to_model(const db::Statement& Row) {
  GrantCall Call;
  Call.Id = Row.integer(QStringLiteral("Id"));
  Call.Title = Row.text(QStringLiteral("Title"));
  Call.DonorName = Row.text(QStringLiteral("DonorName"));
  Call.FocusAreas = list_from_column<QStringList>(Row, QStringLiteral("FocusAreas"));
  Call.MaxFunding = Row.text(QStringLiteral("MaxFunding"));
  if (Row.has_column(QStringLiteral("MaxFundingAmount")))
    Call.MaxFundingAmount = Row.optional_real(QStringLiteral("MaxFundingAmount"));
  Call.MaxFundingCurrency = added_text(Row, QStringLiteral("MaxFundingCurrency"), QString());
  const QString Deadline = Row.text(QStringLiteral("Deadline"));
  // An empty text means no deadline. Text that is present but no date is an error rather than a
  // missing deadline: read as missing, it would be replaced by NULL at the record's next save.
  if (!Deadline.isEmpty()) {
    Call.Deadline = dates::parse_iso_date(Deadline);
    if (!Call.Deadline)
      throw RecordJsonError(QStringLiteral("Deadline: not an ISO 8601 date: '%1'").arg(Deadline));
  }
  Call.RequiredDocuments = list_from_column<QStringList>(Row, QStringLiteral("RequiredDocuments"));
  Call.Description = added_text(Row, QStringLiteral("Description"), QString());
  Call.KeyPoints = Row.text(QStringLiteral("KeyPoints"));
  Call.Checklist = list_from_column<std::vector<json_text::Json>>(Row, QStringLiteral("Checklist"));
  if (Row.has_column(QStringLiteral("Sdgs"))) Call.Sdgs = list_from_column<QStringList>(Row, QStringLiteral("Sdgs"));
  // The column test comes first, so the value is asked for only where the table has it; without
  // the column the flag is false.
  Call.IsSdgSelectionManual = Row.has_column(QStringLiteral("IsSdgSelectionManual")) &&
                              flag_from(Row.value(QStringLiteral("IsSdgSelectionManual")));
  Call.Status = Row.text(QStringLiteral("Status"));
  Call.OrganizationId = added_text(Row, QStringLiteral("OrganizationId"), default_organization());
  // A stamp that cannot be read is tolerated: the rest of the row still reads.
  const QString UpdatedAt = added_text(Row, QStringLiteral("UpdatedAt"), QString());
  if (!UpdatedAt.isEmpty()) Call.UpdatedAt = dates::parse_iso_datetime(UpdatedAt);
  return Call;
}

std::int64_t GrantCallRepository::save(const GrantCall& Call) const {
  // Read once and handed over for both CreatedAt and UpdatedAt. Two readings could fall into
  // different seconds, and a new draft would then look edited.
  const QString Now = dates::iso_seconds(QDateTime::currentDateTime());
  // Bound by position, so the order must match the column lists of both statements. These are 15
  // values; the INSERT adds CreatedAt and UpdatedAt, the UPDATE adds UpdatedAt and Id, which makes
  // 17 placeholders in each. A missing amount and a missing or invalid deadline are stored as
  // NULL, and an empty organisation becomes the default one.
  std::vector<db::Value> Values{
      text_value(Call.Title),
      text_value(Call.DonorName),
      list_to_json(Call.FocusAreas),
      text_value(Call.MaxFunding),
      Call.MaxFundingAmount ? db::Value(*Call.MaxFundingAmount) : db::Value(),
      text_value(Call.MaxFundingCurrency),
      Call.Deadline && Call.Deadline->isValid() ? db::Value(dates::iso_date(*Call.Deadline)) : db::Value(),
      list_to_json(Call.RequiredDocuments),
      text_value(Call.KeyPoints),
      list_to_json(Call.Checklist),
      text_value(Call.Status),
      Call.OrganizationId.isEmpty() ? default_organization() : Call.OrganizationId,
      text_value(Call.Description),
      list_to_json(Call.Sdgs),
      db::Value(qlonglong(Call.IsSdgSelectionManual ? 1 : 0)),
  };
  // The message is built before it is known whether the row exists, hence the value_or(0) for a
  // record that has no Id yet.
  return store_access::insert_or_update<GrantCallNotFoundError>(
      DbPath, Call.Id,
      {QStringLiteral("INSERT INTO grant_calls (Title, DonorName, FocusAreas, MaxFunding, MaxFundingAmount, "
                      "MaxFundingCurrency, Deadline, RequiredDocuments, KeyPoints, Checklist, Status, OrganizationId, "
                      "Description, Sdgs, IsSdgSelectionManual, CreatedAt, UpdatedAt) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
       QStringLiteral("UPDATE grant_calls SET Title=?, DonorName=?, FocusAreas=?, MaxFunding=?, MaxFundingAmount=?, "
                      "MaxFundingCurrency=?, Deadline=?, RequiredDocuments=?, KeyPoints=?, Checklist=?, Status=?, "
                      "OrganizationId=?, Description=?, Sdgs=?, IsSdgSelectionManual=?, UpdatedAt=? WHERE Id=?"),
       std::move(Values), Now, Now},
      QStringLiteral("The grant call could not be saved because it no longer exists in the database (id %1); it may "
                     "have been deleted. Your changes were not stored: enter them as a new grant call to keep them.")
          .arg(Call.Id.value_or(0)));
}

std::vector<GrantCall> GrantCallRepository::select(const QString& Sql, const std::vector<db::Value>& Params) const {
  return store_access::select_all(DbPath, Sql, Params, &row_to_model);
}

std::optional<GrantCall> GrantCallRepository::get_by_id(std::int64_t Id) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM grant_calls WHERE Id=?"), {qlonglong(Id)},
                                  &row_to_model);
}

std::vector<GrantCall> GrantCallRepository::list_all() const {
  return select(QStringLiteral("SELECT * FROM grant_calls ORDER BY UpdatedAt DESC"), {});
}

std::vector<GrantCall> GrantCallRepository::list_by_organization(const QString& OrganizationId) const {
  // Stamps count whole seconds, so calls made within the same second tie on CreatedAt and Id
  // settles their order.
  return select(QStringLiteral("SELECT * FROM grant_calls WHERE OrganizationId=? ORDER BY CreatedAt ASC, Id ASC"),
                {text_value(OrganizationId)});
}

std::int64_t GrantCallRepository::count_by_organization(const QString& OrganizationId) const {
  // COUNT without GROUP BY yields exactly one row, with Total 0 for an organisation that has no
  // calls, so the result can be dereferenced without a test.
  return *store_access::select_one(
      DbPath, QStringLiteral("SELECT COUNT(*) AS Total FROM grant_calls WHERE OrganizationId=?"),
      {text_value(OrganizationId)}, [](const db::Statement& Row) { return Row.integer(QStringLiteral("Total")); });
}

std::vector<GrantCall> GrantCallRepository::list_unedited_drafts(const QString& OrganizationId) const {
  // An empty organisation is replaced here just as save replaces it, so the search meets the rows
  // that save stored for such records.
  return select(QStringLiteral("SELECT * FROM grant_calls WHERE OrganizationId=? AND Status='draft' "
                               "AND CreatedAt=UpdatedAt ORDER BY Id ASC"),
                {OrganizationId.isEmpty() ? default_organization() : OrganizationId});
}

std::int64_t GrantCallRepository::delete_many(const std::vector<std::int64_t>& Ids) const {
  if (Ids.empty()) return 0;
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::int64_t Deleted = 0;
  auto Delete = Conn.prepare(QStringLiteral("DELETE FROM grant_calls WHERE Id=?"));
  for (const std::int64_t Id : Ids) {
    // The statement is prepared once and used for each id; it has to be reset after a run before
    // it takes a new parameter.
    Delete.reset();
    Delete.bind(1, qlonglong(Id)).run();
    // Counts the rows of the DELETE just run. With Ids 7, 7, 9 and both rows present it adds 1, 0
    // and 1, so the result is 2.
    Deleted += Conn.changes();
  }
  T.commit();
  return Deleted;
}

std::vector<std::int64_t> GrantCallRepository::delete_unedited_drafts(const std::vector<std::int64_t>& Ids,
                                                                      const QString& OrganizationId) const {
  std::vector<std::int64_t> Deleted;
  if (Ids.empty()) return Deleted;
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  auto Delete = Conn.prepare(QStringLiteral("DELETE FROM grant_calls WHERE Id=? AND OrganizationId=? AND "
                                            "Status='draft' AND CreatedAt=UpdatedAt"));
  const QString Organization = OrganizationId.isEmpty() ? default_organization() : OrganizationId;
  for (const std::int64_t Id : Ids) {
    Delete.reset();
    Delete.bind(1, qlonglong(Id)).bind(2, Organization).run();
    // An id goes into the result only if its DELETE removed a row. One that was edited, belongs to
    // another organisation, is no draft or came earlier in Ids changes no row and is left out.
    if (Conn.changes() > 0) Deleted.push_back(Id);
  }
  T.commit();
  return Deleted;
}

void GrantCallRepository::delete_(std::int64_t Id) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("DELETE FROM grant_calls WHERE Id=?"), {qlonglong(Id)});
  T.commit();
}

}  // namespace qz
