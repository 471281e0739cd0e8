// Placeholder colouring, ghost completions, the floating selection toolbar and the context menu.
#include "editor_fixture.h"
#include "core/qt_connect.h"

#include "../widgets/event_wait.h"
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qz {
namespace {

using namespace test;
using editor::PLACEHOLDER_FORMAT_PROPERTY;

// Tests that put red into their HTML spell out the same hex value, so by colour alone the writer's
// red and the refresh's red compare equal. Telling them apart takes the mark that is_marked reads.
const QColor RED(QStringLiteral("#c62828"));

// The format of the character at Position.
QTextCharFormat format_at(const ProposalEditor& Editor, int Position) {
  // QTextCursor::charFormat() reports the character before the cursor, so the cursor goes one past
  // Position. Positions count UTF-16 units across the whole document, with one for each paragraph
  // break.
  QTextCursor Cursor(Editor.document());
  Cursor.setPosition(Position + 1);
  return Cursor.charFormat();
}

bool is_red(const ProposalEditor& Editor, int Position) {
  const QTextCharFormat Format = format_at(Editor, Position);
  return Format.hasProperty(QTextFormat::ForegroundBrush) && Format.foreground().color() == RED;
}

bool is_marked(const ProposalEditor& Editor, int Position) {
  // The mark is a custom property in the character format, separate from the foreground. A
  // recoloured placeholder can therefore be marked without being red, and red text can be
  // unmarked.
  return format_at(Editor, Position).hasProperty(PLACEHOLDER_FORMAT_PROPERTY);
}

// Which characters of Text are red, as a string of "r" and ".".
QString red_map(const ProposalEditor& Editor) {
  QString Map;
  // characterCount() includes the separator that ends the last paragraph, which is left out here.
  // Breaks between paragraphs do get a place: "[split" and "here]" give 6 + 1 + 5 = 12 characters
  // in the map.
  for (int Position = 0; Position < Editor.document()->characterCount() - 1; ++Position) {
    Map += is_red(Editor, Position) ? QLatin1Char('r') : QLatin1Char('.');
  }
  return Map;
}

// Sends one key press per character, so the editor sees the same run of separate edits as with
// real typing. sendEvent delivers synchronously: the text has changed on return, but timers need
// the event loop, which spin and wait_until run.
void type(ProposalEditor& Editor, const QString& Text) {
  for (const QChar Character : Text) {
    QKeyEvent Event(QEvent::KeyPress, 0, Qt::NoModifier, QString(Character));
    QApplication::sendEvent(&Editor, &Event);
  }
}

// Text is what the key would insert. Shortcuts and caret keys can leave it empty, but a Tab that
// should end up as a tab character has to carry "\t".
void press(ProposalEditor& Editor, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {}) {
  QKeyEvent Event(QEvent::KeyPress, Key, Modifiers, Text);
  QApplication::sendEvent(&Editor, &Event);
}

void caret_to_end(ProposalEditor& Editor) {
  // textCursor() returns a copy, so moving it does nothing to the editor until setTextCursor hands
  // it back. The move also drops any selection.
  QTextCursor Cursor = Editor.textCursor();
  Cursor.movePosition(QTextCursor::End);
  Editor.setTextCursor(Cursor);
}

// ---- Placeholders -----------------------------------------------------------------------------

TEST(ProposalEditorPlaceholders, WhatCountsAsAPlaceholderIsColoured) {
  // The cases fix the limits: 1 to 80 characters between the brackets, all in one paragraph, and
  // the innermost pair when brackets nest. With 80 inside, 82 positions turn red with the
  // brackets; with 81 inside, none of the 83 do.
  auto Editor = make_editor();
  const QString Eighty(80, QLatin1Char('a'));
  const QString EightyOne(81, QLatin1Char('a'));
  struct Case {
    QString Html;
    QString Text;  // what is red, by position ('r') in the plain text
  };
  const Case Cases[] = {
      {u8("<p>Dear [Name], see []</p>"), u8(".....rrrrrr........")},
      {u8("<p>[") + Eighty + u8("]</p>"), QString(82, QLatin1Char('r'))},
      {u8("<p>[") + EightyOne + u8("]</p>"), QString(83, QLatin1Char('.'))},
      {u8("<p>[split</p><p>here]</p>"), QString(12, QLatin1Char('.'))},
      {u8("<p>[[x]]</p>"), u8(".rrr.")},
      // A character outside the basic plane takes two positions; exactly the placeholder is red.
      {u8("<p>\U0001F4CB [Fill in]</p>"), u8("...rrrrrrrrr")},
  };
  for (const Case& C : Cases) {
    Editor->setHtml(C.Html);
    // Calling the refresh directly skips the typing pause, so the map can be read at once.
    Editor->refresh_placeholder_highlights();
    EXPECT_EQ(red_map(*Editor), C.Text) << C.Html.toStdString();
  }
  // The count is read without a refresh in between, and [x] shows that a single character inside
  // the brackets is enough.
  Editor->setHtml(u8("<p>Dear [Name], see [x]</p>"));
  EXPECT_EQ(Editor->placeholder_count(), 2);
  Editor->clear();
  EXPECT_EQ(Editor->placeholder_count(), 0);
}

TEST(ProposalEditorPlaceholders, ARefreshWithNothingToDoTouchesNothing) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<p>Plain text</p><p><span style='color:#c62828'>Red of the writer's own</span></p>"));
  // The caret is at the start after setHtml, so the text becomes "xPlain text", 11 characters,
  // with the paragraph break at 11 and the writer's red starting at 12, the position checked
  // below. The typing also leaves an undo step to compare against.
  type(*Editor, u8("x"));
  const int Steps = Editor->document()->availableUndoSteps();
  // Typing set the modified flag. Clearing it here means that only the refresh could set it again
  // before the check.
  Editor->document()->setModified(false);
  int Changes = 0;
  qz::connect(Editor.get(), &QTextEdit::textChanged, Editor.get(), [&] { ++Changes; }, Qt::DirectConnection);
  Editor->refresh_placeholder_highlights();
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Editor->document()->availableUndoSteps(), Steps);
  EXPECT_FALSE(Editor->document()->isModified());
  EXPECT_TRUE(is_red(*Editor, 12)) << "colour the writer chose stays";
}

