#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>

#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "repositories/proposal_repository.h"
#include "services/document/proposal_sections.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

class StatusBandTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    Screen = std::make_unique<ZozozuviVazazScreen>();
  }
  void move_caret(int Position) {
    QTextCursor Cursor(probe(*Screen).editor()->document());
    Cursor.setPosition(Position);
    probe(*Screen).editor()->setTextCursor(Cursor);
  }
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(StatusBandTest, StartsEmptyWithTheGhostSwitchOn) {
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), "");
  EXPECT_EQ(probe(*Screen).word_count_label()->text(), "0 words");
  EXPECT_EQ(probe(*Screen).tone_label()->text(), "Tone —");
  EXPECT_TRUE(probe(*Screen).ghost_toggle_button()->isCheckable());
  EXPECT_TRUE(probe(*Screen).ghost_toggle_button()->isChecked());
  EXPECT_EQ(probe(*Screen).ghost_toggle_button()->text(), "Ghost text on");
  EXPECT_EQ(probe(*Screen).ghost_toggle_button()->toolTip(),
            "Inline AI suggestions as you type. Tab accepts, Esc dismisses.");
  EXPECT_EQ(probe(*Screen).ai_action_label()->text(), "");
  EXPECT_EQ(probe(*Screen).donor_reqs_warning_label()->text(), "");
  EXPECT_TRUE(probe(*Screen).donor_reqs_warning_label()->styleSheet().startsWith(
      "color:" + widgets_common::PALETTE().at("warn") + "; font-size:"));
  QWidget* Band = probe(*Screen).word_count_label()->parentWidget();
  EXPECT_EQ(Band->objectName(), "ProposalStatusBar");
  EXPECT_EQ(Band->styleSheet(), pms::command_strip_stylesheet("ProposalStatusBar", theme::COLORS().at("surface"), true));
  // The counting labels keep the width of their widest text, so nothing beside them shifts.
  // A long message beside them squeezes them to that width: each of their texts fits it.
  const int Reserved = probe(*Screen).word_count_label()->minimumWidth();
  for (const QString& Text : {pms::word_count_text(88888, 888, 888), pms::cover_count_text(88888, 888)}) {
    SCOPED_TRACE(Text.toStdString());
    probe(*Screen).word_count_label()->setText(Text);
    EXPECT_GE(Reserved, probe(*Screen).word_count_label()->sizeHint().width());
  }
  EXPECT_GT(probe(*Screen).autosave_label()->minimumWidth(), 0);
}

// An import's warnings can run to a thousand characters: the band cuts them, the window keeps
// its width.
TEST_F(StatusBandTest, ALongMessageDoesNotWidenTheScreen) {
  Screen->resize(1000, 700);
  Screen->show();
  test::spin(50);
  probe(*Screen).ai_action_label()->setText(QString(40, u'w') + QStringLiteral(" warning").repeated(120));
  test::spin(50);
  EXPECT_EQ(Screen->width(), 1000);
}

TEST(WordCountText, GroupsTheCountButNotThePages) {
  const std::vector<std::tuple<long long, int, int, QString>> Cases{
      {0, 1, 1, "0 words · Page 1 of 1"},
      {1, 1, 1, "1 word · Page 1 of 1"},  // singular for one
      {12345, 3, 40, "12,345 words · Page 3 of 40"},
      {1234567, 1000, 1000, "1,234,567 words · Page 1000 of 1000"},
  };
  for (const auto& [Words, Page, Pages, Text] : Cases) EXPECT_EQ(pms::word_count_text(Words, Page, Pages), Text);
}

