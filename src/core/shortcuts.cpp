/*
 * Turns an Action into a key sequence, a text value and a label, and hangs those on Qt shortcuts,
 * menu items and tooltips. The lookups are two switches and one map, and key_sequence() is the
 * gate that bind(), shortcut_hint() and apply_to_action() go through. An empty sequence travels on
 * as an ordinary result, while a number outside the enum ends in UnknownActionError. The label map
 * is the one piece of shared state and is constant once built.
 */
#include "core/shortcuts.h"

#include "core/guarded.h"
#include "core/qt_connect.h"

#include <QAction>
#include <QShortcut>

#include <utility>

namespace qz::shortcuts {
namespace {

// Export has no standard key of its own and takes the platform's Print key. No action has a
// fallback sequence: where the platform binds nothing, the action has no keys there.
QKeySequence::StandardKey standard_key(Action TheAction) {
  // There is no default branch, so a compiler that warns about unhandled enumerators can point at
  // an action added to the enum but not here.
  switch (TheAction) {
    case Action::NEW: return QKeySequence::New;
    case Action::OPEN: return QKeySequence::Open;
    case Action::SAVE: return QKeySequence::Save;
    case Action::SAVE_AS: return QKeySequence::SaveAs;
    case Action::EXPORT: return QKeySequence::Print;
    case Action::FIND: return QKeySequence::Find;
    case Action::UNDO: return QKeySequence::Undo;
    case Action::REDO: return QKeySequence::Redo;
    case Action::PREFERENCES: return QKeySequence::Preferences;
    case Action::CLOSE: return QKeySequence::Close;
    case Action::QUIT: return QKeySequence::Quit;
    case Action::HELP: return QKeySequence::HelpContents;
    case Action::DELETE: return QKeySequence::Delete;
  }
  // Reached by a cast integer: static_cast<Action>(99) matches no case and gives "Unknown shortcut
  // action 99".
  throw UnknownActionError(QStringLiteral("Unknown shortcut action %1").arg(static_cast<int>(TheAction)));
}

// An action absent from LABELS() shows its text value instead, such as "save_as"; a number outside
// the enum still throws, from value().
QString label(Action TheAction) {
  const auto& Labels = LABELS();
  const auto Found = Labels.find(TheAction);
  return Found != Labels.end() ? Found->second : value(TheAction);
}

}  // namespace

QString value(Action TheAction) {
  switch (TheAction) {
    case Action::NEW: return QStringLiteral("new");
    case Action::OPEN: return QStringLiteral("open");
    case Action::SAVE: return QStringLiteral("save");
    case Action::SAVE_AS: return QStringLiteral("save_as");
    case Action::EXPORT: return QStringLiteral("export");
    case Action::FIND: return QStringLiteral("find");
    case Action::UNDO: return QStringLiteral("undo");
    case Action::REDO: return QStringLiteral("redo");
    case Action::PREFERENCES: return QStringLiteral("preferences");
    case Action::CLOSE: return QStringLiteral("close");
    case Action::QUIT: return QStringLiteral("quit");
    case Action::HELP: return QStringLiteral("help");
    case Action::DELETE: return QStringLiteral("delete");
  }
  throw UnknownActionError(QStringLiteral("Unknown shortcut action %1").arg(static_cast<int>(TheAction)));
}

const std::map<Action, QString>& LABELS() {
  // Built on the first call and kept until the program exits, so callers may hold the returned
  // reference. C++ guards the initialization when several threads arrive at once.
  static const std::map<Action, QString> Labels{
      {Action::NEW, QStringLiteral("New proposal")},
      {Action::OPEN, QStringLiteral("Open proposal")},
      {Action::SAVE, QStringLiteral("Save")},
      {Action::SAVE_AS, QStringLiteral("Save as")},
      {Action::EXPORT, QStringLiteral("Export")},
      {Action::FIND, QStringLiteral("Search")},
      {Action::UNDO, QStringLiteral("Undo")},
      {Action::REDO, QStringLiteral("Redo")},
      {Action::PREFERENCES, QStringLiteral("Settings")},
      {Action::CLOSE, QStringLiteral("Close window")},
      {Action::QUIT, QStringLiteral("Quit Quillora")},
      {Action::HELP, QStringLiteral("Help")},
      {Action::DELETE, QStringLiteral("Delete")},
  };
  return Labels;
}

QKeySequence key_sequence(Action TheAction) { return QKeySequence(standard_key(TheAction)); }

QString shortcut_hint(Action TheAction) {
  const QKeySequence Sequence = key_sequence(TheAction);
  return Sequence.isEmpty() ? QString() : Sequence.toString(QKeySequence::NativeText);
}

QShortcut* bind(QObject* Owner, Action TheAction, std::function<void()> Slot, Qt::ShortcutContext Context) {
  // Looked up ahead of the owner test, so an unknown action throws even when Owner is null.
  const QKeySequence Sequence = key_sequence(TheAction);
  if (Sequence.isEmpty() || Owner == nullptr) return nullptr;
  auto* Shortcut = new QShortcut(Sequence, Owner);
  Shortcut->setContext(Context);
  const QString Where = QStringLiteral("shortcut ") + value(TheAction);
  // The shortcut is its own receiver, which ties the handler's life to it. Calling an empty
  // std::function would throw, so the handler tests Slot first and a key press then does nothing.
  qz::connect(
      Shortcut, &QShortcut::activated, Shortcut, [Slot = std::move(Slot)] { if (Slot) Slot(); }, Where);
  return Shortcut;
}

QString describe(Action TheAction) {
  const QString Hint = shortcut_hint(TheAction);
  const QString Label = label(TheAction);
  return Hint.isEmpty() ? Label : Label + QStringLiteral(" (") + Hint + QStringLiteral(")");
}

QAction* apply_to_action(QAction* QtAction, Action TheAction, bool WithLabel) {
  const QKeySequence Sequence = key_sequence(TheAction);
  if (QtAction == nullptr) return QtAction;
  // With an empty sequence the item keeps whatever shortcut it had; nothing is cleared.
  if (!Sequence.isEmpty()) QtAction->setShortcut(Sequence);
  if (WithLabel) QtAction->setText(label(TheAction));
  return QtAction;
}

}  // namespace qz::shortcuts
