// The desk, sheets and page labels, and the header and footer strips with their hover and
// double-click.
#include "editor_fixture.h"
#include "core/qt_connect.h"

#include "../widgets/paint_recorder.h"
#include "core/theme.h"
#include "models/proposal.h"
#include "support/screenshots.h"
#include "support/wait.h"
#include "utils/dates.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <string>

namespace qz {
namespace {

using namespace test;
using editor::DOCUMENT_PX_PER_CM;

QColor colour(const char* Token) { return QColor(theme::COLORS().at(u8(Token))); }

struct Painting {
  std::vector<PaintedShape> Shapes;
  std::vector<QFont> Fonts;
  // The texts painted, with their shapes and fonts, whose text starts with Prefix.
  std::vector<std::pair<PaintedShape, QFont>> texts(const QString& Prefix = QString()) const {
    std::vector<std::pair<PaintedShape, QFont>> Out;
    std::size_t FontIndex = 0;
    for (const PaintedShape& S : Shapes) {
      if (S.Shape != PaintedShape::Text) continue;
      const QFont Font = Fonts[FontIndex++];
      if (S.String.startsWith(Prefix)) Out.emplace_back(S, Font);
    }
    return Out;
  }
  QStringList strings(const QString& Prefix) const {
    QStringList Out;
    for (const auto& [Shape, Font] : texts(Prefix)) Out << Shape.String;
    return Out;
  }
};

Painting paint(ProposalEditor& Editor) {
  RecordingDevice Device(Editor.viewport()->width(), Editor.viewport()->height());
  Editor.viewport()->render(&Device, QPoint(), QRegion(), QWidget::RenderFlags());
  return {Device.shapes(), Device.text_fonts()};
}

// Count pages separated by forced breaks. With a cover the first page is a short title page;
// without one it holds more words than a cover may.
QString pages_html(int Count, bool HasCover = false) {
  QString Html = HasCover ? u8("<p>Proposal title</p>") : u8("<p>") + words(170, "first") + u8("</p>");
  for (int I = 2; I <= Count; ++I) {
    Html += u8("<p style='page-break-before:always'>Text of page ") + QString::number(I) + u8("</p>");
  }
  return Html;
}

Proposal strips_proposal(const char* Header, const char* Footer, bool ShowPageNumbers = true) {
  Proposal Record;
  Record.Title = u8("Clean Water");
  Record.HeaderText = u8(Header);
  Record.FooterText = u8(Footer);
  Record.ShowPageNumbers = ShowPageNumbers;
  return Record;
}

void send_mouse(ProposalEditor& Editor, QEvent::Type Type, QPointF At, Qt::MouseButton Button = Qt::LeftButton) {
  QMouseEvent Event(Type, At, Editor.viewport()->mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Button,
                    Type == QEvent::MouseMove ? Qt::NoButton : Button, Qt::NoModifier);
  QApplication::sendEvent(Editor.viewport(), &Event);
}

TEST(ProposalEditorSheets, WithoutPageMetricsTheEditorIsOneWhitePage) {
  auto Editor = make_editor(400, 300);
  Editor->setHtml(pages_html(3));
  const Painting Result = paint(*Editor);
  ASSERT_FALSE(Result.Shapes.empty());
  bool HasWholeSheet = false;
  for (const PaintedShape& S : Result.Shapes) {
    if (S.Shape == PaintedShape::Rect && S.Box == QRectF(0, 0, 400, 300) && S.Color == colour("page")) HasWholeSheet = true;
    EXPECT_NE(S.Color, colour("page_desk")) << "no desk";
    EXPECT_NE(S.Shape, PaintedShape::Line) << "no border";
  }
  EXPECT_TRUE(HasWholeSheet);
  EXPECT_TRUE(Result.strings(u8("Page ")).isEmpty());
}

TEST(ProposalEditorSheets, ASheetHasABorderAndAShadowAlongItsBottom) {
  auto Editor = make_editor(800, 1300);
  Editor->setHtml(u8("<p>One page only.</p>"));
  set_up_pages(*Editor);
  const Painting Result = paint(*Editor);
  const QRectF Sheet = Editor->sheet_rect(0);
  std::vector<PaintedShape> Shadow;
  int Borders = 0;
  bool HasDesk = false;
  bool HasSheet = false;
  for (const PaintedShape& S : Result.Shapes) {
    // The whole viewport, which starts at the sheet's left edge.
    if (S.Shape == PaintedShape::Rect && S.Box == QRectF(Editor->viewport()->rect()) && S.Color == colour("page_desk"))
      HasDesk = true;
    if (S.Shape == PaintedShape::Rect && S.Box == Sheet && S.Color == colour("page")) HasSheet = true;
    if (S.Shape == PaintedShape::Rect && S.Box.height() == 1.0 && S.Color.rgb() == colour("border_strong").rgb()) {
      Shadow.push_back(S);
    }
    if (S.Shape == PaintedShape::Line && S.Color == colour("border")) ++Borders;
  }
  EXPECT_TRUE(HasDesk);
  EXPECT_TRUE(HasSheet);
  ASSERT_EQ(Shadow.size(), 3U);
  const int Alphas[] = {23, 35, 70};
  const int Depths[] = {3, 2, 1};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Shadow[I].Color.alpha(), Alphas[I]);
    EXPECT_DOUBLE_EQ(Shadow[I].Box.top(), Sheet.bottom() + Depths[I]);
  }
  EXPECT_EQ(Borders, 4);
  EXPECT_TRUE(Result.strings(u8("Page ")).isEmpty()) << "one page has no label";
}

