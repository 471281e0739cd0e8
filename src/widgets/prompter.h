#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace qz {

// Every modal question a screen asks (message boxes, a line of text, a file to save, a popup
// menu) goes through one prompter, so the questions can be answered without a person: tests put
// their own prompter in place of the interactive one. Every box shows its texts as plain text
// (they quote file names, error reasons and what users typed); only ask() may be told otherwise.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void information(QWidget* Parent, const QString& Title, const QString& Text);
  // The button that closed the box; NoButton when it was closed without one.
  virtual QMessageBox::StandardButton warning(QWidget* Parent, const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons = QMessageBox::Ok);
  // Qt's question box with Buttons and no default button; NoButton when closed without one.
  virtual QMessageBox::StandardButton question(QWidget* Parent, const QString& Title, const QString& Text,
                                               QMessageBox::StandardButtons Buttons = QMessageBox::Yes |
                                                                                     QMessageBox::No);
  // A question box with Buttons and DefaultButton as the default: for a question whose safe
  // answer is the one Return gives.
  virtual QMessageBox::StandardButton question_with_default(QWidget* Parent, const QString& Title,
                                                            const QString& Text, QMessageBox::StandardButtons Buttons,
                                                            QMessageBox::StandardButton DefaultButton);
  virtual void critical(QWidget* Parent, const QString& Title, const QString& Text, const QString& DetailedText = {});
  // A box with the given buttons in this order; the index of the button clicked, -1 for none.
  virtual int choose(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
                     const std::vector<std::pair<QString, QMessageBox::ButtonRole>>& Buttons);
  // A box with an icon, the given standard buttons and a check box labelled CheckLabel: the
  // button that closed it (NoButton when none did) and whether the box was ticked.
  virtual std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget* Parent, QMessageBox::Icon Icon,
                                                                          const QString& Title, const QString& Text,
                                                                          QMessageBox::StandardButtons Buttons,
                                                                          const QString& CheckLabel);
  // The entered text, or none when the user cancelled.
  virtual std::optional<QString> get_text(QWidget* Parent, const QString& Title, const QString& Label,
                                          const QString& Text = {});
  // The chosen path, empty when the user cancelled.
  virtual QString get_save_file_name(QWidget* Parent, const QString& Caption, const QString& Directory,
                                     const QString& Filter);
  // The chosen existing file, empty when the user cancelled.
  virtual QString get_open_file_name(QWidget* Parent, const QString& Caption, const QString& Directory,
                                     const QString& Filter);
  // The chosen existing files in the order given, empty when the user cancelled.
  virtual QStringList get_open_file_names(QWidget* Parent, const QString& Caption, const QString& Directory,
                                          const QString& Filter);
  // A whole number from Minimum to Maximum, or none when the user cancelled.
  virtual std::optional<int> get_int(QWidget* Parent, const QString& Title, const QString& Label, int Value,
                                     int Minimum, int Maximum);
  // The entry chosen from Menu shown at At, or nullptr.
  virtual QAction* exec_menu(QMenu* Menu, const QPoint& At);
  // Runs a prepared dialog modally; its result code (QDialog::Accepted or Rejected).
  virtual int exec_dialog(QDialog& Dialog);

  // A box with every part a question may need: informative and detailed text, labelled or
  // standard buttons (Standard other than NoButton adds the toolkit's own button), and which
  // button Enter and Escape press (-1: the toolkit's choice). The index of the button clicked,
  // -1 for none.
  struct BoxButton {
    QString Label;
    QMessageBox::ButtonRole Role = QMessageBox::AcceptRole;
    QMessageBox::StandardButton Standard = QMessageBox::NoButton;
  };
  struct Box {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    QString Text;
    QString InformativeText;
    QString DetailedText;
    std::vector<BoxButton> Buttons;
    int DefaultIndex = -1;
    int EscapeIndex = -1;
    // Text and informative text shown as written, never read as rich text (they may quote a
    // file's own words). False only for a text built as markup with every outside part escaped.
    bool IsPlainText = true;
  };
  virtual int ask(QWidget* Parent, const Box& Question);
};

namespace prompter {
// The prompter in force: the interactive one unless another was put in place.
Prompter& current();
// Puts Replacement in force; an empty pointer brings back the interactive prompter.
void set_current(std::shared_ptr<Prompter> Replacement);

// The look every message box of the program shares, applied last, once its texts are set: the
// theme's surface and text colours and the default button in the accent, whatever window it
// opens over. The informative text takes the main text's format, so a box set to plain text shows
// both texts as written, and reads on one line as long as the main text would. Its size stays
// Qt's: the box wraps a long text to fit the screen it opens on, which a fixed width of the box
// or of a label would stop.
void style_message_box(QMessageBox& Box);
// The box ask() runs for Question, styled and not yet shown.
std::unique_ptr<QMessageBox> build_box(QWidget* Parent, const Prompter::Box& Question);
}  // namespace prompter

}  // namespace qz
