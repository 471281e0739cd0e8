#include "widgets/prompter.h"

#include <QDialog>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace qz {
namespace {

// Every box shows its text as written: the texts quote file names, error reasons and what users
// typed, and rich-text rendering would turn a name such as "<b>x</b>" into markup.
void make_plain(QMessageBox& Box) { Box.setTextFormat(Qt::PlainText); }

// A box with the standard Buttons, the first accepting one as the default, as the toolkit's own
// static boxes have; the button that closed it, Cancel when none did.
QMessageBox::StandardButton standard_box(QMessageBox::Icon Icon, QWidget* Parent, const QString& Title,
                                         const QString& Text, QMessageBox::StandardButtons Buttons) {
  QMessageBox Box(Icon, Title, Text, QMessageBox::NoButton, Parent);
  make_plain(Box);
  for (uint Mask = QMessageBox::FirstButton; Mask <= QMessageBox::LastButton; Mask <<= 1) {
    if ((uint(Buttons) & Mask) == 0) continue;
    QPushButton* Button = Box.addButton(static_cast<QMessageBox::StandardButton>(Mask));
    if (Box.defaultButton() == nullptr && Box.buttonRole(Button) == QMessageBox::AcceptRole) Box.setDefaultButton(Button);
  }
  if (Box.exec() == -1) return QMessageBox::Cancel;
  return Box.standardButton(Box.clickedButton());
}

}  // namespace

void Prompter::information(QWidget* Parent, const QString& Title, const QString& Text) {
  standard_box(QMessageBox::Information, Parent, Title, Text, QMessageBox::Ok);
}

QMessageBox::StandardButton Prompter::warning(QWidget* Parent, const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons) {
  return standard_box(QMessageBox::Warning, Parent, Title, Text, Buttons);
}

QMessageBox::StandardButton Prompter::question(QWidget* Parent, const QString& Title, const QString& Text,
                                               QMessageBox::StandardButtons Buttons) {
  return standard_box(QMessageBox::Question, Parent, Title, Text, Buttons);
}

QMessageBox::StandardButton Prompter::question_with_default(QWidget* Parent, const QString& Title,
                                                           const QString& Text, QMessageBox::StandardButtons Buttons,
                                                           QMessageBox::StandardButton DefaultButton) {
  QMessageBox Box(QMessageBox::Question, Title, Text, Buttons, Parent);
  make_plain(Box);
  Box.setDefaultButton(DefaultButton);
  return static_cast<QMessageBox::StandardButton>(Box.exec());
}

void Prompter::critical(QWidget* Parent, const QString& Title, const QString& Text, const QString& DetailedText) {
  QMessageBox Box(QMessageBox::Critical, Title, Text, QMessageBox::Ok, Parent);
  make_plain(Box);
  if (!DetailedText.isEmpty()) Box.setDetailedText(DetailedText);
  Box.exec();
}

int Prompter::choose(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
                     const std::vector<std::pair<QString, QMessageBox::ButtonRole>>& Buttons) {
  QMessageBox Box(Icon, Title, Text, QMessageBox::NoButton, Parent);
  make_plain(Box);
  std::vector<QAbstractButton*> Added;
  for (const auto& [Label, Role] : Buttons) Added.push_back(Box.addButton(Label, Role));
  Box.exec();
  for (std::size_t I = 0; I < Added.size(); ++I)
    if (Box.clickedButton() == Added[I]) return int(I);
  return -1;
}