TEST(ProposalEditorPlaceholders, TypedPlaceholderTurnsRedAfterThePauseAndUndoesWithTheTyping) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<p>Dear </p>"));
  caret_to_end(*Editor);
  type(*Editor, u8("[Name]"));
  // 250 ms is well inside the 400 ms pause, so a refresh that ran straight after each key would
  // show up here.
  spin(250);
  EXPECT_FALSE(is_red(*Editor, 5)) << "not before 400 ms of quiet";
  ASSERT_TRUE(wait_until([&] { return is_red(*Editor, 5); }));
  EXPECT_EQ(red_map(*Editor), u8(".....rrrrrr"));

  // One undo takes back the typing and the red together; redo brings both back.
  press(*Editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor->toPlainText(), u8("Dear "));
  // Longer than the 400 ms pause, so a refresh scheduled by the undo would have run by now. Any
  // edit made after an undo, even one of format alone, discards the redo steps, so the refresh
  // must not write to the document here.
  spin(500);
  EXPECT_EQ(Editor->document()->availableRedoSteps() > 0, true) << "no refresh after the undo cleared the redo";
  press(*Editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Editor->toPlainText(), u8("Dear [Name]"));
  EXPECT_EQ(red_map(*Editor), u8(".....rrrrrr"));

  // A Backspace that unmakes the placeholder: the red goes after the pause, and one undo brings
  // back the bracket with its red, not the red alone.
  caret_to_end(*Editor);
  // Removes the closing bracket and leaves "Dear [Name", which is no placeholder. The test must
  // wait for the red to go before undoing, or it would not cover the refresh's clearing joined to
  // the Backspace.
  press(*Editor, Qt::Key_Backspace);
  ASSERT_TRUE(wait_until([&] { return !is_red(*Editor, 5); }));
  press(*Editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor->toPlainText(), u8("Dear [Name]"));
  EXPECT_EQ(red_map(*Editor), u8(".....rrrrrr"));
  // Waits out the pause once more: a late refresh must neither strip the restored red nor alter
  // the text.
  spin(500);
  EXPECT_EQ(red_map(*Editor), u8(".....rrrrrr"));
  EXPECT_EQ(Editor->toPlainText(), u8("Dear [Name]"));
}

