#include "widgets/feedback.h"

#include "core/qt_connect.h"
#include "core/stylesheet.h"

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/theme.h"
#include "utils/text.h"
#include "widgets/motion.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <optional>
#include <utility>
#include <vector>

namespace qz {

namespace {

constexpr int TOAST_MARGIN_PX = 16;
constexpr int TOAST_MAX_WIDTH_PX = 460;
// Space kept between two stacked toasts, and between a toast and a control it rises above.
constexpr int TOAST_STACK_GAP_PX = 8;
// A marked field keeps the focus border width the application style sheet draws on inputs.
using stylesheet::FOCUS_RING_WIDTH;

struct KindStyle {
  const char* Kind;
  QString Glyph;
  const char* AccentToken;
  const char* SoftToken;
};

// "error" draws with the danger tokens; there is no kind "danger". The last row, "info", is
// the fallback for any kind text not in the table.
const KindStyle& kind_style(const QString& Kind) {
  static const KindStyle Styles[] = {
      {"success", QStringLiteral("\u2713"), "success", "success_soft"},
      {"error", QStringLiteral("\u2715"), "danger", "danger_soft"},
      {"warning", QStringLiteral("!"), "warning", "warning_soft"},
      {"info", QStringLiteral("i"), "info", "info_soft"},
  };
  for (const KindStyle& Style : Styles) {
    if (Kind == QLatin1String(Style.Kind)) return Style;
  }
  return Styles[3];
}

QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// (accent, soft) colour values of a kind.
std::pair<QString, QString> kind_colors(const QString& Kind) {
  const KindStyle& Style = kind_style(Kind);
  return {color(Style.AccentToken), color(Style.SoftToken)};
}

// Toasts are shown from error paths too, including ones where the preferences failed to load;
// a feedback widget that failed while reporting a failure would turn a handled problem into a
// crash. So the small font and its size never fail.
class FontManagerSafe {
 public:
  FontManagerSafe() = delete;

  static QFont small() {
    try {
      return FontManager::create_font(QStringLiteral("small"));
    } catch (...) {
      log_current_exception(QStringLiteral("feedback: small font"));
      return QFont();
    }
  }

