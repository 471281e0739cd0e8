// Not a check: paints every icon into one PNG so that a person can look at the glyphs.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='*ContactSheet*'
// writes $QZ_ICON_SHEET, or /tmp/icons_sheet.png.
#include "core/theme.h"
#include "widgets/nav_icons.h"
#include "widgets/outline_icon_rendering.h"
#include "widgets/panel_toggle_icons.h"
#include "widgets/ribbon_icons.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <functional>
#include <vector>

namespace qz {
namespace {

TEST(IconContactSheet, DISABLED_WritesEveryIcon) {
  constexpr double RATIO = 4.0;
  constexpr int CELL = 120;
  // Set before any icon is made and withdrawn after the drawing, since the setting would otherwise
  // outlast this test.
  outline_icon_rendering::set_device_pixel_ratio(RATIO);

  struct Entry {
    QString Label;
    QIcon Icon;
    int SizePx;
  };
  // Row 0 holds the navigation icons, rows 1 and 2 the ribbon and row 3 the panel toggles. The
  // sheet's height below counts on these four rows.
  std::vector<std::vector<Entry>> Rows(4);
  const char* const Nav[][2] = {{"toolButton", "nav_dashboard"},     {"toolButton_5", "nav_profile"},
                                {"toolButtonFunders", "nav_funders"}, {"toolButton_4", "nav_call_intake"},
                                {"toolButton_3", "nav_proposal"},     {"toolButton_2", "nav_budget"},
                                {"toolButton_6", "nav_settings"},     {"toolButton_7", "nav_sign_out"}};
  for (const auto& N : Nav)
    Rows[0].push_back({QString::fromLatin1(N[0]), NavIconFactory::outline_icon(QString::fromLatin1(N[0]), 22, QString::fromLatin1(N[1])), 22});
  const char* const Ribbon[] = {"align-left", "align-center", "align-right", "undo", "redo", "image", "table",
                                "heading-1", "heading-2", "heading-3", "list", "list-ordered", "plus", "upload",
                                "download", "layout-template", "file-plus", "sparkles", "eye", "history", "bookmark"};
  // I / 11 sends entries 0 to 10 to row 1 and 11 to 20 to row 2. The limit of 21 must match the
  // length of the list.
  for (int I = 0; I < 21; ++I)
    Rows[1 + I / 11].push_back({QString::fromLatin1(Ribbon[I]), RibbonIconFactory::icon(QString::fromLatin1(Ribbon[I]), 16), 16});
  Rows[2].push_back({QStringLiteral("sparkles accent"), RibbonIconFactory::icon(QStringLiteral("sparkles"), 14, QStringLiteral("accent")), 14});
  Rows[3].push_back({QStringLiteral("dock toggle"), PanelToggleIconFactory::dock_toggle_icon(26), 26});
  Rows[3].push_back({QStringLiteral("collapse 24"), PanelToggleIconFactory::state_icon(24, false), 24});
  Rows[3].push_back({QStringLiteral("expand 22"), PanelToggleIconFactory::state_icon(22, true), 22});

  // Each cell: the Off state on top, the On state below, and for the ribbon the Disabled look.
  QImage Sheet(CELL * 12, CELL * 2 * 4, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is filled before anything is drawn.
  Sheet.fill(QColor(ThemeManager::color(QStringLiteral("surface"))));
  QPainter Painter(&Sheet);
  Painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
  for (int R = 0; R < int(Rows.size()); ++R) {
    for (int C = 0; C < int(Rows[R].size()); ++C) {
      const Entry& E = Rows[R][C];
      const QPoint Origin(C * CELL, R * 2 * CELL);
      const QSize Logical(E.SizePx, E.SizePx);
      // Drawn at their device size, so the sheet shows the pixels as rendered at RATIO.
      const auto draw = [&](QPoint At, QIcon::Mode Mode, QIcon::State State, double Ratio) {
        // The pixmap measures logical size times ratio, so 22 px at 4.0 gives 88 px. The target
        // rectangle uses that full size, which avoids scaling; the largest icon, 26 px, takes 104
        // of the 120 px cell.
        const QPixmap Pixmap = E.Icon.pixmap(Logical, Ratio, Mode, State);
        Painter.drawPixmap(QRect(Origin + At, Pixmap.size()), Pixmap);
      };
      draw(QPoint(4, 4), QIcon::Normal, QIcon::Off, RATIO);
      draw(QPoint(4, 4 + CELL), QIcon::Normal, QIcon::On, RATIO);
      // A 16 px icon is 64 px wide at ratio 4, so the disabled look starts just to its right. At
      // ratio 2 it takes 32 px and ends at 100, still inside the cell.
      if (R == 1 || R == 2) draw(QPoint(4 + 64, 4), QIcon::Disabled, QIcon::Off, 2.0);
      Painter.setPen(Qt::black);
      Painter.drawText(QRect(Origin + QPoint(0, 2 * CELL - 16), QSize(CELL, 14)), Qt::AlignCenter, E.Label);
    }
  }
  // The painter must let go of the image before it is saved.
  Painter.end();
  outline_icon_rendering::set_device_pixel_ratio(std::nullopt);
  const QByteArray Env = qgetenv("QZ_ICON_SHEET");
  // An unset and an empty variable both lead to the default path. The file suffix picks the image
  // format, and a failed write fails the test.
  ASSERT_TRUE(Sheet.save(Env.isEmpty() ? QStringLiteral("/tmp/icons_sheet.png") : QString::fromLocal8Bit(Env)));
}

}  // namespace
}  // namespace qz
