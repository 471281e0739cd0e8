// The zoom control at the end of the status band, and the zoom shortcuts.

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "widgets/stable_width.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {

using namespace proposal_maker_screen;

// Fills the slider and reset button slots of sheet_widgets_ and wires them, the editor and the
// keyboard to the one SheetControls object, so sheet_ must be set before this runs. The row and
// its widgets are made without a parent; they get one when build_status_bar adds the returned row
// to the band's layout.
QHBoxLayout* ZozozuviVazazScreen::build_zoom_control() {
  const ColorTable& Colors = theme::COLORS();
  const auto C = [&](const char* Token) { return Colors.at(QString::fromLatin1(Token)); };
  auto* Row = new QHBoxLayout();
  Row->setSpacing(6);

  sheet_widgets_.zoom_slider = new QSlider(Qt::Horizontal);
  sheet_widgets_.zoom_slider->setObjectName(QStringLiteral("ProposalZoomSlider"));
  sheet_widgets_.zoom_slider->setRange(editor::ZOOM_MIN_PERCENT, editor::ZOOM_MAX_PERCENT);
  // Arrow keys and page steps (Page Up, Page Down, a click in the groove) move the zoom by the
  // same amount.
  sheet_widgets_.zoom_slider->setSingleStep(editor::ZOOM_STEP_PERCENT);
  sheet_widgets_.zoom_slider->setPageStep(editor::ZOOM_STEP_PERCENT);
  sheet_widgets_.zoom_slider->setTickInterval(editor::ZOOM_STEP_PERCENT);
  sheet_widgets_.zoom_slider->setValue(editor::ZOOM_DEFAULT_PERCENT);
  sheet_widgets_.zoom_slider->setFixedWidth(ZOOM_SLIDER_WIDTH_PX);
  sheet_widgets_.zoom_slider->setAccessibleName(QStringLiteral("Zoom"));
  sheet_widgets_.zoom_slider->setToolTip(QStringLiteral("Zoom the page, ") + QString::number(editor::ZOOM_MIN_PERCENT) +
                          QStringLiteral("–") + QString::number(editor::ZOOM_MAX_PERCENT) +
                          QStringLiteral("% (Ctrl/Cmd + scroll)"));
  // The handle is 12px plus a 1px border on each side, 14px in all, on a 4px groove: the -5px
  // margin lets it stand out 5px above and below, which centres it.
  sheet_widgets_.zoom_slider->setStyleSheet(
      QStringLiteral("QSlider::groove:horizontal{height:4px; background:") + C("surface_sunken") +
      QStringLiteral("; border-radius:2px;}QSlider::sub-page:horizontal{background:") + C("accent") +
      QStringLiteral("; border-radius:2px;}QSlider::handle:horizontal{width:12px; height:12px; margin:-5px 0; "
                     "border-radius:6px; background:") +
      C("surface") + QStringLiteral("; border:1px solid ") + C("accent") +
      QStringLiteral(";}QSlider::handle:horizontal:hover{background:") + C("accent_soft") + QStringLiteral(";}"));
  SheetControls* Sheet = sheet_.get();
  // Connected only after the range and the starting value are set: either can emit valueChanged,
  // and building the control must not count as the user changing the zoom.
  qz::connect(sheet_widgets_.zoom_slider, &QSlider::valueChanged, Sheet, &SheetControls::on_zoom_slider_changed);

  sheet_widgets_.zoom_reset_button = new QPushButton(QString::number(editor::ZOOM_DEFAULT_PERCENT) + QStringLiteral("%"));
  sheet_widgets_.zoom_reset_button->setObjectName(QStringLiteral("ProposalZoomResetButton"));
  sheet_widgets_.zoom_reset_button->setCursor(Qt::PointingHandCursor);
  sheet_widgets_.zoom_reset_button->setToolTip(QStringLiteral("Reset zoom to 100%"));
  sheet_widgets_.zoom_reset_button->setAccessibleName(QStringLiteral("Reset zoom to 100%"));
  sheet_widgets_.zoom_reset_button->setMinimumWidth(ZOOM_LABEL_MIN_WIDTH_PX);
  // The transparent 1px border holds the place of the one shown on hover, so the text does not
  // shift under the pointer.
  sheet_widgets_.zoom_reset_button->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid transparent; border-radius:") + QString::number(CHIP_RADIUS_PX) +
      QStringLiteral("px; padding:1px 6px; color:") + C("text") + QStringLiteral("; font-size:") +
      QString::number(font_manager::FONTS().at(QStringLiteral("small"))) + QStringLiteral("px; font-weight:") +
      QString::number(LABEL_WEIGHT) + QStringLiteral("; background:transparent;}QPushButton:hover{background:") +
      C("surface_alt") + QStringLiteral("; border-color:") + C("border") +
      QStringLiteral(";}QPushButton:focus{border:2px solid ") + C("focus_ring") + QStringLiteral(";}"));
  // The samples reserve room for the widest percentage, with 888% standing for three wide digits,
  // so the band's other items stay put as the number changes.
  stable_width::make_stable_number_widget(
      sheet_widgets_.zoom_reset_button, {QString::number(editor::ZOOM_MIN_PERCENT) + QStringLiteral("%"),
                          QString::number(editor::ZOOM_MAX_PERCENT) + QStringLiteral("%"), QStringLiteral("888%")});
  qz::connect(sheet_widgets_.zoom_reset_button, &QPushButton::clicked, Sheet, [Sheet] { Sheet->reset_zoom(); });
  Row->addWidget(sheet_widgets_.zoom_slider);
  Row->addWidget(sheet_widgets_.zoom_reset_button);

  // The way back from the editor: a zoom it reports reaches the same object the slider drives.
  // Without an editor the control is still built, but nothing reports to it.
  if (editor != nullptr)
    qz::connect(editor, &ProposalEditor::ZoomChanged, Sheet, &SheetControls::on_editor_zoom_changed);

  // Each shortcut belongs to the screen and fires only while the focus is on it or on a widget
  // inside it, leaving the same keys free elsewhere in the window.
  const auto Bind = [this, Sheet](const QKeySequence& Sequence, void (SheetControls::*Handler)()) {
    auto* Shortcut = new QShortcut(Sequence, this);
    Shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    qz::connect(Shortcut, &QShortcut::activated, Sheet, Handler);
  };
  Bind(QKeySequence(QKeySequence::ZoomIn), &SheetControls::zoom_in);
  // On keyboards where plus is a shifted equals sign, this lets the user zoom in without holding
  // Shift.
  Bind(QKeySequence(QStringLiteral("Ctrl+=")), &SheetControls::zoom_in);
  Bind(QKeySequence(QKeySequence::ZoomOut), &SheetControls::zoom_out);
  Bind(QKeySequence(QStringLiteral("Ctrl+0")), &SheetControls::reset_zoom);
  return Row;
}


}  // namespace qz
