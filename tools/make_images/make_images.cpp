// Draws the pictures of the compiled image collection (resources/qrc/images/) from code, so that
// every picture in the repository has a source that can be read and redrawn. Run once after a
// change and commit the PNGs:
//
//   build/tools/make_images resources/qrc/images
//
// Text is set in DejaVu Sans from the Debian fonts package, so the output does not depend on
// the fonts of the machine that runs the tool.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>

namespace {

// The navigation and small logo glyphs are drawn once in TEAL and once in WHITE on a transparent
// canvas, so a white picture only shows on a coloured ground.
const QColor TEAL(0x12, 0xb2, 0x98);
const QColor WHITE(0xff, 0xff, 0xff);
const QColor LOGO_GREEN(0x32, 0xd5, 0x83);
const QColor SEARCH_GREY(0xb9, 0xb6, 0xb6);
const QColor BLACK(0, 0, 0);

// This is the family asked for until main replaces it with the name the loaded font file reports.
// caption() and pdf_document() read it when they draw, so they must run after that.
QString FontFamily = QStringLiteral("DejaVu Sans");

// ---- glyphs, each drawn inside the square or rectangle R ---------------------------------

QPen stroke(const QColor& C, double Width) {
  QPen Pen(C, Width);
  // A round cap reaches half the pen width past the end point, so the glyphs keep their outer
  // points about one Line inside R to avoid being cut at the edge.
  Pen.setCapStyle(Qt::RoundCap);
  Pen.setJoinStyle(Qt::RoundJoin);
  return Pen;
}

// Both columns fill the whole height because Tall + Gap + Short = H. In a 100 by 100 square, Gap
// is 12, Tall 52.8 and Short 35.2. Gap comes from the width and is used in both directions, so the
// gutters are equally wide.
void dashboard_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), Gap = W * 0.12, Radius = W * 0.08;
  const double Half = (W - Gap) / 2;
  P.setPen(Qt::NoPen);
  P.setBrush(C);
  // Tall tile top left, short top right, short bottom left, tall bottom right.
  const double Tall = (H - Gap) * 0.6, Short = (H - Gap) * 0.4;
  P.drawRoundedRect(QRectF(R.left(), R.top(), Half, Tall), Radius, Radius);
  P.drawRoundedRect(QRectF(R.left() + Half + Gap, R.top(), Half, Short), Radius, Radius);
  P.drawRoundedRect(QRectF(R.left(), R.top() + Tall + Gap, Half, Short), Radius, Radius);
  P.drawRoundedRect(QRectF(R.left() + Half + Gap, R.top() + Short + Gap, Half, Tall), Radius, Radius);
}

void school_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), L = R.left(), T = R.top();
  // The pen never gets thinner than one pixel, which matters only when H is below 12.5; a caption
  // 18 high gives H = 16 and a line of 1.28.
  const double Line = std::max(1.0, H * 0.08);
  P.setPen(stroke(C, Line));
  P.setBrush(Qt::NoBrush);
  // Roof, body with a door and two windows, and a clock in the gable.
  const double Eave = T + H * 0.42;
  P.drawPolyline(QPolygonF({{L + W * 0.04, Eave}, {L + W * 0.5, T + Line}, {L + W * 0.96, Eave}}));
  // The height is chosen so that the bottom edge lies at T + H - Line / 2: the outer half of the
  // pen then ends exactly on the bottom of R. The door below uses the same bottom edge.
  P.drawRect(QRectF(L + W * 0.12, Eave, W * 0.76, H - (Eave - T) - Line / 2));
  P.drawRect(QRectF(L + W * 0.42, T + H * 0.68, W * 0.16, H * 0.32 - Line / 2));
  P.drawRect(QRectF(L + W * 0.2, T + H * 0.56, W * 0.12, H * 0.14));
  P.drawRect(QRectF(L + W * 0.68, T + H * 0.56, W * 0.12, H * 0.14));
  const QPointF Clock(L + W * 0.5, T + H * 0.28);
  const double Rc = H * 0.1;
  P.drawEllipse(Clock, Rc, Rc);
  // The hands get a thinner pen, or they would fill the small dial. Y grows downwards, so the
  // negative offset points up and the clock reads three.
  P.setPen(stroke(C, Line * 0.6));
  P.drawLine(Clock, Clock + QPointF(0, -Rc * 0.7));
  P.drawLine(Clock, Clock + QPointF(Rc * 0.6, 0));
}

