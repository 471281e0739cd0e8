#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextEdit>

#include <functional>

#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/editor_fixture.h"
#include "screens/proposal_maker/editor/heading_chip.h"
#include "screens/proposal_maker/import/markers.h"
#include "support/screenshots.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

PlanItem marked(const QString& Id, const QString& Marker, bool IsChecked = false) {
  PlanItem Item;
  Item.SourceId = Id;
  Item.Marker = Marker;
  Item.IsChecked = IsChecked;
  return Item;
}

struct MarkersFixture {
  MarkersFixture() {
    Editor.setHtml(
        "<h1><a name=\"qz-sec-r\"></a>Review me</h1><p>First.</p><p>Second.</p>"
        "<h1><a name=\"qz-sec-f\"></a>Filled</h1><p>Done.</p>"
        "<h1><a name=\"qz-sec-c\"></a>Checked</h1><p>Seen.</p>"
        "<h1><a name=\"qz-sec-p\"></a>Partial</h1><p>Half.</p>"
        "<h1><a name=\"qz-sec-o\"></a>Odd</h1><p>Strange.</p>");
    QTextCursor AfterFirst(Editor.document()->findBlockByNumber(1));
    AfterFirst.movePosition(QTextCursor::EndOfBlock);
    AfterFirst.insertBlock();  // an empty block inside the section
    Editor.resize(600, 500);
    Editor.show();
    Plan = std::make_shared<ImportPlan>();
    Plan->Items = {marked("r", "REVIEW"), marked("f", "FILLED"), marked("c", "EMPTY", true),
                   marked("gone", "EMPTY"), marked("p", "PARTIAL"), marked("o", "ODD")};
    Painter = new ReviewMarkerPainter(&Editor, [this] { return Plan; });
  }
  bool repainted(int Count) {
    return test::wait_until([&] { return Painter->repaint_count() >= Count; });
  }
  QTextEdit Editor;
  std::shared_ptr<ImportPlan> Plan;
  ReviewMarkerPainter* Painter = nullptr;
};

TEST(ReviewMarkers, TintsAndChipsOnlyTheSectionsThatAskForAttention) {
  MarkersFixture F;
  EXPECT_TRUE(F.Painter->chips().empty());  // nothing before the first request
  F.Painter->schedule_repaint();
  ASSERT_TRUE(F.repainted(1));
  const QTextDocument* Doc = F.Editor.document();
  const auto end_of = [&](int Block) {
    const QTextBlock B = Doc->findBlockByNumber(Block);
    return B.position() + B.length() - 1;
  };
  EXPECT_EQ(F.Painter->chips(),
            (std::vector<std::pair<int, QString>>{{end_of(0), "REVIEW"}, {end_of(8), "PARTIAL"}, {end_of(10), "ODD"}}));
  const auto Selections = F.Editor.extraSelections();
  ASSERT_EQ(Selections.size(), 7);  // review: heading and two paragraphs (not the empty one); 2 + 2
  const QColor Soft(ThemeManager::color("warning_soft"));
  EXPECT_EQ(Selections[0].format.background().color(), Soft);
  EXPECT_EQ(Selections[1].format.background().color(), Soft.lighter(103));
  EXPECT_EQ(Selections[2].cursor.selectedText(), QStringLiteral("Second."));
  EXPECT_EQ(Selections[5].format.background().color(), QColor(ThemeManager::color("surface_alt")));
  EXPECT_EQ(review_markers::chip_text("REVIEW"), QStringLiteral("⚠ Cross-check"));
  EXPECT_EQ(review_markers::chip_text("ODD"), QStringLiteral(" "));

  test::grab_for_review(F.Editor, "import_", "markers");
  // Marking checked removes the tint and chip at the next repaint; others' selections stay.
  QTextEdit::ExtraSelection Foreign;
  Foreign.cursor = QTextCursor(F.Editor.document());
  Foreign.format.setBackground(Qt::red);
  // Another's selection over the very text of a tint, in a colour of its own, is not the tint.
  QTextEdit::ExtraSelection Twin;
  Twin.cursor = Selections[0].cursor;
  Twin.format.setBackground(Qt::blue);
  F.Editor.setExtraSelections(F.Editor.extraSelections() << Foreign << Twin);
  F.Plan->item("r")->IsChecked = true;
  F.Painter->schedule_repaint();
  ASSERT_TRUE(F.repainted(2));
  EXPECT_EQ(F.Painter->chips().size(), 2u);
  EXPECT_EQ(F.Editor.extraSelections().size(), 6);
  EXPECT_EQ(F.Editor.extraSelections().front().format.background().color(), QColor(Qt::red));
  EXPECT_EQ(F.Editor.extraSelections().at(1).format.background().color(), QColor(Qt::blue));
  F.Plan.reset();
  F.Painter->schedule_repaint();
  ASSERT_TRUE(F.repainted(3));
  EXPECT_TRUE(F.Painter->chips().empty());
  EXPECT_EQ(F.Editor.extraSelections().size(), 2);
}

