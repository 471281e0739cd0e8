/*
 * Draws the moving layer that covers the proposal editor while an import runs. Each show_ call
 * sets the phase and the texts, then goes through start(), which lays the layer over the viewport
 * and runs one frame timer. A tick only advances the frame counter and asks for a repaint;
 * shimmer, caret, spinner and the sliding bar derive from that counter when painted. Section
 * rectangles are worked out again for each frame from the live document, so they follow scrolling
 * and growing text. Hiding the layer stops the timer, and the next show_ call starts it again.
 */
#include "screens/proposal_maker/import/overlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHideEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/guarded.h"
#include "screens/proposal_maker/editor/editor.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "services/import/writing/flow.h"
#include "utils/text.h"

namespace qz {

using import_progress::FRAME_WRAP;
using import_progress::PROGRESS_FRAME_MS;
using import_progress::SHIMMER_PERIOD_FRAMES;

QColor flow_color(const QString& Token) { return QColor(ThemeManager::color(Token)); }

QColor flow_color(const QString& Token, int Alpha) {
  QColor Colour = flow_color(Token);
  Colour.setAlpha(Alpha);
  return Colour;
}

void pin_over_viewport(QWidget* Widget, QTextEdit* Editor) {
  if (Widget == nullptr || Editor == nullptr) return;
  // The viewport's geometry is given in the editor's coordinates, which are also those of the
  // editor's children, so it can be used unchanged.
  Widget->setGeometry(Editor->viewport()->geometry());
  Widget->raise();
}

// A null editor is accepted: no filter or scroll connection is made, and start() then returns
// before showing anything.
ImportProgressOverlay::ImportProgressOverlay(QTextEdit* Editor) : QWidget(Editor), editor_(Editor) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  if (Editor != nullptr) {
    viewport_ = Editor->viewport();
    viewport_->installEventFilter(this);
    // The layer stays put while the text moves beneath it, so a scroll has to trigger a repaint or
    // the section frames would lag behind their text.
    qz::connect(Editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { on_scrolled(); });
  }
  pin_over_viewport(this, Editor);
  hide();
}

namespace {

QString verb(bool IsRechecking) {
  return IsRechecking ? QStringLiteral("Checking and rewriting") : QStringLiteral("Writing");
}

}  // namespace

void ImportProgressOverlay::show_reading(const QString& FileName) {
  phase_ = QString::fromLatin1(PHASE_READING);
  title_ = QStringLiteral("Reading ") + FileName + u"\u2026";
  detail_ = QStringLiteral("Finding the headings, tables and questions");
  source_id_.clear();
  source_ids_.clear();
  start();
}

// Position counts from 1 and done_ from 0: section 3 of 8 has 2 sections done. The lower bound
// keeps a Position of 0 from giving -1.
void ImportProgressOverlay::show_writing(const QString& SourceId, int Position, int Total, const QString& Heading,
                                         bool IsRechecking) {
  phase_ = QString::fromLatin1(PHASE_WRITING);
  title_ = verb(IsRechecking) + QStringLiteral(" %1 of %2").arg(Position).arg(Total);
  detail_ = text::strip(Heading);
  source_id_ = SourceId;
  source_ids_ = SourceId.isEmpty() ? QStringList() : QStringList{SourceId};
  done_ = std::max(0, Position - 1);
  total_ = Total;
  start();
}

// Empty ids are dropped before the title is chosen. Three ids with 2 of 10 done read "Writing 3
// sections · 2 of 10 done"; a single id reads "Writing 3 of 10" and may show its heading as the
// detail.
void ImportProgressOverlay::show_writing_many(const QStringList& SourceIds, int Done, int Total,
                                              const QStringList& Headings, bool IsRechecking) {
  QStringList Ids;
  for (const QString& Id : SourceIds)
    if (!Id.isEmpty()) Ids << Id;
  phase_ = QString::fromLatin1(PHASE_WRITING);
  if (Ids.size() > 1)
    title_ = verb(IsRechecking) + QStringLiteral(" %1 sections · %2 of %3 done").arg(Ids.size()).arg(Done).arg(Total);
  else
    title_ = verb(IsRechecking) + QStringLiteral(" %1 of %2").arg(Done + 1).arg(Total);
  detail_ = Ids.size() == 1 && !Headings.isEmpty() ? text::strip(Headings.front()) : QString();
  source_ids_ = Ids;
  source_id_ = Ids.isEmpty() ? QString() : Ids.front();
  done_ = Done;
  total_ = Total;
  start();
}

