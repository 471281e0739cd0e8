// Wiring, opening and closing proposals, the title, the organisation and grant-call links and
// the autosave of the proposal maker screen.
#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/ai_model_manager.h"
#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/shortcuts.h"
#include "core/store_failure.h"
#include "core/theme.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/opening_tidy.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/background_save.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/templates/apply.h"
#include "services/document/body_typography.h"
#include "services/document/print_layout.h"
#include "widgets/tooltip_text.h"
#include "services/document/proposal_document.h"
#include "services/document/proposal_sections.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "core/flag_guard.h"
#include "screens/proposal_maker/grant_call_choice.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/templates/template_actions.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

// From this many characters of HTML on, a stored text is read on a worker: below it the reading
// and the layout of the text together stay well under a tenth of a second, and the text shows
// in the same turn as the rest of the screen.
constexpr qsizetype READ_APART_FROM_CHARS = 100000;
// A table's cells cost the layout far more than their characters: a table of 180 rows of three
// cells, some 25,000 characters, takes the open more than a tenth and a half of a second in one
// turn, its rows kept whole. From this many cells on, a text is read on a worker too, whatever
// its length.
constexpr qsizetype READ_APART_FROM_CELLS = 200;

// The workers reading a stored text that run, and those that stopped before their end.
std::atomic<int> TextReadingsRunning{0};
std::atomic<int> TextReadingsStopped{0};

// While held (by a test), a stored text's reading waits on its worker before it reads, so that
// what a writer does while the text is still being read can be seen; a reading asked to stop
// meanwhile stops at once.
std::mutex ReadingGateMutex;
std::condition_variable ReadingGateChanged;
bool IsReadingGateHeld = false;

void pass_reading_gate() {
  std::unique_lock<std::mutex> Lock(ReadingGateMutex);
  while (IsReadingGateHeld && !background::is_cancel_requested())
    ReadingGateChanged.wait_for(Lock, std::chrono::milliseconds(20));
  Lock.unlock();
  background::throw_if_cancel_requested();
}

// Counts a reading's worker while it runs, and as stopped when a stop ended it.
class ReadingCount {
 public:
  ReadingCount() { ++TextReadingsRunning; }
  ~ReadingCount() { --TextReadingsRunning; }
  ReadingCount(const ReadingCount&) = delete;
  ReadingCount& operator=(const ReadingCount&) = delete;
};

QString untitled_label(const QString& Title, std::optional<std::int64_t> Id) {
  if (!Title.isEmpty()) return Title;
  return QStringLiteral("Untitled (#") + QString::number(Id.value_or(0)) + QStringLiteral(")");
}

}  // namespace

// ---- Signal wiring and shortcuts ------------------------------------------------------------

