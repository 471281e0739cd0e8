// The real main window on the two screen sizes people use, with a filled-in workspace: the
// Dashboard, the Proposal Maker with its side panel open, Call Intake with its calendar open, the
// Budget page, the profile's editors and the password reset, each as a person sees it.
//
// Not only checks: ReviewPictures keeps the pictures in QZ_SCREENSHOT_DIR. For pictures of a real
// screen run it under Xvfb, once per screen size:
//   xvfb-run -a -s "-screen 0 1400x900x24" env QZ_SCREENSHOT_DIR=/tmp/shots
//     build/tests/test_real_window -platform xcb --gtest_filter='ScreenSizesTest.*'
// (one command).
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/auth/forgot_password_dialog.h"
#include "screens/budget_templates/budget_templates_screen.h"
#include "screens/dashboard/cards.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/grant_call_intake/form.h"
#include "screens/grant_call_intake/screen.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/dialogs_ai_preferences.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "core/auth_service.h"
#include "core/theme.h"
#include "screens/auth/widgets_common.h"
#include "support/proposal_maker_probe.h"
#include "support/wait.h"
#include "support/offline_window.h"
#include "views/main_window.h"
#include "widgets/motion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <cstdlib>
#include <vector>

namespace qz {
namespace {

using test::settle;
using test::u8;

class ScreenSizesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    test::dress_as_the_program_starts();
    MotionFactory::set_reduced_motion(true);
    NGOProfileRepository Profiles;
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = u8("Kisumu Women's Livelihoods and Climate Resilience Network");
    Profile.Mission = u8("We help lakeside women farmers adapt to a changing climate.");
    Profile.FocusAreas = {u8("Climate adaptation"), u8("Livelihoods")};
    Profile.Districts = {u8("Kisumu"), u8("Siaya")};
    Profile.LegalCertificates = {{.CertType = u8("Registration"), .Number = u8("OP.218/051/2004/0123"),
                                  .ExpiryDate = QDate::currentDate().addDays(20)}};
    Profile.TeamMembers = {{.Name = u8("Grace Achieng"), .Role = u8("Executive Director"), .MemberType = u8("Staff"),
                            .Bio = u8("Twenty years in community water and women's savings groups around the lake; "
                                      "she founded the network in 2004 and leads its work with county governments.")},
                           {.Name = u8("Peter Otieno"), .Role = u8("Board Chair"), .MemberType = u8("Board")}};
    Profile.FoundingStory = u8("Began with one borehole in Nyakach and a savings group of twelve women.");
    Profile.Milestones = {{u8("2010"), u8("First 40 village water committees")}};
    Profiles.save(Profile);
    GrantCall Call;
    Call.Title = u8("Resilient Livelihoods Fund 2027 — Smallholder Climate Adaptation Window");
    Call.DonorName = u8("Green Horizons Foundation");
    Call.Status = u8("saved");
    Call.Deadline = QDate::currentDate().addDays(30);
    Call.KeyPoints = u8("Registered community-based organisations working in Kenya, Uganda or Tanzania\n"
                        "Applicants must show three years of audited accounts");
    GrantCallRepository().save(Call);
    Proposal Record;
    Record.Title = u8("Kisumu Lakeside Resilient Livelihoods");
    Record.DonorName = Call.DonorName;
    Record.ContentHtml = u8(
        "<h1>Cover Letter</h1><p>Dear Green Horizons Foundation team,</p><p>On behalf of Kisumu Women's "
        "Livelihoods and Climate Resilience Network, we are pleased to submit this proposal for your "
        "consideration. We welcome the opportunity to partner with you on this initiative and look forward to "
        "your feedback.</p><h1>Executive Summary</h1><p>Village savings groups plan every activity.</p>");
    ProposalRepository().save(Record);
    main_window::register_main_window();
    Window = new MainWindow(nullptr);
    Window->resize(1400, 900);
    Window->show();
    Window->activateWindow();
    settle(100);
    FirstFocus = QApplication::focusWidget();
  }
  static void TearDownTestSuite() {
    delete Window;
    Window = nullptr;
    MotionFactory::set_reduced_motion(std::nullopt);
    test::end_offline_window_suite(Env);
  }

