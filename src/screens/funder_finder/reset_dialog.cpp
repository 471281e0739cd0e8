/*
 * Asks for a typed word before a reset goes ahead. The dialog describes the plan in one sentence
 * and keeps its Delete button disabled until the text matches the word. It deletes nothing itself:
 * the caller learns the answer from whether the dialog was accepted or rejected.
 */
#include "screens/funder_finder/reset_dialog.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/funder_finder/funder_finder_screen.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {
namespace {

// Only a count of 1 takes the singular, so zero reads "0 saved fund pages".
QString plural(qsizetype Count, const QString& One, const QString& Many) {
  return funder_finder_screen::fill(Count == 1 ? One : Many, {{QStringLiteral("{count}"), QString::number(Count)}});
}

QLabel* text_label(const QString& Text, const char* Token, bool IsWrapped, QWidget* Parent) {
  auto* Label = new QLabel(Text, Parent);
  // QLabel otherwise guesses the format and could render text that looks like markup.
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(IsWrapped);
  Label->setStyleSheet(QStringLiteral("color:") + theme::COLORS()[QString::fromLatin1(Token)] + QStringLiteral(";"));
  return Label;
}

}  // namespace

namespace reset_dialog {

// All three kinds are named even at zero. One proposal, no draft calls and three pages give "This
// deletes 1 proposal, with its versions and budget, 0 draft calls the Funders screen added and 3
// saved fund pages."
QString describe_plan(const ResetPlan& Plan) {
  const QStringList Phrases{
      plural(Plan.ProposalCount, QStringLiteral("{count} proposal, with its versions and budget"),
             QStringLiteral("{count} proposals, with their versions and budgets")),
      plural(qsizetype(Plan.DraftCallIds.size()), QStringLiteral("{count} draft call the Funders screen added"),
             QStringLiteral("{count} draft calls the Funders screen added")),
      plural(Plan.SavedFileCount, QStringLiteral("{count} saved fund page"), QStringLiteral("{count} saved fund pages"))};
  // Joins all but the last phrase with commas and puts "and" before the last, so a phrase added to
  // the list needs no change here.
  return QStringLiteral("This deletes ") + Phrases.mid(0, Phrases.size() - 1).join(QStringLiteral(", ")) +
         QStringLiteral(" and ") + Phrases.last() + QStringLiteral(".");
}

}  // namespace reset_dialog

StartFreshDialog::StartFreshDialog(const ResetPlan& Plan, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(tr("Start fresh"));
  setModal(true);
  setMinimumWidth(440);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(20, 20, 20, 16);
  Layout->setSpacing(12);

  QLabel* Heading = text_label(tr("Delete proposals and Funders data?"), "text", true, this);
  Heading->setFont(FontManager::create_font(QStringLiteral("medium"), true));
  Layout->addWidget(Heading);
  QLabel* What = text_label(reset_dialog::describe_plan(Plan), "text", true, this);
  What->setObjectName(QStringLiteral("StartFreshWhat"));
  Layout->addWidget(What);
  Layout->addWidget(text_label(tr("Calls you typed or saved, your organisation profile and Settings are kept. "
                                  "A backup of the database is saved first."),
                               "text_muted", true, this));
  QLabel* Prompt = text_label(
      funder_finder_screen::fill(tr("Type \"{word}\" to confirm."), {{QStringLiteral("{word}"), reset_dialog::CONFIRM_WORD}}),
      "text", false, this);
  Layout->addWidget(Prompt);

  ConfirmInput = new QLineEdit(this);
  ConfirmInput->setPlaceholderText(reset_dialog::CONFIRM_WORD);
  ConfirmInput->setAccessibleName(tr("Type reset to confirm"));
  Prompt->setBuddy(ConfirmInput);
  Layout->addWidget(ConfirmInput);

  CancelButton = widgets_common::make_button(tr("Cancel"), QStringLiteral("ghost"));
  // Enter in the text field presses the default button, so it cancels, even once the word has been
  // typed. Deleting takes a deliberate press of the other button.
  CancelButton->setDefault(true);
  CancelButton->setAutoDefault(true);
  DeleteButton = widgets_common::make_button(tr("Delete and start fresh"), QStringLiteral("danger"));
  DeleteButton->setDefault(false);
  // A push button in a dialog is auto-default unless told otherwise, and would become the default
  // when it gets the focus.
  DeleteButton->setAutoDefault(false);
  // The field starts empty and textChanged comes only with an edit, so the first state has to be
  // set here.
  DeleteButton->setEnabled(false);
  auto* Buttons = new QHBoxLayout;
  Buttons->setSpacing(8);
  Buttons->addStretch(1);
  Buttons->addWidget(CancelButton);
  Buttons->addWidget(DeleteButton);
  Layout->addLayout(Buttons);

  qz::connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
  qz::connect(DeleteButton, &QPushButton::clicked, this, [this] { on_delete_clicked(); });
  qz::connect(ConfirmInput, &QLineEdit::textChanged, this, [this] { on_text_changed(); });
  // Puts the cursor in the field, so the user can type the word at once and neither button starts
  // with the focus.
  ConfirmInput->setFocus(Qt::OtherFocusReason);
}

// Blanks around the word and letter case don't matter: " Reset " is compared as "reset".
// CONFIRM_WORD itself must be stripped and case-folded, or no input could match it.
bool StartFreshDialog::IsConfirmed() const {
  return text::casefold(text::strip(ConfirmInput->text())) == reset_dialog::CONFIRM_WORD;
}

// Runs on every edit, so changing the word after a match disables the button again.
void StartFreshDialog::on_text_changed() { DeleteButton->setEnabled(IsConfirmed()); }

void StartFreshDialog::on_delete_clicked() {
  // Checks the text once more, so accepting depends on what the field holds now and not on the
  // button's state alone.
  if (IsConfirmed()) accept();
}

}  // namespace qz
