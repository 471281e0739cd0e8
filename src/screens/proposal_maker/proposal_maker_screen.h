#pragma once

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTextCursor>
#include <QThread>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "core/config.h"
#include "core/unsaved_work.h"
#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "screens/proposal_maker/dialogs/page_furniture_widgets.h"
#include "screens/proposal_maker/editor/format_widgets.h"
#include "screens/proposal_maker/editor/sheet_widgets.h"
#include "screens/proposal_maker/generation/ai_writing_widgets.h"
#include "screens/proposal_maker/generation/provider_source.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "screens/proposal_maker/panels/right_panel_widgets.h"
#include "screens/proposal_maker/panels/side_panel_widgets.h"
#include "screens/proposal_maker/templates/template_widgets.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_widgets.h"
#include "screens/proposal_maker/read_hand_over.h"
#include "screens/proposal_maker/editor/editor.h"

class QFrame;
class QHBoxLayout;
class QShowEvent;
class QResizeEvent;
class QSplitter;
class QTimer;

namespace qz {

class AiModelManager;
class ActionLine;
class AiWriting;
class Banner;
class AnswerRepository;
class BudgetRepository;
class FormatControls;
class GrantCallRepository;
class ImportWorkflow;
struct ImportPlan;
class NGOProfileRepository;
class OpenProposal;
class PageFurnitureDialogs;
class ProposalRepository;
class ProposalTemplateRepository;
class RightPanelLayout;
class SidePanelActions;
class SheetControls;
class TemplateActions;
class VisualStore;

namespace proposal_maker_screen {

// Registers the screen under "ZozozuviVazaz" and, with it, every export format.
void register_screen();

}  // namespace proposal_maker_screen

// The central writing screen: at most one open proposal with its editor, chrome, right panel,
// autosave and version snapshots.
class ZozozuviVazazScreen : public QWidget, public SavesPendingWork, private ProposalMakerWidgets {
  Q_OBJECT
 public:
  // Its open proposal works on the data folder's stores with the system's clock.
  explicit ZozozuviVazazScreen(QWidget* Parent = nullptr);
  // Its open proposal is Open, made by the caller with stores and a clock of its own.
  explicit ZozozuviVazazScreen(std::unique_ptr<OpenProposal> Open, QWidget* Parent = nullptr);
  ~ZozozuviVazazScreen() override;

  // Operations the main window calls.
  virtual bool open_saved_proposal(int ProposalId);
  virtual bool open_new_from_grant_call(int GrantCallId);
  virtual void close_after_reset();
  // True while a file is being read for an import (not while its sections are written).
  virtual bool is_importing() const;
  QStringList save_pending_changes() override;
  // The open proposal by its title, and where it is written.
  QString unsaved_work_name() const override;

  bool open_blank_proposal();
  // Opens ProposalModel (IsNew: not stored yet, stored at once) with its call in the editor; false
  // when the open proposal's pending save failed, which then stays open with its text. With Plan,
  // the record opens with that import plan rather than the one it holds. With IsTextToFollow (an
  // import whose built document follows), the editor is left empty on the record's page and its
  // text stays with the record until that document is put in (OpenProposal::keep_text_in_record).
  bool open_proposal(Proposal ProposalModel, std::optional<GrantCall> GrantCallModel, bool IsNew,
                     std::shared_ptr<ImportPlan> Plan = nullptr, bool IsTextToFollow = false);
  // Asks for a DOCX, DOC or PDF and reads it on a worker into a new proposal (the import flow,
  // import/workflow.h); true when the reading started.
  bool import_existing_proposal();

  // The open proposal: its record, context, saving and workers.
  OpenProposal& open_proposal() const { return open_; }
  // Whether the open record's stored text is being read on a worker (a large text opened or
  // restored is read apart, the editor write-locked and empty meanwhile).
  bool is_reading_text() const { return text_reading_.is_active(); }
  // For tests: while held, each stored text's reading waits on its worker before it reads (the
  // record keeps the text, the editor stays empty and locked), so that what is asked meanwhile
  // can be seen; let go, they read. A reading dropped meanwhile stops at once.
  static void hold_text_readings(bool IsHeld);
  // The workers reading a stored text that still run, and those that stopped before their end
  // since the program started, on every screen: a reading dropped (another open, a restore)
  // ends on its worker with nothing to show for it, so no widget or signal tells either.
  static int text_readings_running();
  static int text_readings_stopped();

