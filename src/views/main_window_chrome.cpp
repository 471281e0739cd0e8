// The top panel's network pieces (connectivity indicator, update banner and its check) and the
// left-aligned title bar. Until those land these steps keep the panel usable and do nothing else.
#include "views/main_window.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace qz {

// Placeholder: lays the panel's content out across its width and hides the search field, which
// the window does not offer; the indicator joins this layout right-most.
void MainWindow::setup_connectivity_indicator() {
  lineEdit->setMinimumWidth(main_window::TOP_PANEL_SEARCH_MIN_WIDTH);
  lineEdit->setVisible(false);
  if (widgetTopSearchPanel->layout() == nullptr) {
    auto* Layout = new QHBoxLayout(widgetTopSearchPanel);
    Layout->setContentsMargins(10, 0, 12, 0);
    Layout->setSpacing(8);
    layoutWidget->setMinimumSize(0, 0);
    layoutWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Layout->addWidget(layoutWidget, 1);
  }
}

// Placeholder: no banner and no check yet.
void MainWindow::setup_update_banner() { update_download_url.clear(); }

void MainWindow::on_update_check_result(const QVariant& Result) { Q_UNUSED(Result); }

void MainWindow::on_update_download_clicked() {}

void MainWindow::stop_connectivity_monitor() {}

// Placeholder: the operating system's own title stays.
void MainWindow::apply_left_aligned_title(const QString& Title) { Q_UNUSED(Title); }

// Placeholder until the account service exists: there is no session to end.
void MainWindow::end_account_session() {}

void UpdateCheckThread::run() { Q_EMIT Result(QVariant()); }

}  // namespace qz
