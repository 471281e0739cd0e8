/*
 * Drives the AI status chip and the ghost text button of a real screen and checks what the user
 * would see: text, colours, tooltip and accessible name. Changes are caused through ai_writing(),
 * the model manager's signal, opened proposals or a click, and the widgets are then read back
 * through probe(). The fixture registers the screen and clears the settings before a test builds
 * its screen.
 */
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
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "repositories/proposal_repository.h"
#include "services/import/writing/flow.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

class AiChipTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    // Values stored by an earlier test would otherwise carry over, for instance into what a new
    // screen reads at construction.
    QSettings().clear();
  }
};

TEST_F(AiChipTest, ReadyIsGreenAndEverythingElseGrey) {
  ZozozuviVazazScreen Screen;
  const QString Small = QString::number(font_manager::FONTS().at("small"));
  Screen.ai_writing().style_ai_status_chip("Quillora Verbanel · ready · offline", true, "tip");
  EXPECT_EQ(probe(Screen).ai_status_chip()->textFormat(), Qt::RichText);
  // The coloured dot is a span, so the label has to be rich text; as plain text the markup itself
  // would be shown.
  EXPECT_EQ(probe(Screen).ai_status_chip()->text(),
            "<span style=\"color:" + theme::COLORS().at("success") + "\">●</span> Quillora Verbanel · ready · offline");
  EXPECT_EQ(probe(Screen).ai_status_chip()->styleSheet(),
            pms::status_chip_stylesheet(theme::COLORS().at("success_soft"), theme::COLORS().at("success_soft"),
                                        theme::COLORS().at("success")));
  EXPECT_EQ(probe(Screen).ai_status_chip()->toolTip(), "tip");
  // Because the chip is rich text, the caller's words must be escaped: "A <b>& B" becomes "A
  // &lt;b&gt;&amp; B". Unescaped, the <b> would be taken as a tag and vanish from the text.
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
  // A marker text that no real state produces, so its disappearance proves a redraw.
  Screen.ai_writing().style_ai_status_chip("stale", true);
  AiModelManager* Manager = AiModelManager::instance();
  // Emits the state the manager already has, so nothing about the model changes. The check follows
  // without running the event loop, so the redraw has to happen within this emit.
  Q_EMIT Manager->StateChanged(ai_model_manager::state_value(Manager->state()));
  EXPECT_FALSE(probe(Screen).ai_status_chip()->text().endsWith("stale"))
      << probe(Screen).ai_status_chip()->text().toStdString();
}

// Imported sections are written by the local model only: while some of the open proposal's
// wait for it, the chip says they wait instead of claiming offline drafting, and it says offline
// drafting again for a proposal with nothing waiting.
TEST_F(AiChipTest, WhileImportedSectionsWaitTheChipSaysSoInsteadOfOfflineDrafting) {
  ZozozuviVazazScreen Screen;
  QLabel* Chip = probe(Screen).ai_status_chip();
  // The first check of the AI has to finish first, or the next assertion would read the
  // placeholder text.
  ASSERT_TRUE(test::wait_until([&] { return !Chip->text().endsWith(QStringLiteral(u"Checking AI…")); }, 10000));
  ASSERT_TRUE(Chip->text().contains("offline drafting")) << "no local model on this machine: "
                                                          << Chip->text().toStdString();
  const QString Waiting = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);
  struct Case {
    const char* Name;
    std::vector<PlanItem> Items;
    bool IsWaiting;
  };
  // An item counts as waiting when it is EMPTY with the waiting reason and its section also has a
  // slot. Item "a" has one; "b" has none, so in the last case the same reason on "b" leaves the
  // chip on offline drafting.
  const std::vector<Case> Cases{
      {"a section waits", {test::import_item("a", "EMPTY", Waiting), test::import_item("b", "FILLED")}, true},
      {"written", {test::import_item("a", "FILLED"), test::import_item("b", "FILLED")}, false},
      {"the waiting one has nowhere to be written", {test::import_item("b", "EMPTY", Waiting)}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ImportPlan Plan;
    Plan.Items = C.Items;
    // Goes before to_json(), so that the saved plan carries the slot lists. They are the same for
    // all cases; the items alone vary.
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                   import_flow::SlotLists{{"a", test::one_slot("a")}, {"b", {}}});
    Proposal Record;
    Record.Title = QString::fromLatin1(C.Name);
    Record.ImportKind = QStringLiteral("proposal");
    // The anchors carry the section id "a" used in the plan, and there are none for "b". The
    // zero-width space gives the slot anchor a character to hold while it looks empty.
    Record.ContentHtml = QStringLiteral("<h1><a name=\"qz-sec-a\"></a>A</h1><p><a name=\"qz-slot-a-0\">\u200B</a></p>");
    Record.ImportPlanJson = Plan.to_json();
    ASSERT_TRUE(Screen.open_saved_proposal(int(ProposalRepository().save(Record))));
    EXPECT_EQ(Chip->text().contains("imported sections waiting ("), C.IsWaiting) << Chip->text().toStdString();
    // The two texts exclude each other: when IsWaiting is true, "offline drafting" must be absent,
    // and when it is false it must be present.
    EXPECT_NE(Chip->text().contains("offline drafting"), C.IsWaiting) << Chip->text().toStdString();
  }
  ASSERT_TRUE(Screen.open_blank_proposal());
  EXPECT_TRUE(Chip->text().contains("offline drafting")) << Chip->text().toStdString();
}

TEST_F(AiChipTest, TheGhostButtonSwitchesAndSaysWhichWay) {
  ZozozuviVazazScreen Screen;
  // Reads the starting value instead of assuming one. If it is on, the first click must give
  // "Ghost text off", and the second click must bring it back on.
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
