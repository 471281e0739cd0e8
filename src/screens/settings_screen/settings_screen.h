#pragma once

#include "core/config.h"
#include "widgets/choice_field.h"
#include "widgets/searchable_combo_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QThread>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace qz {
class AiModelManager;
struct AiDiagnosis;
enum class AiModelState;
class LocaleService;
namespace plain_flow {
class FlowLayout;
}
}  // namespace qz

class ProfileCard;

namespace qz::settings_screen {

// Every card is at least this wide, also where its content would fit in less.
inline constexpr int SETTINGS_CARD_MIN_WIDTH = 360;
// How often settings that a read-only data folder refused are written again.
inline constexpr int SAVE_RETRY_INTERVAL_MS = 5000;

// The data folder the "About and data" card shows and opens, taken at first use.
const QString& APP_DATA_DIR();

// What the screen would otherwise take from the machine and the desktop. An empty member keeps
// the real one: the shared model manager, the operating-system test for the permission wizard
// and the modal wizard itself.
struct Seams {
  AiModelManager* Manager = nullptr;
  std::function<bool()> IsWizardApplicable;
  std::function<void(QWidget* Parent)> RunWizard;
};
void set_seams(Seams Replacement);

// The AI card's composed lines: the readiness text of a state without a diagnosis headline, the
// download bar's text, and the memory named by the large model's tooltip.
QString ai_state_message(AiModelState State, const AiModelManager& Manager);
QString progress_text(int Percent, double MbDone, double MbTotal, const QString& Phase);
QString ram_amount_text(std::optional<qint64> TotalMb);

// The "tel:" link target of a phone number: "tel:" and only its "+" and digits.
QString phone_link_target(const QString& Phone);
// A contact page address as shown: every "https://" removed, then every trailing "/".
QString contact_page_text(const QString& Url);

// Registers the screen under "Settings".
void register_screen();

}  // namespace qz::settings_screen

namespace qz {

// Page 5: the stored preferences as a scrolling flow of cards that store every change at once.
class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  using Card = ProfileCard;

  explicit SettingsScreen(QWidget* Parent = nullptr);
  ~SettingsScreen() override;

  // Rebuilds the body of every card, in card order.
  void refresh();

  // The AI card's diagnosis block: detail, "Likely causes:" with one bullet per cause, next step.
  static QLabel* ai_detail_label(const AiDiagnosis& Diagnosis);
  // A selectable "name: value" line with the name in bold; both texts are shown as written.
  static QLabel* info_label(const QString& Label, const QString& Value);
  // One contact line: the bold name, then a link to Href showing Text; selectable, with Href
  // as its tooltip and "<AccessibleName>: <Text>" as its accessible name.
  static QLabel* link_label(const QString& Label, const QString& Href, const QString& Text,
                            const QString& AccessibleName);