TEST(ProposalEditorSheets, GuttersAreLabelledAndACoverIsNotCounted) {
  auto Editor = make_editor(800, 6000);
  Editor->setHtml(pages_html(5));
  set_up_pages(*Editor);
  ASSERT_EQ(Editor->page_count(), 5);
  EXPECT_EQ(paint(*Editor).strings(u8("Page ")),
            (QStringList{u8("Page 2 of 5"), u8("Page 3 of 5"), u8("Page 4 of 5"), u8("Page 5 of 5")}));
  const auto Labels = paint(*Editor).texts(u8("Page 2"));
  ASSERT_EQ(Labels.size(), 1U);
  EXPECT_EQ(Labels[0].first.Color, colour("text_muted"));
  EXPECT_EQ(Labels[0].second.pixelSize(), editor::PAGE_LABEL_FONT_PX());
  EXPECT_LT(Labels[0].first.Origin.y(), Editor->sheet_rect(1).top());
  EXPECT_GT(Labels[0].first.Origin.y(), Editor->sheet_rect(1).top() - Editor->gap_px());

  Editor->setHtml(pages_html(5, true));
  Editor->recompute_page_breaks();
  EXPECT_EQ(Editor->cover_page_count(), 1);
  EXPECT_EQ(Editor->display_page_number(0), std::nullopt);
  EXPECT_EQ(Editor->display_page_number(1), (std::pair{1, 4}));
  EXPECT_EQ(paint(*Editor).strings(u8("Page ")),
            (QStringList{u8("Page 1 of 4"), u8("Page 2 of 4"), u8("Page 3 of 4"), u8("Page 4 of 4")}));

  // An edit is seen at the next question: the title grows past a cover's word budget.
  QTextCursor Cursor(Editor->document());
  Cursor.insertText(words(200) + u8(" "));
  EXPECT_EQ(Editor->cover_page_count(), 0);
  EXPECT_EQ(Editor->display_page_number(0), (std::pair{1, 5}));
}

// An editor on an A4 page whose text is Count paragraphs of prose, a closing line, then an
// imported section's empty writing places (a zero-width space each).
std::unique_ptr<ProposalEditor> ending_in_writing_places(int Count, int Places) {
  auto Editor = make_editor(1100, 700);
  QString Html = paragraphs_html(Count) + u8("<p>Closing words.</p>");
  for (int I = 0; I < Places; ++I) Html += u8("<p>\u200B</p>");
  Editor->setHtml(Html);
  set_up_pages(*Editor);
  Editor->recompute_page_breaks();
  return Editor;
}

