#pragma once

#include "core/unsaved_work.h"
#include "models/ngo_profile.h"
#include "repositories/ngo_profile_repository.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ProfileCard;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace qz {

class ResponsiveCardGrid;

namespace ngo_profile_dialogs {
enum class CardDialog;
}

// The painted ring of the profile header: a track, a clockwise arc from twelve o'clock in
// proportion to the percentage (green from 60 %, amber below) and the percentage in the middle.
class CompletenessRingWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CompletenessRingWidget(QWidget* Parent = nullptr);
  // Clamped to 0..100.
  void set_percent(int Percent);
  int percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  int percent_ = 0;
};

// Page 1: the organisation's profile as a read-first dashboard. A header with identity, the
// completeness ring, the first missing items and certificates that expire soon; a card toolbar;
// the fourteen profile cards in a responsive grid. Mission and Vision & Values edit in place,
// every other card through its dialog; every edit stores the whole profile and redraws the
// screen from the stored copy.
class NGOProfileScreen : public QWidget, public SavesPendingWork {
  Q_OBJECT
 public:
  explicit NGOProfileScreen(QWidget* Parent = nullptr);

  // Stores the text of a Mission or Vision & Values editor still open (or its kept draft),
  // silently, once for both; always an empty list when it returns.
  QStringList save_pending_changes() override;
  // The text cards in edit mode, of the organisation when it has a name, in Profile ("the Mission
  // of “Riverbank Trust” in Profile"); "changes in Profile" when no card is being edited.
  QString unsaved_work_name() const override;

  // Opens the cards still to fill in and folds the finished ones.
  void expand_unfilled_only();

  QPushButton* collapse_all_button = nullptr;
  QPushButton* unfilled_only_button = nullptr;
  QPushButton* expand_unfilled_button = nullptr;
  QLabel* card_count_label = nullptr;

 private:
  // Which in-place text card.
  enum class TextCard { Mission, Vision };
  using CardBuilder = ProfileCard* (NGOProfileScreen::*)();

  void build_ui();
  void refresh();
  // Stores the profile and reloads it; EndingEdit names the text card whose Save this is. A
  // store failure is shown in plain words and leaves everything as it was, so Save can be
  // pressed again. False on failure.
  bool persist_and_refresh(std::optional<TextCard> EndingEdit = std::nullopt);
  void show_store_failure(const QString& What, const std::exception& Error);

  // header (ngo_profile_header.cpp)
  void rebuild_header();
  QWidget* build_logo_widget();
  void on_preview_clicked();
  void on_delete_profile_clicked();

  // card table and toolbar (ngo_profile_cards.cpp)
  void rebuild_cards();
  QHBoxLayout* build_card_toolbar();
  QList<ProfileCard*> profile_cards() const;
  QList<ProfileCard*> shown_cards() const;
  void on_card_collapsed_changed(const QString& Key, bool IsCollapsed);
  void on_collapse_all_clicked();
  void on_unfilled_only_toggled(bool IsChecked);
  void apply_card_filter();
  void sync_card_toolbar();

  // dialog cards (ngo_profile_dialog_cards.cpp)
  void open_dialog_card(ngo_profile_dialogs::CardDialog DialogClass);
  void add_dialog_edit_button(ProfileCard* Card, ngo_profile_dialogs::CardDialog DialogClass);

  // the fourteen card builders
  ProfileCard* build_mission_card();
  ProfileCard* build_vision_card();
  ProfileCard* build_focus_sdgs_card();
  ProfileCard* build_legal_card();
  ProfileCard* build_contact_card();
  ProfileCard* build_geography_card();
  ProfileCard* build_team_card();
  ProfileCard* build_financials_card();
  ProfileCard* build_impact_card();
  ProfileCard* build_gallery_card();
  ProfileCard* build_cover_page_card();
  ProfileCard* build_history_card();
  ProfileCard* build_recognition_card();
  ProfileCard* build_ai_preferences_card();

  // in-place text cards (ngo_profile_text_cards.cpp)
  ProfileCard* build_text_card(TextCard Which);
  bool& editing_flag(TextCard Which);
  QPointer<QTextEdit>& editor_of(TextCard Which);
  std::optional<QString>& draft_of(TextCard Which);
  QString& field_of(TextCard Which);
  // Keeps the text of every live in-place editor as its card's draft, so a rebuild never drops
  // what was typed.
  void keep_editor_drafts();

  NGOProfileRepository repository_;
  QString organization_id_;
  NGOProfile profile_;
  bool is_editing_mission_ = false;
  bool is_editing_vision_ = false;
  QSet<QString> collapsed_card_keys_;
  bool is_showing_unfilled_only_ = false;
  QPointer<QTextEdit> mission_editor_;
  QPointer<QTextEdit> vision_editor_;
  // Unsaved editor text carried across rebuilds while its card stays in edit mode.
  std::optional<QString> mission_draft_;
  std::optional<QString> vision_draft_;

  QVBoxLayout* scroll_layout_ = nullptr;
  QFrame* header_frame_ = nullptr;
  QVBoxLayout* header_layout_ = nullptr;
  ResponsiveCardGrid* cards_container_ = nullptr;
  QLabel* cards_empty_label_ = nullptr;
};

}  // namespace qz

namespace qz::ngo_profile_screen {
// Registers the screen under "NGOProfile".
void register_screen();
}  // namespace qz::ngo_profile_screen