TEST(ProposalEditorPlaceholders, FillingInAPlaceholderTakesItsRedAndMarkButKeepsTheRest) {
  auto Editor = make_editor();
  Editor->setHtml(u8("<p>Signed: <b>[Your Name]</b></p>"));
  Editor->refresh_placeholder_highlights();
  ASSERT_TRUE(is_marked(*Editor, 8));
  QTextCursor Select(Editor->document());
  // "Signed: " takes positions 0 to 7 and "[Your Name]" 8 to 18, so the selection ends at 19. The
  // four letters of "Asha" then land on 8 to 11, the range the loop checks.
  Select.setPosition(8);
  Select.setPosition(19, QTextCursor::KeepAnchor);
  Editor->setTextCursor(Select);
  // Text typed over a selection takes on the format of what it replaces, here bold, red and the
  // mark. The refresh has to remove the last two by itself, because the new text has no brackets
  // to find.
  type(*Editor, u8("Asha"));
  Editor->refresh_placeholder_highlights();
  for (int Position = 8; Position < 12; ++Position) {
    const QTextCharFormat Format = format_at(*Editor, Position);
    EXPECT_FALSE(Format.hasProperty(PLACEHOLDER_FORMAT_PROPERTY)) << Position;
    EXPECT_FALSE(Format.hasProperty(QTextFormat::ForegroundBrush)) << Position;
    EXPECT_EQ(Format.fontWeight(), QFont::Bold) << "the bold it took over stays";
  }

  // Recoloured blue by the writer, still marked: once filled in, colour and mark both go.
  Editor->setHtml(u8("<p><b>[Org]</b> writes</p>"));
  Editor->refresh_placeholder_highlights();
  QTextCursor Recolour(Editor->document());
  Recolour.setPosition(0);
  Recolour.setPosition(5, QTextCursor::KeepAnchor);
  QTextCharFormat Blue;
  Blue.setForeground(QColor(Qt::blue));
  // mergeCharFormat changes only the properties set in Blue, so the bold and the mark survive. The
  // mark is then what lets the refresh clear a colour that is no longer its own red.
  Recolour.mergeCharFormat(Blue);
  EXPECT_TRUE(is_marked(*Editor, 2));
  Recolour.insertText(u8("Rivers"));
  Editor->refresh_placeholder_highlights();
  EXPECT_FALSE(is_marked(*Editor, 2));
  EXPECT_FALSE(format_at(*Editor, 2).hasProperty(QTextFormat::ForegroundBrush));

  // Red that came with stored HTML: unmarked until the refresh, cleared once filled in.
  Editor->setHtml(u8("<p><span style='color:#c62828'>[Date]</span> and "
                     "<span style='color:#c62828'>red words</span></p>"));
  EXPECT_FALSE(is_marked(*Editor, 1));
  // The placeholder is red already, but the refresh still has to add the mark. Without it, the red
  // left on "today" would look like the writer's own and would stay.
  Editor->refresh_placeholder_highlights();
  EXPECT_TRUE(is_marked(*Editor, 1));
  QTextCursor Fill(Editor->document());
  Fill.setPosition(0);
  Fill.setPosition(6, QTextCursor::KeepAnchor);
  Fill.insertText(u8("today"));
  Editor->refresh_placeholder_highlights();
  EXPECT_FALSE(is_red(*Editor, 1));
  // "today" fills 0 to 4 and " and " 5 to 9, so "red words" starts at 10 and position 12 lies
  // inside it.
  EXPECT_TRUE(is_red(*Editor, 12)) << "red that is no placeholder and carries no mark stays";
}

