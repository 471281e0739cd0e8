#include "screens/auth/auth_window.h"

#include "constants.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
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
  Label->setStyleSheet(QStringLiteral("color:") + theme::COLORS().at(ColorToken) + QStringLiteral("; background:transparent;"));
  return Label;
}

QWidget* make_brand_panel(QWidget* Parent) {
  auto* Panel = new QWidget(Parent);
  Panel->setObjectName(QStringLiteral("AuthBrandPanel"));
  Panel->setAttribute(Qt::WA_StyledBackground, true);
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
    Label->setAccessibleName(Text);
    Layout->addWidget(Label);
  }
  Layout->addStretch(1);
  return Panel;
}

}  // namespace

AuthWindow::AuthWindow(QWidget* Parent) : QDialog(Parent) {
  using namespace auth_window;
  setWindowTitle(QString::fromUtf8(constants::APP_DISPLAY_NAME));
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);

  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(make_brand_panel(this), 2);

  auto* Page = new QWidget(this);
  Page->setObjectName(QStringLiteral("AuthWelcomePage"));
  auto* PageLayout = new QVBoxLayout(Page);
  PageLayout->setContentsMargins(48, 48, 48, 48);
  PageLayout->setSpacing(12);
  PageLayout->addStretch(1);
  auto* Heading = new QLabel(QStringLiteral("Welcome to ") + QString::fromUtf8(constants::APP_DISPLAY_NAME), Page);
  Heading->setFont(FontManager::create_font(QStringLiteral("large"), true));
  Heading->setWordWrap(true);
  PageLayout->addWidget(Heading);
  auto* Body = new QLabel(QStringLiteral("Your workspace stays on this computer. Continue to open it."), Page);
  Body->setWordWrap(true);
  PageLayout->addWidget(Body);
  ContinueButton = new QPushButton(QStringLiteral("Continue"), Page);
  ContinueButton->setObjectName(QStringLiteral("AuthContinueButton"));
  ContinueButton->setDefault(true);
  ContinueButton->setCursor(Qt::PointingHandCursor);
  qz::connect(ContinueButton, &QPushButton::clicked, this, [this] { on_authenticated(); },
              QStringLiteral("auth_continue"));
  PageLayout->addWidget(ContinueButton, 0, Qt::AlignLeft);
  PageLayout->addStretch(2);
  Layout->addWidget(Page, 3);

  center_on_screen();
}

void AuthWindow::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(Event);
    return;
  }
  // A stray Escape must not end the start-up without asking.
  Event->accept();
  guarded(QStringLiteral("auth_escape"), [this] {
    if (is_quit_confirmed()) reject();
  });
}

bool AuthWindow::is_quit_confirmed() {
  QMessageBox Box(this);
  Box.setIcon(QMessageBox::Question);
  Box.setWindowTitle(QStringLiteral("Quit Quillora?"));
  Box.setText(QStringLiteral("Quit Quillora?"));
  Box.setInformativeText(quit_consequence());
  QPushButton* Quit = Box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  QPushButton* Cancel = Box.addButton(QMessageBox::Cancel);
  Box.setDefaultButton(Quit);
  Box.setEscapeButton(Cancel);
  Box.exec();
  return Box.clickedButton() == Quit;
}

QString AuthWindow::quit_consequence() const {
  return QStringLiteral("You can create your account the next time you open it.");
}

void AuthWindow::on_authenticated() {
  Session = QVariantMap();
  accept();
}

void AuthWindow::center_on_screen() {
  using namespace auth_window;
  QScreen* Screen = screen();
  if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
  if (Screen == nullptr) return;
  const QRect Area = Screen->availableGeometry();
  const int Width = std::max(MIN_WIDTH, std::min(width(), Area.width()));
  const int Height = std::max(MIN_HEIGHT, std::min(height(), Area.height()));
  resize(Width, Height);
  const QPoint Centre = Area.center();
  move(Centre.x() - Width / 2, Centre.y() - Height / 2);
}

}  // namespace qz
