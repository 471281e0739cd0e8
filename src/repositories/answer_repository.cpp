/*
 * Keeps reusable answer snippets in the answer_snippets table and finds them again by
 * organisation, text, section or tag. The listing methods build their SQL and its parameter list
 * side by side and turn rows into records through read_snippet, while the methods that change rows
 * open a connection and work inside one transaction. Saving also stores a plain-text copy of the
 * body, which is what a text search reads. Listings belong to one organisation; get, delete_ and
 * record_use go by row id alone.
 */
#include "repositories/answer_repository.h"

#include <QDateTime>

#include <algorithm>

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"

namespace qz {

namespace {

// Reads columns by name, so it needs every column named here in the result. BodyText is left out
// because save derives it afresh from BodyHtml.
AnswerSnippet read_snippet(const db::Statement& Row) {
  AnswerSnippet S;
  S.Id = Row.integer(QStringLiteral("Id"));
  S.OrganizationId = Row.text(QStringLiteral("OrganizationId"));
  S.Label = Row.text(QStringLiteral("Label"));
  S.BodyHtml = Row.text(QStringLiteral("BodyHtml"));
  S.SectionKey = Row.text(QStringLiteral("SectionKey"));
  S.Tags = answer_snippet::tags_from_text(Row.text(QStringLiteral("Tags")));
  S.UsedCount = int(Row.integer(QStringLiteral("UsedCount")));
  S.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
  S.UpdatedAt = Row.text(QStringLiteral("UpdatedAt"));
  return S;
}

// The writer's text as a LIKE pattern of its own characters: wildcards typed are literal.
QString like_term(const QString& SearchText) {
  QString Escaped = SearchText;
  // The backslash has to be doubled first. Done last, it would also double the ones added for %
  // and _, turning "50%" into "50\\%", a literal backslash followed by a live wildcard. In this
  // order "50%" becomes "%50\%%".
  Escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  Escaped.replace(QStringLiteral("%"), QStringLiteral("\\%"));
  Escaped.replace(QStringLiteral("_"), QStringLiteral("\\_"));
  return QStringLiteral("%") + Escaped + QStringLiteral("%");
}

// UpdatedAt is kept to the second, so Id settles ties and keeps the order stable.
const char* const LIST_ORDER = " ORDER BY UsedCount DESC, UpdatedAt DESC, Id DESC";
// The comparison gives 0 for a snippet with a section and 1 for one without, so those with a
// section come first.
const char* const MATCH_ORDER = " ORDER BY (SectionKey = '') ASC, UsedCount DESC, UpdatedAt DESC, Id DESC";
// The brackets keep the OR terms together; without them a match on Tags or BodyText would bypass
// the organisation condition before it.
const char* const SEARCH_CONDITION =
    " AND (Label LIKE ? ESCAPE '\\' OR Tags LIKE ? ESCAPE '\\' OR BodyText LIKE ? ESCAPE '\\')";

// Absent and empty search text both mean no condition. Call it at the point where its placeholders
// fall in the statement, since values are bound by position.
void add_search(QString& Sql, std::vector<db::Value>& Params, const std::optional<QString>& SearchText) {
  if (!SearchText || SearchText->isEmpty()) return;
  Sql += QLatin1String(SEARCH_CONDITION);
  const QString Term = like_term(*SearchText);
  // One copy for each of the three placeholders in SEARCH_CONDITION.
  Params.insert(Params.end(), {Term, Term, Term});
}

// Code-point order: QString's own comparison orders UTF-16 units, which puts characters beyond
// the basic plane before some within it.
bool code_point_less(const QString& A, const QString& B) { return A.toStdU32String() < B.toStdU32String(); }

}  // namespace

AnswerRepository::AnswerRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_answer_store_schema)) {}

