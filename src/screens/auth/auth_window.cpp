/*
 * Runs the sign-in dialog, from choosing its first page to handing over a session. The constructor
 * registers the pages, builds the brand panel beside the stack, connects the page signals and then
 * asks the account service which page comes first. From there signals drive everything: a page
 * either asks for the other one or reports success, which copies the session and accepts the
 * dialog. Escape takes a separate path through a question.
 */
#include "screens/auth/auth_window.h"

#include "constants.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/theme.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/signup_screen.h"
#include "screens/auth/widgets_common.h"
#include "widgets/prompter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qz {
namespace {

const char* const BRAND_POINTS[] = {
    "Works offline after this one-time setup",
    "Your proposals stay on this computer",
    "AI writing help runs on your own machine",
};

QLabel* brand_label(const QString& Text, const QFont& Font, const QString& ColorToken, QWidget* Parent) {
  auto* Label = new QLabel(Text, Parent);
  Label->setWordWrap(true);
  Label->setFont(Font);
  // The transparent background lets the panel's own colour show behind the text.
  Label->setStyleSheet(QStringLiteral("color:") + theme::COLORS().at(ColorToken) + QStringLiteral("; background:transparent;"));
  return Label;
}

QWidget* make_brand_panel(QWidget* Parent) {
  auto* Panel = new QWidget(Parent);
  Panel->setObjectName(QStringLiteral("AuthBrandPanel"));
  Panel->setAttribute(Qt::WA_StyledBackground, true);
  // The selector names the panel's object, so the fill applies to the panel and is not inherited
  // as a rule by its labels. The object name set above must match it.
  Panel->setStyleSheet(QStringLiteral("#AuthBrandPanel { background:") + theme::COLORS().at(QStringLiteral("hero")) +
                       QStringLiteral("; }"));
  Panel->setMinimumWidth(240);
  auto* Layout = new QVBoxLayout(Panel);
  Layout->setContentsMargins(32, 40, 32, 32);
  Layout->setSpacing(8);
  Layout->addWidget(brand_label(QString::fromUtf8(constants::APP_DISPLAY_NAME),
                                FontManager::create_font(QStringLiteral("large"), true), QStringLiteral("on_accent"), Panel));
  Layout->addWidget(brand_label(QString::fromUtf8(constants::APP_TAGLINE), FontManager::create_font(QStringLiteral("medium")),
                                QStringLiteral("accent_soft"), Panel));
  Layout->addSpacing(32);
  for (const char* Point : BRAND_POINTS) {
    const QString Text = QString::fromUtf8(Point);
    QLabel* Label = brand_label(QStringLiteral("\u2713  ") + Text, FontManager::create_font(QStringLiteral("small")),
                                QStringLiteral("on_accent"), Panel);
    // Gives assistive tools the sentence without the check mark that the visible text starts with.
    Label->setAccessibleName(Text);
    Layout->addWidget(Label);
  }
  Layout->addStretch(1);
  return Panel;
}

}  // namespace

}  // namespace qz

namespace qz::auth_window {

// Each page is checked separately, so a page registered earlier under the same name is kept and
// only the absent one is added.
void register_pages() {
  if (!ScreenFactory::is_registered(QStringLiteral("SignUp"))) signup_screen::register_screen();
  if (!ScreenFactory::is_registered(QStringLiteral("Login"))) login_screen::register_screen();
}

// The minimum is applied last and wins over the area. A 960x700 window on an 800x600 area becomes
// 800x600; on a 640x480 area at the origin it becomes 720x520 placed at (-41, -21), reaching past
// the edges. QRect::center() rounds down, so a 1920x1080 area has its centre at (959, 539) and a
// 960x700 window goes to (479, 189).
QRect fitted_geometry(const QSize& Current, const QRect& Area) {
  const int Width = std::max(MIN_WIDTH, std::min(Current.width(), Area.width()));
  const int Height = std::max(MIN_HEIGHT, std::min(Current.height(), Area.height()));
  const QPoint Centre = Area.center();
  return {Centre.x() - Width / 2, Centre.y() - Height / 2, Width, Height};
}

}  // namespace qz::auth_window

