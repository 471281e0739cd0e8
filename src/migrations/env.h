#pragma once

#include "migrations/runner.h"

// The migration environment: loaded by the runner at the start of every run, it settles the
// database URL and then either applies the pending revisions (online) or writes them as an SQL
// script (offline).
namespace qz::env {

// The whole load: logging from the settings file, the URL rule, then the online or offline run.
void load(MigrationRun& Run);

// A URL that begins with "driver://" (the placeholder of a stock settings file) becomes
// "sqlite:///" followed by the preferences' database path; any other value, empty included,
// stays as it is.
void resolve_database_url(RunnerConfig& Config);

// Writes the revisions' statements as a script; opens no database.
void run_migrations_offline(MigrationRun& Run);
// Opens one connection from the database settings, applies the pending revisions, closes it.
void run_migrations_online(MigrationRun& Run);

}  // namespace qz::env
