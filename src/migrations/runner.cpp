/*
 * Orders the revisions into a single chain and moves a database along it, or writes the upgrade as
 * a script. MigrationRunner turns a target name into a chain index and hands a MigrationRun to
 * env::load, which configures the run and calls back into run_migrations. From there each step
 * gets a MigrationContext that hides whether SQL is executed or appended to the text. Positions
 * are indexes into the chain, with -1 for the base, and the version table holds the id that ties a
 * file to its position.
 */
#include "migrations/runner.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <set>

#include "migrations/env.h"
#include "migrations/versions/versions.h"
#include "utils/numbers.h"
#include "utils/text.h"

namespace qz {
namespace {

// IF NOT EXISTS lets every online run issue this, whether or not the file already has the table.
const QString& version_table_sql() {
  static const QString Sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(runner::VERSION_TABLE) +
                             QStringLiteral(
                                 " (\n    version_num VARCHAR(32) NOT NULL,\n"
                                 "    CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num)\n)");
  return Sql;
}

QString version_table() { return QString::fromLatin1(runner::VERSION_TABLE); }

std::optional<QString> read_version(db::Connection& Conn) {
  // Checked first because preparing a SELECT on a missing table is an error. An existing table
  // without a row also gives none, which is the state after a full downgrade.
  if (!Conn.table_exists(version_table())) return std::nullopt;
  auto S = Conn.prepare(QStringLiteral("SELECT version_num FROM ") + version_table());
  if (!S.step()) return std::nullopt;
  return S.text(QStringLiteral("version_num"));
}

// Moves the version record from From to To; none on either side means "no row".
void write_version(MigrationContext& Ctx, const std::optional<QString>& From, const std::optional<QString>& To) {
  // The parent links supply both sides: upgrading the root inserts, a later revision updates its
  // parent's id to its own, and downgrading the root deletes the row.
  const QString Table = version_table();
  if (!From && To) {
    Ctx.execute(QStringLiteral("INSERT INTO ") + Table + QStringLiteral(" (version_num) VALUES (?)"), {*To});
  } else if (From && To) {
    Ctx.execute(QStringLiteral("UPDATE ") + Table + QStringLiteral(" SET version_num=? WHERE version_num=?"),
                {*To, *From});
  } else if (From && !To) {
    Ctx.execute(QStringLiteral("DELETE FROM ") + Table + QStringLiteral(" WHERE version_num=?"), {*From});
  }
}

// Splits "key = value" lines under "[section]" headers; '#' and ';' start comment lines.
std::map<QString, std::map<QString, QString>> read_settings_file(const QString& Path) {
  std::map<QString, std::map<QString, QString>> Sections;
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly | QIODevice::Text)) return Sections;
  QTextStream In(&File);
  QString Current;
  while (!In.atEnd()) {
    const QString Line = text::strip(In.readLine());
    if (Line.isEmpty() || Line.startsWith(QLatin1Char('#')) || Line.startsWith(QLatin1Char(';'))) continue;
    if (Line.startsWith(QLatin1Char('[')) && Line.endsWith(QLatin1Char(']'))) {
      Current = text::strip(Line.mid(1, Line.size() - 2));
      // The lookup alone creates the section, so a header with no settings under it still exists
      // as an empty map.
      Sections[Current];
      continue;
    }
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    // Lines without "=", with nothing before it, or ahead of the first header are dropped
    // silently.
    if (Eq <= 0 || Current.isEmpty()) continue;
    // The split is at the first "=", so "a = b=c" stores "b=c" under "a". A repeated name keeps
    // the last value.
    Sections[Current][text::strip(Line.left(Eq))] = text::strip(Line.mid(Eq + 1));
  }
  return Sections;
}

}  // namespace

// ---- RunnerConfig ----

RunnerConfig::RunnerConfig(std::optional<QString> ConfigFileName) : file_name_(std::move(ConfigFileName)) {
  if (file_name_) sections_ = read_settings_file(*file_name_);
}