namespace qz {

AuthWindow::AuthWindow(QWidget* Parent) : QDialog(Parent) {
  using namespace auth_window;
  // Must come before the factory is asked for "SignUp" and "Login" below.
  register_pages();
  setWindowTitle(QString::fromUtf8(constants::APP_DISPLAY_NAME));
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  // This replaces the whole set of window flags, so a button not listed here, such as maximise, is
  // not requested.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);

  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  // Stretch 2 to 3: at 960 wide the panel gets 384 and the stack 576, as far as their minimum
  // sizes allow.
  Layout->addWidget(make_brand_panel(this), 2);
  stack_ = new QStackedWidget(this);
  Layout->addWidget(stack_, 3);
  // The factory must deliver exactly these page classes under these names, since the cast yields
  // null for another type.
  signup_page_ = qobject_cast<SignUpScreen*>(ScreenFactory::create(QStringLiteral("SignUp")));
  login_page_ = qobject_cast<LoginScreen*>(ScreenFactory::create(QStringLiteral("Login")));
  stack_->addWidget(signup_page_);
  stack_->addWidget(login_page_);
  qz::connect(signup_page_, &SignUpScreen::SignedUp, this, [this] { on_authenticated(); }, QStringLiteral("auth_signed_up"));
  qz::connect(signup_page_, &SignUpScreen::SwitchToLoginRequested, this, [this] { show_login(); },
              QStringLiteral("auth_to_login"));
  qz::connect(login_page_, &LoginScreen::SignedIn, this, [this] { on_authenticated(); }, QStringLiteral("auth_signed_in"));
  qz::connect(login_page_, &LoginScreen::CreateAccountRequested, this, [this] { show_signup(); },
              QStringLiteral("auth_to_signup"));
  // Needs the stack and both pages in place, because it may reset and show one of them at once.
  show_initial_page();
  center_on_screen();
}

void AuthWindow::show_initial_page() {
  const QString Gate = auth_widgets::account_service().resolve_gate();
  if (Gate == QLatin1String(auth_service::GATE_SIGNUP)) {
    show_signup();
  } else if (Gate == QLatin1String(auth_service::GATE_LOGIN)) {
    show_login();
  } else {
    // A gate value that is neither sign-up nor login counts as already authenticated. The dialog
    // is then accepted within the constructor, before it is shown.
    on_authenticated();
  }
}

void AuthWindow::show_signup() {
  // The reset comes before the switch, so the page is never shown with what an earlier visit left
  // in it.
  signup_page_->reset();
  stack_->setCurrentWidget(signup_page_);
}

void AuthWindow::show_login() {
  login_page_->reset();
  stack_->setCurrentWidget(login_page_);
}

void AuthWindow::keyPressEvent(QKeyEvent* Event) {
  // QDialog itself rejects on Escape, so that key must not reach the base class; other keys keep
  // their usual dialog behaviour.
  if (Event->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(Event);
    return;
  }
  // A stray Escape must not throw away a half-filled form without asking.
  Event->accept();
  guarded(QStringLiteral("auth_escape"), [this] {
    if (is_quit_confirmed()) reject();
  });
}

bool AuthWindow::is_quit_confirmed() {
  Prompter::Box Box;
  Box.Icon = QMessageBox::Question;
  Box.Title = QStringLiteral("Quit Quillora?");
  Box.Text = QStringLiteral("Quit Quillora?");
  Box.InformativeText = quit_consequence();
  Box.Buttons = {{QStringLiteral("Quit"), QMessageBox::AcceptRole}, {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
  // Both indexes point into Box.Buttons: 0 is Quit, 1 is Cancel. Escape in the question therefore
  // means Cancel, and the comparison with 0 below depends on Quit staying first.
  Box.DefaultIndex = 0;
  Box.EscapeIndex = 1;
  return prompter::current().ask(this, Box) == 0;
}

QString AuthWindow::quit_consequence() const {
  // Only the sign-up page is asked about typed text; the login page gets the same sentence whether
  // or not something was entered.
  if (stack_->currentWidget() == signup_page_) {
    return signup_page_->has_typed_anything() ? QStringLiteral("What you've typed on this page won't be kept.")
                                            : QStringLiteral("You can create your account the next time you open it.");
  }
  return QStringLiteral("You can sign in again the next time you open it.");
}

void AuthWindow::on_authenticated() {
  // Cleared first, so that without a current session the map ends up empty. The copy is finished
  // before accept(), because the caller may read it as soon as the dialog ends.
  session_ = QVariantMap();
  if (const auto Current = auth_widgets::account_service().current_session()) {
    for (auto It = Current->cbegin(); It != Current->cend(); ++It) session_.insert(It.key(), It.value());
  }
  accept();
}

void AuthWindow::center_on_screen() {
  QScreen* Screen = screen();
  if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
  // With no screen at all, the window keeps the size and position it has.
  if (Screen == nullptr) return;
  const QRect Target = auth_window::fitted_geometry(size(), Screen->availableGeometry());
  resize(Target.size());
  move(Target.topLeft());
}

}  // namespace qz