// The empty writing places that run past the foot of the last counted sheet open no sheet the
// PDF prints, but the writer sees them and types there: they, and the caret that Ctrl+End puts in
// the last of them, stand on paper, at every zoom, and a word typed there counts its sheet.
TEST(ProposalEditorSheets, EmptyWritingPlacesPastTheLastSheetStandOnPaper) {
  constexpr int PLACES = 20;
  // The most prose that keeps the closing line on the first sheet: the writing places run on past
  // its foot, whatever the fonts make of the lines.
  int Fits = -1;
  for (int Count = 0; Count < 60 && ending_in_writing_places(Count, PLACES)->page_count() == 1; ++Count) Fits = Count;
  ASSERT_GE(Fits, 0);
  for (const int Zoom : {100, 60, 150}) {
    SCOPED_TRACE("at " + std::to_string(Zoom) + " %");
    const auto Editor = ending_in_writing_places(Fits, PLACES);
    Editor->set_zoom_percent(Zoom);
    QTextDocument& Document = *Editor->document();
    ASSERT_EQ(Editor->page_count(), 1) << "the counted sheets end with the closing line";
    ASSERT_EQ(Editor->page_of_block(Document.lastBlock()), 2) << "the writing places do not reach past the foot";

    QKeyEvent ToTheEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(Editor.get(), &ToTheEnd);
    QCoreApplication::processEvents();
    ASSERT_EQ(Editor->textCursor().block(), Document.lastBlock());
    const QRect Caret = Editor->cursorRect();
    ASSERT_TRUE(Editor->viewport()->rect().contains(Caret)) << "the caret is scrolled out of sight";

    // What is painted beside the caret, in the sheet's margin, is paper, not the desk.
    const QImage Shown = Editor->viewport()->grab().toImage();
    const QPoint Beside(Caret.left() - 4, Caret.center().y());
    EXPECT_EQ(QColor(Shown.pixel(Beside)), colour("page")) << "the caret stands on the desk";
    grab_for_review(*Editor, u8("writing_places_past_the_last_sheet_"), QString::number(Zoom));

    // Every line laid out lies on a sheet of paper the editor shows.
    const double Scale = Zoom / 100.0;
    const QPointF Scrolled(Editor->horizontalScrollBar()->value(), Editor->verticalScrollBar()->value());
    const auto on_paper = [&](const QRectF& Line) {
      for (int Sheet = 0; Sheet < Editor->sheets_shown(); ++Sheet)
        if (Editor->sheet_rect(Sheet).contains(Line)) return true;
      return false;
    };
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
      const QPointF Top = Document.documentLayout()->blockBoundingRect(Block).topLeft();
      for (int I = 0; I < Block.layout()->lineCount(); ++I) {
        const QRectF Line = Block.layout()->lineAt(I).rect().translated(Top);
        const QRectF InView((Line.topLeft() - Scrolled) * Scale, Line.size() * Scale);
        EXPECT_TRUE(on_paper(InView)) << "block " << Block.blockNumber() << ", line " << I << " stands off paper";
      }
    }

    // A word typed there prints, so its sheet counts.
    QKeyEvent Type(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u8("x"));
    QApplication::sendEvent(Editor.get(), &Type);
    EXPECT_TRUE(Document.lastBlock().text().contains(u'x'));
    EXPECT_TRUE(wait_until([&] { return Editor->page_count() == 2; }, GENEROUS_WAIT_MS))
        << "the typed word's sheet is not counted: " << Editor->page_count();
    EXPECT_EQ(Editor->sheets_shown(), 2);
  }
}

class ProposalEditorStrips : public ::testing::Test {
 protected:
  void SetUp() override {
    Editor = make_editor(800, 2400);
    Editor->setHtml(pages_html(3));
    set_up_pages(*Editor);
    ASSERT_EQ(Editor->page_count(), 3);
  }
  void show(Proposal Record) {
    Editor->header_footer_source = [Record] { return std::optional<Proposal>(Record); };
  }
  const double Px = DOCUMENT_PX_PER_CM;
  std::unique_ptr<ProposalEditor> Editor;
};

