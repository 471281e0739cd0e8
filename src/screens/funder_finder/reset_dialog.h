#pragma once

#include "services/funders/workspace_reset.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The type-to-confirm question before Start fresh deletes anything: one sentence of what goes,
// one of what stays, and a delete button that stays disabled until the confirm word is typed.
// Cancel is the default button, so Enter anywhere cancels.
namespace qz::reset_dialog {

inline const QString CONFIRM_WORD = QStringLiteral("reset");

// "This deletes 2 proposals, with their versions and budgets, 1 draft call the Funders screen
// added and 0 saved fund pages."
QString describe_plan(const ResetPlan& Plan);

}  // namespace qz::reset_dialog

namespace qz {

class StartFreshDialog : public QDialog {
  Q_OBJECT
 public:
  explicit StartFreshDialog(const ResetPlan& Plan, QWidget* Parent = nullptr);

  // The input, trimmed and case-folded, is exactly the confirm word.
  bool IsConfirmed() const;

  QLineEdit* ConfirmInput = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* DeleteButton = nullptr;

 private:
  void on_text_changed();
  void on_delete_clicked();
};

}  // namespace qz
