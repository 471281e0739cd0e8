#pragma once

class QComboBox;
class QPushButton;

namespace qz {

class ProposalEditor;

// The widgets the import flow drives, built by the screen after the part and filled in by that
// build: both import buttons (held off while an import runs) and the editor it writes into.
struct ImportWidgets {
  ProposalEditor* editor = nullptr;
  QPushButton* import_button = nullptr;
  QPushButton* empty_state_import_button = nullptr;
  // The header's grant-call box, only read (grant_call_choice.h): the call a new import links.
  const QComboBox* grant_call_combo = nullptr;
};

}  // namespace qz
