#pragma once

#include "services/calls/dashboard_metrics.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

namespace qz {

class ComplianceCard;
class CompletenessCard;
class HeroCard;
class OrganizationTile;
class RecentProposalsCard;
namespace widgets {
class FlowLayout;
}

// Page 0 of the main window: the workspace summed up. Every refresh gathers once, through a
// builder made for it, and re-feeds every card from that one record. The screen never changes
// pages: it asks, and the main window navigates.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CONTENT_MARGIN = 16;
  static constexpr int CONTENT_SPACING = 12;
  static constexpr int HERO_STRETCH = 2;
  static constexpr int STRIP_STRETCH = 1;

  // Without DbPath the configured database. The first refresh runs before this returns.
  explicit DashboardScreen(QWidget* Parent = nullptr, const std::optional<QString>& DbPath = std::nullopt);

  // "resume" or "deadlines", read afresh from the preferences.
  QString hero_kind() const;
  // Gathers the figures again and redraws the cards.
  virtual void refresh();
  // The organisation the dashboard shows, or "__all__".
  virtual QString current_organization_id() const;
  // The last completed gather; nothing before the first.
  const std::optional<DashboardMetrics>& metrics() const { return metrics_; }
  // The tiles now in the strip, in order.
  QList<OrganizationTile*> organization_tiles() const;

  QPushButton* refresh_button = nullptr;
  QWidget* tile_strip = nullptr;
  HeroCard* hero_card = nullptr;
  CompletenessCard* completeness_card = nullptr;
  ComplianceCard* compliance_card = nullptr;
  RecentProposalsCard* recent_proposals_card = nullptr;
  // Says that the database could not be read, or that its folder takes no change; hidden while
  // neither holds.
  QLabel* store_error_label_ = nullptr;

 Q_SIGNALS:
  void OpenGrantCallRequested(int GrantCallId);
  void OpenProposalRequested(int ProposalId);
  void OpenNewProposalRequested();
  void OpenNgoProfileRequested();
  // Only the main window uses it; no control of this screen emits it.
  void OpenSettingsRequested();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void build_ui();
  QHBoxLayout* build_header();
  QWidget* build_tile_strip();
  QHBoxLayout* build_hero_and_strip();
  void render(const DashboardMetrics& Metrics);
  void show_unreadable_store();
  // What to say while the database's folder takes no new file; nothing while it takes them.
  std::optional<QString> unwritable_folder_notice() const;
  void gather_and_render();
  static QString subtitle_for(const DashboardMetrics& Metrics);
  void render_tiles(const std::vector<OrganizationSummary>& Tiles);
  void on_organization_selected(const QString& OrganizationId);
  void on_hero_row_activated(const QString& RowKind, int RowId);

  std::optional<QString> db_path_;
  QString organization_id_;
  std::optional<DashboardMetrics> metrics_;
  bool has_refreshed_ = false;
  // The last notice written to the log: a notice the shows repeat is logged once.
  QString logged_notice_;
  QVBoxLayout* content_layout_ = nullptr;
  QLabel* title_label_ = nullptr;
  QLabel* subtitle_label_ = nullptr;
  widgets::FlowLayout* tile_layout_ = nullptr;
};

}  // namespace qz

namespace qz::dashboard_screen {
// Registers the screen under "Dashboard".
void register_screen();
}  // namespace qz::dashboard_screen