int AnswerRepository::count(const QString& OrganizationId) const {
  return store_access::with_rows(
      DbPath, QStringLiteral("SELECT COUNT(*) AS Total FROM answer_snippets WHERE OrganizationId = ?"),
      {store_access::text_value(OrganizationId)},
      [](db::Statement& Row) { return Row.step() ? int(Row.integer(QStringLiteral("Total"))) : 0; });
}

// An empty SearchText or Tag filters nothing, but an empty SectionKey that is present selects the
// snippets without a section; pass no value to get all sections.
std::vector<AnswerSnippet> AnswerRepository::list_snippets(const QString& OrganizationId,
                                                           const std::optional<QString>& SearchText,
                                                           const std::optional<QString>& SectionKey,
                                                           const std::optional<QString>& Tag) const {
  QString Sql = QStringLiteral("SELECT * FROM answer_snippets WHERE OrganizationId = ?");
  std::vector<db::Value> Params{store_access::text_value(OrganizationId)};
  add_search(Sql, Params, SearchText);
  if (SectionKey) {
    Sql += QStringLiteral(" AND SectionKey = ?");
    Params.push_back(store_access::text_value(*SectionKey));
  }
  if (Tag && !Tag->isEmpty()) {
    Sql += QStringLiteral(" AND Tags LIKE ? ESCAPE '\\'");
    // The tag is looked for as a piece of the stored Tags text, with any % or _ in it taken
    // literally.
    Params.push_back(like_term(*Tag));
  }
  Sql += QLatin1String(LIST_ORDER);
  return store_access::select_all(DbPath, Sql, Params, read_snippet);
}

QStringList AnswerRepository::all_tags(const QString& OrganizationId) const {
  const std::vector<QString> Texts = store_access::select_all(
      DbPath, QStringLiteral("SELECT Tags FROM answer_snippets WHERE OrganizationId = ? AND Tags <> ''"),
      {store_access::text_value(OrganizationId)}, [](const db::Statement& Row) { return Row.text(QStringLiteral("Tags")); });
  QStringList Tags;
  // One row's text can hold several tags, so duplicates can only be dropped after splitting, not
  // by the query.
  for (const QString& Text : Texts)
    for (const QString& Tag : answer_snippet::tags_from_text(Text))
      if (!Tags.contains(Tag)) Tags << Tag;
  std::sort(Tags.begin(), Tags.end(), code_point_less);
  return Tags;
}

QStringList AnswerRepository::section_keys(const QString& OrganizationId) const {
  const std::vector<QString> Keys = store_access::select_all(
      DbPath,
      QStringLiteral("SELECT DISTINCT SectionKey FROM answer_snippets WHERE OrganizationId = ? AND SectionKey <> '' "
                     "ORDER BY SectionKey"),
      {store_access::text_value(OrganizationId)},
      [](const db::Statement& Row) { return Row.text(QStringLiteral("SectionKey")); });
  return QStringList(Keys.begin(), Keys.end());
}

// An id that matches no row deletes nothing and raises no error here, unlike an update in save.
void AnswerRepository::delete_(qint64 SnippetId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("DELETE FROM answer_snippets WHERE Id = ?"), {SnippetId});
  T.commit();
}

std::optional<AnswerSnippet> AnswerRepository::get(qint64 SnippetId) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM answer_snippets WHERE Id = ?"),
                                  {SnippetId}, read_snippet);
}

// The first group holds the snippets that match the section, the second all the others; both keep
// the query's order. With an empty SectionKey everything lands in the second group.
std::pair<std::vector<AnswerSnippet>, std::vector<AnswerSnippet>> AnswerRepository::snippets_for_section(
    const QString& OrganizationId, const QString& SectionKey, const std::optional<QString>& SearchText) const {
  QString Sql = QStringLiteral("SELECT * FROM answer_snippets WHERE OrganizationId = ?");
  std::vector<db::Value> Params{store_access::text_value(OrganizationId)};
  add_search(Sql, Params, SearchText);
  Sql += QLatin1String(MATCH_ORDER);
  std::pair<std::vector<AnswerSnippet>, std::vector<AnswerSnippet>> Groups;
  // The loop owns the returned list, so its records can be moved out instead of copied.
  for (AnswerSnippet& S : store_access::select_all(DbPath, Sql, Params, read_snippet)) {
    if (!SectionKey.isEmpty() && S.matches_section(SectionKey))
      Groups.first.push_back(std::move(S));
    else
      Groups.second.push_back(std::move(S));
  }
  return Groups;
}