// Caret moves and, with a proposal open, edits restart one 120 ms refresh; edits without a
// proposal schedule nothing.
TEST_F(StatusBandTest, TheWordAndPageTextFollowsTheEditorAfterTheDebounce) {
  probe(*Screen).editor()->setPlainText("one two three");
  EXPECT_EQ(probe(*Screen).word_count_label()->text(), "0 words");
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).word_count_label()->text() == "3 words · Page 1 of 1"; }));
  move_caret(0);
  test::spin(200);
  // An edit away from the caret, with no proposal open, schedules nothing; a caret move does.
  QTextCursor Elsewhere(probe(*Screen).editor()->document());
  Elsewhere.movePosition(QTextCursor::End);
  Elsewhere.insertText(" four");
  test::spin(250);
  EXPECT_EQ(probe(*Screen).word_count_label()->text(), "3 words · Page 1 of 1");
  move_caret(3);
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).word_count_label()->text() == "4 words · Page 1 of 1"; }));

  Screen->open_blank_proposal();
  probe(*Screen).editor()->setPlainText("alpha beta");
  QTextCursor Cursor = probe(*Screen).editor()->textCursor();
  Cursor.movePosition(QTextCursor::End);
  for (const char* Word : {" gamma", " delta", " epsilon"}) {
    Cursor.insertText(Word);
    test::spin(20);
    EXPECT_NE(probe(*Screen).word_count_label()->text(), "5 words · Page 1 of 1");
  }
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).word_count_label()->text() == "5 words · Page 1 of 1"; }));
}

// Only a cover is the unnumbered first sheet. A Contents page that opens the document is short
// and closed by a page break as a cover is, but it is page 1 of the count; a Contents page after
// a cover is numbered like any other page.
TEST_F(StatusBandTest, OnlyACoverIsLeftOutOfThePageCount) {
  const QString Body = QStringLiteral("<h1 style='page-break-before:always'>Summary</h1><p>Clean water for all.</p>");
  struct Case {
    const char* Name;
    QString Html;
    QString Caret;  // text the caret is put in
    QString Shown;
  };
  const std::vector<Case> Cases{
      {"a Contents page first", QStringLiteral("<h1>Contents</h1><p>1. Summary</p>") + Body, QStringLiteral("1. Summary"),
       QStringLiteral("8 words · Page 1 of 2")},
      {"an imported contents page first", QStringLiteral("<h2>Table of Contents</h2><p>Summary 2</p>") + Body,
       QStringLiteral("Table of"), QStringLiteral("10 words · Page 1 of 2")},
      {"a cover", QStringLiteral("<p>Water for all</p><p>Riverbank Trust</p>") + Body, QStringLiteral("Riverbank"),
       QStringLiteral("10 words · Cover · 1 page")},
      {"a Contents page after a cover",
       QStringLiteral("<p>Water for all</p><h1 style='page-break-before:always'>Contents</h1><p>1. Summary</p>") + Body,
       QStringLiteral("1. Summary"), QStringLiteral("11 words · Page 1 of 2")},
  };
  Screen->resize(1400, 900);
  Screen->show();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Proposal Record;
    Record.Title = QString::fromLatin1(C.Name);
    Record.ContentHtml = C.Html;
    ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalRepository().save(Record))));
    const QString Plain = probe(*Screen).editor()->toPlainText();
    ASSERT_GE(Plain.indexOf(C.Caret), 0);
    move_caret(int(Plain.indexOf(C.Caret)) + 1);
    EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).word_count_label()->text() == C.Shown; }))
        << probe(*Screen).word_count_label()->text().toStdString();
  }
}

// Each word and page refresh restarts the tone's own debounce; once the text is quiet the tone
// of the caret's section appears, and it follows the caret into another section.
TEST_F(StatusBandTest, TheToneAppearsOnceTheTextIsQuietAndFollowsTheCaret) {
  Screen->open_blank_proposal();
  probe(*Screen).editor()->setHtml(
      "<h1>Executive Summary</h1>"
      "<p>Furthermore, the organisation shall therefore ensure compliance with the stated requirements.</p>"
      "<h1>Budget</h1><p>Hey guys, this is awesome stuff, gonna be cool!</p>");
  const QString Plain = probe(*Screen).editor()->toPlainText();
  move_caret(Plain.indexOf("gonna"));
  // The word and page text, refreshed as the caret moves, never computes the tone itself: that
  // waits for the quiet.
  QCoreApplication::processEvents();
  EXPECT_EQ(probe(*Screen).tone_label()->text(), "Tone —");
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).tone_label()->text() == "Tone Informal"; }, 15000))
      << probe(*Screen).tone_label()->text().toStdString();
  move_caret(Plain.indexOf("Furthermore"));
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).tone_label()->text() == "Tone Formal"; }, 15000))
      << probe(*Screen).tone_label()->text().toStdString();
  // An empty document has no tone to tell.
  probe(*Screen).editor()->clear();
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).tone_label()->text() == "Tone Unknown"; }, 15000))
      << probe(*Screen).tone_label()->text().toStdString();
}

