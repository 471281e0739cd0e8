/*
 * Builds a window's Help menu and the two modal dialogs it opens, and hands web and mail addresses
 * to the desktop. Each entry's triggered signal runs a small lambda: the how-to entry opens its
 * page at once, while the other two create a fresh dialog, run it until it closes and delete it.
 * Dialog texts and the prepared mail take the name and version from the same helpers, so they
 * agree everywhere. Colours and font sizes are looked up while a label is being built.
 */
#include "widgets/help_menu.h"

#include "constants.h"
#include "core/ai_model_manager.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "utils/html.h"
#include "widgets/feedback.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qz::help_menu {

namespace {

QString display_name() { return QString::fromUtf8(constants::APP_DISPLAY_NAME); }

QString version_line() { return QStringLiteral("Version ") + QString::fromUtf8(constants::APP_VERSION); }

// Returns the bare number; the callers append "px" themselves when they put it into a style sheet.
QString tier_px(const QString& Tier) { return QString::number(font_manager::FONTS().at(Tier)); }

// The label is created without a parent: adding it to the dialog's layout gives it one, and with
// that an owner that deletes it. The colour and size are written into the style text here, so a
// label already built does not follow later changes of the theme tables by itself.
QLabel* title_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setStyleSheet(QStringLiteral("font-weight:600; font-size:") + tier_px(QStringLiteral("large")) +
                       QStringLiteral("px; color:") + theme::COLORS().at(QStringLiteral("text")) + QStringLiteral(";"));
  return Label;
}

QLabel* muted_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  // Lets the longer notices break into lines at the dialog's width instead of stretching the
  // dialog to fit them on one.
  Label->setWordWrap(true);
  Label->setStyleSheet(QStringLiteral("color:") + theme::COLORS().at(QStringLiteral("text_muted")) +
                       QStringLiteral("; font-size:") + tier_px(QStringLiteral("small")) + QStringLiteral("px;"));
  return Label;
}

// Mail-address encoding: UTF-8 bytes, unreserved characters and "/" kept, everything else as
// "%XX" in upper case (a blank is %20, never "+").
QString mail_encode(const QString& Text) {
  // Encoding "&" as %26 keeps a value from ending its field early in the mail address, and a line
  // break becomes %0A. The encoded bytes are plain ASCII, so reading them as Latin-1 loses
  // nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(Text, QByteArrayLiteral("/")));
}

template <class Dialog>
void run_dialog(QMainWindow* Window) {
  // Held by a guarded pointer: the window may close (and delete its children) during exec().
  QPointer<Dialog> Shown = new Dialog(Window);
  // Runs a nested event loop and returns only when the dialog is closed or destroyed, so other
  // events of the program are handled in the meantime.
  Shown->exec();
  // If the window took the dialog with it, the pointer is null by now and the delete does nothing.
  // Otherwise this is what keeps closed dialogs from piling up as hidden children of the window.
  delete Shown.data();
}

}  // namespace

const QString& ABOUT_ACTION_TEXT() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static const QString Text = QStringLiteral("About ") + display_name();
  return Text;
}

const QString& THIRD_PARTY_NOTICE() {
  static const QString Text = QString::fromUtf8(ai_model_manager::AI_ASSISTANT_PUBLIC_NAME) +
                              QStringLiteral(" writes on this computer through the Ollama runtime (MIT License).");
  return Text;
}

// Window must not be null. The menu belongs to the menu bar, which Qt creates if the window has
// none yet; the actions belong to Window, so they outlive the menu if it is deleted on its own.
QMenu* install_help_menu(QMainWindow* Window) {
  QMenu* Menu = Window->menuBar()->addMenu(HELP_MENU_TITLE);

  // NoRole everywhere: on macOS the default heuristic would move "About ..." into the
  // application menu and leave Help with two entries.
  auto* HowTo = new QAction(HOW_TO_ACTION_TEXT, Window);
  HowTo->setMenuRole(QAction::NoRole);
  HowTo->setToolTip(QStringLiteral("Videos and articles on using Quillora, in your browser"));
  qz::connect(HowTo, &QAction::triggered, Window, [] { open_how_to_page(); }, QStringLiteral("How to"));
  Menu->addAction(HowTo);

  Menu->addSeparator();

  auto* About = new QAction(ABOUT_ACTION_TEXT(), Window);
  About->setMenuRole(QAction::NoRole);
  // A new dialog is built at each trigger, so it picks up the colours and font sizes that hold at
  // that moment.
  qz::connect(About, &QAction::triggered, Window, [Window] { run_dialog<AboutDialog>(Window); }, QStringLiteral("About"));
  Menu->addAction(About);

  auto* Contact = new QAction(CONTACT_ACTION_TEXT, Window);
  Contact->setMenuRole(QAction::NoRole);
  qz::connect(Contact, &QAction::triggered, Window, [Window] { run_dialog<ContactDialog>(Window); },
              QStringLiteral("Contact us"));
  Menu->addAction(Contact);

  return Menu;
}

