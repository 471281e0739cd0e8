/*
 * Checks that a swap object changes a target button's icon as the pointer enters and leaves a
 * source widget, which may be the target itself. Events are sent by hand, and the icon on show is
 * recognised by its cache key, not its pixels. The swaps are direct children of the source, so
 * they can be counted there and are deleted with it.
 */
#include "widgets/hover_icon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace qz {
namespace {

using hover_icon::install_hover_icon;

QIcon solid(Qt::GlobalColor Colour) {
  QPixmap Pixmap(8, 8);
  Pixmap.fill(Colour);
  return QIcon(Pixmap);
}

// Which of the two icons a button shows, by their cache keys.
struct Icons {
  // Copies of a QIcon share its cache key, while each call of solid() makes a new one, so a
  // button's copy can be matched to its origin.
  QIcon Rest = solid(Qt::gray);
  QIcon Hover = solid(Qt::black);
  const char* shown(const QAbstractButton& B) const {
    if (B.icon().cacheKey() == Rest.cacheKey()) return "rest";
    if (B.icon().cacheKey() == Hover.cacheKey()) return "hover";
    return "other";
  }
};

void send(QWidget& W, QEvent::Type Type) {
  QEvent Event(Type);
  QApplication::sendEvent(&W, &Event);
}

int swaps_of(QWidget& Source) { return int(Source.findChildren<HoverIconSwap*>(Qt::FindDirectChildrenOnly).size()); }

TEST(HoverIconSwapTest, FollowsThePointerOverTheEnabledSource) {
  const Icons I;
  QPushButton Label(QStringLiteral("Budget"));
  QToolButton Glyph;
  install_hover_icon(&Label, &Glyph, I.Rest, I.Hover);
  EXPECT_STREQ(I.shown(Glyph), "rest");
  send(Label, QEvent::Enter);
  EXPECT_STREQ(I.shown(Glyph), "hover");
  // Another icon set meanwhile stays until the next change of state.
  Glyph.setIcon(solid(Qt::red));
  // The source is already hovered, so this second enter changes nothing and the red icon stays.
  send(Label, QEvent::Enter);
  EXPECT_STREQ(I.shown(Glyph), "other");
  send(Label, QEvent::Leave);
  EXPECT_STREQ(I.shown(Glyph), "rest");

  const struct {
    const char* Case;
    QEvent::Type Then;
  } Ends[] = {{"leave", QEvent::Leave}, {"hide", QEvent::Hide}};
  for (const auto& End : Ends) {
    send(Label, QEvent::Enter);
    send(Label, End.Then);
    EXPECT_STREQ(I.shown(Glyph), "rest") << End.Case;
  }

  send(Label, QEvent::Enter);
  // Disabling ends the hover without a leave event, and an enter sent while disabled is ignored.
  Label.setEnabled(false);
  EXPECT_STREQ(I.shown(Glyph), "rest");
  send(Label, QEvent::Enter);
  EXPECT_STREQ(I.shown(Glyph), "rest");
  Label.setEnabled(true);
  EXPECT_STREQ(I.shown(Glyph), "rest");  // until the pointer enters again
  send(Label, QEvent::Enter);
  EXPECT_STREQ(I.shown(Glyph), "hover");
}

TEST(HoverIconSwapTest, ReinstallingReplacesOnlyTheSamePair) {
  const Icons I;
  QPushButton Source(QStringLiteral("Export"));
  QPushButton Second(QStringLiteral("Other"));
  QToolButton A, B;
  install_hover_icon(&Source, &Source, I.Rest, I.Hover);
  install_hover_icon(&Source, &A, I.Rest, I.Hover);
  install_hover_icon(&Source, &B, I.Rest, I.Hover);
  install_hover_icon(&Second, &A, I.Rest, I.Hover);
  send(Source, QEvent::Enter);
  EXPECT_STREQ(I.shown(A), "hover");
  // Replaces the swap for Source and A: the count stays at 3 (Source, A and B) instead of growing
  // to 4. The new swap starts at rest although the last event was an enter, while the other two
  // keep their hover icon.
  install_hover_icon(&Source, &A, I.Rest, I.Hover);
  EXPECT_EQ(swaps_of(Source), 3);
  EXPECT_EQ(swaps_of(Second), 1);
  EXPECT_STREQ(I.shown(A), "rest");
  EXPECT_STREQ(I.shown(B), "hover");
  EXPECT_STREQ(I.shown(Source), "hover");  // the same button as source and target

  auto* Owned = new QPushButton(QStringLiteral("Gone"));
  QPointer<HoverIconSwap> Swap = install_hover_icon(Owned, &A, I.Rest, I.Hover);
  delete Owned;
  // The QPointer turns null when the swap is destroyed, here by deleting its source while the
  // target lives on.
  EXPECT_TRUE(Swap.isNull());
}

}  // namespace
}  // namespace qz
