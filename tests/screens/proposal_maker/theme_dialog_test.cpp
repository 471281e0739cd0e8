/*
 * Runs the theme picker both on its own, where its cards, buttons and box are read directly, and
 * through the screen's theme command, where its effect on an open proposal is checked. For the
 * second kind a proposal is saved, opened in a real screen, and a prompter callback plays the user
 * inside the dialog. The callback has to be set before the command runs, because the command hands
 * the dialog to the prompter and acts on the result code it gets back. Effects are then read from
 * the open record, the editor's character formats and the repository.
 */
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/dialogs/theme.h"
#include "core/theme.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

TEST(ThemePickerDialogTest, CardsMarkTheCurrentThemeAndOnlyImportsAskToKeepTheirType) {
  ThemePickerDialog Dialog(u8("Modern Blue"));
  EXPECT_EQ(Dialog.windowTitle(), u8("\U0001F3A8 Template Themes"));
  QStringList Titles;
  // Title labels are recognised by their style sheet alone. Joining text and style into one string
  // checks the name, the font and the card order in a single comparison.
  for (QLabel* Label : Dialog.findChildren<QLabel*>()) {
    if (Label->styleSheet().startsWith(u8("font-family:"))) Titles << Label->text() + u8(" | ") + Label->styleSheet();
  }
  EXPECT_EQ(Titles, (QStringList{u8("Classic | font-family:'Georgia'; font-weight:bold;"),
                                 u8("Modern Blue \u2714 applied | font-family:'Arial'; font-weight:bold;"),
                                 u8("Formal Tender | font-family:'Times New Roman'; font-weight:bold;")}));
  EXPECT_EQ(Dialog.findChildren<QPushButton*>().size(), 2);  // no Apply on the current card
  // With no import there is no box to read, so the answer is nullopt and neither yes nor no.
  EXPECT_EQ(Dialog.keep_source_formatting(), std::nullopt);
  Dialog.on_apply_clicked(u8("Formal Tender"));
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Dialog.selected_theme_name(), u8("Formal Tender"));

  // An unknown theme name marks no card as current, so all three cards offer Apply, against two
  // buttons above.
  ThemePickerDialog Imported(u8("No such theme"), nullptr, true, u8("R&D plan.docx"));
  EXPECT_EQ(Imported.findChildren<QPushButton*>().size(), 3);
  ASSERT_NE(Imported.keep_source_checkbox(), nullptr);
  // Qt takes a single & in a button's text as a shortcut marker, so the one in R&D must be doubled
  // to be shown.
  EXPECT_EQ(Imported.keep_source_checkbox()->text(), u8("Keep the fonts and colours from R&&D plan.docx"));
  EXPECT_EQ(Imported.keep_source_formatting(), std::optional<bool>(true));
}

// Compares single pixels of the drawn widgets, because a border rule set on a card without a
// selector would also apply to the labels inside it.
TEST(ThemePickerDialogTest, OnlyTheCardItselfIsFramed) {
  ThemePickerDialog Dialog(u8("Modern Blue"));
  Dialog.show();
  QApplication::processEvents();
  test::grab_for_review(Dialog, u8("theme_dialog_"), u8("cards"));
  const QList<QWidget*> Cards = Dialog.findChildren<QWidget*>(u8("themeCard"));
  ASSERT_EQ(Cards.size(), 3);
  // Both colours are accepted on a card and both refused on a label, so the check does not depend
  // on which card is current.
  const QList<QColor> Borders = {QColor(theme::COLORS().at(u8("border"))), QColor(theme::COLORS().at(u8("accent")))};
  for (QWidget* Card : Cards) {
    const QImage Framed = Card->grab().toImage();
    EXPECT_TRUE(Borders.contains(Framed.pixelColor(0, Framed.height() / 2)));
    // Title and description: no frame of their own at their left edge.
    for (QLabel* Label : Card->findChildren<QLabel*>()) {
      SCOPED_TRACE(Label->text().toStdString());
      const QImage Shown = Label->grab().toImage();
      EXPECT_FALSE(Borders.contains(Shown.pixelColor(0, Shown.height() / 2)));
    }
  }
}

// Takes the place of the modal loop: the dialog goes to OnDialog, and the callback's number is
// returned as the dialog's result. With no callback set the dialog counts as rejected.
class DialogPrompter : public Prompter {
 public:
  std::function<int(QDialog&)> OnDialog;
  int exec_dialog(QDialog& Dialog) override { return OnDialog ? OnDialog(Dialog) : int(QDialog::Rejected); }
};

class ThemeCommandTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    // Cleared before a screen is built, so that settings left by another test cannot shape it.
    QSettings().clear();
    Ask = std::make_shared<DialogPrompter>();
    prompter::set_current(Ask);
  }
  void TearDown() override {
    // The screen goes while Ask is still installed, so a dialog run during its destruction would
    // still be answered by the callback.
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // Saves a new proposal and opens it in a new screen that replaces the earlier one. The 1.0 cm
  // margin and the Courier 13pt run differ from what Formal Tender sets, so a change or its
  // absence shows. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
  void open(const QString& ImportedFrom, bool IsKept) {
    Proposal Record;
    Record.Title = u8("Wells");
    Record.ImportedFrom = ImportedFrom;
    Record.PreserveSourceFormatting = IsKept;
    Record.MarginTopCm = 1.0;
    Record.ContentHtml = u8("<h1>Aims</h1><p><span style=\"font-family:Courier; font-size:13pt; color:#ff0000;"
                            " font-weight:700;\">Red</span> words.</p>");
    const std::int64_t Id = ProposalRepository().save(Record);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  }
  QTextCharFormat red_format() const {
    // find() returns a cursor with its position at the end of the match, and charFormat()
    // describes the character before that position, so this reads the last letter of Red and not
    // the plain text after it.
    QTextCursor Cursor = probe(*Screen).editor()->document()->find(u8("Red"));
    return Cursor.charFormat();
  }
  std::shared_ptr<DialogPrompter> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// Without an import there is no box and the saved flag stays as it was. With one, the box decides:
// a proposal saved as kept and applied with the box cleared ends as not kept.
TEST_F(ThemeCommandTest, TheFourKeepSourceCasesAndTheThemesMargins) {
  struct Case {
    const char* ImportedFrom;
    bool IsKept;
    std::optional<bool> Tick;  // the box as Apply finds it
    bool IsKeptAfter;
  } Cases[] = {{"", false, {}, false}, {"", true, {}, true}, {"plan.docx", false, true, true}, {"plan.docx", true, false, false}};
  for (const Case& C : Cases) {
    open(u8(C.ImportedFrom), C.IsKept);
    const QString Plain = probe(*Screen).editor()->toPlainText();
    const QTextCharFormat Before = red_format();
    Ask->OnDialog = [&C](QDialog& Dialog) {
      // Casting to a reference throws std::bad_cast if some other dialog comes up, so the wrong
      // dialog cannot pass unnoticed.
      auto& Themes = dynamic_cast<ThemePickerDialog&>(Dialog);
      EXPECT_EQ(Themes.keep_source_checkbox() != nullptr, C.Tick.has_value());
      if (C.Tick) Themes.keep_source_checkbox()->setChecked(*C.Tick);
      Themes.on_apply_clicked(u8("Formal Tender"));
      return Themes.result();
    };
    Screen->page_dialogs().on_theme_clicked();
    const Proposal& After = *Screen->open_proposal().record();
    EXPECT_EQ(After.ThemeName, u8("Formal Tender")) << C.ImportedFrom;
    EXPECT_EQ(After.PreserveSourceFormatting, C.IsKeptAfter) << C.ImportedFrom << C.IsKept;
    // The margins follow the theme in all four cases, even where the imported type is kept.
    EXPECT_EQ(After.MarginTopCm, 3.0);
    EXPECT_EQ(After.MarginRightCm, 2.5);
    EXPECT_EQ(probe(*Screen).editor()->toPlainText(), Plain);
    const QTextCharFormat Now = red_format();
    // Colour and weight survive the theme either way; only family and size depend on the flag.
    EXPECT_EQ(Now.foreground().color(), QColor(u8("#ff0000")));
    EXPECT_EQ(Now.fontWeight(), 700);
    if (C.IsKeptAfter) {
      EXPECT_EQ(Now.fontFamilies(), Before.fontFamilies()) << C.ImportedFrom;
    } else {
      EXPECT_EQ(Now.fontFamilies().toStringList().value(0), u8("Times New Roman")) << C.ImportedFrom;
      EXPECT_EQ(Now.fontPointSize(), 12.0);
    }
    // The theme is already stored at this point, though the test itself has saved nothing since
    // opening.
    EXPECT_EQ(ProposalRepository().get_by_id(*After.Id)->ThemeName, u8("Formal Tender"));
  }
  // Closed without Apply: nothing changes.
  open(u8("plan.docx"), false);
  // The box is ticked and the dialog then rejected, so the flag could turn true only if the
  // command read the box without regard to the result.
  Ask->OnDialog = [](QDialog& Dialog) {
    dynamic_cast<ThemePickerDialog&>(Dialog).keep_source_checkbox()->setChecked(true);
    return int(QDialog::Rejected);
  };
  Screen->page_dialogs().on_theme_clicked();
  EXPECT_FALSE(Screen->open_proposal().record()->PreserveSourceFormatting);
  EXPECT_EQ(Screen->open_proposal().record()->MarginTopCm, 1.0);
}

TEST_F(ThemeCommandTest, TheFontBoxesShowTheThemesTypeWithoutACaretMove) {
  open(u8(""), false);
  // Selecting the red run is what brings Courier into the font box. That may happen after this
  // call returns, hence the wait below.
  probe(*Screen).editor()->setTextCursor(probe(*Screen).editor()->document()->find(u8("Red")));
  ASSERT_TRUE(
      test::wait_until([this] { return probe(*Screen).font_family_combo()->currentText() == u8("Courier"); }, 10000));
  Ask->OnDialog = [](QDialog& Dialog) {
    auto& Themes = dynamic_cast<ThemePickerDialog&>(Dialog);
    Themes.on_apply_clicked(u8("Formal Tender"));
    return Themes.result();
  };
  Screen->page_dialogs().on_theme_clicked();
  EXPECT_EQ(red_format().fontFamilies().toStringList().value(0), u8("Times New Roman"));
  // Read at once, with no wait and no caret move, so the command itself must have refreshed the
  // boxes before it returned.
  EXPECT_EQ(probe(*Screen).font_family_combo()->currentText(), u8("Times New Roman"));
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), u8("12"));
}

}  // namespace
}  // namespace qz
