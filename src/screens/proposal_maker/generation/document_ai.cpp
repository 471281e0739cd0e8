// The whole-document AI actions: AI Polish All, Clear AI Labels with its Undo, and the Polish
// button's tooltip for the open proposal.
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>

#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/ai_writing_widgets.h"
#include "services/ai/ngo_profile_ai.h"
#include "widgets/accessibility.h"
#include "widgets/feedback.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {

using namespace proposal_maker_screen;

void AiWriting::on_ai_polish_all_clicked() {
  if (!require_open_proposal(window_, open_)) return;
  open_.reload_context();
  if (!require_ngo_profile(window_, open_)) return;
  // Either way every section is written again, the import's own among them.
  if (refuses_beside_import_writing(QStringLiteral(u"✨ AI Polish All"))) return;
  if (open_.is_imported()) {
    // The import writes its own sections again.
    Q_EMIT ImportRewriteWanted();
    return;
  }
  if (!require_text_shown(window_, open_, QStringLiteral(u"✨ AI Polish All"))) return;
  // Without the version first, nothing is polished: the banner says why.
  if (!open_.save_version(QStringLiteral("Before AI Polish All"), QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_POLISH)))
    return;
  const AIWritingPreferences& Preferences = open_.profile().AIPreferences;
  widgets_.editor->polish_paragraphs(
      [&Preferences](const QString& Text) { return ngo_profile_ai::polish_wording(Text, Preferences); });
  open_.save();
}

bool AiWriting::refuses_beside_import_writing(const QString& Action) {
  // The import writes its own sections into the document: a batch beside it would write into the
  // same sections, each over the other's text.
  if (!is_import_writing_) return false;
  feedback::show_toast(window_,
                       QStringLiteral("The import is still writing the sections of this proposal. ") + Action +
                           QStringLiteral(" is available once it has finished."),
                       QStringLiteral("warning"));
  return true;
}

void AiWriting::refresh_polish_button_tooltip() {
  if (open_.is_ending() || widgets_.ai_polish_all_button == nullptr) return;
  QPushButton* Button = widgets_.ai_polish_all_button;
  const bool IsImported = open_.is_imported();
  Button->setToolTip(QString::fromUtf8(IsImported ? POLISH_TOOLTIP_REGENERATE : POLISH_TOOLTIP_WORDING));
  accessibility::name_control(Button, IsImported ? QStringLiteral("Regenerate every section of this imported proposal")
                                                 : QStringLiteral("Improve the wording of the whole proposal"));
}

void AiWriting::on_clear_ai_labels_clicked() {
  if (!require_open_proposal(window_, open_)) return;
  if (is_queue_running() || is_import_writing_) {
    feedback::show_toast(window_, QStringLiteral("Wait for ⚡ Generate to finish, then clear the AI labels."),
                         QStringLiteral("warning"));
    return;
  }
  const int Count = widgets_.editor->remove_ai_labels();
  if (Count == 0) {
    feedback::show_toast(window_, QStringLiteral("No AI labels in this proposal"));
    return;
  }
  const QTextDocument& Document = *widgets_.editor->document();
  const int StepsAfter = Document.availableUndoSteps();
  const QString TextAfter = Document.toPlainText();
  QPointer<AiWriting> Self(this);
  feedback::show_toast(window_,
                       QStringLiteral("Removed ") + QString::number(Count) + QStringLiteral(" AI ") +
                           (Count == 1 ? QStringLiteral("label") : QStringLiteral("labels")),
                       QStringLiteral("info"), QStringLiteral("Undo"), [Self, StepsAfter, TextAfter] {
                         if (Self) Self->undo_if_alive(StepsAfter, TextAfter);
                       });
}

void AiWriting::undo_if_alive(int UndoStepsAfterRemoval, const QString& TextAfterRemoval) {
  if (open_.is_ending()) return;
  QTextDocument& Document = *widgets_.editor->document();
  // The toast outlives later edits: its Undo takes back the removal only while that is still the
  // writer's last step, never an edit made after it.
  if (Document.availableUndoSteps() != UndoStepsAfterRemoval || Document.toPlainText() != TextAfterRemoval) {
    line_.show(QStringLiteral(
        "The AI labels were not brought back: other edits came after their removal. Use Undo in the editor to step "
        "back through them."));
    return;
  }
  widgets_.editor->undo();
}

}  // namespace qz
