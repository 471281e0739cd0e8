// The navigation dock collapses to its icon column and expands to exactly what its widest label
// needs. Every way of moving it goes through the toggle in the top panel, so the toggle's check
// state, drawing and accessible text always match the dock. Widths are measured from the live
// widgets, never stored between runs.
#include "views/main_window.h"

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/motion.h"
#include "widgets/panel_toggle_icons.h"

#include <QDockWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace qz {

using namespace main_window;

void MainWindow::setup_nav_dock_collapse() {
  is_nav_dock_collapsed_ = false;
  nav_dock_expanded_width_ = NAV_DOCK_MIN_WIDTH;
  nav_dock_max_width_ = dockWidgetIcon->maximumWidth();
  nav_dock_chrome_width_.reset();

  dockWidgetIcon->setTitleBarWidget(new QWidget(dockWidgetIcon));
  // Minimising does nothing to a docked dock; the width change below takes its place.
  disconnect(toolButtonMenuBread, SIGNAL(toggled(bool)), dockWidgetIcon, SLOT(showMinimized()));

  // One icon with both drawings: the checkable button swaps them by itself.
  const int IconSize = nav_dock_toggle_icon_size();
  toolButtonMenuBread->setText(QString());
  toolButtonMenuBread->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolButtonMenuBread->setIcon(PanelToggleIconFactory::dock_toggle_icon(IconSize));
  toolButtonMenuBread->setIconSize(QSize(IconSize, IconSize));
  toolButtonMenuBread->setAutoRaise(true);
  // Never a square outline around the cross, which reads as a picture that failed to load: the
  // toggle takes the focus by Tab only, so a click leaves no ring; its ring is rounded like a
  // button's; and the window opens with no control focused, where the toggle, first in the focus
  // chain, would show its ring before any key was pressed.
  toolButtonMenuBread->setFocusPolicy(Qt::TabFocus);
  toolButtonMenuBread->installEventFilter(this);
  replace_stylesheet(toolButtonMenuBread,
                     QStringLiteral("QToolButton{border:%1px solid transparent; border-radius:%2px; background:transparent;}"
                                    "QToolButton:hover{background-color:%3;}QToolButton:focus{border-color:%4;}")
                         .arg(stylesheet::FOCUS_RING_WIDTH)
                         .arg(stylesheet::RADIUS_CONTROL)
                         .arg(theme::COLORS().at(QStringLiteral("surface_alt")),
                              theme::COLORS().at(QStringLiteral("focus_ring"))));
  setFocus(Qt::OtherFocusReason);

  qz::connect(toolButtonMenuBread, &QToolButton::toggled, this, &MainWindow::on_nav_dock_toggled);
  apply_nav_dock_collapsed(toolButtonMenuBread->isChecked());
}

// As tall as the two-line heading beside it, measured once from the labels' own fonts.
int MainWindow::nav_dock_toggle_icon_size() const {
  const int Heading = label_4->sizeHint().height() + verticalLayout_16->spacing() + label_5->sizeHint().height();
  return std::max(Heading, NAV_DOCK_TOGGLE_ICON_SIZE);
}

void MainWindow::on_nav_dock_toggled(bool IsCollapsed) { apply_nav_dock_collapsed(IsCollapsed); }

// The one place where either state is realised.
void MainWindow::apply_nav_dock_collapsed(bool IsCollapsed) {
  is_nav_dock_collapsed_ = IsCollapsed;
  widgetLeftSideIconsText->setVisible(!IsCollapsed);
  const int Width = IsCollapsed ? collapsed_nav_dock_width() : nav_dock_expanded_width_;
  dockWidgetIcon->setMinimumWidth(Width);
  dockWidgetIcon->setMaximumWidth(IsCollapsed ? Width : nav_dock_max_width_.value_or(QWIDGETSIZE_MAX));
  resizeDocks({dockWidgetIcon}, {Width}, Qt::Horizontal);
  describe_nav_dock_toggle(IsCollapsed);
}

// The toggle has no text; its name says what the next press does, matching the drawing.
void MainWindow::describe_nav_dock_toggle(bool IsCollapsed) {
  const QString Text = IsCollapsed ? QStringLiteral("Show navigation labels") : QStringLiteral("Hide navigation labels");
  toolButtonMenuBread->setAccessibleName(Text);
  toolButtonMenuBread->setToolTip(Text);
}

