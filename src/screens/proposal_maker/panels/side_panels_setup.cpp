// The screen's side of the right panel: the Sections checklist's requests (insert once, add a
// custom section, jump, remove, move), the donor requirements, the Budget tab and the Answers tab,
// and the four questions it asks of the open document.

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <map>

#include "widgets/hover_bold_tab_widget.h"
#include "core/crash_logger.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "repositories/answer_repository.h"
#include "repositories/budget_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/editor/contents_numbers.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panel_widgets.h"
#include "screens/proposal_maker/answers/library_dialog.h"
#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/templates/apply.h"
#include "services/document/answer_keys.h"
#include "services/budget/compliance.h"
#include "services/budget/document.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/writing/flow.h"
#include "services/document/proposal_document.h"
#include "services/document/section_move.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"
#include "utils/numbers.h"
#include "widgets/feedback.h"
#include "utils/text.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

// Milliseconds the highlight from flash_heading_highlight stays before its timer takes it away.
constexpr int FLASH_MS = 700;

QString quoted(const QString& Text) { return QStringLiteral("\"") + Text + QStringLiteral("\""); }

}  // namespace

// Stores references and reads nothing through them yet, so Widgets may still be unfilled here.
// Whatever is passed by reference must outlive this object. No parent goes to QObject, so the
// creator keeps ownership.
SidePanelActions::SidePanelActions(OpenProposal& Open, const SidePanelWidgets& Widgets, QWidget* Window,
                                   ActionLine& Line, AnswerRepository& Answers, AppConfig& Config)
    : open_(Open), widgets_(Widgets), window_(Window), line_(Line), answers_(Answers), config_(Config) {}

// ---- Sections of the open document ----------------------------------------------------------


QString SidePanelActions::current_section_name(const std::vector<SectionStatus>& Sections) const {
  // Without an editor there is no caret, and callers get the empty name.
  if (widgets_.editor == nullptr) return {};
  return section_name_at(Sections, widgets_.editor->textCursor().position());
}

// Two flags rather than one, so that either writer can finish without unlocking the order under
// the other. If both are writing and the queue stops, the import's flag still keeps the list
// locked.
bool SidePanelActions::is_section_order_locked() const { return is_section_queue_running_ || is_import_writing_; }

void SidePanelActions::note_section_queue_running(bool IsRunning) {
  is_section_queue_running_ = IsRunning;
  refresh_section_reorder();
}

void SidePanelActions::note_import_writing(bool IsWriting) {
  is_import_writing_ = IsWriting;
  refresh_section_reorder();
}

void SidePanelActions::refresh_section_reorder() {
  // The caller has already stored its flag, so returning here loses nothing:
  // refresh_sections_panel applies the lock again on its next run.
  if (open_.is_ending() || widgets_.sections_panel == nullptr) return;
  widgets_.sections_panel->set_reorder_enabled(!is_section_order_locked());
}

// ---- Panel refresh, insert, jump and removal -----------------------------------------------

int SidePanelActions::heading_level_for(const QString& Name) const {
  // A standard section gets heading level 1 and a name listed under one gets level 2. A name in
  // neither place falls through to level 1, as a top-level section.
  for (const SectionDefinition& Entry : proposal::STANDARD_SECTIONS()) {
    if (Entry.Name == Name) return 1;
    if (Entry.SubSections.contains(Name)) return 2;
  }
  return 1;
}

void SidePanelActions::refresh_sections_panel() {
  if (open_.is_ending()) return;
  // Copies: the render may call back into a refresh, which replaces what it reads.
  const std::vector<SectionStatus> Sections = open_.sections();
  // Read together with the sections, before rendering, so that the rows and the set of draggable
  // names describe the same moment.
  const QSet<QString> Movable = open_.movable_section_names();
  // Worked out once from the same copy and used for both the checklist and the Answers tab, so the
  // two agree on where the caret is.
  const QString CurrentName = current_section_name(Sections);
  widgets_.sections_panel->render_sections(proposal_sections::order_for_panel(Sections), CurrentName,
                                          generation_badges_, Movable);
  // Asked a second time because the render can call back into other code, and the proposal may
  // have begun to close meanwhile.
  if (open_.is_ending()) return;
  widgets_.sections_panel->set_reorder_enabled(!is_section_order_locked());
  refresh_donor_reqs_panel();
  // The Answers tab reads the snippet store: only while it is the tab shown, and again when it
  // is chosen.
  if (widgets_.right_tabs != nullptr && widgets_.right_tabs->currentIndex() == widgets_.answers_tab_index)
    refresh_answer_panel(CurrentName);
}

