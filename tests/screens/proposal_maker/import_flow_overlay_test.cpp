/*
 * Checks the import progress layer laid over a text editor in two ways: through the state it
 * reports (phase, texts, counts, frame, geometry) and through what it draws. For drawing, the
 * fixture calls the frame painter directly on a recording device, so tests inspect the list of
 * shapes, and the order in which shapes were painted matters. Frames are advanced by hand with
 * ticks instead of waiting on the timer wherever an exact frame is needed. Two tests stand apart:
 * one watches the event filter while an editor is torn down, the other compares the kept dashed
 * outline pixel by pixel with a freshly stroked one.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>

#include "core/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/overlay.h"
#include "support/paint_recorder.h"
#include "support/screenshots.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

using test::PaintedShape;
using test::RecordingDevice;

// The editor holds four sections with anchors qz-sec-s0 to qz-sec-s3, which the tests name to the
// overlay as "s0" to "s3". The overlay hangs under the editor as a child, so the raw pointer needs
// no delete here and is valid only while the editor lives.
struct OverlayFixture {
  OverlayFixture() {
    QString Html;
    for (int I = 0; I < 4; ++I)
      Html += QStringLiteral("<h1><a name=\"qz-sec-s%1\"></a>Heading %1</h1><p>Body of the section %1.</p>"
                             "<p>More text.</p><p>Still more.</p>")
                  .arg(I);
    Editor.setHtml(Html);
    // The height of 300 is kept below that of the text so the scroll bar has a range; the section
    // rectangle test needs it to scroll the first heading above the top edge.
    Editor.resize(700, 300);
    Editor.show();
    Overlay = new ImportProgressOverlay(&Editor);
  }
  // Sizes the overlay freely, apart from the viewport, and draws one frame without the event loop.
  // The given size therefore decides the layout, and the frame number stays where the test left
  // it.
  std::vector<PaintedShape> paint(int Width, int Height) {
    Overlay->setGeometry(0, 0, Width, Height);
    RecordingDevice Device(Width, Height);
    QPainter Painter(&Device);
    Overlay->paint_frame(Painter);
    Painter.end();
    return Device.shapes();
  }
  // Reaches a lower number by going round through the wrap to 0. The overlay must be shown, since
  // a hidden one ignores ticks, and Frame must lie between 0 and FRAME_WRAP - 1; otherwise the
  // loop does not end.
  void go_to_frame(int Frame) {
    while (Overlay->frame() != Frame) Overlay->tick();
  }
  QTextEdit Editor;
  ImportProgressOverlay* Overlay = nullptr;
};

TEST(ImportProgressOverlay, EachPhaseSetsItsTextsCountsAndSections) {
  OverlayFixture F;
  ImportProgressOverlay& O = *F.Overlay;
  EXPECT_FALSE(O.isVisible());
  EXPECT_EQ(O.phase(), QStringLiteral("idle"));
  EXPECT_FALSE(O.is_timer_running());
  struct Case {
    const char* Name;
    std::function<void()> Show;
    QString Phase, Title, Detail, SourceId;
    int Done, Total;
  };
  // The cases run in order on one overlay, so each also shows that nothing leaks from the one
  // before: "waiting" must bring the counts back from 0 of 4 to 0 of 0. Empty ids are dropped
  // before the wording is chosen, so {"", "s2"} counts as one section and its title gives the
  // running number, 2 done + 1 = "3 of 9". The single form prints the number it is given
  // unchanged.
  const std::vector<Case> Cases{
      {"reading", [&] { O.show_reading("plan.pdf"); }, "reading", "Reading plan.pdf…",
       "Finding the headings, tables and questions", "", 0, 0},
      {"three at once", [&] { O.show_writing_many({"s1", "s2", "s3"}, 5, 14, {"A", "B", "C"}); }, "writing",
       "Writing 3 sections · 5 of 14 done", "", "s1", 5, 14},
      {"rechecking", [&] { O.show_writing_many({"s1", "s2", "s3"}, 5, 14, {}, true); }, "writing",
       "Checking and rewriting 3 sections · 5 of 14 done", "", "s1", 5, 14},
      {"one heading", [&] { O.show_writing_many({"", "s2"}, 2, 9, {"  Our team \n"}); }, "writing", "Writing 3 of 9",
       "Our team", "s2", 2, 9},
      {"none", [&] { O.show_writing_many({""}, 2, 9, {}); }, "writing", "Writing 3 of 9", "", "", 2, 9},
      {"single form", [&] { O.show_writing("s0", 0, 4, " Aims "); }, "writing", "Writing 0 of 4", "Aims", "s0", 0, 4},
      {"waiting", [&] { O.show_waiting(); }, "writing", "Starting the AI model…",
       "the sections are written as soon as it is ready", "", 0, 0},
      {"checking", [&] { O.show_checking(); }, "checking", "Checking the result…", "", "", 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Show();
    EXPECT_EQ(O.phase(), C.Phase);
    EXPECT_EQ(O.title(), C.Title);
    EXPECT_EQ(O.detail(), C.Detail);
    EXPECT_EQ(O.source_id(), C.SourceId);
    EXPECT_EQ(O.source_ids().isEmpty(), C.SourceId.isEmpty());
    EXPECT_EQ(O.done(), C.Done);
    EXPECT_EQ(O.total(), C.Total);
    EXPECT_TRUE(O.isVisible());
    EXPECT_TRUE(O.is_timer_running());
  }
  O.finish();
  EXPECT_EQ(O.phase(), QStringLiteral("idle"));
  EXPECT_FALSE(O.isVisible());
  EXPECT_FALSE(O.is_timer_running());
  EXPECT_EQ(O.title(), QStringLiteral("Checking the result…"));  // kept
}

TEST(ImportProgressOverlay, FollowsTheViewportTicksOnlyWhileShownAndWraps) {
  OverlayFixture F;
  ImportProgressOverlay& O = *F.Overlay;
  O.show_checking();
  EXPECT_EQ(O.geometry(), F.Editor.viewport()->geometry());
  F.Editor.resize(520, 260);
  QCoreApplication::processEvents();
  EXPECT_EQ(O.geometry(), F.Editor.viewport()->geometry());
  const QRect Before = O.geometry();
  F.Editor.verticalScrollBar()->setValue(60);
  EXPECT_EQ(O.geometry(), Before);
  // Here the real timer has to move the frame; the wrap below is then stepped by hand.
  ASSERT_TRUE(test::wait_until([&] { return O.frame() >= 2; }));
  F.go_to_frame(import_progress::FRAME_WRAP - 1);
  O.tick();
  EXPECT_EQ(O.frame(), 0);
  O.hide();
  EXPECT_FALSE(O.is_timer_running());
  O.tick();
  EXPECT_EQ(O.frame(), 0);
}

// An overlay that counts the calls of its viewport filter, apart those made once the editor has
// begun to go, over an editor that says when its destruction starts.
struct FilterCalls {
  bool IsGoing = false;
  int Before = 0;
  int WhileGoing = 0;
};

// Counts each call before handing it on, so the base filter still does its work and the geometry
// check in the test holds.
class CountingOverlay : public ImportProgressOverlay {
 public:
  CountingOverlay(QTextEdit* Editor, FilterCalls& Calls) : ImportProgressOverlay(Editor), calls_(Calls) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    ++(calls_.IsGoing ? calls_.WhileGoing : calls_.Before);
    return ImportProgressOverlay::eventFilter(Watched, Event);
  }

 private:
  FilterCalls& calls_;
};

class MarkingEditor : public ProposalEditor {
 public:
  explicit MarkingEditor(FilterCalls& Calls) : calls_(Calls) {}
  // A derived destructor's body runs before those of its bases, so the flag is up before the
  // editor's own teardown and the deletion of its children begin.
  ~MarkingEditor() override { calls_.IsGoing = true; }

 private:
  FilterCalls& calls_;
};

TEST(ImportProgressOverlay, AnEditorBeingDestroyedIsNeverWatchedAgain) {
  // Declared outside the inner block because the editor and the overlay both keep a reference to
  // it and write to it until they are gone.
  FilterCalls Calls;
  {
    MarkingEditor Editor(Calls);
    Editor.setPlainText(QStringLiteral("Imported text"));
    Editor.resize(600, 300);
    Editor.show();
    auto* Overlay = new CountingOverlay(&Editor, Calls);
    Overlay->show_reading(QStringLiteral("plan.pdf"));
    Editor.resize(640, 320);
    // Proves that the filter was installed and counted; without it the zero expected after the
    // block would also pass for a filter that was never called.
    EXPECT_GT(Calls.Before, 0);
    EXPECT_EQ(Overlay->geometry(), Editor.viewport()->geometry());
  }
  EXPECT_TRUE(Calls.IsGoing);
  EXPECT_EQ(Calls.WhileGoing, 0);
}

TEST(ImportProgressOverlay, SectionRectFollowsScrollingWithinItsBounds) {
  OverlayFixture F;
  ImportProgressOverlay& O = *F.Overlay;
  // While idle there is no current section, so the call without an id yields nothing.
  EXPECT_FALSE(O.section_rect());
  O.show_writing_many({"s0"}, 0, 4, {});
  const auto Top = O.section_rect();
  ASSERT_TRUE(Top);
  EXPECT_GE(Top->left(), 2.0);
  EXPECT_EQ(Top->right(), O.width() - 6);
  EXPECT_GE(Top->height(), 28.0);
  F.Editor.verticalScrollBar()->setValue(F.Editor.verticalScrollBar()->maximum());
  const auto Scrolled = O.section_rect(QStringLiteral("s0"));
  ASSERT_TRUE(Scrolled);
  // The rectangle is not clipped to the viewport: a section scrolled away keeps its place, with a
  // negative top.
  EXPECT_LT(Scrolled->top(), 0.0);
  EXPECT_FALSE(O.section_rect(QStringLiteral("nope")));
}

// Counts the skeleton rows of the reading phase, which are told from the other shapes by their
// gradient fill.
int gradient_paths(const std::vector<PaintedShape>& Shapes) {
  return int(std::count_if(Shapes.begin(), Shapes.end(), [](const PaintedShape& S) {
    return S.Shape == PaintedShape::Path && S.Brush.gradient() != nullptr;
  }));
}

TEST(ImportProgressOverlay, ReadingDrawsTheVeilTheSkeletonRowsThatFitAndThePill) {
  OverlayFixture F;
  F.Overlay->show_reading("plan.pdf");
  EXPECT_EQ(gradient_paths(F.paint(700, 90)), 0);
  EXPECT_EQ(gradient_paths(F.paint(700, 300)), 7);
  const auto Wide = F.paint(1000, 900);
  EXPECT_EQ(gradient_paths(Wide), 14);
  ASSERT_EQ(Wide.front().Shape, PaintedShape::Rect);
  EXPECT_EQ(Wide.front().Color, QColor(ThemeManager::color("page")));
  const auto First = std::find_if(Wide.begin(), Wide.end(), [](const auto& S) { return S.Brush.gradient(); });
  // The column is at most 640 wide and centred: (1000 - 640) / 2 = 180. At a width of 500 that
  // would give -70, so the left margin of 40 checked below takes over.
  EXPECT_DOUBLE_EQ(First->Box.left(), 180.0);
  EXPECT_NEAR(First->Box.width(), 0.55 * 640, 1e-6);
  const auto Narrow = F.paint(500, 900);
  const auto Row = std::find_if(Narrow.begin(), Narrow.end(), [](const auto& S) { return S.Brush.gradient(); });
  EXPECT_DOUBLE_EQ(Row->Box.left(), 40.0);
}

TEST(ImportProgressOverlay, WritingTintsSectionsPulsesTheCaretAndFillsTheBar) {
  OverlayFixture F;
  ImportProgressOverlay& O = *F.Overlay;
  O.show_writing_many({"s0", "s1", "s2"}, 5, 14, {});
  struct Frame {
    int Number;
    int CaretAlpha;
  };
  // The samples fit a pulse of 24 frames that changes by 10 a frame: 210 at frame 0, 210 - 12 * 10
  // = 90 at frame 12, and 90 + 11 * 10 = 200 at frame 23.
  for (const Frame& C : std::vector<Frame>{{0, 210}, {12, 90}, {23, 200}}) {
    F.go_to_frame(C.Number);
    const auto Shapes = F.paint(600, 300);
    // The caret has no name in the recording, so it is found by its outline, 3 pixels wide.
    const auto Caret = std::find_if(Shapes.begin(), Shapes.end(), [](const PaintedShape& S) {
      return S.Shape == PaintedShape::Path && std::abs(S.Outline.boundingRect().width() - 3.0) < 1e-6;
    });
    ASSERT_NE(Caret, Shapes.end());
    EXPECT_EQ(Caret->Brush.color().alpha(), C.CaretAlpha) << C.Number;
  }
  const auto Shapes = F.paint(600, 300);
  EXPECT_TRUE(std::any_of(Shapes.begin(), Shapes.end(), [](const PaintedShape& S) {
    return S.Shape == PaintedShape::Path && S.Pen.style() == Qt::DashLine && S.Pen.widthF() == 1.2 &&
           S.Pen.color().alpha() == 150 && S.Brush.style() == Qt::NoBrush;
  }));
  // The last shape is the bar: (5 + 1.5) / 14 of the track before it.
  const QRectF Bar = Shapes.back().Outline.boundingRect();
  const QRectF Track = Shapes[Shapes.size() - 2].Outline.boundingRect();
  EXPECT_NEAR(Bar.width() / Track.width(), 6.5 / 14.0, 1e-6);
  // With no section in progress nothing is added to the done count, so 9 of 9 fills the whole
  // track.
  O.show_writing_many({}, 9, 9, {});
  const auto Full = F.paint(600, 300);
  EXPECT_NEAR(Full.back().Outline.boundingRect().width(), Full[Full.size() - 2].Outline.boundingRect().width(), 1e-6);
  O.finish();
  // Once idle, even a direct call to the frame painter draws nothing.
  EXPECT_TRUE(F.paint(600, 300).empty());
}

// The outline laid down from its kept strips looks as the one stroked on the spot, on whole and
// half pixels, on a doubled pixel ratio, and again once the size is kept.
TEST(ImportProgressOverlay, KeptOutlineMatchesTheStrokedOne) {
  struct Case {
    const char* Name;
    QRectF Rect;
    qreal Ratio;
  };
  const std::vector<Case> Cases{
      {"tall section", {12, -30, 560, 340}, 1.0},
      {"small box", {40, 40, 30, 20}, 1.0},
      {"doubled pixels", {8, 20, 300, 200}, 2.0},
      {"between pixels", {8.5, 20.25, 300, 200}, 1.0},
  };
  const QPen Pen(QColor(40, 90, 200, 150), 1.2, Qt::DashLine);
  // The image grows with the ratio while its logical size stays 600 by 320, so the same rectangle
  // fits each case. The opaque fill gives the half-transparent pen something to blend with.
  const auto canvas = [](qreal Ratio) {
    QImage Image(QSize(600, 320) * Ratio, QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(QColor(250, 240, 200));
    return Image;
  };
  // One cache serves the cases in turn, so strips kept for one size, pixel offset or ratio must
  // not be laid down for the next.
  DashedOutlineCache Kept;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QImage Direct = canvas(C.Ratio);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter P(&Direct);
      P.setRenderHint(QPainter::Antialiasing);
      P.setPen(Pen);
      P.drawRoundedRect(C.Rect, 8, 8);
    }
    // Round 0 meets a rectangle new to the cache, round 1 the same one again.
    for (int Round = 0; Round < 2; ++Round) {
      QImage Laid = canvas(C.Ratio);
      {
        QPainter P(&Laid);
        P.setRenderHint(QPainter::Antialiasing);
        Kept.paint(P, C.Rect, 8, Pen);
      }
      // Holds the largest difference in a single colour channel over the image; up to 2 of 255 is
      // accepted as rounding from blending the strips. Alpha is left out because the canvas is
      // opaque.
      int Worst = 0;
      for (int Y = 0; Y < Direct.height(); ++Y)
        for (int X = 0; X < Direct.width(); ++X) {
          const QRgb A = Direct.pixel(X, Y), B = Laid.pixel(X, Y);
          Worst = std::max({Worst, std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                            std::abs(qBlue(A) - qBlue(B))});
        }
      EXPECT_LE(Worst, 2) << "round " << Round;
    }
  }
}

// Only produces pictures of the three phases and expects nothing of them; the writing phase is
// first taken to a set frame.
TEST(ImportProgressOverlay, Screenshots) {
  OverlayFixture F;
  F.Editor.resize(760, 420);
  F.Overlay->show_reading("ogrants_barker.pdf");
  test::grab_for_review(F.Editor, "import_overlay_", "reading");
  F.Overlay->show_writing_many({"s1", "s2"}, 1, 4, {"Heading 1", "Heading 2"});
  F.go_to_frame(18);
  test::grab_for_review(F.Editor, "import_overlay_", "writing");
  F.Overlay->show_checking();
  test::grab_for_review(F.Editor, "import_overlay_", "checking");
}

}  // namespace
}  // namespace qz
