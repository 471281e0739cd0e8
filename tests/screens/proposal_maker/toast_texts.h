#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "widgets/feedback.h"

namespace qz::test {

// The texts of the toasts shown over Over, each label of at least MinLength characters (a
// larger minimum leaves out the toasts' icons and buttons).
inline QStringList toast_texts_over(const QWidget& Over, qsizetype MinLength = 1) {
  QStringList Texts;
  for (const Toast* T : Over.findChildren<Toast*>())
    for (const QLabel* Label : T->findChildren<QLabel*>())
      if (Label->text().size() >= MinLength) Texts << Label->text();
  return Texts;
}

// The action buttons of the toasts shown over Over whose text is Text.
inline QList<QPushButton*> toast_actions_over(const QWidget& Over, const QString& Text) {
  QList<QPushButton*> Buttons;
  for (const Toast* T : Over.findChildren<Toast*>())
    for (QPushButton* Button : T->findChildren<QPushButton*>())
      if (Button->text() == Text) Buttons << Button;
  return Buttons;
}

}  // namespace qz::test