int Prompter::ask(QWidget* Parent, const Box& Question) {
  QMessageBox MessageBox(Question.Icon, Question.Title, Question.Text, QMessageBox::NoButton, Parent);
  const Qt::TextFormat Format = Question.IsPlainText ? Qt::PlainText : Qt::RichText;
  MessageBox.setTextFormat(Format);
  if (!Question.InformativeText.isEmpty()) {
    MessageBox.setInformativeText(Question.InformativeText);
    // The box gives its informative label no format of its own.
    if (auto* Informative = MessageBox.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      Informative->setTextFormat(Format);
  }
  if (!Question.DetailedText.isEmpty()) MessageBox.setDetailedText(Question.DetailedText);
  std::vector<QAbstractButton*> Added;
  for (const BoxButton& Button : Question.Buttons) {
    if (Button.Standard != QMessageBox::NoButton) {
      Added.push_back(MessageBox.addButton(Button.Standard));
    } else {
      Added.push_back(MessageBox.addButton(Button.Label, Button.Role));
    }
  }
  const auto In = [&Added](int Index) { return Index >= 0 && std::size_t(Index) < Added.size(); };
  if (In(Question.DefaultIndex)) MessageBox.setDefaultButton(qobject_cast<QPushButton*>(Added[std::size_t(Question.DefaultIndex)]));
  if (In(Question.EscapeIndex)) MessageBox.setEscapeButton(Added[std::size_t(Question.EscapeIndex)]);
  MessageBox.exec();
  for (std::size_t I = 0; I < Added.size(); ++I) {
    if (MessageBox.clickedButton() == Added[I]) return int(I);
  }
  return -1;
}

std::pair<QMessageBox::StandardButton, bool> Prompter::ask_with_check_box(QWidget* Parent, QMessageBox::Icon Icon,
                                                                        const QString& Title, const QString& Text,
                                                                        QMessageBox::StandardButtons Buttons,
                                                                        const QString& CheckLabel) {
  QMessageBox Box(Icon, Title, Text, Buttons, Parent);
  make_plain(Box);
  auto* Check = new QCheckBox(CheckLabel);
  Box.setCheckBox(Check);
  const auto Answer = static_cast<QMessageBox::StandardButton>(Box.exec());
  return {Answer, Check->isChecked()};
}

std::optional<QString> Prompter::get_text(QWidget* Parent, const QString& Title, const QString& Label,
                                          const QString& Text) {
  bool IsAccepted = false;
  const QString Entered = QInputDialog::getText(Parent, Title, Label, QLineEdit::Normal, Text, &IsAccepted);
  if (!IsAccepted) return std::nullopt;
  return Entered;
}

QString Prompter::get_save_file_name(QWidget* Parent, const QString& Caption, const QString& Directory,
                                     const QString& Filter) {
  return QFileDialog::getSaveFileName(Parent, Caption, Directory, Filter);
}

QString Prompter::get_open_file_name(QWidget* Parent, const QString& Caption, const QString& Directory,
                                     const QString& Filter) {
  return QFileDialog::getOpenFileName(Parent, Caption, Directory, Filter);
}

QStringList Prompter::get_open_file_names(QWidget* Parent, const QString& Caption, const QString& Directory,
                                          const QString& Filter) {
  return QFileDialog::getOpenFileNames(Parent, Caption, Directory, Filter);
}

std::optional<int> Prompter::get_int(QWidget* Parent, const QString& Title, const QString& Label, int Value,
                                     int Minimum, int Maximum) {
  bool IsAccepted = false;
  const int Chosen = QInputDialog::getInt(Parent, Title, Label, Value, Minimum, Maximum, 1, &IsAccepted);
  if (!IsAccepted) return std::nullopt;
  return Chosen;
}

QAction* Prompter::exec_menu(QMenu* Menu, const QPoint& At) { return Menu->exec(At); }

int Prompter::exec_dialog(QDialog& Dialog) { return Dialog.exec(); }

namespace prompter {
namespace {
std::shared_ptr<Prompter>& slot() {
  static std::shared_ptr<Prompter> Current = std::make_shared<Prompter>();
  return Current;
}
}  // namespace

Prompter& current() { return *slot(); }

void set_current(std::shared_ptr<Prompter> Replacement) {
  slot() = Replacement ? std::move(Replacement) : std::make_shared<Prompter>();
}
}  // namespace prompter

}  // namespace qz
