#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace qz {

// Keeps an icon's stroke in step with its label's weight: Target shows the hover icon while the
// pointer is over the enabled Source (whose label the style sheet turns bold), the rest icon
// otherwise. A child of Source, so it goes with it; it never consumes an event.
class HoverIconSwap : public QObject {
  Q_OBJECT
 public:
  HoverIconSwap(QWidget* Source, QAbstractButton* Target, const QIcon& RestIcon, const QIcon& HoverIcon);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  QAbstractButton* target() const { return target_; }

 private:
  void show(bool IsHover);

  QWidget* source_;
  // Not owned; a Target destroyed before its Source is left alone.
  QPointer<QAbstractButton> target_;
  QIcon rest_icon_;
  QIcon hover_icon_;
  bool is_showing_hover_ = false;
};

namespace hover_icon {

// Removes every earlier swap of this Source for this very Target, then attaches a new one, which
// shows RestIcon at once. Swaps of the Source for other targets stay. The swap is owned by Source.
HoverIconSwap* install_hover_icon(QWidget* Source, QAbstractButton* Target, const QIcon& RestIcon, const QIcon& HoverIcon);

}  // namespace hover_icon

}  // namespace qz
