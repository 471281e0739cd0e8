#include "views/startup_failure.h"

#include "constants.h"
#include "core/crash_logger.h"
#include "utils/reveal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSplashScreen>

namespace qz::startup_failure {

std::pair<QString, QString> startup_failure_text(const QString& LogPath, const QString& SupportEmail) {
  return {QStringLiteral("Quillora couldn't start."),
          QStringLiteral("Close it and open it again. If this keeps happening, email the file crash.log to ") +
              SupportEmail + QStringLiteral(" so we can fix it. It's saved at:\n") + LogPath};
}

QString shown_log_path(const QString& LogPath, const QString& Home) {
  QString Prefix = Home;
  while (Prefix.size() > 1 && (Prefix.endsWith(QLatin1Char('/')) || Prefix.endsWith(QLatin1Char('\\')))) {
    Prefix.chop(1);
  }
  if (Prefix.isEmpty() || Prefix == QLatin1String("/") || !LogPath.startsWith(Prefix)) return LogPath;
  if (LogPath.size() > Prefix.size()) {
    const QChar Next = LogPath.at(Prefix.size());
    if (Next != QLatin1Char('/') && Next != QLatin1Char('\\')) return LogPath;
  }
  return QLatin1Char('~') + LogPath.mid(Prefix.size());
}

FailureBox build_failure_box(const QString& ErrorMessage) {
  const QString LogPath = QDir::toNativeSeparators(crash_logger::LOG_FILE());
  const auto [Headline, NextStep] = startup_failure_text(shown_log_path(LogPath, QDir::toNativeSeparators(QDir::homePath())),
                                                         QString::fromUtf8(constants::SUPPORT_EMAIL));
  FailureBox Result;
  Result.Box = std::make_unique<QMessageBox>();
  QMessageBox& Box = *Result.Box;
  Box.setIcon(QMessageBox::Critical);
  Box.setWindowTitle(QStringLiteral("Quillora couldn't start"));
  Box.setText(Headline);
  Box.setInformativeText(NextStep);
  Box.setDetailedText(ErrorMessage);
  Result.RevealButton = Box.addButton(reveal::REVEAL_ACTION_LABEL(), QMessageBox::ActionRole);
  QPushButton* Quit = Box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  Box.setDefaultButton(Quit);
  Box.setEscapeButton(Quit);
  Result.QuitButton = Quit;
  return Result;
}

void on_startup_failed(QApplication& App, QSplashScreen* Splash, const QString& ErrorMessage) {
  if (Splash != nullptr) Splash->close();
  FailureBox Report = build_failure_box(ErrorMessage);
  Report.Box->exec();
  if (Report.Box->clickedButton() == Report.RevealButton) {
    const QString LogFile = crash_logger::LOG_FILE();
    reveal::reveal_in_file_manager(QFileInfo::exists(LogFile) ? LogFile : QFileInfo(LogFile).absolutePath());
  }
  // Queued, so the quit also holds when this runs before the event loop has started.
  QMetaObject::invokeMethod(&App, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace qz::startup_failure
