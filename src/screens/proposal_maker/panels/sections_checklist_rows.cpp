// The rows' look: a row's widget with its checkbox and badge, and the look the panel gives a row
// and its item.
#include "screens/proposal_maker/panels/sections_checklist.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/panels/sections_checklist_detail.h"
#include "widgets/accessibility.h"

namespace qz {

namespace side_panels::detail {

QString color_of(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }
QString px(const char* Tier) { return QString::number(font_manager::FONTS().at(QString::fromLatin1(Tier))); }
QString small_text(const QString& Color) {
  return QStringLiteral("color:") + Color + QStringLiteral("; font-size:") + px("small") + QStringLiteral("px;");
}

}  // namespace side_panels::detail

using namespace side_panels;
using namespace side_panels::detail;

namespace {

// Setting a sheet restyles the widget even when it is the same text: a restated row skips that.
void set_sheet(QWidget* Widget, const QString& Sheet) {
  if (Widget->styleSheet() != Sheet) Widget->setStyleSheet(Sheet);
}
// No text is a cleared label, as a new one is: a label that once held text asks for less room.
// Clearing an empty label would still lay its row out and paint it again: it is left as it is.
void set_label_text(QLabel* Label, const QString& Text) {
  if (Text.isEmpty()) {
    if (!Label->text().isEmpty()) Label->clear();
  } else {
    Label->setText(Text);
  }
}

}  // namespace

// ---- Row widget -------------------------------------------------------------------------------

void ClickableLabel::mousePressEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("section checkbox press"), [&] {
    if (Event->button() == Qt::LeftButton) Q_EMIT Clicked();
  });
  QLabel::mousePressEvent(Event);
}

QString BadgeLabel::hint_key() const {
  const QMargins Margins = contentsMargins();
  QString Key = text() + QChar(0) + font().key() + QChar(0) + styleSheet() + QChar(0);
  for (const int Part : {int(alignment()), margin(), indent(), frameWidth(), Margins.left(), Margins.top(),
                         Margins.right(), Margins.bottom()})
    Key += QString::number(Part) + u',';
  return Key;
}

QSize BadgeLabel::kept_hint(QHash<QString, QSize>& Hints, const std::function<QSize()>& Measure) const {
  // A badge is never laid out across lines or shown with a picture; anything else is measured.
  if (wordWrap() || textFormat() != Qt::PlainText || !pixmap().isNull()) return Measure();
  const QString Key = hint_key();
  const auto Known = Hints.constFind(Key);
  if (Known != Hints.constEnd()) return *Known;
  return *Hints.insert(Key, Measure());
}

QSize BadgeLabel::sizeHint() const {
  return guarded(QStringLiteral("section badge: size hint"), [&]() -> QSize {
    static QHash<QString, QSize> Hints;
    return kept_hint(Hints, [this] { return QLabel::sizeHint(); });
  }).value_or(QSize());
}

QSize BadgeLabel::minimumSizeHint() const {
  return guarded(QStringLiteral("section badge: minimum size hint"), [&]() -> QSize {
    static QHash<QString, QSize> Hints;
    return kept_hint(Hints, [this] { return QLabel::minimumSizeHint(); });
  }).value_or(QSize());
}

SectionRowWidget::SectionRowWidget(const QString& RowName, bool IsSubSection, bool IsDraggable, QWidget* Parent)
    : QWidget(Parent), Name(RowName), is_sub_section_(IsSubSection) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(IsSubSection ? 18 : 4, 2, 4, 2);
  Layout->setSpacing(6);
  drag_handle_label = new QLabel(this);
  drag_handle_label->setFixedWidth(10);
  drag_handle_label->setStyleSheet(QStringLiteral("color:") + color_of("muted") + QStringLiteral("; font-size:") +
                                   px("medium") + QStringLiteral("px;"));
  set_draggable(IsDraggable);
  Layout->addWidget(drag_handle_label);
  checkbox_label = new ClickableLabel(this);
  checkbox_label->setFixedSize(14, 14);
  checkbox_label->setCursor(Qt::PointingHandCursor);
  Layout->addWidget(checkbox_label);
  name_label = new QLabel(Name, this);
  name_label->setTextFormat(Qt::PlainText);
  // A long name wraps inside the panel instead of running past its edge.
  name_label->setWordWrap(true);
  name_label->setStyleSheet(QStringLiteral("font-size:") + px(IsSubSection ? "small" : "medium") + QStringLiteral("px;"));
  Layout->addWidget(name_label, 1);
  badge_label = new BadgeLabel(this);
  badge_label->setTextFormat(Qt::PlainText);
  badge_label->setStyleSheet(small_text(color_of("muted")));
  Layout->addWidget(badge_label);
}