void ZozozuviVazazScreen::connect_signals() {
  qz::connect(new_blank_button, &QPushButton::clicked, this, [this] { open_blank_proposal(); });
  qz::connect(open_proposal_combo, &QComboBox::activated, this, &ZozozuviVazazScreen::on_open_proposal_selected);
  qz::connect(grant_call_combo, &QComboBox::activated, this, &ZozozuviVazazScreen::on_grant_call_selected);
  qz::connect(ngo_profile_combo, &QComboBox::activated, this, &ZozozuviVazazScreen::on_ngo_profile_selected);
  qz::connect(title_input, &QLineEdit::editingFinished, this, &ZozozuviVazazScreen::on_title_edited);

  SidePanelActions* Panels = side_panels_.get();
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::SectionCheckboxClicked, Panels,
              &SidePanelActions::on_section_checkbox_clicked);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::CustomSectionAddRequested, Panels,
              &SidePanelActions::on_custom_section_add_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::SectionJumpRequested, Panels, &SidePanelActions::on_section_jump_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::SectionRemoveRequested, Panels,
              &SidePanelActions::on_section_remove_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::SectionMoveRequested, Panels, &SidePanelActions::on_section_move_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::GenerateRequested, ai_writing_.get(), &AiWriting::on_generate_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::PauseRequested, ai_writing_.get(), &AiWriting::on_pause_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::ResumeRequested, ai_writing_.get(), &AiWriting::on_resume_requested);
  qz::connect(side_panel_widgets_.sections_panel, &SectionsPanel::CancelRequested, ai_writing_.get(), &AiWriting::on_cancel_requested);
  qz::connect(side_panel_widgets_.budget_panel, &BudgetPanel::TemplateOpenRequested, Panels, &SidePanelActions::on_budget_template_open);
  qz::connect(side_panel_widgets_.budget_panel, &BudgetPanel::TotalEdited, Panels, &SidePanelActions::on_budget_total_edited);
  qz::connect(side_panel_widgets_.budget_panel, &BudgetPanel::InsertRequested, Panels, &SidePanelActions::on_insert_budget_clicked);
  qz::connect(side_panel_widgets_.answer_panel.data(), &AnswerPanel::InsertRequested, Panels, &SidePanelActions::on_answer_insert_requested);
  qz::connect(side_panel_widgets_.answer_panel.data(), &AnswerPanel::EditRequested, Panels, &SidePanelActions::on_answer_edit_requested);
  qz::connect(side_panel_widgets_.answer_panel.data(), &AnswerPanel::ManageRequested, Panels, &SidePanelActions::on_answer_manage_requested);
  qz::connect(side_panel_widgets_.answer_panel.data(), &AnswerPanel::SearchChanged, Panels, [Panels] { Panels->refresh_answer_panel(); });

  qz::connect(editor, &QTextEdit::textChanged, this, &ZozozuviVazazScreen::on_editor_text_changed);
  qz::connect(editor, &QTextEdit::cursorPositionChanged, this, &ZozozuviVazazScreen::on_cursor_moved);
  qz::connect(editor, &ProposalEditor::SelectionActionRequested, ai_writing_.get(),
              &AiWriting::on_selection_action_requested);
  // Saving the selection as a snippet is the Answers tab's.
  qz::connect(editor, &ProposalEditor::SelectionActionRequested, Panels, [Panels](const QString& ActionKey) {
    if (ActionKey == QLatin1String(qz::editor::SAVE_SNIPPET_ACTION_KEY)) Panels->on_save_snippet_requested();
  });
  // The editor reads the header and footer of the open proposal on every repaint of its bands.
  editor->header_footer_source = [this] { return header_footer_proposal(); };
  PageFurnitureDialogs* Dialogs = page_dialogs_.get();
  qz::connect(editor, &ProposalEditor::HeaderFooterEditRequested, Dialogs,
              [Dialogs] { Dialogs->on_header_footer_clicked(); });
  qz::connect(editor, &ProposalEditor::VisualEditRequested, Dialogs,
              [Dialogs](int Position, const QString& VisualId) { Dialogs->on_visual_edit_requested(Position, VisualId); });

  auto SingleShot = [this] {
    auto* Timer = new QTimer(this);
    Timer->setSingleShot(true);
    return Timer;
  };
  // A save that fails is shown on the save banner, not in a box: the next save tries again, and
  // the banner goes once a save works.
  qz::connect(&open_, &OpenProposal::Saved, this, &ZozozuviVazazScreen::on_saved);
  qz::connect(&open_, &OpenProposal::SaveFailed, this, &ZozozuviVazazScreen::on_save_failed);
  // A restore writes on a worker; the restored text goes in once it has ended, whether or not its
  // history is still open to say so.
  qz::connect(&open_, &OpenProposal::RestoreEnded, this, [this](const std::optional<Proposal>& Restored) {
    if (Restored && is_alive()) on_proposal_restored(*Restored);
  });
  // A renamed proposal reads its new title in the list of saved proposals, not the one it was
  // listed with when the list was filled.
  qz::connect(&open_, &OpenProposal::RecordChanged, this, &ZozozuviVazazScreen::retitle_open_proposal_entry);
  // A profile or call read again shows in the header's selectors.
  qz::connect(&open_, &OpenProposal::ProfileReread, this, [this] {
    if (ngo_profile_combo != nullptr) refresh_ngo_profile_combo(open_.profile().OrganizationId);
  });
  qz::connect(&open_, &OpenProposal::ContextReread, this, [this] {
    if (ngo_profile_combo == nullptr || grant_call_combo == nullptr) return;
    refresh_ngo_profile_combo(open_.profile().OrganizationId);
    refresh_grant_call_combo(open_.grant_call() ? open_.grant_call()->Id : std::nullopt);
  });
  tone_timer_ = SingleShot();
  qz::connect(tone_timer_, &QTimer::timeout, this, &ZozozuviVazazScreen::refresh_tone_label);
  panel_refresh_timer_ = SingleShot();
  qz::connect(panel_refresh_timer_, &QTimer::timeout, this, &ZozozuviVazazScreen::perform_panel_refresh);
  print_clone_timer_ = SingleShot();
  print_clone_timer_->setObjectName(QStringLiteral("PrintCloneTimer"));
  qz::connect(print_clone_timer_, &QTimer::timeout, this, &ZozozuviVazazScreen::prepare_print_clone_if_settled);
  qz::connect(&open_, &OpenProposal::Opened, this, [this] {
    is_print_clone_due_ = true;
    print_clone_tries_ = 0;
    print_clone_timer_->start(PRINT_CLONE_AHEAD_MS);
  });
  qz::connect(&open_, &OpenProposal::Closed, this, [this] {
    is_print_clone_due_ = false;
    print_clone_timer_->stop();
  });
  // Every pages read while the open settles puts the clone off until a pause after them.
  qz::connect(editor, &ProposalEditor::PagesChanged, this, [this] {
    if (is_print_clone_due_) print_clone_timer_->start(PRINT_CLONE_AHEAD_MS);
  });
  bind_shortcuts();
}