int MainWindow::collapsed_nav_dock_width() {
  const QMargins Margins = horizontalLayout->contentsMargins();
  return widgetLeftSideIcons->maximumWidth() + Margins.left() + Margins.right() + nav_dock_chrome();
}

int MainWindow::expanded_nav_dock_width() {
  return collapsed_nav_dock_width() + horizontalLayout->spacing() + widgetLeftSideIconsText->minimumSizeHint().width();
}

// Measured once, while the dock is visible: measured after a collapse it would fold the width
// already applied back in and let the collapsed width creep on every toggle.
int MainWindow::nav_dock_chrome() {
  if (nav_dock_chrome_width_) return *nav_dock_chrome_width_;
  const int Measured = dockWidgetIcon->width() - dockWidgetContents->width();
  if (dockWidgetIcon->isVisible() && Measured >= 0 && Measured <= NAV_DOCK_CHROME_MAX_WIDTH) {
    nav_dock_chrome_width_ = Measured;
    return Measured;
  }
  return NAV_DOCK_CHROME_FALLBACK_WIDTH;
}

void MainWindow::refresh_nav_dock_width() {
  nav_dock_expanded_width_ = expanded_nav_dock_width();
  if (!is_nav_dock_collapsed_) apply_nav_dock_collapsed(false);
}

// The rows work as a toggle for the labels: a second click on the open row hides them, and
// while collapsed any click on the icon column brings them back.
void MainWindow::setup_nav_icon_column_expands() {
  is_nav_row_checked_on_press_ = false;
  for (const auto& [Label, Glyph] : nav_button_pairs()) {
    for (QAbstractButton* Button : {static_cast<QAbstractButton*>(Label), static_cast<QAbstractButton*>(Glyph)}) {
      qz::connect(Button, &QAbstractButton::pressed, this, [this, Button] { remember_nav_row_state(Button); });
      qz::connect(Button, &QAbstractButton::clicked, this, [this] { on_nav_row_clicked(); });
    }
  }
  widgetLeftSideIcons->installEventFilter(this);
  label->installEventFilter(this);
}

void MainWindow::remember_nav_row_state(QAbstractButton* Button) { is_nav_row_checked_on_press_ = Button->isChecked(); }

// A press comes before the check change; toggled (page switch, mirror) comes before clicked.
void MainWindow::on_nav_row_clicked() {
  if (is_nav_dock_collapsed_) {
    expand_nav_dock();
  } else if (is_nav_row_checked_on_press_) {
    collapse_nav_dock();
  }
  is_nav_row_checked_on_press_ = false;
}

bool MainWindow::eventFilter(QObject* Object, QEvent* Event) {
  if (Event->type() == QEvent::FocusIn && Object == toolButtonMenuBread) {
    guarded(QStringLiteral("keeping the focus off the navigation toggle"), [&] {
      // The toggle is the first stop of the window's focus chain, so the toolkit hands it the
      // focus whenever the window becomes active with nothing focused (a dialog closed after the
      // control that opened it went away). Only a Tab or a shortcut of the user's leaves it
      // there; otherwise the open screen takes the focus, as the window opens with no control
      // focused.
      const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
      if (Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason || Reason == Qt::ShortcutFocusReason) return;
      QWidget* Holder = main_output_stack != nullptr ? main_output_stack->currentWidget() : nullptr;
      (Holder != nullptr ? Holder : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
    });
  }
  if (Event->type() == QEvent::MouseButtonPress && (Object == widgetLeftSideIcons || Object == label)) {
    guarded(QStringLiteral("expanding the navigation labels"), [this] { expand_nav_dock(); });
  }
  if (Event->type() == QEvent::Expose && !is_first_frame_shown_ && Object == windowHandle() && windowHandle()->isExposed()) {
    guarded(QStringLiteral("preparing the screens of the main window"), [this] {
      is_first_frame_shown_ = true;
      continue_screen_queue();
    });
  }
  return QMainWindow::eventFilter(Object, Event);
}

void MainWindow::expand_nav_dock() {
  if (is_nav_dock_collapsed_) toolButtonMenuBread->setChecked(false);
}

void MainWindow::collapse_nav_dock() {
  if (!is_nav_dock_collapsed_) toolButtonMenuBread->setChecked(true);
}

// An import gets the page's full width.
void MainWindow::wire_import_collapses_nav() {
  qz::connect(proposal_maker_screen.made(), &ZozozuviVazazScreen::ImportDocumentStarted, this, &MainWindow::collapse_nav_dock);
}

}  // namespace qz