RunnerConfig RunnerConfig::for_database(const QString& DbPath, std::optional<QString> ConfigFileName) {
  RunnerConfig Config(std::move(ConfigFileName));
  // Set after the file has been read, so the given path wins over a db.url in the file.
  Config.set_main_option(QString::fromLatin1(URL_OPTION), QStringLiteral("sqlite:///") + DbPath);
  return Config;
}

QString RunnerConfig::get_main_option(const QString& Name, const QString& Default) const {
  const auto Section = sections_.find(config_ini_section());
  if (Section == sections_.end()) return Default;
  const auto It = Section->second.find(Name);
  return It == Section->second.end() ? Default : It->second;
}

void RunnerConfig::set_main_option(const QString& Name, const QString& Value) {
  sections_[config_ini_section()][Name] = Value;
}

std::map<QString, QString> RunnerConfig::get_section(const QString& Name) const {
  const auto It = sections_.find(Name);
  return It == sections_.end() ? std::map<QString, QString>{} : It->second;
}

// ---- MigrationContext ----

void MigrationContext::execute(const QString& Sql) {
  if (conn_ != nullptr) {
    // The script branch adds the semicolon, so callers pass the statement without one.
    conn_->exec(Sql);
  } else {
    *script_ += Sql + QStringLiteral(";\n\n");
  }
}

void MigrationContext::execute(const QString& Sql, const std::vector<db::Value>& Params) {
  if (conn_ != nullptr) {
    conn_->run(Sql, Params);
    return;
  }
  // Literal binds: each "?" outside a quoted text takes the next value.
  QString Out;
  std::size_t Next = 0;
  bool InQuote = false;
  for (const QChar C : Sql) {
    // A doubled quote inside a text flips the flag twice and leaves it as it was. In "SET a='it''s
    // ?', b=?" the first mark is copied and the second takes the value.
    if (C == QLatin1Char('\'')) InQuote = !InQuote;
    if (C == QLatin1Char('?') && !InQuote && Next < Params.size()) {
      Out += runner::sql_literal(Params[Next++]);
    } else {
      Out += C;
    }
  }
  *script_ += Out + QStringLiteral(";\n\n");
}

void MigrationContext::note(const QString& Text) {
  // Text must be a single line, since the "--" covers just the line it starts.
  if (script_ != nullptr) *script_ += QStringLiteral("-- ") + Text + QLatin1Char('\n');
}

QString Revision::title() const { return Description.section(QLatin1Char('\n'), 0, 0); }

// ---- MigrationRun ----

void MigrationRun::configure_offline(const QString& Url) {
  offline_url_ = Url;
  configured_ = true;
}

void MigrationRun::configure_online(db::Connection& Live) {
  conn_ = &Live;
  configured_ = true;
}

void MigrationRun::run_migrations() {
  // An online run has a null connection until configure_online is called, so starting without it
  // is refused here.
  if (!configured_) throw MigrationError(QStringLiteral("The migration run was not configured before it started."));
  if (offline_) {
    run_offline();
  } else {
    run_online();
  }
}

void MigrationRun::run_online() {
  db::Connection& C = *conn_;
  // Must come before the steps, because the root's version record is inserted into this table. It
  // runs outside their transactions, so it stays even if the first revision fails.
  C.exec(version_table_sql());
  const std::optional<QString> Recorded = read_version(C);
  int Current = -1;
  if (Recorded) {
    for (std::size_t I = 0; I < chain_.size(); ++I) {
      if (chain_[I].Id == *Recorded) Current = static_cast<int>(I);
    }
    // A recorded id that is not in the chain must not be taken for the base, or the whole chain
    // would be run over an existing schema.
    if (Current < 0)
      throw MigrationError(QStringLiteral("The database records schema revision '%1', which this program does not "
                                          "know. It was probably written by a newer version of the program; "
                                          "install that version to open it.")
                               .arg(*Recorded));
  }
  if (dir_ == Direction::Upgrade) {
    // A target equal to the current position passes both this check and the loop, so upgrading an
    // up-to-date file does nothing.
    if (target_index_ < Current)
      throw MigrationError(QStringLiteral("The database is already past revision '%1'; use a downgrade to go back.")
                               .arg(chain_[static_cast<std::size_t>(target_index_)].Id));
    // With index 2 recorded and target 4, revisions 3 and 4 run. If 4 throws, 3 is already
    // committed and recorded, so the next run starts at 4.
    for (int I = Current + 1; I <= target_index_; ++I) {
      const Revision& R = chain_[static_cast<std::size_t>(I)];
      db::Transaction T(C);
      MigrationContext Ctx(C);
      R.Upgrade(Ctx);
      // Written through the same context before the commit, so the schema change and its record
      // take effect together.
      write_version(Ctx, R.DownRevision, R.Id);
      T.commit();
    }
  } else {
    if (target_index_ > Current)
      throw MigrationError(QStringLiteral("The database is behind revision '%1'; use an upgrade to go forward.")
                               .arg(chain_[static_cast<std::size_t>(target_index_)].Id));
    // The target itself is kept: from index 4 to target 1 the steps undone are 4, 3 and 2, leaving
    // revision 1 recorded. Target -1 undoes the root as well.
    for (int I = Current; I > target_index_; --I) {
      const Revision& R = chain_[static_cast<std::size_t>(I)];
      db::Transaction T(C);
      MigrationContext Ctx(C);
      R.Downgrade(Ctx);
      write_version(Ctx, R.Id, R.DownRevision);
      T.commit();
    }
  }
}

