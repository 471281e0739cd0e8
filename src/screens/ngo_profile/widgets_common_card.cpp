/*
 * Builds a card with a clickable header, a body, a footer and status labels, and gives the layout
 * code around it a deferred way to drop widgets. Header clicks and the arrow button both end in
 * set_collapsed, which hides the content and announces the change. The border is recomputed from
 * the highlight, editing and completion flags whenever one of them is set. Widgets taken out of a
 * card go through release_widget, which detaches them now and leaves deletion to the event loop,
 * so a widget put back in time survives.
 */
#include "screens/ngo_profile/widgets_common.h"

#include "core/font_manager.h"
#include "widgets/font_manager_widgets.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz::widgets_common {
namespace {

QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }
QString kit_colour(const char* Key) { return PALETTE().at(QString::fromLatin1(Key)); }
int font_px(const char* Tier) { return font_manager::FONTS().at(QString::fromLatin1(Tier)); }

// Widgets given up by layouts, waiting for the event loop; one pass deletes those still
// without a parent.
QList<QPointer<QWidget>>& released_widgets() {
  static QList<QPointer<QWidget>> Released;
  return Released;
}

// The shared list is emptied before anything is deleted. A destructor that releases further
// widgets therefore appends to a fresh list, which arms its own timer, and cannot disturb this
// loop.
void delete_released_widgets() {
  const QList<QPointer<QWidget>> Pending = std::exchange(released_widgets(), {});
  for (const QPointer<QWidget>& Widget : Pending) {
    // The QPointer is null when the widget has already been destroyed, which also covers a widget
    // listed twice. A parent means that some layout or widget took it back, so it stays alive.
    if (Widget && Widget->parent() == nullptr) delete Widget.data();
  }
}

}  // namespace

// Deletion waits for the event loop, so a widget can be released from a handler of its own signal.
// The caller gives up ownership unless it gives the widget a parent again before the pass runs.
void release_widget(QWidget* Widget) {
  if (Widget == nullptr) return;
  Widget->setParent(nullptr);
  // Read before the append, so one timer serves a whole batch: releasing three widgets in a row
  // starts a timer for the first, and its pass handles all three.
  const bool IsFirst = released_widgets().isEmpty();
  released_widgets().append(QPointer<QWidget>(Widget));
  if (IsFirst && QCoreApplication::instance() != nullptr) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [] { guarded(QStringLiteral("release_widget"), [] { delete_released_widgets(); }); });
  }
}

// Empties the layout depth first but leaves the layout object itself in place. Null is accepted
// and does nothing.
void clear_layout(QLayout* Layout) {
  if (Layout == nullptr) return;
  // takeAt hands the item over to the caller, so each branch has to delete it. Deleting a widget's
  // item does not delete the widget, which is why that goes through release_widget.
  while (QLayoutItem* Item = Layout->takeAt(0)) {
    if (QWidget* Widget = Item->widget()) {
      release_widget(Widget);
      delete Item;
    } else if (QLayout* Nested = Item->layout()) {
      // A nested layout is its own item.
      clear_layout(Nested);
      delete Nested;
    } else {
      delete Item;
    }
  }
}

}  // namespace qz::widgets_common

using namespace qz;
using namespace qz::widgets_common;

