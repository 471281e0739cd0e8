/*
 * Compares the generated Qt style sheets with their complete expected text, in which colours are
 * written as tokens and filled in from the theme. The fixed fragments come first, then the scroll
 * bars and the whole application sheet, whose arrow rules depend on image files made at run time.
 * The fixture points the arrow module at a temporary folder and resets its process-wide settings
 * afterwards. When no usable image is available, exactly the arrow rules must be missing and the
 * rest must stay the same.
 */
#include "core/stylesheet.h"

#include "core/arrow_icons.h"
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace qz {
namespace {

namespace arrows = arrow_icons;

// The expected text with every "@token" replaced by that token's colour.
QString expand(const char* Template) {
  QString Out = QString::fromLatin1(Template);
  // The pattern takes the longest run of letters and underscores, so "@surface_alt" is found whole
  // and not as "@surface" followed by "_alt".
  static const QRegularExpression Token(QStringLiteral("@([a-z_]+)"));
  QRegularExpressionMatch M;
  // The search starts again from the beginning after each replacement, because a colour and its
  // token differ in length and old positions no longer fit. It ends because no colour value holds
  // an "@" followed by a lower-case letter.
  while ((M = Token.match(Out)).hasMatch()) {
    Out.replace(M.capturedStart(), M.capturedLength(), theme::COLORS().at(M.captured(1)));
  }
  return Out;
}

TEST(StylesheetTest, FragmentsHoldTheirRulesInOrder) {
  // The comparison covers the whole string, so spacing and the order of rules count as much as the
  // values. Order matters to Qt: between rules of equal specificity the later one wins, which is
  // how a disabled button under the pointer keeps its disabled look although the hover rule
  // matches too.
  struct Case {
    const char* Name;
    std::function<QString()> Build;
    const char* Expected;
  };
  // Borders and padding change together so that text does not move on focus. A text input has 1px
  // border and 4px 8px padding, then 2px and 3px 7px: 5px vertically and 9px horizontally both
  // times. The dropdown keeps 4px and 9px in the same way. Check boxes and radio buttons hold a
  // transparent 2px border from the start, which leaves room for the focus ring. A change to one
  // number needs its counterpart changed too.
  const Case Cases[] = {
      {"button", stylesheet::button_stylesheet,
       "QPushButton {background-color:@surface;color:@text;border:1px solid @border;border-radius:8px;"
       "padding:5px 12px;}"
       "QPushButton:hover {background-color:@surface_alt;border-color:@border_strong;}"
       "QPushButton:pressed {background-color:@surface_sunken;}"
       "QPushButton:disabled {background-color:@surface_sunken;color:@text_disabled;border-color:@border;}"},
      {"text input", stylesheet::text_input_stylesheet,
       "QLineEdit, QTextEdit, QPlainTextEdit {background-color:@surface;color:@text;"
       "border:1px solid @border_input;border-radius:8px;padding:4px 8px;}"
       "QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover {border-color:@text_muted;}"
       "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus {border:2px solid @focus_ring;padding:3px 7px;}"
       "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled {background-color:@surface_sunken;"
       "color:@text_disabled;}"
       "QLineEdit[readOnly=\"true\"] {background-color:@surface_alt;}"},
      {"dropdown", stylesheet::dropdown_stylesheet,
       "QComboBox QAbstractItemView {background-color:@surface;color:@text;border:1px solid @border;"
       "border-radius:11px;padding:4px;outline:none;selection-background-color:@accent_soft;"
       "selection-color:@text;}"
       "QComboBox QAbstractItemView::item {color:@text;padding:4px 8px;min-height:24px;border-radius:6px;}"
       "QComboBox QAbstractItemView::item:hover {background-color:@accent_soft;color:@text;}"
       "QComboBox QAbstractItemView::item:selected {background-color:@accent_soft;color:@text;}"
       "QComboBox QAbstractItemView::item:disabled {color:@text_disabled;background-color:transparent;}"
       "QComboBox, QDateEdit {background-color:@surface;color:@text;border:1px solid @border_input;"
       "border-radius:8px;padding:3px 8px;}"
       "QComboBox:hover, QDateEdit:hover {border-color:@text_muted;}"
       "QComboBox:focus, QDateEdit:focus {border:2px solid @focus_ring;padding:2px 7px;}"
       "QComboBox:disabled, QDateEdit:disabled {background-color:@surface_sunken;color:@text_disabled;}"
       "QComboBox::drop-down, QDateEdit::drop-down {subcontrol-origin:padding;subcontrol-position:center right;"
       "width:20px;border:none;background:transparent;}"},
      {"menu", stylesheet::menu_stylesheet,
       "QMenu {background-color:@surface;color:@text;border:1px solid @border;border-radius:11px;padding:4px;}"
       "QMenu::item {background-color:transparent;color:@text;padding:6px 24px 6px 12px;border-radius:6px;}"
       "QMenu::item:selected {background-color:@accent_soft;color:@text;}"
       "QMenu::item:disabled {color:@text_disabled;background-color:transparent;}"
       "QMenu::separator {height:1px;background-color:@border;margin:4px 8px;}"},
      {"focus ring", stylesheet::focus_ring_stylesheet,
       "QPushButton:focus, QToolButton:focus {border:2px solid @focus_ring;}"
       "QCheckBox, QRadioButton {border:2px solid transparent;border-radius:6px;padding:1px;}"
       "QCheckBox:focus, QRadioButton:focus {border:2px solid @focus_ring;}"
       "QAbstractItemView:focus {border:1px solid @focus_ring;}"
       "QTabBar::tab:focus {border:2px solid @focus_ring;}"},
      {"tooltip", stylesheet::tooltip_stylesheet,
       "QToolTip {background-color:@surface;color:@text;border:1px solid @border;border-radius:6px;"
       "padding:4px 8px;}"},
      {"tab", stylesheet::tab_stylesheet,
       "QTabBar::tab {color:@text;background:transparent;border:1px solid transparent;"
       "border-top-left-radius:8px;border-top-right-radius:8px;padding:8px 14px;margin-right:2px;"
       "min-height:18px;}"
       "QTabBar::tab:hover {color:@text;background:@surface_sunken;font-weight:bold;}"
       "QTabBar::tab:selected {color:@text;background:@surface;border-color:@border;"
       "border-bottom:2px solid @accent;font-weight:bold;}"
       "QTabBar::tab:disabled {color:@text_disabled;}"},
      {"clickable text", stylesheet::clickable_text_stylesheet,
       "QPushButton:hover, QToolButton:hover {font-weight:bold;}"
       "QPushButton:checked, QToolButton:checked {font-weight:bold;}"
       "QPushButton:disabled:hover, QToolButton:disabled:hover {font-weight:normal;}"},
  };
  // The combo arrow's two image rules close the dropdown fragment, when the images can be made.
  const auto combo_arrow = [](const char* Selector, const char* Token) -> QString {
    // The address comes from the same factory that the style sheet uses, as this test does not run
    // in the arrow fixture and cannot know the folder. The size 10 by 6 asked for here is the one
    // written into the rule below.
    const QString Url = ArrowIconFactory::url(QStringLiteral("down"), 10, 6, QLatin1String(Token));
    // No image means no rule at all, so the expectation also holds in a run where images cannot be
    // made.
    if (Url.isEmpty()) return {};
    return QLatin1String(Selector) + QStringLiteral("{image:url(\"") + Url + QStringLiteral("\"); width:10px; height:6px;}");
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QString Expected = expand(C.Expected);
    if (QLatin1String(C.Name) == QLatin1String("dropdown")) {
      // Added after expand(), so that an "@" in the image path is not taken for a colour token.
      // The rule for the disabled state follows the general one.
      Expected += combo_arrow("QComboBox::down-arrow, QDateEdit::down-arrow", "text_muted") +
                  combo_arrow("QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled", "text_disabled");
    }
    EXPECT_EQ(C.Build(), Expected);
  }
}

TEST(StylesheetTest, AccentBandRoundsOnlyTheTopCorners) {
  // Without a radius the sheet holds no corner properties at all, not ones set to 0px. The name
  // becomes an id selector, so the rule applies to widgets with that object name.
  EXPECT_EQ(stylesheet::accent_band_stylesheet(QStringLiteral("cardHeader")),
            expand("#cardHeader {background-color:@accent_soft;border:none;}"));
  EXPECT_EQ(stylesheet::accent_band_stylesheet(QStringLiteral("paneTitle"), 10),
            expand("#paneTitle {background-color:@accent_soft;border:none;border-top-left-radius:10px;"
                   "border-top-right-radius:10px;}"));
}

// The scroll bars without their four arrow-image rules, which stand before the last rule.
const char* const CHROME_HEAD =
    "QMainWindow, QDialog {background-color:@window;}"
    "QScrollBar:vertical {background:transparent;width:12px;margin:12px 0px 12px 0px;}"
    "QScrollBar:horizontal {background:transparent;height:12px;margin:0px 12px 0px 12px;}"
    "QScrollBar::handle:vertical, QScrollBar::handle:horizontal {background:@border;border-radius:3px;"
    "min-height:24px;min-width:24px;margin:1px;}"
    "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover {background:@border_strong;}"
    "QScrollBar::sub-line:vertical {subcontrol-origin:margin;subcontrol-position:top;height:12px;"
    "background:transparent;border:none;border-radius:3px;}"
    "QScrollBar::add-line:vertical {subcontrol-origin:margin;subcontrol-position:bottom;height:12px;"
    "background:transparent;border:none;border-radius:3px;}"
    "QScrollBar::sub-line:horizontal {subcontrol-origin:margin;subcontrol-position:left;width:12px;"
    "background:transparent;border:none;border-radius:3px;}"
    "QScrollBar::add-line:horizontal {subcontrol-origin:margin;subcontrol-position:right;width:12px;"
    "background:transparent;border:none;border-radius:3px;}"
    "QScrollBar::sub-line:hover, QScrollBar::add-line:hover {background:@accent_soft;}"
    "QScrollBar::sub-line:pressed, QScrollBar::add-line:pressed {background:@surface_sunken;}";
// Kept apart because the arrow rules go in front of it. It holds no colour token and is therefore
// used without expand().
const char* const CHROME_TAIL = "QScrollBar::add-page, QScrollBar::sub-page {background:transparent;}";

// Arrow images go to a private temporary folder standing in for the system one.
class StylesheetArrowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Root.isValid());
    // The folder is set before the cache is emptied, so no address from an earlier test's folder
    // can turn up in the sheets compared below.
    arrows::set_temp_root(Root.path());
    // A fixed ratio keeps the result independent of the screen; the file names expected below,
    // ending in "_2x", belong to this setting.
    arrows::set_device_pixel_ratio(1.0);
    arrows::clear_cache();
  }
  // The overrides are process-wide and would otherwise reach later tests. This also runs after a
  // failed ASSERT, which leaves only the test body. Emptying the cache matters because the folder
  // is deleted with the fixture, and remembered addresses would then point to files that are gone.
  void TearDown() override {
    arrows::set_temp_root(std::nullopt);
    arrows::set_device_pixel_ratio(std::nullopt);
    arrows::set_application_present(std::nullopt);
    arrows::clear_cache();
  }

  static QString without_arrows() { return expand(CHROME_HEAD) + QLatin1String(CHROME_TAIL); }

  QTemporaryDir Root;
};

