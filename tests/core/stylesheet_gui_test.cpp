#include "core/stylesheet.h"

#include <gtest/gtest.h>

#include "core/theme.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QImage>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <vector>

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

// A closed combo box, and a date edit with its calendar button, draws its arrow corner inside its
// own rounded border, on its own fill: no square of another shade over the curve, whatever state
// the box is in.
TEST(StylesheetGuiTest, ComboArrowCornerStaysInsideTheRoundedBorderOnTheBoxFill) {
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QWidget Host;
  Host.setStyleSheet(QStringLiteral("QWidget#host {background-color:") + theme::COLORS().at(QStringLiteral("window")) +
                     QStringLiteral(";}"));
  Host.setObjectName(QStringLiteral("host"));
  auto* Layout = new QVBoxLayout(&Host);
  std::vector<QWidget*> Boxes;
  for (const bool IsEnabled : {true, false}) {
    auto* Combo = new QComboBox();
    Combo->addItems({QStringLiteral("Kenya"), QStringLiteral("India")});
    auto* Date = new QDateEdit(QDate(2027, 3, 15));
    Date->setCalendarPopup(true);
    Date->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    for (QWidget* Box : {static_cast<QWidget*>(Combo), static_cast<QWidget*>(Date)}) {
      Box->setEnabled(IsEnabled);
      Layout->addWidget(Box);
      Boxes.push_back(Box);
    }
  }
  Host.resize(240, 170);
  test::grab_for_review(Host, QStringLiteral("stylesheet_"), QStringLiteral("combo_corner"));
  for (QWidget* Box : Boxes) {
    SCOPED_TRACE(Box->metaObject()->className());
    const QImage Shot = Box->grab().toImage();
    const QColor Fill = Shot.pixelColor(Shot.width() * 3 / 4, Shot.height() / 2);
    // The arrow corner: the right-hand DROP_DOWN_WIDTH_PX inside the border and its curve, and a
    // little to its left where a button's edge would stand, all but the arrow glyph in its
    // middle, is the box's own fill.
    const int Right = Shot.width() - 6;
    const int Left = Shot.width() - stylesheet::DROP_DOWN_WIDTH_PX - 6;
    for (int Y = 3; Y <= Shot.height() - 4; ++Y) {
      for (int X = Left; X < Right; ++X) {
        if (std::abs(Y - Shot.height() / 2) <= 5 && X >= Shot.width() - 18) continue;  // the arrow
        const QColor C = Shot.pixelColor(X, Y);
        ASSERT_LE(std::abs(C.lightness() - Fill.lightness()), 24)
            << (Box->isEnabled() ? "enabled " : "disabled ") << X << "," << Y << " " << C.name().toStdString();
      }
    }
    // Outside the curve the host's colour shows, never a square's dark corner.
    EXPECT_GT(Shot.pixelColor(Shot.width() - 1, 0).lightness(), 200) << (Box->isEnabled() ? "enabled" : "disabled");
  }
  qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace qz