void SidePanelActions::on_queue_started(const QStringList& SectionNames) {
  // Badges of an earlier batch are dropped first, so the map holds just the names of this one.
  // Each later insert replaces the value under the same name: a section goes from queued to
  // generating, then to done, regenerated or retry.
  generation_badges_.clear();
  for (const QString& Name : SectionNames)
    generation_badges_.insert(Name, QString::fromUtf8(side_panels::GENERATION_BADGE_QUEUED));
  widgets_.sections_panel->set_generating(true);
  refresh_sections_panel();
}

void SidePanelActions::on_queue_warming_up() { widgets_.sections_panel->set_warming_up(); }

void SidePanelActions::on_queue_progress(int CurrentIndex, int Total, const QString& SectionName) {
  // The badge is changed before the redraw below, which reads generation_badges_. The other queue
  // handlers keep the same order.
  generation_badges_.insert(SectionName, QString::fromUtf8(side_panels::GENERATION_BADGE_GENERATING));
  widgets_.sections_panel->set_generation_progress(CurrentIndex, Total, SectionName);
  refresh_sections_panel();
}

void SidePanelActions::on_queue_section_written(const QString& SectionName, bool IsRegenerated) {
  generation_badges_.insert(SectionName, QString::fromUtf8(IsRegenerated ? side_panels::GENERATION_BADGE_REGENERATED
                                                                         : side_panels::GENERATION_BADGE_DONE));
  refresh_sections_panel();
}

void SidePanelActions::on_queue_section_failed(const QString& SectionName) {
  // The retry badge stays through later redraws until the batch finishes, the section gets another
  // badge, or another record is opened.
  generation_badges_.insert(SectionName, QString::fromUtf8(side_panels::GENERATION_BADGE_RETRY));
  refresh_sections_panel();
}

void SidePanelActions::on_queue_finished() {
  // The panel leaves its generating state before the redraw, and clearing the map takes the retry
  // badges away along with the finished ones.
  widgets_.sections_panel->set_generating(false);
  generation_badges_.clear();
  refresh_sections_panel();
}

void SidePanelActions::on_section_checkbox_clicked(const QString& SectionName) {
  if (open_.is_ending() || !require_open_proposal(window_, open_)) return;
  const std::vector<SectionStatus> Sections = open_.sections();
  // Matched by key rather than by exact spelling, so a heading that counts as the same section is
  // found and not inserted twice.
  const std::optional<SectionStatus> Found = proposal_sections::find_status_by_key(Sections, SectionName);
  if (Found && Found->IsPresent) {
    on_section_jump_requested(Found->Name);
    return;
  }
  // Asked after the jump above, so going to an existing section does not depend on this check; the
  // insertion does.
  if (!require_text_shown(window_, open_, QStringLiteral("adding the section"))) return;
  insert_new_section(SectionName, heading_level_for(SectionName), Sections);
}

// Shared end of the checkbox and custom section paths. Sections must describe the document as it
// is before the insertion, because the insertion point is worked out from it. The order is: find
// the place, insert, note the origin, settle the pages, redraw, move the caret, save.
void SidePanelActions::insert_new_section(const QString& SectionName, int Level,
                                          const std::vector<SectionStatus>& Sections) {
  const int Position = proposal_sections::insertion_position_at_cursor(
      *widgets_.editor->document(), widgets_.editor->textCursor().position(), SectionName, Sections);
  // Decided before the heading goes in, while Position still refers to the text as it stands, and
  // handed to the insertion so that heading and page break are made together.
  const bool IsPageBreak = page_setup::new_section_starts_page(*widgets_.editor, open_, Position);
  const int HeadingStart = widgets_.editor->insert_heading_and_body(Position, SectionName, Level, QString(), false,
                                                                   QString(), IsPageBreak);
  // Set before the redraw and the save, so both run with the section already marked as added by
  // hand.
  open_.set_origin_hint(SectionName, QString::fromUtf8(proposal_sections::ORIGIN_MANUAL));
  page_setup::settle_first_pages(open_, window_);
  refresh_sections_panel();
  // A negative start means there is no heading to go to, so the caret stays where it is. Otherwise
  // focus_heading redraws the checklist again, this time with the caret in the new section.
  if (HeadingStart >= 0) focus_heading(HeadingStart);
  open_.save();
}

