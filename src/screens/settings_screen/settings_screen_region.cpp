// The "Font" and "Region and currency" cards.
#include "screens/settings_screen/settings_screen.h"

#include "core/currency_data.h"
#include "core/font_manager.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/settings_screen/settings_kit.h"
#include "widgets/choice_field.h"
#include "widgets/prompter.h"
#include "widgets/searchable_combo_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qz {

using choice_field::make_choice_field;
using settings_screen::muted_style;
using settings_screen::new_body;

namespace {

// Decodes as UTF-8 because some of the texts below hold an em dash or a middle dot, which a
// Latin-1 conversion would garble.
QString qs(const char* Text) { return QString::fromUtf8(Text); }

// A plain title at its natural width, then the control taking the rest of the row.
void add_row(QVBoxLayout* Layout, const QString& Title, QWidget* Control) {
  // The row and its label start without a parent. addLayout hands the row to Layout, and the
  // widgets are adopted once that layout sits on a widget.
  auto* Row = new QHBoxLayout();
  Row->addWidget(new QLabel(Title));
  Row->addWidget(Control, 1);
  Layout->addLayout(Row);
}

// A hash has no order, so this supplies only the texts; keys_of supplies the order of the entries.
// Pass both the same table. A repeated key would keep its last sample.
QHash<QString, QString> labels_of(const std::vector<std::pair<QString, QString>>& Samples) {
  QHash<QString, QString> Labels;
  for (const auto& [Key, Sample] : Samples) Labels.insert(Key, Sample);
  return Labels;
}

// Keeps the order of the table, which becomes the order of the choices in the drop-down.
QStringList keys_of(const std::vector<std::pair<QString, QString>>& Samples) {
  QStringList Keys;
  for (const auto& Entry : Samples) Keys << Entry.first;
  return Keys;
}

// The card's own size tiers; their labels never follow the sizes the font table holds.
const std::pair<const char*, int> FONT_TIERS[] = {{"small", 12}, {"medium", 16}, {"large", 18}};

// Indexed from 0 while the stored month counts from 1, so month 4 reads MONTHS[3], "April".
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// The row whose symbol and code the examples show: the stored pair, else the stored currency's
// first row, else the US dollar.
CurrencyRow example_row(const AppConfig& Config) {
  // The exact pair wins, because several territories can share one currency code. The last
  // fallback is dereferenced without a test, so the currency table has to keep its US and USD row.
  if (auto Row = currency_data::find_row(Config.currency_territory, Config.currency_code)) return *Row;
  if (auto Row = currency_data::find_row_by_currency(Config.currency_code)) return *Row;
  return *currency_data::find_row(qs("US"), qs("USD"));
}

}  // namespace

// ---- Font ----