// Uses the writing phase with no section and a total of 0, so paint_writing draws only the pill,
// with its sliding bar.
void ImportProgressOverlay::show_waiting() {
  phase_ = QString::fromLatin1(PHASE_WRITING);
  title_ = QStringLiteral("Starting the AI model…");
  detail_ = QStringLiteral("the sections are written as soon as it is ready");
  source_id_.clear();
  source_ids_.clear();
  total_ = 0;
  start();
}

// done_ and total_ keep their last values, so after writing with a known total the bar still shows
// a share and does not slide.
void ImportProgressOverlay::show_checking() {
  phase_ = QString::fromLatin1(PHASE_CHECKING);
  title_ = QStringLiteral("Checking the result…");
  detail_.clear();
  source_id_.clear();
  source_ids_.clear();
  start();
}

// The phase turns idle first, so a scroll or paint that still arrives draws nothing. The texts and
// ids stay readable until the next show_ call.
void ImportProgressOverlay::finish() {
  phase_ = QString::fromLatin1(PHASE_IDLE);
  stop_timer();
  hide();
}

void ImportProgressOverlay::start() {
  if (editor_.isNull()) return;
  pin_over_viewport(this, editor_.data());
  show();
  // A running timer is kept, so moving from section to section neither adds a second timer nor
  // restarts the animation. The layer is shown first because a tick on a hidden one stops the
  // timer.
  if (timer_id_ == 0) timer_id_ = startTimer(PROGRESS_FRAME_MS);
  update();
}

void ImportProgressOverlay::tick() {
  if (editor_.isNull() || !isVisible()) {
    stop_timer();
    return;
  }
  // The wrap is not seen: 36000 frames are a whole number of shimmer sweeps (36), caret pulses
  // (24) and spinner turns (15).
  frame_ = (frame_ + 1) % FRAME_WRAP;
  update();
}

void ImportProgressOverlay::stop_timer() {
  if (timer_id_ == 0) return;
  killTimer(timer_id_);
  timer_id_ = 0;
}

void ImportProgressOverlay::timerEvent(QTimerEvent* Event) {
  if (Event->timerId() != timer_id_ || timer_id_ == 0) {
    QWidget::timerEvent(Event);
    return;
  }
  guarded(QStringLiteral("import progress frame"), [this] { tick(); });
}

// Also reached when a parent is hidden, so no frames are counted behind a closed screen.
void ImportProgressOverlay::hideEvent(QHideEvent* Event) {
  guarded(QStringLiteral("import progress hide"), [this] { stop_timer(); });
  QWidget::hideEvent(Event);
}

// Follows the viewport's size and place. It returns false in every case, so the viewport still
// handles its own events.
bool ImportProgressOverlay::eventFilter(QObject* Watched, QEvent* Event) {
  guarded(QStringLiteral("import progress placement"), [&] {
    if (editor_.isNull() || viewport_.isNull() || Watched != viewport_.data()) return;
    // The viewport alone is asked, never the editor, which may be going.
    if (Event->type() == QEvent::Resize || Event->type() == QEvent::Move) {
      setGeometry(viewport_->geometry());
      raise();
    }
  });
  return false;
}

void ImportProgressOverlay::on_scrolled() {
  if (phase_ != QLatin1String(PHASE_IDLE)) update();
}

std::optional<QRectF> ImportProgressOverlay::section_rect(const QString& SourceId) const {
  if (editor_.isNull()) return std::nullopt;
  return section_rect_in(import_flow::section_ranges(*editor_->document()), SourceId);
}