void SidePanelActions::on_custom_section_add_requested(const QString& SectionName) {
  if (open_.is_ending() || !require_open_proposal(window_, open_)) return;
  if (!require_text_shown(window_, open_, QStringLiteral("adding the section"))) return;
  const std::vector<SectionStatus> Sections = open_.sections();
  const std::optional<SectionStatus> Found = proposal_sections::find_status_by_key(Sections, SectionName);
  // A second lookup, because a custom name can be in the record without being found among the
  // document's sections. Names are compared with is_same_section, not letter by letter.
  const bool IsStoredCustom =
      std::any_of(open_.record()->CustomSectionNames.begin(), open_.record()->CustomSectionNames.end(),
                  [&SectionName](const QString& Name) { return proposal_sections::is_same_section(Name, SectionName); });
  if (Found || IsStoredCustom) {
    const QString Existing = Found ? Found->Name : SectionName;
    prompter::current().information(window_, QStringLiteral("Section Already Exists"),
                                    quoted(SectionName) + QStringLiteral(" is the same section as ") + quoted(Existing) +
                                        QStringLiteral(", which is already in this proposal."));
    // The jump needs a heading in the document. A section that is known but not present gets the
    // message alone.
    if (Found && Found->IsPresent) on_section_jump_requested(Found->Name);
    return;
  }
  // The name joins the proposal before its heading is written, so the redraw and the save inside
  // insert_new_section already include it. Custom sections go in at level 1.
  open_.add_custom_section(SectionName);
  insert_new_section(SectionName, 1, Sections);
}

void SidePanelActions::on_section_jump_requested(const QString& SectionName) {
  if (open_.is_ending()) return;
  const std::vector<SectionStatus> Sections = open_.sections();
  // An exact name wins; the looser match by key is tried when no row carries that name. This
  // matters when two rows could count as the same section.
  std::optional<SectionStatus> Target = proposal_sections::find_status(Sections, SectionName);
  if (!Target) Target = proposal_sections::find_status_by_key(Sections, SectionName);
  // A row can be listed without having a heading in the text, and then there is nowhere to jump.
  if (!Target || !Target->HeadingBlock) return;
  focus_heading(Target->HeadingBlock->StartPosition);
}

void SidePanelActions::focus_heading(int HeadingStartPosition) {
  QTextDocument* Document = widgets_.editor->document();
  const QTextBlock Heading = Document->findBlock(HeadingStartPosition);
  // The caret goes to the block after the heading, so that typing lands in the body and not in the
  // title. When the heading is the last block, the caret stays at the heading itself.
  int BodyStart = HeadingStartPosition;
  if (Heading.isValid() && Heading.next().isValid()) BodyStart = Heading.next().position();
  QTextCursor Cursor(Document);
  // characterCount includes the closing paragraph separator, so the last valid position is one
  // less: a count of 120 allows 0 to 119. The inner max keeps the upper bound from falling below
  // the lower one, which std::clamp requires.
  Cursor.setPosition(std::clamp(BodyStart, 0, std::max(Document->characterCount() - 1, 0)));
  widgets_.editor->show_cursor(Cursor);
  flash_heading_highlight(HeadingStartPosition);
  widgets_.editor->setFocus(Qt::OtherFocusReason);
  // Redrawn after the caret has moved, since the current row is taken from the caret's position.
  refresh_sections_panel();
}

