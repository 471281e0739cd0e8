#pragma once

#include "utils/json_text.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace qz {

struct NGOProfile;
class ChoiceField;

// What the profile screen reads from a card editor after it was accepted: the new value of every
// field it edits, as an insertion-ordered JSON object keyed by NGOProfile field name, each value
// in the stored document's encoding; a value replaces the whole field.
class CardDialogValues {
 public:
  virtual ~CardDialogValues() = default;
  virtual json_text::Json get_values() const = 0;
};

// The modal editor of one profile card. Built from the profile being edited and the parent
// widget, it starts from the profile's values; exec() returns Accepted only after its Save
// passed its own checks. get_values() then gives the new value of every field it edits, as an
// insertion-ordered JSON object keyed by NGOProfile field name, each value in the stored
// document's encoding; a value replaces the whole field.
//
// The frame is the same for every card: the title as a heading, a scrolling form (form_layout),
// the "✨ used in: " note when UsedInText is given, then Cancel and Save at the right. Save asks
// validate() first: a message is shown in a "Check your entries" box and the dialog stays open.
class BaseCardDialog : public QDialog, public CardDialogValues {
  Q_OBJECT
 public:
  explicit BaseCardDialog(const QString& Title, const QString& UsedInText, QWidget* Parent = nullptr);

  // A message that must stop the saving, or none (an empty text counts as none).
  virtual std::optional<QString> validate() const { return std::nullopt; }
  json_text::Json get_values() const override = 0;

  QVBoxLayout* form_layout = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* save_button = nullptr;

 protected:
  // Enter belongs to the field that has focus (a chip field adds its chip) and presses only a
  // focused button: it never closes the dialog through a default button.
  void keyPressEvent(QKeyEvent* Event) override;
  // The height the form does not need goes to its fields that grow (text boxes added with a
  // stretch), instead of staying empty below the form.
  void give_spare_height_to_form();

 private:
  void on_save_clicked();

  QVBoxLayout* page_layout_ = nullptr;
};

}  // namespace qz

namespace qz::ngo_profile_dialogs {

// Days ahead within which a certificate counts as expiring soon.
inline constexpr int EXPIRY_WARNING_DAYS = 60;
inline constexpr char IMAGE_FILE_FILTER[] = "Images (*.png *.jpg *.jpeg)";
// Scanned pages count as documents too.
inline constexpr char DOCUMENT_FILE_FILTER[] = "Documents (*.pdf *.docx *.doc *.jpg *.png)";

// Today's local date, from the one clock the profile screen and its dialogs share; tests put
// their own clock in place (an empty function brings back the system clock).
QDate today();
void set_clock(std::function<QDate()> Clock);

// The calendar date of a date edit, and back; a missing date shows as today (the shared clock's).
QDate qdate_to_date(const QDate& QDateValue);
QDate date_to_qdate(const std::optional<QDate>& DateValue);
// A new parentless widget carrying Layout, for places that take only a widget.
QWidget* wrap_layout(QLayout* Layout);
// A table above its add button, in one new parentless box without margins.
QWidget* table_with_button(QWidget* Table, QPushButton* Button);
// A new parentless widget with a small muted caption directly above Widget.
QWidget* labeled(const QString& LabelText, QWidget* Widget);
// Display labels of the list-marker options; every other option reads as itself.
const QHash<QString, QString>& OPTION_LABELS();
// The one-of-N field of the profile forms: a capsule for up to five options, else a dropdown.
ChoiceField* choice(const QStringList& Options, const QString& Current);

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

// An editor is a dialog that also answers CardDialogValues.
using CardDialogFactory = std::function<std::unique_ptr<QDialog>(const NGOProfile&, QWidget*)>;

// Makes the editor of Kind, or null while that editor does not exist yet.
std::unique_ptr<QDialog> make_card_dialog(CardDialog Kind, const NGOProfile& Profile, QWidget* Parent);
// The values of an accepted editor; throws std::logic_error for a dialog that is no card editor.
json_text::Json card_dialog_values(const QDialog& Dialog);
// Whether Kind has an editor; a card's Edit link is disabled until it has.
bool has_card_dialog(CardDialog Kind);
// Puts Factory in place of the built-in editor of Kind (tests do); an empty factory brings the
// built-in one back. Every card has a built-in editor.
void register_card_dialog(CardDialog Kind, CardDialogFactory Factory);

}  // namespace qz::ngo_profile_dialogs
