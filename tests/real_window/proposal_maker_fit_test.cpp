// The Proposal Maker in the real main window at the two window sizes people use, on a proposal
// whose title, grant call, organisation and requirements are long: every text the chrome and the
// side panel show reads whole or is shortened with "…" and a tooltip; nothing is cut at its start,
// squeezed under its box or pushed sideways out of its list.
#include "widgets/hover_bold_tab_widget.h"
#include "core/font_manager.h"
#include "migrations/upgrade.h"
#include "core/stylesheet.h"
#include "repositories/db_location.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/offline_window.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/store_fault.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "views/main_window.h"
#include "widgets/event_wait.h"
#include "widgets/accessibility.h"
#include "widgets/interaction_polish.h"
#include "widgets/motion.h"
#include "widgets/wheel_focus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextCursor>
#include <QPushButton>
#include <QSlider>
#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QToolTip>
#include <QAbstractItemView>
#include <QListView>
#include <QSplitter>
#include <vector>

namespace qz {
namespace {

using test::probe;

using test::settle;
using test::u8;

const char* const PROPOSAL_TITLE = "Kisumu Lakeside Resilient Livelihoods Fund 2027";
const char* const CALL_TITLE = "Resilient Livelihoods Fund 2027 — Smallholder Climate Adaptation Window";
const char* const ORGANISATION_NAME = "Kisumu Women's Livelihoods and Climate Resilience Network";

class ProposalMakerFitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    test::dress_as_the_program_starts();
    NGOProfileRepository Profiles;
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = u8(ORGANISATION_NAME);
    Profiles.save(Profile);
    GrantCall Call;
    Call.Title = u8(CALL_TITLE);
    Call.DonorName = u8("Green Horizons Foundation");
    Call.Status = u8("saved");
    Call.Checklist = {
        {{"Category", "Eligibility"},
         {"Text", "Applicants must be registered community-based organisations with at least three years of "
                  "audited accounts and an active board"}},
        {{"Category", "Narrative"},
         {"Text", "Describe how village savings groups and farmer cooperatives take part in planning, "
                  "monitoring and the hand-over of every activity"}},
        {{"Category", "Budget"}, {"Text", "Indirect costs may not exceed 10% of the total requested amount"}},
        {{"Category", "Documents"}, {"Text", "Attach the registration certificate and the latest audit report"}}};
    const std::int64_t CallId = GrantCallRepository().save(Call);
    Proposal Record;
    Record.Title = u8(PROPOSAL_TITLE);
    Record.GrantCallId = CallId;
    Record.DonorName = Call.DonorName;
    Record.ContentHtml =
        u8("<h1>Executive Summary</h1><p>Village savings groups plan every activity.</p>"
           "<h1>Monitoring, Evaluation, Accountability and Learning Framework for Community Partners</h1>"
           "<p>Quarterly reviews.</p>");
    ProposalId = ProposalRepository().save(Record);
    for (const char* Other : {"Clean water for Nyanza schools", "Solar dryers for fish traders"}) {
      Proposal Extra;
      Extra.Title = u8(Other);
      ProposalRepository().save(Extra);
    }
    main_window::register_main_window();
    Window = new MainWindow(nullptr);
    Window->resize(1400, 900);
    Window->show();
    settle(100);
    Window->main_output_stack->setCurrentIndex(main_window::PROPOSAL_MAKER_PAGE_INDEX);
    settle();
    Screen = qobject_cast<ZozozuviVazazScreen*>(Window->main_output_stack->currentWidget());
    ASSERT_NE(Screen, nullptr);
    ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalId)));
    settle(200);
  }
  static void TearDownTestSuite() {
    delete Window;
    Window = nullptr;
    Screen = nullptr;
    test::end_offline_window_suite(Env);
  }

  // The window at Size, laid out and the side panel's opening split applied.
  static void show_at(QSize Size) {
    Window->resize(Size);
    settle(200);
  }

  static inline test::ScopedEnv* Env = nullptr;
  static inline MainWindow* Window = nullptr;
  static inline ZozozuviVazazScreen* Screen = nullptr;
  static inline std::int64_t ProposalId = 0;
};