  // The parts a caller may look at (tests); widget pointers are valid until their card's next
  // rebuild.
  const AppConfig& config() const { return config_; }
  // The line that says the settings could not be saved in the data folder; hidden while they are.
  QLabel* save_notice() const { return save_notice_; }
  // What retries the write of the settings while the folder takes none.
  QTimer* save_retry_timer() const { return save_retry_timer_; }
  QList<Card*> cards() const { return {ai_card_, font_card_, region_card_, about_card_, about_us_card_}; }
  QCheckBox* ai_enable_checkbox() const { return ai_enable_checkbox_; }
  ChoiceField* model_choice_field() const { return model_choice_field_; }
  QProgressBar* ai_progress_bar() const { return ai_progress_bar_; }
  QLabel* ai_status_label() const { return ai_status_label_; }
  QPushButton* remove_model_button() const { return remove_model_button_; }
  bool is_ai_check_running() const { return is_check_running_; }
  bool is_ai_removal_running() const { return is_removal_running_; }
  QThread* ai_removal_thread() const { return ai_remove_model_thread_.data(); }
  ChoiceField* font_size_combo() const { return font_size_combo_; }
  QComboBox* font_style_combo() const { return font_style_combo_; }
  SearchableComboBox* currency_combo() const { return currency_combo_; }
  QLabel* region_source_label() const { return region_source_label_; }
  ChoiceField* symbol_position_combo() const { return symbol_position_combo_; }
  QSpinBox* decimals_spin() const { return decimals_spin_; }
  QCheckBox* show_code_checkbox() const { return show_code_checkbox_; }
  ChoiceField* number_format_combo() const { return number_format_combo_; }
  ChoiceField* date_format_combo() const { return date_format_combo_; }
  ChoiceField* paper_size_combo() const { return paper_size_combo_; }
  ChoiceField* measurement_unit_combo() const { return measurement_unit_combo_; }
  QComboBox* fiscal_year_combo() const { return fiscal_year_combo_; }
  QLabel* region_preview_label() const { return region_preview_label_; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  struct Progress {
    int Percent = 0;
    double MbDone = 0;
    double MbTotal = 0;
    QString Phase;
  };

  void build_ui();
  // The choice holds for the run at once (this screen's record and the locale service), and is
  // written to "config.json"; a folder that takes no write is said once, on the notice line, and
  // the write is made again at the next change and by the retry timer until it succeeds.
  void save_config();
  void store_config();

  // The AI writing assistant card.
  void refresh_ai_card();
  QWidget* build_model_choice_row();
  void on_copy_ai_details_clicked();
  void on_ai_retry_clicked();
  void on_enable_ai_toggled(bool IsChecked);
  void start_ai_readiness_check();
  void on_ai_readiness_finished();
  void on_ai_state_changed();
  void on_model_choice_changed();
  void on_download_model_clicked();
  void on_remove_model_clicked();
  void on_ai_removal_finished();
  void on_ai_download_progress(int Percent, double MbDone, double MbTotal, const QString& Phase);
  void apply_ai_progress(const Progress& Report);

  // The Font card.
  void refresh_font_card();
  void on_font_size_changed();
  void on_font_style_changed();

  // The Region and currency card.
  void refresh_region_card();
  void refresh_currency_examples();
  void update_region_preview();
  void refresh_region_source_note();
  void on_currency_changed(const QVariant& NewValue);
  void on_currency_format_field_changed();
  void on_number_format_changed();
  void on_date_format_changed();
  void on_paper_size_changed();
  void on_measurement_unit_changed();
  void on_fiscal_year_changed();

  // The About and data, About us cards.
  void refresh_about_card();
  void refresh_about_us_card();
  void on_open_data_folder_clicked();
  void on_rerun_permission_wizard_clicked();

  AiModelManager* ai_manager_ = nullptr;
  LocaleService* locale_service_ = nullptr;
  AppConfig config_;
  QLabel* save_notice_ = nullptr;
  QTimer* save_retry_timer_ = nullptr;
  bool is_config_unsaved_ = false;
  // The readiness check belongs to the screen; the removal, which must not be cut short, to the
  // application. Both run through background::run.
  QPointer<QThread> ai_readiness_thread_;
  QPointer<QThread> ai_remove_model_thread_;
  // Set when a worker starts and cleared when its Finished arrives, so "running" means what
  // the card shows, not the few instructions between Finished and the thread's real end.
  bool is_check_running_ = false;
  bool is_removal_running_ = false;
  QString ai_busy_text_;
  bool ai_download_after_check_ = false;
  std::optional<Progress> ai_progress_;

  QWidget* cards_container_ = nullptr;
  plain_flow::FlowLayout* cards_flow_layout_ = nullptr;
  Card* ai_card_ = nullptr;
  Card* font_card_ = nullptr;
  Card* region_card_ = nullptr;
  Card* about_card_ = nullptr;
  Card* about_us_card_ = nullptr;

  // Widgets inside card bodies: a state signal can rebuild the AI card while a question box
  // runs its own loop, so every one of them is checked before use.
  QPointer<QCheckBox> ai_enable_checkbox_;
  QPointer<ChoiceField> model_choice_field_;
  QPointer<QProgressBar> ai_progress_bar_;
  QPointer<QLabel> ai_status_label_;
  QPointer<QPushButton> remove_model_button_;
  QPointer<ChoiceField> font_size_combo_;
  QPointer<QComboBox> font_style_combo_;
  QPointer<SearchableComboBox> currency_combo_;
  QPointer<QLabel> region_source_label_;
  QPointer<ChoiceField> symbol_position_combo_;
  QPointer<QSpinBox> decimals_spin_;
  QPointer<QCheckBox> show_code_checkbox_;
  QPointer<ChoiceField> number_format_combo_;
  QPointer<ChoiceField> date_format_combo_;
  QPointer<ChoiceField> paper_size_combo_;
  QPointer<ChoiceField> measurement_unit_combo_;
  QPointer<QComboBox> fiscal_year_combo_;
  QPointer<QLabel> region_preview_label_;
};

}  // namespace qz
