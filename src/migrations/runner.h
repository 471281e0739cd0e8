#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/db.h"
#include "errors.h"

// The schema-revision runner: the revisions are compiled in (migrations/versions), ordered by their
// parent links, and applied one transaction per revision; the id of the last applied revision is
// kept in the database file's own version table. Each run loads the migration environment
// (migrations/env), which decides between applying the revisions and writing them as a script.

namespace qz {

// A broken chain, an unknown revision id, or a run that cannot reach its database.
QZ_DECLARE_ERROR(MigrationError, Error);

namespace runner {
// The version table, named as earlier releases named it so their files are recognised.
inline constexpr const char* VERSION_TABLE = "alembic_version";
inline constexpr const char* HEAD = "head";
inline constexpr const char* BASE = "base";
}  // namespace runner

// The runner's settings: a main section of name -> text (the database URL among them), read from
// an optional INI-style settings file and changeable in code.
class RunnerConfig {
 public:
  static constexpr const char* MAIN_SECTION = "migrations";
  // Settings whose names begin with this prefix describe the database connection.
  static constexpr const char* DATABASE_PREFIX = "db.";
  static constexpr const char* URL_OPTION = "db.url";
  static constexpr const char* LOGGING_SECTION = "logging";

  // Without a file the settings start empty; a file that cannot be read gives no settings.
  explicit RunnerConfig(std::optional<QString> ConfigFileName = std::nullopt);
  // Settings whose URL names the given database file.
  static RunnerConfig for_database(const QString& DbPath, std::optional<QString> ConfigFileName = std::nullopt);

  QString get_main_option(const QString& Name, const QString& Default = {}) const;
  void set_main_option(const QString& Name, const QString& Value);
  const std::optional<QString>& config_file_name() const { return file_name_; }
  QString config_ini_section() const { return QString::fromLatin1(MAIN_SECTION); }
  // A section as a map; empty when the section is missing.
  std::map<QString, QString> get_section(const QString& Name) const;

 private:
  std::optional<QString> file_name_;
  std::map<QString, std::map<QString, QString>> sections_;
};

// What a revision sees of the run. Online it executes on the live connection; offline it writes
// each statement to the script, with parameter values written in as literals.
class MigrationContext {
 public:
  explicit MigrationContext(db::Connection& Live) : conn_(&Live) {}
  explicit MigrationContext(QString& ScriptOut) : script_(&ScriptOut) {}

  bool is_offline() const { return conn_ == nullptr; }
  // One statement without parameters.
  void execute(const QString& Sql);
  // One statement with positional "?" parameters.
  void execute(const QString& Sql, const std::vector<db::Value>& Params);
  // The live connection for looking into the database; null offline, where there is none.
  db::Connection* connection() const { return conn_; }
  // A comment line in the script; nothing online.
  void note(const QString& Text);

 private:
  db::Connection* conn_ = nullptr;
  QString* script_ = nullptr;
};

using RevisionStep = std::function<void(MigrationContext&)>;

// One unit of the chain.
struct Revision {
  QString Id;                           // 12 lower-case hex digits; stored data, never changes
  std::optional<QString> DownRevision;  // the parent; none for the root
  QString Description;                  // first line: the title
  RevisionStep Upgrade;
  RevisionStep Downgrade;

  QString title() const;
};

// One run as the environment drives it: its mode, its configuration and the revisions to run.
class MigrationRun {
 public:
  enum class Direction { Upgrade, Downgrade };

  RunnerConfig& config() { return config_; }
  bool is_offline_mode() const { return offline_; }
  // Offline: statements go to the script; no database is opened.
  void configure_offline(const QString& Url);
  // Online: statements run on this connection, which the caller keeps open for the run.
  void configure_online(db::Connection& Conn);
  // Compares the version record with the chain and runs every pending step, each revision in its
  // own transaction together with the update of the version record.
  void run_migrations();

 private:
  friend class MigrationRunner;
  MigrationRun(RunnerConfig& Cfg, const std::vector<Revision>& Revisions, Direction D, int Target, bool IsOffline)
      : config_(Cfg), chain_(Revisions), dir_(D), target_index_(Target), offline_(IsOffline) {}
  void run_online();
  void run_offline();

  RunnerConfig& config_;
  const std::vector<Revision>& chain_;
  Direction dir_;
  int target_index_;  // -1 is the base, before the root
  bool offline_;
  db::Connection* conn_ = nullptr;
  QString offline_url_;
  QString script_;
  bool configured_ = false;
};

class MigrationRunner {
 public:
  // Orders the revisions by their parent links; raises MigrationError for anything but one line.
  explicit MigrationRunner(RunnerConfig Config, std::vector<Revision> Revisions);
  // With the compiled-in chain.
  explicit MigrationRunner(RunnerConfig Config);

  // Root first.
  const std::vector<Revision>& chain() const { return chain_; }
  QString head() const;
  RunnerConfig& config() { return config_; }

  // Brings the configured database to Target ("head" or a revision id).
  void upgrade(const QString& Target = QString::fromLatin1(runner::HEAD));
  // Steps the configured database back to Target (a revision id or "base").
  void downgrade(const QString& Target);
  // The upgrade from the base to Target as an SQL script; reads no database.
  QString upgrade_sql(const QString& Target = QString::fromLatin1(runner::HEAD));

 private:
  int index_of_target(const QString& Target) const;

  RunnerConfig config_;
  std::vector<Revision> chain_;
};

namespace runner {
// The id of the newest revision of the compiled-in chain.
QString head_revision();
// The revision recorded in the database file; none when the file or its version table is missing.
std::optional<QString> current_revision(const QString& DbPath);
// The database file a "sqlite:///<path>" URL names; raises MigrationError for any other URL.
QString database_path_from_url(const QString& Url);
// The settings of Section that begin with Prefix, without it ({"url": ...}).
std::map<QString, QString> settings_with_prefix(const std::map<QString, QString>& Section, const QString& Prefix);
// A value as SQL literal text, as offline scripts write parameters.
QString sql_literal(const db::Value& V);
}  // namespace runner

}  // namespace qz
