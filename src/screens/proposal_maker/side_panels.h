#pragma once

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// The four tabs of the proposal maker's right panel with the signals the screen listens to.
// Each shows the least it needs to (the rows it is given); the side-panels work fills them in.
namespace qz::side_panels {
// What TemplateOpenRequested carries when the budget editor opens on the unchanged budget.
inline constexpr const char* KEEP_CURRENT = "__keep_current__";
// The badges a Sections row shows while a generation batch runs.
inline constexpr const char* GENERATION_BADGE_QUEUED = "◻ queued";
inline constexpr const char* GENERATION_BADGE_GENERATING = "⏳ generating…";
inline constexpr const char* GENERATION_BADGE_DONE = "✅ done";
inline constexpr const char* GENERATION_BADGE_REGENERATED = "♻ regenerated";
inline constexpr const char* GENERATION_BADGE_RETRY = "⚠ retry";
}  // namespace qz::side_panels

namespace qz {

// The Sections checklist: one tickable row per section, ⚡ Generate for the ticked rows, and
// while a batch runs its pause, resume and cancel buttons, progress bar and status line.
class SectionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SectionsPanel(QWidget* Parent = nullptr);
  // One row per name, each with its badge when Badges holds one; ticks survive a refresh.
  void set_sections(const QStringList& Names, const QMap<QString, QString>& Badges = {});
  QStringList sections() const;
  // The ticked rows' names, top to bottom.
  QStringList checked_sections() const;
  void set_checked(const QString& Name, bool IsChecked);
  // The badge a row shows, empty for none.
  QString badge_of(const QString& Name) const;
  // Generating look (pause, cancel, progress bar and status line, Generate off) or idle look.
  void set_generating(bool IsGenerating);
  bool is_generating() const { return is_generating_; }
  // A busy bar and "Loading AI model…".
  void set_warming_up();
  void set_generation_progress(int CurrentIndex, int Total, const QString& SectionName);
  QListWidget* list = nullptr;
  QPushButton* generate_button = nullptr;
  QPushButton* pause_button = nullptr;
  QPushButton* resume_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QProgressBar* progress_bar = nullptr;
  QLabel* status_label = nullptr;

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

 private:
  bool is_generating_ = false;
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
