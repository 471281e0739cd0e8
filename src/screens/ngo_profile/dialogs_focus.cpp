// The focus areas and goals editor: goals the focus areas point to are ticked the first time
// they are suggested, explained by a chip each, and never ticked again once the user unticks
// them while the dialog is open.

#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/calls/sdg_mapping.h"
#include "utils/record_json.h"
#include "widgets/chip_field.h"
#include "widgets/flow_layout.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

// Two sets steer the suggestions: offered_ holds goals that were saved in the profile or matched
// before, and dismissed_ holds the offered ones the user has unticked. Editing the focus areas
// runs apply_sdg_suggestions, which may add ticks; changing the ticks runs on_sdgs_changed, which
// only updates dismissed_. Both end in render_sdg_suggestions, so the chips and the hint follow
// either editor.
FocusSdgsDialog::FocusSdgsDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("🎯 Edit: Focus & SDGs"), QStringLiteral("About the Organization, donor focus-matching"),
                     Parent) {
  focus_chip_field = new ChipField(QStringLiteral("Add focus area…"));
  focus_chip_field->set_values(Profile.FocusAreas);
  form_layout->addWidget(labeled(QStringLiteral("Focus Areas (type to add, click × to remove)"), focus_chip_field));

  auto* SuggestionBox = new QWidget();
  auto* SuggestionBoxLayout = new QVBoxLayout(SuggestionBox);
  SuggestionBoxLayout->setContentsMargins(0, 0, 0, 0);
  SuggestionBoxLayout->setSpacing(4);
  suggestion_host_ = new QWidget();
  suggestion_layout_ = new widgets::FlowLayout(suggestion_host_, QMargins(0, 0, 0, 0), 4, 4);
  widgets::apply_flow_size_policy(suggestion_host_);
  suggestion_hint_ = new QLabel();
  suggestion_hint_->setWordWrap(true);
  suggestion_hint_->setTextFormat(Qt::PlainText);
  suggestion_hint_->setStyleSheet(QStringLiteral("color:") + palette_colour("muted") + QStringLiteral("; font-size:") +
                                 small_px() + QStringLiteral("px;"));
  SuggestionBoxLayout->addWidget(suggestion_host_);
  SuggestionBoxLayout->addWidget(suggestion_hint_);
  form_layout->addWidget(
      labeled(QStringLiteral("SDGs suggested from your focus areas — click (i) to see why"), SuggestionBox));

  sdg_picker = new SdgPickerWidget();
  sdg_picker->set_values(Profile.Sdgs);
  form_layout->addWidget(labeled(QStringLiteral("SDGs (pick from all 17)"), sdg_picker));

  // Saved goals count as offered from the start: on_sdgs_changed looks only through offered_, so
  // unticking a saved goal is remembered like unticking a suggested one.
  for (const QString& Label : Profile.Sdgs) offered_.insert(Label);
  qz::connect(focus_chip_field, &ChipField::ValuesChanged, this, [this] { apply_sdg_suggestions(); },
              QStringLiteral("FocusSdgsDialog.focus_changed"));
  qz::connect(sdg_picker, &SdgPickerWidget::ValuesChanged, this, [this] { on_sdgs_changed(); },
              QStringLiteral("FocusSdgsDialog.sdgs_changed"));
  // Run once by hand, because both editors were filled before their signals were connected. A goal
  // that the saved focus areas match but the profile does not hold is ticked here, as the dialog
  // opens.
  apply_sdg_suggestions();
}

// Only the ticked goals are returned; a suggestion the user unticked appears in the hint but not
// in the result.
json_text::Json FocusSdgsDialog::get_values() const {
  json_text::Json Values = json_text::Json::object();
  Values["FocusAreas"] = record_json::to_json_safe(focus_chip_field->values());
  Values["Sdgs"] = record_json::to_json_safe(sdg_picker->values());
  return Values;
}

