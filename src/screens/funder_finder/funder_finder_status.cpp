/*
 * Decides what the screen says and which controls go with it. With rows, render shows the list
 * header, a status sentence put together from the current state, and the cards; without rows,
 * show_message replaces the list with one text. Both paths set the find-again and start-fresh
 * buttons, so these follow the background work each time the screen is drawn.
 */
#include "screens/funder_finder/funder_finder_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace qz {

using funder_finder_screen::fill;

void FunderFinderScreen::render() {
  // Before a country has been resolved, a default-constructed one stands in, so the texts below
  // need no separate case.
  const ResolvedCountry Resolved = resolved_.value_or(ResolvedCountry());
  if (rows_.empty()) {
    // The Profile and Settings buttons are offered only when no territory code is known, as
    // choosing another country is what helps then.
    show_message(unknown_country_text(Resolved), Resolved.TerritoryCode().isEmpty());
    return;
  }
  find_again_button_->setEnabled(!is_loading_feed_);
  sync_start_fresh_button();
  open_profile_button_->hide();
  open_settings_button_->hide();
  list_header_->show();
  status_label_->setText(status_sentence(Resolved));
  render_rows(true);
}

// Empties rows_ as well as the cards, so a reference or pointer to a row must not be used after
// this call. The IsBusy parameter hides the method of that name and governs only the find-again
// button; start-fresh is set from the method, through sync_start_fresh_button.
void FunderFinderScreen::show_message(const QString& Text, bool IsProfileAction, bool IsBusy) {
  rows_.clear();
  status_label_->setText(Text);
  open_profile_button_->setVisible(IsProfileAction);
  open_settings_button_->setVisible(IsProfileAction);
  find_again_button_->setEnabled(!IsBusy);
  sync_start_fresh_button();
  list_header_->hide();
  count_label_->setText(QString());
  clear_rows();
}

void FunderFinderScreen::sync_start_fresh_button() { start_fresh_button_->setEnabled(!IsBusy()); }

// Three cases: a name without a territory code was not recognised, a name with a code has no open
// funds, and no name at all asks the user for a country.
QString FunderFinderScreen::unknown_country_text(const ResolvedCountry& Resolved) const {
  const std::vector<std::pair<QString, QString>> Country{{QStringLiteral("{country}"), Resolved.CountryName()}};
  if (!Resolved.CountryName().isEmpty() && Resolved.TerritoryCode().isEmpty()) {
    return fill(tr("No funds are listed for {country}. Use a country name Quillora recognises, such as India or Kenya, "
                   "on the Profile screen."),
                Country);
  }
  if (!Resolved.CountryName().isEmpty()) return fill(tr("No open funds are listed for {country} right now."), Country);
  return tr("Add a country to see open funds. Quillora uses the country on your Profile, then the region in Settings, "
            "then this computer's location.");
}

// With three rows for Kenya from the profile and the listings still loading, this gives "3 open
// funds for Kenya, from your organisation profile. Looking for more open funds online…". The count
// is of rows_, whatever the filter box holds.
QString FunderFinderScreen::status_sentence(const ResolvedCountry& Resolved) const {
  // Settings is the wording for any source that is neither the profile nor the network.
  QString Where = tr("from Settings");
  if (Resolved.Source() == funder_match::SOURCE_PROFILE) Where = tr("from your organisation profile");
  if (Resolved.Source() == funder_match::SOURCE_NETWORK) Where = tr("from this computer's location");
  QStringList Parts;
  const std::vector<std::pair<QString, QString>> Lead{{QStringLiteral("{count}"), QString::number(rows_.size())},
                                                      {QStringLiteral("{country}"), Resolved.CountryName()},
                                                      {QStringLiteral("{where}"), Where}};
  Parts << (rows_.size() == 1 ? fill(tr("1 open fund for {country}, {where}."), Lead)
                             : fill(tr("{count} open funds for {country}, {where}."), Lead));
  if (Resolved.IsNetworkUnavailable()) Parts << tr("This computer's location could not be read, so the region in Settings was used.");
  // The note from a finished read is held back while a new one runs, so an old outcome doesn't
  // stand beside the loading text.
  if (is_loading_feed_) {
    Parts << tr("Looking for more open funds online…");
  } else if (!feed_note_.isEmpty()) {
    Parts << feed_note_;
  }
  if (IsScraping()) Parts << tr("Reading the call page…");
  if (created_ids_.size() == 1) {
    Parts << tr("1 new Call Intake tab was added.");
  } else if (created_ids_.size() > 1) {
    Parts << fill(tr("{count} new Call Intake tabs were added."),
                  {{QStringLiteral("{count}"), QString::number(created_ids_.size())}});
  }
  if (!read_note_.isEmpty()) Parts << read_note_;
  return Parts.join(QLatin1Char(' '));
}

void FunderFinderScreen::on_sort_changed(int /*Index*/) {
  if (sort_->currentData().toString() == funder_match::SORT_ALL && !filter_input_->text().isEmpty()) {
    // Clearing the box would emit textChanged; with its signals blocked, the rows are drawn once,
    // by the call below. The blocker ends with this block, so later typing is noticed again.
    const QSignalBlocker Blocker(filter_input_);
    filter_input_->clear();
  }
  render_rows();
}

}  // namespace qz
