// The window takes its size and place from the display it is on: a share of the usable area
// when it is built, then only fitted back into view, so a size the user chose stays.
#include "views/main_window.h"

#include "core/guarded.h"
#include "core/qt_connect.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace qz {

using namespace main_window;

void MainWindow::fit_to_available_screen() {
  QScreen* Screen = screen();
  if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
  if (Screen == nullptr) return;
  apply_screen_geometry(Screen->availableGeometry(), /*IsInitial=*/true);
  watch_screen(Screen);
}

void MainWindow::apply_screen_geometry(const QRect& Available, bool IsInitial) {
  // The dock follows its labels as they measure now, and with it the window's floor, rather
  // than the form's large minimum width.
  refresh_nav_dock_width();
  const QSize Target = target_window_size(Available, size(), minimumSizeHint(), IsInitial);
  if (Target != size()) resize(Target);
  if (IsInitial || !Available.contains(frameGeometry())) move(centred_position(Available, Target));
}

void MainWindow::watch_screen(QScreen* Screen) {
  if (Screen == watched_screen_) return;
  disconnect(watched_screen_connection_);
  watched_screen_ = Screen;
  watched_screen_connection_ =
      qz::connect(Screen, &QScreen::availableGeometryChanged, this, &MainWindow::on_available_geometry_changed);
}

void MainWindow::on_screen_changed(QScreen* Screen) {
  if (Screen == nullptr) return;
  watch_screen(Screen);
  apply_screen_geometry(Screen->availableGeometry(), /*IsInitial=*/false);
}

void MainWindow::on_available_geometry_changed(const QRect& Available) {
  apply_screen_geometry(Available, /*IsInitial=*/false);
}

void MainWindow::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  // A narrowed window shortens its left-aligned title instead of overflowing.
  if (isVisible()) guarded(QStringLiteral("fitting the window title"), [this] { apply_left_aligned_title(windowTitle()); });
}

// The native window, and with it its display-change signal, exists only once shown.
void MainWindow::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  guarded(QStringLiteral("showing the main window"), [this] {
    apply_left_aligned_title(windowTitle());
    QWindow* Handle = windowHandle();
    if (Handle == nullptr || screen_signal_connected_) return;
    screen_signal_connected_ = true;
    qz::connect(Handle, &QWindow::screenChanged, this, &MainWindow::on_screen_changed);
    if (QScreen* Screen = Handle->screen()) watch_screen(Screen);
    // Its first exposure lets the screens still to be made follow the first frame.
    Handle->installEventFilter(this);
  });
}

}  // namespace qz
