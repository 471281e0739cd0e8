/*
 * Drives the ribbon's font family and size boxes on a real screen and checks both directions: the
 * boxes follow the caret or selection, and a size or family entered in them changes the document.
 * The first direction is debounced, so each test moves the caret through a helper that waits for
 * the refresh before anything is read. Entries are made by emitting the signals a user's Return or
 * pick would send. Undo steps and the document's HTML serve as evidence of what changed, or that
 * nothing did.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// The document reads "bold plain words" followed by an empty paragraph. Characters 0 to 3 are
// Alpha Sans 12 bold and 4 to 15 are Beta Serif 10.5; the positions in the tests count on this.
class FontControlsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    // Cleared before the screen is built, so that no setting stored by an earlier test can shape
    // it.
    QSettings().clear();
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    Screen->show();
    Screen->open_blank_proposal();
    probe(*Screen).editor()->setHtml(
        "<p><span style=\"font-family:Alpha Sans; font-size:12pt; font-weight:700\">bold</span>"
        "<span style=\"font-family:Beta Serif; font-size:10.5pt\"> plain words</span></p><p></p>");
  }

  // Moves the caret (or selects From..To) and waits for the debounced refresh.
  void place(int From, int To = -1) {
    QTextCursor Cursor(probe(*Screen).editor()->document());
    Cursor.setPosition(From);
    // The anchor stays at From and the caret ends at To; a negative To leaves a bare caret.
    if (To >= 0) Cursor.setPosition(To, QTextCursor::KeepAnchor);
    probe(*Screen).editor()->setTextCursor(Cursor);
    // The controls are refreshed only after the debounce time, so a check made sooner would still
    // see the previous format. The extra 60 ms is slack.
    test::spin(pms::FORMAT_STATE_DEBOUNCE_MS + 60);
  }

  void enter_size(const QString& Text) {
    probe(*Screen).font_size_combo()->setEditText(Text);
    // Setting the text alone applies nothing; the size is taken when Return is pressed in the line
    // edit, which this signal stands for.
    Q_EMIT probe(*Screen).font_size_combo()->lineEdit()->returnPressed();
  }

  QTextCharFormat format_at(int Position) {
    QTextCursor Cursor(probe(*Screen).editor()->document());
    Cursor.setPosition(Position);
    // Qt gives the format of the character before the position, or of the one after it at the
    // start of a paragraph. So format_at(9) looks at character 8, the "i" of "plain".
    return Cursor.charFormat();
  }

  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(FontControlsTest, TheControlsStartBlankWithTheStandardSizes) {
  // A second screen on which no proposal has been opened, since the fixture's boxes already follow
  // its document.
  ZozozuviVazazScreen Fresh;
  EXPECT_EQ(probe(Fresh).font_family_combo()->currentIndex(), -1);
  EXPECT_EQ(probe(Fresh).font_size_combo()->currentText(), "");
  QStringList Sizes;
  for (int I = 0; I < probe(Fresh).font_size_combo()->count(); ++I)
    Sizes << probe(Fresh).font_size_combo()->itemText(I);
  EXPECT_EQ(Sizes, QStringList({"8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20", "24", "28", "36", "48",
                                "72"}));
  EXPECT_EQ(probe(Fresh).font_family_combo()->width(), pms::RIBBON_FONT_FAMILY_WIDTH_PX);
  EXPECT_EQ(probe(Fresh).font_size_combo()->maximumHeight(), pms::RIBBON_ICON_BUTTON_HEIGHT_PX);
}

// The caret's family (inserted once when the list lacks it, matched regardless of case), its
// size in the shortest form, and blanks and unchecked buttons for what a selection mixes.
TEST_F(FontControlsTest, TheControlsShowTheFormatUnderTheCaretOrSelection) {
  // Between "o" and "l" of "bold". The family is expected at index 0, where a name missing from
  // the list is put.
  place(2);
  EXPECT_EQ(probe(*Screen).font_family_combo()->currentText(), "Alpha Sans");
  EXPECT_EQ(probe(*Screen).font_family_combo()->itemText(0), "Alpha Sans");
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), "12");
  EXPECT_TRUE(probe(*Screen).bold_button()->isChecked());
  place(8);
  EXPECT_EQ(probe(*Screen).font_family_combo()->currentText(), "Beta Serif");
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), "10.5");
  EXPECT_FALSE(probe(*Screen).bold_button()->isChecked());
  // Counted once both families have been shown, so going back to each of them must find its entry
  // and not add another.
  const int Count = probe(*Screen).font_family_combo()->count();
  place(2);
  place(8);
  EXPECT_EQ(probe(*Screen).font_family_combo()->count(), Count);

  // Selects "old plain", which mixes two families, two sizes and two weights, so none of the three
  // controls has a single value to show.
  place(1, 10);
  EXPECT_EQ(probe(*Screen).font_family_combo()->currentIndex(), -1);
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), "");
  EXPECT_FALSE(probe(*Screen).bold_button()->isChecked());

  probe(*Screen).editor()->setHtml("<p><span style=\"font-family:alpha sans\">x</span></p>");
  probe(*Screen).font_family_combo()->insertItem(0, "Alpha Sans");
  // Counted after the entry is added by hand, so the count stays equal only if "alpha sans" is
  // matched to an existing entry. The box then shows the list's spelling, not the document's.
  const int Before = probe(*Screen).font_family_combo()->count();
  place(1);
  EXPECT_EQ(probe(*Screen).font_family_combo()->count(), Before);
  EXPECT_EQ(probe(*Screen).font_family_combo()->currentText(), "Alpha Sans");
}

TEST_F(FontControlsTest, ATypedSizeGoesToTheWordUnderTheCaretAsOneUndoStep) {
  // Inside "plain", characters 5 to 9. The size must reach that whole word and stop there:
  // format_at(9) reads 14 while format_at(13), in "words", keeps 10.5.
  place(8);
  enter_size("14");
  EXPECT_EQ(format_at(9).fontPointSize(), 14);
  EXPECT_EQ(format_at(13).fontPointSize(), 10.5);
  // The focus should go back to the text after Return. A window that is not active cannot give its
  // editor the focus, so that case is let through.
  EXPECT_TRUE(probe(*Screen).editor()->hasFocus() || !Screen->isActiveWindow());
  // A single undo has to bring back the old size, which shows that the change was made as one
  // step.
  probe(*Screen).editor()->document()->undo();
  EXPECT_EQ(format_at(9).fontPointSize(), 10.5);

  // In an empty paragraph nothing changes but what is typed next.
  const int EmptyParagraph = probe(*Screen).editor()->document()->lastBlock().position();
  place(EmptyParagraph);
  // The HTML must stay equal because an empty paragraph has no word to resize; the size is held
  // only in the editor's current format, for the next letters.
  const QString Html = probe(*Screen).editor()->document()->toHtml();
  enter_size("20");
  EXPECT_EQ(probe(*Screen).editor()->document()->toHtml(), Html);
  EXPECT_EQ(probe(*Screen).editor()->currentCharFormat().fontPointSize(), 20);
}

// The size a run draws at is its font's: a size step left on the run (as a heading's or an old
// document's "x-large" brings) would override the typed size.
TEST_F(FontControlsTest, ATypedSizeIsTheSizeTheTextDrawsAt) {
  probe(*Screen).editor()->setHtml(
      "<p><span style=\"font-size:10.5pt\">plain words</span> <span style=\"font-size:x-large\">stepped words</span></p>"
      "<p></p>");
  struct Case {
    int From, To;  // To < 0: the caret only
    int Probe;
  };
  // The text is "plain words stepped words", 25 characters, with the stepped run from 12 on. The
  // cases are a caret in "plain", all of the plain run, a selection from within "stepped" to
  // beyond the paragraph's end, and one from "plain" into "stepped" that crosses both kinds of
  // size.
  for (const Case& C : std::vector<Case>{{2, -1, 3}, {0, 11, 5}, {13, 26, 16}, {3, 17, 15}}) {
    place(C.From, C.To);
    enter_size("30");
    EXPECT_EQ(format_at(C.Probe).font().pointSizeF(), 30) << C.From << ".." << C.To;
    EXPECT_FALSE(format_at(C.Probe).hasProperty(QTextFormat::FontSizeAdjustment)) << C.From << ".." << C.To;
    probe(*Screen).editor()->document()->undo();
    // Drops the selection and lets the box show 10.5 again. If it still showed 30, the next case
    // would enter a size already shown, which changes nothing.
    place(0);
  }
  // Typed into an empty paragraph, the next letters take the size.
  place(probe(*Screen).editor()->document()->lastBlock().position());
  enter_size("30");
  EXPECT_EQ(probe(*Screen).editor()->currentCharFormat().font().pointSizeF(), 30);
}

TEST_F(FontControlsTest, SizesAlreadyShownOutOfRangeOrWhileReadOnlyChangeNothing) {
  place(8);
  // The number of undo steps is the measure here: an edit that set the same value again would
  // leave the text alike but still add a step.
  const int Steps = probe(*Screen).editor()->document()->availableUndoSteps();
  enter_size("10.5");
  EXPECT_EQ(probe(*Screen).editor()->document()->availableUndoSteps(), Steps);
  // 5 and 97 lie outside the accepted range and the empty text is no size at all.
  for (const char* Bad : {"5", "97", ""}) {
    probe(*Screen).font_size_combo()->setEditText(QString::fromLatin1(Bad));
    Q_EMIT probe(*Screen).font_size_combo()->lineEdit()->returnPressed();
    EXPECT_EQ(probe(*Screen).editor()->document()->availableUndoSteps(), Steps) << Bad;
  }
  // A refused entry does not stay in the box; after the refresh it shows the size under the caret
  // again.
  test::spin(pms::FORMAT_STATE_DEBOUNCE_MS + 60);
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), "10.5");

  probe(*Screen).editor()->setReadOnly(true);
  // 24 is a valid size and differs from the 10.5 shown, so only the read-only state can stop it.
  enter_size("24");
  probe(*Screen).font_family_combo()->insertItem(0, "Gamma Mono");
  // Qt sends activated() for a user's choice and not for changes made in code, so the test emits
  // it.
  Q_EMIT probe(*Screen).font_family_combo()->activated(0);
  EXPECT_EQ(probe(*Screen).editor()->document()->availableUndoSteps(), Steps);
  probe(*Screen).editor()->setReadOnly(false);
}

TEST_F(FontControlsTest, AChosenSizeOrFamilyAppliesToTheWholeSelection) {
  place(1, 10);
  probe(*Screen).font_size_combo()->setEditText("12");
  enter_size("12");
  // Positions 2 and 9 lie on either side of the old border between the two runs, so together they
  // show that the whole selection changed.
  EXPECT_EQ(format_at(2).fontPointSize(), 12);
  EXPECT_EQ(format_at(9).fontPointSize(), 12);
  EXPECT_EQ(format_at(9).property(QTextFormat::FontSizeAdjustment).toInt(), 0);
  probe(*Screen).font_family_combo()->insertItem(0, "Gamma Mono");
  Q_EMIT probe(*Screen).font_family_combo()->activated(0);
  // The whole family list is compared: the chosen family replaces the old one and does not just go
  // in front of it.
  EXPECT_EQ(format_at(2).fontFamilies().toStringList(), QStringList({"Gamma Mono"}));
  EXPECT_EQ(format_at(9).fontFamilies().toStringList(), QStringList({"Gamma Mono"}));
}

}  // namespace
}  // namespace qz
