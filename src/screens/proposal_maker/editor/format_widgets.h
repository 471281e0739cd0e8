#pragma once

class QComboBox;
class QPushButton;

namespace qz {

class ProposalEditor;

// The widgets the format controls drive, built by the screen after the part and filled in by
// that build: the ribbon's Font group.
struct FormatWidgets {
  ProposalEditor* editor = nullptr;
  QPushButton* bold_button = nullptr;
  QPushButton* italic_button = nullptr;
  QPushButton* underline_button = nullptr;
  QComboBox* font_family_combo = nullptr;
  QComboBox* font_size_combo = nullptr;
};

}  // namespace qz
