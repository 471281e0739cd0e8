// The card table, the rebuild that turns it into fresh cards, and the card toolbar.
#include "screens/ngo_profile/ngo_profile_screen.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/profile/completeness.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <optional>
#include <utility>

namespace qz {

using widgets_common::make_button;
namespace completeness = ngo_profile_completeness;

void NGOProfileScreen::rebuild_cards() {
  // Runs before anything else, while the old cards and the editors in them still exist.
  keep_editor_drafts();
  // The order of this table is the order of the cards in the grid. The key ties a card to its
  // completeness score; the cover page and AI preferences cards have nullopt and show no gain.
  const std::pair<CardBuilder, std::optional<QString>> CardBuilders[] = {
      {&NGOProfileScreen::build_mission_card, QString(completeness::CARD_MISSION)},
      {&NGOProfileScreen::build_vision_card, QString(completeness::CARD_VISION)},
      {&NGOProfileScreen::build_focus_sdgs_card, QString(completeness::CARD_FOCUS)},
      {&NGOProfileScreen::build_legal_card, QString(completeness::CARD_LEGAL)},
      {&NGOProfileScreen::build_geography_card, QString(completeness::CARD_GEOGRAPHY)},
      {&NGOProfileScreen::build_team_card, QString(completeness::CARD_TEAM)},
      {&NGOProfileScreen::build_financials_card, QString(completeness::CARD_FINANCIALS)},
      {&NGOProfileScreen::build_impact_card, QString(completeness::CARD_IMPACT)},
      {&NGOProfileScreen::build_cover_page_card, std::nullopt},
      {&NGOProfileScreen::build_history_card, QString(completeness::CARD_HISTORY)},
      {&NGOProfileScreen::build_recognition_card, QString(completeness::CARD_RECOGNITION)},
      {&NGOProfileScreen::build_ai_preferences_card, std::nullopt},
      {&NGOProfileScreen::build_gallery_card, QString(completeness::CARD_GALLERY)},
      {&NGOProfileScreen::build_contact_card, QString(completeness::CARD_CONTACT)},
  };
  // Computed once before the loop, so all cards show gains from the same state of the profile.
  const CompletenessResult Completeness = completeness::compute_completeness(profile_);
  QList<QWidget*> Cards;
  try {
    for (const auto& [Builder, CardKey] : CardBuilders) {
      ProfileCard* Card = (this->*Builder)();
      // Listed before it is set up, so that if a later step throws, the catch block deletes this
      // card too.
      Cards << Card;
      Card->setMinimumWidth(widgets_common::CARD_MIN_WIDTH);
      if (CardKey) Card->set_completeness_gain(Completeness.gain_for(*CardKey), Completeness.missing_for(*CardKey));
      // The fold state is restored before the signal is connected; otherwise restoring it could
      // call the handler, which updates the toolbar while the container still holds the old cards.
      Card->set_collapsed(collapsed_card_keys_.contains(Card->key()));
      qz::connect(Card, &ProfileCard::CollapsedChanged, this,
                  [this](const QString& Key, bool IsCollapsed) { on_card_collapsed_changed(Key, IsCollapsed); });
    }
  } catch (...) {
    // The grid keeps the cards it shows; those built so far go.
    qDeleteAll(Cards);
    throw;
  }
  // Focus leaving a given-up card would make the scroll area jump to whichever widget takes it
  // next; the screen holds it instead, so the page stays where the user was.
  if (QWidget* Focused = QApplication::focusWidget(); Focused != nullptr && cards_container_->isAncestorOf(Focused)) {
    setFocus(Qt::OtherFocusReason);
  }
  // Nothing before this point touches the cards on screen, which is why a failed build can leave
  // them as they were.
  cards_container_->set_cards(Cards);
  // The filter has to run again on the new cards, as one may have become filled since the last
  // build. It also brings the toolbar up to date.
  apply_card_filter();
}

// All cards, including those the filter hides; shown_cards gives only the visible ones. Widgets
// that aren't a ProfileCard are skipped in both.
QList<ProfileCard*> NGOProfileScreen::profile_cards() const {
  QList<ProfileCard*> Cards;
  for (QWidget* Widget : cards_container_->cards()) {
    if (auto* Card = qobject_cast<ProfileCard*>(Widget)) Cards << Card;
  }
  return Cards;
}

QList<ProfileCard*> NGOProfileScreen::shown_cards() const {
  QList<ProfileCard*> Cards;
  for (QWidget* Widget : cards_container_->visible_cards()) {
    if (auto* Card = qobject_cast<ProfileCard*>(Widget)) Cards << Card;
  }
  return Cards;
}

// ---- toolbar ----

QHBoxLayout* NGOProfileScreen::build_card_toolbar() {
  auto* Row = new QHBoxLayout();
  Row->setSpacing(8);
  collapse_all_button = make_button(QStringLiteral("Collapse all"), QStringLiteral("ghost"));
  qz::connect(collapse_all_button, &QPushButton::clicked, this, [this] { on_collapse_all_clicked(); });
  unfilled_only_button = make_button(QStringLiteral("Show unfilled only"), QStringLiteral("ghost"));
  unfilled_only_button->setCheckable(true);
  // Connected to toggled, which also fires when code changes the checked state; sync_card_toolbar
  // blocks signals for that reason.
  qz::connect(unfilled_only_button, &QPushButton::toggled, this,
              [this](bool IsChecked) { on_unfilled_only_toggled(IsChecked); });
  expand_unfilled_button = make_button(QStringLiteral("Expand unfilled only"), QStringLiteral("ghost"));
  qz::connect(expand_unfilled_button, &QPushButton::clicked, this, [this] { expand_unfilled_only(); });
  card_count_label = new QLabel();
  card_count_label->setStyleSheet(QStringLiteral("color:%1; font-size:%2px;")
                                      .arg(widgets_common::PALETTE().at(QStringLiteral("muted")))
                                      .arg(font_manager::FONTS().at(QStringLiteral("small"))));
  Row->addWidget(collapse_all_button);
  Row->addWidget(unfilled_only_button);
  Row->addWidget(expand_unfilled_button);
  Row->addStretch(1);
  Row->addWidget(card_count_label);
  return Row;
}

// One open card among those shown is enough to fold them all; only when all are folded does the
// click open them. The choice is made before any card changes, and cards hidden by the filter keep
// their state.
void NGOProfileScreen::on_collapse_all_clicked() {
  bool IsAnyExpanded = false;
  for (const ProfileCard* Card : shown_cards()) IsAnyExpanded = IsAnyExpanded || !Card->is_collapsed();
  for (ProfileCard* Card : shown_cards()) Card->set_collapsed(IsAnyExpanded);
  sync_card_toolbar();
}

void NGOProfileScreen::expand_unfilled_only() {
  // Goes over the hidden cards as well, so they are already folded or open as they should be when
  // the filter is lifted.
  for (ProfileCard* Card : profile_cards()) Card->set_collapsed(Card->is_filled());
  sync_card_toolbar();
}

// The set outlives the cards: rebuild_cards reads it to fold the new card with the same key.
void NGOProfileScreen::on_card_collapsed_changed(const QString& Key, bool IsCollapsed) {
  if (IsCollapsed) collapsed_card_keys_.insert(Key);
  else collapsed_card_keys_.remove(Key);
  sync_card_toolbar();
}

void NGOProfileScreen::on_unfilled_only_toggled(bool IsChecked) {
  is_showing_unfilled_only_ = IsChecked;
  apply_card_filter();
}

void NGOProfileScreen::apply_card_filter() {
  if (is_showing_unfilled_only_) {
    cards_container_->set_card_filter([](QWidget* Widget) {
      const auto* Card = qobject_cast<ProfileCard*>(Widget);
      return Card != nullptr && !Card->is_filled();
    });
  } else {
    cards_container_->set_card_filter(nullptr);
  }
  // Asked after the filter is set, since shown_cards depends on it. The label appears only when
  // the filter itself has left nothing to show.
  cards_empty_label_->setVisible(is_showing_unfilled_only_ && shown_cards().isEmpty());
  sync_card_toolbar();
}

void NGOProfileScreen::sync_card_toolbar() {
  // Cards can change before build_card_toolbar has made the buttons; there is nothing to update
  // then.
  if (collapse_all_button == nullptr) return;
  const QList<ProfileCard*> Cards = profile_cards();
  const QList<ProfileCard*> Shown = shown_cards();
  qsizetype UnfilledCount = 0;
  // Counted over all cards, not just the shown ones, so the label reads the same with the filter
  // on or off: 5 unfilled of 14 gives "5 of 14 cards still to fill in".
  for (const ProfileCard* Card : Cards) UnfilledCount += Card->is_filled() ? 0 : 1;
  const bool HasUnfilled = UnfilledCount > 0;
  bool IsAnyExpanded = false;
  for (const ProfileCard* Card : Shown) IsAnyExpanded = IsAnyExpanded || !Card->is_collapsed();

  collapse_all_button->setText(IsAnyExpanded ? QStringLiteral("Collapse all") : QStringLiteral("Expand all"));
  collapse_all_button->setAccessibleName(collapse_all_button->text());
  collapse_all_button->setEnabled(!Shown.isEmpty());

  // Without the block, a change made by setChecked would emit toggled, and its handler would apply
  // the filter and come back into this method. The earlier block state is put back instead of a
  // plain false, in case a caller had already blocked the button.
  const bool WasBlocked = unfilled_only_button->blockSignals(true);
  unfilled_only_button->setChecked(is_showing_unfilled_only_);
  unfilled_only_button->blockSignals(WasBlocked);
  unfilled_only_button->setText(is_showing_unfilled_only_ ? QStringLiteral("Show all cards")
                                                      : QStringLiteral("Show unfilled only"));
  unfilled_only_button->setAccessibleName(unfilled_only_button->text());
  // Stays enabled while the filter is on, even with no unfilled card left; otherwise the user
  // couldn't get back to the full grid.
  unfilled_only_button->setEnabled(HasUnfilled || is_showing_unfilled_only_);

  expand_unfilled_button->setEnabled(HasUnfilled);
  if (HasUnfilled) {
    unfilled_only_button->setToolTip(QStringLiteral("Hide the cards that are already filled in"));
    expand_unfilled_button->setToolTip(QStringLiteral("Open the cards still to fill in and fold the finished ones"));
    card_count_label->setText(
        QStringLiteral("%1 of %2 cards still to fill in").arg(UnfilledCount).arg(Cards.size()));
  } else {
    unfilled_only_button->setToolTip(QStringLiteral("Every card is filled in"));
    expand_unfilled_button->setToolTip(QStringLiteral("Every card is filled in"));
    card_count_label->setText(QStringLiteral("All %1 cards filled in").arg(Cards.size()));
  }
}

}  // namespace qz
