#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "services/import/writing/flow.h"

class QBrush;
class QPainter;
class QTextEdit;

namespace qz {

namespace import_progress {
inline constexpr int PROGRESS_FRAME_MS = 40;
// One shimmer sweep; the frame counter wraps after a thousand of them.
inline constexpr int SHIMMER_PERIOD_FRAMES = 36;
inline constexpr int FRAME_WRAP = SHIMMER_PERIOD_FRAMES * 1000;
}  // namespace import_progress

// A theme token's colour; the layers drawn over the editor take every colour from here.
QColor flow_color(const QString& Token);
// The token's colour with its alpha set.
QColor flow_color(const QString& Token, int Alpha);

// Lays Widget, a child of Editor, exactly over the editor's viewport and raises it; nothing when
// either is gone. A child of the editor (not of its viewport) stays put while the text scrolls.
void pin_over_viewport(QWidget* Widget, QTextEdit* Editor);

// Draws a dashed rounded outline as the painter would, but strokes each size once: the dashes
// are rendered into an image and then laid down as its four edge strips, since stroking a few
// hundred antialiased dashes costs more than the rest of a frame. Where the picture could differ
// (a rotated or scaled painter, a position between device pixels, a device other than an image
// or a widget) it strokes directly.
class DashedOutlineCache {
 public:
  void paint(QPainter& Painter, const QRectF& Rect, double Radius, const QPen& Pen);

 private:
  struct Entry {
    QSizeF Size;
    double Radius = 0;
    QPen Pen;
    qreal Ratio = 1;
    std::vector<std::pair<QPointF, QImage>> Strips;  // logical offset from the image's corner, strip
  };
  const Entry& entry(const QSizeF& Size, double Radius, const QPen& Pen, qreal Ratio);
  std::vector<Entry> entries_;
};

// The layer over the editor that shows an import reading its file, writing its sections and
// checking the result: a veil with a skeleton while reading, a shimmer over every section being
// written, and a pill with the status text and a progress bar. Transparent to the mouse; never
// part of the document.
class ImportProgressOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* PHASE_IDLE = "idle";
  static constexpr const char* PHASE_READING = "reading";
  static constexpr const char* PHASE_WRITING = "writing";
  static constexpr const char* PHASE_CHECKING = "checking";

  explicit ImportProgressOverlay(QTextEdit* Editor);

  const QString& phase() const { return phase_; }
  const QString& title() const { return title_; }
  const QString& detail() const { return detail_; }
  const QString& source_id() const { return source_id_; }
  const QStringList& source_ids() const { return source_ids_; }
  int done() const { return done_; }
  int total() const { return total_; }
  int frame() const { return frame_; }
  bool is_timer_running() const { return timer_id_ != 0; }

  void show_reading(const QString& FileName);
  void show_writing(const QString& SourceId, int Position, int Total, const QString& Heading,
                    bool IsRechecking = false);
  void show_writing_many(const QStringList& SourceIds, int Done, int Total, const QStringList& Headings,
                         bool IsRechecking = false);
  void show_waiting();
  void show_checking();
  void finish();

  // The rectangle over the section being written (SourceId, else the first of them), in the
  // overlay's coordinates; none without such a section in the document.
  std::optional<QRectF> section_rect(const QString& SourceId = {}) const;

  // One frame on Painter (the paint handler's work; checks paint on a recording device).
  void paint_frame(QPainter& Painter) const;
  // Advances the frame counter as one timer tick does.
  void tick();

 protected:
  void timerEvent(QTimerEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::optional<QRectF> section_rect_in(const std::vector<std::pair<QString, import_flow::SectionRange>>& Ranges,
                                        const QString& SourceId) const;
  void start();
  void stop_timer();
  void on_scrolled();
  void paint_reading(QPainter& Painter, const QColor& Accent, const QColor& Surface) const;
  void paint_writing(QPainter& Painter, const QColor& Accent, const QColor& Surface) const;
  void paint_section(QPainter& Painter, const QColor& Accent, const std::optional<QRectF>& Rect) const;
  void paint_pill(QPainter& Painter, const QColor& Accent, const QColor& Surface, bool IsIndeterminate) const;
  QBrush shimmer_brush(const QRectF& Rect, const QColor& Base, const QColor& Highlight) const;

  QPointer<QTextEdit> editor_;
  QPointer<QWidget> viewport_;
  QString phase_ = QString::fromLatin1(PHASE_IDLE);
  QString title_;
  QString detail_;
  QString source_id_;
  QStringList source_ids_;
  int done_ = 0;
  int total_ = 0;
  int frame_ = 0;
  int timer_id_ = 0;
  mutable DashedOutlineCache outlines_;
};

}  // namespace qz