 Q_SIGNALS:
  void ProposalOpened();
  void ImportDocumentStarted();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Screen construction and layout.
  // Each part is made under Parent, the widget that keeps it, so that it is styled only once.
  void build_ui();
  QFrame* build_header_bar(QWidget* Parent);
  QFrame* build_ribbon(QWidget* Parent);
  QFrame* build_empty_state(QWidget* Parent);
  QSplitter* build_editor_splitter(QWidget* Parent);
  // Hands the editor just built to every part's widgets.
  void hand_editor_to_parts();
  QFrame* build_status_bar();
  Banner* build_save_failure_banner();
  void connect_signals();
  // The parts follow each other's requests and the open proposal's signals, in the order their
  // effects are wanted.
  void wire_parts();
  QHBoxLayout* build_zoom_control();

  // The status band's word count and caret page; the tone of the caret's section follows once
  // the text is quiet.
  void refresh_status_bar();
  // Switches the editor's ghost text and says on the button which way it now is.
  void on_ghost_toggle_clicked();
  void refresh_tone_label();
  void bind_shortcuts();
  void show_empty_state();
  // The empty state's card with the three ways to start, or, with a message, the card saying
  // that the saved proposals could not be read (no buttons: nothing could be saved either).
  void set_empty_state_failure(const std::optional<QString>& Message);
  void show_editor();

  // Opening, creating and closing.
  // The open record's text into the editor, within a Loading scope, as every opening loads it:
  // read from its HTML, the first pages tidied, its sections adopted, nothing to undo.
  void load_record_text();
  // The open record's text, held back for an import's built document that did not come, shown
  // as when the record is opened (OpenProposal::keep_text_in_record); nothing when none is held.
  void show_stored_text();
  // Whether a stored text of Html is read on a worker rather than at once: reading the HTML of a
  // large proposal on the interface thread would hold the window for seconds.
  static bool is_read_apart(const QString& Html);
  // The open record's text as the editor is about to get it: held by the record (a save
  // meanwhile stores it unchanged), the editor emptied and without history. Within a Loading
  // scope.
  void hold_text_in_record();
  // Reads the open record's text from its HTML on a worker with the editor's reading settings,
  // the editor write-locked meanwhile; the document read goes into the editor when it comes,
  // unless another record opened or this one closed, and is laid out there a share per turn.
  // IsOpening: an opening (heading sizes cleared where the source's formatting is kept, sections
  // adopted) rather than a restore.
  void start_text_reading(bool IsOpening);
  // The reading under way, if any, forgotten: its result is dropped, the layout of a text put in
  // stops and its write lock is released.
  void drop_text_reading();
  // The text the editor shows is about to be replaced, by another proposal's or by a restored
  // version's: whatever still reads or writes for it stops (a stored text or an import's built
  // document being read, the section queue, a selection's rewrite, the import's writing of its
  // sections), what it would still bring is dropped, and each lets go of the editor now. The
  // origins of its sections are forgotten with it.
  void let_go_of_shown_text();
  // The text put in, laid out: the editor holds the proposal's text, the pages are read and the
  // panels follow (and, for a restored version's text, the import plan's markers).
  void finish_text_reading(bool IsOpening);
  // Once the proposal just opened has settled (its text read in and laid out, its pages read, its
  // Contents numbers written), the print clone that a new section's page-break question reads is
  // brought up to it on the clone's own thread, so that the first question after an open reads a
  // finished layout as later ones do. Not settled yet: tried again after its next pages.
  void prepare_print_clone_if_settled();
  void refresh_open_proposal_combo(std::optional<std::int64_t> SelectId = std::nullopt, bool DefaultToFirst = false);
  // The open proposal's entry in the list of saved proposals reads its title as it is now.
  void retitle_open_proposal_entry();
  void on_open_proposal_selected(int Index);
  void on_app_about_to_quit();
  bool is_alive() const;

  // Title.
  void on_title_edited();
  bool retitle_template_cover(const QString& OldTitle, const QString& NewTitle);

  // Organisation and grant-call links.
  void refresh_grant_call_combo(std::optional<std::int64_t> SelectId = std::nullopt, bool DefaultToFirst = false);
  void refresh_ngo_profile_combo(const QString& SelectOrganizationId = {});
  void on_grant_call_selected(int Index);
  void on_ngo_profile_selected(int Index);

  // Autosave: the open proposal saves; the banner and the label say how it went.
  void on_editor_text_changed();
  // After a save that worked: the banner goes and the label says when.
  void on_saved();
  void on_save_failed(const QString& Message);
  void refresh_autosave_label();

