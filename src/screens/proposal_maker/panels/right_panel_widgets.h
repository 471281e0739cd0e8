#pragma once

class QFrame;
class QSplitter;
class QWidget;

namespace qz {

class HoverBoldTabWidget;
class RightPanelRail;

// The widgets the right panel lays out, built by the screen after the part and filled in by that
// build: the splitter beside the editor, the panel with its tabs, and the rail.
struct RightPanelWidgets {
  QSplitter* editor_splitter = nullptr;
  QFrame* right_panel_frame = nullptr;
  HoverBoldTabWidget* right_tabs = nullptr;
  RightPanelRail* right_panel_rail = nullptr;
  QWidget* right_rail_column = nullptr;
};

}  // namespace qz
