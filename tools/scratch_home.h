#pragma once

// A developer's program (a timing program, a tool) reads and writes what the application would at
// first use: the preferences, the data folder, its logs and backups. It does so in an empty home
// of its own, made before the application object and removed when the program ends, so that it
// never writes a line into the user's own data folder.
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace qz::dev {

struct ScratchHome {
  ScratchHome() {
    const std::string Root = Home.path().toStdString();
    ::setenv("HOME", Root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Root + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Root + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (Root + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (Root + "/.local/state").c_str(), 1);
  }
  QString path() const { return Home.path(); }
  QString file_path(const QString& Name) const { return Home.filePath(Name); }

  QTemporaryDir Home;
};

}  // namespace qz::dev
