/*
 * Checks that the editor's zoom, the slider and the reset button agree whichever of them starts a
 * change. The fixture builds a new screen for each test and records the percentages the editor
 * emits, so a test can compare both the final state and the exact run of changes.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QSlider>

#include "screens/proposal_maker/editor/editor.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

class ZoomControlTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    // Cleared before the screen is built, so that nothing an earlier test stored reaches it.
    QSettings().clear();
    Screen = std::make_unique<ZozozuviVazazScreen>();
    // Connected after construction, so the list starts with the first change a test makes; the
    // direct connection fills it before the call returns.
    qz::connect(
        probe(*Screen).editor(), &ProposalEditor::ZoomChanged, probe(*Screen).editor(),
        [this](int P) { Changes.push_back(P); }, Qt::DirectConnection);
  }
  void expect_shows(int Percent) {
    EXPECT_EQ(probe(*Screen).editor()->zoom_percent(), Percent);
    EXPECT_EQ(probe(*Screen).zoom_slider()->value(), Percent);
    EXPECT_EQ(probe(*Screen).zoom_reset_button()->text(), QString::number(Percent) + "%");
  }
  std::unique_ptr<ZozozuviVazazScreen> Screen;
  std::vector<int> Changes;
};

TEST_F(ZoomControlTest, StartsAtTheDefaultWithTheEditorsRange) {
  expect_shows(100);
  EXPECT_EQ(probe(*Screen).zoom_slider()->minimum(), 50);
  EXPECT_EQ(probe(*Screen).zoom_slider()->maximum(), 150);
  EXPECT_EQ(probe(*Screen).zoom_slider()->toolTip(), "Zoom the page, 50–150% (Ctrl/Cmd + scroll)");
  EXPECT_TRUE(Changes.empty());
}

// Every way of zooming goes through the editor once; the limits change nothing and emit nothing.
TEST_F(ZoomControlTest, SliderStepsAndResetStayInStepWithTheEditor) {
  probe(*Screen).zoom_slider()->setValue(87);
  expect_shows(87);
  Screen->sheet().zoom_in();
  expect_shows(97);
  // One step is 10, so stepping down from 55 would give 45 and stops at 50.
  probe(*Screen).editor()->set_zoom_percent(55);
  Screen->sheet().zoom_out();
  expect_shows(50);
  const std::size_t AtFloor = Changes.size();
  Screen->sheet().zoom_out();
  EXPECT_EQ(Changes.size(), AtFloor);
  probe(*Screen).editor()->set_zoom_percent(150);
  Screen->sheet().zoom_in();
  expect_shows(150);
  probe(*Screen).zoom_reset_button()->click();
  expect_shows(100);
  // The steps refused at 50 and at 150 leave no entry.
  EXPECT_EQ(Changes, (std::vector<int>{87, 97, 55, 50, 150, 100}));
}

}  // namespace
}  // namespace qz
