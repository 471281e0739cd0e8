// Grabs the whole X screen into a PNG: used to look at the real program running under Xvfb.
//   xvfb-run -a sh -c 'build/quillora & sleep 3; build/tests/qz_screenshot shot.png'
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qz_screenshot OUT.png [delay-ms]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication App(argc, argv);
  if (argc > 2) QThread::msleep(static_cast<unsigned long>(std::atoi(argv[2])));
  QScreen* Screen = QGuiApplication::primaryScreen();
  if (Screen == nullptr) return 1;
  const QPixmap Shot = Screen->grabWindow(0);
  return Shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
