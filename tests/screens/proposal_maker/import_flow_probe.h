#pragma once

// The import flow as a test reaches it: its own timers, found by their names among the flow's
// children, the progress layer it shows over the editor and the report it shows over the screen.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/report.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"

namespace qz::test {

// The import's timer named Name ("ImportFinishTimer", "ImportCheckWatchdog"); fails the test
// without it.
inline QTimer* import_timer(const ZozozuviVazazScreen& Screen, const char* Name) {
  QTimer* Timer = Screen.import_workflow().findChild<QTimer*>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly);
  if (Timer == nullptr) ADD_FAILURE() << "the import has no timer named " << Name;
  return Timer;
}

// Starts the timer at 0 ms, as the flow does, and runs the event loop until its timeout has been
// handled (and no further, so that nothing the handling started has run yet); false when it did
// not fire within a generous deadline.
inline bool fire_import_timer(const ZozozuviVazazScreen& Screen, const char* Name) {
  QTimer* Timer = import_timer(Screen, Name);
  if (Timer == nullptr) return false;
  QEventLoop Loop;
  bool IsFired = false;
  // Connected after the flow's own slot, so it runs once that has returned.
  qz::connect(Timer, &QTimer::timeout, &Loop, [&] {
    IsFired = true;
    Loop.quit();
  });
  QTimer::singleShot(30000, &Loop, &QEventLoop::quit);
  Timer->start(0);
  Loop.exec();
  if (!IsFired) ADD_FAILURE() << "the import's timer " << Name << " did not fire";
  return IsFired;
}

// The import's finish, run the way the end of a writing pass runs it: its timer fires; a rewrite
// round with nothing to write ends on the finish's next turn, and the tidy after the last check on
// its own timer. A round that writes is left to run.
inline void finish_import(const ZozozuviVazazScreen& Screen) {
  if (!fire_import_timer(Screen, "ImportFinishTimer")) return;
  // The rounds stop at their most, so this walk over them has a bound too.
  for (int Step = 0; Step < 50 && Screen.import_workflow().is_finish_queued(); ++Step) {
    QTimer* Finish = import_timer(Screen, "ImportFinishTimer");
    if (Finish == nullptr || !fire_import_timer(Screen, Finish->isActive() ? "ImportFinishTimer" : "ImportTidyTimer"))
      return;
  }
  EXPECT_FALSE(Screen.import_workflow().is_finish_queued()) << "the import's finish did not end";
}

// The import's progress layer over the editor; null before anything showed it.
inline ImportProgressOverlay* import_progress_layer(const ZozozuviVazazScreen& Screen) {
  return probe(Screen).editor()->findChild<ImportProgressOverlay*>();
}

// The import report shown over the screen; null when none is open.
inline ImportReportDialog* shown_import_report(const ZozozuviVazazScreen& Screen) {
  for (ImportReportDialog* Dialog : Screen.findChildren<ImportReportDialog*>())
    if (Dialog->isVisible()) return Dialog;
  return nullptr;
}

// The report's row of section SourceId; -1 when it has none.
inline int import_report_row(const ImportReportDialog& Report, const QString& SourceId) {
  for (int Row = 0; Row < Report.table_->rowCount(); ++Row)
    if (Report.table_->item(Row, 0)->data(Qt::UserRole).toString() == SourceId) return Row;
  return -1;
}

// Writes the section SourceId again the way the writer asks for it: the report's "Write this
// section again" on its row, the report closed after it. The question it asks is answered by
// the test's prompter.
inline void write_section_again(ZozozuviVazazScreen& Screen, const QString& SourceId) {
  Screen.import_workflow().open_import_report();
  ImportReportDialog* Report = shown_import_report(Screen);
  if (Report == nullptr) {
    ADD_FAILURE() << "no import report opened";
    return;
  }
  const int Row = import_report_row(*Report, SourceId);
  if (Row < 0) {
    ADD_FAILURE() << "the report has no row for " << SourceId.toStdString();
    return;
  }
  Report->table_->selectRow(Row);
  Report->regenerate_button_->click();
  Report->close();
}

}  // namespace qz::test
