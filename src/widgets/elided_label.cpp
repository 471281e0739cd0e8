#include "widgets/elided_label.h"

#include "core/guarded.h"
#include "widgets/tooltip_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSizePolicy>

namespace qz {

ElidedLabel::ElidedLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  setWordWrap(false);
  // Layouts give the label whatever width is left; the height is always that of one line.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const {
  return guarded(QStringLiteral("elided label: size hint"), [&]() -> QSize {
    const QFontMetrics Metrics = fontMetrics();
    const QMargins Margins = contentsMargins();
    return {Metrics.horizontalAdvance(text()) + Margins.left() + Margins.right(),
            Metrics.height() + Margins.top() + Margins.bottom()};
  }).value_or(QSize());
}

QSize ElidedLabel::minimumSizeHint() const {
  return guarded(QStringLiteral("elided label: minimum size"), [&]() -> QSize {
    return {0, sizeHint().height()};
  }).value_or(QSize());
}

void ElidedLabel::paintEvent(QPaintEvent* /*Event*/) {
  guarded(QStringLiteral("painting a shortened label"), [this] {
    const QString Full = text();
    QString Shown;
    {
      QPainter Painter(this);
      const QRect Rect = contentsRect();
      Shown = fontMetrics().elidedText(Full, Qt::ElideRight, Rect.width());
      // The palette's foreground, so a colour from a style sheet or the palette applies.
      Painter.setPen(palette().color(foregroundRole()));
      Painter.drawText(Rect, int(alignment() | Qt::AlignVCenter), Shown);
    }
    sync_tooltip(Shown != Full);
  });
}

void ElidedLabel::sync_tooltip(bool IsCut) {
  // Titles come from outside: the tooltip shows them as plain text, never as markup.
  const QString FullTooltip = tooltip_text::from_plain(text());
  if (IsCut && (toolTip().isEmpty() || is_own_tooltip_)) {
    if (toolTip() != FullTooltip) setToolTip(FullTooltip);
    is_own_tooltip_ = true;
  } else if (!IsCut && is_own_tooltip_) {
    setToolTip(QString());
    is_own_tooltip_ = false;
  }
}

}  // namespace qz