void SettingsScreen::refresh_font_card() {
  // Builds a new set of controls from config_ and installs them with set_body at the end. Each
  // control gets its stored value before its signal is connected, so filling the card neither
  // saves nor reloads anything.
  auto [Body, Layout] = new_body();
  QStringList Tiers;
  QHash<QString, QString> TierLabels;
  for (const auto& [Tier, Px] : FONT_TIERS) {
    const QString Value = qs(Tier);
    Tiers << Value;
    // The tier key stays the stored value and only the label is dressed up: "small" with 12
    // becomes "Small (12px)".
    TierLabels.insert(Value, Value.left(1).toUpper() + Value.mid(1) + qs(" (") + QString::number(Px) + qs("px)"));
  }
  font_size_combo_ = make_choice_field(Tiers, config_.base_font_tier, TierLabels);
  qz::connect(font_size_combo_.data(), &ChoiceField::Changed, this, [this] { on_font_size_changed(); },
              qs("settings_font_size"));
  add_row(Layout, qs("Font Size"), font_size_combo_);

  font_style_combo_ = new QComboBox();
  const auto& Names = font_manager::FONT_FAMILY_DISPLAY_NAMES();
  for (const QString& Family : font_manager::AVAILABLE_FONT_FAMILIES()) {
    // The empty family is a real entry, shown under the modern style's name. A family without a
    // display name is listed under its own key.
    const QString Text = Family.isEmpty() ? FontManager::modern_style_name() : Names.value(Family, Family);
    font_style_combo_->addItem(Text, Family);
  }
  // findData gives -1 for a stored family that is not in the list, which leaves the box without a
  // selection and config_ as it was.
  font_style_combo_->setCurrentIndex(font_style_combo_->findData(config_.font_family));
  // Must stay below the filling loop: adding the first item to an empty QComboBox already emits
  // currentIndexChanged, and the handler would then store that first family over the user's
  // choice.
  qz::connect(font_style_combo_.data(), &QComboBox::currentIndexChanged, this, [this] { on_font_style_changed(); },
              qs("settings_font_style"));
  add_row(Layout, qs("Font Style"), font_style_combo_);

  auto* Hint = new QLabel(qs("Restart Quillora for font changes to fully apply."));
  Hint->setWordWrap(true);
  Hint->setStyleSheet(muted_style());
  Layout->addWidget(Hint);
  font_card_->set_body({Body});
}

void SettingsScreen::on_font_size_changed() {
  if (!font_size_combo_) return;
  // config_ is updated first, because both the save and the font reload work from it.
  config_.base_font_tier = font_size_combo_->currentData();
  save_config();
  FontManager::reload(config_);
}

void SettingsScreen::on_font_style_changed() {
  if (!font_style_combo_) return;
  // Reads the item's data, not its text, since the text may be a display name that differs from
  // the family key.
  config_.font_family = font_style_combo_->currentData().toString();
  save_config();
  FontManager::reload(config_);
}

// ---- Region and currency ----