TEST(ReviewMarkers, RequestsCoalesceAndAHiddenEditorIsRepaintedWhenShown) {
  MarkersFixture F;
  for (int I = 0; I < 10; ++I) {
    F.Painter->schedule_repaint();
    test::spin(20);
  }
  EXPECT_EQ(F.Painter->repaint_count(), 0);
  ASSERT_TRUE(F.repainted(1));
  test::spin(200);
  EXPECT_EQ(F.Painter->repaint_count(), 1);
  F.Editor.hide();
  F.Plan->item("p")->Marker = "FILLED";
  F.Painter->schedule_repaint();
  test::spin(200);
  EXPECT_EQ(F.Painter->repaint_count(), 1);
  EXPECT_EQ(F.Painter->chips().size(), 3u);  // stale while hidden
  F.Editor.show();
  ASSERT_TRUE(F.repainted(2));
  EXPECT_EQ(F.Painter->chips().size(), 2u);
}

// The sheet stands in the middle of a pane wider than it once the editor has handled its own
// resize; the chips follow it, so the "Empty" chip of an empty first section stays beside its
// heading instead of over it, whatever widths the pane went through.
TEST(ReviewMarkers, AChipStaysBesideItsHeadingWhenThePaneWidens) {
  auto Editor = test::make_editor(700, 500);
  test::set_up_pages(*Editor);
  Editor->setHtml(
      "<h1><a name=\"qz-sec-a\"></a>Curriculum Vitae</h1>"
      "<h2><a name=\"qz-sec-b\"></a>Experience</h2><p>Ten years of work in the districts.</p>");
  auto Plan = std::make_shared<ImportPlan>();
  Plan->Items = {marked("a", "EMPTY"), marked("b", "REVIEW")};
  auto* Painter = new ReviewMarkerPainter(Editor.get(), [Plan] { return Plan; });
  Painter->schedule_repaint();
  ASSERT_TRUE(test::wait_until([&] { return Painter->repaint_count() >= 1; }));
  for (const int Width : {1100, 1500, 820}) {
    SCOPED_TRACE(Width);
    test::size_viewport(*Editor, Width, 500);
    QCoreApplication::processEvents();
    QWidget* Viewport = Editor->viewport();
    EXPECT_EQ(Painter->overlay()->geometry(), Viewport->geometry()) << "the overlay stands over the viewport";
    const auto Chips = Painter->overlay()->placed_chips();
    ASSERT_EQ(Chips.size(), 2u);
    const QPoint ToViewport = Painter->overlay()->mapTo(Editor.get(), QPoint()) - Viewport->mapTo(Editor.get(), QPoint());
    const QTextDocument* Doc = Editor->document();
    for (const auto& [Chip, Marker] : Chips) {
      const QRect Shown = Chip.translated(ToViewport);
      const QTextBlock Heading = Doc->findBlockByNumber(Marker == u"EMPTY" ? 0 : 1);
      const std::vector<QRect> Text = heading_chip::text_line_rects(*Editor, Heading);
      ASSERT_EQ(Text.size(), 1u);
      EXPECT_FALSE(Shown.intersects(Text.front())) << Marker.toStdString() << " covers its heading";
      EXPECT_GE(Shown.left(), Text.front().right() + heading_chip::GAP_PX - 1) << Marker.toStdString();
      EXPECT_TRUE(Viewport->rect().contains(Shown)) << Marker.toStdString();
    }
  }
  test::grab_for_review(*Editor, "import_", "markers_widened");
}

