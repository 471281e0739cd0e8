#pragma once

#include "utils/json_text.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace qz {

struct NGOProfile;

// The modal editor of one profile card. Built from the profile being edited and the parent
// widget, it starts from the profile's values; exec() returns Accepted only after its Save
// passed its own checks. get_values() then gives the new value of every field it edits, as an
// insertion-ordered JSON object keyed by NGOProfile field name, each value in the stored
// document's encoding; a value replaces the whole field.
class BaseCardDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;
  virtual json_text::Json get_values() const = 0;
};

}  // namespace qz

namespace qz::ngo_profile_dialogs {

// Days ahead within which a certificate counts as expiring soon.
inline constexpr int EXPIRY_WARNING_DAYS = 60;

// Today's local date, from the one clock the profile screen and its dialogs share; tests put
// their own clock in place (an empty function brings back the system clock).
QDate today();
void set_clock(std::function<QDate()> Clock);

// The editors of the profile cards, one per structured card.
enum class CardDialog {
  FocusSdgs,
  LegalCompliance,
  ContactIdentity,
  Geography,
  Team,
  Financials,
  ImpactStories,
  Gallery,
  CoverPage,
  HistoryApproach,
  Recognition,
  AIPreferences,
};

// The class name of the editor ("FocusSdgsDialog", ..., "AIPreferencesDialog").
QString dialog_class_name(CardDialog Kind);

using CardDialogFactory = std::function<std::unique_ptr<BaseCardDialog>(const NGOProfile&, QWidget*)>;

// Makes the editor of Kind, or null while that editor does not exist yet.
std::unique_ptr<BaseCardDialog> make_card_dialog(CardDialog Kind, const NGOProfile& Profile, QWidget* Parent);
// Whether Kind has an editor; a card's Edit link is disabled until it has.
bool has_card_dialog(CardDialog Kind);
// Registers the editor of Kind (each editor's module calls this once at start-up; tests too).
// An empty factory removes it.
void register_card_dialog(CardDialog Kind, CardDialogFactory Factory);

}  // namespace qz::ngo_profile_dialogs