void SidePanelActions::flash_heading_highlight(int HeadingStartPosition) {
  // An overlay, not a format change: the flash must leave the document, its modified flag and
  // its undo history exactly as they were.
  QTextDocument* Document = widgets_.editor->document();
  const QTextBlock Block = Document->findBlock(HeadingStartPosition);
  // The position may no longer match a block, in which case nothing is highlighted.
  if (!Block.isValid()) return;
  QTextEdit::ExtraSelection Flash;
  Flash.cursor = QTextCursor(Document);
  Flash.cursor.setPosition(Block.position());
  // Block.length() counts the separator at the end, and the -1 leaves it out. A heading "Budget"
  // starting at 40 has length 7, so the selection runs from 40 to 46 and covers its six letters.
  // The min keeps the end inside the document.
  Flash.cursor.setPosition(std::min(Block.position() + Block.length() - 1, Document->characterCount() - 1),
                           QTextCursor::KeepAnchor);
  Flash.format.setBackground(QColor(widgets_common::PALETTE().at(QStringLiteral("accent_soft"))));
  // setExtraSelections replaces the whole list, so the existing overlays are read first and the
  // flash is added to them. Setting the flash alone would wipe the others.
  QList<QTextEdit::ExtraSelection> Selections = widgets_.editor->extraSelections();
  Selections << Flash;
  widgets_.editor->setExtraSelections(Selections);
  QPointer<ProposalEditor> Editor(widgets_.editor);
  // A cursor, not a stored number: Qt moves it along when text is edited, so the overlay can still
  // be recognised if the user types above the heading during the flash.
  const QTextCursor Mark = Flash.cursor;
  // The editor is the timer's context object, so the callback is dropped if the editor is
  // destroyed first. The lambda captures no `this` and reaches the editor through the weak
  // pointer.
  QTimer::singleShot(FLASH_MS, widgets_.editor, [Editor, Mark] {
    guarded(QStringLiteral("clearing a heading flash"), [&] {
      if (!Editor) return;
      // Takes out the flash and puts the rest back, including overlays added since the timer
      // started.
      QList<QTextEdit::ExtraSelection> Kept;
      for (const QTextEdit::ExtraSelection& Selection : Editor->extraSelections())
        if (Selection.cursor != Mark) Kept << Selection;
      Editor->setExtraSelections(Kept);
    });
  });
}

void SidePanelActions::on_section_remove_requested(const QString& SectionName) {
  if (open_.is_ending() || !require_open_proposal(window_, open_)) return;
  const std::vector<SectionStatus> Sections = open_.sections();
  const std::optional<SectionStatus> Target = proposal_sections::find_status(Sections, SectionName);
  if (!Target || !Target->IsPresent) return;
  QTextDocument* Document = widgets_.editor->document();
  // A bare heading goes without a question; the user is asked when there is text to lose.
  if (proposal_sections::section_has_body_content(*Document, *Target, Sections)) {
    const QMessageBox::StandardButton Answer = prompter::current().warning(
        window_, QStringLiteral("Remove Section"),
        quoted(SectionName) + QStringLiteral(" has content. Remove the heading and its text?"),
        QMessageBox::Yes | QMessageBox::No);
    if (Answer != QMessageBox::Yes) return;
  }
  const std::optional<std::pair<int, int>> Range = proposal_sections::section_range(*Document, *Target, Sections);
  // Without a range nothing is removed, so the origin hint is kept and nothing is saved.
  if (!Range) return;
  widgets_.editor->remove_range(Range->first, Range->second);
  open_.forget_origin_hint(SectionName);
  open_.save();
}

// ---- Reordering ---------------------------------------------------------------------------

void SidePanelActions::on_section_move_requested(const QString& Name, const QString& BeforeName) {
  if (open_.is_ending() || !open_.record()) return;
  // Checked here as well as in the list's drag switch, because a request could still arrive while
  // a batch or an import is writing, and moving blocks then would shift the text under the writer.
  if (is_section_order_locked()) {
    feedback::show_toast(window_, QStringLiteral("Sections can be moved once the writing has finished."),
                         QStringLiteral("info"));
    return;
  }
  // Flattened so that subsections can be found by name like top-level sections. emplace keeps the
  // first row when a name occurs twice.
  std::map<QString, SectionStatus> ByName;
  for (const SectionStatus& Row : proposal_sections::flatten_sections(open_.sections())) ByName.emplace(Row.Name, Row);
  const auto Moving = ByName.find(Name);
  if (Moving == ByName.end() || !Moving->second.HeadingBlock) return;
  // Stays empty when the section is to go to the end.
  std::optional<int> BeforePosition;
  if (!BeforeName.isEmpty()) {
    const auto Target = ByName.find(BeforeName);
    // A named target that is unknown or has no heading cancels the move. Going on with an empty
    // position would send the section to the end instead.
    if (Target == ByName.end() || !Target->second.HeadingBlock) return;
    BeforePosition = Target->second.HeadingBlock->StartPosition;
  }
  bool IsMoved = false;
  // An exception is logged and counts as no move, so the plan, the page signal, the save and the
  // toast below are all skipped.
  try {
    // What lists the sections follows the move in the same undo step.
    IsMoved = widgets_.editor->move_section(Moving->second.HeadingBlock->StartPosition, BeforePosition, [this] {
      template_apply::refill_template_contents(*widgets_.editor);
      // The row key is built inside the callback, so it reads block positions from the moved text.
      // Built before the move, it would sort the contents rows by the old order. The two refreshes
      // come last and see the document as the steps before them leave it.
      section_move::reorder_contents_rows(*widgets_.editor->document(), import_contents_row_key());
      page_setup::settle_first_pages(open_);
      contents_numbers::refresh_import_contents(*widgets_.editor);
      contents_numbers::refresh_template_contents(*widgets_.editor, open_);
    });
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("move section"), Error);
    IsMoved = false;
  }
  if (!IsMoved) return;
  // The plan is put in the new order before the save, so it is not left in the old one while the
  // document has moved on.
  reorder_import_plan_to_document();
  Q_EMIT PagesMoved();
  refresh_sections_panel();
  open_.save();
  feedback::show_toast(window_,
                       QStringLiteral("Moved ") + Name + QStringLiteral(" ") +
                           (BeforeName.isEmpty() ? QStringLiteral("to the end") : QStringLiteral("before ") + BeforeName) +
                           QStringLiteral(" · Ctrl+Z to undo"),
                       QStringLiteral("success"));
}

