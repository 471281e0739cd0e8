/*
 * Writes status messages on an attached label and lets a timer end the held ones. A warning counts
 * as shown only while the label still carries its text, so a later plain message ends its priority
 * without any reset. The label is watched through a QPointer, so once it is deleted calls do
 * nothing.
 */
#include "screens/proposal_maker/editor/action_line.h"

#include <QLabel>
#include <QTimer>

#include "core/qt_connect.h"
#include "widgets/tooltip_text.h"

namespace qz {

ActionLine::ActionLine(QObject* Parent) : QObject(Parent) {
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("ActionLineHoldTimer"));
  timer_->setSingleShot(true);
  qz::connect(timer_, &QTimer::timeout, this, [this] { clear(); });
}

void ActionLine::attach(QLabel* Label) { label_ = Label; }

void ActionLine::show(const QString& Message, int HoldMs) {
  if (label_.isNull()) return;
  label_->setText(Message);
  label_->setToolTip(tooltip_text::from_plain(Message));
  timer_->stop();
  if (HoldMs > 0) timer_->start(HoldMs);
}

void ActionLine::show_warning(const QString& Message, int HoldMs) {
  show(Message, HoldMs);
  held_warning_ = Message;
  waiting_progress_.clear();
}

void ActionLine::show_progress(const QString& Message) {
  // A warning shown without a hold time leaves the timer stopped, so progress replaces it at once.
  const bool IsWarningShown =
      !held_warning_.isEmpty() && !label_.isNull() && label_->text() == held_warning_ && timer_->isActive();
  if (IsWarningShown) {
    waiting_progress_ = Message;
    return;
  }
  show(Message, 0);
}

void ActionLine::clear() {
  if (label_.isNull()) return;
  const bool WasWarningShown = !held_warning_.isEmpty() && label_->text() == held_warning_;
  // Copied before the fields are emptied; a waiting line whose warning was already overwritten is
  // dropped.
  const QString Waiting = WasWarningShown ? waiting_progress_ : QString();
  held_warning_.clear();
  waiting_progress_.clear();
  if (!Waiting.isEmpty()) {
    show(Waiting, 0);
    return;
  }
  label_->clear();
  label_->setToolTip(QString());
}

}  // namespace qz
