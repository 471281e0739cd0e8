// The geography editor: country, state, districts and villages in the configured region's own
// words, with the priority-district mark where the region has one.

#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/geography_data.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/ngo_profile_ai.h"
#include "utils/record_json.h"
#include "utils/text.h"
#include "widgets/chip_field.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

// The state box decides which districts are offered, while the chips hold the districts chosen.
// The region is copied once, so labels and choices stay as they were when the dialog opened. Each
// box is filled from the profile before its signals are connected, which keeps the filling from
// running the handlers.
GeographyDialog::GeographyDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("🗺 Edit: Geography"),
                     QStringLiteral("proposals, donor matching, Grant Call eligibility checks"), Parent) {
  const RegionProfile Region = LocaleService::instance().region();
  // value() gives an empty text when the region has fewer than three labels, where indexing would
  // be out of range.
  const QString Level1 = Region.GeographyLabels.value(0);
  const QString Level2 = Region.GeographyLabels.value(1);
  const QString Level3 = Region.GeographyLabels.value(2);

  country_input = line_edit(ngo_profile_ai::country_for_profile(Profile, Region), QStringLiteral("Country"));
  form_layout->addWidget(labeled(QStringLiteral("Country"), country_input));

  state_combo = new QComboBox();
  state_combo->setEditable(true);
  // Only India comes with a list of states; elsewhere the list stays empty and the user types into
  // the same box.
  if (Region.TerritoryCode == region_profile::INDIA) state_combo->addItems(geography_data::ALL_STATES());
  // An empty saved state shows an empty box, not the first state of the list.
  if (!Profile.State.isEmpty()) state_combo->setCurrentText(Profile.State);
  else state_combo->setCurrentIndex(-1);
  form_layout->addWidget(labeled(Level1, state_combo));

  district_combo = new QComboBox();
  district_combo->setEditable(true);
  // Called by hand because the state was set before its signal was connected. It needs
  // district_combo to exist, so both it and the connection come after the box is made.
  refresh_district_choices(Profile.State);
  qz::connect(state_combo, &QComboBox::currentTextChanged, this,
              [this](const QString& StateName) { refresh_district_choices(StateName); },
              QStringLiteral("GeographyDialog.state_changed"));
  // The region's second label names the button as well as the field: "District" gives "＋
  // district".
  add_district_button = widgets_common::make_button(QStringLiteral("＋ ") + Level2.toLower(), QStringLiteral("ghost"));
  qz::connect(add_district_button, &QPushButton::clicked, this, [this] { on_add_district_clicked(); },
              QStringLiteral("GeographyDialog.add_district"));
  districts_chip_field = new ChipField(QString());
  districts_chip_field->set_values(Profile.Districts);
  auto* DistrictBox = new QWidget();
  auto* DistrictLayout = new QVBoxLayout(DistrictBox);
  DistrictLayout->setContentsMargins(0, 0, 0, 0);
  auto* DistrictRow = new QHBoxLayout();
  DistrictRow->addWidget(district_combo, 1);
  DistrictRow->addWidget(add_district_button);
  DistrictLayout->addLayout(DistrictRow);
  DistrictLayout->addWidget(districts_chip_field);
  form_layout->addWidget(labeled(text::plural(Level2) + QStringLiteral(" operated in"), DistrictBox));

  villages_chip_field = new ChipField(QStringLiteral("Add ") + Level3.toLower() + QStringLiteral("…"));
  villages_chip_field->set_values(Profile.Villages);
  paste_villages_button = widgets_common::make_button(QStringLiteral("Paste list…"), QStringLiteral("link"));
  auto* VillageBox = new QWidget();
  auto* VillageLayout = new QVBoxLayout(VillageBox);
  VillageLayout->setContentsMargins(0, 0, 0, 0);
  VillageLayout->addWidget(villages_chip_field);
  VillageLayout->addWidget(paste_villages_button);
  qz::connect(paste_villages_button, &QPushButton::clicked, this, [this] { on_paste_villages_clicked(); },
              QStringLiteral("GeographyDialog.paste_villages"));
  form_layout->addWidget(labeled(text::plural(Level3) + QStringLiteral(" / towns covered"), VillageBox));

  // Made in every region, because get_values and on_add_district_clicked use it without asking
  // whether the region has the mark. Where it has none, the box is hidden and in no layout, so the
  // dialog is given as parent to own it, and the stored value passes through.
  aspirational_checkbox =
      new QCheckBox(Region.PriorityDistrictLabel + QStringLiteral(" — auto-highlighted when a donor prefers them"), this);
  aspirational_checkbox->setChecked(Profile.IsAspirationalDistrict);
  if (Region.HasPriorityDistricts) form_layout->addWidget(aspirational_checkbox);
  else aspirational_checkbox->hide();
}

