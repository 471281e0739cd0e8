// The renderer frame: the kind table, the finished picture (size, scale, white ground, sample
// tag) and the small drawing operations every renderer shares.

#include "services/visuals/detail.h"

#include "models/proposal.h"
#include "utils/numbers.h"
#include "utils/text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace qz {

using namespace document_visuals::detail;

namespace {

using Maker = std::function<std::unique_ptr<VisualRenderer>()>;

// Finds the renderer for a visual's kind and runs it on a prepared canvas. render_image creates
// the renderer, sizes a white image with visual_height, and lets paint_visual scale the painter,
// draw the sample tag and hand the remaining rectangle to the renderer's draw. The same kind table
// serves the factory's lookup and its list of kinds. The helpers at the end give renderers their
// theme colours, fonts, shortened text and filtered rows, so that limits and fallbacks are alike
// across kinds.
template <typename R>
std::pair<QString, Maker> entry() {
  return {QString(R::Kind), [] { return std::make_unique<R>(); }};
}

// Built once, on first use. The order is visible to callers through kinds(), and each kind must be
// listed here before create can find it.
const std::vector<std::pair<QString, Maker>>& renderers() {
  static const std::vector<std::pair<QString, Maker>> Table{
      entry<CoverArtRenderer>(),     entry<BandArtRenderer>(),   entry<KpiRenderer>(),
      entry<BarRenderer>(),          entry<LineRenderer>(),      entry<DonutRenderer>(),
      entry<GanttRenderer>(),        entry<ResultsChainRenderer>(), entry<ProcessRenderer>(),
      entry<PictogramRenderer>(),    entry<RiskRenderer>(),      entry<MilestonesRenderer>(),
      entry<FundingRenderer>(),      entry<PhotoRenderer>(),
  };
  return Table;
}

}  // namespace

// The height of a kind whose renderer does not override this.
int VisualRenderer::height(const VisualSpec& /*Spec*/) const { return 240; }

void VisualRenderer::draw(QPainter& /*Painter*/, const QRectF& /*Rect*/, const VisualSpec& /*Spec*/,
                          const ThemeDefinition& /*Theme*/) const {
  throw std::logic_error("VisualRenderer::draw is not implemented for this renderer");
}

QRectF VisualRenderer::title_area(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec,
                                  const ThemeDefinition& Theme) {
  if (Spec.Title.isEmpty()) return Rect;
  Painter.setFont(font(Theme, 9.5, true));
  Painter.setPen(colour(MUTED_INK));
  Painter.drawText(QRectF(Rect.left(), Rect.top(), Rect.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                   elide(Painter, Spec.Title, Rect.width() - 190));
  // The title row takes 20 pixels and a gap of 4, hence 24 less for the picture.
  return QRectF(Rect.left(), Rect.top() + 24, Rect.width(), Rect.height() - 24);
}

std::unique_ptr<VisualRenderer> VisualRendererFactory::create(const QString& Kind) {
  for (const auto& [Key, Make] : renderers()) {
    if (Key == Kind) return Make();
  }
  throw VisualKindError(QStringLiteral("Unknown visual kind: ") + Kind);
}

QStringList VisualRendererFactory::kinds() {
  QStringList Kinds;
  for (const auto& [Key, Make] : renderers()) Kinds.append(Key);
  return Kinds;
}

}  // namespace qz

