/*
 * Draws one requirement as a bordered card whose colours, status word and reason follow from a
 * verdict and the user's confirmation. The constructor lays out the fixed parts and leaves the
 * rest to apply_state, which runs again whenever the checkbox is toggled. Both apply_state and
 * border_color take their look from card_state, so the border reported and the border drawn come
 * from the same rule. The verdict itself stays fixed for the life of the card; a tick changes only
 * how it is presented and is passed on through ConfirmationToggled.
 */
#include "screens/grant_call_intake/requirement_card.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "services/calls/eligibility_check.h"
#include "services/calls/sdg_mapping.h"
#include "widgets/flow_layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qz::requirement_card {
namespace {
QString c(const char* Token) { return ThemeManager::color(QString::fromLatin1(Token)); }
}  // namespace

QString BRICK_RED() { return c("status_not_met"); }
QString BRICK_RED_SOFT() { return c("status_not_met_soft"); }

// The map is built on the first call and kept, so its colours are the ones the theme gives at that
// moment; the theme has to be ready before then.
const QMap<QString, CardState>& CARD_STATES() {
  static const QMap<QString, CardState> States{
      {eligibility_check::STATUS_MET.toString(), {c("success"), c("success_soft"), QStringLiteral("\u2714 Meets")}},
      {eligibility_check::STATUS_NOT_MET.toString(), {BRICK_RED(), BRICK_RED_SOFT(), QStringLiteral("\u2716 Not met")}},
      {eligibility_check::STATUS_UNKNOWN.toString(), {c("border_strong"), c("surface_sunken"), QStringLiteral("? Check")}},
  };
  return States;
}

CardState card_state(const QString& Status, bool IsConfirmed) {
  // Only an unknown verdict can be lifted by a confirmation. A "not met" status passed with
  // IsConfirmed true still falls through to its own red look.
  if (Status == eligibility_check::STATUS_UNKNOWN && IsConfirmed) {
    CardState Met = CARD_STATES().value(eligibility_check::STATUS_MET.toString());
    Met.Word = QString::fromUtf16(CONFIRMED_STATUS_WORD);
    return Met;
  }
  // The second argument is the fallback for a status that is not in the map, so a card is never
  // left without colours or a word.
  return CARD_STATES().value(Status, CARD_STATES().value(eligibility_check::STATUS_UNKNOWN.toString()));
}

}  // namespace qz::requirement_card

