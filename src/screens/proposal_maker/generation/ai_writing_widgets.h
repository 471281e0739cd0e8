#pragma once

class QLabel;
class QPushButton;

namespace qz {

class ProposalEditor;

// The widgets AI writing drives, built by the screen after the part and filled in by that build:
// the ribbon's AI chip and Polish All button, and the editor it writes into.
struct AiWritingWidgets {
  ProposalEditor* editor = nullptr;
  QLabel* ai_status_chip = nullptr;
  QPushButton* ai_polish_all_button = nullptr;
};

}  // namespace qz
