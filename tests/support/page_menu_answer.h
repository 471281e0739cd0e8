#pragma once

// Inserts a ready-made page as a writer does: the ribbon's Insert page button, then the entry of
// its menu.

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QString>

#include "support/proposal_maker_probe.h"
#include "widgets/prompter.h"

namespace qz::test {

// Answers a menu with its entry whose data is MenuKey (no entry without one) and every dialog
// with DialogResult. A test that answers dialogs its own way overrides exec_dialog.
class MenuKeyPrompter : public Prompter {
 public:
  QString MenuKey;
  int DialogResult = QDialog::Rejected;
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions())
      if (Entry->data().toString() == MenuKey) return Entry;
    return nullptr;
  }
  int exec_dialog(QDialog&) override { return DialogResult; }
};

// Clicks Screen's Insert page button and takes the menu's entry PageKey (a key of
// insert_page::PAGE_TYPES) through Answer, which must be the prompter in force.
inline void insert_page_from_ribbon(const QWidget& Screen, MenuKeyPrompter& Answer, const QString& PageKey) {
  Answer.MenuKey = PageKey;
  probe(Screen).insert_page_button()->click();
}

}  // namespace qz::test
