// The goals suggested from the call's text and the list of donors already on record.
#include "screens/grant_call_intake/form.h"

#include "repositories/grant_call_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/calls/sdg_mapping.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <algorithm>

#include "widgets/chip_field.h"

namespace qz {
using namespace grant_call_form;

// The newline and space separators keep the last word of one field from running into the first
// word of the next, which could hide or invent a match.
QString GrantCallForm::sdg_source_text() const {
  return description_text_edit->toPlainText() + QStringLiteral("\n") + key_points_text_edit->toPlainText() +
         QStringLiteral("\n") + focus_areas_chip_field->values().join(QStringLiteral(" "));
}

void GrantCallForm::refresh_sdg_suggestion() {
  if (is_destroyed_) return;
  // A choice made by hand wins over the text: only the status line is refreshed, until
  // on_sdg_resuggest_clicked clears the flag.
  if (is_sdg_selection_manual_) {
    refresh_sdg_status();
    return;
  }
  // While this flag is up, on_sdg_values_changed returns at once, so a change the picker reports
  // during set_values is not mistaken for the user's own pick.
  is_applying_sdg_suggestion_ = true;
  try {
    sdg_picker->set_values(sdg_mapping::suggest_sdgs(sdg_source_text()));
  } catch (...) {
    // The flag has to drop on failure too; left up, it would make later clicks on goals go
    // unnoticed.
    is_applying_sdg_suggestion_ = false;
    throw;
  }
  is_applying_sdg_suggestion_ = false;
  refresh_sdg_status();
}

void GrantCallForm::on_sdg_values_changed() {
  if (is_applying_sdg_suggestion_ || is_loading_ || is_destroyed_) return;
  is_sdg_selection_manual_ = true;
  refresh_sdg_status();
  recompute_dirty();
}

void GrantCallForm::on_sdg_resuggest_clicked() {
  // Cleared before the refresh, which would otherwise return early and keep the hand-picked goals.
  is_sdg_selection_manual_ = false;
  refresh_sdg_suggestion();
  recompute_dirty();
}

void GrantCallForm::refresh_sdg_status() {
  if (!sdg_status_label) return;
  const int Count = sdg_picker ? int(sdg_picker->values().size()) : 0;
  if (is_sdg_selection_manual_)
    sdg_status_label->setText(QStringLiteral("Chosen by you. Click a goal to add or remove it."));
  else if (Count > 0)
    sdg_status_label->setText(
        QStringLiteral("Suggested from the description and requirements. Click a goal to add or remove it."));
  else
    sdg_status_label->setText(QStringLiteral("No SDG found in the call's text yet. Click the goals it falls under."));
  sdg_resuggest_button->setVisible(is_sdg_selection_manual_);
  refresh_sdg_groups();
}

void GrantCallForm::refresh_sdg_groups() {
  if (!sdg_group_label || !sdg_picker) return;
  QStringList Labels;
  for (const QString& Label : sdg_picker->values())
    if (!Labels.contains(Label)) Labels.append(Label);
  // The sort is stable, so labels with equal sort keys keep the order in which the picker gave
  // them.
  std::stable_sort(Labels.begin(), Labels.end(), [](const QString& A, const QString& B) {
    return sdg_mapping::sdg_sort_key(A) < sdg_mapping::sdg_sort_key(B);
  });
  QStringList Short;
  for (const QString& Label : Labels) {
    const QString Tag = sdg_mapping::short_sdg_label(Label);
    // A label without a short tag is left out of the visible line but still appears in the
    // tooltip, which joins the full labels.
    if (!Tag.isEmpty()) Short.append(Tag);
  }
  sdg_group_label->setText(Short.join(QStringLiteral(" \u00B7 ")));
  sdg_group_label->setToolTip(Labels.join(QStringLiteral("\n")));
  sdg_group_label->setVisible(!Short.isEmpty());
}

void GrantCallForm::refresh_donor_suggestions() {
  QStringList Donors;
  QSet<QString> Seen;
  for (const GrantCall& Call : repository_->list_by_organization(organization_id_)) {
    if (Call.DonorName.isEmpty() || Seen.contains(Call.DonorName)) continue;
    Seen.insert(Call.DonorName);
    Donors.append(Call.DonorName);
  }
  // QString's ordering compares UTF-16 units; donors are ordered by code point.
  std::sort(Donors.begin(), Donors.end(), [](const QString& A, const QString& B) { return A.toUcs4() < B.toUcs4(); });
  // Clearing and refilling the list would disturb the text already entered, so it is kept aside
  // and put back. Signals are blocked meanwhile so that listeners do not take the refill for an
  // edit, and the earlier blocked state is restored in case a caller had set it.
  const QString Current = donor_combo->currentText();
  const bool Blocked = donor_combo->blockSignals(true);
  donor_combo->clear();
  donor_combo->addItems(Donors);
  donor_combo->setCurrentText(Current);
  donor_combo->blockSignals(Blocked);
}

}  // namespace qz