// Each tint holds a cursor on the text it tints, and the document moves every cursor it holds
// with each block a new text puts in: tints left on a long imported proposal while another text
// takes its place cost that text their number times its blocks (seconds, on thousands of tinted
// paragraphs). They go before the text is replaced, and come back on the new text.
TEST(ReviewMarkers, TheTintsLetGoOfTheOldTextBeforeTheEditorTakesInANewOne) {
  auto Editor = test::make_editor(700, 500);
  QString Html;
  for (int Section = 0; Section < 40; ++Section)
    Html += QStringLiteral("<h1><a name=\"qz-sec-s%1\"></a>Section %1</h1><p>First.</p><p>Second.</p>").arg(Section);
  Editor->setHtml(Html);
  auto Plan = std::make_shared<ImportPlan>();
  for (int Section = 0; Section < 40; ++Section) Plan->Items.push_back(marked(QStringLiteral("s%1").arg(Section), "REVIEW"));
  auto* Painter = new ReviewMarkerPainter(Editor.get(), [Plan] { return Plan; });
  Painter->schedule_repaint();
  ASSERT_TRUE(test::wait_until([&] { return Painter->repaint_count() >= 1; }));
  // Each section: its heading's tint and one for its two paragraphs.
  ASSERT_EQ(Editor->extraSelections().size(), 80);

  // The tints the editor still holds when the document first changes, for each way the whole
  // text is replaced.
  const std::vector<std::pair<const char*, std::function<void()>>> Replacements = {
      {"setHtml", [&] { Editor->setHtml(Html); }},
      {"clear", [&] { Editor->clear(); Editor->setHtml(Html); }},
  };
  for (const auto& [Name, Replace] : Replacements) {
    SCOPED_TRACE(Name);
    int HeldAtReplacement = -1;
    QObject Context;
    qz::connect(Editor->document(), &QTextDocument::contentsChange, &Context, [&] {
      if (HeldAtReplacement < 0) HeldAtReplacement = int(Editor->extraSelections().size());
    });
    const int Repaints = Painter->repaint_count();
    Replace();
    EXPECT_EQ(HeldAtReplacement, 0);
    EXPECT_TRUE(Painter->chips().empty());
    ASSERT_TRUE(test::wait_until([&] { return Painter->repaint_count() > Repaints && !Painter->is_repaint_pending(); }));
    EXPECT_EQ(Editor->extraSelections().size(), 80) << "the new text is tinted again";
    EXPECT_EQ(Painter->chips().size(), 40u);
  }
}

// The document keeps room for as many cursors as it ever held at once and walks that room with
// every later change: a tint per paragraph of a section of thousands would cost every later text
// of the editor seconds. A run of paragraphs of one tint is one tint; a table's cells, a cleared
// line and a block that would not read on the tint break the run.
TEST(ReviewMarkers, AParagraphRunIsOneTintWhateverItsLength) {
  auto Editor = test::make_editor(700, 500);
  QString Html = QStringLiteral("<h1><a name=\"qz-sec-long\"></a>Long</h1>");
  for (int P = 0; P < 600; ++P) Html += QStringLiteral("<p>w%1</p>").arg(P);
  Html += QStringLiteral("<table><tr><td>cell one</td><td>cell two</td></tr></table><p></p><p>after</p><p>end</p>");
  Editor->setHtml(Html);
  auto Plan = std::make_shared<ImportPlan>();
  Plan->Items.push_back(marked(QStringLiteral("long"), "REVIEW"));
  auto* Painter = new ReviewMarkerPainter(Editor.get(), [Plan] { return Plan; });
  Painter->schedule_repaint();
  ASSERT_TRUE(test::wait_until([&] { return Painter->repaint_count() >= 1; }));
  const auto Selections = Editor->extraSelections();
  // The heading, the 600 paragraphs, each cell, the two after the empty line.
  ASSERT_EQ(Selections.size(), 5);
  const QColor Soft(ThemeManager::color("warning_soft"));
  EXPECT_EQ(Selections[0].cursor.selectedText(), QStringLiteral("Long"));
  EXPECT_EQ(Selections[0].format.background().color(), Soft);
  const QString Run = Selections[1].cursor.selectedText();
  EXPECT_TRUE(Run.startsWith(QStringLiteral("w0\u2029w1\u2029"))) << Run.left(20).toStdString();
  EXPECT_TRUE(Run.endsWith(QStringLiteral("w599"))) << Run.right(20).toStdString();
  EXPECT_EQ(Selections[1].format.background().color(), Soft.lighter(103));
  EXPECT_EQ(Selections[2].cursor.selectedText(), QStringLiteral("cell one"));
  EXPECT_EQ(Selections[3].cursor.selectedText(), QStringLiteral("cell two"));
  EXPECT_EQ(Selections[4].cursor.selectedText(), QStringLiteral("after\u2029end"));
}

}  // namespace
}  // namespace qz
