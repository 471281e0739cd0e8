// What the user does with an imported proposal's sections after the import: jump to one, read a
// heading as another section, empty a section's slots, and write one or every section again.
#include <QTextCursor>
#include <QTextDocument>

#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/import/workflow_widgets.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/writing/flow.h"
#include "services/import/plan/outline.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/section_map.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

namespace {

// Yes only when the box was closed with its Yes button (the first one).
bool is_yes(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
            QMessageBox::StandardButton Other) {
  Prompter::Box Box;
  Box.Icon = Icon;
  Box.Title = Title;
  Box.Text = Text;
  // The order matters: ask() answers with a button's index, and the test below takes 0 as yes.
  Box.Buttons = {Prompter::BoxButton{{}, QMessageBox::YesRole, QMessageBox::Yes},
                 Prompter::BoxButton{{}, QMessageBox::NoRole, Other}};
  // Escape counts as the second button, so dismissing the box never starts a rewrite.
  Box.EscapeIndex = 1;
  Box.IsPlainText = true;
  return prompter::current().ask(Parent, Box) == 0;
}

}  // namespace

// The anchors are read from the document at each call, so the jump follows edits made since the
// import. A section whose anchor is gone leaves the cursor where it is.
void ImportWorkflow::jump_to_import_section(const QString& SourceId) {
  const QHash<QString, QTextBlock> Anchors = import_flow::anchor_map(*widgets_.editor->document());
  const auto Found = Anchors.constFind(import_document_builder::section_anchor(SourceId));
  if (Found == Anchors.constEnd()) return;
  widgets_.editor->show_cursor(QTextCursor(*Found));
}

// The new match has to be accepted into the plan before the section is written again, because the
// rewrite takes its slots from the plan. If the heading isn't in the outline or the match is
// refused, the text stays untouched. Passing true skips the question, but a version is still
// saved.
void ImportWorkflow::change_import_match(const QString& SourceId, const QString& Key) {
  if (!open_.import_plan()) return;
  const import_outline::NodeMap Nodes = import_outline::nodes_by_id(open_.import_plan()->extra(QStringLiteral("outline")));
  const OutlineNode* Node = import_outline::find_node(Nodes, SourceId);
  if (Node == nullptr) return;
  // Built from the profile and grant call as they are now, not as they were at the import.
  const OrgOutline Org = build_org_outline(OrgContext{open_.profile(), open_.grant_call(), std::nullopt});
  if (!open_.accept_plan_match(SourceId, Key, *Node, Org)) return;
  regenerate_import_section(SourceId, true);
}

// Returns false when there is nothing to work on: no plan, no slots listed for the section, or no
// range for it in the document. Slots whose anchors are missing don't make it false.
bool ImportWorkflow::reset_import_section(const QString& SourceId) {
  if (!open_.import_plan()) return false;
  const import_flow::SlotLists AllSlots = import_flow::slots_from_plan(*open_.import_plan());
  const std::vector<SlotInfo>* Listed = import_flow::find_entry(AllSlots, SourceId);
  if (Listed == nullptr || Listed->empty()) return false;
  const std::vector<SlotInfo>& Slots = *Listed;
  QTextDocument& Document = *widgets_.editor->document();
  const auto Ranges = import_flow::section_ranges(Document);
  const import_flow::SectionRange* Range = import_flow::find_entry(Ranges, SourceId);
  if (Range == nullptr) return false;
  const int SectionEnd = Range->End;
  // One look-up serves every slot, and every run is found before the first is emptied: emptying
  // a slot touches only its own run, which never takes in another anchored block, so the other
  // runs' blocks stay valid.
  const QHash<QString, QTextBlock> Anchors = import_flow::anchor_map(Document);
  std::vector<std::pair<QTextBlock, QTextBlock>> Runs;
  // Walks from the last slot to the first, so with slots in document order the runs are listed
  // back to front, and filling them in that order changes no position ahead of a run still to
  // come.
  for (auto Slot = Slots.rbegin(); Slot != Slots.rend(); ++Slot) {
    const auto Found = Anchors.constFind(Slot->Anchor);
    // A slot whose anchor is no longer in the document is skipped, and the section's other slots
    // are still emptied.
    if (Found == Anchors.constEnd()) continue;
    const QTextBlock SlotBlock = *Found;
    // Such a paragraph slot owns its own block and the blank ones after it. With blocks "A", "",
    // "B" the run is "A" and "", and "B" is kept; for another kind of slot, or a negative index,
    // "B" joins the run if continues_slot_run() allows it.
    const bool TakesOnlyBlanks = Slot->SlotIndex >= 0 && Slot->Kind == QLatin1String("paragraph");
    // The run stops where the written text stops: at the next anchor, the section's end, a page
    // break or a table's edge, so a donor's grid after the slot is never emptied.
    QTextBlock Last = SlotBlock;
    // Last starts at the slot's own block, so a run holds at least that one even when the loop
    // stops at once.
    for (QTextBlock Next = SlotBlock.next(); import_flow::continues_slot_run(SlotBlock, Next, SectionEnd);
         Next = Next.next()) {
      if (TakesOnlyBlanks && !text::strip(Next.text()).isEmpty()) break;
      Last = Next;
    }
    Runs.emplace_back(SlotBlock, Last);
  }
  widgets_.editor->fill_block_runs(Runs, QString(QChar(import_document_builder::ZERO_WIDTH)));
  return true;
}

