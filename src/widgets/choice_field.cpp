/*
 * Presents a set of exclusive values as either a joined strip of radio buttons or a combo box,
 * behind one set of accessors. The constructor fills values_ and labels_ first, because both
 * builders read them, and then builds one shape. From then on a non-null combo_ tells the
 * accessors which shape they serve. Positions in values_ double as button ids and combo box
 * indices, which ties a click back to its value. User clicks and programmatic selection both reach
 * Changed() through the signals of the underlying Qt widgets.
 */
#include "widgets/choice_field.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "utils/text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qz::choice_field {
namespace {

constexpr int TRACK_RADIUS = 10;
constexpr int TRACK_PADDING = 3;
// Equal to TRACK_RADIUS - TRACK_PADDING (10 - 3 = 7) but set separately: a change to the track
// constants alone moves the outer corners of the end segments, while middle segments and inner
// corners keep this value.
constexpr int SEGMENT_RADIUS = 7;
constexpr auto TRACK_OBJECT_NAME = "choiceTrack";
constexpr auto SEGMENT_PROPERTY = "segment";

QString token(const char* Name) { return theme::COLORS().at(QLatin1String(Name)); }

QString px(int Value) { return QString::number(Value) + QStringLiteral("px"); }

// "Selector{a:b; c:d;}"
QString rule(const QString& Selector, const QStringList& Declarations) {
  QStringList Written;
  for (const QString& D : Declarations) Written << D + u';';
  return Selector + u'{' + Written.join(u' ') + u'}';
}

// For "first" this gives QRadioButton[segment="first"], which matches on the dynamic property that
// build_capsule() sets on each button.
QString segment_selector(const char* Position) {
  return QStringLiteral("QRadioButton[") + QLatin1String(SEGMENT_PROPERTY) + QStringLiteral("=\"") +
         QLatin1String(Position) + QStringLiteral("\"]");
}

QString segment_position(int Index, int Total, bool IsVertical) {
  // Tested first, because with one entry index 0 is both the start and the end. Three entries in a
  // column give top, middle, bottom. "middle" has no rule in the style sheet and so keeps the
  // plain QRadioButton radius.
  if (Total == 1) return QStringLiteral("only");
  if (Index == 0) return IsVertical ? QStringLiteral("top") : QStringLiteral("first");
  if (Index == Total - 1) return IsVertical ? QStringLiteral("bottom") : QStringLiteral("last");
  return QStringLiteral("middle");
}

}  // namespace

QString capsule_stylesheet() {
  const QString Inner = px(TRACK_RADIUS - TRACK_PADDING);
  const int SmallPx = font_manager::FONTS().at(QStringLiteral("small"));
  QString Out;
  Out += rule(QStringLiteral("QWidget#") + QLatin1String(TRACK_OBJECT_NAME),
              {QStringLiteral("background-color:") + token("surface_sunken"),
               QStringLiteral("border-radius:") + px(TRACK_RADIUS)});
  // The transparent 1px border reserves the room that the checked and focus rules later colour, so
  // gaining either state does not add a border to the segment's size.
  Out += rule(QStringLiteral("QRadioButton"),
              {QStringLiteral("background-color:transparent"), QStringLiteral("color:") + token("text"),
               QStringLiteral("border:1px solid transparent"), QStringLiteral("border-radius:") + px(SEGMENT_RADIUS),
               QStringLiteral("padding:5px 12px"), QStringLiteral("margin:0px 1px"),
               QStringLiteral("font-size:") + px(SmallPx), QStringLiteral("spacing:0px")});
  // The indicator takes no room and is not drawn: the segment itself shows the state.
  Out += rule(QStringLiteral("QRadioButton::indicator"),
              {QStringLiteral("width:0px"), QStringLiteral("height:0px"), QStringLiteral("margin:0px"),
               QStringLiteral("border:none"), QStringLiteral("image:none"), QStringLiteral("background:transparent")});
  // The :!checked part matters: with two states this rule is more specific than the plain :checked
  // rule, so a bare two-state hover rule could paint over the accent of the selected segment.
  Out += rule(QStringLiteral("QRadioButton:hover:!checked"),
              {QStringLiteral("background-color:") + token("surface"), QStringLiteral("font-weight:600")});
  Out += rule(QStringLiteral("QRadioButton:checked"),
              {QStringLiteral("background-color:") + token("accent"), QStringLiteral("color:") + token("on_accent"),
               QStringLiteral("border-color:") + token("accent_pressed"), QStringLiteral("font-weight:600")});
  Out += rule(QStringLiteral("QRadioButton:disabled"),
              {QStringLiteral("color:") + token("text_disabled"), QStringLiteral("background-color:transparent")});
  // Without this rule a disabled selected segment would mix two others: the transparent background
  // of :disabled and the accent_pressed border of :checked.
  Out += rule(QStringLiteral("QRadioButton:checked:disabled"),
              {QStringLiteral("background-color:") + token("surface_sunken"),
               QStringLiteral("color:") + token("text_disabled"), QStringLiteral("border-color:") + token("border")});
  // As specific as :checked and placed after it, so a segment that is both selected and focused
  // shows the focus ring colour on its border. Moving it above :checked would hide the focus
  // there.
  Out += rule(QStringLiteral("QRadioButton:focus"), {QStringLiteral("border-color:") + token("focus_ring")});
  // The end segments follow the track's corner curve, inset by its padding.
  Out += rule(segment_selector("only"), {QStringLiteral("border-radius:") + Inner});
  Out += rule(segment_selector("first"),
              {QStringLiteral("border-top-left-radius:") + Inner, QStringLiteral("border-bottom-left-radius:") + Inner});
  Out += rule(segment_selector("last"), {QStringLiteral("border-top-right-radius:") + Inner,
                                         QStringLiteral("border-bottom-right-radius:") + Inner});
  Out += rule(segment_selector("top"),
              {QStringLiteral("border-top-left-radius:") + Inner, QStringLiteral("border-top-right-radius:") + Inner});
  Out += rule(segment_selector("bottom"), {QStringLiteral("border-bottom-left-radius:") + Inner,
                                           QStringLiteral("border-bottom-right-radius:") + Inner});
  return Out;
}

