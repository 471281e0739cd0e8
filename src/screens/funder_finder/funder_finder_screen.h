#pragma once

#include "services/funders/call_cache.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "services/funders/feed.h"
#include "services/funders/scrape.h"
#include "services/funders/match.h"
#include "services/funders/workspace_reset.h"
#include "core/background_task.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qz {

// What one call-page read gave for one fund: the page's record, or none with the reason
// ("offline" or "unreadable").
struct PageReadResult {
  QString FundId;
  std::optional<json_text::Json> Scraped;
  QString Reason;
};
using PageReadResults = std::vector<PageReadResult>;


// What can be handed to the screen in place of its defaults. Absent and given-empty differ:
// an empty FeedSources stays empty (no listing is read), an empty Catalog lists only feed rows.
struct FunderFinderOptions {
  std::optional<QString> DbPath;
  std::optional<QString> OrganizationId;
  // The Settings region: (territory code, region source).
  std::optional<std::function<std::pair<QString, QString>()>> SettingsReader;
  // Runs on a worker thread.
  std::optional<std::function<std::optional<QString>()>> DetectTerritory;
  std::optional<std::function<void(const QString&)>> OpenUrl;
  std::optional<std::vector<FundCall>> Catalog;
  // Runs on worker threads; an empty function means no fetching at all.
  std::optional<Fetch> FetchPage;
  std::optional<QString> CacheDir;
  std::optional<std::vector<FeedSource>> FeedSources;
  std::optional<std::shared_ptr<const qz::Reset>> Reset;
  std::optional<std::function<bool(const ResetPlan&)>> ConfirmReset;
};

// Page 6, "Funders": the open calls for the organisation's country (the shipped list and the
// calls read from public listings, saved so the next opening works offline), filtered and
// sorted, each with its page link and one button that turns it into a Call Intake draft.
// Everything that waits on the network runs on workers (the region lookup, the listings' read,
// a call page's read), each on copies of what it was given; a result whose work generation has
// moved on is dropped. Every text from a feed or a page is shown as plain text.
class FunderFinderScreen : public QWidget {
  Q_OBJECT
 public:
  // Asked before a start-fresh reset: "" lets it go on, any other text is shown and stops it.
  using ResetPreflight = std::function<QString()>;

  static constexpr int ROW_PADDING_V = 10;
  static constexpr int ROW_PADDING_H = 16;
  static constexpr int ROW_LINE_GAP = 4;

  explicit FunderFinderScreen(QWidget* Parent = nullptr, FunderFinderOptions Options = {});
  ~FunderFinderScreen() override;

  QString status_text() const;
  QString organization_id() const { return organization_id_; }
  bool IsBusy() const;
  void set_reset_preflight(ResetPreflight Preflight);
  const ResetPreflight& reset_preflight() const { return reset_preflight_; }
  // An empty id means the default organisation; the same id as now does nothing.
  virtual void set_organization(const QString& OrganizationId);
  void find_again();
  void refresh();
  void add_to_call_intake(const QString& FundId);
  // The result when the reset ran to its end; none when blocked, empty, cancelled or failed.
  std::optional<ResetResult> start_fresh();

  static std::pair<QString, QString> read_live_settings();

 Q_SIGNALS:
  void OpenCallIntakeRequested(int GrantCallId);
  void OpenProfileRequested();
  void OpenSettingsRequested();
  // Only the grant calls just created.
  void CallsEnsured(const QList<int>& GrantCallIds);
  void ResetCompleted(const QList<int>& DeletedCallIds, const QList<int>& DeletedProposalIds);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  friend struct FunderFinderProbe;

