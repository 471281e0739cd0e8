#include "widgets/hover_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPointer>

#include "core/guarded.h"

namespace qz::hover_icon {

namespace {

constexpr const char* SWAP_OBJECT_NAME = "qzHoverIconSwap";

class HoverIconSwap : public QObject {
 public:
  HoverIconSwap(QWidget* Source, QAbstractButton* Target, QIcon Rest, QIcon Hover)
      : QObject(Source), source_(Source), target_(Target), rest_(std::move(Rest)), hover_(std::move(Hover)) {
    setObjectName(QString::fromLatin1(SWAP_OBJECT_NAME));
    Source->installEventFilter(this);
    show(false);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    guarded(QStringLiteral("hover icon"), [&] {
      if (Watched != source_) return;
      switch (Event->type()) {
        case QEvent::Enter:
          show(source_->isEnabled());
          break;
        case QEvent::Leave:
          show(false);
          break;
        case QEvent::EnabledChange:
          show(source_->isEnabled() && source_->underMouse());
          break;
        default:
          break;
      }
    });
    return false;
  }

 private:
  void show(bool IsHovered) {
    if (target_) target_->setIcon(IsHovered ? hover_ : rest_);
  }

  QPointer<QWidget> source_;
  QPointer<QAbstractButton> target_;
  QIcon rest_;
  QIcon hover_;
};

}  // namespace

void install_hover_icon(QWidget* Source, QAbstractButton* Target, const QIcon& RestIcon, const QIcon& HoverIcon) {
  if (Source == nullptr || Target == nullptr) return;
  for (QObject* Earlier : Source->findChildren<QObject*>(QString::fromLatin1(SWAP_OBJECT_NAME), Qt::FindDirectChildrenOnly)) {
    Source->removeEventFilter(Earlier);
    delete Earlier;
  }
  new HoverIconSwap(Source, Target, RestIcon, HoverIcon);
}

}  // namespace qz::hover_icon
