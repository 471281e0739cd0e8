#pragma once

#include "errors.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QObject;
class QShortcut;

// Keyboard shortcuts named by meaning. Each action maps to one of Qt's standard keys and the
// running platform decides the keys themselves (Command+S on macOS, Ctrl+S elsewhere), so no
// key is ever written as a literal. A new shortcut is added to Action and to its two tables in
// shortcuts.cpp and nowhere else.

namespace qz::shortcuts {

// A value that is not a member of Action (a cast integer) has no entry in the tables.
QZ_DECLARE_ERROR(UnknownActionError, Error);

enum class Action {
  NEW,
  OPEN,
  SAVE,
  SAVE_AS,
  EXPORT,
  FIND,
  UNDO,
  REDO,
  PREFERENCES,
  CLOSE,
  QUIT,
  HELP,
  DELETE,
};

// The action's text value: "new", "save_as", ...
QString value(Action TheAction);

// The user-visible label of every action ("New proposal", "Quit Quillora", ...).
const std::map<Action, QString>& LABELS();

// The first of the platform's bindings for the action's standard key; empty when the platform
// has none (which is not an error).
QKeySequence key_sequence(Action TheAction);

// The keys in the platform's native text ("Ctrl+S", "⌘S"); empty when the action has no keys.
QString shortcut_hint(Action TheAction);

// A shortcut on Owner (normally a widget) that runs Slot, or nullptr when the action has no keys
// here or there is no owner. The shortcut is Owner's child and dies with it. The default window
// context lets two screens bind the same action: the one in the active window wins. An exception
// thrown by Slot is logged and reported, never let through the event loop.
QShortcut* bind(QObject* Owner, Action TheAction, std::function<void()> Slot,
                Qt::ShortcutContext Context = Qt::WindowShortcut);

// The tooltip form: "Save (Ctrl+S)", or the bare label when the action has no keys.
QString describe(Action TheAction);

// Puts the action's keys (when it has any) and, when WithLabel, its label on a menu item; the
// item's shortcut context and tooltip stay as they were. Returns QtAction.
QAction* apply_to_action(QAction* QtAction, Action TheAction, bool WithLabel = true);

}  // namespace qz::shortcuts
