// The right panel's two modes, open or railed, and what the settings store remembers of them.

#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QVariant>
#include <limits>

#include "screens/proposal_maker/panels/right_panel_widgets.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "utils/text.h"
#include "widgets/hover_bold_tab_widget.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

QString key(const char* Name) { return QString::fromUtf8(Name); }

// The store may give a value back typed or as text: both are read, and anything that does not
// convert counts as missing.
std::optional<int> stored_int(const QSettings& Settings, const char* Name) {
  // Only the three integer types are taken as they come. Other values go through text and a long
  // long, so a number too big for an int is refused instead of wrapped: "3000000000" parses but
  // exceeds 2147483647 and counts as missing.
  const QVariant Value = Settings.value(key(Name));
  if (!Value.isValid() || Value.isNull()) return std::nullopt;
  if (Value.typeId() == QMetaType::Int || Value.typeId() == QMetaType::LongLong || Value.typeId() == QMetaType::UInt)
    return Value.toInt();
  const std::optional<long long> Parsed = text::parse_int(Value.toString());
  if (!Parsed || *Parsed < std::numeric_limits<int>::min() || *Parsed > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*Parsed);
}

// A missing key gives an empty text and so reads as open. A stored bool true turns into "true" as
// text, so it reads the same typed or not.
bool stored_collapsed(const QSettings& Settings) {
  const QString Text = Settings.value(key(RIGHT_PANEL_COLLAPSED_SETTINGS_KEY)).toString().toLower();
  return Text == QLatin1String("true") || Text == QLatin1String("1");
}

}  // namespace

// Open and Widgets are kept by reference: both must outlive this object, so neither may be a
// temporary.
RightPanelLayout::RightPanelLayout(OpenProposal& Open, const RightPanelWidgets& Widgets, QWidget* Window)
    : open_(Open), widgets_(Widgets), window_(Window) {}

void RightPanelLayout::collapse_right_panel(bool IsRemembered) {
  if (is_right_panel_collapsed_) return;
  QSettings Settings;
  // Read before the mode changes, because apply_right_panel_mode hides the frame being measured. A
  // width under the floor is not stored, and the last usable one stays remembered.
  const int Width = panel_width();
  if (Width >= right_panel_floor()) Settings.setValue(key(RIGHT_PANEL_WIDTH_SETTINGS_KEY), Width);
  is_right_panel_collapsed_ = true;
  // The labels go first: the rail must have its tabs before one of them can be made current.
  widgets_.right_panel_rail->set_labels(tab_labels());
  widgets_.right_panel_rail->setCurrentIndex(widgets_.right_tabs->currentIndex());
  apply_right_panel_mode();
  // IsRemembered governs this flag alone; the width above is stored either way.
  if (IsRemembered) Settings.setValue(key(RIGHT_PANEL_COLLAPSED_SETTINGS_KEY), true);
}

// There is no early return for a panel that is already open: the call then still picks the tab,
// sets the width again and moves the focus.
void RightPanelLayout::expand_right_panel(std::optional<int> TabIndex) {
  is_right_panel_collapsed_ = false;
  apply_right_panel_mode();
  // An index that names no tab, such as the rail's -1 for a click over empty space, still opens
  // the panel, on the tab it last showed.
  if (TabIndex && *TabIndex >= 0 && *TabIndex < widgets_.right_tabs->count())
    widgets_.right_tabs->setCurrentIndex(*TabIndex);
  QSettings Settings;
  const std::optional<int> Stored = stored_int(Settings, RIGHT_PANEL_WIDTH_SETTINGS_KEY);
  const int Width = clamped_panel_width(Stored ? *Stored : default_right_panel_width());
  // The handle takes its own width out of the splitter: sizes that sum to the whole width would be
  // scaled down and open the panel a few px narrower than remembered.
  int Total = widgets_.editor_splitter->width() > 0
                  ? widgets_.editor_splitter->width() - widgets_.editor_splitter->handleWidth()
                  : 0;
  // A splitter without a width yet gets a total made up of the editor's minimum and the panel, so
  // the sizes below keep the intended proportion.
  if (Total <= 0) Total = EDITOR_PANE_MIN_WIDTH + Width;
  widgets_.editor_splitter->setSizes({std::max(Total - Width, EDITOR_PANE_MIN_WIDTH), Width});
  apply_tab_elide(Width);
  Settings.setValue(key(RIGHT_PANEL_COLLAPSED_SETTINGS_KEY), false);
  // The rail has just been hidden, so the keyboard focus is handed to the page that replaces it.
  if (QWidget* Page = widgets_.right_tabs->currentWidget()) Page->setFocus(Qt::OtherFocusReason);
}

void RightPanelLayout::toggle_right_panel() {
  if (is_right_panel_collapsed_)
    expand_right_panel();
  else
    collapse_right_panel();
}

void RightPanelLayout::on_rail_tab_activated(int TabIndex) { expand_right_panel(TabIndex); }

void RightPanelLayout::on_right_tab_changed(int TabIndex) {
  QSettings().setValue(key(RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY), TabIndex);
  // Moving the rail's current tab in code does not emit tabBarClicked, so this mirroring never
  // comes back as a request to expand the panel.
  if (widgets_.right_panel_rail != nullptr && TabIndex >= 0 && TabIndex < widgets_.right_panel_rail->count())
    widgets_.right_panel_rail->setCurrentIndex(TabIndex);
}

void RightPanelLayout::on_splitter_moved() {
  if (is_right_panel_collapsed_) return;
  const int Width = panel_width();
  apply_tab_elide(Width);
  if (Width >= right_panel_floor()) QSettings().setValue(key(RIGHT_PANEL_WIDTH_SETTINGS_KEY), Width);
}

void RightPanelLayout::restore_right_panel_state() {
  QSettings Settings;
  widgets_.right_panel_rail->set_labels(tab_labels());
  const int SavedTab = stored_int(Settings, RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY).value_or(0);
  // A remembered index past the last tab is ignored and the current tab stays.
  if (SavedTab >= 0 && SavedTab < widgets_.right_tabs->count()) {
    widgets_.right_tabs->setCurrentIndex(SavedTab);
    widgets_.right_panel_rail->setCurrentIndex(SavedTab);
  }
  is_right_panel_collapsed_ = stored_collapsed(Settings);
  apply_right_panel_mode();
}

void RightPanelLayout::apply_right_panel_mode() {
  // isVisibleTo asks whether the splitter would show once the window does, so the answer also
  // holds before the window is on screen. With a proposal open either the frame or the rail shows;
  // without one, neither.
  const bool HasProposalOpen = widgets_.editor_splitter != nullptr && widgets_.editor_splitter->isVisibleTo(window_);
  widgets_.right_panel_frame->setVisible(HasProposalOpen && !is_right_panel_collapsed_);
  widgets_.right_panel_rail->setVisible(HasProposalOpen && is_right_panel_collapsed_);
  widgets_.right_rail_column->setVisible(HasProposalOpen && is_right_panel_collapsed_);
}

}  // namespace qz
