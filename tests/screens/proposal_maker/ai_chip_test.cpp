#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "core/ai_model_manager.h"
#include "core/font_manager.h"
#include "core/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

class AiChipTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
  }
};

TEST_F(AiChipTest, ReadyIsGreenAndEverythingElseGrey) {
  ZozozuviVazazScreen Screen;
  const QString Small = QString::number(font_manager::FONTS().at("small"));
  Screen.ai_writing().style_ai_status_chip("Quillora Verbanel · ready · offline", true, "tip");
  EXPECT_EQ(probe(Screen).ai_status_chip()->textFormat(), Qt::RichText);
  EXPECT_EQ(probe(Screen).ai_status_chip()->text(),
            "<span style=\"color:" + theme::COLORS().at("success") + "\">●</span> Quillora Verbanel · ready · offline");
  EXPECT_EQ(probe(Screen).ai_status_chip()->styleSheet(),
            pms::status_chip_stylesheet(theme::COLORS().at("success_soft"), theme::COLORS().at("success_soft"),
                                        theme::COLORS().at("success")));
  EXPECT_EQ(probe(Screen).ai_status_chip()->toolTip(), "tip");
  Screen.ai_writing().style_ai_status_chip("A <b>& B", false);
  EXPECT_EQ(probe(Screen).ai_status_chip()->text(),
            "<span style=\"color:" + theme::COLORS().at("text_disabled") + "\">●</span> A &lt;b&gt;&amp; B");
  EXPECT_EQ(probe(Screen).ai_status_chip()->styleSheet(),
            pms::status_chip_stylesheet(theme::COLORS().at("surface_alt"), theme::COLORS().at("border"),
                                        theme::COLORS().at("text_muted")));
}

// The model is set up from Settings as well: every state it reports redraws the chip.
TEST_F(AiChipTest, AStateReportedElsewhereRedrawsTheChip) {
  ZozozuviVazazScreen Screen;
  Screen.ai_writing().style_ai_status_chip("stale", true);
  AiModelManager* Manager = AiModelManager::instance();
  Q_EMIT Manager->StateChanged(ai_model_manager::state_value(Manager->state()));
  EXPECT_FALSE(probe(Screen).ai_status_chip()->text().endsWith("stale"))
      << probe(Screen).ai_status_chip()->text().toStdString();
}

TEST_F(AiChipTest, TheGhostButtonSwitchesAndSaysWhichWay) {
  ZozozuviVazazScreen Screen;
  const bool Before = probe(Screen).editor()->is_ghost_text_enabled();
  probe(Screen).ghost_toggle_button()->click();
  EXPECT_EQ(probe(Screen).editor()->is_ghost_text_enabled(), !Before);
  const QString Now = Before ? "off" : "on";
  EXPECT_EQ(probe(Screen).ghost_toggle_button()->text(), "Ghost text " + Now);
  EXPECT_EQ(probe(Screen).ghost_toggle_button()->accessibleName(), "Ghost text suggestions, currently " + Now);
  EXPECT_EQ(probe(Screen).ghost_toggle_button()->toolTip(),
            "Inline AI suggestions as you type. Tab accepts, Esc dismisses.");
  probe(Screen).ghost_toggle_button()->click();
  EXPECT_EQ(probe(Screen).editor()->is_ghost_text_enabled(), Before);
}

}  // namespace
}  // namespace qz
