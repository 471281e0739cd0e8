#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace qz {

class OpenProposal;
struct RightPanelWidgets;

// The right-hand panel beside the editor: its two modes, open or railed, and what the settings
// store remembers of them; the tabs' labels; the widths that keep every tab name on screen; the
// opening split. Owned by the screen, whose widgets it lays out; a tab's new label comes to it
// from the side panels' TabLabelWanted.
class RightPanelLayout : public QObject {
 public:
  RightPanelLayout(OpenProposal& Open, const RightPanelWidgets& Widgets, QWidget* Window);

  // The one way a right-panel tab gets a new label: the expanded tab shows the plain name (with
  // a dot when it needs attention) and the state in its tooltip, the rail the full label.
  void set_tab_label(int Index, const QString& Label);
  // Tests read the two strip widths, the opening split, the default width, the floor and the
  // fitted width below: the tab bar shows only whether it elides, not the width at which it would,
  // and their tables of totals and widths (zero and negative among them) cannot be laid out
  // through a shown window.
  int right_panel_strip_width() const { return right_panel_strip_width_.value_or(0); }
  // The width the four names need un-elided once the tabs are drawn closer together in the
  // small text size, as they are while the panel is narrower than the strip width; 0 when that
  // would not make them narrower.
  int right_panel_compact_strip_width() const { return right_panel_compact_strip_width_.value_or(0); }
  // Editor and panel widths of the opening split for a splitter Total px wide (handle
  // excluded): the larger of 30 % and the un-elided strip, kept within the editor's 640 px and
  // never below the floor.
  QList<int> default_split_sizes(int Total) const;
  // Test hook: replaces the measured strip and floor, as a larger text size would, without
  // re-measuring.
  void set_right_panel_measurements(int StripWidth, int DragFloor) {
    right_panel_strip_width_ = StripWidth;
    right_panel_drag_floor_ = DragFloor;
  }
  int default_right_panel_width() const;
  int right_panel_floor() const;
  // Width fitted into the window: at least the floor, at most what the editor's minimum leaves
  // (the floor winning); no ceiling while the splitter has no usable width.
  int clamped_panel_width(std::optional<int> Width) const;
  bool is_default_split_pending() const { return is_default_split_pending_; }
  // Rail to panel, on TabIndex when it names a tab, at the remembered width fitted to the window.
  void expand_right_panel(std::optional<int> TabIndex = std::nullopt);
  // Panel to rail. A collapse the program makes on its own passes IsRemembered false, leaving
  // the writer's stored choice as it was.
  void collapse_right_panel(bool IsRemembered = true);
  void toggle_right_panel();

  // The screen's building, showing and resizing reach these.
  void restore_right_panel_state();
  void on_rail_tab_activated(int TabIndex);
  void on_right_tab_changed(int TabIndex);
  void on_splitter_moved();
  void apply_right_panel_mode();
  void schedule_default_split();
  void apply_default_split();
  void apply_tab_elide(std::optional<int> Width = std::nullopt);
  void apply_right_panel_floor();

 private:
  // The full labels of the right-panel tabs in index order, state suffixes included.
  QStringList tab_labels() const;
  int panel_width() const;
  int measure_right_panel_strip() const;
  int measure_compressed_right_panel_strip() const;
  void set_side_tabs_compact(bool IsCompact);
  int right_panel_comfortable_width() const;

  OpenProposal& open_;
  const RightPanelWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  bool is_right_panel_collapsed_ = false;
  QMap<int, QString> tab_state_labels_;
  std::optional<int> right_panel_strip_width_;
  // The narrowest the panel may be dragged: the squeezed strip with every tab on screen.
  std::optional<int> right_panel_drag_floor_;
  std::optional<int> right_panel_compact_strip_width_;
  bool are_side_tabs_compact_ = false;
  bool is_default_split_pending_ = false;
};

}  // namespace qz