// The window sizes the program opens at on a 1400 x 900 and a 1920 x 1080 screen.
const std::vector<QSize>& window_sizes() {
  static const std::vector<QSize> Sizes{
      {int(1400 * main_window::INITIAL_WINDOW_RATIO), int(900 * main_window::INITIAL_WINDOW_RATIO)},
      {int(1920 * main_window::INITIAL_WINDOW_RATIO), int(1080 * main_window::INITIAL_WINDOW_RATIO)}};
  return Sizes;
}

QString size_name(QSize Size) { return QString::number(Size.width()) + u8("x") + QString::number(Size.height()); }
std::string size_text(QSize Size) { return size_name(Size).toStdString(); }

// The tooltip the widget shows when the pointer rests on it, empty when it shows none.
QString tooltip_of(QWidget* Widget) {
  QToolTip::hideText();
  const QPoint At = Widget->rect().center();
  QHelpEvent Help(QEvent::ToolTip, At, Widget->mapToGlobal(At));
  QApplication::sendEvent(Widget, &Help);
  const QString Text = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return Text;
}

// The room a combo box gives its current entry.
int entry_room(QComboBox* Combo) {
  QStyleOptionComboBox Option;
  Option.initFrom(Combo);
  Option.currentText = Combo->currentText();
  Option.currentIcon = Combo->itemIcon(Combo->currentIndex());
  Option.iconSize = Combo->iconSize();
  int Room = Combo->style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, Combo).width();
  if (!Option.currentIcon.isNull()) Room -= Option.iconSize.width() + 4;
  return Room;
}

// The title field shows the title from its first letter whenever the writer is not in it, and
// the whole title as a tooltip when the field is too narrow for it.
TEST_F(ProposalMakerFitTest, TheTitleShowsItsStartAndTheWholeTitleOnHover) {
  for (const QSize Size : window_sizes()) {
    show_at(Size);
    QLineEdit* Title = probe(*Screen).title_input();
    ASSERT_EQ(Title->text(), u8(PROPOSAL_TITLE));
    EXPECT_EQ(Title->cursorPosition(), 0) << size_text(Size);
    EXPECT_EQ(Title->width(), Title->maximumWidth()) << "a long title takes the field's whole width";
    if (Title->fontMetrics().horizontalAdvance(Title->text()) > Title->width() - 20) {
      EXPECT_TRUE(tooltip_of(Title).startsWith(u8(PROPOSAL_TITLE))) << size_text(Size);
    }
  }
  // Typed in and left: the start shows again.
  QLineEdit* Title = probe(*Screen).title_input();
  Title->setFocus();
  Title->end(false);
  probe(*Screen).editor()->setFocus();
  settle();
  EXPECT_EQ(Title->cursorPosition(), 0);
}

// Each list of the header is as wide as its entry needs, up to its maximum; an entry wider than
// that ends in "…" and its tooltip gives the whole entry.
TEST_F(ProposalMakerFitTest, TheHeaderListsShowTheirEntryOrShortenItWithATooltip) {
  for (const QSize Size : window_sizes()) {
    show_at(Size);
    for (QComboBox* Combo : {probe(*Screen).grant_call_combo(), probe(*Screen).ngo_profile_combo(),
                             probe(*Screen).open_proposal_combo()}) {
      const QString Entry = Combo->currentText();
      ASSERT_FALSE(Entry.isEmpty());
      const bool Fits = Combo->fontMetrics().horizontalAdvance(Entry) <= entry_room(Combo);
      EXPECT_TRUE(Fits || Combo->width() == Combo->maximumWidth()) << Entry.toStdString() << " at " << size_text(Size);
      if (!Fits) EXPECT_TRUE(tooltip_of(Combo).startsWith(Entry)) << Entry.toStdString();
      else EXPECT_FALSE(tooltip_of(Combo).startsWith(Entry)) << Entry.toStdString();
    }
  }
}

