#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QThread>

#include <cstdint>
#include <optional>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/provider_source.h"

class QWidget;

namespace qz {

class AiModelManager;
class GenerationQueueController;
class ActionLine;
struct AppConfig;
class OpenProposal;
class ProposalTemplateRepository;
struct AiWritingWidgets;

// The reason an imported section's plan item takes once the section queue has written it.
inline constexpr const char* DRAFTED_IMPORT_SECTION_REASON =
    "Drafted from your Profile by ⚡ Generate — check it and change it";

// The proposal maker's AI writing: Generate Section Text on the section queue, the editor's
// selection actions, the whole-document AI tools and the AI status chip. Owned by the screen,
// handed the open proposal and the widgets it works on; the screen connects it to the parts that
// ask it to write sections or check the model, and to those that follow its signals (the Sections
// list follows what its section queue does).
class AiWriting : public QObject {
  Q_OBJECT
 public:
  // Provider is where its writing gets its model, shared with the import's writing; Templates is
  // the template catalogue a draft reads its section's guidance from.
  AiWriting(OpenProposal& Open, const AiWritingWidgets& Widgets, QWidget* Window, ActionLine& Line,
            AiModelManager* Ai, AppConfig& Config, ProviderSource& Provider, const ProposalTemplateRepository& Templates);
  ~AiWriting() override;

  // Test hook: where section generation and the selection actions get their writing provider.
  void set_provider_source(ProviderSource Source) { provider_source_ = std::move(Source); }
  // Tests read it: they follow the running batch's own signals and put stand-ins in for its
  // section extras, which the screen never reaches.
  GenerationQueueController* generation_queue() const;
  // The writer-facing name of a selection action. Tests read it: the name of Shorten is never
  // shown, since Shorten is done at once by its own rule.
  static QString action_label(const QString& ActionKey);

  // The AI chip as a soft pill: green with a green dot when ready, grey otherwise.
  void style_ai_status_chip(const QString& Text, bool IsReady, const QString& ToolTip = {});
  // The document tools of the ribbon; each first requires an open proposal.
  void on_clear_ai_labels_clicked();
  void on_ai_polish_all_clicked();
  // What the import flow and the screen start or refresh here.
  void start_generation_queue(const QStringList& SectionNames);
  void refresh_polish_button_tooltip();
  void refresh_ai_status_chip();
  void start_ai_status_check();
  // The same, unless a check is running.
  void check_model_unless_checking();
  // The open proposal is about to be replaced or closed: its generation and the rewrite of its
  // selection stop, and its sections' origins are forgotten.
  void forget_open_proposal();
  // The writer was already warned before ProposalId's sections were written again (or no longer
  // wants to be): the regenerate question is not asked for it again while this object lives,
  // whichever proposal is open meanwhile.
  void note_regenerate_warned(std::int64_t ProposalId) { regenerate_warned_ids_.insert(ProposalId); }

  // What the import says of its own writing into the document.
  void note_import_writing(bool IsWriting) { is_import_writing_ = IsWriting; }

  // What the Sections panel and the editor ask for.
  void on_generate_requested(const QStringList& SectionNames);
  void on_pause_requested();
  void on_resume_requested();
  void on_cancel_requested();
  void on_selection_action_requested(const QString& ActionKey);

 Q_SIGNALS:
  // The section queue: a batch of SectionNames started; its model warms up; it writes the
  // CurrentIndex-th of Total sections (SectionName); a section was written (IsRegenerated: it
  // had text, which the new text replaced) or failed; the batch ended.
  void QueueStarted(const QStringList& SectionNames);
  void QueueWarmingUp();
  void QueueProgress(int CurrentIndex, int Total, const QString& SectionName);
  void QueueSectionWritten(const QString& SectionName, bool IsRegenerated);
  void QueueSectionFailed(const QString& SectionName);
  void QueueFinished();
  // The batch wrote its sections: later headings may stand on other pages now.
  void PagesMoved();
  // is_queue_running() changed; said before the batch's step that changed it goes on.
  void QueueRunningChanged(bool IsRunning);
  // AI Polish All on an imported proposal: the import writes every section of it again.
  void ImportRewriteWanted();
  // A check of the model's readiness ended.
  void ModelChecked();

