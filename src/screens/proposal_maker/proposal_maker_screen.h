#pragma once

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTextCursor>
#include <QThread>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>

#include "config.h"
#include "core/unsaved_work.h"
#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "screens/proposal_maker/generation/provider_source.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "services/document/contents_fit.h"
#include "services/import/flow.h"
#include "services/import/output_check.h"
#include "services/import/plan.h"
#include "services/document/proposal_sections.h"
#include "services/document/section_move.h"

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShowEvent;
class QResizeEvent;
class QSlider;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;
class QTimer;
class QVBoxLayout;

namespace qz {

class AiModelManager;
class AiWriting;
class AnswerPanel;
class Banner;
class AnswerRepository;
class BudgetPanel;
class BudgetRepository;
class DonorReqsPanel;
class FormatControls;
class GenerationQueueController;
class GrantCallRepository;
class HoverBoldTabWidget;
class ImportWorkflow;
class LocaleService;
class NGOProfileRepository;
class AiTextProvider;
class ProposalEditor;
class ProposalRepository;
class ProposalTemplateRepository;
class RightPanelLayout;
class SectionsPanel;
class SidePanelActions;
class SheetControls;
class TemplateActions;
struct TemplateOpen;
class VersionsAndExport;
class VisualStore;

namespace proposal_maker_screen {

inline constexpr int AUTOSAVE_DEBOUNCE_MS = 800;
inline constexpr int FORCED_AUTOSAVE_INTERVAL_MS = 12000;
inline constexpr int AUTOSAVE_LABEL_REFRESH_MS = 5000;
inline constexpr int CONTENTS_REFRESH_DELAY_MS = 400;
inline constexpr int PANEL_REFRESH_DEBOUNCE_MS = 120;
inline constexpr int FORMAT_STATE_DEBOUNCE_MS = 60;
inline constexpr int TONE_DEBOUNCE_MS = 900;
inline constexpr int AI_ACTION_MESSAGE_MS = 5000;
// How long the status line holds what an import leaves for the writer to know.
inline constexpr int IMPORT_WARNINGS_HOLD_MS = 12000;
inline constexpr int CHECK_TIME_LIMIT_S = 15;

inline constexpr const char* CREATED_BY = "You";
inline constexpr const char* NO_GRANT_CALL_TITLE = "[Project title]";
inline constexpr const char* BUDGET_SECTION_NAME = "Budget";
inline constexpr const char* WAITING_FOR_MODEL_REASON =
    "Waiting for the AI model — they are written automatically once it is ready";

inline constexpr const char* RIGHT_PANEL_COLLAPSED_SETTINGS_KEY = "ZozozuviVazaz/RightPanelCollapsed";
inline constexpr const char* RIGHT_PANEL_WIDTH_SETTINGS_KEY = "ZozozuviVazaz/RightPanelWidth";
inline constexpr const char* RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY = "ZozozuviVazaz/RightPanelActiveTab";

inline constexpr int CHROME_ROW_GAP_PX = 1;
inline constexpr int RIGHT_RAIL_TOGGLE_ICON_PX = 22;
extern const int TOOL_RADIUS_PX;
extern const int BUTTON_RADIUS_PX;
extern const int CHIP_RADIUS_PX;
inline constexpr int CARD_RADIUS_PX = 12;
inline constexpr int LABEL_WEIGHT = 500;
inline constexpr int STRONG_WEIGHT = 600;
inline constexpr int HEADER_CONTROL_HEIGHT_PX = 26;
inline constexpr int HEADER_COMBO_MAX_WIDTH = 240;
inline constexpr int CHROME_BAR_VERTICAL_MARGIN_PX = 3;
inline constexpr int RIBBON_BUTTON_HEIGHT_PX = 26;
inline constexpr int RIBBON_ICON_BUTTON_HEIGHT_PX = 26;
inline constexpr int RIBBON_FONT_FAMILY_WIDTH_PX = 130;
inline constexpr int RIBBON_FONT_SIZE_WIDTH_PX = 56;
inline constexpr int EDITOR_PANE_MIN_WIDTH = 640;
inline constexpr int RIGHT_PANEL_MIN_WIDTH = 380;
inline constexpr int RIGHT_PANEL_DEFAULT_WIDTH = 420;
inline constexpr int RIGHT_PANEL_DRAG_MIN_WIDTH = 100;
inline constexpr int RIGHT_PANEL_SHARE_PERCENT = 30;
inline constexpr int RIGHT_PANEL_TOGGLE_BUTTON_PX = 32;
inline constexpr int RIGHT_PANEL_TOGGLE_ICON_PX = 24;
inline constexpr int ZOOM_SLIDER_WIDTH_PX = 110;
inline constexpr int ZOOM_LABEL_MIN_WIDTH_PX = 48;
inline constexpr const char* TAB_ATTENTION_DOT = "•";
inline constexpr int RAIL_WIDTH_PX = right_panel_rail::RAIL_WIDTH_PX;

inline constexpr const char* TEMPLATES_BUTTON_LABEL = "Templates";
inline constexpr const char* TEMPLATES_BUTTON_TOOLTIP =
    "Start a new proposal from one of 100 templates — general formats, Indian CSR and government, UN, EU, embassy "
    "and research funders, and sector proposals";
inline constexpr const char* IMPORT_BUTTON_LABEL = "Import";
inline constexpr const char* IMPORT_BUTTON_TOOLTIP =
    "Import an existing proposal (.docx or .pdf) as a new proposal.\nIts full text, headings, lists and tables open "
    "in the editor.";
inline constexpr const char* POLISH_TOOLTIP_WORDING = "Improve the wording of every paragraph. Your text stays yours.";
inline constexpr const char* POLISH_TOOLTIP_REGENERATE =
    "Rewrite every section of this imported document from your Profile\nand the linked grant call. A version is saved "
    "first, so the imported\ntext is always recoverable from 🕒 History.";
inline constexpr const char* CLEAR_AI_LABELS_LABEL = "Clear AI Labels";
inline constexpr const char* CLEAR_AI_LABELS_TOOLTIP =
    "Removes every “⚡ AI-generated — edit freely” line in one click (Undo brings them back)";
inline constexpr const char* SECTIONS_TAB_LABEL = "Sections";
inline constexpr const char* DONOR_REQS_TAB_LABEL = "Donor Reqs";
inline constexpr const char* ANSWERS_TAB_LABEL = "Answers";
// The budget tab's label while the budget has no state to show.
inline constexpr const char* TAB_LABEL_EMPTY = "Budget";
inline constexpr const char* TAB_LABEL_BALANCED = "Budget (100%)";
inline constexpr const char* TAB_LABEL_UNBALANCED = "Budget ⚠";
// The budget tab's label: empty for no budget or an empty one, balanced when the top-level rows
// of every section tab together add up to the grant total (to half a cent) and the total is
// above 0, unbalanced otherwise.
QString tab_label_for(const std::optional<ProposalBudget>& Budget);

// "12,345 words · Page 3 of 9": the count grouped by threes, the page numbers plain, no
// singular form.
QString word_count_text(long long Words, int Page, int PageCount);
// The same while the caret is on a cover sheet: "1,234 words · Cover · 9 pages".
QString cover_count_text(long long Words, int PagesAfterCover);
// The part of FullText from the named section's heading up to the next present heading (a
// sub-section's included), or to the end; the whole text when no present row has that name.
// Heading positions index FullText directly.
QString section_text_between_headings(const QString& FullText, const std::vector<SectionStatus>& Sections,
                                      const QString& SectionName);
// The name of the last present section whose heading starts at or before CaretPosition; empty
// when there is none.
QString section_name_at(const std::vector<SectionStatus>& Sections, int CaretPosition);

// The AI status chip's text for each model state, by the state's text value; "{model}" stands
// for the model's public name.
const std::vector<std::pair<QString, QString>>& AI_STATUS_TEXT();
// "Not saved yet" and the saved-state texts for 59, 3540, 82800 and 86400 seconds.
const QStringList& AUTOSAVE_LABEL_SAMPLES();
const QStringList& WORD_COUNT_LABEL_SAMPLES();

// The saved-state label for a save SecondsAgo seconds back ("Saved · 5 s ago · offline").
QString autosave_label_text(double SecondsAgo);
// (name, needs attention, state text) of a right-panel tab label such as "Donor Reqs (5/7)".
std::tuple<QString, bool, QString> split_tab_state_label(const QString& Label);
// The right-panel tabs' sheet: colour, fill and radius only, so the application's tab geometry,
// from which the drag floor is measured, stays as it is.
QString side_tabs_stylesheet();
// The default file name of an export: the title (or "Proposal") with the characters a file
// name cannot hold replaced by "-", followed by Extension.
QString export_file_name(const QString& Title, const QString& Extension);

// ---- Chrome look: every sheet is built at call time from the theme's colour tokens, the
// interface text sizes and the stylesheet's radii, so nothing holds a colour of its own.

// Fixes Widget's height to Height (minimum and maximum) and gives the same widget back.
QWidget* compact(QWidget* Widget, int Height);
template <typename W>
W* compact(W* Widget, int Height) {
  compact(static_cast<QWidget*>(Widget), Height);
  return Widget;
}
// The flat ground of the chrome bar named ObjectName: Background (token `surface` when empty),
// no corners, and either no border or, with HasTopRule, a 1 px top rule.
QString command_strip_stylesheet(const QString& ObjectName, const QString& Background = {}, bool HasTopRule = false);
// A square tool: borderless at rest, a grey tile on hover, a tinted tile when checked.
QString ribbon_icon_stylesheet();
// A labelled chrome button in one of three weights: accent (wins), outlined or quiet.
QString ribbon_text_stylesheet(bool IsAccent = false, bool IsOutlined = false);
// A 14 px outline glyph before Button's label in Token's colour, heavier while hovered.
void add_leading_icon(QPushButton* Button, const QString& Glyph, const QString& Token = QStringLiteral("text"));
// A soft status pill on a label, from ready colour texts.
QString status_chip_stylesheet(const QString& Background, const QString& Border, const QString& TextColor);
// A muted, small caption or status text that never looks like a control.
QString muted_label_stylesheet();

// Registers the screen under "ZozozuviVazaz" and, with it, every export format.
void register_screen();

}  // namespace proposal_maker_screen

// The central writing screen: at most one open proposal with its editor, chrome, right panel,
// autosave and version snapshots.
class ZozozuviVazazScreen : public QWidget, public SavesPendingWork {
  Q_OBJECT
 public:
  explicit ZozozuviVazazScreen(QWidget* Parent = nullptr);
  ~ZozozuviVazazScreen() override;