  static int small_px() {
    try {
      return font_manager::FONTS().at(QStringLiteral("small"));
    } catch (...) {
      log_current_exception(QStringLiteral("feedback: small font size"));
      return 12;
    }
  }
};

QLabel* glyph_label(const QString& Kind, const QString& Accent) {
  auto* Label = new QLabel(kind_style(Kind).Glyph);
  Label->setTextFormat(Qt::PlainText);
  Label->setStyleSheet(QStringLiteral("color:") + Accent + QStringLiteral("; font-weight:700; background:transparent;"));
  return Label;
}

// The message of a toast or banner: a caller's text, which may carry a file name or a call
// title, so it is never read as rich text.
QLabel* message_label_for(const QString& Message) {
  auto* Label = new QLabel(Message);
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(true);
  Label->setFont(FontManagerSafe::small());
  Label->setStyleSheet(QStringLiteral("color:") + color("text") + QStringLiteral("; background:transparent;"));
  return Label;
}

void repolish(QWidget* Widget) {
  Widget->style()->unpolish(Widget);
  Widget->style()->polish(Widget);
}

// Marks or clears a field. The property records the state; the sheet shows it. Cleared, the
// field gets RestoredStyleSheet back: the sheet it carried before it was marked.
void mark_field_invalid(QWidget* Field, bool IsInvalid, const QString& RestoredStyleSheet) {
  Field->setProperty("IsInvalid", IsInvalid);
  if (IsInvalid) {
    const QString Class = QString::fromLatin1(Field->metaObject()->className());
    Field->setStyleSheet(Class + QStringLiteral("{border:1px solid ") + color("danger") +
                         QStringLiteral("; background-color:") + color("danger_soft") + QStringLiteral(";}") + Class +
                         QStringLiteral(":focus{border:") + QString::number(FOCUS_RING_WIDTH) +
                         QStringLiteral("px solid ") + color("focus_ring") + QStringLiteral(";}"));
  } else {
    Field->setStyleSheet(RestoredStyleSheet);
  }
  repolish(Field);
}

bool is_inside_toast(const QWidget* Widget, const QWidget* Parent) {
  for (const QWidget* Current = Widget; Current != nullptr && Current != Parent; Current = Current->parentWidget())
    if (qobject_cast<const Toast*>(Current) != nullptr) return true;
  return false;
}

// The part of Widget that shows through its ancestors up to Ancestor, in Ancestor's coordinates;
// empty when a scroll area or a smaller parent hides it.
QRect visible_rect_in(const QWidget* Widget, const QWidget* Ancestor) {
  QRect Rect = Widget->rect();
  for (const QWidget* Current = Widget; Current != Ancestor; Current = Current->parentWidget()) {
    const QWidget* Up = Current->parentWidget();
    if (Up == nullptr || Current->isWindow()) return {};
    Rect = Rect.translated(Current->pos()) & Up->rect();
  }
  return Rect;
}

bool is_pressable_control(const QWidget* Widget) {
  return qobject_cast<const QPushButton*>(Widget) != nullptr || qobject_cast<const QToolButton*>(Widget) != nullptr ||
         qobject_cast<const QLineEdit*>(Widget) != nullptr || qobject_cast<const QComboBox*>(Widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(Widget) != nullptr;
}

// What a toast over Parent must leave uncovered: every shown button, text box, combo and spin
// box, and the control that holds the focus (the one the user just pressed), unless that is a
// large area such as the editor.
std::vector<QRect> control_rects(QWidget* Parent) {
  std::vector<QRect> Rects;
  const auto Add = [&](const QWidget* Widget) {
    if (!Widget->isVisibleTo(Parent) || is_inside_toast(Widget, Parent)) return;
    const QRect Rect = visible_rect_in(Widget, Parent);
    if (!Rect.isEmpty()) Rects.push_back(Rect);
  };
  for (const QWidget* Widget : Parent->findChildren<QWidget*>())
    if (is_pressable_control(Widget)) Add(Widget);
  const QWidget* Focused = QApplication::focusWidget();
  if (Focused != nullptr && Parent->isAncestorOf(Focused) && !is_pressable_control(Focused)) {
    const QSize Size = Focused->size();
    if (qint64(Size.width()) * Size.height() * 4 < qint64(Parent->width()) * Parent->height()) Add(Focused);
  }
  return Rects;
}

// The bottom-right corner of an area of AreaSize for a toast of ToastSize, kept TOAST_MARGIN_PX
// in from every edge the area leaves room for.
QPoint corner_place(const QSize& AreaSize, const QSize& ToastSize) {
  return {std::max(TOAST_MARGIN_PX, AreaSize.width() - ToastSize.width() - TOAST_MARGIN_PX),
          std::max(TOAST_MARGIN_PX, AreaSize.height() - ToastSize.height() - TOAST_MARGIN_PX)};
}

// The corner, or else the lowest place straight above it that covers none of Avoid; none when
// the toast would have to rise past the top margin.
std::optional<QPoint> free_place(const QSize& AreaSize, const QSize& ToastSize, const std::vector<QRect>& Avoid) {
  QPoint Place = corner_place(AreaSize, ToastSize);
  for (;;) {
    const QRect Candidate(Place, ToastSize);
    std::optional<int> Top;
    for (const QRect& Rect : Avoid)
      if (Rect.intersects(Candidate)) Top = std::min(Top.value_or(Rect.top()), Rect.top());
    if (!Top) return Place;
    // Strictly higher than the candidate, since the obstacle reaches into it: the loop ends.
    const int Next = *Top - TOAST_STACK_GAP_PX - ToastSize.height();
    if (Next < TOAST_MARGIN_PX) return std::nullopt;
    Place.setY(Next);
  }
}

}  // namespace

// ---- Toast ---------------------------------------------------------------------------------

namespace feedback {

Toast* show_toast(QWidget* Parent, const QString& Message, const QString& Kind, const QString& ActionText,
                  std::function<void()> OnAction, int DurationMs) {
  if (Parent == nullptr) {
    throw ToastParentMissingError(QStringLiteral("A toast needs a widget to be shown over."));
  }
  return new Toast(Parent, Message, Kind, ActionText, std::move(OnAction), DurationMs);
}

QString build_error_details(const QString& Summary, const QString& Cause, const QString& NextStep) {
  QStringList Parts{text::strip(Summary)};
  for (const QString* Part : {&Cause, &NextStep}) {
    const QString Stripped = text::strip(*Part);
    if (!Stripped.isEmpty()) Parts.append(Stripped);
  }
  return Parts.join(QStringLiteral("\n\n"));
}

}  // namespace feedback

Toast::Toast(QWidget* Parent, const QString& Message, const QString& Kind, const QString& ActionText,
             std::function<void()> OnAction, int DurationMs)
    : QFrame(Parent) {
  const auto [Accent, Soft] = kind_colors(Kind);

  setObjectName(QStringLiteral("Toast"));
  setFrameShape(QFrame::NoFrame);
  setAttribute(Qt::WA_StyledBackground, true);
  setFocusPolicy(Qt::NoFocus);
  setMaximumWidth(TOAST_MAX_WIDTH_PX);
  setStyleSheet(QStringLiteral("#Toast{background-color:") + Soft + QStringLiteral("; border:1px solid ") + Accent +
                QStringLiteral("; border-radius:6px;}"));

  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(12, 8, 12, 8);
  Layout->setSpacing(8);

  QLabel* Glyph = glyph_label(Kind, Accent);
  Glyph->setFont(FontManagerSafe::small());
  Glyph->setAccessibleName(Kind + QStringLiteral(" notification"));
  Layout->addWidget(Glyph);

  message_label_ = message_label_for(Message);
  message_label_->setAccessibleName(Message);
  Layout->addWidget(message_label_, 1);

  QPushButton* Action = nullptr;
  if (!ActionText.isEmpty() && OnAction) {
    Action = new QPushButton(ActionText);
    Action->setFlat(true);
    Action->setCursor(Qt::PointingHandCursor);
    Action->setStyleSheet(QStringLiteral("QPushButton{background:transparent; border:none; color:") + Accent +
                          QStringLiteral("; font-weight:600; font-size:") +
                          QString::number(FontManagerSafe::small_px()) +
                          QStringLiteral("px;}QPushButton:hover{text-decoration:underline;}"));
    Action->setAccessibleName(ActionText);
    // The action runs first, then the toast leaves.
    qz::connect(Action, &QPushButton::clicked, this, [OnAction = std::move(OnAction)] { OnAction(); },
                QStringLiteral("toast action"));
    qz::connect(Action, &QPushButton::clicked, this, &Toast::dismiss);
    Layout->addWidget(Action);
  }

  // A word-wrapped label sizes itself to a "pleasant" ratio and would break even a short
  // message over two lines; ask for one line as long as it fits in the maximum width.
  int Chrome = 12 + 12 + Glyph->sizeHint().width() + 8;
  if (Action != nullptr) Chrome += 8 + Action->sizeHint().width();
  int LongestLine = 0;
  for (const QString& Line : Message.split(QLatin1Char('\n'))) {
    LongestLine = std::max(LongestLine, message_label_->fontMetrics().horizontalAdvance(Line) + 1);
  }
  message_label_->setMinimumWidth(std::max(0, std::min(LongestLine, TOAST_MAX_WIDTH_PX - Chrome)));

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  qz::connect(timer_, &QTimer::timeout, this, &Toast::dismiss);
  if (DurationMs > 0) timer_->start(DurationMs);

  Parent->installEventFilter(this);
  is_dismissing_ = false;

  adjustSize();
  reposition();
  show();
  raise();
  MotionFactory::fade_in(this, motion::TOAST_FADE_MS);
}

void Toast::dismiss() {
  if (is_dismissing_) return;
  is_dismissing_ = true;
  timer_->stop();
  if (QWidget* Parent = parentWidget()) Parent->removeEventFilter(this);
  Q_EMIT Dismissed();
  MotionFactory::fade_out(this, [Self = QPointer<Toast>(this)] {
    if (!Self) return;
    Self->is_gone_ = true;
    Self->hide();
    // The toasts above it settle into the place it leaves.
    if (QWidget* Parent = Self->parentWidget())
      guarded(QStringLiteral("placing toasts"), [Parent] { lay_out_toasts(Parent); });
    Self->deleteLater();
  }, motion::TOAST_FADE_MS);
}

bool Toast::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize && Watched == parentWidget()) {
    guarded(QStringLiteral("placing a toast"), [this] { reposition(); });
  }
  return false;
}