void SectionRowWidget::set_draggable(bool IsDraggable) {
  set_label_text(drag_handle_label, IsDraggable ? QString::fromUtf8(DRAG_HANDLE_TEXT) : QString());
  drag_handle_label->setToolTip(IsDraggable ? QString::fromUtf8(DRAG_HANDLE_TOOLTIP) : QString());
  if (IsDraggable)
    drag_handle_label->setCursor(Qt::OpenHandCursor);
  else
    drag_handle_label->unsetCursor();
}

void SectionRowWidget::set_state(bool IsPresent, const QString& Origin, const std::optional<QString>& GenerationBadge,
                                 bool IsCurrent, bool IsDuplicate, bool HasBodyContent) {
  state_ = State{IsPresent, Origin, GenerationBadge, IsCurrent, IsDuplicate, HasBodyContent};
  restyle();
}

void SectionRowWidget::set_selected(bool IsSelected) {
  if (IsSelected == is_selected_) return;
  is_selected_ = IsSelected;
  restyle();
}

void SectionRowWidget::restyle() {
  const State& S = state_;
  // On the selection's accent fill every text is drawn in the one on-accent colour; the badge's
  // own colours are made for the panel's light ground.
  const QString OnAccent = theme::COLORS().at(QStringLiteral("on_accent"));
  const auto TextColour = [&](const char* Key) { return is_selected_ ? OnAccent : color_of(Key); };
  if (S.IsPresent) {
    const bool IsAccent = S.Origin == QLatin1String(proposal_sections::ORIGIN_MANUAL) ||
                          S.Origin == QLatin1String(proposal_sections::ORIGIN_GENERATED);
    set_label_text(checkbox_label, QStringLiteral("✓"));
    set_sheet(checkbox_label, QStringLiteral("background:") + color_of(IsAccent ? "accent" : "ok") +
                                  QStringLiteral("; color:white; border-radius:3px; font-size:") + px("small") +
                                  QStringLiteral("px; qproperty-alignment:AlignCenter;") +
                                  (is_selected_ ? QStringLiteral(" border:1px solid ") + OnAccent + u';' : QString()));
  } else {
    set_label_text(checkbox_label, QString());
    set_sheet(checkbox_label, QStringLiteral("border:1.5px solid ") + (is_selected_ ? OnAccent : color_of("border")) +
                                  QStringLiteral("; border-radius:3px;"));
  }
  set_sheet(drag_handle_label, QStringLiteral("color:") + TextColour("muted") + QStringLiteral("; font-size:") +
                                   px("medium") + QStringLiteral("px;"));
  // A badge without a hint of its own carries none; no badge at all is an empty label.
  QString BadgeText;
  const char* BadgeColour = "muted";
  QString BadgeTip;
  if (S.GenerationBadge && !S.GenerationBadge->isEmpty()) {
    const QString& Badge = *S.GenerationBadge;
    if (Badge == QString::fromUtf8(GENERATION_BADGE_DONE))
      BadgeColour = "ok";
    else if (Badge == QString::fromUtf8(GENERATION_BADGE_GENERATING) ||
             Badge == QString::fromUtf8(GENERATION_BADGE_REGENERATED))
      BadgeColour = "accent";
    else if (Badge == QString::fromUtf8(GENERATION_BADGE_RETRY))
      BadgeColour = "warn";
    BadgeText = Badge;
  } else if (S.IsDuplicate) {
    BadgeText = QString::fromUtf8(DUPLICATE_BADGE_TEXT);
    BadgeColour = "warn";
    BadgeTip = QStringLiteral("This heading appears more than once in the document.");
  } else if (S.IsPresent && !S.HasBodyContent) {
    BadgeText = QString::fromUtf8(EMPTY_BADGE_TEXT);
    BadgeTip = QStringLiteral("Heading added, no text yet — ⚡ Generate will write into it.");
  } else if (S.IsPresent) {
    BadgeText = ORIGIN_BADGE_TEXT().value(S.Origin);
  }
  set_label_text(badge_label, BadgeText);
  set_sheet(badge_label, small_text(TextColour(BadgeColour)));
  badge_label->setToolTip(BadgeTip);
  // Read aloud, a row says what it shows: its name, whether the section is in the document, and
  // its badge in words. A section found in the document as it stands says no more than that.
  QString Spoken = Name + (S.IsPresent ? QStringLiteral(", in the document") : QStringLiteral(", not in the document"));
  const QString BadgeWords = accessibility::strip_decoration(BadgeText);
  if (!BadgeWords.isEmpty() && BadgeText != ORIGIN_BADGE_TEXT().value(QString::fromLatin1(proposal_sections::ORIGIN_AUTO)))
    Spoken += QStringLiteral(", ") + BadgeWords;
  if (accessibleName() != Spoken) accessibility::name_control(this, Spoken);
  // The current row's soft tint gives way to the selection's fill.
  set_sheet(this, S.IsCurrent && !is_selected_ ? QString(QStringLiteral("background:") + color_of("accent_soft") +
                                                         QStringLiteral("; border-radius:4px;"))
                                               : QString());
  set_sheet(name_label, (is_selected_ ? QStringLiteral("color:") + OnAccent + QStringLiteral("; ") : QString()) +
                            (S.IsCurrent ? QStringLiteral("font-weight:600; ") : QString()) +
                            QStringLiteral("font-size:") + px(is_sub_section_ ? "small" : "medium") +
                            QStringLiteral("px;"));
}

