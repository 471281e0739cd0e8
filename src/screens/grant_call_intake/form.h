#pragma once

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/calls/eligibility_check.h"
#include "services/calls/extractor.h"

#include <QDate>
#include <QMap>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTextEdit;
class QThread;
class QTimer;
class QVBoxLayout;

namespace qz {
class Banner;
class CardGrid;
class ChipField;
class CurrencyInput;
class FieldError;
class FieldPairRow;
class GrantCallRepository;
class ImportProgressOverlay;
class RequirementCard;
class LocaleService;
class NGOProfileRepository;
class SdgPickerWidget;
}  // namespace qz

namespace qz::grant_call_form {

inline constexpr int SECTION_GAP_PX = 16;
inline constexpr int SECTION_PADDING_PX = 20;
inline constexpr int SECTION_SPACING_PX = 16;
inline constexpr int FILTER_CHIP_RADIUS_PX = 10;
inline constexpr int KEY_POINTS_DEBOUNCE_MS = 120;

inline constexpr auto UNTITLED_CALL_LABEL = u"Untitled call";
inline constexpr auto AUTOFILL_TOOLTIP = u"Filled from the imported text \u2014 check it";
// Shown in the deadline field while the call has no deadline.
inline constexpr auto NO_DEADLINE_TEXT = u"No deadline";

// "Eligibility", "Budget", "Deadline", "Documents": the filter chips after "All".
const QStringList& CHECKLIST_CATEGORIES();
// Every category in the muted text colour, read from the theme once.
const QMap<QString, QString>& CATEGORY_COLORS();

// The outline of a field filled from an imported text, scoped to the field's own class.
QString autofill_indicator_style(const QWidget* Widget);

// The date every form takes as today; tests put a fixed one in place, nullptr restores the clock.
QDate today();
void set_today_source(std::function<QDate()> Source);

// What an import reads a chosen file with, on a worker thread: the document text extractor, or
// (for tests) a stand-in; nullptr restores the extractor. It must be safe to call on any thread.
using TextReader = std::function<QString(const QString& Path)>;
TextReader text_reader();
void set_text_reader(TextReader Reader);

// What the fields of a call's text are taken with, on a worker thread: the call-field extractor,
// or (for tests) a stand-in; nullptr restores the extractor. It must be safe to call on any thread.
using FieldExtractor = std::function<GrantCallFields(const QString& Text, const QString& NumberFormatKey)>;
FieldExtractor field_extractor();
void set_field_extractor(FieldExtractor Extractor);

// A call's text as the form takes it in: its first MAX_CALL_TEXT_CHARS characters, how many the
// whole text held, and the fields taken from it (or why they could not be).
struct CallReading {
  QString Text{};
  qsizetype Characters = 0;
  GrantCallFields Fields{};
  std::optional<QString> ExtractionError{};
};
// Text cut to the limit and its fields taken with Extract; pure text work, for a worker thread.
CallReading take_call_text(const QString& Text, const FieldExtractor& Extract, const QString& NumberFormatKey);
// What the user reads when Source (a file's name, or "The pasted text") held more than the
// limit: how much it held, what the limit is, what was kept and what to do.
QString text_limit_note(const QString& Source, qsizetype Characters);

// The twelve parts the unsaved-change comparison reads.
using Snapshot = std::tuple<QString, QString, QStringList, QString, std::optional<double>, QString, QStringList,
                            QString, QStringList, QString, QStringList, bool>;

}  // namespace qz::grant_call_form

namespace qz {

// The editor of one grant call: import card, details beside the funder's text, the requirements
// checklist and a footer that never scrolls away.
class GrantCallForm : public QWidget {
  Q_OBJECT
 public:
  GrantCallForm(std::shared_ptr<GrantCallRepository> Repository,
                const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID),
                QWidget* Parent = nullptr, std::shared_ptr<NGOProfileRepository> ProfileRepository = nullptr);
  ~GrantCallForm() override;