section_move::RowKey SidePanelActions::import_contents_row_key() const {
  // Maps each imported section's id to the block where it starts. The returned function uses that
  // number as the sort key of a contents row.
  std::map<QString, int> FirstBlock;
  for (const auto& [SourceId, Range] : import_flow::section_ranges(*widgets_.editor->document()))
    FirstBlock.emplace(SourceId, Range.Start);
  const QString Prefix = QString::fromUtf8(import_document_builder::TOC_ANCHOR_PREFIX);
  // The lambda owns its map and prefix, so it can be used after this method has returned. For a
  // row anchored with the prefix followed by an id whose section starts at block 12, it cuts off
  // the prefix, looks up the id and returns 12.
  return [FirstBlock = std::move(FirstBlock), Prefix](const QTextBlock& Row) -> std::optional<int> {
    for (const QString& Anchor : import_flow::block_anchor_names(Row)) {
      if (!Anchor.startsWith(Prefix)) continue;
      const auto Found = FirstBlock.find(Anchor.mid(Prefix.size()));
      if (Found != FirstBlock.end()) return Found->second;
    }
    // A row with no such anchor, or with an id that no section has now, gets no key, which sets it
    // apart from the rows to be ordered.
    return std::nullopt;
  };
}

void SidePanelActions::reorder_import_plan_to_document() {
  if (!open_.import_plan()) return;
  // The order the import's check reads the headings in.
  open_.order_plan_items(import_flow::section_heading_order(*widgets_.editor->document()));
}

void SidePanelActions::on_tab_shown(int TabIndex) {
  // The templates are edited on another screen: the list is read again each time it is shown.
  if (TabIndex == widgets_.budget_tab_index && open_.record()) refresh_budget_panel();
  // No name is passed, so the panel works out the section from the caret as it is now.
  if (TabIndex == widgets_.answers_tab_index) refresh_answer_panel();
}

// ---- Donor requirements ---------------------------------------------------------------------

void SidePanelActions::refresh_donor_reqs_panel() {
  if (open_.is_ending()) return;
  // Without a grant call there is nothing to measure. List, tab label and warning are all reset,
  // so no counts from an earlier call stay on show.
  if (!open_.grant_call()) {
    widgets_.donor_reqs_panel->set_requirements({});
    Q_EMIT TabLabelWanted(widgets_.donor_reqs_tab_index, QString::fromUtf8(DONOR_REQS_TAB_LABEL));
    widgets_.donor_reqs_warning_label->setText(QString());
    return;
  }
  // Two passes: the checklist is first compared with the document's plain text, then that result
  // goes through the budget caps together with the current budget. The method therefore has to run
  // after changes to either one.
  const std::vector<nlohmann::ordered_json> Compliance = budget_compliance::evaluate_budget_caps(
      proposal_sections::compute_requirement_compliance(widgets_.editor->toPlainText(), open_.grant_call()->Checklist),
      open_.budget());
  widgets_.donor_reqs_panel->set_requirements(Compliance);
  const auto [Met, Total] = DonorReqsPanel::compliance_counts(Compliance);
  // With 3 of 5 requirements met, the label ends in " (3/5)" and the warning below speaks of 2
  // pending. When all are met, the warning text is empty.
  Q_EMIT TabLabelWanted(widgets_.donor_reqs_tab_index, QString::fromUtf8(DONOR_REQS_TAB_LABEL) +
                                                         QStringLiteral(" (") + QString::number(Met) +
                                                         QStringLiteral("/") + QString::number(Total) +
                                                         QStringLiteral(")"));
  const int Pending = Total - Met;
  widgets_.donor_reqs_warning_label->setText(
      Pending != 0 ? QStringLiteral("⚠ ") + QString::number(Pending) + QStringLiteral(" donor requirement(s) pending")
                   : QString());
}

