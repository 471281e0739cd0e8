/*
 * Calls the screen's formatting commands directly and checks what they do to the document:
 * character toggles, headings, alignment, lists, pictures and tables. Commands that need an answer
 * get it from a scripted prompter, which also records each question, so a test can tell a
 * cancelled prompt from one that never appeared. Tests place the selection first, because its
 * extent and its caret end decide what a command touches. Only checks that read the toolbar wait
 * for the debounced refresh; the document itself is changed by the time a command returns.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextFrame>
#include <QTextTable>
#include <deque>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Plays the user for the file and number prompts. A test fills in the answers before a command
// runs and reads Asked afterwards.
class ScriptedAnswers : public Prompter {
 public:
  // Left empty it acts as a cancelled file dialog, which is also how Qt reports one.
  QString File;
  // Answers are used up from the front, one for each number prompt. A nullopt entry cancels that
  // prompt, and so does an empty queue.
  std::deque<std::optional<int>> Ints;
  QStringList Asked;
  QString get_open_file_name(QWidget*, const QString& Caption, const QString&, const QString& Filter) override {
    Asked << Caption + " | " + Filter;
    return File;
  }
  std::optional<int> get_int(QWidget*, const QString& Title, const QString& Label, int Value, int Minimum,
                             int Maximum) override {
    // Title, label, suggested value and limits go into one line, such as "Insert Table Rows: 3
    // 1..20", so one comparison covers them all.
    Asked << QString("%1 %2 %3 %4..%5").arg(Title, Label).arg(Value).arg(Minimum).arg(Maximum);
    if (Ints.empty()) return std::nullopt;
    const auto Answer = Ints.front();
    Ints.pop_front();
    return Answer;
  }
};

// The first paragraph is "one two three" with "two", characters 4 to 6, in bold. "second" starts
// at position 14 and "third" at 21.
class FormatCommandsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    Answers = std::make_shared<ScriptedAnswers>();
    prompter::set_current(Answers);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->open_blank_proposal();
    probe(*Screen).editor()->setHtml("<p>one <b>two</b> three</p><p>second</p><p>third</p>");
  }
  // The prompter is shared by the whole process, so it is taken away before the next test.
  void TearDown() override { prompter::set_current(nullptr); }

  // The caret ends at To, which matters to commands that go by the caret end. Equal values give a
  // bare caret. Nothing is waited for here, so a test that reads the toolbar has to spin first.
  void select(int From, int To) {
    QTextCursor Cursor(probe(*Screen).editor()->document());
    Cursor.setPosition(From);
    Cursor.setPosition(To, QTextCursor::KeepAnchor);
    probe(*Screen).editor()->setTextCursor(Cursor);
  }
  // Reads the character before the position, or the first one at a paragraph's start: at(6) is the
  // "w" of "two".
  QTextCharFormat at(int Position) {
    QTextCursor Cursor(probe(*Screen).editor()->document());
    Cursor.setPosition(Position);
    return Cursor.charFormat();
  }
  QTextBlock block(int Index) { return probe(*Screen).editor()->document()->findBlockByNumber(Index); }

  std::shared_ptr<ScriptedAnswers> Answers;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// The caret end decides the toggle for the whole selection.
TEST_F(FormatCommandsTest, CharacterTogglesFollowTheCaretEnd) {
  select(0, 7);  // "one two": caret end inside the bold word
  Screen->formatting().toggle_char_format("bold");
  // The caret end is bold, so the command turns bold off for all seven characters. Going by the
  // start, in plain "one", it would have turned bold on.
  EXPECT_EQ(at(2).fontWeight(), QFont::Normal);
  EXPECT_EQ(at(6).fontWeight(), QFont::Normal);
  select(0, 3);
  Screen->formatting().toggle_char_format("bold");
  EXPECT_EQ(at(2).fontWeight(), QFont::Bold);
  // The same selection gains italic and underline one after the other; each toggle changes only
  // its own property.
  Screen->formatting().toggle_char_format("italic");
  Screen->formatting().toggle_char_format("underline");
  EXPECT_TRUE(at(2).fontItalic());
  EXPECT_TRUE(at(2).fontUnderline());

  // With no selection only what is typed next changes, and the Bold button lights up.
  select(12, 12);
  // The caret stands inside "three". Unlike a typed font size, a toggle does not spread to the
  // word around the caret, so the HTML must not change.
  const QString Html = probe(*Screen).editor()->document()->toHtml();
  Screen->formatting().toggle_char_format("bold");
  EXPECT_EQ(probe(*Screen).editor()->document()->toHtml(), Html);
  EXPECT_EQ(probe(*Screen).editor()->currentCharFormat().fontWeight(), QFont::Bold);
  test::spin(pms::FORMAT_STATE_DEBOUNCE_MS + 60);
  EXPECT_TRUE(probe(*Screen).bold_button()->isChecked());
}

TEST_F(FormatCommandsTest, HeadingsSetTheLevelOnParagraphsAndTheSizeOnSelectedText) {
  // Only a caret, near the start. Position 10 is in the last word, so the checks there show that
  // the size and weight reach the whole paragraph.
  select(1, 1);
  Screen->formatting().apply_heading(2);
  EXPECT_EQ(block(0).blockFormat().headingLevel(), 2);
  // The sizes headings print at.
  EXPECT_EQ(at(10).fontPointSize(), 13);
  EXPECT_EQ(at(10).fontWeight(), QFont::Bold);
  // The size box follows the document only after the debounce time.
  test::spin(pms::FORMAT_STATE_DEBOUNCE_MS + 60);
  EXPECT_EQ(probe(*Screen).font_size_combo()->currentText(), "13");
  Screen->formatting().apply_heading(3);
  EXPECT_EQ(block(0).blockFormat().headingLevel(), 3);
  EXPECT_EQ(at(10).fontPointSize(), 12);

  const int Second = block(1).position();
  // Selects two letters of "second". The level belongs to the paragraph, so all of it becomes a
  // heading, but only the selected letters take size 16; the letter read at Second + 5 keeps its
  // own.
  select(Second + 1, Second + 3);
  Screen->formatting().apply_heading(1);
  EXPECT_EQ(block(1).blockFormat().headingLevel(), 1);
  EXPECT_EQ(at(Second + 2).fontPointSize(), 16);
  EXPECT_NE(at(Second + 5).fontPointSize(), 16);
}

TEST_F(FormatCommandsTest, AlignmentAndListsCoverEveryTouchedParagraph) {
  // The caret's paragraph (the selection's end) lends its whole format to the others.
  QTextCursor Caret(block(2));
  QTextBlockFormat Indented;
  Indented.setLeftMargin(30);
  Caret.mergeBlockFormat(Indented);
  // Runs from inside the first paragraph to just inside the third. Paragraphs that are touched
  // only in part must be formatted too.
  select(1, block(2).position() + 1);
  Screen->formatting().set_alignment(Qt::AlignCenter);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(block(I).blockFormat().alignment(), Qt::AlignCenter) << I;
    EXPECT_EQ(block(I).blockFormat().leftMargin(), 30) << I;
  }
  Screen->formatting().apply_list(QTextListFormat::ListDecimal);
  ASSERT_NE(block(0).textList(), nullptr);
  // All three paragraphs share one list; three separate lists would each number from 1.
  EXPECT_EQ(block(0).textList()->count(), 3);
  EXPECT_EQ(block(0).textList()->format().style(), QTextListFormat::ListDecimal);
  select(1, 1);
  Screen->formatting().apply_list(QTextListFormat::ListDisc);
  // Asking for another style from the first paragraph alone puts it in a list of its own, and the
  // list it shared is not restyled around it.
  EXPECT_EQ(block(0).textList()->count(), 1);
  EXPECT_EQ(block(0).textList()->format().style(), QTextListFormat::ListDisc);
}

TEST_F(FormatCommandsTest, PicturesAreReferencedAndTablesAskRowsThenColumns) {
  // Both the folder and the file name hold a space, to show that the path is encoded as a URL. The
  // content is no picture, which is enough because the document only refers to the file.
  const QString Picture = write_file("my pictures/a b.png", "not decoded here");
  select(0, 0);
  const QString Before = probe(*Screen).editor()->document()->toHtml();
  Screen->formatting().on_insert_image_clicked();
  // No file has been set yet, so this first try is a cancelled dialog: the question was asked, but
  // the document stays as it was.
  EXPECT_EQ(probe(*Screen).editor()->document()->toHtml(), Before);
  EXPECT_EQ(Answers->Asked.value(0), "Insert Image | Images (*.png *.jpg *.jpeg *.gif)");

  Answers->File = Picture;
  Screen->formatting().on_insert_image_clicked();
  const QString Html = probe(*Screen).editor()->document()->toHtml();
  EXPECT_TRUE(Html.contains("my%20pictures/a%20b.png")) << Html.toStdString();
  EXPECT_TRUE(Html.contains("width=\"400\""));
  EXPECT_TRUE(Html.contains("src=\"file://"));

  Answers->Asked.clear();
  // Rows are answered with 3 and the columns prompt is cancelled. Both questions must appear, in
  // this order, and no table may be left behind.
  Answers->Ints = {3, std::nullopt};
  Screen->formatting().on_insert_table_clicked();
  EXPECT_EQ(Answers->Asked, QStringList({"Insert Table Rows: 3 1..20", "Insert Table Columns: 3 1..10"}));
  QTextCursor Probe(probe(*Screen).editor()->document());
  Probe.setPosition(1);
  EXPECT_EQ(Probe.currentTable(), nullptr);

  // The queue was used up by the cancelled try, so it is filled again.
  Answers->Ints = {3, 3};
  select(1, 1);
  Screen->formatting().on_insert_table_clicked();
  QTextTable* Table = nullptr;
  // Qt keeps tables as frames under the root frame, so the cast picks them out from any other
  // child frames.
  for (QTextFrame* Frame : probe(*Screen).editor()->document()->rootFrame()->childFrames())
    if (auto* Found = qobject_cast<QTextTable*>(Frame)) Table = Found;
  ASSERT_NE(Table, nullptr);
  EXPECT_EQ(Table->rows(), 3);
  EXPECT_EQ(Table->columns(), 3);
  EXPECT_EQ(Table->format().border(), 1);
  EXPECT_EQ(Table->format().cellPadding(), 4);
}

// A rewrite of the selection holds the editor read-only; a command then would shift the range
// that the rewrite replaces, so none changes anything.
TEST_F(FormatCommandsTest, NothingChangesWhileTheEditorIsReadOnly) {
  select(0, 7);
  probe(*Screen).editor()->setReadOnly(true);
  const QString Before = probe(*Screen).editor()->document()->toHtml();
  // The prompts are given usable answers, so a command that did get as far as asking would go on
  // to change the document.
  Answers->File = write_file("p.png", "x");
  Answers->Ints = {2, 2};
  Screen->formatting().toggle_char_format("bold");
  Screen->formatting().apply_heading(1);
  Screen->formatting().set_alignment(Qt::AlignRight);
  Screen->formatting().apply_list(QTextListFormat::ListDisc);
  Screen->formatting().on_insert_image_clicked();
  Screen->formatting().on_insert_table_clicked();
  EXPECT_EQ(probe(*Screen).editor()->document()->toHtml(), Before);
  // The picture and table commands must give up before they ask, not after the user has answered.
  EXPECT_TRUE(Answers->Asked.isEmpty());
}

}  // namespace
}  // namespace qz