// Finds the section's block range and joins the caret rectangles at its two ends. An empty
// SourceId stands for source_id_. A section that is not in the ranges, or whose blocks are not in
// the document, gives no rectangle.
std::optional<QRectF> ImportProgressOverlay::section_rect_in(
    const std::vector<std::pair<QString, import_flow::SectionRange>>& Ranges, const QString& SourceId) const {
  const QString Id = SourceId.isEmpty() ? source_id_ : SourceId;
  if (Id.isEmpty() || editor_.isNull()) return std::nullopt;
  const import_flow::SectionRange* Range = import_flow::find_entry(Ranges, Id);
  if (Range == nullptr) return std::nullopt;
  const QTextDocument& Document = *editor_->document();
  const QTextBlock First = Document.findBlockByNumber(Range->Start);
  const QTextBlock Last = Document.findBlockByNumber(Range->End);
  if (!First.isValid() || !Last.isValid()) return std::nullopt;
  QTextCursor Top(First);
  QTextCursor Bottom(Last);
  // Without this the rectangle would end at the first line of a last paragraph that wraps over
  // several.
  Bottom.movePosition(QTextCursor::EndOfBlock);
  // The proposal editor's own rectangles follow its zoom.
  const auto* Paged = qobject_cast<const ProposalEditor*>(editor_.data());
  const QRect TopRect = Paged != nullptr ? Paged->cursorRect(Top) : editor_->cursorRect(Top);
  const QRect BottomRect = Paged != nullptr ? Paged->cursorRect(Bottom) : editor_->cursorRect(Bottom);
  // Carets at 40 and 52 give a left edge of 30; a caret at 8 gives 2, so the frame does not leave
  // the layer on that side.
  const double Left = std::max(2, std::min(TopRect.left(), BottomRect.left()) - 10);
  const double Right = width() - 6;
  // With a top of 100 and a bottom of 139 the frame starts at 94 and is 51 high. The minimum sizes
  // keep an empty or very short section visible.
  return QRectF(Left, TopRect.top() - 6, std::max(40.0, Right - Left),
                std::max(BottomRect.bottom() - TopRect.top() + 12, 28));
}

void ImportProgressOverlay::paintEvent(QPaintEvent* Event) {
  (void)Event;
  guarded(QStringLiteral("import progress paint"), [this] {
    if (phase_ == QLatin1String(PHASE_IDLE) || editor_.isNull()) return;
    QPainter Painter(this);
    paint_frame(Painter);
  });
}

// Tests the phase and the editor itself because it can be called without paintEvent. Checking
// shares the writing branch, where having no ids leaves just the pill.
void ImportProgressOverlay::paint_frame(QPainter& Painter) const {
  if (phase_ == QLatin1String(PHASE_IDLE) || editor_.isNull()) return;
  Painter.setRenderHint(QPainter::Antialiasing);
  const QColor Accent = flow_color(QStringLiteral("accent"));
  const QColor Surface = flow_color(QStringLiteral("surface"));
  if (phase_ == QLatin1String(PHASE_READING))
    paint_reading(Painter, Accent, Surface);
  else
    paint_writing(Painter, Accent, Surface);
}

QBrush ImportProgressOverlay::shimmer_brush(const QRectF& Rect, const QColor& Base, const QColor& Highlight) const {
  const double Phase = double(frame_ % SHIMMER_PERIOD_FRAMES) / double(SHIMMER_PERIOD_FRAMES);
  const double Span = std::max(Rect.width(), 1.0);
  // The highlight's centre starts half a span left of the rectangle and travels two spans. For a
  // rectangle from 0 to 100 it is at -50 on frame 0, 50 on frame 18 and about 144 on frame 35. It
  // reaches 35 to each side, so it is outside at both ends and the sweep restarts without a jump.
  const double X = Rect.left() - 0.5 * Span + 2.0 * Phase * Span;
  QLinearGradient Gradient(X - 0.35 * Span, 0.0, X + 0.35 * Span, 0.0);
  Gradient.setColorAt(0.0, Base);
  Gradient.setColorAt(0.5, Highlight);
  Gradient.setColorAt(1.0, Base);
  Gradient.setSpread(QGradient::PadSpread);
  return QBrush(Gradient);
}