void ZozozuviVazazScreen::bind_shortcuts() {
  using shortcuts::Action;
  shortcuts::bind(this, Action::SAVE, [this] { open_.save(); });
  shortcuts::bind(this, Action::EXPORT, [this] { on_export_menu(); });
  shortcuts::bind(this, Action::NEW, [this] { open_blank_proposal(); });
  export_button->setToolTip(shortcuts::describe(Action::EXPORT));
  new_blank_button->setToolTip(shortcuts::describe(Action::NEW));
}

// ---- Opening, creating and closing ----------------------------------------------------------

bool ZozozuviVazazScreen::open_proposal(Proposal ProposalModel, std::optional<GrantCall> GrantCallModel, bool IsNew,
                                        std::shared_ptr<ImportPlan> Plan, bool IsTextToFollow) {
  // A pending or failing save of the open proposal is made first; when it cannot be made, the
  // proposal stays open with its unsaved text (the banner says why) instead of being replaced.
  std::optional<Proposal> Next = open_.prepare_to_replace(std::move(ProposalModel), IsNew);
  if (!Next) {
    refresh_open_proposal_combo(open_.id());
    return false;
  }
  // What still reads or writes for the proposal open so far is not wanted any more: it lets go of
  // the editor before the next proposal's reading takes it.
  let_go_of_shown_text();
  import_workflow_->close_import_report();
  open_.adopt(std::move(*Next), std::move(GrantCallModel), IsNew, std::move(Plan));
  if (!import_workflow_->waiting_import_sections().isEmpty()) import_workflow_->schedule_resume();
  const bool IsReadApart = !IsTextToFollow && is_read_apart(open_.record()->ContentHtml);
  {
    OpenProposal::Loading Loading(open_);
    if (IsTextToFollow || IsReadApart) {
      // The text that follows (an import's built document, or this record's own text once a
      // worker has read it) comes in a later turn: the sheets are set up on the empty document
      // below, so that text is laid out once, on its own page.
      hold_text_in_record();
    } else {
      load_record_text();
    }
  }
  if (IsNew) open_.store_new();
  title_input->setText(open_.record()->Title);
  // A title longer than its field shows from its start.
  title_input->home(false);
  refresh_grant_call_combo(open_.grant_call() ? open_.grant_call()->Id : std::nullopt);
  refresh_ngo_profile_combo(open_.profile().OrganizationId);
  refresh_open_proposal_combo(open_.record()->Id);
  show_editor();
  {
    // Page metrics and the body font change the document's formats, which the editor reports as
    // a text change; they are part of the load, not an edit to save.
    OpenProposal::Loading Loading(open_);
    sheet_->apply_document_margins_from_proposal();
  }
  if (IsReadApart) start_text_reading(true);
  side_panels_->refresh_sections_panel();
  side_panels_->load_budget();
  refresh_status_bar();
  refresh_autosave_label();
  ai_writing_->refresh_polish_button_tooltip();
  templates_->schedule_contents_refresh();
  if (open_.import_plan())
    import_workflow_->ensure_review_markers();
  else if (ReviewMarkerPainter* Markers = import_workflow_->review_markers())
    Markers->clear();
  Q_EMIT ProposalOpened();
  return true;
}

