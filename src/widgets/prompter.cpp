#include "widgets/prompter.h"

#include "core/guarded.h"
#include "core/stylesheet.h"
#include "core/theme.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace qz {
namespace {

// Each button of a built box carries its place among the question's buttons.
constexpr char BUTTON_INDEX_PROPERTY[] = "qz_question_button_index";

// Every box shows its text as written: the texts quote file names, error reasons and what users
// typed, and rich-text rendering would turn a name such as "<b>x</b>" into markup.
void make_plain(QMessageBox& Box) {
  Box.setTextFormat(Qt::PlainText);
  prompter::style_message_box(Box);
}

QString token(const char* Name) { return theme::COLORS().at(QLatin1String(Name)); }

// The widest Qt keeps a box's main text on one line before it wraps it (at most half the screen
// as well), and the widest it lets a box grow on a screen of ScreenWidth: the toolkit's own limits.
#if defined(Q_OS_MACOS)
constexpr int ONE_LINE_LIMIT_PX = 420;
#else
constexpr int ONE_LINE_LIMIT_PX = 500;
#endif
int widest_box(int ScreenWidth) { return ScreenWidth <= 1024 ? ScreenWidth : std::min(ScreenWidth - 480, 1000); }
// The least width of a box's button, its frame and padding included: a short label such as "OK"
// still gets a button of the usual size.
constexpr int BOX_BUTTON_MIN_WIDTH_PX = 96;
// More than a box's margins and the indent beside its icon take.
constexpr int BOX_FRAME_ALLOWANCE_PX = 60;
constexpr char INFORMATIVE_LINE_NAME[] = "qz_informative_line";

// Qt keeps a box's main text on one line while it fits and wraps it beyond, but it always wraps
// the informative text, to the width the main text leaves: a short question squeezes its
// one-sentence consequence into a narrow column. Just before Qt sizes the box (a filter sees the
// show before the box does), the informative text is kept to one line while it is no wider than
// Qt's one-line limit and the box can still grow to hold it, and wrapped beyond, and no button
// may be narrower than its label. No width of the box or of a label is set: Qt sizes the box
// around what its labels and buttons need.
class InformativeLine : public QObject {
 public:
  explicit InformativeLine(QMessageBox& Box) : QObject(&Box) {
    setObjectName(QLatin1String(INFORMATIVE_LINE_NAME));
    Box.installEventFilter(this);
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    return guarded(QStringLiteral("message box: laying out the informative text"), [&] {
             if (Event->type() == QEvent::Show) fit(*static_cast<QMessageBox*>(Watched));
             return false;
           }).value_or(false);
  }

 private:
  static void fit(QMessageBox& Box) {
    keep_buttons_whole(Box);
    auto* Informative = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (Informative == nullptr || Informative->text().isEmpty()) return;
    const QScreen* Screen = Box.screen();
    if (Screen == nullptr) return;
    int Beside = BOX_FRAME_ALLOWANCE_PX;
    if (const auto* Icon = Box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")); Icon != nullptr && !Icon->isHidden())
      Beside += Icon->sizeHint().width();
    const int Room = std::min(ONE_LINE_LIMIT_PX, widest_box(Screen->availableGeometry().width()) - Beside);
    Informative->setWordWrap(false);
    Informative->setWordWrap(Informative->sizeHint().width() > Room);
  }

  // Every button at least BOX_BUTTON_MIN_WIDTH_PX wide and never narrower than its label. A
  // least width in the box's sheet would become each button's own minimum width, which a layout
  // takes over the width the label needs: a box whose short text leaves it narrow squeezed three
  // buttons to that least width and cut their labels. Set here, the minimum also outlasts the
  // sheet being applied again to the details button, which the box adds to its row only as it is
  // shown. Qt then sizes the box around the row of buttons.
  static void keep_buttons_whole(QMessageBox& Box) {
    for (QPushButton* Button : Box.findChildren<QPushButton*>()) {
      Button->setMinimumWidth(std::max({Button->minimumWidth(), Button->sizeHint().width(), BOX_BUTTON_MIN_WIDTH_PX}));
    }
  }
};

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
  const std::unique_ptr<QMessageBox> Built = prompter::build_box(Parent, Question);
  QMessageBox& MessageBox = *Built;
  MessageBox.exec();
  if (MessageBox.clickedButton() == nullptr) return -1;
  const QVariant Index = MessageBox.clickedButton()->property(BUTTON_INDEX_PROPERTY);
  return Index.isValid() ? Index.toInt() : -1;
}

std::unique_ptr<QMessageBox> prompter::build_box(QWidget* Parent, const Prompter::Box& Question) {
  auto Built = std::make_unique<QMessageBox>(Question.Icon, Question.Title, Question.Text, QMessageBox::NoButton, Parent);
  QMessageBox& MessageBox = *Built;
  const Qt::TextFormat Format = Question.IsPlainText ? Qt::PlainText : Qt::RichText;
  MessageBox.setTextFormat(Format);
  if (!Question.InformativeText.isEmpty()) MessageBox.setInformativeText(Question.InformativeText);
  if (!Question.DetailedText.isEmpty()) MessageBox.setDetailedText(Question.DetailedText);
  std::vector<QAbstractButton*> Added;
  for (const Prompter::BoxButton& Button : Question.Buttons) {
    if (Button.Standard != QMessageBox::NoButton) {
      Added.push_back(MessageBox.addButton(Button.Standard));
    } else {
      Added.push_back(MessageBox.addButton(Button.Label, Button.Role));
    }
  }
  const auto In = [&Added](int Index) { return Index >= 0 && std::size_t(Index) < Added.size(); };
  if (In(Question.DefaultIndex)) MessageBox.setDefaultButton(qobject_cast<QPushButton*>(Added[std::size_t(Question.DefaultIndex)]));
  if (In(Question.EscapeIndex)) MessageBox.setEscapeButton(Added[std::size_t(Question.EscapeIndex)]);
  for (std::size_t I = 0; I < Added.size(); ++I) Added[I]->setProperty(BUTTON_INDEX_PROPERTY, int(I));
  prompter::style_message_box(MessageBox);
  return Built;
}

void prompter::style_message_box(QMessageBox& Box) {
  // The box's own sheet, so the look holds over a window whose sheet styles its own children.
  Box.setStyleSheet(
      QStringLiteral("QMessageBox {background-color:") + token("surface") + QStringLiteral(";}") +
      QStringLiteral("QMessageBox QLabel {color:") + token("text") + QStringLiteral(";background:transparent;}") +
      QStringLiteral("QMessageBox QPushButton:default {background-color:") + token("accent") +
      QStringLiteral(";color:") + token("on_accent") + QStringLiteral(";border:1px solid ") + token("accent") +
      QStringLiteral(";}") + QStringLiteral("QMessageBox QPushButton:default:hover {background-color:") +
      token("accent_hover") + QStringLiteral(";}") + QStringLiteral("QMessageBox QPushButton:default:pressed {background-color:") +
      token("accent_pressed") + QStringLiteral(";}") + QStringLiteral("QMessageBox QPushButton:default:focus {border:") +
      QString::number(stylesheet::FOCUS_RING_WIDTH) + QStringLiteral("px solid ") + token("focus_ring_on_accent") +
      QStringLiteral(";}"));
  // The box gives its informative label no format of its own.
  if (auto* Informative = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    Informative->setTextFormat(Box.textFormat());
  if (Box.findChild<QObject*>(QLatin1String(INFORMATIVE_LINE_NAME), Qt::FindDirectChildrenOnly) == nullptr)
    new InformativeLine(Box);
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