// A caret move also brings the ribbon's format summary (size field, B/I/U) to the caret.
TEST_F(StatusBandTest, ACaretMoveRefreshesTheFormatSummaryToo) {
  Screen->open_blank_proposal();
  probe(*Screen).editor()->setHtml("<p>plain <b><i><span style=\"font-size:18pt\">loud</span></i></b></p>");
  move_caret(8);
  EXPECT_TRUE(test::wait_until([&] { return probe(*Screen).bold_button()->isChecked(); }));
  EXPECT_TRUE(probe(*Screen).italic_button()->isChecked());
  EXPECT_FALSE(probe(*Screen).underline_button()->isChecked());
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), "18");
  move_caret(2);
  EXPECT_TRUE(test::wait_until([&] { return !probe(*Screen).bold_button()->isChecked(); }));
  EXPECT_NE(probe(*Screen).font_size_combo()->currentText(), "18");
}

TEST_F(StatusBandTest, TheToneIsTakenFromTheCaretsSection) {
  const auto tone_becomes = [this](const QString& Tone) {
    return test::wait_until([&] { return probe(*Screen).tone_label()->text() == Tone; }, 15000);
  };
  Screen->open_blank_proposal();
  EXPECT_TRUE(tone_becomes("Tone Unknown")) << probe(*Screen).tone_label()->text().toStdString();

  probe(*Screen).editor()->setHtml(
      "<p>Hey guys, this is awesome stuff!</p>"
      "<h1>Executive Summary</h1>"
      "<p>Furthermore, the organisation shall therefore ensure compliance with the stated requirements.</p>"
      "<h1>Budget</h1><p>Hey guys, this is awesome stuff, gonna be cool!</p>");
  const QString Plain = probe(*Screen).editor()->toPlainText();
  move_caret(Plain.indexOf("Furthermore"));
  const std::vector<SectionStatus> Sections = Screen->open_proposal().sections();
  EXPECT_EQ(Screen->side_panels().current_section_name(Sections), "Executive Summary");
  ASSERT_TRUE(test::wait_until([&] { return probe(*Screen).tone_label()->text() != "Tone Unknown"; }, 15000));
  const QString SummaryTone = probe(*Screen).tone_label()->text();
  move_caret(Plain.indexOf("gonna"));
  EXPECT_EQ(Screen->side_panels().current_section_name(Screen->open_proposal().sections()), "Budget");
  EXPECT_TRUE(tone_becomes("Tone Informal")) << probe(*Screen).tone_label()->text().toStdString();
  EXPECT_NE(SummaryTone, probe(*Screen).tone_label()->text());
  move_caret(2);
  EXPECT_EQ(Screen->side_panels().current_section_name(Screen->open_proposal().sections()), "");
}

// A section's text runs from its heading to the next present heading, sub-sections included,
// or to the end; an unknown name gives the whole text.
TEST(SectionText, RunsFromItsHeadingToTheNextPresentHeading) {
  QTextDocument Document;
  Document.setHtml(
      "<p>Preface.</p><h1>Objectives</h1><p>Aims.</p><h2>Specific Objectives</h2><p>One.</p>"
      "<h1>Budget</h1><p>Money.</p>");
  const std::vector<SectionStatus> Sections = proposal_sections::detect_sections(Document);
  const QString Full = Document.toPlainText();
  const std::vector<std::pair<QString, QString>> Cases{
      {"Objectives", "Objectives\nAims.\n"},
      {"Specific Objectives", "Specific Objectives\nOne.\n"},
      {"Budget", "Budget\nMoney."},
      {"Methodology", Full},
      {"", Full},
  };
  for (const auto& [Name, Text] : Cases)
    EXPECT_EQ(pms::section_text_between_headings(Full, Sections, Name), Text) << Name.toStdString();
  const std::vector<std::pair<int, QString>> Carets{
      {0, ""}, {int(Full.indexOf("Aims")), "Objectives"}, {int(Full.indexOf("One")), "Specific Objectives"},
      {int(Full.size()), "Budget"}};
  for (const auto& [Caret, Name] : Carets) EXPECT_EQ(pms::section_name_at(Sections, Caret), Name) << Caret;
}

}  // namespace
}  // namespace qz