  // The window sizes to look at: the screen's own size under a real display of at least 1400 px,
  // else both sizes people use.
  static std::vector<QSize> sizes() {
    const QSize Screen = QGuiApplication::primaryScreen()->size();
    if (Screen.width() >= 1400) return {Screen};
    return {QSize(1400, 900), QSize(1920, 1080)};
  }
  static void show_page(int Index, QSize Size) {
    Window->move(0, 0);
    Window->resize(Size);
    Window->main_output_stack->setCurrentIndex(Index);
    settle(200);
  }
  // The screen as it shows the window and the given windows over it (a dialog, a popup).
  static void save(const QString& Name, QSize Size, const std::vector<QWidget*>& Over = {}) {
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    QImage Shot(Size, QImage::Format_RGB32);
    Shot.fill(QColor("#3c3f44"));
    QPainter Painter(&Shot);
    Painter.drawPixmap(Window->geometry().topLeft(), Window->grab());
    for (QWidget* W : Over) {
      const QPixmap Picture = W->grab();
      EXPECT_FALSE(Picture.isNull()) << Name.toStdString();
      Painter.drawPixmap(W->geometry().topLeft(), Picture);
    }
    Painter.end();
    if (!Folder.isEmpty()) {
      EXPECT_TRUE(Shot.save(QDir(Folder).filePath(Name + u'_' + QString::number(Size.width()) + u8(".png"))));
    }
  }
  // A dialog of the page, shown centred over the window.
  static void save_dialog(QDialog& Dialog, const QString& Name, QSize Size) {
    Dialog.show();
    settle(100);
    Dialog.move((Size.width() - Dialog.width()) / 2, (Size.height() - Dialog.height()) / 2);
    settle(30);
    save(Name, Size, {&Dialog});
    Dialog.hide();
  }

  static inline test::ScopedEnv* Env = nullptr;
  static inline MainWindow* Window = nullptr;
  // What had the focus once the window came up.
  static inline QPointer<QWidget> FirstFocus;
};

// A left click in the middle of W.
void click(QWidget* W) {
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, W->rect().center());
  settle(30);
}

// The toggle beside the screen title never stands in a square outline, which reads as a picture
// that failed to load: the window opens with no control focused, a click leaves the toggle
// unfocused, and its keyboard focus ring has rounded corners.
TEST_F(ScreenSizesTest, TheNavigationToggleShowsNoSquareOutline) {
  show_page(main_window::DASHBOARD_PAGE_INDEX, QSize(1400, 900));
  QToolButton* Toggle = Window->toolButtonMenuBread;
  ASSERT_TRUE(Toggle->isVisible());
  EXPECT_NE(FirstFocus, Toggle) << "the window came up with the toggle focused";

  for (int Press = 0; Press < 2; ++Press) {
    click(Toggle);
    EXPECT_NE(QApplication::focusWidget(), Toggle) << "after press " << Press;
  }
  Toggle->setFocus(Qt::TabFocusReason);
  settle(30);
  ASSERT_EQ(QApplication::focusWidget(), Toggle);
  const QImage Picture = Window->grab(QRect(Toggle->mapTo(Window, QPoint(0, 0)), Toggle->size())).toImage();
  const QColor Ring(theme::COLORS().at(QStringLiteral("focus_ring")));
  const auto is_ring = [&Ring](QColor Pixel) {
    return std::abs(Pixel.red() - Ring.red()) + std::abs(Pixel.green() - Ring.green()) +
               std::abs(Pixel.blue() - Ring.blue()) < 60;
  };
  const int Right = Picture.width() - 1, Bottom = Picture.height() - 1;
  EXPECT_TRUE(is_ring(Picture.pixelColor(Right / 2, 0))) << "keyboard focus still shows a ring";
  for (const QPoint Corner : {QPoint(0, 0), QPoint(Right, 0), QPoint(0, Bottom), QPoint(Right, Bottom)}) {
    EXPECT_FALSE(is_ring(Picture.pixelColor(Corner))) << Corner.x() << "," << Corner.y();
  }
  Toggle->clearFocus();
}

// The window sizes of the two screens people use: as the window opens on each and as large as
// the screen.
std::vector<QSize> window_sizes() {
  std::vector<QSize> Sizes;
  for (const QSize Screen : {QSize(1400, 900), QSize(1920, 1080)}) {
    Sizes.emplace_back(int(Screen.width() * main_window::INITIAL_WINDOW_RATIO),
                       int(Screen.height() * main_window::INITIAL_WINDOW_RATIO));
    Sizes.push_back(Screen);
  }
  return Sizes;
}

// Whether Label shows its whole text: a one-line label as wide as its text, a wrapping one as tall
// as its lines at its width.
bool reads_whole(const QLabel* Label) {
  if (Label->wordWrap()) return Label->height() >= Label->heightForWidth(Label->width());
  return Label->width() >= Label->sizeHint().width();
}

