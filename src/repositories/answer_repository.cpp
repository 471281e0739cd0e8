#include "repositories/answer_repository.h"

#include <QDateTime>

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"

namespace qz {

namespace {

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
  Escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  Escaped.replace(QStringLiteral("%"), QStringLiteral("\\%"));
  Escaped.replace(QStringLiteral("_"), QStringLiteral("\\_"));
  return QStringLiteral("%") + Escaped + QStringLiteral("%");
}

}  // namespace

AnswerRepository::AnswerRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_answer_store_schema)) {}

std::optional<AnswerSnippet> AnswerRepository::get(std::int64_t SnippetId) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM answer_snippets WHERE Id = ?"),
                                  {qlonglong(SnippetId)}, read_snippet);
}

std::pair<std::vector<AnswerSnippet>, std::vector<AnswerSnippet>> AnswerRepository::snippets_for_section(
    const QString& OrganizationId, const QString& SectionKey, const std::optional<QString>& SearchText) const {
  QString Sql = QStringLiteral("SELECT * FROM answer_snippets WHERE OrganizationId = ?");
  std::vector<db::Value> Params{store_access::text_value(OrganizationId)};
  if (SearchText && !SearchText->isEmpty()) {
    Sql += QStringLiteral(" AND (Label LIKE ? ESCAPE '\\' OR Tags LIKE ? ESCAPE '\\' OR BodyText LIKE ? ESCAPE '\\')");
    const QString Term = like_term(*SearchText);
    Params.insert(Params.end(), {Term, Term, Term});
  }
  Sql += QStringLiteral(" ORDER BY (SectionKey = '') ASC, UsedCount DESC, UpdatedAt DESC, Id DESC");
  std::pair<std::vector<AnswerSnippet>, std::vector<AnswerSnippet>> Groups;
  for (AnswerSnippet& S : store_access::select_all(DbPath, Sql, Params, read_snippet)) {
    if (!SectionKey.isEmpty() && S.matches_section(SectionKey))
      Groups.first.push_back(std::move(S));
    else
      Groups.second.push_back(std::move(S));
  }
  return Groups;
}

AnswerSnippet& AnswerRepository::save(AnswerSnippet& Snippet) const {
  const QString Now = dates::iso_seconds(QDateTime::currentDateTime());
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  const QString BodyText = answer_snippet::html_to_plain_text(Snippet.BodyHtml);
  const QString Tags = answer_snippet::tags_to_text(Snippet.Tags);
  if (!Snippet.Id) {
    const QString Created = Snippet.CreatedAt.isEmpty() ? Now : Snippet.CreatedAt;
    Conn.run(QStringLiteral("INSERT INTO answer_snippets (OrganizationId, Label, BodyHtml, BodyText, SectionKey, Tags, "
                            "UsedCount, CreatedAt, UpdatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {store_access::text_value(Snippet.OrganizationId), store_access::text_value(Snippet.Label),
              store_access::text_value(Snippet.BodyHtml), store_access::text_value(BodyText),
              store_access::text_value(Snippet.SectionKey), store_access::text_value(Tags), Snippet.UsedCount, Created,
              Now});
    Snippet.Id = Conn.last_insert_rowid();
    Snippet.CreatedAt = Created;
  } else {
    Conn.run(QStringLiteral("UPDATE answer_snippets SET Label = ?, BodyHtml = ?, BodyText = ?, SectionKey = ?, Tags = ?, "
                            "UpdatedAt = ? WHERE Id = ?"),
             {store_access::text_value(Snippet.Label), store_access::text_value(Snippet.BodyHtml),
              store_access::text_value(BodyText), store_access::text_value(Snippet.SectionKey),
              store_access::text_value(Tags), Now, qlonglong(*Snippet.Id)});
  }
  Snippet.UpdatedAt = Now;
  T.commit();
  return Snippet;
}

int AnswerRepository::record_use(std::int64_t SnippetId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("UPDATE answer_snippets SET UsedCount = UsedCount + 1 WHERE Id = ?"), {qlonglong(SnippetId)});
  int Count = 0;
  if (Conn.changes() > 0) {
    db::Statement Row = Conn.prepare(QStringLiteral("SELECT UsedCount FROM answer_snippets WHERE Id = ?"));
    Row.bind_all({qlonglong(SnippetId)});
    if (Row.step()) Count = int(Row.integer(QStringLiteral("UsedCount")));
  }
  T.commit();
  return Count;
}

}  // namespace qz
