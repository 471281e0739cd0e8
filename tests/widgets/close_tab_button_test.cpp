/*
 * Tests a small round close button for tabs: its size, painted cross, hover colours, texts and
 * placement on a tab bar. Sizes derive from a font tier, and the cross is painted for a device
 * pixel ratio that tests can override process-wide, so the fixture clears the override after each
 * test. Placement follows the side the current style gives for close buttons. A button's tab is
 * looked up by the widget itself, because indexes change as tabs move.
 */
#include "widgets/close_tab_button.h"

#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextDocument>

#include <memory>
#include <optional>

namespace qz {
namespace {

namespace ctb = close_tab_button;

// What a tooltip shows once Qt has rendered it.
QString shown_text(const QString& Tooltip) {
  if (!Qt::mightBeRichText(Tooltip)) return Tooltip;
  QTextDocument Document;
  Document.setHtml(Tooltip);
  return Document.toPlainText();
}

// Samples the middle of the icon, where the two strokes cross: pixel (10, 10) for a box of 20.
QColor centre_colour(const QIcon& Icon, int Box) {
  return Icon.pixmap(QSize(Box, Box)).toImage().pixelColor(Box / 2, Box / 2);
}

class CloseTabButtonTest : public ::testing::Test {
 protected:
  // The ratio override outlives a test, so it is removed here even when an assertion has ended the
  // test early.
  void TearDown() override { ctb::set_device_pixel_ratio(std::nullopt); }
};

TEST_F(CloseTabButtonTest, SizesFollowTheSmallTier) {
  // The span equals the tier but never drops below 12, and the side is the span plus 8: tier 8
  // gives 12 and 20, tier 18 gives 18 and 26.
  for (const auto& [Tier, Span, Side] : std::vector<std::tuple<int, int, int>>{{8, 12, 20}, {12, 12, 20}, {16, 16, 24}, {18, 18, 26}}) {
    EXPECT_EQ(ctb::cross_span_for(Tier), Span) << Tier;
    EXPECT_EQ(ctb::button_size_for(ctb::cross_span_for(Tier)), Side) << Tier;
  }
  EXPECT_EQ(ctb::close_cross_span(), 12);
  EXPECT_EQ(ctb::close_button_size(), 20);

  CloseTabButton Button;
  EXPECT_EQ(Button.cross_span(), 12);
  // Equal minimum and maximum sizes fix the button at 20 by 20, and the radius of 10 in the style
  // sheet below makes that square a circle.
  EXPECT_EQ(Button.minimumSize(), QSize(20, 20));
  EXPECT_EQ(Button.maximumSize(), QSize(20, 20));
  EXPECT_EQ(Button.iconSize(), QSize(20, 20));
  EXPECT_EQ(Button.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(Button.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(Button.autoRaise());
  EXPECT_TRUE(Button.text().isEmpty());
  EXPECT_EQ(Button.styleSheet(),
            "QToolButton{background:transparent; border:none; padding:0; border-radius:10px;}"
            "QToolButton:hover{background-color:#fdecec;}QToolButton:pressed{background-color:#fdecec;}");
}

TEST_F(CloseTabButtonTest, CrossIsPaintedAtTheScreenPixelRatio) {
  // The icon engine may report its own ratio for a pixmap that is not a whole multiple of the
  // box (31 px for 21 at 1.5); the device size is what the painting decided.
  struct Case {
    double Ratio;
    int Box;
    int DevicePx;
    double PixmapRatio;
  };
  // Device pixels are box times ratio, cut to whole pixels: 21 x 1.5 = 31.5 becomes 31. A ratio of
  // 0 is treated as 1.
  for (const Case& C : {Case{1.0, 20, 20, 1.0}, Case{2.0, 20, 40, 2.0}, Case{1.5, 21, 31, 1.5}, Case{0.0, 20, 20, 1.0}}) {
    SCOPED_TRACE(C.Ratio);
    ctb::set_device_pixel_ratio(C.Ratio);
    const QIcon Icon = ctb::paint_cross_icon(12, "#c0392b", C.Box);
    const QPixmap Pixmap = Icon.pixmap(QSize(C.Box, C.Box), C.PixmapRatio);
    EXPECT_EQ(Pixmap.size(), QSize(C.DevicePx, C.DevicePx));

    // Strokes run between logical 4 and 16 on both diagonals; the ground stays clear.
    const QImage Image = Pixmap.toImage();
    // Turns logical coordinates into device pixels, so one list of points serves every ratio: (5,
    // 15) at 1.5 reads pixel (7, 22).
    const auto At = [&](double X, double Y) { return Image.pixelColor(int(X * C.PixmapRatio), int(Y * C.PixmapRatio)); };
    for (const QPointF& Ink : {QPointF(10, 10), QPointF(5, 5), QPointF(15, 15), QPointF(15, 5), QPointF(5, 15)}) {
      // The bound is below 255 to leave room for antialiased stroke edges, while the clear points
      // must be fully transparent.
      EXPECT_GT(At(Ink.x(), Ink.y()).alpha(), 200) << Ink.x() << "," << Ink.y();
    }
    for (const QPointF& Clear : {QPointF(1, 1), QPointF(10, 2), QPointF(2, 10), QPointF(18.5, 18.5)}) {
      EXPECT_EQ(At(Clear.x(), Clear.y()).alpha(), 0) << Clear.x() << "," << Clear.y();
    }
    EXPECT_EQ(At(10, 10).rgb(), QColor("#c0392b").rgb());
  }
}

TEST_F(CloseTabButtonTest, HoverSwapsTheCross) {
  CloseTabButton Button;
  EXPECT_EQ(centre_colour(Button.icon(), 20).rgb(), QColor("#c0392b").rgb());
  // The event is sent straight to the button, so the test needs no shown window and does not
  // depend on where the pointer is.
  QEnterEvent Enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&Button, &Enter);
  EXPECT_EQ(centre_colour(Button.icon(), 20).rgb(), QColor("#a5301f").rgb());
  QEvent Leave(QEvent::Leave);
  QCoreApplication::sendEvent(&Button, &Leave);
  EXPECT_EQ(centre_colour(Button.icon(), 20).rgb(), QColor("#c0392b").rgb());
}

TEST_F(CloseTabButtonTest, TooltipAndAccessibleNameNameTheTabLiterally) {
  struct Case {
    QString Label;
    QString Tooltip;
    QString Accessible;
  };
  // Labels with tags and ampersands must read literally in the tooltip, and an empty label drops
  // the quotes altogether.
  const std::vector<Case> Cases{
      {"", "Close", "Close this grant call"},
      {"Water for All 2025", "Close \u201CWater for All 2025\u201D", "Close this grant call \u201CWater for All 2025\u201D"},
      {"<b>R&D</b> fund", "Close \u201C<b>R&D</b> fund\u201D", "Close this grant call \u201C<b>R&D</b> fund\u201D"},
      {"Tom & Jerry's", "Close \u201CTom & Jerry's\u201D", "Close this grant call \u201CTom & Jerry's\u201D"},
  };
  // One button is relabelled through all rows, so text left over from an earlier label, or a
  // difference from a newly built button, would show.
  CloseTabButton Reused("first");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label.toStdString());
    CloseTabButton Button(C.Label);
    EXPECT_EQ(shown_text(Button.toolTip()), C.Tooltip);
    // The raw tooltip must hold the tag in escaped form, or Qt would render it as bold text.
    EXPECT_FALSE(Button.toolTip().contains("<b>"));
    EXPECT_EQ(Button.accessibleName(), C.Accessible);
    Reused.set_tab_label(C.Label);
    EXPECT_EQ(Reused.toolTip(), Button.toolTip());
    EXPECT_EQ(Reused.accessibleName(), C.Accessible);
  }
  EXPECT_EQ(CloseTabButton().toolTip(), "Close");
}

TEST_F(CloseTabButtonTest, ButtonFindsItsTabAfterTabsMove) {
  QTabBar Bar;
  Bar.setTabsClosable(true);
  Bar.setMovable(true);
  for (const char* Title : {"One", "Two", "Three"}) Bar.addTab(Title);
  EXPECT_EQ(ctb::close_button_position(), QTabBar::RightSide);
  CloseTabButton* Button = ctb::install_close_button(&Bar, 0, "One");
  EXPECT_EQ(Button->parentWidget(), &Bar);
  EXPECT_EQ(Bar.tabButton(0, QTabBar::RightSide), Button);
  EXPECT_EQ(shown_text(Button->toolTip()), "Close \u201COne\u201D");
  EXPECT_EQ(ctb::index_of_close_button(&Bar, Button), 0);

  // Moves "One" to the end, giving Two, Three, One. The button travels with its tab, so the lookup
  // must now give 2.
  Bar.moveTab(0, 2);
  EXPECT_EQ(ctb::index_of_close_button(&Bar, Button), 2);
  CloseTabButton Loose;
  EXPECT_EQ(ctb::index_of_close_button(&Bar, &Loose), -1);
  Bar.removeTab(2);
  // Once its tab is gone the button belongs to no tab, which gives -1 just as for a button that
  // was never installed.
  EXPECT_EQ(ctb::index_of_close_button(&Bar, Button), -1);
}

// A style that puts tab close buttons on the left, as the macOS style does.
class LeftCloseStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // Changes the one hint that decides the side and passes all others to the base style.
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_TabBar_CloseButtonPosition) return QTabBar::LeftSide;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