TEST(ProposalEditorPlaceholders, TheRefreshsOwnChangesScheduleOnlyTheGhostTimer) {
  auto Editor = make_editor();
  // Lists the intervals of the running timers below the editor, so a timer is recognised by its
  // interval and an idle one does not count.
  const auto active_intervals = [&] {
    QList<int> Active;
    for (const QTimer* Timer : Editor->findChildren<QTimer*>()) {
      if (Timer->isActive()) Active << Timer->interval();
    }
    return Active;
  };
  // Timers still running from the editor's creation would be mistaken for ones the refresh
  // started, so the test begins only when all are idle.
  ASSERT_TRUE(wait_until([&] { return active_intervals().isEmpty(); }));
  // With the editor's signals blocked, loading the text does not reach slots connected to them.
  // They are unblocked before the refresh, so what runs afterwards comes from the refresh's own
  // format change. If that also restarted the placeholder pause, each refresh that changed
  // something would schedule another.
  Editor->blockSignals(true);
  set_up_pages(*Editor);
  Editor->setHtml(u8("<p>Dear [Name]</p>"));
  Editor->blockSignals(false);
  Editor->refresh_placeholder_highlights();
  ASSERT_TRUE(is_red(*Editor, 6));
  EXPECT_EQ(active_intervals(), QList<int>{editor::GHOST_TEXT_DEBOUNCE_MS});
}

// ---- Ghost text -------------------------------------------------------------------------------

class ProposalEditorGhost : public ::testing::Test {
 protected:
  void SetUp() override { Editor = make_editor(); }
  // Runs the event loop until the label appears or the wait gives up. Tests that expect no ghost
  // use spin(900) instead, which outlasts the 700 ms pause; a check made at once would pass too
  // early.
  bool shows_ghost() { return wait_until([&] { return Editor->ghost_label()->isVisible(); }); }
  std::unique_ptr<ProposalEditor> Editor;
};

TEST_F(ProposalEditorGhost, AKnownOpeningAtTheEndIsCompletedWithTab) {
  Editor->setHtml(u8("<p>Our plan.</p><p></p>"));
  caret_to_end(*Editor);
  type(*Editor, u8("We will"));
  // 450 ms is past the 400 ms placeholder pause but short of the 700 ms ghost pause, so the two
  // delays cannot be confused.
  spin(450);
  EXPECT_FALSE(Editor->ghost_label()->isVisible()) << "not before 700 ms of quiet";
  ASSERT_TRUE(shows_ghost());
  const QString Completion = u8(" work directly with communities to achieve measurable outcomes.");
  EXPECT_EQ(Editor->ghost_label()->text(), Completion);
  // Read before Tab is pressed, because accepting the completion moves the caret. The label starts
  // 2 px right of the caret and shares its top edge.
  const QRect Caret = Editor->cursorRect();
  EXPECT_EQ(Editor->ghost_label()->pos(), QPoint(Caret.right() + 2, Caret.top()));
  press(*Editor, Qt::Key_Tab);
  EXPECT_EQ(Editor->document()->lastBlock().text(), u8("We will") + Completion);
  EXPECT_FALSE(Editor->ghost_label()->isVisible());
  Editor->undo();
  EXPECT_EQ(Editor->document()->lastBlock().text(), u8("We will")) << "one undo removes the completion";
}

TEST_F(ProposalEditorGhost, MatchingIgnoresCaseAndTrailingBlanks) {
  struct Case {
    const char* Typed;
    const char* Completion;
  };
  const Case Cases[] = {
      {"THE BUDGET", " has been prepared in line with the donor's guidelines."},
      {"Notes on this project", " aims to deliver sustainable impact for the target beneficiaries."},
      {"our approach ", " is community-led and grounded in the realities of the areas we serve."},
  };
  // One editor serves all the cases, so clear() must also take down the previous ghost. Otherwise
  // shows_ghost would return at once with the old completion still in the label. The second case
  // shows that the opening may follow other words in the paragraph.
  for (const Case& C : Cases) {
    Editor->clear();
    type(*Editor, u8(C.Typed));
    ASSERT_TRUE(shows_ghost()) << C.Typed;
    EXPECT_EQ(Editor->ghost_label()->text(), u8(C.Completion));
  }
  // Accepts the ghost left by the last case. The typed text ends in a blank and the completion
  // begins with one; matching ignores the first but does not remove it, hence "approach  is".
  press(*Editor, Qt::Key_Tab);
  EXPECT_TRUE(Editor->toPlainText().contains(u8("approach  is"))) << "a trailing blank leaves two";
}

