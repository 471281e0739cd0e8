/*
 * Shows the collapsed panel as a vertical tab bar and turns mouse gestures on the splitter handle
 * into signals. Labels enter the rail through set_labels, which stores a plain name with each tab
 * and then rebuilds the accessible description from those names; clicks leave as TabActivated. The
 * handle's filter shares no state with the rail and keeps only whether a press is under way. The
 * size hints and the filter do their work inside guarded, falling back to an empty size or an
 * event that is passed on.
 */
#include "screens/proposal_maker/panels/right_panel_rail.h"

#include <QMouseEvent>
#include <QProxyStyle>
#include <QSplitterHandle>
#include <algorithm>
#include <cmath>

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"
#include "widgets/accessibility.h"

namespace qz {

namespace {

constexpr const char* RAIL_NAME = "Collapsed panel rail";
// Stands only until the rail has tabs; refresh_accessible_names then builds the sentence from
// their actual names.
constexpr const char* RAIL_FIXED_DESCRIPTION =
    "Sections, Donor Reqs, Budget and Answers. Choose one to reopen the panel.";

// The application's style with one answer changed: tabs pack to the leading edge, which on a
// bar of east-pointing tabs is the top.
class LeadingTabAlignmentStyle : public QProxyStyle {
 public:
  // A null base makes the proxy follow the application's style. Handing it that style object
  // instead would make the proxy its owner.
  LeadingTabAlignmentStyle() : QProxyStyle(nullptr) {}

  int styleHint(StyleHint Hint, const QStyleOption* Option = nullptr, const QWidget* Widget = nullptr,
                QStyleHintReturn* ReturnData = nullptr) const override {
    if (Hint == QStyle::SH_TabBar_Alignment) return Qt::AlignLeft;
    return QProxyStyle::styleHint(Hint, Option, Widget, ReturnData);
  }
};

QString rail_stylesheet() {
  const ColorTable& Colors = theme::COLORS();
  const QString Surface = Colors.at(QStringLiteral("surface"));
  const QString Text = Colors.at(QStringLiteral("text"));
  const QString Soft = Colors.at(QStringLiteral("accent_soft"));
  return QStringLiteral("QTabBar{background:") + Surface + QStringLiteral("; border-left:1px solid ") +
         Colors.at(QStringLiteral("border")) + QStringLiteral(";}QTabBar::tab{background:") + Surface +
         QStringLiteral("; color:") + Text + QStringLiteral("; padding:") +
         QString::number(right_panel_rail::RAIL_TAB_END_PADDING_PX) +
         QStringLiteral("px 4px; margin:0;}QTabBar::tab:hover{background:") +
         Soft + QStringLiteral("; color:") + Text + QStringLiteral("; font-weight:bold;}QTabBar::tab:selected{background:") +
         Soft + QStringLiteral("; color:") + Text + QStringLiteral("; font-weight:bold;}");
}

// Drops the fraction toward zero, also for the negative coordinates of a screen left of the
// primary one: 12.9 gives 12 and -12.9 gives -12.
int truncated(double Value) { return static_cast<int>(std::trunc(Value)); }

}  // namespace

RightPanelRail::RightPanelRail(QWidget* Parent) : HoverBoldTabBar(Parent) {
  setShape(QTabBar::RoundedEast);
  top_align_style_ = new LeadingTabAlignmentStyle();
  // setStyle does not take ownership, so the rail is made the parent and deletes the style with
  // itself.
  top_align_style_->setParent(this);
  setStyle(top_align_style_);
  setFixedWidth(proposal_maker_screen::RAIL_WIDTH_PX);
  setExpanding(false);
  setDrawBase(false);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QString::fromLatin1(RAIL_NAME));
  setAccessibleDescription(QString::fromLatin1(RAIL_FIXED_DESCRIPTION));
  setStyleSheet(rail_stylesheet());
  // tabBarClicked also fires for the tab that is already current, where currentChanged would stay
  // silent and that tab could not reopen the panel.
  qz::connect(this, &QTabBar::tabBarClicked, this, &RightPanelRail::TabActivated);
}