namespace {

// (share of the row, bar height); a share of 0 is a gap.
constexpr std::array<std::pair<double, double>, 17> SKELETON{{{0.55, 22}, {0, 0},     {1.0, 12},  {0.96, 12},
                                                              {0.88, 12}, {0.62, 12}, {0, 0},     {0.4, 16},
                                                              {1.0, 12},  {0.93, 12}, {0.97, 12}, {0.7, 12},
                                                              {0, 0},     {0.45, 16}, {1.0, 12},  {0.9, 12},
                                                              {0.8, 12}}};

}  // namespace

void ImportProgressOverlay::paint_reading(QPainter& Painter, const QColor& Accent, const QColor& Surface) const {
  const double W = width();
  const double H = height();
  Painter.fillRect(QRectF(0, 0, W, H), flow_color(QStringLiteral("page"), 255));
  const QColor Base = flow_color(QStringLiteral("surface_alt"));
  // A layer 1000 wide gets rows of 640 starting at 180; one 600 wide gets rows of 520 starting at
  // 40.
  const double RowWidth = std::min(W - 80.0, 640.0);
  const double Left = (W - RowWidth) / 2.0;
  double Y = 70.0;
  Painter.setPen(Qt::NoPen);
  for (const auto& [Share, Height] : SKELETON) {
    if (Y > H - 30.0) break;
    if (Share == 0.0) {
      Y += 18.0;
      continue;
    }
    // The gradient spans the full row and not the bar's own share, so the highlight crosses long
    // and short bars in step.
    Painter.setBrush(shimmer_brush(QRectF(Left, Y, RowWidth, Height), Base, Surface));
    Painter.drawRoundedRect(QRectF(Left, Y, RowWidth * Share, Height), Height / 2.0, Height / 2.0);
    Y += Height + 10.0;
  }
  paint_pill(Painter, Accent, Surface, true);
}

void ImportProgressOverlay::paint_writing(QPainter& Painter, const QColor& Accent, const QColor& Surface) const {
  const QStringList Shown = source_ids_.isEmpty() ? QStringList{source_id_} : source_ids_;
  // One reading of the ranges serves every section of the frame, and none is read without one.
  if (std::any_of(Shown.begin(), Shown.end(), [](const QString& Id) { return !Id.isEmpty(); })) {
    const auto Ranges = import_flow::section_ranges(*editor_->document());
    for (const QString& Id : Shown)
      paint_section(Painter, Accent, Id.isEmpty() ? std::nullopt : section_rect_in(Ranges, Id));
  }
  paint_pill(Painter, Accent, Surface, total_ <= 0);
}

void ImportProgressOverlay::paint_section(QPainter& Painter, const QColor& Accent,
                                          const std::optional<QRectF>& Rect) const {
  // Skips a section that has no rectangle or is scrolled wholly out of view, which saves the
  // drawing.
  if (!Rect || Rect->bottom() <= 0 || Rect->top() >= height()) return;
  QColor Tint = Accent, Glow = Accent, Edge = Accent;
  // Low alphas leave the text beneath readable through the tint and the passing glow.
  Tint.setAlpha(18);
  Glow.setAlpha(60);
  Edge.setAlpha(150);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(shimmer_brush(*Rect, Tint, Glow));
  Painter.drawRoundedRect(*Rect, 8, 8);
  outlines_.paint(Painter, *Rect, 8, QPen(Edge, 1.2, Qt::DashLine));
  QColor Caret = Accent;
  // The alpha falls from 210 on frame 0 to 90 on frame 12 and rises again, one pulse every 24
  // frames.
  Caret.setAlpha(90 + int(120.0 * std::abs(double(frame_ % 24) / 12.0 - 1.0)));
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(Caret);
  Painter.drawRoundedRect(QRectF(Rect->left() + 10, Rect->bottom() - 16, 3, 12), 1.5, 1.5);
}

namespace {

// Room around the outline's rectangle for the half pen width and antialiasing.
constexpr double OUTLINE_MARGIN = 2.0;
// Sizes kept; a section being written grows, so older sizes fall out.
constexpr std::size_t OUTLINE_SIZES_KEPT = 6;

// The tolerance absorbs floating-point residue from the multiplications by the pixel ratio.
bool is_whole(double Value) { return std::abs(Value - std::round(Value)) < 1e-9; }

}  // namespace