  std::optional<std::int64_t> grant_call_id() const { return current_grant_call_id_; }
  QString tab_title() const;
  bool is_dirty() const { return is_dirty_; }
  bool has_unsaved_changes();
  bool is_empty() const { return !current_grant_call_id_ && !is_dirty_; }
  QString organization_id() const { return organization_id_; }
  void load(const GrantCall& GrantCallModel);
  // False when validation stopped it; a store failure propagates. A database another program
  // holds is waited for only a moment.
  bool save(const QString& Status = QStringLiteral("draft"), bool ShowToast = true);
  // What the user reads when a save of this call failed with Error: the call, the database file,
  // why and what to do.
  QString store_failure_text(const std::exception& Error) const;
  void reset_form();
  // No deadline in the date field.
  bool has_deadline() const;
  std::optional<QDate> deadline() const;
  void set_deadline(const std::optional<QDate>& Date);

  const std::vector<json_text::Json>& checklist_items() const { return checklist_items_; }
  const QSet<QString>& confirmed_keys() const { return confirmed_keys_; }
  QString active_filter_category() const { return active_filter_category_; }
  bool is_sdg_selection_manual() const { return is_sdg_selection_manual_; }
  std::optional<QString> last_raw_text() const { return last_raw_text_; }
  QString authored_currency_code() const { return authored_currency_code_; }
  const std::optional<NGOProfile>& ngo_profile() const { return ngo_profile_; }
  QTimer* key_points_timer() const { return key_points_timer_; }
  // True from the start of an imported file's reading, or of a pasted or re-extracted text's
  // extraction, until its fields or failure are handled; meanwhile the import, paste and
  // re-extract buttons wait.
  bool is_reading_import() const;
  // The layer that shows the reading over the funder's text; null before the first import.
  ImportProgressOverlay* import_progress() const;

  // Fills the form from a call's text at once, on the calling thread. Import, paste and
  // re-extract take the fields on a worker instead and fill the form when they are ready.
  void apply_extraction(const QString& RawText);
  void refresh_donor_suggestions();
  EligibilityContext eligibility_context() const;
  grant_call_form::Snapshot snapshot() const;
  // Builds one card: frame, body layout and subtitle label (null without a subtitle).
  static std::tuple<QFrame*, QVBoxLayout*, QLabel*> make_section(const QString& ObjectName, const QString& Title,
                                                                 const QString& Subtitle = {});

  // Widgets.
  Banner* currency_banner = nullptr;
  QPushButton* import_file_button = nullptr;
  QPushButton* paste_button = nullptr;
  QPushButton* reextract_button = nullptr;
  QLabel* import_status_label = nullptr;
  QLineEdit* title_input = nullptr;
  FieldError* title_error = nullptr;
  QComboBox* donor_combo = nullptr;
  FieldError* donor_error = nullptr;
  FieldPairRow* title_donor_row = nullptr;
  ChipField* focus_areas_chip_field = nullptr;
  CurrencyInput* max_funding_input = nullptr;
  QLabel* max_funding_label = nullptr;
  QDateEdit* deadline_date_edit = nullptr;
  QPushButton* deadline_clear_button_ = nullptr;
  FieldPairRow* funding_deadline_row = nullptr;
  ChipField* required_documents_chip_field = nullptr;
  QLabel* sdg_status_label = nullptr;
  QPushButton* sdg_resuggest_button = nullptr;
  SdgPickerWidget* sdg_picker = nullptr;
  QLabel* sdg_group_label = nullptr;
  QTextEdit* description_text_edit = nullptr;
  QTextEdit* key_points_text_edit = nullptr;
  QLabel* checklist_hint_label = nullptr;
  QMap<QString, QPushButton*> checklist_filter_buttons;
  QLabel* checklist_summary_label = nullptr;
  QLabel* checklist_empty_label = nullptr;
  CardGrid* checklist_card_grid = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* save_draft_button = nullptr;
  QPushButton* save_and_use_button = nullptr;

