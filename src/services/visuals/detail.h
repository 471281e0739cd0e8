#pragma once

// The inside of document_visuals, shared by its implementation files and its tests: the
// renderer classes, the shared colours and the drawing helpers. Nothing outside the module
// includes this header.

#include "models/proposal_template.h"
#include "services/visuals/document_visuals.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

#include <random>

namespace qz::document_visuals::detail {

inline constexpr int RENDER_SCALE = 3;
inline constexpr int SAMPLE_STRIP_PX = 24;

inline constexpr QLatin1String WHITE{"#ffffff"};
inline constexpr QLatin1String INK{"#1f2733"};
inline constexpr QLatin1String MUTED_INK{"#5a6576"};
inline constexpr QLatin1String GRID{"#dfe4ec"};
inline constexpr QLatin1String DANGER{"#c0392b"};
inline constexpr QLatin1String CAUTION{"#d68910"};
inline constexpr QLatin1String SAFE{"#2e8b57"};

inline QColor colour(QLatin1String Hex) { return QColor(QString(Hex)); }

// The theme's picture colours by position: 0 accent, 1 deep, 2 soft, 3 warm, 4 neutral.
QList<QColor> palette(const ThemeDefinition& Theme);
// Count colours (at least one) from the cycle accent, soft, warm, deep, neutral.
QList<QColor> series_colours(const ThemeDefinition& Theme, int Count);
// The theme's body family at PointSize points as whole pixels at 96 per inch, never below 6.
QFont font(const ThemeDefinition& Theme, double PointSize, bool IsBold = false);
// Text elided at the right to fit max(Width, 4) in the painter's current font.
QString elide(const QPainter& Painter, const QString& Text, double Width);
// Palette entry Index, or VisualDataError when the theme's palette is shorter.
QColor palette_entry(const QList<QColor>& Palette, int Index);

// Whether Text holds anything but white space.
bool has_text(const QString& Text);
// The rows whose first cell holds text, at most Limit of them (no limit when Limit < 0).
QList<QStringList> labelled_rows(const QList<QStringList>& Rows, int Limit = -1);
inline QString cell(const QStringList& Row, int Index) { return Index < Row.size() ? Row.at(Index) : QString(); }

// Sets up the painter (hints, scale) and draws the picture of Height logical pixels: the
// sample tag when the record holds samples, then the renderer's drawing.
void paint_visual(QPainter& Painter, const VisualRenderer& Renderer, const VisualSpec& Spec,
                  const ThemeDefinition& Theme, int Height);
void draw_sample_tag(QPainter& Painter, const QRectF& Rect, const ThemeDefinition& Theme);

// Chart helpers shared by the value charts.
double nice_ceiling(double Value);
// How a chart writes its figures short: in thousands, lakh and crore, or in thousands and
// millions.
enum class ShortScale { LakhCrore, Millions };
// The scale of a visual's figures: by its currency, and for figures without one (counts, amounts
// of the organisation's own) by the currency the user works in.
ShortScale short_scale_for(const VisualSpec& Spec);
QString short_number(double Value, ShortScale Scale);
double axis(QPainter& Painter, const QRectF& Plot, double MaxValue, const ThemeDefinition& Theme, ShortScale Scale,
            const QString& Unit = {});
void legend(QPainter& Painter, double Left, double Top, const QStringList& Names, const QList<QColor>& Colours,
            const ThemeDefinition& Theme);

// Draws for the abstract art: each takes one value u in [0, 1) from a generator seeded with the
// record's seed. The value is built from the top 53 bits of one 64-bit output, so the sequence
// is the same with every standard library.
class ArtRandom {
 public:
  explicit ArtRandom(std::int64_t Seed) : engine_(static_cast<std::uint64_t>(Seed)) {}
  double next() {
    ++count_;
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
  }
  double uniform(double A, double B) { return A + (B - A) * next(); }
  int draws() const { return count_; }

 private:
  std::mt19937_64 engine_;
  int count_ = 0;
};

void draw_orbits(QPainter& Painter, const QRectF& Rect, const QList<QColor>& Palette, ArtRandom& Random);
void draw_waves(QPainter& Painter, const QRectF& Rect, const QList<QColor>& Palette, ArtRandom& Random);
void draw_strata(QPainter& Painter, const QRectF& Rect, const QList<QColor>& Palette, ArtRandom& Random);

class ArtRenderer : public VisualRenderer {
 public:
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class CoverArtRenderer : public ArtRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_COVER_ART;
  int height(const VisualSpec&) const override { return 330; }
};

class BandArtRenderer : public ArtRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_BAND_ART;
  int height(const VisualSpec&) const override { return 96; }
};

class KpiRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_KPI;
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class BarRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_BAR;
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class FundingRenderer : public BarRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_FUNDING;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class LineRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_LINE;
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class DonutRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_DONUT;
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class GanttRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_GANTT;
  static constexpr int ROW_HEIGHT = 24;
  // The most months a plan shows; bars that reach beyond are cut at its end.
  static constexpr int MAX_MONTHS = 600;
  static QList<QStringList> rows(const VisualSpec& Spec);
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class ChainRenderer : public VisualRenderer {
 public:
  int height(const VisualSpec& Spec) const override;
  virtual QList<QColor> fills(const ThemeDefinition& Theme, int Count) const;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
  virtual void draw_head(QPainter& Painter, const QRectF& Box, int Index, const QStringList& Row,
                         const ThemeDefinition& Theme, bool IsDark) const;
};

class ResultsChainRenderer : public ChainRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_RESULTS_CHAIN;
  QList<QColor> fills(const ThemeDefinition& Theme, int Count) const override;
};

class ProcessRenderer : public ChainRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_PROCESS;
  QList<QColor> fills(const ThemeDefinition& Theme, int Count) const override;
  void draw_head(QPainter& Painter, const QRectF& Box, int Index, const QStringList& Row, const ThemeDefinition& Theme,
                 bool IsDark) const override;
};

class PictogramRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_PICTOGRAM;
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class RiskRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_RISK;
  // Level word (lower case) to card colour; any other level is drawn in MUTED_INK.
  static const std::vector<std::pair<QString, QLatin1String>>& LEVELS();
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class MilestonesRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_MILESTONES;
  int height(const VisualSpec& Spec) const override;
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

class PhotoRenderer : public VisualRenderer {
 public:
  static constexpr QLatin1String Kind = proposal_template::VISUAL_PHOTO;
  int height(const VisualSpec&) const override { return 250; }
  void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const override;
};

// 24 more logical pixels for a record with a title (white space counts as a title).
inline int with_title(const VisualSpec& Spec, int Height) { return Height + (Spec.Title.isEmpty() ? 0 : 24); }

}  // namespace qz::document_visuals::detail
