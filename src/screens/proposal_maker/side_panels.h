#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The four tabs of the proposal maker's right panel with the signals the screen listens to.
// Each shows the least it needs to (the rows it is given); the side-panels work fills them in.
namespace qz::side_panels {
// What TemplateOpenRequested carries when the budget editor opens on the unchanged budget.
inline constexpr const char* KEEP_CURRENT = "__keep_current__";
}  // namespace qz::side_panels

namespace qz {

// The Sections checklist: one row per section of the document.
class SectionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SectionsPanel(QWidget* Parent = nullptr);
  void set_sections(const QStringList& Names);
  QStringList sections() const;
  QListWidget* list = nullptr;

 Q_SIGNALS:
  void GenerateRequested(const QStringList& SectionNames);
  void SectionMoveRequested(const QString& Name, const QString& BeforeName);
  void CustomSectionAddRequested(const QString& Name);
  void SectionCheckboxClicked(const QString& Name);
  void SectionJumpRequested(const QString& Name);
  void SectionRemoveRequested(const QString& Name);
  void PauseRequested();
  void ResumeRequested();
  void CancelRequested();
};

// The linked grant call's requirements, each with whether the document meets it.
class DonorReqsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DonorReqsPanel(QWidget* Parent = nullptr);
  // (requirement text, is met) rows; an empty list shows the hint that no call is linked.
  void set_requirements(const std::vector<std::pair<QString, bool>>& Rows);
  QListWidget* list = nullptr;
};

// The Budget tab.
class BudgetPanel : public QWidget {
  Q_OBJECT
 public:
  explicit BudgetPanel(QWidget* Parent = nullptr);
  // Enables or disables the whole tab.
  void set_enabled_for_proposal(bool HasOpenProposal);
  QLabel* total_label = nullptr;

 Q_SIGNALS:
  void TemplateOpenRequested(const QVariant& TemplateId);
  void TotalEdited(double Amount);
  void InsertRequested();
};

// The Answers tab: saved answers for the section under the caret.
class AnswerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AnswerPanel(QWidget* Parent = nullptr);
  QLineEdit* search_input = nullptr;
  QPushButton* manage_button = nullptr;

 Q_SIGNALS:
  void InsertRequested(int SnippetId);
  void EditRequested(int SnippetId);
  void ManageRequested();
  void SearchChanged(const QString& Text);
};

}  // namespace qz