 private:
  // True, with a toast that says why, when the import is writing its own sections: Action (as the
  // user reads its button) waits until that has finished.
  bool refuses_beside_import_writing(const QString& Action);
  const ProviderSource& provider_source() const { return provider_source_; }
  // The offline shortening rule: at least twelve words kept whole; otherwise 70 % of the words
  // (at least one), cut after the last sentence end among them or closed with "…".
  static QString shorten_text(const QString& Text);
  // Whether a batch of the section queue is writing into the document now.
  bool is_queue_running() const;

  void cancel_generation_queue();
  // Says QueueRunningChanged when is_queue_running() is no longer what was said last.
  void say_queue_running();
  // The guidance the open record's template gives SectionName; "" without one.
  QString section_guidance(const QString& SectionName) const;

  // Section generation from the Sections panel.
  bool confirm_regenerate_if_needed(bool HasExistingText);
  void on_queue_section_inserted(const QString& SectionName);
  // An imported section that the queue has just written is marked for a cross-check when its
  // plan item still said it was empty (or waiting for the model).
  void note_drafted_import_section(const QString& SectionName);
  void on_queue_warming_up();
  void on_queue_progress_changed(int CurrentIndex, int Total, const QString& SectionName);
  void on_queue_section_completed(const QString& SectionName);
  void on_queue_section_regenerated(const QString& SectionName);
  void on_queue_section_failed(const QString& SectionName);
  void on_queue_section_written_offline(const QString& SectionName);
  void on_queue_finished();

  // The selection actions of the editor. A rewrite's result is put back only while it is the
  // rewrite of Generation, which ends when its proposal is replaced or closed.
  void on_selection_rewrite_finished(std::uint64_t Generation, const QString& ActionKey, const QString& NewText);
  // The rewrite under way, if any, is asked to stop and its result dropped; its hold on the
  // editor ends now.
  void drop_selection_rewrite();
  // The toast's Undo of Clear AI Labels: undoes the removal only while it is the last edit.
  void undo_if_alive(int UndoStepsAfterRemoval, const QString& TextAfterRemoval);

  void on_ai_status_checked();

  OpenProposal& open_;
  const AiWritingWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  ActionLine& line_;
  AiModelManager* const ai_manager_;
  AppConfig& config_;

  // The proposals whose regenerate warning was already shown (or is no longer wanted).
  QSet<std::int64_t> regenerate_warned_ids_;
  // Sections of the running batch that got the offline draft in place of the model's.
  QStringList offline_drafted_sections_;
  QPointer<GenerationQueueController> generation_queue_;
  bool is_said_queue_running_ = false;
  // What the import said last of its writing.
  bool is_import_writing_ = false;
  ProviderSource& provider_source_;
  const ProposalTemplateRepository& templates_;

  // The selection rewrite in flight: the range follows edits made meanwhile and is replaced only
  // while it still holds the text sent to the worker. Its worker stays until it has ended, even
  // once dropped, so that no second rewrite runs beside it.
  QPointer<QThread> selection_rewrite_worker_;
  std::optional<QTextCursor> selection_rewrite_range_;
  QString selection_rewrite_source_;
  // Which rewrite is the one in flight, its hold on the editor's write lock and the line it shows
  // meanwhile.
  std::uint64_t selection_rewrite_generation_ = 0;
  ProposalEditor::WriteHold selection_rewrite_hold_;
  QString selection_rewrite_note_;

  // The model check on its worker while it exists; for looking at only.
  QPointer<QThread> ai_check_worker_;
};

}  // namespace qz
