#include "widgets/prompter.h"

#include <QDialog>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace qz {

void Prompter::information(QWidget* Parent, const QString& Title, const QString& Text) {
  QMessageBox::information(Parent, Title, Text);
}

QMessageBox::StandardButton Prompter::warning(QWidget* Parent, const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons) {
  return QMessageBox::warning(Parent, Title, Text, Buttons);
}

QMessageBox::StandardButton Prompter::question(QWidget* Parent, const QString& Title, const QString& Text,
                                               QMessageBox::StandardButtons Buttons) {
  return QMessageBox::question(Parent, Title, Text, Buttons);
}

QMessageBox::StandardButton Prompter::question_with_default(QWidget* Parent, const QString& Title,
                                                           const QString& Text, QMessageBox::StandardButtons Buttons,
                                                           QMessageBox::StandardButton DefaultButton) {
  QMessageBox Box(QMessageBox::Question, Title, Text, Buttons, Parent);
  Box.setTextFormat(Qt::PlainText);
  Box.setDefaultButton(DefaultButton);
  return static_cast<QMessageBox::StandardButton>(Box.exec());
}

void Prompter::critical(QWidget* Parent, const QString& Title, const QString& Text, const QString& DetailedText) {
  QMessageBox Box(QMessageBox::Critical, Title, Text, QMessageBox::Ok, Parent);
  if (!DetailedText.isEmpty()) Box.setDetailedText(DetailedText);
  Box.exec();
}

int Prompter::choose(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
                     const std::vector<std::pair<QString, QMessageBox::ButtonRole>>& Buttons) {
  QMessageBox Box(Icon, Title, Text, QMessageBox::NoButton, Parent);
  std::vector<QAbstractButton*> Added;
  for (const auto& [Label, Role] : Buttons) Added.push_back(Box.addButton(Label, Role));
  Box.exec();
  for (std::size_t I = 0; I < Added.size(); ++I)
    if (Box.clickedButton() == Added[I]) return int(I);
  return -1;
}

int Prompter::ask(QWidget* Parent, const Box& Question) {
  QMessageBox MessageBox(Question.Icon, Question.Title, Question.Text, QMessageBox::NoButton, Parent);
  if (Question.IsPlainText) MessageBox.setTextFormat(Qt::PlainText);
  if (!Question.InformativeText.isEmpty()) MessageBox.setInformativeText(Question.InformativeText);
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
