#pragma once

// A developer's program (a timing program, a tool) reads and writes what the application would at
// first use: the preferences, the data folder, its logs and backups. It does so in an empty home
// of its own, made before the application object and removed when the program ends, so that it
// never writes a line into the user's own data folder.
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace qz::dev {

// Where a scratch home is made. A program that runs once per file, where the application would
// find what it saved the first time, asks for memory: the files the code saves and syncs to disk
// at first use (the fonts of an imported PDF) then cost no disk writes at every run. Memory is the
// system's shared-memory folder when it is a writable one, else the temporary folder.
enum class ScratchPlace { TempFolder, Memory };

struct ScratchHome {
  explicit ScratchHome(ScratchPlace Place = ScratchPlace::TempFolder) : Home(template_path(Place)) {
    const std::string Root = Home.path().toStdString();
    ::setenv("HOME", Root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Root + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Root + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (Root + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (Root + "/.local/state").c_str(), 1);
  }
  QString path() const { return Home.path(); }
  QString file_path(const QString& Name) const { return Home.filePath(Name); }

  // The folder's name pattern; empty (the temporary folder's default) but in memory.
  static QString template_path(ScratchPlace Place) {
    const QFileInfo Memory(QStringLiteral("/dev/shm"));
    if (Place == ScratchPlace::Memory && Memory.isDir() && Memory.isWritable())
      return Memory.absoluteFilePath() + QStringLiteral("/qz-scratch-XXXXXX");
    return {};
  }

  QTemporaryDir Home;
};

}  // namespace qz::dev
