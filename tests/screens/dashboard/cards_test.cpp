/*
 * Builds the dashboard cards from fixed sample rows and checks the texts, glyphs, accessible names
 * and signals they produce. Many checks read a card's layout as a flat list of label texts, and
 * presses are sent straight to a row widget. A row is a plain struct, and its optional id decides
 * whether a press on it is reported. Setting rows replaces those set before, which some tests
 * check by filling a card twice. The last test only takes pictures for people to look at.
 */
#include "screens/dashboard/cards.h"

#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "widgets/motion.h"

namespace qz {
namespace {

namespace dc = dashboard_cards;

QString u8(const char* T) { return QString::fromUtf8(T); }
QString color(const char* Token) { return theme::COLORS().at(u8(Token)); }

// The words a tooltip shows: the toolkit reads a tip that looks like markup as rich text.
QString shown_tooltip(const QString& Tip) {
  // A tip taken as plain text is returned untouched; otherwise the document drops the tags and
  // decodes entities, as the toolkit's own tip would.
  if (!Qt::mightBeRichText(Tip)) return Tip;
  QTextDocument Document;
  Document.setHtml(Tip);
  return Document.toPlainText();
}

// Sends a press without a release, so a widget that waits for the release would not react. It goes
// directly to W, even if W is not on the screen.
void press(QWidget* W, Qt::MouseButton Button = Qt::LeftButton) {
  QMouseEvent Event(QEvent::MouseButtonPress, QPointF(3, 3), W->mapToGlobal(QPointF(3, 3)), Button, Button,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(W, &Event);
}

// The texts of every label in Layout, at every depth, in order.
QStringList texts(QLayout* Layout) {
  QStringList Out;
  for (int I = 0; I < Layout->count(); ++I) {
    // A layout item holds a widget, a nested layout or a spacer. Labels are taken first, other
    // widgets are entered only through their own layout, and spacers add nothing.
    QLayoutItem* Item = Layout->itemAt(I);
    if (auto* L = qobject_cast<QLabel*>(Item->widget())) Out << L->text();
    else if (Item->widget() && Item->widget()->layout()) Out << texts(Item->widget()->layout());
    else if (Item->layout()) Out << texts(Item->layout());
  }
  return Out;
}

// A row with no id stands for a call that cannot be opened. Readiness is fixed at 40, which the
// progress bar check relies on.
DeadlineRow deadline(std::optional<qint64> Id, const QString& Donor, const QString& Days, const QString& Date,
                     const QString& Amount = "USD 50,000") {
  DeadlineRow R;
  R.CallId = Id;
  R.DonorName = Donor;
  R.Title = "Clean water call";
  R.DeadlineText = Days;
  R.DeadlineDateText = Date;
  R.ReadinessPercent = 40;
  R.ReadinessText = "40% of the checklist answered";
  R.AmountText = Amount;
  return R;
}

ProposalRow proposal(std::optional<qint64> Id, const QString& Title, const QString& Kind = "warning") {
  ProposalRow R;
  R.ProposalId = Id;
  R.Title = Title;
  R.DonorName = "Rotary";
  R.UpdatedText = "Yesterday";
  R.StatusLabel = "Draft";
  R.StatusKind = Kind;
  return R;
}

void shoot(QWidget& W, const QString& Name) { test::grab_for_review(W, QStringLiteral("card_"), Name); }

class CardsTest : public ::testing::Test {
 protected:
  // Reduced motion is forced on so that card checks do not depend on animations. The setting is
  // static, and nullopt in TearDown() takes the override away again.
  void SetUp() override { MotionFactory::set_reduced_motion(true); }
  void TearDown() override { MotionFactory::set_reduced_motion(std::nullopt); }
};

TEST_F(CardsTest, KindsGiveColoursGlyphsAndPills) {
  EXPECT_EQ(dc::kind_colors("ok"), std::make_pair(color("success"), color("success_soft")));
  for (const char* Other : {"", "urgent"})
    EXPECT_EQ(dc::kind_colors(Other), std::make_pair(color("text_muted"), color("surface_alt")));
  // An unknown kind gets no glyph, and an empty text leaves the glyph alone without a trailing
  // space. The accessible name gives the status in words and has no glyph.
  const struct {
    const char* Text;
    const char* Kind;
    const char* Shown;
    const char* Name;
  } Cases[] = {{"Draft", "warning", "◐ Draft", "Status: Draft"},
               {"Draft", "urgent", "Draft", "Status: Draft"},
               {"", "ok", "✓", "Status: "}};
  for (const auto& C : Cases) {
    std::unique_ptr<QLabel> Pill(dc::make_pill(u8(C.Text), u8(C.Kind)));
    EXPECT_EQ(Pill->text(), u8(C.Shown));
    EXPECT_EQ(Pill->accessibleName(), u8(C.Name));
    EXPECT_TRUE(Pill->font().bold());
  }
  std::unique_ptr<QLabel> Plain(dc::make_label("x"));
  EXPECT_FALSE(Plain->font().bold());
  EXPECT_FALSE(Plain->wordWrap());
  EXPECT_EQ(Plain->font().pixelSize(), FontManager::size("medium"));
}

TEST_F(CardsTest, CardBandAndClearLayout) {
  // The action button needs the header, and without a title there is no header, so the "Open"
  // given here makes no button. Code that uses action_button must allow for null.
  Card Bare({}, "Open");
  EXPECT_EQ(Bare.action_button, nullptr);
  EXPECT_EQ(Bare.findChild<QFrame*>("DashboardCardHeader"), nullptr);
  Card Titled("Title");
  EXPECT_NE(Titled.findChild<QFrame*>("DashboardCardHeader"), nullptr);
  EXPECT_EQ(Titled.action_button, nullptr);
  Card Full("Title", "Open");
  ASSERT_NE(Full.action_button, nullptr);

  QWidget Host;
  auto* Outer = new QVBoxLayout(&Host);
  auto* Inner = new QHBoxLayout();
  auto* Deep = new QLabel("deep");
  Inner->addWidget(Deep);
  Outer->addLayout(Inner);
  Outer->addWidget(new QLabel("top"));
  Outer->addStretch(1);
  // Clearing must reach the label inside the nested layout and detach it at once. The test reads
  // Deep afterwards, so clear_layout() may not destroy the widget on the spot; a deferred deletion
  // would do.
  dc::clear_layout(Outer);
  EXPECT_EQ(Outer->count(), 0);
  EXPECT_EQ(Deep->parent(), nullptr);
  dc::clear_layout(Outer);
}

TEST_F(CardsTest, HeroShowsEitherListAndReportsPressedRows) {
  HeroCard Hero;
  std::vector<std::pair<QString, int>> Activated;
  qz::connect(&Hero, &HeroCard::RowActivated, &Hero, [&](const QString& K, int Id) { Activated.emplace_back(K, Id); });
  Hero.show_deadlines({});
  EXPECT_EQ(Hero.eyebrow()->text(), "Closing soon");
  EXPECT_EQ(Hero.title()->text(), "No open calls");
  EXPECT_EQ(texts(Hero.rows_host()), QStringList({"Import a call in Call Intake and it will appear here."}));
  Hero.show_deadlines({deadline(5, "UNICEF", "Closes today", "3 Mar 2026"), deadline(std::nullopt, "", "9 days left", "", "")});
  // The headline comes from the first row, with the day text put in lower case after the dash.
  EXPECT_EQ(Hero.title()->text(), QString::fromUtf8("UNICEF \u2014 closes today, closes 3 Mar 2026"));
  ASSERT_EQ(Hero.rows_host()->count(), 2);
  QWidget* First = Hero.rows_host()->itemAt(0)->widget();
  QWidget* Second = Hero.rows_host()->itemAt(1)->widget();
  EXPECT_EQ(First->accessibleName(), "UNICEF, Clean water call, Closes today, closes 3 Mar 2026");
  EXPECT_EQ(Second->accessibleName(), ", Clean water call, 9 days left");
  EXPECT_EQ(texts(First->layout()), QStringList({"UNICEF", QString::fromUtf8("Clean water call \u00B7 40% of the checklist answered"),
                                                 "USD 50,000", "3 Mar 2026", "Closes today"}));
  EXPECT_EQ(First->findChild<QProgressBar*>()->value(), 40);
  // The right button activates a row too. The second row has no id and reports nothing, so a
  // single entry, from the first row, is expected.
  press(First, Qt::RightButton);
  press(Second);
  EXPECT_EQ(Activated, (std::vector<std::pair<QString, int>>{{"call", 5}}));
  Hero.show_proposals({proposal(8, "Wells for Kheri", "odd")});
  EXPECT_EQ(Hero.eyebrow()->text(), "Continue where you left off");
  EXPECT_EQ(Hero.title()->text(), "Wells for Kheri");
  EXPECT_EQ(texts(Hero.rows_host()->itemAt(0)->widget()->layout()).last(), "Draft");
  QCoreApplication::processEvents();
  press(Hero.rows_host()->itemAt(0)->widget());
  EXPECT_EQ(Activated.back(), std::make_pair(QString("proposal"), 8));
  Hero.show_proposals({});
  EXPECT_EQ(Hero.title()->text(), "Nothing in progress");
}

TEST_F(CardsTest, RingClampsTruncatesAndSpansClockwise) {
  dc::CompletenessRing Ring;
  EXPECT_TRUE(Ring.accessibleName().isEmpty());
  EXPECT_EQ(Ring.arc_rect(), Ring.rect().adjusted(4, 4, -5, -5));
  // The value is clamped to 0 to 100 and cut to a whole number, then turned into sixteenths of a
  // degree, where a full circle is 5760 and a negative span runs clockwise. For 66.9 the ring
  // keeps 66, and 66 * 5760 / 100 = 3801.6 is cut to give -3801; spanning the full 66.9 would give
  // -3853.
  const struct {
    double Given;
    int Stored, Span;
  } Cases[] = {{42, 42, -2419}, {33, 33, -1900}, {100, 100, -5760}, {0, 0, 0}, {-5, 0, 0}, {150, 100, -5760}, {66.9, 66, -3801}};
  for (const auto& C : Cases) {
    Ring.set_percent(C.Given);
    EXPECT_EQ(Ring.percent(), C.Stored) << C.Given;
    EXPECT_EQ(Ring.span(), C.Span) << C.Given;
  }
  Ring.set_percent(42);
  EXPECT_EQ(Ring.accessibleName(), "Profile 42 percent complete");
  EXPECT_EQ(Ring.toolTip(), "42% complete");
}

TEST_F(CardsTest, CompletenessHidesWhenCompleteAndNamesWhatIsNext) {
  CompletenessCard Card;
  // isVisible() can be true only once the card has been shown, so without this the first check
  // would pass for the wrong reason.
  Card.show();
  // At 100 the card hides even though an item is still listed as missing. At 99 it comes back
  // without another show(), and an empty list then gives the general text.
  Card.set_completeness({100, {"Logo"}});
  EXPECT_FALSE(Card.isVisible());
  Card.set_completeness({99, {}});
  EXPECT_TRUE(Card.isVisible());
  EXPECT_EQ(Card.ring->percent(), 99);
  EXPECT_EQ(Card.missing()->text(), "Almost there");
  Card.set_completeness({42, {"Logo", "Mission"}});
  EXPECT_EQ(Card.missing()->text(), QString::fromUtf8("Next: Logo \u00B7 Mission"));
  Card.set_completeness({42, {"Logo"}});
  EXPECT_EQ(Card.missing()->text(), "Next: Logo");
  int Opened = 0;
  qz::connect(&Card, &CompletenessCard::OpenProfileRequested, &Card, [&] { ++Opened; });
  Card.action_button->click();
  EXPECT_EQ(Opened, 1);
}

TEST_F(CardsTest, ComplianceRowsReplaceEachOther) {
  ComplianceCard Card;
  Card.set_rows({});
  EXPECT_EQ(texts(Card.rows()), QStringList({"Nothing to chase"}));
  const std::vector<ComplianceRow> Rows{{"80G not on file", "Often required", "danger"},
                                        {"Audited accounts", "2024", "ok"},
                                        {"Odd", "kind", "urgent"}};
  Card.set_rows(Rows);
  // The second call must replace the rows: appending would give six.
  Card.set_rows(Rows);
  ASSERT_EQ(Card.rows()->count(), 3);
  QWidget* First = Card.rows()->itemAt(0)->widget();
  EXPECT_EQ(First->accessibleName(), "80G not on file: Often required");
  EXPECT_EQ(texts(First->layout()), QStringList({"✕", "80G not on file", "Often required"}));
  EXPECT_EQ(texts(Card.rows()->itemAt(2)->widget()->layout()).first(), "");
}

TEST_F(CardsTest, RecentProposalsLineUpAndReportPresses) {
  RecentProposalsCard Card;
  Card.set_rows({});
  EXPECT_EQ(texts(Card.rows()), QStringList({QString::fromUtf8("Nothing yet \u2014 your first proposal will appear here.")}));
  ProposalRow WithAmount = proposal(7, "Wells");
  WithAmount.AmountText = "INR 5,00,000";
  Card.set_rows({WithAmount, proposal(std::nullopt, "Loose")});
  Card.set_rows({WithAmount, proposal(std::nullopt, "Loose")});
  // One heading row and two proposals, the same after a second call.
  ASSERT_EQ(Card.rows()->count(), 3);
  EXPECT_EQ(texts(Card.rows()->itemAt(0)->widget()->layout()),
            QStringList({"Proposal", "Donor", "Updated", "Amount", "Status"}));
  EXPECT_EQ(texts(Card.rows()->itemAt(1)->widget()->layout()),
            QStringList({"Wells", "Rotary", "Yesterday", "INR 5,00,000", QString::fromUtf8("◐ Draft")}));
  // A missing amount shows as a dash, leaving no gap in the column.
  EXPECT_EQ(texts(Card.rows()->itemAt(2)->widget()->layout())[3], QString::fromUtf8("\u2014"));
  EXPECT_EQ(Card.rows()->itemAt(1)->widget()->accessibleName(), "Wells, Rotary, updated Yesterday, Draft");
  std::vector<int> Opened;
  qz::connect(&Card, &RecentProposalsCard::ProposalActivated, &Card, [&](int Id) { Opened.push_back(Id); });
  // Here too the right button counts, and the row without an id stays silent.
  press(Card.rows()->itemAt(1)->widget(), Qt::RightButton);
  press(Card.rows()->itemAt(2)->widget());
  EXPECT_EQ(Opened, std::vector<int>({7}));
}

TEST_F(CardsTest, TileElidesItsNameAndMarksTheSelection) {
  OrganizationSummary S{"org-1", "Riverbank Rural Water and Sanitation Development Society of Kheri District",
                        1, 1, 3, "3 days left", "", "weird"};
  OrganizationTile Plain(S, false);
  OrganizationTile Selected(S, true);
  const QFontMetrics Metrics(Plain.name_label->font());
  // The name is cut to a pixel width, 22 less in the selected tile, which also shows a tick. The
  // lower bound of 150 catches a cut that goes too far.
  EXPECT_LE(Metrics.horizontalAdvance(Plain.name_label->text()), 218);
  EXPECT_LE(Metrics.horizontalAdvance(Selected.name_label->text()), 196);
  EXPECT_GT(Metrics.horizontalAdvance(Selected.name_label->text()), 150);
  EXPECT_TRUE(Plain.name_label->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(shown_tooltip(Plain.name_label->toolTip()), S.Name);
  EXPECT_EQ(Selected.accessibleName(), S.Name + ", 1 open call, selected");
  EXPECT_EQ(Plain.accessibleName(), S.Name + ", 1 open call");
  // mid(1) skips the name, whose cut depends on the font. The empty text after it is the tick's
  // label, which is filled in the selected tile.
  const QStringList Lines = texts(Plain.layout());
  EXPECT_EQ(Lines.mid(1), QStringList({"", "Next: 3 days left", QString::fromUtf8("1 open call \u00B7 1 proposal")}));
  EXPECT_EQ(texts(Selected.layout())[1], QString::fromUtf8("✓"));
  OrganizationSummary Short{"org-2", "Riverbank", 0, 0, std::nullopt, "No dated call", "", "neutral"};
  OrganizationTile Fits(Short, false);
  EXPECT_EQ(Fits.name_label->text(), "Riverbank");
  QStringList Clicked;
  qz::connect(&Selected, &OrganizationTile::Clicked, &Selected, [&](const QString& Id) { Clicked << Id; });
  press(&Selected, Qt::RightButton);
  EXPECT_EQ(Clicked, QStringList({"org-1"}));
}

TEST_F(CardsTest, ATileNameThatLooksLikeMarkupReadsAsWritten) {
  // Each name would lose characters if read as rich text: "<b>x</b>" would show as "x". The label
  // must hold the name as written, and the tip must come out the same after the toolkit has read
  // it.
  for (const char* Name : {"<b>x</b>", "R&D <i>T</i>", "A<br>B"}) {
    const OrganizationSummary S{"org-1", Name, 0, 0, std::nullopt, "No dated call", "", "neutral"};
    OrganizationTile Tile(S, false);
    EXPECT_EQ(Tile.name_label->text(), S.Name) << Name;
    EXPECT_EQ(shown_tooltip(Tile.name_label->toolTip()), S.Name) << Name;
  }
}

// Nothing is asserted here. Each card gets a fixed size before it is filled, and each state its
// own picture name.
TEST_F(CardsTest, GalleryOfEveryCard) {
  HeroCard Hero;
  Hero.resize(640, 260);
  Hero.show_deadlines({deadline(1, "UNICEF", "Closes today", "3 Mar 2026"), deadline(2, "Rotary", "9 days left", "9 Mar 2026", ""),
                       deadline(3, "Ford Foundation", "No deadline set", "", "")});
  shoot(Hero, "hero_deadlines");
  Hero.show_proposals({proposal(1, "Wells for Kheri"), proposal(2, "School meals", "ok")});
  shoot(Hero, "hero_resume");
  Hero.show_deadlines({});
  shoot(Hero, "hero_empty");
  // 100 is left out because the card hides itself when complete; 99 with an empty list brings up
  // the "Almost there" text.
  for (int Percent : {0, 42, 99}) {
    CompletenessCard Card;
    Card.resize(320, 150);
    Card.set_completeness({Percent, Percent == 99 ? QStringList() : QStringList({"Logo", "Mission"})});
    shoot(Card, "ring_" + QString::number(Percent));
  }
  ComplianceCard Compliance;
  Compliance.resize(320, 180);
  Compliance.set_rows({{"80G not on file", "Often required", "warning"},
                       {"12A expires", "5 days left", "danger"},
                       {"Audited accounts", "2024", "ok"}});
  shoot(Compliance, "compliance");
  Compliance.set_rows({});
  shoot(Compliance, "compliance_empty");
  RecentProposalsCard Recent;
  Recent.resize(700, 200);
  ProposalRow Sub = proposal(2, "School meals", "ok");
  Sub.StatusLabel = "Submitted";
  Sub.AmountText = "USD 20,000";
  Recent.set_rows({proposal(1, "Wells for Kheri"), Sub});
  shoot(Recent, "recent");
  Recent.set_rows({});
  shoot(Recent, "recent_empty");
  OrganizationTile Tile({"o", "Riverbank Rural Water and Sanitation Development Society", 3, 5, 4, "4 days left",
                         "12 Mar 2026", "danger"},
                        true);
  shoot(Tile, "tile_selected");
  OrganizationTile Other({"__all__", "All organisations", 0, 0, std::nullopt, "No dated call", "", "neutral"}, false);
  shoot(Other, "tile");
}

}  // namespace
}  // namespace qz
