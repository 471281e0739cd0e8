/*
 * Drives real ProfileCard widgets and clear_layout through their public calls, then compares style
 * sheets, texts, margins, signals and painted pixels with values built from the theme and palette
 * tables. Every test builds widgets, so a QApplication must exist before any of them runs. Each
 * test starts from its own card, so no fold, border or badge state carries over between tests.
 * Mouse input is sent synchronously and can be checked at once, while the freeing of removed
 * widgets shows only after events have been processed.
 */
#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace qz {
namespace {

using widgets_common::PALETTE;

// c reads the theme table and p the card palette. The tables are separate even where a key is
// shared: "accent" goes through c for the button's hover colour and through p for the editing
// border, so swapping the helpers checks a different entry.
QString c(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }
QString p(const char* Key) { return PALETTE().at(QString::fromLatin1(Key)); }

// The result is compared as a whole string, so spacing and property order count. A width of 2
// gives "border:2px solid" followed by the colour, on the same panel background and 12px radius.
QString border_sheet(int Width, const QString& Colour) {
  return QStringLiteral("ProfileCard{background-color:%1; border:%2px solid %3; border-radius:12px;}")
      .arg(p("panel"))
      .arg(Width)
      .arg(Colour);
}

// Records every CollapsedChanged of one card.
struct FoldLog {
  // The lambda keeps the address of this log, so a copy would record nothing and the log must stay
  // alive while the card can still emit.
  explicit FoldLog(ProfileCard& Card) {
    qz::connect(&Card, &ProfileCard::CollapsedChanged, &Card,
                [this](const QString& Key, bool IsCollapsed) { Seen.emplace_back(Key, IsCollapsed); });
  }
  std::vector<std::pair<QString, bool>> Seen;
};

// Sends a release with no press before it, at a point 4px inside the target. The held-buttons
// argument is NoButton because the released button is no longer down. sendEvent returns after
// delivery and does not take the event, so it can live on the stack.
void release_on(QWidget* Target, Qt::MouseButton Button) {
  QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(4, 4), Target->mapToGlobal(QPointF(4, 4)), Button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(Target, &Release);
}

TEST(ProfileCardTest, NewCardIsUnfoldedWithTheNeutralBorderAndNothingShown) {
  ProfileCard Card(QStringLiteral("Team & Board"));
  EXPECT_EQ(Card.key(), QStringLiteral("Team & Board"));
  // Qt style sheet type selectors match the meta-object class name, so the ProfileCard rule
  // depends on this exact text; a namespace prefix would stop it matching.
  EXPECT_EQ(Card.metaObject()->className(), QByteArray("ProfileCard"));
  EXPECT_EQ(Card.styleSheet(), border_sheet(1, p("border")));
  EXPECT_EQ(Card.collapse_button->text(), QStringLiteral("▾"));
  EXPECT_EQ(Card.collapse_button->toolTip(), QStringLiteral("Collapse this card"));
  EXPECT_EQ(Card.collapse_button->accessibleName(), QStringLiteral("Collapse Team & Board"));
  EXPECT_EQ(Card.minimumWidth(), widgets_common::CARD_MIN_WIDTH);
  EXPECT_FALSE(Card.is_collapsed());
  EXPECT_FALSE(Card.is_filled());
  EXPECT_TRUE(Card.gain_label->isHidden());
  EXPECT_TRUE(Card.badge_label->isHidden());
  EXPECT_TRUE(Card.footer_label->isHidden());
  // arg binds tighter than +, so it fills only the middle literal, and the colours are joined by
  // concatenation. A medium size of 14 would give 16px.
  EXPECT_EQ(Card.collapse_button->styleSheet(),
            QStringLiteral("QToolButton{border:none; background:transparent; color:") + p("muted") +
                QStringLiteral("; font-size:%1px; font-weight:700; padding:0px;}QToolButton:hover{color:")
                    .arg(font_manager::FONTS().at(QStringLiteral("medium")) + 2) +
                c("accent") + QStringLiteral(";}QToolButton:focus{border:2px solid ") + c("focus_ring") +
                QStringLiteral("; border-radius:4px;}"));
}

TEST(ProfileCardTest, BorderFollowsHighlightThenEditingThenCompleteness) {
  struct Case {
    bool IsHighlight, IsEditing, IsComplete;
    int Width;
    QString Colour;
  };
  // Each row adds a state that outranks the one before: complete alone gives success, editing over
  // complete gives the palette accent, and highlight over both gives accent_alt. The last row
  // shows that highlight needs neither of the others.
  const std::vector<Case> Cases = {
      {false, false, false, 1, p("border")},     {false, false, true, 2, c("success")},
      {false, true, true, 2, p("accent")},       {true, true, true, 2, c("accent_alt")},
      {true, false, false, 2, c("accent_alt")},
  };
  for (const Case& Each : Cases) {
    // set_highlight_border takes no argument to switch it off, so a shared card would carry the
    // highlight into later rows.
    ProfileCard Card(QStringLiteral("Financials"));
    if (Each.IsHighlight) Card.set_highlight_border();
    Card.set_editing_style(Each.IsEditing);
    Card.set_complete(Each.IsComplete);
    EXPECT_EQ(Card.styleSheet(), border_sheet(Each.Width, Each.Colour))
        << Each.IsHighlight << Each.IsEditing << Each.IsComplete;
    // Completeness is kept even when its colour is outranked: the row with all three flags paints
    // accent_alt yet still counts as filled.
    EXPECT_EQ(Card.is_filled(), Each.IsComplete);
  }
  ProfileCard Card(QStringLiteral("Financials"));
  Card.set_complete(true);
  Card.set_complete(false);
  EXPECT_EQ(Card.styleSheet(), border_sheet(1, p("border")));
}

TEST(ProfileCardTest, TheBorderReallyPaints) {
  struct Case {
    bool IsComplete;
    int Inset;  // a pixel inside the border's width, at mid-height of the left edge
    QString Colour;
  };
  // Column 0 is the whole of a 1px border; column 1 is the inner half of a 2px one, so a border
  // painted too thin fails there. Row 100 of 200 stays clear of the rounded corners.
  for (const Case& Each : {Case{false, 0, p("border")}, Case{true, 1, c("success")}}) {
    ProfileCard Card(QStringLiteral("Gallery"));
    Card.set_complete(Each.IsComplete);
    Card.resize(320, 200);
    // grab renders the card without showing it. QColor::name gives lowercase "#rrggbb", so the
    // table entries must use that form to compare equal.
    const QImage Image = Card.grab().toImage();
    EXPECT_EQ(Image.pixelColor(Each.Inset, 100).name(), Each.Colour) << Each.IsComplete;
    EXPECT_EQ(Image.pixelColor(160, 150).name(), p("panel"));
  }
}

TEST(ProfileCardTest, FoldingEmitsOnlyOnARealChangeAndNeverFoldsAnEditedCard) {
  ProfileCard Card(QStringLiteral("Mission"));
  FoldLog Log(Card);
  // Of these three calls only the second changes the state, so the log holds a single entry.
  Card.set_collapsed(false);
  Card.set_collapsed(true);
  Card.set_collapsed(true);
  EXPECT_EQ(Log.Seen, (std::vector<std::pair<QString, bool>>{{QStringLiteral("Mission"), true}}));
  EXPECT_EQ(Card.collapse_button->text(), QStringLiteral("▸"));
  EXPECT_EQ(Card.collapse_button->accessibleName(), QStringLiteral("Expand Mission"));
  // Maximum stops a layout from stretching the folded card beyond its size hint.
  EXPECT_EQ(Card.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
  EXPECT_EQ(Card.layout()->contentsMargins().bottom(), 0);

  // Editing opens the folded card and keeps it open.
  Card.set_editing_style(true);
  EXPECT_FALSE(Card.is_collapsed());
  EXPECT_EQ(Card.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
  EXPECT_EQ(Card.layout()->contentsMargins().bottom(), widgets_common::CARD_BOTTOM_PADDING_PX);
  Card.set_collapsed(true);
  release_on(Card.title_label, Qt::LeftButton);
  EXPECT_FALSE(Card.is_collapsed());
  // The second entry is the unfolding done by set_editing_style. The refused set_collapsed and the
  // header release added none.
  EXPECT_EQ(Log.Seen.size(), 2u);
  // Leaving editing does not bring back the earlier fold.
  Card.set_editing_style(false);
  EXPECT_FALSE(Card.is_collapsed());
  EXPECT_EQ(Card.styleSheet(), border_sheet(1, p("border")));
}

TEST(ProfileCardTest, HeaderLeftReleaseTogglesOnceAndOtherButtonsDoNothing) {
  ProfileCard Card(QStringLiteral("Geography"));
  Card.resize(320, 200);
  Card.show();
  FoldLog Log(Card);
  QWidget* Header = Card.findChild<QFrame*>(QStringLiteral("ProfileCardHeader"));
  ASSERT_NE(Header, nullptr);
  release_on(Header, Qt::RightButton);
  release_on(Header, Qt::MiddleButton);
  EXPECT_TRUE(Log.Seen.empty());
  release_on(Header, Qt::LeftButton);
  // A release handled twice would fold and unfold again, leaving the card open here.
  EXPECT_TRUE(Card.is_collapsed());
  Card.collapse_button->click();
  EXPECT_FALSE(Card.is_collapsed());
  EXPECT_EQ(Log.Seen.size(), 2u);
}

TEST(ProfileCardTest, GainPillBadgeAndFooter) {
  ProfileCard Card(QStringLiteral("Team & Board"));
  Card.set_completeness_gain(8, QStringList{QStringLiteral("Mission"), QStringLiteral("Vision")});
  // The card is never shown in this test, so isVisible would be false whatever the label's state;
  // isHidden reports the label's own flag.
  EXPECT_FALSE(Card.gain_label->isHidden());
  EXPECT_EQ(Card.gain_label->text(), QStringLiteral("+8%"));
  EXPECT_EQ(Card.gain_label->toolTip(),
            QStringLiteral("Complete this card to raise profile completeness by 8%\nMissing: Mission, Vision"));
  // Without a list the tooltip is rebuilt with no "Missing" line, so the earlier names do not
  // linger.
  Card.set_completeness_gain(8);
  EXPECT_EQ(Card.gain_label->toolTip(), QStringLiteral("Complete this card to raise profile completeness by 8%"));
  // Zero and negative gains hide the pill and clear its tooltip, even when missing names are
  // passed.
  for (const int Gain : {0, -3}) {
    Card.set_completeness_gain(Gain, QStringList{QStringLiteral("Mission")});
    EXPECT_TRUE(Card.gain_label->isHidden());
    EXPECT_TRUE(Card.gain_label->toolTip().isEmpty());
  }

  Card.set_complete_badge(true);
  EXPECT_EQ(Card.badge_label->text(), QStringLiteral("✔"));
  EXPECT_FALSE(Card.badge_label->isHidden());
  // Showing the badge also marks the card as filled, without a call to set_complete.
  EXPECT_TRUE(Card.is_filled());
  Card.set_complete_badge(false);
  EXPECT_TRUE(Card.badge_label->isHidden());

  const int Small = font_manager::FONTS().at(QStringLiteral("small"));
  Card.set_footer(QStringLiteral("Audit report missing"), true);
  EXPECT_FALSE(Card.footer_label->isHidden());
  EXPECT_EQ(Card.footer_label->styleSheet(), QStringLiteral("color:%1; font-size:%2px;").arg(p("danger")).arg(Small));
  Card.set_footer(QStringLiteral("✨ used in Team section"));
  EXPECT_EQ(Card.footer_label->styleSheet(),
            QStringLiteral("color:%1; font-size:%2px;").arg(c("accent_alt")).arg(Small));
  Card.set_footer(QString());
  EXPECT_TRUE(Card.footer_label->isHidden());
}

TEST(ProfileCardTest, ReplacedHeaderActionsAreGivenUpAndFreedUnlessPlacedAgain) {
  auto Card = std::make_unique<ProfileCard>(QStringLiteral("Mission"));
  // QPointer turns null when its widget is destroyed, which lets the test tell a freed button from
  // a detached one.
  QPointer<QPushButton> Edit = new QPushButton(QStringLiteral("✏️ Edit"));
  QPointer<QPushButton> Kept = new QPushButton(QStringLiteral("Kept"));
  Card->set_header_actions({Edit.data(), Kept.data()});
  EXPECT_EQ(Edit->parentWidget()->window(), Card.get());
  auto* Save = new QPushButton(QStringLiteral("💾 Save"));
  auto* Cancel = new QPushButton(QStringLiteral("✖ Cancel"));
  Card->set_header_actions({Save, Cancel});
  // Replaced buttons lose their parent at once but are still alive here, which leaves the caller
  // time to place them elsewhere before events run.
  EXPECT_EQ(Edit->parent(), nullptr);
  EXPECT_EQ(Kept->parent(), nullptr);
  QWidget Elsewhere;
  // Having a parent again is what spares Kept. Elsewhere now owns it and deletes it at the end of
  // the test.
  Kept->setParent(&Elsewhere);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Edit.isNull());
  ASSERT_FALSE(Kept.isNull());
  // Save then Cancel, at the right of the header.
  Card->resize(420, 200);
  // Positions are meaningful only once the layout has run, so the card is shown and events are
  // processed before x is compared.
  Card->show();
  QCoreApplication::processEvents();
  EXPECT_GT(Save->x(), Card->title_label->x() + Card->title_label->width());
  EXPECT_LT(Save->x(), Cancel->x());
}

TEST(ClearLayoutTest, EmptiesNestedLayoutsAndDetachesEveryWidget) {
  QWidget Host;
  auto* Outer = new QVBoxLayout(&Host);
  auto* Label = new QLabel(QStringLiteral("a"));
  Outer->addWidget(Label);
  auto* Nested = new QHBoxLayout();
  auto* One = new QPushButton(QStringLiteral("1"));
  auto* Two = new QPushButton(QStringLiteral("2"));
  Nested->addWidget(One);
  Nested->addWidget(Two);
  Outer->addLayout(Nested);
  Outer->addStretch(1);
  QPointer<QLabel> Reused(Label);
  QPointer<QPushButton> Gone(One);

  widgets_common::clear_layout(Outer);
  // Zero means the nested layout and the stretch were removed too, not just the label.
  EXPECT_EQ(Outer->count(), 0);
  EXPECT_EQ(Label->parent(), nullptr);
  EXPECT_EQ(One->parent(), nullptr);
  EXPECT_EQ(Two->parent(), nullptr);
  // Placing the label before events are processed saves it, while One, left without a parent, is
  // freed in the next step.
  Outer->addWidget(Label);  // a caller may place one again
  QCoreApplication::processEvents();
  EXPECT_FALSE(Reused.isNull());
  EXPECT_TRUE(Gone.isNull());
}

}  // namespace
}  // namespace qz