void ZozozuviVazazScreen::let_go_of_shown_text() {
  drop_text_reading();
  restored_notice_.reset();
  import_workflow_->drop_document_reading();
  ai_writing_->forget_open_proposal();
  import_workflow_->retire_import_generation();
  import_workflow_->drop_queued_steps();
  import_workflow_->stop_import_progress();
}

void ZozozuviVazazScreen::load_record_text() {
  open_.take_text_from_document();
  editor->setHtml(open_.record()->ContentHtml);
  // The size steps the HTML reader gives headings are the reading's, not the text's: taken away
  // again, as a text read on a worker has them taken away, before the first pages are measured,
  // the headings measure as they show, and the document is not left marked as modified.
  if (open_.record()->PreserveSourceFormatting) print_layout::clear_heading_size_adjustments(*editor->document());
  print_layout::size_headings_as_printed(*editor->document());
  editor->document()->setModified(false);
  opening_tidy::tidy_first_pages(*editor, open_, sheet_->contents_dedupe());
  open_.adopt_document_sections();
  editor->document()->clearUndoRedoStacks();
}

void ZozozuviVazazScreen::show_stored_text() {
  if (!open_.is_text_in_record() || text_reading_.is_active()) return;
  const bool IsReadApart = is_read_apart(open_.record()->ContentHtml);
  {
    OpenProposal::Loading Loading(open_);
    if (IsReadApart)
      hold_text_in_record();
    else
      load_record_text();
    sheet_->apply_document_margins_from_proposal();
  }
  if (IsReadApart) {
    start_text_reading(true);
    refresh_status_bar();
    return;
  }
  side_panels_->refresh_sections_panel();
  refresh_status_bar();
  templates_->schedule_contents_refresh();
}

bool ZozozuviVazazScreen::is_read_apart(const QString& Html) {
  if (Html.size() >= READ_APART_FROM_CHARS) return true;
  return Html.count(QLatin1String("<td"), Qt::CaseInsensitive) + Html.count(QLatin1String("<th"), Qt::CaseInsensitive) >=
         READ_APART_FROM_CELLS;
}

void ZozozuviVazazScreen::hold_text_in_record() {
  open_.keep_text_in_record();
  editor->clear();
  editor->document()->clearUndoRedoStacks();
}