  // Construction and settings.
  bool IsScraping() const { return !reading_threads_.empty(); }
  QString profile_country() const;
  // Refresh and work generations.
  void refresh_body();
  std::vector<FundCall> all_funds() const;
  std::optional<json_text::Json> saved_page(const QString& FundId);
  void invalidate_work();
  // Drops the work under way and has the next refresh read the listings again, fresh or not.
  void restart_reading();
  // Background readers.
  void start_detection();
  // Reads Fund's call page on a worker; on_page_read takes the result.
  void start_page_read(const FundCall& Fund);
  void on_territory_detected(int Generation, const std::optional<QString>& Code);
  void maybe_start_feed();
  void on_feed_finished(int Generation, const FeedResult& Result);
  QString feed_note_for(const FeedResult& Result) const;
  // Layout.
  void build_ui();
  // Status sentence, message state and sort.
  void render();
  void show_message(const QString& Text, bool IsProfileAction, bool IsBusy = false);
  void sync_start_fresh_button();
  QString unknown_country_text(const ResolvedCountry& Resolved) const;
  QString status_sentence(const ResolvedCountry& Resolved) const;
  void on_sort_changed(int Index);
  // Rows.
  void render_rows(bool IsArriving = false);
  void clear_rows();
  void take_rows_out();
  QString card_signature(const FundIntake& Row) const;
  void drop_changed_cards();
  void place_cards(const std::vector<const FundIntake*>& Visible, bool IsArriving);
  void hide_unplaced_cards();
  int row_height() const;
  QString title_line(const FundIntake& Row) const;
  QString who_line(const FundIntake& Row) const;
  QString preview(const FundIntake& Row) const;
  QFrame* make_row(const FundIntake& Row, bool IsAlternate = false);
  void on_website_clicked(const QString& Url);
  // Add to Call Intake.
  FundIntake* row_for(const QString& FundId);
  void on_page_read(int Generation, const PageReadResults& Results);
  void create_and_open(FundIntake& Row);
  QString note_for_failure(const FundIntake& Row) const;
  void remember_created(const std::vector<FundIntake>& Rows);
  void emit_created(const std::vector<FundIntake>& Rows);
  QStringList fund_names() const;
  // Start fresh.
  bool ask_to_reset(const ResetPlan& Plan);

  // Collaborators.
  NGOProfileRepository profiles_;
  GrantCallRepository calls_;
  QString organization_id_;
  std::function<std::pair<QString, QString>()> settings_reader_;
  std::function<void(const QString&)> open_url_;
  std::optional<std::vector<FundCall>> catalog_;
  std::function<std::optional<QString>()> detect_territory_;
  Fetch fetch_page_;
  std::vector<FeedSource> feed_sources_;
  FundCallCache cache_;
  FundFeedCache feed_cache_;
  std::shared_ptr<const Reset> reset_;
  std::function<bool(const ResetPlan&)> confirm_reset_;
  ResetPreflight reset_preflight_;

  // State.
  std::optional<ResolvedCountry> resolved_;
  std::vector<FundIntake> rows_;
  // The cards drawn for the rows, by fund id, shown or not: a redraw shows, hides and reorders
  // them instead of building them again, and a fresh list (render) first drops every card whose
  // row reads differently now. Emptied with the list.
  std::map<QString, QPointer<QFrame>> row_cards_;
  // Each fund's saved page record as last read, with the time and size its file had then: a
  // refresh reads again only the files that changed since.
  struct SavedPage {
    std::filesystem::file_time_type Time;
    std::uintmax_t Size = 0;
    std::optional<json_text::Json> Record;
  };
  std::map<QString, SavedPage> saved_pages_;
  QString detected_territory_;
  bool has_finished_detection_ = false;
  bool is_detecting_ = false;
  bool is_loading_feed_ = false;
  bool has_tried_feed_ = false;
  bool is_feed_forced_ = false;
  QString feed_note_;
  int detect_generation_ = 0;
  int feed_generation_ = 0;
  int read_generation_ = 0;
  // The running listings' read and page reads, while they exist; for looking at only.
  QPointer<QThread> feed_thread_;
  std::map<QString, QPointer<QThread>> reading_threads_;
  std::vector<std::int64_t> created_ids_;
  QString read_note_;
  bool has_built_ = false;

  // Widgets.
  QLabel* status_label_ = nullptr;
  QPushButton* open_profile_button_ = nullptr;
  QPushButton* open_settings_button_ = nullptr;
  QPushButton* find_again_button_ = nullptr;
  QPushButton* start_fresh_button_ = nullptr;
  QFrame* list_header_ = nullptr;
  QLineEdit* filter_input_ = nullptr;
  QLabel* sort_label_ = nullptr;
  QComboBox* sort_ = nullptr;
  QLabel* count_label_ = nullptr;
  QWidget* list_host_ = nullptr;
  QVBoxLayout* list_layout_ = nullptr;
};

}  // namespace qz

namespace qz::funder_finder_screen {
// Registers the screen under "FunderFinder".
void register_screen();
// The last piece of the address's path with "-" and "_" as blanks (cut to 42 characters), else
// its host without "www.", else the address itself: the caption of a row's page link.
QString detail_label(const QString& Url);
// The scheme, in any letter case, is http or https.
bool is_http_url(const QString& Url);
// Opens Url in the user's browser.
void default_open_url(const QString& Url);
// Template's {placeholders} replaced in one pass, so a value holding "{...}" stays as it is.
QString fill(const QString& Template, const std::vector<std::pair<QString, QString>>& Values);
}  // namespace qz::funder_finder_screen