// ---- The look the panel gives a row ------------------------------------------------------------

void SectionsPanel::mark_selected_rows(int First, int Last) {
  if (!list_widget) return;
  for (int I = std::max(First, 0); I <= Last && I < list_widget->count(); ++I) {
    QListWidgetItem* Item = list_widget->item(I);
    if (auto* Row = qobject_cast<SectionRowWidget*>(list_widget->itemWidget(Item))) Row->set_selected(Item->isSelected());
  }
}

void SectionsPanel::apply_look(QListWidgetItem* Item, SectionRowWidget* Row, const RowPlan& Plan) {
  const RowLook& Look = Plan.Look;
  {
    // Whether a row may be dragged changes nothing the list draws (the row's widget shows the
    // handle), but the list answers any change of an item's data by laying out and painting
    // every row again: it is not told. A drag reads the item's flags when it starts.
    const QSignalBlocker Quiet(Item->listWidget() != nullptr ? Item->listWidget()->model() : nullptr);
    Item->setData(SECTION_DRAGGABLE_ROLE, Look.IsDraggable);
    Qt::ItemFlags Flags = Item->flags() & ~Qt::ItemIsDropEnabled;
    Flags = Look.IsDraggable ? (Flags | Qt::ItemIsDragEnabled) : (Flags & ~Qt::ItemIsDragEnabled);
    if (Flags != Item->flags()) Item->setFlags(Flags);
  }
  Row->set_draggable(Look.IsDraggable);
  Row->set_state(Look.IsPresent, Look.Origin, Look.Badge, Look.IsCurrent, Look.IsDuplicate, Look.HasBodyContent);
  // A screen reader reads the list's rows from their items, which show nothing of their own.
  if (Item->data(Qt::AccessibleTextRole).toString() != Row->accessibleName()) {
    const QSignalBlocker Quiet(Item->listWidget() != nullptr ? Item->listWidget()->model() : nullptr);
    Item->setData(Qt::AccessibleTextRole, Row->accessibleName());
  }
  // Only the hint the row ends with is given: every new hint lays the whole list out again,
  // which paints every row once more.
  const QSize Hint = fitted_row_hint(Row);
  if (Item->sizeHint() != Hint) Item->setSizeHint(Hint);
  looks_.insert(Plan.Name, Look);
}

}  // namespace qz