void ZozozuviVazazScreen::start_text_reading(bool IsOpening) {
  drop_text_reading();
  if (!open_.record()) return;
  text_reading_.start([this, IsOpening] {
    ReadHandOver::HtmlReading Reading;
    Reading.Html = open_.record()->ContentHtml;
    Reading.IsCleaned = IsOpening && open_.record()->PreserveSourceFormatting;
    Reading.Dedupe = sheet_->contents_dedupe();
    ReadHandOver::Steps Steps = ReadHandOver::reading_of(*editor, open_, std::move(Reading));
    Steps.Context = QStringLiteral("reading the stored proposal");
    // Counted while it runs, and as stopped when a stop ended it: a reading dropped is asked to
    // stop (drop_text_reading) and ends at its next step.
    Steps.Work = [Inner = std::move(Steps.Work)] {
      const ReadingCount Counted;
      try {
        pass_reading_gate();
        return Inner();
      } catch (const background::CancelledError&) {
        ++TextReadingsStopped;
        throw;
      }
    };
    Steps.TakenIn = [this, IsOpening] {
      if (IsOpening) open_.adopt_document_sections();
      // The placeholders are painted as part of the opening, before the layout: painted later, by
      // the refresh after a pause, they would change a proposal nobody touched.
      editor->refresh_placeholder_highlights();
    };
    Steps.LaidOut = [this, IsOpening] { finish_text_reading(IsOpening); };
    return Steps;
  });
}

void ZozozuviVazazScreen::hold_text_readings(bool IsHeld) {
  {
    const std::lock_guard<std::mutex> Lock(ReadingGateMutex);
    IsReadingGateHeld = IsHeld;
  }
  ReadingGateChanged.notify_all();
}

int ZozozuviVazazScreen::text_readings_running() { return TextReadingsRunning.load(); }

int ZozozuviVazazScreen::text_readings_stopped() { return TextReadingsStopped.load(); }

void ZozozuviVazazScreen::drop_text_reading() { text_reading_.end(); }

void ZozozuviVazazScreen::finish_text_reading(bool IsOpening) {
  {
    OpenProposal::Loading Loading(open_);
    // The pages at once: the status band, the Contents numbers and the markers read them straight
    // after. Taken over from the worker's pass, only what the tidy changed is looked at again.
    editor->recompute_page_breaks();
    editor->document()->clearUndoRedoStacks();
  }
  drop_text_reading();
  side_panels_->refresh_sections_panel();
  refresh_status_bar();
  templates_->schedule_contents_refresh();
  if (!IsOpening) {
    import_workflow_->follow_restored_text();
  } else if (open_.import_plan()) {
    import_workflow_->ensure_review_markers();
    // The sections that wait for the model were not written while the text was read in: they
    // would have gone under it.
    if (!import_workflow_->waiting_import_sections().isEmpty()) import_workflow_->schedule_resume();
  }
  show_waiting_restored_notice();
}

void ZozozuviVazazScreen::prepare_print_clone_if_settled() {
  if (!is_print_clone_due_) return;
  if (!open_.is_open() || open_.is_ending()) {
    is_print_clone_due_ = false;
    return;
  }
  const bool IsSettling = open_.is_text_in_record() || text_reading_.is_active() || editor->is_laying_out_in_turns() ||
                          import_workflow_->is_handing_over() || templates_->is_contents_refresh_due();
  if (IsSettling) {
    // What is still under way ends with pages of its own, which start the pause again; the
    // timer also comes back by itself, a bounded number of times, for a step that reads none.
    if (++print_clone_tries_ < PRINT_CLONE_TRIES) print_clone_timer_->start(PRINT_CLONE_AHEAD_MS);
    else is_print_clone_due_ = false;
    return;
  }
  is_print_clone_due_ = false;
  page_setup::prepare_new_section_page_break(*editor, open_);
}