TEST_F(ProposalEditorGhost, NoSuggestionAwayFromTheEndOrOnAnEmptyParagraph) {
  Editor->setHtml(u8("<p>We will</p><p>Then more.</p>"));
  QTextCursor Cursor(Editor->document());
  // Position 7 is the end of "We will", which is the end of its paragraph but not of the document.
  // The words would match, so only the place of the caret rules the ghost out.
  Cursor.setPosition(7);
  Editor->setTextCursor(Cursor);
  type(*Editor, u8(" "));
  spin(900);
  EXPECT_FALSE(Editor->ghost_label()->isVisible());
  caret_to_end(*Editor);
  // Return opens a new empty paragraph at the very end: the place is right now, but there is
  // nothing to match.
  press(*Editor, Qt::Key_Return);
  spin(900);
  EXPECT_FALSE(Editor->ghost_label()->isVisible());
  // Tab with nothing on offer is a tab character.
  press(*Editor, Qt::Key_Tab, Qt::NoModifier, u8("\t"));
  EXPECT_TRUE(Editor->toPlainText().endsWith(u8("\t")));
}

TEST_F(ProposalEditorGhost, CaretMovesEditsAndTheSwitchHideIt) {
  type(*Editor, u8("we will"));
  ASSERT_TRUE(shows_ghost());
  press(*Editor, Qt::Key_Left);
  EXPECT_FALSE(Editor->ghost_label()->isVisible()) << "a caret movement hides it";

  caret_to_end(*Editor);
  // The blank is an edit that starts the pause again, and "we will " still matches because
  // trailing blanks are ignored.
  type(*Editor, u8(" "));
  ASSERT_TRUE(shows_ghost());
  // A cursor made from the document starts at position 0, so the text goes in far from the caret
  // and the words before the caret stay the same. The ghost has to go all the same, and the change
  // starts a new pause that offers it again below.
  QTextCursor(Editor->document()).insertText(u8("Inserted. "));
  EXPECT_FALSE(Editor->ghost_label()->isVisible()) << "a program's change hides it too";

  caret_to_end(*Editor);
  ASSERT_TRUE(shows_ghost());
  Editor->set_ghost_text_enabled(false);
  EXPECT_FALSE(Editor->is_ghost_text_enabled());
  EXPECT_FALSE(Editor->ghost_label()->isVisible());
  // Typing a letter and deleting it restores text that would get a completion, so the empty result
  // is due to the switch and not to the words.
  type(*Editor, u8("x"));
  press(*Editor, Qt::Key_Backspace);
  spin(900);
  EXPECT_FALSE(Editor->ghost_label()->isVisible()) << "off: nothing is offered";
  press(*Editor, Qt::Key_Tab, Qt::NoModifier, u8("\t"));
  EXPECT_TRUE(Editor->toPlainText().endsWith(u8("\t")));

  // A timeout already pending when the feature is turned off shows nothing.
  Editor->set_ghost_text_enabled(true);
  // Deletes the tab, so the text ends in "we will " again and the edit starts the pause while the
  // feature is on. Switching off at once leaves that timeout to find the feature disabled.
  press(*Editor, Qt::Key_Backspace);
  Editor->set_ghost_text_enabled(false);
  spin(900);
  EXPECT_FALSE(Editor->ghost_label()->isVisible());
}

// ---- Selection toolbar and context menu -------------------------------------------------------