// The popup of saved proposals shows at least three entries at once.
TEST_F(ProposalMakerFitTest, TheOpenPopupShowsAtLeastThreeRows) {
  show_at(window_sizes().front());
  QComboBox* Combo = probe(*Screen).open_proposal_combo();
  ASSERT_GE(Combo->count(), 3);
  Combo->showPopup();
  QAbstractItemView* List = Combo->view();
  ASSERT_TRUE(test::wait_until([&] { return List->isVisible(); }, 10000));
  int Rows = 0;
  for (int Row = 0; Row < Combo->count(); ++Row)
    if (List->viewport()->rect().contains(List->visualRect(Combo->model()->index(Row, 0)))) ++Rows;
  EXPECT_GE(Rows, 3);
  test::grab_for_review(*List->window(), u8("proposal_maker_fit_"), u8("open_popup"));
  Combo->hidePopup();
}

// The font size box has room for every size it shows: the number never scrolls inside it.
TEST_F(ProposalMakerFitTest, TheFontSizeBoxShowsTheWholeSize) {
  show_at(window_sizes().front());
  QLineEdit* Edit = probe(*Screen).font_size_combo()->lineEdit();
  for (const char* Shown : {"8", "10.5", "12", "15.6", "72", "95.5"}) {
    probe(*Screen).font_size_combo()->setEditText(u8(Shown));
    Edit->setCursorPosition(0);
    Edit->repaint();
    const int Start = Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    Edit->end(false);
    Edit->repaint();
    const int End = Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    EXPECT_EQ(End - Start, Edit->fontMetrics().horizontalAdvance(u8(Shown))) << Shown;
  }
}

// At both window sizes the four tab names of the side panel read whole, inside the panel.
TEST_F(ProposalMakerFitTest, TheSideTabNamesReadWhole) {
  for (const QSize Size : window_sizes()) {
    show_at(Size);
    QTabBar* Bar = probe(*Screen).right_tabs()->tabBar();
    EXPECT_EQ(Bar->elideMode(), Qt::ElideNone) << size_text(Size);
    EXPECT_LE(Bar->tabRect(Bar->count() - 1).right(), Bar->width()) << size_text(Size);
  }
}

// Collapsed to its rail, the panel still names every tab whole at both window sizes, the last one
// and a tab carrying its state too: the rail of the smaller window is shorter than its tabs.
TEST_F(ProposalMakerFitTest, TheCollapsedRailNamesEveryTabWhole) {
  Screen->right_panel().collapse_right_panel(false);
  for (const QSize Size : window_sizes()) {
    show_at(Size);
    QTabBar* Rail = probe(*Screen).right_panel_rail();
    ASSERT_TRUE(Rail->isVisible());
    ASSERT_EQ(Rail->count(), 4);
    EXPECT_TRUE(Rail->tabText(1).contains(u8("(0/4)"))) << Rail->tabText(1).toStdString();
    for (QToolButton* Scroll : Rail->findChildren<QToolButton*>()) EXPECT_FALSE(Scroll->isVisible()) << size_text(Size);
    for (int I = 0; I < Rail->count(); ++I) {
      EXPECT_LT(Rail->tabRect(I).bottom(), Rail->height()) << size_text(Size) << " " << I;
      EXPECT_GT(Rail->tabRect(I).height(), Rail->fontMetrics().horizontalAdvance(Rail->tabText(I))) << size_text(Size);
    }
    test::grab_for_review(*Window, u8("proposal_maker_fit_"), u8("rail_") + size_name(Size));
  }
  Screen->right_panel().expand_right_panel();
}

