// The window's ties to the network pieces of its top panel, to the macOS title bar and to the
// account session.
#include "views/main_window.h"

#include "core/auth_service.h"
#include "widgets/macos_title_bar.h"
#include "services/net/connectivity_monitor.h"
#include "views/main_window_network.h"
#include "widgets/connectivity_indicator.h"
#include "widgets/feedback.h"

#include <QVBoxLayout>

namespace qz {

void MainWindow::setup_connectivity_indicator() {
  connectivity_monitor_ = ConnectivityMonitor::instance();
  connectivity_indicator =
      main_window_network::setup_connectivity_indicator(widgetTopSearchPanel, layoutWidget, lineEdit, connectivity_monitor_);
}

void MainWindow::setup_update_banner() { update_banner_ = main_window_network::setup_update_banner(verticalLayout_2); }

void MainWindow::show_startup_warnings(const QStringList& Warnings) {
  if (Warnings.isEmpty()) return;
  if (startup_warning_banner_ == nullptr) {
    startup_warning_banner_ = new Banner(centralwidget, QString(), QStringLiteral("warning"));
    startup_warning_banner_->setAccessibleDescription(QStringLiteral("Start-up warning"));
    // Right below the top panel, above the update banner.
    verticalLayout_2->insertWidget(1, startup_warning_banner_);
  }
  startup_warning_banner_->set_message(Warnings.join(QLatin1Char('\n')));
  startup_warning_banner_->show();
}

// Its timers stop, and a probe still in flight is waited for (bounded), so no thread outlives the program.
void MainWindow::stop_connectivity_monitor() {
  if (connectivity_monitor_ != nullptr) connectivity_monitor_->stop();
}

void MainWindow::apply_left_aligned_title(const QString& Title) { macos_title_bar::set_left_aligned_title(this, Title); }

void MainWindow::end_account_session() { AuthService::instance().sign_out(); }

}  // namespace qz
