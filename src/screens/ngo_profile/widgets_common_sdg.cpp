/*
 * Offers a set of checkable chips for choosing SDG labels, and a small chip that shows one label
 * with the reason it was added. The picker keeps its selection in the buttons themselves: values
 * reads their checked state and set_values writes it. The reason chip shortens its label to a code
 * and shows the reason as a tooltip on its info button.
 */
#include "screens/ngo_profile/widgets_common.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "models/ngo_profile.h"
#include "services/calls/sdg_mapping.h"
#include "widgets/plain_flow_layout.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QToolTip>

namespace qz {
namespace {
QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }
int small_px() { return font_manager::FONTS().at(QStringLiteral("small")); }
}  // namespace

SdgPickerWidget::SdgPickerWidget(QWidget* Parent) : QWidget(Parent) {
  using namespace widgets_common;
  flow_layout_ = new plain_flow::FlowLayout(this, 0, 6);
  setLayout(flow_layout_);
  // One sheet serves all chips. The arg calls fill %1 to %10 in ascending order, so a marker added
  // in the middle means renumbering the later ones and moving the arguments.
  const QString Sheet =
      QStringLiteral("QPushButton{background-color:%1; color:%2; border:1px solid %3; border-radius:%4px; "
                     "padding:3px %5px; font-size:%6px;}"
                     "QPushButton:hover{background-color:%7; border-color:%8;}"
                     "QPushButton:checked{background-color:%9; border-color:%10; color:%10;}")
          .arg(colour("surface"), colour("text"), colour("border"))
          .arg(SDG_CHIP_RADIUS_PX)
          .arg(SDG_CHIP_PADDING_H_PX)
          .arg(small_px())
          .arg(colour("surface_alt"), colour("border_strong"), colour("accent_soft"), colour("accent"));
  const QFontMetrics BoldMetrics(FontManager::create_font(QStringLiteral("small"), true));
  for (const QString& Label : ngo_profile::ALL_SDGS()) {
    // A single ampersand in button text marks a shortcut key and would not be drawn, so "A & B" is
    // set as "A && B".
    auto* Chip = new QPushButton(QString(Label).replace(u'&', QStringLiteral("&&")), this);
    Chip->setCheckable(true);
    Chip->setCursor(Qt::PointingHandCursor);
    // Holds the unescaped label. values and set_values compare this and not the button text, which
    // may contain doubled ampersands.
    Chip->setProperty("SdgLabel", Label);
    const QString Group = sdg_mapping::sdg_group_for(Label);
    if (!Group.isEmpty()) {
      Chip->setToolTip(Group + QStringLiteral(" — ") + Label);
      Chip->setAccessibleDescription(QStringLiteral("SDG group: ") + Group);
    }
    Chip->setStyleSheet(Sheet);
    // Measured in the bold font on the label as drawn, with single ampersands. To the text width
    // come the padding on both sides, 2 for the one-pixel borders left and right, and some slack.
    Chip->setMinimumWidth(BoldMetrics.horizontalAdvance(Label) + 2 * SDG_CHIP_PADDING_H_PX + 2 +
                          SDG_CHIP_BOLD_SLACK_PX);
    qz::connect(Chip, &QPushButton::toggled, this, [this] { Q_EMIT ValuesChanged(); });
    buttons_ << Chip;
    flow_layout_->addWidget(Chip);
  }
}

// The result follows the order of the chips, not the order in which they were checked or passed to
// set_values.
QStringList SdgPickerWidget::values() const {
  QStringList Values;
  for (const QPushButton* Chip : buttons_) {
    if (Chip->isChecked()) Values << Chip->property("SdgLabel").toString();
  }
  return Values;
}

// Selects exactly the chips named in Values; labels without a chip are ignored.
void SdgPickerWidget::set_values(const QStringList& Values) {
  const QSet<QString> Wanted(Values.begin(), Values.end());
  for (QPushButton* Chip : buttons_) {
    // Blocks the toggled signal of each chip, so listeners get the one ValuesChanged below and not
    // one per changed chip. The earlier blocking state is restored afterwards. The final signal is
    // sent even if nothing changed.
    const bool WasBlocked = Chip->blockSignals(true);
    Chip->setChecked(Wanted.contains(Chip->property("SdgLabel").toString()));
    Chip->blockSignals(WasBlocked);
  }
  Q_EMIT ValuesChanged();
}

SdgReasonChip::SdgReasonChip(const QString& Label, const QString& ReasonText, QWidget* Parent)
    : QFrame(Parent), reason_text_(ReasonText) {
  using namespace widgets_common;
  setObjectName(QStringLiteral("SdgReasonChip"));
  setAttribute(Qt::WA_StyledBackground, true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setStyleSheet(QStringLiteral("#SdgReasonChip{background-color:%1; border:1px solid %2; border-radius:10px;}")
                    .arg(colour("accent_soft"), colour("accent")));
  auto* Row = new QHBoxLayout(this);
  Row->setContentsMargins(9, 2, 4, 2);
  Row->setSpacing(4);

  // Takes the part before the first blank as the number. "13 Climate action" gives "13" and the
  // code "SDG 13"; "Climate action" gives "Climate", which is not all digits, so the whole label
  // is shown.
  const qsizetype Blank = Label.indexOf(u' ');
  const QString Number = Blank < 0 ? Label : Label.left(Blank);
  // Starts false for an empty part, as with a label that begins with a blank; the loop would not
  // run and would otherwise leave it true.
  bool IsDigits = !Number.isEmpty();
  for (const QChar C : Number) IsDigits = IsDigits && C.isDigit();
  const QString Code = IsDigits ? QStringLiteral("SDG ") + Number : Label;

  code_label = new QLabel(Code, this);
  code_label->setTextFormat(Qt::PlainText);
  code_label->setStyleSheet(QStringLiteral("color:%1; font-size:%2px; font-weight:600; background:transparent;")
                                .arg(colour("accent"))
                                .arg(small_px()));
  // The code may have dropped the wording, so the full label stays reachable here.
  code_label->setToolTip(Label);
  Row->addWidget(code_label);

  info_button = new QToolButton(this);
  info_button->setText(QStringLiteral("i"));
  info_button->setCursor(Qt::PointingHandCursor);
  info_button->setFixedSize(SDG_INFO_BUTTON_PX, SDG_INFO_BUTTON_PX);
  info_button->setToolTip(ReasonText);
  info_button->setAccessibleName(QStringLiteral("Why ") + Code + QStringLiteral(" was added"));
  info_button->setAccessibleDescription(ReasonText);
  info_button->setStyleSheet(
      QStringLiteral("QToolButton{border:1px solid %1; border-radius:%2px; color:%1; background:%3; font-size:%4px; "
                     "font-weight:700; font-style:italic; padding:0px;}QToolButton:hover{background:%1; color:%5;}"
                     "QToolButton:focus{border:2px solid %6;}")
          .arg(colour("accent"))
          .arg(SDG_INFO_BUTTON_PX / 2)
          .arg(colour("surface"))
          .arg(small_px() - 1)
          .arg(colour("on_accent"), colour("focus_ring")));
  qz::connect(info_button, &QToolButton::clicked, this, [this] { show_reason(); });
  Row->addWidget(info_button);
  setAccessibleName(Label + QStringLiteral(". ") + ReasonText);
}

// Shows the reason at once on a click, without the hover delay. QToolTip expects screen
// coordinates, hence the mapping; the point lies two pixels below the button's lower left corner.
void SdgReasonChip::show_reason() {
  QToolTip::showText(info_button->mapToGlobal(QPoint(0, info_button->height() + 2)), reason_text_, info_button);
}

}  // namespace qz