void gear_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const QPointF Centre = R.center();
  const double Outer = std::min(R.width(), R.height()) / 2, Inner = Outer * 0.74, Hole = Outer * 0.32;
  const int Teeth = 8;
  QPainterPath Path;
  // Each tooth takes four points, 11.25 degrees apart: I % 4 of 0 and 1 lie on the outer radius, 2
  // and 3 on the inner one. The lines from 1 to 2 and from 3 to the next 0 are the sloping flanks,
  // and eight teeth make 32 points.
  for (int I = 0; I < Teeth * 4; ++I) {
    const double A = (I / double(Teeth * 4)) * 2 * std::numbers::pi;
    const double Rad = (I % 4 == 0 || I % 4 == 1) ? Outer : Inner;
    const QPointF Pt = Centre + QPointF(std::cos(A) * Rad, std::sin(A) * Rad);
    if (I == 0) Path.moveTo(Pt); else Path.lineTo(Pt);
  }
  Path.closeSubpath();
  Path.addEllipse(Centre, Hole, Hole);
  // A point in the hole lies inside both the wheel and the ellipse, an even count, so it stays
  // unpainted and the background shows through.
  Path.setFillRule(Qt::OddEvenFill);
  P.setPen(Qt::NoPen);
  P.setBrush(C);
  P.drawPath(Path);
}

void signout_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), L = R.left(), T = R.top();
  const double Line = std::max(1.0, H * 0.11);
  P.setPen(stroke(C, Line));
  P.setBrush(Qt::NoBrush);
  // A bracket open to the right and an arrow leaving through the opening.
  P.drawPolyline(QPolygonF({{L + W * 0.45, T + Line}, {L + Line, T + Line}, {L + Line, T + H - Line},
                            {L + W * 0.45, T + H - Line}}));
  const double Mid = T + H / 2;
  // The shaft ends on the same point as the arrowhead's tip, one Line short of the right edge, so
  // the round cap and join merge and stay inside R.
  P.drawLine(QPointF(L + W * 0.3, Mid), QPointF(L + W - Line, Mid));
  P.drawPolyline(QPolygonF({{L + W * 0.72, T + H * 0.25}, {L + W - Line, Mid}, {L + W * 0.72, T + H * 0.75}}));
}

// Draws a filled head with shoulders under it, sized by the head radius r alone: from r above
// HeadCentre to 3.3 r below it, and 3.4 r wide. It leaves the painter with no pen and with C as
// its brush, so a caller that strokes lines afterwards must set its pen again.
void person(QPainter& P, const QPointF& HeadCentre, double HeadRadius, const QColor& C) {
  P.setPen(Qt::NoPen);
  P.setBrush(C);
  P.drawEllipse(HeadCentre, HeadRadius, HeadRadius);
  const double ShoulderW = HeadRadius * 3.4, ShoulderH = HeadRadius * 2.0;
  QPainterPath Body;
  // The box starts 1.3 r below the head's centre, which leaves a gap of 0.3 r under the head. It
  // is twice ShoulderH high because only the upper half of its ellipse is used.
  const QRectF Box(HeadCentre.x() - ShoulderW / 2, HeadCentre.y() + HeadRadius * 1.3, ShoulderW, ShoulderH * 2);
  Body.moveTo(Box.left(), Box.top() + ShoulderH);
  // Qt counts angles counter-clockwise from three o'clock, so this runs from the left end over the
  // top to the right end. The path already stands on the arc's start, so no extra line is added,
  // and closing it draws the flat base.
  Body.arcTo(Box, 180, -180);
  Body.closeSubpath();
  P.drawPath(Body);
}

