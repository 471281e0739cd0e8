/*
 * Checks the table of application actions and the helpers that turn an action into a key sequence,
 * a hint, a window shortcut or a configured QAction. The rows below drive most of the tests, and
 * the expected keys are asked from Qt at run time, so the same code holds on platforms with
 * different bindings. A standard key may have no binding at all, and each loop over the rows
 * therefore has a second outcome for empty keys.
 */
#include "core/shortcuts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace qz {
namespace {

using shortcuts::Action;

struct Row {
  Action TheAction;
  const char* Value;
  QKeySequence::StandardKey Key;
  const char* Label;
};

// Each action known to the labels needs a row here, since the first test compares the two sizes.
// EXPORT is expected on the standard key for printing.
const Row ROWS[] = {
    {Action::NEW, "new", QKeySequence::New, "New proposal"},
    {Action::OPEN, "open", QKeySequence::Open, "Open proposal"},
    {Action::SAVE, "save", QKeySequence::Save, "Save"},
    {Action::SAVE_AS, "save_as", QKeySequence::SaveAs, "Save as"},
    {Action::EXPORT, "export", QKeySequence::Print, "Export"},
    {Action::FIND, "find", QKeySequence::Find, "Search"},
    {Action::UNDO, "undo", QKeySequence::Undo, "Undo"},
    {Action::REDO, "redo", QKeySequence::Redo, "Redo"},
    {Action::PREFERENCES, "preferences", QKeySequence::Preferences, "Settings"},
    {Action::CLOSE, "close", QKeySequence::Close, "Close window"},
    {Action::QUIT, "quit", QKeySequence::Quit, "Quit Quillora"},
    {Action::HELP, "help", QKeySequence::HelpContents, "Help"},
    {Action::DELETE, "delete", QKeySequence::Delete, "Delete"},
};

// The platform decides the keys, so the expectation is read from Qt here as well: the first
// binding of the standard key, or nothing.
QKeySequence platform_keys(QKeySequence::StandardKey Key) { return QKeySequence::keyBindings(Key).value(0); }

TEST(Shortcuts, EveryActionTakesThePlatformsFirstBindingAndItsLabel) {
  EXPECT_EQ(shortcuts::LABELS().size(), std::size(ROWS));
  for (const Row& R : ROWS) {
    SCOPED_TRACE(R.Value);
    const QKeySequence Keys = platform_keys(R.Key);
    const QString Hint = Keys.toString(QKeySequence::NativeText);
    EXPECT_EQ(shortcuts::value(R.TheAction), QLatin1String(R.Value));
    EXPECT_EQ(shortcuts::LABELS().at(R.TheAction), QLatin1String(R.Label));
    EXPECT_EQ(shortcuts::key_sequence(R.TheAction), Keys);
    EXPECT_EQ(shortcuts::shortcut_hint(R.TheAction), Hint);
    // With Ctrl+S as the binding, SAVE gives "Save (Ctrl+S)"; without a binding the label stands
    // alone, with no empty brackets.
    EXPECT_EQ(shortcuts::describe(R.TheAction),
              Keys.isEmpty() ? QString::fromLatin1(R.Label) : QString::fromLatin1(R.Label) + " (" + Hint + ")");
  }
}

TEST(Shortcuts, AValueOutsideTheEnumerationIsAFailedLookup) {
  // No action has this number, so each lookup must throw its own error type instead of returning
  // an empty text or key.
  const auto Stray = static_cast<Action>(99);
  EXPECT_THROW(shortcuts::value(Stray), shortcuts::UnknownActionError);
  EXPECT_THROW(shortcuts::key_sequence(Stray), shortcuts::UnknownActionError);
  EXPECT_THROW(shortcuts::describe(Stray), shortcuts::UnknownActionError);
}

TEST(Shortcuts, BindMakesAWindowShortcutOnTheOwnerOrNothing) {
  for (const Row& R : ROWS) {
    SCOPED_TRACE(R.Value);
    // A new owner for each row means that children() shows only what this one call created, and
    // that the owner can be destroyed at the end of the row.
    auto Owner = std::make_unique<QWidget>();
    int Calls = 0;
    QShortcut* Shortcut = shortcuts::bind(Owner.get(), R.TheAction, [&] { ++Calls; });
    if (platform_keys(R.Key).isEmpty()) {
      EXPECT_EQ(Shortcut, nullptr);
      // A null result is not enough: a shortcut object left behind on the owner would show up
      // here.
      EXPECT_TRUE(Owner->children().isEmpty());
      continue;
    }
    ASSERT_NE(Shortcut, nullptr);
    EXPECT_EQ(Shortcut->parent(), Owner.get());
    EXPECT_EQ(Shortcut->key(), platform_keys(R.Key));
    EXPECT_EQ(Shortcut->context(), Qt::WindowShortcut);
    // Emitting the signal directly reaches the connected slot without a visible window, keyboard
    // focus or a key event.
    Q_EMIT Shortcut->activated();
    EXPECT_EQ(Calls, 1);
    // QPointer becomes null when its object is destroyed, so it shows that the shortcut goes with
    // its owner and the caller has nothing to delete.
    const QPointer<QShortcut> Watch(Shortcut);
    Owner.reset();
    EXPECT_TRUE(Watch.isNull());
  }
}

TEST(Shortcuts, BindTakesTheContextAndKeepsSlotErrorsInside) {
  QWidget Owner, OtherWindow;
  QShortcut* Shortcut = shortcuts::bind(&Owner, Action::SAVE, [] { throw std::runtime_error("disk full"); },
                                        Qt::ApplicationShortcut);
  ASSERT_NE(Shortcut, nullptr);
  EXPECT_EQ(Shortcut->context(), Qt::ApplicationShortcut);
  // Qt does not support exceptions that leave a slot through a signal, so the callback's error has
  // to be caught inside what bind() connects.
  EXPECT_NO_THROW(Q_EMIT Shortcut->activated());
  // Another window may bind the same action as well.
  EXPECT_NE(shortcuts::bind(&OtherWindow, Action::SAVE, [] {}), nullptr);
  // Without an owner the result is null, not a shortcut that nobody would delete.
  EXPECT_EQ(shortcuts::bind(nullptr, Action::SAVE, [] {}), nullptr);
}

TEST(Shortcuts, ApplyToActionSetsKeysAndLabelOnly) {
  for (const Row& R : ROWS) {
    for (const bool WithLabel : {true, false}) {
      SCOPED_TRACE(testing::Message() << R.Value << " with label " << WithLabel);
      QAction Item(QStringLiteral("Old text"));
      // F12 marks the state before the call. It must survive when the platform has no binding for
      // the action, so empty keys do not clear an existing shortcut.
      Item.setShortcut(QKeySequence(Qt::Key_F12));
      Item.setShortcutContext(Qt::ApplicationShortcut);
      Item.setToolTip(QStringLiteral("Old tip"));
      EXPECT_EQ(shortcuts::apply_to_action(&Item, R.TheAction, WithLabel), &Item);
      const QKeySequence Keys = platform_keys(R.Key);
      EXPECT_EQ(Item.shortcut(), Keys.isEmpty() ? QKeySequence(Qt::Key_F12) : Keys);
      EXPECT_EQ(Item.text(), WithLabel ? QString::fromLatin1(R.Label) : QStringLiteral("Old text"));
      EXPECT_EQ(Item.shortcutContext(), Qt::ApplicationShortcut);
      // A tool tip set explicitly no longer follows the action's text, so a change here could only
      // come from apply_to_action() writing it.
      EXPECT_EQ(Item.toolTip(), QStringLiteral("Old tip"));
    }
  }
}

}  // namespace
}  // namespace qz
