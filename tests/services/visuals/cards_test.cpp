/*
 * Draws pictogram and risk visuals through the shared fixture's recorder and compares what was
 * painted with geometry, colours and texts worked out by hand. A table of rows becomes a visual,
 * the visual becomes a list of painted shapes in drawing order, and each check first narrows that
 * list to one kind of shape. Text order and shape indices therefore matter as much as positions.
 * Heights are asked of the renderers directly, without drawing anything.
 */
#include "services/visuals/fixture.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace document_visuals::detail;
using test::PaintedShape;

class CardTest : public ::testing::Test {
 protected:
  std::vector<PaintedShape> people(const QList<QStringList>& Rows) const {
    return test::record(test::visual(QStringLiteral("pictogram"), Rows), Theme);
  }
  // Counts the heads painted in the highlight colour for a one-row table; heads in any other
  // colour are skipped. Bodies are not looked at here, as the worked geometry test already ties
  // their colour to the heads.
  int filled(const QString& Count) const {
    int N = 0;
    for (const PaintedShape& Head : test::only(people({{Count, "s"}}), PaintedShape::Ellipse)) {
      if (Head.Brush.color() == test::hex("#f2a33a")) ++N;
    }
    return N;
  }
  std::vector<PaintedShape> cards(const std::vector<PaintedShape>& Shapes) const {
    return test::only(Shapes, PaintedShape::Path);
  }

  ThemeDefinition Theme = test::dejavu_theme();
};

TEST_F(CardTest, PeopleDiagramWorkedGeometry) {
  const std::vector<PaintedShape> Shapes = people({{"7", "of girls finish school"}, {"9", "ignored"}});
  const std::vector<PaintedShape> Heads = test::only(Shapes, PaintedShape::Ellipse);
  const std::vector<PaintedShape> Bodies = test::only(Shapes, PaintedShape::Path);
  ASSERT_EQ(Heads.size(), 10u);
  ASSERT_EQ(Bodies.size(), 10u);
  for (int I = 0; I < 10; ++I) {
    // Figures stand 30 apart with the first centred at 15, so the last one is centred at 285. A
    // head is 16 wide and a body 22, hence the offsets of 8 and 11 from the same centre.
    const double X = 15 + 30 * I;
    EXPECT_TRUE(test::near(Heads[I].Box, QRectF(X - 8, 19, 16, 16))) << I;
    EXPECT_TRUE(test::near(Bodies[I].Box, QRectF(X - 11, 39, 22, 28))) << I;
    const QColor Expected = I < 7 ? test::hex("#f2a33a") : test::hex("#cfd6e1");
    EXPECT_EQ(Heads[I].Brush.color(), Expected) << I;
    EXPECT_EQ(Bodies[I].Brush.color(), Expected) << I;
  }
  // Two texts in all show that the second row is neither drawn nor added to the caption.
  EXPECT_EQ(test::strings(Shapes), (QStringList{"7 in 10", "of girls finish school"}));
  const PaintedShape* Headline = test::find_text(Shapes, QStringLiteral("7 in 10"));
  EXPECT_EQ(Headline->Origin.x(), 325);
  EXPECT_EQ(Headline->Color, test::hex("#f2a33a").darker(130));
  EXPECT_EQ(Headline->Font.pixelSize(), 27);
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("of girls finish school"))->Color, test::hex("#1f2733"));
  EXPECT_EQ(PictogramRenderer().height(test::visual(QStringLiteral("pictogram"))), 108);
  // A title adds 24 to the height: 108 becomes 132.
  EXPECT_EQ(PictogramRenderer().height(test::visual(QStringLiteral("pictogram"), {}, QStringLiteral("Reach"))), 132);
}

TEST_F(CardTest, PeopleCountRoundsHalfToEvenAndClamps) {
  const std::pair<QString, int> Cases[] = {
      {"7", 7},   {"70%", 10}, {"-3", 0},   {"7 in 10", 7}, {"6.5", 6},  {"7.5", 8},
      {"6.51", 7}, {"6,5", 10}, {"0.5", 0}, {"words", 0},   {QString(400, QLatin1Char('9')), 10},
      {QStringLiteral("-") + QString(400, QLatin1Char('9')), 0},
  };
  for (const auto& [Count, Filled] : Cases) EXPECT_EQ(filled(Count), Filled) << Count.toStdString();
  // No row, a row without cells and a row without a caption each leave the headline as the sole
  // text.
  EXPECT_EQ(test::strings(people({})), QStringList{"0 in 10"});
  EXPECT_EQ(test::strings(people({{}})), QStringList{"0 in 10"});
  EXPECT_EQ(test::strings(people({{"3"}})), QStringList{"3 in 10"});
}

