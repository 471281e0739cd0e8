/*
 * Checks the layout and look of the header bar on a real screen, reached through the probe. One
 * test shows the screen at two widths and compares where the two groups land; the other reads
 * sizes, names and style sheets without showing it. The fixture registers the screen and empties
 * the settings first, so no stored setting carries over.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "screens/proposal_maker/proposal_maker_screen.h"
#include "core/theme.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

class HeaderBarTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
  }
};

// One 32 px row when both groups fit, the open group flush right; a second row (62 px) when
// they do not, with neither group split.
TEST_F(HeaderBarTest, TheGroupsShareOneRowOrWrapWhole) {
  ZozozuviVazazScreen Screen;
  Screen.resize(1600, 800);
  Screen.show();
  QCoreApplication::processEvents();
  QFrame* Bar = probe(Screen).header_bar();
  EXPECT_EQ(Bar->height(), 32);
  EXPECT_EQ(probe(Screen).header_identity_group()->x(), 8);
  // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1: in a bar 1600 px
  // wide the group ends at 1591, leaving 8 px free.
  EXPECT_EQ(probe(Screen).header_open_group()->geometry().right(), Bar->width() - 8 - 1);
  EXPECT_EQ(probe(Screen).header_identity_group()->y(), probe(Screen).header_open_group()->y());
  Screen.grab().save("/tmp/i14c_header_one_row.png");

  // Wide enough for the first group, yet too narrow for both while half the open group is wider
  // than 40 px. Deriving the width from the groups keeps this true when fonts differ.
  Screen.resize(probe(Screen).header_identity_group()->width() + probe(Screen).header_open_group()->width() / 2 + 40,
                800);
  QCoreApplication::processEvents();
  EXPECT_EQ(Bar->height(), 62);
  EXPECT_EQ(probe(Screen).header_open_group()->x(), 8);
  EXPECT_GT(probe(Screen).header_open_group()->y(), probe(Screen).header_identity_group()->y());
  Screen.grab().save("/tmp/i14c_header_wrapped.png");
}

TEST_F(HeaderBarTest, ControlsHaveTheirSizesNamesAndLook) {
  ZozozuviVazazScreen Screen;
  EXPECT_EQ(probe(Screen).title_input()->minimumWidth(), 200);
  EXPECT_EQ(probe(Screen).title_input()->maximumWidth(), 340);
  EXPECT_EQ(probe(Screen).grant_call_combo()->minimumWidth(), 180);
  EXPECT_EQ(probe(Screen).ngo_profile_combo()->minimumWidth(), 160);
  EXPECT_EQ(probe(Screen).open_proposal_combo()->minimumWidth(), 200);
  // The casts give the braced list a single element type, which the range-for needs to deduce it.
  for (QWidget* W :
       {static_cast<QWidget*>(probe(Screen).title_input()), static_cast<QWidget*>(probe(Screen).grant_call_combo()),
        static_cast<QWidget*>(probe(Screen).import_button()), static_cast<QWidget*>(probe(Screen).templates_button())})
    EXPECT_EQ(W->maximumHeight(), pms::HEADER_CONTROL_HEIGHT_PX);
  EXPECT_EQ(probe(Screen).import_button()->accessibleName(), "Import an existing proposal document");
  EXPECT_EQ(probe(Screen).templates_button()->accessibleDescription(),
            QString::fromUtf8(pms::TEMPLATES_BUTTON_TOOLTIP));
  EXPECT_EQ(probe(Screen).templates_button()->styleSheet(), pms::ribbon_text_stylesheet(false, true));
  EXPECT_TRUE(probe(Screen).new_blank_button()->toolTip().startsWith("New proposal"));
  // Compares with the builder's own output, so this checks the arguments used and not the style
  // rules themselves.
  EXPECT_EQ(probe(Screen).header_bar()->styleSheet(),
            pms::command_strip_stylesheet("ProposalHeaderBar", theme::COLORS().at("accent_soft")));
}

}  // namespace
}  // namespace qz
