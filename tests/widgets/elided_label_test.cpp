/*
 * Paints an ElidedLabel at chosen widths and compares the recorded text with the full title, the
 * tooltip and the size hints. The label shortens only what it paints; text() keeps the whole
 * title. While the text is cut, the label supplies a tooltip with the full title, unless its owner
 * has set one. Measurements use the same registered font as the label, so the expected widths
 * match the painted ones.
 */
#include "widgets/elided_label.h"

#include "support/fonts.h"
#include "widgets/paint_recorder.h"
#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTextDocument>

namespace qz {
namespace {

const QString LONG_TITLE = QStringLiteral("Community Water Resilience Fund for Smallholder Farmers 2025");

// Turns a tooltip back into the text a user reads: a rich one goes through QTextDocument, which
// resolves tags and entities, and a plain one is returned as it is.
QString shown_text(const QString& Tooltip) {
  if (!Qt::mightBeRichText(Tooltip)) return Tooltip;
  QTextDocument Document;
  Document.setHtml(Tooltip);
  return Document.toPlainText();
}

class ElidedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString Family = test::register_dejavu_fonts();
    ASSERT_FALSE(Family.isEmpty());
    Label.setFont(QFont(Family, 10));
  }
  int advance(const QString& Text) const { return QFontMetrics(Label.font()).horizontalAdvance(Text); }
  // Paints at Width and returns the text painted.
  QString paint_at(int Width) {
    Label.resize(Width, Label.sizeHint().height());
    QString Painted;
    // The tooltip tests call paint_at() before reading toolTip(), since it is at a given width
    // that the text turns out to be cut or whole.
    test::record_painting(Label, &Painted);
    return Painted;
  }

  ElidedLabel Label;
};

TEST_F(ElidedLabelTest, CutsThePaintingOnlyAndOwnsTheTooltipWhileCut) {
  Label.setText(LONG_TITLE);
  const int Full = advance(LONG_TITLE);
  EXPECT_EQ(paint_at(Full + 10), LONG_TITLE);
  EXPECT_TRUE(Label.toolTip().isEmpty());

  const QString Cut = paint_at(Full / 2);
  EXPECT_TRUE(Cut.endsWith(QChar(0x2026))) << Cut.toStdString();
  // The ellipsis is a single QChar, so chopping one character leaves the kept part, which must be
  // the start of the title.
  EXPECT_TRUE(LONG_TITLE.startsWith(Cut.chopped(1)));
  EXPECT_LE(advance(Cut), Full / 2);
  EXPECT_EQ(Label.text(), LONG_TITLE);
  EXPECT_EQ(shown_text(Label.toolTip()), LONG_TITLE);

  // A new long text: the tooltip follows it.
  const QString Other = LONG_TITLE + " (second call)";
  Label.setText(Other);
  paint_at(Full / 2);
  EXPECT_EQ(shown_text(Label.toolTip()), Other);

  // Wide enough again: the label removes its own tooltip.
  paint_at(advance(Other) + 10);
  EXPECT_TRUE(Label.toolTip().isEmpty());
}

TEST_F(ElidedLabelTest, LeavesAnOwnersTooltipAlone) {
  Label.setText(LONG_TITLE);
  Label.setToolTip("Open the call page");
  // Cut, whole and cut again: the owner's tooltip must survive both the step that would add the
  // label's own and the step that would remove it.
  for (int Width : {40, 2000, 40}) {
    paint_at(Width);
    EXPECT_EQ(Label.toolTip(), "Open the call page") << Width;
  }
}

TEST_F(ElidedLabelTest, MarkupInATitleIsShownAsWritten) {
  const QString Title = "<b>R&D</b> grants &amp; <i>more</i> for " + LONG_TITLE;
  Label.setText(Title);
  EXPECT_NE(paint_at(60), Title);
  EXPECT_EQ(shown_text(Label.toolTip()), Title);
  // The title's tags must be escaped in the tooltip; unescaped, Qt would render them as bold and
  // italic.
  EXPECT_FALSE(Label.toolTip().contains("<b>"));
}

TEST_F(ElidedLabelTest, EmptyTextPaintsNothingAndSetsNoTooltip) {
  EXPECT_TRUE(paint_at(100).isEmpty());
  EXPECT_TRUE(Label.toolTip().isEmpty());
}

TEST_F(ElidedLabelTest, OneLineHeightAndNoMinimumWidthInALayout) {
  Label.setText(LONG_TITLE);
  Label.setContentsMargins(2, 3, 4, 5);
  const QFontMetrics Metrics(Label.font());
  // The margins add 2 + 4 = 6 to the width and 3 + 5 = 8 to the height.
  EXPECT_EQ(Label.sizeHint(), QSize(advance(LONG_TITLE) + 6, Metrics.height() + 8));
  EXPECT_EQ(Label.minimumSizeHint(), QSize(0, Metrics.height() + 8));

  QWidget Row;
  auto* Box = new QHBoxLayout(&Row);
  Box->setContentsMargins(0, 0, 0, 0);
  auto* Owned = new ElidedLabel(LONG_TITLE);
  Owned->setFont(Label.font());
  Box->addWidget(Owned);
  // A minimum width of 0 lets the row shrink below the title's length, as the resize to 120 then
  // does.
  EXPECT_EQ(Row.minimumSizeHint().width(), 0);
  Row.resize(120, 200);
  Row.show();
  Box->activate();
  EXPECT_EQ(Owned->width(), 120);
  // The row is 200 high, but the label keeps to one line.
  EXPECT_EQ(Owned->height(), QFontMetrics(Owned->font()).height());
}

TEST_F(ElidedLabelTest, PaintsInTheForegroundColourAtTheAlignedEdge) {
  Label.setText("Short");
  Label.setStyleSheet("QLabel{color:#0a7f3f;}");
  Label.setAlignment(Qt::AlignRight);
  Label.resize(300, 40);
  const std::vector<test::PaintedShape> Painted = test::record_painting(Label);
  ASSERT_FALSE(Painted.empty());
  const test::PaintedShape& Text = Painted.front();
  ASSERT_EQ(Text.Shape, test::PaintedShape::Text);
  EXPECT_EQ(Text.Color, QColor("#0a7f3f"));
  const QFontMetrics Metrics(Label.font());
  // QRect::right() is the last pixel inside, so 1 is added to get the edge. At 300 wide without
  // margins that is 299 + 1 = 300, where the text must end.
  EXPECT_NEAR(Text.Origin.x() + advance("Short"), Label.contentsRect().right() + 1, 1.0);
  // The origin is the baseline of a vertically centred line: with a line height of 16 and an
  // ascent of 12 it would be (40 - 16) / 2 + 12 = 24.
  EXPECT_NEAR(Text.Origin.y(), (40 - Metrics.height()) / 2.0 + Metrics.ascent(), 1.0);
}

}  // namespace
}  // namespace qz