void ZozozuviVazazScreen::refresh_open_proposal_combo(std::optional<std::int64_t> SelectId, bool DefaultToFirst) {
  const QSignalBlocker Blocker(open_proposal_combo);
  open_proposal_combo->clear();
  open_proposal_combo->addItem(QStringLiteral("— select a saved proposal —"), QVariant());
  int Selected = 0;
  int Row = 0;
  for (const Proposal& P : open_.proposals().list_headings()) {
    ++Row;
    open_proposal_combo->addItem(untitled_label(P.Title, P.Id), P.Id ? QVariant(qlonglong(*P.Id)) : QVariant());
    if (SelectId && P.Id == SelectId) Selected = Row;
  }
  if (Selected == 0 && !SelectId && DefaultToFirst && open_proposal_combo->count() > 1) Selected = 1;
  open_proposal_combo->setCurrentIndex(Selected);
}

void ZozozuviVazazScreen::retitle_open_proposal_entry() {
  const std::optional<std::int64_t> Id = open_.id();
  if (!Id || open_proposal_combo == nullptr) return;
  const int Row = open_proposal_combo->findData(QVariant(qlonglong(*Id)));
  const QString Title = untitled_label(open_.record()->Title, Id);
  if (Row > 0 && open_proposal_combo->itemText(Row) != Title) open_proposal_combo->setItemText(Row, Title);
}

void ZozozuviVazazScreen::on_open_proposal_selected(int Index) {
  const std::optional<std::int64_t> Id = entry_id(open_proposal_combo->itemData(Index));
  if (!Id) return;
  std::optional<Proposal> Found = open_.proposals().get_by_id(*Id);
  if (!Found) return;
  std::optional<GrantCall> Call = open_.linked_call_of(*Found);
  open_proposal(std::move(*Found), std::move(Call), false);
}

bool ZozozuviVazazScreen::open_saved_proposal(int ProposalId) {
  std::optional<Proposal> Found = open_.proposals().get_by_id(ProposalId);
  if (!Found) return false;
  std::optional<GrantCall> Call = open_.linked_call_of(*Found);
  return open_proposal(std::move(*Found), std::move(Call), false);
}

bool ZozozuviVazazScreen::open_new_from_grant_call(int GrantCallId) {
  std::optional<GrantCall> Call = open_.grant_calls().get_by_id(GrantCallId);
  if (!Call) {
    prompter::current().warning(this, QStringLiteral("Grant Call Not Found"),
                                QStringLiteral("That grant call could not be loaded."));
    return false;
  }
  if (std::optional<Proposal> Existing = open_.proposals().get_by_grant_call_id(GrantCallId))
    return open_proposal(std::move(*Existing), std::move(Call), false);
  Proposal Record;
  Record.GrantCallId = Call->Id;
  Record.Title = Call->Title.isEmpty() ? QStringLiteral("Untitled Proposal") : QStringLiteral("Proposal — ") + Call->Title;
  Record.DonorName = Call->DonorName;
  Record.ThemeName = QString::fromLatin1(proposal::DEFAULT_THEME_NAME);
  return open_proposal(std::move(Record), std::move(Call), true);
}

bool ZozozuviVazazScreen::open_blank_proposal() {
  const std::optional<std::int64_t> CallId = grant_call_id(*grant_call_combo);
  std::optional<GrantCall> Call = CallId ? open_.grant_calls().get_by_id(*CallId) : std::nullopt;
  Proposal Record;
  Record.GrantCallId = CallId;
  Record.Title = QStringLiteral("Untitled Proposal");
  Record.DonorName = Call ? Call->DonorName : QString();
  Record.ThemeName = QString::fromLatin1(proposal::DEFAULT_THEME_NAME);
  if (!open_proposal(std::move(Record), std::move(Call), true)) return false;
  // A blank proposal is opened to be written in: the first key the writer presses goes to the page.
  editor->setFocus(Qt::OtherFocusReason);
  return true;
}