// The title doubles as the card's key, which CollapsedChanged and the accessible name of the arrow
// button carry.
ProfileCard::ProfileCard(const QString& Title, QWidget* Parent) : QFrame(Parent), key_(Title) {
  setMinimumWidth(CARD_MIN_WIDTH);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  root_layout_ = new QVBoxLayout(this);
  root_layout_->setContentsMargins(0, 0, 0, CARD_BOTTOM_PADDING_PX);
  root_layout_->setSpacing(6);

  header_frame_ = new QFrame(this);
  header_frame_->setObjectName(QStringLiteral("ProfileCardHeader"));
  header_frame_->setAttribute(Qt::WA_StyledBackground, true);
  // One less than the card's own corner radius in apply_border, so the coloured band follows the
  // inside of a one-pixel border.
  header_frame_->setStyleSheet(
      stylesheet::accent_band_stylesheet(QStringLiteral("ProfileCardHeader"), stylesheet::RADIUS_POPUP + 1));
  header_frame_->setCursor(Qt::PointingHandCursor);
  // Makes the whole header a click target through eventFilter. The arrow button handles an
  // ordinary click on itself, so that click toggles the card once and not twice.
  header_frame_->installEventFilter(this);
  auto* HeaderRow = new QHBoxLayout(header_frame_);
  HeaderRow->setContentsMargins(6, 8, 12, 8);
  HeaderRow->setSpacing(4);

  collapse_button = new QToolButton(header_frame_);
  collapse_button->setCursor(Qt::PointingHandCursor);
  collapse_button->setFixedSize(COLLAPSE_BUTTON_PX, COLLAPSE_BUTTON_PX);
  // Each arg call fills the lowest marker still open, so the order of the calls has to follow the
  // numbering; the last call fills %3 and %4 together.
  collapse_button->setStyleSheet(
      QStringLiteral("QToolButton{border:none; background:transparent; color:%1; font-size:%2px; font-weight:700; "
                     "padding:0px;}QToolButton:hover{color:%3;}QToolButton:focus{border:2px solid %4; "
                     "border-radius:4px;}")
          .arg(kit_colour("muted"))
          .arg(font_px("medium") + 2)
          .arg(colour("accent"), colour("focus_ring")));
  qz::connect(collapse_button, &QToolButton::clicked, this, [this] { toggle_collapsed(); });

  title_label = new QLabel(Title, header_frame_);
  title_label->setTextFormat(Qt::PlainText);
  title_label->setStyleSheet(
      QStringLiteral("color:%1; font-size:%2px; font-weight:600;").arg(kit_colour("muted")).arg(font_px("small")));
  font_manager::apply_small_caps_label(title_label);

  gain_label = new QLabel(header_frame_);
  gain_label->setStyleSheet(QStringLiteral("QLabel{background-color:%1; border:1px solid %2; color:%2; "
                                           "border-radius:8px; padding:0px 6px; font-size:%3px; font-weight:700;}")
                                .arg(colour("success_soft"), kit_colour("ok"))
                                .arg(font_px("small")));
  gain_label->hide();

  badge_label = new QLabel(header_frame_);
  badge_label->setStyleSheet(
      QStringLiteral("color:%1; font-weight:700; font-size:%2px;").arg(kit_colour("ok")).arg(font_px("small")));
  badge_label->hide();

  header_action_layout_ = new QHBoxLayout();
  header_action_layout_->setSpacing(6);
  HeaderRow->addWidget(collapse_button);
  HeaderRow->addWidget(title_label);
  HeaderRow->addWidget(gain_label);
  HeaderRow->addWidget(badge_label);
  HeaderRow->addStretch(1);
  HeaderRow->addLayout(header_action_layout_);

  // Body and footer share this one widget, so folding the card needs a single setVisible call and
  // leaves the footer's own shown or hidden state untouched.
  content_ = new QWidget(this);
  auto* ContentLayout = new QVBoxLayout(content_);
  ContentLayout->setContentsMargins(0, 0, 0, 0);
  ContentLayout->setSpacing(6);
  body_container_ = new QVBoxLayout();
  body_container_->setContentsMargins(12, 0, 12, 0);
  body_container_->setSpacing(4);
  ContentLayout->addLayout(body_container_);
  footer_label = new QLabel(content_);
  footer_label->setContentsMargins(12, 0, 12, 0);
  footer_label->setWordWrap(true);
  footer_label->hide();
  ContentLayout->addWidget(footer_label);

  root_layout_->addWidget(header_frame_);
  root_layout_->addWidget(content_);
  // The stretch takes any spare height, which keeps header and content at the top when the card is
  // taller than it needs.
  root_layout_->addStretch(1);

  apply_border();
  sync_collapse_button();
}

// An edited card refuses to fold: with is_editing_ set, a request for true becomes false, equals
// the present state and returns without a signal.
void ProfileCard::set_collapsed(bool Requested) {
  const bool State = Requested && !is_editing_;
  if (State == is_collapsed_) return;
  is_collapsed_ = State;
  content_->setVisible(!State);
  // The bottom padding goes too, so a folded card is no taller than its header.
  root_layout_->setContentsMargins(0, 0, 0, State ? 0 : CARD_BOTTOM_PADDING_PX);
  // Maximum makes the size hint an upper limit, so a folded card does not grow to the height of
  // its neighbours.
  setSizePolicy(QSizePolicy::Expanding, State ? QSizePolicy::Maximum : QSizePolicy::Preferred);
  sync_collapse_button();
  updateGeometry();
  // Emitted last, when is_collapsed_ and the size policy are already new, because listeners such
  // as the card grid read the state back from the card.
  Q_EMIT CollapsedChanged(key_, State);
}

void ProfileCard::toggle_collapsed() { set_collapsed(!is_collapsed_); }

// Starting to edit unfolds the card. Ending it restores the border but does not fold the card
// again.
void ProfileCard::set_editing_style(bool IsEditing) {
  is_editing_ = IsEditing;
  if (IsEditing) set_collapsed(false);
  apply_border();
}

void ProfileCard::set_complete(bool IsComplete) {
  is_complete_ = IsComplete;
  apply_border();
}

void ProfileCard::set_highlight_border() {
  has_highlight_border_ = true;
  apply_border();
}

