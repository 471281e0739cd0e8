#pragma once

namespace qz {

class ProposalEditor;

// What the page furniture dialogs work on, built by the screen after the part and filled in by
// that build.
struct PageFurnitureWidgets {
  ProposalEditor* editor = nullptr;
};

}  // namespace qz