void ZozozuviVazazScreen::close_after_reset() {
  // Every proposal is gone: a save still running ends first, and none follows it.
  drop_text_reading();
  restored_notice_.reset();
  import_workflow_->drop_document_reading();
  open_.close_without_saving();
  ai_writing_->forget_open_proposal();
  import_workflow_->retire_import_generation();
  import_workflow_->drop_queued_steps();
  import_workflow_->stop_import_progress();
  save_failure_banner->hide();
  refresh_open_proposal_combo();
  refresh_grant_call_combo();
  show_empty_state();
}

// ---- Title ----------------------------------------------------------------------------------

void ZozozuviVazazScreen::on_title_edited() {
  if (!open_.record()) return;
  const QString OldTitle = open_.record()->Title;
  QString NewTitle = text::strip(title_input->text());
  if (NewTitle.isEmpty()) NewTitle = QStringLiteral("Untitled Proposal");
  open_.retitle(NewTitle);
  if (!open_.record()->TemplateId.isEmpty() && NewTitle != OldTitle) retitle_template_cover(OldTitle, NewTitle);
  open_.save();
}

bool ZozozuviVazazScreen::retitle_template_cover(const QString& OldTitle, const QString& NewTitle) {
  return editor->replace_cover_line({OldTitle, QString::fromUtf8(NO_GRANT_CALL_TITLE)}, NewTitle);
}

// ---- Organisation and grant-call links ------------------------------------------------------

void ZozozuviVazazScreen::refresh_grant_call_combo(std::optional<std::int64_t> SelectId, bool DefaultToFirst) {
  const QSignalBlocker Blocker(grant_call_combo);
  grant_call_combo->clear();
  grant_call_combo->addItem(QStringLiteral("No grant call linked"), QVariant());
  int Selected = 0;
  int Row = 0;
  for (const GrantCall& Call : open_.grant_calls().list_all()) {
    ++Row;
    grant_call_combo->addItem(QStringLiteral("🔗 ") + untitled_label(Call.Title, Call.Id),
                              Call.Id ? QVariant(qlonglong(*Call.Id)) : QVariant());
    if (SelectId && Call.Id == SelectId) Selected = Row;
  }
  if (Selected == 0 && !SelectId && DefaultToFirst && grant_call_combo->count() > 1) Selected = 1;
  grant_call_combo->setCurrentIndex(Selected);
}

void ZozozuviVazazScreen::refresh_ngo_profile_combo(const QString& SelectOrganizationId) {
  const QSignalBlocker Blocker(ngo_profile_combo);
  ngo_profile_combo->clear();
  std::vector<NGOProfile> Profiles = open_.profiles().list_all();
  // Without any, the default organisation's blank profile, which selecting it below stores.
  if (Profiles.empty()) {
    NGOProfile Blank;
    Blank.OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID);
    Profiles.push_back(std::move(Blank));
  }
  int Selected = 0;
  for (int I = 0; I < int(Profiles.size()); ++I) {
    const NGOProfile& Profile = Profiles[std::size_t(I)];
    ngo_profile_combo->addItem(Profile.NGOName.isEmpty() ? QStringLiteral("⚠ Profile incomplete") : Profile.NGOName,
                               Profile.OrganizationId);
    if (!SelectOrganizationId.isEmpty() && Profile.OrganizationId == SelectOrganizationId) Selected = I;
  }
  ngo_profile_combo->setCurrentIndex(Selected);
  open_.select_organization(ngo_profile_combo->itemData(Selected).toString());
}

void ZozozuviVazazScreen::on_grant_call_selected(int Index) {
  const std::optional<std::int64_t> CallId = grant_call_id(*grant_call_combo, Index);
  open_.link_grant_call(CallId);
  side_panels_->refresh_donor_reqs_panel();
  if (open_.budget() && open_.budget()->is_empty()) side_panels_->load_budget();
}

void ZozozuviVazazScreen::on_ngo_profile_selected(int Index) {
  const QString OrganizationId = ngo_profile_combo->itemData(Index).toString();
  if (OrganizationId.isEmpty()) return;
  open_.select_organization(OrganizationId);
  side_panels_->refresh_budget_panel();
}