TEST_F(StylesheetArrowTest, ScrollBarsCarryFourArrowImages) {
  const QString Dir = ArrowIconFactory::cache_dir();
  // A backslash starts an escape in a style sheet, so the folder has to be written with forward
  // slashes, on Windows too.
  ASSERT_FALSE(Dir.contains(u'\\'));
  // Builds one expected arrow rule. The file names say 8x5 for all four directions, while the rule
  // has width 5 and height 8 for left and right, where the arrow lies on its side.
  const auto Arrow = [&](const char* SubControl, const char* File, int W, int H) -> QString {
    return QStringLiteral("QScrollBar::") + QLatin1String(SubControl) + QStringLiteral("{image:url(\"") + Dir +
           u'/' + QLatin1String(File) + QStringLiteral("\"); width:") + QString::number(W) +
           QStringLiteral("px; height:") + QString::number(H) + QStringLiteral("px;}");
  };
  const QString Expected = expand(CHROME_HEAD) + Arrow("up-arrow:vertical", "arrow_up_8x5_text_muted_2x.png", 8, 5) +
                           Arrow("down-arrow:vertical", "arrow_down_8x5_text_muted_2x.png", 8, 5) +
                           Arrow("left-arrow:horizontal", "arrow_left_8x5_text_muted_2x.png", 5, 8) +
                           Arrow("right-arrow:horizontal", "arrow_right_8x5_text_muted_2x.png", 5, 8) +
                           QLatin1String(CHROME_TAIL);
  EXPECT_EQ(stylesheet::chrome_stylesheet(), Expected);
  // The address in the sheet does not prove that an image was written, so one vertical and one
  // horizontal arrow are looked up on disk.
  for (const char* File : {"arrow_up_8x5_text_muted_2x.png", "arrow_left_8x5_text_muted_2x.png"}) {
    EXPECT_TRUE(QFile::exists(Dir + u'/' + QLatin1String(File))) << File;
  }

  const QString WithArrows = stylesheet::app_stylesheet();
  // Four for the scroll bars, two for the arrow of combo boxes and date edits (enabled and disabled).
  EXPECT_EQ(WithArrows.count(QStringLiteral("image:url(")), 6);
  // Fixes the two ends of the application sheet: scroll bars and buttons first, tabs and clickable
  // text last. The order in between is not checked here.
  EXPECT_TRUE(WithArrows.startsWith(Expected + stylesheet::button_stylesheet()));
  EXPECT_TRUE(WithArrows.endsWith(stylesheet::tab_stylesheet() + stylesheet::clickable_text_stylesheet()));

  // Without a GUI application the arrow rules are left out and nothing else changes.
  arrows::set_application_present(false);
  // Empties the cache so that addresses made while the application counted as present are not used
  // again.
  arrows::clear_cache();
  EXPECT_EQ(stylesheet::chrome_stylesheet(), without_arrows());
  // The expectation is the earlier sheet with its arrow rules cut out, so any other difference
  // between the two runs shows up. Each pattern runs to the first closing brace, which fits
  // because the folder's path holds none. The first removes the four scroll bar rules, the second
  // the two for combo boxes and date edits.
  QString Stripped = WithArrows;
  Stripped.remove(QRegularExpression(QStringLiteral("QScrollBar::[a-z-]+-arrow:[a-z]+\\{image:url\\([^}]*\\}")));
  Stripped.remove(QRegularExpression(
      QStringLiteral("QComboBox::down-arrow(:disabled)?, QDateEdit::down-arrow(:disabled)?\\{image:url\\([^}]*\\}")));
  EXPECT_EQ(stylesheet::app_stylesheet(), Stripped);
}