  // Operations the main window calls.
  virtual bool open_saved_proposal(int ProposalId);
  virtual bool open_new_from_grant_call(int GrantCallId);
  virtual void close_after_reset();
  // True while a file is being read for an import (not while its sections are written).
  virtual bool is_importing() const;
  QStringList save_pending_changes() override;

  bool open_blank_proposal();
  // Asks for a DOCX, DOC or PDF and reads it on a worker into a new proposal (the import flow,
  // import/workflow.h); true when the reading started.
  bool import_existing_proposal();

  // Read access for the checks the tests make.
  const std::optional<Proposal>& proposal() const { return proposal_; }
  const std::optional<GrantCall>& grant_call() const { return grant_call_; }
  const NGOProfile& ngo_profile() const { return ngo_profile_; }
  const QString& selected_organization_id() const { return selected_organization_id_; }
  bool is_loading_proposal() const { return is_loading_proposal_; }
  bool has_auto_opened() const { return has_auto_opened_; }
  const std::optional<QDateTime>& last_autosave_at() const { return last_autosave_at_; }
  bool is_autosave_pending() const;
  // Where "now" comes from for the saved-state label; tests move the clock.
  void set_clock(std::function<QDateTime()> Clock) { clock_ = std::move(Clock); }
  const AppConfig& config() const { return *config_; }