// A snippet without an Id is inserted, one with an Id updated. The caller's record is changed only
// after the commit, so a save that throws earlier leaves it as it was.
AnswerSnippet& AnswerRepository::save(AnswerSnippet& Snippet) const {
  // Read once, so a new snippet without a creation time gets identical CreatedAt and UpdatedAt.
  const QString Now = dates::iso_seconds(QDateTime::currentDateTime());
  const QString BodyText = answer_snippet::html_to_plain_text(Snippet.BodyHtml);
  const QString Tags = answer_snippet::tags_to_text(Snippet.Tags);
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::optional<qint64> NewId;
  QString Created = Snippet.CreatedAt;
  if (!Snippet.Id) {
    if (Created.isEmpty()) Created = Now;
    Conn.run(QStringLiteral("INSERT INTO answer_snippets (OrganizationId, Label, BodyHtml, BodyText, SectionKey, Tags, "
                            "UsedCount, CreatedAt, UpdatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {store_access::text_value(Snippet.OrganizationId), store_access::text_value(Snippet.Label),
              store_access::text_value(Snippet.BodyHtml), store_access::text_value(BodyText),
              store_access::text_value(Snippet.SectionKey), store_access::text_value(Tags), Snippet.UsedCount, Created,
              Now});
    // Must be read on this connection before it inserts anything else.
    NewId = Conn.last_insert_rowid();
  } else {
    // UsedCount is left out on purpose of the column list: a record read at 3 uses would otherwise
    // undo later counts from record_use. OrganizationId and CreatedAt also stay as stored.
    Conn.run(QStringLiteral("UPDATE answer_snippets SET Label = ?, BodyHtml = ?, BodyText = ?, SectionKey = ?, Tags = ?, "
                            "UpdatedAt = ? WHERE Id = ?"),
             {store_access::text_value(Snippet.Label), store_access::text_value(Snippet.BodyHtml),
              store_access::text_value(BodyText), store_access::text_value(Snippet.SectionKey),
              store_access::text_value(Tags), Now, *Snippet.Id});
    // An update of a row deleted meanwhile would report success and lose the writer's text.
    store_access::require_changed_row<AnswerNotFoundError>(
        Conn, QString::fromUtf8(answer_repository::ANSWER_NOT_FOUND_MESSAGE));
  }
  T.commit();
  if (NewId) {
    Snippet.Id = NewId;
    Snippet.CreatedAt = Created;
  }
  Snippet.UpdatedAt = Now;
  return Snippet;
}

// Returns the new count, or 0 when no row has this id. UpdatedAt is not touched, so a use does not
// count as an edit in the listings.
int AnswerRepository::record_use(qint64 SnippetId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  // The database adds the one itself, so the result does not depend on a count read earlier: a
  // stored 4 becomes 5.
  Conn.run(QStringLiteral("UPDATE answer_snippets SET UsedCount = UsedCount + 1 WHERE Id = ?"), {SnippetId});
  int Count = 0;
  if (Conn.changes() > 0) {
    // Read back before the commit, in the same transaction as the increment, so the count returned
    // belongs to this use.
    db::Statement Row = Conn.prepare(QStringLiteral("SELECT UsedCount FROM answer_snippets WHERE Id = ?"));
    Row.bind_all({SnippetId});
    if (Row.step()) Count = int(Row.integer(QStringLiteral("UsedCount")));
  }
  T.commit();
  return Count;
}

}  // namespace qz
