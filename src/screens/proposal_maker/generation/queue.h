#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "screens/proposal_maker/generation/provider_source.h"
#include "services/document/proposal_sections.h"
#include "services/templates/section_visuals.h"

class QTextDocument;
class QTimer;

namespace qz {

class AiTextProvider;
class ProposalEditor;

namespace generation_queue {

// Milliseconds between announcing a section and starting its draft.
inline constexpr int STEP_DELAY_MS = 450;
// Milliseconds before the next step after the head section was put back.
inline constexpr int SKIP_RECHECK_DELAY_MS = 60;
// Silent retries per section within one batch.
inline constexpr int MAX_AUTO_RETRIES_PER_SECTION = 1;

// Every standard section followed by its sub-sections, in the standard order.
QStringList canonical_section_order();
// Names without repeats (first occurrence kept), standard ones in canonical order, others after
// them in the order given.
QStringList ordered_batch(const QStringList& SectionNames);
// The controller's skill text and the section hint, each left out when empty, one blank line
// between them.
QString join_skill_text(const QString& SkillText, const QString& Hint);

// The written text of every section of Document other than SectionName, in document order: what
// a new draft of that section must not say again.
QStringList other_sections_text(const QTextDocument& Document, const std::vector<SectionStatus>& Sections,
                                const QString& SectionName);

}  // namespace generation_queue

// The visuals block of one section as work for a worker thread. Draw runs there and shares
// nothing with the interface; IsCurrent, asked on the interface thread when the draft is placed,
// says whether what Draw was taken from still holds. The pictures Draw gives are handed to the
// document with the block, so that placing it reads none of them back from disk.
struct SectionExtrasJob {
  std::function<SectionVisualsResult()> Draw;
  std::function<bool()> IsCurrent;
};

// One batch of section generation: the named sections are drafted strictly one at a time, in the
// standard order of sections, on worker threads, and each draft is placed into the open document
// as one undo step. The section the writer's caret stands in is put back to the end of the
// queue; a failing section gets one silent retry; pause, resume and cancel keep every section
// already placed. A controller serves one batch and is not reused.
class GenerationQueueController : public QObject {
  Q_OBJECT
 public:
  GenerationQueueController(ProposalEditor* Editor, NGOProfile NgoProfile, std::optional<GrantCall> LinkedGrantCall,
                            QString SkillText = {}, QObject* Parent = nullptr);
  ~GenerationQueueController() override;

  // Callbacks, all called on the GUI thread; an empty one means what its comment says.
  // The checklist rows of the document now (top-level rows with their sub-sections); empty:
  // no sections at all.
  std::function<std::vector<SectionStatus>()> get_sections;
  // After a draft was placed; empty: not called.
  std::function<void(const QString&)> on_section_inserted;
  // Whether a new section heading inserted at a position starts a new page; empty: never.
  std::function<bool(int)> decide_page_break_before;
  // Extra guidance for one section's draft; empty or failing: none.
  std::function<QString(const QString&)> get_section_hint;
  // HTML of a section's visuals; empty or failing: none.
  std::function<QString(const QString&)> build_section_extras;
  // The same visuals as a job: taken when the section is announced and drawn on a worker while
  // its draft is on its way, so that placing the draft draws nothing. A draft that arrives
  // before its visuals waits for them. Empty, failing or giving none, and for visuals whose
  // inputs changed meanwhile: build_section_extras at placement.
  std::function<std::optional<SectionExtrasJob>(const QString&)> prepare_section_extras_;
  // The id of the proposal the editor shows; a draft that arrives while the editor shows another
  // proposal than the one the batch started on is dropped. Empty: not checked.
  std::function<std::optional<std::int64_t>()> get_open_proposal_id_;
  // Where the batch's provider comes from; obtained on the warm-up thread.
  ProviderSource provider_source_ = provider_source::create_default;

  void start(const QStringList& SectionNames);
  void pause();
  void resume();
  void cancel();
  void retry(const QString& SectionName);
  bool is_running() const;