// ---- Budget tab ---------------------------------------------------------------------------

int SidePanelActions::currency_decimals() const {
  // A negative setting counts as zero decimals, so -1 gives whole amounts.
  return std::max(config_.currency_decimals, 0);
}

void SidePanelActions::load_budget() {
  // A proposal without a budget of its own starts from the call's funding line.
  std::optional<double> Seed;
  if (open_.grant_call()) Seed = budget_panel::parse_first_amount(open_.grant_call()->MaxFunding);
  ProposalBudget Fresh;
  // Both a funding line with no readable amount and one that reads as zero leave the total at the
  // default Money. Any other amount is rounded to the currency's decimals first.
  Fresh.TotalAmount = Seed && *Seed != 0 ? budget::round_amount(*Seed, currency_decimals()) : Money{};
  Fresh.CurrencyCode = config_.currency_code;
  open_.load_budget(std::move(Fresh));
}

void SidePanelActions::refresh_budget_panel() {
  if (open_.is_ending()) return;
  // The name of the applied template goes along with the list; it is empty when there is no budget
  // or no template behind it.
  widgets_.budget_panel->set_templates(open_.budgets().list_templates(open_.organization_id()),
                              open_.budget() ? open_.budget()->SourceTemplateName : QString());
  widgets_.budget_panel->set_budget(
      open_.budget(), [](double Amount) { return LocaleService::instance().format_currency(Amount); });
  Q_EMIT TabLabelWanted(widgets_.budget_tab_index, tab_label_for(open_.budget()));
  // The budget caps are part of the donor requirements, so a changed budget can change what is
  // met.
  refresh_donor_reqs_panel();
}

void SidePanelActions::on_budget_total_edited(double Total) {
  if (!open_.budget()) return;
  open_.rescale_budget_to_total(Total, currency_decimals());
}

bool SidePanelActions::is_template_already_applied(const TemplateOpen& Choice) const {
  // Compared by name, because the name is what the budget is asked for here. Choosing "no
  // template" matches a budget whose source name is empty. A template that can't be found counts
  // as not applied.
  const QString AppliedName = open_.budget() ? open_.budget()->SourceTemplateName : QString();
  if (Choice.Choice == TemplateOpen::Kind::NoTemplate) return AppliedName.isEmpty();
  if (AppliedName.isEmpty()) return false;
  const std::optional<BudgetTemplate> Template = open_.budgets().get_template(Choice.TemplateId);
  return Template && Template->Name == AppliedName;
}

void SidePanelActions::on_budget_template_open(const TemplateOpen& Choice) {
  if (!open_.budget() || !require_open_proposal(window_, open_)) return;
  // A copy: the open budget stays untouched until the editor dialog is accepted.
  ProposalBudget Working = *open_.budget();
  std::optional<BudgetTemplate> AppliedTemplate;
  const bool IsKeepCurrent = Choice.Choice == TemplateOpen::Kind::KeepCurrent;
  const bool IsAlreadyApplied = !IsKeepCurrent && is_template_already_applied(Choice);
  // A template that is already applied is not applied again, so the lines the user has since
  // edited open as they are. Choosing to keep the current budget skips this step too.
  if (!IsKeepCurrent && !IsAlreadyApplied) {
    if (Choice.Choice == TemplateOpen::Kind::NoTemplate) {
      budget::apply_template_to_budget(Working, std::nullopt, currency_decimals());
    } else {
      AppliedTemplate = open_.budgets().get_template(Choice.TemplateId);
      // If the template can't be found, the editor opens on the unchanged copy, and with no
      // AppliedTemplate no use is noted later.
      if (AppliedTemplate) budget::apply_template_to_budget(Working, AppliedTemplate, currency_decimals());
    }
  }
  open_budget_editor(std::move(Working), AppliedTemplate);
}

