#pragma once

#include <QString>

#include "core/config.h"

namespace qz::test {

// Puts back, at the end of a test, the database path the preferences named at its start: a test
// that points the program at a broken database must not leave the next test on it.
struct KeepDbPathSetting {
  QString Saved = AppConfig::load().db_path;
  ~KeepDbPathSetting() {
    AppConfig Config = AppConfig::load();
    Config.db_path = Saved;
    Config.save();
  }
};

}  // namespace qz::test
