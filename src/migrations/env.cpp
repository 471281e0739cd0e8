#include "migrations/env.h"

#include <QLoggingCategory>

#include "repositories/db_location.h"

namespace qz::env {
namespace {

// The settings file's [logging] section may carry Qt logging filter rules, separated by ';'.
void configure_logging(const RunnerConfig& Config) {
  const auto Section = Config.get_section(QString::fromLatin1(RunnerConfig::LOGGING_SECTION));
  const auto Rules = Section.find(QStringLiteral("rules"));
  if (Rules == Section.end() || Rules->second.isEmpty()) return;
  QString Text = Rules->second;
  Text.replace(QLatin1Char(';'), QLatin1Char('\n'));
  QLoggingCategory::setFilterRules(Text);
}

}  // namespace

void resolve_database_url(RunnerConfig& Config) {
  const QString Option = QString::fromLatin1(RunnerConfig::URL_OPTION);
  const QString Url = Config.get_main_option(Option, QString());
  if (Url.startsWith(QLatin1String("driver://")))
    Config.set_main_option(Option, QStringLiteral("sqlite:///") + db_location::preferences_db_path());
}

void run_migrations_offline(MigrationRun& Run) {
  Run.configure_offline(Run.config().get_main_option(QString::fromLatin1(RunnerConfig::URL_OPTION), QString()));
  Run.run_migrations();
}

void run_migrations_online(MigrationRun& Run) {
  const RunnerConfig& Config = Run.config();
  const auto Settings = runner::settings_with_prefix(Config.get_section(Config.config_ini_section()),
                                                     QString::fromLatin1(RunnerConfig::DATABASE_PREFIX));
  const auto Url = Settings.find(QStringLiteral("url"));
  const QString DbPath = runner::database_path_from_url(Url == Settings.end() ? QString() : Url->second);
  // One connection for the whole run, closed on every way out of this function. Foreign keys
  // stay off for it: a revision that rebuilds a table (new table, copy, drop, rename) must not
  // fire the old table's cascades or trip over its references half-way, and enforcement cannot be
  // switched inside the revision's transaction.
  db::OpenOptions Options;
  Options.ForeignKeys = false;
  db::Connection Conn(DbPath, Options);
  Run.configure_online(Conn);
  Run.run_migrations();
}

void load(MigrationRun& Run) {
  if (Run.config().config_file_name()) configure_logging(Run.config());
  resolve_database_url(Run.config());
  if (Run.is_offline_mode()) {
    run_migrations_offline(Run);
  } else {
    run_migrations_online(Run);
  }
}

}  // namespace qz::env
