// The page an imported proposal is shown on straight after the import, through the screen's own
// import: its margins, its page count and the header hint above its text are those of the same
// proposal opened again.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/heading_chip.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "services/docx/docx_fixtures.h"
#include "services/document/print_layout.h"
#include "support/paint_recorder.h"
#include "support/proposal_maker_probe.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "utils/numbers.h"

namespace qz {
namespace {

using test::probe;

// What the writer sees of the page: the root frame's format as the layout reads it, the sheets
// it makes, the status band's count and where the text starts.
struct PageSeen {
  QTextFrameFormat Root;
  int Pages = 0;
  QString Band;
  double FirstLineTop = 0;
};

std::string length_text(const QTextLength& Length) {
  return std::to_string(int(Length.type())) + ":" + std::to_string(Length.rawValue());
}

// The root frame's format by what the layout reads of it. Reading a stored proposal's HTML also
// sets properties that an absent one equals (no border, a variable width) and a direction, which
// the layout takes from each block and not from the root frame.
std::string describe(const PageSeen& Seen) {
  std::ostringstream Out;
  const QTextFrameFormat& F = Seen.Root;
  Out << "margins " << F.topMargin() << " " << F.bottomMargin() << " " << F.leftMargin() << " " << F.rightMargin()
      << "; padding " << F.padding() << "; border " << F.border() << "; width " << length_text(F.width())
      << "; height " << length_text(F.height()) << "; float " << int(F.position()) << "; background "
      << F.background().color().name().toStdString() << "; "
      << Seen.Pages << " sheets; band \"" << Seen.Band.toStdString() << "\"; text from " << Seen.FirstLineTop;
  return Out.str();
}

class ImportPageSetupTest : public test::ImportStartTest {
 protected:
  ProposalEditor& editor() const { return *probe(*Screen).editor(); }
  // Once the editor has read the pagination of its layout as it is and the status band shows the
  // text as it is (both follow a moment after a change); what it shows then.
  PageSeen seen() const {
    ProposalEditor& Editor = editor();
    const QLabel& Band = *probe(*Screen).word_count_label();
    EXPECT_TRUE(test::wait_until(
        [&] {
          return Editor.page_count() == print_layout::sheet_count(*Editor.document(), print_layout::SheetEnd::LastLine) &&
                 Band.text().startsWith(numbers::group_int(Editor.word_count()) + QLatin1Char(' '));
        },
        test::GENEROUS_WAIT_MS))
        << "the editor never read its pagination";
    return {Editor.document()->rootFrame()->frameFormat(), Editor.page_count(),
            probe(*Screen).word_count_label()->text(),
            print_layout::first_line_top(*Editor.document(), Editor.document()->firstBlock())};
  }
  // The open proposal opened again, as the writer does from the header's list.
  void reopen() {
    const std::int64_t Id = *Screen->open_proposal().record()->Id;
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  }
};

struct ImportedFile {
  const char* Path;  // in the corpus
  bool NeedsOfficeSuite;
};

void PrintTo(const ImportedFile& File, std::ostream* Out) { *Out << File.Path; }

class ImportedPageTest : public ImportPageSetupTest, public ::testing::WithParamInterface<ImportedFile> {};

TEST_P(ImportedPageTest, IsThePageOfTheProposalOpenedAgain) {
  if (GetParam().NeedsOfficeSuite && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed";
  Screen->show();
  ASSERT_TRUE(import(test::corpus_path(QString::fromLatin1(GetParam().Path))));
  ASSERT_TRUE(Screen->open_proposal().record());
  const PageSeen Imported = seen();
  const QString Text = editor().toPlainText();
  const Proposal Record = *Screen->open_proposal().record();
  // The text stands within the proposal's own side margins.
  EXPECT_NEAR(Imported.Root.leftMargin(), Record.MarginLeftCm * editor::DOCUMENT_PX_PER_CM, 1e-6);
  EXPECT_NEAR(Imported.Root.rightMargin(), Record.MarginRightCm * editor::DOCUMENT_PX_PER_CM, 1e-6);

  reopen();
  ASSERT_EQ(editor().toPlainText(), Text) << "the proposal opened again holds other text";
  EXPECT_EQ(describe(Imported), describe(seen()));
}

INSTANTIATE_TEST_SUITE_P(Corpus, ImportedPageTest,
                         ::testing::Values(ImportedFile{"docx/poi_Bug51170_ngo-statutes-pt.docx", false},
                                           ImportedFile{"doc/poi_ThreeColHeadFoot.doc", true},
                                           ImportedFile{"pdf/ogrants_barker_michelle_2021_sloan.pdf", false}),
                         [](const ::testing::TestParamInfo<ImportedFile>& Info) {
                           return std::string(Info.index == 0 ? "Docx" : Info.index == 1 ? "Doc" : "Pdf");
                         });

// A source with three headings, the first of them empty, on A4 with the given top margin and
// header distance (twentieths of a point); no running header.
QByteArray headed_docx(int TopMargin, int HeaderDistance) {
  const QByteArray Styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>";
  const auto Heading = [](const char* Text) -> QByteArray {
    return QByteArray("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>") + Text + "</w:t></w:r></w:p>";
  };
  const auto Paragraph = [](const char* Text) -> QByteArray {
    return QByteArray("<w:p><w:r><w:t>") + Text + "</w:t></w:r></w:p>";
  };
  const QByteArray Body =
      Heading("Project Summary") + Heading("Budget Justification") +
      Paragraph("The budget covers two pumps, their fitting and the training of six local technicians.") +
      Heading("Monitoring and Evaluation") + Paragraph("We measure the water quality every month.") +
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"" + QByteArray::number(TopMargin) +
      "\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"" + QByteArray::number(HeaderDistance) +
      "\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>";
  return test::make_docx(Body, {}, {}, Styles);
}

// An ordinary proposal on A4 of Sections sections under a styled Heading 1, each of
// ParagraphsEach paragraphs of about a hundred and twenty words and a table of costs: its
// untouched import runs to many pages, the proposal built from it (the headings, the tables and
// empty places for the sections' new text) to few.
QByteArray long_proposal_docx(int Sections, int ParagraphsEach) {
  static const char* const NAMES[] = {"Project Summary", "Background", "Problem Statement", "Objectives",
                                      "Activities", "Monitoring and Evaluation", "Sustainability",
                                      "Budget Justification"};
  static const char* const WORDS[] = {"the", "village", "water", "committee", "trains", "families", "to",
                                      "keep", "their", "pumps", "working", "through", "dry", "season",
                                      "while", "schools", "record", "every", "repair", "and", "share",
                                      "costs", "with", "district", "health", "office", "each", "month"};
  const QByteArray Styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>";
  const auto Cell = [](const QByteArray& Text) -> QByteArray {
    return "<w:tc><w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p></w:tc>";
  };
  QByteArray Body;
  int Seed = 0;
  for (int S = 0; S < Sections; ++S) {
    Body += QByteArray("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>") + NAMES[S % 8] +
            "</w:t></w:r></w:p>";
    for (int P = 0; P < ParagraphsEach; ++P) {
      QByteArray Text = "In " + QByteArray::number(2019 + P) + " Kheri";
      for (int W = 0; W < 120; ++W) Text += QByteArray(" ") + WORDS[(++Seed * 7 + W * 3) % 28];
      Body += "<w:p><w:r><w:t>" + Text + ".</w:t></w:r></w:p>";
    }
    Body += "<w:tbl><w:tblGrid><w:gridCol w:w=\"4500\"/><w:gridCol w:w=\"4500\"/></w:tblGrid>";
    for (int R = 0; R < 4; ++R)
      Body += "<w:tr>" + Cell("Item " + QByteArray::number(R + 1)) + Cell(QByteArray::number((R + 1) * 250)) + "</w:tr>";
    Body += "</w:tbl>";
  }
  Body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
          "w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  return test::make_docx(Body, {}, {}, Styles);
}

// The hand-over lays out only the document the writer gets, on the page set up for it: the
// untouched import that this document replaces, however long, never comes into the editor's
// layout, and the page set-up is that of the proposal opened again.
TEST_F(ImportPageSetupTest, TheHandOverLaysOutOnlyTheDocumentItShows) {
  Screen->show();
  ProposalEditor& Editor = editor();
  // Each time the editor's layout tells a new size: whether its document then held the untouched
  // import's paragraphs, which the built document leaves to be written anew.
  std::vector<bool> HeldSource;
  QObject Context;
  const auto follow = [&] {
    qz::connect(Editor.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     &Context, [&](const QSizeF&) {
                       HeldSource.push_back(!Editor.document()->find(QStringLiteral("Kheri")).isNull());
                     });
  };
  follow();
  qz::connect(Editor.document(), &QTextDocument::documentLayoutChanged, &Context, follow);
  ASSERT_TRUE(import(write_file(QStringLiteral("long-proposal.docx"), long_proposal_docx(8, 9))));
  ASSERT_TRUE(Screen->open_proposal().record());
  const PageSeen Imported = seen();
  const QString Text = editor().toPlainText();
  ASSERT_FALSE(Text.contains(QStringLiteral("Kheri"))) << "the built document kept the source's paragraphs";
  ASSERT_FALSE(HeldSource.empty()) << "the editor's layout never told its size";
  EXPECT_EQ(std::count(HeldSource.begin(), HeldSource.end(), true), 0)
      << "the untouched import was laid out before the built document replaced it";

  reopen();
  ASSERT_EQ(editor().toPlainText(), Text) << "the proposal opened again holds other text";
  EXPECT_EQ(describe(Imported), describe(seen()));
}

// The rectangle a painted text takes: from its baseline origin, its font's ascent and descent.
QRectF text_rect(const test::PaintedShape& Text) {
  const QFontMetricsF Metrics(Text.Font);
  return {Text.Origin.x(), Text.Origin.y() - Metrics.ascent(), Metrics.horizontalAdvance(Text.String),
          Metrics.ascent() + Metrics.descent()};
}

TEST_F(ImportPageSetupTest, TheHeaderHintStaysClearOfTheTextAndItsChips) {
  struct Case {
    const char* Name;
    int TopMargin;
    int HeaderDistance;
  };
  const Case Cases[] = {{"a small top margin and no header distance", 567, 0},
                        {"ordinary margins", 1440, 720}};
  Screen->show();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(import(write_file(QStringLiteral("headings-%1.docx").arg(C.TopMargin), headed_docx(C.TopMargin, C.HeaderDistance))));
    ASSERT_TRUE(Screen->open_proposal().record()->HeaderText.isEmpty());
    ProposalEditor& Editor = editor();
    // Where the hint, the first line and the chips beside the headings are shown: in the
    // editor's viewport.
    const auto check = [&](const char* When) {
      SCOPED_TRACE(When);
      seen();
      ReviewMarkerPainter* Markers = Screen->import_workflow().review_markers();
      ASSERT_NE(Markers, nullptr);
      ASSERT_TRUE(test::wait_until([&] { return !Markers->is_repaint_pending(); }, test::GENEROUS_WAIT_MS));
      test::RecordingDevice Device(Editor.viewport()->width(), Editor.viewport()->height());
      Editor.viewport()->render(&Device, QPoint(), QRegion(), QWidget::RenderFlags());
      std::vector<QRectF> Hints;
      for (const test::PaintedShape& Shape : Device.shapes())
        if (Shape.Shape == test::PaintedShape::Text && Shape.String == QString::fromUtf8(editor::STRIP_PROMPT_HEADER))
          Hints.push_back(text_rect(Shape));
      ASSERT_FALSE(Hints.empty()) << "no header hint was painted";
      const QRectF Hint = Hints.front();
      EXPECT_GE(Hint.top(), Editor.sheet_rect(0).top()) << "the hint stands on its sheet";
      QTextBlock First = Editor.document()->firstBlock();
      while (First.isValid() && First.text().trimmed().isEmpty()) First = First.next();
      ASSERT_TRUE(First.isValid());
      const std::vector<QRect> Lines = heading_chip::text_line_rects(Editor, First);
      ASSERT_FALSE(Lines.empty());
      EXPECT_FALSE(Hint.intersects(QRectF(Lines.front())))
          << "hint " << Hint.top() << ".." << Hint.bottom() << ", first line " << Lines.front().top() << ".."
          << Lines.front().bottom();
      const QPoint Offset = Markers->overlay()->mapTo(&Editor, QPoint()) - Editor.viewport()->mapTo(&Editor, QPoint());
      const auto Chips = Markers->overlay()->placed_chips();
      EXPECT_FALSE(Chips.empty()) << "no heading carries a chip";
      for (const auto& [Chip, Marker] : Chips)
        EXPECT_FALSE(Hint.intersects(QRectF(Chip.translated(Offset))))
            << Marker.toStdString() << " chip " << Chip.top() + Offset.y() << ".." << Chip.bottom() + Offset.y();
    };
    check("straight after the import");
    reopen();
    check("opened again");
    for (const int Percent : {50, 150}) {
      Editor.set_zoom_percent(Percent);
      check(Percent == 50 ? "at 50 %" : "at 150 %");
    }
    Editor.set_zoom_percent(100);
  }
}

}  // namespace
}  // namespace qz