void SidePanelActions::open_budget_editor(ProposalBudget Working, std::optional<BudgetTemplate> AppliedTemplate) {
  BudgetEditorDialog Dialog(std::move(Working),
                            open_.budgets().list_templates(open_.organization_id()),
                            currency_decimals(), window_);
  if (prompter::current().exec_dialog(Dialog) != QDialog::Accepted) {
    // Working is dropped, and the panel is drawn again from the stored budget so that it does not
    // go on showing the choice that was cancelled.
    refresh_budget_panel();
    return;
  }
  ProposalBudget Edited = Dialog.budget();
  // Worked out before Edited is moved away on the next step. The name is compared again because
  // the budget that comes back from the dialog may name another source than the template it was
  // opened with.
  const bool IsFromTemplate =
      AppliedTemplate && AppliedTemplate->Id && Edited.SourceTemplateName == AppliedTemplate->Name;
  open_.replace_budget(std::move(Edited));
  // When the template was last used only orders the list: it is noted once the budget is stored,
  // so a database that takes no write holds the window for one wait, not two.
  if (IsFromTemplate && !open_.is_save_failing()) open_.mark_budget_template_used(*AppliedTemplate->Id);
}

void SidePanelActions::on_insert_budget_clicked() {
  if (!require_open_proposal(window_, open_) || !open_.budget()) return;
  if (!require_text_shown(window_, open_, QStringLiteral("inserting the budget"))) return;
  // An empty budget is refused before a section is looked for, so no Budget heading is added for a
  // table without rows.
  if (open_.budget()->top_level_lines().empty()) {
    feedback::show_toast(window_, QStringLiteral("Add at least one budget category first."),
                         QStringLiteral("warning"));
    return;
  }
  const QString BudgetName = QString::fromUtf8(BUDGET_SECTION_NAME);
  std::vector<SectionStatus> Sections = open_.sections();
  std::optional<SectionStatus> Row = proposal_sections::find_status_by_key(Sections, BudgetName);
  if (!Row || !Row->IsPresent) {
    // Known to be absent here, so this call takes the inserting path and not the jump. The
    // sections are then read again, because the insertion has shifted positions and the old copy
    // lacks the new heading.
    on_section_checkbox_clicked(BudgetName);
    Sections = open_.sections();
    Row = proposal_sections::find_status_by_key(Sections, BudgetName);
  }
  // The insertion can be turned down by its own checks, so its result is confirmed before anything
  // is written.
  if (!Row || !Row->IsPresent) {
    feedback::show_toast(window_, QStringLiteral("Could not find a Budget section to write into."),
                         QStringLiteral("warning"));
    return;
  }
  const std::optional<std::pair<int, int>> Range =
      proposal_sections::section_range(*widgets_.editor->document(), *Row, Sections);
  if (!Range) return;
  const QString Html = budget_document::build_budget_table_html(
      *open_.budget(), [](double Amount) { return LocaleService::instance().format_currency(Amount); });
  widgets_.editor->insert_budget_table(Range->first, Range->second, Html);
  // Charts are redrawn after the table and before the save, so a single save covers both. The
  // count decides whether the message mentions the chart.
  const int Redrawn = update_budget_visuals();
  // A save that fails says so on the banner, and the table stays in the editor for the next one.
  open_.save();
  feedback::show_toast(window_,
                       QStringLiteral("Budget table written into the Budget section.") +
                           (Redrawn > 0 ? QStringLiteral(" The budget chart now shows these figures.") : QString()),
                       QStringLiteral("success"));
}

// ---- Answers tab ----------------------------------------------------------------------------

void SidePanelActions::refresh_answer_panel(std::optional<QString> SectionName) {
  if (open_.is_ending() || widgets_.answer_panel.isNull()) return;
  // With no record open, the list is emptied so that it does not keep answers from the previous
  // one.
  if (!open_.record()) {
    widgets_.answer_panel->render_snippets({}, {}, QString());
    return;
  }
  // A given name is used even when it is empty, which means the caret is in no section. The caret
  // is looked up when no name was passed at all.
  const QString Name = SectionName ? *SectionName : current_section_name(open_.sections());
  const QString Search = widgets_.answer_panel->search_text();
  // An empty search box is passed as no filter, not as a search for empty text.
  auto [Matching, Others] = answers_.snippets_for_section(
      open_.organization_id(), answer_snippet::section_key_for(Name),
      Search.isEmpty() ? std::nullopt : std::optional<QString>(Search));
  widgets_.answer_panel->render_snippets(Matching, Others, Name);
}