// The caller must have made sure there is a plan, as it is used here without a test. The slots of
// the whole plan are passed, with Ids naming the sections to write.
void ImportWorkflow::rewrite_import_sections(const QSet<QString>& Ids,
                                             const std::optional<import_output_check::SectionLines>& Feedback) {
  const json_text::Json* Requirements = open_.import_plan()->extra(QStringLiteral("requirements"));
  const json_text::Json* Outline = open_.import_plan()->extra(QStringLiteral("outline"));
  // Stands in for missing requirements or a missing outline. It lives only until this method
  // returns, so the pointer to it is good just for the duration of the call below.
  const json_text::Json EmptyMap = json_text::Json::object();
  start_import_generation(import_flow::slots_from_plan(*open_.import_plan()), Requirements ? Requirements : &EmptyMap,
                          Outline ? Outline : &EmptyMap, open_.import_plan()->extra_texts(QStringLiteral("foreign_names")),
                          nullptr, Ids, Feedback);
}

// With an id only that section's used retry is forgotten, without one all are. The recheck round
// goes back to 0 either way. The lock covers the change to Used.
void ImportWorkflow::forget_import_retries(const std::optional<QString>& SourceId) {
  import_recheck_round_ = 0;
  std::lock_guard<std::mutex> Lock(import_retries_->Lock);
  if (SourceId)
    import_retries_->Used.remove(*SourceId);
  else
    import_retries_->Used.clear();
}

// Does nothing while an import is being written. The order matters: ask, save a version, clear the
// retry state, empty the slots, uncheck the item, then write, so a refusal or a failed save leaves
// text and plan as they were.
void ImportWorkflow::regenerate_import_section(const QString& SourceId, bool IsConfirmed) {
  if (!open_.import_plan() || is_import_writing()) return;
  const PlanItem* Item = open_.import_plan()->item(SourceId);
  if (Item == nullptr) return;
  // A copy, so the question and the version's name don't lean on Item, which points into the plan.
  const QString Heading = Item->Heading;
  if (!IsConfirmed &&
      !is_yes(window_, QMessageBox::Question, QStringLiteral("Write this section again"),
              QStringLiteral(u"Write “") + (Heading.isEmpty() ? QStringLiteral("this section") : Heading) +
                  QStringLiteral(u"” again from your Profile? Your edits to it will be replaced (a version is saved "
                                 u"first)."),
              QMessageBox::No))
    return;
  // Without a saved version the old text couldn't be brought back, so a failed save ends the
  // rewrite before anything is emptied. An untitled section is named by its id.
  if (!open_.save_version(QStringLiteral(u"Before writing again · ") + (Heading.isEmpty() ? SourceId : Heading),
                          QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_REGENERATE)))
    return;
  forget_import_retries(SourceId);
  checked_ids_ = QSet<QString>{SourceId};
  // The result isn't needed: a section with nothing to empty is still written.
  reset_import_section(SourceId);
  open_.set_plan_item_checked(SourceId, false);
  rewrite_import_sections({SourceId});
}

void ImportWorkflow::regenerate_all_import_sections() {
  if (!open_.import_plan() || is_import_writing() || !open_.record()) return;
  const QString From = open_.record()->ImportedFrom;
  const QString Text =
      feedback::build_error_details(QStringLiteral("Write every section of this imported proposal again?"),
                                    QStringLiteral("Each section is rewritten from \"") + open_.profile().NGOName +
                                        QStringLiteral("\" in the structure and tone of ") + From + QStringLiteral("."),
                                    QStringLiteral(u"A version is saved first — 🕒 History restores the current text."));
  if (!is_yes(window_, QMessageBox::Warning, QStringLiteral("Write the imported proposal again"), Text,
              QMessageBox::Cancel))
    return;
  if (!open_.save_version(QStringLiteral(u"Before AI regenerate · imported ") + From,
                          QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_POLISH)))
    return;
  // Only items whose action is the AI fill are collected, so the others are neither emptied nor
  // rewritten. Of three items with two to fill, Ids holds two.
  QSet<QString> Ids;
  for (const PlanItem& Item : open_.import_plan()->Items)
    if (Item.Action == QLatin1String(import_plan::ACTION_FILL_AI)) Ids.insert(Item.SourceId);
  forget_import_retries();
  // Left unset here, where rewriting a single section sets it to that one id.
  checked_ids_.reset();
  // Every chosen section is emptied before the single call that starts the writing, so no answer
  // can land in a section that is still to be emptied.
  for (const QString& Id : Ids) reset_import_section(Id);
  rewrite_import_sections(Ids);
}

}  // namespace qz
