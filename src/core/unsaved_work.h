#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// One contract for saving what the user has not saved yet before sign-out or close. A screen
// that can hold unsaved work also derives from SavesPendingWork; the window hands every screen
// to save_all_pending_work and never needs to know what a screen keeps or how it saves it.

namespace qz {

class SavesPendingWork {
 public:
  virtual ~SavesPendingWork() = default;
  // Persists everything unsaved, silently (no dialogs). One short readable name per item that
  // was not saved; empty when nothing was lost. May throw.
  virtual QStringList save_pending_changes() = 0;
  // What the user knows the screen's unsaved work as, for the list of what was lost when its
  // save failed with an error: the record and the screen as the navigation names it ("budget
  // template “Travel” in Budget"). Empty: "changes in " and the screen's window title when it has
  // one, else "unsaved changes"; never the class name, which no user has seen.
  virtual QString unsaved_work_name() const { return {}; }

 protected:
  SavesPendingWork() = default;
  SavesPendingWork(const SavesPendingWork&) = default;
  SavesPendingWork& operator=(const SavesPendingWork&) = default;
};

}  // namespace qz

namespace qz::unsaved_work {

// The dynamic class name of Screen without its namespace ("GrantCallIntakeScreen").
QString screen_class_name(const QObject* Screen);

// Visits Screens in order, skipping those that do not implement SavesPendingWork, and gathers
// the names of everything not saved. A screen whose save throws is logged to the crash log as
// "save_pending_changes:<class>" and counted by its unsaved_work_name() (a name that throws or is
// empty gives the fallback above, listed once however many screens fall back to it); names it
// returned before failing are dropped, and the next screen still saves.
QStringList save_all_pending_work(const QList<QObject*>& Screens);

}  // namespace qz::unsaved_work