ChoiceField* make_choice_field(const QStringList& Options, const QString& Current,
                               const QHash<QString, QString>& Labels, const QString& InheritLabel,
                               bool ForceDropdown) {
  return new ChoiceField(Options, Current, nullptr, Labels, InheritLabel, ForceDropdown);
}

}  // namespace qz::choice_field

namespace qz {

using choice_field::CAPSULE_MAX_OPTIONS;
using choice_field::HORIZONTAL_CHAR_BUDGET;

// The copied labels_ gets the inherit label last, so it replaces any label the caller gave for the
// empty value. With an inherit label, Options a and b become the values "", a, b, and a sits at
// index 1.
ChoiceField::ChoiceField(const QStringList& Options, const QString& Current, QWidget* parent,
                         const QHash<QString, QString>& Labels, const QString& InheritLabel, bool ForceDropdown)
    : QWidget(parent), labels_(Labels) {
  if (!InheritLabel.isEmpty()) values_ << QString();
  values_ << Options;
  if (!InheritLabel.isEmpty()) labels_.insert(QString(), InheritLabel);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  // The inherit entry is already counted here: four options plus inherit make 5 and still fit a
  // capsule, five plus inherit make 6 and give a dropdown.
  const bool UseCapsule = values_.size() <= CAPSULE_MAX_OPTIONS && !ForceDropdown;
  // An empty set goes to the dropdown, since build_capsule() reads values_.first() and needs at
  // least one entry.
  if (UseCapsule && !values_.isEmpty()) {
    build_capsule(Layout, Current);
  } else {
    build_dropdown(Layout, Current);
  }
}

QString ChoiceField::label_for(const QString& Value) const { return labels_.value(Value, Value); }

// Scans linearly, which is cheap because a capsule holds at most CAPSULE_MAX_OPTIONS entries. Only
// build_capsule() fills segments_, so for a dropdown the result is null whatever the value.
QRadioButton* ChoiceField::segment_for(const QString& Value) const {
  for (const auto& [V, Button] : segments_) {
    if (V == Value) return Button;
  }
  return nullptr;
}

void ChoiceField::build_dropdown(QVBoxLayout* Layout, const QString& Current) {
  combo_ = new QComboBox();
  for (const QString& Value : values_) combo_->addItem(label_for(Value), Value);
  // findData() returns -1 for an unknown value, and the clamp on the next line turns that into the
  // first entry. Without entries the box simply stays unselected.
  const int Index = Current.isEmpty() ? 0 : combo_->findData(Current);
  combo_->setCurrentIndex(std::max(Index, 0));
  // Connected only now, so building the field never announces a change.
  qz::connect(combo_, &QComboBox::currentIndexChanged, this, [this](int) { Q_EMIT Changed(); });
  Layout->addWidget(combo_);
}

void ChoiceField::build_capsule(QVBoxLayout* Layout, const QString& Current) {
  qsizetype Characters = 0;
  for (const QString& Value : values_) Characters += text::code_point_length(label_for(Value));
  // Five labels of 10 code points total 50 and stay in a row; five of 11 total 55 and stack in a
  // column. Exactly 52 is still a row.
  is_vertical_ = Characters > HORIZONTAL_CHAR_BUDGET;

  // Created without a parent; adding it to Layout at the end hands it to this field. The buttons
  // pass to the track in the same way.
  auto* Track = new QWidget();
  Track->setObjectName(QLatin1String(choice_field::TRACK_OBJECT_NAME));
  Track->setStyleSheet(choice_field::capsule_stylesheet());

  QBoxLayout* SegmentLayout = is_vertical_ ? static_cast<QBoxLayout*>(new QVBoxLayout(Track))
                                         : static_cast<QBoxLayout*>(new QHBoxLayout(Track));
  const int Pad = choice_field::TRACK_PADDING;
  SegmentLayout->setContentsMargins(Pad, Pad, Pad, Pad);
  SegmentLayout->setSpacing(0);

  // One group per field: radio buttons' own auto-exclusivity spans their parent widget, and
  // two fields laid out in one container must never uncheck each other.
  button_group_ = new QButtonGroup(this);
  button_group_->setExclusive(true);

  const int Total = int(values_.size());
  for (int Index = 0; Index < Total; ++Index) {
    const QString& Value = values_[Index];
    auto* Button = new QRadioButton(label_for(Value));
    Button->setCursor(Qt::PointingHandCursor);
    // Set before the button joins the styled track, so the position selectors can match when the
    // style is first applied. A style sheet does not re-evaluate by itself when a dynamic property
    // changes later.
    Button->setProperty(choice_field::SEGMENT_PROPERTY, choice_field::segment_position(Index, Total, is_vertical_));
    // The id is the position in values_; currentText() relies on that to turn checkedId() back
    // into a value.
    button_group_->addButton(Button, Index);
    bool IsRepeated = false;
    // A repeated value overwrites the button in its existing entry instead of adding one: a, b, a
    // leaves two entries, a with the third button and b with the second.
    for (auto& Entry : segments_) {
      if (Entry.first == Value) {
        Entry.second = Button;
        IsRepeated = true;
      }
    }
    if (!IsRepeated) segments_.emplace_back(Value, Button);
    SegmentLayout->addWidget(Button);
  }
  // Takes up the spare width at the right end, so the segments stay together instead of spreading
  // across the track.
  if (!is_vertical_) SegmentLayout->addStretch(1);

  QRadioButton* Selected = segment_for(Current);
  // Cannot be null after this: values_ is not empty here and the loop gave its first value an
  // entry.
  if (Selected == nullptr) Selected = segment_for(values_.first());
  Selected->setChecked(true);

  // Connected after the initial setChecked(), so the starting selection stays silent.
  qz::connect(button_group_, &QButtonGroup::idToggled, this, &ChoiceField::on_toggled);
  Layout->addWidget(Track);
}

void ChoiceField::on_toggled(int, bool IsChecked) {
  // A change toggles two segments; only the newly checked one speaks.
  if (IsChecked) Q_EMIT Changed();
}

QString ChoiceField::currentText() const {
  if (combo_ != nullptr) {
    const QVariant Data = combo_->currentData();
    // Each entry carries its value as item data, so the label is used only when the current entry
    // has no data.
    return Data.isNull() ? combo_->currentText() : Data.toString();
  }
  const int Id = button_group_->checkedId();
  // checkedId() is -1 when no button is checked; the range test turns that into an empty string.
  return Id >= 0 && Id < values_.size() ? values_[Id] : QString();
}

int ChoiceField::currentIndex() const {
  return int(values_.indexOf(currentText()));
}

void ChoiceField::setCurrentText(const QString& Text) {
  if (combo_ != nullptr) {
    const int Index = combo_->findData(Text);
    // Without the test, an unknown value would pass -1 to setCurrentIndex() and clear the
    // selection.
    if (Index >= 0) combo_->setCurrentIndex(Index);
    return;
  }
  if (QRadioButton* Button = segment_for(Text)) Button->setChecked(true);
}

void ChoiceField::setCurrentIndex(int Index) {
  if (Index >= 0 && Index < count()) setCurrentText(values_[Index]);
}

int ChoiceField::count() const { return int(values_.size()); }

QString ChoiceField::itemText(int Index) const {
  if (Index < 0 || Index >= count()) throw std::out_of_range("choice field index out of range");
  return label_for(values_[Index]);
}

QString ChoiceField::itemData(int Index) const {
  if (Index < 0 || Index >= count()) throw std::out_of_range("choice field index out of range");
  return values_[Index];
}

void ChoiceField::setItemText(int Index, const QString& Text) {
  if (Index < 0 || Index >= count()) return;
  const QString& Value = values_[Index];
  // Stored as well as shown, so that itemText(), which reads labels_, returns the same text as the
  // widget displays.
  labels_.insert(Value, Text);
  if (combo_ != nullptr) {
    combo_->setItemText(Index, Text);
  } else if (QRadioButton* Button = segment_for(Value)) {
    Button->setText(Text);
  }
}

QList<QRadioButton*> ChoiceField::buttons() const {
  QList<QRadioButton*> Out;
  for (const auto& Entry : segments_) Out << Entry.second;
  return Out;
}

}  // namespace qz