  // Widgets (built once by the layout and the chrome builders).
  QWidget* chrome_container = nullptr;
  QWidget* body_stack = nullptr;
  QWidget* empty_state_widget = nullptr;
  QSplitter* editor_splitter = nullptr;
  RightPanelRail* right_panel_rail = nullptr;
  QWidget* right_rail_column = nullptr;
  QPushButton* expand_panel_button = nullptr;

  QFrame* header_bar = nullptr;
  QWidget* header_identity_group = nullptr;
  QWidget* header_open_group = nullptr;
  QLineEdit* title_input = nullptr;
  QComboBox* grant_call_combo = nullptr;
  QComboBox* ngo_profile_combo = nullptr;
  QComboBox* open_proposal_combo = nullptr;
  QPushButton* new_blank_button = nullptr;
  QPushButton* templates_button = nullptr;
  QPushButton* import_button = nullptr;

  QPushButton* bold_button = nullptr;
  QPushButton* italic_button = nullptr;
  QPushButton* underline_button = nullptr;
  QPushButton* insert_page_button = nullptr;
  QLabel* ai_status_chip = nullptr;
  QPushButton* ai_polish_all_button = nullptr;
  QPushButton* clear_ai_labels_button = nullptr;
  QPushButton* header_footer_button = nullptr;
  QPushButton* theme_button = nullptr;
  QPushButton* preview_button = nullptr;
  QPushButton* save_version_button = nullptr;
  QPushButton* history_button = nullptr;
  QPushButton* export_button = nullptr;
  QComboBox* font_family_combo = nullptr;
  QComboBox* font_size_combo = nullptr;

