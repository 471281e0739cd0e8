// The whole-document AI actions: AI Polish All, Clear AI Labels with its Undo, and the Polish
// button's tooltip for the open proposal.
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <vector>

#include "models/proposal.h"
#include "services/document/edit_block.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/ai_writing_widgets.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/document/proposal_text_format.h"
#include "utils/text.h"
#include "widgets/accessibility.h"
#include "widgets/feedback.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {


// A paragraph whose text cannot be put back as plain text without losing something: an inline
// picture (or other inline object), a link, or one of the program's own anchors.
bool holds_inline_content(const QTextBlock& Block) {
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    const QTextCharFormat Format = Fragment.charFormat();
    if (Format.objectType() != QTextFormat::NoObject || Format.isImageFormat()) return true;
    if (!Format.anchorHref().isEmpty()) return true;
    for (const QString& Name : Format.anchorNames())
      if (Name.startsWith(QLatin1String("qz-"))) return true;
  }
  return false;
}

}  // namespace

void AiWriting::on_ai_polish_all_clicked() {
  if (!require_open_proposal(window_, open_)) return;
  open_.reload_context();
  if (!require_ngo_profile(window_, open_)) return;
  if (open_.is_imported()) {
    // The import writes its own sections again.
    Q_EMIT ImportRewriteWanted();
    return;
  }
  // Without the version first, nothing is polished: the banner says why.
  if (!open_.save_version(QStringLiteral("Before AI Polish All"), QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_POLISH)))
    return;
  QTextDocument& Document = *widgets_.editor->document();
  QTextCursor Cursor(&Document);
  {
    EditBlockGuard Block(Cursor);
    for (QTextBlock Paragraph = Document.begin(); Paragraph.isValid(); Paragraph = Paragraph.next()) {
      if (Paragraph.blockFormat().headingLevel() != 0) continue;
      const QString Original = Paragraph.text();
      if (text::strip(Original).isEmpty()) continue;
      if (holds_inline_content(Paragraph)) continue;
      const QString Polished = ngo_profile_ai::polish_wording(Original, open_.profile().AIPreferences);
      if (Polished.isEmpty() || Polished == Original) continue;
      Cursor.setPosition(Paragraph.position());
      Cursor.setPosition(Paragraph.position() + Paragraph.length() - 1, QTextCursor::KeepAnchor);
      Cursor.insertText(Polished);
    }
  }
  open_.save();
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
  QTextDocument& Document = *widgets_.editor->document();
  std::vector<QTextBlock> Banners;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (text::strip(Block.text()).startsWith(proposal_text_format::AI_BANNER_PREFIX())) Banners.push_back(Block);
  if (Banners.empty()) {
    feedback::show_toast(window_, QStringLiteral("No AI labels in this proposal"));
    return;
  }
  // One undo step, last banner first so the earlier positions stay valid.
  QTextCursor Cursor(&Document);
  {
    EditBlockGuard Block(Cursor);
    for (auto It = Banners.rbegin(); It != Banners.rend(); ++It) {
      // The banner's paragraph break goes with it; the last block gives up the break before it.
      const int Start = It->position();
      const int End = Start + It->length() - 1;
      if (It->next().isValid()) {
        Cursor.setPosition(Start);
        Cursor.setPosition(End + 1, QTextCursor::KeepAnchor);
      } else {
        Cursor.setPosition(Start > 0 ? Start - 1 : Start);
        Cursor.setPosition(End, QTextCursor::KeepAnchor);
      }
      Cursor.removeSelectedText();
    }
  }
  const int Count = int(Banners.size());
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
