#pragma once

class QComboBox;

namespace qz {

class ProposalEditor;

// The widgets the template actions work on, built by the screen after the part and filled in by
// that build.
struct TemplateWidgets {
  ProposalEditor* editor = nullptr;
  // The header's grant-call box, only read (grant_call_choice.h): the call a new proposal links.
  const QComboBox* grant_call_combo = nullptr;
};

}  // namespace qz
