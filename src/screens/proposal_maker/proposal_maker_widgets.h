#pragma once

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qz {

class Banner;
class ProposalEditor;
class SplitterHandleGestures;

// The widgets the screen itself drives (the header, the ribbon's layout and its commands, the
// empty state, the status band), built once by the screen's layout and chrome builders and owned
// by their parents in the widget tree. The screen holds them as a private base; what a part
// drives is in that part's own table, which the same builders fill. Tests find every widget by
// the object name it is built with.
struct ProposalMakerWidgets {
  QWidget* chrome_container = nullptr;
  QWidget* body_stack = nullptr;
  QWidget* empty_state_widget = nullptr;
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

  QPushButton* clear_ai_labels_button = nullptr;
  QPushButton* header_footer_button = nullptr;
  QPushButton* theme_button = nullptr;
  QPushButton* preview_button = nullptr;
  QPushButton* save_version_button = nullptr;
  QPushButton* history_button = nullptr;
  QPushButton* export_button = nullptr;

  QPushButton* empty_state_new_button = nullptr;
  QPushButton* empty_state_templates_button = nullptr;
  QLabel* empty_state_title_label = nullptr;
  QLabel* empty_state_text_label = nullptr;
  QWidget* empty_state_buttons = nullptr;

  // The document being written; each part's table is handed it too.
  ProposalEditor* editor = nullptr;
  QWidget* collapse_row = nullptr;
  QPushButton* collapse_panel_button = nullptr;
  SplitterHandleGestures* splitter_gestures = nullptr;

  QLabel* autosave_label = nullptr;
  QLabel* word_count_label = nullptr;
  QLabel* tone_label = nullptr;
  QPushButton* ghost_toggle_button = nullptr;
  QLabel* ai_action_label = nullptr;
  // Above the status band while the open proposal cannot be saved: what failed and what to do.
  // Hidden again by the next save that succeeds.
  Banner* save_failure_banner = nullptr;
};

}  // namespace qz