// ---- Autosave -------------------------------------------------------------------------------

std::optional<Proposal> ZozozuviVazazScreen::header_footer_proposal() const { return open_.record(); }

void ZozozuviVazazScreen::on_editor_text_changed() {
  if (!is_alive()) return;
  if (open_.is_loading() || !open_.record()) return;
  // The page rules' own changes (breaks, heading sizes, spacing shown as printed) come again
  // from the text at every layout: they are nothing to save.
  if (editor->is_laying_out_pages()) return;
  schedule_panel_refresh();
  open_.note_edited();
}

void ZozozuviVazazScreen::on_saved() {
  if (save_failure_banner != nullptr) save_failure_banner->hide();
  refresh_autosave_label();
}

void ZozozuviVazazScreen::on_save_failed(const QString& Message) {
  if (save_failure_banner == nullptr || !is_alive()) return;
  save_failure_banner->set_message(Message);
  save_failure_banner->show();
  refresh_autosave_label();
}

Banner* ZozozuviVazazScreen::build_save_failure_banner() {
  save_failure_banner = new Banner(nullptr, QString(), QStringLiteral("error"), QStringLiteral("Save now"), false);
  qz::connect(save_failure_banner, &Banner::ActionTriggered, this, [this] { open_.save(); });
  save_failure_banner->hide();
  return save_failure_banner;
}

QStringList ZozozuviVazazScreen::save_pending_changes() {
  // Only what changed is saved: with nothing changed there is nothing to lose, even where
  // nothing can be saved.
  if (!is_alive() || !open_.record() || !open_.has_unsaved_changes()) return {};
  open_.cancel_pending_save();
  // A failure is shown on the banner too; the caller logs it and keeps the user from leaving with
  // unsaved text.
  open_.save_or_throw();
  return {};
}

QString ZozozuviVazazScreen::unsaved_work_name() const {
  const QString Where = QStringLiteral("the Proposal Maker");
  if (!open_.record()) return QStringLiteral("changes in ") + Where;
  return QStringLiteral("proposal \u201C") + untitled_label(open_.record()->Title, open_.id()) +
         QStringLiteral("\u201D in ") + Where;
}

void ZozozuviVazazScreen::refresh_autosave_label() {
  if (!is_alive()) return;
  // While saves fail the text on screen is not what is stored: an age of the last success would
  // read as if it were, right under the banner that says it is not.
  if (open_.is_save_failing()) {
    autosave_label->setText(QString::fromUtf8(AUTOSAVE_FAILED_TEXT));
    return;
  }
  if (!open_.last_saved_at()) {
    autosave_label->setText(QStringLiteral("Not saved yet"));
    return;
  }
  const qint64 Seconds = std::max<qint64>(0, open_.last_saved_at()->secsTo(open_.now()));
  autosave_label->setText(autosave_label_text(double(Seconds)));
}

// ---- Ghost text switch and the application's quit -------------------------------------------

void ZozozuviVazazScreen::on_ghost_toggle_clicked() {
  if (editor == nullptr || ghost_toggle_button == nullptr) return;
  editor->set_ghost_text_enabled(!editor->is_ghost_text_enabled());
  const QString State = editor->is_ghost_text_enabled() ? QStringLiteral("on") : QStringLiteral("off");
  ghost_toggle_button->setText(QStringLiteral("Ghost text ") + State);
  ghost_toggle_button->setToolTip(QStringLiteral("Inline AI suggestions as you type. Tab accepts, Esc dismisses."));
  ghost_toggle_button->setAccessibleName(QStringLiteral("Ghost text suggestions, currently ") + State);
}


void ZozozuviVazazScreen::on_app_about_to_quit() {
  open_.end();
  action_line_->attach(nullptr);
  import_workflow_->quit_import_generation();
  open_.stop_workers();
}

}  // namespace qz
