// The editor beside the right-hand panel of four tabs: building the splitter and wiring it to the
// right panel's layout (panels/right_panel_widths.cpp keeps its labels and widths).

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "utils/numbers.h"
#include <QTimer>
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "widgets/accessibility.h"
#include "widgets/hairline_splitter.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/panel_toggle_icons.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz::proposal_maker_screen {

// Creates the editor and the side panel's widgets once and spreads their pointers over the
// structures through which the screen's parts reach them, so parts share widgets without knowing
// each other. The parts must already exist when the splitter is built, because its signals are
// connected straight to the right panel's layout and the side panels' actions. Pages are added
// before their indices are read, and signals are connected after the tabs are filled. The tab
// style is one string with the theme's colours written in, so a later theme change reaches the
// tabs only when the string is made and set again.
QString side_tabs_stylesheet() {
  const ColorTable& Colors = theme::COLORS();
  const QString Surface = Colors.at(QStringLiteral("surface"));
  const QString Border = Colors.at(QStringLiteral("border"));
  const QString Radius = QString::number(TOOL_RADIUS_PX);
  const QString Tab = QStringLiteral("QTabWidget#ProposalRightTabs QTabBar::tab");
  // Each rule is tied to the object name ProposalRightTabs, so renaming the tab widget without
  // changing these selectors would drop the whole style. The plain tab already has a one-pixel
  // transparent border: hover and selection only colour it, and a label does not shift when its
  // tab changes state. Were TOOL_RADIUS_PX 6, the first rule would end in "border-radius:6px;}".
  return Tab + QStringLiteral("{background:transparent; border:1px solid transparent; border-radius:") + Radius +
         QStringLiteral("px;}") + Tab + QStringLiteral(":hover{background:") + Surface +
         QStringLiteral("; border-color:") + Border + QStringLiteral(";}") + Tab +
         QStringLiteral(":selected{background:") + Surface + QStringLiteral("; border:1px solid ") + Border +
         QStringLiteral("; border-radius:") + Radius + QStringLiteral("px;}") + Tab +
         QStringLiteral(":disabled{color:") + Colors.at(QStringLiteral("text_disabled")) +
         QStringLiteral(";}QTabWidget#ProposalRightTabs::pane{background:") + Surface +
         QStringLiteral("; border:1px solid ") + Border + QStringLiteral("; border-radius:") +
         QString::number(CARD_RADIUS_PX) + QStringLiteral("px; top:4px;}");
}

}  // namespace qz::proposal_maker_screen