void SettingsScreen::refresh_region_card() {
  // Works like refresh_font_card, but the helpers called along the way write into controls made
  // here, so each call has to come after the controls it fills.
  auto [Body, Layout] = new_body();

  currency_combo_ = new SearchableComboBox(qs("No currency matches '{}'"));
  for (const CurrencyRow& Row : currency_data::CURRENCY_ROWS()) {
    // An entry's value is the list of territory and currency code, in that order. The selection
    // below and on_currency_changed rely on the same shape, and the code alone would not tell two
    // territories with one currency apart.
    currency_combo_->add_item(currency_data::dropdown_label(Row), QStringList{Row.TerritoryCode, Row.CurrencyCode},
                              Row.Symbol + qs(" \u00B7 ") + Row.CurrencyName, Row.CurrencyName);
  }
  currency_combo_->set_current_value(QStringList{config_.currency_territory, config_.currency_code});
  qz::connect(currency_combo_.data(), &SearchableComboBox::CurrentValueChanged, this,
              [this](const QVariant& NewValue) { on_currency_changed(NewValue); }, qs("settings_currency"));
  add_row(Layout, qs("Currency"), currency_combo_);

  region_source_label_ = new QLabel();
  region_source_label_->setWordWrap(true);
  region_source_label_->setStyleSheet(muted_style());
  refresh_region_source_note();
  Layout->addWidget(region_source_label_);

  // Keep "before" first and "after" second: refresh_currency_examples rewrites the two labels by
  // position 0 and 1.
  symbol_position_combo_ = make_choice_field({qs("before"), qs("after")}, config_.currency_symbol_position,
                                             {{qs("before"), qs("Before amount")}, {qs("after"), qs("After amount")}});
  qz::connect(symbol_position_combo_.data(), &ChoiceField::Changed, this, [this] { on_currency_format_field_changed(); },
              qs("settings_symbol_position"));
  add_row(Layout, qs("Symbol Position"), symbol_position_combo_);

  decimals_spin_ = new QSpinBox();
  decimals_spin_->setAccessibleName(QStringLiteral("Decimal Places"));
  // QSpinBox clamps to this range, so a stored 5 would show as 3. The record keeps its 5 at this
  // point, but the next run of on_currency_format_field_changed writes the shown 3 back.
  decimals_spin_->setRange(0, 3);
  decimals_spin_->setValue(config_.currency_decimals);
  qz::connect(decimals_spin_.data(), &QSpinBox::valueChanged, this, [this] { on_currency_format_field_changed(); },
              qs("settings_decimals"));
  add_row(Layout, qs("Decimal Places"), decimals_spin_);

  show_code_checkbox_ = new QCheckBox();
  show_code_checkbox_->setChecked(config_.currency_show_code);
  // Symbol position, decimals and this box share one handler, which reads all three controls
  // whichever of them changed.
  qz::connect(show_code_checkbox_.data(), &QCheckBox::toggled, this, [this] { on_currency_format_field_changed(); },
              qs("settings_show_code"));
  Layout->addWidget(show_code_checkbox_);
  // Gives the checkbox its only text and replaces the plain position labels, so it has to follow
  // the creation of both controls.
  refresh_currency_examples();

  const auto& NumberSamples = locale_service::NUMBER_FORMAT_SAMPLES();
  number_format_combo_ = make_choice_field(keys_of(NumberSamples), config_.number_format, labels_of(NumberSamples));
  qz::connect(number_format_combo_.data(), &ChoiceField::Changed, this, [this] { on_number_format_changed(); },
              qs("settings_number_format"));
  add_row(Layout, qs("Number Format"), number_format_combo_);

  const auto& DateSamples = locale_service::DATE_FORMAT_SAMPLES();
  date_format_combo_ = make_choice_field(keys_of(DateSamples), config_.date_format, labels_of(DateSamples));
  qz::connect(date_format_combo_.data(), &ChoiceField::Changed, this, [this] { on_date_format_changed(); },
              qs("settings_date_format"));
  add_row(Layout, qs("Date Format"), date_format_combo_);

  // The single entry is shown disabled, with no signal and no member, so nothing about the
  // language is read from or written to config_.
  ChoiceField* LanguageCombo = make_choice_field({qs("English")}, qs("English"));
  LanguageCombo->setEnabled(false);
  add_row(Layout, qs("Language"), LanguageCombo);

  paper_size_combo_ = make_choice_field({qs("A4"), qs("Letter")}, config_.paper_size,
                                        {{qs("A4"), qs("A4")}, {qs("Letter"), qs("US Letter")}});
  qz::connect(paper_size_combo_.data(), &ChoiceField::Changed, this, [this] { on_paper_size_changed(); },
              qs("settings_paper_size"));
  add_row(Layout, qs("Paper Size"), paper_size_combo_);

  measurement_unit_combo_ = make_choice_field({qs("cm"), qs("inch")}, config_.measurement_unit,
                                              {{qs("cm"), qs("Centimeters")}, {qs("inch"), qs("Inches")}});
  qz::connect(measurement_unit_combo_.data(), &ChoiceField::Changed, this, [this] { on_measurement_unit_changed(); },
              qs("settings_measurement_unit"));
  add_row(Layout, qs("Measurement Unit"), measurement_unit_combo_);

  fiscal_year_combo_ = new QComboBox();
  // Each item carries its month number from 1 to 12 as data, so the stored value does not depend
  // on the item's index.
  for (int Month = 1; Month <= 12; ++Month) fiscal_year_combo_->addItem(qs(MONTHS[Month - 1]), Month);
  // Translates month to index, for example 4 to index 3. A month outside 1 to 12 is not found and
  // leaves the box without a selection.
  fiscal_year_combo_->setCurrentIndex(fiscal_year_combo_->findData(config_.fiscal_year_start_month));
  qz::connect(fiscal_year_combo_.data(), &QComboBox::currentIndexChanged, this, [this] { on_fiscal_year_changed(); },
              qs("settings_fiscal_year"));
  add_row(Layout, qs("Fiscal Year Starts"), fiscal_year_combo_);

  region_preview_label_ = new QLabel();
  region_preview_label_->setStyleSheet(muted_style());
  // The label has to exist by now, as update_region_preview skips a missing one. The call also
  // brings the locale service into line with config_.
  update_region_preview();
  Layout->addWidget(region_preview_label_);

  auto* HintLabel = new QLabel(qs("Changing currency re-formats amounts only \u2014 nothing is converted (this is an "
                                  "offline app; there are no exchange rates)."));
  HintLabel->setWordWrap(true);
  HintLabel->setStyleSheet(muted_style());
  Layout->addWidget(HintLabel);
  region_card_->set_body({Body});
}