void RightPanelRail::set_labels(const QStringList& Labels) {
  while (count() > Labels.size()) removeTab(count() - 1);
  for (int I = 0; I < Labels.size(); ++I) {
    const QString& Label = Labels[I];
    if (I < count())
      setTabText(I, Label);
    else
      addTab(Label);
    setTabToolTip(I, Label);
    // The label without its decoration is kept as the tab's data, for refresh_accessible_names to
    // read once every tab is up to date.
    setTabData(I, accessibility::strip_decoration(Label));
  }
  refresh_accessible_names();
}

QSize RightPanelRail::tabSizeHint(int Index) const {
  return guarded(QStringLiteral("rail tab size"), [&] {
           QSize Size = minimumTabSizeHint(Index);
           // The height grows because the labels run down the rail. The minimum already holds the
           // sheet's padding, so only the difference is added at each end: 2 * (10 - 3) = 14 px.
           Size.rheight() += 2 * (right_panel_rail::RAIL_TAB_END_ROOM_PX - right_panel_rail::RAIL_TAB_END_PADDING_PX);
           return Size;
         })
      .value_or(QSize());
}

// The label whole, bold width included, with only the sheet's fixed padding: never elided.
QSize RightPanelRail::minimumTabSizeHint(int Index) const {
  // Calls the base class's tabSizeHint by name: the override above asks this method for its size,
  // and a virtual call would recurse without end.
  return guarded(QStringLiteral("rail tab minimum size"), [&] { return HoverBoldTabBar::tabSizeHint(Index); })
      .value_or(QSize());
}

void RightPanelRail::refresh_accessible_names() {
  QStringList Names;
  for (int I = 0; I < count(); ++I) Names << tabData(I).toString();
  if (Names.isEmpty()) return;
  accessibility::name_control(this, QString::fromLatin1(RAIL_NAME),
                              QStringLiteral("Choose ") + Names.join(QStringLiteral(", ")) +
                                  QStringLiteral(" to reopen the panel."));
}

SplitterHandleGestures::SplitterHandleGestures(QSplitterHandle* Handle, int MinimumPanelWidth,
                                               std::optional<int> ThresholdWidth, QObject* Parent, int OvershootPx)
    : QObject(Parent != nullptr ? Parent : Handle), handle_(Handle) {
  // A floor of 280 and a threshold of 200 give an overshoot of 80 px; a threshold at or above the
  // floor gives 1.
  if (ThresholdWidth && MinimumPanelWidth != 0)
    overshoot_px_ = std::max(MinimumPanelWidth - *ThresholdWidth, 1);
  else
    overshoot_px_ = std::max(OvershootPx, 1);
  if (handle_ != nullptr) handle_->installEventFilter(this);
}

bool SplitterHandleGestures::eventFilter(QObject* Watched, QEvent* Event) {
  bool IsConsumed = false;
  guarded(QStringLiteral("splitter handle gesture"), [&] {
    if (Watched != handle_ || handle_ == nullptr) return;
    switch (Event->type()) {
      case QEvent::MouseButtonDblClick:
        // The second press of a double-click arrives as this event and does not set press_x_, so
        // moving on from it is not taken for a drag.
        Q_EMIT DoubleClicked();
        IsConsumed = true;
        break;
      case QEvent::MouseButtonPress:
        press_x_ = truncated(static_cast<QMouseEvent*>(Event)->globalPosition().x());
        break;
      case QEvent::MouseButtonRelease:
        press_x_.reset();
        break;
      case QEvent::MouseMove: {
        if (!press_x_) break;
        const int PointerX = truncated(static_cast<QMouseEvent*>(Event)->globalPosition().x());
        const int HandleLeft = handle_->mapToGlobal(handle_->rect().topLeft()).x();
        // While the panel can still shrink, the handle follows the pointer and the gap stays
        // small; it grows once the handle is pinned. With the handle's left edge at 1000 and an
        // overshoot of 80, 1079 does nothing and 1080 reports.
        if (PointerX - HandleLeft >= overshoot_px_) {
          // Cleared before the signal, so that further moves, even ones arriving while a slot
          // runs, report nothing until the next press.
          press_x_.reset();
          Q_EMIT DraggedPastThreshold();
        }
        break;
      }
      default:
        break;
    }
  });
  // Only a double-click is held back; presses, moves and releases reach the handle, which needs
  // them for its ordinary drag.
  return IsConsumed;
}

}  // namespace qz
