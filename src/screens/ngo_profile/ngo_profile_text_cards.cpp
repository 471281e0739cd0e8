// Mission and Vision & Values: the two cards edited in place.
#include "screens/ngo_profile/ngo_profile_screen.h"

#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/ngo_profile_ai.h"
#include "utils/text.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace qz {

using widgets_common::make_button;

bool& NGOProfileScreen::editing_flag(TextCard Which) {
  return Which == TextCard::Mission ? is_editing_mission_ : is_editing_vision_;
}
QPointer<QTextEdit>& NGOProfileScreen::editor_of(TextCard Which) {
  return Which == TextCard::Mission ? mission_editor_ : vision_editor_;
}
std::optional<QString>& NGOProfileScreen::draft_of(TextCard Which) {
  return Which == TextCard::Mission ? mission_draft_ : vision_draft_;
}
QString& NGOProfileScreen::field_of(TextCard Which) {
  return Which == TextCard::Mission ? profile_.Mission : profile_.VisionValues;
}

void NGOProfileScreen::keep_editor_drafts() {
  for (const TextCard Which : {TextCard::Mission, TextCard::Vision}) {
    if (!editing_flag(Which)) {
      draft_of(Which).reset();
    } else if (const QPointer<QTextEdit>& Editor = editor_of(Which); Editor && Editor->window() == window()) {
      // Only an editor still on this screen counts: the cards given up by the last rebuild
      // (and their editors) live on until the event loop runs.
      draft_of(Which) = Editor->toPlainText();
    }
  }
}

ProfileCard* NGOProfileScreen::build_mission_card() { return build_text_card(TextCard::Mission); }
ProfileCard* NGOProfileScreen::build_vision_card() { return build_text_card(TextCard::Vision); }

ProfileCard* NGOProfileScreen::build_text_card(TextCard Which) {
  const bool IsMission = Which == TextCard::Mission;
  auto* Card = new ProfileCard(IsMission ? QStringLiteral("Mission") : QStringLiteral("Vision & Values"));
  const QString Stored = field_of(Which);
  if (editing_flag(Which)) {
    Card->set_editing_style(true);
    auto* Editor = new QTextEdit();
    Editor->setAcceptRichText(false);
    // A card rebuilt while it is edited starts from what was typed, not from the stored text.
    Editor->setPlainText(draft_of(Which).value_or(Stored));
    Editor->setMinimumHeight(widgets_common::PARAGRAPH_MIN_HEIGHT);
    editor_of(Which) = Editor;
    const QPointer<QTextEdit> Guard(Editor);
    QList<QWidget*> Body{Editor};
    if (IsMission) {
      QPushButton* Polish = make_button(QStringLiteral("✨ Polish wording (offline AI)"), QStringLiteral("secondary"));
      qz::connect(Polish, &QPushButton::clicked, this, [this, Guard] {
        if (Guard) Guard->setPlainText(ngo_profile_ai::polish_wording(Guard->toPlainText(), profile_.AIPreferences));
      });
      Body << Polish;
    }
    Card->set_body(Body);
    QPushButton* Save = make_button(QStringLiteral("💾 Save"), QStringLiteral("primary"));
    qz::connect(Save, &QPushButton::clicked, this, [this, Which, Guard] {
      if (!Guard) return;
      // A store that fails keeps the stored text in the profile: the typed one is still in the
      // editor, and the save before close or sign-out still sees it as unsaved.
      const QString Before = field_of(Which);
      field_of(Which) = text::strip(Guard->toPlainText());
      if (!persist_and_refresh(Which)) field_of(Which) = Before;
    });
    QPushButton* Cancel = make_button(QStringLiteral("✖ Cancel"), QStringLiteral("ghost"));
    qz::connect(Cancel, &QPushButton::clicked, this, [this, Which] {
      editing_flag(Which) = false;
      draft_of(Which).reset();
      rebuild_cards();
    });
    Card->set_header_actions({Save, Cancel});
  } else {
    auto* Label = new QLabel(Stored.isEmpty() ? QStringLiteral("Not set.") : Stored);
    Label->setTextFormat(Qt::PlainText);
    Label->setWordWrap(true);
    Label->setMinimumHeight(widgets_common::PARAGRAPH_MIN_HEIGHT);
    Label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    Card->set_body({Label});
    QPushButton* Edit = make_button(QStringLiteral("✏️ Edit"), QStringLiteral("link"));
    qz::connect(Edit, &QPushButton::clicked, this, [this, Which] {
      editing_flag(Which) = true;
      draft_of(Which).reset();
      rebuild_cards();
    });
    Card->set_header_actions({Edit});
  }
  if (!Stored.isEmpty()) {
    Card->set_footer(IsMission ? QStringLiteral("✨ auto-used in ") + text::count_of(profile_.ProposalsGeneratedCount, QStringLiteral("proposal"))
                               : QStringLiteral("✨ used in About the Organization"));
  }
  Card->set_complete(!text::strip(Stored).isEmpty());
  return Card;
}

}  // namespace qz