  QPushButton* empty_state_new_button = nullptr;
  QPushButton* empty_state_templates_button = nullptr;
  QPushButton* empty_state_import_button = nullptr;
  QLabel* empty_state_title_label = nullptr;
  QLabel* empty_state_text_label = nullptr;
  QWidget* empty_state_buttons = nullptr;

  // The document being written.
  ProposalEditor* editor = nullptr;
  QFrame* right_panel_frame = nullptr;
  QWidget* collapse_row = nullptr;
  QPushButton* collapse_panel_button = nullptr;
  SplitterHandleGestures* splitter_gestures = nullptr;
  HoverBoldTabWidget* right_tabs = nullptr;
  SectionsPanel* sections_panel = nullptr;
  DonorReqsPanel* donor_reqs_panel = nullptr;
  BudgetPanel* budget_panel = nullptr;
  // Held weakly: a late refresh while the screen is torn down finds it gone.
  QPointer<AnswerPanel> answer_panel;
  int donor_reqs_tab_index = -1;
  int budget_tab_index = -1;
  int answers_tab_index = -1;

  QLabel* autosave_label = nullptr;
  QLabel* word_count_label = nullptr;
  QLabel* tone_label = nullptr;
  QPushButton* ghost_toggle_button = nullptr;
  QLabel* ai_action_label = nullptr;
  QLabel* donor_reqs_warning_label = nullptr;
  QSlider* zoom_slider = nullptr;
  QPushButton* zoom_reset_button = nullptr;
  // Above the status band while the open proposal cannot be saved: what failed and what to do.
  // Hidden again by the next save that succeeds.
  Banner* save_failure_banner = nullptr;

 Q_SIGNALS:
  void ProposalOpened();
  void ImportDocumentStarted();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Screen construction and layout.
  // Each part is made under Parent, the widget that keeps it, so that it is styled only once.
  void build_ui();
  QFrame* build_header_bar(QWidget* Parent);
  QFrame* build_ribbon(QWidget* Parent);
  QFrame* build_empty_state(QWidget* Parent);
  QSplitter* build_editor_splitter(QWidget* Parent);
  QFrame* build_status_bar();
  Banner* build_save_failure_banner();
  void connect_signals();
  QHBoxLayout* build_zoom_control();

 public:
  // Switches the editor's ghost text and says on the button which way it now is.
  void on_ghost_toggle_clicked();
  // The status band's refreshes: word count and caret page, and the tone of the caret's section.
  void refresh_status_bar();
  void refresh_tone_label();

 private:
  void bind_shortcuts();
  void show_empty_state();
  // The empty state's card with the three ways to start, or, with a message, the card saying
  // that the saved proposals could not be read (no buttons: nothing could be saved either).
  void set_empty_state_failure(const std::optional<QString>& Message);
  void show_editor();

  // Opening, creating and closing.
  bool open_proposal(Proposal ProposalModel, std::optional<GrantCall> GrantCallModel, bool IsNew);
  void refresh_open_proposal_combo(std::optional<std::int64_t> SelectId = std::nullopt, bool DefaultToFirst = false);
  void on_open_proposal_selected(int Index);
  void on_app_about_to_quit();
  bool is_alive() const;
  bool require_open_proposal();
  std::optional<GrantCall> linked_call_of(const Proposal& Record) const;

  // Title.
  void on_title_edited();
  bool retitle_template_cover(const QString& OldTitle, const QString& NewTitle);

  // Organisation and grant-call links.
  void refresh_grant_call_combo(std::optional<std::int64_t> SelectId = std::nullopt, bool DefaultToFirst = false);
  void refresh_ngo_profile_combo(const QString& SelectOrganizationId = {});
  void on_grant_call_selected(int Index);
  void on_ngo_profile_selected(int Index);
  void refresh_ai_context();
  bool require_ngo_profile();

