#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/budget.h"
#include "services/document/proposal_sections.h"
#include "services/document/section_move.h"

class QWidget;

namespace qz {

class ActionLine;
class AnswerRepository;
struct AppConfig;
class OpenProposal;
struct SidePanelWidgets;
struct TemplateOpen;

// The screen's side of the right panel: the Sections checklist's requests (insert once, add a
// custom section, jump, remove, move), the donor requirements, the Budget and Answers tabs, and
// the questions they ask of the open document. The sections and their origins are the open
// proposal's, the panels the screen's widgets; what it keeps is what the Sections list shows
// beside a section while a batch writes it, told by the section queue's signals, and what the
// section queue and the import last said of their writing. It redraws the Sections tab when the
// open proposal says its sections changed. Reached from the panels' signals and the screen.
class SidePanelActions : public QObject {
  Q_OBJECT
 public:
  SidePanelActions(OpenProposal& Open, const SidePanelWidgets& Widgets, QWidget* Window, ActionLine& Line,
                   AnswerRepository& Answers, AppConfig& Config);

  // ---- Sections of the open document.
  // The caret's section among the open proposal's Sections.
  QString current_section_name(const std::vector<SectionStatus>& Sections) const;
  // What the section queue says of its batch, and the import of its writing; the Sections list
  // lets rows be dragged, or not, at once.
  void note_section_queue_running(bool IsRunning);
  void note_import_writing(bool IsWriting);

  // ---- The Sections checklist's requests.
  // Redraws the checklist from the live document, then the Donor Reqs and Answers tabs.
  void refresh_sections_panel();

  // ---- What the section queue is doing, shown in the Sections tab.
  void on_queue_started(const QStringList& SectionNames);
  void on_queue_warming_up();
  void on_queue_progress(int CurrentIndex, int Total, const QString& SectionName);
  void on_queue_section_written(const QString& SectionName, bool IsRegenerated);
  void on_queue_section_failed(const QString& SectionName);
  void on_queue_finished();
  // Another record was opened, or the open one closed: the badges went with the old one.
  void forget_generation_badges() { generation_badges_.clear(); }
  void on_section_checkbox_clicked(const QString& SectionName);
  void on_custom_section_add_requested(const QString& SectionName);
  void on_section_jump_requested(const QString& SectionName);
  void on_section_remove_requested(const QString& SectionName);
  void on_section_move_requested(const QString& Name, const QString& BeforeName);

  // A right-panel tab came to the front: the Budget and Answers tabs read their stores again.
  void on_tab_shown(int TabIndex);

  // ---- Donor requirements.
  void refresh_donor_reqs_panel();

  // ---- The Budget tab.
  void load_budget();
  void refresh_budget_panel();
  void on_budget_total_edited(double Total);
  void on_budget_template_open(const TemplateOpen& Choice);
  void on_insert_budget_clicked();

  // ---- The Answers tab.
  void refresh_answer_panel(std::optional<QString> SectionName = std::nullopt);
  void on_answer_insert_requested(int SnippetId);
  void on_answer_edit_requested(int SnippetId);
  void on_answer_manage_requested();
  void on_save_snippet_requested();

 Q_SIGNALS:
  // The right panel's tab Index is to show Label.
  void TabLabelWanted(int Index, const QString& Label);
  // A section was moved: later headings may stand on other pages now.
  void PagesMoved();

 private:
  // Whether a generation batch (or an import's rewriting) is writing into the document, as they
  // last said.
  bool is_section_order_locked() const;
  // Switches dragging in the Sections list off while the order is locked, on otherwise.
  void refresh_section_reorder();
  int heading_level_for(const QString& Name) const;
  void focus_heading(int HeadingStartPosition);
  void flash_heading_highlight(int HeadingStartPosition);
  section_move::RowKey import_contents_row_key() const;
  void reorder_import_plan_to_document();
  int currency_decimals() const;
  bool is_template_already_applied(const TemplateOpen& Choice) const;
  void open_budget_editor(ProposalBudget Working, std::optional<BudgetTemplate> AppliedTemplate);
  void insert_answer_html(const QString& Html);
  void open_answer_library(const QString& CreateWithHtml = {}, std::optional<std::int64_t> SelectSnippetId = {});

  void insert_new_section(const QString& SectionName, int Level, const std::vector<SectionStatus>& Sections);
  // Draws every budget chart ("donut") again from the budget's top-level lines, one undo step;
  // how many were drawn.
  int update_budget_visuals();

  OpenProposal& open_;
  const SidePanelWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  ActionLine& line_;
  AnswerRepository& answers_;
  AppConfig& config_;
  // What the Sections list shows beside a section while a batch writes it.
  QMap<QString, QString> generation_badges_;
  bool is_section_queue_running_ = false;
  bool is_import_writing_ = false;
};

}  // namespace qz