void select(ProposalEditor& Editor, int Anchor, int Position) {
  QTextCursor Cursor(Editor.document());
  Cursor.setPosition(Anchor);
  Cursor.setPosition(Position, QTextCursor::KeepAnchor);
  Editor.setTextCursor(Cursor);
}

TEST(ProposalEditorToolbar, OffersTheActionsInOrderAndEmitsTheirKeys) {
  auto Editor = make_editor();
  QStringList Keys;
  qz::connect(Editor.get(), &ProposalEditor::SelectionActionRequested, Editor.get(), [&](const QString& Key) { Keys << Key; }, Qt::DirectConnection);
  // findChildren returns the buttons in child order, and the indexed checks below rely on it: 3 is
  // Expand, 4 Formal and 5 Save.
  const QList<QPushButton*> Buttons = Editor->float_toolbar()->findChildren<QPushButton*>();
  QStringList Texts;
  for (QPushButton* Button : Buttons) {
    Texts << Button->text();
    // click() emits before it returns, and the connection is direct, so Keys fills in the same
    // order as Texts.
    Button->click();
  }
  EXPECT_EQ(Texts, (QStringList{u8("Rewrite"), u8("Paraphrase"), u8("Shorten"), u8("Expand"), u8("Formal"), u8("Save")}));
  EXPECT_EQ(Keys, (QStringList{u8("rewrite"), u8("paraphrase"), u8("shorten"), u8("expand"), u8("tone:Formal"),
                               u8("save_snippet")}));
  EXPECT_EQ(Buttons[4]->accessibleName(), u8("Tone, formal"));
  EXPECT_EQ(Buttons[3]->toolTip(), u8("Lengthen this passage by at least 100 words \u2014 click again to add more"));
  EXPECT_EQ(Buttons[5]->toolTip(), u8("Save this text to the Answer Library for reuse"));
  EXPECT_TRUE(Buttons[5]->styleSheet().startsWith(u8("QPushButton{color:") + theme::COLORS().at(u8("info"))));
  EXPECT_EQ(Editor->float_toolbar()->objectName(), u8("SelectionToolbar"));
  EXPECT_EQ(Editor->float_toolbar()->findChildren<QLabel*>().value(0)->text(), u8("AI"));
}

TEST(ProposalEditorToolbar, FollowsTheSelectionOnTheNextTurnOfTheEventLoop) {
  auto Editor = make_editor(800, 600);
  Editor->setHtml(u8("<p>First line of text.</p>") + paragraphs_html(6));
  QWidget* Toolbar = Editor->float_toolbar();

  // A caret near the top: no room above, so 8 px below the caret's line.
  select(*Editor, 0, 1);
  // No event loop has run since the selection changed, so a toolbar visible here would have been
  // placed inside the signal handler.
  EXPECT_FALSE(Toolbar->isVisible()) << "placed only after the signal has returned";
  ASSERT_TRUE(wait_until([&] { return Toolbar->isVisible(); }));
  QRect Caret = Editor->cursorRect();
  EXPECT_EQ(Toolbar->y(), Caret.bottom() + 8);
  EXPECT_EQ(Toolbar->x(), std::max(Caret.left(), 8));

  // Lower down there is room above: 8 px above the caret's line. Right to left: at the start.
  const int Far = Editor->document()->lastBlock().position() + 40;
  // The anchor is 40 characters into the last paragraph and the caret 10, so the toolbar must line
  // up with the left end of the selection.
  select(*Editor, Far, Far - 30);
  spin(20);
  Caret = Editor->cursorRect();
  EXPECT_EQ(Toolbar->y(), Caret.top() - Toolbar->height() - 8);
  EXPECT_EQ(Toolbar->x(), std::max(Caret.left(), 8));

  // Near the right edge the toolbar's right edge stays 8 px inside.
  const QTextBlock First = Editor->document()->firstBlock();
  // A block's length() counts its separator, so length() - 1 is the position after the last
  // visible character. This selects just the full stop of the first line.
  select(*Editor, First.position() + First.length() - 2, First.position() + First.length() - 1);
  spin(20);
  // QRect::right() is x + width - 1, so the added 1 gives the true outer edge, at most 792 in the
  // 800 px wide editor.
  EXPECT_LE(Toolbar->geometry().right() + 1, 800 - 8);

  QTextCursor Clear = Editor->textCursor();
  Clear.clearSelection();
  Editor->setTextCursor(Clear);
  ASSERT_TRUE(wait_until([&] { return !Toolbar->isVisible(); }));

  // The selection is made after the switch to read-only, so it goes through the same signal as
  // before and the editor has to turn it down.
  Editor->setReadOnly(true);
  select(*Editor, 0, 5);
  spin(20);
  EXPECT_FALSE(Toolbar->isVisible()) << "a read-only editor shows no toolbar";
}