// Matches the current focus areas to goals and ticks those that are new. If the areas match goals
// A and B and A was saved, the first run ticks B; a later run that still matches B adds nothing,
// even when B has been unticked since. Removing a focus area takes its chip away but leaves the
// tick in the picker.
void FocusSdgsDialog::apply_sdg_suggestions() {
  const QList<SdgReason> Reasons = sdg_mapping::explain_sdgs(focus_chip_field->values());
  const QStringList Selected = sdg_picker->values();
  QStringList ToAdd;
  for (const SdgReason& Reason : Reasons) {
    if (!Selected.contains(Reason.Label) && !dismissed_.contains(Reason.Label) && !offered_.contains(Reason.Label)) {
      ToAdd << Reason.Label;
    }
  }
  // Every match is recorded, not just those in ToAdd, so a goal counts as offered even if the user
  // had already ticked it by hand.
  for (const SdgReason& Reason : Reasons) offered_.insert(Reason.Label);
  // The current ticks go in again with the new ones, since set_values takes the whole selection.
  if (!ToAdd.isEmpty()) sdg_picker->set_values(Selected + ToAdd);
  render_sdg_suggestions(Reasons);
}

// Derives the dismissed goals by comparing offered_ with the ticks. A goal the user ticked and
// unticked before any focus area matched it is not in offered_, so it is not dismissed and can
// still be ticked by a later match.
void FocusSdgsDialog::on_sdgs_changed() {
  const QStringList Ticked = sdg_picker->values();
  const QSet<QString> Selected(Ticked.begin(), Ticked.end());
  for (const QString& Label : offered_) {
    if (!Selected.contains(Label)) dismissed_.insert(Label);
  }
  // Ticking a dismissed goal by hand takes the refusal back.
  for (const QString& Label : Selected) dismissed_.remove(Label);
  render_sdg_suggestions(sdg_mapping::explain_sdgs(focus_chip_field->values()));
}

void FocusSdgsDialog::render_sdg_suggestions(const QList<SdgReason>& Reasons) {
  // takeAt hands the layout item to the caller, and deleting the item does not delete its widget,
  // so the two are freed separately. The chip is hidden first because leaving the layout does not
  // stop it from being drawn.
  while (suggestion_layout_->count() > 0) {
    QLayoutItem* Item = suggestion_layout_->takeAt(0);
    if (QWidget* Chip = Item->widget()) {
      Chip->hide();
      widgets_common::release_widget(Chip);
    }
    delete Item;
  }
  const QStringList Ticked = sdg_picker->values();
  const QSet<QString> Selected(Ticked.begin(), Ticked.end());
  const auto ByGoal = [](const QString& A, const QString& B) {
    return sdg_mapping::sdg_sort_key(A) < sdg_mapping::sdg_sort_key(B);
  };
  QStringList ChipLabels;
  QStringList Unticked;
  // Each matched goal lands in exactly one list: ticked ones become chips, the others are named in
  // the hint.
  for (const SdgReason& Reason : Reasons) (Selected.contains(Reason.Label) ? ChipLabels : Unticked) << Reason.Label;
  std::stable_sort(ChipLabels.begin(), ChipLabels.end(), ByGoal);
  for (const QString& Label : ChipLabels) {
    suggestion_layout_->addWidget(new SdgReasonChip(Label, sdg_mapping::sdg_reason_text(Label, Reasons)));
  }
  QString Hint;
  if (Reasons.isEmpty()) {
    Hint = QStringLiteral("Add focus areas above and the SDGs they match are ticked for you.");
  } else if (!Unticked.isEmpty()) {
    std::stable_sort(Unticked.begin(), Unticked.end(), ByGoal);
    QStringList Codes;
    // Keeps the part before the first space, so a label like "4 Quality Education" would show as
    // "SDG 4".
    for (const QString& Label : Unticked) Codes << QStringLiteral("SDG ") + Label.section(u' ', 0, 0);
    Hint = QStringLiteral("Also matched, but unticked by you: ") + Codes.join(QStringLiteral(", ")) + u'.';
  }
  suggestion_hint_->setText(Hint);
  // The hint is empty when there are matches and all of them are ticked; the label is then hidden
  // so that it takes no room.
  suggestion_hint_->setVisible(!Hint.isEmpty());
}

}  // namespace qz