// Requirements and section names wrap to the panel's width: no sideways scroll bar, and a long
// requirement takes more than one line.
TEST_F(ProposalMakerFitTest, LongRequirementsAndSectionNamesWrap) {
  for (const QSize Size : window_sizes()) {
    show_at(Size);
    probe(*Screen).right_tabs()->setCurrentIndex(probe(*Screen).donor_reqs_tab_index());
    settle();
    QListWidget* Requirements = probe(*Screen).donor_reqs_panel()->list_widget;
    ASSERT_EQ(Requirements->count(), 4);
    EXPECT_FALSE(Requirements->horizontalScrollBar()->isVisible()) << size_text(Size);
    const QRect Long = Requirements->visualItemRect(Requirements->item(1));
    EXPECT_LE(Long.right(), Requirements->viewport()->width()) << size_text(Size);
    EXPECT_GT(Long.height(), 2 * Requirements->fontMetrics().height()) << size_text(Size);

    probe(*Screen).right_tabs()->setCurrentIndex(0);
    settle();
    SectionsListWidget* Sections = probe(*Screen).sections_panel()->list_widget;
    EXPECT_FALSE(Sections->horizontalScrollBar()->isVisible()) << size_text(Size);
    const QString LongName = u8("Monitoring, Evaluation, Accountability and Learning Framework for Community Partners");
    SectionRowWidget* Row = probe(*Screen).sections_panel()->row_widget(LongName);
    ASSERT_NE(Row, nullptr);
    EXPECT_LE(Row->geometry().right(), Sections->viewport()->width()) << size_text(Size);
    EXPECT_GE(Row->name_label->height(), Row->name_label->heightForWidth(Row->name_label->width())) << size_text(Size);
  }
}

// With the side panel open the whole width of the A4 sheet shows at every window size the two
// screens give (the window as it opens and as large as the screen): a pane narrower than the sheet
// lowers the zoom, which the zoom control shows, and a pane wide enough shows the writer's zoom
// again. A zoom the writer asks for is shown as asked, and scrolls sideways when it is wider.
TEST_F(ProposalMakerFitTest, TheWholeSheetShowsBesideTheSidePanel) {
  std::vector<QSize> Sizes = window_sizes();
  Sizes.insert(Sizes.begin() + 1, QSize(1400, 900));
  Sizes.emplace_back(1920, 1080);
  if (probe(*Screen).right_panel_rail()->isVisibleTo(Screen)) Screen->right_panel().expand_right_panel();
  for (const QSize Size : Sizes) {
    show_at(Size);
    ASSERT_FALSE(probe(*Screen).right_panel_rail()->isVisibleTo(Screen));
    ProposalEditor* Editor = probe(*Screen).editor();
    const int Zoom = Editor->zoom_percent();
    EXPECT_LE(Editor->sheet_rect(0).width(), Editor->viewport()->width()) << size_text(Size) << " at " << Zoom << "%";
    EXPECT_FALSE(Editor->horizontalScrollBar()->isVisible()) << size_text(Size);
    EXPECT_EQ(Editor->horizontalScrollBar()->maximum(), 0) << size_text(Size);
    EXPECT_LE(Zoom, editor::ZOOM_DEFAULT_PERCENT) << size_text(Size);
    // The largest whole zoom that fits: one more would be too wide, unless it is the writer's.
    if (Zoom < editor::ZOOM_DEFAULT_PERCENT) {
      // The viewport and the inset the editor keeps to its left for a narrower sheet.
      const double Pane = Editor->viewport()->geometry().right() + 1 - Editor->contentsRect().left();
      EXPECT_GT(editor::PAGE_WIDTH_CM * editor::DOCUMENT_PX_PER_CM * (Zoom + 1) / 100.0, Pane) << size_text(Size);
    }
    EXPECT_EQ(probe(*Screen).zoom_slider()->value(), Zoom) << size_text(Size);
    EXPECT_EQ(probe(*Screen).zoom_reset_button()->text(), QString::number(Zoom) + u8("%")) << size_text(Size);
  }
  // At the narrowest size the writer zooms in: shown as asked; the next change of width fits again.
  show_at(Sizes.front());
  probe(*Screen).editor()->set_zoom_percent(120);
  settle();
  EXPECT_EQ(probe(*Screen).editor()->zoom_percent(), 120);
  EXPECT_GT(probe(*Screen).editor()->horizontalScrollBar()->maximum(), 0);
  show_at(Sizes.back());
  EXPECT_LE(probe(*Screen).editor()->sheet_rect(0).width(), probe(*Screen).editor()->viewport()->width());
  probe(*Screen).editor()->set_zoom_percent(editor::ZOOM_DEFAULT_PERCENT);
  show_at(Sizes.front());
}