void MigrationRun::run_offline() {
  if (dir_ != Direction::Upgrade) throw MigrationError(QStringLiteral("Only upgrades can be written as a script."));
  script_ += QStringLiteral("-- Schema upgrade script for ") + offline_url_ + QStringLiteral("\n\n");
  script_ += version_table_sql() + QStringLiteral(";\n\n");
  // Starts at the root whatever a real file records, since no database is consulted.
  for (int I = 0; I <= target_index_; ++I) {
    const Revision& R = chain_[static_cast<std::size_t>(I)];
    script_ += QStringLiteral("-- Running upgrade ") +
              (R.DownRevision ? *R.DownRevision + QLatin1Char(' ') : QString()) + QStringLiteral("-> ") + R.Id +
              QStringLiteral(", ") + R.title() + QStringLiteral("\n\nBEGIN;\n\n");
    // The context appends to the same script_ this loop writes, so the statements land between
    // BEGIN and COMMIT.
    MigrationContext Ctx(script_);
    R.Upgrade(Ctx);
    write_version(Ctx, R.DownRevision, R.Id);
    script_ += QStringLiteral("COMMIT;\n\n");
  }
}

// ---- MigrationRunner ----

MigrationRunner::MigrationRunner(RunnerConfig Cfg)
    : MigrationRunner(std::move(Cfg), migration_versions::all_revisions()) {}

MigrationRunner::MigrationRunner(RunnerConfig Cfg, std::vector<Revision> Revisions) : config_(std::move(Cfg)) {
  // Walk from the root along the parent links; anything but one unbroken line is refused.
  std::set<QString> Ids;
  // Ids must be unique because parent links and the version record find a revision by id alone.
  for (const Revision& R : Revisions) {
    if (!Ids.insert(R.Id).second) throw MigrationError(QStringLiteral("Revision '%1' is defined twice.").arg(R.Id));
  }
  // An empty parent matches the root, the revision without a DownRevision. Two such revisions are
  // reported as a branch after "base".
  std::optional<QString> Parent;
  // Each pass appends one revision or throws, so the loop ends. A parent id that no revision has,
  // or a cycle, leaves a pass without a child and counts as a broken chain.
  while (chain_.size() < Revisions.size()) {
    const Revision* Child = nullptr;
    for (const Revision& R : Revisions) {
      if (R.DownRevision != Parent) continue;
      if (Child != nullptr)
        throw MigrationError(QStringLiteral("The revision chain branches after '%1': '%2' and '%3'.")
                                 .arg(Parent.value_or(QString::fromLatin1(runner::BASE)), Child->Id, R.Id));
      Child = &R;
    }
    if (Child == nullptr)
      throw MigrationError(QStringLiteral("The revision chain is broken after '%1'.")
                               .arg(Parent.value_or(QString::fromLatin1(runner::BASE))));
    chain_.push_back(*Child);
    Parent = Child->Id;
  }
  // head() takes the last element without checking, so an empty chain is refused here.
  if (chain_.empty()) throw MigrationError(QStringLiteral("The revision chain is empty."));
}

