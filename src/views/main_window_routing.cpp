// The switchboard between the screens: a screen that wants another one shown emits a signal,
// the window performs the request on the target screen and, only when that succeeds, checks
// the target's rail row, whose toggle shows the page. The rail's highlight therefore always
// matches the page, and a request for the page already shown changes nothing.
#include "widgets/hover_bold_tab_widget.h"
#include "views/main_window.h"

#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "screens/budget_templates/budget_templates_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "screens/grant_call_intake/grant_call_intake_screen.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/motion.h"

#include <QPushButton>
#include <QTabWidget>

namespace qz {

using namespace main_window;

void MainWindow::wire_settings_nav_button() {
  qz::connect(pushButton_8, &QPushButton::toggled, this, &MainWindow::on_settings_toggled);
}

void MainWindow::wire_use_in_proposal_flow() {
  qz::connect(grant_call_intake_screen.made(), &GrantCallIntakeScreen::UseInProposalRequested, this,
              &MainWindow::on_use_in_proposal_requested);
}

// The screen loaded its tabs before this connection existed, so the count is taken once now.
void MainWindow::wire_call_intake_count() {
  qz::connect(grant_call_intake_screen.made(), &GrantCallIntakeScreen::TabCountChanged, this, &MainWindow::on_call_intake_count_changed);
  on_call_intake_count_changed(grant_call_intake_screen.made()->tab_widget->count());
}

void MainWindow::on_call_intake_count_changed(int Count) {
  const QString Base = nav_entry_label(QStringLiteral("GrantCallIntake"));
  const bool HasCalls = Count > 0;
  pushButtonCallIntake->setText(HasCalls ? Base + QStringLiteral(" ") + grant_call_intake::format_tab_count(Count) : Base);
  // Announced exactly; only the label is capped.
  pushButtonCallIntake->setAccessibleName(HasCalls ? QStringLiteral("Call Intake, ") + QString::number(Count) + QStringLiteral(" open")
                                                   : Base);
  reserve_bold_text_width(pushButtonCallIntake);
  pushButtonCallIntake->updateGeometry();
  // A longer label may need a wider rail; before the dock set-up there is nothing to re-measure.
  if (nav_dock_max_width_) refresh_nav_dock_width();
}

void MainWindow::on_use_in_proposal_requested(int GrantCallId) {
  guarded(QStringLiteral("use_in_proposal"), [&] {
    if (proposal_maker_screen->open_new_from_grant_call(GrantCallId)) pushButtonZozozuviVazaz->setChecked(true);
  });
}

void MainWindow::wire_dashboard_actions() {
  qz::connect(dashboard_screen.made(), &DashboardScreen::OpenGrantCallRequested, this, &MainWindow::on_dashboard_open_call);
  qz::connect(dashboard_screen.made(), &DashboardScreen::OpenProposalRequested, this, &MainWindow::on_dashboard_open_proposal);
  qz::connect(dashboard_screen.made(), &DashboardScreen::OpenNewProposalRequested, this, [this] { pushButtonZozozuviVazaz->setChecked(true); });
  qz::connect(dashboard_screen.made(), &DashboardScreen::OpenNgoProfileRequested, this, [this] { pushButtonNgoProfile->setChecked(true); });
  qz::connect(dashboard_screen.made(), &DashboardScreen::OpenSettingsRequested, this, [this] { pushButton_8->setChecked(true); });
}

void MainWindow::on_dashboard_open_call(int GrantCallId) {
  guarded(QStringLiteral("dashboard_open_call"), [&] {
    if (grant_call_intake_screen->open_grant_call(GrantCallId)) pushButtonCallIntake->setChecked(true);
  });
}

void MainWindow::on_dashboard_open_proposal(int ProposalId) {
  guarded(QStringLiteral("dashboard_open_proposal"), [&] {
    if (proposal_maker_screen->open_saved_proposal(ProposalId)) pushButtonZozozuviVazaz->setChecked(true);
  });
}

void MainWindow::wire_funder_finder() {
  qz::connect(funder_finder_screen.made(), &FunderFinderScreen::OpenCallIntakeRequested, this, &MainWindow::on_funder_open_call);
  qz::connect(funder_finder_screen.made(), &FunderFinderScreen::OpenProfileRequested, this, [this] { pushButtonNgoProfile->setChecked(true); });
  qz::connect(funder_finder_screen.made(), &FunderFinderScreen::OpenSettingsRequested, this, [this] { pushButton_8->setChecked(true); });
  qz::connect(funder_finder_screen.made(), &FunderFinderScreen::CallsEnsured, this, &MainWindow::on_funder_calls_ensured);
  qz::connect(funder_finder_screen.made(), &FunderFinderScreen::ResetCompleted, this, &MainWindow::on_funder_reset_completed);
  // The finder outlives no window: it is one of the window's own pages.
  funder_finder_screen.made()->set_reset_preflight([this] { return funder_reset_preflight(); });
}

// The finder calls this before it counts or deletes anything; its own handler turns an error
// raised here into "nothing was deleted".
QString MainWindow::funder_reset_preflight() {
  if (proposal_maker_screen->is_importing()) {
    return QStringLiteral("A proposal import is still running. Start fresh once it has finished.");
  }
  const QStringList NotSaved = grant_call_intake_screen->save_pending_changes();
  if (NotSaved.isEmpty()) return QString();
  return QStringLiteral("Some Call Intake tabs could not be saved (") + NotSaved.join(QStringLiteral(", ")) +
         QStringLiteral("). Fix them or close them, then try again.");
}

void MainWindow::on_funder_reset_completed(const QList<int>& DeletedCallIds, const QList<int>& DeletedProposalIds) {
  Q_UNUSED(DeletedProposalIds);  // the reset deletes every proposal
  guarded(QStringLiteral("funder_reset_completed"), [&] {
    grant_call_intake_screen->drop_grant_calls(DeletedCallIds);
    proposal_maker_screen->close_after_reset();
  });
  // The intake tabs and the proposal maker are clean by now; a failing summary is not worth a word.
  try {
    dashboard_screen->refresh();
  } catch (...) {
    // no-log: the reset ran to its end; the dashboard itself says on screen that it could not
    // read the database, and its next refresh tries again.
  }
}

// Only calls the finder has just created, so a tab the user closed earlier is not reopened.
void MainWindow::on_funder_calls_ensured(const QList<int>& GrantCallIds) {
  guarded(QStringLiteral("funder_calls_ensured"), [&] {
    if (funder_finder_screen->organization_id() != grant_call_intake_screen->organization_id()) return;
    for (int Id : GrantCallIds) grant_call_intake_screen->ensure_grant_call(Id);
  });
}

void MainWindow::on_funder_open_call(int GrantCallId) {
  guarded(QStringLiteral("funder_open_call"), [&] {
    const QString Organization = funder_finder_screen->organization_id();
    if (grant_call_intake_screen->organization_id() != Organization) grant_call_intake_screen->set_organization(Organization);
    // The screen keeps its organisation when its unsaved tabs could not be stored.
    if (grant_call_intake_screen->organization_id() != Organization) return;
    if (grant_call_intake_screen->open_grant_call(GrantCallId)) pushButtonCallIntake->setChecked(true);
  });
}

void MainWindow::on_dashboard_toggled(bool IsChecked) {
  if (IsChecked) show_page(DASHBOARD_PAGE_INDEX);
}

// Settings can change what the budget templates show, so leaving it makes that screen re-read.
// Its open edits are saved first: the re-read would otherwise drop them. When they cannot be
// saved the re-read waits for the next visit, and the edits stay on screen.
void MainWindow::on_settings_toggled(bool IsChecked) {
  if (IsChecked) {
    show_page(SETTINGS_PAGE_INDEX);
    return;
  }
  guarded(QStringLiteral("settings_left"), [&] {
    QStringList NotSaved;
    try {
      NotSaved = budget_templates_screen->save_pending_changes();
    } catch (const std::exception& E) {
      log_exception(QStringLiteral("save_pending_changes:BudgetTemplatesScreen"), E);
      return;
    }
    if (NotSaved.isEmpty()) budget_templates_screen->refresh();
  });
}

}  // namespace qz