// The stored strips are used only when they land exactly on device pixels; otherwise they would be
// resampled and look blurred. A ratio of 1.25, for instance, goes to the direct stroke.
void DashedOutlineCache::paint(QPainter& Painter, const QRectF& Rect, double Radius, const QPen& Pen) {
  const QTransform Transform = Painter.worldTransform();
  const qreal Ratio = Painter.device() != nullptr ? Painter.device()->devicePixelRatio() : 1.0;
  const QPointF Corner = Rect.topLeft() - QPointF(OUTLINE_MARGIN, OUTLINE_MARGIN);
  const bool IsOnPixels = Painter.paintEngine() != nullptr && Painter.paintEngine()->type() == QPaintEngine::Raster &&
                          Transform.type() <= QTransform::TxTranslate && Ratio >= 1 && is_whole(Ratio) &&
                          is_whole((Corner.x() + Transform.dx()) * Ratio) &&
                          is_whole((Corner.y() + Transform.dy()) * Ratio) && is_whole(Rect.width() * Ratio) &&
                          is_whole(Rect.height() * Ratio);
  if (!IsOnPixels) {
    // Saving the painter keeps the caller's pen and brush as they were.
    Painter.save();
    Painter.setPen(Pen);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRoundedRect(Rect, Radius, Radius);
    Painter.restore();
    return;
  }
  for (const auto& [Offset, Strip] : entry(Rect.size(), Radius, Pen, Ratio).Strips)
    Painter.drawImage(Corner + Offset, Strip);
}