namespace qz {
using namespace requirement_card;

RequirementCard::RequirementCard(const QString& Key, const QString& Text, const QString& Category,
                                 const QString& CategoryColor, const QString& Status, const QString& Reason,
                                 bool IsConfirmed, const QStringList& SdgLabels, QWidget* Parent)
    : QFrame(Parent), key_(Key), status_(Status), reason_(Reason), text_(Text) {
  setObjectName(QStringLiteral("requirementCard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(16, 14, 16, 14);
  Layout->setSpacing(8);
  // One wrapping row: the category, the goal tags, and the status chip at the right edge. A card
  // the grid makes narrower than the chips side by side takes them on further lines, whole.
  top_row_ = new QWidget;
  widgets::apply_flow_size_policy(top_row_);
  auto* TopRow = new widgets::FlowLayout(top_row_, QMargins(), 6, 4, true);
  TopRow->set_last_item_right_aligned_alone(true);
  category_label = new QLabel(Category);
  // Plain text keeps characters such as "<" in the category visible instead of letting the label
  // read them as markup.
  category_label->setTextFormat(Qt::PlainText);
  category_label->setFont(FontManager::create_font(QStringLiteral("small"), true));
  category_label->setStyleSheet(QStringLiteral("color:") + CategoryColor + QStringLiteral("; border:none; background:transparent;"));
  TopRow->addWidget(category_label);
  for (const QString& Goal : SdgLabels) {
    const QString Tag = sdg_mapping::short_sdg_label(Goal);
    // A goal without a short tag gets no chip, and sdg_tags lists just the tags that are shown.
    if (Tag.isEmpty()) continue;
    sdg_tags.append(Tag);
    auto* TagLabel = new QLabel(Tag);
    TagLabel->setToolTip(Goal);
    TagLabel->setAccessibleName(QStringLiteral("SDG ") + Goal);
    TagLabel->setFont(FontManager::create_font(QStringLiteral("small")));
    TagLabel->setStyleSheet(QStringLiteral("color:") + c("info") + QStringLiteral("; background-color:") + c("info_soft") +
                            QStringLiteral("; border:none; border-radius:9px; padding:1px 7px;"));
    TopRow->addWidget(TagLabel);
  }
  status_label = new QLabel;
  status_label->setFont(FontManager::create_font(QStringLiteral("small"), true));
  TopRow->addWidget(status_label);
  Layout->addWidget(top_row_);
  text_label = new QLabel(Text);
  text_label->setWordWrap(true);
  text_label->setTextFormat(Qt::PlainText);
  text_label->setStyleSheet(QStringLiteral("color:") + c("text") + QStringLiteral("; border:none; background:transparent; font-weight:600;"));
  Layout->addWidget(text_label);
  reason_label = new QLabel;
  reason_label->setWordWrap(true);
  reason_label->setTextFormat(Qt::PlainText);
  reason_label->setFont(FontManager::create_font(QStringLiteral("small")));
  Layout->addWidget(reason_label);
  // For the other verdicts confirm_checkbox stays null, which is_confirmed reads as not confirmed.
  if (Status == eligibility_check::STATUS_UNKNOWN) {
    confirm_checkbox = new QCheckBox(QString::fromUtf16(CONFIRM_CHECKBOX_TEXT));
    confirm_checkbox->setCursor(Qt::PointingHandCursor);
    // The stored tick is set before the signal is connected, so building a card does not emit
    // ConfirmationToggled as if the user had clicked.
    confirm_checkbox->setChecked(IsConfirmed);
    qz::connect(confirm_checkbox, &QCheckBox::toggled, this, [this](bool Checked) { on_confirm_toggled(Checked); });
    Layout->addWidget(confirm_checkbox);
  }
  // The stretch takes up spare height when the card is made taller than its content, keeping the
  // texts together at the top.
  Layout->addStretch(1);
  apply_state(IsConfirmed);
}

void RequirementCard::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  guarded(QStringLiteral("RequirementCard::resizeEvent"), [this] {
    for (QWidget* Wrapped : std::initializer_list<QWidget*>{top_row_, text_label, reason_label}) {
      // heightForWidth gives -1 for a widget whose height does not depend on its width, hence the
      // test for a positive value. Comparing with the current minimum avoids asking for another
      // layout pass when nothing has changed.
      const int Needed = Wrapped->heightForWidth(Wrapped->width());
      if (Needed > 0 && Wrapped->minimumHeight() != Needed) Wrapped->setMinimumHeight(Needed);
    }
  });
}

bool RequirementCard::is_confirmed() const { return confirm_checkbox && confirm_checkbox->isChecked(); }

QString RequirementCard::border_color() const { return card_state(status_, is_confirmed()).Border; }

void RequirementCard::on_confirm_toggled(bool IsChecked) {
  // The card is restyled before the signal goes out, so a listener that looks at it finds the new
  // state already drawn.
  apply_state(IsChecked);
  Q_EMIT ConfirmationToggled(key_, IsChecked);
}

void RequirementCard::apply_state(bool IsConfirmed) {
  const CardState State = card_state(status_, IsConfirmed);
  // The object name in the selector limits the border and background to the card itself; a bare
  // rule would be inherited by the labels inside it.
  setStyleSheet(QStringLiteral("#requirementCard{background-color:") + c("surface") + QStringLiteral("; border:") +
                QString::number(CARD_BORDER_PX) + QStringLiteral("px solid ") + State.Border +
                QStringLiteral("; border-radius:") + QString::number(CARD_RADIUS_PX) + QStringLiteral("px;}"));
  // The chip's word normally shares the border colour. The unknown look is the exception: its
  // border colour is swapped for the muted text colour.
  const QString WordColor = State.Border == c("border_strong") ? c("text_muted") : State.Border;
  status_label->setText(State.Word);
  status_label->setStyleSheet(QStringLiteral("color:") + WordColor + QStringLiteral("; background-color:") + State.Soft +
                              QStringLiteral("; border:none; border-radius:9px; padding:1px 8px;"));
  const QString Reason = status_ == eligibility_check::STATUS_UNKNOWN && IsConfirmed
                             ? QString::fromUtf16(CONFIRMED_REASON)
                             : reason_;
  reason_label->setText(Reason);
  reason_label->setStyleSheet(QStringLiteral("color:") + c("text_muted") + QStringLiteral("; border:none; background:transparent;"));
  QString Word = State.Word;
  while (!Word.isEmpty() && (Word.front() == QChar(0x2714) || Word.front() == QChar(0x2716) || Word.front() == u'?' ||
                             Word.front() == u' '))
    Word.remove(0, 1);
  setAccessibleName(Word + QStringLiteral(": ") + text_ + QStringLiteral(". ") + Reason);
}

}  // namespace qz
