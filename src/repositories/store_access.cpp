#include "repositories/store_access.h"

#include "repositories/db_location.h"

namespace qz::store_access {

db::Connection open(const QString& DbPath) { return db::Connection(DbPath); }

db::Value text_value(const QString& Text) { return Text.isNull() ? db::Value(QStringLiteral("")) : db::Value(Text); }

db::Value flag_value(bool Flag) { return db::Value(qlonglong(Flag ? 1 : 0)); }

std::optional<QString> added_text(const db::Statement& Row, const QString& Column) {
  if (!Row.has_column(Column) || Row.is_null(Column)) return std::nullopt;
  return Row.text(Column);
}

std::optional<std::int64_t> added_integer(const db::Statement& Row, const QString& Column) {
  if (!Row.has_column(Column)) return std::nullopt;
  return Row.optional_integer(Column);
}

QString prepare_store(const std::optional<QString>& Path, void (*CreateSchema)(db::Connection&)) {
  QString DbPath = db_location::store_path(Path);
  db::Connection Conn = open(DbPath);
  CreateSchema(Conn);
  return DbPath;
}

}  // namespace qz::store_access