// The pen is part of the key, so a new accent colour gets its own entry. The returned reference
// holds only until the next call, which may erase or move entries.
const DashedOutlineCache::Entry& DashedOutlineCache::entry(const QSizeF& Size, double Radius, const QPen& Pen,
                                                           qreal Ratio) {
  for (const Entry& Kept : entries_)
    if (Kept.Size == Size && Kept.Radius == Radius && Kept.Pen == Pen && Kept.Ratio == Ratio) return Kept;
  // Drops the entry made first, whether or not it was used lately.
  if (entries_.size() >= OUTLINE_SIZES_KEPT) entries_.erase(entries_.begin());
  const QSizeF Whole = Size + QSizeF(2 * OUTLINE_MARGIN, 2 * OUTLINE_MARGIN);
  QImage Image((Whole * Ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  Image.setDevicePixelRatio(Ratio);
  Image.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the image is cut into strips.
    QPainter Outline(&Image);
    Outline.setRenderHint(QPainter::Antialiasing);
    Outline.setPen(Pen);
    Outline.setBrush(Qt::NoBrush);
    Outline.drawRoundedRect(QRectF(QPointF(OUTLINE_MARGIN, OUTLINE_MARGIN), Size), Radius, Radius);
  }
  Entry Made{Size, Radius, Pen, Ratio, {}};
  // The band along each edge holds the corner arcs and the half pen; the inside stays empty.
  const int Band = int(std::ceil((Radius + Pen.widthF() + OUTLINE_MARGIN) * Ratio));
  const int W = Image.width();
  const int H = Image.height();
  // Cuts in device pixels but stores the offset in logical units, as drawImage expects: at ratio
  // 2, pixel 40 becomes offset 20.
  const auto keep = [&](int X, int Y, int Width, int Height) {
    QImage Strip = Image.copy(X, Y, Width, Height);
    Strip.setDevicePixelRatio(Ratio);
    Made.Strips.emplace_back(QPointF(X / Ratio, Y / Ratio), std::move(Strip));
  };
  // In an image this small the bands would overlap and blend the half-transparent dash edges
  // twice, so it is kept whole.
  if (W <= 2 * Band || H <= 2 * Band) {
    keep(0, 0, W, H);
  } else {
    // The side strips leave out the top and bottom bands, so no pixel is laid twice. With radius
    // 8, pen 1.2 and ratio 1 the band is 12: a 204 by 104 image gives two strips of 204 by 12 and
    // two of 12 by 80.
    keep(0, 0, W, Band);
    keep(0, H - Band, W, Band);
    keep(0, Band, Band, H - 2 * Band);
    keep(W - Band, Band, Band, H - 2 * Band);
  }
  entries_.push_back(std::move(Made));
  return entries_.back();
}

void ImportProgressOverlay::paint_pill(QPainter& Painter, const QColor& Accent, const QColor& Surface,
                                       bool IsIndeterminate) const {
  Painter.setFont(font());
  const QFontMetricsF Metrics(Painter.font());
  // The detail is shortened on its own first, so a long heading does not push out the title.
  const QString Detail = detail_.isEmpty() ? QString() : Metrics.elidedText(detail_, Qt::ElideRight, 260);
  const QString Label = Detail.isEmpty() ? title_ : title_ + QStringLiteral("  ·  ") + Detail;
  const double W = width();
  // The 52 covers the spinner and the paddings: a label 200 wide gives a pill of 252 and a text
  // area of 202. Only a narrow layer cuts the pill down, and then the whole label is elided below.
  const double PillWidth = std::min(W - 24.0, Metrics.horizontalAdvance(Label) + 52.0);
  const double H = Metrics.height() + 22.0;
  const QRectF Pill((W - PillWidth) / 2.0, height() - H - 18.0, PillWidth, H);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(0, 0, 0, 28));
  Painter.drawRoundedRect(Pill.translated(0, 2), H / 2.0, H / 2.0);
  Painter.setBrush(Surface);
  Painter.setPen(QPen(flow_color(QStringLiteral("border")), 1));
  Painter.drawRoundedRect(Pill, H / 2.0, H / 2.0);
  const QRectF Spin(Pill.left() + 14, Pill.top() + (H - 14) / 2.0 - 2, 14, 14);
  Painter.setPen(QPen(flow_color(QStringLiteral("surface_alt")), 2.2));
  Painter.drawEllipse(Spin);
  QPen Arc(Accent, 2.2, Qt::SolidLine, Qt::RoundCap);
  Painter.setPen(Arc);
  // Qt counts arc angles in sixteenths of a degree, and negative ones run clockwise. The arc is
  // 100 degrees long and advances 24 degrees a frame.
  Painter.drawArc(Spin, -((frame_ * 24) % 360) * 16, 1600);
  Painter.setPen(flow_color(QStringLiteral("text")));
  const QRectF TextRect(Spin.right() + 10, Pill.top(), Pill.right() - Spin.right() - 22, H - 4);
  Painter.drawText(TextRect, Qt::AlignLeft | Qt::AlignVCenter,
                   Metrics.elidedText(Label, Qt::ElideRight, double(int(TextRect.width()))));
  // Inset by half the pill's height on each side, so the bar stays clear of the round ends.
  const QRectF Track(Pill.left() + H / 2.0, Pill.bottom() - 6, Pill.width() - H, 3);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(flow_color(QStringLiteral("surface_alt")));
  Painter.drawRoundedRect(Track, 1.5, 1.5);
  Painter.setBrush(Accent);
  if (IsIndeterminate) {
    const double Phase = double(frame_ % SHIMMER_PERIOD_FRAMES) / double(SHIMMER_PERIOD_FRAMES);
    const double Segment = 0.3 * Track.width();
    // On a track 200 wide the segment is 60 and X runs from -60 towards 200. The segment rests at
    // the start until X passes it, stands at 70 on frame 18, and is cut short at the right end.
    const double X = Track.left() + (Track.width() + Segment) * Phase - Segment;
    const double Left = std::max(Track.left(), X);
    Painter.drawRoundedRect(QRectF(Left, Track.top(), std::min(Segment, Track.right() - Left), 3), 1.5, 1.5);
  } else {
    // Sections in work count as half done: 2 done and 3 in work of 10 give 0.35. With no ids one
    // section is assumed, and the share is capped at the full track.
    const double Done = (done_ + 0.5 * std::max<qsizetype>(1, source_ids_.size())) / double(std::max(1, total_));
    Painter.drawRoundedRect(QRectF(Track.left(), Track.top(), Track.width() * std::min(1.0, Done), 3), 1.5, 1.5);
  }
}

}  // namespace qz