TEST_F(ProposalEditorStrips, NoSourceMeansNoStripsNoPromptsAndNoRequests) {
  int Requests = 0;
  qz::connect(Editor.get(), &ProposalEditor::HeaderFooterEditRequested, Editor.get(), [&] { ++Requests; }, Qt::DirectConnection);
  const QPoint InHeader(400, 60);
  EXPECT_EQ(Editor->strip_at(InHeader), QString());
  const Painting Result = paint(*Editor);
  EXPECT_TRUE(Result.strings(u8("Header")).isEmpty());
  EXPECT_TRUE(Result.strings(u8("Footer")).isEmpty());
  send_mouse(*Editor, QEvent::MouseButtonDblClick, InHeader);
  EXPECT_EQ(Requests, 0);

  // A source that fails counts as no proposal.
  Editor->header_footer_source = []() -> std::optional<Proposal> { throw std::runtime_error("gone"); };
  EXPECT_TRUE(paint(*Editor).strings(u8("Header")).isEmpty());
}

TEST_F(ProposalEditorStrips, BandsCoverTheMarginsOfEverySheet) {
  show(strips_proposal("Org", ""));
  const double Pitch = Editor->page_pitch_px();
  const double TopPx = 3.0 * Px;  // 2 cm margin and 1 cm strip
  const double SheetHeight = 29.7 * Px;
  struct Case {
    QPoint At;
    const char* Expected;
  };
  const Case Cases[] = {
      {QPoint(400, 5), "header"},                                       // in the margin above the strip
      {QPoint(10, int(TopPx) - 2), "header"},                           // a side margin at header height
      {QPoint(400, int(TopPx) + 5), ""},                                // the text area
      {QPoint(400, int(SheetHeight) - 5), "footer"},                    // the bottom margin
      {QPoint(400, int(SheetHeight) + 10), ""},                         // the gutter under sheet 1
      {QPoint(400, int(Pitch) + 5), "header"},                          // sheet 2
      {QPoint(400, int(3 * Pitch) + 5), ""},                            // below the last sheet
  };
  for (const Case& C : Cases) EXPECT_EQ(Editor->strip_at(C.At), u8(C.Expected)) << C.At.x() << "," << C.At.y();
  EXPECT_EQ(Editor->strip_at(QPoint(400, -5)), QString()) << "above the first sheet";
}

TEST_F(ProposalEditorStrips, HeaderAndFooterShowWhatThePageWillPrint) {
  show(strips_proposal("Org\t{date}", ""));
  const QString Today = dates::strftime(QDate::currentDate(), u8("%d %B %Y"));
  const Painting Result = paint(*Editor);
  const auto Org = Result.texts(u8("Org"));
  const auto Date = Result.texts(Today);
  ASSERT_EQ(Org.size(), 3U);
  ASSERT_EQ(Date.size(), 3U);
  const double LeftPx = 2.0 * Px;
  // The sheet is the printed A4 sheet in the 800 px pane.
  const double SheetWidth = 21.0 * Px;
  const double RightEdge = SheetWidth - 2.0 * Px;
  EXPECT_NEAR(Org[0].first.Origin.x(), LeftPx, 1.0) << "at the left edge of the text column";
  const QFontMetricsF Metrics(Date[0].second);
  EXPECT_NEAR(Date[0].first.Origin.x() + Metrics.horizontalAdvance(Today), RightEdge, 1.0) << "and at its right edge";
  EXPECT_EQ(Org[0].first.Color, colour("text_muted"));
  EXPECT_EQ(Org[0].second.pixelSize(), 11);
  // Page numbers are on and the footer has no text: the page text is centred, under a rule.
  // The footers of the three sheets, then the labels of the second and third.
  EXPECT_EQ(Result.strings(u8("Page ")), (QStringList{u8("Page 1 of 3"), u8("Page 2 of 3"), u8("Page 3 of 3"),
                                                      u8("Page 2 of 3"), u8("Page 3 of 3")}));
  const auto Centre = Result.texts(u8("Page 1 of 3"));
  const double Advance = QFontMetricsF(Centre[0].second).horizontalAdvance(u8("Page 1 of 3"));
  EXPECT_NEAR(Centre[0].first.Origin.x() + Advance / 2, SheetWidth / 2, 1.0);
  int Rules = 0;
  for (const PaintedShape& S : Result.Shapes) {
    if (S.Shape == PaintedShape::Line && S.Color == colour("border") && S.Box.top() == S.Box.bottom() &&
        S.Box.left() >= int(LeftPx) && S.Box.right() <= RightEdge)
      ++Rules;
  }
  EXPECT_EQ(Rules, 6) << "a rule under every header and above every footer";
  EXPECT_TRUE(Result.strings(u8("Footer")).isEmpty()) << "no footer prompt";
  EXPECT_TRUE(Result.strings(u8("Header")).isEmpty());

  // A footer text of its own goes left, the page text right.
  show(strips_proposal("", "Rivers Trust"));
  const Painting Footer = paint(*Editor);
  const auto Left = Footer.texts(u8("Rivers Trust"));
  const auto Right = Footer.texts(u8("Page 2 of 3"));
  ASSERT_EQ(Left.size(), 3U);
  EXPECT_NEAR(Left[0].first.Origin.x(), LeftPx, 1.0);
  ASSERT_FALSE(Right.empty());
  const QString Page = u8("Page 2 of 3");
  EXPECT_NEAR(Right.front().first.Origin.x() + QFontMetricsF(Right.front().second).horizontalAdvance(Page), RightEdge,
              1.0);  // the footer, painted before the gutter labels
}