 Q_SIGNALS:
  void TitleChanged(const QString& Text);
  void DirtyChanged(bool IsDirty);
  void Saved(int GrantCallId);
  void UseInProposalRequested(int GrantCallId);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Construction and layout.
  static QLabel* make_field_label(const QString& Text);
  QFrame* build_import_toolbar();
  QWidget* build_form_splitter();
  QFrame* build_details_form();
  QWidget* build_sdg_section();
  QFrame* build_key_points_panel();
  QFrame* build_checklist_section();
  QFrame* build_footer();
  void build_ui();
  void apply_currency_label();
  void connect_signals();

  // Lifecycle.
  void on_title_text_changed(const QString& Text);
  void recompute_dirty();
  void reset_baseline();
  void set_dirty(bool Dirty);
  GrantCall collect_grant_call(const QString& Status) const;
  void on_cancel_clicked();
  void on_save_draft_clicked();
  void on_save_and_use_clicked();
  // A footer save that the store refused: a warning, everything kept.
  bool save_from_footer(const QString& Status, bool ShowToast);

  // Intake.
  void on_import_clicked();
  // Reads Path on a worker, the reading shown in the status line and over the funder's text.
  void start_import_reading(const QString& Path, const QString& FileName);
  // Where a text comes from: a file (FileName), the paste box or the text taken last.
  enum class IntakeSource { File, Paste, Reextract };
  // Runs Read and the extraction of its text on a worker, the work shown as a reading of Label.
  void start_intake(IntakeSource Source, const QString& Label, std::function<QString()> Read);
  void set_import_reading(bool IsReading, const QString& FileName = {}, const QString& Status = {});
  void on_intake_read(IntakeSource Source, const QString& FileName, const grant_call_form::CallReading& Reading);
  void on_import_read_failed(const QString& FileName, const std::exception_ptr& Error);
  void on_paste_clicked();
  void on_reextract_clicked();
  void apply_fields(const GrantCallFields& Fields);
  void show_extraction_failure(const QString& Why);
  static void mark_autofilled(QWidget* Widget);
  void on_currency_changed();
  void refresh_currency_banner();

  // Checklist.
  void schedule_checklist_refresh();
  void load_ngo_profile();
  void refresh_checklist();
  void on_filter_changed(QAbstractButton* Button);
  void render_checklist();
  void refresh_checklist_summary();
  void on_requirement_confirmation_toggled(const QString& Key, bool IsConfirmed);

  // Goals and donors.
  QString sdg_source_text() const;
  void refresh_sdg_suggestion();
  void on_sdg_values_changed();
  void on_sdg_resuggest_clicked();
  void refresh_sdg_status();
  void refresh_sdg_groups();

  std::shared_ptr<GrantCallRepository> repository_;
  QString organization_id_;
  LocaleService& locale_;
  std::optional<std::int64_t> current_grant_call_id_;
  QString authored_currency_code_;
  std::optional<QString> last_raw_text_;
  std::optional<QString> imported_file_name_;
  // The worker reading an imported file or taking a text's fields; the form's end cancels and
  // joins it.
  QPointer<QThread> import_reader_;
  QPointer<ImportProgressOverlay> import_progress_;
  QString status_before_import_;
  std::vector<json_text::Json> checklist_items_;
  // The cards on show by what they say (text, category, verdict, reason, tick): a refresh after
  // an edit reuses the cards of the points it left unchanged instead of building them again.
  QHash<QString, QList<QPointer<RequirementCard>>> checklist_cards_;
  QSet<QString> confirmed_keys_;
  std::shared_ptr<NGOProfileRepository> profile_repository_;
  std::optional<NGOProfile> ngo_profile_;
  QString active_filter_category_ = QStringLiteral("All");
  bool is_sdg_selection_manual_ = false;
  bool is_applying_sdg_suggestion_ = false;
  bool is_dirty_ = false;
  bool is_loading_ = false;
  bool is_destroyed_ = false;
  std::optional<grant_call_form::Snapshot> baseline_snapshot_;
  QTimer* key_points_timer_ = nullptr;
  QButtonGroup* filter_button_group_ = nullptr;
};

}  // namespace qz