  // Autosave.
  void on_editor_text_changed();
  void ensure_proposal_saved();
  // Saves the open proposal and stamps the time; a failure shows the save banner and is
  // logged, and the result is false. The text stays in the editor and the next save tries again.
  bool perform_autosave();
  // The same save without the banner's handling of a failure, which it raises.
  void perform_autosave_or_throw();
  void show_save_failure(const std::exception& Error);
  void refresh_autosave_label();

  // Neighbours' least forms, kept here until their subsystems fill them.
  void schedule_panel_refresh();
  void perform_panel_refresh();
  void on_cursor_moved();
  QString section_body_text(const QString& SectionName);
  void clear_ai_action_label();
  void show_ai_action_message(const QString& Message, int HoldMs = proposal_maker_screen::AI_ACTION_MESSAGE_MS);

 public:

 private:
  void schedule_contents_refresh();
  int editor_word_count() const;
  int editor_placeholder_count() const;

  void release_worker_threads();

 public:
  // ---- What the side panels read: the budget, the import plan and the repositories.
  const std::optional<ProposalBudget>& budget() const { return budget_; }
  BudgetRepository* budget_repository() const { return budget_repository_.get(); }
  AnswerRepository* answer_repository() const { return answer_repository_.get(); }

 private:
  // ---- End of the side panels.

 public:
  // The proposal whose header and footer the editor paints: the open one, none without.
  std::optional<Proposal> header_footer_proposal() const { return proposal_; }

 private:

  // Collaborators.
  std::unique_ptr<NGOProfileRepository> ngo_repository_;
  std::unique_ptr<GrantCallRepository> grant_call_repository_;
  std::unique_ptr<ProposalRepository> proposal_repository_;
  std::unique_ptr<BudgetRepository> budget_repository_;
  std::unique_ptr<AnswerRepository> answer_repository_;
  std::unique_ptr<VisualStore> visual_store_;
  LocaleService* locale_ = nullptr;
  AiModelManager* ai_manager_ = nullptr;
  std::optional<AppConfig> config_;

  // The open proposal and its context.
  std::optional<Proposal> proposal_;
  QString selected_organization_id_;
  NGOProfile ngo_profile_;
  std::optional<GrantCall> grant_call_;
  std::optional<ProposalBudget> budget_;
  bool is_loading_proposal_ = false;
  std::optional<QDateTime> last_autosave_at_;

  // Every worker thread the screen started that has not finished yet.
  std::vector<QPointer<QThread>> worker_threads_;

  // Right panel and lifecycle.
  bool has_auto_opened_ = false;
  bool is_closing_ = false;
  // The save banner shows a failure: set by a failed save, cleared by the next one that works.
  bool is_save_failure_shown_ = false;
  // What the banner says; a failure is logged when this changes, not on every retry.
  QString shown_save_failure_;
  QPointer<ZozozuviVazazScreen> self_;
  std::function<QDateTime()> clock_;

  // Timers, all parented to the screen.
  QTimer* contents_refresh_timer_ = nullptr;
  QTimer* autosave_timer_ = nullptr;
  QTimer* forced_autosave_timer_ = nullptr;
  QTimer* tone_timer_ = nullptr;
  QTimer* panel_refresh_timer_ = nullptr;
  QTimer* ai_action_label_timer_ = nullptr;
  QTimer* autosave_label_timer_ = nullptr;

  // ---- Side panels (panels/side_panel_actions.h)
 public:
  SidePanelActions& side_panels() const { return *side_panels_; }
  std::vector<SectionStatus> current_sections() const;
  QString current_section_name(const std::vector<SectionStatus>& Sections) const;
  bool is_section_order_locked() const;
  void refresh_section_reorder();
  void refresh_sections_panel();
  bool adopt_document_sections();
  int currency_decimals() const;
  void refresh_answer_panel(std::optional<QString> SectionName = std::nullopt);
  void on_save_snippet_requested();

 private:
  void refresh_donor_reqs_panel();
  void load_budget();
  void refresh_budget_panel();
  friend class SidePanelActions;
  std::unique_ptr<SidePanelActions> side_panels_;