TEST(ProposalEditorToolbar, ATinyViewportPinsTheToolbarToItsCorner) {
  // At 120 by 30 px the toolbar fits neither above nor below the caret. The position then falls
  // back to 0, 0, giving up the 8 px margin instead of going negative.
  auto Editor = make_editor(120, 30);
  Editor->setPlainText(u8("Some words here"));
  select(*Editor, 5, 10);
  ASSERT_TRUE(wait_until([&] { return Editor->float_toolbar()->isVisible(); }));
  EXPECT_EQ(Editor->float_toolbar()->pos(), QPoint(0, 0));
}

QStringList action_texts(const QMenu& Menu) {
  QStringList Texts;
  // Separators get an entry of their own, so an index into this list is also an index into
  // Menu.actions(). The save entry is triggered that way below.
  for (const QAction* Action : Menu.actions()) Texts << (Action->isSeparator() ? u8("|") : Action->text());
  return Texts;
}

TEST(ProposalEditorContextMenu, SaveEntryWithASelectionAndTheHostsEntriesBelow) {
  auto Editor = make_editor();
  Editor->setPlainText(u8("A good paragraph."));
  QList<QPoint> Points;
  Editor->context_menu_extender = [&](QMenu* Menu, const QPoint& At) {
    Points << At;
    Menu->addAction(u8("Host entry"));
  };
  QStringList Keys;
  qz::connect(Editor.get(), &ProposalEditor::SelectionActionRequested, Editor.get(), [&](const QString& Key) { Keys << Key; }, Qt::DirectConnection);

  std::unique_ptr<QMenu> Plain = Editor->build_context_menu(QPoint(5, 6));
  // Without a selection there is nothing to save, so the entry is left out, while the extender
  // still runs and gets the point passed to build_context_menu unchanged.
  EXPECT_FALSE(action_texts(*Plain).contains(u8(editor::SAVE_SNIPPET_MENU_LABEL)));
  EXPECT_EQ(action_texts(*Plain).last(), u8("Host entry"));
  EXPECT_EQ(Points, QList<QPoint>{QPoint(5, 6)});

  select(*Editor, 0, 6);
  // Saving a snippet only reads the text, so the entry has to be there in a read-only editor too.
  Editor->setReadOnly(true);
  std::unique_ptr<QMenu> WithSelection = Editor->build_context_menu(QPoint(1, 1));
  const QStringList Texts = action_texts(*WithSelection);
  const qsizetype Save = Texts.indexOf(u8("Save to Answer Library"));
  // indexOf gives -1 when the entry is absent, and at 0 nothing would come before it. Stopping
  // here keeps the Save - 1 lookup in range.
  ASSERT_GT(Save, 0);
  EXPECT_EQ(Texts[Save - 1], u8("|"));
  EXPECT_EQ(Texts[Save + 1], u8("Host entry"));
  WithSelection->actions()[Save]->trigger();
  EXPECT_EQ(Keys, QStringList{u8("save_snippet")});

  // An extender that fails still leaves a working menu with what it added before failing.
  Editor->context_menu_extender = [](QMenu* Menu, const QPoint&) {
    Menu->addAction(u8("Added first"));
    // build_context_menu has to catch this itself and still return the menu. The selection from
    // above is unchanged, so the save entry is expected as well.
    throw std::runtime_error("broken");
  };
  std::unique_ptr<QMenu> Broken = Editor->build_context_menu(QPoint());
  EXPECT_EQ(action_texts(*Broken).last(), u8("Added first"));
  EXPECT_TRUE(action_texts(*Broken).contains(u8("Save to Answer Library")));
}

