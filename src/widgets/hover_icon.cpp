/*
 * Watches one widget through an event filter and switches a button's icon as the pointer enters or
 * leaves it. The installer first retires any swap for the same pair, so two never compete over one
 * button.
 */
#include "widgets/hover_icon.h"

#include "core/guarded.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace qz {

HoverIconSwap::HoverIconSwap(QWidget* Source, QAbstractButton* Target, const QIcon& RestIcon, const QIcon& HoverIcon)
    : QObject(Source), source_(Source), target_(Target), rest_icon_(RestIcon), hover_icon_(HoverIcon) {
  // Set directly, because show(false) would return at once: the state already reads "not
  // hovering".
  if (target_) target_->setIcon(rest_icon_);
  Source->installEventFilter(this);
}

bool HoverIconSwap::eventFilter(QObject* /*Watched*/, QEvent* Event) {
  guarded(QStringLiteral("hover icon"), [&] {
    switch (Event->type()) {
      case QEvent::Enter:
        show(source_->isEnabled());
        break;
      case QEvent::Leave:
      // A widget hidden under the pointer must not come back with the hover icon.
      case QEvent::Hide:
        show(false);
        break;
      case QEvent::EnabledChange:
        // Enabled again under the pointer: the next Enter shows the hover icon.
        if (!source_->isEnabled()) show(false);
        break;
      default:
        break;
    }
  });
  return false;
}

// The icon is set only on a change of state.
void HoverIconSwap::show(bool IsHover) {
  if (IsHover == is_showing_hover_) return;
  is_showing_hover_ = IsHover;
  if (target_) target_->setIcon(IsHover ? hover_icon_ : rest_icon_);
}

namespace hover_icon {

HoverIconSwap* install_hover_icon(QWidget* Source, QAbstractButton* Target, const QIcon& RestIcon, const QIcon& HoverIcon) {
  if (Source == nullptr) return nullptr;
  for (HoverIconSwap* Earlier : Source->findChildren<HoverIconSwap*>(Qt::FindDirectChildrenOnly)) {
    if (Earlier->target() != Target) continue;
    // deleteLater acts only once the event loop runs again, so the old swap is unhooked now and
    // can no longer change the icon. Clearing its parent keeps a further install from finding it.
    Source->removeEventFilter(Earlier);
    Earlier->setParent(nullptr);
    Earlier->deleteLater();
  }
  return new HoverIconSwap(Source, Target, RestIcon, HoverIcon);
}

}  // namespace hover_icon

}  // namespace qz
