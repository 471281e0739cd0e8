#pragma once

// Drawing a visual renderer onto the recording paint device, and small finders over what it
// painted.

#include "models/proposal.h"
#include "services/visuals/detail.h"
#include "support/fonts.h"
#include "support/paint_recorder.h"

#include <QPainter>

#include <functional>
#include <vector>

namespace qz::test {

// The default theme with the bundled DejaVu family, so text metrics are the same everywhere.
inline ThemeDefinition dejavu_theme() {
  ThemeDefinition Theme = proposal::lookup_theme(QStringLiteral("Classic"));
  const QString Family = register_dejavu_fonts();
  Theme.BodyFontFamily = Family.isEmpty() ? QStringLiteral("DejaVu Sans") : Family;
  return Theme;
}

inline VisualSpec visual(const QString& Kind, const QList<QStringList>& Rows = {}, const QString& Title = {},
                       const QStringList& Series = {}) {
  VisualSpec S;
  S.Kind = Kind;
  S.Rows = Rows;
  S.Title = Title;
  S.Series = Series;
  return S;
}

// What the renderer of Spec's kind draws into Rect (the frame a picture without sample strip
// gives it when Rect is not given).
inline std::vector<PaintedShape> record(const VisualSpec& Spec, const ThemeDefinition& Theme, QRectF Rect = {}) {
  const std::unique_ptr<VisualRenderer> Renderer = VisualRendererFactory::create(Spec.Kind);
  if (Rect.isNull()) Rect = QRectF(1, 1, 578, Renderer->height(Spec) - 2);
  RecordingDevice Device(580, 2000);
  QPainter Painter(&Device);
  Painter.setRenderHint(QPainter::Antialiasing);
  Renderer->draw(Painter, Rect, Spec, Theme);
  Painter.end();
  return Device.shapes();
}

inline std::vector<PaintedShape> only(const std::vector<PaintedShape>& Shapes, PaintedShape::Kind Kind,
                                      const std::function<bool(const PaintedShape&)>& Keep = {}) {
  std::vector<PaintedShape> Out;
  for (const PaintedShape& S : Shapes) {
    if (S.Shape == Kind && (!Keep || Keep(S))) Out.push_back(S);
  }
  return Out;
}

inline std::vector<PaintedShape> texts(const std::vector<PaintedShape>& Shapes) {
  return only(Shapes, PaintedShape::Text);
}

inline QStringList strings(const std::vector<PaintedShape>& Shapes) {
  QStringList Out;
  for (const PaintedShape& S : Shapes) {
    if (S.Shape == PaintedShape::Text) Out.append(S.String);
  }
  return Out;
}

// Whole-text draws are laid out as one text item per line; the first item whose text is Text.
inline const PaintedShape* find_text(const std::vector<PaintedShape>& Shapes, const QString& Text) {
  for (const PaintedShape& S : Shapes) {
    if (S.Shape == PaintedShape::Text && S.String == Text) return &S;
  }
  return nullptr;
}

inline bool near(const QRectF& A, const QRectF& B, double Tolerance = 0.01) {
  return std::abs(A.left() - B.left()) <= Tolerance && std::abs(A.top() - B.top()) <= Tolerance &&
         std::abs(A.width() - B.width()) <= Tolerance && std::abs(A.height() - B.height()) <= Tolerance;
}

inline QColor hex(const char* Text) { return QColor(QString::fromLatin1(Text)); }

}  // namespace qz::test
