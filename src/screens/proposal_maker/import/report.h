#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "services/import/plan/plan.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qz {

// Every heading an import dealt with, one row each in the plan's order: its marker icon and
// heading, the section it was read as, its status and what to do. Not modal. The dialog changes
// neither the plan nor the document: each action hands the selected row's SourceId to a callback
// of the screen, and after marking or changing it rebuilds the table from the same plan object.
class ImportReportDialog : public QDialog {
  Q_OBJECT
 public:
  using SectionAction = std::function<void(const QString& SourceId)>;
  using MatchAction = std::function<void(const QString& SourceId, const QString& Key)>;

  ImportReportDialog(std::shared_ptr<const ImportPlan> Plan, const QString& ScoreLine, SectionAction OnMarkChecked,
                     MatchAction OnChangeMatch, SectionAction OnRegenerate, SectionAction OnJumpTo,
                     QWidget* Parent = nullptr);

  // Rebuilds the rows from the plan; no row is selected afterwards.
  void refresh();
  const std::shared_ptr<const ImportPlan>& plan() const { return plan_; }

  QLabel* summary_label_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* mark_button_ = nullptr;
  QComboBox* change_combo_ = nullptr;
  QPushButton* regenerate_button_ = nullptr;
  QPushButton* close_button_ = nullptr;

 private:
  std::optional<QString> selected() const;
  void jump(int Row);
  void mark();
  void change(int Index);
  void regenerate();

  std::shared_ptr<const ImportPlan> plan_;
  SectionAction on_mark_;
  MatchAction on_change_;
  SectionAction on_regenerate_;
  SectionAction on_jump_;
};

}  // namespace qz
