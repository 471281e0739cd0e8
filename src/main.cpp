#include "core/app_paths.h"
#include "core/crash_logger.h"
#include "core/guarded.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  // The data folder is resolved first, so a former folder is moved before any log lands in it.
  try {
    qz::app_paths::data_dir();
  } catch (const std::exception& E) {
    qz::log_exception(QStringLiteral("startup"), E);
  }
  QApplication App(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillora"));

  QMainWindow Window;
  Window.setWindowTitle(QStringLiteral("Quillora"));
  Window.resize(1200, 800);
  Window.show();
  return QApplication::exec();
}