void Toast::reposition() {
  QWidget* Parent = parentWidget();
  if (Parent == nullptr) return;
  adjustSize();
  lay_out_toasts(Parent);
}

void Toast::lay_out_toasts(QWidget* Parent) {
  std::vector<Toast*> Arriving;
  std::vector<QRect> Taken;
  for (Toast* Each : Parent->findChildren<Toast*>(Qt::FindDirectChildrenOnly)) {
    if (Each->is_gone_) continue;
    if (Each->is_dismissing_)
      Taken.push_back(Each->geometry());
    else
      Arriving.push_back(Each);
  }
  if (Arriving.empty()) return;
  const std::vector<QRect> Controls = control_rects(Parent);
  for (Toast* Each : Arriving) {
    Each->adjustSize();
    std::vector<QRect> Avoid = Taken;
    Avoid.insert(Avoid.end(), Controls.begin(), Controls.end());
    // With no room above the controls the toast at least keeps clear of the other toasts.
    std::optional<QPoint> Place = free_place(Parent->size(), Each->size(), Avoid);
    if (!Place) Place = free_place(Parent->size(), Each->size(), Taken);
    Each->move(Place.value_or(corner_place(Parent->size(), Each->size())));
    Taken.push_back(Each->geometry());
  }
}

// ---- Banner --------------------------------------------------------------------------------