  // Read access for the checks the tests make.
  const QStringList& queue() const { return queue_; }
  int total() const { return total_; }
  bool is_paused() const { return is_paused_; }
  bool is_cancelled() const { return is_cancelled_; }
  // The worker of the section draft under way; null when none runs.
  QThread* active_worker() const { return active_worker_; }

 Q_SIGNALS:
  void ProgressChanged(int CurrentIndex, int Total, const QString& SectionName);
  void SectionCompleted(const QString& SectionName);
  void SectionRegenerated(const QString& SectionName);
  void SectionFailed(const QString& SectionName);
  // Before SectionCompleted or SectionRegenerated: the section placed is the offline draft,
  // because the model could not serve or its reply was thrown away.
  void SectionWrittenOffline(const QString& SectionName);
  void QueueFinished();
  void WarmingUp();
  // is_running() changed. Said before any other signal and at the end of every step, so that
  // whoever keeps it is never behind it when asked.
  void RunningChanged(bool IsRunning);

 private:
  bool is_alive() const;
  void process_next();
  void process_next_inner();
  void on_timer_fired();
  void on_warm_up_finished();
  void on_draft_failed(const QString& SectionName);
  void on_draft_ready(const QString& SectionName, const QString& DraftText);
  void on_draft_ready_inner(const QString& SectionName, const QString& DraftText);
  void handle_failure(const QString& SectionName);
  void finish_queue();
  void generate_one(const QString& SectionName);
  // Ends a batch whose provider cannot be had: nothing more is queued, QueueFinished follows.
  void end_without_provider();
  // The visuals block to place, with the pictures drawn for it ahead (none when it was drawn
  // here or is empty).
  SectionVisualsResult section_extras(const QString& SectionName, const std::optional<SectionStatus>& Target,
                                      const std::optional<std::pair<int, int>>& Range);
  // Starts drawing the visuals of the section just announced, unless they are drawn already or
  // placement would not use them (pinned content under its heading).
  void prepare_extras(const QString& SectionName);
  void on_extras_drawn(const QString& SectionName, int Serial, SectionVisualsResult Drawn);
  std::vector<SectionStatus> flat_sections() const;
  bool cursor_within_section(const SectionStatus& Target, const std::vector<SectionStatus>& AllSections) const;
  bool is_idle_for_step() const;
  void keep_worker(QThread* Worker);
  // Says RunningChanged when is_running() is no longer what was said last.
  void say_running();
  // Says RunningChanged, if due, at the end of the step it is made in.
  struct SaysRunning {
    GenerationQueueController& Queue;
    ~SaysRunning() { Queue.say_running(); }
  };

  QPointer<ProposalEditor> editor_;
  NGOProfile ngo_profile_;
  std::optional<GrantCall> grant_call_;
  QString skill_text_;
  QStringList queue_;
  int total_ = 0;
  bool is_paused_ = false;
  bool is_cancelled_ = false;
  std::optional<QString> pending_section_;
  bool pending_is_generate_step_ = false;
  std::shared_ptr<AiTextProvider> provider_;
  QPointer<QThread> active_worker_;
  QPointer<QThread> warm_up_worker_;
  QMap<QString, int> retry_counts_;
  QMap<QString, bool> regenerate_flags_;
  // Sections whose draft on its way is the offline stand-in.
  QSet<QString> offline_sections_;
  QTimer* timer_ = nullptr;
  std::optional<std::int64_t> batch_proposal_id_;
  // Every worker thread this controller started and that has not finished yet.
  std::vector<QPointer<QThread>> workers_;
  struct PreparedExtras {
    int Serial = 0;
    std::function<bool()> IsCurrent;
    // None while it is being drawn.
    std::optional<SectionVisualsResult> Drawn;
  };
  // The visuals drawn or being drawn for the sections announced, by name.
  QMap<QString, PreparedExtras> prepared_extras_;
  int extras_serial_ = 0;
  // A draft that arrived before its section's visuals: (name, text).
  std::optional<std::pair<QString, QString>> held_draft_;
  // What RunningChanged said last.
  bool is_said_running_ = false;
};

}  // namespace qz