TEST_F(CloseTabButtonTest, ButtonTakesTheSideOfTheStylesOwnCloseButton) {
  // The application style is global, so its name is kept in order to create it again at the end.
  // setStyle takes ownership of the style it is given.
  const QString Previous = QApplication::style()->name();
  QApplication::setStyle(new LeftCloseStyle(QStyleFactory::create(Previous)));
  {
    // The inner block destroys the bar before the style is switched back.
    QTabBar Bar;
    Bar.setTabsClosable(true);
    Bar.addTab("One");
    // With closable tabs, the bar makes its own button when a tab is added, so there is one to
    // replace on the left.
    QWidget* StyleButton = Bar.tabButton(0, QTabBar::LeftSide);
    ASSERT_NE(StyleButton, nullptr);
    EXPECT_EQ(ctb::close_button_position(), QTabBar::LeftSide);
    CloseTabButton* Button = ctb::install_close_button(&Bar, 0);
    EXPECT_EQ(Bar.tabButton(0, QTabBar::LeftSide), Button);
    EXPECT_EQ(Bar.tabButton(0, QTabBar::RightSide), nullptr);
    // Installing on the same side must hide the style's button, or two would overlap on the tab.
    EXPECT_TRUE(StyleButton->isHidden());
    EXPECT_EQ(ctb::index_of_close_button(&Bar, Button), 0);
  }
  QApplication::setStyle(QStyleFactory::create(Previous));
}

}  // namespace
}  // namespace qz
