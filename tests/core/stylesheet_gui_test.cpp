#include "core/stylesheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QStringList>

namespace qz {
namespace {

QStringList Warnings;

void collect(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type != QtDebugMsg && Type != QtInfoMsg) Warnings << Message;
}

// Qt parses an application sheet only when it first polishes a widget, and says so only by a
// warning; a stray brace would silently drop every rule after it.
TEST(StylesheetGuiTest, QtParsesTheApplicationSheet) {
  Warnings.clear();
  const QtMessageHandler Previous = qInstallMessageHandler(collect);
  qApp->setStyleSheet(stylesheet::app_stylesheet() + stylesheet::accent_band_stylesheet(QStringLiteral("band"), 10));
  QComboBox Combo;
  QScrollBar Bar(Qt::Vertical);
  Combo.ensurePolished();
  Bar.ensurePolished();
  qInstallMessageHandler(Previous);
  qApp->setStyleSheet(QString());
  EXPECT_TRUE(Warnings.isEmpty()) << Warnings.join(u'\n').toStdString();
}

}  // namespace
}  // namespace qz
