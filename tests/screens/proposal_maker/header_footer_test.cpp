/*
 * Tests the header and footer dialog alone, then the command that opens it on a screen. In the
 * command tests a prompter takes the user's place: the screen hands it the dialog, its callback
 * fills in the fields and returns accepted or rejected, and the test then reads the open proposal,
 * its page height and the stored row. The prompter has to be installed before the command runs.
 */
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/temp_dir.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

#include <functional>

namespace qz {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

class FieldsPrompter : public Prompter {
 public:
  // Plays the user; the value it returns becomes the dialog's result code.
  std::function<int(HeaderFooterDialog&)> Fill;
  QStringList Informed;
  int Runs = 0;
  void information(QWidget*, const QString& Title, const QString& Text) override { Informed << Title + " | " + Text; }
  int exec_dialog(QDialog& Dialog) override {
    ++Runs;
    auto* HeaderFooter = qobject_cast<HeaderFooterDialog*>(&Dialog);
    // The condition groups as (dialog matches && Fill is set), so another kind of dialog or an
    // unset Fill counts as a cancel.
    return HeaderFooter != nullptr && Fill ? Fill(*HeaderFooter) : QDialog::Rejected;
  }
};

TEST(HeaderFooterDialogTest, ShowsTheValuesAndHandsBackTrimmedTexts) {
  Proposal Record;
  Record.HeaderText = QString(250, QLatin1Char('h'));
  Record.FooterText = u8("Left\tRight");
  Record.ShowPageNumbers = false;
  HeaderFooterDialog Dialog(Record);
  EXPECT_EQ(Dialog.windowTitle(), u8("\U0001F4D1 Header & Footer"));
  EXPECT_EQ(Dialog.header_text().size(), 200);  // a longer stored text opens cut
  EXPECT_EQ(Dialog.footer_text(), u8("Left\tRight"));
  EXPECT_FALSE(Dialog.show_page_numbers());
  EXPECT_EQ(Dialog.header_input->placeholderText(), u8("e.g. {title} \u2014 {donor}"));
  // Two hundred code points, emoji included, never a split pair.
  QString Emoji;
  for (int I = 0; I < 210; ++I) Emoji += u8("\U0001F30D");
  Dialog.header_input->setText(Emoji);
  // Each emoji takes two UTF-16 units and size() counts units: 210 emoji are 420 units, and the
  // 200 kept are 400. A limit counted in units would leave only 100 emoji.
  EXPECT_EQ(Dialog.header_input->text().size(), 400);
  Dialog.footer_input->setText(u8("   "));
  EXPECT_EQ(Dialog.footer_text(), QString());
  EXPECT_EQ(header_footer::tokens_text(),
            u8("Tokens: {title} = Proposal title \u00B7 {donor} = Donor name \u00B7 {date} = Today's date \u00B7 "
               "{page} = Current page number \u00B7 {pages} = Total page count"));
}

class HeaderFooterCommandTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    QSettings().clear();
    Ask = std::make_shared<FieldsPrompter>();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
  }
  // The screen goes first, while the prompter it may call is still installed.
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  std::shared_ptr<FieldsPrompter> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(HeaderFooterCommandTest, SaveStoresTheValuesAndTheStripsFollowThem) {
  Screen->page_dialogs().on_header_footer_clicked();
  EXPECT_EQ(Ask->Runs, 0);
  EXPECT_EQ(Ask->Informed, QStringList{u8("No Proposal Open | Open or start a proposal first.")});
  ASSERT_TRUE(Screen->open_blank_proposal());
  // A copy, since the record itself is what the command could change.
  const Proposal Before = *Screen->open_proposal().record();

  Ask->Fill = [](HeaderFooterDialog& Dialog) {
    Dialog.header_input->setText(u8("changed"));
    return int(QDialog::Rejected);
  };
  Screen->page_dialogs().on_header_footer_clicked();
  EXPECT_EQ(Screen->open_proposal().record()->HeaderText, Before.HeaderText);

  // Strip heights are in points, and 96 / 72 turns them into pixels. A header takes 28 pt (37.33
  // px) and a footer 26 pt (34.67 px), so both together take 72 px: 933.54 - 72 = 861.54. Page
  // numbers alone are enough to bring in the footer strip, as the first two cases show.
  struct Case {
    const char* Header;
    const char* Footer;
    bool IsNumbered;
    double HeightPx;  // the text area under the Classic margins
  } Cases[] = {
      {"  {TITLE} \u2014 {donor} ", "", true, 861.54},
      {"   ", "", true, 933.54 - 26 * 96.0 / 72},  // a blank header takes no strip
      {"", "", false, 933.54},
      {"", "Confidential", false, 933.54 - 26 * 96.0 / 72},
      {"Head", "", false, 933.54 - 28 * 96.0 / 72},
  };
  for (const Case& C : Cases) {
    Ask->Fill = [&C](HeaderFooterDialog& Dialog) {
      Dialog.header_input->setText(u8(C.Header));
      Dialog.footer_input->setText(u8(C.Footer));
      Dialog.page_numbers_checkbox->setChecked(C.IsNumbered);
      return int(QDialog::Accepted);
    };
    Screen->page_dialogs().on_header_footer_clicked();
    // Tokens are stored as typed, so {TITLE} keeps its capitals and is not replaced by the title.
    EXPECT_EQ(Screen->open_proposal().record()->HeaderText, u8(C.Header).trimmed())
        << C.Header;  // plain ASCII blanks here
    EXPECT_EQ(Screen->open_proposal().record()->ShowPageNumbers, C.IsNumbered);
    // The 0.5 tolerance stays below the 2.67 px between the two strips, so taking one for the
    // other fails.
    EXPECT_NEAR(Screen->open_proposal().page_content_size().height(), C.HeightPx, 0.5) << C.Header << "|" << C.Footer;
    // Reading through a fresh repository shows that the save reached storage and not just the
    // record in memory.
    const std::optional<Proposal> Stored = ProposalRepository().get_by_id(*Screen->open_proposal().record()->Id);
    ASSERT_TRUE(Stored.has_value());
    EXPECT_EQ(Stored->FooterText, u8(C.Footer));
  }
}

}  // namespace
}  // namespace qz