namespace qz {

using namespace proposal_maker_screen;

// Copies the pointer as it is at the time of the call, so it must run after the editor is made and
// again if another ever replaces it. The right panel's structure gets none here. A new part that
// works on the editor needs its own line, or its pointer stays as it was.
void ZozozuviVazazScreen::hand_editor_to_parts() {
  side_panel_widgets_.editor = editor;
  sheet_widgets_.editor = editor;
  page_dialog_widgets_.editor = editor;
  ai_writing_widgets_.editor = editor;
  template_widgets_.editor = editor;
  format_widgets_.editor = editor;
  import_widgets_.editor = editor;
}

// Expects the parts to be made already, since right_panel_ is dereferenced before the end. The
// splitter belongs to Parent. A second call would make a second editor and panel and point the
// shared structures at those, leaving the first set on show but no longer followed.
QSplitter* ZozozuviVazazScreen::build_editor_splitter(QWidget* Parent) {
  const ColorTable& Colors = theme::COLORS();
  QSplitter* Splitter = hairline_splitter::make_splitter(Qt::Horizontal, Parent);
  Splitter->setObjectName(QStringLiteral("ProposalEditorSplitter"));

  // A child made under the splitter joins it at once, in order; adding it again keeps its place.
  auto* EditorPane = new QWidget(Splitter);
  auto* PaneLayout = new QVBoxLayout(EditorPane);
  PaneLayout->setContentsMargins(0, 0, 0, 0);
  PaneLayout->setSpacing(0);
  auto* EditorRow = new QHBoxLayout();
  EditorRow->setContentsMargins(0, 0, 0, 0);
  EditorRow->setSpacing(0);
  editor = new ProposalEditor(EditorPane);
  editor->setObjectName(QStringLiteral("ProposalEditor"));
  editor->setAccessibleName(QStringLiteral("Proposal text"));
  // The whole width of the page stays in view beside the side panel: a narrow pane lowers the
  // zoom (the zoom control shows it) rather than cutting the sheet off at its right.
  editor->set_zoom_fits_pane(true);
  // Comes straight after the editor is made and before any signal is connected, so no slot reached
  // from here finds a part without its editor.
  hand_editor_to_parts();
  EditorRow->addWidget(editor, 1);
  PaneLayout->addLayout(EditorRow, 1);
  EditorPane->setMinimumWidth(EDITOR_PANE_MIN_WIDTH);
  Splitter->addWidget(EditorPane);

  right_panel_widgets_.right_panel_frame = new QFrame(Splitter);
  right_panel_widgets_.right_panel_frame->setObjectName(QStringLiteral("ProposalSidePanel"));
  right_panel_widgets_.right_panel_frame->setAttribute(Qt::WA_StyledBackground);
  // The selector names this one frame: a bare QFrame rule would also restyle the frames and labels
  // inside the panel, which inherit its style sheet.
  right_panel_widgets_.right_panel_frame->setStyleSheet(QStringLiteral("QFrame#ProposalSidePanel{background:") +
                                   Colors.at(QStringLiteral("chrome")) +
                                   QStringLiteral("; border:none; border-radius:0px;}"));
  right_panel_widgets_.right_panel_frame->setMinimumWidth(RIGHT_PANEL_DRAG_MIN_WIDTH);
  auto* PanelLayout = new QVBoxLayout(right_panel_widgets_.right_panel_frame);
  PanelLayout->setContentsMargins(6, 6, 6, 6);

  // Made without a parent, as is the row below; each gets its owner when it is added to a layout
  // already installed on a widget.
  collapse_panel_button = new QPushButton();
  collapse_panel_button->setObjectName(QStringLiteral("ProposalCollapsePanelButton"));
  collapse_panel_button->setIcon(PanelToggleIconFactory::state_icon(RIGHT_PANEL_TOGGLE_ICON_PX, false));
  collapse_panel_button->setIconSize(QSize(RIGHT_PANEL_TOGGLE_ICON_PX, RIGHT_PANEL_TOGGLE_ICON_PX));
  collapse_panel_button->setFixedSize(RIGHT_PANEL_TOGGLE_BUTTON_PX, RIGHT_PANEL_TOGGLE_BUTTON_PX);
  collapse_panel_button->setCursor(Qt::PointingHandCursor);
  collapse_panel_button->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid transparent; background:transparent; color:") +
      Colors.at(QStringLiteral("text_muted")) + QStringLiteral("; font-size:") +
      QString::number(font_manager::FONTS().at(QStringLiteral("medium"))) +
      QStringLiteral("px;}QPushButton:hover{background:") + Colors.at(QStringLiteral("surface_alt")) +
      QStringLiteral("; border-color:") + Colors.at(QStringLiteral("border")) + QStringLiteral("; border-radius:") +
      QString::number(TOOL_RADIUS_PX) + QStringLiteral("px;}"));
  accessibility::name_control(collapse_panel_button, QStringLiteral("Collapse panel"),
                              QStringLiteral("Collapses the panel to a rail that still shows every tab name"));
  collapse_panel_button->setToolTip(QStringLiteral("Collapse panel to the rail"));
  collapse_row = new QWidget();
  auto* CollapseLayout = new QHBoxLayout(collapse_row);
  CollapseLayout->setContentsMargins(0, 0, 0, 0);
  CollapseLayout->setSpacing(0);
  CollapseLayout->addStretch(1);
  CollapseLayout->addWidget(collapse_panel_button);
  PanelLayout->addWidget(collapse_row);