// Rewrites the sample amounts inside the position labels and the checkbox text. It reads config_
// alone, so callers store their change there first. A control that does not exist yet is passed
// over.
void SettingsScreen::refresh_currency_examples() {
  const CurrencyRow Row = example_row(config_);
  // Uses the configured number of decimals, not the row's own, so the examples follow the spin
  // box.
  const QString Sample = locale_service::format_number(100000, config_.number_format, config_.currency_decimals);
  if (symbol_position_combo_) {
    // The label changes while the item's place stays the same. The symbol touches the amount in
    // front and is set off by a space behind it, as in the confirmation text of
    // on_currency_changed.
    symbol_position_combo_->setItemText(0, qs("Before amount (") + Row.Symbol + Sample + qs(")"));
    symbol_position_combo_->setItemText(1, qs("After amount (") + Sample + qs(" ") + Row.Symbol + qs(")"));
  }
  if (show_code_checkbox_) {
    show_code_checkbox_->setText(qs("Show currency code alongside symbol (e.g. ") + Row.Symbol + Sample + qs(" ") +
                                 Row.CurrencyCode + qs(")"));
  }
}

// The service formats from its own copy of the record, so the reload comes before the sample is
// read. It runs even without a preview label, which makes this the step that carries any format
// change over to the service.
void SettingsScreen::update_region_preview() {
  locale_service_->reload(config_);
  if (region_preview_label_) region_preview_label_->setText(locale_service_->preview_sample());
}

void SettingsScreen::refresh_region_source_note() {
  if (!region_source_label_) return;
  const QString Source = locale_service_->region_source();
  const QString Country = locale_service_->region().Country;
  // Falls back to the territory code when the region has no country name, so the sentence never
  // has a gap.
  const QString Where = Country.isEmpty() ? config_.currency_territory : Country;
  if (Source == qs("detected")) {
    region_source_label_->setText(qs("Set to ") + Where +
                                  qs(" from your connection when you first opened Quillora. Change it here if that is "
                                     "wrong \u2014 it also decides which registrations your Profile asks for."));
  } else if (Source == qs("user")) {
    region_source_label_->setText(qs("This also decides which registrations your Profile asks for."));
  } else {
    region_source_label_->setText(qs("Not detected yet \u2014 pick your country so amounts, dates and the registrations "
                                     "your Profile asks for all match it."));
  }
}

