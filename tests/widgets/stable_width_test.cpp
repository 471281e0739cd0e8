/*
 * Tests that a widget can reserve room for its widest text, so that changing the text later does
 * not shift the layout. Expected widths are not fixed numbers but are measured on the same widget
 * with its own font and style, so the tests hold on any platform. The cases cover labels, a button
 * beside a neighbour, and the helper that hands its widget back.
 */
#include "widgets/stable_width.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qz {
namespace {

using stable_width::make_stable_number_widget;
using stable_width::reserve_width_for;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Goes through the "text" property, so one helper serves labels and buttons alike. The old text is
// put back, which lets callers measure in the middle of a test.
int hint_for(QWidget& Widget, const QString& Text) {
  const QVariant Old = Widget.property("text");
  Widget.setProperty("text", Text);
  const int Width = Widget.sizeHint().width();
  Widget.setProperty("text", Old);
  return Width;
}

TEST(ReserveWidthFor, RaisesToTheWidestSampleAndRestoresTheText) {
  struct Case {
    int MinimumBefore;
    QStringList Samples;
    bool IsSampleWider;
  };
  // In order: no samples leave the minimum at 0, the widest of three samples raises it, and a
  // minimum of 900 already exceeds its sample and must not shrink.
  const Case Cases[] = {
      {0, {}, false},
      {0, {u8("Saved \u00b7 8 s ago"), u8("Saved \u00b7 88 min ago"), u8("Saved")}, true},
      {900, {u8("88,888 words \u00b7 Page 888 of 888")}, false},
  };
  for (const Case& C : Cases) {
    QLabel Label(u8("Saved \u00b7 3 s ago"));
    Label.setMinimumWidth(C.MinimumBefore);
    int Widest = C.MinimumBefore;
    for (const QString& S : C.Samples) Widest = std::max(Widest, hint_for(Label, S));
    const int Reserved = reserve_width_for(&Label, C.Samples);
    EXPECT_EQ(Reserved, Widest);
    EXPECT_EQ(Label.minimumWidth(), Widest);
    EXPECT_EQ(Reserved > C.MinimumBefore, C.IsSampleWider);
    EXPECT_EQ(Label.text(), u8("Saved \u00b7 3 s ago"));
  }
}

TEST(ReserveWidthFor, CopyButtonDoesNotMoveItsNeighbour) {
  QWidget Bar;
  auto* Layout = new QHBoxLayout(&Bar);
  auto* Copy = new QPushButton(u8("Copy"));
  auto* Next = new QPushButton(u8("Done"));
  Layout->addWidget(Copy);
  Layout->addWidget(Next);
  // The stretch takes the spare width of the bar; without it the buttons would share it and hide a
  // change in Copy's width.
  Layout->addStretch(1);
  const int Reserved = reserve_width_for(Copy, {u8("Copy"), u8("Copied \u2713")});
  EXPECT_GE(Reserved, hint_for(*Copy, u8("Copied \u2713")));
  Bar.resize(400, 60);
  Bar.show();
  Layout->activate();
  const int Before = Next->x();
  Copy->setText(u8("Copied \u2713"));
  // Lays out at once instead of waiting for the event loop, so x() is already current.
  Layout->activate();
  EXPECT_EQ(Next->x(), Before);
}

TEST(MakeStableNumberWidget, ReturnsTheWidgetWithTheWidthReserved) {
  QPushButton Zoom(u8("100%"));
  QPushButton* Same = make_stable_number_widget(&Zoom, {u8("888%")});
  EXPECT_EQ(Same, &Zoom);
  EXPECT_EQ(Zoom.text(), u8("100%"));
  EXPECT_GE(Zoom.minimumWidth(), hint_for(Zoom, u8("888%")));
  // Family and size still come from the parent: no font of its own where figures are not settable.
  EXPECT_EQ(Zoom.font().pointSizeF(), QWidget().font().pointSizeF());
}

}  // namespace
}  // namespace qz