Banner::Banner(QWidget* Parent, const QString& Message, const QString& Kind, const QString& ActionText,
               bool IsDismissible)
    : QFrame(Parent) {
  const auto [Accent, Soft] = kind_colors(Kind);

  setObjectName(QStringLiteral("Banner"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#Banner{background-color:") + Soft + QStringLiteral("; border:1px solid ") + Accent +
                QStringLiteral("; border-radius:4px;}"));

  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(12, 6, 12, 6);
  Layout->setSpacing(8);

  Layout->addWidget(glyph_label(Kind, Accent));

  message_label_ = message_label_for(Message);
  Layout->addWidget(message_label_, 1);

  if (!ActionText.isEmpty()) {
    action_button_ = new QPushButton(ActionText);
    action_button_->setAccessibleName(ActionText);
    qz::connect(action_button_, &QPushButton::clicked, this, &Banner::ActionTriggered);
    Layout->addWidget(action_button_);
  }

  if (IsDismissible) {
    auto* Dismiss = new QPushButton(QStringLiteral("\u2715"));
    Dismiss->setFlat(true);
    Dismiss->setFixedWidth(24);
    Dismiss->setAccessibleName(QStringLiteral("Dismiss this message"));
    Dismiss->setToolTip(QStringLiteral("Dismiss"));
    // No padding: the application's button padding would leave the 24-pixel button no room for its mark.
    Dismiss->setStyleSheet(QStringLiteral("QPushButton{background:transparent; border:none; padding:0px; color:") +
                           color("text_muted") + QStringLiteral(";}"));
    qz::connect(Dismiss, &QPushButton::clicked, this, &Banner::on_dismiss);
    Layout->addWidget(Dismiss);
  }
}

void Banner::set_message(const QString& Message) {
  message_label_->setText(Message);
  message_label_->setAccessibleName(Message);
}

void Banner::on_dismiss() {
  hide();
  Q_EMIT Dismissed();
}

// ---- FieldError ----------------------------------------------------------------------------

FieldError::FieldError(QWidget* Field, QWidget* Parent) : QLabel(QString(), Parent), field_(Field) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(FontManagerSafe::small());
  setStyleSheet(QStringLiteral("color:") + color("danger") + QStringLiteral("; background:transparent;"));
  setAccessibleName(QStringLiteral("Validation message"));
  hide();
}

void FieldError::show_for(const QString& Message, bool MoveFocus) {
  setText(kind_style(QStringLiteral("error")).Glyph + QStringLiteral(" ") + Message);
  setAccessibleName(Message);
  show();
  if (!field_) return;
  // Remembered only on the first marking: a second show_for would otherwise remember the
  // marking sheet itself.
  if (!field_own_style_sheet_) field_own_style_sheet_ = field_->styleSheet();
  mark_field_invalid(field_, true, {});
  field_->setAccessibleDescription(Message);
  if (MoveFocus) field_->setFocus(Qt::OtherFocusReason);
}

void FieldError::clear_error() {
  setText(QString());
  hide();
  if (!field_) return;
  // A field that was never marked keeps whatever sheet it has.
  mark_field_invalid(field_, false, field_own_style_sheet_.value_or(field_->styleSheet()));
  field_own_style_sheet_.reset();
  field_->setAccessibleDescription(QString());
}

}  // namespace qz
