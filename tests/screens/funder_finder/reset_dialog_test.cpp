// The type-to-confirm question before Start fresh.
#include "screens/funder_finder/reset_dialog.h"

#include "support/screenshots.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>

#include <gtest/gtest.h>

namespace qz {
namespace {

// Each draft title is the same string with markup and the word Secret in it, so the dialog test
// can tell if a call title leaks into a label.
ResetPlan plan(int Proposals, int Drafts, int Files) {
  return ResetPlan{QStringLiteral("org"), Proposals, std::vector<std::int64_t>(size_t(Drafts), 1),
                   QStringList(Drafts, QStringLiteral("<b>Secret title</b>")), Files};
}

TEST(StartFreshDialogTest, TheSentenceCountsEveryPhrase) {
  // A count of 1 takes the singular words, while 0 takes the plural ones, and 1000 is printed with
  // no group separator.
  const std::vector<std::pair<ResetPlan, QString>> Cases{
      {plan(1, 1, 1), QStringLiteral("This deletes 1 proposal, with its versions and budget, 1 draft call the Funders screen "
                                     "added and 1 saved fund page.")},
      {plan(2, 1, 0), QStringLiteral("This deletes 2 proposals, with their versions and budgets, 1 draft call the Funders "
                                     "screen added and 0 saved fund pages.")},
      {plan(0, 12, 1000), QStringLiteral("This deletes 0 proposals, with their versions and budgets, 12 draft calls the "
                                         "Funders screen added and 1000 saved fund pages.")},
  };
  for (const auto& [Plan, Sentence] : Cases) EXPECT_EQ(reset_dialog::describe_plan(Plan), Sentence);
}

TEST(StartFreshDialogTest, OnlyTheTypedWordEnablesDelete) {
  StartFreshDialog Dialog(plan(2, 1, 3));
  EXPECT_FALSE(Dialog.DeleteButton->isEnabled());
  EXPECT_TRUE(Dialog.CancelButton->isDefault());
  EXPECT_FALSE(Dialog.DeleteButton->isDefault());
  // A QDialog makes a focused auto-default button its default, so without this Enter could press
  // Delete once focus had moved there.
  EXPECT_FALSE(Dialog.DeleteButton->autoDefault());
  // Case and outer whitespace are ignored, but an inner space, an extra character or a missing
  // letter is not. Accepted words come first, so the rejected ones also prove that the button goes
  // off again.
  const std::vector<std::pair<QString, bool>> Cases{
      {QStringLiteral("reset"), true},     {QStringLiteral("RESET"), true},  {QStringLiteral("ReSeT"), true},
      {QStringLiteral("  reset \t"), true}, {QStringLiteral("re set"), false}, {QStringLiteral("resets"), false},
      {QStringLiteral("reset."), false},   {QString(), false},               {QStringLiteral("rese"), false},
  };
  for (const auto& [Typed, IsOn] : Cases) {
    Dialog.ConfirmInput->setText(Typed);
    EXPECT_EQ(Dialog.DeleteButton->isEnabled(), IsOn) << Typed.toStdString();
    EXPECT_EQ(Dialog.IsConfirmed(), IsOn) << Typed.toStdString();
  }
  for (QLabel* L : Dialog.findChildren<QLabel*>()) {
    EXPECT_FALSE(L->text().contains(u"Secret")) << "no call title is shown";
    EXPECT_EQ(L->textFormat(), Qt::PlainText);
  }
  Dialog.ConfirmInput->setText(QStringLiteral("reset"));
  test::grab_for_review(Dialog, QStringLiteral("funders_"), QStringLiteral("start_fresh_dialog"));
}

TEST(StartFreshDialogTest, EnterCancelsAndOnlyTheDeleteButtonAccepts) {
  {
    StartFreshDialog Dialog(plan(1, 0, 0));
    Dialog.show();
    Dialog.ConfirmInput->setText(QStringLiteral("reset"));
    // The word is already typed, so Delete is enabled when Return arrives. The line edit passes
    // the key on to the dialog, which presses the default button, Cancel.
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Dialog.ConfirmInput, &Press);
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    // Rejected is also the result a new dialog starts with, so being hidden is what shows that the
    // key closed it.
    EXPECT_FALSE(Dialog.isVisible());
  }
  StartFreshDialog Dialog(plan(1, 0, 0));
  Dialog.show();
  Dialog.ConfirmInput->setText(QStringLiteral("reset"));
  Dialog.DeleteButton->click();
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace qz