void people_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), L = R.left(), T = R.top();
  person(P, {L + W * 0.2, T + H * 0.3}, H * 0.13, C);
  person(P, {L + W * 0.8, T + H * 0.3}, H * 0.13, C);
  // The middle figure is larger and its shoulders overlap those of the other two; sharing one
  // colour, the three merge into a single silhouette.
  person(P, {L + W * 0.5, T + H * 0.2}, H * 0.17, C);
}

void teacher_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), L = R.left(), T = R.top();
  const double Line = std::max(1.0, H * 0.08);
  P.setPen(stroke(C, Line));
  P.setBrush(Qt::NoBrush);
  P.drawRect(QRectF(L + W * 0.42, T + Line / 2, W * 0.56 - Line / 2, H * 0.6));
  P.drawLine(QPointF(L + W * 0.52, T + H * 0.2), QPointF(L + W * 0.86, T + H * 0.2));
  P.drawLine(QPointF(L + W * 0.52, T + H * 0.36), QPointF(L + W * 0.76, T + H * 0.36));
  person(P, {L + W * 0.2, T + H * 0.32}, H * 0.14, C);
  // person() switched the pen off, and without a new one the pointer line would not be drawn. The
  // line ends inside the board, whose left edge is at 0.42 W.
  P.setPen(stroke(C, Line));
  P.drawLine(QPointF(L + W * 0.3, T + H * 0.56), QPointF(L + W * 0.48, T + H * 0.42));
}

void chart_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), L = R.left(), T = R.top();
  P.setPen(Qt::NoPen);
  P.setBrush(C);
  const double BarW = W * 0.18, Base = T + H;
  const double Heights[] = {0.28, 0.42, 0.58};
  for (int I = 0; I < 3; ++I) {
    // Bars stand on Base and grow upwards, so the top is Base less the bar's height. Their left
    // edges are at 0.08, 0.38 and 0.68 of W, which leaves 0.12 W between them.
    P.drawRect(QRectF(L + W * (0.08 + I * 0.3), Base - H * Heights[I], BarW, H * Heights[I]));
  }
  const double Line = std::max(1.0, H * 0.08);
  P.setPen(stroke(C, Line));
  P.setBrush(Qt::NoBrush);
  // The trend line and its arrowhead share this point, so moving it moves both. The head is a
  // corner with one arm to the left and one down, and so points to the upper right.
  const QPointF Tip(L + W * 0.92, T + Line);
  P.drawPolyline(QPolygonF({{L + W * 0.08, T + H * 0.45}, {L + W * 0.4, T + H * 0.22}, {L + W * 0.6, T + H * 0.3}, Tip}));
  P.drawPolyline(QPolygonF({Tip + QPointF(-W * 0.2, 0), Tip, Tip + QPointF(0, H * 0.18)}));
}

void cap_glyph(QPainter& P, const QRectF& R, const QColor& C) {
  const double W = R.width(), H = R.height(), L = R.left(), T = R.top();
  P.setPen(Qt::NoPen);
  P.setBrush(C);
  // The board of the cap, the band under it and the tassel hanging from the right corner.
  P.drawPolygon(QPolygonF({{L + W * 0.5, T + H * 0.08}, {L + W, T + H * 0.34}, {L + W * 0.5, T + H * 0.6},
                           {L, T + H * 0.34}}));
  QPainterPath Band;
  Band.moveTo(L + W * 0.22, T + H * 0.5);
  Band.lineTo(L + W * 0.22, T + H * 0.74);
  Band.quadTo(L + W * 0.5, T + H * 0.92, L + W * 0.78, T + H * 0.74);
  Band.lineTo(L + W * 0.78, T + H * 0.5);
  // The band's upper edge is a V that runs about 0.04 H below the board's lower edges. That thin
  // gap keeps the two apart; as both have the same colour, they would otherwise merge.
  Band.lineTo(L + W * 0.5, T + H * 0.64);
  Band.closeSubpath();
  P.drawPath(Band);
  const double Line = std::max(1.0, H * 0.05);
  P.setPen(stroke(C, Line));
  // At 0.88 W the board's lower edge is at about 0.40 H, so the cord seems to hang from the edge
  // itself.
  P.drawLine(QPointF(L + W * 0.88, T + H * 0.4), QPointF(L + W * 0.88, T + H * 0.78));
  P.setPen(Qt::NoPen);
  P.drawEllipse(QPointF(L + W * 0.88, T + H * 0.82), Line * 1.4, Line * 1.4);
}