// Checks the new value, asks the user, then either puts the old pair back or lets the locale
// service apply the new one and copies the result into config_. Nothing is changed before the
// answer is Yes.
void SettingsScreen::on_currency_changed(const QVariant& NewValue) {
  if (!NewValue.isValid() || NewValue.isNull()) return;
  const QStringList OldValue{config_.currency_territory, config_.currency_code};
  const QStringList Pair = NewValue.toStringList();
  // config_ still holds the old pair when a refused choice is put back below, so a signal raised
  // by that ends here instead of asking again. The size test protects the two index reads that
  // follow.
  if (Pair == OldValue || Pair.size() != 2) return;
  const std::optional<CurrencyRow> NewRow = currency_data::find_row(Pair[0], Pair[1]);
  if (!NewRow) return;
  // Takes the decimals of the new row, because config_ still describes the old currency while the
  // question is open.
  const QString Number = locale_service::format_number(100000, config_.number_format, NewRow->DecimalPlaces);
  // The QString wrappers give both branches one type, even where + yields a string-builder
  // expression.
  const QString NewSample = config_.currency_symbol_position == qs("after") ? QString(Number + qs(" ") + NewRow->Symbol)
                                                                           : QString(NewRow->Symbol + Number);
  const auto Answer = prompter::current().question(
      this, qs("Change Currency"),
      qs("Amounts are not converted \u2014 100000 will display as ") + NewSample + qs(". Continue?"),
      QMessageBox::Yes | QMessageBox::No);
  // Any answer other than Yes counts as a refusal, and the box, which already shows the new pair,
  // is set back to match config_.
  if (Answer != QMessageBox::Yes) {
    if (currency_combo_) currency_combo_->set_current_value(OldValue);
    return;
  }
  // The locale service works on its own copy of the record: hand it this one first, and take
  // back what it stores, so neither undoes the other.
  locale_service_->reload(config_);
  locale_service_->set_currency(Pair[0], Pair[1]);
  // Without this copy, update_region_preview below would reload the service from the old pair and
  // undo the choice.
  config_.currency_territory = locale_service_->territory();
  config_.currency_code = locale_service_->currency_code();
  config_.currency_decimals = locale_service_->decimals();
  // Has to come before the source is read back, or config_ would keep the earlier source.
  locale_service_->mark_region_chosen_by_user();
  config_.region_source = locale_service_->region_source();
  if (decimals_spin_) {
    // Setting the value would otherwise emit valueChanged and run
    // on_currency_format_field_changed, with a further save and refresh in the middle of this
    // update.
    const QSignalBlocker Blocker(decimals_spin_.data());
    decimals_spin_->setValue(config_.currency_decimals);
  }
  update_region_preview();
  refresh_currency_examples();
}

// Copies all three format controls into config_, then saves and redraws. A missing control leaves
// its field untouched.
void SettingsScreen::on_currency_format_field_changed() {
  if (symbol_position_combo_) config_.currency_symbol_position = symbol_position_combo_->currentData();
  if (decimals_spin_) config_.currency_decimals = decimals_spin_->value();
  if (show_code_checkbox_) config_.currency_show_code = show_code_checkbox_->isChecked();
  save_config();
  update_region_preview();
  refresh_currency_examples();
}

// The number format shows in the preview and in the currency examples alike, so both are redrawn.
void SettingsScreen::on_number_format_changed() {
  if (!number_format_combo_) return;
  config_.number_format = number_format_combo_->currentData();
  save_config();
  update_region_preview();
  refresh_currency_examples();
}

// Only the preview is redrawn, since the currency examples contain no date.
void SettingsScreen::on_date_format_changed() {
  if (!date_format_combo_) return;
  config_.date_format = date_format_combo_->currentData();
  save_config();
  update_region_preview();
}

// No sample on this card depends on the paper size, so storing and saving is enough; the
// measurement unit and fiscal year handlers do the same.
void SettingsScreen::on_paper_size_changed() {
  if (!paper_size_combo_) return;
  config_.paper_size = paper_size_combo_->currentData();
  save_config();
}

void SettingsScreen::on_measurement_unit_changed() {
  if (!measurement_unit_combo_) return;
  config_.measurement_unit = measurement_unit_combo_->currentData();
  save_config();
}

void SettingsScreen::on_fiscal_year_changed() {
  if (!fiscal_year_combo_) return;
  // The data is the month number set when the box was filled, not the zero-based index: "April" is
  // stored as 4.
  config_.fiscal_year_start_month = fiscal_year_combo_->currentData().toInt();
  save_config();
}

}  // namespace qz