  // Versions and export (versions/versions.cpp): a snapshot of the open proposal, its history
  // and a version restored into the editor, and the export of the open proposal.
  void on_save_version_clicked();
  void on_history_clicked();
  void on_proposal_restored(const Proposal& RestoredProposal);
  // The restore's "Restored" box, once the restored text is in and laid out, if one waits for it.
  void show_waiting_restored_notice();
  void on_export_menu();
  void on_export_format_selected(const QString& FormatKey);
  // While a file is written on its worker the export command waits for it: the button is
  // disabled and the screen shows a busy cursor.
  void set_exporting(bool IsExporting);

  // The status band's line, the debounced panel refresh and the caret's section.
  void schedule_panel_refresh();
  void perform_panel_refresh();
  void on_cursor_moved();
  QString section_body_text(const QString& SectionName);

  // The proposal whose header and footer the editor paints: the open one, none without.
  std::optional<Proposal> header_footer_proposal() const;
  // Set while a restore's "Restored" box waits for the restored text to be read and laid out:
  // the history dialog it shows over (none once that dialog has gone: over the screen then).
  std::optional<QPointer<QWidget>> restored_notice_;
  // Whether an export's file is being written on its worker.
  bool is_exporting_ = false;
  AppConfig config_;
  // The open proposal, made first: every part is handed it.
  std::unique_ptr<OpenProposal> open_owner_;
  OpenProposal& open_;
  // The stored text being read on a worker and then laid out in the editor (an open, a restore,
  // the untouched import shown again).
  ReadHandOver text_reading_{*this};
  // The status band's line of what an action did; its label comes with the band.
  std::unique_ptr<ActionLine> action_line_;
  // The stores the open proposal does not hold.
  std::unique_ptr<AnswerRepository> answer_repository_;
  // The template catalogue: the templates' actions read it and the section queue's drafts their
  // guidance.
  std::unique_ptr<ProposalTemplateRepository> template_catalogue_;
  AiModelManager* ai_manager_ = nullptr;
  // Where the section queue and the import's writing get their model; tests put their own.
  ProviderSource provider_source_ = provider_source::create_default;

  // Lifecycle.
  bool has_auto_opened_ = false;
  QPointer<ZozozuviVazazScreen> self_;

  // Each part's widgets, filled in by the build (which runs after the parts are made) and handed
  // to that part alone; the screen's own are its private base.
  SidePanelWidgets side_panel_widgets_;
  RightPanelWidgets right_panel_widgets_;
  SheetWidgets sheet_widgets_;
  PageFurnitureWidgets page_dialog_widgets_;
  AiWritingWidgets ai_writing_widgets_;
  TemplateWidgets template_widgets_;
  FormatWidgets format_widgets_;
  ImportWidgets import_widgets_;

  // Timers, all parented to the screen.
  QTimer* tone_timer_ = nullptr;
  QTimer* panel_refresh_timer_ = nullptr;
  QTimer* autosave_label_timer_ = nullptr;
  // The pause after the open's last pages before the print clone is brought up to the text.
  QTimer* print_clone_timer_ = nullptr;
  bool is_print_clone_due_ = false;
  int print_clone_tries_ = 0;

  // ---- The parts: one per group of the screen's work, each with its header in the group's
  // folder. Each holds its group's state and is handed the open proposal, its own widgets and the
  // services it uses; none reaches another: what one asks of another, or says of its own state,
  // is its own signal, which wire_parts connects to the part that follows it.
 public:
  SidePanelActions& side_panels() const { return *side_panels_; }  // panels/side_panel_actions.h
  RightPanelLayout& right_panel() const { return *right_panel_; }  // panels/right_panel_layout.h
  SheetControls& sheet() const { return *sheet_; }  // editor/sheet_controls.h
  PageFurnitureDialogs& page_dialogs() const { return *page_dialogs_; }  // dialogs/page_furniture.h
  AiWriting& ai_writing() const { return *ai_writing_; }  // generation/ai_writing.h
  TemplateActions& templates() const { return *templates_; }  // templates/template_actions.h
  FormatControls& formatting() const { return *formatting_; }  // editor/format_controls.h
  ImportWorkflow& import_workflow() const { return *import_workflow_; }  // import/workflow.h
  ActionLine& action_line() const { return *action_line_; }  // editor/action_line.h

 private:
  // Declared last, so each goes before the widgets and repositories it uses.
  std::unique_ptr<SidePanelActions> side_panels_;
  std::unique_ptr<RightPanelLayout> right_panel_;
  std::unique_ptr<SheetControls> sheet_;
  std::unique_ptr<PageFurnitureDialogs> page_dialogs_;
  std::unique_ptr<AiWriting> ai_writing_;
  std::unique_ptr<TemplateActions> templates_;
  std::unique_ptr<FormatControls> formatting_;
  std::unique_ptr<ImportWorkflow> import_workflow_;
};

}  // namespace qz
