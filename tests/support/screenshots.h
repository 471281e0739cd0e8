#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace qz::test {

// Paints Widget on every run (a paint failure fails the test) and keeps the picture, as
// <Prefix><Name>.png, only when QZ_SCREENSHOT_DIR names a folder to look at it in.
inline void grab_for_review(QWidget& Widget, const QString& Prefix, const QString& Name) {
  Widget.show();
  QCoreApplication::processEvents();
  const QPixmap Shot = Widget.grab();
  EXPECT_FALSE(Shot.isNull());
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
  if (!Folder.isEmpty()) {
    EXPECT_TRUE(Shot.save(QDir(Folder).filePath(Prefix + Name + QStringLiteral(".png"))));
  }
}

}  // namespace qz::test
