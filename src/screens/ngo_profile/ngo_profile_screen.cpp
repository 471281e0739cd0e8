/*
 * Loads the organisation's profile, lays out a permanent scrolling frame and fills its header and
 * card grid from profile_. persist_and_refresh stores the profile, reads it back and redraws;
 * save_pending_changes stores text still being edited without redrawing and lets a store error
 * reach its caller. Both depend on the editing flags, editors and drafts of the two text cards,
 * which decide what is still unsaved and how a card is rebuilt.
 */
#include "screens/ngo_profile/ngo_profile_screen.h"

#include "core/crash_logger.h"
#include "core/font_manager.h"
#include "core/registries.h"
#include "core/store_failure.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz {

using widgets_common::PALETTE;

NGOProfileScreen::NGOProfileScreen(QWidget* Parent)
    : QWidget(Parent), organization_id_(QString::fromLatin1(ngo_profile::DEFAULT_ORGANIZATION_ID)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Comes before refresh, which draws from profile_. A failing load is not caught here, so its
  // exception leaves the constructor.
  profile_ = repository_.get_or_create(organization_id_);
  build_ui();
  refresh();
}

void NGOProfileScreen::build_ui() {
  auto* OuterLayout = new QVBoxLayout(this);
  OuterLayout->setContentsMargins(16, 16, 16, 16);
  auto* ScrollArea = new QScrollArea(this);
  ScrollArea->setAccessibleName(QStringLiteral("Profile"));
  ScrollArea->setWidgetResizable(true);
  ScrollArea->setFrameShape(QFrame::NoFrame);
  auto* ScrollContent = new QWidget();
  scroll_layout_ = new QVBoxLayout(ScrollContent);
  scroll_layout_->setSpacing(12);

  header_frame_ = new QFrame();
  header_frame_->setStyleSheet(QStringLiteral("QFrame{background-color:%1; border:1px solid %2; border-radius:8px;}")
                                  .arg(PALETTE().at(QStringLiteral("panel")), PALETTE().at(QStringLiteral("border"))));
  header_layout_ = new QVBoxLayout(header_frame_);
  header_layout_->setContentsMargins(14, 14, 14, 14);
  header_layout_->setSpacing(10);

  cards_container_ = new ResponsiveCardGrid();
  cards_empty_label_ = new QLabel(QStringLiteral("Every card is filled in. Nothing left to complete."));
  cards_empty_label_->setStyleSheet(QStringLiteral("color:%1; font-size:%2px;")
                                       .arg(PALETTE().at(QStringLiteral("muted")))
                                       .arg(font_manager::FONTS().at(QStringLiteral("medium"))));
  cards_empty_label_->hide();

  // The widgets were made without a parent; adding them to this layout makes them children of
  // ScrollContent.
  scroll_layout_->addWidget(header_frame_);
  scroll_layout_->addLayout(build_card_toolbar());
  scroll_layout_->addWidget(cards_empty_label_);
  scroll_layout_->addWidget(cards_container_, 1);
  scroll_layout_->addStretch(1);

  ScrollArea->setWidget(ScrollContent);
  OuterLayout->addWidget(ScrollArea);
}

void NGOProfileScreen::refresh() {
  rebuild_header();
  rebuild_cards();
}

// Pressing Save on Mission while Vision & Values is also open keeps the Vision text as a draft,
// turns Mission back into a label and rebuilds the Vision editor from that draft. Without
// EndingEdit both cards keep their mode.
bool NGOProfileScreen::persist_and_refresh(std::optional<TextCard> EndingEdit) {
  // Whatever the other text card holds survives the redraw below.
  keep_editor_drafts();
  try {
    // A database another program holds is waited for a moment only: the window keeps answering.
    store_failure::briefly([&] {
      repository_.save(profile_);
      if (std::optional<NGOProfile> Stored = repository_.get_by_organization(organization_id_)) profile_ = *Stored;
    });
  } catch (const std::exception& Error) {
    // The flag and editor stay as they are, but profile_ still holds the caller's change; the text
    // card's Save puts the old value back itself.
    show_store_failure(QStringLiteral("saved"), Error);
    return false;
  }
  // Must precede refresh, because build_text_card chooses editor or label by this flag. The draft
  // is dropped too: keep_editor_drafts may just have filled it.
  if (EndingEdit) {
    editing_flag(*EndingEdit) = false;
    draft_of(*EndingEdit).reset();
  }
  refresh();
  return true;
}

void NGOProfileScreen::show_store_failure(const QString& What, const std::exception& Error) {
  log_exception(QStringLiteral("NGOProfileScreen: profile not ") + What, Error);
  prompter::current().warning(
      this, QStringLiteral("Profile Not ") + text::title_case(What),
      store_failure::message(QStringLiteral("The organisation profile could not be %1 in").arg(What), Error,
                             QStringLiteral("What you entered is still on screen; try again once that is done."),
                             repository_.DbPath));
}

QStringList NGOProfileScreen::save_pending_changes() {
  // Changed on a copy, kept only once stored: a failed store leaves the typed text differing
  // from the screen's profile, so the next attempt stores it rather than finding nothing to do.
  NGOProfile Changed = profile_;
  bool IsChanged = false;
  for (const TextCard Which : {TextCard::Mission, TextCard::Vision}) {
    if (!editing_flag(Which)) continue;
    std::optional<QString> Typed;
    // A live editor has the newest text; the draft counts only when the editor is gone.
    if (const QPointer<QTextEdit>& Editor = editor_of(Which)) Typed = Editor->toPlainText();
    else Typed = draft_of(Which);
    if (!Typed) continue;
    // Stripped just as Save does it, so " Feed families " against a stored "Feed families" is no
    // change, while an emptied editor stores an empty text.
    const QString Text = text::strip(*Typed);
    QString& Field = Which == TextCard::Mission ? Changed.Mission : Changed.VisionValues;
    if (Text != Field) {
      Field = Text;
      IsChanged = true;
    }
  }
  if (!IsChanged) return {};
  store_failure::briefly([&] { repository_.save(Changed); });
  // The cards stay in edit mode; a second call finds the text equal to the field and stores
  // nothing.
  profile_ = std::move(Changed);
  return {};
}

// Goes by edit mode alone, so a card opened but not changed is named too. With both open and a
// blank name the result is "the Mission and Vision & Values in Profile".
QString NGOProfileScreen::unsaved_work_name() const {
  QStringList Cards;
  if (is_editing_mission_) Cards.append(QStringLiteral("Mission"));
  if (is_editing_vision_) Cards.append(QStringLiteral("Vision & Values"));
  // The screen as the navigation names it.
  const QString Where = QStringLiteral(" in Profile");
  if (Cards.isEmpty()) return QStringLiteral("changes") + Where;
  const QString Name = text::strip(profile_.NGOName);
  return QStringLiteral("the ") + Cards.join(QStringLiteral(" and ")) +
         (Name.isEmpty() ? QString() : QStringLiteral(" of \u201C") + Name + QStringLiteral("\u201D")) + Where;
}

}  // namespace qz

namespace qz::ngo_profile_screen {
void register_screen() { registries::register_screen<NGOProfileScreen>(QStringLiteral("NGOProfile")); }
}  // namespace qz::ngo_profile_screen