TEST_F(ProposalEditorStrips, EmptyStripsShowTheirPromptsInAnEditableEditorOnly) {
  show(strips_proposal("", "", false));
  set_up_pages(*Editor, 2.0, 0.0);  // neither strip has anything to print
  const Painting Result = paint(*Editor);
  const auto Header = Result.texts(u8(editor::STRIP_PROMPT_HEADER));
  const auto Footer = Result.texts(u8(editor::STRIP_PROMPT_FOOTER));
  ASSERT_EQ(Header.size(), 3U);
  ASSERT_EQ(Footer.size(), 3U);
  EXPECT_TRUE(Header[0].second.italic());
  EXPECT_EQ(Header[0].first.Color, colour("text_muted"));
  EXPECT_NEAR(Header[0].first.Origin.x(), 2.0 * Px, 1.0);
  EXPECT_LT(Header[0].first.Origin.y(), 2.0 * Px);
  EXPECT_GT(Header[0].first.Origin.y(), 2.0 * Px - editor::STRIP_PROMPT_HEIGHT_PX);
  const double TextBottom = 29.7 * Px - 2.0 * Px;
  EXPECT_GT(Footer[0].first.Origin.y(), TextBottom);
  EXPECT_LT(Footer[0].first.Origin.y(), TextBottom + editor::STRIP_PROMPT_HEIGHT_PX);

  Editor->setReadOnly(true);
  EXPECT_TRUE(paint(*Editor).strings(u8("Header")).isEmpty());
  EXPECT_TRUE(paint(*Editor).strings(u8("Footer")).isEmpty());
}

TEST_F(ProposalEditorStrips, ACoverSheetCarriesNoStrips) {
  Editor->setHtml(pages_html(3, true));
  Editor->recompute_page_breaks();
  show(strips_proposal("Org", ""));
  const Painting Result = paint(*Editor);
  EXPECT_EQ(Result.texts(u8("Org")).size(), 2U);
  EXPECT_EQ(Result.strings(u8("Page ")),
            (QStringList{u8("Page 1 of 2"), u8("Page 2 of 2"), u8("Page 1 of 2"), u8("Page 2 of 2")}));
  EXPECT_EQ(Result.strings(u8("Header")).size(), 0);
}