// The Close? question when the open proposal cannot be saved, and the status band on a Contents
// page that opens a proposal, at both sizes, for a person to look at.
TEST_F(ProposalMakerFitTest, ReviewTheCloseQuestionAndTheContentsPage) {
  Proposal Record;
  Record.Title = u8("Lakeside clinics 2027");
  Record.ContentHtml = u8("<h1>Contents</h1><p>1. Executive Summary</p><p>2. Budget</p>"
                          "<h1 style=\"page-break-before:always\">Executive Summary</h1><p>Clinics by the lake.</p>"
                          "<h1>Budget</h1><p>Costs.</p>");
  ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalRepository().save(Record))));
  QString Question;
  Window->set_exit_question([&Question](QMessageBox& Box) -> QAbstractButton* {
    Question = Box.text();
    test::grab_for_review(Box, u8("proposal_maker_fit_close_question_"),
                          QString::number(QApplication::primaryScreen()->geometry().width()));
    return nullptr;
  });
  // The window as it opens on both screens, and as large as the screen it is on.
  std::vector<QSize> Sizes = window_sizes();
  Sizes.push_back(QApplication::primaryScreen()->geometry().size());
  for (const QSize Size : Sizes) {
    show_at(Size);
    QTextCursor Caret(probe(*Screen).editor()->document());
    Caret.setPosition(3);
    probe(*Screen).editor()->setTextCursor(Caret);
    // The Contents page that opens the proposal is its first numbered page.
    ASSERT_TRUE(test::wait_until([&] { return probe(*Screen).word_count_label()->text().endsWith(u8(" · Page 1 of 2")); }))
        << probe(*Screen).word_count_label()->text().toStdString();
    test::grab_for_review(*Window, u8("proposal_maker_fit_contents_page_"), size_name(Size));
  }
  Screen->right_panel().collapse_right_panel(false);
  settle(100);
  test::grab_for_review(*Window, u8("proposal_maker_fit_rail_"), size_name(Sizes.back()));
  Screen->right_panel().expand_right_panel(0);
  settle(100);
  test::grab_for_review(*Window, u8("proposal_maker_fit_sections_"), size_name(Sizes.back()));
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    QTextCursor End(probe(*Screen).editor()->document());
    End.movePosition(QTextCursor::End);
    End.insertText(QString(u8("More costs. ")).repeated(2000));
    Window->close();
  }
  EXPECT_EQ(Question, u8("Some changes could not be saved: proposal \u201CLakeside clinics 2027\u201D in the Proposal Maker."));
  EXPECT_TRUE(Window->isVisible());
  Window->set_exit_question({});
  ASSERT_TRUE(Screen->open_saved_proposal(int(ProposalId)));
}

// Not a check: the screen at both sizes, for a person to look at.
TEST_F(ProposalMakerFitTest, ReviewPictures) {
  for (const QSize Size : window_sizes()) {
    show_at(Size);
    for (const int Tab : {0, probe(*Screen).donor_reqs_tab_index()}) {
      probe(*Screen).right_tabs()->setCurrentIndex(Tab);
      settle();
      test::grab_for_review(*Window, u8("proposal_maker_fit_"),
                            (Tab == 0 ? u8("sections_") : u8("donor_reqs_")) + size_name(Size));
    }
  }
}

}  // namespace
}  // namespace qz