QString MigrationRunner::head() const { return chain_.back().Id; }

// Gives the chain index for a target: in a chain of five, "head" is 4, "base" is -1 and the root's
// id is 0. Unknown ids throw before any database is opened.
int MigrationRunner::index_of_target(const QString& Target) const {
  if (Target == QLatin1String(runner::HEAD)) return static_cast<int>(chain_.size()) - 1;
  if (Target == QLatin1String(runner::BASE)) return -1;
  for (std::size_t I = 0; I < chain_.size(); ++I) {
    if (chain_[I].Id == Target) return static_cast<int>(I);
  }
  throw MigrationError(QStringLiteral("Can't locate revision identified by '%1'.").arg(Target));
}

void MigrationRunner::upgrade(const QString& Target) {
  // The run refers to config_ and chain_ rather than copying them, so a URL the environment
  // rewrites stays changed in this runner.
  MigrationRun Run(config_, chain_, MigrationRun::Direction::Upgrade, index_of_target(Target), false);
  env::load(Run);
}

void MigrationRunner::downgrade(const QString& Target) {
  MigrationRun Run(config_, chain_, MigrationRun::Direction::Downgrade, index_of_target(Target), false);
  env::load(Run);
}

QString MigrationRunner::upgrade_sql(const QString& Target) {
  MigrationRun Run(config_, chain_, MigrationRun::Direction::Upgrade, index_of_target(Target), true);
  env::load(Run);
  return Run.script_;
}

// ---- free functions ----

namespace runner {

QString head_revision() { return MigrationRunner(RunnerConfig()).head(); }

std::optional<QString> current_revision(const QString& DbPath) {
  if (!QFileInfo::exists(DbPath)) return std::nullopt;
  db::OpenOptions Options;
  // Asking for the revision must not change the file; an online run, by contrast, creates the
  // version table.
  Options.ReadOnly = true;
  db::Connection Conn(DbPath, Options);
  return read_version(Conn);
}

QString database_path_from_url(const QString& Url) {
  if (Url.isEmpty())
    throw MigrationError(QStringLiteral("No database URL is set for the schema upgrade; set \"%1\" to "
                                        "\"sqlite:///\" followed by the database path.")
                             .arg(QLatin1String(RunnerConfig::URL_OPTION)));
  const QString Prefix = QStringLiteral("sqlite:///");
  // The bare prefix is refused too, as it names no file.
  if (!Url.startsWith(Prefix) || Url.size() == Prefix.size())
    throw MigrationError(QStringLiteral("The database URL \"%1\" is not understood; use \"sqlite:///\" followed by "
                                        "the database path.")
                             .arg(Url));
  return Url.mid(Prefix.size());
}

std::map<QString, QString> settings_with_prefix(const std::map<QString, QString>& Section, const QString& Prefix) {
  std::map<QString, QString> Out;
  for (const auto& [Name, Value] : Section) {
    // "db.url" with prefix "db." becomes "url", the key the online run looks up.
    if (Name.startsWith(Prefix)) Out[Name.mid(Prefix.size())] = Value;
  }
  return Out;
}

QString sql_literal(const db::Value& V) {
  if (!V.isValid() || V.isNull()) return QStringLiteral("NULL");
  switch (V.typeId()) {
    case QMetaType::Bool:
      return V.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULongLong:
      return V.toString();
    case QMetaType::Double:
    case QMetaType::Float:
      return numbers::repr(V.toDouble());
    case QMetaType::QByteArray:
      // Bytes 01 and FF become X'01ff', SQLite's blob literal.
      return QStringLiteral("X'") + QString::fromLatin1(V.toByteArray().toHex()) + QLatin1Char('\'');
    // Types not listed above are written as quoted text. Quotes are doubled so they don't end the
    // literal: it's becomes 'it''s'.
    default: {
      QString Text = V.toString();
      Text.replace(QLatin1Char('\''), QStringLiteral("''"));
      return QLatin1Char('\'') + Text + QLatin1Char('\'');
    }
  }
}

}  // namespace runner
}  // namespace qz