TEST_F(ProposalEditorStrips, StripTypeFollowsTheZoomButNeverGoesBelowNinePixels) {
  show(strips_proposal("Org", ""));
  for (const auto& [Percent, Pixels] : {std::pair{50, 9}, {80, 9}, {100, 11}, {150, 17}}) {
    Editor->set_zoom_percent(Percent);
    const auto Org = paint(*Editor).texts(u8("Org"));
    ASSERT_FALSE(Org.empty()) << Percent;
    EXPECT_EQ(Org[0].second.pixelSize(), Pixels) << Percent;
  }
}

TEST_F(ProposalEditorStrips, DoubleClicksAskForTheDialogOrTheVisualOrSelectAWord) {
  show(strips_proposal("Org", ""));
  int HeaderRequests = 0;
  QList<std::pair<int, QString>> VisualRequests;
  qz::connect(Editor.get(), &ProposalEditor::HeaderFooterEditRequested, Editor.get(), [&] { ++HeaderRequests; }, Qt::DirectConnection);
  qz::connect(Editor.get(), &ProposalEditor::VisualEditRequested, Editor.get(),
                   [&](int Position, const QString& Id) { VisualRequests.append({Position, Id}); }, Qt::DirectConnection);

  send_mouse(*Editor, QEvent::MouseButtonDblClick, QPointF(400, 20));
  EXPECT_EQ(HeaderRequests, 1);
  EXPECT_FALSE(Editor->textCursor().hasSelection());

  // A picture that names a visual (the lookup is the one the document visuals give).
  Editor->setHtml(u8("<p>Chart: <img src='chart.png' width='60' height='40'> and text after</p>"));
  set_up_pages(*Editor);
  const int ImagePosition = 7;
  ASSERT_EQ(Editor->document()->characterAt(ImagePosition), QChar::ObjectReplacementCharacter);
  Editor->visual_lookup_ = [&](const QTextDocument& Document, int Position) -> std::optional<document_visuals::VisualHit> {
    for (int Candidate : {Position, Position - 1}) {
      if (Candidate >= 0 && Document.characterAt(Candidate) == QChar::ObjectReplacementCharacter)
        return document_visuals::VisualHit{Candidate, u8("qzv-7"), 2};
    }
    return std::nullopt;
  };
  const QRect Image = Editor->cursorRect(QTextCursor([&] {
    QTextCursor Cursor(Editor->document());
    Cursor.setPosition(ImagePosition);
    return Cursor;
  }()));
  for (const double Offset : {10.0, 50.0}) {  // the left and the right half of the picture
    send_mouse(*Editor, QEvent::MouseButtonDblClick, QPointF(Image.left() + Offset, Image.center().y()));
  }
  EXPECT_EQ(VisualRequests, (QList<std::pair<int, QString>>{{ImagePosition, u8("qzv-7")}, {ImagePosition, u8("qzv-7")}}));

  // Ordinary text: the word under the pointer is selected as usual.
  Editor->visual_lookup_ = [](const QTextDocument&, int) { return std::optional<document_visuals::VisualHit>(); };
  QTextCursor Word(Editor->document());
  Word.setPosition(20);
  const QRect At = Editor->cursorRect(Word);
  send_mouse(*Editor, QEvent::MouseButtonDblClick, QPointF(At.center()));
  EXPECT_TRUE(Editor->textCursor().hasSelection());
  EXPECT_EQ(HeaderRequests, 1);
}

TEST_F(ProposalEditorStrips, HoverShowsTheCueOnceAndLeavingRestoresTheBeam) {
  show(strips_proposal("Org", ""));
  QWidget* View = Editor->viewport();
  send_mouse(*Editor, QEvent::MouseMove, QPointF(400, 20));
  EXPECT_EQ(View->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(View->toolTip(), u8(editor::STRIP_EDIT_TOOLTIP));
  View->setToolTip(u8("changed"));
  send_mouse(*Editor, QEvent::MouseMove, QPointF(420, 30));
  EXPECT_EQ(View->toolTip(), u8("changed")) << "nothing changes while the pointer stays on a band";
  send_mouse(*Editor, QEvent::MouseMove, QPointF(400, 300));
  EXPECT_EQ(View->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(View->toolTip(), QString());
}

}  // namespace
}  // namespace qz
