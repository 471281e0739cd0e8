/*
 * Paints header and footer strips onto a white in-memory image, then reads pixels back to find
 * where the rule lands and whether anything was drawn. Each painter lives in an inner scope, so it
 * has finished before its image is read. A second test checks token replacement and font sizes
 * without painting.
 */
#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "support/fonts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

namespace qz {
namespace {

// Whether any pixel of row Y has Colour.
bool row_has(const QImage& Image, int Y, const QColor& Colour) {
  for (int X = 0; X < Image.width(); ++X) {
    // The match is exact, so a pixel blended with the background does not count as the rule.
    if (Image.pixelColor(X, Y) == Colour) return true;
  }
  return false;
}

bool is_white(const QImage& Image) {
  for (int Y = 0; Y < Image.height(); ++Y) {
    for (int X = 0; X < Image.width(); ++X) {
      if (Image.pixelColor(X, Y) != QColor(Qt::white)) return false;
    }
  }
  return true;
}

QImage canvas() {
  QImage Image(800, 200, QImage::Format_RGB32);
  Image.fill(Qt::white);
  return Image;
}

const QColor RULE(QString::fromLatin1(print_layout::HEADER_FOOTER_RULE_COLOR));

TEST(StripPainters, RulesSitAtTheirShareOfTheBandAndTheStateIsRestored) {
  test::register_dejavu_fonts();
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water");
  Record.HeaderText = QStringLiteral("{title}\tDraft");
  QImage Image = canvas();
  {
    QPainter Painter(&Image);
    const QFont Before = Painter.font();
    print_layout::draw_header(Painter, &Record, 1, 3, 800, 100);
    // The footer band starts at y 100 and is 100 high, so its rule at row 120 lies 20 down; the
    // header's lies at 85 of 100.
    print_layout::draw_footer(Painter, &Record, 1, 3, 800, 100, 100);
    EXPECT_EQ(Painter.font(), Before);
    EXPECT_DOUBLE_EQ(print_layout::strip_font(Painter).pointSizeF(), 8.5);
  }
  EXPECT_TRUE(row_has(Image, 85, RULE));
  EXPECT_FALSE(row_has(Image, 80, RULE));
  EXPECT_TRUE(row_has(Image, 120, RULE));
  EXPECT_FALSE(row_has(Image, 110, RULE));

  // A header whose tokens resolve to nothing draws nothing, not even its rule; the footer always
  // draws its rule.
  Record.HeaderText = QStringLiteral("{title}");
  Record.Title.clear();
  Record.ShowPageNumbers = false;
  QImage Empty = canvas();
  {
    QPainter Painter(&Empty);
    print_layout::draw_header(Painter, &Record, 1, 1, 800, 100);
  }
  EXPECT_TRUE(is_white(Empty));
  {
    QPainter Painter(&Empty);
    print_layout::draw_footer(Painter, &Record, 1, 1, 800, 100, 100);
  }
  // The canvas was still white before this footer, so the rule found can only be the footer's.
  EXPECT_TRUE(row_has(Empty, 120, RULE));
}

TEST(StripTokens, StaticTokensLeaveThePageTokensAsTyped) {
  Proposal Record;
  Record.Title = QStringLiteral("T {donor}");
  Record.DonorName = QStringLiteral("D {title}");
  // "{title}" gives "T {donor}", whose "{donor}" then gives "D {title}"; that last "{title}"
  // stays, and the outer spaces are trimmed.
  EXPECT_EQ(print_layout::resolve_static_tokens(QStringLiteral(" {title} {page}/{pages} "), Record),
            QStringLiteral("T D {title} {page}/{pages}"));
  EXPECT_DOUBLE_EQ(print_layout::PT_TO_LAYOUT_PX, 96.0 / 72.0);
  EXPECT_EQ(print_layout::heading_point_size(2), 13.0);
  EXPECT_EQ(print_layout::heading_point_size(5), print_layout::BODY_POINT_SIZE);
}

}  // namespace
}  // namespace qz