TEST_F(StylesheetArrowTest, ArrowRulesAreLeftOutWhenNoUsableImageCanBeMade) {
  // A file where the temporary folder should be: the images cannot be written.
  QFile Blocker(Root.filePath(QStringLiteral("not-a-folder")));
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  // Leaves an empty ordinary file at that path, under which no folder or image can be created.
  Blocker.close();
  // The cache needs no second clearing at this point: SetUp emptied it, and this test has not
  // asked for an image yet.
  arrows::set_temp_root(Blocker.fileName());
  EXPECT_EQ(stylesheet::chrome_stylesheet(), without_arrows());

  // A quote in the path would end the url value early and spill the rest into the sheet.
  const QString Quoted = Root.filePath(QStringLiteral("tmp\"} QWidget {color:red"));
  ASSERT_TRUE(QDir().mkpath(Quoted));
  arrows::set_temp_root(Quoted);
  arrows::clear_cache();
  // Shows that the image itself can be made in this folder. The missing rules below are then due
  // to the quote in the path and not to a failed write, which the first half already covers.
  ASSERT_FALSE(ArrowIconFactory::url(QStringLiteral("up"), 8, 5).isEmpty());
  EXPECT_EQ(stylesheet::chrome_stylesheet(), without_arrows());
}

}  // namespace
}  // namespace qz