// At every window size of both screens the Dashboard fits the window: no sideways scroll, every
// card inside the page, and every label of the cards reads whole (a long call title wraps, a
// card's title band is never narrower than its title and action).
TEST_F(ScreenSizesTest, TheDashboardFitsTheWindowWithNothingCut) {
  for (const QSize Size : window_sizes()) {
    show_page(main_window::DASHBOARD_PAGE_INDEX, Size);
    const std::string Where = std::to_string(Size.width()) + "x" + std::to_string(Size.height());
    auto* Dashboard = qobject_cast<DashboardScreen*>(Window->main_output_stack->currentWidget());
    ASSERT_NE(Dashboard, nullptr);
    auto* Scroll = Dashboard->findChild<QScrollArea*>();
    ASSERT_NE(Scroll, nullptr);
    EXPECT_EQ(Scroll->horizontalScrollBar()->maximum(), 0) << Where;
    EXPECT_LE(Scroll->widget()->width(), Scroll->viewport()->width()) << Where;
    for (QWidget* Card : std::initializer_list<QWidget*>{Dashboard->hero_card, Dashboard->completeness_card,
                                                         Dashboard->compliance_card, Dashboard->recent_proposals_card}) {
      if (!Card->isVisible()) continue;
      EXPECT_LE(Card->mapTo(Scroll->widget(), QPoint(Card->width(), 0)).x(), Scroll->viewport()->width()) << Where;
      for (const QLabel* Label : Card->findChildren<QLabel*>()) {
        // The compliance rows' labels give way in a narrow column by design (with a tooltip).
        if (!Label->isVisible() || Label->inherits("qz::ElidedLabel")) continue;
        EXPECT_TRUE(reads_whole(Label)) << Where << ": \"" << Label->text().toStdString() << "\" "
                                        << Label->width() << " of " << Label->sizeHint().width();
      }
    }
  }
}

// Not a check: every screen and dialog named, as a person sees it, for a person to look at.
TEST_F(ScreenSizesTest, ReviewPictures) {
  bool IsSignedUp = false;
  for (const QSize Size : sizes()) {
    show_page(main_window::DASHBOARD_PAGE_INDEX, Size);
    save(u8("dashboard"), Size);

    // The content header with the toggle reached by Tab: a rounded ring round the cross.
    Window->toolButtonMenuBread->setFocus(Qt::TabFocusReason);
    settle(50);
    save(u8("content_header_focused"), Size);
    Window->toolButtonMenuBread->clearFocus();

    show_page(main_window::PROPOSAL_MAKER_PAGE_INDEX, Size);
    auto* Maker = qobject_cast<ZozozuviVazazScreen*>(Window->main_output_stack->currentWidget());
    ASSERT_NE(Maker, nullptr);
    if (test::probe(*Maker).right_panel_rail()->isVisibleTo(Maker)) Maker->right_panel().expand_right_panel();
    settle(200);
    save(u8("proposal_maker"), Size);

    show_page(main_window::BUDGET_TEMPLATES_PAGE_INDEX, Size);
    save(u8("budget"), Size);

    show_page(main_window::GRANT_CALL_INTAKE_PAGE_INDEX, Size);
    auto* Intake = qobject_cast<GrantCallIntakeScreen*>(Window->main_output_stack->currentWidget());
    ASSERT_NE(Intake, nullptr);
    Intake->add_blank_call();
    settle(200);
    GrantCallForm* Form = Intake->current_form();
    ASSERT_NE(Form, nullptr);
    QDateEdit* Deadline = Form->deadline_date_edit;
    // A press on the field's arrow, as a person opens the calendar.
    QTest::mousePress(Deadline, Qt::LeftButton, Qt::NoModifier, QPoint(Deadline->width() - 6, Deadline->height() / 2));
    settle(100);
    QCalendarWidget* Calendar = Deadline->calendarWidget();
    ASSERT_NE(Calendar, nullptr);
    if (Calendar->window()->isVisible()) {
      save(u8("call_intake_calendar"), Size, {Calendar->window()});
      Calendar->window()->hide();
    }

    show_page(main_window::NGO_PROFILE_PAGE_INDEX, Size);
    const NGOProfile Profile = NGOProfileRepository().get_or_create();
    using ngo_profile_dialogs::CardDialog;
    for (const CardDialog Kind : {CardDialog::HistoryApproach, CardDialog::Team, CardDialog::Geography, CardDialog::AIPreferences}) {
      std::unique_ptr<QDialog> Dialog = ngo_profile_dialogs::make_card_dialog(Kind, Profile, Window);
      ASSERT_NE(Dialog, nullptr);
      if (auto* Geography = dynamic_cast<GeographyDialog*>(Dialog.get())) {
        Geography->district_combo->setEditText(u8("Kisumu"));
        Geography->add_district_button->click();
      }
      if (auto* Preferences = dynamic_cast<AIPreferencesDialog*>(Dialog.get())) {
        Preferences->rail->setCurrentRow(3);
      }
      save_dialog(*Dialog, ngo_profile_dialogs::dialog_class_name(Kind), Size);
    }

    if (!IsSignedUp) {
      ASSERT_TRUE(auth_widgets::account_service()
                      .sign_up(u8("Ana Lopez"), u8("ana@example.org"), u8("+254 700 000000"), u8("Kenya"),
                               u8("Helping Hands"), u8("long pass 42"))
                      .Success);
      IsSignedUp = true;
    }
    ForgotPasswordDialog Reset(u8("ana@example.org"), Window);
    Reset.show();
    settle(50);
    Reset.online_tab()->on_send_clicked();
    test::poll_until([&Reset] { return Reset.online_tab()->send_button_->isEnabled(); });
    settle(100);
    save_dialog(Reset, u8("reset_offline"), Size);
  }
}

}  // namespace
}  // namespace qz
