#pragma once

#include <QPointer>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QWidget;

namespace qz {

class AnswerPanel;
class Banner;
class BudgetPanel;
class DonorReqsPanel;
class HoverBoldTabWidget;
class ProposalEditor;
class RightPanelRail;
class SectionsPanel;
class SplitterHandleGestures;

// The proposal maker's widgets, built once by the screen's layout and chrome builders and owned
// by their parents in the widget tree. The screen holds them as a private base and hands them to
// its parts; tests find them by the object names they are built with.
struct ProposalMakerWidgets {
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
};

}  // namespace qz
