#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "screens/editor_fixture.h"
#include "screens/proposal_maker/editor/heading_chip.h"

namespace qz {
namespace {

using test::make_editor;
using test::u8;

// The text of every line of the document, in viewport coordinates.
std::vector<QRect> all_text(const ProposalEditor& Editor) {
  std::vector<QRect> Lines;
  for (QTextBlock Block = Editor.document()->begin(); Block.isValid(); Block = Block.next()) {
    const std::vector<QRect> Own = heading_chip::text_line_rects(Editor, Block);
    Lines.insert(Lines.end(), Own.begin(), Own.end());
  }
  return Lines;
}

QRect caret_at(const ProposalEditor& Editor, int Position) {
  QTextCursor Cursor(Editor.document());
  Cursor.setPosition(Position);
  return Editor.cursorRect(Cursor);
}

// The lines of text run from the caret before their first character to the caret after their
// last, at every zoom and scroll: what the chip is kept off is where the text is on screen.
TEST(HeadingChip, TextLinesAreWhereTheCaretRunsAlongThem) {
  for (const int Zoom : {100, 150}) {
    SCOPED_TRACE(Zoom);
    auto Editor = make_editor(500, 300);
    Editor->setHtml(u8("<h1>A heading long enough to wrap onto a second line here</h1>") + test::paragraphs_html(6));
    Editor->set_zoom_percent(Zoom);
    Editor->verticalScrollBar()->setValue(40);
    const QTextBlock Heading = Editor->document()->firstBlock();
    const std::vector<QRect> Lines = heading_chip::text_line_rects(*Editor, Heading);
    ASSERT_EQ(Lines.size(), size_t(Heading.layout()->lineCount()));
    ASSERT_GE(Lines.size(), 2u);
    const QRect Start = caret_at(*Editor, Heading.position());
    const QRect End = caret_at(*Editor, Heading.position() + Heading.length() - 1);
    EXPECT_NEAR(Lines.front().left(), Start.center().x(), 2);
    EXPECT_NEAR(Lines.front().top(), Start.top(), 1);
    EXPECT_NEAR(Lines.back().right(), End.center().x(), 2);
    EXPECT_NEAR(Lines.back().bottom(), End.bottom(), 1);
    EXPECT_TRUE(heading_chip::text_line_rects(*Editor, Heading.next().next().next().next().next().next().next()).empty())
        << "the empty block after the last paragraph has no text";
  }
}

// The chip never covers text: beside the end of the heading when there is room there, else on a
// row of its own under or above the heading, within the viewport; where text stands in each of
// those, beside the end of the heading where the viewport cuts it off.
TEST(HeadingChip, TheChipNeverCoversTheHeadingOrTheTextAroundIt) {
  struct Case {
    const char* What;
    QString Html;
    int ChipWidth;
    int Zoom;
    const char* Where;  // "beside", "below", "above" or "cut off" beside
  };
  const QString Body = u8("<p>The section's first paragraph, which runs on long enough to fill its line and wrap.</p>");
  const QString Cover = u8("<p>Cover</p>");
  const std::vector<Case> Cases{
      {"a short heading", u8("<h1>Profile</h1>") + Body, 80, 100, "beside"},
      {"a short heading at 150 %", u8("<h1>Profile</h1>") + Body, 80, 150, "beside"},
      {"a heading that wraps", u8("<h1>Curriculum vitae of the programme manager in Pune</h1>") + Body, 80, 100, "beside"},
      {"no room beside, a short line under", u8("<h1>Profile</h1><p>Short.</p>"), 380, 100, "below"},
      {"no room beside, an empty section before the next heading", Cover + u8("<h1>Profile</h1><h1>Work</h1>") + Body,
       380, 100, "below"},
      {"no room beside or under", Cover + u8("<h1>Profile</h1>") + Body, 380, 100, "above"},
      {"no room beside or under at 150 %", Cover + u8("<h1>Profile</h1>") + Body, 330, 150, "above"},
      {"no room anywhere", u8("<h1>Profile</h1>") + Body, 470, 100, "cut off"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    auto Editor = make_editor(500, 400);
    Editor->setHtml(C.Html);
    Editor->set_zoom_percent(C.Zoom);
    QTextBlock Heading = Editor->document()->firstBlock();
    while (Heading.isValid() && Heading.blockFormat().headingLevel() == 0) Heading = Heading.next();
    ASSERT_TRUE(Heading.isValid());
    const QSize Size(C.ChipWidth, 20);
    const QRect Chip = heading_chip::place(*Editor, Heading, Size);
    EXPECT_EQ(Chip.size(), Size);
    for (const QRect& Line : all_text(*Editor)) EXPECT_FALSE(Line.intersects(Chip)) << "covers text at " << Line.top();
    const std::vector<QRect> Own = heading_chip::text_line_rects(*Editor, Heading);
    const QString Where = QString::fromLatin1(C.Where);
    if (Where == u"beside" || Where == u"cut off") {
      EXPECT_GE(Chip.left(), Own.back().right() + heading_chip::GAP_PX - 1);
      EXPECT_GE(Chip.bottom(), Own.back().top());
      EXPECT_LE(Chip.top(), Own.back().bottom());
    } else if (Where == u"below") {
      EXPECT_GT(Chip.top(), Own.back().bottom());
    } else {
      EXPECT_LT(Chip.bottom(), Own.front().top());
    }
    const int Right = Editor->viewport()->width() - 1 - heading_chip::EDGE_PX;
    EXPECT_EQ(Chip.right() > Right, Where == u"cut off") << Chip.right();
    EXPECT_GE(Chip.left(), 0);
  }
}

}  // namespace
}  // namespace qz
