#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QWidget;

// The main window's Help menu (how-to page, About, Contact us) and its two small dialogs.
// Nothing here needs a network: the how-to page and the support mail are handed to the
// desktop's browser and mail handler.
namespace qz::help_menu {

// The ellipses are the single character U+2026.
inline const QString HELP_MENU_TITLE = QStringLiteral("&Help");
inline const QString HOW_TO_ACTION_TEXT = QStringLiteral("How to\u2026");
inline const QString CONTACT_ACTION_TEXT = QStringLiteral("Contact us\u2026");
inline constexpr int DIALOG_MIN_WIDTH = 380;

// "About " and the display name, no ellipsis: the About entry and the About dialog's title.
const QString& ABOUT_ACTION_TEXT();
// The notice on the local AI runtime, the About dialog's last text line.
const QString& THIRD_PARTY_NOTICE();

// Appends a Help menu to Window's menu bar and returns it. Call once per window: a second
// call appends a second menu.
QMenu* install_help_menu(QMainWindow* Window);
// Opens the how-to page in the desktop's default browser; a failure is not reported.
void open_how_to_page();

}  // namespace qz::help_menu

namespace qz {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* Parent = nullptr);

  QLabel* version_label = nullptr;
};

class ContactDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ContactDialog(QWidget* Parent = nullptr);

  // Puts the bare support address on the clipboard and confirms with a toast.
  void copy_email();
  // Asks the desktop's mail handler for a new mail to support with a prepared subject and body.
  void write_email();

  QLabel* email_label = nullptr;
  QPushButton* copy_button = nullptr;
  QPushButton* write_button = nullptr;
};

}  // namespace qz
