#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QColor>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "services/import/plan/plan.h"

namespace qz {

namespace review_markers {
inline constexpr int REPAINT_DELAY_MS = 120;
// Marker to the label its chip and the import report show: "Filled", "Partial", "Cross-check",
// "Empty".
const std::vector<std::pair<QString, QString>>& MARKER_LABELS();
QString marker_label(const QString& Marker);
// The (soft, strong) theme tokens of a marker; an unknown one takes the empty marker's pair.
std::pair<QString, QString> marker_tints(const QString& Marker);
// "⚠ Cross-check": the marker's icon, a space and its label.
QString chip_text(const QString& Marker);
// The least contrast text keeps against the background it is drawn on.
inline constexpr double LEGIBLE_CONTRAST = 4.5;
// Whether every run of Block whose colour the document sets keeps LEGIBLE_CONTRAST on Tint.
bool reads_on_tint(const QTextBlock& Block, const QColor& Tint);
}  // namespace review_markers

class ReviewMarkerPainter;

// The layer over the editor's viewport on which the chips beside the headings are drawn.
class ChipOverlay : public QWidget {
  Q_OBJECT
 public:
  ChipOverlay(QTextEdit* Editor, ReviewMarkerPainter* Painter);
  // (rectangle in this overlay's coordinates, marker) of each chip it paints now.
  std::vector<std::pair<QRect, QString>> placed_chips() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QPointer<QTextEdit> editor_;
  ReviewMarkerPainter* painter_;
};

// Tints the sections of an imported proposal that still ask for attention and puts a chip
// beside their headings, from the plan and the live document, 120 ms after the last request, or
// once the editor has shown itself again or laid a new text out to its end where it had not.
// Nothing of it enters the document. Of the editor's extra selections it replaces only its own.
class ReviewMarkerPainter : public QObject {
  Q_OBJECT
 public:
  using PlanGetter = std::function<std::shared_ptr<const ImportPlan>()>;
  ReviewMarkerPainter(QTextEdit* Editor, PlanGetter Getter);

  // (position after the heading's text, marker), one per marked section, in plan order.
  std::vector<std::pair<int, QString>> chips() const { return chips_; }
  void schedule_repaint();
  void clear();
  bool is_repaint_pending() const { return timer_id_ != 0; }
  ChipOverlay* overlay() const { return overlay_.data(); }
  int repaint_count() const { return repaint_count_; }

 protected:
  void timerEvent(QTimerEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void repaint();
  void set_own_selections(QList<QTextEdit::ExtraSelection> Selections);

  QPointer<QTextEdit> editor_;
  QPointer<QWidget> viewport_;
  PlanGetter plan_getter_;
  std::vector<std::pair<int, QString>> chips_;
  QList<QTextEdit::ExtraSelection> own_;
  bool is_dead_ = false;
  bool is_repaint_owed_ = false;
  int timer_id_ = 0;
  int repaint_count_ = 0;
  QPointer<ChipOverlay> overlay_;
};

}  // namespace qz