// ---- The write lock ---------------------------------------------------------------------------

// Two writers hold the editor and end their holds in either order, a hold ended twice, a hold
// that never held and one moved to another owner on the way: the editor refuses typing until
// the last hold is gone, and takes it again then.
TEST(ProposalEditorWriteLock, TheEditorTakesTypingOnlyOnceNoHoldIsLeftWhicheverEndsFirst) {
  struct Case {
    const char* Label;
    // The holds ended, in order: 0 and 1 the two writers', -1 one that never held.
    std::vector<int> Ends;
    bool IsSecondMoved;
  };
  const Case Cases[] = {{"ended in the order taken", {0, 1}, false},
                        {"ended out of order", {1, 0}, false},
                        {"the first ended twice", {0, 0, 1}, false},
                        {"the second ended twice, then the first", {1, 1, 0}, false},
                        {"a hold that never held ended", {-1, 0, -1, 1}, false},
                        {"the second moved to another owner", {0, 1}, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    auto Editor = make_editor();
    Editor->setPlainText(u8("Text"));
    caret_to_end(*Editor);
    // Holds[2] is never given a lock, so it serves as the hold that never held, which -1 in Ends
    // stands for.
    std::vector<ProposalEditor::WriteHold> Holds(3);
    Holds[0] = Editor->hold_write_lock();
    Holds[1] = Editor->hold_write_lock();
    if (C.IsSecondMoved) {
      // Ownership goes out to Moved and back again, so from here on the case runs like the first
      // one. The move must carry the lock along without releasing it or taking a second one.
      ProposalEditor::WriteHold Moved = std::move(Holds[1]);
      // The hold moved from holds nothing: ending it leaves the editor locked.
      Holds[1].end();
      EXPECT_TRUE(Editor->is_write_locked());
      Holds[1] = std::move(Moved);
    }
    // Tracks which holds should still lock the editor. Erasing a number that is already gone, or
    // -1, changes nothing. With {0, 0, 1}, hold 1 is still left after the second step, where a
    // bare count of end() calls would already have reached zero.
    std::set<int> Left{0, 1};
    for (const int Each : C.Ends) {
      Holds[Each < 0 ? 2 : Each].end();
      Left.erase(Each);
      // An x is typed after every end(), but only the last one finds the editor unlocked. The
      // final "Textx" with a single x shows that the earlier ones were refused and not kept for
      // later.
      type(*Editor, u8("x"));
      if (!Left.empty()) {
        EXPECT_TRUE(Editor->is_write_locked()) << "after ending hold " << Each;
        EXPECT_EQ(Editor->toPlainText(), u8("Text")) << "after ending hold " << Each;
      }
    }
    EXPECT_FALSE(Editor->is_write_locked());
    EXPECT_EQ(Editor->toPlainText(), u8("Textx"));
    // Taken again after all that, a hold locks the editor as the first one did.
    ProposalEditor::WriteHold Again = Editor->hold_write_lock();
    EXPECT_TRUE(Editor->is_write_locked());
    Again.end();
    EXPECT_FALSE(Editor->is_write_locked());
  }
}

// A hold whose editor went first (the screen's parts outlive it as it is torn down) ends with
// nothing to touch.
TEST(ProposalEditorWriteLock, AHoldThatOutlivesItsEditorEndsQuietly) {
  auto Editor = make_editor();
  ProposalEditor::WriteHold Hold = Editor->hold_write_lock();
  EXPECT_TRUE(Hold.is_held());
  // Destroys the editor while the lock is still held. The hold must notice this by itself:
  // is_held() turns false without an end(), and the end() that follows must not reach for the
  // deleted editor.
  Editor.reset();
  EXPECT_FALSE(Hold.is_held());
  Hold.end();
}

}  // namespace
}  // namespace qz
