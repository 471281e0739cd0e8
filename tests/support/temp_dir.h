#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "support/test_paths.h"

namespace qz::test {

// A fixture with its own empty folder, removed after each test.
class TempDirTest : public ::testing::Test {
 protected:
  QString path(const QString& Name = {}) const { return Name.isEmpty() ? Dir.path() : Dir.filePath(Name); }

  QString write_file(const QString& Name, const QByteArray& Bytes) const {
    const QString Full = path(Name);
    QDir().mkpath(QFileInfo(Full).absolutePath());
    QFile File(Full);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << Full.toStdString();
    File.write(Bytes);
    return Full;
  }

  static QByteArray read_file(const QString& Full) {
    QFile File(Full);
    if (!File.open(QIODevice::ReadOnly)) return {};
    return File.readAll();
  }

  QTemporaryDir Dir;
};

// The home folder the test main set up for this test binary.
inline QString test_home() { return QDir::homePath(); }


}  // namespace qz::test