// Half as high as it is wide, whatever the height of R: the ends and the point lie a quarter of
// the width above and below the centre. Callers should pass a square, or at least a box half as
// high as it is wide plus room for the pen.
void chevron(QPainter& P, const QRectF& R, const QColor& C, bool IsUp) {
  const double Line = std::max(1.2, R.height() * 0.16);
  P.setPen(stroke(C, Line));
  P.setBrush(Qt::NoBrush);
  const double L = R.left() + Line, Rt = R.right() - Line;
  const double Top = R.center().y() - R.width() * 0.25, Bottom = R.center().y() + R.width() * 0.25;
  if (IsUp) {
    P.drawPolyline(QPolygonF({{L, Bottom}, {R.center().x(), Top}, {Rt, Bottom}}));
  } else {
    P.drawPolyline(QPolygonF({{L, Top}, {R.center().x(), Bottom}, {Rt, Top}}));
  }
}

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// ---- pictures ------------------------------------------------------------------------------

QImage canvas(int W, int H) {
  QImage Image(W, H, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so without this fill the parts that are not painted
  // would come out as noise instead of transparent.
  Image.fill(Qt::transparent);
  return Image;
}

// Render hints belong to the painter, not the image, so each picture function calls this on its
// own painter before drawing.
void begin(QPainter& P) {
  P.setRenderHint(QPainter::Antialiasing, true);
  P.setRenderHint(QPainter::TextAntialiasing, true);
}

// A navigation caption: the glyph at the left, the caption after it, an optional chevron at the
// right end. The caption's size shrinks until it fits the picture.
QImage caption(int W, int H, const Glyph& Draw, double GlyphAspect, const QString& Text, const QColor& C,
               int Chevron = 0 /* 0 none, 1 up, 2 down */) {
  QImage Image = canvas(W, H);
  QPainter P(&Image);
  begin(P);
  const double GlyphH = H - 2.0, GlyphW = GlyphH * GlyphAspect;
  Draw(P, QRectF(1, 1, GlyphW, GlyphH), C);
  const double ChevronW = Chevron != 0 ? H * 0.6 : 0.0;
  // With W = 153, H = 18 and an aspect of 1.2, the glyph is 19.2 wide and the text starts at 25.2.
  // The chevron takes 10.8, so the text must end at 138.2 and has 113 pixels.
  const double TextLeft = GlyphW + 6.0, TextRight = W - (Chevron != 0 ? ChevronW + 4.0 : 1.0);
  QFont Font(FontFamily);
  Font.setWeight(QFont::DemiBold);
  double Px = H * 0.78;
  // The size falls in quarter pixels but is rounded to whole ones: at H = 18 it starts at 14.04,
  // set as 14, and 13.29 is the first step that tries 13. If no size fits, the last one tried
  // stays in Font, which is 6 pixels for the heights in main's table.
  for (; Px > 6; Px -= 0.25) {
    Font.setPixelSize(int(std::lround(Px)));
    if (QFontMetricsF(Font).horizontalAdvance(Text) <= TextRight - TextLeft) break;
  }
  P.setFont(Font);
  P.setPen(C);
  P.drawText(QRectF(TextLeft, 0, TextRight - TextLeft, H), Qt::AlignLeft | Qt::AlignVCenter, Text);
  if (Chevron != 0) chevron(P, QRectF(W - ChevronW - 1, (H - ChevronW) / 2, ChevronW, ChevronW), C, Chevron == 1);
  return Image;
}

QImage glyph_alone(int W, int H, const Glyph& Draw, const QColor& C) {
  QImage Image = canvas(W, H);
  QPainter P(&Image);
  begin(P);
  // The margin is 6 % of the shorter side on all four sides. The glyph takes the shape of what
  // remains, not the aspect used in its caption: a 74 by 56 picture gives a box of 67.28 by 49.28.
  const double Margin = std::min(W, H) * 0.06;
  Draw(P, QRectF(Margin, Margin, W - 2 * Margin, H - 2 * Margin), C);
  return Image;
}

// The cap is centred across the tile, with 12 pixels free on either side. cap_glyph() sets its own
// brush, so the green stays with the tile.
QImage logo() {
  QImage Image = canvas(78, 79);
  QPainter P(&Image);
  begin(P);
  P.setPen(Qt::NoPen);
  P.setBrush(LOGO_GREEN);
  P.drawRoundedRect(QRectF(0, 0, 78, 79), 18, 18);
  cap_glyph(P, QRectF(12, 14, 54, 50), WHITE);
  return Image;
}

// Bars 13 high at a step of 26 leave gaps as high as the bars, and the last ends at 71, with the
// same 6 pixel margin as at the top. A radius of half the height makes the ends fully round.
QImage menu() {
  QImage Image = canvas(114, 77);
  QPainter P(&Image);
  begin(P);
  P.setPen(Qt::NoPen);
  P.setBrush(BLACK);
  for (int I = 0; I < 3; ++I) P.drawRoundedRect(QRectF(6, 6 + I * 26, 102, 13), 6.5, 6.5);
  return Image;
}

QImage search() {
  QImage Image = canvas(65, 65);
  QPainter P(&Image);
  begin(P);
  P.setPen(stroke(SEARCH_GREY, 7));
  P.setBrush(Qt::NoBrush);
  P.drawEllipse(QPointF(26, 26), 18, 18);
  P.setPen(stroke(SEARCH_GREY, 9));
  // The handle starts 19.8 from the lens centre, inside the ring's stroke, which covers 14.5 to
  // 21.5, so no gap shows between the two.
  P.drawLine(QPointF(40, 40), QPointF(58, 58));
  return Image;
}

QImage add_person() {
  QImage Image = canvas(139, 121);
  QPainter P(&Image);
  begin(P);
  // With a radius of 22 the shoulders span x from 18.6 to 93.4 and end at y 104.6. The plus sign's
  // left cap reaches 94, so the two do not touch.
  person(P, {56, 32}, 22, WHITE);
  P.setPen(stroke(WHITE, 10));
  P.drawLine(QPointF(118, 20), QPointF(118, 58));
  P.drawLine(QPointF(99, 39), QPointF(137 - 2, 39));
  return Image;
}

QImage edit() {
  QImage Image = canvas(108, 109);
  QPainter P(&Image);
  begin(P);
  P.setPen(stroke(WHITE, 8));
  P.setBrush(Qt::NoBrush);
  // The outline is left open between (58, 14) and (94, 50), which makes room for the pencil at the
  // upper right corner.
  P.drawPolyline(QPolygonF({{58, 14}, {10, 14}, {10, 98}, {94, 98}, {94, 50}}));
  // The pencil, drawn along the diagonal from the lower left to the upper right.
  P.save();
  // The move must come before the turn, so that the pencil rotates about (62, 46). After it,
  // positive x runs to the upper right: the tip at (-34, 0) lands at about (38, 70), and the far
  // end at about (86, 22).
  P.translate(62, 46);
  P.rotate(-45);
  P.setPen(Qt::NoPen);
  P.setBrush(WHITE);
  P.drawRect(QRectF(-18, -8, 52, 16));
  // The point starts 2 units before the shaft, which leaves a thin line between them.
  P.drawPolygon(QPolygonF({{-20, -8}, {-34, 0}, {-20, 8}}));
  P.restore();
  return Image;
}

QImage bin() {
  QImage Image = canvas(95, 107);
  QPainter P(&Image);
  begin(P);
  P.setPen(Qt::NoPen);
  P.setBrush(WHITE);
  P.drawRoundedRect(QRectF(6, 14, 83, 10), 4, 4);
  P.drawRoundedRect(QRectF(34, 4, 27, 12), 4, 4);
  QPainterPath Body;
  Body.moveTo(14, 30);
  Body.lineTo(81, 30);
  Body.lineTo(75, 101);
  Body.lineTo(20, 101);
  Body.closeSubpath();
  // The three slots are part of the body's path, and the odd-even rule below turns them into
  // transparent holes. They span x from 29 to 66, centred in the 95 pixel picture.
  for (int I = 0; I < 3; ++I) Body.addRoundedRect(QRectF(29 + I * 15, 42, 7, 48), 3.5, 3.5);
  Body.setFillRule(Qt::OddEvenFill);
  P.drawPath(Body);
  return Image;
}

// A page with a folded top-right corner.
QPainterPath folded_page(const QRectF& R, double Fold) {
  QPainterPath Page;
  Page.moveTo(R.left(), R.top());
  // The outline stops Fold short of the corner and goes on Fold below it, so the missing triangle
  // stays transparent. Callers draw the flap themselves.
  Page.lineTo(R.right() - Fold, R.top());
  Page.lineTo(R.right(), R.top() + Fold);
  Page.lineTo(R.right(), R.bottom());
  Page.lineTo(R.left(), R.bottom());
  Page.closeSubpath();
  return Page;
}

// A generic spreadsheet document: a page with a green grid and a dark-green panel holding a
// white table mark.
QImage spreadsheet() {
  QImage Image = canvas(2000, 2000);
  QPainter P(&Image);
  begin(P);
  const QColor Green(0x2e, 0x9e, 0x5b), DarkGreen(0x14, 0x5c, 0x34), Paper(0xf4, 0xfb, 0xf6);
  const QRectF PageBox(560, 140, 1300, 1720);
  P.setPen(Qt::NoPen);
  P.setBrush(Paper);
  P.drawPath(folded_page(PageBox, 300));
  P.setBrush(Green);
  // The flap's long side lies on the page's cut edge, so its 300 must stay equal to the fold
  // passed to folded_page() above.
  P.drawPolygon(QPolygonF({{PageBox.right() - 300, PageBox.top()}, {PageBox.right(), PageBox.top() + 300},
                           {PageBox.right() - 300, PageBox.top() + 300}}));
  // This pen has Qt's default square caps, which reach 18 pixels past each end and so fill the
  // outer corners of the grid. The lines run from 1000 to 1740 across and 600 to 1680 down; change
  // the steps and the end points together.
  P.setPen(QPen(Green, 36));
  for (int Row = 0; Row <= 6; ++Row) P.drawLine(QPointF(1000, 600 + Row * 180), QPointF(1740, 600 + Row * 180));
  for (int Col = 0; Col <= 2; ++Col) P.drawLine(QPointF(1000 + Col * 370, 600), QPointF(1000 + Col * 370, 1680));
  P.setPen(Qt::NoPen);
  P.setBrush(DarkGreen);
  // Drawn after the page and the grid so that it covers them: it overlaps the grid's left line and
  // stands out 420 pixels to the left of the page.
  P.drawRoundedRect(QRectF(140, 560, 860, 880), 90, 90);
  P.setPen(QPen(WHITE, 48));
  P.setBrush(Qt::NoBrush);
  const QRectF Mark(330, 750, 480, 500);
  P.drawRect(Mark);
  P.drawLine(QPointF(Mark.left(), Mark.top() + 166), QPointF(Mark.right(), Mark.top() + 166));
  P.drawLine(QPointF(Mark.left(), Mark.top() + 333), QPointF(Mark.right(), Mark.top() + 333));
  P.drawLine(QPointF(Mark.center().x(), Mark.top()), QPointF(Mark.center().x(), Mark.bottom()));
  return Image;
}

// A generic PDF document: a red page with a folded corner, text lines and a grey tag reading PDF.
QImage pdf_document() {
  QImage Image = canvas(1784, 2038);
  QPainter P(&Image);
  begin(P);
  const QColor Red(0xd3, 0x2f, 0x2f), DarkRed(0x9a, 0x1c, 0x1c), Grey(0x5f, 0x63, 0x68);
  const QRectF PageBox(180, 40, 1424, 1958);
  P.setPen(Qt::NoPen);
  P.setBrush(Red);
  P.drawPath(folded_page(PageBox, 380));
  P.setBrush(DarkRed);
  P.drawPolygon(QPolygonF({{PageBox.right() - 380, PageBox.top()}, {PageBox.right(), PageBox.top() + 380},
                           {PageBox.right() - 380, PageBox.top() + 380}}));
  P.setPen(stroke(WHITE, 60));
  for (int Line = 0; Line < 4; ++Line) {
    const double Y = 560 + Line * 170;
    // The fourth line is shorter, like the end of a paragraph. At y 1070 with a pen of 60 it stays
    // clear of the tag, which starts at 1300.
    P.drawLine(QPointF(380, Y), QPointF(Line == 3 ? 1000 : 1400, Y));
  }
  P.setPen(Qt::NoPen);
  P.setBrush(Grey);
  const QRectF Tag(40, 1300, 1200, 500);
  P.drawRoundedRect(Tag, 60, 60);
  QFont Font(FontFamily);
  Font.setBold(true);
  // A size in pixels, unlike one in points, does not depend on the screen resolution Qt assumes.
  Font.setPixelSize(380);
  P.setFont(Font);
  P.setPen(WHITE);
  P.drawText(Tag, Qt::AlignCenter, QStringLiteral("PDF"));
  return Image;
}

// A placeholder profile picture: a neutral head-and-shoulders outline in a circle.
QImage profile_placeholder() {
  QImage Image = canvas(2092, 2092);
  QPainter P(&Image);
  begin(P);
  const QColor Ground(0xd9, 0xde, 0xe4), Figure(0x8a, 0x94, 0xa1);
  QPainterPath Circle;
  Circle.addEllipse(QRectF(0, 0, 2092, 2092));
  // The clip keeps the corners transparent and also trims the shoulders, whose ellipse runs down
  // to y 2630, well past the picture's bottom edge at 2092.
  P.setClipPath(Circle);
  P.fillRect(QRectF(0, 0, 2092, 2092), Ground);
  P.setPen(Qt::NoPen);
  P.setBrush(Figure);
  P.drawEllipse(QPointF(1046, 820), 400, 400);
  P.drawEllipse(QRectF(346, 1330, 1400, 1300));
  return Image;
}

// Count rises only after a successful write, so it is the number of files really written. A
// failure is reported here and returned, and does not end the run.
bool save(const QImage& Image, const QDir& Out, const QString& Name, int& Count) {
  const QString Path = Out.filePath(Name);
  // PNG stores colours not multiplied by alpha, hence the conversion from the canvas format. For
  // PNG the 9 affects only compression, where a low number asks for smaller files; no pixel is
  // lost.
  if (!Image.convertToFormat(QImage::Format_ARGB32).save(Path, "PNG", 9)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
  }
  ++Count;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object is made, since that is when Qt loads its platform
  // plugin. It replaces any value from the environment, so the tool needs no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor takes out of argc the options Qt itself knows, so the check below counts only
  // what is left. The font calls further down need this object too.
  QGuiApplication App(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images <output folder>\n");
    return 2;
  }
  const int FontId = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
  if (FontId < 0) {
    std::fprintf(stderr, "DejaVu Sans not found (Debian package fonts-dejavu-core)\n");
    return 1;
  }
  // Uses the name Qt knows the loaded file by; if the list is empty, the default name stays.
  FontFamily = QFontDatabase::applicationFontFamilies(FontId).value(0, FontFamily);

  const QDir Out(QString::fromLocal8Bit(argv[1]));
  // Succeeds as well when the folder already exists, so the tool can be run again over its earlier
  // output.
  if (!QDir().mkpath(Out.path())) return 1;

  // One row per navigation entry. CaptionW1 is the width of the teal caption and, for an
  // expandable entry, of all four captions; CaptionW2 is used only for the white caption of a
  // plain entry. Aspect shapes the glyph in the captions, while SmallW and SmallH size the picture
  // of the glyph alone.
  struct Family {
    const char* Stem;
    Glyph Draw;
    double Aspect;
    const char* Caption;
    int CaptionW1, CaptionW2, CaptionH;
    int SmallW, SmallH;
    bool IsExpandable;
  };
  const Family Families[] = {
      {"dashboard", dashboard_glyph, 1.0, "Dashboard", 89, 94, 16, 58, 58, false},
      {"institution", school_glyph, 1.3, "Proposal", 88, 88, 18, 74, 56, false},
      {"settings", gear_glyph, 1.0, "Settings", 74, 74, 18, 56, 56, false},
      {"signout", signout_glyph, 1.25, "Sign Out", 79, 79, 16, 68, 54, false},
      {"students", people_glyph, 1.2, "Manage Students", 153, 153, 18, 65, 56, true},
      {"teachers", teacher_glyph, 1.2, "Manage Teachers", 154, 154, 17, 65, 56, true},
      {"finances", chart_glyph, 1.0, "Manage Finances", 149, 149, 17, 56, 56, true},
  };

  int Count = 0;
  // Combined with &=, which does not short-circuit, so every remaining picture is still drawn and
  // saved after one has failed.
  bool Ok = true;
  for (const Family& F : Families) {
    const QString Stem = QString::fromLatin1(F.Stem);
    const QString Text = QString::fromLatin1(F.Caption);
    if (F.IsExpandable) {
      // 1 teal up, 2 teal down, 3 white up, 4 white down.
      Ok &= save(caption(F.CaptionW1, F.CaptionH, F.Draw, F.Aspect, Text, TEAL, 1), Out, Stem + "1.png", Count);
      Ok &= save(caption(F.CaptionW1, F.CaptionH, F.Draw, F.Aspect, Text, TEAL, 2), Out, Stem + "2.png", Count);
      Ok &= save(caption(F.CaptionW1, F.CaptionH, F.Draw, F.Aspect, Text, WHITE, 1), Out, Stem + "3.png", Count);
      Ok &= save(caption(F.CaptionW1, F.CaptionH, F.Draw, F.Aspect, Text, WHITE, 2), Out, Stem + "4.png", Count);
    } else {
      Ok &= save(caption(F.CaptionW1, F.CaptionH, F.Draw, F.Aspect, Text, TEAL), Out, Stem + "1.png", Count);
      Ok &= save(caption(F.CaptionW2, F.CaptionH, F.Draw, F.Aspect, Text, WHITE), Out, Stem + "2.png", Count);
    }
    // The numbering is the reverse of the plain captions: here 1 is white and 2 is teal, while
    // there 1 is teal and 2 is white.
    Ok &= save(glyph_alone(F.SmallW, F.SmallH, F.Draw, WHITE), Out, Stem + "small1.png", Count);
    Ok &= save(glyph_alone(F.SmallW, F.SmallH, F.Draw, TEAL), Out, Stem + "small2.png", Count);
  }
  Ok &= save(glyph_alone(75, 65, cap_glyph, WHITE), Out, QStringLiteral("logosmall1.png"), Count);
  Ok &= save(glyph_alone(75, 65, cap_glyph, TEAL), Out, QStringLiteral("logosmall2.png"), Count);
  Ok &= save(logo(), Out, QStringLiteral("logo.png"), Count);
  Ok &= save(menu(), Out, QStringLiteral("menu.png"), Count);
  Ok &= save(search(), Out, QStringLiteral("search.png"), Count);
  Ok &= save(add_person(), Out, QStringLiteral("add student.png"), Count);
  Ok &= save(edit(), Out, QStringLiteral("edit.png"), Count);
  Ok &= save(bin(), Out, QStringLiteral("delete.png"), Count);
  Ok &= save(spreadsheet(), Out, QStringLiteral("excel.png"), Count);
  Ok &= save(pdf_document(), Out, QStringLiteral("pdf.png"), Count);
  Ok &= save(profile_placeholder(), Out, QStringLiteral("profile.png"), Count);
  // A full run writes 45 files: four plain entries with 4 each, three expandable ones with 6 each,
  // and 11 single pictures. A new table row changes that by 4 or 6.
  std::printf("%d pictures written to %s\n", Count, qPrintable(Out.path()));
  return Ok ? 0 : 1;
}