void SidePanelActions::insert_answer_html(const QString& Html) {
  widgets_.editor->insert_html_at_caret(Html);
  widgets_.editor->setFocus(Qt::OtherFocusReason);
}

void SidePanelActions::on_answer_insert_requested(int SnippetId) {
  const std::optional<AnswerSnippet> Snippet = answers_.get(SnippetId);
  if (!Snippet) return;
  // Checked before the insertion and before record_use, so an answer that was refused does not
  // count as used.
  if (!require_text_shown(window_, open_, QStringLiteral("inserting the answer"))) return;
  insert_answer_html(Snippet->BodyHtml);
  answers_.record_use(SnippetId);
  // Runs after the use is recorded, so the list is read with that use in it.
  refresh_answer_panel();
  line_.show(QStringLiteral("Inserted \"") + Snippet->Label + QStringLiteral("\""));
}

void SidePanelActions::on_answer_edit_requested(int SnippetId) { open_answer_library(QString(), SnippetId); }

void SidePanelActions::on_answer_manage_requested() { open_answer_library(); }

void SidePanelActions::on_save_snippet_requested() {
  const QTextCursor Cursor = widgets_.editor->textCursor();
  if (!Cursor.hasSelection()) return;
  // The plain text is tested because the HTML of a blank selection still holds markup and would
  // look like content. A selection of spaces or empty lines opens nothing.
  if (text::strip(Cursor.selection().toPlainText()).isEmpty()) return;
  open_answer_library(Cursor.selection().toHtml());
}

void SidePanelActions::open_answer_library(const QString& CreateWithHtml, std::optional<std::int64_t> SelectSnippetId) {
  // The library also opens without a record, then with an empty section name.
  const QString SectionName = open_.record() ? current_section_name(open_.sections()) : QString();
  AnswerLibraryDialog Dialog(answers_, open_.organization_id(), window_,
                             open_.record().has_value(), SectionName, CreateWithHtml, SelectSnippetId);
  // Keeps the Answers tab up to date while the dialog is still open. The connection ends when
  // Dialog goes out of scope.
  qz::connect(&Dialog, &AnswerLibraryDialog::SnippetsChanged, this, [this] { refresh_answer_panel(); });
  const bool IsAccepted = prompter::current().exec_dialog(Dialog) == QDialog::Accepted;
  // The insertion refreshes the panel itself once it succeeds, so the other branch does the
  // refresh when nothing was chosen.
  if (IsAccepted && Dialog.inserted_snippet && Dialog.inserted_snippet->Id)
    on_answer_insert_requested(int(*Dialog.inserted_snippet->Id));
  else
    refresh_answer_panel();
}

// ---- The screen's forwarders --------------------------------------------------------------


int SidePanelActions::update_budget_visuals() {
  if (!open_.budget() || !open_.record() || widgets_.editor == nullptr) return 0;
  QList<QStringList> Rows;
  for (const BudgetLinePtr& Line : open_.budget()->top_level_lines()) {
    // Lines without a name, or with an amount of zero or less, have no slice to show. From Staff
    // 1200, an unnamed 300 and Travel 0, one row is left: "Staff", "1200.00".
    if (Line->Name.isEmpty() || !(Line->Amount > Money())) continue;
    Rows << QStringList{Line->Name, numbers::format_fixed(Line->Amount.to_double(), 2)};
  }
  // With no usable line the charts keep their present figures instead of being drawn empty.
  if (Rows.isEmpty()) return 0;
  const ThemeDefinition& Theme = proposal::lookup_theme(open_.record()->ThemeName);
  return widgets_.editor->redraw_visuals([&](const QString& VisualId) -> std::optional<ProposalEditor::RedrawnVisual> {
    std::optional<VisualSpec> Spec = open_.visuals().load(VisualId);
    // An empty result leaves that visual alone, so charts of other kinds, and ones whose spec
    // can't be loaded, are passed over.
    if (!Spec || Spec->Kind != QLatin1String("donut")) return std::nullopt;
    Spec->Rows = Rows;
    // The rows now come from the real budget, so the chart is no longer marked as a sample. The
    // changed spec is returned with the new drawing so that the two stay in step.
    Spec->IsSample = false;
    return ProposalEditor::RedrawnVisual{open_.redraw_chart(VisualId, *Spec, Theme), *Spec};
  });
}

}  // namespace qz