void ProfileCard::set_complete_badge(bool IsComplete) {
  is_badge_complete_ = IsComplete;
  badge_label->setText(IsComplete ? QStringLiteral("✔") : QString());
  badge_label->setVisible(IsComplete);
}

// A gain of zero or less hides the label. A gain of 5 with missing labels Logo and Mission shows
// "+5%" and adds the line "Missing: Logo, Mission" to the tooltip; no list and an empty list both
// leave that line out.
void ProfileCard::set_completeness_gain(int GainPercent, const std::optional<QStringList>& MissingLabels) {
  if (GainPercent <= 0) {
    gain_label->hide();
    gain_label->setToolTip(QString());
    return;
  }
  gain_label->setText(QStringLiteral("+%1%").arg(GainPercent));
  QString Tip = QStringLiteral("Complete this card to raise profile completeness by %1%").arg(GainPercent);
  if (MissingLabels && !MissingLabels->isEmpty()) Tip += QStringLiteral("\nMissing: ") + MissingLabels->join(u", ");
  gain_label->setToolTip(Tip);
  gain_label->show();
}

// A widget may appear in both the old and the new set: it is released first, then adopted again by
// addWidget, and the pending deletion pass skips it because it has a parent. Null entries are
// passed over.
void ProfileCard::replace_widgets(QLayout* Layout, const QList<QWidget*>& Widgets) {
  while (QLayoutItem* Item = Layout->takeAt(0)) {
    if (QWidget* Widget = Item->widget()) release_widget(Widget);
    delete Item;
  }
  for (QWidget* Widget : Widgets) {
    if (Widget != nullptr) Layout->addWidget(Widget);
  }
}

void ProfileCard::set_header_actions(std::initializer_list<QWidget*> Widgets) {
  set_header_actions(QList<QWidget*>(Widgets));
}
void ProfileCard::set_header_actions(const QList<QWidget*>& Widgets) { replace_widgets(header_action_layout_, Widgets); }
void ProfileCard::set_body(std::initializer_list<QWidget*> Widgets) { set_body(QList<QWidget*>(Widgets)); }
void ProfileCard::set_body(const QList<QWidget*>& Widgets) { replace_widgets(body_container_, Widgets); }

// Gives the widgets in layout order; items that hold no widget are left out.
QList<QWidget*> ProfileCard::body_widgets() const {
  QList<QWidget*> Widgets;
  for (int I = 0; I < body_container_->count(); ++I) {
    if (QWidget* W = body_container_->itemAt(I)->widget()) Widgets.append(W);
  }
  return Widgets;
}

void ProfileCard::set_footer(const QString& Text, bool IsWarning) {
  if (Text.isEmpty()) {
    footer_label->hide();
    return;
  }
  const QString Colour = IsWarning ? kit_colour("danger") : colour("accent_alt");
  footer_label->setStyleSheet(QStringLiteral("color:%1; font-size:%2px;").arg(Colour).arg(font_px("small")));
  footer_label->setText(Text);
  footer_label->show();
}

bool ProfileCard::eventFilter(QObject* Watched, QEvent* Event) {
  // The type is tested before the cast, since the event is a QMouseEvent only for mouse types.
  // Returning true ends the handling of the release here.
  if (Watched == header_frame_ && Event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    guarded(QStringLiteral("ProfileCard header click"), [this] { toggle_collapsed(); });
    return true;
  }
  return QFrame::eventFilter(Watched, Event);
}

// The highlight wins over editing, and editing over completion, so a complete card under edit gets
// the two-pixel accent border. The style sheet is replaced as a whole, hence the full
// recomputation.
void ProfileCard::apply_border() {
  QString Colour = kit_colour("border");
  int Width = 1;
  if (has_highlight_border_) {
    Colour = colour("accent_alt");
    Width = 2;
  } else if (is_editing_) {
    Colour = kit_colour("accent");
    Width = 2;
  } else if (is_complete_) {
    Colour = colour("success");
    Width = 2;
  }
  setStyleSheet(QStringLiteral("ProfileCard{background-color:%1; border:%2px solid %3; border-radius:%4px;}")
                    .arg(kit_colour("panel"))
                    .arg(Width)
                    .arg(Colour)
                    .arg(stylesheet::RADIUS_POPUP + 2));
}

void ProfileCard::sync_collapse_button() {
  const QString Action = is_collapsed_ ? QStringLiteral("Expand") : QStringLiteral("Collapse");
  collapse_button->setText(is_collapsed_ ? QStringLiteral("▸") : QStringLiteral("▾"));
  collapse_button->setToolTip(Action + QStringLiteral(" this card"));
  // The key is part of the accessible name, for example "Expand Mission", so that the otherwise
  // identical arrow buttons of several cards can be told apart.
  collapse_button->setAccessibleName(Action + u' ' + key_);
}