  // ---- The right panel's layout (panels/right_panel_layout.h)
 public:
  RightPanelLayout& right_panel() const { return *right_panel_; }
  bool is_right_panel_collapsed() const;
  void set_tab_label(int Index, const QString& Label);
  QStringList tab_labels() const;
  QList<int> default_split_sizes(int Total) const;
  void expand_right_panel(std::optional<int> TabIndex = std::nullopt);
  void collapse_right_panel(bool IsRemembered = true);
  void toggle_right_panel();
 private:
  void restore_right_panel_state();
  void apply_right_panel_mode();
  void apply_tab_elide(std::optional<int> Width = std::nullopt);
  void schedule_default_split();
  friend class RightPanelLayout;
  std::unique_ptr<RightPanelLayout> right_panel_;

  // ---- The sheet: page furniture, first pages and zoom (editor/sheet_controls.h)
 public:
  SheetControls& sheet() const { return *sheet_; }
  void zoom_in();
  void zoom_out();
  void reset_zoom();
  QSizeF page_content_size(const std::optional<Proposal>& ProposalModel = std::nullopt) const;
  bool new_section_starts_page(int Position);
  std::optional<FirstPagesResult> settle_first_pages(bool IsAnnounced = false);
  bool is_imported_proposal() const;
 private:
  void apply_document_margins_from_proposal();
  void tidy_first_pages();
  int update_budget_visuals();
  friend class SheetControls;
  std::unique_ptr<SheetControls> sheet_;

  // ---- AI writing (generation/ai_writing.h)
 public:
  AiWriting& ai_writing() const { return *ai_writing_; }
  // Where section generation and the selection actions get their writing provider.
  void set_provider_source(ProviderSource Source);
  GenerationQueueController* generation_queue() const;
  const QMap<QString, QString>& generation_badges() const;
  const QMap<QString, QString>& origin_hints() const;
  QMap<QString, QString>& origin_hints();
  void style_ai_status_chip(const QString& Text, bool IsReady, const QString& ToolTip = {});
  void on_clear_ai_labels_clicked();
  void on_ai_polish_all_clicked();

 private:
  const ProviderSource& provider_source() const;
  QSet<std::int64_t>& regenerate_warned_proposal_ids();
  QThread* ai_check_worker() const;
  void start_generation_queue(const QStringList& SectionNames);
  QString build_generated_section_extras(const QString& SectionName);
  void cancel_generation_queue();
  void refresh_polish_button_tooltip();
  void refresh_ai_status_chip();
  void start_ai_status_check();
  friend class AiWriting;
  std::unique_ptr<AiWriting> ai_writing_;

  // ---- Versions and export (versions/versions_and_export.h)
 public:
  VersionsAndExport& versions() const { return *versions_; }
  void create_version(const QString& Label, const QString& Trigger, bool IsManual = false, bool IsPinned = false);

 private:
  friend class VersionsAndExport;
  std::unique_ptr<VersionsAndExport> versions_;

  // ---- Templates (templates/template_actions.h)
 public:
  TemplateActions& templates() const { return *templates_; }
  bool open_template_picker();
  bool open_from_template(const QString& TemplateId);
  bool apply_template_to_current(const QString& TemplateId);
  QString template_section_hint(const QString& SectionName) const;
  int refresh_template_contents();

 private:
  friend class TemplateActions;
  std::unique_ptr<TemplateActions> templates_;

  // ---- Font controls and formatting commands (editor/format_controls.h)
 public:
  FormatControls& formatting() const { return *formatting_; }
  void schedule_format_controls_refresh();
  void refresh_format_controls();

 private:
  friend class FormatControls;
  std::unique_ptr<FormatControls> formatting_;

  // ---- The import flow (import/workflow.h)
 public:
  ImportWorkflow& import_workflow() const { return *import_workflow_; }
  // The import operations callers and the rest of the screen use; each forwards to the flow.
  import_output_check::DocumentCheck check_import_output();
  void import_image_into_frame(const QTextCursor& Cursor);
  const std::shared_ptr<ImportPlan>& import_plan() const;
  void set_import_plan(std::optional<ImportPlan> Plan);
  bool is_import_writing() const;
  bool is_import_finish_queued() const;
  void stop_import_progress();
  void retire_import_generation();
  void quit_import_generation();
  void ensure_review_markers();
  QStringList waiting_import_sections() const;
  bool resume_import_if_model_ready(bool IsAfterCheck = false);
  int refresh_import_contents();
  void open_import_report();
  void regenerate_all_import_sections();
  void regenerate_imported_proposal();
  QTimer* ai_action_label_timer() const { return ai_action_label_timer_; }

 private:
  friend class ImportWorkflow;
  std::unique_ptr<ImportWorkflow> import_workflow_;
};

}  // namespace qz