TEST_F(CardTest, RiskCardsColouredByLevel) {
  const std::vector<PaintedShape> Shapes = test::record(
      test::visual(QStringLiteral("risk"), {{"High", "Floods", "Raised stores"}, {"Medium", "Staff leave", "Cover"}, {"Low", "Fees", "Budget"}}),
      Theme);
  const std::vector<PaintedShape> Cards = cards(Shapes);
  const std::vector<PaintedShape> Bars = test::only(Shapes, PaintedShape::Rect);
  ASSERT_EQ(Cards.size(), 3u);
  ASSERT_EQ(Bars.size(), 3u);
  const char* Colours[] = {"#c0392b", "#d68910", "#2e8b57"};
  for (int I = 0; I < 3; ++I) {
    // Three cards share a width of 578 with gaps of 10: (578 - 2 * 10) / 3 = 186, so each card
    // starts 196 after the one before.
    EXPECT_TRUE(test::near(Cards[I].Box, QRectF(1 + I * 196, 1, 186, 116))) << I;
    QColor Tint = test::hex(Colours[I]);
    // The card is filled with a faint tint of the level colour, while the bar along its top edge,
    // 4 high, carries the same colour at full strength.
    Tint.setAlphaF(0.09);
    EXPECT_EQ(Cards[I].Brush.color(), Tint) << I;
    EXPECT_TRUE(test::near(Bars[I].Box, QRectF(1 + I * 196, 1, 186, 4))) << I;
    EXPECT_EQ(Bars[I].Color, test::hex(Colours[I])) << I;
  }
  EXPECT_EQ(test::strings(Shapes), (QStringList{"HIGH", "Floods", "Raised stores", "MEDIUM", "Staff leave", "Cover", "LOW",
                                                "Fees", "Budget"}));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("HIGH"))->Color, test::hex("#c0392b").darker(110));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Floods"))->Color, test::hex("#1f2733"));
  EXPECT_EQ(test::find_text(Shapes, QStringLiteral("Budget"))->Color, test::hex("#5a6576"));
  EXPECT_EQ(RiskRenderer().height(test::visual(QStringLiteral("risk"))), 118);
  EXPECT_EQ(RiskRenderer().height(test::visual(QStringLiteral("risk"), {}, QStringLiteral("Risks"))), 142);
}

// Blanks around the level and its case are ignored, but the rest must be the whole word: "Med",
// "High risk" and "Moderate" fall back to the neutral grey. The level is still written in capitals
// as it was given.
TEST_F(CardTest, RiskLevelsMatchWholeWordsIgnoringCaseOnly) {
  const std::pair<QString, std::pair<const char*, const char*>> Cases[] = {
      {"HIGH", {"#c0392b", "HIGH"}},     {" high ", {"#c0392b", "HIGH"}},       {"Med", {"#5a6576", "MED"}},
      {"High risk", {"#5a6576", "HIGH RISK"}}, {"Moderate", {"#5a6576", "MODERATE"}}, {"low", {"#2e8b57", "LOW"}},
  };
  for (const auto& [Level, Expected] : Cases) {
    const std::vector<PaintedShape> Shapes = test::record(test::visual(QStringLiteral("risk"), {{Level, "r"}}), Theme);
    EXPECT_EQ(test::only(Shapes, PaintedShape::Rect)[0].Color, test::hex(Expected.first)) << Level.toStdString();
    EXPECT_EQ(test::strings(Shapes).first(), QLatin1String(Expected.second));
  }
  QList<QStringList> Six;
  for (int I = 0; I < 6; ++I) Six.append({QStringLiteral("low"), QStringLiteral("r%1").arg(I)});
  // A row holding nothing but white space is put among the first rows. Seven rows go in and four
  // cards come out.
  Six.insert(1, {QStringLiteral(" "), QString(), QStringLiteral("\t")});
  std::vector<PaintedShape> Cards = cards(test::record(test::visual(QStringLiteral("risk"), Six), Theme));
  ASSERT_EQ(Cards.size(), 4u);
  // With four cards the width is (578 - 3 * 10) / 4 = 137, and the second card starts 137 + 10 =
  // 147 after the first.
  EXPECT_NEAR(Cards[3].Box.width(), 137, 1e-9);
  EXPECT_NEAR(Cards[1].Box.left(), 1 + 147, 1e-9);

  const std::vector<PaintedShape> MitigationOnly =
      test::record(test::visual(QStringLiteral("risk"), {{"", "", "Insure the stores"}}), Theme);
  // Empty cells paint no text at all, and an empty level takes the neutral colour.
  EXPECT_EQ(test::strings(MitigationOnly), QStringList{"Insure the stores"});
  EXPECT_EQ(test::only(MitigationOnly, PaintedShape::Rect)[0].Color, test::hex("#5a6576"));
  const std::vector<PaintedShape> None = test::record(test::visual(QStringLiteral("risk")), Theme);
  EXPECT_TRUE(test::texts(None).empty());
  // Without rows there is still an empty card, and it spans the full 578.
  EXPECT_TRUE(test::near(cards(None)[0].Box, QRectF(1, 1, 578, 116)));
}

}  // namespace
}  // namespace qz