// Refills the district list when the state text changes, which in an editable box happens on each
// typed letter too. The name must match exactly apart from spaces around it: " Kerala " finds the
// districts of "Kerala", "kerala" does not. Without a match the list stays empty and a district
// can still be typed.
void GeographyDialog::refresh_district_choices(const QString& StateName) {
  district_combo->clear();
  const QString Key = text::strip(StateName);
  for (const auto& [State, Districts] : geography_data::STATE_DISTRICTS()) {
    if (State == Key) district_combo->addItems(Districts);
  }
}

// Takes the text of the box, whether picked or typed, so a district missing from the list can be
// added as well. Until this runs the name is only in the box, and get_values does not read the
// box.
void GeographyDialog::on_add_district_clicked() {
  const QString DistrictName = strip(district_combo->currentText());
  if (DistrictName.isEmpty()) return;
  districts_chip_field->add_chip(DistrictName);
  // The mark is only ever set here. Adding an ordinary district leaves it as it is, and removing
  // the chip later does not untick it; that is left to the user.
  if (geography_data::is_aspirational_district(DistrictName)) aspirational_checkbox->setChecked(true);
  // Emptied for the next one: a name left in the box would run into the next one typed.
  district_combo->setCurrentIndex(-1);
  district_combo->clearEditText();
}

void GeographyDialog::on_paste_villages_clicked() {
  const QPointer<GeographyDialog> Self(this);
  QDialog Paste(this);
  Paste.setWindowTitle(QStringLiteral("Paste Village List"));
  Paste.resize(360, 300);
  auto* Layout = new QVBoxLayout(&Paste);
  Layout->addWidget(new QLabel(QStringLiteral("One village per line, or comma-separated:")));
  auto* Text = new QTextEdit();
  // A list copied from a web page or a document arrives as bare text, without its fonts and
  // tables.
  Text->setAcceptRichText(false);
  Layout->addWidget(Text);
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  QPushButton* Cancel = widgets_common::make_button(QStringLiteral("Cancel"), QStringLiteral("ghost"));
  QPushButton* Add = widgets_common::make_button(QStringLiteral("Add"), QStringLiteral("primary"));
  Buttons->addWidget(Cancel);
  Buttons->addWidget(Add);
  Layout->addLayout(Buttons);
  qz::connect(Cancel, &QPushButton::clicked, &Paste, [&Paste] { Paste.reject(); }, QStringLiteral("PasteVillages.cancel"));
  qz::connect(Add, &QPushButton::clicked, &Paste, [&Paste] { Paste.accept(); }, QStringLiteral("PasteVillages.add"));
  // Cancelling or closing the window leaves the chips as they were.
  if (prompter::current().exec_dialog(Paste) != QDialog::Accepted || !Self) return;
  // Commas become line breaks so that one splitting step serves both forms: "Rampur, Sitapur" and
  // "Belur" on the next line give three names. A comma therefore always separates, even within a
  // name. The text box belongs to Paste and can still be read here, since Paste lives until the
  // method returns.
  const QString RawText = Text->toPlainText().split(u',').join(u'\n');
  for (const QString& Line : text::split_lines(RawText)) {
    const QString VillageName = text::strip(Line);
    // Doubled commas and blank lines leave empty names, which must not become chips.
    if (!VillageName.isEmpty()) villages_chip_field->add_chip(VillageName);
  }
}

// State and country are saved as typed, without being checked against a list. The priority mark is
// written even where its box is hidden, so editing in a region without the mark does not drop the
// key.
json_text::Json GeographyDialog::get_values() const {
  json_text::Json Values = json_text::Json::object();
  Values["State"] = record_json::to_json_safe(strip(state_combo->currentText()));
  Values["Districts"] = record_json::to_json_safe(districts_chip_field->values());
  Values["Villages"] = record_json::to_json_safe(villages_chip_field->values());
  Values["Country"] = record_json::to_json_safe(strip(country_input->text()));
  Values["IsAspirationalDistrict"] = aspirational_checkbox->isChecked();
  return Values;
}

}  // namespace qz
