#pragma once

class QPushButton;
class QSlider;

namespace qz {

class ProposalEditor;

// The widgets the sheet controls drive, built by the screen after the part and filled in by that
// build: the ribbon's Insert page tool and the status band's zoom control.
struct SheetWidgets {
  ProposalEditor* editor = nullptr;
  QPushButton* insert_page_button = nullptr;
  QSlider* zoom_slider = nullptr;
  QPushButton* zoom_reset_button = nullptr;
};

}  // namespace qz