  right_panel_widgets_.right_tabs = new HoverBoldTabWidget(right_panel_widgets_.right_panel_frame);
  right_panel_widgets_.right_tabs->setObjectName(QStringLiteral("ProposalRightTabs"));
  right_panel_widgets_.right_tabs->setStyleSheet(side_tabs_stylesheet());
  // The side panels' actions and the right panel's layout work on the same tab widget, so a tab
  // switched by one is seen by the other.
  side_panel_widgets_.right_tabs = right_panel_widgets_.right_tabs;
  // The four pages have no parent until addTab hands them to the tab widget, which then deletes
  // them with itself.
  side_panel_widgets_.sections_panel = new SectionsPanel();
  side_panel_widgets_.sections_panel->setObjectName(QStringLiteral("ProposalSectionsPanel"));
  side_panel_widgets_.donor_reqs_panel = new DonorReqsPanel();
  side_panel_widgets_.donor_reqs_panel->setObjectName(QStringLiteral("ProposalDonorReqsPanel"));
  side_panel_widgets_.budget_panel = new BudgetPanel();
  side_panel_widgets_.budget_panel->setObjectName(QStringLiteral("ProposalBudgetPanel"));
  side_panel_widgets_.answer_panel = new AnswerPanel();
  side_panel_widgets_.answer_panel->setObjectName(QStringLiteral("ProposalAnswerPanel"));
  right_panel_widgets_.right_tabs->addTab(side_panel_widgets_.sections_panel, QString::fromUtf8(SECTIONS_TAB_LABEL));
  right_panel_widgets_.right_tabs->addTab(side_panel_widgets_.donor_reqs_panel, QString::fromUtf8(DONOR_REQS_TAB_LABEL));
  right_panel_widgets_.right_tabs->addTab(side_panel_widgets_.budget_panel, QString::fromUtf8(TAB_LABEL_EMPTY));
  right_panel_widgets_.right_tabs->addTab(side_panel_widgets_.answer_panel, QString::fromUtf8(ANSWERS_TAB_LABEL));
  // Together with the elide mode set below, this means tab labels neither scroll nor get
  // shortened, so only the panel's width keeps all four readable.
  right_panel_widgets_.right_tabs->tabBar()->setUsesScrollButtons(false);
  right_panel_widgets_.right_tabs->tabBar()->setDrawBase(false);
  // The casts give the list one element type; four different panel pointers would not compile in a
  // braced list.
  for (QWidget* Page : {static_cast<QWidget*>(side_panel_widgets_.sections_panel), static_cast<QWidget*>(side_panel_widgets_.donor_reqs_panel),
                        static_cast<QWidget*>(side_panel_widgets_.budget_panel), static_cast<QWidget*>(side_panel_widgets_.answer_panel)})
    Page->setContentsMargins(8, 8, 8, 8);
  right_panel_widgets_.right_tabs->tabBar()->setElideMode(Qt::ElideNone);
  // Read only after all four addTab calls, as indexOf gives -1 for a page not yet added. In the
  // present order Sections is 0, so these become 1, 2 and 3. They are not updated if tabs are
  // later moved or inserted.
  side_panel_widgets_.donor_reqs_tab_index = right_panel_widgets_.right_tabs->indexOf(side_panel_widgets_.donor_reqs_panel);
  side_panel_widgets_.budget_tab_index = right_panel_widgets_.right_tabs->indexOf(side_panel_widgets_.budget_panel);
  side_panel_widgets_.answers_tab_index = right_panel_widgets_.right_tabs->indexOf(side_panel_widgets_.answer_panel);
  PanelLayout->addWidget(right_panel_widgets_.right_tabs, 1);
  Splitter->addWidget(right_panel_widgets_.right_panel_frame);

  // Pane 0 is the editor and pane 1 the panel, by the order they were made. Qt weighs each factor
  // with the pane's own starting size, so 70 and 30 do not promise an exact 70 to 30 split.
  Splitter->setStretchFactor(0, 70);
  Splitter->setStretchFactor(1, 30);
  // A drag stops at a pane's minimum width instead of hiding it, which leaves collapsing the panel
  // to the layout's own method.
  Splitter->setCollapsible(1, false);
  Splitter->setCollapsible(0, false);

  // Handle 1 lies between the two panes and exists only once both have joined the splitter.
  splitter_gestures = new SplitterHandleGestures(Splitter->handle(1), 0, std::nullopt, this);
  RightPanelLayout* Layout = right_panel_.get();
  // The click's checked flag must not reach the collapse's "remembered" argument.
  qz::connect(collapse_panel_button, &QPushButton::clicked, Layout, [Layout] { Layout->collapse_right_panel(); });
  // Dragging the panel past its floor collapses it to the rail; a double-click toggles it.
  qz::connect(splitter_gestures, &SplitterHandleGestures::DraggedPastThreshold, Layout,
              [Layout] { Layout->collapse_right_panel(); });
  qz::connect(splitter_gestures, &SplitterHandleGestures::DoubleClicked, Layout,
              [Layout] { Layout->toggle_right_panel(); });
  qz::connect(Splitter, &QSplitter::splitterMoved, Layout, [Layout] { Layout->on_splitter_moved(); });
  // Connected after the tabs are added, because adding the first one already emits currentChanged.
  // Slots run in the order of connection, so the side panels hear of the new tab before the layout
  // does.
  qz::connect(right_panel_widgets_.right_tabs, &QTabWidget::currentChanged, side_panels_.get(), &SidePanelActions::on_tab_shown);
  qz::connect(right_panel_widgets_.right_tabs, &QTabWidget::currentChanged, Layout, &RightPanelLayout::on_right_tab_changed);
  // Left to the end, when the panes, the tabs and their labels are all in place.
  Layout->apply_right_panel_floor();
  return Splitter;
}

}  // namespace qz
