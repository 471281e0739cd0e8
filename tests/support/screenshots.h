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

// The same at the two window sizes a screen is looked at: 1400 x 900 and 1920 x 1080.
inline void grab_at_window_sizes(QWidget& Widget, const QString& Prefix) {
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
    Widget.resize(Size);
    grab_for_review(Widget, Prefix, QString::number(Size.width()));
  }
}

}  // namespace qz::test
