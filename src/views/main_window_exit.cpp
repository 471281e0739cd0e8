// Sign-out and close both save every screen's pending work first, silently; the user is asked
// only when something could not be saved, the one moment work is about to be lost.
#include "views/main_window.h"

#include "core/crash_logger.h"
#include "core/db.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/unsaved_work.h"
#include "widgets/motion.h"
#include "widgets/prompter.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace qz {

void MainWindow::wire_sign_out_button() {
  is_pending_work_saved_ = false;
  // An action, not a page: unchecked, a click never takes the highlight from the open screen.
  for (QAbstractButton* Button : {static_cast<QAbstractButton*>(pushButton_9), static_cast<QAbstractButton*>(toolButton_7)}) {
    Button->setCheckable(false);
    Button->setToolTip(QStringLiteral("Save everything and close Quillora"));
    qz::connect(Button, &QAbstractButton::clicked, this, &MainWindow::on_sign_out_clicked);
  }
}

// Once everything is saved, or the user chose to leave anyway, later calls pass at once: sign-out
// closes the window, and the close must not save and ask a second time.
bool MainWindow::save_pending_work_before_exit(const QString& ActionName) {
  if (is_pending_work_saved_) return true;
  // Reached through the member, the stack holds every screen: one not made yet is made first.
  QList<QObject*> Screens;
  for (int Page = 0; Page < main_output_stack->count(); ++Page) Screens.append(main_output_stack->widget(Page));
  // The window waits for these saves: a database that another program holds fails each at once,
  // and the box below says what could not be saved, rather than the window freezing for the
  // stores' whole wait on every screen.
  QStringList NotSaved;
  {
    const db::BusyTimeoutLimit Brief(db::INTERFACE_BUSY_TIMEOUT_MS);
    NotSaved = unsaved_work::save_all_pending_work(Screens);
  }
  if (!NotSaved.isEmpty()) {
    QMessageBox Box(this);
    Box.setIcon(QMessageBox::Warning);
    Box.setWindowTitle(ActionName + QStringLiteral("?"));
    // The list quotes the names users gave their calls and proposals: shown as written.
    Box.setTextFormat(Qt::PlainText);
    Box.setText(QStringLiteral("Some changes could not be saved: ") + NotSaved.join(QStringLiteral(", ")) + QStringLiteral("."));
    Box.setInformativeText(ActionName + QStringLiteral(" anyway and lose them, or stay and save them yourself?"));
    QPushButton* Leave = Box.addButton(ActionName + QStringLiteral(" anyway"), QMessageBox::DestructiveRole);
    QPushButton* Stay = Box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    Box.setDefaultButton(Stay);
    Box.setEscapeButton(Stay);
    prompter::style_message_box(Box);
    if (exit_question_(Box) != Leave) return false;
  }
  is_pending_work_saved_ = true;
  return true;
}

void MainWindow::on_sign_out_clicked() {
  if (!save_pending_work_before_exit(QStringLiteral("Sign out"))) return;
  try {
    if (end_session_) end_session_();
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("sign_out"), E);
  } catch (...) {
    log_exception(QStringLiteral("sign_out"), QStringLiteral("unknown error"));
  }
  close();
}

// A close whose saving failed unexpectedly keeps the window open: the error has been shown, and
// the unsaved work is still on screen.
void MainWindow::closeEvent(QCloseEvent* Event) {
  const std::optional<bool> MayClose = guarded(QStringLiteral("closing the main window"), [this] {
    if (!save_pending_work_before_exit(QStringLiteral("Close"))) return false;
    stop_connectivity_monitor();
    return true;
  });
  if (!MayClose.value_or(false)) {
    Event->ignore();
    return;
  }
  QMainWindow::closeEvent(Event);
}

}  // namespace qz