void open_how_to_page() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(constants::HOW_TO_URL))); }

}  // namespace qz::help_menu

namespace qz {

using namespace help_menu;

AboutDialog::AboutDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(ABOUT_ACTION_TEXT());
  setMinimumWidth(DIALOG_MIN_WIDTH);

  // A layout installed on the dialog makes the dialog the parent of each widget added to it, which
  // is why none of them is given a parent below.
  auto* Layout = new QVBoxLayout(this);
  Layout->setSpacing(6);
  Layout->addWidget(title_label(display_name()));
  Layout->addWidget(new QLabel(QString::fromUtf8(constants::APP_TAGLINE)));
  version_label = new QLabel(version_line());
  Layout->addWidget(version_label);
  Layout->addSpacing(8);
  Layout->addWidget(muted_label(QString::fromUtf8(constants::APP_COPYRIGHT)));
  Layout->addWidget(muted_label(THIRD_PARTY_NOTICE()));

  // The standard Close button has the reject role, so a click arrives as "rejected", which ends
  // exec().
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  qz::connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);
}

ContactDialog::ContactDialog(QWidget* Parent) : QDialog(Parent) {
  const QString Title = QStringLiteral("Contact us");
  const QString Email = QString::fromUtf8(constants::SUPPORT_EMAIL);
  setWindowTitle(Title);
  setMinimumWidth(DIALOG_MIN_WIDTH);

  auto* Layout = new QVBoxLayout(this);
  Layout->setSpacing(6);
  Layout->addWidget(title_label(Title));
  Layout->addWidget(muted_label(QStringLiteral(
      "Write to us with your questions or to report a problem, and include the version shown below "
      "so that we can help you faster.")));

  // The link's own target is never opened: activating it runs write_email, which adds the
  // subject and body.
  email_label = new QLabel(QStringLiteral("<a href=\"") + html::escape(QStringLiteral("mailto:") + Email) +
                           QStringLiteral("\">") + html::escape(Email) + QStringLiteral("</a>"));
  email_label->setTextFormat(Qt::RichText);
  // If the label opened links itself, it would not emit linkActivated and write_email would never
  // run from the link.
  email_label->setOpenExternalLinks(false);
  // Makes the address selectable with the mouse, and the link usable by keyboard as well as by
  // mouse.
  email_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  qz::connect(email_label, &QLabel::linkActivated, this, [this] { write_email(); }, QStringLiteral("Write email"));
  Layout->addWidget(email_label);

  Layout->addWidget(muted_label(version_line()));

  auto* Buttons = new QDialogButtonBox();
  copy_button = new QPushButton(QStringLiteral("Copy email"));
  qz::connect(copy_button, &QPushButton::clicked, this, [this] { copy_email(); }, QStringLiteral("Copy email"));
  // A button with the action role triggers neither "accepted" nor "rejected", so copying leaves
  // the dialog open too.
  Buttons->addButton(copy_button, QDialogButtonBox::ActionRole);
  write_button = new QPushButton(QStringLiteral("Write email"));
  // Pressing Enter in the dialog triggers this button unless another button has the focus.
  write_button->setDefault(true);
  qz::connect(write_button, &QPushButton::clicked, this, [this] { write_email(); }, QStringLiteral("Write email"));
  Buttons->addButton(write_button, QDialogButtonBox::AcceptRole);
  Buttons->addButton(QDialogButtonBox::Close);
  // "accepted" stays unconnected: writing a mail leaves the dialog open.
  qz::connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);
}

void ContactDialog::copy_email() {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(constants::SUPPORT_EMAIL));
  feedback::show_toast(this, QStringLiteral("Email address copied."));
}

// Reached from both the link and the button. With the name "App" and the version "1.2", the
// subject is sent as "App%20support" and the body as "%0A%0A--%0AApp%20Version%201.2": empty lines
// for the user's text, then a signature naming the program and its version.
void ContactDialog::write_email() {
  const QString Subject = display_name() + QStringLiteral(" support");
  const QString Body = QStringLiteral("\n\n--\n") + display_name() + QStringLiteral(" ") + version_line();
  // Only the two values are encoded. The "?", "=" and "&" between the fields must stay literal, or
  // the mail handler could not tell the fields apart.
  const QString Address = QStringLiteral("mailto:") + QString::fromUtf8(constants::SUPPORT_EMAIL) +
                          QStringLiteral("?subject=") + mail_encode(Subject) + QStringLiteral("&body=") +
                          mail_encode(Body);
  QDesktopServices::openUrl(QUrl(Address));
}

}  // namespace qz