namespace qz::document_visuals {

using namespace detail;

int visual_height(const VisualSpec& Spec) {
  const std::unique_ptr<VisualRenderer> Renderer = VisualRendererFactory::create(Spec.Kind);
  return Renderer->height(Spec) + (Spec.IsSample ? SAMPLE_STRIP_PX : 0);
}

QImage render_image(const VisualSpec& Spec, const ThemeDefinition& Theme) {
  const std::unique_ptr<VisualRenderer> Renderer = VisualRendererFactory::create(Spec.Kind);
  const int Height = visual_height(Spec);
  // A new QImage holds uninitialised memory, so it has to be filled before anything is painted.
  QImage Image(VISUAL_WIDTH_PX * RENDER_SCALE, Height * RENDER_SCALE, QImage::Format_ARGB32);
  // A page is white, and transparency is not trusted to survive a word processor.
  Image.fill(colour(WHITE));
  QPainter Painter(&Image);
  try {
    paint_visual(Painter, *Renderer, Spec, Theme, Height);
  } catch (...) {
    Painter.end();
    throw;
  }
  // The painter has to let go of the image before the image is handed out.
  Painter.end();
  return Image;
}

namespace detail {

void paint_visual(QPainter& Painter, const VisualRenderer& Renderer, const VisualSpec& Spec,
                  const ThemeDefinition& Theme, int Height) {
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setRenderHint(QPainter::TextAntialiasing);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // From here on coordinates are logical pixels, so this must come before any drawing.
  Painter.scale(RENDER_SCALE, RENDER_SCALE);
  // One pixel is left free on each side, so outlines and smoothed edges are not cut off: a height
  // of 240 gives 578 by 238.
  QRectF Rect(1, 1, VISUAL_WIDTH_PX - 2, Height - 2);
  if (Spec.IsSample) {
    draw_sample_tag(Painter, Rect, Theme);
    // Moves the top edge only, so the rectangle shrinks by the strip. visual_height added the same
    // amount, and the renderer gets the area it would have without the tag.
    Rect.setTop(Rect.top() + SAMPLE_STRIP_PX);
  }
  Renderer.draw(Painter, Rect, Spec, Theme);
}

void draw_sample_tag(QPainter& Painter, const QRectF& Rect, const ThemeDefinition& Theme) {
  // Keeps the tag's font, pen and brush from carrying over into the renderer's drawing.
  Painter.save();
  Painter.setFont(font(Theme, 7.5, true));
  const QString Text = SAMPLE_TAG_TEXT.toString();
  // Measured after the font is set; the extra 20 leaves 10 pixels on either side of the text.
  const double Width = QFontMetricsF(Painter.font()).horizontalAdvance(Text) + 20;
  const QRectF Tag(Rect.right() - Width - 2, Rect.top() + 2, Width, 18);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(QStringLiteral("#fff4d6")));
  Painter.drawRoundedRect(Tag, 9, 9);
  Painter.setPen(QColor(QStringLiteral("#7a5200")));
  Painter.drawText(Tag, Qt::AlignCenter, Text);
  Painter.restore();
}

QList<QColor> palette(const ThemeDefinition& Theme) {
  QList<QColor> Colours;
  for (const QString& Hex : Theme.VisualPalette) Colours.append(QColor(Hex));
  return Colours;
}

// Guards against a theme with too few colours. The message counts from one, so index 0 is reported
// as number 1.
QColor palette_entry(const QList<QColor>& Palette, int Index) {
  if (Index < 0 || Index >= Palette.size()) {
    throw VisualDataError(QStringLiteral("The document theme has no picture colour number %1.").arg(Index + 1));
  }
  return Palette.at(Index);
}

QList<QColor> series_colours(const ThemeDefinition& Theme, int Count) {
  const QList<QColor> Palette = palette(Theme);
  // Needs five palette colours even for a single series. Beyond five the order starts again, so a
  // sixth series gets the colour of the first.
  const QList<QColor> Base{palette_entry(Palette, 0), palette_entry(Palette, 2), palette_entry(Palette, 3),
                           palette_entry(Palette, 1), palette_entry(Palette, 4)};
  QList<QColor> Colours;
  for (int I = 0; I < std::max(Count, 1); ++I) Colours.append(Base.at(I % 5));
  return Colours;
}

QFont font(const ThemeDefinition& Theme, double PointSize, bool IsBold) {
  QFont Font(Theme.BodyFontFamily);
  // Points become pixels at 96 per inch, which keeps text the same size whatever the device's
  // resolution: 7.5 points give 10 pixels. Nothing goes below 6.
  Font.setPixelSize(static_cast<int>(std::max<long long>(6, numbers::round_to_int(PointSize * 96.0 / 72.0))));
  if (IsBold) Font.setBold(true);
  return Font;
}

QString elide(const QPainter& Painter, const QString& Text, double Width) {
  return QFontMetricsF(Painter.font()).elidedText(Text, Qt::ElideRight, std::max(Width, 4.0));
}

bool has_text(const QString& Text) { return !text::strip(Text).isEmpty(); }

QList<QStringList> labelled_rows(const QList<QStringList>& Rows, int Limit) {
  QList<QStringList> Kept;
  for (const QStringList& Row : Rows) {
    // A negative Limit means no limit. Kept rows are counted, so a row without a label does not
    // use up a place.
    if (Limit >= 0 && Kept.size() >= Limit) break;
    if (!Row.isEmpty() && has_text(Row.first())) Kept.append(Row);
  }
  return Kept;
}

}  // namespace detail

}  // namespace qz::document_visuals
